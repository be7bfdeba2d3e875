// One update step on one update folder (the fixed DB/ExtFiles/SelfUpdate or a package folder of
// DB/ExtFiles/SelfUpdateEx): the replacement of the launcher's executable with a restart, or the
// folder's script "update.run" after a backup of the database folder, which is restored when the
// script fails or when a later step finds that an earlier one never finished. Nothing of a package
// runs before its signed list of files has been checked (package_check.h), and what runs is the
// copy that was checked, which only the launcher's account can write.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "launcher/launcher_log.h"
#include "launcher/paths.h"
#include "platform/storage/beneath.h"

namespace tillon {
class HeldFolder;
}

namespace tillon::posgate {

class CFolderSwap;
class IStatusDlg;
class Workstation;

// What a step did.
enum StepResult : int {
  kNothingRun = 0,
  kScriptSucceeded = 1,
  kRestartUnderWay = 2,
  kInterruptedRunRestored = 4,
  kStepFailed = 5,
  // The step's folder was left with a restore that did not come off: its begin marker is there,
  // and no client may start before a later start has restored the database folder.
  kRestoreStillDue = 6,
  // The step ended, but the removal of its markers could not be put on the disk: after a loss of
  // power they could come back, and a later start restore the backup over the work done since. No
  // client starts this time; the next start finds them gone, or back and due.
  kMarkersNotStored = 7,
};

// What a step needs of the launch.
struct UpdateContext {
  CLauncherPaths& paths;  // its update folder is set to the step's
  Workstation& workstation;
  IStatusDlg& status;
  QString program;     // the launcher's executable
  QString update_key;  // the setting `update_key`
};

class CUpdateService {
 public:
  CUpdateService(const UpdateContext& context, const QString& update_folder);
  ~CUpdateService();

  // False when the folder's begin marker says that an earlier run never finished; the database
  // folder has then been restored from the backup, or its restore is still due (RestoreDue).
  bool CheckInterruptedRun();
  // Whether a run in the update folder began and neither finished nor had the database folder
  // restored: its begin marker is still there, in the folder as the launch holds it. No client may
  // start over such a database folder, since the next start restores the backup over whatever it did.
  bool RestoreDue() const;
  // Whether a marker of this run was taken away and its removal could not be put on the disk.
  bool MarkersNotStored() const { return markers_not_stored_; }
  // Has `note` record how the run in the folder ended, before the markers that tell a later start
  // of the run go: with true once the script succeeded, before its start semaphore is taken away;
  // with false once a failed or interrupted run has been restored, before its begin marker is. What
  // it records thus tells a start after a kill what the folder no longer does. When it raises, the
  // markers stay, and with them the restore is due.
  void NoteOutcomeWith(std::function<void(bool succeeded)> note);
  // True when the launcher's executable was replaced and the new one started.
  bool ReplaceLauncher(bool after_phase, bool debug, int code);
  // Whether ReplaceLauncher refused the package's launcher as older than the running one (or of no
  // version): nothing of the package is then to run.
  bool LauncherRefused() const { return launcher_refused_; }
  // 0, 1 or 5.
  int RunUpdate(bool after_phase);
  bool RestartLauncher(bool resume_final_upgrade, bool debug, int code);
  bool CreateBackup();
  bool Restore();

  QString BackupFolder() const { return backup_folder_; }

 private:
  // The database folder, the backup folder's and the backup folder itself, reached beneath the
  // folders that the launch holds (CLauncherPaths::held_database, held_backup); a service that is
  // run without a launch opens them itself, at each use.
  HeldFolder Database() const;
  // The step's update folder: beneath the held database folder when it lies there.
  HeldFolder UpdateFolder() const;
  // Whether anything but a folder stands at `name` in it, looked at without following a link.
  bool InUpdateFolder(const QString& name) const;
  HeldFolder BackupAbove() const;
  HeldFolder Backup() const;
  bool WholeFolderBackup();
  bool RestoreBeneath(bool archived);
  bool PutBackupInPlace(CFolderSwap& swap, const HeldFolder* unpacked, const HeldFolder& backup,
                        const HeldFolder& staging_folder);
  bool ListedBackup();
  void SwapInNewLauncher();
  // Whether the marker is gone and its removal on the disk.
  bool TakeMarker(const QString& name);
  bool NoteOutcome(bool succeeded);
  std::optional<QString> TakeCheckedCopy(const QString& what);
  bool InstallLauncher(const QString& file);
  // Why the launcher in `file` may not take the running one's place: it is older.
  std::optional<QString> OlderLauncher(const HeldFile& file) const;
  void Refuse(const QString& what, const QString& reason);
  void Status(const QString& text);

  UpdateContext context_;
  Logger logger_;
  QString update_folder_, database_folder_, backup_folder_;
  QString program_, program_folder_, program_backup_, program_old_, program_new_;
  QString program_in_backup_, program_backup_in_backup_;
  bool archive_ = true;
  int backup_kind_ = 0;
  std::function<void(bool)> note_outcome_;
  bool markers_not_stored_ = false;
  bool launcher_refused_ = false;
};

}  // namespace tillon::posgate
