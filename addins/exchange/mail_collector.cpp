#include "addins/exchange/mail_collector.h"

#include <QDir>
#include <QFile>

#include "addins/exchange/logger.h"

namespace tillon::swapora {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kReservedMs = 3628800;

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

// Deletes a file in up to four attempts, 500 ms apart.
void RemoveSoon(const QString& path) {
  for (int attempt = 0; attempt < 4 && QFile::exists(path); ++attempt) {
    if (QFile::remove(path)) return;
    std::this_thread::sleep_for(500ms);
  }
}

}  // namespace

MailCollector::MailCollector(EventHandler handler) : handler_(std::move(handler)) {}

MailCollector::~MailCollector() {
  {
    const std::lock_guard lock(mutex_);
    for (int id = 1; id <= kSlotCount; ++id) {
      if (slots_[id].task) slots_[id].task->stop = true;
    }
  }
  const std::lock_guard lock(threads_mutex_);
  for (auto& [done, thread] : threads_) thread.join();
}

// The work answers whether the task succeeded; a task whose slot was cleared by a stop reports
// nothing more.
int MailCollector::Start(const QString& kind, std::function<bool(Task&)> work, const QString& source) {
  auto task = std::make_shared<Task>();
  {
    const std::lock_guard lock(mutex_);
    const QDateTime now = QDateTime::currentDateTime();
    for (int id = 1; id <= kSlotCount && task->id == 0; ++id) {
      Slot& slot = slots_[id];
      if (slot.task || (slot.finished && slot.finish_time.msecsTo(now) < kReservedMs)) continue;
      task->id = static_cast<uint16_t>(id);
      slot = Slot{.task = task};
    }
    if (task->id == 0) return 0;
  }
  const std::lock_guard lock(threads_mutex_);
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->first->load()) {
      it->second.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  threads_.emplace_back(done, std::thread([this, task, work = std::move(work), done, kind, source] {
                          const bool success = work(*task);
                          bool report = false;
                          {
                            const std::lock_guard lock(mutex_);
                            Slot& slot = slots_[task->id];
                            if (slot.task == task) {
                              slot.task.reset();
                              report = true;
                              if (success && source != u"EMailMonitor") {
                                slot.finished = true;
                                slot.finish_time = QDateTime::currentDateTime();
                              }
                            }
                          }
                          if ((report || source == u"EMailMonitor") && handler_) {
                            handler_(source, success ? u"Done"_s : u"Error"_s, QString::number(task->id));
                          }
                          done->store(true);
                        }));
  return task->id;
}

int MailCollector::StartSend(const MailServer& server, const QString& local_path, int,
                             const QString& address) {
  return Start(
      u"TMailThread_SEND"_s,
      [server, local_path, address](Task& task) {
        const auto log = [&task](const QString& text) { Log(task.id, u" [TMailThread_SEND] "_s + text); };
        if (!QFile::exists(local_path)) {
          log(u"Error 0: no file "_s + Quoted(local_path));
          return false;
        }
        const QString copy = QDir::temp().filePath(MailFileName(local_path));
        QFile::remove(copy);
        if (!QFile::copy(local_path, copy)) {
          log(u"Error -1: can not copy "_s + Quoted(local_path));
          return false;
        }
        log(u"Status: Передача данных"_s);
        const bool sent = SendFile(server, copy, address, log);
        log(u"Status: Завершено"_s);
        RemoveSoon(copy);
        if (sent) RemoveSoon(local_path);
        return sent;
      },
      u"SendEMail"_s);
}

int MailCollector::StartReceive(const MailServer& server, const QString& local_path, int) {
  return Start(
      u"TMailThread_GET"_s,
      [server, local_path](Task& task) {
        const auto log = [&task](const QString& text) { Log(task.id, u" [TMailThread_GET] "_s + text); };
        log(u"Начинается получение файла"_s + Quoted(local_path) + u".");
        const int result = CollectFiles(server, local_path, log);
        if (result != 1) log(u"Error "_s + QString::number(-result));
        return result == 1;
      },
      u"GetEMail"_s);
}

int MailCollector::StartMonitor(const MailServer& server, const QString& local_path, int interval_seconds) {
  return Start(
      u"TMailThread_Monitor"_s,
      [server, local_path, interval_seconds](Task& task) {
        const auto log = [&task](const QString& text) { Log(task.id, u" [TMailThread_Monitor] "_s + text); };
        const QString number = QString::number(task.id);
        log(u"MailThread_Monitor "_s + number + u" запущен.");
        while (!task.stop) {
          if (MailWaits(server, local_path, log)) {
            log(u"MailThread "_s + number + u" DoExecute: Done");
            return true;
          }
          for (int second = 0; second < interval_seconds && !task.stop; ++second)
            std::this_thread::sleep_for(1s);
          if (interval_seconds <= 0) std::this_thread::sleep_for(100ms);
        }
        log(u"MailThread "_s + number + u" DoExecute: Terminated");
        return false;
      },
      u"EMailMonitor"_s);
}

int MailCollector::StopTask(int id) {
  if (id < 1 || id > kSlotCount) return -1;
  const std::lock_guard lock(mutex_);
  Slot& slot = slots_[id];
  if (!slot.task) return 1;
  slot.task->stop = true;
  slot.task.reset();
  return 0;
}

bool MailCollector::TaskExists(int id) {
  if (id < 1 || id > kSlotCount) return false;
  const std::lock_guard lock(mutex_);
  return slots_[id].task != nullptr;
}

}  // namespace tillon::swapora
