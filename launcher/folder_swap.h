// Replacing the files of a folder tree as one step, for a restore that puts a backup in the place of
// a database: either the whole backup comes in, or the folder is left as it was.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "launcher/launcher_log.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"

namespace tillon::posgate {

// What a walk takes away from the folder `root` or puts into it, kept so that it can all be taken
// back. Every path is relative to `root` and reached beneath its descriptor (platform/storage/
// beneath.h): the folder's owner, who may change it while the walk works, can lead no step out of
// it. A file taken away or replaced is first moved aside, whole and under its own relative path,
// into `holding` (on the same file system, outside what the walk sees), and never while another
// program holds it open: then TakeAway raises and the walk stops. Unless Commit was called, the
// destructor undoes every step in the reverse order, which puts each file back under its name, and
// what was set aside stays in `holding` only once the swap is committed; the owner removes it. A
// step is recorded before it is taken, since one that raises may have taken effect all the same (a
// rename whose folder could not be synced): its undo looks where the file lies.
//
// A swap that only checks changes nothing: TakeAway then raises, as a real one would, at a file that
// another program holds open, and the other steps do nothing. One thread. The folders given must
// outlive the swap.
class CFolderSwap {
 public:
  enum class Mode { kCheck, kSwap };

  CFolderSwap(const HeldFolder& root, const HeldFolder& holding, Mode mode);
  CFolderSwap(const CFolderSwap&) = delete;
  CFolderSwap& operator=(const CFolderSwap&) = delete;
  ~CFolderSwap();

  bool Checking() const { return mode_ == Mode::kCheck; }
  const HeldFolder& Root() const { return root_; }

  // Nothing when there is no such entry at `path`. A link, or anything but a file, is moved as it
  // is; a folder is not taken away here.
  void TakeAway(const QString& path);
  // An empty folder that the walk takes away: made again when the swap is undone. False when the
  // folder is not there or not empty.
  bool RemoveFolder(const QString& path);
  // The missing levels of `path`, taken away again when the swap is undone; the last, when made here,
  // is given `mode`, and `owner` in place of the newcomers' owner.
  void MakeFolders(const QString& path, std::optional<uint32_t> mode = std::nullopt,
                   std::optional<Ownership> owner = std::nullopt);
  // Moves the file `from`, beneath `from_folder` outside the tree, to `to`, where nothing stands;
  // moved back when undone. It is given first, on its own descriptor, as GiveWhatComesInTo says.
  void MoveIn(const HeldFolder& from_folder, const QString& from, const QString& to);
  // A file that the walk is about to make at `path`, where nothing stands: removed when the swap is
  // undone. Brought tells what was made; the maker gives it its owner (Newcomers) itself.
  void Bringing(const QString& path);
  void Brought(const QString& path, const HeldFolder::Entry& made);
  // From then on each folder that the swap makes and each file that it moves in is given to `owner`,
  // on the descriptor that made or moved it: what is put into a folder of another account stays that
  // account's, and a change of owner that fails fails the walk as any other step does.
  void GiveWhatComesInTo(Ownership owner) { newcomers_ = owner; }
  const std::optional<Ownership>& Newcomers() const { return newcomers_; }

  // Whether the swap is in place whole: every file that it moved in or brought lies under its name,
  // the same file as it came. Then the steps are forgotten, and what was set aside is the owner's to
  // remove; when not, every step stays for the undo.
  [[nodiscard]] bool Commit();
  // Undoes every step now, in the reverse order, as the destructor would. False when any step could
  // not be undone: what it set aside then lies in `holding` still, which must be kept.
  bool Rollback();

 private:
  enum class Kind { kSetAside, kFolderRemoved, kFolderMade, kMovedIn, kBrought };
  struct Step {
    Kind kind;
    QString path, other;
    const HeldFolder* from = nullptr;  // where a file moved in came from
    std::optional<HeldFolder::Entry>
        came;  // of a file moved in or brought, as it came; of a folder removed, as it was
  };
  bool Undo(const Step& step);

  const HeldFolder& root_;
  const HeldFolder& holding_;
  Mode mode_;
  Logger logger_;
  std::optional<Ownership> newcomers_;
  std::vector<std::pair<QString, uint32_t>> remade_;  // folders an undo made again, with their modes
  std::vector<Step> steps_;
};

}  // namespace tillon::posgate
