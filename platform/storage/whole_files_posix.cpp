#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QRandomGenerator>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/file_calls.h"
#include "platform/storage/files.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/paths.h"
#include "platform/storage/resolution.h"
#include "platform/storage/taken.h"
#include "platform/storage/whole_files.h"

namespace tillon {

using namespace file_calls;

namespace {

// A draft's hidden name: the prefix, a random hexadecimal number, the suffix.
constexpr QStringView kDraftPrefix = u".tillon-";
constexpr QStringView kDraftSuffix = u".tmp";

// A file beside the target that takes the target's name only once it is whole, made and named
// beneath the target's folder. It has no name while it is written, so that a writer killed
// meanwhile leaves nothing behind; where the file system cannot make nameless files, or give them a
// name, it is a hidden file from the start, removed again when the write fails. From its naming to
// its rename it is held under an exclusive flock, so that the drafts that a writer killed in between
// left are told from those still being written (RemoveKilledDrafts): the drafts that killed writers
// left in the folder go before a draft is made there.
class Draft {
 public:
  Draft(const Place& target, FileAccess access) : target_(target), name_(UniqueName()), access_(access) {
    RemoveKilledDraftsAt(target_.Folder());
    file_ = OpenNameless();
    if (file_ < 0) file_ = OpenNamed();
  }
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;
  ~Draft() {
    if (file_ >= 0) close(file_);
    if (named_) unlinkat(target_.Folder(), name_.constData(), 0);
  }

  // Some file systems have no modes, so a refusal is no failure.
  void SetMode(mode_t mode) {
    mode_ = mode & 0777;
    fchmod(file_, *mode_);
  }

  void Fill(QByteArrayView content) {
    fill_ = [this, content] { WriteAll(file_, content, target_.shown); };
    fill_();
    Flush(file_, target_.shown);
  }

  // Fills the draft with what the open file `source` holds, read from its start.
  void FillFrom(int source, QStringView from) {
    fill_ = [this, source, from = from.toString()] {
      if (lseek(source, 0, SEEK_SET) < 0) Fail(u"чтения файла", from);
      std::vector<char> buffer(1 << 16);
      while (const ssize_t count =
                 Uninterrupted([&] { return read(source, buffer.data(), buffer.size()); })) {
        if (count < 0) Fail(u"чтения файла", from);
        WriteAll(file_, QByteArrayView(buffer.data(), count), target_.shown);
      }
    };
    fill_();
    Flush(file_, target_.shown);
  }

  // Gives the draft to `owner`, before anyone can see it under the target's name.
  void GiveTo(Ownership owner) {
    owner_ = owner;
    if (fchown(file_, owner.account, owner.group) != 0) Fail(u"смены владельца файла", target_.shown);
    if (mode_) fchmod(file_, *mode_);  // a change of owner clears set-id bits, which a mode may hold
  }

  void Publish() {
    Name();
    if (renameat(target_.Folder(), name_.constData(), target_.Folder(), target_.name.constData()) != 0)
      Fail(u"переименования файла в", target_.shown);
    named_ = false;
    Unlock();
    target_.FlushEntry();
  }

  // The published file's descriptor, which the caller closes.
  int Release() { return std::exchange(file_, -1); }

  bool PublishIfFree() {
    Name();
    const int folder = target_.Folder();
    int result = static_cast<int>(syscall(SYS_renameat2, folder, name_.constData(), folder,
                                          target_.name.constData(), RENAME_NOREPLACE));
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
      result = linkat(folder, name_.constData(), folder, target_.name.constData(), 0);
    if (result != 0 && errno == EEXIST) return false;
    if (result != 0) Fail(u"создания файла", target_.shown);
    Unlock();
    target_.FlushEntry();
    return true;
  }

 private:
  static QByteArray UniqueName() {
    return (kDraftPrefix + u"%1"_s.arg(QRandomGenerator::system()->generate64(), 0, 16) + kDraftSuffix)
        .toUtf8();
  }

  int OpenNameless() const {
    const int file = Beneath(target_.Folder(), ".", O_TMPFILE | O_RDWR, ModeFor(access_));
    if (file >= 0) Settle(file);
    return file;
  }

  void Settle(int file) const {
    try {
      SettleMade(target_.Folder(), file, target_.shown);
    } catch (...) {
      close(file);
      throw;
    }
  }

  int OpenNamed() {
    const int file =
        Beneath(target_.Folder(), name_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, ModeFor(access_));
    if (file < 0) Fail(u"создания файла", target_.shown);
    named_ = true;
    Settle(file);
    // Another process that clears killed drafts may have taken this one between its making and its
    // lock: the write then fails rather than publish nothing.
    struct stat made, named;
    if (Uninterrupted([&] { return flock(file, LOCK_EX); }) != 0 || fstat(file, &made) != 0) {
      const int code = errno;
      close(file);
      unlinkat(target_.Folder(), name_.constData(), 0);
      named_ = false;
      Fail(u"блокировки файла", target_.shown, code);
    }
    if (fstatat(target_.Folder(), name_.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        made.st_ino != named.st_ino || made.st_dev != named.st_dev) {
      close(file);
      named_ = false;
      Fail(u"создания файла", target_.shown, EAGAIN);
    }
    return file;
  }

  void Lock(int file) {
    if (Uninterrupted([&] { return flock(file, LOCK_EX | LOCK_NB); }) != 0)
      Fail(u"блокировки файла", target_.shown);
  }
  // The published file is the target now, which others may lock as they will.
  void Unlock() { flock(file_, LOCK_UN); }

  // Gives a nameless draft its hidden name: through /proc, or by writing it again under that name.
  void Name() {
    if (named_) return;
    Lock(file_);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file_);
    if (linkat(AT_FDCWD, self.constData(), target_.Folder(), name_.constData(), AT_SYMLINK_FOLLOW) == 0) {
      named_ = true;
      return;
    }
    close(file_);
    file_ = -1;
    file_ = OpenNamed();
    if (mode_) fchmod(file_, *mode_);
    if (owner_) GiveTo(*owner_);
    fill_();
    Flush(file_, target_.shown);
  }

  const Place& target_;
  const QByteArray name_;
  const FileAccess access_;
  bool named_ = false;
  std::optional<mode_t> mode_;
  std::optional<Ownership> owner_;
  std::function<void()> fill_;
  int file_ = -1;
};

// A rename asks only the folder's permission; a read-only file or a device must not fall to it.
void RequireReplaceable(const Place& place, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) Fail(u"записи файла", place.shown, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  if (faccessat(place.Folder(), place.name.constData(), W_OK, 0) != 0) Fail(u"записи файла", place.shown);
}

// The file's status at its place, when it is a file or anything but a link.
std::optional<struct stat> OldFile(const Place& place) {
  auto status = place.Look();
  if (status && S_ISLNK(status->st_mode)) return std::nullopt;  // a link to nothing, replaced itself
  return status;
}

}  // namespace

QByteArray ReadFile(QStringView path, qsizetype most) {
  return ReadAll(Descriptor(OpenToWrite(path, O_RDONLY)), path, most);
}

std::optional<QByteArray> TryReadFile(QStringView path, qsizetype most) {
  std::optional<Place> place;
  try {
    place = FollowedPlace(path, u"открытия файла");
  } catch (const SystemError& error) {
    if (IsMissing(error.Code())) return std::nullopt;
    throw;
  }
  const Descriptor file(TryOpenAt(*place, O_RDONLY, 0));
  if (file >= 0) return ReadAll(file, path, most);
  if (IsMissing(errno)) return std::nullopt;
  Fail(u"открытия файла", path);
}

UntrustedFileError::~UntrustedFileError() = default;

namespace {

// The file `name` of the open folder, read as TryReadOwnFile says: taken as what is taken as
// instructions is (taken.h), the folder and every one above it, and the file.
std::optional<QByteArray> ReadOwnFileIn(const HeldFolder& directory, const QString& native,
                                        qsizetype most = kNoBound) {
  if (const auto others = WhoElseMayChange(directory)) throw UntrustedFileError(others->Text());
  const QByteArray name = SystemPath(FileNameOf(native));
  const Descriptor file(Beneath(directory.Descriptor(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (file < 0) {
    if (IsMissing(errno)) return std::nullopt;
    if (errno == ELOOP) throw UntrustedFileError(u"Файл \"%1\" является ссылкой"_s.arg(native));
    Fail(u"открытия файла", native);
  }
  struct stat status;
  if (fstat(file, &status) != 0) Fail(u"чтения свойств файла", native);
  if (!S_ISREG(status.st_mode)) throw UntrustedFileError(u"\"%1\" не является файлом"_s.arg(native));
  if (const auto others = WhoElseMayChangeFile(file, native)) throw UntrustedFileError(others->Text());
  return ReadAll(file, native, most);
}

}  // namespace

std::optional<QByteArray> TryReadOwnFile(QStringView path) {
  const QString native = NativePath(path);
  const QString folder = FolderOf(native).isEmpty() ? u"."_s : FolderOf(native);
  // Held as HeldFolder::Open holds a folder: a link on the way that another account could have put
  // there would lead to a folder of root's, which would pass the check below.
  std::optional<HeldFolder> held;
  try {
    held = HeldFolder::TryOpen(folder);
  } catch (const SystemError& error) {
    if (error.Code() != ELOOP) throw;
    throw UntrustedFileError(
        u"Каталог \"%1\" открыт через ссылку, которую могла поставить другая учётная запись"_s.arg(folder));
  }
  if (!held) return std::nullopt;
  return ReadOwnFileIn(*held, native);
}

std::optional<QByteArray> TryReadOwnFile(const HeldFolder& folder, QStringView name) {
  return TryReadOwnFile(folder, name, kNoBound);
}

std::optional<QByteArray> TryReadOwnFile(const HeldFolder& folder, QStringView name, qsizetype most) {
  if (name.contains(u'/') || name.contains(u'\\') || name.isEmpty() || name == u"." || name == u"..")
    throw Error(u"Имя файла \"%1\" не является именем в каталоге"_s.arg(name));
  return ReadOwnFileIn(folder, folder.PathOf(name), most);
}

void RequireOwnFile(const HeldFile& file) {
  if (const auto others = WhoElseMayChangeFile(file.Descriptor(), file.Path()))
    throw UntrustedFileError(others->Text());
}

namespace file_calls {

int Replace(QStringView path, QByteArrayView content, FileAccess access, std::optional<mode_t> mode) {
  const Place target = FollowedPlace(path, u"записи файла");
  const auto old = OldFile(target);
  if (old) RequireReplaceable(target, *old);
  // Only a file of this account's own lends the new one its permissions: another account's may be
  // open to every account, planted so in a shared folder to have our file written by anyone.
  const bool own = old && old->st_uid == geteuid();
  Draft draft(target, own || mode ? FileAccess::kOwnerOnly : access);
  if (mode) {
    draft.SetMode(*mode);
  } else if (own && access == FileAccess::kShared) {
    draft.SetMode(old->st_mode);
  } else if (own && access == FileAccess::kProgram) {
    // A readable bit of the old file becomes the matching right to run it.
    draft.SetMode(old->st_mode | ((old->st_mode & 0444) >> 2));
  } else if (old && MakesForAnother(target.Folder())) {
    // Root replacing another account's file for it: no more open than the file it replaces.
    draft.SetMode(NoMoreOpenThan(ModeFor(access), old->st_mode));
  }
  draft.Fill(content);
  draft.Publish();
  return draft.Release();
}

bool CreateNewFileFrom(QStringView path, int source, QStringView from, mode_t mode) {
  const Place target = PlaceOf(path, u"создания файла");
  Draft draft(target, FileAccess::kOwnerOnly);
  draft.SetMode(mode);
  draft.FillFrom(source, from);
  return draft.PublishIfFree();
}

}  // namespace file_calls

void ReplaceFile(QStringView path, QByteArrayView content, FileAccess access) {
  close(Replace(path, content, access));
}

void ReplaceFileWithCopy(QStringView from, QStringView to) {
  const Place source_place = PlaceOf(from, u"открытия файла");
  const Descriptor source(OpenAt(source_place, O_RDONLY, FileAccess::kShared));
  struct stat status;
  if (fstat(source, &status) != 0) Fail(u"чтения свойств файла", from);
  const Place target = FollowedPlace(to, u"записи файла");
  const auto old = OldFile(target);
  if (old) RequireReplaceable(target, *old);
  Draft draft(target, FileAccess::kOwnerOnly);
  // The old file's owner keeps it, and its permissions with it; a file that this account could not
  // give back gets the permissions of the one copied instead of another account's.
  const bool kept = old && (old->st_uid == geteuid() || RunningAsRoot());
  draft.SetMode(kept ? old->st_mode : status.st_mode);
  // In another account's folder the draft is that account's already (SettleMade).
  if (kept && RunningAsRoot() && !MakesForAnother(target.Folder()))
    draft.GiveTo({.account = old->st_uid, .group = old->st_gid});
  draft.FillFrom(source, from);
  draft.Publish();
}

void RemoveDrafts(QStringView folder) {
  const QString pattern = kDraftPrefix.toString() + u'*' + kDraftSuffix;
  for (const QString& name : QDir(folder.toString()).entryList({pattern}, QDir::Files | QDir::Hidden)) {
    const QStringView number = QStringView(name).sliced(
        kDraftPrefix.size(), name.size() - kDraftPrefix.size() - kDraftSuffix.size());
    bool hexadecimal = false;
    (void)number.toULongLong(&hexadecimal, 16);
    if (hexadecimal) RemoveFile(JoinPath(folder, name));
  }
}

std::unique_ptr<WrittenFile> ReplaceFileKeptOpen(QStringView path, QByteArrayView content,
                                                 FileAccess access) {
  return std::unique_ptr<WrittenFile>(new WrittenFile(Replace(path, content, access)));
}

WrittenFile::WrittenFile(int descriptor) : descriptor_(descriptor) {
  struct stat status;
  if (fstat(descriptor_, &status) != 0) return;  // then it holds nothing
  device_ = static_cast<int64_t>(status.st_dev);
  inode_ = static_cast<int64_t>(status.st_ino);
}

WrittenFile::~WrittenFile() { close(descriptor_); }

bool WrittenFile::Holds(const FileVersion& version, QByteArrayView content) const {
  if (version.device != device_ || version.inode != inode_ || version.size != content.size()) return false;
  char buffer[16384];
  for (qsizetype at = 0;;) {
    const ssize_t count = Uninterrupted([&] { return pread(descriptor_, buffer, sizeof buffer, at); });
    if (count < 0 || at + count > content.size()) return false;
    if (count == 0) return at == content.size();
    if (std::memcmp(buffer, content.data() + at, static_cast<size_t>(count)) != 0) return false;
    at += count;
  }
}

bool CreateNewFile(QStringView path, QByteArrayView content, FileAccess access) {
  const Place target = PlaceOf(path, u"создания файла");
  Draft draft(target, access);
  draft.Fill(content);
  return draft.PublishIfFree();
}

void TruncateFile(QStringView path, int64_t size) {
  const Descriptor file(OpenToWrite(path, O_WRONLY));
  if (Uninterrupted([&] { return ftruncate(file, size); }) != 0) Fail(u"усечения файла", path);
  Flush(file, path);
}

void SyncFile(QStringView path) {
  const Place place = FollowedPlace(path, u"открытия файла");
  int opened = TryOpenAt(place, O_RDONLY, ModeFor(FileAccess::kShared));
  // A folder is synced as well: its entries' names are what a loss of power could take.
  if (opened < 0 && errno == EISDIR)
    opened = Beneath(place.Folder(), place.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) Fail(u"открытия файла", place.shown);
  const Descriptor file(opened);
  Flush(file, path);
  place.FlushEntry();
}

}  // namespace tillon
