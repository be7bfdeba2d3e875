#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <climits>

#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/file_calls.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/whole_files.h"

namespace tillon {

using namespace file_calls;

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

}  // namespace tillon
