// A file that 1C names by its path: the file to send, the file to receive into, the log. Its folder
// may be one that another account owns or may write (a shared exchange folder, the cashier's home
// while the add-in runs as root): the folder is held once by its descriptor, resolved so that a link
// on the way is followed only where it is this account's or root's and lies in a folder that no
// other account may change, and the file is reached beneath it alone, only as a regular file and
// never a pipe. The path is kept for what is shown and logged.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/storage/beneath.h"

namespace tillon::swapora {

class LocalFile {
 public:
  // Holds the folder of `path` now. A folder that cannot be held (missing, or reached through a link
  // that another account could have put there) is kept as its reason, which every use raises. A link
  // at the file's own name is followed as a link on the way is. Where the folder is one that another
  // account may change and this process runs as root, the log says so, once for each folder.
  explicit LocalFile(const QString& path);

  const QString& Path() const { return path_; }
  // The name that the path ends in, in Place().
  const QString& Named() const { return named_; }
  // The file's name beneath Folder(): Named() unless a link of the till's own stands there.
  const QString& Name() const { return name_; }
  bool Held() const { return folder_ != nullptr; }
  // The folder that the file lies in, a link at its name followed. Raises the reason when the folder
  // was not held.
  const HeldFolder& Folder() const;
  // The folder that the path names, where the files that go beside it lie (a link at the file's
  // name not followed). Raises as Folder does.
  const HeldFolder& Place() const;

  // Nothing when the folder is not held or nothing stands at the name.
  std::optional<HeldFolder::Entry> Look() const;
  // For reading, as HeldFolder::OpenFile.
  HeldFile Open() const;
  // For appending, made when missing, as HeldFolder::OpenForAppend.
  HeldFile OpenForAppend() const;

 private:
  QString path_;
  QString named_;
  QString name_;
  std::shared_ptr<const HeldFolder> place_, folder_;
  QString reason_;
};

// Replaces the file `name` beneath `folder` with `content`: written whole under a draft beside it,
// synced, and renamed over it, so that readers and a crash see the old content or the new. The draft
// is named after the file (a dot, the name, "-", hexadecimal digits and ".tmp"), so that
// RemoveOwnDrafts knows it, and it is removed when the replace fails.
void ReplaceBeneath(const HeldFolder& folder, const QString& name, QByteArrayView content);
// Removes what a replace of `name` left when its process was killed between its draft and its
// rename. Only while no replace of the same name is under way.
void RemoveOwnDrafts(const HeldFolder& folder, const QString& name);

}  // namespace tillon::swapora
