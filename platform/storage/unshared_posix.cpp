#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>

#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/file_calls.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/resolution.h"

namespace tillon {

using namespace file_calls;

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

// Opened beneath its folder, never through a link at its name or one on the way that another
// account could have put there, a regular file only, and without blocking, so that a lease held by
// another refuses at once rather than wait for it.
int OpenUnshared(const Place& place, int flags, QStringView what) {
  const int descriptor = TryOpenAt(place, flags | O_NONBLOCK, ModeFor(FileAccess::kShared));
  if (descriptor < 0) {
    if (errno == EWOULDBLOCK) FailInUse(place.shown);
    Fail(what, place.shown);
  }
  return descriptor;
}

int OpenUnshared(QStringView path, int flags, QStringView what) {
  return OpenUnshared(PlaceOf(path, what), flags, what);
}

// The place of the entry at `path` and what stands there, looked at without following a link;
// nothing when there is no such entry or no such folder.
std::optional<std::pair<Place, struct stat>> EntryAt(QStringView path, QStringView what) {
  std::optional<Place> place;
  try {
    place = PlaceOf(path, what);
  } catch (const SystemError& error) {
    if (IsMissing(error.Code())) return std::nullopt;
    throw;
  }
  struct stat status;
  if (fstatat(place->Folder(), place->name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (IsMissing(errno)) return std::nullopt;
    Fail(what, place->shown);
  }
  return std::pair(std::move(*place), status);
}

// Whether the open file is still the one at its place.
bool StillAt(const Place& place, int descriptor) {
  struct stat held;
  const std::optional<struct stat> named = place.Look();
  return fstat(descriptor, &held) == 0 && named && named->st_dev == held.st_dev &&
         named->st_ino == held.st_ino;
}

}  // namespace

UnsharedFile::UnsharedFile(QStringView path, Use use)
    : path_(NativePath(path)),
      descriptor_(use == Use::kRead ? OpenUnshared(path, O_RDONLY, u"открытия файла")
                                    : OpenUnshared(path, O_WRONLY | O_CREAT, u"создания файла")) {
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
  auto entry = EntryAt(path, u"удаления файла");
  if (!entry) return false;
  const Place& place = entry->first;
  if (!S_ISREG(entry->second.st_mode)) return RemoveFile(path);
  const Descriptor file(OpenUnshared(place, O_RDONLY, u"удаления файла"));
  TakeWriteLease(file, place.shown, u"удаления файла");
  if (!StillAt(place, file)) FailInUse(place.shown);  // another file put at its name meanwhile
  if (unlinkat(place.Folder(), place.name.constData(), 0) != 0) {
    if (IsMissing(errno)) return false;
    Fail(u"удаления файла", place.shown);
  }
  return true;
}

// The lease is kept over the rename and asked after it: an opener that found the file under its
// old name before the rename waits for the lease, and gets the file back under that name.
bool MoveUnsharedFile(QStringView from, QStringView to) {
  auto entry = EntryAt(from, u"переименования файла");
  if (!entry) return false;
  const Place& source = entry->first;
  if (!S_ISREG(entry->second.st_mode)) {
    RenameFile(from, to);
    return true;
  }
  const Descriptor file(OpenUnshared(source, O_RDONLY, u"переименования файла"));
  TakeWriteLease(file, source.shown, u"переименования файла");
  if (!StillAt(source, file)) FailInUse(source.shown);
  const Place target = PlaceOf(to, u"переименования файла в");
  if (renameat(source.Folder(), source.name.constData(), target.Folder(), target.name.constData()) != 0)
    Fail(u"переименования файла в", target.shown);
  target.FlushEntry();
  if (fcntl(file, F_GETLEASE) != F_WRLCK) {
    renameat(target.Folder(), target.name.constData(), source.Folder(), source.name.constData());
    FailInUse(source.shown);
  }
  source.FlushEntry();
  return true;
}

void CheckUnsharedFile(QStringView path) {
  auto entry = EntryAt(path, u"чтения свойств файла");
  if (!entry || !S_ISREG(entry->second.st_mode)) return;
  const Descriptor file(OpenUnshared(entry->first, O_RDONLY, u"открытия файла"));
  TakeWriteLease(file, entry->first.shown, u"открытия файла");
}

}  // namespace tillon
