#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <climits>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/file_calls.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/resolution.h"

namespace tillon {
namespace file_calls {

int Beneath(int folder, const QByteArray& name, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(
      Uninterrupted([&] { return syscall(SYS_openat2, folder, name.constData(), &how, sizeof how); }));
}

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

namespace {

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

}  // namespace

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

int OpenAt(const Place& place, int flags, FileAccess access, QStringView what) {
  const int file = TryOpenAt(place, flags, ModeFor(access));
  if (file < 0) Fail(what, place.shown);
  return file;
}

int OpenToWrite(QStringView path, int flags, FileAccess access) {
  return OpenAt(FollowedPlace(path, u"открытия файла"), flags, access);
}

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

}  // namespace file_calls

using namespace file_calls;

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

std::unique_ptr<HeldFolder> HoldFolderOfFile(QStringView path, QString& name) {
  Place place = FollowedPlace(path, u"открытия файла");
  name = QString::fromUtf8(place.name);
  return std::make_unique<HeldFolder>(std::move(place.folder));
}

}  // namespace tillon
