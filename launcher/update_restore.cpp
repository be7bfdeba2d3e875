// The restore of the database folder from the update's backup, after a script failed or a run never
// finished.
#include "launcher/update_service.h"

#include <QDir>

#include "launcher/file_operations.h"
#include "launcher/folder_swap.h"
#include "launcher/script_commands.h"
#include "launcher/text_functions.h"
#include "launcher/update_step.h"
#include "launcher/zip_archiver.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

using namespace update_step;

namespace {

QString Beneath(const QString& folder, const QString& name) {
  return folder.isEmpty() ? name : folder + u'/' + name;
}

// Moves the unpacked backup, beneath `staged`, into the database folder (the swap's root) entry by
// entry, as unpacking it there did: over a file that the cleaning kept, which `swap` sets aside, and
// never over one that another program holds open, where it stops and raises. `relative` is the
// level walked, the same beneath both folders. A swap that only checks has it look for such a file
// alone.
void PutInPlace(const HeldFolder& staged, const QString& relative, CFolderSwap& swap) {
  const HeldFolder from = staged.Folder(relative);
  // A folder made comes back with the mode that the archive gave it.
  swap.MakeFolders(relative, from.Self().mode & 0777);
  for (const HeldFolder::Entry& entry : from.List()) {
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

}  // namespace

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
  if (!database.Look(staging)) database.MakeOwnFolder(staging);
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
