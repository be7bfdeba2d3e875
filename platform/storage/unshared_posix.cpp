#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/file_calls.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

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

}  // namespace tillon
