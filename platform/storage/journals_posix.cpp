#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/file_calls.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/resolution.h"

namespace tillon {

using namespace file_calls;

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

uint32_t AppendFile::Permissions() const {
  struct stat status;
  if (fstat(descriptor_, &status) != 0) Fail(u"чтения свойств файла", path_);
  return status.st_mode & 0777;
}

void AppendToFile(QStringView path, QByteArrayView bytes, Durability durability) {
  const Place place = FollowedPlace(path, u"открытия файла");
  const Descriptor file(OpenAt(place, O_WRONLY | O_CREAT | O_APPEND, FileAccess::kShared));
  struct stat status;
  if (fstat(file, &status) != 0) Fail(u"чтения свойств файла", place.shown);
  const off_t start = status.st_size;
  qsizetype written = 0;
  try {
    WriteAll(file, bytes, place.shown, &written);
    if (durability == Durability::kSynced) Flush(file, place.shown);
  } catch (const SystemError&) {
    // Each write of an append ends where the file then ended. What this one wrote is cut off only
    // where it is all that came after `start` and nothing came after it: no other appender's bytes
    // are taken with it. The appenders of a file take no turns, as a caller may hold a lock on the
    // very file that it appends to.
    const off_t end = lseek(file, 0, SEEK_CUR);
    if (written > 0 && end - start == written && fstat(file, &status) == 0 && status.st_size == end &&
        Uninterrupted([&] { return ftruncate(file, start); }) == 0)
      fdatasync(file);
    throw;
  }
  if (durability == Durability::kSynced && start == 0) place.FlushEntry();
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

}  // namespace tillon
