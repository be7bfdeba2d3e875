// The changes of the entries directly inside one folder, as the system tells of them when they
// happen: none is missed between two looks, however briefly the entry lived.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tillon {

enum class FolderChange {
  kAdded,        // made, or moved in from elsewhere
  kRemoved,      // removed, or moved out
  kModified,     // its content, size or times changed
  kRenamedFrom,  // renamed inside the folder: the old name, always followed by kRenamedTo
  kRenamedTo,
};

struct FolderEvent {
  FolderChange change;
  QString name;
  friend bool operator==(const FolderEvent&, const FolderEvent&) = default;
};

struct FolderChanges {
  // In the order they happened; a run of changes to one entry's content counts once.
  std::vector<FolderEvent> events;
  // Changes came faster than the system keeps them, and some are lost.
  bool overflowed = false;
  // The folder was removed, moved or unmounted after `events`, or is no longer the one watched once
  // changes were lost: the watch tells of nothing more.
  bool folder_gone = false;
};

class FolderWatch {
 public:
  // Nothing when `path` is no folder (an empty one, or a name with a zero in it, names none), one
  // this user may not read, or one reached only through a link that another account could have put
  // there: the folder is held as HeldFolder::Open holds it and watched as held, so that a link
  // planted or swapped in at its path never has the watch tell of another folder. Raises SystemError
  // when the system has no watch to spare.
  static std::unique_ptr<FolderWatch> Open(const QString& path);
  virtual ~FolderWatch() = default;

  // Waits for the next changes; nothing once `stop` is requested. Raises SystemError when the
  // system fails the watch.
  virtual std::optional<FolderChanges> Next(std::stop_token stop) = 0;
};

}  // namespace tillon
