#include "addins/exchange/mail_collector.h"

#include <QUuid>
#include <cmath>

#include "addins/exchange/dialogs.h"
#include "addins/exchange/local_file.h"
#include "addins/exchange/logger.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::swapora {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kReservedMs = 3628800;

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

// A folder of one task's own in the account's temporary folder, 0700, removed with all it holds.
class SendingFolder {
 public:
  SendingFolder()
      : parent_(HeldFolder::Open(TempFolder())),
        name_(u"mail-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces)),
        folder_(parent_.MakeFolder(name_, 0700)) {}
  SendingFolder(const SendingFolder&) = delete;
  SendingFolder& operator=(const SendingFolder&) = delete;
  ~SendingFolder() {
    try {
      parent_.RemoveTree(name_);
    } catch (const std::exception&) {
      // left for the temporary folder's own clearing
    }
  }

  const HeldFolder& Folder() const { return folder_; }

 private:
  HeldFolder parent_;
  QString name_;
  HeldFolder folder_;
};

// The same for the file that went out, beneath the folder it was named in: only while its name
// still leads to the very file read, never to one put there since; a link of the till's own at the
// name goes as the link it is.
void RemoveSoon(const LocalFile& file, const HeldFolder::Entry& sent) {
  const auto same = [&] {
    try {
      const std::optional<HeldFolder::Entry> now = file.Look();
      return now && now->device == sent.device && now->inode == sent.inode;
    } catch (const std::exception&) {
      return false;
    }
  };
  for (int attempt = 0; attempt < 4 && same(); ++attempt) {
    try {
      if (file.Place().Remove(file.Named())) return;
    } catch (const std::exception&) {
      // tried again
    }
    std::this_thread::sleep_for(500ms);
  }
}

// Copies the file to be sent into a folder of its own. Only a regular file is read, beneath the
// folder held: a pipe put at its name is never waited on, and neither a link that another account
// planted nor the folder swapped for one has a file of ours mailed. The file read, with the size
// copied, or nothing.
std::optional<HeldFolder::Entry> CopyToSend(const LocalFile& from, const HeldFolder& to, QStringView name,
                                            const MailLog& log) {
  try {
    HeldFile source = from.Open();
    HeldFolder::Entry read = source.Look();
    HeldFile target = to.CreateFile(name, 0600);
    int64_t size = 0;
    for (QByteArray block = source.Read(1 << 16); !block.isEmpty(); block = source.Read(1 << 16)) {
      target.Write(block);
      size += block.size();
    }
    read.size = size;
    return read;
  } catch (const std::exception& error) {
    log(ErrorText(error));
    return std::nullopt;
  }
}

// The name beside the file that a send gives it once the server has taken its mail: a file under
// it went out, and only its removal may be left to do.
QString SentMark(const LocalFile& file) { return u"."_s + file.Named() + u".sent"_s; }

// Finishes the removal of a file that a send killed after the server took its mail left marked.
// Whether there was one.
bool FinishSent(const LocalFile& file, const MailLog& log) {
  try {
    const HeldFolder& place = file.Place();
    if (!place.Look(SentMark(file))) return false;
    place.Remove(SentMark(file));
    log(u"The file "_s + Quoted(file.Path()) + u" went out before; its removal is finished");
    return true;
  } catch (const std::exception& error) {
    log(ErrorText(error));
    return false;
  }
}

// Marks the file that went out, `sent` as it was read, by renaming it to its mark, synced: only
// while its name still leads to that very file. Whether it now lies under the mark.
bool MarkSent(const LocalFile& file, const HeldFolder::Entry& sent, const MailLog& log) {
  try {
    const std::optional<HeldFolder::Entry> now = file.Look();
    if (!now || now->device != sent.device || now->inode != sent.inode) return false;
    file.Place().Rename(file.Named(), file.Place(), SentMark(file), true);
    return true;
  } catch (const std::exception& error) {
    log(ErrorText(error));
    // A rename whose folder could not be synced has still moved the file.
    try {
      return !file.Look() && file.Place().Look(SentMark(file));
    } catch (const std::exception&) {
      return false;
    }
  }
}

}  // namespace

MailCollector::MailCollector(EventHandler handler) : handler_(std::move(handler)) {}

MailCollector::~MailCollector() {
  {
    const std::lock_guard lock(mutex_);
    for (int id = 1; id <= kSlotCount; ++id) {
      if (slots_[id].task) slots_[id].task->stop.Stop();
    }
  }
  const std::lock_guard lock(threads_mutex_);
  for (auto& [done, thread] : threads_) thread.join();
}

// The work answers whether the task succeeded; a task whose slot was cleared by a stop reports
// nothing more.
int MailCollector::Start(const QString& kind, std::function<bool(Task&)> work, const QString& source,
                         bool modal) {
  auto task = std::make_shared<Task>();
  {
    const std::lock_guard lock(mutex_);
    if (modal) {
      if (slots_[0].task || slots_[0].runner) return -1;
      slots_[0] = Slot{.task = task, .runner = task};
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (int id = 1; id <= kSlotCount && task->id == 0 && !modal; ++id) {
      Slot& slot = slots_[id];
      if (slot.task || slot.runner || (slot.finished && slot.finish_time.msecsTo(now) < kReservedMs))
        continue;
      task->id = static_cast<uint16_t>(id);
      slot = Slot{.task = task, .runner = task};
    }
    if (task->id == 0 && !modal) return 0;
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
                          // Whatever the work raises ends the task as a failure, never the process.
                          bool success = false;
                          try {
                            success = work(*task);
                          } catch (const std::exception& error) {
                            Log(task->id,
                                u" ["_s + kind + u"] Exception: " + QString::fromUtf8(error.what()));
                          }
                          bool report = false;
                          {
                            const std::lock_guard lock(mutex_);
                            Slot& slot = slots_[task->id];
                            if (slot.runner == task) slot.runner.reset();
                            if (slot.task == task) {
                              slot.task.reset();
                              report = true;
                              if (success && source != u"EMailMonitor") {
                                slot.finished = true;
                                slot.finish_time = QDateTime::currentDateTime();
                              }
                            }
                          }
                          if (task->id == 0) {
                            modal_outcome_ = success ? 0 : 1;
                          } else if ((report || source == u"EMailMonitor") && handler_) {
                            DeliverEvent(handler_, task->id, source, success ? u"Done"_s : u"Error"_s,
                                         QString::number(task->id));
                          }
                          done->store(true);
                        }));
  return task->id;
}

int MailCollector::StartSend(const MailServer& server, const QString& local_path, int step,
                             const QString& address) {
  return Start(u"TMailThread_SEND"_s, SendWork(server, local_path, address, step), u"SendEMail"_s);
}

int MailCollector::StartReceive(const MailServer& server, const QString& local_path, int step) {
  return Start(u"TMailThread_GET"_s, ReceiveWork(server, local_path, step), u"GetEMail"_s);
}

int MailCollector::RunSend(const MailServer& server, const QString& local_path, bool auto_close,
                           const QString& address) {
  return RunModal(auto_close, [&] {
    return Start(u"TMailThread_SEND"_s, SendWork(server, local_path, address, 0), u"SendEMail"_s, true);
  });
}

int MailCollector::RunReceive(const MailServer& server, const QString& local_path, bool auto_close) {
  return RunModal(auto_close, [&] {
    return Start(u"TMailThread_GET"_s, ReceiveWork(server, local_path, 0), u"GetEMail"_s, true);
  });
}

// The window's view of the send or receive in slot 0, and its way to stop it.
class MailCollector::WindowLink : public TransferLink {
 public:
  explicit WindowLink(MailCollector& collector) : collector_(collector) {}

  TransferState State() override {
    const std::lock_guard lock(collector_.mutex_);
    const Modal& modal = collector_.modal_;
    const int64_t done = std::min(modal.done, modal.total);
    return {.size = SizeText(modal.total),
            .remaining = SizeText(modal.total - done),
            .percent = modal.percent,
            .status = modal.status,
            .outcome = collector_.modal_outcome_.load()};
  }

  void Cancel() override {
    const std::lock_guard lock(collector_.mutex_);
    if (collector_.slots_[0].task) collector_.slots_[0].task->stop.Stop();
  }

 private:
  MailCollector& collector_;
};

// A send or receive that was told to stop ends its mail client's connections at once, wherever
// the client waits.
int MailCollector::RunModal(bool auto_close, const std::function<int()>& start) {
  if (window_open_.exchange(true)) return 99;
  modal_outcome_ = -1;
  {
    const std::lock_guard lock(mutex_);
    modal_ = Modal();
  }
  WindowLink link(*this);
  const int result = RunModalTransfer(TransferKind::kMail, auto_close, link, modal_outcome_, start, [this] {
    const std::lock_guard lock(mutex_);
    return !slots_[0].task && !slots_[0].runner;
  });
  window_open_ = false;
  return result;
}

void MailCollector::Status(const Task& task, const QString& kind, const QString& text) {
  Log(task.id, u" ["_s + kind + u"] Status: " + text);
  if (task.id != 0) return;
  const std::lock_guard lock(mutex_);
  modal_.status = text;
}

// Progress becomes an Indicator event of `source` each time the percentage has grown by `step`
// since the last one reported: a step of 0 reports nothing, 100 once at the end, above 100 never.
// A task that was told to stop has lost its slot and reports no more. It is called from within
// libcurl, which nothing may be thrown through.
MailProgress MailCollector::Progress(const Task& task, const QString& source, int step) {
  return [this, &task, source, step, percent = 0, reported = 0](int64_t done, int64_t total) mutable {
    const int now = static_cast<int>(std::lround(static_cast<double>(done) * 100 / total));
    if (task.id == 0) {
      const std::lock_guard lock(mutex_);
      modal_.total = total;
      modal_.done = done;
      modal_.percent = now;
    }
    if (now == percent) return;
    percent = now;
    if (step == 0 || task.id == 0 || percent < reported + step) return;
    reported = percent;
    {
      const std::lock_guard lock(mutex_);
      if (slots_[task.id].task.get() != &task) return;
    }
    const QString data = QString::number(task.id) + u";" + QString::number(percent);
    if (handler_) DeliverEvent(handler_, task.id, source, u"Indicator"_s, data);
  };
}

std::function<bool(MailCollector::Task&)> MailCollector::SendWork(const MailServer& server,
                                                                  const QString& local_path,
                                                                  const QString& address, int step) {
  return [this, server, local_path, address, step](Task& task) {
    const auto log = [&task](const QString& text) { Log(task.id, u" [TMailThread_SEND] "_s + text); };
    // Read, and deleted once sent, beneath the folder held now.
    const LocalFile local(local_path);
    const bool went_out = FinishSent(local, log);
    const std::optional<HeldFolder::Entry> entry = local.Look();
    if (!entry) {
      if (went_out) return true;
      log(u"Error 0: no file "_s + Quoted(local_path));
      return false;
    }
    // The copy lives in a folder of this task alone: libcurl opens it only once the envelope is
    // accepted, and a file of the same name sent by another task or till must not replace it.
    std::optional<SendingFolder> folder;
    try {
      folder.emplace();
    } catch (const std::exception& error) {
      log(ErrorText(error));
    }
    const QString name = MailFileName(local_path);
    const std::optional<HeldFolder::Entry> copied =
        folder ? CopyToSend(local, folder->Folder(), u"copy", log) : std::nullopt;
    if (!copied) {
      log(u"Error -1: can not copy "_s + Quoted(local_path));
      return false;
    }
    // The mail's bytes as the share of the file that they carry, so that the size is the file's.
    const int64_t size = copied->size;
    auto report = std::make_shared<MailProgress>(Progress(task, u"SendEMail"_s, step));
    const MailProgress progress = [size, report](int64_t done, int64_t total) {
      if (total <= 0) return;
      (*report)(size > 0 ? static_cast<int64_t>(static_cast<double>(done) * size / total) : done,
                size > 0 ? size : total);
    };
    if (task.stop.Stopped()) {
      log(u"Terminated"_s);
      return false;
    }
    // The size shows before the server has taken the envelope, which it may take long to.
    if (size > 0) (*report)(0, size);
    Status(task, u"TMailThread_SEND"_s, u"Передача данных"_s);
    // Marked as sent on the disk as soon as the server has the mail, so that a send killed before
    // the file is removed never mails it again.
    bool marked = false;
    const bool sent = SendFile(server, folder->Folder().PathOf(u"copy"), name, address, log, progress,
                               &task.stop, [&] { marked = MarkSent(local, *copied, log); });
    Status(task, u"TMailThread_SEND"_s, u"Завершено"_s);
    folder.reset();
    if (sent && marked) {
      FinishSent(local, [](const QString&) {});
    } else if (sent) {
      RemoveSoon(local, *copied);
    }
    return sent;
  };
}

std::function<bool(MailCollector::Task&)> MailCollector::ReceiveWork(const MailServer& server,
                                                                     const QString& local_path, int step) {
  return [this, server, local_path, step](Task& task) {
    const auto log = [&task](const QString& text) { Log(task.id, u" [TMailThread_GET] "_s + text); };
    log(u"Начинается получение файла"_s + Quoted(local_path) + u".");
    if (task.stop.Stopped()) {
      log(u"Terminated"_s);
      return false;
    }
    Status(task, u"TMailThread_GET"_s, u"Передача данных"_s);
    const int result = CollectFiles(server, local_path, log, Progress(task, u"GetEMail"_s, step), &task.stop);
    Status(task, u"TMailThread_GET"_s, u"Завершено"_s);
    if (result != 1) log(u"Error "_s + QString::number(-result));
    return result == 1;
  };
}

int MailCollector::StartMonitor(const MailServer& server, const QString& local_path, int interval_seconds) {
  return Start(
      u"TMailThread_Monitor"_s,
      [server, local_path, interval_seconds](Task& task) {
        const auto log = [&task](const QString& text) { Log(task.id, u" [TMailThread_Monitor] "_s + text); };
        log(Format(u"MailThread_Monitor %d запущен.", task.id));
        while (!task.stop.Stopped()) {
          bool found = false;
          try {
            found = MailWaits(server, local_path, log, &task.stop);
          } catch (const std::exception& error) {
            log(Format(u"MailThread %d Exception DoExecute: %s", task.id, QString::fromUtf8(error.what())));
          }
          if (found) {
            log(Format(u"MailThread %d DoExecute: Done", task.id));
            return true;
          }
          for (int second = 0; second < interval_seconds && !task.stop.Stopped(); ++second)
            std::this_thread::sleep_for(1s);
          if (interval_seconds <= 0) std::this_thread::sleep_for(100ms);
        }
        log(Format(u"MailThread %d DoExecute: Terminated", task.id));
        return false;
      },
      u"EMailMonitor"_s);
}

int MailCollector::StopTask(int id) {
  if (id < 1 || id > kSlotCount) return -1;
  const std::lock_guard lock(mutex_);
  Slot& slot = slots_[id];
  if (!slot.task) return 1;
  slot.task->stop.Stop();
  slot.task.reset();
  return 0;
}

bool MailCollector::TaskExists(int id) {
  if (id < 1 || id > kSlotCount) return false;
  const std::lock_guard lock(mutex_);
  return slots_[id].task != nullptr;
}

}  // namespace tillon::swapora
