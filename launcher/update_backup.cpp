// The backup of the database folder that an update script runs after: archived, copied whole, or
// copied as its lists name.
#include "launcher/update_service.h"

#include <QDir>

#include "launcher/file_operations.h"
#include "launcher/script_commands.h"
#include "launcher/text_functions.h"
#include "launcher/update_step.h"
#include "launcher/zip_archiver.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/taken.h"

namespace tillon::posgate {

using namespace update_step;

namespace {

// The lines of a list that lies beneath the database folder, read beneath it, at most kListMost
// bytes: none when it is not there, nothing when it is and cannot be read, or may be changed by
// another account than this one and root (it names what root copies), with why in `failure`.
std::optional<QList<QByteArray>> ListLines(const HeldFolder& folder, const QString& relative,
                                           QString& failure) {
  try {
    if (!folder.Look(relative)) return QList<QByteArray>();
    const QByteArray bytes = OpenTakenFile(folder, relative).ReadAll(kListMost);
    if (bytes.isEmpty()) return QList<QByteArray>();
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) {
      if (line.endsWith('\r')) line.chop(1);
    }
    return lines;
  } catch (const std::exception& error) {
    failure = ErrorText(error);
    return std::nullopt;
  }
}

}  // namespace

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
    // Made root's and empty here, it is the backup folder's owner's, as what the backup holds is.
    const HeldFolder made = above.MakeFolder(FileNameOf(backup_folder_));
    if (RunningAsRoot()) {
      const Ownership owner = above.Self().owner;
      if (made.Self().owner != owner && made.List().empty()) made.GiveTo(owner);
    }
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
        result = ZipClosed(archiver, database_folder_, Backup(), QString::fromUtf16(kBackupArchive));
      } catch (const std::exception& error) {
        LogError(logger_, u"{}", {ErrorText(error)});
      }
      // A copy of this launcher left there would pass, after a later script, for the new launcher
      // that a script leaves under that name: a removal that fails, or cannot be put on the disk,
      // fails the backup, and with it the step, before the script runs.
      try {
        folder->Remove(FileNameOf(program_backup_), Durability::kSynced);
      } catch (const std::exception& error) {
        LogError(logger_, u"{}", {ErrorText(error)});
        result = false;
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
  QString include_failure, exclude_failure;
  const auto include_lines = ListLines(*database, u"ExtFiles/"_s + kIncludeList, include_failure);
  const auto exclude_lines = ListLines(*database, u"ExtFiles/"_s + kExcludeList, exclude_failure);
  for (const auto& [list, lines, failure] : {std::tuple{include, &include_lines, &include_failure},
                                             std::tuple{exclude, &exclude_lines, &exclude_failure}}) {
    if (!*lines) {
      LogError(logger_, u"--- BackUp list from file failed: {} cannot be read: {}", {list, *failure});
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
    const QString inside = QDir::cleanPath(NativePath(named));
    if (inside == u".." || inside.startsWith(u"../")) {
      LogError(logger_, u"--- BackUp list from file failed: {} leads out of the database folder", {entry});
      return false;
    }
    const QString target = FolderOf(NativePath(backup_folder_ + u'/' + named));
    bool there = true;
    try {
      there = named.contains(u'*') || inside == u"." || database->Look(inside).has_value();
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
    if (!there) {
      LogInfo(logger_, u"BackUp ForUpgrade script: {} is not there", {source});
      continue;
    }
    // The folders on the way to the entry come into the backup as closed as they are in the database
    // folder, and their owners', so that a restore that makes them again gives them back as they were.
    try {
      const QString above = FolderOf(inside);
      QString level;
      for (const QString& part : above.split(u'/', Qt::SkipEmptyParts)) {
        if (part.contains(u'*')) break;
        level = level.isEmpty() ? part : level + u'/' + part;
        if (backup->Look(level)) continue;
        const std::optional<HeldFolder::Entry> original = database->Look(level);
        if (!original || original->kind != HeldFolder::Entry::kFolder) break;
        const HeldFolder made =
            backup->MakeFolders(level, RunningAsRoot() ? std::optional(original->owner) : std::nullopt);
        // Root fills a folder whatever its mode; another account only one that it may write.
        if (RunningAsRoot() || (original->mode & 0300) == 0300) made.SetMode(original->mode & 0777);
      }
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
      whole = false;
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

}  // namespace tillon::posgate
