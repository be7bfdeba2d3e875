// The mail tasks of one add-in object: 1024 numbered slots, each running one send, receive or
// monitor on a thread of its own. Outcomes go to the event handler as (source, message, data).
#pragma once

#include <QDateTime>
#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "addins/exchange/ftp_collector.h"
#include "addins/exchange/mail.h"
#include "addins/exchange/transfer_stop.h"

namespace tillon::swapora {

class MailCollector {
 public:
  explicit MailCollector(EventHandler handler);
  // Tells every running task to stop and waits for their threads.
  ~MailCollector();

  int StartSend(const MailServer& server, const QString& local_path, int step, const QString& address);
  int StartReceive(const MailServer& server, const QString& local_path, int step);
  int StartMonitor(const MailServer& server, const QString& local_path, int interval_seconds);
  // The send or receive in slot 0 behind the progress window: 0 on success, 1 on failure or when
  // the user cancelled, 99 while another window of this collector is open.
  int RunSend(const MailServer& server, const QString& local_path, bool auto_close, const QString& address);
  int RunReceive(const MailServer& server, const QString& local_path, bool auto_close);
  int StopTask(int id);
  bool TaskExists(int id);

 private:
  struct Task {
    uint16_t id = 0;
    TransferStop stop;  // ends the requests of its mail client
  };
  struct Slot {
    std::shared_ptr<Task> task;  // cleared when the task ends or is told to stop
    // Set until the task's thread has reported: a stopped task's slot is not reused before that.
    std::shared_ptr<Task> runner;
    bool finished = false;
    QDateTime finish_time;
  };
  int Start(const QString& kind, std::function<bool(Task&)> work, const QString& source, bool modal = false);
  std::function<bool(Task&)> SendWork(const MailServer& server, const QString& local_path,
                                      const QString& address, int step);
  std::function<bool(Task&)> ReceiveWork(const MailServer& server, const QString& local_path, int step);
  MailProgress Progress(const Task& task, const QString& source, int step);
  int RunModal(bool auto_close, const std::function<int()>& start);
  // A status text of the task, logged and, for slot 0, shown in the window.
  void Status(const Task& task, const QString& kind, const QString& text);

  class WindowLink;
  // What the window of slot 0 shows; under the lock.
  struct Modal {
    int64_t total = 0;
    int64_t done = 0;
    int percent = 0;
    QString status;
  };

  EventHandler handler_;
  std::mutex mutex_;
  std::array<Slot, kSlotCount + 1> slots_;
  std::atomic<bool> window_open_ = false;
  std::atomic<int> modal_outcome_ = -1;
  Modal modal_;
  std::mutex threads_mutex_;
  std::list<std::pair<std::shared_ptr<std::atomic<bool>>, std::thread>> threads_;
};

}  // namespace tillon::swapora
