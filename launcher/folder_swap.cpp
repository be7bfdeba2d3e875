#include "launcher/folder_swap.h"

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

QString Parent(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? QString() : path.left(slash);
}

// The very entry that came: another at its name may be one that the folder's owner put there.
bool Itself(const std::optional<HeldFolder::Entry>& now, const std::optional<HeldFolder::Entry>& came) {
  return now && came && now->kind == came->kind && now->device == came->device && now->inode == came->inode;
}

bool Same(const std::optional<HeldFolder::Entry>& now, const HeldFolder::Entry& came) {
  return now && now->kind == came.kind && now->device == came.device && now->inode == came.inode &&
         now->size == came.size;
}

}  // namespace

CFolderSwap::CFolderSwap(const HeldFolder& root, const HeldFolder& holding, Mode mode)
    : root_(root), holding_(holding), mode_(mode), logger_(GetLauncherLogger(u"FileOper"_s)) {}

CFolderSwap::~CFolderSwap() { Rollback(); }

bool CFolderSwap::Rollback() {
  if (steps_.empty()) return true;
  LogError(logger_, u"The folder is put back as it was: {}", {root_.Path()});
  bool whole = true;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) whole = Undo(*step) && whole;
  // A folder made again gets its mode once what it held is back in it, so that a folder its owner
  // may not write is still filled.
  for (const auto& [path, mode] : remade_) {
    try {
      if (const std::optional<HeldFolder> again = root_.TryFolder(path)) again->SetMode(mode);
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
      whole = false;
    }
  }
  remade_.clear();
  steps_.clear();
  if (!whole)
    LogError(logger_, u"What could not be put back in {} lies in {}", {root_.Path(), holding_.Path()});
  return whole;
}

// An undo that fails is told and the others still run: each puts back what it can. A step that
// raised when it was taken is undone only where it took effect.
bool CFolderSwap::Undo(const Step& step) {
  try {
    switch (step.kind) {
      case Kind::kSetAside:
        if (holding_.Look(step.path)) holding_.Rename(step.path, root_, step.path, true);
        break;
      // Only what came in is taken back: a file that the owner swapped in at its name meanwhile, which
      // was never set aside, is left where it is.
      case Kind::kMovedIn:
        if (Itself(root_.Look(step.path), step.came) && !step.from->Look(step.other))
          root_.Rename(step.path, *step.from, step.other);
        break;
      case Kind::kBrought:
        if (Itself(root_.Look(step.path), step.came)) root_.Remove(step.path, Durability::kSynced);
        break;
      case Kind::kFolderMade:
        if (!root_.RemoveFolder(step.path) && root_.Look(step.path))
          throw Error(u"The folder could not be taken away again: "_s + root_.PathOf(step.path));
        break;
      case Kind::kFolderRemoved: {
        // Made with no more than its owner's bits until its mode is given back; a folder that the
        // owner put at its name meanwhile is left as it is.
        bool made = false;
        const HeldFolder again = root_.MakeFolders(
            step.path, newcomers_, [&](QStringView level) { made = made || level == step.path; });
        if (made && step.came) {
          again.SetMode(0700);
          remade_.emplace_back(step.path, step.came->mode & 0777);
        }
        break;
      }
    }
    return true;
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

bool CFolderSwap::Commit() {
  for (const Step& step : steps_) {
    if (step.kind != Kind::kMovedIn && step.kind != Kind::kBrought) continue;
    bool same = false;
    try {
      same = step.came && Same(root_.Look(step.path), *step.came);
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
    if (!same) {
      LogError(logger_, u"The file is not in place as it came: {}", {root_.PathOf(step.path)});
      return false;
    }
  }
  steps_.clear();
  return true;
}

void CFolderSwap::TakeAway(const QString& path) {
  if (Checking()) {
    root_.CheckUnshared(path);
    return;
  }
  if (path.isEmpty() || path.startsWith(u"..") || path.startsWith(u'/'))
    throw Error(u"The file lies outside the folder that is restored: "_s + path);
  if (!root_.Look(path)) return;
  if (holding_.Look(path)) throw Error(u"The file was set aside once already: "_s + root_.PathOf(path));
  holding_.MakeFolders(Parent(path));
  steps_.push_back({Kind::kSetAside, path, {}, nullptr, {}});
  if (!root_.MoveUnshared(path, holding_, path)) steps_.pop_back();
}

// The folder's mode is kept for an undo, which makes it again no more open than it was.
bool CFolderSwap::RemoveFolder(const QString& path) {
  if (Checking()) return false;
  const std::optional<HeldFolder::Entry> was = root_.Look(path);
  if (!root_.RemoveFolder(path)) return false;
  steps_.push_back({Kind::kFolderRemoved, path, {}, nullptr, was});
  return true;
}

void CFolderSwap::MakeFolders(const QString& path, std::optional<uint32_t> mode,
                              std::optional<Ownership> owner) {
  if (Checking() || path.isEmpty()) return;
  bool last_made = false;
  if (const QString above = Parent(path); !above.isEmpty()) {
    root_.MakeFolders(above, newcomers_, [&](QStringView level) {
      steps_.push_back({Kind::kFolderMade, level.toString(), {}, nullptr, {}});
    });
  }
  const HeldFolder made = root_.MakeFolders(path, owner ? owner : newcomers_, [&](QStringView level) {
    steps_.push_back({Kind::kFolderMade, level.toString(), {}, nullptr, {}});
    last_made = level == path;
  });
  if (mode && last_made) made.SetMode(*mode);
}

void CFolderSwap::MoveIn(const HeldFolder& from_folder, const QString& from, const QString& to) {
  if (Checking()) return;
  const auto came = from_folder.Look(from);
  if (!came) throw Error(u"There is no file to move in: "_s + from_folder.PathOf(from));
  // Given on the descriptor of the very file that is moved, before it comes into the folder.
  if (newcomers_ && came->kind == HeldFolder::Entry::kFile) {
    HeldFile file = from_folder.OpenFile(from);
    const HeldFolder::Entry opened = file.Look();
    // Only a file that this process made is given away: never another name of somebody's file.
    if (opened.device != came->device || opened.inode != came->inode || opened.links != 1 ||
        opened.owner.account != from_folder.Self().owner.account)
      throw Error(u"The file changed before it was moved in: "_s + from_folder.PathOf(from));
    file.GiveTo(*newcomers_);
  }
  steps_.push_back({Kind::kMovedIn, to, from, &from_folder, came});
  from_folder.Rename(from, root_, to);
}

void CFolderSwap::Bringing(const QString& path) {
  if (Checking()) return;
  steps_.push_back({Kind::kBrought, path, {}, nullptr, {}});
}

void CFolderSwap::Brought(const QString& path, const HeldFolder::Entry& made) {
  if (Checking()) return;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    if (step->kind == Kind::kBrought && step->path == path) {
      step->came = made;
      return;
    }
  }
  steps_.push_back({Kind::kBrought, path, {}, nullptr, made});
}

}  // namespace tillon::posgate
