#include "launcher/folder_swap.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

CFolderSwap::CFolderSwap(const QString& root, const QString& holding, Mode mode)
    : root_(NativePath(root)),
      holding_(NativePath(holding)),
      mode_(mode),
      logger_(GetLauncherLogger(u"FileOper"_s)) {}

CFolderSwap::~CFolderSwap() { Rollback(); }

bool CFolderSwap::Rollback() {
  if (steps_.empty()) return true;
  LogError(logger_, u"The folder is put back as it was: {}", {root_});
  bool whole = true;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) whole = Undo(*step) && whole;
  steps_.clear();
  if (!whole) LogError(logger_, u"What could not be put back in {} lies in {}", {root_, holding_});
  return whole;
}

namespace {

bool Present(const QString& path) {
  const QFileInfo entry(path);
  return entry.exists() || entry.isSymLink();
}

// What tells the file that a step moved in or brought from any other put at its name since; a link
// is told only by being there.
std::optional<FileVersion> Identity(const QString& path) {
  return QFileInfo(path).isSymLink() ? std::nullopt : VersionOfFile(path);
}

}  // namespace

// An undo that fails is told and the others still run: each puts back what it can. A step that
// raised when it was taken is undone only where it took effect.
bool CFolderSwap::Undo(const Step& step) {
  try {
    switch (step.kind) {
      case Kind::kSetAside:
        if (Present(step.other)) RenameFile(step.other, step.path);
        break;
      case Kind::kMovedIn:
        if (Present(step.path) && !Present(step.other)) RenameFile(step.path, step.other);
        break;
      case Kind::kBrought: RemoveFile(step.path); break;
      case Kind::kFolderMade:
        if (FolderExists(step.path) && !QDir().rmdir(step.path))
          throw Error(u"The folder could not be taken away again: "_s + step.path);
        break;
      case Kind::kFolderRemoved: tillon::MakeFolders(step.path); break;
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
    const auto now = VersionOfFile(step.path);
    const bool same = step.came ? now && now->device == step.came->device && now->inode == step.came->inode &&
                                      now->size == step.came->size
                                : Present(step.path);
    if (!same) {
      LogError(logger_, u"The file is not in place as it came: {}", {step.path});
      return false;
    }
    try {
      if (step.kind == Kind::kBrought) SyncFile(step.path);
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
      return false;
    }
  }
  steps_.clear();
  return true;
}

void CFolderSwap::TakeAway(const QString& path) {
  if (Checking()) {
    CheckUnsharedFile(path);
    return;
  }
  const QString relative = QDir(root_).relativeFilePath(NativePath(path));
  if (relative.startsWith(u"..") || QDir::isAbsolutePath(relative)) {
    throw Error(u"The file lies outside the folder that is restored: "_s + path);
  }
  const QFileInfo file(path);
  if (!file.exists() && !file.isSymLink()) return;
  const QString held = JoinPath(holding_, relative);
  const QFileInfo entry(held);
  if (entry.exists() || entry.isSymLink()) throw Error(u"The file was set aside once already: "_s + path);
  tillon::MakeFolders(FolderOf(held));
  steps_.push_back({Kind::kSetAside, NativePath(path), held, {}});
  if (!MoveUnsharedFile(path, held)) steps_.pop_back();
}

void CFolderSwap::RemoveFolder(const QString& path) {
  if (Checking()) return;
  if (QDir().rmdir(path)) steps_.push_back({Kind::kFolderRemoved, NativePath(path), {}, {}});
}

void CFolderSwap::MakeFolders(const QString& path) {
  if (Checking()) return;
  QStringList missing;
  for (QString level = NativePath(path); !level.isEmpty() && !QFileInfo(level).exists();
       level = FolderOf(level)) {
    missing.prepend(level);
    if (FolderOf(level) == level) break;
  }
  for (const QString& level : missing) {
    steps_.push_back({Kind::kFolderMade, level, {}, {}});
    tillon::MakeFolders(level);
    if (newcomers_) GiveTo(level, *newcomers_);
  }
}

void CFolderSwap::MoveIn(const QString& from, const QString& to) {
  if (Checking()) return;
  steps_.push_back({Kind::kMovedIn, NativePath(to), NativePath(from), Identity(from)});
  RenameFile(from, to);
  if (newcomers_) GiveTo(to, *newcomers_);
}

void CFolderSwap::Brought(const QString& path, std::optional<Ownership> owner) {
  if (Checking()) return;
  steps_.push_back({Kind::kBrought, NativePath(path), {}, Identity(path)});
  if (!owner) owner = newcomers_;
  if (owner) GiveTo(path, *owner);
}

}  // namespace tillon::posgate
