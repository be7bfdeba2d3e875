#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QRegularExpression>

#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/held_calls.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/resolution.h"

namespace tillon {

using namespace held_calls;

// Makes the nameless or draft file that CopyFileBeneath fills.
struct HeldFileMaker {
  static HeldFile Make(int descriptor, const QString& path) { return HeldFile(descriptor, path); }
};

namespace {

// Copies the rest of `input` to `output`, a write at a time as the disk has room for it.
void CopyContent(HeldFile& input, HeldFile& output) {
  for (;;) {
    int64_t chunk = 1 << 20;
    if (const int64_t room = RoomOnTheDisk(output.Path()); room != INT64_MAX) chunk = std::min(chunk, room);
    if (chunk <= 0) {
      // Whatever is left must fit in nothing.
      char probe;
      const ssize_t got = Uninterrupted([&] { return read(input.Descriptor(), &probe, 1); });
      if (got == 0) return;
      Fail(u"записи файла", output.Path(), ENOSPC);
    }
    const ssize_t sent = Uninterrupted([&] {
      return sendfile(output.Descriptor(), input.Descriptor(), nullptr, static_cast<size_t>(chunk));
    });
    if (sent == 0) return;
    if (sent > 0) continue;
    if (errno != EINVAL && errno != ENOSYS) Fail(u"записи файла", output.Path());
    // A file system that takes no sendfile: read and write.
    for (QByteArray part = input.Read(65536); !part.isEmpty(); part = input.Read(65536)) output.Write(part);
    return;
  }
}

}  // namespace

CopiedFile CopyFileBeneath(const HeldFolder& from, QStringView name, const HeldFolder& to,
                           QStringView new_name, const CopyKeeping& keeping) {
  const QString shown = to.PathOf(new_name);
  HeldFile input = from.OpenFile(name);
  const HeldFolder::Entry original = input.Look();
  const Split target = SplitName(new_name, shown);
  const HeldFolder folder = to.Folder(target.parent);
  Step("copy", shown);
  // Nameless while it is written: a copier killed meanwhile leaves nothing. Where the file system
  // makes no nameless files, a hidden draft that RemoveDrafts knows.
  QString draft;
  int descriptor = Beneath(folder.Descriptor(), u".", O_TMPFILE | O_WRONLY, 0600);
  if (descriptor < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(u"создания файла", shown);
    draft = DraftName();
    descriptor = Beneath(folder.Descriptor(), draft, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (descriptor < 0) Fail(u"создания файла", shown);
  }
  HeldFile output = HeldFileMaker::Make(descriptor, shown);
  if ((keeping.locked || !draft.isEmpty()) && !TryLockExclusive(output))
    Fail(u"блокировки файла", shown, EWOULDBLOCK);
  auto remove_draft = ScopeGuard([&] {
    if (!draft.isEmpty()) unlinkat(folder.Descriptor(), Bytes(draft).constData(), 0);
  });
  CopyContent(input, output);
  output.Sync();
  SettleMade(folder, output);
  if (keeping.owner && geteuid() == 0) {
    output.GiveTo(original.owner);
  } else if (keeping.give_to) {
    output.GiveTo(*keeping.give_to);
  }
  output.SetMode(original.mode & 0777);
  if (keeping.modified) output.SetModified(original.modified_ns);
  const QByteArray final_name = Bytes(target.name);
  if (draft.isEmpty()) {
    int linked = linkat(output.Descriptor(), "", folder.Descriptor(), final_name.constData(), AT_EMPTY_PATH);
    if (linked != 0 && errno == ENOENT) {
      // Without the right to link a descriptor itself, through its name in /proc.
      const QByteArray self = "/proc/self/fd/" + QByteArray::number(output.Descriptor());
      linked =
          linkat(AT_FDCWD, self.constData(), folder.Descriptor(), final_name.constData(), AT_SYMLINK_FOLLOW);
    }
    if (linked != 0) Fail(u"создания файла", shown);
  } else {
    if (syscall(SYS_renameat2, folder.Descriptor(), Bytes(draft).constData(), folder.Descriptor(),
                final_name.constData(), static_cast<unsigned>(RENAME_NOREPLACE)) != 0)
      Fail(u"создания файла", shown);
    remove_draft.Dismiss();
  }
  // Named, the copy is told whole only once its name is on the disk too; one that is not is taken away.
  try {
    folder.Sync();
  } catch (...) {
    unlinkat(folder.Descriptor(), final_name.constData(), 0);
    throw;
  }
  CopiedFile copied{.original = original, .copy = output.Look()};
  if (keeping.locked) copied.file = std::move(output);
  return copied;
}

std::vector<HeldFolder::Entry> ListMatching(const HeldFolder& folder, QStringView pattern) {
  const QRegularExpression matcher(QRegularExpression::wildcardToRegularExpression(
      pattern, QRegularExpression::UnanchoredWildcardConversion));
  const QRegularExpression whole(u"\\A(?:"_s + matcher.pattern() + u")\\z"_s);
  std::vector<HeldFolder::Entry> found;
  for (HeldFolder::Entry& entry : folder.List()) {
    if (whole.match(entry.name).hasMatch()) found.push_back(std::move(entry));
  }
  return found;
}

QStringList RemoveMatching(const HeldFolder& folder, QStringView pattern,
                           const std::function<bool(const HeldFolder::Entry&)>& removed) {
  QStringList names;
  for (const HeldFolder::Entry& entry : ListMatching(folder, pattern)) {
    if (entry.kind != HeldFolder::Entry::kFile || (removed && !removed(entry))) continue;
    // Looked at again just before: what was listed as a file may be a link or a folder by now.
    const std::optional<HeldFolder::Entry> now = folder.Look(entry.name);
    if (!now || now->kind != HeldFolder::Entry::kFile) continue;
    try {
      if (folder.Remove(entry.name)) names << entry.name;
    } catch (const std::exception&) {
    }
  }
  return names;
}

std::optional<int64_t> CreatedNs(const HeldFolder& folder, QStringView name) {
  const QString shown = folder.PathOf(name);
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
    Fail(u"открытия файла", shown, EINVAL);
  Step("look", shown);
  struct statx status {};
  if (statx(folder.Descriptor(), Bytes(name).constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
            STATX_BTIME | STATX_MTIME, &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(u"открытия файла", shown);
  }
  const statx_timestamp& time = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_mtime;
  return time.tv_sec * 1000000000LL + time.tv_nsec;
}

}  // namespace tillon
