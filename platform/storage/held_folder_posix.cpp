/*
 * Opens, makes, lists and inspects folders through descriptors, so that work goes on in the same
 * folder even if its path is renamed or replaced meanwhile. TryOpen turns a full path into a held
 * folder; the other methods start from that descriptor and take names relative to it, usually by
 * opening the parent with Folder or TryFolder and then acting on the last name alone. The Try
 * methods and the look-ups give nullopt for what is missing, where Open and Folder fail with
 * ENOENT. Each object owns its descriptor, and -1 marks one that holds nothing.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/held_calls.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/paths.h"
#include "platform/storage/resolution.h"

namespace tillon {

using namespace held_calls;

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
  // The root comes out of Relative as an empty string, which would otherwise be taken below for
  // the current folder.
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
    // These errors only mean that the single call could not settle the matter, so the walk takes
    // over; any other error is final.
    if (errno != ELOOP && errno != EXDEV && errno != EAGAIN && errno != ENOSYS && errno != E2BIG)
      Fail(u"открытия папки", shown);
  }
  QStringList levels = absolute.split(u'/', Qt::SkipEmptyParts);
  Closer current(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (current < 0) Fail(u"открытия папки", shown);
  int current_fd = current.Release();
  // The guard refers to the variable and not to its present value, so it closes whichever level
  // the walk has reached when the function is left. Each replacement below must therefore close
  // the old descriptor itself.
  const auto close_current = ScopeGuard([&] { close(current_fd); });
  // Each round takes one name from the front of `levels` and looks it up in the folder reached so
  // far. For the root the list is empty and the loop does not run.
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
      // The link's target takes the link's place before the names still to come. In /a/link/c,
      // where link points to ../x, the list becomes "..", "x", "c" and the walk goes on from /a,
      // ending at /x/c. A target that starts with "/" goes on from the root instead.
      levels = to.split(u'/', Qt::SkipEmptyParts) + levels;
      if (to.startsWith(u'/')) {
        const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) Fail(u"открытия папки", shown);
        close(current_fd);
        current_fd = root;
      }
      continue;
    }
    // O_NOFOLLOW covers the time since fstatat: a link put at the name meanwhile is refused
    // instead of followed. O_PATH asks for no right to read the folder, so levels that may be
    // passed through but not listed do not stop the walk.
    const int next = Uninterrupted(
        [&] { return openat(current_fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (next < 0) {
      if (IsMissing(errno)) return std::nullopt;
      Fail(u"открытия папки", shown, errno == ENOTDIR || errno == ELOOP ? ENOTDIR : errno);
    }
    close(current_fd);
    current_fd = next;
  }
  // An O_PATH descriptor cannot be listed or synced, so the folder reached is opened again for
  // reading, through itself and not by name.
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
    // Only ENOENT counts as absent; any other error, such as denied access, fails.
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
  // Only the last name is made, so the parent has to exist already; MakeFolders is the one that
  // fills in missing levels.
  const HeldFolder parent = Folder(split.parent);
  Step("make-folder", shown);
  // A name already taken fails here with EEXIST, so an existing folder is not mistaken for a new
  // one.
  if (mkdirat(parent.descriptor_, Bytes(split.name).constData(), mode) != 0) Fail(u"создания папки", shown);
  // Syncing the parent puts the new name itself on the disk; syncing the new folder would not
  // ensure that.
  parent.Sync();
  HeldFolder made = parent.Folder(split.name);
  // Settled only while it is the empty folder made: the owner may have put another at the name.
  if (MakesForAnother(parent) && made.List().empty()) SettleMade(parent, made);
  return made;
}

// Mode 0700 closes the folder to other accounts from the moment it exists. Unlike MakeFolder, this
// one leaves the folder with the account that made it, even beneath a parent for which MakeFolder
// would settle it.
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
  // A second handle on this same folder, so that `current` can move down without touching this
  // object. An empty `relative` returns just this handle.
  HeldFolder current = Folder(u"");
  QString made;
  for (const QString& level : levels) {
    made = made.isEmpty() ? level : made + u'/' + level;
    // Going up could leave the held folder. Levels before the ".." may already have been made by
    // then, and they stay.
    if (level == u"..") Fail(u"создания папки", PathOf(made), EXDEV);
    // With "a/b/c" where only "a" exists, "a" is entered and keeps its owner, then `making` hears
    // "a/b" and "a/b/c", each just before that folder is made.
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
  // closedir will close the descriptor it is given, and reading moves its position. Opening "."
  // anew keeps descriptor_ open and starts each listing from the beginning, where a dup would
  // share the position.
  const int copy =
      Uninterrupted([&] { return openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (copy < 0) Fail(u"чтения папки", path_);
  DIR* const listing = fdopendir(copy);
  if (!listing) {
    // fdopendir takes the descriptor over only when it succeeds.
    close(copy);
    Fail(u"чтения папки", path_);
  }
  const auto close_listing = ScopeGuard([&] { closedir(listing); });
  std::vector<Entry> entries;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end, so
    // only a value cleared beforehand tells the two apart.
    errno = 0;
    const dirent* const entry = readdir(listing);
    if (!entry) {
      if (errno != 0) Fail(u"чтения папки", path_);
      break;
    }
    const std::string_view bytes(entry->d_name);
    if (bytes == "." || bytes == "..") continue;
    struct stat status;
    // Links are described as links and not as what they point to.
    if (fstatat(descriptor_, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since it was listed
      Fail(u"чтения папки", path_);
    }
    entries.push_back(EntryOf(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())), status));
  }
  // Names that differ only in case are then ordered by exact comparison, so the result does not
  // depend on the order on disk: "b", "B", "a" become "a", "B", "b".
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int order = a.name.compare(b.name, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return entries;
}

// A missing parent gives nullopt just as a missing name does. A link at the last name is itself
// what gets described.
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
  // A caller cannot tell a missing name, something that is no link and a link that is not trusted
  // apart: all give nullopt.
  if (!S_ISLNK(status.st_mode) || !TrustedLink(parent->descriptor_, status)) return std::nullopt;
  QByteArray target(PATH_MAX, '\0');
  const ssize_t size = readlinkat(parent->descriptor_, name.constData(), target.data(), target.size());
  if (size < 0) Fail(u"чтения свойств", shown);
  // readlinkat writes no closing zero, so its count sets the length. The target is returned as
  // stored, and may be relative to the folder that holds the link.
  target.truncate(size);
  return QString::fromUtf8(target);
}

HeldFolder::Entry HeldFolder::Self() const {
  if (!IsOpen()) Fail(u"чтения свойств", path_, EBADF);
  return EntryOf(FileNameOf(path_), StatusOf(descriptor_, path_));
}

QString HeldFolder::StablePath() const {
  if (!IsOpen()) Fail(u"открытия папки", path_, EBADF);
  // This path leads to the held folder even after a rename, but only within this process and only
  // while this object keeps the descriptor open.
  return u"/proc/self/fd/"_s + QString::number(descriptor_);
}

QString HeldFolder::RealPath() const {
  if (!IsOpen()) Fail(u"открытия папки", path_, EBADF);
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor_);
  QByteArray target(PATH_MAX, '\0');
  // The kernel answers with the folder's present path, which after a rename differs from path_;
  // for a deleted folder Linux adds " (deleted)" to it.
  const ssize_t size = readlink(self.constData(), target.data(), target.size());
  if (size < 0) Fail(u"чтения свойств", path_);
  target.truncate(size);
  return QString::fromUtf8(target);
}

bool HeldFolder::OnlyOurs() const {
  const struct stat status = StatusOf(descriptor_, path_);
  // Root counts as ours. A folder of ours with mode 0755 passes, and one with 0775 does not, since
  // its group may write.
  return (status.st_uid == geteuid() || status.st_uid == 0) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void HeldFolder::GiveTo(Ownership owner) const {
  if (!IsOpen()) Fail(u"смены владельца", path_, EBADF);
  Step("give", path_);
  Chown(descriptor_, owner, path_);
}

void HeldFolder::SetMode(uint32_t mode) const {
  if (!IsOpen()) Fail(u"записи свойств", path_, EBADF);
  // The mask drops the file type bits, so a whole st_mode may be passed: 040755 sets 0755.
  if (fchmod(descriptor_, mode & 07777) != 0) Fail(u"записи свойств", path_);
}

void HeldFolder::Sync() const {
  if (!IsOpen()) Fail(u"записи", path_, EBADF);
  Step("sync", path_);
  Flush(descriptor_, path_);
}

}  // namespace tillon
