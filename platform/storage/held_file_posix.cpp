/*
 * Reads, writes and syncs one file through a descriptor that the object owns and closes. Reads and
 * writes share the descriptor's single position, which Seek moves, so ReadAll starts wherever the
 * last call stopped. HoldUnshared has to come before RequireUnshared, which only asks whether the
 * lease still stands. A negative descriptor means that nothing is held, which is how a moved-from
 * object is left.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/text.h"
#include "platform/storage/held_calls.h"
#include "platform/storage/paths.h"
#include "platform/storage/resolution.h"

namespace tillon {

using namespace held_calls;

HeldFile::HeldFile(int descriptor, QString path) : descriptor_(descriptor), path_(std::move(path)) {}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  // Without this check, assigning an object to itself would close the descriptor that it goes on
  // to keep.
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

HeldFile::~HeldFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

QByteArray HeldFile::Read(qsizetype most) {
  QByteArray bytes(most, Qt::Uninitialized);
  qsizetype count = 0;
  // One read may give less than was asked for, so the loop runs until `most` bytes or a read of 0.
  // A shorter result therefore means the end of the file, which ReadAll relies on.
  while (count < most) {
    const ssize_t got = Uninterrupted([&] { return read(descriptor_, bytes.data() + count, most - count); });
    if (got < 0) Fail(u"чтения файла", path_);
    if (got == 0) break;
    count += got;
  }
  bytes.truncate(count);
  return bytes;
}

QByteArray HeldFile::ReadAll(qsizetype most) {
  QByteArray all;
  for (;;) {
    const QByteArray part = Read(65536);
    // With `most` at 100000, a first part of 65536 leaves 34464, so a second part of 40000 fails,
    // while a file of exactly 100000 passes.
    if (part.size() > most - all.size()) Fail(u"чтения файла", path_, EFBIG);
    all += part;
    if (part.size() < 65536) return all;
  }
}

void HeldFile::Seek(int64_t place) {
  if (lseek(descriptor_, static_cast<off_t>(place), SEEK_SET) < 0) Fail(u"чтения файла", path_);
}

void HeldFile::HoldUnshared() {
  if (!S_ISREG(StatusOf(descriptor_, path_).st_mode))
    Fail(u"открытия без совместного доступа", path_, EINVAL);
  TakeWriteLease(descriptor_, path_);
}

void HeldFile::RequireUnshared(QStringView when) const {
  // The kernel stops reporting F_WRLCK once another open begins to break the lease. `when` follows
  // the message's last word directly, so it has to bring its own leading space.
  if (fcntl(descriptor_, F_GETLEASE) != F_WRLCK)
    throw SystemError(u"Файл \"%1\" открыт другой программой%2"_s.arg(path_, when), EBUSY);
}

void HeldFile::Write(QByteArrayView bytes) {
  while (!bytes.isEmpty()) {
    qsizetype fitting = bytes.size();
    if (const int64_t room = RoomOnTheDisk(path_); room != INT64_MAX) {
      const off_t at = lseek(descriptor_, 0, SEEK_CUR);
      const struct stat status = StatusOf(descriptor_, path_);
      // Only growth uses up room. With 100 bytes in the file, the position at 90, 30 bytes to
      // write and room for 5, growth is 20 and 15 bytes fit: 10 over old content and 5 new. The
      // next round measures again and fails with ENOSPC if nothing fits, leaving the first 15
      // written.
      const int64_t growth = std::max<int64_t>(0, at + bytes.size() - status.st_size);
      fitting = static_cast<qsizetype>(bytes.size() - std::max<int64_t>(0, growth - room));
    }
    if (fitting <= 0) Fail(u"записи файла", path_, ENOSPC);
    const ssize_t count = Uninterrupted([&] { return write(descriptor_, bytes.data(), fitting); });
    if (count < 0) Fail(u"записи файла", path_);
    bytes = bytes.sliced(count);
  }
}

void HeldFile::Resize(int64_t size) {
  if (Uninterrupted([&] { return ftruncate(descriptor_, static_cast<off_t>(size)); }) != 0)
    Fail(u"записи файла", path_);
}

void HeldFile::Sync() {
  Step("sync", path_);
  // EINVAL means that this kind of file cannot be synced at all, which is not taken as a failed
  // write.
  if (Uninterrupted([&] { return fdatasync(descriptor_); }) != 0 && errno != EINVAL)
    Fail(u"записи файла", path_);
}

void HeldFile::GiveTo(Ownership owner) {
  Step("give", path_);
  Chown(descriptor_, owner, path_);
}

void HeldFile::SetMode(uint32_t mode) {
  if (fchmod(descriptor_, mode & 07777) != 0) Fail(u"записи свойств файла", path_);
}

void HeldFile::SetModified(int64_t modified_ns) {
  // UTIME_OMIT leaves the access time alone. 1'500'000'000 becomes 1 second and 500'000'000
  // nanoseconds.
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                    {.tv_sec = static_cast<time_t>(modified_ns / 1'000'000'000),
                                     .tv_nsec = static_cast<long>(modified_ns % 1'000'000'000)}};
  if (futimens(descriptor_, times) != 0) Fail(u"записи свойств файла", path_);
}

HeldFolder::Entry HeldFile::Look() const { return EntryOf(FileNameOf(path_), StatusOf(descriptor_, path_)); }

}  // namespace tillon
