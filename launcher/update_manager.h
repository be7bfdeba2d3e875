// The update packages that the cashier configuration lists for the workplace: the lists of pending,
// finished and failed packages, the configuration's verdict after a package's self-check, the
// journals of the packages, and one update step on a package. One manager serves one update pass.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "launcher/launcher_log.h"
#include "launcher/update_service.h"
#include "platform/storage/beneath.h"

namespace tillon::posgate {

class CUpdateManager {
 public:
  // Builds the paths under the database folder, makes the Journals folder and loads the lists. The
  // database folder may be another account's, which may swap a folder there for a link at any
  // instant: the package area and its Journals folder are held (platform/storage/beneath.h), and the
  // lists and journals are reached through the held folders alone, so that nothing is read, written,
  // made or removed outside them. A package area that cannot be held (a link that another account
  // put on the way) has no lists and no journals.
  explicit CUpdateManager(const UpdateContext& context);
  CUpdateManager(const CUpdateManager&) = delete;
  CUpdateManager& operator=(const CUpdateManager&) = delete;
  // Ends a journal that this manager switched to: its folder is held only as long as the manager.
  ~CUpdateManager();

  void LoadLists();
  QString GetFirstPendingName() const;
  QString GetPackageDir(const QString& name) const;
  QString GetSelfUpdateDir() const { return self_update_; }
  // Takes the first pending package off the list into the finished one, and also into the error
  // list when it failed. The pending list is replaced whole, never left half written. False, with
  // the package still first in the pending list, when its line is not on the disk in each list it
  // belongs to or the pending list could not be rewritten: such a package has not been completed.
  // The package's mark (below) says what the lists hold of it before the first of them is written,
  // so that a completion cut short is finished by the next manager, each line written once.
  bool CompleteFirstItem(bool failed);
  // Whether the first pending package's lines are still to be written, as a completion cut short
  // left them and this manager could not finish: nothing may run for it meanwhile.
  bool RecordingDue() const;
  // The code of "LastResult.urs", its message kept for ResultMessage.
  QString ReadLastResult();
  bool IsResultZero();
  // Notes "LastResult.urs" as it stands before a package's self-check starts. The verdict of the
  // check is then only a file written since: one left by an earlier check says nothing of this one.
  void NoteResultBeforeCheck();
  bool IsCheckResultZero();
  bool HasResultFile() const;
  bool HasErrorList() const;
  QString ResultMessage() const { return message_; }
  int GetFirstPackageIndex() const;
  int GetPackageCount() const;
  // AFTERPACK=""first,total"" for the client's launch string.
  QString GetAfterPackParam() const;
  void SwitchJournal(const QString& name);
  // The step's result, or kRestoreStillDue whatever the step did when it left the folder with a
  // restore still due.
  int RunBeforeStep(const QString& folder, int code, bool debug);
  int RunAfterStep(const QString& folder, int code, bool debug);
  int StartUpdateBefore(int code, bool debug) { return RunBeforeStep(self_update_, code, debug); }
  int StartUpdateAfter(int code, bool debug) { return RunAfterStep(self_update_, code, debug); }
  // A package whose mark says how its run ended, where nothing in its folder tells it any more, runs
  // nothing: a success is 1 again, for its self-check, and a failure 5.
  int ProcessFirstPackage(bool with_after_step, int code, bool debug);

 private:
  // The package area's mark of the package under way, the first pending one: how its step ended,
  // noted before its folder's markers went, then what the lists held before its lines were added.
  struct PackageMark {
    QString name;
    bool failed = false;
    bool recording = false;  // its lines are being written; the sizes and digest are those before
    int64_t finished_size = 0, error_size = 0;
    QByteArray pending_digest;
  };
  std::optional<PackageMark> ReadMark() const;
  void WriteMark(const PackageMark& mark) const;
  void NoteStepOutcome(const QString& name, bool succeeded) const;
  void Record(const PackageMark& mark);
  void FinishRecording();
  int64_t ListSize(const QString& path) const;
  QByteArray ListDigest(const QString& path) const;
  QString step_package_;  // the package whose step runs, whose outcome is marked
  UpdateContext context_;
  Logger logger_;
  QString self_update_, packages_, pending_file_, finished_file_, error_file_, journals_, result_file_;
  std::optional<HeldFolder> packages_held_, journals_held_;
  bool journal_switched_ = false;
  QStringList pending_, finished_, failed_;
  QString code_, message_;
  struct FileState {
    bool exists = false;
    int64_t modified_ns = 0, born_ns = 0, device = 0, inode = 0;
    int64_t size = 0;
    bool operator==(const FileState&) const = default;
  };
  FileState ResultFileState() const;
  FileState result_before_check_;
};

}  // namespace tillon::posgate
