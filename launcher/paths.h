// The launch's path record and the small operations on paths, lists and files that the launcher's
// classes share.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tillon {
class HeldFolder;
}

namespace tillon::posgate {

class CLauncherSettings;
class Workstation;

// The values of one launch, filled from the settings by the flow and handed to the maintenance
// tasks, the script commands and the path templates.
struct CLauncherPaths {
  QString client_executable;
  QString database_folder;  // {db}
  QString database_user;
  QString database_password;  // in clear
  QString update_folder;      // {updt}: set by the update service
  int32_t debug = 0, old_payment_mode = 0, pictures_through_browser = 0, no_full_screen = 0, exit = 0,
          self_checkout = 0;
  QString cashier_user;
  QString cashier_password;  // in clear
  int32_t pos_number = 0;    // {npos}
  QString backup_folder;     // {bck}
  // Whom every start of the client runs as: the launcher's own account, or with `run_as_user` the
  // account `run_login`, whose password stays in its stored form until the client starts.
  bool run_as_user = false;
  QString run_login;
  QString run_password;  // sealed
  int32_t archive_backup_before_update = 0, archive_only_database = 0, days_to_keep_backups = 0,
          journal_pack_days = 5, update_backup_kind = 0;

  // The database and backup folders as the launch holds them for its whole run (none: not there, or
  // not held), owned by the flow. File work there goes beneath these; the paths above are only
  // shown, logged and put on the client's command line.
  const HeldFolder* held_database = nullptr;
  const HeldFolder* held_backup = nullptr;

  QString GetDbDir() const { return database_folder; }
  QString GetUpdateDir() const { return update_folder; }
  QString GetBackupDir() const { return backup_folder; }
};

// Replaces {db}, {updt}, {npos} and {bck}, in that order. Each step goes on behind what it put in,
// so a value is searched again only by the later steps.
QString ExpandPathTemplate(const QString& text, const CLauncherPaths& paths);

// Why a file command may not use the path `text` (its templates not yet expanded), or nothing.
// Refused: a template whose value is empty (so "rm {bck}/*" never becomes "rm /*"), and a path
// that is the root or lies outside the installation's folders: the database, update and backup
// folders, the launcher's own folder and the update backup in the temporary folder. A path beneath
// such a folder that another account may change is judged by its name alone, "." and ".." taken
// away, and nothing beneath it is looked at by path: the file work after it goes beneath the held
// folder and follows no link there. Elsewhere links are resolved. The wildcard part of a path is
// not looked at.
std::optional<QString> FileCommandPathRefusal(const QString& text, const CLauncherPaths& paths);

// Names stored in lower case and matched by whole path, by file name, or as "*" and an extension.
class CListForCheck {
 public:
  void Add(const QString& name);
  bool Contains(const QString& path) const;
  const QStringList& Names() const { return names_; }
  void Clear() { names_.clear(); }

 private:
  QStringList names_;
};

void AddLowerToList(CListForCheck& list, const QString& text);

// The part before the first "|"; every part after a "|" goes into `list` in lower case, empty ones
// too.
QString SplitToStringList(CListForCheck& list, const QString& text);

// Appends the file's non-empty lines, trimmed; the count of all lines read. Lines are in code page
// 1251. A file that cannot be read has no lines.
int ReadLinesToList(const QString& path, QStringList& list);

// Deletes each regular file directly beneath the held `folder` whose name the wildcard `pattern`
// matches, ignoring failures; a link or anything else at such a name stays (platform/storage/
// beneath.h: a folder another account may change leads no removal out of it).
void DeleteFilesByPattern(const HeldFolder& folder, const QString& pattern);
// The same for the files whose creation time plus `days` lies at or before today's local midnight.
// `keep`, a name in `folder`, is never deleted.
void DeleteFilesOlderThan(const HeldFolder& folder, const QString& pattern, int days,
                          const QString& keep = {});

// The database folder, or only its "1Cv8.1CD" when the archive takes that alone.
QString GetDatabaseSource(const CLauncherPaths& paths);

// Ends each process with no chance to clean up.
bool TerminateProcesses(Workstation& workstation, const std::vector<uint32_t>& ids);

// The lines of a list file as a list box shows them: a UTF-8 byte order mark makes the file UTF-8,
// otherwise code page 1251; nothing is trimmed or skipped. A missing file is an empty list; one that
// is there but cannot be read raises.
QStringList LoadListFromFile(const QString& path);
// Writes the lines in code page 1251, each with a line end, or as UTF-8 after a byte order mark
// when a line has a letter that the code page lacks. The reason it could not, after logging it;
// empty when it did.
QString SaveListToFile(const QStringList& lines, const QString& path);

}  // namespace tillon::posgate
