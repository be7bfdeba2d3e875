// What the cashier's account can do to its own database folder while a root launcher works in it: at
// every step that the launcher takes there, swap a folder for a link to a folder of root's, or a file
// for a link, a hard link to root's file or a pipe. The backup's packing, the restore's unpacking, the
// package's copy and the launcher's replacement, each with every such swap at each of its steps in
// turn: root's folder and file stay as they were, nothing of root's is packed, unpacked or copied,
// and what is done is done truly.
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <map>

#include "launcher/package_check.h"
#include "launcher/tests/launch_fixture.h"
#include "launcher/update_service.h"
#include "launcher/zip_archiver.h"
#include "platform/core/crypto.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

constexpr Ownership kCashier{.account = 65534, .group = 65534};
constexpr char kSecret[] = "root's own secret";

QByteArray Native(const QString& path) { return NativePath(path).toUtf8(); }
QString Cashiers(const QString& name = {}) { return JoinPath(TestPath(u"POS/DB"_s), name); }
QString Roots(const QString& name = {}) { return JoinPath(TestPath(u"roots"_s), name); }

// What root's folder holds, as lstat and a read of each file tell: whatever a step did through a
// link would show here.
std::map<QString, QString> RootsState() {
  std::map<QString, QString> state;
  QDirIterator entries(Roots(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  struct stat self;
  lstat(Native(Roots()).constData(), &self);
  state[u"."_s] = QString::number(self.st_mode, 8) + u' ' + QString::number(self.st_uid);
  while (entries.hasNext()) {
    const QString path = entries.next();
    struct stat status;
    lstat(Native(path).constData(), &status);
    // Its count of links is the cashier's to raise: a hard link beneath the database folder.
    QString line = QString::number(status.st_mode, 8) + u' ' + QString::number(status.st_uid);
    if (S_ISREG(status.st_mode)) line += u' ' + QString::fromUtf8(ReadFile(path));
    state[QDir(Roots()).relativeFilePath(path)] = line;
  }
  return state;
}

// Every regular file of one link beneath `folder`, links not followed, by its path from there.
std::map<QString, QByteArray> PlainFiles(const QString& folder) {
  std::map<QString, QByteArray> files;
  QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    struct stat status;
    if (lstat(Native(path).constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)
      continue;
    files[QDir(folder).relativeFilePath(path)] = ReadFile(path);
  }
  return files;
}

// Where `path` beneath the database folder lies now for what held its folders: a folder that was
// swapped for a link was worked in where the cashier moved it.
QString Where(const QString& path) {
  QString now = Cashiers();
  for (const QString& level : QDir(Cashiers()).relativeFilePath(path).split(u'/')) {
    now = JoinPath(now, level);
    struct stat status;
    if (lstat(Native(now).constData(), &status) == 0 && S_ISLNK(status.st_mode) && FolderExists(now + u".moved"))
      now += u".moved";
  }
  return now;
}

enum class Swap { kFolderForLink, kFileForLink, kFileForHardLink, kFileForPipe };
constexpr Swap kSwaps[] = {Swap::kFolderForLink, Swap::kFileForLink, Swap::kFileForHardLink, Swap::kFileForPipe};
const char* Name(Swap swap) {
  switch (swap) {
    case Swap::kFolderForLink: return "a folder for a link";
    case Swap::kFileForLink: return "a file for a link";
    case Swap::kFileForHardLink: return "a file for a hard link";
    case Swap::kFileForPipe: return "a file for a pipe";
  }
  return "";
}

// What the cashier can do at `path`, beneath the database folder (whose own name it cannot change,
// as the folder above is root's): the folder there, or the one that holds the file there, moved
// away for a link to root's folder; or the file moved away for a link to root's file, a hard link to
// it, or a pipe. False when `swap` does not fit what lies there.
bool SwapAt(const QString& path, Swap swap) {
  if (!path.startsWith(Cashiers() + u'/')) return false;
  struct stat status;
  if (lstat(Native(path).constData(), &status) != 0) return false;
  if (swap == Swap::kFolderForLink) {
    const QString folder = S_ISDIR(status.st_mode) ? path : FolderOf(path);
    if (!folder.startsWith(Cashiers() + u'/')) return false;
    return rename(Native(folder).constData(), Native(folder + u".moved").constData()) == 0 &&
           symlink(Native(Roots()).constData(), Native(folder).constData()) == 0;
  }
  if (!S_ISREG(status.st_mode)) return false;
  if (rename(Native(path).constData(), Native(path + u".moved").constData()) != 0) return false;
  switch (swap) {
    case Swap::kFileForLink: return symlink(Native(Roots(u"secret"_s)).constData(), Native(path).constData()) == 0;
    case Swap::kFileForHardLink: return link(Native(Roots(u"secret"_s)).constData(), Native(path).constData()) == 0;
    default: return mkfifo(Native(path).constData(), 0666) == 0;
  }
}

// Runs `operation` once to count the steps that it takes beneath the database folder, then once for
// each step and each swap, with the swap made just before that step; `make` lays the folders anew
// before each run and `check` judges each run by its result and the swap that was made.
void EveryStepEverySwap(const std::function<void()>& make, const std::function<bool()>& operation,
                        const std::function<void(bool done, const std::string& where)>& check,
                        const std::function<bool(std::string_view, QStringView)>& counts = {}) {
  ASSERT_TRUE(RunsAsRoot());
  make();
  int steps = 0;
  SetStepWatcher([&](std::string_view step, QStringView path) {
    if (path.startsWith(Cashiers() + u'/') && (!counts || counts(step, path))) ++steps;
  });
  const auto stop = ScopeGuard([] { SetStepWatcher({}); });
  ASSERT_TRUE(operation()) << "with nothing swapped";
  ASSERT_GT(steps, 0);
  const auto before = RootsState();
  int swapped = 0;
  for (const Swap swap : kSwaps) {
    for (int at = 1; at <= steps; ++at) {
      make();
      int step = 0;
      std::string where;
      SetStepWatcher([&](std::string_view name, QStringView path) {
        if (!path.startsWith(Cashiers() + u'/') || (counts && !counts(name, path)) || ++step != at) return;
        if (SwapAt(path.toString(), swap)) {
          where = std::string(Name(swap)) + " before " + std::string(name) + " " + path.toString().toStdString();
        }
      });
      const bool done = operation();
      SetStepWatcher({});
      if (where.empty()) continue;
      ++swapped;
      SCOPED_TRACE(where);
      EXPECT_EQ(RootsState(), before) << "root's folder changed";
      check(done, where);
    }
  }
  ::testing::Test::RecordProperty("steps, swaps made", std::to_string(steps) + ", " + std::to_string(swapped));
  EXPECT_GT(swapped, 0);
}

class BeneathSwapTest : public LaunchTest {
 protected:
  BeneathSwapTest() {
    MakeFolders(Roots());
    chmod(Native(Roots()).constData(), 0700);
    ReplaceFile(Roots(u"secret"_s), kSecret, FileAccess::kOwnerOnly);
  }

  // The cashier's database folder, all of it the cashier's.
  static void MakeDatabase() {
    QDir(TestPath(u"POS"_s)).removeRecursively();
    MakeFolders(Cashiers(u"ExtFiles/zdir"_s));
    ReplaceFile(Cashiers(u"1Cv8.1CD"_s), QByteArray(200'000, 'd'));
    ReplaceFile(Cashiers(u"ExtFiles/a.txt"_s), "the cashier's a");
    ReplaceFile(Cashiers(u"ExtFiles/zdir/b.txt"_s), "the cashier's b");
    GiveAll(Cashiers());
  }
  static void GiveAll(const QString& folder) {
    ASSERT_EQ(chown(Native(folder).constData(), kCashier.account, kCashier.group), 0);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
      ASSERT_EQ(lchown(Native(entries.next()).constData(), kCashier.account, kCashier.group), 0);
    }
  }

  // The names and contents that an archive holds, as the system's zip reader gives them.
  static std::map<QString, QByteArray> ArchiveFiles(const QString& archive) {
    const ProcessResult listed = RunProcess(
        u"python3"_s, {u"-c"_s, u"import sys, zipfile\n"
                                "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                "  if not i.filename.endswith('\\\\'): print(i.filename, zipfile.ZipFile(sys.argv[1]).read(i).hex())\n"_s,
                       archive});
    EXPECT_EQ(listed.exit_code, 0) << listed.error_output.toStdString();
    std::map<QString, QByteArray> files;
    for (const QByteArray& line : listed.output.split('\n')) {
      if (line.isEmpty()) continue;
      const qsizetype blank = line.lastIndexOf(' ');
      files[QString::fromUtf8(line.left(blank))] = QByteArray::fromHex(line.mid(blank + 1));
    }
    return files;
  }

  CLauncherPaths paths_;
};

// The archived backup of a root launcher over the cashier's folder, its launcher's executable in
// the folder's ExtFiles: what it packs is the cashier's, or the backup fails.
TEST_F(BeneathSwapTest, ArchivedBackupPacksNothingOfRootsWhateverIsSwapped) {
  const QString archive = TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s);
  const auto make = [&] {
    MakeDatabase();
    ReplaceFile(Cashiers(u"ExtFiles/Posgate"_s), "the launcher");
    GiveAll(Cashiers());
    QDir(TestPath(u"bck"_s)).removeRecursively();
    MakeFolders(TestPath(u"bck"_s));
  };
  const auto backup = [&] {
    paths_.database_folder = Cashiers();
    paths_.backup_folder = TestPath(u"bck"_s);
    paths_.archive_backup_before_update = 1;
    CUpdateService service({.paths = paths_,
                            .workstation = workstation_,
                            .status = status_,
                            .program = Cashiers(u"ExtFiles/Posgate"_s),
                            .update_key = {}},
                           Cashiers(u"ExtFiles/SelfUpdate"_s));
    return service.CreateBackup();
  };
  EveryStepEverySwap(make, backup, [&](bool done, const std::string&) {
    if (!done) return;
    ASSERT_TRUE(FileExists(archive)) << "a backup reported made left no archive";
    EXPECT_EQ(RunProcess(u"unzip"_s, {u"-tqq"_s, archive}).exit_code, 0);
    for (const auto& [name, bytes] : ArchiveFiles(archive)) {
      EXPECT_FALSE(bytes.contains(kSecret)) << name.toStdString() << " holds root's file";
      EXPECT_FALSE(name.contains(u"secret")) << name.toStdString();
    }
    // Each file that is still the cashier's own under its name is packed as it is.
    const auto packed = ArchiveFiles(archive);
    for (const auto& [name, bytes] : PlainFiles(Cashiers())) {
      if (name.contains(u".moved") || name == u"ExtFiles/Posgate") continue;
      const auto found = packed.find(u"DB\\"_s + QString(name).replace(u'/', u'\\'));
      if (found != packed.end()) {
        EXPECT_EQ(found->second, bytes) << name.toStdString();
      }
    }
  });
}

// The restore's unpacking into its folder inside the cashier's database folder: nothing is written
// anywhere else, and an unpacking that says it is done has every entry in place.
TEST_F(BeneathSwapTest, UnpackingIntoTheRestoreFolderWritesNothingOfRootsWhateverIsSwapped) {
  MakeDatabase();
  const QString archive = TestPath(u"backup.zip"_s);
  {
    CZipZh zip(nullptr);
    ASSERT_TRUE(zip.Zip(Cashiers(), archive));
  }
  const auto expected = ArchiveFiles(archive);
  const QString staging = Cashiers(u".posgate-restore"_s);
  const auto make = [&] {
    MakeDatabase();
    MakeFolders(JoinPath(staging, u"DB"_s));
    GiveAll(Cashiers());
  };
  const auto unpack = [&] {
    try {
      CZipZh unzip(nullptr);
      unzip.OnlyInside(u"DB"_s);
      return unzip.Unzip(archive, HeldFolder::Open(Cashiers()).Folder(u".posgate-restore"_s));
    } catch (const std::exception&) {
      return false;
    }
  };
  EveryStepEverySwap(make, unpack, [&](bool done, const std::string&) {
    if (!done) return;
    for (const auto& [name, bytes] : expected) {
      const QString path = Where(JoinPath(staging, QString(name).replace(u'\\', u'/')));
      struct stat status;
      ASSERT_EQ(lstat(Native(path).constData(), &status), 0) << path.toStdString();
      EXPECT_TRUE(S_ISREG(status.st_mode) && status.st_nlink == 1) << path.toStdString();
      EXPECT_EQ(ReadFile(path), bytes) << path.toStdString();
    }
  });
}

class PackageSwapTest : public BeneathSwapTest {
 protected:
  PackageSwapTest() {
    RunProcess(u"openssl"_s, {u"genpkey"_s, u"-algorithm"_s, u"EC"_s, u"-pkeyopt"_s,
                              u"ec_paramgen_curve:P-256"_s, u"-out"_s, TestPath(u"private.pem"_s)});
    RunProcess(u"openssl"_s, {u"pkey"_s, u"-in"_s, TestPath(u"private.pem"_s), u"-pubout"_s, u"-out"_s,
                              TestPath(u"public.pem"_s)});
  }
  static QString Update(const QString& name = {}) { return JoinPath(Cashiers(u"ExtFiles/SelfUpdate"_s), name); }
  // The package of the fixed update folder, signed, with `files` beside its list.
  static void MakePackage(const std::map<QString, QByteArray>& files) {
    MakeDatabase();
    QByteArray manifest;
    for (const auto& [name, bytes] : files) {
      MakeFolders(FolderOf(Update(name)));
      ReplaceFile(Update(name), bytes);
      manifest += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " + name.toUtf8() + "\n";
    }
    ReplaceFile(Update(QString::fromUtf16(kManifestName)), manifest);
    ReplaceFile(Update(QString::fromUtf16(kManifestSignatureName)), SignSha256(TestPath(u"private.pem"_s), manifest));
    GiveAll(Cashiers());
  }
};

// The package's check and copy into root's state folder: the copy holds only the files that the
// package's list names, each as it was signed, or the package is refused.
TEST_F(PackageSwapTest, PackageCopyCopiesNothingOfRootsWhateverIsSwapped) {
  const std::map<QString, QByteArray> files = {{u"update.run"_s, "touch {db}/x y\r\n"},
                                               {u"start.sem"_s, "BEFORE\r\n"},
                                               {u"sub/payload.bin"_s, QByteArray(300'000, 'p')}};
  const QString copy = TestPath(u"state/checked"_s);
  const auto make = [&] {
    MakePackage(files);
    QDir(TestPath(u"state"_s)).removeRecursively();
    MakeFolders(TestPath(u"state"_s));
  };
  const auto take = [&] {
    try {
      return !CopyCheckedPackage(HeldFolder::Open(Update()), TestPath(u"public.pem"_s), [&] {
        return HeldFolder::Open(TestPath(u"state"_s)).MakeFolder(u"checked"_s, 0700);
      });
    } catch (const std::exception&) {
      return false;
    }
  };
  EveryStepEverySwap(make, take, [&](bool done, const std::string&) {
    for (const auto& [name, bytes] : PlainFiles(TestPath(u"state"_s))) {
      EXPECT_FALSE(bytes.contains(kSecret)) << name.toStdString() << " holds root's file";
    }
    if (!done) return;
    const auto copied = PlainFiles(copy);
    for (const auto& [name, bytes] : copied) {
      if (name.startsWith(u"manifest.sha256")) continue;
      ASSERT_TRUE(files.contains(name)) << name.toStdString() << " is not in the package's list";
      EXPECT_EQ(bytes, files.at(name)) << name.toStdString();
    }
  });
}

// A listed file that another account lengthens or shortens between its check and its copy: the copy
// holds what was signed, and no more, or the package is refused; the launcher never writes more
// than the signed file's own size.
TEST_F(PackageSwapTest, FileChangedBetweenItsCheckAndItsCopyIsCopiedOnlyAsSigned) {
  const QByteArray signed_bytes(300'000, 'p');
  struct Case {
    const char* name;
    QByteArray now;
    bool copied;
  };
  for (const Case& c : {Case{"grown", signed_bytes + QByteArray(4 << 20, 'g'), true},
                        Case{"cut short", signed_bytes.left(1000), false}}) {
    SCOPED_TRACE(c.name);
    MakePackage({{u"payload.bin"_s, signed_bytes}});
    QDir(TestPath(u"state"_s)).removeRecursively();
    MakeFolders(TestPath(u"state"_s));
    // Rewritten in place, once the check has read it and before its copy is made.
    SetStepWatcher([&](std::string_view step, QStringView path) {
      if (step != "create" || !path.endsWith(u"payload.bin")) return;
      QFile file(Update(u"payload.bin"_s));
      ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
      file.write(c.now);
    });
    const auto stop = ScopeGuard([] { SetStepWatcher({}); });
    const auto refusal = CopyCheckedPackage(HeldFolder::Open(Update()), TestPath(u"public.pem"_s), [] {
      return HeldFolder::Open(TestPath(u"state"_s)).MakeFolder(u"checked"_s, 0700);
    });
    if (c.copied) {
      EXPECT_FALSE(refusal) << refusal->toStdString();
      EXPECT_TRUE(ReadFile(TestPath(u"state/checked/payload.bin"_s)) == signed_bytes);
    } else {
      EXPECT_EQ(refusal, u"Файл не совпадает с подписанным списком: payload.bin"_s);
      EXPECT_LE(FileSize(TestPath(u"state/checked/payload.bin"_s)), c.now.size());
    }
  }
}

// The semaphores of an update folder are read beneath it: one that the cashier made a link to root's
// file names no launcher, and one made a pipe holds nothing up and refuses the package.
TEST_F(PackageSwapTest, SemaphoresPutAsLinksOrPipesAreReadAsNone) {
  MakePackage({{u"Posgate.new"_s, "the launcher of tomorrow"},
               {u"StrtUpBeg.sem"_s, "{updt}/Posgate.new\r\n"},
               {u"update.run"_s, "touch {db}/evil x\r\n"},
               {u"start.sem"_s, "BEFORE\r\n"}});
  ReplaceFile(Cashiers(u"ExtFiles/Posgate"_s), "the launcher of today");
  RemoveFile(Update(u"StrtUpBeg.sem"_s));
  ASSERT_EQ(symlink(Native(Roots(u"secret"_s)).constData(), Native(Update(u"StrtUpBeg.sem"_s)).constData()), 0);
  RemoveFile(Update(u"start.sem"_s));
  ASSERT_EQ(mkfifo(Native(Update(u"start.sem"_s)).constData(), 0666), 0);
  GiveAll(Cashiers());
  paths_.database_folder = Cashiers();
  paths_.backup_folder = TestPath(u"bck"_s);
  CUpdateService service({.paths = paths_,
                          .workstation = workstation_,
                          .status = status_,
                          .program = Cashiers(u"ExtFiles/Posgate"_s),
                          .update_key = TestPath(u"public.pem"_s)},
                         Update());
  EXPECT_FALSE(service.ReplaceLauncher(false, false, 3));
  user_.ExpectMessage(u"!\nВ пакете есть файл, который не является обычным файлом: start.sem");
  EXPECT_EQ(service.RunUpdate(false), kStepFailed);
  EXPECT_EQ(ReadFile(Cashiers(u"ExtFiles/Posgate"_s)), "the launcher of today");
  EXPECT_FALSE(FileExists(Cashiers(u"evil"_s)));
  EXPECT_TRUE(workstation_.actions.isEmpty());
}

// The launcher's replacement from its package, its executable in the cashier's folder: once the
// package is checked, every step in the launcher's folder with every swap. The executable's name
// holds the old program or the new one, whole, and never a file of root's.
TEST_F(PackageSwapTest, LauncherReplacementWritesNothingOfRootsWhateverIsSwapped) {
  const auto make = [&] {
    MakePackage({{u"Posgate.new"_s, "the launcher of tomorrow"}, {u"StrtUpBeg.sem"_s, "{updt}/Posgate.new\r\n"}});
    ReplaceFile(Cashiers(u"ExtFiles/Posgate"_s), "the launcher of today");
    GiveAll(Cashiers());
    QDir(TestPath(u"posgate"_s)).removeRecursively();
  };
  bool installing = false;
  const auto replace = [&] {
    installing = false;
    paths_.database_folder = Cashiers();
    CUpdateService service({.paths = paths_,
                            .workstation = workstation_,
                            .status = status_,
                            .program = Cashiers(u"ExtFiles/Posgate"_s),
                            .update_key = TestPath(u"public.pem"_s)},
                           Update());
    return service.ReplaceLauncher(false, false, 3);
  };
  // The steps of the install itself: those in the launcher's folder once the package's copy is made.
  const auto counts = [&](std::string_view, QStringView path) {
    if (path.startsWith(Cashiers(u"ExtFiles/Posgate"_s))) installing = true;
    return installing && !path.startsWith(Update());
  };
  EveryStepEverySwap(
      make, replace,
      [&](bool done, const std::string&) {
        const auto files = PlainFiles(Cashiers());
        for (const auto& [name, bytes] : files) {
          EXPECT_FALSE(bytes.contains(kSecret)) << name.toStdString() << " holds root's file";
        }
        // A program that the cashier made a link or a pipe, or linked to root's file, is the
        // cashier's doing; one of its own is the old program or the new.
        const QString program_path = Where(Cashiers(u"ExtFiles/Posgate"_s));
        struct stat status;
        const bool plain = lstat(Native(program_path).constData(), &status) == 0 && S_ISREG(status.st_mode) &&
                           status.st_nlink == 1;
        if (done) {
          ASSERT_TRUE(plain) << "a replacement said done left no program";
          EXPECT_EQ(ReadFile(program_path), "the launcher of tomorrow");
        } else if (plain) {
          const QByteArray program = ReadFile(program_path);
          EXPECT_TRUE(program == "the launcher of today" || program == "the launcher of tomorrow") << program.toStdString();
        }
      },
      counts);
}

}  // namespace
}  // namespace tillon::posgate
