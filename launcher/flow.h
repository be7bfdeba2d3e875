// One launch of the cashier workplace, from the switches to the action that ends the session: the
// update passes, the check for a running client, the run-state files and the maintenance tasks, the
// client's run and its finish word. The whole launch runs inside the constructor.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "launcher/launcher_log.h"
#include "launcher/paths.h"
#include "launcher/run_state.h"
#include "launcher/settings.h"
#include "launcher/update_service.h"
#include "platform/storage/beneath.h"

namespace tillon::posgate {

class CUpdateManager;
class IStatusDlg;
class Workstation;

// What a launch reaches outside itself; tests give their own.
struct LauncherEnvironment {
  Workstation& workstation;
  IStatusDlg& status;
  QString program_folder;  // the launcher's folder, whose "Posgate.ini" is kept in its data folder; empty:
                           // the program's own
  QString program;         // the launcher's executable, which an update replaces; empty: this program
};

// The switches of one launch.
struct LaunchSwitches {
  bool debug = false;
  bool run_after_upgrade = false;
  bool resume_final_upgrade = false;
  bool restart = false;
  int finish_code = kExit;  // carried over by -lrs
};

// Reads the arguments after the program's name into `switches`; returns them joined, for the log.
QString ParseCommandLine(const QStringList& arguments, LaunchSwitches& switches);
// The debug log's file name for the switches.
QString DebugLogName(const LaunchSwitches& switches);
// The arguments of the launcher's own restart: "-rau" (or "-rst" for a code below 0), " -d",
// " -rfu", and " -lrs" with a code above 0.
QString RestartParameters(bool resume_final_upgrade, bool debug, int code);

// Puts the database file back from its safety copy, both named beneath the held database folder:
// the file is replaced whole, on the disk, and only then is the copy removed. False, with the
// database file as it was and the copy kept, when the replacement failed; the copy's removal may fail
// after a replacement that holds, which stays true. The whole copy is named under a draft name of
// the launcher's own (LauncherDraftPattern) until it replaces the database file.
bool PutBackSafetyCopy(const HeldFolder& folder, const QString& copy, const QString& database,
                       const Logger& logger);
// The names the launcher gives its drafts in the database folder, which a start removes: what a
// kill between a draft and its rename left.
inline constexpr char16_t kLauncherDraftPattern[] = u".posgate-*.tmp";

class CLauncherFlow {
 public:
  // Runs the whole launch with the arguments after the program's name.
  CLauncherFlow(const QStringList& arguments, const LauncherEnvironment& environment);
  ~CLauncherFlow();

  // The finish code that the launch ended with.
  int FinishCode() const { return finish_code_; }

  bool Init(const QStringList& arguments);
  bool CheckRunningClient();
  bool CheckRunStateFlags();
  bool ReindexAfterFailure();
  int RunClientAndWait(const QString& extra);
  void FinalActions(int code);
  bool RunMaintenancePass(int phase);
  bool RunMaintenanceTask(const RegTask& task);
  bool UpdatePassBeforeStart(int code);
  bool UpdatePassAfterEnd(int code);
  // Runs the packages one after another from `step` on, while each script succeeds and the
  // client's self-check after it passes, and returns the last step: kRestartUnderWay at once when
  // a new launcher takes the pass over. `after_end`: the pass after the client ended, which logs
  // no step's result.
  int RunPackages(CUpdateManager& manager, int step, bool after_end, int code);
  // Tells the cashier that no client starts while the restore after the run in `update_folder` is
  // still due, and returns false.
  bool RefuseStartOverDueRestore(const QString& update_folder);
  bool RefuseStartOverUnstoredMarkers(const QString& update_folder);
  bool RestartSelf(bool resume_final_upgrade, int code);

  // The copy of the database file that the tasks changing it need; false when it could not be made.
  bool MakeSafetyCopy();
  void DeleteSafetyCopy();
  void DeleteSafetyCopy(const HeldFolder& folder);
  void CheckCopy1Cd();
  void Change1CdFile();
  void ChangeBackupFile();

 private:
  void BuildExcludeNames();
  void SetupDebugLog();
  void LogStartInfo(const QString& joined);
  void FillPaths();
  bool HoldDatabaseFolder();
  void HoldBackupFolder();
  // Holds the database and the backup folder again, as Init held them, for a step that is to work at
  // the folders that their paths name now: one moved away, made again at its name or covered by a
  // drive mounted there is left. False, with the old ones kept, when the database folder is not found.
  // `quietly`, for a look made over and over: the database folder alone, and no error logged.
  bool HoldFoldersAfresh(bool quietly = false);
  void RemoveOwnDrafts();
  void RemoveKilledWritersDrafts();
  QString DatabaseFile() const;
  QString SafetyCopy() const;
  UpdateContext Context();
  QString Program() const;

  const LauncherEnvironment environment_;
  Logger logger_;
  CListForCheck exclude_names_;
  LaunchSwitches switches_;
  CFileLock file_lock_;
  CLauncherSettings settings_;
  std::vector<uint32_t> client_processes_;
  CLauncherPaths paths_;
  // The database folder, held from Init: every file step there is taken beneath it, and its path
  // (settings_.bdfolder) is only shown, logged and given to the client. Held afresh for each
  // maintenance task and each look for the finish file (HoldFoldersAfresh).
  std::optional<HeldFolder> database_;
  // The backup folder (settings_.backupdir), held likewise from Init when it is there.
  std::optional<HeldFolder> backup_;
  int finish_code_ = kExit;
};

}  // namespace tillon::posgate
