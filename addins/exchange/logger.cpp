#include "addins/exchange/logger.h"

#include <QDateTime>
#include <QFile>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/code_page.h"
#include "platform/core/text.h"

namespace tillon::swapora {
namespace {

using namespace std::chrono_literals;

constexpr size_t kMaxQueued = 1000;

class Logger {
 public:
  Logger() : thread_([this] { Run(); }) {}
  ~Logger() {
    stop_ = true;
    thread_.join();
  }

  void Queue(QByteArray line) {
    const std::lock_guard lock(mutex_);
    if (file_.isEmpty()) return;
    queue_.push_back(std::move(line));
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
  void Run() {
    while (!stop_) {
      QByteArray line;
      QString name;
      {
        const std::lock_guard lock(mutex_);
        if (!queue_.empty()) {
          line = std::move(queue_.front());
          queue_.pop_front();
          name = file_;
        }
      }
      if (name.isEmpty() && line.isEmpty()) {
        std::this_thread::sleep_for(100ms);
        continue;
      }
      QFile file(name);
      if (!name.isEmpty() && file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        file.write(line);
        continue;
      }
      if (name.isEmpty()) continue;
      {
        const std::lock_guard lock(mutex_);
        if (queue_.size() < kMaxQueued) queue_.push_front(std::move(line));
      }
      // A locked file is tried again soon, without spinning on it.
      std::this_thread::sleep_for(10ms);
    }
  }

  std::mutex mutex_;
  std::deque<QByteArray> queue_;
  QString file_;
  std::atomic<bool> stop_ = false;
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
  if (const auto logger = Current()) logger->Queue(ToAnsi(text));
}

int QueuedLines() {
  const auto logger = Current();
  return logger ? logger->Queued() : 0;
}

}  // namespace tillon::swapora
