#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

// A draft's hidden name: the prefix, a random hexadecimal number, the suffix.
constexpr QStringView kDraftPrefix = u".tillon-";
constexpr QStringView kDraftSuffix = u".tmp";

// What failed, in the words that the cashier reads: "Ошибка записи файла "<path>": <the system's reason>".
[[noreturn]] void Fail(QStringView what, QStringView path, int code = errno) {
  throw SystemError(u"Ошибка %1 \"%2\""_s.arg(what, path), code);
}

// A path with a NUL would silently name another file, so it becomes the empty one, which names none.
QByteArray SystemPath(QStringView path) {
  return path.contains(u'\0') ? QByteArray() : NativePath(path).toUtf8();
}

template <class Call>
auto Uninterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

int TryOpen(QStringView path, int flags, FileAccess access = FileAccess::kShared) {
  const QByteArray name = SystemPath(path);
  const mode_t mode = access == FileAccess::kOwnerOnly ? 0600 : access == FileAccess::kProgram ? 0777 : 0666;
  return Uninterrupted([&] { return open(name.constData(), flags | O_CLOEXEC, mode); });
}

class Descriptor {
 public:
  explicit Descriptor(int value) : value_(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (value_ >= 0) close(value_);
  }
  operator int() const { return value_; }

 private:
  const int value_;
};

bool IsMissing(int code) { return code == ENOENT || code == ENOTDIR; }

std::optional<struct stat> Status(QStringView path) {
  struct stat status;
  if (stat(SystemPath(path).constData(), &status) != 0) return std::nullopt;
  return status;
}

// A file that holds more than `most` bytes is refused once the byte past the bound is read, so that
// a huge file, sparse or not, costs no more than the bound.
QByteArray ReadAll(int descriptor, QStringView path, qsizetype most = kNoBound) {
  QByteArray content;
  char buffer[16384];
  while (const ssize_t count = Uninterrupted([&] { return read(descriptor, buffer, sizeof buffer); })) {
    if (count < 0) Fail(u"чтения файла", path);
    if (count > most - content.size()) Fail(u"чтения файла", path, EFBIG);
    content.append(buffer, count);
  }
  return content;
}

struct SmallDisk {
  std::mutex mutex;
  QString folder;
  int64_t capacity = 0;
};
SmallDisk& Emulated() {
  static SmallDisk disk;
  return disk;
}

// How much of `bytes`, written at the descriptor's place, fits on the disk.
qsizetype Fitting(int descriptor, QByteArrayView bytes, QStringView path) {
  const int64_t room = RoomOnTheDisk(path);
  if (room == INT64_MAX) return bytes.size();
  struct stat status;
  const off_t at = lseek(descriptor, 0, SEEK_CUR);
  if (fstat(descriptor, &status) != 0 || at < 0) return bytes.size();
  const int64_t growth = std::max<int64_t>(0, at + bytes.size() - status.st_size);
  return static_cast<qsizetype>(bytes.size() - std::max<int64_t>(0, growth - room));
}

void WriteAll(int descriptor, QByteArrayView bytes, QStringView path) {
  while (!bytes.isEmpty()) {
    const qsizetype fitting = Fitting(descriptor, bytes, path);
    if (fitting <= 0) Fail(u"записи файла", path, ENOSPC);
    const ssize_t count = Uninterrupted([&] { return write(descriptor, bytes.data(), fitting); });
    if (count < 0) Fail(u"записи файла", path);
    bytes = bytes.sliced(count);
  }
}

// EINVAL comes from a device or file system that has nothing to flush.
void Flush(int descriptor, QStringView path) {
  if (Uninterrupted([&] { return fsync(descriptor); }) != 0 && errno != EINVAL) Fail(u"записи файла", path);
}

QString FollowLinks(QStringView path) {
  char resolved[PATH_MAX];
  return realpath(SystemPath(path).constData(), resolved) ? QString::fromUtf8(&resolved[0]) : path.toString();
}

// openat2 beneath `folder` with no link followed anywhere, a magic one of /proc included.
int Beneath(int folder, const QByteArray& name, int flags, mode_t mode = 0) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(
      Uninterrupted([&] { return syscall(SYS_openat2, folder, name.constData(), &how, sizeof how); }));
}

// A file's place: the folder that holds it, held as HeldFolder::Open holds one, and its name there.
// Whatever is done to the file is done beneath the held folder, so that a folder on the way that
// another account swaps for a link meanwhile leads nowhere else, and a link on the way is followed
// only where it belongs to this account or root and lies in a folder that no other account may change.
// A till of one account, in its own folders, reaches every file as it would by its path.
struct Place {
  HeldFolder folder;
  QByteArray name;
  QString shown;  // the path as the caller named it, for what errors say

  int Folder() const { return folder.Descriptor(); }
  std::optional<struct stat> Look() const {
    struct stat status;
    if (fstatat(Folder(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return status;
  }
  // Makes the folder's entry for the file durable.
  void FlushEntry() const { Flush(Folder(), shown); }
};

// Raises, saying `what`, when the folder is missing or is reached only through a link that another
// account could have put there.
Place PlaceOf(QStringView path, QStringView what) {
  const QString native = NativePath(path);
  const QString name = FileNameOf(native);
  if (native.contains(u'\0')) Fail(what, native, ENOENT);
  if (name.isEmpty() || name == u"." || name == u"..") Fail(what, native, EISDIR);
  const QString folder = FolderOf(native);
  std::optional<HeldFolder> held = HeldFolder::TryOpen(folder.isEmpty() ? u"."_s : folder);
  if (!held) Fail(what, native, ENOENT);
  return {std::move(*held), name.toUtf8(), native};
}

// Whether a link may be followed: it and the folder it lies in belong to this account or to root,
// and nobody else may replace it there (the folder is open to others' writes only when sticky). The
// rule by which HeldFolder::Open follows a link on the way.
bool TrustedLink(int folder, const struct stat& link) {
  const uid_t self = geteuid();
  if (link.st_uid != self && link.st_uid != 0) return false;
  struct stat status;
  if (fstat(folder, &status) != 0) return false;
  if (status.st_uid != self && status.st_uid != 0) return false;
  return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (status.st_mode & S_ISVTX) != 0;
}

// The place of the file that `path` names, through the links at its name as far as TrustedLink
// follows each. Anyone who may write a folder may plant a link there, and one that another account
// planted in a shared TEMP would have us write a file of ours that it names. A link that leads to
// nothing is the place of the link itself.
Place FollowedPlace(QStringView path, QStringView what) {
  Place place = PlaceOf(path, what);
  for (int links = 0;; ++links) {
    const auto status = place.Look();
    if (!status || !S_ISLNK(status->st_mode)) return place;
    if (!TrustedLink(place.Folder(), *status)) Fail(what, place.shown, EACCES);
    if (links == 40) Fail(what, place.shown, ELOOP);
    char target[PATH_MAX];
    const ssize_t size = readlinkat(place.Folder(), place.name.constData(), target, sizeof target);
    if (size < 0) Fail(what, place.shown);
    const QString to = QString::fromUtf8(target, size);
    const QString next = to.startsWith(u'/') ? to : JoinPath(place.folder.Path(), to);
    try {
      Place followed = PlaceOf(next, what);
      if (!followed.Look()) return place;
      followed.shown = place.shown;
      place = std::move(followed);
    } catch (const SystemError& error) {
      if (error.Code() != ENOENT) throw;
      return place;
    }
  }
}

// Opens the file at `place` with the flags of open(2): beneath its folder, never through a link, and
// a regular file only, looked at before it is opened, so that a device is never opened and a pipe
// never waited on. Made with `mode` when missing and O_CREAT is given. -1, with errno, otherwise.
int TryOpenAt(const Place& place, int flags, mode_t mode) {
  const int folder = place.Folder();
  for (int tries = 0; tries < 16; ++tries) {
    const Descriptor look(Beneath(folder, place.name, O_PATH | O_NOFOLLOW));
    if (look < 0) {
      if (errno != ENOENT || (flags & O_CREAT) == 0) return -1;
      const int made = Beneath(folder, place.name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
      if (made >= 0 || errno != EEXIST) return made;
      continue;  // made by another meanwhile: looked at again
    }
    struct stat status;
    if (fstat(look, &status) != 0) return -1;
    if (!S_ISREG(status.st_mode)) {
      errno = S_ISDIR(status.st_mode) ? EISDIR : S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
      return -1;
    }
    if ((flags & O_CREAT) && (flags & O_EXCL)) {
      errno = EEXIST;
      return -1;
    }
    const int reopen_flags = (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(static_cast<int>(look));
    int file = Uninterrupted([&] { return open(self.constData(), reopen_flags); });
    // Without /proc: opened again beneath, and taken only when it is the very file looked at.
    if (file < 0 && errno == ENOENT) file = Beneath(folder, place.name, reopen_flags | O_NOFOLLOW);
    if (file < 0) return -1;
    struct stat opened;
    if (fstat(file, &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino ||
        !S_ISREG(opened.st_mode)) {
      close(file);
      continue;
    }
    if ((flags & O_NONBLOCK) == 0) fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    return file;
  }
  errno = EAGAIN;
  return -1;
}

mode_t ModeFor(FileAccess access) {
  return access == FileAccess::kOwnerOnly ? 0600 : access == FileAccess::kProgram ? 0777 : 0666;
}

int OpenAt(const Place& place, int flags, FileAccess access, QStringView what = u"открытия файла") {
  const int file = TryOpenAt(place, flags, ModeFor(access));
  if (file < 0) Fail(what, place.shown);
  return file;
}

// Opens a file to read or write it, through the links at its name only as far as FollowedPlace
// follows them.
int OpenToWrite(QStringView path, int flags, FileAccess access = FileAccess::kShared) {
  return OpenAt(FollowedPlace(path, u"открытия файла"), flags, access);
}

// A file beside the target that takes the target's name only once it is whole, made and named
// beneath the target's folder. It has no name while it is written, so that a writer killed
// meanwhile leaves nothing behind; where the file system cannot make nameless files, or give them a
// name, it is a hidden file from the start, removed again when the write fails.
class Draft {
 public:
  Draft(const Place& target, FileAccess access)
      : target_(target), name_(UniqueName()), access_(access), file_(OpenNameless()) {
    if (file_ < 0) file_ = OpenNamed();
  }
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;
  ~Draft() {
    if (file_ >= 0) close(file_);
    if (named_) unlinkat(target_.Folder(), name_.constData(), 0);
  }

  // Some file systems have no modes, so a refusal is no failure.
  void SetMode(mode_t mode) {
    mode_ = mode & 0777;
    fchmod(file_, *mode_);
  }

  void Fill(QByteArrayView content) {
    fill_ = [this, content] { WriteAll(file_, content, target_.shown); };
    fill_();
    Flush(file_, target_.shown);
  }

  // Fills the draft with what the open file `source` holds, read from its start.
  void FillFrom(int source, QStringView from) {
    fill_ = [this, source, from = from.toString()] {
      if (lseek(source, 0, SEEK_SET) < 0) Fail(u"чтения файла", from);
      std::vector<char> buffer(1 << 16);
      while (const ssize_t count =
                 Uninterrupted([&] { return read(source, buffer.data(), buffer.size()); })) {
        if (count < 0) Fail(u"чтения файла", from);
        WriteAll(file_, QByteArrayView(buffer.data(), count), target_.shown);
      }
    };
    fill_();
    Flush(file_, target_.shown);
  }

  // Gives the draft to `owner`, before anyone can see it under the target's name.
  void GiveTo(Ownership owner) {
    owner_ = owner;
    if (fchown(file_, owner.account, owner.group) != 0) Fail(u"смены владельца файла", target_.shown);
    if (mode_) fchmod(file_, *mode_);  // a change of owner clears set-id bits, which a mode may hold
  }

  void Publish() {
    Name();
    if (renameat(target_.Folder(), name_.constData(), target_.Folder(), target_.name.constData()) != 0)
      Fail(u"переименования файла в", target_.shown);
    named_ = false;
    target_.FlushEntry();
  }

  // The published file's descriptor, which the caller closes.
  int Release() { return std::exchange(file_, -1); }

  bool PublishIfFree() {
    Name();
    const int folder = target_.Folder();
    int result = static_cast<int>(syscall(SYS_renameat2, folder, name_.constData(), folder,
                                          target_.name.constData(), RENAME_NOREPLACE));
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
      result = linkat(folder, name_.constData(), folder, target_.name.constData(), 0);
    if (result != 0 && errno == EEXIST) return false;
    if (result != 0) Fail(u"создания файла", target_.shown);
    target_.FlushEntry();
    return true;
  }

 private:
  static QByteArray UniqueName() {
    return (kDraftPrefix + u"%1"_s.arg(QRandomGenerator::system()->generate64(), 0, 16) + kDraftSuffix)
        .toUtf8();
  }

  int OpenNameless() const { return Beneath(target_.Folder(), ".", O_TMPFILE | O_RDWR, ModeFor(access_)); }

  int OpenNamed() {
    const int file =
        Beneath(target_.Folder(), name_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, ModeFor(access_));
    if (file < 0) Fail(u"создания файла", target_.shown);
    named_ = true;
    return file;
  }

  // Gives a nameless draft its hidden name: through /proc, or by writing it again under that name.
  void Name() {
    if (named_) return;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file_);
    if (linkat(AT_FDCWD, self.constData(), target_.Folder(), name_.constData(), AT_SYMLINK_FOLLOW) == 0) {
      named_ = true;
      return;
    }
    close(file_);
    file_ = -1;
    file_ = OpenNamed();
    if (mode_) fchmod(file_, *mode_);
    if (owner_) GiveTo(*owner_);
    fill_();
    Flush(file_, target_.shown);
  }

  const Place& target_;
  const QByteArray name_;
  const FileAccess access_;
  bool named_ = false;
  std::optional<mode_t> mode_;
  std::optional<Ownership> owner_;
  std::function<void()> fill_;
  int file_;
};

// A rename asks only the folder's permission; a read-only file or a device must not fall to it.
void RequireReplaceable(const Place& place, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) Fail(u"записи файла", place.shown, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  if (faccessat(place.Folder(), place.name.constData(), W_OK, 0) != 0) Fail(u"записи файла", place.shown);
}

// The file's status at its place, when it is a file or anything but a link.
std::optional<struct stat> OldFile(const Place& place) {
  auto status = place.Look();
  if (status && S_ISLNK(status->st_mode)) return std::nullopt;  // a link to nothing, replaced itself
  return status;
}

}  // namespace

QByteArray ReadFile(QStringView path, qsizetype most) {
  return ReadAll(Descriptor(OpenToWrite(path, O_RDONLY)), path, most);
}

std::optional<QByteArray> TryReadFile(QStringView path, qsizetype most) {
  std::optional<Place> place;
  try {
    place = FollowedPlace(path, u"открытия файла");
  } catch (const SystemError& error) {
    if (IsMissing(error.Code())) return std::nullopt;
    throw;
  }
  const Descriptor file(TryOpenAt(*place, O_RDONLY, 0));
  if (file >= 0) return ReadAll(file, path, most);
  if (IsMissing(errno)) return std::nullopt;
  Fail(u"открытия файла", path);
}

UntrustedFileError::~UntrustedFileError() = default;

namespace {

// Refuses what an account other than this one and root owns, what every account may write, and
// what the members of a group other than this account's own and root's may write.
void RequireOwn(int descriptor, const QString& what) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) Fail(u"чтения свойств файла", what);
  if (status.st_uid != geteuid() && status.st_uid != 0)
    throw UntrustedFileError(u"%1 принадлежит другой учётной записи"_s.arg(what));
  if ((status.st_mode & S_IWOTH) != 0)
    throw UntrustedFileError(u"%1 открыт для записи всем учётным записям"_s.arg(what));
  if ((status.st_mode & S_IWGRP) != 0 && status.st_gid != getegid() && status.st_gid != 0)
    throw UntrustedFileError(u"%1 открыт для записи группе другой учётной записи"_s.arg(what));
}

}  // namespace

namespace {

// The file `name` of the open folder, read as TryReadOwnFile says.
std::optional<QByteArray> ReadOwnFileIn(int directory, const QString& folder, const QString& native) {
  RequireOwn(directory, u"Каталог \"%1\""_s.arg(folder));
  const QByteArray name = SystemPath(FileNameOf(native));
  const Descriptor file(Beneath(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (file < 0) {
    if (IsMissing(errno)) return std::nullopt;
    if (errno == ELOOP) throw UntrustedFileError(u"Файл \"%1\" является ссылкой"_s.arg(native));
    Fail(u"открытия файла", native);
  }
  struct stat status;
  if (fstat(file, &status) != 0) Fail(u"чтения свойств файла", native);
  if (!S_ISREG(status.st_mode)) throw UntrustedFileError(u"\"%1\" не является файлом"_s.arg(native));
  RequireOwn(file, u"Файл \"%1\""_s.arg(native));
  return ReadAll(file, native);
}

}  // namespace

std::optional<QByteArray> TryReadOwnFile(QStringView path) {
  const QString native = NativePath(path);
  const QString folder = FolderOf(native).isEmpty() ? u"."_s : FolderOf(native);
  // Held as HeldFolder::Open holds a folder: a link on the way that another account could have put
  // there would lead to a folder of root's, which would pass the check below.
  std::optional<HeldFolder> held;
  try {
    held = HeldFolder::TryOpen(folder);
  } catch (const SystemError& error) {
    if (error.Code() != ELOOP) throw;
    throw UntrustedFileError(
        u"Каталог \"%1\" открыт через ссылку, которую могла поставить другая учётная запись"_s.arg(folder));
  }
  if (!held) return std::nullopt;
  return ReadOwnFileIn(held->Descriptor(), folder, native);
}

std::optional<QByteArray> TryReadOwnFile(const HeldFolder& folder, QStringView name) {
  if (name.contains(u'/') || name.contains(u'\\') || name.isEmpty() || name == u"." || name == u"..")
    throw Error(u"Имя файла \"%1\" не является именем в каталоге"_s.arg(name));
  return ReadOwnFileIn(folder.Descriptor(), folder.Path(), folder.PathOf(name));
}

void RequireOwnFile(const HeldFile& file) {
  RequireOwn(file.Descriptor(), u"Файл \"%1\""_s.arg(file.Path()));
}

namespace {

// Returns the published file's descriptor. A `mode` given is the new file's, whatever the old one's.
int Replace(QStringView path, QByteArrayView content, FileAccess access, std::optional<mode_t> mode = {}) {
  const Place target = FollowedPlace(path, u"записи файла");
  const auto old = OldFile(target);
  if (old) RequireReplaceable(target, *old);
  // Only a file of this account's own lends the new one its permissions: another account's may be
  // open to every account, planted so in a shared folder to have our file written by anyone.
  const bool own = old && old->st_uid == geteuid();
  Draft draft(target, own || mode ? FileAccess::kOwnerOnly : access);
  if (mode) {
    draft.SetMode(*mode);
  } else if (own && access == FileAccess::kShared) {
    draft.SetMode(old->st_mode);
  } else if (own && access == FileAccess::kProgram) {
    // A readable bit of the old file becomes the matching right to run it.
    draft.SetMode(old->st_mode | ((old->st_mode & 0444) >> 2));
  }
  draft.Fill(content);
  draft.Publish();
  return draft.Release();
}

}  // namespace

void ReplaceFile(QStringView path, QByteArrayView content, FileAccess access) {
  close(Replace(path, content, access));
}

void ReplaceFileWithCopy(QStringView from, QStringView to) {
  const Place source_place = PlaceOf(from, u"открытия файла");
  const Descriptor source(OpenAt(source_place, O_RDONLY, FileAccess::kShared));
  struct stat status;
  if (fstat(source, &status) != 0) Fail(u"чтения свойств файла", from);
  const Place target = FollowedPlace(to, u"записи файла");
  const auto old = OldFile(target);
  if (old) RequireReplaceable(target, *old);
  Draft draft(target, FileAccess::kOwnerOnly);
  // The old file's owner keeps it, and its permissions with it; a file that this account could not
  // give back gets the permissions of the one copied instead of another account's.
  const bool kept = old && (old->st_uid == geteuid() || RunningAsRoot());
  draft.SetMode(kept ? old->st_mode : status.st_mode);
  if (kept && RunningAsRoot()) draft.GiveTo({.account = old->st_uid, .group = old->st_gid});
  draft.FillFrom(source, from);
  draft.Publish();
}

namespace {

// Opens the entry `name` of the open folder `folder` to copy it: only a file or a folder, never a
// link, and without blocking, so that a pipe put under the name cannot hold the copy up. Anything
// else is refused before it is opened, since opening a device alone may act on it.
int OpenToCopy(int folder, const QByteArray& name, QStringView shown) {
  struct stat kind;
  if (fstatat(folder, name.constData(), &kind, AT_SYMLINK_NOFOLLOW) != 0) Fail(u"открытия файла", shown);
  if (S_ISLNK(kind.st_mode)) Fail(u"открытия файла", shown, ELOOP);
  if (!S_ISREG(kind.st_mode) && !S_ISDIR(kind.st_mode)) Fail(u"открытия файла", shown, EINVAL);
  const int entry = Uninterrupted([&] {
    return openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (entry < 0) Fail(u"открытия файла", shown);
  return entry;
}

// Copies what `source` has open, as CopyBeneath does; `from` is its path as errors show it.
void CopyOpened(int source, QStringView from, QStringView to, FileAccess access) {
  struct stat status;
  if (fstat(source, &status) != 0) Fail(u"чтения свойств файла", from);
  if (S_ISREG(status.st_mode)) {
    const QByteArray content = ReadAll(source, from);
    close(Replace(to, content, access, access == FileAccess::kOwnerOnly ? 0600 : status.st_mode & 0777));
    return;
  }
  // What was found a file or folder has been put in the place of something else since.
  if (!S_ISDIR(status.st_mode)) Fail(u"открытия файла", from, EINVAL);
  if (mkdir(SystemPath(to).constData(), 0700) != 0) Fail(u"создания папки", to);
  DIR* const listing =
      fdopendir(Uninterrupted([&] { return openat(source, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!listing) Fail(u"чтения папки", from);
  const ScopeGuard closing([&] { closedir(listing); });
  for (errno = 0; const dirent* entry = readdir(listing); errno = 0) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    const QString shown = JoinPath(from, QString::fromUtf8(name));
    const Descriptor inner(OpenToCopy(source, name, shown));
    CopyOpened(inner, shown, JoinPath(to, QString::fromUtf8(name)), access);
  }
  if (errno != 0) Fail(u"чтения папки", from);
  // Last, so that a folder that its owner may not write is still filled.
  const mode_t mode = access == FileAccess::kOwnerOnly ? 0700 : status.st_mode & 0777;
  if (chmod(SystemPath(to).constData(), mode) != 0) Fail(u"записи свойств папки", to);
}

}  // namespace

int OpenFollowingOwnLinks(QStringView path, int flags, FileAccess access) {
  return OpenToWrite(path, flags, access);
}

bool OpenFollowingOwnLinks(QFile& file, QIODevice::OpenMode mode) {
  const bool reads = mode.testFlag(QIODevice::ReadOnly);
  const bool writes = mode.testFlag(QIODevice::WriteOnly) || mode.testFlag(QIODevice::Append);
  int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (writes && !mode.testFlag(QIODevice::ExistingOnly)) flags |= O_CREAT;
  if (mode.testFlag(QIODevice::Append)) flags |= O_APPEND;
  if (mode.testFlag(QIODevice::Truncate)) flags |= O_TRUNC;
  return file.open(OpenFollowingOwnLinks(file.fileName(), flags), mode & ~QIODevice::ExistingOnly,
                   QFileDevice::AutoCloseHandle);
}

void CopyBeneath(QStringView folder, QStringView name, QStringView to, FileAccess access) {
  const QStringList steps = NativePath(name).split(u'/', Qt::SkipEmptyParts);
  const QString from = JoinPath(folder, name);
  if (steps.isEmpty()) Fail(u"открытия файла", from, ENOENT);
  // Each folder on the way is opened from the one before, so that none is reached through a link.
  const HeldFolder held = HeldFolder::Open(folder);
  int at = Uninterrupted([&] { return openat(held.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (at < 0) Fail(u"открытия папки", folder);
  const ScopeGuard closing([&] { close(at); });
  QString shown = NativePath(folder);
  for (const QString& step : steps.first(steps.size() - 1)) {
    shown = JoinPath(shown, step);
    const int next = OpenToCopy(at, SystemPath(step), shown);
    close(std::exchange(at, next));
  }
  const Descriptor source(OpenToCopy(at, SystemPath(steps.back()), from));
  CopyOpened(source, from, to, access);
}

void RemoveDrafts(QStringView folder) {
  const QString pattern = kDraftPrefix.toString() + u'*' + kDraftSuffix;
  for (const QString& name : QDir(folder.toString()).entryList({pattern}, QDir::Files | QDir::Hidden)) {
    const QStringView number = QStringView(name).sliced(
        kDraftPrefix.size(), name.size() - kDraftPrefix.size() - kDraftSuffix.size());
    bool hexadecimal = false;
    (void)number.toULongLong(&hexadecimal, 16);
    if (hexadecimal) RemoveFile(JoinPath(folder, name));
  }
}

std::unique_ptr<WrittenFile> ReplaceFileKeptOpen(QStringView path, QByteArrayView content,
                                                 FileAccess access) {
  return std::unique_ptr<WrittenFile>(new WrittenFile(Replace(path, content, access)));
}

WrittenFile::WrittenFile(int descriptor) : descriptor_(descriptor) {
  struct stat status;
  if (fstat(descriptor_, &status) != 0) return;  // then it holds nothing
  device_ = static_cast<int64_t>(status.st_dev);
  inode_ = static_cast<int64_t>(status.st_ino);
}

WrittenFile::~WrittenFile() { close(descriptor_); }

bool WrittenFile::Holds(const FileVersion& version, QByteArrayView content) const {
  if (version.device != device_ || version.inode != inode_ || version.size != content.size()) return false;
  char buffer[16384];
  for (qsizetype at = 0;;) {
    const ssize_t count = Uninterrupted([&] { return pread(descriptor_, buffer, sizeof buffer, at); });
    if (count < 0 || at + count > content.size()) return false;
    if (count == 0) return at == content.size();
    if (std::memcmp(buffer, content.data() + at, static_cast<size_t>(count)) != 0) return false;
    at += count;
  }
}

bool CreateNewFile(QStringView path, QByteArrayView content, FileAccess access) {
  const Place target = PlaceOf(path, u"создания файла");
  Draft draft(target, access);
  draft.Fill(content);
  return draft.PublishIfFree();
}

void EmulateSmallDisk(QStringView folder, int64_t capacity) {
  SmallDisk& disk = Emulated();
  const std::scoped_lock lock(disk.mutex);
  disk.folder = folder.isEmpty() ? QString() : FollowLinks(folder);
  disk.capacity = capacity;
}

int64_t RoomOnTheDisk(QStringView path) {
  SmallDisk& disk = Emulated();
  const std::scoped_lock lock(disk.mutex);
  if (disk.folder.isEmpty()) return INT64_MAX;
  const QString where = FollowLinks(FolderOf(path));
  if (where != disk.folder && !where.startsWith(disk.folder + u'/')) return INT64_MAX;
  int64_t used = 0;
  for (QDirIterator file(disk.folder, QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
       file.hasNext();) {
    used += file.nextFileInfo().size();
  }
  return std::max<int64_t>(0, disk.capacity - used);
}

void AppendToFile(QStringView path, QByteArrayView bytes, Durability durability) {
  const Place place = FollowedPlace(path, u"открытия файла");
  const Descriptor file(OpenAt(place, O_WRONLY | O_CREAT | O_APPEND, FileAccess::kShared));
  WriteAll(file, bytes, place.shown);
  if (durability == Durability::kCached) return;
  Flush(file, place.shown);
  struct stat status;
  const bool may_be_new = fstat(file, &status) != 0 || status.st_size == bytes.size();
  if (may_be_new) place.FlushEntry();
}

namespace {

// Where the last whole record of the file ends, each record ended by `end`: its size, unless a
// writer died in the middle of a record.
off_t EndOfLastRecord(int descriptor, off_t size, char end_byte, QStringView path) {
  char buffer[4096];
  for (off_t end = size; end > 0;) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof buffer));
    const ssize_t count =
        Uninterrupted([&] { return pread(descriptor, buffer, static_cast<size_t>(end - start), start); });
    if (count <= 0) Fail(u"чтения файла", path, count < 0 ? errno : EIO);
    for (ssize_t at = count; at > 0; --at) {
      if (buffer[at - 1] == end_byte) return start + at;
    }
    end = start;
  }
  return 0;
}

}  // namespace

void AppendToJournal(QStringView path, QByteArrayView lines, Durability durability, qsizetype record_size,
                     char record_end, FileAccess access) {
  JournalFile(path, record_size, record_end, access).Append(lines, durability);
}

JournalFile::JournalFile(QStringView path, qsizetype record_size, char record_end, FileAccess access)
    : path_(path.toString()), record_size_(record_size), record_end_(record_end), access_(access) {}

JournalFile::~JournalFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

void JournalFile::Append(QByteArrayView lines, Durability durability) {
  const bool whole_records =
      record_size_ > 0 ? lines.size() % record_size_ == 0 : lines.endsWith(record_end_);
  if (!whole_records) throw Error(u"A journal takes only whole records: \"%1\""_s.arg(path_));
  if (descriptor_ >= 0) {
    // Another program may have moved the day's file away; what follows belongs in a new one.
    struct stat held;
    std::optional<struct stat> named;
    try {
      named = FollowedPlace(path_, u"открытия файла").Look();
    } catch (const SystemError&) {
      // A folder gone or swapped: the next open says why.
    }
    const bool same = fstat(descriptor_, &held) == 0 && named && named->st_dev == held.st_dev &&
                      named->st_ino == held.st_ino;
    if (!same) close(std::exchange(descriptor_, -1));
  }
  if (descriptor_ < 0) {
    const Place place = FollowedPlace(path_, u"открытия файла");
    const bool may_be_new = !place.Look();
    descriptor_ = OpenAt(place, O_RDWR | O_CREAT | O_APPEND, access_);
    if (may_be_new && durability == Durability::kSynced) place.FlushEntry();
    struct stat status;
    // As in SetMode, a file system without modes refuses, and that is no failure.
    if (access_ == FileAccess::kOwnerOnly && fstat(descriptor_, &status) == 0 && (status.st_mode & 077) != 0)
      fchmod(descriptor_, status.st_mode & 0700);
  }
  const int file = descriptor_;
  // Released here, by the close, or by the death of the process.
  if (Uninterrupted([&] { return flock(file, LOCK_EX); }) != 0) Fail(u"блокировки файла", path_);
  const auto unlock = ScopeGuard([&] { flock(file, LOCK_UN); });
  struct stat status;
  if (fstat(file, &status) != 0) Fail(u"чтения свойств файла", path_);
  off_t whole = status.st_size;
  if (record_size_ > 0) {
    whole -= whole % record_size_;
  } else if (whole > 0) {
    whole = EndOfLastRecord(file, whole, record_end_, path_);
  }
  if (whole != status.st_size && Uninterrupted([&] { return ftruncate(file, whole); }) != 0) {
    Fail(u"усечения файла", path_);
  }
  try {
    WriteAll(file, lines, path_);
    if (durability == Durability::kSynced) Flush(file, path_);
  } catch (const SystemError&) {
    if (Uninterrupted([&] { return ftruncate(file, whole); }) == 0) fdatasync(file);
    throw;
  }
}

void TruncateFile(QStringView path, int64_t size) {
  const Descriptor file(OpenToWrite(path, O_WRONLY));
  if (Uninterrupted([&] { return ftruncate(file, size); }) != 0) Fail(u"усечения файла", path);
  Flush(file, path);
}

void MakeFolders(QStringView path) {
  while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
  if (path.isEmpty() || HeldFolder::TryOpen(path)) return;
  MakeFolders(FolderOf(path));
  // Made beneath its parent, held: a folder above that another account swaps for a link meanwhile
  // never has one made in a folder of ours.
  const Place place = PlaceOf(path, u"создания папки");
  if (mkdirat(place.Folder(), place.name.constData(), 0777) == 0) return place.FlushEntry();
  const int code = errno;
  if (!HeldFolder::TryOpen(path)) Fail(u"создания папки", path, code);
}

void CopyFolderPrivately(QStringView from, QStringView to) {
  if (mkdir(SystemPath(to).constData(), 0700) != 0) Fail(u"создания папки", to);
  QDir source(NativePath(from));
  const QStringList names =
      source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& name : names) {
    const QString path = source.filePath(name);
    const QString target = JoinPath(to, name);
    struct stat status;
    if (lstat(SystemPath(path).constData(), &status) != 0) Fail(u"чтения файла", path);
    if (S_ISDIR(status.st_mode)) {
      CopyFolderPrivately(path, target);
    } else if (S_ISLNK(status.st_mode)) {
      QByteArray points(PATH_MAX, '\0');
      const ssize_t size = readlink(SystemPath(path).constData(), points.data(), points.size());
      if (size < 0) Fail(u"чтения ссылки", path);
      points.truncate(size);
      if (symlink(points.constData(), SystemPath(target).constData()) != 0) Fail(u"создания ссылки", target);
    } else {
      // Never through a link, and a pipe is not waited on: what is open must be a file.
      const Descriptor input(TryOpen(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
      if (input < 0) Fail(u"открытия файла", path);
      if (fstat(input, &status) != 0) Fail(u"чтения файла", path);
      if (!S_ISREG(status.st_mode)) Fail(u"чтения файла", path, EINVAL);
      const Descriptor output(Uninterrupted([&] {
        return open(SystemPath(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    status.st_mode & 0700);
      }));
      if (output < 0) Fail(u"создания файла", target);
      char buffer[65536];
      while (const ssize_t count = Uninterrupted([&] { return read(input, buffer, sizeof buffer); })) {
        if (count < 0) Fail(u"чтения файла", path);
        WriteAll(output, QByteArrayView(buffer, count), target);
      }
    }
  }
}

std::optional<QString> FolderOthersCanChange(QStringView folder) {
  char resolved[PATH_MAX];
  if (!realpath(SystemPath(folder).constData(), resolved)) return folder.toString();
  const uid_t self = getuid();
  for (QString path = QString::fromUtf8(&resolved[0]);; path = FolderOf(path)) {
    struct stat status;
    if (stat(SystemPath(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) return path;
    if (status.st_uid != self && status.st_uid != 0) return path;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) return path;
    if (path == u"/" || path.isEmpty() || FolderOf(path) == path) return std::nullopt;
  }
}

bool RemoveFile(QStringView path, Durability durability) {
  std::optional<Place> place;
  try {
    place = PlaceOf(path, u"удаления файла");
  } catch (const SystemError& error) {
    if (IsMissing(error.Code())) return false;
    throw;
  }
  if (unlinkat(place->Folder(), place->name.constData(), 0) != 0) {
    if (IsMissing(errno)) return false;
    Fail(u"удаления файла", path);
  }
  if (durability == Durability::kSynced) place->FlushEntry();
  return true;
}

void RenameFile(QStringView from, QStringView to, Durability durability) {
  const Place source = PlaceOf(from, u"переименования файла");
  const Place target = PlaceOf(to, u"переименования файла в");
  if (renameat(source.Folder(), source.name.constData(), target.Folder(), target.name.constData()) != 0)
    Fail(u"переименования файла в", to);
  if (durability == Durability::kCached) return;
  target.FlushEntry();
  struct stat a, b;
  if (fstat(source.Folder(), &a) != 0 || fstat(target.Folder(), &b) != 0 || a.st_dev != b.st_dev ||
      a.st_ino != b.st_ino)
    source.FlushEntry();
}

void SyncFile(QStringView path) {
  const Place place = FollowedPlace(path, u"открытия файла");
  int opened = TryOpenAt(place, O_RDONLY, ModeFor(FileAccess::kShared));
  // A folder is synced as well: its entries' names are what a loss of power could take.
  if (opened < 0 && errno == EISDIR)
    opened = Beneath(place.Folder(), place.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) Fail(u"открытия файла", place.shown);
  const Descriptor file(opened);
  Flush(file, path);
  place.FlushEntry();
}

namespace {

// What lies at the place that `path` leads to, looked at beneath its folder; nothing when there is
// nothing, or it is reached only through a link that another account could have put there. A walk
// that fails otherwise (a read error of a folder on the way, no descriptor left) looks at the path as
// it did before, but never for root: the path would follow a link that another account put on the way,
// and tell root's file there for the file named.
std::optional<struct stat> StatusBeneath(QStringView path) {
  try {
    const auto status = FollowedPlace(path, u"чтения свойств файла").Look();
    if (status && S_ISLNK(status->st_mode)) return std::nullopt;
    return status;
  } catch (const SystemError& error) {
    if (IsMissing(error.Code()) || error.Code() == ELOOP || error.Code() == EACCES) return std::nullopt;
    // Looked at again through no link at all, so that a walk that failed by chance (a read error)
    // still tells a file that is there; where that cannot be done either, root takes nothing from
    // the path, which would follow a link that another account put on the way.
    open_how how{};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const QByteArray native = SystemPath(NativePath(path));
    const int look = static_cast<int>(
        Uninterrupted([&] { return syscall(SYS_openat2, AT_FDCWD, native.constData(), &how, sizeof how); }));
    if (look >= 0) {
      const Descriptor held(look);
      struct stat status;
      if (fstat(held, &status) == 0) return status;
    } else if (IsMissing(errno) || errno == ELOOP) {
      return std::nullopt;
    }
    if (RunningAsRoot()) return std::nullopt;
    return Status(path);
  }
}

}  // namespace

bool FileExists(QStringView path) {
  const auto status = StatusBeneath(path);
  return status && !S_ISDIR(status->st_mode);
}

bool FolderExists(QStringView path) {
  const auto status = Status(path);
  return status && S_ISDIR(status->st_mode);
}

int64_t FileSize(QStringView path) {
  const auto status = StatusBeneath(path);
  if (!status) Fail(u"чтения свойств файла", path);
  return status->st_size;
}

bool RunningAsRoot() { return geteuid() == 0; }

Ownership OwnershipOf(QStringView path) {
  struct stat status;
  if (lstat(SystemPath(path).constData(), &status) != 0) Fail(u"чтения свойств файла", path);
  return {.account = status.st_uid, .group = status.st_gid};
}

void GiveTo(QStringView path, Ownership owner) {
  // Opened without waiting on a pipe or taking a terminal: only a file or a folder is given away.
  const Descriptor file(TryOpen(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat status;
  if (file < 0 || fstat(file, &status) != 0) Fail(u"смены владельца файла", path);
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) Fail(u"смены владельца файла", path, EINVAL);
  if (fchown(file, owner.account, owner.group) != 0) Fail(u"смены владельца файла", path);
  if ((status.st_mode & (S_ISUID | S_ISGID)) != 0 && fchmod(file, status.st_mode & 07777) != 0)
    Fail(u"смены владельца файла", path);
}

Ownership CopyFileTellingOwner(QStringView from, QStringView to) {
  const Descriptor source(TryOpen(from, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  struct stat status;
  if (source < 0 || fstat(source, &status) != 0) Fail(u"чтения файла", from);
  if (!S_ISREG(status.st_mode)) Fail(u"чтения файла", from, EINVAL);
  // Read by its descriptor's name, the copy is of the file looked at, whatever lies at `from` now.
  QFile original(u"/proc/self/fd/"_s + QString::number(static_cast<int>(source)));
  if (!original.copy(NativePath(to))) {
    throw Error(u"Ошибка копирования файла \"%1\" в \"%2\": %3"_s.arg(from, to, original.errorString()));
  }
  return {.account = status.st_uid, .group = status.st_gid};
}

std::optional<FileVersion> VersionOfFile(QStringView path) {
  const auto status = Status(path);
  if (!status) return std::nullopt;
  const auto nanoseconds = [](const timespec& time) {
    return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
  };
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Every change of the content sets the time of modification. A file system that keeps it to the
  // nanosecond takes it from the kernel's coarse clock, which moves at least every 10 ms; one that
  // keeps whole seconds (a time with no nanoseconds) may be as coarse as two.
  const int64_t settled_after = status->st_mtim.tv_nsec != 0 ? 50'000'000 : 2'000'000'000;
  return FileVersion{.device = static_cast<int64_t>(status->st_dev),
                     .inode = static_cast<int64_t>(status->st_ino),
                     .size = status->st_size,
                     .modified_ns = nanoseconds(status->st_mtim),
                     .changed_ns = nanoseconds(status->st_ctim),
                     .settled = nanoseconds(now) - nanoseconds(status->st_mtim) >= settled_after};
}

std::unique_ptr<HeldFolder> HoldFolderOfFile(QStringView path, QString& name) {
  Place place = FollowedPlace(path, u"открытия файла");
  name = QString::fromUtf8(place.name);
  return std::make_unique<HeldFolder>(std::move(place.folder));
}

CheckedFile::CheckedFile(int folder, QStringView name, bool create, uint32_t mode) : descriptor_(-1) {
  const QByteArray bytes = SystemPath(name);
  for (int tries = 0; tries < 16 && descriptor_ < 0; ++tries) {
    Descriptor look(Beneath(folder, bytes, O_PATH | O_NOFOLLOW));
    if (look < 0 && errno == ENOENT && create) {
      const int made = Beneath(folder, bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
      if (made < 0 && errno == EEXIST) continue;
      if (made < 0) Fail(u"создания файла", name);
      close(made);
      continue;
    }
    if (look < 0) Fail(u"открытия файла", name);
    struct stat status;
    if (fstat(look, &status) != 0) Fail(u"чтения свойств файла", name);
    if (!S_ISREG(status.st_mode)) Fail(u"открытия файла", name, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    descriptor_ = Uninterrupted([&] { return fcntl(look, F_DUPFD_CLOEXEC, 0); });
    if (descriptor_ < 0) Fail(u"открытия файла", name);
  }
  if (descriptor_ < 0) Fail(u"открытия файла", name, EAGAIN);
}

CheckedFile::~CheckedFile() { close(descriptor_); }

bool CheckedFile::Is(int descriptor) const {
  struct stat held, other;
  // Its own descriptor, or any other that only names the file, is not a file opened.
  if (descriptor < 0 || descriptor == descriptor_) return false;
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || (flags & O_PATH) != 0) return false;
  return fstat(descriptor_, &held) == 0 && fstat(descriptor, &other) == 0 && S_ISREG(other.st_mode) &&
         held.st_dev == other.st_dev && held.st_ino == other.st_ino;
}

std::optional<QString> NoteOnOthersFolder(QStringView folder) {
  if (!RunningAsRoot() || folder.isEmpty()) return std::nullopt;
  static std::mutex mutex;
  static std::set<QString> told;
  const QString native = NativePath(folder);
  {
    const std::lock_guard lock(mutex);
    if (told.contains(native)) return std::nullopt;
  }
  // Of the folder, or of the nearest one above it that is there yet.
  QString there = native;
  while (!FolderExists(there) && FolderOf(there) != there && !FolderOf(there).isEmpty())
    there = FolderOf(there);
  // A folder held by another's folder may be swapped there as a whole.
  std::optional<QString> others = FolderOthersCanChange(there);
  if (!others && !FolderOf(there).isEmpty() && FolderOf(there) != there)
    others = FolderOthersCanChange(FolderOf(there));
  if (!others) return std::nullopt;
  const std::lock_guard lock(mutex);
  if (!told.insert(native).second) return std::nullopt;
  return u"Папка \"%1\" может быть изменена другой учётной записью (\"%2\"), а программа работает от имени root: "
         u"её файлы открываются только внутри самой папки, ссылки других учётных записей не используются"_s
             .arg(native, *others);
}

AppendFile::AppendFile(QStringView path, FileAccess access)
    : path_(NativePath(path)), descriptor_(OpenToWrite(path, O_WRONLY | O_CREAT | O_APPEND, access)) {}

AppendFile::~AppendFile() { close(descriptor_); }

void AppendFile::Write(QByteArrayView bytes) { WriteAll(descriptor_, bytes, path_); }

void AppendFile::Sync() { Flush(descriptor_, path_); }

int64_t AppendFile::Size() const {
  struct stat status;
  if (fstat(descriptor_, &status) != 0) Fail(u"чтения свойств файла", path_);
  return status.st_size;
}

namespace {

// A lease's break is told by a signal, SIGIO unless told otherwise, which would end a process that
// does not handle it. The reader asks the lease's state itself, so the break is told by a signal that
// a process ignores unless it asks for it: it interrupts nothing and changes nobody's handling.
constexpr int kLeaseBreakSignal = SIGURG;

[[noreturn]] void FailInUse(QStringView path, QStringView when = {}) {
  throw SystemError(u"Файл \"%1\" открыт другой программой%2"_s.arg(path, when), EBUSY);
}

// Taken on an open descriptor of a regular file: the write lease is the only one refused while the
// file is open anywhere else, for reading too, and broken by any open.
void TakeWriteLease(int descriptor, QStringView path, QStringView what) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) Fail(u"чтения свойств файла", path);
  if (!S_ISREG(status.st_mode)) Fail(what, path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  if (fcntl(descriptor, F_SETSIG, kLeaseBreakSignal) != 0 || fcntl(descriptor, F_SETLEASE, F_WRLCK) != 0) {
    if (errno == EAGAIN) FailInUse(path);
    Fail(u"%1 без совместного доступа"_s.arg(what), path);
  }
}

// Opened without blocking, so that a lease held by another refuses at once rather than wait for it.
int OpenUnshared(QStringView path, int flags, QStringView what) {
  const int descriptor = TryOpen(path, flags | O_NONBLOCK);
  if (descriptor < 0) {
    if (errno == EWOULDBLOCK) FailInUse(NativePath(path));
    Fail(what, NativePath(path));
  }
  return descriptor;
}

}  // namespace

UnsharedFile::UnsharedFile(QStringView path, Use use)
    : path_(NativePath(path)),
      descriptor_(use == Use::kRead
                      ? OpenUnshared(path, O_RDONLY | O_NOFOLLOW, u"открытия файла")
                      : OpenUnshared(path, O_WRONLY | O_CREAT | O_NOFOLLOW, u"создания файла")) {
  ScopeGuard close_on_failure([&] { close(descriptor_); });
  TakeWriteLease(descriptor_, path_, use == Use::kRead ? u"открытия файла" : u"создания файла");
  if (use == Use::kWrite) {
    // Emptied only now that nobody else has it open: a program that held it keeps its bytes.
    if (Uninterrupted([&] { return ftruncate(descriptor_, 0); }) != 0) Fail(u"записи файла", path_);
  }
  // Taken again under the lease: the file may have changed between the first look and the lease.
  struct stat status;
  if (fstat(descriptor_, &status) != 0) Fail(u"чтения свойств файла", path_);
  size_ = status.st_size;
  close_on_failure.Dismiss();
}

UnsharedFile::~UnsharedFile() { close(descriptor_); }

void UnsharedFile::RequireHeld(QStringView when) const {
  if (fcntl(descriptor_, F_GETLEASE) != F_WRLCK) FailInUse(path_, when);
}

QByteArray UnsharedFile::Read(qsizetype most) {
  QByteArray bytes(most, Qt::Uninitialized);
  qsizetype count = 0;
  while (count < most) {
    const ssize_t got = Uninterrupted([&] { return read(descriptor_, bytes.data() + count, most - count); });
    if (got < 0) Fail(u"чтения файла", path_);
    if (got == 0) break;
    count += got;
  }
  bytes.truncate(count);
  RequireHeld(u" во время чтения");
  return bytes;
}

void UnsharedFile::Seek(int64_t place) {
  if (lseek(descriptor_, static_cast<off_t>(place), SEEK_SET) < 0) Fail(u"чтения файла", path_);
}

void UnsharedFile::Write(QByteArrayView bytes) {
  WriteAll(descriptor_, bytes, path_);
  size_ = std::max<int64_t>(size_, lseek(descriptor_, 0, SEEK_CUR));
  RequireHeld(u" во время записи");
}

void UnsharedFile::SetModified(int64_t utc_ms) {
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                    {.tv_sec = static_cast<time_t>(utc_ms / 1000),
                                     .tv_nsec = static_cast<long>((utc_ms % 1000) * 1'000'000)}};
  if (futimens(descriptor_, times) != 0) Fail(u"записи свойств файла", path_);
}

// The lease keeps anyone from opening the file between the look and the removal.
bool RemoveUnsharedFile(QStringView path) {
  struct stat status;
  if (lstat(SystemPath(path).constData(), &status) != 0) {
    if (IsMissing(errno)) return false;
    Fail(u"удаления файла", path);
  }
  if (!S_ISREG(status.st_mode)) return RemoveFile(path);
  const Descriptor file(OpenUnshared(path, O_RDONLY | O_NOFOLLOW, u"удаления файла"));
  TakeWriteLease(file, NativePath(path), u"удаления файла");
  return RemoveFile(path);
}

// The lease is kept over the rename and asked after it: an opener that found the file under its
// old name before the rename waits for the lease, and gets the file back under that name.
bool MoveUnsharedFile(QStringView from, QStringView to) {
  struct stat status;
  if (lstat(SystemPath(from).constData(), &status) != 0) {
    if (IsMissing(errno)) return false;
    Fail(u"переименования файла", from);
  }
  if (!S_ISREG(status.st_mode)) {
    RenameFile(from, to);
    return true;
  }
  const Descriptor file(OpenUnshared(from, O_RDONLY | O_NOFOLLOW, u"переименования файла"));
  TakeWriteLease(file, NativePath(from), u"переименования файла");
  RenameFile(from, to);
  if (fcntl(file, F_GETLEASE) != F_WRLCK) {
    RenameFile(to, from);
    FailInUse(NativePath(from));
  }
  return true;
}

void CheckUnsharedFile(QStringView path) {
  struct stat status;
  if (lstat(SystemPath(path).constData(), &status) != 0) {
    if (IsMissing(errno)) return;
    Fail(u"чтения свойств файла", path);
  }
  if (!S_ISREG(status.st_mode)) return;
  const Descriptor file(OpenUnshared(path, O_RDONLY | O_NOFOLLOW, u"открытия файла"));
  TakeWriteLease(file, NativePath(path), u"открытия файла");
}

// Made through a link at the name only as ReplaceFile writes one: the locks of a folder that others
// may write (the run markers of the database folder) must not make a file where another's link points.
FileLock::FileLock(QStringView path)
    : path_(NativePath(path)), descriptor_(OpenToWrite(path, O_RDONLY | O_CREAT)) {}

// Closing alone would leave the lock with a child process that has not reached its exec yet.
FileLock::~FileLock() {
  Unlock();
  close(descriptor_);
}

namespace {

// The kernel orders two holders of a lock in one process, but only a mutex shows that order to
// the memory model: whoever takes a lock passes this mutex after whoever gave it up last.
std::mutex& Handoff() {
  static std::mutex handoff;
  return handoff;
}

void TakeOver() { const std::lock_guard guard(Handoff()); }

}  // namespace

// A lock taken on a file that its holder removed before giving it up is no lock: the next taker
// makes the file afresh. So a taker that finds its file gone takes the lock again on the new one.
bool FileLock::Took() {
  struct stat held;
  const std::optional<struct stat> named = Status(path_);
  if (fstat(descriptor_, &held) == 0 && named && named->st_dev == held.st_dev &&
      named->st_ino == held.st_ino) {
    TakeOver();
    return true;
  }
  flock(descriptor_, LOCK_UN);
  close(descriptor_);
  descriptor_ = OpenToWrite(path_, O_RDONLY | O_CREAT);
  return false;
}

void FileLock::Lock() {
  do {
    if (Uninterrupted([&] { return flock(descriptor_, LOCK_EX); }) != 0) Fail(u"блокировки файла", path_);
  } while (!Took());
}

bool FileLock::TryLockNow() {
  while (flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
    if (Took()) return true;
  }
  if (errno == EWOULDBLOCK) return false;
  Fail(u"блокировки файла", path_);
}

void FileLock::UnlockAndRemove() {
  unlink(SystemPath(path_).constData());
  Unlock();
}

void FileLock::Unlock() {
  const std::lock_guard guard(Handoff());
  flock(descriptor_, LOCK_UN);
}

}  // namespace tillon
