// Whole-file operations. Paths take either separator, a refusal raises SystemError, and only
// MakeFolders makes folders. An empty path names no file: it is missing to every call here.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "platform/core/error.h"
#include "platform/storage/locks.h"

namespace tillon {

enum class FileAccess {
  kShared,     // the account's usual permissions, or those of the file being replaced when it is ours
  kOwnerOnly,  // mode 0600, for secrets
  kProgram,    // as kShared, and whoever may read it may run it: a script
};

enum class Durability {
  kCached,  // survives a crash of the process
  kSynced,  // survives a loss of power
};

// No bound on what a read may take.
inline constexpr qsizetype kNoBound = std::numeric_limits<qsizetype>::max();

// A file that holds more than `most` bytes is refused unread beyond the bound, with a SystemError of
// EFBIG ("Файл слишком велик"): a file from a folder that another account may change is read up to
// a bound that fits what it holds.
QByteArray ReadFile(QStringView path, qsizetype most = kNoBound);
// Nothing when there is no such file; any other failure still raises.
std::optional<QByteArray> TryReadFile(QStringView path, qsizetype most = kNoBound);

// A file that another account may have written or replaced, and that is therefore not to be taken
// for what this account or the system wrote.
class UntrustedFileError : public Error {
 public:
  using Error::Error;
  ~UntrustedFileError() override;
};

// As TryReadFile, for a file that no account but this one, root and those they let in may have
// written: the file is no link, and it and the folder it lies in belong to one of the two and are
// open to the writes neither of every account nor of a group but this account's own and root's. Raises
// UntrustedFileError, saying which does not hold, otherwise. What is checked is what is read: the folder and
// the file are opened once.
std::optional<QByteArray> TryReadOwnFile(QStringView path);

// Creates or replaces the file. Readers and crashes see the old content or the new, never a part,
// and the new is on the disk on return. A symbolic link is followed when it belongs to this account
// or to root, and refused otherwise: in a folder that others may write (a shared TEMP) it may have
// been planted to point at a file of ours. A read-only file is refused.
void ReplaceFile(QStringView path, QByteArrayView content, FileAccess access = FileAccess::kShared);

// Opens the file at `path` with the flags of open(2), following a link at its name only as
// ReplaceFile does: for a file in a folder that another account may write, which it may have
// planted a link in to have us read or write a file of ours. Returns the descriptor, which the
// caller closes. Raises SystemError.
int OpenFollowingOwnLinks(QStringView path, int flags, FileAccess access = FileAccess::kShared);
// The same for `file`, opened in `mode` on the descriptor, which it then closes: read, written (made
// when missing, unless the mode says QIODevice::ExistingOnly), appended to or truncated as the mode
// says. False, with the reason in the file's errorString, when the file refuses the descriptor.
// Raises SystemError.
bool OpenFollowingOwnLinks(QFile& file, QIODevice::OpenMode mode);

// Copies `name`, a file or a folder with all it holds, from beneath `folder` to `to`, which a folder
// must not be yet: a file as ReplaceFile writes it, a folder filled before it gets its permissions.
// Each keeps the permissions of its original exactly, or is the owner's alone (a file 0600, a folder
// 0700) for kOwnerOnly. Nothing is reached through a link, on the way from `folder` or inside, and
// what is read is what was looked at: a link, or anything but files and folders, is refused, with a
// SystemError that names it, and so is the copy, which may then lie partly made under `to`.
void CopyBeneath(QStringView folder, QStringView name, QStringView to,
                 FileAccess access = FileAccess::kShared);

// Replaces `to` with a copy of the file `from`, as ReplaceFile replaces a file: readers and crashes see
// the old file or the whole copy, and the copy is on the disk on return, every write and sync of it
// checked on the descriptor that wrote it and the folder synced after the rename. The file is copied
// in pieces, so a file of any size fits. A link at `from` is not followed, and anything but a file
// raises; a link at `to` is followed only as ReplaceFile follows one. The copy keeps the permissions
// and the owner of the file it replaces, when this account may give it back to that owner, else it
// takes the permissions of `from`. Raises SystemError, with `to` as it was or replaced whole.
void ReplaceFileWithCopy(QStringView from, QStringView to);

// Takes away what a ReplaceFile or CreateNewFile into `folder` left when its process was killed
// between giving its draft a hidden name and publishing it. Only for a folder that no other process
// writes into meanwhile, since a draft of a write in progress goes too.
void RemoveDrafts(QStringView folder);

// As ReplaceFile, but false, with nothing changed, when the name is taken.
[[nodiscard]] bool CreateNewFile(QStringView path, QByteArrayView content,
                                 FileAccess access = FileAccess::kShared);

// Creates the file when it is missing. An append that fails (a full disk, a failing write or sync)
// is taken back before the error is raised, so that the file holds each append whole or not at all,
// unless another appender wrote to the file in the middle of it, whose bytes are never cut. This and
// the other appenders below follow a link at the path only as ReplaceFile does.
void AppendToFile(QStringView path, QByteArrayView bytes, Durability durability = Durability::kCached);

// Appends to a journal of records, which then holds only whole records whatever befalls its
// writers: the appenders of one journal take turns, a record that a killed writer left unfinished
// is cut off first, and one that does not fit on the disk is taken back before the error is raised.
// A record is a line that ends in `record_end` (LF unless told otherwise) or, when `record_size` is
// given, that many bytes; `records` must end where a record does. A journal of kOwnerOnly that an
// earlier writer left open to others is made the owner's at the append.
void AppendToJournal(QStringView path, QByteArrayView records, Durability durability = Durability::kSynced,
                     qsizetype record_size = 0, char record_end = '\n',
                     FileAccess access = FileAccess::kShared);

// A journal that a writer appends to all day: each Append keeps every promise of AppendToJournal,
// other appenders of the same journal in this process or another included, but the file is opened
// only for the first append and again when the path no longer names the file held (it was removed,
// moved away or replaced). A failed append leaves the object usable. One thread at a time.
class JournalFile {
 public:
  explicit JournalFile(QStringView path, qsizetype record_size = 0, char record_end = '\n',
                       FileAccess access = FileAccess::kShared);
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;
  ~JournalFile();

  void Append(QByteArrayView records, Durability durability = Durability::kSynced);
  const QString& Path() const { return path_; }

 private:
  QString path_;
  qsizetype record_size_;
  char record_end_;
  FileAccess access_;
  int descriptor_ = -1;
};

// Copies the folder `from`, with all it holds, to `to`, which must not exist yet, as a copy that
// only this account can write: folders 0700, files with their owner's permissions alone. A link is
// copied as the link it is, never followed; anything but a file, a folder or a link (a pipe, a
// device) raises, and so does a file that is not one when it is opened. What the copy holds can be
// checked and then used with nobody able to change it between the two.
void CopyFolderPrivately(QStringView from, QStringView to);

// The first folder, of `folder` itself and those above it (links followed), in which an account
// other than this one and root may add, rename or remove entries: one that such an account owns,
// or that its group or everyone may write and that is not sticky. A link on the way as named that
// such an account owns, or that lies in such a folder, counts too, since it may be turned to lead
// elsewhere. Nothing when there is none, so that what this account puts in `folder` stays as it was
// put. A folder that cannot be looked at counts as one that others may change.
std::optional<QString> FolderOthersCanChange(QStringView folder);

// Cuts an existing file to `size` bytes, durably. A link at the path is followed only as ReplaceFile
// follows one.
void TruncateFile(QStringView path, int64_t size = 0);

// Makes the folder and its missing parents. An empty path is the current folder.
void MakeFolders(QStringView path);

// False when there was no such file. Synced, the removal is durable when this returns.
bool RemoveFile(QStringView path, Durability durability = Durability::kCached);

// A file already named `to` is replaced. Synced, the rename is durable when this returns; cached, it
// becomes durable with the next synced rename into the same folder, so that a series of renames
// flushes the folder once, at its last. A folder that cannot be synced raises after the rename: the
// file is then under `to`, and a caller that is to undo it looks where the file lies.
void RenameFile(QStringView from, QStringView to, Durability durability = Durability::kSynced);

// Makes a file that was written without a sync, its content and its name, survive a loss of power.
void SyncFile(QStringView path);

// These two never raise. A folder is not a file. Both follow the links at the name only as the
// calls that open a file follow them: another account's link to a file or folder of root's names
// nothing here.
bool FileExists(QStringView path);
bool FolderExists(QStringView path);

int64_t FileSize(QStringView path);

// The account and the group that own a file.
struct Ownership {
  uint32_t account = 0, group = 0;
  bool operator==(const Ownership&) const = default;
};

// Whether this process runs as root, the one account that may give a file to another.
bool RunningAsRoot();

// The account and the group that this process acts as, those that own what it makes.
Ownership ThisAccount();

// While it lives, what this process makes is its owner's alone (the mask of new files' permissions is
// 077), for a library that makes its files by name itself. The mask is the process's: only for work
// that no other thread of the process makes files meanwhile.
class OwnerOnlyMaking {
 public:
  OwnerOnlyMaking();
  OwnerOnlyMaking(const OwnerOnlyMaking&) = delete;
  OwnerOnlyMaking& operator=(const OwnerOnlyMaking&) = delete;
  ~OwnerOnlyMaking();

 private:
  uint32_t before_;
};

// Who owns the file or folder at `path`; a link there is looked at itself, never followed.
Ownership OwnershipOf(QStringView path);

// Gives the file or folder at `path` to `owner`, its permissions kept (a change of owner would clear
// their set-id bits). What changes is what lies at the name: a link there is neither followed nor
// changed, and raises, as anything but a file or a folder does.
void GiveTo(QStringView path, Ownership owner);

// Copies the file `from` to `to`, where nothing stands, as QFile::copy does (a link at `from` is
// followed, the copy gets the original's permissions and is made whole or not at all), and tells who
// owns the file that was read: the one copied, whatever is put at `from` meanwhile. Anything but a
// file raises, and so does a copy that fails.
Ownership CopyFileTellingOwner(QStringView from, QStringView to);

// What tells one version of a file from the next without reading it, for a reader that keeps what
// it parsed. Two equal versions name the same content only when the first was `settled`: its last
// modification older than the coarsest clock of the file systems' times, so that a file written
// again within the same tick, of the same size and on the same or a reused inode, cannot pass for it.
struct FileVersion {
  int64_t device = 0, inode = 0, size = 0, modified_ns = 0, changed_ns = 0;
  bool settled = false;

  bool operator==(const FileVersion& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified_ns == other.modified_ns && changed_ns == other.changed_ns;
  }
};
// Nothing when there is no such file.
std::optional<FileVersion> VersionOfFile(QStringView path);

class WrittenFile;
// As ReplaceFile, and the new file stays open.
std::unique_ptr<WrittenFile> ReplaceFileKeptOpen(QStringView path, QByteArrayView content,
                                                 FileAccess access = FileAccess::kShared);

// A file that this process wrote whole, held open for reading, for a writer that keeps what it
// wrote: it tells, without opening the file again, whether a path still names this file with the
// same content, however soon after the write the question comes. While it is held, its inode cannot
// pass to another file.
class WrittenFile {
 public:
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;
  ~WrittenFile();

  // Whether `version`, taken of a path, is of this file, and the file then holds exactly `content`:
  // it is read again, so that a change made in place within a tick of the file system's clock, which
  // may leave its times as they were, is seen too. Never raises.
  bool Holds(const FileVersion& version, QByteArrayView content) const;

 private:
  friend std::unique_ptr<WrittenFile> ReplaceFileKeptOpen(QStringView, QByteArrayView, FileAccess);
  explicit WrittenFile(int descriptor);

  int descriptor_;
  int64_t device_ = -1, inode_ = -1;
};

// A disk of `capacity` bytes at `folder`, for a test that may mount no small file system of its
// own: from now on a write of this library or of SQLite that would make the files under `folder`
// hold more than `capacity` bytes writes what fits and fails as on a full disk. One folder at a
// time; an empty one ends it.
void EmulateSmallDisk(QStringView folder, int64_t capacity);
// The bytes that a file at `path` may still grow by: unlimited but under the emulated small disk.
int64_t RoomOnTheDisk(QStringView path);

class HeldFolder;

// Where `path` leads, for a library that opens its files by name itself: the folder that holds the
// file, held as the calls above hold it, and the file's name there (through a link at the name only
// as ReplaceFile follows one). Raises SystemError.
std::unique_ptr<HeldFolder> HoldFolderOfFile(QStringView path, QString& name);

// A regular file beneath the folder held by `folder` (a descriptor of a HeldFolder), looked at
// without opening it and never through a link, made with `mode` when missing and `create` is true,
// and held by a descriptor that reads nothing, for a library that opens the file by name itself and
// is to be told whether it opened this one. Raises SystemError, with ENOENT when it is missing.
class CheckedFile {
 public:
  CheckedFile(int folder, QStringView name, bool create, uint32_t mode = 0644);
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  ~CheckedFile();

  // Whether the open `descriptor` is this very file opened, not this one's own descriptor nor another
  // that only names it. Never raises.
  bool Is(int descriptor) const;

 private:
  int descriptor_;
};

// For a module's log: the line that says that `folder`, which a setting names for the module's
// files, may be changed by another account while this process runs as root, so that its files there
// are reached only beneath it and never through a link that such an account could have put on the way.
// Once a folder for each process; nothing for a folder that no other account may change, or when the
// process is not root.
std::optional<QString> NoteOnOthersFolder(QStringView folder);

// A log file held open, created when missing. Each Write is one system call at the file's end, so
// the lines of several threads and processes never mix.
class AppendFile {
 public:
  explicit AppendFile(QStringView path, FileAccess access = FileAccess::kShared);
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  void Write(QByteArrayView bytes);
  void Sync();
  int64_t Size() const;
  // The file's permission bits, 0777.
  uint32_t Permissions() const;
  const QString& Path() const { return path_; }

 private:
  QString path_;
  int descriptor_;
};

// A file read or written by this object alone, so that what it reads or leaves is one version of
// the file: the open is refused while the file is open anywhere else, in this process or another,
// and whoever opens it meanwhile waits until this object is gone. A read or a write raises once
// anyone has tried to open the file since, as its wait is bounded by the system and the file may
// change after it. The account must own the file, or be allowed leases on any file, and the file
// system must keep leases.
class UnsharedFile {
 public:
  enum class Use {
    kRead,   // an existing file, from its start; never through a link
    kWrite,  // created when missing, else emptied once it is held; never through a link
  };
  // Raises when the file is open elsewhere, or cannot be kept from others.
  explicit UnsharedFile(QStringView path, Use use = Use::kRead);
  UnsharedFile(const UnsharedFile&) = delete;
  UnsharedFile& operator=(const UnsharedFile&) = delete;
  ~UnsharedFile();

  // As at the open, which nobody else can change while this object lives.
  int64_t Size() const { return size_; }
  // Up to `most` bytes from where the last read ended, or from the place sought; fewer only at the
  // end.
  QByteArray Read(qsizetype most);
  void Seek(int64_t place);
  // Writes all of `bytes` where the last write ended.
  void Write(QByteArrayView bytes);
  // The last modification time, in milliseconds since 1970 UTC.
  void SetModified(int64_t utc_ms);

 private:
  void RequireHeld(QStringView when) const;

  QString path_;
  int descriptor_;
  int64_t size_ = 0;
};

// Removes the file unless it is open anywhere else: then it raises, and the file stays. False when
// there was no such file. A link, or anything but a file, is removed as it is.
bool RemoveUnsharedFile(QStringView path);

// Renames the file unless it is open anywhere else, as RemoveUnsharedFile removes it: then it
// raises, and the file stays where it was. A program that began to open it while it was renamed,
// and waits for it under its old name, has it renamed back and this raises too. False when there
// was no such file. A link, or anything but a file, is renamed as it is. `to` must not exist. As with
// RenameFile, a folder that cannot be synced raises, and the file may then lie under `to`.
bool MoveUnsharedFile(QStringView from, QStringView to);

// Raises as RemoveUnsharedFile would when the file is open anywhere else, and changes nothing.
// Nothing when there is no such file, or it is a link or anything but a file.
void CheckUnsharedFile(QStringView path);

}  // namespace tillon
