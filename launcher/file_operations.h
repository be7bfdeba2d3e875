// Copying, moving, removing and renaming files and whole folder trees for the script commands and
// the update service. A walk goes depth-first, skips each entry that the exclusion list holds,
// shows each file on the status window and stops at the first failure; nothing done before a
// failure is undone.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "launcher/launcher_log.h"
#include "launcher/paths.h"
#include "platform/storage/beneath.h"

namespace tillon::posgate {

class CFolderSwap;
class IStatusDlg;

// The nearest folder at or above `path` that is there, held (platform/storage/beneath.h).
HeldFolder HoldNearestFolder(const QString& path);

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
  // The swap's root is the held folder written beneath (WorkBeneath), which a walk with a swap needs.
  void SetAsideInto(CFolderSwap& swap) { swap_ = &swap; }
  // From then on the walk reads beneath `source` and writes beneath `destination` (the folders
  // that its sources and destinations lie in, as held: platform/storage/beneath.h), through their
  // descriptors alone, so that an account that owns either and changes it meanwhile leads no step
  // out: a link is neither followed nor copied, a file is read only as HeldFolder::OpenFile reads it,
  // and each copy is synced on the descriptor that wrote it, a failed sync failing the copy. A path
  // outside the held folders fails the step. Both folders must outlive the walk. A walk that is given
  // none holds its own: the folder its source lies in and the nearest folder of its destination that
  // is there, so that no walk works by path. A rename is made beneath the folders that hold its ends.
  // From then on a walk beneath held folders passes over `folder` wherever it meets it, under any
  // name: the launcher's own folder inside another account's, which that account may rename.
  void PassOver(const HeldFolder& folder);
  void WorkBeneath(const HeldFolder& source, const HeldFolder& destination) {
    source_ = &source;
    destination_ = &destination;
  }
  // From then on, in a process that runs as root, the copy of a file belongs to the account and
  // group of the file copied, as it would to an account that copied its own files: a backup and its
  // restore leave a database folder of another account that account's. Otherwise a copy is the
  // copier's, as any. A copy whose owner cannot be given fails as a copy that failed.
  void KeepOwners() { keep_owners_ = true; }

 private:
  struct WalkNode {
    int code = 0;
    QString source_root, destination_root, mask, sub_path;
    bool excluded = false;
  };

  bool DoProcessing(const QString& source, const QString& destination, int code);
  bool DoProcessingUnguarded(const QString& source, const QString& destination, int code);
  bool ProcessingTree(WalkNode& node);
  bool ProcessingFile(const WalkNode& node, const QString& name);
  bool RemoveOne(const QString& path);
  bool RemoveBeneath(const HeldFolder& folder, const QString& relative);
  bool CopyBeneath(const QString& from, const QString& to);
  bool CopyOverBeneath(const QString& source, const QString& target, CopyKeeping keeping);
  bool Held() const { return source_ != nullptr; }
  // `path` relative to `folder`; raises when it lies outside.
  static QString Inside(const HeldFolder& folder, const QString& path);

 public:
  // An entry as a walk sees it, looked at by path or beneath a held folder.
  struct Found {
    QString name;
    bool exists = false, folder = false;
  };

 private:
  static bool HeldFolderExists(const HeldFolder& held, const QString& path);
  static Found LookBeneath(const HeldFolder& held, const QString& path);
  std::vector<Found> Entries(const QString& folder, const QString& mask) const;
  bool CopyOne(const QString& from, const QString& to);
  bool MoveOne(const QString& from, const QString& to);
  void ShowFile(const WalkNode& node, const QString& name);
  // `copied`, when given, is the folder that the one made copies.
  void MakeDestination(const QString& path, const QString& copied = {});
  bool Quiet() const;

  Logger logger_;
  IStatusDlg* status_;
  bool keep_files_in_use_ = false;
  bool keep_owners_ = false;
  CFolderSwap* swap_ = nullptr;
  const HeldFolder* source_ = nullptr;
  const HeldFolder* destination_ = nullptr;
  std::vector<std::pair<int64_t, int64_t>> passed_over_;  // device, inode
};

}  // namespace tillon::posgate
