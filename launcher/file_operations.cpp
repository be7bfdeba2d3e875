#include "launcher/file_operations.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <string_view>

#include "launcher/folder_swap.h"
#include "launcher/status.h"
#include "launcher/text_functions.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/files.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kIfExists[] = u"ifex";
constexpr int kProgressWidth = 49;  // a buffer of 50 with its terminator

QString Join(const QString& root, const QString& sub_path, const QString& name = {}) {
  QString path = NativePath(root);
  for (const QString& part : {sub_path, name}) {
    if (!part.isEmpty()) path = JoinPath(path, part);
  }
  return path;
}

}  // namespace

HeldFolder HoldNearestFolder(const QString& path) {
  for (QString folder = path.isEmpty() ? u"."_s : path;; folder = FolderOf(folder)) {
    if (auto held = HeldFolder::TryOpen(folder)) return std::move(*held);
    if (FolderOf(folder).isEmpty() || FolderOf(folder) == folder)
      throw Error(u"There is no folder on the way to "_s + path);
  }
}

bool CFileOper::HeldFolderExists(const HeldFolder& held, const QString& path) {
  const QString relative = Inside(held, path);
  if (relative.isEmpty()) return true;
  const auto entry = held.Look(relative);
  return entry && entry->kind == HeldFolder::Entry::kFolder;
}

CFileOper::Found CFileOper::LookBeneath(const HeldFolder& held, const QString& path) {
  Found found;
  found.name = FileNameOf(path);
  const QString relative = Inside(held, path);
  if (relative.isEmpty()) {
    found.exists = found.folder = true;
    return found;
  }
  if (const auto entry = held.Look(relative)) {
    found.exists = true;
    found.folder = entry->kind == HeldFolder::Entry::kFolder;
  }
  return found;
}

std::vector<CFileOper::Found> CFileOper::Entries(const QString& folder, const QString& mask) const {
  std::vector<Found> found;
  const QRegularExpression pattern(
      mask.isEmpty() ? QString() : QRegularExpression::wildcardToRegularExpression(mask),
      QRegularExpression::CaseInsensitiveOption);
  for (const HeldFolder::Entry& entry : source_->Folder(Inside(*source_, folder)).List()) {
    if (!mask.isEmpty() && !pattern.match(entry.name).hasMatch()) continue;
    if (entry.kind == HeldFolder::Entry::kFolder &&
        std::find(passed_over_.begin(), passed_over_.end(), std::pair{entry.device, entry.inode}) !=
            passed_over_.end())
      continue;
    Found one;
    one.name = entry.name;
    one.exists = true;
    one.folder = entry.kind == HeldFolder::Entry::kFolder;
    found.push_back(one);
  }
  return found;
}

bool CFileOper::Quiet() const { return swap_ && swap_->Checking(); }

QString CFileOper::Inside(const HeldFolder& folder, const QString& path) {
  const QString relative = RelativePath(folder.Path(), path);
  if (relative == u".") return {};
  if (relative == u".." || relative.startsWith(u"../") || QDir::isAbsolutePath(relative))
    throw Error(u"The file lies outside the folder worked in: "_s + path);
  return relative;
}

void CFileOper::MakeDestination(const QString& path, const QString& copied) {
  const QString relative = Inside(*destination_, path);
  // A folder that a copy makes keeps the mode of the folder it copies, and its owner where the copy
  // keeps the owners of what it copies; one of root's is made as any other folder that root makes
  // there is.
  std::optional<uint32_t> mode;
  std::optional<Ownership> owner;
  if (!copied.isEmpty() && source_) {
    const QString from = Inside(*source_, copied);
    const std::optional<HeldFolder::Entry> entry = from.isEmpty() ? source_->Self() : source_->Look(from);
    if (entry && entry->kind == HeldFolder::Entry::kFolder) {
      mode = entry->mode & 0777;
      if (keep_owners_ && RunningAsRoot() && entry->owner.account != 0) owner = entry->owner;
    }
  }
  const bool there = relative.isEmpty() || destination_->Look(relative).has_value();
  if (swap_) {
    swap_->MakeFolders(relative, mode, owner);
  } else if (RunningAsRoot()) {
    // A folder that root makes in another account's folder is that account's, as what it holds is.
    destination_->MakeFolders(relative, owner ? *owner : destination_->Self().owner);
  } else {
    destination_->MakeFolders(relative);
  }
  // Root fills a folder whatever its mode; another account only one that it may write.
  if (mode && !there && !swap_ && (RunningAsRoot() || (*mode & 0300) == 0300))
    destination_->Folder(relative).SetMode(*mode);
}

bool CFileOper::RemoveBeneath(const HeldFolder& folder, const QString& relative) {
  try {
    if (swap_) {
      swap_->TakeAway(relative);
      return true;
    }
    if (keep_files_in_use_) folder.CheckUnshared(relative);
    return folder.Remove(relative);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

// A copy over a file under a swap sets the file aside first. Without one, the copy is written whole
// and on the disk under a locked draft beside the file and renamed over it, so that a full disk or a
// kill leaves the old file as it was; the drafts that a killed copy left there go first. What it
// copies keeps its original's owner when asked, else goes to the swap's newcomers' owner, given on
// the descriptor that wrote it.
bool CFileOper::CopyBeneath(const QString& from, const QString& to) {
  const bool keep_owner = keep_owners_ && RunningAsRoot();
  try {
    const QString source = Inside(*source_, from);
    const QString target = Inside(*destination_, to);
    if (!swap_) return CopyOverBeneath(source, target, {.owner = keep_owner});
    if (destination_->Look(target)) swap_->TakeAway(target);
    if (swap_->Checking()) return true;
    CopyKeeping keeping{.owner = keep_owner};
    if (!keep_owner) keeping.give_to = swap_->Newcomers();
    swap_->Bringing(target);
    const CopiedFile copied = CopyFileBeneath(*source_, source, *destination_, target, keeping);
    swap_->Brought(target, copied.copy);
    return true;
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

bool CFileOper::CopyOverBeneath(const QString& source, const QString& target, CopyKeeping keeping) {
  const HeldFolder parent = destination_->Folder(FolderOf(target));
  const QString name = FileNameOf(target);
  for (const QString& removed : RemoveKilledDrafts(parent))
    LogInfo(logger_, u"Removed a draft that an interrupted copy left: {}", {parent.PathOf(removed)});
  const std::optional<HeldFolder::Entry> there = parent.Look(name);
  if (there && there->kind == HeldFolder::Entry::kFolder)
    throw Error(u"A folder stands where the copy goes: "_s + parent.PathOf(name));
  if (there && keep_files_in_use_) parent.CheckUnshared(name);
  if (!there) {
    CopyFileBeneath(*source_, source, parent, name, keeping);
    return true;
  }
  const QString draft = u".tillon-%1.tmp"_s.arg(QRandomGenerator::system()->generate64(), 0, 16);
  keeping.locked = true;
  auto remove_draft = ScopeGuard([&] {
    try {
      parent.Remove(draft);
    } catch (const std::exception&) {
    }
  });
  // Its descriptor holds the draft's lock until the rename. What root copies over another account's
  // file for it is no more open than the file it replaces.
  CopiedFile written = CopyFileBeneath(*source_, source, parent, draft, keeping);
  SettleReplacing(parent, written.file, name);
  if (keep_files_in_use_) parent.CheckUnshared(name);
  parent.Rename(draft, parent, name, true);
  remove_draft.Dismiss();
  return true;
}

bool CFileOper::RemoveOne(const QString& path) {
  try {
    return RemoveBeneath(*source_, Inside(*source_, path));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

// A move never goes over a file. Beneath held folders it is a rename of the entry itself, a link as
// the link it is; across file systems, a copy and then a removal.
bool CFileOper::MoveOne(const QString& from, const QString& to) {
  try {
    const QString source = Inside(*source_, from);
    const QString target = Inside(*destination_, to);
    if (destination_->Look(target)) return false;
    try {
      source_->Rename(source, *destination_, target);
      return true;
    } catch (const SystemError& error) {
      if (error.Code() != EXDEV) throw;
    }
    return CopyBeneath(from, to) && RemoveBeneath(*source_, source);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

bool CFileOper::CopyOne(const QString& from, const QString& to) { return CopyBeneath(from, to); }

void CFileOper::PassOver(const HeldFolder& folder) {
  const HeldFolder::Entry self = folder.Self();
  passed_over_.emplace_back(self.device, self.inode);
}

CFileOper::CFileOper(IStatusDlg* status) : logger_(GetLauncherLogger(u"FileOper"_s)), status_(status) {
  LogInfo(logger_, u"Инициализация");
}

bool CFileOper::Move(const QString& source, const QString& destination) {
  return DoProcessing(source, destination, kMoveFiles);
}
bool CFileOper::Copy(const QString& source, const QString& destination) {
  return DoProcessing(source, destination, kCopyFiles);
}
bool CFileOper::Remove(const QString& source, const QString& destination) {
  return DoProcessing(source, destination, kRemoveFiles);
}

// Beneath the folders that hold either end: a folder is renamed only to a name that nothing holds,
// a file or a link over what stands at its new name. A folder made on the way is the owner's of the
// folder it is made in, as what comes into it is.
bool CFileOper::Rename(const QString& source, const QString& new_path) {
  LogDebug(logger_, u"FO. Start Rename: {} -> {}", {source, new_path});
  bool done = false;
  try {
    const QString from = NativePath(source), to = NativePath(new_path);
    const HeldFolder from_folder = HoldNearestFolder(FolderOf(from));
    const HeldFolder to_folder = HoldNearestFolder(FolderOf(to));
    const QString old_name = Inside(from_folder, from), new_name = Inside(to_folder, to);
    if (old_name.isEmpty() || new_name.isEmpty())
      throw Error(u"The file lies outside the folder worked in: "_s + source);
    if (const auto entry = from_folder.Look(old_name)) {
      if (!FolderOf(new_name).isEmpty())
        to_folder.MakeFolders(FolderOf(new_name),
                              RunningAsRoot() ? std::optional(to_folder.Self().owner) : std::nullopt);
      from_folder.Rename(old_name, to_folder, new_name, entry->kind != HeldFolder::Entry::kFolder);
      done = true;
    }
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  LogDebug(logger_, u"FO. Start Rename: {}", {QString::number(done)});
  return done;
}

bool CFileOper::Process(const QString& source, const QString& destination, int code) {
  switch (code) {
    case kMoveFiles: return Move(source, destination);
    case kCopyFiles: return Copy(source, destination);
    case kRemoveFiles: return Remove(source, destination);
    case kRenameFiles: return Rename(source, destination);
    default: return false;
  }
}

// What is looked at beneath a held folder raises where the folder's owner put a link: the step fails.
bool CFileOper::DoProcessing(const QString& text, const QString& destination, int code) {
  try {
    if (Held() || swap_ || code == kRenameFiles) return DoProcessingUnguarded(text, destination, code);
    // A walk that no caller holds folders for holds its own, for this walk: the folder its source
    // lies in and the nearest of its destination that is there.
    const HeldFolder from = HoldNearestFolder(FolderOf(NativePath(text.section(u'|', 0, 0))));
    std::optional<HeldFolder> to;
    if (code != kRemoveFiles) to.emplace(HoldNearestFolder(NativePath(destination)));
    WorkBeneath(from, to ? *to : from);
    const auto let_go = ScopeGuard([&] { source_ = destination_ = nullptr; });
    return DoProcessingUnguarded(text, destination, code);
  } catch (const std::exception& error) {
    LogError(logger_, u"FO DoProcessing Error: {} Name={} ", {ErrorText(error), text});
    return false;
  }
}

bool CFileOper::DoProcessingUnguarded(const QString& text, const QString& destination, int code) {
  if (swap_ && !Held()) {
    LogError(logger_, u"FO DoProcessing: a swap works beneath held folders only: {}", {text});
    return false;
  }
  const QString source = SplitToStringList(*this, text);
  const QString target = NativePath(destination);
  if (code == kRenameFiles) return Rename(source, destination);
  if (code != kRemoveFiles && !HeldFolderExists(*destination_, target)) {
    try {
      MakeDestination(target);
    } catch (const std::exception& error) {
      LogError(logger_, u"FO DoProcessing CreateDirIfNotExists Error: GetLastError= {} Name={} ",
               {ErrorText(error), destination});
      return false;
    }
  }
  WalkNode node{.code = code};
  if (source.contains(u'*')) {
    node.mask = FileNameOf(source);
    node.source_root = FolderOf(NativePath(source));
    node.destination_root = target;
    return ProcessingTree(node);
  }
  const Found info = LookBeneath(*source_, NativePath(source));
  if (!info.exists) {
    if (code == kRemoveFiles && destination == kIfExists) {
      LogError(logger_, u"FO DoProcessing Exit True for 'ifex': Name={} ", {source});
      return true;
    }
    LogError(logger_, u"FO DoProcessing IsPathDir Error: GetLastError= {} Name={} ", {u"2"_s, source});
    return false;
  }
  if (info.folder) {
    node.source_root = NativePath(source);
    if (code == kRemoveFiles) return ProcessingTree(node);
    node.destination_root = JoinPath(target, FileNameOf(NativePath(source)));
    try {
      MakeDestination(node.destination_root, code == kCopyFiles ? node.source_root : QString());
    } catch (const std::exception& error) {
      LogError(logger_, u"FO DoProcessing CreateDirIfNotExists II Error: GetLastError= {} Name={} ",
               {ErrorText(error), node.destination_root});
      return false;
    }
    return ProcessingTree(node);
  }
  const QString from = NativePath(source);
  const QString to = JoinPath(target, FileNameOf(from));
  switch (code) {
    case kMoveFiles: return MoveOne(from, to);
    case kCopyFiles: return CopyOne(from, to);
    default: return RemoveOne(from);
  }
}

void CFileOper::ShowFile(const WalkNode& node, const QString& name) {
  if (!status_ || Quiet()) return;
  const QString file =
      CompactPath(node.sub_path.isEmpty() ? name : node.sub_path + u'\\' + name, kProgressWidth);
  switch (node.code) {
    case kMoveFiles:
      status_->ShowStatus(u"Перемещение из " + node.source_root + u"\nв  " + node.destination_root +
                          u"\nФайл: " + file);
      break;
    case kCopyFiles:
      status_->ShowStatus(u"Копирование из " + node.source_root + u"\nв  " + node.destination_root +
                          u"\nФайл: " + file);
      break;
    case kRemoveFiles: status_->ShowStatus(u"Удаление из " + node.source_root + u"\nФайл: " + file); break;
    case kRenameFiles:
      status_->ShowStatus(u"Переименованиеиз " + node.source_root + u"\nв  " + node.destination_root);
      break;
    default: break;
  }
}

bool CFileOper::ProcessingFile(const WalkNode& node, const QString& name) {
  const QString from = Join(node.source_root, node.sub_path, name);
  const QString to = Join(node.destination_root, node.sub_path, name);
  ShowFile(node, name);
  switch (node.code) {
    case 0: return true;
    case kMoveFiles: return MoveOne(from, to);
    case kCopyFiles: return CopyOne(from, to);
    case kRemoveFiles: return RemoveOne(from);
    default: LogError(logger_, u" Uncnow FO type: {}", {QString::number(node.code)}); return false;
  }
}

bool CFileOper::ProcessingTree(WalkNode& node) {
  const QString folder = Join(node.source_root, node.sub_path);
  try {
    if (!HeldFolderExists(*source_, folder)) {
      LogError(logger_, u"FO ProcessingTree Path not found: {}", {folder});
      // A folder listed beneath a held folder that is no folder now, or a folder to walk that is
      // something else now, was changed under the walk, which then is not whole.
      return !(!node.sub_path.isEmpty() || LookBeneath(*source_, folder).exists);
    }
    const bool masked = !node.mask.isEmpty() && node.mask != u"*";
    const std::vector<Found> names = Entries(folder, masked ? node.mask : QString());
    // A walk without a mask meets "." first; with one, the folder's steps come with its first entry.
    bool prepared = false;
    const auto prepare = [&] {
      if (prepared) return;
      prepared = true;
      if (node.code == kMoveFiles || node.code == kCopyFiles) {
        MakeDestination(Join(node.destination_root, node.sub_path),
                        node.code == kCopyFiles ? folder : QString());
      }
    };
    if (!masked) prepare();
    bool result = true;
    for (const Found& info : names) {
      const QString& name = info.name;
      const QString path = Join(node.source_root, node.sub_path, name);
      LogDebug(logger_, u"FO ProcessingTree  Найден Atr ={}: {} ", {info.folder ? u"16"_s : u"32"_s, name});
      if (Contains(path)) {
        node.excluded = true;
        continue;
      }
      prepare();
      if (!info.folder) {
        result = ProcessingFile(node, name);
        LogDebug(logger_, u"FO ProcessingTree.ProcessingFile={}  LastError={} Source: {}",
                 {QString::number(result), u"0"_s, path});
      } else {
        const bool excluded_before = node.excluded;
        node.excluded = false;
        const QString sub_path = node.sub_path;
        node.sub_path = sub_path.isEmpty() ? name : sub_path + u'/' + name;
        result = ProcessingTree(node);
        node.sub_path = sub_path;
        node.excluded = node.excluded || excluded_before;
        LogDebug(logger_, u"FO ProcessingTree= {}  LastError= {} Source: {}",
                 {QString::number(result), u"0"_s, path});
      }
      if (!result) {
        LogError(logger_, u"FO ProcessingTree Failed LastError= {} Source: {}", {u"0"_s, path});
        break;
      }
    }
    if (prepared && (node.code == kMoveFiles || node.code == kRemoveFiles) && !node.excluded) {
      const bool root = node.sub_path.isEmpty();
      if (!(root && !node.mask.isEmpty())) {
        if (masked && !source_->Folder(Inside(*source_, folder)).List().empty()) {
          node.excluded = true;
        } else {
          const QString relative = Inside(*source_, folder);
          if (swap_) {
            swap_->RemoveFolder(relative);
          } else {
            source_->RemoveFolder(relative);
          }
        }
      }
    }
    if (status_ && !Quiet()) status_->ShowStatus(u"  ВЫПОЛНЕНЕНО  "_s);
    return result;
  } catch (const std::exception& error) {
    LogError(logger_, u" FO ProcessingTree  Type={}, Text={}, Data={}",
             {u"Error"_s, ErrorText(error), folder});
    return false;
  }
}

}  // namespace tillon::posgate
