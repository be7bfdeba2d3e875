#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <mutex>
#include <set>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/beneath.h"
#include "platform/storage/file_calls.h"
#include "platform/storage/files.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/paths.h"
#include "platform/storage/resolution.h"

namespace tillon {

using namespace file_calls;

bool FileExists(QStringView path) {
  const auto status = StatusBeneath(path);
  return status && !S_ISDIR(status->st_mode);
}

bool FolderExists(QStringView path) {
  QString native = NativePath(path);
  while (native.size() > 1 && native.endsWith(u'/')) native.chop(1);
  if (native.isEmpty() || native.contains(u'\0')) return false;
  const QString name = FileNameOf(native);
  if (name.isEmpty() || name == u"." || name == u"..") {
    try {
      return HeldFolder::TryOpen(native).has_value();
    } catch (const SystemError&) {
      return false;
    }
  }
  // Through the links at its name only as the door follows them: another account's link to a
  // folder of root's is no folder of the path's.
  const auto status = StatusBeneath(native);
  return status && S_ISDIR(status->st_mode);
}

int64_t FileSize(QStringView path) {
  const auto status = StatusBeneath(path);
  if (!status) Fail(u"чтения свойств файла", path);
  return status->st_size;
}

bool RunningAsRoot() { return geteuid() == 0; }

Ownership ThisAccount() { return {.account = geteuid(), .group = getegid()}; }

OwnerOnlyMaking::OwnerOnlyMaking() : before_(umask(077)) {}

OwnerOnlyMaking::~OwnerOnlyMaking() { umask(static_cast<mode_t>(before_)); }

namespace {

// The path without its final separators; `folder` is set when it names a folder by itself ("/",
// ".", ".."), which has no name in a folder above to be looked at by.
QString EntryPath(QStringView path, bool& folder) {
  QString native = NativePath(path);
  while (native.size() > 1 && native.endsWith(u'/')) native.chop(1);
  const QString name = FileNameOf(native);
  folder = !native.isEmpty() && (name.isEmpty() || name == u"." || name == u"..");
  return native;
}

}  // namespace

Ownership OwnershipOf(QStringView path) {
  bool folder = false;
  const QString entry = EntryPath(path, folder);
  if (folder) return HeldFolder::Open(entry).Self().owner;
  // Looked at beneath its folder: a link on the way that another account put there tells nothing.
  const auto status = PlaceOf(entry, u"чтения свойств файла").Look();
  if (!status) Fail(u"чтения свойств файла", path, ENOENT);
  return {.account = status->st_uid, .group = status->st_gid};
}

void GiveTo(QStringView path, Ownership owner) {
  // Opened beneath its folder, never through a link, without waiting on a pipe or taking a
  // terminal: only a file or a folder is given away, and never one of root's that a folder swapped
  // for a link on the way would lead to.
  bool folder = false;
  const QString entry = EntryPath(path, folder);
  if (folder) return HeldFolder::Open(entry).GiveTo(owner);
  const Place place = PlaceOf(entry, u"смены владельца файла");
  int opened = TryOpenAt(place, O_RDONLY, 0);
  if (opened < 0 && errno == EISDIR)
    opened = Beneath(place.Folder(), place.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (opened < 0) Fail(u"смены владельца файла", path);
  const Descriptor file(opened);
  struct stat status;
  if (fstat(file, &status) != 0) Fail(u"смены владельца файла", path);
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) Fail(u"смены владельца файла", path, EINVAL);
  if (fchown(file, owner.account, owner.group) != 0) Fail(u"смены владельца файла", path);
  if ((status.st_mode & (S_ISUID | S_ISGID)) != 0 && fchmod(file, status.st_mode & 07777) != 0)
    Fail(u"смены владельца файла", path);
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

CheckedFile::CheckedFile(int folder, QStringView name, bool create, uint32_t mode) : descriptor_(-1) {
  const QByteArray bytes = SystemPath(name);
  for (int tries = 0; tries < 16 && descriptor_ < 0; ++tries) {
    Descriptor look(Beneath(folder, bytes, O_PATH | O_NOFOLLOW));
    if (look < 0 && errno == ENOENT && create) {
      const int made = Beneath(folder, bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
      if (made < 0 && errno == EEXIST) continue;
      if (made < 0) Fail(u"создания файла", name);
      const Descriptor closing(made);
      SettleMade(folder, made, name);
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

void MakeFolders(QStringView path) {
  while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
  if (path.isEmpty() || HeldFolderAt(path)) return;
  MakeFolders(FolderOf(path));
  // Made beneath its parent, held: a folder above that another account swaps for a link meanwhile
  // never has one made in a folder of ours.
  const Place place = PlaceOf(path, u"создания папки");
  if (mkdirat(place.Folder(), place.name.constData(), 0777) == 0) {
    place.FlushEntry();
    if (MakesForAnother(place.Folder())) {
      // Settled only while it is the empty folder made: the owner may have put another at the name.
      const HeldFolder made = place.folder.Folder(QString::fromUtf8(place.name));
      if (made.List().empty()) SettleMade(place.folder, made);
    }
    return;
  }
  const int code = errno;
  if (!HeldFolder::TryOpen(path)) Fail(u"создания папки", path, code);
}

std::optional<QString> FolderOthersCanChange(QStringView folder) {
  // A folder reached only through a link that another account could have put on the way is that
  // account's to change: it may swap the link.
  try {
    (void)HeldFolderAt(folder);
  } catch (const SystemError& error) {
    if (error.Code() == ELOOP) return NativePath(folder);
  }
  const uid_t self = getuid();
  const auto others_may_change = [&](const struct stat& status) {
    if (status.st_uid != self && status.st_uid != 0) return true;
    if (S_ISLNK(status.st_mode)) return false;
    return !S_ISDIR(status.st_mode) ||
           ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0);
  };
  // The way as named first: a link on it that another account owns, or that lies in a folder such an
  // account may change, may be turned to lead elsewhere at any time, whatever it leads to now.
  const QString named = AbsolutePath(folder);
  for (qsizetype end = 0; !named.isEmpty();) {
    const QString path = end == 0 ? u"/"_s : named.first(end);
    struct stat status;
    if (lstat(SystemPath(path).constData(), &status) != 0 || others_may_change(status)) return path;
    if (end == named.size()) break;
    end = named.indexOf(u'/', end + 1);
    if (end < 0) end = named.size();
  }
  char resolved[PATH_MAX];
  if (!realpath(SystemPath(folder).constData(), resolved)) return folder.toString();
  for (QString path = QString::fromUtf8(&resolved[0]);; path = FolderOf(path)) {
    struct stat status;
    if (stat(SystemPath(path).constData(), &status) != 0 || others_may_change(status)) return path;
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
  // Removed beneath its folder, and only while its name still holds the file locked: a folder on
  // the way swapped for a link never has another file of that name removed.
  try {
    const Place place = PlaceOf(path_, u"удаления файла");
    struct stat held;
    const std::optional<struct stat> named = place.Look();
    if (fstat(descriptor_, &held) == 0 && named && named->st_dev == held.st_dev &&
        named->st_ino == held.st_ino)
      unlinkat(place.Folder(), place.name.constData(), 0);
  } catch (const SystemError&) {
    // Gone already, or no longer reached: nothing of it to remove.
  }
  Unlock();
}

void FileLock::Unlock() {
  const std::lock_guard guard(Handoff());
  flock(descriptor_, LOCK_UN);
}

}  // namespace tillon
