#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/file_calls.h"
#include "platform/storage/files.h"
#include "platform/storage/made_for_owner.h"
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

bool NoOtherCanChange(QStringView absolute) {
  if (!absolute.startsWith(u'/') || absolute.contains(u'\0')) return false;
  const uid_t self = geteuid();
  const auto ours = [self](const struct stat& status) {
    return S_ISDIR(status.st_mode) && (status.st_uid == self || status.st_uid == 0);
  };
  struct stat above;
  if (lstat("/", &above) != 0 || !ours(above)) return false;
  QByteArray path;
  for (const QStringView level : absolute.split(u'/', Qt::SkipEmptyParts)) {
    if (level == u"." || level == u"..") return false;
    if ((above.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (above.st_mode & S_ISVTX) == 0) return false;
    path += '/' + level.toUtf8();
    struct stat status;
    if (lstat(path.constData(), &status) != 0 || !ours(status)) return false;
    above = status;
  }
  return true;
}

namespace {

// The folders that named paths led to lately, each held once and used again for as long as its path
// still leads to the very folder held: a look at the path, and nothing opened. A path that leads
// elsewhere now, or nowhere, is resolved anew, so that a folder swapped for a link, moved away or
// made again is never taken for the one held. The look may pass a link that another account put on
// the way, but what it tells is only whether the path and the held folder are one: nothing is opened
// or done through it. A folder unused for a while is let go at the next call, so that one that is
// removed is not kept from its end, nor its file system from being unmounted, for longer.
class KeptFolders {
 public:
  static KeptFolders& Instance() {
    static KeptFolders* const kept = new KeptFolders;  // used until the last thread ends
    return *kept;
  }

  // The folder held for `path` (an absolute one), held again, when the path leads to it still.
  std::optional<HeldFolder> Find(const QString& path) {
    std::optional<HeldFolder> again;
    struct stat held;
    {
      const std::lock_guard lock(mutex_);
      LetGoOfUnused();
      const auto kept =
          std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == path; });
      if (kept == kept_.end()) return std::nullopt;
      again = kept->folder.Again();
      held = kept->status;
      kept->used = Ticks();
    }
    StepOfHeldFolders("open", path);
    struct stat named;
    if (stat(SystemPath(path).constData(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      return again;
    Forget(path);
    return std::nullopt;
  }

  void Keep(const QString& path, const HeldFolder& folder) {
    struct stat status;
    if (fstat(folder.Descriptor(), &status) != 0) return;
    Kept kept{.path = path, .folder = folder.Again(), .status = status, .used = Ticks()};
    const std::lock_guard lock(mutex_);
    LetGoOfUnused();
    std::erase_if(kept_, [&](const Kept& k) { return k.path == path; });
    if (kept_.size() == kMost) kept_.pop_back();
    kept_.push_front(std::move(kept));
  }

  void Forget(const QString& path) {
    const std::lock_guard lock(mutex_);
    std::erase_if(kept_, [&](const Kept& k) { return k.path == path; });
  }

 private:
  static constexpr size_t kMost = 16;
  static constexpr Milliseconds kUnused = 10s;  // on the process's clock
  struct Kept {
    QString path;
    HeldFolder folder;
    struct stat status;
    Milliseconds used;
  };

  void LetGoOfUnused() {
    const Milliseconds now = Ticks();
    std::erase_if(kept_, [&](const Kept& k) { return now - k.used > kUnused; });
  }

  std::mutex mutex_;
  std::deque<Kept> kept_;  // the one used last first
};

}  // namespace

std::optional<HeldFolder> HeldFolderAt(QStringView path) {
  QString folder = NativePath(path);
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  if (!IsAbsolutePath(folder)) return HeldFolder::TryOpen(folder);
  if (std::optional<HeldFolder> kept = KeptFolders::Instance().Find(folder)) return kept;
  std::optional<HeldFolder> held = HeldFolder::TryOpen(folder);
  // Only a folder on whose path no other account may change anything is kept: its path is looked
  // at again to use it, and a path through another account's folder is never named whole.
  if (held && NoOtherCanChange(folder)) KeptFolders::Instance().Keep(folder, *held);
  return held;
}

Place PlaceOf(QStringView path, QStringView what) {
  const QString native = NativePath(path);
  const QString name = FileNameOf(native);
  // An empty path names no file, as a path with a NUL in it names none.
  if (native.isEmpty() || native.contains(u'\0')) Fail(what, native, ENOENT);
  if (name.isEmpty() || name == u"." || name == u"..") Fail(what, native, EISDIR);
  const QString folder = FolderOf(native);
  std::optional<HeldFolder> held = HeldFolderAt(folder.isEmpty() ? u"."_s : folder);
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

namespace {

// Whether nobody but this account and root may add, rename or remove the folder's entries: then
// what stands at a name is what they put there, and stays what was looked at until they change it.
bool OnlyOurs(int folder) {
  struct stat status;
  if (fstat(folder, &status) != 0) return false;
  return (status.st_uid == geteuid() || status.st_uid == 0) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// As TryOpenAt, in a folder that OnlyOurs: the entry is looked at by its name, and opened once,
// beneath the folder, as the very file looked at.
int TryOpenInOwnFolder(int folder, const QByteArray& name, int flags, mode_t mode) {
  for (int tries = 0; tries < 16; ++tries) {
    struct stat status;
    if (fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || (flags & O_CREAT) == 0) return -1;
      const int made = Beneath(folder, name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
      if (made >= 0 || errno != EEXIST) return made;
      continue;  // made by another meanwhile: looked at again
    }
    if (!S_ISREG(status.st_mode)) {
      errno = S_ISDIR(status.st_mode) ? EISDIR : S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
      return -1;
    }
    if ((flags & O_CREAT) && (flags & O_EXCL)) {
      errno = EEXIST;
      return -1;
    }
    const int file =
        Beneath(folder, name, (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (file < 0) {
      if (errno == ENOENT || errno == ELOOP || errno == ENXIO) continue;  // changed meanwhile
      return -1;
    }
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

}  // namespace

int TryOpenAt(const Place& place, int flags, mode_t mode) {
  const int folder = place.Folder();
  if (OnlyOurs(folder)) return TryOpenInOwnFolder(folder, place.name, flags, mode);
  for (int tries = 0; tries < 16; ++tries) {
    const Descriptor look(Beneath(folder, place.name, O_PATH | O_NOFOLLOW));
    if (look < 0) {
      if (errno != ENOENT || (flags & O_CREAT) == 0) return -1;
      const int made = Beneath(folder, place.name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
      if (made >= 0) {
        try {
          SettleMade(folder, made, place.shown);
        } catch (const SystemError& error) {
          close(made);
          errno = error.Code();
          return -1;
        }
      }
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

HeldFolder HeldFolder::Again() const {
  if (!IsOpen()) Fail(u"открытия папки", path_, EBADF);
  const int again = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  if (again < 0) Fail(u"открытия папки", path_);
  return HeldFolder(again, path_, owner_);
}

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
