#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QRandomGenerator>

#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/held_calls.h"
#include "platform/storage/made_for_owner.h"

namespace tillon {

using namespace held_calls;

QString DraftName() {
  return u".tillon-"_s + QString::number(QRandomGenerator::global()->generate64(), 16) + u".tmp"_s;
}

namespace {

bool IsDraftName(std::string_view name) {
  constexpr std::string_view kPrefix = ".tillon-", kSuffix = ".tmp";
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.size() > kPrefix.size() + 16 + kSuffix.size() ||
      !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
    return false;
  const std::string_view number = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  return std::all_of(number.begin(), number.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The drafts' names in the folder held by `descriptor`, read from that descriptor itself where it was
// opened for reading, as the door holds its folders, so that a replace costs no open of its folder
// again; its offset is shared with every copy of it, so one listing at a time rewinds and reads it.
// A descriptor that cannot be read (one that only looks) is listed through a folder opened from it.
bool ListDraftsOn(int descriptor, std::vector<std::string>& drafts) {
  static std::mutex listing;
  const std::lock_guard lock(listing);
  if (lseek(descriptor, 0, SEEK_SET) < 0) return false;
  alignas(dirent64) char buffer[1 << 14];
  for (;;) {
    const long count =
        Uninterrupted([&] { return syscall(SYS_getdents64, descriptor, buffer, sizeof buffer); });
    if (count < 0) return false;
    if (count == 0) return true;
    for (long at = 0; at < count;) {
      const auto* const entry = reinterpret_cast<const dirent64*>(buffer + at);
      if (IsDraftName(entry->d_name)) drafts.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
}

bool ListDrafts(int descriptor, std::vector<std::string>& drafts) {
  if (ListDraftsOn(descriptor, drafts)) return true;
  drafts.clear();
  const int copy = Uninterrupted([&] { return openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (copy < 0) return false;
  DIR* const listing = fdopendir(copy);
  if (!listing) {
    close(copy);
    return false;
  }
  while (const dirent* const entry = readdir(listing)) {
    if (IsDraftName(entry->d_name)) drafts.emplace_back(entry->d_name);
  }
  closedir(listing);
  return true;
}

}  // namespace

QStringList RemoveKilledDraftsAt(int descriptor) {
  QStringList removed;
  std::vector<std::string> drafts;
  if (!ListDrafts(descriptor, drafts)) return removed;
  for (const std::string& name : drafts) {
    struct stat listed, held;
    // Looked at by a descriptor that opens nothing, and opened for its lock only as the very regular
    // file looked at: a device or a pipe that another account swaps in at the name is never opened.
    const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
    const Closer looked(Beneath(descriptor, QString::fromUtf8(bytes), O_PATH | O_NOFOLLOW));
    if (looked < 0 || fstat(looked, &held) != 0 || !S_ISREG(held.st_mode)) continue;
    const Closer draft(Reopen(looked, held, descriptor, bytes, O_RDONLY | O_NONBLOCK));
    if (draft < 0) continue;
    if (Uninterrupted([&] { return flock(draft, LOCK_EX | LOCK_NB); }) != 0) continue;  // its writer lives
    // Still the file that was locked: another remover may have taken it and a writer reused the name.
    if (fstatat(descriptor, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 ||
        listed.st_dev != held.st_dev || listed.st_ino != held.st_ino)
      continue;
    if (unlinkat(descriptor, name.c_str(), 0) == 0)
      removed << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  return removed;
}

QStringList RemoveKilledDrafts(const HeldFolder& folder) {
  if (!folder.IsOpen()) Fail(u"чтения папки", folder.Path(), EBADF);
  return RemoveKilledDraftsAt(folder.Descriptor());
}

void ReplaceFileBeneath(const HeldFolder& folder, QStringView name, QByteArrayView content, uint32_t mode,
                        const std::function<void(HeldFile&)>& made) {
  RemoveKilledDrafts(folder);
  const QString draft = DraftName();
  HeldFile file = folder.CreateFile(draft, mode);
  SettleReplacing(folder, file, name);
  auto remove_draft = ScopeGuard([&] {
    try {
      folder.Remove(draft);
    } catch (const std::exception&) {
    }
  });
  if (!TryLockExclusive(file)) Fail(u"блокировки файла", folder.PathOf(draft), EWOULDBLOCK);
  if (made) made(file);
  file.Write(content);
  file.Sync();
  folder.Rename(draft, folder, name, true);
  remove_draft.Dismiss();
}

bool TryLockExclusive(const HeldFile& file) {
  if (!file.IsOpen()) Fail(u"блокировки файла", file.Path(), EBADF);
  if (Uninterrupted([&] { return flock(file.Descriptor(), LOCK_EX | LOCK_NB); }) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  Fail(u"блокировки файла", file.Path());
}

}  // namespace tillon
