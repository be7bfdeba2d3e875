#include "launcher/update_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <functional>

#include "launcher/file_operations.h"
#include "launcher/folder_swap.h"
#include "launcher/package_check.h"
#include "launcher/script_commands.h"
#include "launcher/status.h"
#include "launcher/text_functions.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "launcher/zip_archiver.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kErrorCaption[] = u"Posgate: Ошибка";
constexpr char16_t kScriptName[] = u"update.run";
constexpr char16_t kStartSemaphore[] = u"start.sem";
constexpr char16_t kBeginMarker[] = u"begin-au.sem";
constexpr char16_t kBackupName[] = u"BackupForUpdate";
constexpr char16_t kBackupArchive[] = u"BackupForUpdate.zip";
// Where an archived backup is unpacked, inside the database folder, before it takes the database's
// place: on the same file system, and never itself packed or cleaned away.
constexpr char16_t kRestoreStaging[] = u".posgate-restore";
constexpr char16_t kIncludeList[] = u"posgateer_include_backuplist.lst";
constexpr char16_t kExcludeList[] = u"posgateer_exclude_backuplist.lst";
constexpr char16_t kAfterPhase[] = u"AFTER_FINISH";

const QStringList& LogFiles() {
  static const QStringList names = {u"posgate.log"_s, u"posgate_rfu.log"_s, u"posgate_rau.log"_s,
                                    u"posgate_rst.log"_s};
  return names;
}

// Whether anything but a folder stands at `path`, looked at beneath its folder, held, without
// following a link: the update folder lies in the cashier's database folder. What stands there is
// then read beneath the folder too, where a link, a pipe or a device refuses the step.
bool FileBeneath(const QString& path) {
  try {
    const QString native = NativePath(path);
    const std::optional<HeldFolder> folder = HeldFolder::TryOpen(FolderOf(native));
    if (!folder) return false;
    const std::optional<HeldFolder::Entry> entry = folder->Look(FileNameOf(native));
    return entry && entry->kind != HeldFolder::Entry::kFolder;
  } catch (const std::exception&) {
    return false;
  }
}

QString Beneath(const QString& folder, const QString& name) {
  return folder.isEmpty() ? name : folder + u'/' + name;
}

// Moves the unpacked backup, beneath `staged`, into the database folder (the swap's root) entry by
// entry, as unpacking it there did: over a file that the cleaning kept, which `swap` sets aside, and
// never over one that another program holds open, where it stops and raises. `relative` is the
// level walked, the same beneath both folders. A swap that only checks has it look for such a file
// alone.
void PutInPlace(const HeldFolder& staged, const QString& relative, CFolderSwap& swap) {
  swap.MakeFolders(relative);
  for (const HeldFolder::Entry& entry : staged.Folder(relative).List()) {
    const QString target = Beneath(relative, entry.name);
    const auto there = swap.Root().Look(target);
    if (entry.kind == HeldFolder::Entry::kFolder) {
      if (there && there->kind != HeldFolder::Entry::kFolder) swap.TakeAway(target);
      PutInPlace(staged, target, swap);
      continue;
    }
    // What the cleaning takes away is still there while a swap checks: the real one will tell.
    if (there && there->kind == HeldFolder::Entry::kFolder) {
      if (swap.Checking()) continue;
      throw Error(u"A folder stands where the backup has the file "_s + swap.Root().PathOf(target));
    }
    swap.TakeAway(target);
    swap.MoveIn(staged, target, target);
  }
}

// The scripts of the update folders in the database folder but the run's own `update_folder`, whose
// restore must not take them: neither an archive nor the copy of the fixed folder holds a script, so
// that a script that failed is gone once its run is restored, and the others stay where they are.
QStringList ScriptsOfOtherFolders(const HeldFolder& database, const QString& database_folder,
                                  const QString& update_folder) {
  QStringList folders = {u"ExtFiles/SelfUpdate"_s};
  try {
    if (const std::optional<HeldFolder> area = database.TryFolder(u"ExtFiles/SelfUpdateEx")) {
      for (const HeldFolder::Entry& entry : area->List()) {
        if (entry.kind == HeldFolder::Entry::kFolder) folders << u"ExtFiles/SelfUpdateEx/" + entry.name;
      }
    }
  } catch (const std::exception&) {
  }
  QStringList scripts;
  const QString own = QDir::cleanPath(NativePath(update_folder));
  for (const QString& folder : folders) {
    const QString path = QDir::cleanPath(NativePath(JoinPath(database_folder, folder)));
    if (path != own) scripts << JoinPath(path, kScriptName);
  }
  return scripts;
}

// The lines of a list that lies beneath the database folder, read beneath it: none when it is not
// there, nothing when it is and cannot be read.
std::optional<QList<QByteArray>> ListLines(const HeldFolder& folder, const QString& relative) {
  try {
    if (!folder.Look(relative)) return QList<QByteArray>();
    const QByteArray bytes = folder.OpenFile(relative).ReadAll();
    if (bytes.isEmpty()) return QList<QByteArray>();
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) {
      if (line.endsWith('\r')) line.chop(1);
    }
    return lines;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The "cp" of a restore: a file of the database folder that another program holds open is not
// copied over, so that the program is not left working on a file that no longer has a name. The
// launcher's own logs, which it holds open and the cleaning keeps, stay as they are. What it copies
// over is set aside by `swap`.
class CopyBack : public ScriptCommandFile {
 public:
  CopyBack(const CLauncherPaths& paths, Workstation& workstation, const QString& source,
           const QString& destination, const HeldFolder& backup, CFolderSwap& swap)
      : ScriptCommandFile(paths, workstation, source, destination), backup_(backup), swap_(swap) {}

 protected:
  bool RunOperation(IStatusDlg& status) override {
    return Copy(status, source_, destination_, backup_, swap_);
  }

 public:
  // Read beneath the held backup folder, written beneath the swap's root, the database folder.
  static bool Copy(IStatusDlg& status, const QString& source, const QString& destination,
                   const HeldFolder& backup, CFolderSwap& swap) {
    CFileOper operation(&status);
    operation.KeepFilesInUse();
    operation.KeepOwners();
    operation.SetAsideInto(swap);
    operation.WorkBeneath(backup, swap.Root());
    for (const QString& name : LogFiles()) operation.Add(name);
    return operation.Copy(source, destination);
  }

 private:
  const HeldFolder& backup_;
  CFolderSwap& swap_;
};

QString FirstLine(const QString& path) {
  const QList<QByteArray> lines = ReadFileLines(path);
  return lines.isEmpty() ? QString() : DecodeLine(lines.first());
}

// Replaces the file `name` of the folder held as ReplaceFile does, beneath it: written whole under a
// draft name that RemoveDrafts knows, synced on the descriptor that wrote it, and renamed over it.
void ReplaceBeneath(const HeldFolder& folder, const QString& name, QByteArrayView content) {
  const QString draft = u".tillon-%1.tmp"_s.arg(QRandomGenerator::system()->generate64(), 0, 16);
  HeldFile file = folder.CreateFile(draft);
  auto remove_draft = ScopeGuard([&] {
    try {
      folder.Remove(draft);
    } catch (const std::exception&) {
    }
  });
  file.Write(content);
  file.Sync();
  folder.Rename(draft, folder, name, true);
  remove_draft.Dismiss();
}

// The lines of a semaphore file of the update folder, which another account may change: read beneath
// the folder, at most 64 KiB, so that a link, a pipe or a hard link that it put at the name is read
// as no file and nothing of another file is read or logged. Empty when there is no such file.
QList<QByteArray> SemaphoreLines(const std::function<HeldFolder()>& folder, const QString& name) {
  QByteArray bytes;
  try {
    bytes = folder().OpenFile(name).Read(64 << 10);
  } catch (const std::exception&) {
    return {};
  }
  if (bytes.isEmpty()) return {};
  QList<QByteArray> lines = bytes.split('\n');
  if (lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }
  return lines;
}

// Where a package is copied to be checked and run: the launcher's own state folder, which no other
// account may write, unlike the database folder, where the package lies.
QString CheckedCopyFolder() { return JoinPath(StateFolder(), u"posgate/checked-package"); }

void RemoveCheckedCopy() {
  const QString folder = CheckedCopyFolder();
  if (QFileInfo(folder).isSymLink()) {
    QFile::remove(folder);
  } else if (FolderExists(folder)) {
    QDir(folder).removeRecursively();
  }
}

}  // namespace

CUpdateService::CUpdateService(const UpdateContext& context, const QString& update_folder)
    : context_(context), logger_(GetLauncherLogger(u"UpdateService"_s)) {
  CLauncherPaths& paths = context_.paths;
  database_folder_ = NativePath(StripTrailingSeparators(paths.GetDbDir()));
  archive_ = paths.archive_backup_before_update != 0;
  backup_kind_ = paths.update_backup_kind;
  update_folder_ = NativePath(update_folder);
  paths.update_folder = update_folder_;
  if (!paths.GetBackupDir().isEmpty()) {
    backup_folder_ = NativePath(PathJoin(paths.GetBackupDir(), QString::fromUtf16(kBackupName)));
  } else if (const QString temp = GetTempFolder(); !temp.isEmpty()) {
    backup_folder_ = NativePath(temp + kBackupName);
    LogDebug(logger_, u"Каталог для BackUp (def) : {}", {backup_folder_});
  }
  LogDebug(logger_, u"Init self update");
  LogDebug(logger_, u"\tUpdate dir: {}", {update_folder_});
  LogDebug(logger_, u"\tDB dir: {}", {database_folder_});
  LogDebug(logger_, u"\t1cv8.exe: {}", {paths.client_executable});
  LogDebug(logger_, u"\tBackup dir: {}", {backup_folder_});
  program_ = NativePath(context_.program);
  if (program_.isEmpty()) LogError(logger_, u"Имя исполняемого файла не получено: {}", {u"0"_s});
  program_folder_ = FolderOf(program_);
  const QString stem = StemOf(program_);
  program_backup_ = JoinPath(program_folder_, stem + u".bck");
  program_old_ = JoinPath(program_folder_, stem + u".old");
  program_new_ = JoinPath(program_folder_, stem + u".exx");
  program_in_backup_ = JoinPath(backup_folder_, u"ExtFiles/" + FileNameOf(program_));
  program_backup_in_backup_ = JoinPath(backup_folder_, u"ExtFiles/" + stem + u".bck");
  LogDebug(logger_, u"\tStarter: {}", {program_});
  LogDebug(logger_, u"\tStarter exe dirname: {}", {program_folder_});
  LogDebug(logger_, u"\tStarter in backup: {}", {program_in_backup_});
  LogDebug(logger_, u"\tStarter backup: {}", {program_backup_});
  LogDebug(logger_, u"\tStarterbackup in backup: {}", {program_backup_in_backup_});
}

CUpdateService::~CUpdateService() { LogDebug(logger_, u"Завершение  UpdateService"); }

void CUpdateService::Status(const QString& text) { context_.status.ShowStatus(text); }

void CUpdateService::Refuse(const QString& what, const QString& reason) {
  const QString text = what + u" из папки " + update_folder_ + u" отклонён!\n" + reason;
  LogError(logger_, text);
  context_.status.HideStatus();
  ui::ShowError(kErrorCaption, text);
}

bool CUpdateService::RestoreDue() const { return InUpdateFolder(QString::fromUtf16(kBeginMarker)); }

// The marker goes for good before anything else is done: one that came back after a loss of power
// would have the next start restore the backup over the work done since. One that cannot be taken
// stays, and the restore stays due.
void CUpdateService::TakeBeginMarker() {
  try {
    UpdateFolder().Remove(QString::fromUtf16(kBeginMarker), Durability::kSynced);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
}

void CUpdateService::NoteOutcomeWith(std::function<void(bool succeeded)> note) {
  note_outcome_ = std::move(note);
}

bool CUpdateService::NoteOutcome(bool succeeded) {
  if (!note_outcome_) return true;
  try {
    note_outcome_(succeeded);
    return true;
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

bool CUpdateService::CheckInterruptedRun() {
  if (!InUpdateFolder(QString::fromUtf16(kBeginMarker))) return true;
  LogInfo(logger_, u"Self update: script failed, restoring from backup");
  if (Restore()) {
    // Restored once, the folder holds the old install again; a marker left in place would restore
    // the same backup at every start, over all the work done since.
    if (NoteOutcome(false)) TakeBeginMarker();
    LogInfo(logger_, u"Self update: database restored");
  } else {
    LogError(logger_, u"Восстановление из бэкап не выполнено");
  }
  return false;
}

bool CUpdateService::ReplaceLauncher(bool after_phase, bool debug, int code) {
  const QString flag = JoinPath(update_folder_, after_phase ? u"StrtUpAfter.sem" : u"StrtUpBeg.sem");
  if (!InUpdateFolder(FileNameOf(flag))) return false;
  LogDebug(logger_, u"Найден флаг обновления стартера {}", {flag});
  LogInfo(logger_, u"Read semph-file: {}", {flag});
  const QList<QByteArray> flag_lines = SemaphoreLines([&] { return UpdateFolder(); }, FileNameOf(flag));
  const QString named =
      ExpandPathTemplate(flag_lines.isEmpty() ? QString() : DecodeLine(flag_lines.first()), context_.paths);
  LogDebug(logger_, u"Прочитано имя Файла обновления стартера: {}", {named});
  const QString file = NativePath(IsAbsolutePath(named) ? named : JoinPath(update_folder_, named));
  // The file is told inside the update folder by its name alone and looked at beneath the folder
  // as the launch holds it: nothing in the cashier's folders is reached by path, nor a link there
  // resolved. One named outside is refused unlooked at.
  const QString relative = QDir::cleanPath(QDir(update_folder_).relativeFilePath(file));
  if (named.isEmpty() || relative.isEmpty() || relative == u"." || relative == u".." ||
      relative.startsWith(u"../") || QDir::isAbsolutePath(relative)) {
    if (named.isEmpty()) {
      LogDebug(logger_, u"Файл для обновления стартера НЕ НАЙДЕН!  {}", {named});
    } else {
      Refuse(u"Новый стартер"_s, u"Файл стартера лежит вне папки обновления: " + file);
    }
    return false;
  }
  const bool found = [&] {
    try {
      const std::optional<HeldFolder::Entry> entry =
          UpdateFolder().Folder(FolderOf(relative)).Look(FileNameOf(relative));
      return entry && entry->kind != HeldFolder::Entry::kFolder;
    } catch (const std::exception&) {
      return false;
    }
  }();
  if (!found) {
    LogDebug(logger_, u"Файл для обновления стартера НЕ НАЙДЕН!  {}", {named});
    return false;
  }
  LogDebug(logger_, u"Найден файл обновления стартера:  {}", {file});
  const auto guard = ScopeGuard(RemoveCheckedCopy);
  const std::optional<QString> copy = TakeCheckedCopy(u"Новый стартер"_s);
  if (!copy) return false;
  // The checked copy's own flag names the file, and the copy's file is the one installed.
  const QString checked_flag = JoinPath(*copy, FileNameOf(flag));
  context_.paths.update_folder = *copy;
  QString checked = QDir::cleanPath(ExpandPathTemplate(FirstLine(checked_flag), context_.paths));
  context_.paths.update_folder = update_folder_;
  if (const QString real = QDir::cleanPath(update_folder_) + u'/'; checked.startsWith(real)) {
    checked = JoinPath(*copy, checked.mid(real.size()));
  } else if (!IsAbsolutePath(checked)) {
    checked = JoinPath(*copy, checked);
  }
  checked = NativePath(checked);
  if (!FileBeneath(checked_flag) || !IsInsideFolder(checked, *copy) || QFileInfo(checked).isSymLink()) {
    Refuse(u"Новый стартер"_s, u"Файл стартера лежит вне папки обновления: " + checked);
    return false;
  }
  if (!InstallLauncher(checked)) return false;
  try {
    UpdateFolder().Remove(FileNameOf(flag));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  RestartLauncher(after_phase, debug, code);
  return true;
}

// The package's files are checked and used in a copy that only the launcher's account can write:
// what another account changes in the update folder meanwhile is neither run nor installed. The
// copy is taken afresh for each use; nothing when the package is refused, which has been said.
std::optional<QString> CUpdateService::TakeCheckedCopy(const QString& what) {
  const QString copy = CheckedCopyFolder(), above = FolderOf(copy);
  // A folder above the copy that another account may change would let it put its own copy there.
  const auto others_can_change = [&] {
    const auto open = FolderOthersCanChange(above);
    return open ? std::optional(u"Папку для проверки пакета может изменить другая учётная запись: " + *open)
                : std::nullopt;
  };
  try {
    RemoveCheckedCopy();
    if (FolderExists(above)) {
      if (const auto refusal = others_can_change()) {
        Refuse(what, *refusal);
        return std::nullopt;
      }
    }
    // The copy's folder is made only once the package's list has been read within its bound, its
    // signature checked, every entry of the package found to be a listed file and the first file to
    // match its digest: a package that is refused before leaves nothing in the state folder.
    const auto make_copy = [&] {
      MakeFolders(above);
      if (const auto refusal = others_can_change()) throw Error(*refusal);
      return HeldFolder::Open(above).MakeFolder(FileNameOf(copy), 0700);
    };
    if (const auto refusal = CopyCheckedPackage(UpdateFolder(), context_.update_key, make_copy)) {
      Refuse(what, *refusal);
      return std::nullopt;
    }
  } catch (const std::exception& error) {
    Refuse(what, ErrorText(error));
    return std::nullopt;
  }
  return copy;
}

// The executable's name always holds a whole program, the old one or the new: the new one is
// copied beside it first and renamed over it in one step, and the old one is kept as a copy. The
// launcher's folder may lie in the database folder: everything there is reached beneath it.
bool CUpdateService::InstallLauncher(const QString& file) {
  std::optional<HeldFolder> folder;
  try {
    folder.emplace(HeldFolder::Open(program_folder_));
    folder->Remove(FileNameOf(program_old_));
    folder->Remove(FileNameOf(program_new_));
    try {
      CopyFileBeneath(*folder, FileNameOf(program_), *folder, FileNameOf(program_old_));
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
      LogDebug(logger_, u"Текущий файл НЕ переименован {}: {}", {program_, u"5"_s});
      return false;
    }
    LogDebug(logger_, u"Текущий exe файл переименован {}: {}", {program_, program_old_});
    LogDebug(logger_, u"Копирование с изменением имени  {} - {}", {file, program_new_});
    const uint32_t mode = folder->Look(FileNameOf(program_)).value_or(HeldFolder::Entry{}).mode | 0500;
    bool copied = false;
    HeldFolder::Entry made;
    try {
      made = CopyFileBeneath(HeldFolder::Open(FolderOf(file)), FileNameOf(file), *folder,
                             FileNameOf(program_new_))
                 .copy;
      HeldFile program = folder->OpenFile(FileNameOf(program_new_));
      const HeldFolder::Entry opened = program.Look();
      if (opened.device != made.device || opened.inode != made.inode) {
        throw Error(u"The new launcher was replaced while it was installed: "_s + program_new_);
      }
      program.SetMode(mode);
      copied = true;
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
    LogDebug(logger_, u"Копирование с изменением имени Результат {} ", {copied ? u"0"_s : u"1"_s});
    if (!copied) {
      folder->Remove(FileNameOf(program_new_));
      return false;
    }
    folder->Rename(FileNameOf(program_new_), *folder, FileNameOf(program_), true);
    // The name is renamed, not the file: what another account put at it meanwhile is no install.
    const auto installed = folder->Look(FileNameOf(program_));
    if (!installed || installed->device != made.device || installed->inode != made.inode) {
      LogError(logger_, u"The new launcher was replaced while it was installed: {}", {program_});
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    try {
      if (folder) folder->Remove(FileNameOf(program_new_));
    } catch (const std::exception&) {
    }
    return false;
  }
}

bool CUpdateService::RestartLauncher(bool resume_final_upgrade, bool debug, int code) {
  QString parameters = code < 0 ? u"-rst"_s : u"-rau"_s;
  if (debug) parameters += u" -d";
  if (resume_final_upgrade) parameters += u" -rfu";
  if (code > 0) parameters += u" -lrs" + QString::number(code);
  LogDebug(logger_, u"Начало запуска исполняемого файла {}: {}", {program_, parameters});
  uint32_t started = 0;
  try {
    started = context_.workstation.StartDetached(program_, parameters.split(u' '));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  LogDebug(logger_, u"Результат запуска исполняемого файла {} {}: {}",
           {QString::number(started), program_, parameters});
  return started != 0;
}

int CUpdateService::RunUpdate(bool after_phase) {
  LogInfo(logger_, u"Self update: check for final mode {}", {QString::number(after_phase)});
  Status(u"Поиск  обновлений ..."_s);
  const auto result = [&](int code) {
    context_.status.HideStatus();
    return code;
  };
  if (!InUpdateFolder(QString::fromUtf16(kStartSemaphore)) ||
      !InUpdateFolder(QString::fromUtf16(kScriptName))) {
    LogInfo(logger_, u"Self update: semph or\\and update script files not found");
    return result(kNothingRun);
  }
  LogInfo(logger_, u"Self update: files exists");
  const QList<QByteArray> lines =
      SemaphoreLines([&] { return UpdateFolder(); }, QString::fromUtf16(kStartSemaphore));
  const QString mode = lines.isEmpty() ? QString() : NarrowToWide(lines.first());
  LogInfo(logger_, u"Чтение режима обновления: {}", {mode});
  if ((mode == kAfterPhase) != after_phase) {
    LogInfo(logger_, u"Self update: begin\\after mismatch");
    return result(kNothingRun);
  }
  LogInfo(logger_, u"Self update: semph valid");
  const auto guard = ScopeGuard(RemoveCheckedCopy);
  const std::optional<QString> copy = TakeCheckedCopy(u"Пакет обновления"_s);
  if (!copy) return result(kStepFailed);
  // The phase and the script are those that were checked.
  const QList<QByteArray> checked_lines = ReadFileLines(JoinPath(*copy, kStartSemaphore));
  if (!FileBeneath(JoinPath(*copy, kStartSemaphore)) || !FileBeneath(JoinPath(*copy, kScriptName)) ||
      (!checked_lines.isEmpty() && NarrowToWide(checked_lines.first()) == kAfterPhase) != after_phase) {
    LogInfo(logger_, u"Self update: begin\\after mismatch");
    return result(kNothingRun);
  }
  Status(u"Обновление: Создание резервной копии"_s);
  LogInfo(logger_, u"Self update: create backup");
  if (!CreateBackup()) {
    LogInfo(logger_, u"Self update: can't create backup");
    Status(u"Обновление не выполнено: Не удалось создать резервную копию."_s);
    return result(kStepFailed);
  }
  Status(u"Обновление: Выполнение обновления"_s);
  const QString stamp = (Now() - std::chrono::days(1)).Format(u"yy-mm-dd hh:nn:ss");
  QByteArray marker;
  for (QChar c : stamp) {
    marker += static_cast<char>(c.unicode() & 0xFF);
    marker += static_cast<char>(c.unicode() >> 8);
  }
  try {
    ReplaceBeneath(UpdateFolder(), QString::fromUtf16(kBeginMarker), marker);
    // The script's {updt} is the checked copy, where it finds the marker as in the package.
    ReplaceFile(JoinPath(*copy, kBeginMarker), marker);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return result(kStepFailed);
  }
  LogInfo(logger_, u"Self update: starting update script");
  context_.paths.update_folder = *copy;
  const bool succeeded =
      ScriptCommandScript(context_.paths, context_.workstation, u"{updt}\\update.run"_s, {})
          .Execute(context_.status);
  context_.paths.update_folder = update_folder_;
  if (succeeded) {
    SwapInNewLauncher();
    Status(u"Обновление выполнено"_s);
    bool semaphore_taken = false;
    // Once the semaphore and the marker are gone nothing in the folder tells that the script ran:
    // its success is noted first, or both stay.
    if (NoteOutcome(true)) {
      try {
        UpdateFolder().Remove(QString::fromUtf16(kStartSemaphore));
        semaphore_taken = true;
      } catch (const std::exception& error) {
        LogError(logger_, u"{}", {ErrorText(error)});
      }
    }
    // The run finished: a marker left behind would have the next start restore the old install
    // over this one. Taken after the semaphore, so that a crash between the two restores at most;
    // a semaphore that stays would have the next start run the script again over the database it
    // changed, so the marker stays with it and the restore is due before anything else runs.
    if (semaphore_taken) TakeBeginMarker();
    LogInfo(logger_, u"Self update: success");
    return result(kScriptSucceeded);
  }
  Status(u"Обновление не выполнено: Восстановление..."_s);
  LogInfo(logger_, u"Self update: script failed, restoring from backup");
  if (Restore()) {
    if (NoteOutcome(false)) TakeBeginMarker();
    LogInfo(logger_, u"Self update: database restored");
  } else {
    LogError(logger_, u"Восстановление из бэкап не выполнено");
  }
  return result(kStepFailed);
}

// The new executable that a script left beside the launcher takes its name; the launcher's folder,
// which may lie in the database folder, is reached beneath it, and only a file of one link that
// nobody put there as a link to another is taken.
void CUpdateService::SwapInNewLauncher() {
  try {
    const HeldFolder folder = HeldFolder::Open(program_folder_);
    const auto found = folder.Look(FileNameOf(program_backup_));
    if (!found) return;
    if (found->kind != HeldFolder::Entry::kFile || found->links != 1) {
      LogError(logger_, u"The new launcher is no plain file of its own: {}", {program_backup_});
      return;
    }
    folder.Remove(FileNameOf(program_old_));
    CopyFileBeneath(folder, FileNameOf(program_), folder, FileNameOf(program_old_));
    folder.Rename(FileNameOf(program_backup_), folder, FileNameOf(program_), true);
    const auto installed = folder.Look(FileNameOf(program_));
    if (!installed || installed->device != found->device || installed->inode != found->inode)
      LogError(logger_, u"The new launcher was replaced while it was installed: {}", {program_});
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
}

HeldFolder CUpdateService::UpdateFolder() const {
  if (const HeldFolder* held = context_.paths.held_database) {
    const QString relative = QDir(database_folder_).relativeFilePath(update_folder_);
    if (!relative.isEmpty() && relative != u"." && relative != u".." && !relative.startsWith(u"../") &&
        !QDir::isAbsolutePath(relative))
      return held->Folder(relative);
  }
  return HeldFolder::Open(update_folder_);
}

bool CUpdateService::InUpdateFolder(const QString& name) const {
  try {
    const std::optional<HeldFolder::Entry> entry = UpdateFolder().Look(name);
    return entry && entry->kind != HeldFolder::Entry::kFolder;
  } catch (const std::exception&) {
    return false;
  }
}

HeldFolder CUpdateService::Database() const {
  if (const HeldFolder* held = context_.paths.held_database) return held->Folder({});
  return HeldFolder::Open(database_folder_);
}

HeldFolder CUpdateService::BackupAbove() const {
  if (const HeldFolder* held = context_.paths.held_backup; held && !context_.paths.GetBackupDir().isEmpty())
    return held->Folder({});
  if (!context_.paths.GetBackupDir().isEmpty() && context_.paths.held_database)
    throw Error(u"The backup folder is not held: "_s + context_.paths.GetBackupDir());
  return HeldFolder::Open(FolderOf(backup_folder_));
}

HeldFolder CUpdateService::Backup() const { return BackupAbove().Folder(FileNameOf(backup_folder_)); }

bool CUpdateService::CreateBackup() {
  if (backup_folder_.isEmpty()) return false;
  LogDebug(logger_, u"Начало очистки каталога для BackUp : {}", {backup_folder_});
  Status(u"Удаление старой резервной копии"_s);
  // Beneath the folder that holds it, as the database folder is worked in: the backup folder may lie
  // where another account can swap what it holds for a link.
  try {
    const HeldFolder above = BackupAbove();
    above.RemoveTree(FileNameOf(backup_folder_));
    LogDebug(logger_, u"Завершение очистки каталога для BackUp : {}", {backup_folder_});
    above.MakeFolder(FileNameOf(backup_folder_));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
  Status(u"Создание резервной копии"_s);
  return backup_kind_ == 0 ? WholeFolderBackup() : ListedBackup();
}

bool CUpdateService::WholeFolderBackup() {
  bool result = false;
  if (archive_) {
    LogDebug(logger_, u"Архивация в каталог для BackUp: {} -> {}", {database_folder_, backup_folder_});
    // The launcher's folder may lie in the database folder: its copy is made beneath it.
    std::optional<HeldFolder> folder;
    try {
      folder.emplace(HeldFolder::Open(program_folder_));
      folder->Remove(FileNameOf(program_backup_));
      CopyFileBeneath(*folder, FileNameOf(program_), *folder, FileNameOf(program_backup_));
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
      folder.reset();
    }
    if (folder) {
      CZipZh archiver(&context_.status);
      std::optional<HeldFolder> database;
      try {
        database.emplace(Database());
        archiver.PackFrom(*database);
      } catch (const std::exception& error) {
        LogError(logger_, u"{}", {ErrorText(error)});
      }
      for (const QString& name : LogFiles()) archiver.Add(name);
      for (const QString& name : {u"*.xfn"_s, u"*.sem"_s, program_, u"update.run"_s, u"*.pdb"_s, u"1cv8log"_s,
                                  u"*.jnl"_s, backup_folder_, JoinPath(database_folder_, kRestoreStaging)}) {
        archiver.Add(name);
      }
      Status(u"Архивация каталога БД"_s);
      try {
        result = archiver.Zip(database_folder_, Backup(), QString::fromUtf16(kBackupArchive));
      } catch (const std::exception& error) {
        LogError(logger_, u"{}", {ErrorText(error)});
      }
      try {
        folder->Remove(FileNameOf(program_backup_));
      } catch (const std::exception& error) {
        LogError(logger_, u"{}", {ErrorText(error)});
      }
    }
    LogDebug(logger_, u"Завершение архивации в каталог для BackUp: {}", {QString::number(result)});
    return result;
  }
  LogDebug(logger_, u"Копирование в каталог для BackUp: {} -> {}", {database_folder_, backup_folder_});
  // Read beneath the database folder and written beneath the backup folder, each held: the database
  // folder's owner leads no step out of it, and each copy is on the disk, or the backup fails.
  std::optional<HeldFolder> database, backup;
  try {
    database = Database();
    backup = Backup();
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
  CFileOper copy(&context_.status);
  copy.KeepOwners();
  copy.WorkBeneath(*database, *backup);
  copy.Add(backup_folder_);  // a backup folder inside the database folder is not copied into itself
  copy.Add(JoinPath(database_folder_, kRestoreStaging));
  result = copy.Copy(PathJoin(database_folder_, u"*"_s), backup_folder_);
  // The script's removal and the executable's rename in the copy are synced like each file copied,
  // and a step or sync of theirs that fails fails the backup: the copy on the disk may otherwise
  // still run the script at a restore, or put back no executable.
  const QString script = u"ExtFiles/SelfUpdate/update.run"_s;
  bool deleted = false;
  try {
    deleted = backup->Remove(script, Durability::kSynced);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    result = false;
  }
  LogDebug(logger_, u"Удаление BackUp-копии скрипта ({}): ({}) {}",
           {backup->PathOf(script), QString::number(deleted), u"0"_s});
  bool renamed = false;
  try {
    const QString program = u"ExtFiles/"_s + FileNameOf(program_);
    if (backup->Look(program)) {
      backup->Rename(program, *backup, u"ExtFiles/"_s + StemOf(program_) + u".bck", true);
      renamed = true;
    }
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    result = false;
  }
  LogDebug(logger_, u"Изменение расширения BackUp-копии исполняемого файла ({} -> {}): {}",
           {program_in_backup_, program_backup_in_backup_, QString::number(renamed)});
  LogDebug(logger_, u"Завершение копирование в каталог для BackUp : {}", {QString::number(result)});
  return result;
}

bool CUpdateService::ListedBackup() {
  const QString include = JoinPath(database_folder_, u"ExtFiles/"_s + kIncludeList);
  const QString exclude = JoinPath(database_folder_, u"ExtFiles/"_s + kExcludeList);
  LogInfo(logger_, u"Start BackUp list from file: {}", {include});
  // Read and copied beneath the database folder and written beneath the backup folder, each held.
  std::optional<HeldFolder> database, backup;
  try {
    database = Database();
    backup = Backup();
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
  // A list that is there but cannot be read would pack other entries than it names: no backup.
  const auto include_lines = ListLines(*database, u"ExtFiles/"_s + kIncludeList);
  const auto exclude_lines = ListLines(*database, u"ExtFiles/"_s + kExcludeList);
  for (const auto& [list, lines] : {std::pair{include, &include_lines}, std::pair{exclude, &exclude_lines}}) {
    if (!*lines) {
      LogError(logger_, u"--- BackUp list from file failed: {} cannot be read", {list});
      return false;
    }
  }
  CFileOper tree(&context_.status);
  tree.KeepOwners();
  tree.WorkBeneath(*database, *backup);
  LogInfo(logger_, u"Load exclude list from file: {}", {exclude});
  // A byte order mark on a list's first line makes the whole list UTF-8, as a script's does, and
  // each name keeps every letter it has. A line that is no text would name another entry, or none:
  // the backup is not made.
  const auto decoded = [&](const QString& list,
                           const QList<QByteArray>& lines) -> std::optional<QStringList> {
    LineEncoding encoding = LineEncoding::kUndecided;
    QStringList names;
    for (const QByteArray& line : lines) {
      const std::optional<QString> text = DecodeTextLine(line, encoding);
      if (!text) {
        LogError(logger_, u"--- BackUp list from file failed: line {} of {} is no UTF-8 text",
                 {QString::number(names.size() + 1), list});
        return std::nullopt;
      }
      names << ExpandPathTemplate(*text, context_.paths);
    }
    return names;
  };
  const std::optional<QStringList> exclude_names = decoded(exclude, *exclude_lines);
  const std::optional<QStringList> include_names = decoded(include, *include_lines);
  if (!exclude_names || !include_names) return false;
  int excluded = 0;
  for (const QString& name : *exclude_names) {
    tree.Add(name);
    ++excluded;
  }
  LogInfo(logger_, u"--- Finish  exclude list from file success. Count: {}", {QString::number(excluded)});
  for (const QString& name : LogFiles()) tree.Add(name);
  for (const QString& name : {u"*.xfn"_s, u"*.sem"_s, program_, program_backup_, u"*.pdb"_s, u"*.jnl"_s,
                              backup_folder_, JoinPath(database_folder_, kRestoreStaging)}) {
    tree.Add(name);
  }
  // The backup is whole or the update does not run: every entry that is there must be copied. An
  // entry that the database folder does not hold has nothing to keep.
  int lines = 0, copied = 0;
  bool whole = true;
  for (const QString& entry : *include_names) {
    ++lines;
    LogInfo(logger_, u"BackUp ForUpgrade script ps: {}  str: {}", {QString::number(lines), entry});
    const QString source = database_folder_ + u'/' + entry;
    const QString named = SplitToStringList(tree, entry);
    // The list lies in the database folder, which other accounts may write: an entry that leads
    // out of it would have the launcher read and write wherever it names.
    if (const QString inside = QDir::cleanPath(NativePath(named));
        inside == u".." || inside.startsWith(u"../")) {
      LogError(logger_, u"--- BackUp list from file failed: {} leads out of the database folder", {entry});
      return false;
    }
    const QString target = FolderOf(NativePath(backup_folder_ + u'/' + named));
    bool there = true;
    try {
      const QString inside = QDir::cleanPath(NativePath(named));
      there = named.contains(u'*') || inside == u"." || database->Look(inside).has_value();
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
    if (!there) {
      LogInfo(logger_, u"BackUp ForUpgrade script: {} is not there", {source});
      continue;
    }
    const bool done = tree.Copy(source, target);
    if (done) {
      ++copied;
    } else {
      whole = false;
    }
    LogInfo(logger_, u"BackUp ForUpgrade script  res: {}  copy: {} to {}",
            {QString::number(done), source, target});
  }
  if (lines == 0) {
    whole = tree.Copy(PathJoin(database_folder_, u"*"_s), backup_folder_);
    LogInfo(logger_, u"BackUp ForUpgrade script is clean res: {}  copy: {} to {}",
            {QString::number(whole), database_folder_, backup_folder_});
  }
  if (!whole) {
    LogError(logger_, u"--- BackUp list from file failed. Count: {}  StrCount: {}",
             {QString::number(copied), QString::number(lines)});
    return false;
  }
  LogInfo(logger_, u"--- Finish  BackUp list from file success. Count: {}  StrCount: {}",
          {QString::number(copied), QString::number(lines)});
  return true;
}

bool CUpdateService::Restore() {
  LogDebug(logger_, u"Восстановление из BackUp: {}", {backup_folder_});
  // Looked for beneath the backup folder as the launch holds it, never at its path.
  const auto backup_there = [&] {
    try {
      const std::optional<HeldFolder::Entry> entry = BackupAbove().Look(FileNameOf(backup_folder_));
      return entry && entry->kind == HeldFolder::Entry::kFolder;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (backup_folder_.isEmpty() || !backup_there()) {
    LogError(logger_, u"There is no backup to restore from in {}", {backup_folder_});
    return false;
  }
  const bool archived = backup_kind_ == 0 && archive_;
  // The backup must be whole before the database folder is emptied for it.
  const auto archive_there = [&] {
    try {
      const std::optional<HeldFolder::Entry> entry = Backup().Look(QString::fromUtf16(kBackupArchive));
      return entry && entry->kind != HeldFolder::Entry::kFolder;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (archived && !archive_there()) {
    LogError(logger_, u"There is no backup to restore from in {}", {backup_folder_});
    return false;
  }
  bool result = false;
  try {
    result = RestoreBeneath(archived);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    result = false;
  }
  LogDebug(logger_, u"Завершение восстановления из BackUp: {}", {QString::number(result)});
  try {
    HeldFolder::Open(program_folder_).Remove(FileNameOf(program_backup_));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  return result;
}

// Every step of the restore is taken beneath one held descriptor of the database folder, whose owner
// may change it while the restore works (platform/storage/beneath.h): the staging and holding folders
// inside it, the cleaning, the move or copy into place and every undo.
bool CUpdateService::RestoreBeneath(bool archived) {
  const HeldFolder database = Database();
  const HeldFolder backup = Backup();
  // The archive is unpacked whole, beside the database, before anything is cleaned away for it: an
  // archive that another program holds open, or opens while it is read, or that does not unpack
  // whole, leaves the database folder as it was.
  const QString staging = QString::fromUtf16(kRestoreStaging);
  const QString staged = staging + u'/' + FileNameOf(database_folder_);
  // What a restore that was killed midway unpacked is of no use: this one starts from the backup.
  // What it, or one whose undo failed, set aside is the only copy of those files and is kept; this
  // restore sets aside into a folder of its own. An empty one keeps nothing.
  database.RemoveTree(staged);
  QString holding = staged + u".held";
  for (int next = 2; database.Look(holding) && !database.RemoveFolder(holding); ++next) {
    if (next == 2)
      LogError(logger_, u"Files that an earlier restore set aside are kept in {}",
               {database.PathOf(staging)});
    holding = staged + u".held." + QString::number(next);
  }
  const auto clean_up = [&](bool put_back) {
    try {
      database.RemoveTree(staged);
      if (put_back) database.RemoveTree(holding);
      database.RemoveFolder(staging);  // only when nothing set aside is kept there
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
  };
  // The staging folder is this process's own, which the database folder's owner may move or swap but
  // not change inside: one that another account made, or may write, is no place to stage in.
  if (!database.Look(staging)) database.MakeFolder(staging, 0755);
  const HeldFolder staging_folder = database.Folder(staging);
  if (!staging_folder.OnlyOurs()) {
    LogError(logger_, u"Another account may change the restore's folder: {}", {database.PathOf(staging)});
    return false;
  }
  std::optional<HeldFolder> unpacked;
  if (archived) {
    LogDebug(logger_, u"Распаковка архива в каталоге BackUp во временный каталог в каталоге БД: {} -> {}",
             {backup_folder_, database.PathOf(staging)});
    bool whole = false;
    try {
      staging_folder.MakeFolders(FileNameOf(database_folder_));
      CZipZh archiver(&context_.status);
      archiver.OnlyInside(FileNameOf(database_folder_));
      // Unpacked into the staging folder that is held, wherever the owner has put it meanwhile.
      whole = archiver.Unzip(backup, QString::fromUtf16(kBackupArchive), staging_folder);
      if (whole) unpacked = staging_folder.Folder(FileNameOf(database_folder_));
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
      whole = false;
    }
    if (!whole) {
      clean_up(true);
      LogError(logger_, u"The backup archive could not be unpacked whole: {}", {backup_folder_});
      return false;
    }
  }
  // The folder is gone over twice: first only to find a file that another program holds open, which
  // fails the restore with nothing changed; then for good, with everything that is taken away or
  // replaced set aside until the whole backup is in place, so that a program that opens a file
  // meanwhile, or any other failure, has it all put back as it was.
  bool result = false;
  bool put_back = true;
  try {
    const HeldFolder held = database.MakeFolders(holding);
    for (const CFolderSwap::Mode mode : {CFolderSwap::Mode::kCheck, CFolderSwap::Mode::kSwap}) {
      CFolderSwap swap(database, held, mode);
      // The database folder may belong to the account that the client runs under: what comes back
      // into it is that account's again. A copy keeps the owner of each file it backed up; an archive
      // keeps none, so what it unpacks, and each folder made, goes to the database folder's owner.
      if (RunningAsRoot()) swap.GiveWhatComesInTo(database.Self().owner);
      result = PutBackupInPlace(swap, unpacked ? &*unpacked : nullptr, backup, staging_folder);
      if (!result) {
        put_back = swap.Rollback();
        break;
      }
      // What was set aside goes only once the whole backup is found in place.
      if (!swap.Checking() && !swap.Commit()) {
        LogError(logger_, u"The backup did not come into place whole: {}", {database_folder_});
        result = false;
        put_back = swap.Rollback();
        break;
      }
    }
  } catch (const std::exception& error) {
    // Raised before a swap took a step, or by its undo's own look: each swap undid itself as it went.
    LogError(logger_, u"{}", {ErrorText(error)});
    result = false;
  }
  clean_up(put_back);
  return result;
}

// The cleaning and the copy or move of a restore, into `swap`: false at the first step that fails.
// `unpacked` holds the unpacked archive, when the backup is one; `backup` is the backup folder.
bool CUpdateService::PutBackupInPlace(CFolderSwap& swap, const HeldFolder* unpacked, const HeldFolder& backup,
                                      const HeldFolder& staging_folder) {
  const bool checking = swap.Checking();
  const bool archived = unpacked != nullptr;
  const QString staging = JoinPath(database_folder_, kRestoreStaging);
  bool cleaned = true;
  // Only what the backup holds is cleaned away before it comes back: a listed backup is copied
  // back over what it names, and the archive leaves the client's event log where it is.
  if (backup_kind_ == 0) {
    if (!checking) Status(u"Очистка каталога БД"_s);
    // A file that another program holds open is not taken away from it: the cleaning stops there.
    CFileOper cleaning(&context_.status);
    cleaning.KeepFilesInUse();
    cleaning.SetAsideInto(swap);
    cleaning.WorkBeneath(swap.Root(), swap.Root());
    cleaning.PassOver(staging_folder);  // under whatever name the owner gave it
    for (const QString& name : LogFiles()) cleaning.Add(name);
    for (const QString& name :
         {u"*.xfn"_s, u"*.sem"_s, program_, program_backup_, u"*.pdb"_s, QString::fromUtf16(kIncludeList),
          QString::fromUtf16(kExcludeList), u"*.jnl"_s, backup_folder_, staging}) {
      cleaning.Add(name);
    }
    if (archived) cleaning.Add(u"1cv8log"_s);
    // A package still pending keeps its script through the restore of another's run.
    for (const QString& script : ScriptsOfOtherFolders(swap.Root(), database_folder_, update_folder_))
      cleaning.Add(script);
    cleaned = cleaning.Remove(PathJoin(database_folder_, u"*"_s), {});
    if (!cleaned) {
      LogError(logger_, u"The database folder could not be emptied for the backup: {}", {database_folder_});
      return false;
    }
  }
  if (!checking) Status(u"Восстановление из резервной копии"_s);
  if (archived) {
    if (!checking) {
      LogDebug(logger_, u"Восстановление из архива в каталоге BackUp в каталог БД: {} -> {}",
               {backup_folder_, database_folder_});
    }
    // Moved within one file system, entry by entry; a file that a client holds open is not replaced
    // and fails the restore.
    try {
      PutInPlace(*unpacked, {}, swap);
      return true;
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
      return false;
    }
  }
  if (checking)
    return CopyBack::Copy(context_.status, PathJoin(backup_folder_, u"*"_s), database_folder_, backup, swap);
  LogDebug(logger_, u"Копирование из каталога BackUp в каталог БД: {} -> {}",
           {backup_folder_, database_folder_});
  return CopyBack(context_.paths, context_.workstation, PathJoin(backup_folder_, u"*"_s), database_folder_,
                  backup, swap)
      .Execute(context_.status);
}

}  // namespace tillon::posgate
