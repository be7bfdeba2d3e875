// The resolution of a named path: the folder that holds the file, held, and the file's name there,
// through the links on the way and at the name only as far as a link that another account could
// have put there is never followed. What files.h does by a path, it does at the place found here.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/storage/beneath.h"
#include "platform/storage/file_calls.h"

namespace tillon::file_calls {

// openat2 beneath `folder` with no link followed anywhere, a magic one of /proc included.
int Beneath(int folder, const QByteArray& name, int flags, mode_t mode = 0);

// A file's place: the folder that holds it, held as HeldFolder::Open holds one, and its name there.
// Whatever is done to the file is done beneath the held folder, so that a folder on the way that
// another account swaps for a link meanwhile leads nowhere else, and a link on the way is followed
// only where it belongs to this account or root and lies in a folder that no other account may change.
// A till of one account, in its own folders, reaches every file as it would by its path.
struct Place {
  HeldFolder folder;
  QByteArray name;
  QString shown;  // the path as the caller named it, for what errors say

  int Folder() const { return folder.Descriptor(); }
  std::optional<struct stat> Look() const {
    struct stat status;
    if (fstatat(Folder(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return status;
  }
  // Makes the folder's entry for the file durable.
  void FlushEntry() const { Flush(Folder(), shown); }
};

// Raises, saying `what`, when the folder is missing or is reached only through a link that another

// Raises, saying `what`, when the folder is missing or is reached only through a link that another
// account could have put there.
Place PlaceOf(QStringView path, QStringView what);

// The place of the file that `path` names, through the links at its name as far as TrustedLink
// follows each. Anyone who may write a folder may plant a link there, and one that another account
// planted in a shared TEMP would have us write a file of ours that it names. A link that leads to
// nothing is the place of the link itself.
Place FollowedPlace(QStringView path, QStringView what);

// Opens the file at `place` with the flags of open(2): beneath its folder, never through a link, and
// a regular file only, looked at before it is opened, so that a device is never opened and a pipe
// never waited on. Made with `mode` when missing and O_CREAT is given. -1, with errno, otherwise.
int TryOpenAt(const Place& place, int flags, mode_t mode);

int OpenAt(const Place& place, int flags, FileAccess access, QStringView what = u"открытия файла");

// Opens a file to read or write it, through the links at its name only as far as FollowedPlace
// follows them.
int OpenToWrite(QStringView path, int flags, FileAccess access = FileAccess::kShared);

// What lies at the place that `path` leads to, looked at beneath its folder; nothing when there is
// nothing, or it is reached only through a link that another account could have put there. A walk
// that fails otherwise (a read error of a folder on the way, no descriptor left) looks at the path as
// it did before, but never for root: the path would follow a link that another account put on the way,
// and tell root's file there for the file named.
std::optional<struct stat> StatusBeneath(QStringView path);

}  // namespace tillon::file_calls
