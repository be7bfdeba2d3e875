/*
 * Wraps the system calls on paths and descriptors: ReadAll, WriteAll and Flush repeat an
 * interrupted call and raise SystemError with the path when it fails. WriteAll asks Fitting before
 * each write, and Fitting asks RoomOnTheDisk, which measures the folder set by EmulateSmallDisk.
 * That setting is one for the process, guarded by its mutex; while no folder is set, room is
 * unlimited.
 */
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/file_calls.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace file_calls {

void Fail(QStringView what, QStringView path, int code) {
  throw SystemError(u"Ошибка %1 \"%2\""_s.arg(what, path), code);
}

QByteArray SystemPath(QStringView path) {
  return path.contains(u'\0') ? QByteArray() : NativePath(path).toUtf8();
}

// Returns a negative value instead of raising. The mode counts only when the flags create a file,
// and the umask then narrows it.
int TryOpen(QStringView path, int flags, FileAccess access) {
  const QByteArray name = SystemPath(path);
  const mode_t mode = access == FileAccess::kOwnerOnly ? 0600 : access == FileAccess::kProgram ? 0777 : 0666;
  return Uninterrupted([&] { return open(name.constData(), flags | O_CLOEXEC, mode); });
}

// Nothing on any failure, not only for a missing file; a link is followed.
std::optional<struct stat> Status(QStringView path) {
  struct stat status;
  if (stat(SystemPath(path).constData(), &status) != 0) return std::nullopt;
  return status;
}

// A file that holds more than `most` bytes is refused once the byte past the bound is read, so that

QByteArray ReadAll(int descriptor, QStringView path, qsizetype most) {
  QByteArray content;
  char buffer[16384];
  while (const ssize_t count = Uninterrupted([&] { return read(descriptor, buffer, sizeof buffer); })) {
    if (count < 0) Fail(u"чтения файла", path);
    // Subtracting cannot overflow, even at kNoBound. With a bound of 1048576, 64 full buffers fit,
    // and one more byte exceeds the 0 left.
    if (count > most - content.size()) Fail(u"чтения файла", path, EFBIG);
    content.append(buffer, count);
  }
  return content;
}

namespace {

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
  // Only growth past the end takes room: 20 bytes written at 90 of a 100-byte file grow it by 10,
  // so with room for 4, 14 are written.
  const int64_t growth = std::max<int64_t>(0, at + bytes.size() - status.st_size);
  return static_cast<qsizetype>(bytes.size() - std::max<int64_t>(0, growth - room));
}

}  // namespace

void WriteAll(int descriptor, QByteArrayView bytes, QStringView path, qsizetype* written) {
  while (!bytes.isEmpty()) {
    const qsizetype fitting = Fitting(descriptor, bytes, path);
    // After a shortened write the next round finds no room and fails here, so what fitted stays in
    // the file.
    if (fitting <= 0) Fail(u"записи файла", path, ENOSPC);
    const ssize_t count = Uninterrupted([&] { return write(descriptor, bytes.data(), fitting); });
    if (count < 0) Fail(u"записи файла", path);
    if (written) *written += count;
    bytes = bytes.sliced(count);
  }
}

void Flush(int descriptor, QStringView path) {
  if (Uninterrupted([&] { return fsync(descriptor); }) != 0 && errno != EINVAL) Fail(u"записи файла", path);
}

QString FollowLinks(QStringView path) {
  char resolved[PATH_MAX];
  // A path that cannot be resolved comes back as it was given.
  return realpath(SystemPath(path).constData(), resolved) ? QString::fromUtf8(&resolved[0]) : path.toString();
}

mode_t ModeFor(FileAccess access) {
  return access == FileAccess::kOwnerOnly ? 0600 : access == FileAccess::kProgram ? 0777 : 0666;
}

}  // namespace file_calls

using namespace file_calls;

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
  // The folder is resolved, not the file, which may not exist yet.
  const QString where = FollowLinks(FolderOf(path));
  // The added slash keeps /a/bc from counting as beneath /a/b.
  if (where != disk.folder && !where.startsWith(disk.folder + u'/')) return INT64_MAX;
  int64_t used = 0;
  for (QDirIterator file(disk.folder, QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
       file.hasNext();) {
    used += file.nextFileInfo().size();
  }
  return std::max<int64_t>(0, disk.capacity - used);
}

}  // namespace tillon
