// The FTP tasks of one add-in object: 1024 numbered slots, each running one upload, download or
// monitor on a thread of its own with a client of its own. Outcomes go to the event handler as
// (source, message, data). The collector also keeps which versions its downloads fetched, so that
// a confirmation deletes exactly those.
#pragma once

#include <QDateTime>
#include <array>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "addins/exchange/ftp_client.h"

namespace tillon::swapora {

using EventHandler = std::function<void(const QString& source, const QString& message, const QString& data)>;

constexpr int kSlotCount = 1024;

// Hands an event of task `id` to `handler`. What the handler raises is logged under the task, named
// after the callback that raised it, and goes no further: the task ends as it would have, and never
// reports a second outcome.
void DeliverEvent(const EventHandler& handler, uint16_t id, const QString& source, const QString& message,
                  const QString& data);

enum class TaskKind { kMonitor = 0, kUpload = -1, kDownload = 1 };

struct TaskInfo {
  int id = 0;
  int64_t total = 0;
  int64_t done = 0;
  QString remote_path;
  QString local_path;
  int percent = 0;
  TaskKind kind = TaskKind::kMonitor;
};

class FtpCollector {
 public:
  explicit FtpCollector(EventHandler handler);
  // Tells every running task to stop and waits for their threads.
  ~FtpCollector();

  int StartUpload(const FtpServer& server, const QString& local_path, int step, const QString& remote_path);
  int StartDownload(const FtpServer& server, const QString& remote_path, int last_versions, int step,
                    const QString& local_path);
  int StartMonitor(const FtpServer& server, const QString& remote_path, int interval_seconds);
  // A transfer in slot 0 behind the progress window, which closes when it ends or, without
  // `auto_close`, tells the outcome and waits for the user. 0 on success, 1 on failure or when the
  // user cancelled, 99 while another window of this collector is open.
  int RunUpload(const FtpServer& server, const QString& local_path, bool auto_close,
                const QString& remote_path);
  int RunDownload(const FtpServer& server, const QString& remote_path, int last_versions, bool auto_close,
                  const QString& local_path);
  // True when the upload became the version after the newest present, also when only the answer to
  // the rename was lost; false when the folder could not be listed or the server does not say that
  // the next number is free, so that no version is ever published twice or over another. Only an
  // upload of this collector that was done, and that the server still holds at its size, is
  // published: one stopped, failed, still running or cut by another sender stays unpublished.
  // Whatever the rename answered, it is true only once the server, asked on a connection of its
  // own, has the version at the upload's size and the temporary file not still there.
  bool Publish(const FtpServer& server, const QString& remote_path);
  // Deletes the versions that the downloads of `remote_path` saw listed (every version with `all`).
  // 0 when the server, asked on a connection of its own for each, has none of them any more (with
  // `all`, when it lists none); a version fetched that the server now holds at another size or
  // time is not deleted unless all are asked for, nor one that an earlier confirmation may have
  // deleted when its time to the second cannot be told. 1 when
  // there was nothing to delete or any step failed, and then the fetched versions not known to be
  // gone stay recorded for the next confirmation.
  int DeleteVersions(const FtpServer& server, const QString& remote_path, bool all);
  // 1 when a version waits, 0 when none does or the folder is missing, -1 when the server could not
  // be reached or listed.
  int VersionsExist(const FtpServer& server, const QString& remote_path);
  QString ListNames(const FtpServer& server, const QString& remote_path);
  int StopTask(int id);
  int StopDownload(int id);
  std::optional<TaskInfo> FindTask(int from);
  bool TaskExists(int id);

 private:
  struct Task;
  class WindowLink;
  struct Version {
    int64_t number;
    int64_t size;
    // As the listing gave it, and MDTM's time taken before the first delete when the listing gave
    // a date alone.
    FileTime time;
    // A confirmation sent its delete and could not find it gone: it may be, and its number taken by
    // another upload since.
    bool maybe_gone = false;
  };
  struct Slot {
    std::shared_ptr<Task> task;  // cleared when the task ends or is told to stop
    // Set while a thread works for the slot, even one told to stop: the slot is not reused until
    // its thread has ended, so that no late callback reaches a new task.
    std::shared_ptr<Task> runner;
    bool finished = false;
    QDateTime finish_time;
    int64_t total = 0;
    int64_t current = 0;
    int64_t base = 0;
    int percent = 0;
    int step = 0;
    int last_reported = 0;
    TaskKind kind = TaskKind::kMonitor;
    QString remote_path;
    QString local_path;
  };
  // The last upload to one remote file of one server: its size once it was done, -1 before.
  struct Uploaded {
    QString server;  // host, port and user
    QString folder;
    QString name;
    uint64_t serial;
    int64_t size = -1;
  };
  struct Fetched {
    QString remote_path;
    int64_t highest;
    // The versions that the download's listing showed, at the sizes and times it showed, less those
    // gone or known to be another upload now.
    std::vector<Version> versions;
    uint64_t serial;
  };

  int FreeSlot();
  // Slot 0 when `modal` and it is free, else a free numbered slot; -1 when there is none.
  int TakeSlot(bool modal);
  int Upload(bool modal, const FtpServer& server, const QString& local_path, int step,
             const QString& remote_path);
  int Download(bool modal, const FtpServer& server, const QString& remote_path, int last_versions, int step,
               const QString& local_path);
  int RunModal(bool auto_close, const std::function<int()>& start);
  void Launch(std::shared_ptr<Task> task, const QString& source, std::function<void(Task&)> work);
  void Raise(const QString& source, const QString& message, int id);
  void OnProgress(const Task& task, const QString& source, int64_t bytes);
  void Finish(const Task& task, const QString& source, bool success);
  // Nothing when the folder could not be listed.
  std::optional<std::vector<Version>> ListVersions(FtpClient& client, const QString& name);
  // The size of `name` in `folder` as SIZE gives it on a connection opened for this question alone:
  // -1 when the server says there is no such file, nothing when it could not be asked. A reply
  // repeated on the way leaves a control connection one answer behind, so that each later command
  // reads the answer to the one before it; on a fresh connection every command before SIZE has
  // succeeded, so a "no such file" or a size there is SIZE's own answer.
  std::optional<int64_t> SizeAskedAlone(const FtpServer& server, const QString& folder, const QString& name);
  // As SizeAskedAlone, with the time that MDTM gives before SIZE on that connection.
  std::optional<ListingEntry> FileAskedAlone(const FtpServer& server, const QString& folder,
                                             const QString& name);
  // What `ask` answers in `folder` on a connection opened for its question alone; nothing when the
  // folder could not be reached.
  template <typename Ask>
  std::invoke_result_t<const Ask&, FtpClient&> AskedAlone(const FtpServer& server, const QString& folder,
                                                          const Ask& ask);
  std::unique_ptr<FtpClient> ClientFor(const FtpServer& server, uint16_t task);

  EventHandler handler_;
  std::mutex mutex_;
  std::array<Slot, kSlotCount + 1> slots_;
  std::list<Fetched> fetched_;
  uint64_t fetch_serial_ = 0;
  std::list<Uploaded> uploaded_;
  uint64_t upload_serial_ = 0;
  std::atomic<bool> window_open_ = false;
  std::atomic<int> modal_outcome_ = -1;  // -1 while the modal transfer runs
  std::mutex threads_mutex_;
  std::list<std::pair<std::shared_ptr<std::atomic<bool>>, std::thread>> threads_;
};

// The size as the progress window shows it: bytes, then "1.50Kb", "Mb" or "Gb".
QString SizeText(int64_t bytes);

}  // namespace tillon::swapora
