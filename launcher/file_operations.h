// Copying, moving, removing and renaming files and whole folder trees for the script commands and
// the update service. A walk goes depth-first, skips each entry that the exclusion list holds,
// shows each file on the status window and stops at the first failure; nothing done before a
// failure is undone.
#pragma once

#include <QString>
#include <QStringList>

#include "launcher/launcher_log.h"
#include "launcher/paths.h"

namespace tillon::posgate {

class CFolderSwap;
class IStatusDlg;

// The entries of `folder` but "." and "..", sorted by name as QDir sorts them, matching `mask` (a
// wildcard, without regard to case) when one is given. Raises when the folder cannot be opened or
// read to its end: a walk that took such a folder for an empty one would report as done a copy or
// a restore that never reached its files.
QStringList FolderEntries(const QString& folder, const QString& mask = {});

enum FileOperation : int { kMoveFiles = 1, kCopyFiles = 2, kRemoveFiles = 3, kRenameFiles = 4 };

// The list this object is, is its exclusion list.
class CFileOper : public CListForCheck {
 public:
  // `status` may be null: then nothing is shown.
  explicit CFileOper(IStatusDlg* status);

  // The source may carry exclusions, each after a "|". A source with "*" in it names the entries
  // of its folder that the pattern matches, at every level; a folder is copied or moved with its
  // own name into `destination`. Removing a missing source succeeds only with the destination
  // "ifex".
  bool Move(const QString& source, const QString& destination);
  bool Copy(const QString& source, const QString& destination);
  bool Remove(const QString& source, const QString& destination);
  bool Rename(const QString& source, const QString& new_path);
  // One of the four by its code; false for any other.
  bool Process(const QString& source, const QString& destination, int code);
  // From then on a file that another program holds open is neither removed nor copied over: the
  // step fails and the file stays as that program has it.
  void KeepFilesInUse() { keep_files_in_use_ = true; }
  // From then on a removal or a copy can be undone: each file that it takes away or copies over is
  // set aside by `swap`, which a program holding the file refuses, and each file and folder that it
  // makes or takes away is told to `swap`. A swap that only checks has the walk change nothing and
  // show nothing, and fail at the first file that another program holds open.
  void SetAsideInto(CFolderSwap& swap) { swap_ = &swap; }

 private:
  struct WalkNode {
    int code = 0;
    QString source_root, destination_root, mask, sub_path;
    bool excluded = false;
  };

  bool DoProcessing(const QString& source, const QString& destination, int code);
  bool ProcessingTree(WalkNode& node);
  bool ProcessingFile(const WalkNode& node, const QString& name);
  bool RemoveOne(const QString& path);
  bool CopyOne(const QString& from, const QString& to);
  void ShowFile(const WalkNode& node, const QString& name);
  void MakeDestination(const QString& path);
  bool Quiet() const;

  Logger logger_;
  IStatusDlg* status_;
  bool keep_files_in_use_ = false;
  CFolderSwap* swap_ = nullptr;
};

}  // namespace tillon::posgate
