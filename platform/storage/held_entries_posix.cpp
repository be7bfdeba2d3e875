#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/storage/held_calls.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/resolution.h"

namespace tillon {

using namespace held_calls;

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

}  // namespace tillon
