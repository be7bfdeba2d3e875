// The launcher's settings: "Posgate.ini" among the files that the launcher writes (ModuleDataPath of
// its program's folder), merged with a "Posgate.sett" that an
// administrator or an update package drops in. Every user reloads the file right before it reads a
// value, so the file is the only state that the starter and a settings dialog in another process
// share. Passwords are kept in memory in clear and in the file sealed (stored_passwords.h).
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "platform/core/date_time.h"

namespace tillon {
class IniFile;
}

namespace tillon::posgate {

// One maintenance task slot ("Регламентная процедура 1" to "4").
struct RegTask {
  int32_t opertype = 0;  // kind of work, TaskKind
  int32_t runtype = 2;   // 0 before the client starts, 1 after it ended, 2 never
  int32_t shedule = 0;   // 0 every start, 1 daily, 2 weekly, 3 monthly
  int32_t weekday = 1;   // 0 Sunday .. 6 Saturday
  int32_t monthday = 1;  // 1..31
  // The local date of the last successful run; day 0 or no valid date is "never".
  int32_t last_year = 0, last_month = 0, last_day = 0, last_weekday = 0;
  DateTime last_time;  // the time of day of a stamp made by this process; never stored
  QString cmdstr;

  // The last run's date, or nothing for "never run".
  std::optional<DateTime> LastRunDate() const;
};

inline constexpr int kTaskSlots = 4;

class CLauncherSettings {
 public:
  // The settings of the launcher in `program_folder`, with their defaults; empty: the running
  // program's folder.
  explicit CLauncherSettings(QString program_folder = {});

  // Reads "Posgate.ini", then merges "Posgate.sett", which is deleted only once the merged values
  // are saved. A missing file leaves the values as they are. False when a file that is there could
  // not be read, or the merge could not be saved; the update file then stays for the next load, and
  // is not merged over an ini file that could not be read (ReadFailure). Either file, when another
  // account than this one and root may change it or a folder above it, is refused so, and the update
  // file's refusal logged once a start with who may change it: their keys name the program that is
  // run and the folders worked in.
  bool Load();
  // Reads the keys that `path` holds over the current values. False, with nothing changed, when the
  // file is there but cannot be read.
  bool ReadFile(const QString& path);
  // Writes every key but `shortcutname` into "Posgate.ini" (mode 0600: it holds the passwords),
  // replacing it whole. False, with the old file in place and the reason in SaveFailure, when it
  // cannot.
  bool Save() const;
  // Why "Posgate.ini" could not be read at the last Load; empty when it was read or is missing.
  const QString& ReadFailure() const { return read_failure_; }
  // Why the last Save failed; empty when it did not.
  const QString& SaveFailure() const { return save_failure_; }

  void ResetTasks();
  // Reloads, stamps the slot with the current local time and saves.
  void MarkTaskDone(int index);
  bool IsTaskDue(int index, int phase);

  QString GetRunPassword() const;
  void SetRunPassword(const QString& plain);

  // `shortcutname`, or the default name.
  QString GetShortcutName() const;

  QString ProgramFolder() const { return program_folder_; }
  QString IniPath() const;
  QString GetIncludeListPath() const;
  QString GetExcludeListPath() const;
  // Writes the batch file that starts the launcher as the session's shell; its path, or empty when it
  // could not be written.
  QString WriteLauncherBatch() const;

  // [cassier]
  int32_t debug = 0, iepictures = 0, exit = 0, oldtrovin = 0, archbckupupdate = 1, archonly1cd = 0,
          nofullscreen = 0, nemixselfcheckout = 0;
  QString cuser, cpass, freeparam2;  // cpass in clear
  int32_t pos = 1, waittime = 60;
  // [1c]
  QString freeparam1, bdfolder, bduser, bdpass;  // bdpass in clear
  int32_t onecver = 1;
  QString exefile1c;
  int32_t runasuser = 0, indxafterfail = 1;
  QString rundomain, runlogin;
  QString runpassword;  // the stored form; GetRunPassword opens it
  // [program]
  int32_t progruntype = 2;
  QString shortcutname;
  // [advancedparams]
  int32_t findprocessoption = 0, restorewindowtime = 0, jrnpackcountdays = 5;
  QString upgrade_settings;
  // The PEM public key that every update package's signed list of files must verify under.
  QString update_key;
  // [backup]
  QString backupdir;
  int32_t dayssavebackup = 1, backup_upgrade_type = 0;
  // [proc_shedule]
  std::array<RegTask, kTaskSlots> tasks;

 private:
  QString program_folder_;
  QString read_failure_;
  mutable QString save_failure_;
  QString ReadFileFailure(const QString& path);
  void ReadIni(const IniFile& ini);
};

}  // namespace tillon::posgate
