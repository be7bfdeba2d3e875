#include "devices/small/ports/directory_monitor.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <thread>

#include "platform/core/clock.h"

namespace tillon::portavo {
namespace {

constexpr char16_t kSource[] = u"KorvelFileMonitor";
constexpr Milliseconds kLookInterval = 100ms;
constexpr Milliseconds kMissingInterval = 500ms;

struct Entry {
  int64_t size = 0;
  int64_t modified = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Snapshot = std::map<QString, Entry>;

std::optional<Snapshot> Look(const QString& path) {
  const QDir folder(path);
  if (!folder.exists()) return std::nullopt;
  Snapshot snapshot;
  for (const QFileInfo& file :
       folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    snapshot[file.fileName()] = {file.size(), file.lastModified().toMSecsSinceEpoch()};
  }
  return snapshot;
}

class TMonDirThread {
 public:
  TMonDirThread(QString path, std::shared_ptr<TEventsOutlet> events)
      : path_(std::move(path)),
        events_(std::move(events)),
        thread_([this](std::stop_token stop) { Run(stop); }) {}

  ~TMonDirThread() {
    thread_.request_stop();
    thread_.join();
  }

 private:
  void Send(QStringView message, QStringView data) {
    if (events_) events_->Raise(kSource, message, data);
  }

  void Run(std::stop_token stop) {
    Send(u"Запущен", path_);
    std::optional<Snapshot> last = Look(path_);
    bool available = last.has_value();
    while (Sleep(available ? kLookInterval : kMissingInterval, stop)) {
      std::optional<Snapshot> now = Look(path_);
      if (!now) {
        if (available) Send(u"Недоступен", path_);
        available = false;
        continue;
      }
      if (!available) {
        available = true;
        Send(u"Доступен", path_);
        last = std::move(now);
        continue;
      }
      for (const auto& [name, entry] : *now) {
        const auto before = last->find(name);
        if (before == last->end()) {
          Send(u"Добавление", path_ + name);
        } else if (!(before->second == entry)) {
          Send(u"Изменение", path_ + name);
        }
      }
      for (const auto& [name, entry] : *last) {
        if (!now->contains(name)) Send(u"Удаление", path_ + name);
      }
      last = std::move(now);
    }
    // Told to stop: once for the stop itself and once for the end of the watch.
    Send(u"Остановлен", path_);
    Send(u"Остановлен", path_);
  }

  const QString path_;
  const std::shared_ptr<TEventsOutlet> events_;
  std::jthread thread_;
};

std::map<QString, std::unique_ptr<TMonDirThread>>& Monitors() {
  static std::map<QString, std::unique_ptr<TMonDirThread>> monitors;
  return monitors;
}

}  // namespace

void StartCatalogMonitoring(const QString& path, std::shared_ptr<TEventsOutlet> events) {
  auto& monitors = Monitors();
  const QString key = path.toLower();
  if (monitors.contains(key)) return;
  monitors.emplace(key, std::make_unique<TMonDirThread>(path, std::move(events)));
}

void StopCatalogMonitoring(const QString& path) { Monitors().erase(path.toLower()); }

void StopAllMonitors() { Monitors().clear(); }

}  // namespace tillon::portavo
