/*
 * Keeps one watching thread per folder in a process-wide map and turns the folder's changes into
 * external events. A TMonDirThread starts its thread when it is made and joins it when it is
 * destroyed, so adding to or erasing from the map is what starts and stops a watch. Run frames the
 * watch with the start and stop messages, and Watch moves between reading changes and looking for
 * a missing folder.
 */
#include "devices/small/ports/directory_monitor.h"

#include <map>
#include <thread>

#include "devices/small/ports/log.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/storage/folder_watch.h"

namespace tillon::portavo {
namespace {

constexpr char16_t kSource[] = u"KorvelFileMonitor";
constexpr Milliseconds kMissingInterval = 500ms;

// What 1C is told of a change; renames are not told.
const char16_t* MessageOf(FolderChange change) {
  switch (change) {
    case FolderChange::kAdded: return u"Добавление";
    case FolderChange::kRemoved: return u"Удаление";
    case FolderChange::kModified: return u"Изменение";
    default: return nullptr;
  }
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
    bool told = false;
    try {
      // The watch is in place before 1C hears of the start, so that a file made once it has is
      // told of too.
      std::unique_ptr<FolderWatch> watch = FolderWatch::Open(path_);
      Send(u"Запущен", path_);
      told = true;
      Watch(std::move(watch), stop);
      // Told to stop: once for the stop itself, and once more below for the end of the watch.
      Send(u"Остановлен", path_);
    } catch (const Error& error) {
      // A watch that fails to open still tells the start, so that the stop sent below has its
      // pair.
      if (!told) Send(u"Запущен", path_);
      LogError(kAddInLogger, u"The watch of " + path_ + u" failed: " + error.Message());
    }
    Send(u"Остановлен", path_);
  }

  void Watch(std::unique_ptr<FolderWatch> watch, const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      if (!watch) {
        // A stop ends this wait early, so a missing folder does not delay the join.
        if (!Sleep(kMissingInterval, stop)) return;
        watch = FolderWatch::Open(path_);
        if (watch) Send(u"Доступен", path_);
        continue;
      }
      const std::optional<FolderChanges> changes = watch->Next(stop);
      if (!changes) return;
      if (changes->overflowed) {
        LogError(kAddInLogger,
                 u"Changes in " + path_ + u" came faster than the system keeps them: some are lost");
      }
      for (const FolderEvent& event : changes->events) {
        if (const char16_t* message = MessageOf(event.change)) Send(message, path_ + event.name);
      }
      // Handled after the batch's own events, so 1C hears of the last changes before the loss. A
      // folder already made again is picked up at once; otherwise the loop goes on looking.
      if (changes->folder_gone) {
        Send(u"Недоступен", path_);
        watch = FolderWatch::Open(path_);
        if (watch) Send(u"Доступен", path_);
      }
    }
  }

  const QString path_;
  const std::shared_ptr<TEventsOutlet> events_;
  // Declared last: the thread reads path_ and events_ as soon as it starts, so both must be built
  // before it.
  std::jthread thread_;
};

std::map<QString, std::unique_ptr<TMonDirThread>>& Monitors() {
  static std::map<QString, std::unique_ptr<TMonDirThread>> monitors;
  return monitors;
}

}  // namespace

void StartCatalogMonitoring(const QString& path, std::shared_ptr<TEventsOutlet> events) {
  auto& monitors = Monitors();
  // Only the key is lowercased; the monitor opens and reports the path as given.
  const QString key = path.toLower();
  // Checked before a monitor is made, because making one already starts its thread.
  if (monitors.contains(key)) return;
  monitors.emplace(key, std::make_unique<TMonDirThread>(path, std::move(events)));
}

// Erasing joins the thread, so the monitor's last events are raised before this returns. An
// unknown path does nothing.
void StopCatalogMonitoring(const QString& path) { Monitors().erase(path.toLower()); }

void StopAllMonitors() { Monitors().clear(); }

}  // namespace tillon::portavo
