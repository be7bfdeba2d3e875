#include "addins/exchange/ftp_collector.h"

#include <QScopeGuard>
#include <cmath>

#include "addins/exchange/dialogs.h"
#include "addins/exchange/logger.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/storage/made_for_owner.h"

namespace tillon::swapora {
namespace {

using namespace std::chrono_literals;

// A finished task keeps its slot for 0.042 day, so that 1C can still find it.
constexpr qint64 kReservedMs = 3628800;

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

// The number after the last ".$" of a listing entry, or 0 when that is not a number.
int64_t VersionOf(QStringView entry) {
  const qsizetype mark = entry.lastIndexOf(u".$");
  if (mark < 0) return 0;
  const QStringView digits = entry.mid(mark + 2);
  if (digits.isEmpty()) return 0;
  for (QChar c : digits) {
    if (!c.isDigit()) return 0;
  }
  bool ok = false;
  const int64_t number = digits.toLongLong(&ok);
  return ok ? number : 0;
}

// Which server an upload went to, as far as a publication must match it.
QString ServerOf(const FtpServer& server) {
  return server.host + u'\n' + QString::number(server.port) + u'\n' + server.user;
}

QString EntryName(const QString& line) { return line.section(u';', 1); }

QString DelimitedText(const QStringList& names) {
  QStringList parts;
  for (const QString& name : names) {
    if (name.contains(u' ') || name.contains(u';') || name.contains(u'"')) {
      parts << u'"' + QString(name).replace(u"\""_s, u"\"\""_s) + u'"';
    } else {
      parts << name;
    }
  }
  return parts.join(u';');
}

}  // namespace

struct FtpCollector::Task {
  uint16_t id;
  FtpServer server;
  // Its client's requests end once it is stopped. Declared before the client, which it outlives.
  TransferStop stop;
  std::unique_ptr<FtpClient> client;

  void Log(const QString& text) const { swapora::Log(id, text); }
  // True once the task was told to stop; the work then ends with error 10.
  bool Cancelled() const { return stop.Stopped(); }
  void UseClient(std::unique_ptr<FtpClient> made) {
    client = std::move(made);
    client->StopWith(stop);
  }
};

QString SizeText(int64_t bytes) {
  const auto scaled = [bytes](double unit, QStringView suffix) {
    const auto hundredths = static_cast<int64_t>(std::llround(static_cast<double>(bytes) * 100 / unit));
    return QString::number(hundredths / 100) + u"." +
           QString::number(hundredths % 100).rightJustified(2, u'0') + suffix;
  };
  if (bytes < 1024) return QString::number(bytes);
  if (bytes < 1048576) return scaled(1024.0, u"Kb");
  if (bytes < 1073741824) return scaled(1048576.0, u"Mb");
  return scaled(1073741824.0, u"Gb");
}

void DeliverEvent(const EventHandler& handler, uint16_t id, const QString& source, const QString& message,
                  const QString& data) {
  struct Line {
    QStringView source, message, text;
  };
  static constexpr Line kLines[] = {
      {u"UploadToFTP", u"Done", u"FTP PutDone Exception %s"},
      {u"UploadToFTP", u"Error", u"FTP PutError Exception %s"},
      {u"UploadToFTP", u"Indicator", u"FTP PutIndicator Exception %s"},
      {u"DownloadFromFTP", u"Done", u"FTP GetDone Exception %s"},
      {u"DownloadFromFTP", u"Error", u"FTP GetError Exception %s"},
      {u"DownloadFromFTP", u"Indicator", u"FTP GetIndicator Exception %s"},
      {u"SendEMail", u"Done", u"Mail SendDone Exception %s"},
      {u"SendEMail", u"Error", u"Mail SendError Exception %s"},
      {u"SendEMail", u"Indicator", u"Mail SendIndicator Exception %s"},
      {u"GetEMail", u"Done", u"Mail GetDone Exception %s"},
      {u"GetEMail", u"Error", u"Mail GetError Exception %s"},
      {u"GetEMail", u"Indicator", u"GetIndicator Exception %s"},
  };
  try {
    handler(source, message, data);
  } catch (const std::exception& error) {
    const QString what = QString::fromUtf8(error.what());
    for (const Line& line : kLines) {
      if (line.source == source && line.message == message) return Log(id, Format(line.text, what));
    }
    Log(id, Format(u"%s %s Exception %s", source, message, what));
  }
}

FtpCollector::FtpCollector(EventHandler handler) : handler_(std::move(handler)) {}

FtpCollector::~FtpCollector() {
  {
    const std::lock_guard lock(mutex_);
    for (int id = 1; id <= kSlotCount; ++id) {
      if (slots_[id].task) slots_[id].task->stop.Stop();
    }
  }
  const std::lock_guard lock(threads_mutex_);
  for (auto& [done, thread] : threads_) thread.join();
}

std::unique_ptr<FtpClient> FtpCollector::ClientFor(const FtpServer& server, uint16_t task) {
  return std::make_unique<FtpClient>(server,
                                     [task](const QString& text) { Log(task, u" [FTPClient] "_s + text); });
}

void FtpCollector::Raise(const QString& source, const QString& message, int id) {
  const QString data = QString::number(id);
  if (!handler_) {
    Log(0, u"unassigned event("_s + source + u", " + message + u", " + data + u")");
    return;
  }
  Log(0, u"event("_s + source + u", " + message + u", " + data + u")");
  DeliverEvent(handler_, static_cast<uint16_t>(id), source, message, data);
}

// Under the lock. A slot that finished within the reserved time stays taken.
int FtpCollector::FreeSlot() {
  const QDateTime now = QDateTime::currentDateTime();
  for (int id = 1; id <= kSlotCount; ++id) {
    const Slot& slot = slots_[id];
    if (slot.task || slot.runner) continue;
    if (slot.finished && slot.finish_time.msecsTo(now) < kReservedMs) continue;
    return id;
  }
  return 0;
}

void FtpCollector::Launch(std::shared_ptr<Task> task, const QString& source,
                          std::function<void(Task&)> work) {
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
  threads_.emplace_back(done, std::thread([this, task, work = std::move(work), done, source] {
                          task->Log(u"Started"_s);
                          // Whatever the work raises ends the task as a failure, never the process.
                          try {
                            work(*task);
                          } catch (const std::exception& error) {
                            task->Log(u"Exception: "_s + QString::fromUtf8(error.what()));
                            Finish(*task, source, false);
                          }
                          task->Log(u"Finished"_s);
                          task->client.reset();
                          {
                            const std::lock_guard lock(mutex_);
                            Slot& slot = slots_[task->id];
                            if (slot.runner == task) slot.runner.reset();
                          }
                          done->store(true);
                        }));
}

void FtpCollector::OnProgress(const Task& task, const QString& source, int64_t bytes) {
  const int id = task.id;
  bool report = false;
  int percent = 0;
  {
    const std::lock_guard lock(mutex_);
    Slot& slot = slots_[id];
    if (slot.task.get() != &task || slot.total == 0) return;
    slot.current = bytes;
    percent = static_cast<int>(std::lround(static_cast<double>(slot.base + slot.current) * 100 / slot.total));
    if (percent == slot.percent) return;
    slot.percent = percent;
    if (slot.step != 0 && percent >= slot.last_reported + slot.step) {
      slot.last_reported = percent;
      report = true;
    }
  }
  if (!report || id == 0) return;
  const QString data = QString::number(id) + u";" + QString::number(percent);
  Log(0, u"event("_s + source + u", Indicator, " + data + u")");
  if (handler_) DeliverEvent(handler_, static_cast<uint16_t>(id), source, u"Indicator"_s, data);
}

// Done or Error of a task. A task that was stopped has lost its slot already and only reports.
void FtpCollector::Finish(const Task& task, const QString& source, bool success) {
  const int id = task.id;
  const auto release = [&] {
    const std::lock_guard lock(mutex_);
    Slot& slot = slots_[id];
    if (slot.runner.get() == &task) slot.runner.reset();
  };
  {
    const std::lock_guard lock(mutex_);
    Slot& slot = slots_[id];
    if (slot.task.get() == &task) {
      slot.task.reset();
      if (success && source != u"FTPFileMonitor") {
        slot.finished = true;
        slot.finish_time = QDateTime::currentDateTime();
      }
    }
  }
  if (id == 0) {
    release();
    modal_outcome_ = success ? 0 : 1;
    return;
  }
  Raise(source, success ? u"Done"_s : u"Error"_s, id);
  // The work reports last: past its event the thread touches no slot, so the slot may be reused. Not
  // before: the event of a stopped task would name the task given its slot meanwhile.
  release();
}

std::optional<std::vector<FtpCollector::Version>> FtpCollector::ListVersions(FtpClient& client,
                                                                             const QString& name) {
  const std::optional<std::vector<ListingEntry>> files = client.Files(name + u".$*");
  if (!files) return std::nullopt;
  std::vector<Version> versions;
  for (const ListingEntry& file : *files) {
    if (file.name.left(file.name.lastIndexOf(u".$")) != name) continue;
    const int64_t number = VersionOf(file.name);
    if (number == 0) continue;
    const Version version{number, file.size, file.time};
    auto at = std::upper_bound(versions.begin(), versions.end(), version,
                               [](const Version& a, const Version& b) { return a.number < b.number; });
    versions.insert(at, version);
  }
  return versions;
}

int FtpCollector::TakeSlot(bool modal) {
  if (!modal) {
    const int id = FreeSlot();
    return id == 0 ? -1 : id;
  }
  return slots_[0].task || slots_[0].runner ? -1 : 0;
}

int FtpCollector::StartUpload(const FtpServer& server, const QString& local_path, int step,
                              const QString& remote_path) {
  return std::max(Upload(false, server, local_path, step, remote_path), 0);
}

int FtpCollector::StartDownload(const FtpServer& server, const QString& remote_path, int last_versions,
                                int step, const QString& local_path) {
  return std::max(Download(false, server, remote_path, last_versions, step, local_path), 0);
}

int FtpCollector::RunUpload(const FtpServer& server, const QString& local_path, bool auto_close,
                            const QString& remote_path) {
  return RunModal(auto_close, [&] { return Upload(true, server, local_path, 1, remote_path); });
}

int FtpCollector::RunDownload(const FtpServer& server, const QString& remote_path, int last_versions,
                              bool auto_close, const QString& local_path) {
  return RunModal(auto_close,
                  [&] { return Download(true, server, remote_path, last_versions, 1, local_path); });
}

// The window's view of the transfer in slot 0, and its way to stop it.
class FtpCollector::WindowLink : public TransferLink {
 public:
  explicit WindowLink(FtpCollector& collector) : collector_(collector) {}

  TransferState State() override {
    const std::lock_guard lock(collector_.mutex_);
    const Slot& slot = collector_.slots_[0];
    const int64_t done = slot.base + std::max<int64_t>(slot.current, 0);
    return {.size = SizeText(slot.total),
            .remaining = SizeText(std::max<int64_t>(slot.total - done, 0)),
            .percent = slot.percent,
            .outcome = collector_.modal_outcome_.load()};
  }

  void Cancel() override {
    const std::lock_guard lock(collector_.mutex_);
    if (collector_.slots_[0].task) collector_.slots_[0].task->stop.Stop();
  }

 private:
  FtpCollector& collector_;
};

int FtpCollector::RunModal(bool auto_close, const std::function<int()>& start) {
  if (window_open_.exchange(true)) return 99;
  modal_outcome_ = -1;
  {
    // The last window's transfer is over; a new one that cannot start shows nothing of it.
    const std::lock_guard lock(mutex_);
    slots_[0] = Slot();
  }
  WindowLink link(*this);
  const int result = RunModalTransfer(TransferKind::kFtp, auto_close, link, modal_outcome_, start, [this] {
    const std::lock_guard lock(mutex_);
    return !slots_[0].task && !slots_[0].runner;
  });
  window_open_ = false;
  return result;
}

int FtpCollector::Upload(bool modal, const FtpServer& server, const QString& local_path, int step,
                         const QString& remote_path) {
  const QString folder = FtpClient::FolderOf(remote_path);
  const QString name = FtpClient::NameOf(remote_path);
  // The file is read beneath the folder held now, whatever its path leads to later.
  const auto local = std::make_shared<const LocalFile>(local_path);
  int64_t total = 0;
  try {
    if (const auto entry = local->Look(); entry && entry->kind == HeldFolder::Entry::kFile)
      total = entry->size;
  } catch (const std::exception&) {
    // The upload says why it cannot read the file.
  }
  auto task = std::make_shared<Task>();
  int id = 0;
  uint64_t serial = 0;
  {
    const std::lock_guard lock(mutex_);
    id = TakeSlot(modal);
    if (id < 0) return -1;
    task->id = static_cast<uint16_t>(id);
    task->server = server;
    // This upload replaces the server's temporary file: what an earlier one left there is no
    // longer to be published, and this one is only once it is done.
    serial = ++upload_serial_;
    const QString to = ServerOf(server);
    uploaded_.remove_if([&](const Uploaded& upload) {
      return upload.server == to && upload.folder == folder && upload.name == name;
    });
    uploaded_.push_back({.server = to, .folder = folder, .name = name, .serial = serial});
    Slot& slot = slots_[id];
    slot = Slot{.task = task,
                .runner = task,
                .total = total,
                .step = step >= 1 && step <= 99 ? step : 0,
                .kind = TaskKind::kUpload,
                .remote_path = remote_path,
                .local_path = local_path};
  }
  Launch(task, u"UploadToFTP"_s, [this, folder, name, local_path, local, serial](Task& task) {
    task.UseClient(ClientFor(task.server, task.id));
    FtpClient& client = *task.client;
    // Every failure is told alike: what went wrong is in the client's lines before it.
    const auto fail = [&] {
      task.Log(u"Put error {"_s + QString::number(task.id) + u")");
      Finish(task, u"UploadToFTP"_s, false);
    };
    const auto stopped = [&] {
      if (!task.Cancelled()) return false;
      task.Log(u"Tepminated"_s);
      fail();
      return true;
    };
    task.Log(u"Начинатся отправление файла"_s + Quoted(local_path) + u" в " + Quoted(folder + u"/" + name));
    if (stopped()) return;
    if (!client.Connect()) return fail();
    if (!client.ChangeDir(folder)) return fail();
    const std::optional<QStringList> present = client.List(name);
    if (!present) return fail();
    if (!present->isEmpty()) {
      if (!client.Delete(name)) {
        task.Log(u"Can not delete temporary file"_s);
        return fail();
      }
      const std::optional<QStringList> left = client.List(name);
      if (!left || !left->isEmpty()) {
        task.Log(u"Temporary file can not be deleted"_s);
        return fail();
      }
    }
    if (stopped()) return;
    int64_t size = -1;
    const bool sent = client.Upload(
        *local, u"$"_s + name + u".$$$", [&] { return task.Cancelled(); },
        [&](int64_t done, int64_t whole) {
          size = whole;
          OnProgress(task, u"UploadToFTP"_s, done);
        });
    client.Disconnect();
    if (stopped()) return;
    if (!sent) {
      task.Log(u"Upload failed"_s);
      return fail();
    }
    task.Log(u"Put done {"_s + QString::number(task.id) + u")");
    {
      // The server holds every byte of it: it may be published.
      const std::lock_guard lock(mutex_);
      for (Uploaded& upload : uploaded_) {
        if (upload.serial == serial) upload.size = size;
      }
    }
    Finish(task, u"UploadToFTP"_s, true);
  });
  return id;
}

int FtpCollector::Download(bool modal, const FtpServer& server, const QString& remote_path, int last_versions,
                           int step, const QString& local_path) {
  // The versions are written beneath the folder held now, whatever its path leads to later.
  // What stands at the local name goes first, a link of the till's own as the link it is.
  const auto local = std::make_shared<const LocalFile>(local_path);
  // What root fetches in the place of another account's file is no more open than that file was.
  uint32_t draft_mode = 0666;
  try {
    const HeldFolder& place = local->Place();
    if (const auto replaced = place.Look(local->Named());
        replaced && replaced->kind == HeldFolder::Entry::kFile && MakesForAnother(place)) {
      draft_mode = NoMoreOpenThan(draft_mode, replaced->mode);
    }
    place.Remove(local->Named());
    if (place.Look(local->Named())) return -1;
  } catch (const std::exception& error) {
    Log(0, u"DownloadFile Exception: "_s + ErrorText(error));
    return -1;
  }
  const QString folder = FtpClient::FolderOf(remote_path);
  const QString name = FtpClient::NameOf(remote_path);
  std::vector<Version> versions;
  {
    const auto client = ClientFor(server, 0);
    if (!client->Connect() || !client->ChangeDir(folder)) return -1;
    const std::optional<std::vector<Version>> listed = ListVersions(*client, name);
    client->Disconnect();
    if (!listed) return -1;
    versions = *listed;
  }
  if (versions.empty()) return -1;
  const int64_t highest = versions.back().number;
  // What the confirmation deletes: every version this listing showed, those before the last ones
  // asked for too, and never one that it did not show.
  const std::vector<Version> seen = versions;
  if (last_versions > 0 && static_cast<size_t>(last_versions) < versions.size()) {
    versions.erase(versions.begin(), versions.end() - last_versions);
  }
  int64_t total = 0;
  for (const Version& version : versions) total += version.size;

  auto task = std::make_shared<Task>();
  int id = 0;
  {
    const std::lock_guard lock(mutex_);
    id = TakeSlot(modal);
    if (id < 0) return -1;
    task->id = static_cast<uint16_t>(id);
    task->server = server;
    for (auto it = fetched_.begin(); it != fetched_.end(); ++it) {
      if (it->remote_path == remote_path) {
        fetched_.erase(it);
        break;
      }
    }
    slots_[id] = Slot{.task = task,
                      .runner = task,
                      .total = total,
                      .current = -1,
                      .step = step >= 1 && step <= 99 ? step : 0,
                      .kind = TaskKind::kDownload,
                      .remote_path = remote_path,
                      .local_path = local_path};
  }
  Launch(
      task, u"DownloadFromFTP"_s,
      [this, folder, name, local_path, local, remote_path, versions, highest, seen, draft_mode](Task& task) {
        task.UseClient(ClientFor(task.server, task.id));
        FtpClient& client = *task.client;
        std::function<void()> drop_draft = [] {};
        const auto fail = [&] {
          drop_draft();
          task.Log(u"Get error {"_s + QString::number(task.id) + u")");
          Finish(task, u"DownloadFromFTP"_s, false);
        };
        // The versions gather in a draft beside the local file, which takes the local name only
        // once all of them are whole: a download cut short never looks like a finished one. A
        // download that fails takes its draft away; one killed leaves it unlocked, and the next
        // download into the folder takes it away, while a draft that another download holds stays.
        const HeldFolder& held = local->Place();
        const QString draft = DraftName();
        HeldFile part;
        try {
          RemoveKilledDrafts(held);
          part = held.CreateFile(draft, draft_mode);
        } catch (const std::exception& error) {
          task.Log(u"DownloadFile Exception: "_s + ErrorText(error));
          return fail();
        }
        bool named = false;
        drop_draft = [&] {
          if (named) return;
          try {
            held.Remove(draft);
          } catch (const std::exception& error) {
            task.Log(u"DownloadFile Exception: "_s + ErrorText(error));
          }
        };
        // Also when the work raises, before its failure is told.
        const auto drop_on_raise = qScopeGuard([&] { drop_draft(); });
        if (!TryLockExclusive(part)) {
          task.Log(u"DownloadFile Exception: the draft "_s + Quoted(held.PathOf(draft)) + u" is locked");
          return fail();
        }
        // Another download that clears killed drafts may have taken this one between its making and
        // its lock; it is the draft only while its name still leads to it.
        const HeldFolder::Entry made = part.Look();
        const auto is_draft = [&](QStringView at) {
          const std::optional<HeldFolder::Entry> named = held.Look(at);
          return named && named->device == made.device && named->inode == made.inode;
        };
        if (!is_draft(draft)) {
          drop_draft = [] {};  // what stands at the draft's name, if anything, is another's
          task.Log(u"DownloadFile Exception: the draft "_s + Quoted(held.PathOf(draft)) + u" was taken away");
          return fail();
        }
        for (const Version& version : versions) {
          const QString file = name + u".$" + QString::number(version.number);
          task.Log(u"Начинатся скачивание файла"_s + Quoted(file) + u" в " + Quoted(local_path));
          if (task.Cancelled()) {
            task.Log(u"Tepminated"_s);
            return fail();
          }
          if (!client.Connected() && !client.Connect()) return fail();
          if (!client.ChangeDir(folder)) return fail();
          const bool fetched = client.Download(
              file, part, [&] { return task.Cancelled(); },
              [&](int64_t done, int64_t) { OnProgress(task, u"DownloadFromFTP"_s, done); });
          if (task.Cancelled()) {
            task.Log(u"Tepminated"_s);
            return fail();
          }
          if (!fetched) return fail();
          task.Log(u"Get done {"_s + QString::number(task.id) + u")");
          const std::lock_guard lock(mutex_);
          Slot& slot = slots_[task.id];
          if (slot.task.get() == &task) {
            slot.base += version.size;
            slot.current = 0;
          }
        }
        // The confirmation knows a version by the size and time that the listing gave. A file
        // that the server changed after it was listed, or while it was fetched, would be told
        // there as another version, kept, and counted as gone while the one fetched stays; the
        // server lists them again, and a download that took any such file fails and is not
        // confirmable, so that 1C takes it again as it now stands.
        const std::optional<std::vector<Version>> after =
            client.Connected() ? ListVersions(client, name) : std::nullopt;
        if (!after) {
          task.Log(u"DownloadFile: the versions of "_s + Quoted(remote_path) + u" could not be listed again");
          return fail();
        }
        for (const Version& version : versions) {
          const auto now = std::ranges::find(*after, version.number, &Version::number);
          if (now == after->end() || now->size != version.size ||
              (now->time.Comparable(version.time) && !now->time.Matches(version.time))) {
            task.Log(u"DownloadFile: "_s + Quoted(name + u".$" + QString::number(version.number)) +
                     u" changed since it was listed");
            return fail();
          }
        }
        client.Disconnect();
        // A stop may come while the connection closes. The file takes its name, and the versions
        // become confirmable, only together and only for a task not stopped: a Done whose versions
        // could not be confirmed would have 1C take them again with the next download.
        bool stopped = false;
        QString refusal;
        {
          const std::lock_guard lock(mutex_);
          stopped = task.Cancelled() || slots_[task.id].task.get() != &task;
          if (!stopped) {
            try {
              part.Sync();
              held.Rename(draft, held, local->Named());
              named = true;
            } catch (const std::exception& error) {
              refusal = ErrorText(error);
              // A folder that could not be synced raises after the rename: the file that took the
              // name is taken away again, so that no download looks finished that was not told so.
              // Only the very file that this download wrote: a draft taken away meanwhile fails the
              // rename, and a file that another download finished at the local name stays.
              try {
                if (is_draft(local->Named())) held.Remove(local->Named());
              } catch (const std::exception&) {
                // What is left is a file whose versions 1C takes again with the next download.
              }
            }
          }
          if (named) fetched_.push_back({remote_path, highest, seen, ++fetch_serial_});
        }
        if (stopped) {
          task.Log(u"Tepminated"_s);
          return fail();
        }
        if (!named) {
          task.Log(u"DownloadFile Exception: can not name the file "_s + Quoted(local_path) + u": " +
                   refusal);
          return fail();
        }
        Finish(task, u"DownloadFromFTP"_s, true);
      });
  return id;
}

int FtpCollector::StartMonitor(const FtpServer& server, const QString& remote_path, int interval_seconds) {
  auto task = std::make_shared<Task>();
  int id = 0;
  {
    const std::lock_guard lock(mutex_);
    id = FreeSlot();
    if (id == 0) return 0;
    task->id = static_cast<uint16_t>(id);
    task->server = server;
    slots_[id] = Slot{.task = task, .runner = task, .kind = TaskKind::kMonitor, .remote_path = remote_path};
  }
  const QString folder = FtpClient::FolderOf(remote_path);
  const QString name = FtpClient::NameOf(remote_path);
  Launch(task, u"FTPFileMonitor"_s, [this, folder, name, interval_seconds](Task& task) {
    task.UseClient(ClientFor(task.server, task.id));
    FtpClient& client = *task.client;
    while (!task.Cancelled()) {
      if (client.Connect()) {
        if (client.ChangeDir(folder)) {
          const bool found = client.Exists(name + u".$*");
          client.Disconnect();
          if (found) {
            task.Log(u"Monitor done {"_s + QString::number(task.id) + u")");
            return Finish(task, u"FTPFileMonitor"_s, true);
          }
          task.Log(u"File "_s + Quoted(name) + u" not exists.");
        } else {
          task.Log(u"Directory "_s + Quoted(folder) + u" not exists.");
          client.Disconnect();
        }
      }
      for (int second = 0; second < interval_seconds && !task.Cancelled(); ++second) {
        std::this_thread::sleep_for(1s);
      }
    }
    task.Log(u"Tepminated"_s);
    task.Log(u"Monitor error {"_s + QString::number(task.id) + u")");
    Finish(task, u"FTPFileMonitor"_s, false);
  });
  return id;
}

bool FtpCollector::Publish(const FtpServer& server, const QString& remote_path) {
  const auto client = ClientFor(server, 0);
  const QString name = FtpClient::NameOf(remote_path);
  const QString folder = FtpClient::FolderOf(remote_path);
  // A temporary file that no upload of this collector finished may be a part of one, cut short or
  // still coming: published, it would be a version that the other side takes for whole.
  const QString to = ServerOf(server);
  uint64_t serial = 0;
  int64_t whole = -1;
  {
    const std::lock_guard lock(mutex_);
    for (const Uploaded& upload : uploaded_) {
      if (upload.server != to || upload.folder != folder || upload.name != name) continue;
      serial = upload.serial;
      whole = upload.size;
    }
  }
  if (whole < 0) {
    Log(0, u"Publish: no upload to "_s + Quoted(remote_path) + u" was done, so none is published");
    return false;
  }
  const auto published = [&] {
    const std::lock_guard lock(mutex_);
    uploaded_.remove_if([&](const Uploaded& upload) { return upload.serial == serial; });
    return true;
  };
  if (!client->Connect() || !client->ChangeDir(folder)) return false;
  const QString upload = u"$"_s + name + u".$$$";
  const std::optional<int64_t> held = client->RemoteSize(upload);
  if (held != whole) {
    Log(0, u"Publish: the server holds "_s + (held ? QString::number(*held) : u"an unknown number of"_s) +
               u" bytes of " + Quoted(upload) + u", not the " + QString::number(whole) + u" uploaded");
    client->Disconnect();
    return false;
  }
  const std::optional<std::vector<Version>> versions = ListVersions(*client, name);
  if (!versions) {
    Log(0, u"Publish: the versions of "_s + Quoted(remote_path) + u" could not be listed");
    return false;
  }
  int64_t newest = 0;
  for (const Version& version : *versions) newest = std::max(newest, version.number);
  const QString version = name + u".$" + QString::number(newest + 1);
  // A listing cut short looks whole; renamed onto a version that it left out, the upload would
  // replace that version. The server is asked on the control connection that the name is free.
  if (client->RemoteSize(version) != -1) {
    Log(0, u"Publish: "_s + Quoted(version) + u" is not known to be free; the listing was not whole");
    client->Disconnect();
    return false;
  }
  // The server, asked on connections of their own, tells whether the rename was done, whatever it
  // answered: the answer lost would have 1C send the file again as another version, and one read
  // off a connection one answer behind (RNFR's taken for RNTO's) would have 1C drop a file that never
  // became a version. Only when it cannot be asked does the rename's answer stand: the one fault
  // that kept the server from telling did not put the rename out of step.
  const bool answered = client->Rename(upload, version);
  client->Disconnect();
  const std::optional<int64_t> left = SizeAskedAlone(server, folder, upload);
  const std::optional<int64_t> made =
      left && *left >= 0 ? std::nullopt : SizeAskedAlone(server, folder, version);
  const bool not_made = (left && *left >= 0) || (made && *made != whole);
  // A version at the upload's size under the number that was free is the upload, also when the
  // question for the temporary file went unanswered.
  const bool renamed = made == whole ? true : not_made ? false : answered;
  if (renamed != answered) {
    Log(0, u"Publish: the rename of "_s + Quoted(upload) + u" to " + Quoted(version) + u" was " +
               (renamed ? u"done all the same" : u"not done, as the server tells"));
  }
  return renamed && published();
}

int FtpCollector::DeleteVersions(const FtpServer& server, const QString& remote_path, bool all) {
  int64_t highest = 0;
  std::vector<Version> recorded;  // at the sizes that the downloads saw
  std::vector<uint64_t> serials;
  const auto has = [](const std::vector<Version>& list, int64_t number) {
    return std::ranges::any_of(list, [&](const Version& version) { return version.number == number; });
  };
  {
    const std::lock_guard lock(mutex_);
    for (const Fetched& entry : fetched_) {
      if (entry.remote_path != remote_path) continue;
      highest = std::max(highest, entry.highest);
      serials.push_back(entry.serial);
      for (const Version& version : entry.versions) {
        const auto same = std::ranges::find(recorded, version.number, &Version::number);
        if (same == recorded.end()) {
          recorded.push_back(version);
        } else {
          same->maybe_gone = same->maybe_gone || version.maybe_gone;
        }
      }
    }
  }
  if (highest == 0 && !all) return 1;
  const auto client = ClientFor(server, 0);
  const QString name = FtpClient::NameOf(remote_path);
  const QString folder = FtpClient::FolderOf(remote_path);
  const auto file_of = [&](int64_t number) { return name + u".$" + QString::number(number); };
  if (!client->Connect() || !client->ChangeDir(folder)) return 1;
  const std::optional<std::vector<Version>> versions = ListVersions(*client, name);
  // One connection at a time, as a server that allows one per user serves.
  client->Disconnect();
  if (!versions) return 1;
  // A version that the downloads saw is deleted only while the server holds a file of its number at
  // the size and the time they saw: once it is gone, another sender's next version takes its number,
  // and that one was never fetched, at whatever size. A time is compared only with one of its own
  // form (a listing's date with a listing's date, MLSD's or MDTM's with either of those). Where no
  // time to the second can be compared, the size and the listing's date tell only while no delete
  // was sent for the version, since nothing but a confirmation deletes versions. Once one was, the
  // office's next version may stand under its number at its size and within the same minute, so it
  // is deleted only when MDTM gives the time that was taken before that delete; without one it stays
  // for a later confirmation, since an unfetched version deleted is lost and one kept is at worst
  // fetched again. It is deleted even when this listing, cut short, left it out, since one that
  // stayed would be fetched again; the server is then asked on a connection of its own. A file that
  // the downloads did not see is deleted only when all are asked for, and then every one is.
  std::vector<int64_t> doomed, settled;
  for (const Version& version : recorded) {
    const QString file = file_of(version.number);
    std::optional<ListingEntry> held;
    for (const Version& listed : *versions) {
      if (listed.number == version.number) held = ListingEntry{file, listed.size, listed.time};
    }
    if (!held) held = FileAskedAlone(server, folder, file);
    const auto other = [&] {
      return held->size != version.size ||
             (held->time.Comparable(version.time) && !held->time.Matches(version.time));
    };
    const auto to_the_second = [&] { return !held->time.exact.isEmpty() && !version.time.exact.isEmpty(); };
    if (held && held->size >= 0 && !all && version.maybe_gone && !other() && !to_the_second() &&
        !version.time.exact.isEmpty()) {
      // Only the size and a listing's date agree. The answer counts only at the size listed: on a
      // connection one answer behind, SIZE reads MDTM's time.
      const std::optional<ListingEntry> asked = FileAskedAlone(server, folder, file);
      if (asked && asked->size == held->size) held->time.exact = asked->time.exact;
    }
    if (!held) {
      Log(0, u"DeleteFile: "_s + Quoted(file) + u" is not known to be there or gone");
    } else if (held->size < 0) {
      settled.push_back(version.number);
    } else if (all) {
      doomed.push_back(version.number);
    } else if (other()) {
      Log(0, u"DeleteFile: "_s + Quoted(file) + u" is not the version fetched");
      settled.push_back(version.number);
    } else if (!version.maybe_gone || to_the_second()) {
      doomed.push_back(version.number);
    } else {
      Log(0, u"DeleteFile: "_s + Quoted(file) +
                 u" is at the size fetched, but its time to the second cannot be set beside the one "
                 u"fetched, and an earlier delete may have taken that: it is kept");
    }
  }
  for (const Version& version : *versions) {
    if (all && !has(recorded, version.number)) doomed.push_back(version.number);
  }
  // A version whose time is known only from a listing, to the minute or the day, gets MDTM's time
  // before its delete, while the file under its number is still the one fetched: should the delete
  // not be known done, a later confirmation tells the office's next upload under that number from it.
  std::vector<std::pair<int64_t, QString>> timed;
  for (const Version& version : recorded) {
    if (!version.time.exact.isEmpty() || std::ranges::find(doomed, version.number) == doomed.end()) continue;
    const std::optional<ListingEntry> asked = FileAskedAlone(server, folder, file_of(version.number));
    if (asked && asked->size == version.size && !asked->time.exact.isEmpty())
      timed.emplace_back(version.number, asked->time.exact);
  }
  // What a delete answered says nothing sure: on a connection one answer behind it reads the answer
  // to the command before it. Only the server, asked for each version on a connection of its own,
  // tells that it is gone.
  if (!client->Connect() || !client->ChangeDir(folder)) return 1;
  for (const int64_t number : doomed) client->Delete(file_of(number));
  client->Disconnect();
  for (const int64_t number : doomed) {
    if (SizeAskedAlone(server, folder, file_of(number)) == -1) {
      settled.push_back(number);
    } else {
      Log(0, u"DeleteFile: "_s + Quoted(file_of(number)) + u" is not known to be gone");
    }
  }
  const auto is_settled = [&](int64_t number) { return std::ranges::find(settled, number) != settled.end(); };
  bool deleted =
      std::ranges::all_of(recorded, [&](const Version& version) { return is_settled(version.number); }) &&
      std::ranges::all_of(doomed, is_settled);
  if (deleted && all) {
    // A listing cut short looks whole: every version is gone only when the server, listed again on a
    // connection of its own, has none.
    const auto check = ClientFor(server, 0);
    std::optional<std::vector<Version>> left;
    if (check->Connect() && check->ChangeDir(folder)) left = ListVersions(*check, name);
    check->Disconnect();
    deleted = left && left->empty();
    if (!deleted) Log(0, u"DeleteFile: versions of "_s + Quoted(remote_path) + u" are not known to be gone");
  }
  {
    // Only the records read above: one that a download made meanwhile has versions to delete still.
    // A version settled is never deleted again by its record.
    const std::lock_guard lock(mutex_);
    fetched_.remove_if([&](Fetched& entry) {
      if (std::ranges::find(serials, entry.serial) == serials.end()) return false;
      std::erase_if(entry.versions, [&](const Version& version) { return is_settled(version.number); });
      for (Version& version : entry.versions) {
        if (std::ranges::find(doomed, version.number) != doomed.end()) version.maybe_gone = true;
        for (const auto& [number, exact] : timed) {
          if (number == version.number && version.time.exact.isEmpty()) version.time.exact = exact;
        }
      }
      return deleted;
    });
  }
  if (!deleted) return 1;
  Log(0, u"File deleted successful"_s);
  return 0;
}

template <typename Ask>
std::invoke_result_t<const Ask&, FtpClient&> FtpCollector::AskedAlone(const FtpServer& server,
                                                                      const QString& folder, const Ask& ask) {
  const auto client = ClientFor(server, 0);
  std::invoke_result_t<const Ask&, FtpClient&> answer;
  if (client->Connect() && client->ChangeDir(folder)) answer = ask(*client);
  client->Disconnect();
  return answer;
}

std::optional<int64_t> FtpCollector::SizeAskedAlone(const FtpServer& server, const QString& folder,
                                                    const QString& name) {
  return AskedAlone(server, folder, [&](FtpClient& client) { return client.RemoteSize(name); });
}

std::optional<ListingEntry> FtpCollector::FileAskedAlone(const FtpServer& server, const QString& folder,
                                                         const QString& name) {
  return AskedAlone(server, folder, [&](FtpClient& client) { return client.RemoteFile(name); });
}

int FtpCollector::VersionsExist(const FtpServer& server, const QString& remote_path) {
  const auto client = ClientFor(server, 0);
  if (!client->Connect()) return -1;
  if (!client->ChangeDir(FtpClient::FolderOf(remote_path))) return 0;
  const std::optional<QStringList> lines = client->List(FtpClient::NameOf(remote_path) + u".$*");
  client->Disconnect();
  if (!lines) return -1;
  return lines->isEmpty() ? 0 : 1;
}

QString FtpCollector::ListNames(const FtpServer& server, const QString& remote_path) {
  const auto client = ClientFor(server, 0);
  if (!client->Connect() || !client->ChangeDir(FtpClient::FolderOf(remote_path))) return {};
  const std::optional<QStringList> lines = client->List(FtpClient::NameOf(remote_path) + u".$*");
  client->Disconnect();
  if (!lines) return {};
  QStringList names;
  for (const QString& line : *lines) {
    const QString entry = EntryName(line);
    if (VersionOf(entry) == 0) continue;
    const QString name = entry.left(entry.lastIndexOf(u".$"));
    if (!names.contains(name)) names << name;
  }
  return DelimitedText(names);
}

int FtpCollector::StopTask(int id) {
  if (id < 1 || id > kSlotCount) return -1;
  const std::lock_guard lock(mutex_);
  Slot& slot = slots_[id];
  if (!slot.task) return 1;
  slot.task->stop.Stop();
  slot.task.reset();
  return 0;
}

int FtpCollector::StopDownload(int id) { return StopTask(id) == 0 ? 0 : -1; }

std::optional<TaskInfo> FtpCollector::FindTask(int from) {
  const std::lock_guard lock(mutex_);
  for (int id = std::max(from, 1); id <= kSlotCount; ++id) {
    const Slot& slot = slots_[id];
    if (!slot.task) continue;
    return TaskInfo{id,           slot.total, slot.current + slot.base, slot.remote_path, slot.local_path,
                    slot.percent, slot.kind};
  }
  return std::nullopt;
}

bool FtpCollector::TaskExists(int id) {
  if (id < 1 || id > kSlotCount) return false;
  const std::lock_guard lock(mutex_);
  return slots_[id].task != nullptr;
}

}  // namespace tillon::swapora
