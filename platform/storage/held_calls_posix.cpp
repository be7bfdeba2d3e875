#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/held_calls.h"
#include "platform/storage/resolution.h"

namespace tillon {
namespace {

std::mutex& WatcherMutex() {
  static std::mutex mutex;
  return mutex;
}
StepWatcher& Watcher() {
  static StepWatcher watcher;
  return watcher;
}
thread_local bool watching = false;

}  // namespace

namespace held_calls {

[[noreturn]] void Fail(QStringView what, QStringView path, int code) {
  throw SystemError(u"Ошибка %1 \"%2\""_s.arg(what, path), code);
}

void Step(std::string_view step, QStringView path) {
  StepWatcher watcher;
  {
    const std::lock_guard guard(WatcherMutex());
    watcher = Watcher();
  }
  if (!watcher || watching) return;
  watching = true;
  const auto done = ScopeGuard([] { watching = false; });
  watcher(step, path);
}

QString Relative(QStringView relative) {
  QString path = relative.toString();
  path.replace(u'\\', u'/');
  while (path.contains(u"//")) path.replace(u"//"_s, u"/"_s);
  while (path.endsWith(u'/')) path.chop(1);
  return path;
}

QByteArray Bytes(QStringView path) { return path.contains(u'\0') ? QByteArray("\x01/") : path.toUtf8(); }

// openat2 beneath `folder`, with no link followed anywhere on the way.
int Beneath(int folder, QStringView relative, uint64_t flags, uint32_t mode) {
  const QByteArray name = relative.isEmpty() ? QByteArray(".") : Bytes(relative);
  open_how how{};
  how.flags = flags | O_CLOEXEC;
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(
      Uninterrupted([&] { return syscall(SYS_openat2, folder, name.constData(), &how, sizeof how); }));
}

// A relative path split into the folder that holds its last level and that level's name.
Split SplitName(QStringView relative, QStringView shown) {
  const QString path = Relative(relative);
  const qsizetype slash = path.lastIndexOf(u'/');
  Split split{slash < 0 ? QString() : path.left(slash), slash < 0 ? path : path.mid(slash + 1)};
  if (split.name.isEmpty() || split.name == u"." || split.name == u"..") Fail(u"доступа к", shown, EINVAL);
  return split;
}

HeldFolder::Entry EntryOf(const QString& name, const struct stat& status) {
  HeldFolder::Entry entry;
  entry.name = name;
  entry.kind = S_ISREG(status.st_mode)   ? HeldFolder::Entry::kFile
               : S_ISDIR(status.st_mode) ? HeldFolder::Entry::kFolder
               : S_ISLNK(status.st_mode) ? HeldFolder::Entry::kLink
                                         : HeldFolder::Entry::kOther;
  entry.size = status.st_size;
  entry.mode = status.st_mode & 07777;
  entry.owner = {.account = status.st_uid, .group = status.st_gid};
  entry.device = static_cast<int64_t>(status.st_dev);
  entry.inode = static_cast<int64_t>(status.st_ino);
  entry.links = status.st_nlink;
  entry.modified_ns = int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
  return entry;
}

struct stat StatusOf(int descriptor, QStringView shown) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) Fail(u"чтения свойств", shown);
  return status;
}

// EINVAL comes from a file system that has nothing to flush.
void Flush(int descriptor, QStringView shown) {
  if (Uninterrupted([&] { return fsync(descriptor); }) != 0 && errno != EINVAL) Fail(u"записи", shown);
}

void Chown(int descriptor, Ownership owner, QStringView shown) {
  const struct stat status = StatusOf(descriptor, shown);
  if (fchown(descriptor, owner.account, owner.group) != 0) Fail(u"смены владельца", shown);
  // A change of owner clears the set-id bits, which the file keeps.
  if ((status.st_mode & (S_ISUID | S_ISGID)) != 0 && fchmod(descriptor, status.st_mode & 07777) != 0)
    Fail(u"смены владельца", shown);
}

[[noreturn]] void FailInUse(QStringView path) {
  throw SystemError(u"Файл \"%1\" открыт другой программой"_s.arg(path), EBUSY);
}

void TakeWriteLease(int descriptor, QStringView shown) {
  if (fcntl(descriptor, F_SETSIG, kLeaseBreakSignal) != 0 || fcntl(descriptor, F_SETLEASE, F_WRLCK) != 0) {
    if (errno == EAGAIN) FailInUse(shown);
    Fail(u"открытия без совместного доступа", shown);
  }
}

bool IsMissing(int code) { return code == ENOENT || code == ENOTDIR; }

// The regular file `looked` (an O_PATH descriptor, which opened nothing), opened again with `flags`
// as the very file looked at: through its name in /proc, so that whatever another account has put at
// its name since, a device or a pipe, is never opened. Where there is no /proc, by its name beneath
// `folder` only when no other account may change the folder, and taken only when it is the same file;
// in a folder that another account may change it is refused.
int Reopen(int looked, const struct stat& status, int folder, const QByteArray& name, int flags) {
  const QByteArray again = "/proc/self/fd/" + QByteArray::number(looked);
  int file = Uninterrupted([&] { return open(again.constData(), flags | O_NOCTTY | O_CLOEXEC); });
  if (file < 0) {
    if (errno != ENOENT) return -1;
    struct stat held;
    if (fstat(folder, &held) != 0) return -1;
    if ((held.st_uid != geteuid() && held.st_uid != 0) || (held.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      errno = EXDEV;
      return -1;
    }
    file = Beneath(folder, QString::fromUtf8(name), flags | O_NOFOLLOW | O_NOCTTY);
    if (file < 0) return -1;
  }
  struct stat opened;
  if (fstat(file, &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino ||
      !S_ISREG(opened.st_mode)) {
    close(file);
    errno = EAGAIN;
    return -1;
  }
  return file;
}

// Whether a link that Open meets on the way may be followed: it and the folder it lies in are this
// account's or root's, and nobody else may replace it there.
bool TrustedLink(int parent, const struct stat& link) {
  const uid_t self = geteuid();
  if (link.st_uid != self && link.st_uid != 0) return false;
  struct stat folder;
  if (fstat(parent, &folder) != 0) return false;
  if (folder.st_uid != self && folder.st_uid != 0) return false;
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0;
}

}  // namespace held_calls

void SetStepWatcher(StepWatcher watcher) {
  const std::lock_guard guard(WatcherMutex());
  Watcher() = std::move(watcher);
}

namespace file_calls {

void StepOfHeldFolders(std::string_view step, QStringView path) { held_calls::Step(step, path); }

}  // namespace file_calls

}  // namespace tillon
