#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <mutex>
#include <utility>

#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/paths.h"
#include "platform/storage/resolution.h"

namespace tillon {
namespace {

[[noreturn]] void Fail(QStringView what, QStringView path, int code = errno) {
  throw SystemError(u"Ошибка %1 \"%2\""_s.arg(what, path), code);
}

template <class Call>
auto Uninterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

class Closer {
 public:
  explicit Closer(int value = -1) : value_(value) {}
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  ~Closer() {
    if (value_ >= 0) close(value_);
  }
  operator int() const { return value_; }
  int Release() { return std::exchange(value_, -1); }

 private:
  int value_;
};

std::mutex& WatcherMutex() {
  static std::mutex mutex;
  return mutex;
}
StepWatcher& Watcher() {
  static StepWatcher watcher;
  return watcher;
}
thread_local bool watching = false;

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

// Either separator; no empty levels.
QString Relative(QStringView relative) {
  QString path = relative.toString();
  path.replace(u'\\', u'/');
  while (path.contains(u"//")) path.replace(u"//"_s, u"/"_s);
  while (path.endsWith(u'/')) path.chop(1);
  return path;
}

QByteArray Bytes(QStringView path) { return path.contains(u'\0') ? QByteArray("\x01/") : path.toUtf8(); }

// openat2 beneath `folder`, with no link followed anywhere on the way.
int Beneath(int folder, QStringView relative, uint64_t flags, uint32_t mode = 0) {
  const QByteArray name = relative.isEmpty() ? QByteArray(".") : Bytes(relative);
  open_how how{};
  how.flags = flags | O_CLOEXEC;
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(
      Uninterrupted([&] { return syscall(SYS_openat2, folder, name.constData(), &how, sizeof how); }));
}

// A relative path split into the folder that holds its last level and that level's name.
struct Split {
  QString parent, name;
};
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

constexpr int kLeaseBreakSignal = SIGURG;  // as the unshared files of unshared_posix.cpp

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

}  // namespace

HeldFolder::HeldFolder(int descriptor, QString path, uint32_t owner)
    : descriptor_(descriptor), path_(std::move(path)), owner_(owner) {}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      owner_(other.owner_) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
    owner_ = other.owner_;
  }
  return *this;
}

HeldFolder::~HeldFolder() {
  if (descriptor_ >= 0) close(descriptor_);
}

QString HeldFolder::PathOf(QStringView relative) const {
  const QString level = Relative(relative);
  return level.isEmpty() ? path_ : JoinPath(path_, level);
}

std::optional<HeldFolder> HeldFolder::TryOpen(QStringView path) {
  const QString shown = NativePath(path);
  Step("open", shown);
  QString absolute = Relative(path);
  if (absolute.isEmpty() && shown.startsWith(u'/')) absolute = u"/"_s;
  if (!absolute.startsWith(u'/')) {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) Fail(u"открытия папки", shown);
    absolute = QString::fromUtf8(here) + u'/' + absolute;
  }
  // A path with no link on it, on which no other account may change a folder, is answered by one
  // call that follows no link; the walk below, which judges each link on the way and names each
  // level only beneath the one before, runs where that call met a link (or where the system has no
  // such call) and on a path through another account's folder, which is never named whole.
  if (file_calls::NoOtherCanChange(absolute)) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const QByteArray whole = Bytes(absolute);
    const int direct = static_cast<int>(
        Uninterrupted([&] { return syscall(SYS_openat2, AT_FDCWD, whole.constData(), &how, sizeof how); }));
    if (direct >= 0) return HeldFolder(direct, shown, StatusOf(direct, shown).st_uid);
    if (IsMissing(errno)) return std::nullopt;
    if (errno != ELOOP && errno != EXDEV && errno != EAGAIN && errno != ENOSYS && errno != E2BIG)
      Fail(u"открытия папки", shown);
  }
  QStringList levels = absolute.split(u'/', Qt::SkipEmptyParts);
  Closer current(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (current < 0) Fail(u"открытия папки", shown);
  int current_fd = current.Release();
  const auto close_current = ScopeGuard([&] { close(current_fd); });
  for (int links = 0; !levels.isEmpty();) {
    const QString level = levels.takeFirst();
    if (level == u".") continue;
    const QByteArray name = Bytes(level);
    struct stat status;
    if (fstatat(current_fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (IsMissing(errno)) return std::nullopt;
      Fail(u"открытия папки", shown);
    }
    if (S_ISLNK(status.st_mode)) {
      // A link, on the way or at the folder itself, only as TrustedLink allows: one that another
      // account made, or could have put in place of another, may lead anywhere.
      if (!TrustedLink(current_fd, status) || ++links > 40) Fail(u"открытия папки", shown, ELOOP);
      QByteArray target(PATH_MAX, '\0');
      const ssize_t size = readlinkat(current_fd, name.constData(), target.data(), target.size());
      if (size < 0) Fail(u"открытия папки", shown);
      target.truncate(size);
      const QString to = QString::fromUtf8(target);
      levels = to.split(u'/', Qt::SkipEmptyParts) + levels;
      if (to.startsWith(u'/')) {
        const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) Fail(u"открытия папки", shown);
        close(current_fd);
        current_fd = root;
      }
      continue;
    }
    const int next = Uninterrupted(
        [&] { return openat(current_fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (next < 0) {
      if (IsMissing(errno)) return std::nullopt;
      Fail(u"открытия папки", shown, errno == ENOTDIR || errno == ELOOP ? ENOTDIR : errno);
    }
    close(current_fd);
    current_fd = next;
  }
  const int held = Uninterrupted([&] { return openat(current_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (held < 0) Fail(u"открытия папки", shown);
  return HeldFolder(held, shown, StatusOf(held, shown).st_uid);
}

HeldFolder HeldFolder::Open(QStringView path) {
  auto folder = TryOpen(path);
  if (!folder) Fail(u"открытия папки", NativePath(path), ENOENT);
  return std::move(*folder);
}

std::optional<HeldFolder> HeldFolder::TryFolder(QStringView relative) const {
  const QString shown = PathOf(relative);
  if (!IsOpen()) Fail(u"открытия папки", shown, EBADF);
  Step("folder", shown);
  const int held = Beneath(descriptor_, Relative(relative), O_RDONLY | O_DIRECTORY);
  if (held < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(u"открытия папки", shown);
  }
  return HeldFolder(held, shown, StatusOf(held, shown).st_uid);
}

HeldFolder HeldFolder::Folder(QStringView relative) const {
  auto folder = TryFolder(relative);
  if (!folder) Fail(u"открытия папки", PathOf(relative), ENOENT);
  return std::move(*folder);
}

HeldFolder HeldFolder::MakeFolder(QStringView relative, uint32_t mode) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const HeldFolder parent = Folder(split.parent);
  Step("make-folder", shown);
  if (mkdirat(parent.descriptor_, Bytes(split.name).constData(), mode) != 0) Fail(u"создания папки", shown);
  parent.Sync();
  HeldFolder made = parent.Folder(split.name);
  // Settled only while it is the empty folder made: the owner may have put another at the name.
  if (MakesForAnother(parent) && made.List().empty()) SettleMade(parent, made);
  return made;
}

HeldFolder HeldFolder::MakeOwnFolder(QStringView relative) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const HeldFolder parent = Folder(split.parent);
  Step("make-folder", shown);
  if (mkdirat(parent.descriptor_, Bytes(split.name).constData(), 0700) != 0) Fail(u"создания папки", shown);
  parent.Sync();
  return parent.Folder(split.name);
}

HeldFolder HeldFolder::MakeFolders(QStringView relative, std::optional<Ownership> owner,
                                   const std::function<void(QStringView)>& making) const {
  const QStringList levels = Relative(relative).split(u'/', Qt::SkipEmptyParts);
  HeldFolder current = Folder(u"");
  QString made;
  for (const QString& level : levels) {
    made = made.isEmpty() ? level : made + u'/' + level;
    if (level == u"..") Fail(u"создания папки", PathOf(made), EXDEV);
    if (auto there = current.TryFolder(level)) {
      current = std::move(*there);
      continue;
    }
    if (making) making(made);
    HeldFolder next = current.MakeFolder(level);
    // Given away only while it is the folder that this process made: another account could have put
    // a folder of its own at the name meanwhile.
    if (owner) {
      const Entry self = next.Self();
      if (self.owner.account == geteuid() && next.List().empty()) next.GiveTo(*owner);
    }
    current = std::move(next);
  }
  return current;
}

std::vector<HeldFolder::Entry> HeldFolder::List() const {
  if (!IsOpen()) Fail(u"чтения папки", path_, EBADF);
  Step("list", path_);
  const int copy =
      Uninterrupted([&] { return openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (copy < 0) Fail(u"чтения папки", path_);
  DIR* const listing = fdopendir(copy);
  if (!listing) {
    close(copy);
    Fail(u"чтения папки", path_);
  }
  const auto close_listing = ScopeGuard([&] { closedir(listing); });
  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const dirent* const entry = readdir(listing);
    if (!entry) {
      if (errno != 0) Fail(u"чтения папки", path_);
      break;
    }
    const std::string_view bytes(entry->d_name);
    if (bytes == "." || bytes == "..") continue;
    struct stat status;
    if (fstatat(descriptor_, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since it was listed
      Fail(u"чтения папки", path_);
    }
    entries.push_back(EntryOf(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())), status));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int order = a.name.compare(b.name, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return entries;
}

std::optional<HeldFolder::Entry> HeldFolder::Look(QStringView relative) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const auto parent = TryFolder(split.parent);
  if (!parent) return std::nullopt;
  Step("look", shown);
  struct stat status;
  if (fstatat(parent->descriptor_, Bytes(split.name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (IsMissing(errno)) return std::nullopt;
    Fail(u"чтения свойств", shown);
  }
  return EntryOf(split.name, status);
}

std::optional<QString> HeldFolder::TrustedLinkTarget(QStringView relative) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const auto parent = TryFolder(split.parent);
  if (!parent) return std::nullopt;
  Step("look", shown);
  const QByteArray name = Bytes(split.name);
  struct stat status;
  if (fstatat(parent->descriptor_, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (IsMissing(errno)) return std::nullopt;
    Fail(u"чтения свойств", shown);
  }
  if (!S_ISLNK(status.st_mode) || !TrustedLink(parent->descriptor_, status)) return std::nullopt;
  QByteArray target(PATH_MAX, '\0');
  const ssize_t size = readlinkat(parent->descriptor_, name.constData(), target.data(), target.size());
  if (size < 0) Fail(u"чтения свойств", shown);
  target.truncate(size);
  return QString::fromUtf8(target);
}

HeldFolder::Entry HeldFolder::Self() const {
  if (!IsOpen()) Fail(u"чтения свойств", path_, EBADF);
  return EntryOf(FileNameOf(path_), StatusOf(descriptor_, path_));
}

HeldFile HeldFolder::OpenFile(QStringView relative) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const HeldFolder parent = Folder(split.parent);
  Step("open-file", shown);
  // Looked at before it is opened for reading, so that a device is never opened, and then reopened
  // as the very file looked at.
  const Closer path_only(Beneath(parent.descriptor_, split.name, O_PATH));
  if (path_only < 0) Fail(u"открытия файла", shown);
  const struct stat status = StatusOf(path_only, shown);
  if (!S_ISREG(status.st_mode)) Fail(u"открытия файла", shown, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  if (status.st_nlink > 1 && status.st_uid != parent.owner_ &&
      status.st_uid != StatusOf(parent.descriptor_, shown).st_uid)
    Fail(u"открытия файла", shown, EPERM);
  const int file = Reopen(path_only, status, parent.descriptor_, Bytes(split.name), O_RDONLY | O_NONBLOCK);
  if (file < 0) Fail(u"открытия файла", shown);
  HeldFile held(file, shown);
  fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  return held;
}

HeldFile HeldFolder::CreateFile(QStringView relative, uint32_t mode) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const HeldFolder parent = Folder(split.parent);
  Step("create", shown);
  const int file = Beneath(parent.descriptor_, split.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (file < 0) Fail(u"создания файла", shown);
  HeldFile made(file, shown);
  SettleMade(parent, made);
  return made;
}

HeldFile HeldFolder::OpenForAppend(QStringView relative, uint32_t mode) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const HeldFolder parent = Folder(split.parent);
  Step("append", shown);
  // What stands at the name is looked at before it is opened, so that a device or a pipe is never
  // opened, and then reopened for writing as the very file looked at; a missing one is made, never
  // over anything that came meanwhile.
  for (int attempt = 0;; ++attempt) {
    const Closer path_only(Beneath(parent.descriptor_, split.name, O_PATH));
    if (path_only < 0) {
      if (errno != ENOENT) Fail(u"открытия файла", shown);
      const int made =
          Beneath(parent.descriptor_, split.name,
                  O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
      if (made < 0) {
        if (errno == EEXIST && attempt == 0) continue;
        Fail(u"открытия файла", shown);
      }
      HeldFile held(made, shown);
      if (!S_ISREG(StatusOf(made, shown).st_mode)) Fail(u"открытия файла", shown, EINVAL);
      SettleMade(parent, held);
      fcntl(made, F_SETFL, fcntl(made, F_GETFL) & ~O_NONBLOCK);
      return held;
    }
    const struct stat status = StatusOf(path_only, shown);
    if (!S_ISREG(status.st_mode)) Fail(u"открытия файла", shown, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    if (status.st_nlink > 1 && status.st_uid != parent.owner_ &&
        status.st_uid != StatusOf(parent.descriptor_, shown).st_uid)
      Fail(u"открытия файла", shown, EPERM);
    const int file =
        Reopen(path_only, status, parent.descriptor_, Bytes(split.name), O_WRONLY | O_APPEND | O_NONBLOCK);
    if (file < 0) Fail(u"открытия файла", shown);
    HeldFile held(file, shown);
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    return held;
  }
}

void HeldFolder::Rename(QStringView from, const HeldFolder& to_folder, QStringView to, bool replace,
                        Durability durability) const {
  const QString shown = to_folder.PathOf(to);
  const Split source = SplitName(from, PathOf(from));
  const Split target = SplitName(to, shown);
  const HeldFolder source_parent = Folder(source.parent);
  const HeldFolder target_parent = to_folder.Folder(target.parent);
  Step("rename", PathOf(from));
  const QByteArray old_name = Bytes(source.name), new_name = Bytes(target.name);
  if (syscall(SYS_renameat2, source_parent.descriptor_, old_name.constData(), target_parent.descriptor_,
              new_name.constData(), replace ? 0u : static_cast<unsigned>(RENAME_NOREPLACE)) != 0)
    Fail(u"переименования файла в", shown);
  if (durability == Durability::kCached) return;
  target_parent.Sync();
  const struct stat a = StatusOf(source_parent.descriptor_, shown),
                    b = StatusOf(target_parent.descriptor_, shown);
  if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) source_parent.Sync();
}

bool HeldFolder::MoveUnshared(QStringView from, const HeldFolder& to_folder, QStringView to) const {
  const QString shown = PathOf(from);
  const Split source = SplitName(from, shown);
  const HeldFolder parent = Folder(source.parent);
  Step("move-unshared", shown);
  // Looked at by a descriptor that opens nothing, and opened for its lease only as the very regular
  // file looked at: a device or a pipe that another account swaps in meanwhile is never opened.
  const QByteArray name = Bytes(source.name);
  const Closer looked(Beneath(parent.descriptor_, source.name, O_PATH | O_NOFOLLOW));
  if (looked < 0) {
    if (IsMissing(errno)) return false;
    Fail(u"переименования файла", shown);
  }
  const struct stat status = StatusOf(looked, shown);
  if (!S_ISREG(status.st_mode)) {
    parent.Rename(source.name, to_folder, to);
    return true;
  }
  const Closer file(Reopen(looked, status, parent.descriptor_, name, O_RDONLY | O_NONBLOCK));
  if (file < 0) {
    if (errno == EWOULDBLOCK) FailInUse(shown);
    Fail(u"переименования файла", shown);
  }
  TakeWriteLease(file, shown);
  parent.Rename(source.name, to_folder, to);
  // An opener that found the file under its old name meanwhile waits for the lease: it gets it back.
  if (fcntl(file, F_GETLEASE) != F_WRLCK) {
    to_folder.Rename(to, parent, source.name);
    FailInUse(shown);
  }
  return true;
}

void HeldFolder::CheckUnshared(QStringView relative) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const auto parent = TryFolder(split.parent);
  if (!parent) return;
  Step("check-unshared", shown);
  // As MoveUnshared: looked at by a descriptor that opens nothing, opened only as the file looked at.
  const Closer looked(Beneath(parent->descriptor_, split.name, O_PATH | O_NOFOLLOW));
  if (looked < 0) {
    if (IsMissing(errno)) return;
    Fail(u"чтения свойств", shown);
  }
  const struct stat status = StatusOf(looked, shown);
  if (!S_ISREG(status.st_mode)) return;
  const Closer file(Reopen(looked, status, parent->descriptor_, Bytes(split.name), O_RDONLY | O_NONBLOCK));
  if (file < 0) {
    if (errno == EWOULDBLOCK) FailInUse(shown);
    // Replaced by something else since it was looked at: no regular file that could be in use.
    if (errno == EAGAIN) return;
    Fail(u"открытия файла", shown);
  }
  TakeWriteLease(file, shown);
}

bool HeldFolder::Remove(QStringView relative, Durability durability) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const auto parent = TryFolder(split.parent);
  if (!parent) return false;
  Step("remove", shown);
  if (unlinkat(parent->descriptor_, Bytes(split.name).constData(), 0) != 0) {
    if (IsMissing(errno)) return false;
    Fail(u"удаления файла", shown);
  }
  if (durability == Durability::kSynced) parent->Sync();
  return true;
}

bool HeldFolder::RemoveFolder(QStringView relative) const {
  const QString shown = PathOf(relative);
  const Split split = SplitName(relative, shown);
  const auto parent = TryFolder(split.parent);
  if (!parent) return false;
  Step("remove-folder", shown);
  if (unlinkat(parent->descriptor_, Bytes(split.name).constData(), AT_REMOVEDIR) != 0) {
    if (IsMissing(errno) || errno == ENOTEMPTY || errno == EEXIST) return false;
    Fail(u"удаления папки", shown);
  }
  return true;
}

bool HeldFolder::RemoveTree(QStringView relative) const {
  const QString shown = PathOf(relative);
  const auto entry = Look(relative);
  if (!entry) return false;
  if (entry->kind != Entry::kFolder) return Remove(relative);
  const HeldFolder folder = Folder(relative);
  for (const Entry& inside : folder.List()) {
    if (inside.kind == Entry::kFolder) {
      folder.RemoveTree(inside.name);
    } else {
      folder.Remove(inside.name);
    }
  }
  if (!RemoveFolder(relative) && Look(relative)) Fail(u"удаления папки", shown, ENOTEMPTY);
  return true;
}

QString HeldFolder::StablePath() const {
  if (!IsOpen()) Fail(u"открытия папки", path_, EBADF);
  return u"/proc/self/fd/"_s + QString::number(descriptor_);
}

QString HeldFolder::RealPath() const {
  if (!IsOpen()) Fail(u"открытия папки", path_, EBADF);
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor_);
  QByteArray target(PATH_MAX, '\0');
  const ssize_t size = readlink(self.constData(), target.data(), target.size());
  if (size < 0) Fail(u"чтения свойств", path_);
  target.truncate(size);
  return QString::fromUtf8(target);
}

bool HeldFolder::OnlyOurs() const {
  const struct stat status = StatusOf(descriptor_, path_);
  return (status.st_uid == geteuid() || status.st_uid == 0) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void HeldFolder::GiveTo(Ownership owner) const {
  if (!IsOpen()) Fail(u"смены владельца", path_, EBADF);
  Step("give", path_);
  Chown(descriptor_, owner, path_);
}

void HeldFolder::SetMode(uint32_t mode) const {
  if (!IsOpen()) Fail(u"записи свойств", path_, EBADF);
  if (fchmod(descriptor_, mode & 07777) != 0) Fail(u"записи свойств", path_);
}

void HeldFolder::Sync() const {
  if (!IsOpen()) Fail(u"записи", path_, EBADF);
  Step("sync", path_);
  Flush(descriptor_, path_);
}

HeldFile::HeldFile(int descriptor, QString path) : descriptor_(descriptor), path_(std::move(path)) {}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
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
  if (fcntl(descriptor_, F_GETLEASE) != F_WRLCK)
    throw SystemError(u"Файл \"%1\" открыт другой программой%2"_s.arg(path_, when), EBUSY);
}

void HeldFile::Write(QByteArrayView bytes) {
  while (!bytes.isEmpty()) {
    qsizetype fitting = bytes.size();
    if (const int64_t room = RoomOnTheDisk(path_); room != INT64_MAX) {
      const off_t at = lseek(descriptor_, 0, SEEK_CUR);
      const struct stat status = StatusOf(descriptor_, path_);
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
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                    {.tv_sec = static_cast<time_t>(modified_ns / 1'000'000'000),
                                     .tv_nsec = static_cast<long>(modified_ns % 1'000'000'000)}};
  if (futimens(descriptor_, times) != 0) Fail(u"записи свойств файла", path_);
}

HeldFolder::Entry HeldFile::Look() const { return EntryOf(FileNameOf(path_), StatusOf(descriptor_, path_)); }

// Makes the nameless or draft file that CopyFileBeneath fills.
struct HeldFileMaker {
  static HeldFile Make(int descriptor, const QString& path) { return HeldFile(descriptor, path); }
};

namespace {

// Copies the rest of `input` to `output`, a write at a time as the disk has room for it.
void CopyContent(HeldFile& input, HeldFile& output) {
  for (;;) {
    int64_t chunk = 1 << 20;
    if (const int64_t room = RoomOnTheDisk(output.Path()); room != INT64_MAX) chunk = std::min(chunk, room);
    if (chunk <= 0) {
      // Whatever is left must fit in nothing.
      char probe;
      const ssize_t got = Uninterrupted([&] { return read(input.Descriptor(), &probe, 1); });
      if (got == 0) return;
      Fail(u"записи файла", output.Path(), ENOSPC);
    }
    const ssize_t sent = Uninterrupted([&] {
      return sendfile(output.Descriptor(), input.Descriptor(), nullptr, static_cast<size_t>(chunk));
    });
    if (sent == 0) return;
    if (sent > 0) continue;
    if (errno != EINVAL && errno != ENOSYS) Fail(u"записи файла", output.Path());
    // A file system that takes no sendfile: read and write.
    for (QByteArray part = input.Read(65536); !part.isEmpty(); part = input.Read(65536)) output.Write(part);
    return;
  }
}

}  // namespace

QString DraftName() {
  return u".tillon-"_s + QString::number(QRandomGenerator::global()->generate64(), 16) + u".tmp"_s;
}

CopiedFile CopyFileBeneath(const HeldFolder& from, QStringView name, const HeldFolder& to,
                           QStringView new_name, const CopyKeeping& keeping) {
  const QString shown = to.PathOf(new_name);
  HeldFile input = from.OpenFile(name);
  const HeldFolder::Entry original = input.Look();
  const Split target = SplitName(new_name, shown);
  const HeldFolder folder = to.Folder(target.parent);
  Step("copy", shown);
  // Nameless while it is written: a copier killed meanwhile leaves nothing. Where the file system
  // makes no nameless files, a hidden draft that RemoveDrafts knows.
  QString draft;
  int descriptor = Beneath(folder.Descriptor(), u".", O_TMPFILE | O_WRONLY, 0600);
  if (descriptor < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(u"создания файла", shown);
    draft = DraftName();
    descriptor = Beneath(folder.Descriptor(), draft, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (descriptor < 0) Fail(u"создания файла", shown);
  }
  HeldFile output = HeldFileMaker::Make(descriptor, shown);
  if ((keeping.locked || !draft.isEmpty()) && !TryLockExclusive(output))
    Fail(u"блокировки файла", shown, EWOULDBLOCK);
  auto remove_draft = ScopeGuard([&] {
    if (!draft.isEmpty()) unlinkat(folder.Descriptor(), Bytes(draft).constData(), 0);
  });
  CopyContent(input, output);
  output.Sync();
  SettleMade(folder, output);
  if (keeping.owner && geteuid() == 0) {
    output.GiveTo(original.owner);
  } else if (keeping.give_to) {
    output.GiveTo(*keeping.give_to);
  }
  output.SetMode(original.mode & 0777);
  if (keeping.modified) output.SetModified(original.modified_ns);
  const QByteArray final_name = Bytes(target.name);
  if (draft.isEmpty()) {
    int linked = linkat(output.Descriptor(), "", folder.Descriptor(), final_name.constData(), AT_EMPTY_PATH);
    if (linked != 0 && errno == ENOENT) {
      // Without the right to link a descriptor itself, through its name in /proc.
      const QByteArray self = "/proc/self/fd/" + QByteArray::number(output.Descriptor());
      linked =
          linkat(AT_FDCWD, self.constData(), folder.Descriptor(), final_name.constData(), AT_SYMLINK_FOLLOW);
    }
    if (linked != 0) Fail(u"создания файла", shown);
  } else {
    if (syscall(SYS_renameat2, folder.Descriptor(), Bytes(draft).constData(), folder.Descriptor(),
                final_name.constData(), static_cast<unsigned>(RENAME_NOREPLACE)) != 0)
      Fail(u"создания файла", shown);
    remove_draft.Dismiss();
  }
  // Named, the copy is told whole only once its name is on the disk too; one that is not is taken away.
  try {
    folder.Sync();
  } catch (...) {
    unlinkat(folder.Descriptor(), final_name.constData(), 0);
    throw;
  }
  CopiedFile copied{.original = original, .copy = output.Look()};
  if (keeping.locked) copied.file = std::move(output);
  return copied;
}

std::vector<HeldFolder::Entry> ListMatching(const HeldFolder& folder, QStringView pattern) {
  const QRegularExpression matcher(QRegularExpression::wildcardToRegularExpression(
      pattern, QRegularExpression::UnanchoredWildcardConversion));
  const QRegularExpression whole(u"\\A(?:"_s + matcher.pattern() + u")\\z"_s);
  std::vector<HeldFolder::Entry> found;
  for (HeldFolder::Entry& entry : folder.List()) {
    if (whole.match(entry.name).hasMatch()) found.push_back(std::move(entry));
  }
  return found;
}

QStringList RemoveMatching(const HeldFolder& folder, QStringView pattern,
                           const std::function<bool(const HeldFolder::Entry&)>& removed) {
  QStringList names;
  for (const HeldFolder::Entry& entry : ListMatching(folder, pattern)) {
    if (entry.kind != HeldFolder::Entry::kFile || (removed && !removed(entry))) continue;
    // Looked at again just before: what was listed as a file may be a link or a folder by now.
    const std::optional<HeldFolder::Entry> now = folder.Look(entry.name);
    if (!now || now->kind != HeldFolder::Entry::kFile) continue;
    try {
      if (folder.Remove(entry.name)) names << entry.name;
    } catch (const std::exception&) {
    }
  }
  return names;
}

std::optional<int64_t> CreatedNs(const HeldFolder& folder, QStringView name) {
  const QString shown = folder.PathOf(name);
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
    Fail(u"открытия файла", shown, EINVAL);
  Step("look", shown);
  struct statx status {};
  if (statx(folder.Descriptor(), Bytes(name).constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
            STATX_BTIME | STATX_MTIME, &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(u"открытия файла", shown);
  }
  const statx_timestamp& time = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_mtime;
  return time.tv_sec * 1000000000LL + time.tv_nsec;
}

namespace {

bool IsDraftName(std::string_view name) {
  constexpr std::string_view kPrefix = ".tillon-", kSuffix = ".tmp";
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.size() > kPrefix.size() + 16 + kSuffix.size() ||
      !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
    return false;
  const std::string_view number = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  return std::all_of(number.begin(), number.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The drafts' names in the folder held by `descriptor`, read from that descriptor itself where it was
// opened for reading, as the door holds its folders, so that a replace costs no open of its folder
// again; its offset is shared with every copy of it, so one listing at a time rewinds and reads it.
// A descriptor that cannot be read (one that only looks) is listed through a folder opened from it.
bool ListDraftsOn(int descriptor, std::vector<std::string>& drafts) {
  static std::mutex listing;
  const std::lock_guard lock(listing);
  if (lseek(descriptor, 0, SEEK_SET) < 0) return false;
  alignas(dirent64) char buffer[1 << 14];
  for (;;) {
    const long count =
        Uninterrupted([&] { return syscall(SYS_getdents64, descriptor, buffer, sizeof buffer); });
    if (count < 0) return false;
    if (count == 0) return true;
    for (long at = 0; at < count;) {
      const auto* const entry = reinterpret_cast<const dirent64*>(buffer + at);
      if (IsDraftName(entry->d_name)) drafts.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
}

bool ListDrafts(int descriptor, std::vector<std::string>& drafts) {
  if (ListDraftsOn(descriptor, drafts)) return true;
  drafts.clear();
  const int copy = Uninterrupted([&] { return openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (copy < 0) return false;
  DIR* const listing = fdopendir(copy);
  if (!listing) {
    close(copy);
    return false;
  }
  while (const dirent* const entry = readdir(listing)) {
    if (IsDraftName(entry->d_name)) drafts.emplace_back(entry->d_name);
  }
  closedir(listing);
  return true;
}

}  // namespace

QStringList RemoveKilledDraftsAt(int descriptor) {
  QStringList removed;
  std::vector<std::string> drafts;
  if (!ListDrafts(descriptor, drafts)) return removed;
  for (const std::string& name : drafts) {
    struct stat listed, held;
    // Looked at by a descriptor that opens nothing, and opened for its lock only as the very regular
    // file looked at: a device or a pipe that another account swaps in at the name is never opened.
    const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
    const Closer looked(Beneath(descriptor, QString::fromUtf8(bytes), O_PATH | O_NOFOLLOW));
    if (looked < 0 || fstat(looked, &held) != 0 || !S_ISREG(held.st_mode)) continue;
    const Closer draft(Reopen(looked, held, descriptor, bytes, O_RDONLY | O_NONBLOCK));
    if (draft < 0) continue;
    if (Uninterrupted([&] { return flock(draft, LOCK_EX | LOCK_NB); }) != 0) continue;  // its writer lives
    // Still the file that was locked: another remover may have taken it and a writer reused the name.
    if (fstatat(descriptor, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 ||
        listed.st_dev != held.st_dev || listed.st_ino != held.st_ino)
      continue;
    if (unlinkat(descriptor, name.c_str(), 0) == 0)
      removed << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  return removed;
}

QStringList RemoveKilledDrafts(const HeldFolder& folder) {
  if (!folder.IsOpen()) Fail(u"чтения папки", folder.Path(), EBADF);
  return RemoveKilledDraftsAt(folder.Descriptor());
}

void ReplaceFileBeneath(const HeldFolder& folder, QStringView name, QByteArrayView content, uint32_t mode,
                        const std::function<void(HeldFile&)>& made) {
  RemoveKilledDrafts(folder);
  const QString draft = DraftName();
  HeldFile file = folder.CreateFile(draft, mode);
  SettleReplacing(folder, file, name);
  auto remove_draft = ScopeGuard([&] {
    try {
      folder.Remove(draft);
    } catch (const std::exception&) {
    }
  });
  if (!TryLockExclusive(file)) Fail(u"блокировки файла", folder.PathOf(draft), EWOULDBLOCK);
  if (made) made(file);
  file.Write(content);
  file.Sync();
  folder.Rename(draft, folder, name, true);
  remove_draft.Dismiss();
}

bool TryLockExclusive(const HeldFile& file) {
  if (!file.IsOpen()) Fail(u"блокировки файла", file.Path(), EBADF);
  if (Uninterrupted([&] { return flock(file.Descriptor(), LOCK_EX | LOCK_NB); }) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  Fail(u"блокировки файла", file.Path());
}

void SetStepWatcher(StepWatcher watcher) {
  const std::lock_guard guard(WatcherMutex());
  Watcher() = std::move(watcher);
}

namespace file_calls {

void StepOfHeldFolders(std::string_view step, QStringView path) { Step(step, path); }

}  // namespace file_calls

}  // namespace tillon
