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

// An undo that fails is told and the others still run: each puts back what it can.
bool CFolderSwap::Undo(const Step& step) {
  try {
    switch (step.kind) {
      case Kind::kSetAside: RenameFile(step.other, step.path); break;
      case Kind::kMovedIn: RenameFile(step.path, step.other); break;
      case Kind::kBrought: RemoveFile(step.path); break;
      case Kind::kFolderMade:
        if (!QDir().rmdir(step.path))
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
  if (MoveUnsharedFile(path, held)) steps_.push_back({Kind::kSetAside, NativePath(path), held});
}

void CFolderSwap::RemoveFolder(const QString& path) {
  if (Checking()) return;
  if (QDir().rmdir(path)) steps_.push_back({Kind::kFolderRemoved, NativePath(path), {}});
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
    tillon::MakeFolders(level);
    steps_.push_back({Kind::kFolderMade, level, {}});
  }
}

void CFolderSwap::MoveIn(const QString& from, const QString& to) {
  if (Checking()) return;
  RenameFile(from, to);
  steps_.push_back({Kind::kMovedIn, NativePath(to), NativePath(from)});
}

void CFolderSwap::Brought(const QString& path) {
  if (!Checking()) steps_.push_back({Kind::kBrought, NativePath(path), {}});
}

}  // namespace tillon::posgate
