// The run-state files that the launcher reads, named by the POS number in the information base's
// folder: "N.xfn" exists and stays locked while the component runs, and "N.zfn" tells, once the
// component has ended, how the cashier asked the workplace to end.
#pragma once

#include <QString>
#include <memory>

namespace tillon {
class FileLock;
}

namespace tillon::tallix {

// The numbers are the launcher's.
enum class ExitKind { kNone = 0, kShutdown = 1, kLogout = 2, kExit = 3, kRestart = 4 };

// The word of the finish file; empty for a kind that has none.
QString ExitWord(ExitKind kind);

class RunStateMarker {
 public:
  // Takes the marker file's lock and writes the start time into it. Never fails: when the folder is
  // empty, the file cannot be made or another process holds it, the component runs without one.
  RunStateMarker(QString folder, int pos_number);
  ~RunStateMarker();

  // Whether this component holds the marker file.
  bool HoldsMarker() const { return lock_ != nullptr; }
  QString MarkerPath() const;
  QString FinishPath() const;

  // Releases and deletes the marker file, then writes the finish file with the word of `exit_kind`
  // (none when the folder is empty). Raises when the finish file cannot be written. Once only.
  void Release();

  ExitKind exit_kind = ExitKind::kNone;

 private:
  QString PathWith(QStringView extension) const;

  QString folder_;
  int pos_number_;
  std::unique_ptr<FileLock> lock_;
  bool released_ = false;
};

}  // namespace tillon::tallix
