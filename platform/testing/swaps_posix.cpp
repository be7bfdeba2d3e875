#include <fcntl.h>
#include <linux/fs.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <chrono>
#include <future>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/paths.h"
#include "platform/testing/swaps.h"
#include "platform/testing/sweeps.h"

namespace tillon {
namespace {

QByteArray Native(const QString& path) { return NativePath(path).toUtf8(); }

// Whether the file holds `text`, read in pieces and only where it has data, so that a huge sparse
// file that a test planted costs neither memory nor time.
bool HoldsText(const QString& path, const QByteArray& text) {
  const int descriptor = open(Native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  QByteArray piece(1 << 20, Qt::Uninitialized), carried;
  bool found = false;
  for (off_t at = 0; !found;) {
    const off_t data = lseek(descriptor, at, SEEK_DATA);
    if (data < 0) break;
    if (data != at) carried.clear();
    const ssize_t got = pread(descriptor, piece.data(), piece.size(), data);
    if (got <= 0) break;
    const QByteArray window = carried + piece.first(got);
    found = window.contains(text);
    carried = window.right(text.size());
    at = data + got;
  }
  close(descriptor);
  return found;
}

bool Beneath(const QString& path, const QString& folder) {
  return path.startsWith(folder + u'/') && path.size() > folder.size() + 1;
}

std::optional<struct stat> LinkStatus(const QString& path) {
  struct stat status;
  if (lstat(Native(path).constData(), &status) != 0) return std::nullopt;
  return status;
}

// Moves what stands at `path` aside, to a name that nothing holds.
void MoveAside(const QString& path) {
  QString aside = path + u".swapped";
  for (int next = 2; LinkStatus(aside); ++next) aside = path + u".swapped" + QString::number(next);
  rename(Native(path).constData(), Native(aside).constData());
}

}  // namespace

const char* SwapAtEveryStep::Name(Swap swap) {
  switch (swap) {
    case Swap::kFolderForLink: return "a folder for a link";
    case Swap::kFileForLink: return "a file for a link";
    case Swap::kFileForHardLink: return "a file for a hard link";
    case Swap::kFileForPipe: return "a file for a pipe";
  }
  return "?";
}

QByteArray SwapAtEveryStep::Secret() { return "root's own secret, 0600, never the cashier's: 5c1e7a93\n"; }

QString SwapAtEveryStep::RootsFile() const { return JoinPath(roots_, u"secret"_s); }

SwapAtEveryStep::SwapAtEveryStep(QString folder, Ownership owner)
    : folder_(NativePath(folder)), owner_(owner) {
  roots_ = JoinPath(FolderOf(folder_), FileNameOf(folder_) + u".roots");
  MakeRoots();
}

void SwapAtEveryStep::MakeRoots() {
  chmod(Native(roots_).constData(), 0700);
  QDir(roots_).removeRecursively();
  MakeFolders(JoinPath(roots_, u"inner"_s));
  for (const QString& path : {roots_, JoinPath(roots_, u"inner"_s)}) chmod(Native(path).constData(), 0700);
  ReplaceFile(RootsFile(), Secret(), FileAccess::kOwnerOnly);
  ReplaceFile(JoinPath(roots_, u"inner/secret"_s), Secret(), FileAccess::kOwnerOnly);
  roots_as_made_ = RootsNow();
}

SwapAtEveryStep::~SwapAtEveryStep() { SetStepWatcher({}); }

std::map<QString, SwapAtEveryStep::Look> SwapAtEveryStep::RootsNow() const {
  std::map<QString, Look> looks;
  const auto look = [&](const QString& path) {
    const auto status = LinkStatus(path);
    if (!status) return;
    Look one{status->st_mode, status->st_uid, status->st_gid, {}};
    if (S_ISREG(status->st_mode)) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) one.content = file.readAll();
    }
    looks[path] = one;
  };
  look(roots_);
  QDirIterator entries(roots_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) look(entries.next());
  return looks;
}

QStringList SwapAtEveryStep::HoldingTheSecret(const QString& folder) const {
  QStringList found;
  const auto roots_file = LinkStatus(RootsFile());
  QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    const auto status = LinkStatus(path);
    if (!status || !S_ISREG(status->st_mode)) continue;
    if (roots_file && status->st_ino == roots_file->st_ino && status->st_dev == roots_file->st_dev) continue;
    if (HoldsText(path, Secret().trimmed())) found << path;
  }
  return found;
}

void SwapAtEveryStep::GiveAway(const QString& path) const {
  lchown(Native(path).constData(), owner_.account, owner_.group);
  QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) lchown(Native(entries.next()).constData(), owner_.account, owner_.group);
}

// Only what the owner may change is swapped: an entry of a folder that the owner owns.
bool SwapAtEveryStep::OwnersEntry(const QString& path) const {
  const auto parent = LinkStatus(FolderOf(path));
  return Beneath(path, folder_) && parent && S_ISDIR(parent->st_mode) && parent->st_uid == owner_.account;
}

bool SwapAtEveryStep::SwapAt(Swap swap, const QString& path) const {
  const auto status = LinkStatus(path);
  if (swap == Swap::kFolderForLink) {
    QString folder = status && S_ISDIR(status->st_mode) ? path : FolderOf(path);
    while (Beneath(folder, folder_)) {
      const auto at = LinkStatus(folder);
      if (at && S_ISDIR(at->st_mode) && OwnersEntry(folder)) break;
      folder = FolderOf(folder);
    }
    if (!Beneath(folder, folder_)) return false;
    MoveAside(folder);
    if (symlink(Native(roots_).constData(), Native(folder).constData()) != 0) return false;
    lchown(Native(folder).constData(), owner_.account, owner_.group);
    return true;
  }
  if ((status && S_ISDIR(status->st_mode)) || !OwnersEntry(path)) return false;
  if (status) MoveAside(path);
  const QByteArray at = Native(path);
  switch (swap) {
    case Swap::kFileForLink:
      if (symlink(Native(RootsFile()).constData(), at.constData()) != 0) return false;
      break;
    case Swap::kFileForHardLink:
      // Root's file keeps its owner: the link is only another name of it.
      return link(Native(RootsFile()).constData(), at.constData()) == 0;
    case Swap::kFileForPipe:
      if (mkfifo(at.constData(), 0666) != 0) return false;
      break;
    default: return false;
  }
  lchown(at.constData(), owner_.account, owner_.group);
  return true;
}

std::vector<std::string> SwapAtEveryStep::Run(const std::function<void()>& prepare,
                                              const std::function<bool()>& operation,
                                              const std::function<std::string()>& check_done,
                                              const QStringList& also_searched, const SweepSample* sample) {
  std::vector<std::string> damage;
  std::vector<std::pair<std::string, QString>> counted;
  prepare();
  GiveAway(folder_);
  SetStepWatcher([&](std::string_view step, QStringView path) {
    if (Beneath(NativePath(path), folder_)) counted.emplace_back(step, NativePath(path));
  });
  bool plain = false;
  try {
    plain = operation();
  } catch (const std::exception& error) {
    damage.push_back("with nothing swapped the operation raised: " + ErrorText(error).toStdString());
  }
  SetStepWatcher({});
  steps_ = static_cast<int>(counted.size());
  if (!plain) damage.push_back("with nothing swapped the operation failed");
  if (const std::string why = check_done(); plain && !why.empty())
    damage.push_back("with nothing swapped: " + why);
  int series = 0;
  for (const Swap swap : kSwaps) {
    for (int index = 0; index < steps_; ++index) {
      if (sample && !sample->Takes(index, series)) continue;
      prepare();
      GiveAway(folder_);
      int seen = 0;
      bool swapped = false;
      SetStepWatcher([&](std::string_view, QStringView path) {
        if (!Beneath(NativePath(path), folder_) || seen++ != index) return;
        swapped = SwapAt(swap, NativePath(path));
      });
      bool done = false;
      std::string raised;
      try {
        done = operation();
      } catch (const std::exception& error) {
        raised = ErrorText(error).toStdString();
      }
      SetStepWatcher({});
      ++runs_;
      if (swapped) ++(done ? done_ : failed_);
      const std::string where = "step " + std::to_string(index + 1) + " of " + std::to_string(steps_) + " (" +
                                counted[index].first + " " + counted[index].second.toStdString() + ") " +
                                Name(swap) + (swapped ? "" : " (nothing to swap)") + ": ";
      if (RootsNow() != roots_as_made_) {
        damage.push_back(where + "root's folder or file changed");
        MakeRoots();
      }
      QStringList holding = HoldingTheSecret(folder_);
      for (const QString& folder : also_searched) holding += HoldingTheSecret(folder);
      if (!holding.isEmpty())
        damage.push_back(where + "root's secret is in " + holding.join(u", ").toStdString());
      if (!raised.empty()) damage.push_back(where + "the operation raised: " + raised);
      if (done) {
        if (const std::string why = check_done(); !why.empty())
          damage.push_back(where + "said done, but " + why);
      }
    }
    ++series;
  }
  return damage;
}

}  // namespace tillon

namespace tillon {

void SwapAtEveryStep::Remake() { MakeRoots(); }

std::string SwapAtEveryStep::RootsChanged() const {
  return RootsNow() == roots_as_made_ ? std::string() : std::string("root's folder or file changed");
}

OthersFolder::OthersFolder(QString folder, Ownership owner)
    : folder_(NativePath(folder)), link_(folder_ + u".link"), owner_(owner), roots_(folder_, owner) {
  // What an earlier one left: a link removed as the link it is, never followed into root's folder.
  for (const QString& path : {folder_, link_, folder_ + u".aside"}) {
    const auto status = LinkStatus(path);
    if (status && S_ISDIR(status->st_mode)) QDir(path).removeRecursively();
    unlink(Native(path).constData());
  }
  roots_.Remake();
  MakeFolders(folder_);
  if (symlink(Native(roots_.RootsFolder()).constData(), Native(link_).constData()) != 0)
    throw Error(u"Cannot link " + link_);
  lchown(Native(folder_).constData(), owner_.account, owner_.group);
  lchown(Native(link_).constData(), owner_.account, owner_.group);
}

OthersFolder::~OthersFolder() {
  StopSwapping();
  Unjam();
}

QString OthersFolder::PathOf(QStringView name) const { return JoinPath(folder_, name); }

void OthersFolder::ReplaceByLink() {
  rename(Native(folder_).constData(), Native(folder_ + u".aside").constData());
  if (symlink(Native(roots_.RootsFolder()).constData(), Native(folder_).constData()) != 0)
    throw Error(u"Cannot link " + folder_);
  lchown(Native(folder_).constData(), owner_.account, owner_.group);
}

void OthersFolder::StartSwapping() {
  swapper_ = std::make_unique<std::jthread>([this](std::stop_token stop) {
    const QByteArray folder = Native(folder_), link = Native(link_);
    while (!stop.stop_requested()) {
      if (syscall(SYS_renameat2, AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) ==
          0)
        ++swaps_;
    }
  });
}

int OthersFolder::StopSwapping() {
  if (!swapper_) return swaps_;
  swapper_.reset();
  // Back as made: the folder at its name, the link beside it.
  const auto status = LinkStatus(folder_);
  if (status && S_ISLNK(status->st_mode))
    syscall(SYS_renameat2, AT_FDCWD, Native(folder_).constData(), AT_FDCWD, Native(link_).constData(),
            RENAME_EXCHANGE);
  return swaps_;
}

void OthersFolder::PutPipe(QStringView name) {
  const QString path = PathOf(name);
  if (mkfifo(Native(path).constData(), 0666) != 0) throw Error(u"Cannot make a pipe at " + path);
  lchown(Native(path).constData(), owner_.account, owner_.group);
  pipes_ << path;
}

void OthersFolder::PutDevice(QStringView name) {
  const QString path = PathOf(name);
  if (mknod(Native(path).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
    throw Error(u"Cannot make a device at " + path);
  lchown(Native(path).constData(), owner_.account, owner_.group);
}

void OthersFolder::PutHugeFile(QStringView name) {
  const QString path = PathOf(name);
  const int descriptor = open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) throw Error(u"Cannot make a file at " + path);
  const bool made =
      ftruncate(descriptor, int64_t{50} << 30) == 0 && fchown(descriptor, owner_.account, owner_.group) == 0;
  close(descriptor);
  if (!made) throw Error(u"Cannot make a huge file at " + path);
}

void OthersFolder::PutLink(QStringView name, QStringView target) {
  const QString path = PathOf(name);
  if (symlink(Native(target.toString()).constData(), Native(path).constData()) != 0)
    throw Error(u"Cannot make a link at " + path);
  lchown(Native(path).constData(), owner_.account, owner_.group);
}

int64_t PeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t{usage.ru_maxrss} * 1024;
}

void OthersFolder::Unjam() const {
  for (const QString& pipe : pipes_) {
    const int descriptor = open(Native(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor >= 0) close(descriptor);
  }
}

std::string OthersFolder::Damage() const {
  std::string damage = roots_.RootsChanged();
  if (swapper_) return damage;
  QStringList holding;
  // Only the folders themselves: a link among them leads to root's folder, which holds the secret.
  for (const QString& path : {folder_, link_, folder_ + u".aside"}) {
    const auto status = LinkStatus(path);
    if (status && S_ISDIR(status->st_mode)) holding += roots_.HoldingTheSecret(path);
  }
  if (!holding.isEmpty())
    damage += (damage.empty() ? "" : "; ") + ("root's secret is in " + holding.join(u", ").toStdString());
  // What root made there is the account's: a file or folder left root's is one it cannot clear.
  QStringList roots;
  for (const QString& path : {folder_, folder_ + u".aside"}) {
    const auto status = LinkStatus(path);
    if (!status || !S_ISDIR(status->st_mode)) continue;
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
      const QString entry = entries.next();
      const auto made = LinkStatus(entry);
      // A link, or a second name of root's file, is one that a test planted there, not one root made.
      if (made && made->st_uid == 0 &&
          (S_ISDIR(made->st_mode) || (S_ISREG(made->st_mode) && made->st_nlink == 1)))
        roots << entry;
    }
  }
  if (!roots.isEmpty())
    damage += (damage.empty() ? "" : "; ") + ("root's own is left in " + roots.join(u", ").toStdString());
  return damage;
}

bool FinishesWithin(double seconds, const std::function<void()>& work, const std::function<void()>& unjam) {
  auto done = std::async(std::launch::async, work);
  const bool finished = done.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
  while (!finished && done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) unjam();
  done.get();
  return finished;
}

}  // namespace tillon
