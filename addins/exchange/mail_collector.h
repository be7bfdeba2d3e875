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

namespace tillon::swapora {

class MailCollector {
 public:
  explicit MailCollector(EventHandler handler);
  // Tells every running task to stop and waits for their threads.
  ~MailCollector();

  int StartSend(const MailServer& server, const QString& local_path, int step, const QString& address);
  int StartReceive(const MailServer& server, const QString& local_path, int step);
  int StartMonitor(const MailServer& server, const QString& local_path, int interval_seconds);
  int StopTask(int id);
  bool TaskExists(int id);

 private:
  struct Task {
    uint16_t id = 0;
    std::atomic<bool> stop = false;
  };
  struct Slot {
    std::shared_ptr<Task> task;
    bool finished = false;
    QDateTime finish_time;
  };
  int Start(const QString& kind, std::function<bool(Task&)> work, const QString& source);

  EventHandler handler_;
  std::mutex mutex_;
  std::array<Slot, kSlotCount + 1> slots_;
  std::mutex threads_mutex_;
  std::list<std::pair<std::shared_ptr<std::atomic<bool>>, std::thread>> threads_;
};

}  // namespace tillon::swapora
