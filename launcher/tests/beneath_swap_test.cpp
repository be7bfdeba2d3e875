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
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

QByteArray Native(const QString& path) { return NativePath(path).toUtf8(); }
QString Cashiers(const QString& name = {}) { return JoinPath(TestPath(u"POS/DB"_s), name); }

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
    if (lstat(Native(now).constData(), &status) == 0 && S_ISLNK(status.st_mode) &&
        FolderExists(now + u".swapped"))
      now += u".swapped";
  }
  return now;
}

// Runs the sweep of every step and every swap and expects no damage.
void ExpectNoDamage(SwapAtEveryStep& sweep, const std::function<void()>& prepare,
                    const std::function<bool()>& operation, const std::function<std::string()>& check_done,
                    const QStringList& also_searched = {}) {
  const auto damage = sweep.Run(prepare, operation, check_done, also_searched);
  std::string report;
  for (size_t index = 0; index < damage.size() && index < 40; ++index) report += damage[index] + "\n";
  ::testing::Test::RecordProperty("steps, runs, swapped done, swapped failed",
                                  std::to_string(sweep.Steps()) + ", " + std::to_string(sweep.Runs()) + ", " +
                                      std::to_string(sweep.Done()) + ", " + std::to_string(sweep.Failed()));
  EXPECT_GT(sweep.Steps(), 0);
  EXPECT_GT(sweep.Failed(), 0) << "a swap that leads out fails the operation";
  EXPECT_TRUE(damage.empty()) << damage.size() << " of " << sweep.Runs() << " runs:\n" << report;
}

class BeneathSwapTest : public LaunchTest {
 protected:
  BeneathSwapTest() : sweep_(Cashiers()) {}

  // The cashier's database folder; the sweep gives all of it to the cashier.
  static void MakeDatabase() {
    QDir(Cashiers()).removeRecursively();
    MakeFolders(Cashiers(u"ExtFiles/zdir"_s));
    ReplaceFile(Cashiers(u"1Cv8.1CD"_s), QByteArray(200'000, 'd'));
    ReplaceFile(Cashiers(u"ExtFiles/a.txt"_s), "the cashier's a");
    ReplaceFile(Cashiers(u"ExtFiles/zdir/b.txt"_s), "the cashier's b");
  }

  // The names and contents of the files that an archive holds, as the system's zip reader gives them.
  static std::map<QString, QByteArray> ArchiveFiles(const QString& archive) {
    const ProcessResult listed = RunProcess(
        u"python3"_s, {u"-c"_s,
                       u"import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "for i in z.infolist():\n"
                       "  if not i.filename.endswith('\\\\'): print(i.filename, z.read(i).hex())\n"_s,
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

  SwapAtEveryStep sweep_;
  CLauncherPaths paths_;
};

// The archived backup of a root launcher over the cashier's folder, its launcher's executable in
// the folder's ExtFiles: what it packs is the cashier's, or the backup fails.
TEST_F(BeneathSwapTest, ArchivedBackupPacksNothingOfRootsWhateverIsSwapped) {
  ASSERT_TRUE(RunsAsRoot());
  const QString archive = TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s);
  const auto make = [&] {
    MakeDatabase();
    ReplaceFile(Cashiers(u"ExtFiles/Posgate"_s), "the launcher");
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
  // Made, the archive reads whole and holds each file that is still the cashier's own under its
  // name as it is.
  const auto whole = [&]() -> std::string {
    if (!FileExists(archive)) return "a backup reported made left no archive";
    if (RunProcess(u"unzip"_s, {u"-tqq"_s, archive}).exit_code != 0) return "the archive does not read whole";
    const auto packed = ArchiveFiles(archive);
    for (const auto& [name, bytes] : PlainFiles(Cashiers())) {
      if (name.contains(u".swapped") || name == u"ExtFiles/Posgate") continue;
      const auto found = packed.find(u"DB\\"_s + QString(name).replace(u'/', u'\\'));
      if (found != packed.end() && found->second != bytes) return name.toStdString() + " is packed otherwise";
    }
    return {};
  };
  ExpectNoDamage(sweep_, make, backup, whole, {TestPath(u"bck"_s)});
}

// The restore's unpacking into its folder inside the cashier's database folder: nothing is written
// anywhere else, and an unpacking that says it is done has every entry in place.
TEST_F(BeneathSwapTest, UnpackingIntoTheRestoreFolderWritesNothingOfRootsWhateverIsSwapped) {
  ASSERT_TRUE(RunsAsRoot());
  MakeDatabase();
  const QString archive = TestPath(u"backup.zip"_s);
  {
    CZipZh zip(nullptr);
    ASSERT_TRUE(zip.Zip(Cashiers(), archive));
  }
  const auto expected = ArchiveFiles(archive);
  ASSERT_EQ(expected.size(), 3u);
  const QString staging = Cashiers(u".posgate-restore"_s);
  const auto make = [&] {
    MakeDatabase();
    MakeFolders(JoinPath(staging, u"DB"_s));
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
  const auto in_place = [&]() -> std::string {
    for (const auto& [name, bytes] : expected) {
      const QString path = Where(JoinPath(staging, QString(name).replace(u'\\', u'/')));
      struct stat status;
      if (lstat(Native(path).constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
          ReadFile(path) != bytes)
        return path.toStdString() + " is not the entry unpacked";
    }
    return {};
  };
  ExpectNoDamage(sweep_, make, unpack, in_place);
}

class PackageSwapTest : public BeneathSwapTest {
 protected:
  PackageSwapTest() {
    RunProcess(u"openssl"_s, {u"genpkey"_s, u"-algorithm"_s, u"EC"_s, u"-pkeyopt"_s,
                              u"ec_paramgen_curve:P-256"_s, u"-out"_s, TestPath(u"private.pem"_s)});
    RunProcess(u"openssl"_s, {u"pkey"_s, u"-in"_s, TestPath(u"private.pem"_s), u"-pubout"_s, u"-out"_s,
                              TestPath(u"public.pem"_s)});
  }
  static QString Update(const QString& name = {}) {
    return JoinPath(Cashiers(u"ExtFiles/SelfUpdate"_s), name);
  }
  // A signed package in `folder` with `files` beside its list.
  static void MakePackage(const std::map<QString, QByteArray>& files, const QString& folder = Update()) {
    QByteArray manifest;
    for (const auto& [name, bytes] : files) {
      MakeFolders(FolderOf(JoinPath(folder, name)));
      ReplaceFile(JoinPath(folder, name), bytes);
      manifest +=
          QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " + name.toUtf8() + "\n";
    }
    ReplaceFile(JoinPath(folder, QString::fromUtf16(kManifestName)), manifest);
    ReplaceFile(JoinPath(folder, QString::fromUtf16(kManifestSignatureName)),
                SignSha256(ReadFile(TestPath(u"private.pem"_s)), manifest));
  }
  static std::optional<QString> CopyInto(const QString& state) {
    return CopyCheckedPackage(HeldFolder::Open(Update()), TestPath(u"public.pem"_s),
                              [&] { return HeldFolder::Open(state).MakeFolder(u"checked"_s, 0700); });
  }
};

// The package's check and copy into root's state folder: the copy holds only the files that the
// package's list names, each as it was signed, or the package is refused.
TEST_F(PackageSwapTest, PackageCopyCopiesNothingOfRootsWhateverIsSwapped) {
  ASSERT_TRUE(RunsAsRoot());
  const std::map<QString, QByteArray> files = {{u"update.run"_s, "touch {db}/x y\r\n"},
                                               {u"start.sem"_s, "BEFORE\r\n"},
                                               {u"sub/payload.bin"_s, QByteArray(300'000, 'p')}};
  const QString state = TestPath(u"state"_s);
  const auto make = [&] {
    MakeDatabase();
    MakePackage(files);
    QDir(state).removeRecursively();
    MakeFolders(state);
  };
  const auto take = [&] {
    try {
      return !CopyInto(state);
    } catch (const std::exception&) {
      return false;
    }
  };
  const auto as_signed = [&]() -> std::string {
    for (const auto& [name, bytes] : PlainFiles(JoinPath(state, u"checked"_s))) {
      if (name.startsWith(u"manifest.sha256")) continue;
      if (!files.contains(name)) return name.toStdString() + " is not in the package's list";
      if (bytes != files.at(name)) return name.toStdString() + " is not as signed";
    }
    return {};
  };
  ExpectNoDamage(sweep_, make, take, as_signed, {state});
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
    MakeDatabase();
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
    const auto refusal = CopyInto(TestPath(u"state"_s));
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
  MakeDatabase();
  MakePackage({{u"Posgate.new"_s, "the launcher of tomorrow"},
               {u"StrtUpBeg.sem"_s, "{updt}/Posgate.new\r\n"},
               {u"update.run"_s, "touch {db}/evil x\r\n"},
               {u"start.sem"_s, "BEFORE\r\n"}});
  ReplaceFile(Cashiers(u"ExtFiles/Posgate"_s), "the launcher of today");
  RemoveFile(Update(u"StrtUpBeg.sem"_s));
  ASSERT_EQ(symlink(Native(sweep_.RootsFile()).constData(), Native(Update(u"StrtUpBeg.sem"_s)).constData()),
            0);
  RemoveFile(Update(u"start.sem"_s));
  ASSERT_EQ(mkfifo(Native(Update(u"start.sem"_s)).constData(), 0666), 0);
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

// The launcher's replacement, its executable in the cashier's folder, from a package of root's: the
// launcher that root would start next is the cashier's to change there, so nothing is installed and
// nothing is written in that folder; the refusal names the launcher and who may change it.
TEST_F(PackageSwapTest, NoLauncherIsInstalledInTheCashiersFolder) {
  ASSERT_TRUE(RunsAsRoot());
  const QString update = TestPath(u"update"_s);
  MakeDatabase();
  ReplaceFile(Cashiers(u"ExtFiles/Posgate"_s), "the launcher of today");
  MakePackage(
      {{u"Posgate.new"_s, "the launcher of tomorrow"}, {u"StrtUpBeg.sem"_s, "{updt}/Posgate.new\r\n"}},
      update);
  ASSERT_EQ(RunProcess(u"chown"_s, {u"-R"_s, u"65534:65534"_s, Cashiers()}).exit_code, 0);
  const QStringList before = QDir(Cashiers(u"ExtFiles"_s)).entryList(QDir::AllEntries | QDir::Hidden);
  paths_.database_folder = Cashiers();
  CUpdateService service({.paths = paths_,
                          .workstation = workstation_,
                          .status = status_,
                          .program = Cashiers(u"ExtFiles/Posgate"_s),
                          .update_key = TestPath(u"public.pem"_s)},
                         update);
  user_.ExpectMessage(
      u"!\nФайл \"" + Cashiers(u"ExtFiles/Posgate"_s) + u"\" не принят: файл \"" +
      Cashiers(u"ExtFiles/Posgate"_s) +
      u"\" принадлежит другой учётной записи (uid 65534); его может изменить учётная запись 65534");
  EXPECT_FALSE(service.ReplaceLauncher(false, false, 3));
  EXPECT_TRUE(service.LauncherRefused());
  EXPECT_EQ(ReadFile(Cashiers(u"ExtFiles/Posgate"_s)), "the launcher of today");
  EXPECT_EQ(QDir(Cashiers(u"ExtFiles"_s)).entryList(QDir::AllEntries | QDir::Hidden), before);
  EXPECT_TRUE(workstation_.actions.isEmpty()) << "no launcher was started";
}

}  // namespace
}  // namespace tillon::posgate
