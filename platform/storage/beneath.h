// Work beneath a folder that another account may change while we work in it: the database folder of
// a root launcher, which belongs to the cashier's account. Everything is reached through descriptors
// beneath one descriptor of the folder, so that no link, no ".." and no folder swapped for a link
// between two steps leads out of it, and no file that another account linked or put there (a hard
// link to another's file, a pipe, a device) is read as if it were the folder's own. A folder that the
// owner moves away while it is held is still the one worked in: what is reached there is what the
// owner already could write.
//
// Relative paths take either separator and may hold several levels; each is resolved beneath the held
// folder with no link followed on the way or at its end. A refusal raises SystemError naming the path.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/storage/files.h"

namespace tillon {

class HeldFile;

// A folder held open by its descriptor. Move-only; an empty one (default-made or moved from) holds
// nothing and raises on use.
class HeldFolder {
 public:
  // What lies at a name, looked at without following a link.
  struct Entry {
    enum Kind { kFile, kFolder, kLink, kOther };
    QString name;
    Kind kind = kOther;
    int64_t size = 0;
    uint32_t mode = 0;  // the permission bits, 07777
    Ownership owner;
    int64_t device = 0, inode = 0;
    uint64_t links = 0;
    int64_t modified_ns = 0;
  };

  HeldFolder() = default;
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  // Opens the folder at `path` (relative to the current folder unless absolute). A link, on the way
  // or at the folder itself, is followed only where it belongs to this account or root and lies in a
  // folder that no other account may change (one of the two owns it, and it is open to others'
  // writes only when sticky).
  static HeldFolder Open(QStringView path);
  // As Open, nothing when there is no such folder.
  static std::optional<HeldFolder> TryOpen(QStringView path);

  bool IsOpen() const { return descriptor_ >= 0; }
  // The path it was opened under, for what is shown and logged: the folder may be elsewhere now.
  const QString& Path() const { return path_; }
  QString PathOf(QStringView relative) const;

  // This folder, held again by a second descriptor of the same open folder, opening nothing: for
  // calls beneath it. The two share the place a listing of the descriptor has reached and a flock
  // taken on it, so neither is for that.
  HeldFolder Again() const;
  // A folder beneath this one; an empty `relative` is this one, held again.
  HeldFolder Folder(QStringView relative) const;
  // Nothing when there is no such entry; a file or a link there still raises.
  std::optional<HeldFolder> TryFolder(QStringView relative) const;
  // Makes the folder `relative`, whose parent must be there, and holds it; raises when anything
  // stands at the name. Its entry is on the disk on return. What this and the other making calls
  // below make is settled as made_for_owner.h says: root's in another account's folder is that
  // account's.
  HeldFolder MakeFolder(QStringView relative, uint32_t mode = 0777) const;
  // As MakeFolder, a folder 0700 that stays this process's own wherever it is made: for work that no
  // other account may change inside (a restore's staging), which the caller takes away when done.
  HeldFolder MakeOwnFolder(QStringView relative) const;
  // Makes each missing level of `relative` as MakeFolder does, and holds the last. `making` is told
  // each level (relative to this folder) before it is made. With `owner`, each level made is given to
  // it, on the descriptor that made it, and only while it is still this process's and empty.
  HeldFolder MakeFolders(QStringView relative, std::optional<Ownership> owner = {},
                         const std::function<void(QStringView level)>& making = {}) const;

  // The entries but "." and "..", without regard to case in the order of their names, as a walk
  // takes them. Raises unless the folder is read to its end.
  std::vector<Entry> List() const;
  // Nothing when there is no such entry. A link is looked at itself.
  std::optional<Entry> Look(QStringView relative) const;
  // What the link `relative` holds, when it is one that Open would follow on its way: this account's
  // or root's, in a folder that no other account may change. Nothing for anything else, or none.
  std::optional<QString> TrustedLinkTarget(QStringView relative) const;
  // This folder itself.
  Entry Self() const;

  // For reading: a regular file only, never through a link, and a pipe never waited on. A file with
  // more than one link that another account than the folder's owner owns is refused: anyone may
  // have linked it here.
  HeldFile OpenFile(QStringView relative) const;
  // A new file, for writing: raises when anything stands at the name.
  HeldFile CreateFile(QStringView relative, uint32_t mode = 0666) const;
  // For appending, made with `mode` when missing: each write goes to the file's end, so that the
  // lines of several writers never mix. As OpenFile, a regular file only, never through a link, a
  // pipe never waited on, and one with a second link that another account owns refused.
  HeldFile OpenForAppend(QStringView relative, uint32_t mode = 0666) const;

  // Renames `from` beneath this folder to `to` beneath `to_folder` (the same file system), never over
  // anything unless `replace`. Synced, both folders' entries are on the disk on return; a folder that
  // cannot be synced raises after the rename, and the entry then lies under `to`.
  void Rename(QStringView from, const HeldFolder& to_folder, QStringView to, bool replace = false,
              Durability durability = Durability::kSynced) const;
  // As Rename, for a regular file that no other program holds open: a write lease is taken on it
  // before and asked after, as MoveUnsharedFile does, and a file opened meanwhile is put back and
  // raises. A link, or anything but a file, is renamed as it is. False when there is no such entry.
  bool MoveUnshared(QStringView from, const HeldFolder& to_folder, QStringView to) const;
  // Raises when the regular file `relative` is open anywhere else; nothing when it is missing or is
  // no regular file.
  void CheckUnshared(QStringView relative) const;
  // Removes the entry (anything but a folder). False when there was none.
  bool Remove(QStringView relative, Durability durability = Durability::kCached) const;
  // Removes an empty folder. False when there is none, or it is not empty.
  bool RemoveFolder(QStringView relative) const;
  // Removes the folder and all it holds, links as the links they are. False when there was none.
  bool RemoveTree(QStringView relative) const;

  // fchown on the held descriptor; set-id bits kept.
  void GiveTo(Ownership owner) const;
  // fchmod on the held descriptor.
  void SetMode(uint32_t mode) const;
  // fsync on the held descriptor, checked.
  void Sync() const;

  // A path that names this very folder, wherever it has been moved since it was opened, for a
  // caller that must hand a path on. What lies beneath it is reached by name again, so it is only
  // for a folder that no other account may change.
  QString StablePath() const;
  // Where the folder lies now, as the system names it (no link on the way), for a caller that compares
  // where folders lie: what it names may change the moment it is read, unless no other account may
  // change the folders on its way.
  QString RealPath() const;
  // Whether no account but this one and root may add, rename or remove its entries: one of the two
  // owns it, and it is open to others' writes neither by its group nor by everyone.
  bool OnlyOurs() const;

  // For a caller within the platform that needs a system call of its own on the folder.
  int Descriptor() const { return descriptor_; }

 private:
  HeldFolder(int descriptor, QString path, uint32_t owner);

  int descriptor_ = -1;
  QString path_;
  uint32_t owner_ = 0;  // who owned it when it was opened
};

// A file opened by a HeldFolder. Move-only.
class HeldFile {
 public:
  HeldFile() = default;
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

  bool IsOpen() const { return descriptor_ >= 0; }
  const QString& Path() const { return path_; }

  // Up to `most` bytes from where the last read ended; fewer only at the end.
  QByteArray Read(qsizetype most);
  // What is left to read; more than `most` bytes raise SystemError of EFBIG once the byte past the
  // bound is read, as ReadFile's bound does.
  QByteArray ReadAll(qsizetype most = kNoBound);
  // Where the next read or write begins.
  void Seek(int64_t place);
  // Keeps the file from others, as UnsharedFile does: raises when it is open anywhere else, in this
  // process or another, and whoever opens it from then on waits until this descriptor is closed,
  // or as long as the system lets a lease hold an opener off.
  void HoldUnshared();
  // Raises, saying `when`, once anyone has tried to open the file since HoldUnshared: what was read
  // or written since may not be one version of it.
  void RequireUnshared(QStringView when) const;
  // All of `bytes`, at the end of what was written; a write that does not fit fails as on a full
  // disk (EmulateSmallDisk counts it too).
  void Write(QByteArrayView bytes);
  // fdatasync on this descriptor, the one that wrote, checked.
  void Sync();
  // Cuts the file, or lengthens it with zeros, to `size` bytes.
  void Resize(int64_t size);
  // fchown on this descriptor; set-id bits kept.
  void GiveTo(Ownership owner);
  void SetMode(uint32_t mode);
  void SetModified(int64_t modified_ns);
  // fstat.
  HeldFolder::Entry Look() const;

  int Descriptor() const { return descriptor_; }

 private:
  friend class HeldFolder;
  friend struct HeldFileMaker;
  HeldFile(int descriptor, QString path);

  int descriptor_ = -1;
  QString path_;
};

// As TryReadOwnFile, for the file `name` (a bare name) of the held folder: the folder checked is the
// one the file is read from, however its path is changed meanwhile.
std::optional<QByteArray> TryReadOwnFile(const HeldFolder& folder, QStringView name);
// As above, for a file no longer than `most` bytes: a longer one raises SystemError EFBIG, as ReadFile
// does.
std::optional<QByteArray> TryReadOwnFile(const HeldFolder& folder, QStringView name, qsizetype most);
// Raises UntrustedFileError unless no account but this one and root may have written the open file:
// one of the two owns it, and it is open to the writes neither of every account nor of a group but
// this account's own and root's.
void RequireOwnFile(const HeldFile& file);

// What a copy keeps of its original, beyond its content. The permission bits (0777) are always kept.
struct CopyKeeping {
  bool owner = false;                // the original's account and group (root only)
  std::optional<Ownership> give_to;  // else this one, when named
  bool modified = true;              // the original's modification time
  // An exclusive flock on the copy from before it has a name, held by CopiedFile::file until the
  // caller closes it: another process that takes only drafts it can lock leaves this one alone.
  bool locked = false;
};

// What a copy read and what it made: the original as it was read, whatever lies at its name now,
// and the copy, as made; with CopyKeeping::locked, the copy itself, open for writing and locked.
struct CopiedFile {
  HeldFolder::Entry original, copy;
  HeldFile file;
};

// Copies the file `name` beneath `from` to `new_name` beneath `to`, where nothing may stand: read as
// OpenFile reads, written nameless (or under a hidden draft name that RemoveDrafts knows) and named
// only once whole, its data synced on the descriptor that wrote it and checked, so that a failing
// sync is a failed copy, and its entry synced before return. Its owner is given on that descriptor.
// A copy that fails leaves nothing at `new_name`.
CopiedFile CopyFileBeneath(const HeldFolder& from, QStringView name, const HeldFolder& to,
                           QStringView new_name, const CopyKeeping& keeping = {});

// The entries directly beneath `folder` whose names the wildcard `pattern` matches ("*" any run of
// characters, "?" one), with case, in the order List gives them. Nothing is opened.
std::vector<HeldFolder::Entry> ListMatching(const HeldFolder& folder, QStringView pattern);
// Removes each regular file directly beneath `folder` whose name `pattern` matches and that
// `removed` (when given) agrees to; a link, a folder or anything else at such a name stays. A file
// that cannot be removed is left and the rest are still tried. The names removed.
QStringList RemoveMatching(const HeldFolder& folder, QStringView pattern,
                           const std::function<bool(const HeldFolder::Entry&)>& removed = {});
// When the entry was made, from its birth time, or its modification time where the file system
// keeps none; looked at without following a link. Nothing when there is no such entry.
std::optional<int64_t> CreatedNs(const HeldFolder& folder, QStringView name);
// An exclusive flock on the file's own descriptor, without waiting: false when another descriptor
// holds one. Released when the file is closed.
[[nodiscard]] bool TryLockExclusive(const HeldFile& file);

// A fresh name of a draft (".tillon-<hex>.tmp"), which RemoveKilledDrafts knows: for a writer that
// gathers a file beside its target, holds the draft under TryLockExclusive from its making to its
// rename, and removes the killed writers' drafts before it makes its own.
QString DraftName();
// Removes the drafts (".tillon-<hex>.tmp") directly beneath `folder` that a writer killed between
// naming one and renaming it left behind: each regular file of such a name that no process holds
// locked. Every writer of a draft holds an exclusive flock on it (TryLockExclusive) from its naming
// to its rename, so that a draft still being written stays. A draft that cannot be opened or removed
// is left. The names removed.
QStringList RemoveKilledDrafts(const HeldFolder& folder);
// As RemoveKilledDrafts, for a writer within the platform that holds the folder by `descriptor`.
QStringList RemoveKilledDraftsAt(int descriptor);
// Replaces the file `name` (a bare name) of `folder` with `content`, as ReplaceFile does beneath a
// path: the drafts that killed writers left there go first, and the new file is written whole under
// a locked draft beside the old one, synced on the descriptor that wrote it and renamed over it,
// both entries synced; a replace that fails leaves the old file and no draft. `made`, when given, is
// handed the draft before its content is written (to give it to the folder's owner, say).
void ReplaceFileBeneath(const HeldFolder& folder, QStringView name, QByteArrayView content,
                        uint32_t mode = 0666, const std::function<void(HeldFile&)>& made = {});

// Test seam: `watcher` is called before each step of this unit with the step's name ("open",
// "folder", "make-folder", "list", "look", "open-file", "create", "rename", "move-unshared",
// "check-unshared", "append", "remove", "remove-folder", "give", "sync", "copy") and the path it is about to
// touch (the held folder's path joined with the relative one), so that a test can swap a folder or
// a file for a link, a hard link or a pipe at every step. One watcher for the process; an empty one
// ends it. A watcher that raises fails the step.
using StepWatcher = std::function<void(std::string_view step, QStringView path)>;
void SetStepWatcher(StepWatcher watcher);

}  // namespace tillon
