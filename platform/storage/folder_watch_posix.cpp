#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <array>
#include <cerrno>

#include "platform/core/error.h"
#include "platform/io/descriptor.h"
#include "platform/storage/beneath.h"
#include "platform/storage/folder_watch.h"
#include "platform/storage/paths.h"
#include "platform/storage/resolution.h"

namespace tillon {
namespace {

constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// How long the second half of a rename is waited for when a read ends between the two.
constexpr Milliseconds kRenameHalf = 20ms;
// How often a watch that is told nothing looks whether its folder is still at its path.
constexpr Milliseconds kLookAgain = 500ms;

// The watch of a held folder, put on it through its descriptor's name in /proc: the folder itself,
// whatever link another account plants on the way or swaps in at its path meanwhile.
int AddWatch(int queue, const HeldFolder& folder) {
  const QByteArray held = "/proc/self/fd/" + QByteArray::number(folder.Descriptor());
  return inotify_add_watch(queue, held.constData(), kWatched);
}

// The folder that `path` names, held as the platform holds a folder it is named: through a link on
// the way or at its name only where no other account could have put it there. Nothing when there is
// none, or it is reached only through such a link.
std::optional<HeldFolder> HoldWatched(const QString& path) {
  if (path.isEmpty() || path.contains(u'\0')) return std::nullopt;  // a name cut short names another
  try {
    return HeldFolder::TryOpen(path);
  } catch (const SystemError& error) {
    if (error.Code() == ELOOP || error.Code() == EACCES || error.Code() == ENOTDIR) return std::nullopt;
    throw;
  }
}

class InotifyWatch : public FolderWatch {
 public:
  InotifyWatch(Descriptor queue, QString path, const HeldFolder& folder, int watch)
      : queue_(std::move(queue)),
        path_(std::move(path)),
        absolute_(QDir::cleanPath(QDir(path_).absolutePath())),
        watched_(folder.Self()),
        watch_(watch) {}

  std::optional<FolderChanges> Next(std::stop_token stop) override {
    FolderChanges changes;
    // A folder removed while a descriptor of it is still open somewhere in the process is told of
    // by the system only once that one is closed: meanwhile its path is looked at now and then.
    while (!Read(Deadline::After(kLookAgain), stop, changes)) {
      if (stop.stop_requested()) return std::nullopt;
      if (!StillAtItsPath()) {
        changes.folder_gone = true;
        return changes;
      }
    }
    // The kernel queues both halves of a rename at once, but a read may end between them.
    while (pending_from_ && Read(Deadline::After(kRenameHalf), stop, changes)) {
    }
    if (stop.stop_requested()) return std::nullopt;
    if (pending_from_) {
      changes.events[*pending_from_].change = FolderChange::kRemoved;
      pending_from_.reset();
    }
    // The changes lost may include the folder's own end, after which the watch would wait for ever:
    // the folder is still the one watched only when the system gives its watch again.
    if (changes.overflowed && !changes.folder_gone && !StillWatched()) changes.folder_gone = true;
    return changes;
  }

 private:
  // Takes what the queue holds into `changes`, waiting for it until `deadline`. False when
  // nothing came.
  bool Read(Deadline deadline, const std::stop_token& stop, FolderChanges& changes) {
    if (!queue_.Await(Descriptor::Direction::kRead, WaitLimit(deadline, stop))) return false;
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    const ssize_t count = read(queue_.Number(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EAGAIN || errno == EINTR) return true;
      throw SystemError(u"Ошибка чтения изменений папки", errno);
    }
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      Take(*event, changes);
    }
    return true;
  }

  void Take(const inotify_event& event, FolderChanges& changes) {
    if (event.mask & IN_Q_OVERFLOW) changes.overflowed = true;
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) changes.folder_gone = true;
    if (event.len == 0 || changes.folder_gone) return;
    const QString name = QString::fromUtf8(event.name);
    auto& events = changes.events;
    if (event.mask & IN_MOVED_TO) {
      const bool renamed = pending_from_ && cookie_ == event.cookie;
      if (pending_from_ && !renamed) events[*pending_from_].change = FolderChange::kRemoved;
      pending_from_.reset();
      events.push_back({renamed ? FolderChange::kRenamedTo : FolderChange::kAdded, name});
      return;
    }
    if (pending_from_) {
      events[*pending_from_].change = FolderChange::kRemoved;
      pending_from_.reset();
    }
    if (event.mask & IN_MOVED_FROM) {
      pending_from_ = events.size();
      cookie_ = event.cookie;
      events.push_back({FolderChange::kRenamedFrom, name});
    } else if (event.mask & IN_CREATE) {
      events.push_back({FolderChange::kAdded, name});
    } else if (event.mask & IN_DELETE) {
      events.push_back({FolderChange::kRemoved, name});
    } else if (event.mask & (IN_MODIFY | IN_ATTRIB)) {
      const FolderEvent modified{FolderChange::kModified, name};
      if (events.empty() || events.back() != modified) events.push_back(modified);
    }
  }

  // Whether the path leads to the folder watched still: a look, which tells only whether the two
  // are one.
  bool StillAtItsPath() const {
    if (!file_calls::NoOtherCanChange(absolute_)) return StillNamed();
    struct stat named;
    return stat(absolute_.toUtf8().constData(), &named) == 0 &&
           static_cast<int64_t>(named.st_dev) == watched_.device &&
           static_cast<int64_t>(named.st_ino) == watched_.inode;
  }

  // As StillAtItsPath, with the folder held again as it is held at the start: a path through
  // another account's folder is never named whole.
  bool StillNamed() const {
    try {
      const std::optional<HeldFolder> named = HoldWatched(path_);
      if (!named) return false;
      const HeldFolder::Entry now = named->Self();
      return now.device == watched_.device && now.inode == watched_.inode;
    } catch (const SystemError&) {
      return false;
    }
  }

  // Whether the folder that the path names, held as it was at the start, is the one the system
  // watches for this watch still.
  bool StillWatched() const {
    try {
      const std::optional<HeldFolder> named = HoldWatched(path_);
      if (!named) return false;
      const HeldFolder::Entry now = named->Self();
      if (now.device != watched_.device || now.inode != watched_.inode) return false;
      const int watch = AddWatch(queue_.Number(), *named);
      if (watch >= 0 && watch != watch_) inotify_rm_watch(queue_.Number(), watch);  // another folder's
      return watch == watch_;
    } catch (const SystemError&) {
      return false;
    }
  }

  Descriptor queue_;
  const QString path_, absolute_;
  const HeldFolder::Entry watched_;
  const int watch_;
  // The event of a move out whose move in may still come, and the move's cookie.
  std::optional<size_t> pending_from_;
  uint32_t cookie_ = 0;
};

}  // namespace

std::unique_ptr<FolderWatch> FolderWatch::Open(const QString& path) {
  std::optional<HeldFolder> folder = HoldWatched(path);
  if (!folder) return nullptr;
  Descriptor queue(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!queue) throw SystemError(u"Ошибка наблюдения за папкой", errno);
  const int watch = AddWatch(queue.Number(), *folder);
  if (watch < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return nullptr;
    throw SystemError(u"Ошибка наблюдения за папкой", errno);
  }
  // The folder's descriptor is not kept: the system tells of a folder's removal only once every
  // descriptor of it is closed.
  return std::make_unique<InotifyWatch>(std::move(queue), NativePath(path), *folder, watch);
}

}  // namespace tillon
