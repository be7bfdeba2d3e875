#include "launcher/update_service.h"

#include <QDir>
#include <QRandomGenerator>
#include <functional>

#include "launcher/package_check.h"
#include "launcher/script_commands.h"
#include "launcher/status.h"
#include "launcher/text_functions.h"
#include "launcher/update_step.h"
#include "launcher/utilities.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace update_step {

const QStringList& LogFiles() {
  static const QStringList names = {u"posgate.log"_s, u"posgate_rfu.log"_s, u"posgate_rau.log"_s,
                                    u"posgate_rst.log"_s};
  return names;
}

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

QString CheckedCopyFolder() { return JoinPath(StateFolder(), u"posgate/checked-package"); }

// Beneath the folder that holds it: a link at its name is removed as the link it is.
void RemoveCheckedCopy() {
  const QString folder = CheckedCopyFolder();
  try {
    if (const std::optional<HeldFolder> above = HeldFolder::TryOpen(FolderOf(folder)))
      above->RemoveTree(FileNameOf(folder));
  } catch (const std::exception& error) {
    LogError(GetLauncherLogger(u"UpdateService"_s), u"{}", {ErrorText(error)});
  }
}

}  // namespace update_step

using namespace update_step;

namespace {

// Replaces the file `name` of the folder held as ReplaceFile does, beneath it (ReplaceFileBeneath).
void ReplaceBeneath(const HeldFolder& folder, const QString& name, QByteArrayView content) {
  ReplaceFileBeneath(folder, name, content);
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

// A marker goes for good before anything else is done: a begin marker that came back after a loss
// of power would have the next start restore the backup over the work done since. One that cannot
// be taken stays, and the restore stays due; one taken whose removal cannot be put on the disk has
// the run end as kMarkersNotStored.
bool CUpdateService::TakeMarker(const QString& name) {
  try {
    UpdateFolder().Remove(name, Durability::kSynced);
    return true;
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  if (!InUpdateFolder(name)) markers_not_stored_ = true;
  return false;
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
    if (NoteOutcome(false)) TakeMarker(QString::fromUtf16(kBeginMarker));
    LogInfo(logger_, u"Self update: database restored");
  } else {
    LogError(logger_, u"Восстановление из бэкап не выполнено");
  }
  return false;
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
  const QList<QByteArray> checked_lines = ReadFileLines(JoinPath(*copy, kStartSemaphore), kSemaphoreMost);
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
  // What lies under the new launcher's name once the script has run takes the launcher's place: one
  // left from before this run (a backup's copy of an older launcher) goes first, or nothing runs.
  try {
    HeldFolder::Open(program_folder_).Remove(FileNameOf(program_backup_), Durability::kSynced);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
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
    // Once the semaphore and the marker are gone nothing in the folder tells that the script ran:
    // its success is noted first, or both stay.
    // The run finished: a marker left behind would have the next start restore the old install
    // over this one. Taken only once the semaphore's removal is on the disk, so that a crash or a
    // loss of power between the two restores at most; a semaphore that stays, or may come back,
    // would have the next start run the script again over the database it changed, so the marker
    // stays with it and the restore is due before anything else runs.
    if (NoteOutcome(true) && TakeMarker(QString::fromUtf16(kStartSemaphore)))
      TakeMarker(QString::fromUtf16(kBeginMarker));
    // Success is told only once both removals are on the disk.
    if (markers_not_stored_ || InUpdateFolder(QString::fromUtf16(kBeginMarker))) {
      LogError(logger_, u"Self update: the script succeeded, its markers are not stored");
      return result(kMarkersNotStored);
    }
    LogInfo(logger_, u"Self update: success");
    return result(kScriptSucceeded);
  }
  Status(u"Обновление не выполнено: Восстановление..."_s);
  LogInfo(logger_, u"Self update: script failed, restoring from backup");
  if (Restore()) {
    if (NoteOutcome(false)) TakeMarker(QString::fromUtf16(kBeginMarker));
    LogInfo(logger_, u"Self update: database restored");
  } else {
    LogError(logger_, u"Восстановление из бэкап не выполнено");
  }
  return result(kStepFailed);
}

HeldFolder CUpdateService::UpdateFolder() const {
  if (const HeldFolder* held = context_.paths.held_database) {
    const QString relative = RelativePath(database_folder_, update_folder_);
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

}  // namespace tillon::posgate
