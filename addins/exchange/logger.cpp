#include "addins/exchange/logger.h"

#include <QDateTime>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "addins/exchange/local_file.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::swapora {
namespace {

using namespace std::chrono_literals;

constexpr size_t kMaxQueued = 1000;

class Logger {
 public:
  Logger() : thread_([this] { Run(); }) {}
  ~Logger() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void Queue(QByteArray line) {
    {
      const std::lock_guard lock(mutex_);
      if (file_.isEmpty()) return;
      queue_.push_back(std::move(line));
    }
    wake_.notify_all();
  }
  void SetFile(const QString& name) {
    const std::lock_guard lock(mutex_);
    file_ = name;
  }
  int Queued() {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size());
  }

 private:
  // Sleeps until a line comes or the logger stops. A file that cannot be opened (locked, its folder
  // missing) keeps its line at the head of the queue and is tried again after a pause.
  void Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (queue_.empty()) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        continue;
      }
      QByteArray line = std::move(queue_.front());
      queue_.pop_front();
      const QString name = file_;
      lock.unlock();
      const bool written = !name.isEmpty() && Append(name, line);
      lock.lock();
      if (written || name.isEmpty()) continue;
      if (queue_.size() < kMaxQueued) queue_.push_front(std::move(line));
      wake_.wait_for(lock, kRetryPause, [this] { return stop_; });
    }
  }

  // Opens the file for the line and closes it after, so that others may move or delete it between
  // lines. Its folder is found from the name for each line as every appender of the platform finds
  // it, a folder held before used again only while the name still leads to it: a folder renamed
  // away, made again or mounted over has the line go to the one that stands at the name now, and a
  // link put in place of the folder is followed only where the platform follows one. The logger's
  // thread alone.
  bool Append(const QString& name, const QByteArray& line) {
    try {
      if (noted_ != name) {
        LocalFile{name};  // its look at the folder says once when another account may change it
        noted_ = name;
      }
      QString file;
      const std::unique_ptr<HeldFolder> folder = HoldFolderOfFile(name, file);
      folder->OpenForAppend(file).Write(line);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  static constexpr auto kRetryPause = 100ms;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QByteArray> queue_;
  QString file_;
  bool stop_ = false;
  QString noted_;  // the name whose folder LocalFile has looked at
  std::thread thread_;
};

std::mutex& LoggerMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<Logger>& Instance() {
  static std::shared_ptr<Logger> logger;
  return logger;
}
std::shared_ptr<Logger> Current() {
  const std::lock_guard lock(LoggerMutex());
  return Instance();
}

}  // namespace

void StartLogger() {
  const std::lock_guard lock(LoggerMutex());
  if (!Instance()) Instance() = std::make_shared<Logger>();
}

void StopLogger() {
  std::shared_ptr<Logger> logger;
  {
    const std::lock_guard lock(LoggerMutex());
    logger.swap(Instance());
  }
}

void SetLogFile(const QString& name) {
  if (const auto logger = Current()) logger->SetFile(name);
}

void Log(uint16_t task, const QString& text) {
  const auto logger = Current();
  if (!logger) return;
  const QString line = QDateTime::currentDateTime().toString(u"yyyy.MM.dd hh:mm:ss.zzz"_s) + u' ' +
                       QString::number(task) + u' ' + text + u"\r\n";
  logger->Queue(ToAnsi(line));
}

void WriteRaw(const QString& text) {
  if (const auto logger = Current()) logger->Queue(ToAnsi(text + u"\r\n"));
}

int QueuedLines() {
  const auto logger = Current();
  return logger ? logger->Queued() : 0;
}

}  // namespace tillon::swapora
