#include "launcher/update_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Moves the unpacked backup into the database folder entry by entry, as unpacking it there did: over
// a file that the cleaning kept, which `swap` sets aside, and never over one that another program
// holds open, where it stops and raises. A swap that only checks has it look for such a file alone.
void PutInPlace(const QString& from, const QString& to, CFolderSwap& swap) {
  swap.MakeFolders(to);
  for (const QString& name : FolderEntries(from)) {
    const QFileInfo entry(JoinPath(from, name));
    const QString target = JoinPath(to, entry.fileName());
    if (entry.isDir() && !entry.isSymLink()) {
      if (FileExists(target) || QFileInfo(target).isSymLink()) swap.TakeAway(target);
      PutInPlace(entry.filePath(), target, swap);
      continue;
    }
    // What the cleaning takes away is still there while a swap checks: the real one will tell.
    if (FolderExists(target) && !QFileInfo(target).isSymLink()) {
      if (swap.Checking()) continue;
      throw Error(u"A folder stands where the backup has the file "_s + target);
    }
    swap.TakeAway(target);
    swap.MoveIn(entry.filePath(), target);
  }
}

// The "cp" of a restore: a file of the database folder that another program holds open is not
// copied over, so that the program is not left working on a file that no longer has a name. The
// launcher's own logs, which it holds open and the cleaning keeps, stay as they are. What it copies
// over is set aside by `swap`.
class CopyBack : public ScriptCommandFile {
 public:
  CopyBack(const CLauncherPaths& paths, Workstation& workstation, const QString& source,
           const QString& destination, CFolderSwap& swap)
      : ScriptCommandFile(paths, workstation, source, destination), swap_(swap) {}

 protected:
  bool RunOperation(IStatusDlg& status) override { return Copy(status, source_, destination_, swap_); }

 public:
  static bool Copy(IStatusDlg& status, const QString& source, const QString& destination, CFolderSwap& swap) {
    CFileOper operation(&status);
    operation.KeepFilesInUse();
    operation.KeepOwners();
    operation.SetAsideInto(swap);
    for (const QString& name : LogFiles()) operation.Add(name);
    return operation.Copy(source, destination);
  }

 private:
  CFolderSwap& swap_;
};

QString FirstLine(const QString& path) {
  const QList<QByteArray> lines = ReadFileLines(path);
  return lines.isEmpty() ? QString() : DecodeLine(lines.first());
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

bool CUpdateService::RestoreDue(const QString& update_folder) {
  return FileExists(JoinPath(NativePath(update_folder), kBeginMarker));
}

// The marker goes for good before anything else is done: one that came back after a loss of power
// would have the next start restore the backup over the work done since. One that cannot be taken
// stays, and the restore stays due.
void CUpdateService::TakeBeginMarker() {
  try {
    RemoveFile(JoinPath(update_folder_, kBeginMarker), Durability::kSynced);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
}

bool CUpdateService::CheckInterruptedRun() {
  if (!RestoreDue(update_folder_)) return true;
  LogInfo(logger_, u"Self update: script failed, restoring from backup");
  if (Restore()) {
    // Restored once, the folder holds the old install again; a marker left in place would restore
    // the same backup at every start, over all the work done since.
    TakeBeginMarker();
    LogInfo(logger_, u"Self update: database restored");
  } else {
    LogError(logger_, u"Восстановление из бэкап не выполнено");
  }
  return false;
}

bool CUpdateService::ReplaceLauncher(bool after_phase, bool debug, int code) {
  const QString flag = JoinPath(update_folder_, after_phase ? u"StrtUpAfter.sem" : u"StrtUpBeg.sem");
  if (!FileExists(flag)) return false;
  LogDebug(logger_, u"Найден флаг обновления стартера {}", {flag});
  LogInfo(logger_, u"Read semph-file: {}", {flag});
  const QString named = ExpandPathTemplate(FirstLine(flag), context_.paths);
  LogDebug(logger_, u"Прочитано имя Файла обновления стартера: {}", {named});
  const QString file = NativePath(IsAbsolutePath(named) ? named : JoinPath(update_folder_, named));
  if (named.isEmpty() || !FileExists(file)) {
    LogDebug(logger_, u"Файл для обновления стартера НЕ НАЙДЕН!  {}", {named});
    return false;
  }
  LogDebug(logger_, u"Найден файл обновления стартера:  {}", {file});
  if (!IsInsideFolder(file, update_folder_)) {
    Refuse(u"Новый стартер"_s, u"Файл стартера лежит вне папки обновления: " + file);
    return false;
  }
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
  if (!FileExists(checked_flag) || !IsInsideFolder(checked, *copy) || QFileInfo(checked).isSymLink()) {
    Refuse(u"Новый стартер"_s, u"Файл стартера лежит вне папки обновления: " + checked);
    return false;
  }
  if (!InstallLauncher(checked)) return false;
  QFile::remove(flag);
  RestartLauncher(after_phase, debug, code);
  return true;
}

// The package's files are checked and used in a copy that only the launcher's account can write:
// what another account changes in the update folder meanwhile is neither run nor installed. The
// copy is taken afresh for each use; nothing when the package is refused, which has been said.
std::optional<QString> CUpdateService::TakeCheckedCopy(const QString& what) {
  RemoveDrafts(update_folder_);  // a killed launcher's draft of its begin marker, which no package lists
  const QString copy = CheckedCopyFolder();
  try {
    RemoveCheckedCopy();
    MakeFolders(FolderOf(copy));
    // A folder above the copy that another account may change would let it put its own copy there.
    if (const auto open = FolderOthersCanChange(FolderOf(copy))) {
      Refuse(what, u"Папку для проверки пакета может изменить другая учётная запись: " + *open);
      return std::nullopt;
    }
    CopyFolderPrivately(update_folder_, copy);
  } catch (const std::exception& error) {
    Refuse(what, ErrorText(error));
    return std::nullopt;
  }
  if (const auto refusal = PackageRefusal(copy, context_.update_key)) {
    Refuse(what, *refusal);
    return std::nullopt;
  }
  return copy;
}

// The executable's name always holds a whole program, the old one or the new: the new one is
// copied beside it first and renamed over it in one step, and the old one is kept as a copy.
bool CUpdateService::InstallLauncher(const QString& file) {
  try {
    QFile::remove(program_old_);
    QFile::remove(program_new_);
    if (!QFile::copy(program_, program_old_)) {
      LogDebug(logger_, u"Текущий файл НЕ переименован {}: {}", {program_, u"5"_s});
      return false;
    }
    LogDebug(logger_, u"Текущий exe файл переименован {}: {}", {program_, program_old_});
    LogDebug(logger_, u"Копирование с изменением имени  {} - {}", {file, program_new_});
    bool copied = QFile::copy(file, program_new_);
    if (copied) {
      copied = QFile::setPermissions(
          program_new_, QFile::permissions(program_) | QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    LogDebug(logger_, u"Копирование с изменением имени Результат {} ", {copied ? u"0"_s : u"1"_s});
    if (!copied) {
      QFile::remove(program_new_);
      return false;
    }
    RenameFile(program_new_, program_);
    return true;
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    QFile::remove(program_new_);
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
  const QString semaphore = JoinPath(update_folder_, kStartSemaphore);
  if (!FileExists(semaphore) || !FileExists(JoinPath(update_folder_, kScriptName))) {
    LogInfo(logger_, u"Self update: semph or\\and update script files not found");
    return result(kNothingRun);
  }
  LogInfo(logger_, u"Self update: files exists");
  const QList<QByteArray> lines = ReadFileLines(semaphore);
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
  if (!FileExists(JoinPath(*copy, kStartSemaphore)) || !FileExists(JoinPath(*copy, kScriptName)) ||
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
    ReplaceFile(JoinPath(update_folder_, kBeginMarker), marker);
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
    QFile::remove(semaphore);
    // The run finished: a marker left behind would have the next start restore the old install
    // over this one. Taken after the semaphore, so that a crash between the two restores at most.
    TakeBeginMarker();
    LogInfo(logger_, u"Self update: success");
    return result(kScriptSucceeded);
  }
  Status(u"Обновление не выполнено: Восстановление..."_s);
  LogInfo(logger_, u"Self update: script failed, restoring from backup");
  if (Restore()) {
    TakeBeginMarker();
    LogInfo(logger_, u"Self update: database restored");
  } else {
    LogError(logger_, u"Восстановление из бэкап не выполнено");
  }
  return result(kStepFailed);
}

void CUpdateService::SwapInNewLauncher() {
  if (!FileExists(program_backup_)) return;
  QFile::remove(program_old_);
  if (!QFile::copy(program_, program_old_)) return;
  try {
    RenameFile(program_backup_, program_);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
}

bool CUpdateService::CreateBackup() {
  if (backup_folder_.isEmpty()) return false;
  LogDebug(logger_, u"Начало очистки каталога для BackUp : {}", {backup_folder_});
  Status(u"Удаление старой резервной копии"_s);
  ScriptCommandRm(context_.paths, context_.workstation, backup_folder_, u"ifex"_s).Execute(context_.status);
  LogDebug(logger_, u"Завершение очистки каталога для BackUp : {}", {backup_folder_});
  if (!QDir().mkdir(backup_folder_)) return false;
  Status(u"Создание резервной копии"_s);
  return backup_kind_ == 0 ? WholeFolderBackup() : ListedBackup();
}

bool CUpdateService::WholeFolderBackup() {
  bool result = false;
  if (archive_) {
    LogDebug(logger_, u"Архивация в каталог для BackUp: {} -> {}", {database_folder_, backup_folder_});
    QFile::remove(program_backup_);
    if (QFile::copy(program_, program_backup_)) {
      CZipZh archiver(&context_.status);
      for (const QString& name : LogFiles()) archiver.Add(name);
      for (const QString& name : {u"*.xfn"_s, u"*.sem"_s, program_, u"update.run"_s, u"*.pdb"_s, u"1cv8log"_s,
                                  u"*.jnl"_s, backup_folder_, JoinPath(database_folder_, kRestoreStaging)}) {
        archiver.Add(name);
      }
      Status(u"Архивация каталога БД"_s);
      result = archiver.Zip(database_folder_, JoinPath(backup_folder_, kBackupArchive));
      QFile::remove(program_backup_);
    }
    LogDebug(logger_, u"Завершение архивации в каталог для BackUp: {}", {QString::number(result)});
    return result;
  }
  LogDebug(logger_, u"Копирование в каталог для BackUp: {} -> {}", {database_folder_, backup_folder_});
  CFileOper copy(&context_.status);
  copy.KeepOwners();
  copy.Add(backup_folder_);  // a backup folder inside the database folder is not copied into itself
  copy.Add(JoinPath(database_folder_, kRestoreStaging));
  result = copy.Copy(PathJoin(database_folder_, u"*"_s), backup_folder_);
  const QString script = JoinPath(backup_folder_, u"ExtFiles/SelfUpdate/update.run");
  const bool deleted = QFile::remove(script);
  LogDebug(logger_, u"Удаление BackUp-копии скрипта ({}): ({}) {}",
           {script, QString::number(deleted), u"0"_s});
  const bool renamed = CFileOper(nullptr).Rename(program_in_backup_, program_backup_in_backup_);
  LogDebug(logger_, u"Изменение расширения BackUp-копии исполняемого файла ({} -> {}): {}",
           {program_in_backup_, program_backup_in_backup_, QString::number(renamed)});
  LogDebug(logger_, u"Завершение копирование в каталог для BackUp : {}", {QString::number(result)});
  return result;
}

bool CUpdateService::ListedBackup() {
  const QString include = JoinPath(database_folder_, u"ExtFiles/"_s + kIncludeList);
  const QString exclude = JoinPath(database_folder_, u"ExtFiles/"_s + kExcludeList);
  LogInfo(logger_, u"Start BackUp list from file: {}", {include});
  // A list that is there but cannot be read would pack other entries than it names: no backup.
  for (const QString& list : {include, exclude}) {
    if (FileExists(list) && !TryReadFileLines(list)) {
      LogError(logger_, u"--- BackUp list from file failed: {} cannot be read", {list});
      return false;
    }
  }
  CFileOper tree(&context_.status);
  tree.KeepOwners();
  LogInfo(logger_, u"Load exclude list from file: {}", {exclude});
  int excluded = 0;
  // A byte order mark on a list's first line makes the whole list UTF-8, as a script's does.
  LineEncoding exclude_encoding = LineEncoding::kUndecided;
  for (const QByteArray& line : ReadFileLines(exclude)) {
    tree.Add(ExpandPathTemplate(ReadTextLine(line, exclude_encoding), context_.paths));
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
  LineEncoding include_encoding = LineEncoding::kUndecided;
  for (const QByteArray& line : ReadFileLines(include)) {
    const QString entry = ExpandPathTemplate(ReadTextLine(line, include_encoding), context_.paths);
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
    const QFileInfo info(NativePath(database_folder_ + u'/' + named));
    if (!named.contains(u'*') && !info.exists() && !info.isSymLink()) {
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
  if (backup_folder_.isEmpty() || !FolderExists(backup_folder_)) {
    LogError(logger_, u"There is no backup to restore from in {}", {backup_folder_});
    return false;
  }
  const bool archived = backup_kind_ == 0 && archive_;
  // The backup must be whole before the database folder is emptied for it.
  if (archived && !FileExists(JoinPath(backup_folder_, kBackupArchive))) {
    LogError(logger_, u"There is no backup to restore from in {}", {backup_folder_});
    return false;
  }
  // The archive is unpacked whole, beside the database, before anything is cleaned away for it: an
  // archive that another program holds open, or opens while it is read, or that does not unpack
  // whole, leaves the database folder as it was.
  const QString staging = JoinPath(database_folder_, kRestoreStaging);
  const QString staged = JoinPath(staging, FileNameOf(database_folder_));
  // What a restore that was killed midway unpacked is of no use: this one starts from the backup.
  // What it, or one whose undo failed, set aside is the only copy of those files and is kept; this
  // restore sets aside into a folder of its own.
  if (FolderExists(staged)) QDir(staged).removeRecursively();
  QString holding = staged + u".held";
  for (int next = 2; FolderExists(holding) || FileExists(holding); ++next) {
    if (next == 2) LogError(logger_, u"Files that an earlier restore set aside are kept in {}", {staging});
    holding = staged + u".held." + QString::number(next);
  }
  if (archived) {
    LogDebug(logger_, u"Распаковка архива в каталоге BackUp во временный каталог в каталоге БД: {} -> {}",
             {backup_folder_, staging});
    bool unpacked = false;
    try {
      MakeFolders(staged);
      CZipZh archiver(&context_.status);
      archiver.OnlyInside(FileNameOf(database_folder_));
      unpacked = archiver.Unzip(JoinPath(backup_folder_, kBackupArchive), staging);
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
    if (!unpacked) {
      QDir(staged).removeRecursively();
      QDir().rmdir(staging);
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
  for (const CFolderSwap::Mode mode : {CFolderSwap::Mode::kCheck, CFolderSwap::Mode::kSwap}) {
    CFolderSwap swap(database_folder_, holding, mode);
    // The database folder may belong to the account that the client runs under: what comes back
    // into it is that account's again. A copy keeps the owner of each file it backed up; an archive
    // keeps none, so what it unpacks, and each folder made, goes to the database folder's owner.
    if (RunningAsRoot()) {
      try {
        swap.GiveWhatComesInTo(OwnershipOf(database_folder_));
      } catch (const std::exception& error) {
        LogError(logger_, u"{}", {ErrorText(error)});
        result = false;
        break;
      }
    }
    result = PutBackupInPlace(swap, archived, staging);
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
  QDir(staged).removeRecursively();
  if (put_back) QDir(holding).removeRecursively();
  QDir().rmdir(staging);  // only when nothing set aside is kept there
  LogDebug(logger_, u"Завершение восстановления из BackUp: {}", {QString::number(result)});
  QFile::remove(program_backup_);
  return result;
}

// The cleaning and the copy or move of a restore, into `swap`: false at the first step that fails.
bool CUpdateService::PutBackupInPlace(CFolderSwap& swap, bool archived, const QString& staging) {
  const bool checking = swap.Checking();
  bool cleaned = true;
  // Only what the backup holds is cleaned away before it comes back: a listed backup is copied
  // back over what it names, and the archive leaves the client's event log where it is.
  if (backup_kind_ == 0) {
    if (!checking) Status(u"Очистка каталога БД"_s);
    // A file that another program holds open is not taken away from it: the cleaning stops there.
    CFileOper cleaning(&context_.status);
    cleaning.KeepFilesInUse();
    cleaning.SetAsideInto(swap);
    for (const QString& name : LogFiles()) cleaning.Add(name);
    for (const QString& name :
         {u"*.xfn"_s, u"*.sem"_s, program_, program_backup_, u"*.pdb"_s, QString::fromUtf16(kIncludeList),
          QString::fromUtf16(kExcludeList), u"*.jnl"_s, backup_folder_, staging}) {
      cleaning.Add(name);
    }
    if (archived) cleaning.Add(u"1cv8log"_s);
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
      PutInPlace(JoinPath(staging, FileNameOf(database_folder_)), database_folder_, swap);
      return true;
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
      return false;
    }
  }
  if (checking)
    return CopyBack::Copy(context_.status, PathJoin(backup_folder_, u"*"_s), database_folder_, swap);
  LogDebug(logger_, u"Копирование из каталога BackUp в каталог БД: {} -> {}",
           {backup_folder_, database_folder_});
  return CopyBack(context_.paths, context_.workstation, PathJoin(backup_folder_, u"*"_s), database_folder_,
                  swap)
      .Execute(context_.status);
}

}  // namespace tillon::posgate
