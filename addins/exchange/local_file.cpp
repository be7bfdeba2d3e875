/*
 * Resolves a path once, at construction, into a held folder and a bare name, and does all later
 * work beneath that folder instead of walking the path again. The constructor stores a failure as
 * text, and the accessors raise it when the folder they need is missing. The two free functions
 * share one draft naming scheme: one replaces a file through a draft, the other clears drafts left
 * behind.
 */
#include "addins/exchange/local_file.h"

#include <QRandomGenerator>
#include <QSet>
#include <mutex>

#include "addins/exchange/logger.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/paths.h"

namespace tillon::swapora {
namespace {

// Links followed on the way to one file at most, as the system follows them.
constexpr int kMostLinks = 40;

// Says once for each folder, while this process runs as root, that another account may change it.
void NoteOthersFolder(const HeldFolder& folder) {
  static std::mutex mutex;
  static QSet<QString> noted;
  if (!RunningAsRoot() || folder.OnlyOurs()) return;
  {
    const std::lock_guard lock(mutex);
    if (noted.contains(folder.Path())) return;
    noted.insert(folder.Path());
  }
  // The mutex is released by now, so the logger's own lock is never taken under it.
  Log(0, u"The folder \""_s + folder.Path() +
             u"\" may be changed by another account: its files are reached beneath it alone, never "
             u"through a link of that account, and only as regular files");
}

QString DraftPrefix(const QString& name) { return u"."_s + name + u"-"; }
constexpr QStringView kDraftSuffix = u".tmp";

}  // namespace

LocalFile::LocalFile(const QString& path)
    : path_(NativePath(path)), named_(FileNameOf(path_)), name_(named_) {
  try {
    QString at = path_;
    for (int links = 0;; ++links) {
      const QString name = FileNameOf(at);
      if (name.isEmpty() || name == u"." || name == u"..")
        throw Error(u"no file name in \""_s + path_ + u'"');
      auto folder = std::make_shared<const HeldFolder>(HeldFolder::Open(FolderOf(at)));
      // Set on the first pass only: if a later link leads to a folder that cannot be held, Place()
      // still works while Folder() raises.
      if (links == 0) {
        NoteOthersFolder(*folder);
        place_ = folder;
      }
      // After 40 links no further target is asked for, so a loop of links ends with the name
      // reached by then.
      const std::optional<QString> target =
          links < kMostLinks ? folder->TrustedLinkTarget(name) : std::nullopt;
      if (!target) {
        NoteOthersFolder(*folder);
        name_ = name;
        folder_ = std::move(folder);
        return;
      }
      // A relative target counts from the folder that holds the link, not from the one the path
      // named.
      at = IsAbsolutePath(*target) ? NativePath(*target) : JoinPath(folder->Path(), *target);
    }
  } catch (const std::exception& error) {
    reason_ = ErrorText(error);
  }
}

const HeldFolder& LocalFile::Folder() const {
  if (!folder_) throw Error(reason_);
  return *folder_;
}

const HeldFolder& LocalFile::Place() const {
  if (!place_) throw Error(reason_);
  return *place_;
}

std::optional<HeldFolder::Entry> LocalFile::Look() const {
  if (!folder_) return std::nullopt;
  return folder_->Look(name_);
}

HeldFile LocalFile::Open() const { return Folder().OpenFile(name_); }

HeldFile LocalFile::OpenForAppend() const { return Folder().OpenForAppend(name_); }

void ReplaceBeneath(const HeldFolder& folder, const QString& name, QByteArrayView content) {
  // 64 random bits give at most 16 hexadecimal digits, which RemoveOwnDrafts can read back without
  // overflow.
  const QString draft =
      DraftPrefix(name) + QString::number(QRandomGenerator::global()->generate64(), 16) + kDraftSuffix;
  bool named = false;
  try {
    HeldFile file = folder.CreateFile(draft);
    SettleReplacing(folder, file, name);
    file.Write(content);
    file.Sync();
    folder.Rename(draft, folder, name, true);
    // From here the draft's name is gone, so a later failure has nothing to remove.
    named = true;
  } catch (...) {
    if (!named) {
      try {
        folder.Remove(draft);
      } catch (const std::exception&) {
        // The next replace of the name takes it away.
      }
    }
    throw;
  }
}

void RemoveOwnDrafts(const HeldFolder& folder, const QString& name) {
  const QString prefix = DraftPrefix(name);
  for (const HeldFolder::Entry& entry : folder.List()) {
    if (entry.kind != HeldFolder::Entry::kFile || !entry.name.startsWith(prefix) ||
        !entry.name.endsWith(kDraftSuffix))
      continue;
    const QStringView digits =
        QStringView(entry.name)
            .sliced(prefix.size(), entry.name.size() - prefix.size() - kDraftSuffix.size());
    // The digits tell apart files whose names share a prefix: for "a", ".a-1f.tmp" goes, while
    // ".a-b-1f.tmp", a draft of "a-b", leaves "b-1f" and stays. An empty middle part stays too.
    bool hexadecimal = false;
    (void)digits.toULongLong(&hexadecimal, 16);
    if (hexadecimal) folder.Remove(entry.name);
  }
}

}  // namespace tillon::swapora
