#include "launcher/update_manager.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "launcher/text_functions.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

// The mark of the package under way, in the package area. The cleaning before a restore passes over
// "*.sem", and no mark stands while a package's backup is made: a restore neither takes it away nor
// puts an old one back.
constexpr char16_t kPackageMark[] = u".posgate-package.sem";

// What root makes in the package area, or left there as its own in an earlier run, goes to the
// owner of the folder it lies in, as the restore gives back what it puts into the database folder:
// the configuration, which runs as that owner, rewrites and clears these files. A file of root's with
// a second link may be one that lies elsewhere as well, and is left alone.
void GiveToTheFolders(const HeldFolder& folder, HeldFile& file) {
  if (!RunningAsRoot()) return;
  const HeldFolder::Entry entry = file.Look();
  const Ownership owner = folder.Self().owner;
  if (entry.owner.account == 0 && entry.links == 1 && entry.owner != owner) file.GiveTo(owner);
}

// Appends `line` to the list `name` of the held package area, as a line of its own: the last line
// of a list that lacks its line end (a list edited by hand, or one cut short) would otherwise
// swallow it, and the package it names would drop out of the count. Only a regular file is opened
// there, never a link, a pipe or a device put at its name; the line is on the disk on return, or
// this raises.
void AppendListLine(const HeldFolder& folder, const QString& name, const QByteArray& line) {
  const bool made = !folder.Look(name);
  HeldFile list = folder.OpenForAppend(name);
  const HeldFolder::Entry there = list.Look();
  bool open_line = false;
  if (there.size > 0) {
    HeldFile old = folder.OpenFile(name);
    const HeldFolder::Entry read = old.Look();
    if (read.device != there.device || read.inode != there.inode)
      throw Error(u"The list was replaced while a line was added to it: "_s + folder.PathOf(name));
    old.Seek(there.size - 1);
    open_line = old.Read(1) != "\n";
  }
  GiveToTheFolders(folder, list);
  list.Write((open_line ? QByteArray("\r\n") : QByteArray()) + line);
  list.Sync();
  if (made) folder.Sync();
}

// Replaces the list `name` of the held package area whole, beneath it, as ReplaceFileBeneath does,
// the new list given to the folder's owner before it has its name.
void ReplaceListBeneath(const HeldFolder& folder, const QString& name, const QByteArray& content) {
  ReplaceFileBeneath(folder, name, content, 0666, [&](HeldFile& file) { GiveToTheFolders(folder, file); });
}

// The lines of a file of the held package area, read beneath it: a link, a pipe or another's second
// link at its name reads as no file, as does one past 4 MiB.
QList<QByteArray> ReadListedLines(const std::optional<HeldFolder>& folder, const QString& path) {
  if (!folder) return {};
  QByteArray bytes;
  try {
    bytes = folder->OpenFile(FileNameOf(path)).Read((4 << 20) + 1);
  } catch (const std::exception&) {
    return {};
  }
  if (bytes.isEmpty() || bytes.size() > (4 << 20)) return {};
  QList<QByteArray> lines = bytes.split('\n');
  if (lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }
  return lines;
}

}  // namespace

CUpdateManager::CUpdateManager(const UpdateContext& context)
    : context_(context), logger_(GetLauncherLogger(u"UpdateManager"_s)) {
  const QString database = context_.paths.GetDbDir();
  self_update_ = NativePath(PathJoin(database, u"ExtFiles/SelfUpdate"_s));
  packages_ = NativePath(PathJoin(database, u"ExtFiles/SelfUpdateEx"_s));
  journals_ = JoinPath(packages_, u"Journals");
  // The lists are read and written beneath the held package area; the journals are named through
  // the held Journals folder's own path, which leads to that very folder wherever it is now, so that
  // only the journal's own name is looked up, and that is never followed as a link. A folder that
  // root makes there is the database folder's owner's, as the restore makes them.
  try {
    const HeldFolder held = HeldFolder::Open(NativePath(database));
    const std::optional<Ownership> owner = RunningAsRoot() ? std::optional(held.Self().owner) : std::nullopt;
    packages_held_.emplace(held.MakeFolders(u"ExtFiles/SelfUpdateEx"_s, owner));
    journals_held_.emplace(packages_held_->MakeFolders(u"Journals"_s, owner));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  if (packages_held_) {
    const QString held = packages_held_->StablePath();
    pending_file_ = JoinPath(held, u"UpdateList.txt");
    finished_file_ = JoinPath(held, u"UpdateListFin.txt");
    error_file_ = JoinPath(held, u"UpdateError.txt");
    result_file_ = JoinPath(held, u"LastResult.urs");
  }
  FinishRecording();
  LoadLists();
}

CUpdateManager::~CUpdateManager() {
  if (journal_switched_) SetLauncherLogPath({});
}

void CUpdateManager::LoadLists() {
  pending_.clear();
  finished_.clear();
  failed_.clear();
  for (const auto& [path, list] :
       {std::pair{&pending_file_, &pending_}, std::pair{&finished_file_, &finished_},
        std::pair{&error_file_, &failed_}}) {
    for (const QByteArray& line : ReadListedLines(packages_held_, *path)) {
      const QString text = Trim(FromAnsi(line));
      if (!text.isEmpty()) *list << text;
    }
  }
}

QString CUpdateManager::GetFirstPendingName() const {
  return pending_.isEmpty() ? QString() : Trim(pending_.first());
}

QString CUpdateManager::GetPackageDir(const QString& name) const {
  return NativePath(PathJoin(packages_, name));
}

bool CUpdateManager::CompleteFirstItem(bool failed) {
  LoadLists();
  if (pending_.isEmpty()) return true;
  const QString name = pending_.first();
  bool recorded = false;
  try {
    if (!packages_held_) throw Error(u"The package area cannot be reached: "_s + packages_);
    // A completion cut short is finished as it began, with the verdict it had: the lists it wrote
    // to since its mark are not counted again.
    std::optional<PackageMark> mark = ReadMark();
    if (!mark || !mark->recording || mark->name != name) {
      mark = PackageMark{.name = name,
                         .failed = failed,
                         .recording = true,
                         .finished_size = ListSize(finished_file_),
                         .error_size = ListSize(error_file_),
                         .pending_digest = ListDigest(pending_file_)};
      WriteMark(*mark);
    }
    Record(*mark);
    recorded = true;
  } catch (const std::exception& error) {
    LogError(logger_, u"Пакет обновления {} не записан в списки: {}", {name, ErrorText(error)});
  }
  LoadLists();
  return recorded;
}

// Adds the package's lines to the lists that have not grown since its mark was made, takes it off
// the pending list when that is still as it was then, and takes the mark away, each step on the
// disk before the next: cut short anywhere, it is taken again from the start with the same mark.
void CUpdateManager::Record(const PackageMark& mark) {
  const QByteArray line = ToAnsi(Now().Format(u"dd.mm.yy hh:nn:ss") + u":000 " + mark.name) + "\r\n";
  // The error list first: a failed package whose line it lacks would count as done, and the
  // packages after it would run.
  if (mark.failed && ListSize(error_file_) <= mark.error_size)
    AppendListLine(*packages_held_, FileNameOf(error_file_), line);
  if (ListSize(finished_file_) <= mark.finished_size)
    AppendListLine(*packages_held_, FileNameOf(finished_file_), line);
  if (ListDigest(pending_file_) == mark.pending_digest) {
    LoadLists();
    if (pending_.isEmpty() || pending_.first() != mark.name)
      throw Error(u"The pending list does not begin with the package: "_s + pending_file_);
    const QStringList rest = pending_.mid(1);
    if (rest.isEmpty()) {
      packages_held_->Remove(FileNameOf(pending_file_), Durability::kSynced);
    } else {
      ReplaceListBeneath(*packages_held_, FileNameOf(pending_file_), ToAnsi(rest.join(u"\r\n")));
    }
  }
  packages_held_->Remove(QString::fromUtf16(kPackageMark), Durability::kSynced);
}

void CUpdateManager::FinishRecording() {
  const std::optional<PackageMark> mark = ReadMark();
  if (!mark || !mark->recording) return;
  LogInfo(logger_, u"Пакет обновления {} дописывается в списки", {mark->name});
  try {
    Record(*mark);
  } catch (const std::exception& error) {
    LogError(logger_, u"Пакет обновления {} не записан в списки: {}", {mark->name, ErrorText(error)});
  }
}

bool CUpdateManager::RecordingDue() const {
  const std::optional<PackageMark> mark = ReadMark();
  return mark && mark->recording;
}

// Three lines: the package's name, "done" or "failed", and once its lines are being written, the
// sizes of the finished and the error list and the digest of the pending list before them.
std::optional<CUpdateManager::PackageMark> CUpdateManager::ReadMark() const {
  const QList<QByteArray> lines = ReadListedLines(packages_held_, QString::fromUtf16(kPackageMark));
  if (lines.isEmpty()) return std::nullopt;
  PackageMark mark;
  mark.name = Trim(FromAnsi(lines[0]));
  bool whole = !mark.name.isEmpty() && lines.size() >= 2 && (lines[1] == "done" || lines[1] == "failed");
  if (whole) mark.failed = lines[1] == "failed";
  if (whole && lines.size() >= 3) {
    const QList<QByteArray> parts = lines[2].split(' ');
    bool sizes = parts.size() == 4 && parts[0] == "lists";
    if (sizes) mark.finished_size = parts[1].toLongLong(&sizes);
    if (sizes) mark.error_size = parts[2].toLongLong(&sizes);
    mark.recording = sizes;
    mark.pending_digest = sizes ? parts[3] : QByteArray();
    whole = sizes;
  }
  if (!whole) {
    LogError(logger_, u"The mark of the package under way is no mark: {}",
             {packages_held_->PathOf(kPackageMark)});
    return std::nullopt;
  }
  return mark;
}

void CUpdateManager::WriteMark(const PackageMark& mark) const {
  if (!packages_held_) throw Error(u"The package area cannot be reached: "_s + packages_);
  QByteArray bytes = ToAnsi(mark.name) + "\r\n" + (mark.failed ? "failed" : "done") + "\r\n";
  if (mark.recording) {
    bytes += "lists " + QByteArray::number(mark.finished_size) + ' ' + QByteArray::number(mark.error_size) +
             ' ' + mark.pending_digest + "\r\n";
  }
  ReplaceListBeneath(*packages_held_, QString::fromUtf16(kPackageMark), bytes);
}

void CUpdateManager::NoteStepOutcome(const QString& name, bool succeeded) const {
  WriteMark({.name = name, .failed = !succeeded});
}

namespace {

// A regular file of the held package area at the name of `path`, looked at beneath it.
std::optional<HeldFolder::Entry> LookListed(const std::optional<HeldFolder>& folder, const QString& path) {
  if (!folder) return std::nullopt;
  try {
    const auto entry = folder->Look(FileNameOf(path));
    if (entry && entry->kind == HeldFolder::Entry::kFile) return entry;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

// A list that cannot be looked at raises rather than count as empty: its line would be added again.
int64_t CUpdateManager::ListSize(const QString& path) const {
  const auto entry = packages_held_->Look(FileNameOf(path));
  return entry && entry->kind == HeldFolder::Entry::kFile ? entry->size : 0;
}

// What a list holds, as far as the mark needs to tell it again: "none" when it is not there.
QByteArray CUpdateManager::ListDigest(const QString& path) const {
  const auto entry = packages_held_->Look(FileNameOf(path));
  if (!entry || entry->kind != HeldFolder::Entry::kFile) return "none";
  const QByteArray bytes = packages_held_->OpenFile(FileNameOf(path)).Read((4 << 20) + 1);
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool CUpdateManager::HasResultFile() const { return LookListed(packages_held_, result_file_).has_value(); }
bool CUpdateManager::HasErrorList() const { return LookListed(packages_held_, error_file_).has_value(); }

QString CUpdateManager::ReadLastResult() {
  QList<QByteArray> lines = ReadListedLines(packages_held_, result_file_);
  code_.clear();
  message_.clear();
  if (lines.isEmpty()) return code_;
  const bool utf8 = lines.first().startsWith("\xEF\xBB\xBF");
  if (utf8) lines.first().remove(0, 3);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString text = NarrowToWide(utf8 ? Utf8ToAnsi(lines[i]) : lines[i]);
    if (i == 0) {
      code_ = text;
    } else {
      message_ += (i > 1 ? u"\n" : u"") + text;
    }
  }
  return code_;
}

bool CUpdateManager::IsResultZero() { return ReadLastResult() == u"0"; }

CUpdateManager::FileState CUpdateManager::ResultFileState() const {
  // Looked at beneath the package area held, never at its path in the cashier's folder.
  const auto entry = LookListed(packages_held_, result_file_);
  if (!entry) return {};
  std::optional<int64_t> born;
  try {
    born = CreatedNs(*packages_held_, FileNameOf(result_file_));
  } catch (const std::exception&) {
  }
  return {.exists = true,
          .modified_ns = entry->modified_ns,
          .born_ns = born.value_or(0),
          .device = entry->device,
          .inode = entry->inode,
          .size = entry->size};
}

void CUpdateManager::NoteResultBeforeCheck() { result_before_check_ = ResultFileState(); }

bool CUpdateManager::IsCheckResultZero() {
  const FileState now = ResultFileState();
  if (!now.exists || now == result_before_check_) {
    code_.clear();
    message_.clear();
    LogError(logger_, u"The self-check wrote no verdict into {}", {result_file_});
    return false;
  }
  return IsResultZero();
}

int CUpdateManager::GetFirstPackageIndex() const {
  return pending_.isEmpty() ? 0 : static_cast<int>(finished_.size() + failed_.size() + 1);
}

int CUpdateManager::GetPackageCount() const {
  return static_cast<int>(pending_.size() + finished_.size() + failed_.size());
}

QString CUpdateManager::GetAfterPackParam() const {
  return u"AFTERPACK=\"\"" + QString::number(GetFirstPackageIndex()) + u',' +
         QString::number(GetPackageCount()) + u"\"\"";
}

void CUpdateManager::SwitchJournal(const QString& name) {
  if (name.isEmpty() || !IsPlainFileName(name) || !journals_held_) {
    SetLauncherLogPath({});
    journal_switched_ = false;
    return;
  }
  SetLauncherLogPath(JoinPath(journals_held_->StablePath(), name + u".jnl"));
  journal_switched_ = true;
  GetLauncherLogger(name);
  try {
    if (journals_held_->Look(name + u".jnl")) {
      HeldFile journal = journals_held_->OpenFile(name + u".jnl");
      GiveToTheFolders(*journals_held_, journal);
    }
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
}

namespace {

int UnlessRestoreDue(int step, const CUpdateService& service) {
  if (step == kRestartUnderWay) return step;
  if (service.RestoreDue()) return kRestoreStillDue;
  return service.MarkersNotStored() ? kMarkersNotStored : step;
}

}  // namespace

int CUpdateManager::RunBeforeStep(const QString& folder, int code, bool debug) {
  CUpdateService service(context_, folder);
  if (!step_package_.isEmpty())
    service.NoteOutcomeWith(
        [this, name = step_package_](bool succeeded) { NoteStepOutcome(name, succeeded); });
  if (!service.CheckInterruptedRun()) return UnlessRestoreDue(kInterruptedRunRestored, service);
  if (service.ReplaceLauncher(false, debug, code)) {
    LogInfo(logger_, u"-- Завершено для обновления ---");
    return kRestartUnderWay;
  }
  if (service.LauncherRefused()) return UnlessRestoreDue(kStepFailed, service);
  return UnlessRestoreDue(service.RunUpdate(false), service);
}

int CUpdateManager::RunAfterStep(const QString& folder, int code, bool debug) {
  CUpdateService service(context_, folder);
  if (!step_package_.isEmpty())
    service.NoteOutcomeWith(
        [this, name = step_package_](bool succeeded) { NoteStepOutcome(name, succeeded); });
  if (code == 4) {
    service.RestartLauncher(false, debug, -1);
    return kRestartUnderWay;
  }
  if (service.ReplaceLauncher(true, debug, code)) return kRestartUnderWay;
  if (service.LauncherRefused()) return UnlessRestoreDue(kStepFailed, service);
  return UnlessRestoreDue(service.RunUpdate(true), service);
}

int CUpdateManager::ProcessFirstPackage(bool with_after_step, int code, bool debug) {
  const QString name = GetFirstPendingName();
  // A name from the list that is no plain folder name would lead out of the package area.
  if (!name.isEmpty() && !IsPlainFileName(name)) {
    LogError(logger_, u"Пакет обновления \"{}\" отклонён: имя не является именем папки в области пакетов",
             {name});
    return kStepFailed;
  }
  if (!debug) SwitchJournal(name);
  const QString folder = name.isEmpty() ? packages_ : GetPackageDir(name);
  const auto switch_back = ScopeGuard([&] {
    step_package_.clear();
    if (!debug) SwitchJournal({});
  });
  // A run whose semaphore and marker are gone has ended as its mark says: its script never runs
  // again. While its marker is there the restore is still due, and the before step takes it.
  const std::optional<PackageMark> mark = ReadMark();
  if (mark && !mark->recording && mark->name == name && !CUpdateService(context_, folder).RestoreDue()) {
    if (mark->failed) {
      LogInfo(logger_, u"Пакет обновления {}: каталог БД уже восстановлен после его сценария", {name});
      return kStepFailed;
    }
    LogInfo(logger_, u"Пакет обновления {}: сценарий уже выполнен, самопроверка не проведена", {name});
    return kScriptSucceeded;
  }
  if (mark && !mark->recording && mark->name != name) {
    LogInfo(logger_, u"Пакет обновления {} уже не первый в списке: его отметка снята", {mark->name});
    try {
      packages_held_->Remove(QString::fromUtf16(kPackageMark), Durability::kSynced);
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
  }
  step_package_ = name;
  // An after step that ran anything decides the package: its success is checked and completed once,
  // its failure completes it as failed, and a restart leaves the rest of the pass to the new
  // launcher. Only a package with nothing for the after phase goes on to the before step, as does
  // one whose run never finished, which the after step would run again over what it changed.
  int result = with_after_step && !CUpdateService(context_, folder).RestoreDue()
                   ? RunAfterStep(folder, code, debug)
                   : kNothingRun;
  if (result == kNothingRun) result = RunBeforeStep(folder, code, debug);
  return result;
}

}  // namespace tillon::posgate
