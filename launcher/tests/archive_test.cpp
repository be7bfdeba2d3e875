// The archiver against the ZIP tools of the system: what it packs they test and list, and what
// they pack it unpacks.
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "launcher/status.h"
#include "launcher/zip_archiver.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/kills.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

using ::testing::ElementsAre;

QString Python(const QString& script) {
  const ProcessResult result = RunProcess(u"python3"_s, {u"-c"_s, script});
  EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
  return QString::fromUtf8(result.output).trimmed();
}

class ArchiveTest : public ::testing::Test {
 protected:
  ArchiveTest() {
    MakeFolders(Pos(u"DB/ExtFiles/1cv8log"_s));
    ReplaceFile(Pos(u"DB/1Cv8.1CD"_s), QByteArray(300'000, 'd') + "end");
    ReplaceFile(Pos(u"DB/small.txt"_s), QByteArray(100, 's'));
    ReplaceFile(Pos(u"DB/empty.txt"_s), "");
    ReplaceFile(Pos(u"DB/picture.jpg"_s), QByteArray(5000, 'j'));
    ReplaceFile(Pos(u"DB/posgate.log"_s), "log");
    ReplaceFile(Pos(u"DB/ExtFiles/2.xfn"_s), "marker");
    ReplaceFile(Pos(u"DB/ExtFiles/Отчёт.txt"_s), "отчёт");
    ReplaceFile(Pos(u"DB/ExtFiles/1cv8log/1.lgp"_s), "event log");
  }
  QString Pos(const QString& name = {}) const { return JoinPath(TestPath(u"POS"_s), name); }

  bool Pack(const QString& archive, bool exclusions) {
    CZipZh zip(nullptr);
    if (exclusions) {
      for (const QString& name : {u"posgate.log"_s, u"*.xfn"_s, u"1cv8log"_s}) zip.Add(name);
    }
    return zip.Zip(Pos(u"DB"_s), archive);
  }
};

// The permission bits of each path, one line each, as the system tells them.
QString Modes(const QStringList& paths) {
  QString script = u"import os\n"_s;
  for (const QString& path : paths) script += u"print(oct(os.lstat('"_s + path + u"').st_mode & 0o7777))\n";
  return Python(script);
}

TEST_F(ArchiveTest, PackedFolderIsWholeForOtherToolsAndUnpacksAgain) {
  const QString archive = TestPath(u"db.zip"_s);
  // Each entry records its mode, which both unpackings give back.
  const QStringList names = {u"DB"_s, u"DB/1Cv8.1CD"_s, u"DB/empty.txt"_s, u"DB/ExtFiles"_s,
                             u"DB/ExtFiles/Отчёт.txt"_s};
  Python(
      u"import os\nfor p, m in [('%1', 0o755), ('%2', 0o600), ('%3', 0o444), ('%4', 0o750), ('%5', 0o640)]:\n"
      u"  os.chmod(p, m)\n"_s.arg(Pos(names[0]), Pos(names[1]), Pos(names[2]), Pos(names[3]), Pos(names[4])));
  ASSERT_TRUE(Pack(archive, true));
  EXPECT_FALSE(FileExists(TestPath(u"db.tmp"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"db.eon"_s)));
  const ProcessResult tested = RunProcess(u"unzip"_s, {u"-tq"_s, archive});
  EXPECT_EQ(tested.exit_code, 0) << tested.output.toStdString();

  // Names in code page 866 with "\" between folders, each folder before its contents; small files
  // and pictures deflated at level 0, an empty file stored.
  const QString listing = Python(
      u"import zipfile\n"
      "z = zipfile.ZipFile('" +
      archive +
      u"')\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "  print(i.orig_filename.encode('cp437').decode('cp866'), i.compress_type, i.file_size,\n"
      "        i.external_attr & 0xFFFF, oct(i.external_attr >> 16), i.create_system)\n");
  const QStringList lines = listing.split(u'\n');
  EXPECT_EQ(lines.first(), u"DB\\ 0 0 16 0o40755 0");
  EXPECT_TRUE(lines.contains(u"DB\\empty.txt 0 0 33 0o100444 0"_s)) << listing;
  EXPECT_TRUE(lines.contains(u"DB\\1Cv8.1CD 8 300003 32 0o100600 0"_s)) << listing;
  EXPECT_TRUE(lines.contains(u"DB\\ExtFiles\\Отчёт.txt 8 10 32 0o100640 0"_s)) << listing;
  EXPECT_FALSE(listing.contains(u"posgate.log")) << listing;
  EXPECT_FALSE(listing.contains(u"2.xfn")) << listing;
  EXPECT_FALSE(listing.contains(u"1cv8log")) << listing;
  EXPECT_LT(lines.indexOf(u"DB\\ExtFiles\\ 0 0 16 0o40750 0"_s),
            lines.indexOf(u"DB\\ExtFiles\\Отчёт.txt 8 10 32 0o100640 0"_s));

  MakeFolders(TestPath(u"out"_s));
  CZipZh unzip(nullptr);
  ASSERT_TRUE(unzip.Unzip(archive, TestPath(u"out"_s)));
  EXPECT_EQ(ReadFile(TestPath(u"out/DB/1Cv8.1CD"_s)), ReadFile(Pos(u"DB/1Cv8.1CD"_s)));
  EXPECT_EQ(ReadFile(TestPath(u"out/DB/ExtFiles/Отчёт.txt"_s)), "отчёт");
  EXPECT_EQ(ReadFile(TestPath(u"out/DB/empty.txt"_s)), "");
  EXPECT_EQ(QFileInfo(TestPath(u"out/DB/1Cv8.1CD"_s)).lastModified().toSecsSinceEpoch() / 2,
            QFileInfo(Pos(u"DB/1Cv8.1CD"_s)).lastModified().toSecsSinceEpoch() / 2);
  EXPECT_FALSE(FileExists(TestPath(u"out/DB/posgate.log"_s)));
  const QString modes = u"0o755\n0o600\n0o444\n0o750\n0o640"_s;
  QStringList unpacked, by_unzip;
  for (const QString& name : names) {
    unpacked << TestPath(u"out/"_s + name);
    // The unzip of the system reads a name in code page 866 as one of 437: the report is left out.
    if (name != names.back()) by_unzip << TestPath(u"by-unzip/"_s + name);
  }
  EXPECT_EQ(Modes(unpacked), modes);
  ProcessOptions utf8;
  utf8.environment = {{u"LC_ALL"_s, u"C.UTF-8"_s}};
  const ProcessResult unzipped =
      RunProcess(u"unzip"_s, {u"-q"_s, archive, u"-d"_s, TestPath(u"by-unzip"_s)}, {}, utf8);
  EXPECT_LE(unzipped.exit_code, 1) << unzipped.error_output.toStdString();  // 1: it warns of the "\"
  EXPECT_EQ(Modes(by_unzip), modes.left(modes.lastIndexOf(u'\n')));
}

// An archive that records no mode (one packed elsewhere than on Unix) unpacks each file as its
// owner's alone, a folder 0700 and a read-only file 0400.
TEST_F(ArchiveTest, EntriesWithNoModeUnpackAsTheirOwnersAlone) {
  const QString archive = TestPath(u"dos.zip"_s);
  Python(u"import zipfile\nz = zipfile.ZipFile('"_s + archive +
         u"', 'w')\n"
         "for name, attributes in [('A\\\\', 0x10), ('A\\\\open.txt', 0x20), ('A\\\\fixed.txt', 0x21)]:\n"
         "  i = zipfile.ZipInfo(name)\n  i.create_system = 0\n  i.external_attr = attributes\n"
         "  z.writestr(i, b'' if name.endswith('\\\\') else b'text')\n"
         "z.close()\n");
  MakeFolders(TestPath(u"out"_s));
  CZipZh unzip(nullptr);
  ASSERT_TRUE(unzip.Unzip(archive, TestPath(u"out"_s)));
  EXPECT_EQ(ReadFile(TestPath(u"out/A/open.txt"_s)), "text");
  EXPECT_EQ(Modes({TestPath(u"out/A"_s), TestPath(u"out/A/open.txt"_s), TestPath(u"out/A/fixed.txt"_s)}),
            u"0o700\n0o600\n0o400"_s);
}

TEST_F(ArchiveTest, NamesOutsideCodePage866AreWrittenAndReadAsUtf8) {
  ReplaceFile(Pos(u"DB/ExtFiles/Prix €, año, 日本.txt"_s), "utf-8");
  const QString archive = TestPath(u"db.zip"_s);
  ASSERT_TRUE(Pack(archive, true));
  const QString listing = Python(
      u"import zipfile\n"
      "for i in zipfile.ZipFile('" +
      archive + u"').infolist():\n  print(i.flag_bits & 0x800, i.filename)\n");
  EXPECT_TRUE(listing.split(u'\n').contains(u"2048 DB\\ExtFiles\\Prix €, año, 日本.txt"_s)) << listing;
  EXPECT_TRUE(listing.split(u'\n').contains(u"0 DB\\1Cv8.1CD"_s)) << listing;
  ProcessOptions utf8;
  utf8.environment = {{u"LC_ALL"_s, u"C.UTF-8"_s}};
  const ProcessResult unzipped =
      RunProcess(u"unzip"_s, {u"-q"_s, archive, u"-d"_s, TestPath(u"by-unzip"_s)}, {}, utf8);
  EXPECT_LE(unzipped.exit_code, 1) << unzipped.error_output.toStdString();  // 1: it warns of the "\"
  EXPECT_EQ(ReadFile(TestPath(u"by-unzip/DB/ExtFiles/Prix €, año, 日本.txt"_s)), "utf-8");

  // An archive of another tool, whose names are flagged UTF-8, unpacks under those names.
  const QString other = TestPath(u"other.zip"_s);
  Python(
      u"import zipfile\nwith zipfile.ZipFile('" + other +
      u"', 'w') as z:\n  z.writestr('Prix €, año, 日本.txt', 'other')\n  z.writestr('Отчёт.txt', 'cyr')\n");
  MakeFolders(TestPath(u"into"_s));
  CZipZh unzip(nullptr);
  ASSERT_TRUE(unzip.Unzip(other, TestPath(u"into"_s)));
  EXPECT_EQ(ReadFile(TestPath(u"into/Prix €, año, 日本.txt"_s)), "other");
  EXPECT_EQ(ReadFile(TestPath(u"into/Отчёт.txt"_s)), "cyr");
}

TEST_F(ArchiveTest, FailedPackingLeavesTheOldArchive) {
  const QString archive = TestPath(u"db.zip"_s);
  ReplaceFile(archive, "the old archive");
  QFile::link(Pos(u"nowhere"_s), Pos(u"DB/ExtFiles/broken"_s));  // a file that cannot be read
  EXPECT_FALSE(Pack(archive, false));
  EXPECT_EQ(ReadFile(archive), "the old archive");
  EXPECT_FALSE(FileExists(TestPath(u"db.tmp"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"db.eon"_s)));
  CZipZh zip(nullptr);
  EXPECT_FALSE(zip.Zip(Pos(u"missing"_s), archive));
}

// Lets another program open the database once its packing has begun, and waits until it waits.
class OpenerMeanwhile : public IStatusDlg {
 public:
  explicit OpenerMeanwhile(QString file) : file_(std::move(file)) {}
  void ShowStatus(const QString& text) override {
    if (opener || !text.contains(u"1Cv8.1CD")) return;
    opener.emplace(u"sh"_s, QStringList{u"-c"_s, u"echo late >> \"$0\""_s, file_});
    held_off = Eventually([&] {
      return TryReadFile(u"/proc/%1/wchan"_s.arg(opener->Id()))
          .value_or(QByteArray())
          .contains("break_lease");
    });
  }
  void ShowDetail(const QString&) override {}
  void SetStatusLine(const QString&, bool) override {}
  void HideStatus() override {}

  std::optional<ChildProcess> opener;
  bool held_off = false;

 private:
  const QString file_;
};

TEST_F(ArchiveTest, FileThatAnotherProgramOpensWhileItIsPackedFailsThePacking) {
  const QByteArray database = QByteArray(3 << 20, 'd');
  ReplaceFile(Pos(u"DB/1Cv8.1CD"_s), database);
  OpenerMeanwhile status(Pos(u"DB/1Cv8.1CD"_s));
  CZipZh zip(&status);
  EXPECT_FALSE(zip.Zip(Pos(u"DB"_s), TestPath(u"db.zip"_s)));
  ASSERT_TRUE(status.opener);
  EXPECT_TRUE(status.held_off) << "the other program was not kept waiting";
  EXPECT_EQ(status.opener->Wait(Deadline::After(10s)), 0)
      << "the other program was let in once the packing ended";
  EXPECT_TRUE(ReadFile(Pos(u"DB/1Cv8.1CD"_s)) == database + "late\n");
  EXPECT_FALSE(FileExists(TestPath(u"db.zip"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"db.tmp"_s)));
}

// Another program that holds `file` open, for reading or writing, until it is killed.
std::unique_ptr<ChildProcess> HoldOpen(const QString& file, const char* how = "<") {
  auto holder = std::make_unique<ChildProcess>(
      u"sh"_s,
      QStringList{u"-c"_s, u"exec 3%1\"$0\"; echo held; exec sleep 60"_s.arg(QLatin1String(how)), file});
  EXPECT_EQ(holder->ReadLine(Deadline::After(10s)), "held");
  return holder;
}

// A restore over a database that a client holds open leaves it as the client has it, rather than
// empty it under the client, and restores it whole once nobody holds it; the archive itself is
// read only while nobody else has it open.
TEST_F(ArchiveTest, UnpackingOverAFileThatAnotherProgramHoldsOpenLeavesItAsItWas) {
  const QString archive = TestPath(u"db.zip"_s);
  ASSERT_TRUE(Pack(archive, true));
  const QByteArray backed_up = ReadFile(Pos(u"DB/1Cv8.1CD"_s));
  const QByteArray live = QByteArray(200'000, 'L') + "live";
  ReplaceFile(Pos(u"DB/1Cv8.1CD"_s), live);
  ReplaceFile(Pos(u"DB/small.txt"_s), "changed");
  for (const char* how : {"<", ">>"}) {
    auto client = HoldOpen(Pos(u"DB/1Cv8.1CD"_s), how);
    CZipZh unzip(nullptr);
    EXPECT_FALSE(unzip.Unzip(archive, TestPath(u"POS"_s))) << how;
    EXPECT_TRUE(ReadFile(Pos(u"DB/1Cv8.1CD"_s)) == live) << how;
  }
  {
    const auto other = HoldOpen(archive);
    CZipZh unzip(nullptr);
    EXPECT_FALSE(unzip.Unzip(archive, TestPath(u"POS"_s))) << "an archive held open elsewhere";
  }
  CZipZh unzip(nullptr);
  ASSERT_TRUE(unzip.Unzip(archive, TestPath(u"POS"_s)));
  EXPECT_TRUE(ReadFile(Pos(u"DB/1Cv8.1CD"_s)) == backed_up);
  EXPECT_EQ(ReadFile(Pos(u"DB/small.txt"_s)), QByteArray(100, 's'));
}

TEST_F(ArchiveTest, ArchiveInsideThePackedFolderDoesNotPackItself) {
  ASSERT_TRUE(Pack(Pos(u"DB/ExtFiles/self.zip"_s), false));
  const QString listing = Python(u"import zipfile\nprint([i.filename for i in zipfile.ZipFile('" +
                                 Pos(u"DB/ExtFiles/self.zip"_s) + u"').infolist()])");
  EXPECT_FALSE(listing.contains(u"self.")) << listing;
}

TEST_F(ArchiveTest, ArchivesOfOtherToolsUnpackIntoExistingFolders) {
  const QString archive = TestPath(u"other.zip"_s);
  Python(
      u"import zipfile\n"
      "with zipfile.ZipFile('" +
      archive +
      u"', 'w') as z:\n"
      "  z.writestr('a/stored.txt', 'stored', compress_type=zipfile.ZIP_STORED)\n"
      "  z.writestr('a/b/deflated.txt', 'deflated ' * 100, compress_type=zipfile.ZIP_DEFLATED)\n");
  MakeFolders(TestPath(u"into/a/b"_s));
  CZipZh unzip(nullptr);
  ASSERT_TRUE(unzip.Unzip(archive, TestPath(u"into"_s)));
  EXPECT_EQ(ReadFile(TestPath(u"into/a/stored.txt"_s)), "stored");
  EXPECT_EQ(ReadFile(TestPath(u"into/a/b/deflated.txt"_s)), QByteArray("deflated ").repeated(100));
  MakeFolders(TestPath(u"empty"_s));
  CZipZh missing_folders(nullptr);
  EXPECT_FALSE(missing_folders.Unzip(archive, TestPath(u"empty"_s)));
}

TEST_F(ArchiveTest, EntriesThatLeaveTheirFolderAreRefused) {
  MakeFolders(TestPath(u"into/inner"_s));
  MakeFolders(TestPath(u"outside"_s));
  QFile::link(TestPath(u"outside"_s), TestPath(u"into/inner/link"_s));
  for (const QString& name : {u"../evil.txt"_s, u"/tmp/evil.txt"_s, u"C:\\\\evil.txt"_s,
                              u"inner\\\\..\\\\..\\\\evil.txt"_s, u"inner/link/evil.txt"_s}) {
    const QString archive = TestPath(u"evil.zip"_s);
    Python(
        u"import zipfile\n"
        "with zipfile.ZipFile('" +
        archive +
        u"', 'w') as z:\n"
        "  z.writestr('ok.txt', 'ok')\n"
        "  z.writestr(zipfile.ZipInfo('" +
        name + u"'), 'evil')\n");
    CZipZh unzip(nullptr);
    EXPECT_FALSE(unzip.Unzip(archive, TestPath(u"into"_s))) << name;
  }
  EXPECT_EQ(ReadFile(TestPath(u"into/ok.txt"_s)), "ok") << "entries before the refused one stay";
  // A backup of one folder restores nothing beside it.
  const QString backup = TestPath(u"backup.zip"_s);
  Python(
      u"import zipfile\n"
      "with zipfile.ZipFile('" +
      backup +
      u"', 'w') as z:\n"
      "  z.writestr('DB\\\\a.txt', 'a')\n"
      "  z.writestr('DBX\\\\b.txt', 'b')\n");
  MakeFolders(TestPath(u"into/DB"_s));
  MakeFolders(TestPath(u"into/DBX"_s));
  CZipZh restore(nullptr);
  restore.OnlyInside(u"DB"_s);
  EXPECT_FALSE(restore.Unzip(backup, TestPath(u"into"_s)));
  EXPECT_EQ(ReadFile(TestPath(u"into/DB/a.txt"_s)), "a");
  EXPECT_FALSE(FileExists(TestPath(u"into/DBX/b.txt"_s)));
  EXPECT_TRUE(QDir(TestPath(u"outside"_s)).isEmpty());
  EXPECT_FALSE(FileExists(TestPath(u"evil.txt"_s)));
}

TEST_F(ArchiveTest, DamagedOrShortArchivesAreRefused) {
  const QString archive = TestPath(u"db.zip"_s);
  ASSERT_TRUE(Pack(archive, true));
  QByteArray bytes = ReadFile(archive);
  const qsizetype at = bytes.indexOf("DB\\small.txt") + 13;  // the first byte of its data
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  ReplaceFile(archive, bytes);
  MakeFolders(TestPath(u"out"_s));
  CZipZh damaged(nullptr);
  EXPECT_FALSE(damaged.Unzip(archive, TestPath(u"out"_s)));
  EXPECT_TRUE(FileExists(TestPath(u"out/DB/small.txt"_s))) << "the file written so far stays";

  CZipZh empty_archive(nullptr);
  ASSERT_TRUE(RunProcess(u"python3"_s, {u"-c"_s, u"import zipfile; zipfile.ZipFile('" +
                                                     TestPath(u"none.zip"_s) + u"', 'w').close()"_s})
                  .exit_code == 0);
  EXPECT_FALSE(empty_archive.Unzip(TestPath(u"none.zip"_s), TestPath(u"out"_s)));
  ReplaceFile(TestPath(u"short.zip"_s), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
  CZipZh short_archive(nullptr);
  EXPECT_FALSE(short_archive.Unzip(TestPath(u"short.zip"_s), TestPath(u"out"_s)));
}

// More entries than the classic end record can count: its counts hold 0xFFFF and the ZIP64 end
// record the true one, for other tools and for this archiver.
TEST_F(ArchiveTest, ManyEntriesTakeTheZip64EndRecord) {
  constexpr int kEntries = 66'000;
  const QString folder = TestPath(u"many/M"_s);
  MakeFolders(folder);
  for (int i = 0; i < kEntries; ++i) {
    QFile file(folder + u"/" + QString::number(i));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString archive = TestPath(u"many.zip"_s);
  CZipZh zip(nullptr);
  ASSERT_TRUE(zip.Zip(folder, archive));
  const QByteArray bytes = ReadFile(archive);
  EXPECT_EQ(bytes.right(22).mid(8, 4), QByteArray("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(bytes.right(22 + 20).left(4), QByteArray("PK\x06\x07", 4));
  EXPECT_EQ(Python(u"import zipfile\nprint(len(zipfile.ZipFile('" + archive + u"').infolist()))"),
            QString::number(kEntries + 1));
  MakeFolders(TestPath(u"out"_s));
  CZipZh unzip(nullptr);
  ASSERT_TRUE(unzip.Unzip(archive, TestPath(u"out"_s)));
  EXPECT_EQ(QDir(TestPath(u"out/M"_s)).entryList(QDir::Files).size(), kEntries);
}

// A file of 4 GiB or more is a ZIP64 entry: both sizes of its local header are all ones and its
// extra field carries them, as its central header does.
TEST_F(ArchiveTest, HugeFileIsAZip64Entry) {
  const QString folder = TestPath(u"huge"_s);
  MakeFolders(folder);
  const qint64 size = 0xFFFFFFFFLL + 10;
  {
    QFile file(folder + u"/sparse.bin");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));  // holes: no disk is taken
  }
  const QString archive = TestPath(u"huge.zip"_s);
  CZipZh zip(nullptr);
  ASSERT_TRUE(zip.Zip(folder + u"/sparse.bin", archive));
  const QByteArray bytes = ReadFile(archive);
  EXPECT_EQ(bytes.mid(18, 8), QByteArray(8, '\xFF'));
  EXPECT_EQ(bytes.mid(28, 2), QByteArray("\x14\x00", 2));
  EXPECT_EQ(bytes.mid(30 + 10, 4), QByteArray("\x01\x00\x10\x00", 4));
  // The CRC-32 of that many zero bytes, by blocks of 1 MiB and the rest.
  const std::vector<Bytef> zeros(1 << 20, 0);
  const uLong block = crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
  uLong crc = 0;
  for (qint64 left = size; left > 0; left -= static_cast<qint64>(zeros.size())) {
    const qint64 part = std::min<qint64>(left, static_cast<qint64>(zeros.size()));
    crc = crc32_combine(crc, part == static_cast<qint64>(zeros.size()) ? block : crc32(0, zeros.data(), part),
                        part);
  }
  EXPECT_EQ(Python(u"import zipfile\ni = zipfile.ZipFile('" + archive +
                   u"').infolist()[0]\n"
                   "print(i.filename, i.file_size, i.CRC)"),
            u"sparse.bin %1 %2"_s.arg(size).arg(static_cast<quint64>(crc)));
}

TEST_F(ArchiveTest, Zip64FieldsOfOtherToolsAreRead) {
  const QString archive = TestPath(u"zip64.zip"_s);
  Python(
      u"import zipfile\n"
      "with zipfile.ZipFile('" +
      archive +
      u"', 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "  with z.open('big/a.bin', 'w', force_zip64=True) as f:\n"
      "    f.write(b'zip64 ' * 1000)\n");
  MakeFolders(TestPath(u"into/big"_s));
  CZipZh unzip(nullptr);
  ASSERT_TRUE(unzip.Unzip(archive, TestPath(u"into"_s)));
  EXPECT_EQ(ReadFile(TestPath(u"into/big/a.bin"_s)), QByteArray("zip64 ").repeated(1000));
}

TEST_F(ArchiveTest, SingleFileIsNamedAlone) {
  const QString archive = TestPath(u"one.zip"_s);
  CZipZh zip(nullptr);
  ASSERT_TRUE(zip.Zip(Pos(u"DB/1Cv8.1CD"_s), archive));
  EXPECT_EQ(
      Python(u"import zipfile\nprint([i.filename for i in zipfile.ZipFile('" + archive + u"').infolist()])"),
      u"['1Cv8.1CD']");
}

// A folder whose archive is some hundred KB of bytes that do not deflate, with a central directory
// of many entries, so that a full disk can stop it in the data, in the directory or in their joining.
void MakeUndeflatable(const QString& folder) {
  QRandomGenerator random(57);
  const auto bytes = [&](qsizetype size) {
    QByteArray out(size, '\0');
    for (char& c : out) c = static_cast<char>(random.bounded(256));
    return out;
  };
  MakeFolders(JoinPath(folder, u"ExtFiles/Documents"));
  ReplaceFile(JoinPath(folder, u"1Cv8.1CD"), bytes(120'000));
  for (int i = 0; i < 80; ++i) {
    ReplaceFile(JoinPath(folder, u"ExtFiles/Documents/receipt_%1_of_the_day_with_a_long_name.txt"_s.arg(i)),
                bytes(500));
  }
}

// What a packing on a disk with `room` bytes left must leave: a made archive that reads back whole,
// through this archiver and the tools of the system, or none at all and nothing of its own.
void ExpectWholeOrNone(bool packed, const QString& archive, const QString& source, const std::string& place) {
  SCOPED_TRACE(place);
  const QString stem = ChangeExtension(archive, {});
  EXPECT_FALSE(FileExists(stem + u".eon"));
  if (!packed) {
    EXPECT_FALSE(FileExists(archive)) << "a failed packing left an archive";
    EXPECT_FALSE(FileExists(stem + u".tmp"));
    return;
  }
  if (!FileExists(archive)) {
    ADD_FAILURE() << "a packing reported made left no archive";
    return;
  }
  const ProcessResult tested = RunProcess(u"unzip"_s, {u"-tqq"_s, archive});
  EXPECT_EQ(tested.exit_code, 0) << tested.output.toStdString();
  const QString out = TestPath(u"read-back"_s);
  QDir(out).removeRecursively();
  MakeFolders(out);
  CZipZh unzip(nullptr);
  EXPECT_TRUE(unzip.Unzip(archive, out));
  EXPECT_EQ(TryReadFile(JoinPath(out, FileNameOf(source) + u"/1Cv8.1CD")),
            ReadFile(JoinPath(source, u"1Cv8.1CD")));
}

// The archive grows on a disk that has some KB left, in steps of a page of the file system, from
// none to more than the archive needs: no packing that did not come out whole reports success.
TEST_F(ArchiveTest, OnAFullDiskAnArchiveIsMadeWholeOrNotAtAll) {
  const QString source = TestPath(u"UDB"_s);
  MakeUndeflatable(source);
  CZipZh sizing(nullptr);
  ASSERT_TRUE(sizing.Zip(source, TestPath(u"size.zip"_s)));
  const int64_t needed = FileSize(TestPath(u"size.zip"_s));
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  const QString archive = disk.Path(u"db.zip"_s);
  const int64_t step = Soaking() ? 1024 : 4096;
  int made = 0, refused = 0;
  // The archive needs its data and its directory file side by side, about twice its size, at most.
  for (int64_t room = 0; room <= 2 * needed + 3 * step; room += step) {
    RemoveFile(disk.Path(u"filler"_s));
    RemoveFile(archive);
    disk.Fill(room);
    CZipZh zip(nullptr);
    const bool packed = zip.Zip(source, archive);
    packed ? ++made : ++refused;
    RemoveFile(disk.Path(u"filler"_s));
    ExpectWholeOrNone(packed, archive, source, "with " + std::to_string(room) + " bytes left");
  }
  RecordProperty("packed, refused", std::to_string(made) + ", " + std::to_string(refused));
  EXPECT_GT(made, 0);
  if (RoomOnTheDisk(disk.Path()) == INT64_MAX) {
    EXPECT_GT(refused, 0) << "no room was too small";
  }
}

TILLON_TEST_CHILD(PackTheUndeflatableFolder) {
  CZipZh zip(nullptr);
  const bool packed = zip.Zip(TestPath(u"UDB"_s), TestPath(u"out/db.zip"_s));
  Acknowledge(packed ? "packed" : "refused");
  return 0;
}

// A write, a flush to the disk or a close of the packing's own files, or the flush of their folder
// after the archive took its name, that fails, at each of them in turn: the packing fails and leaves
// no archive.
TEST_F(ArchiveTest, AFailingWriteSyncOrCloseOfThePackingAtEachCallLeavesNoArchive) {
  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  const QString source = TestPath(u"UDB"_s);
  MakeUndeflatable(source);
  MakeFolders(TestPath(u"out"_s));
  const QString archive = TestPath(u"out/db.zip"_s);
  // The calls on the data file, the directory file and their folder, by the paths that strace
  // follows them by.
  const QStringList own = {u"-P"_s, TestPath(u"out/db.tmp"_s), u"-P"_s, TestPath(u"out/db.eon"_s),
                           u"-P"_s, TestPath(u"out"_s)};
  const auto run = [&](const QString& call, const QString& inject) {
    RemoveFile(archive);
    QStringList arguments = {u"-f"_s, u"-qq"_s,          u"-o"_s, TestPath(u"calls.txt"_s),
                             u"-e"_s, u"trace="_s + call};
    if (!inject.isEmpty()) arguments << u"-e"_s << inject;
    arguments << own << StraceChildOptions() << ProgramPath() << ChildArguments("PackTheUndeflatableFolder");
    const ProcessResult result = RunProcess(u"strace"_s, arguments);
    EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
    return result.output.trimmed();
  };
  SweepSample sample("the failing calls of a packing", 5);
  int swept = 0;
  for (int series = 0; const QString& call : {u"write"_s, u"fsync"_s, u"fdatasync"_s, u"close"_s}) {
    SCOPED_TRACE(call.toStdString());
    ASSERT_EQ(run(call, {}), "packed");
    int64_t calls = 0;
    for (const QByteArray& line : ReadFile(TestPath(u"calls.txt"_s)).split('\n')) {
      if (line.contains(call.toLatin1() + '(')) ++calls;
    }
    ASSERT_GT(calls, 0);
    for (int64_t n = 1; n <= calls; ++n) {
      // The last sync is the folder's, once the archive has its name: always tried.
      if (!sample.Takes(n - 1, series) && !(call == u"fsync" && n == calls)) continue;
      const QByteArray answer = run(
          call, u"inject=%1:error=%2:when=%3"_s.arg(call, call == u"write" ? u"ENOSPC"_s : u"EIO"_s).arg(n));
      ++swept;
      ExpectWholeOrNone(answer == "packed", archive, source,
                        "call " + std::to_string(n) + " of " + std::to_string(calls));
      // A close that fails after the data reached the disk loses nothing: only a write or a sync
      // that fails must fail the packing.
      if (call != u"close") {
        EXPECT_EQ(answer, "refused") << "call " << n << " of " << calls << " failed unseen";
      }
    }
    ++series;
  }
  RecordProperty("failed calls", swept);
}

// An archive that brings a new version of a file and a file that was not there, unpacked over the
// old version.
QByteArray RandomBytes(qsizetype size, quint32 seed) {
  QRandomGenerator random(seed);
  QByteArray out(size, '\0');
  for (char& c : out) c = static_cast<char>(random.bounded(256));
  return out;
}
QByteArray OldImportant() { return RandomBytes(300'014, 1); }
QByteArray NewImportant() { return RandomBytes(400'014, 2); }

void MakeUpdateArchive(const QString& archive) {
  MakeFolders(TestPath(u"update/POS"_s));
  ReplaceFile(TestPath(u"update/POS/important.dat"_s), NewImportant());
  ReplaceFile(TestPath(u"update/POS/fresh.dat"_s), RandomBytes(20'000, 3));
  CZipZh zip(nullptr);
  ASSERT_TRUE(zip.Zip(TestPath(u"update/POS"_s), archive));
}

QStringList DraftsIn(const QString& folder) {
  return QDir(folder).entryList({u".tillon-*"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

// What an unpacking over the old file left wrong; empty when nothing.
std::string UnpackingDamage(const QString& folder, bool unpacked) {
  const auto important = TryReadFile(JoinPath(folder, u"important.dat"));
  if (!important) return "the old file is gone";
  if (*important != OldImportant() && *important != NewImportant())
    return "the file is neither the old one nor the new one, " + std::to_string(important->size()) + " bytes";
  if (unpacked && *important != NewImportant()) return "an unpacking that held left the old file";
  if (unpacked && TryReadFile(JoinPath(folder, u"fresh.dat")) != RandomBytes(20'000, 3))
    return "an unpacking that held left the new file torn";
  return {};
}

TILLON_TEST_CHILD(UnpackOverTheOldFile) {
  Acknowledge("unpacking");
  CZipZh unzip(nullptr);
  const bool unpacked = unzip.Unzip(TestPath(u"a.zip"_s), TestPath({}));
  Acknowledge(unpacked ? "unpacked" : "refused");
  return 0;
}

// The unpacking over a file meets a disk with a few KB left, from none to more than it needs, then
// a kill at each write, sync and rename of its own: the old file stays whole until the new one is,
// and the next unpacking takes away the draft that a kill left and brings the new one.
TEST_F(ArchiveTest, UnpackingOverAFileOnAFullDiskOrKilledKeepsTheOldOneUntilTheNewOneIsWhole) {
  const QString archive = TestPath(u"a.zip"_s);
  MakeUpdateArchive(archive);
  {
    SmallDisk disk(1 << 20);
    if (!OnTheSmallDisk(disk)) return;
    const QString pos = disk.Path(u"POS"_s);
    MakeFolders(pos);
    const int64_t step = Soaking() ? 4096 : 16384;
    int unpacked_runs = 0, refused = 0;
    std::vector<std::string> damaged;
    for (int64_t room = 0; room <= 480'000; room += step) {
      RemoveFile(disk.Path(u"filler"_s));
      RemoveFile(JoinPath(pos, u"fresh.dat"));
      ReplaceFile(JoinPath(pos, u"important.dat"), OldImportant());
      disk.Fill(room);
      CZipZh unzip(nullptr);
      const bool unpacked = unzip.Unzip(archive, disk.Path());
      unpacked ? ++unpacked_runs : ++refused;
      RemoveFile(disk.Path(u"filler"_s));
      if (const std::string damage = UnpackingDamage(pos, unpacked); !damage.empty())
        damaged.push_back("with " + std::to_string(room) + " bytes left: " + damage);
      if (!DraftsIn(pos).isEmpty())
        damaged.push_back("with " + std::to_string(room) + " bytes left: a draft stays");
    }
    RecordProperty("full disk: unpacked, refused",
                   std::to_string(unpacked_runs) + ", " + std::to_string(refused));
    EXPECT_GT(unpacked_runs, 0);
    EXPECT_GT(refused, 0);
    std::string listed;
    for (const std::string& damage : damaged) listed += damage + "\n";
    EXPECT_TRUE(damaged.empty()) << damaged.size() << ":\n" << listed;
  }

  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  const QString pos = TestPath(u"POS"_s);
  const auto prepare = [&] {
    QDir(pos).removeRecursively();
    MakeFolders(pos);
    ReplaceFile(JoinPath(pos, u"important.dat"), OldImportant());
  };
  const auto run = [&](const QString& call, const QString& inject) {
    QStringList arguments = {
        u"-f"_s, u"-qq"_s, u"-o"_s, TestPath(u"calls.txt"_s), u"-e"_s, u"trace=write,"_s + call};
    if (!inject.isEmpty()) arguments << u"-e"_s << inject;
    arguments << StraceChildOptions() << ProgramPath() << ChildArguments("UnpackOverTheOldFile");
    return RunProcess(u"strace"_s, arguments);
  };
  SweepSample sample("the kills of an unpacking over a file", 3);
  int points = 0, killed = 0;
  std::vector<std::string> damaged;
  for (int series = 0; const QString& call : {u"write"_s, u"fdatasync"_s, u"fsync"_s, u"renameat2"_s}) {
    prepare();
    ASSERT_TRUE(run(call, {}).output.contains("unpacked")) << call.toStdString();
    // The calls from the child's first line on.
    int64_t calls = 0, before = 0;
    bool begun = false;
    for (const QByteArray& line : ReadFile(TestPath(u"calls.txt"_s)).split('\n')) {
      if (line.contains(call.toLatin1() + '(')) ++(begun ? calls : before);
      begun = begun || line.contains("\"unpacking\\n\"");
    }
    if (call == u"write") --calls;  // the last one is the child's answer
    ASSERT_GT(calls, 0) << call.toStdString();
    for (int64_t n = 1; n <= calls; ++n) {
      if (!sample.Takes(n - 1, series)) continue;
      ++points;
      prepare();
      const ProcessResult result = run(call, u"inject=%1:signal=KILL:when=%2"_s.arg(call).arg(before + n));
      const bool unpacked = result.output.contains("unpacked");
      killed += !unpacked;
      const std::string where = call.toStdString() + " " + std::to_string(n) + " of " + std::to_string(calls);
      if (const std::string damage = UnpackingDamage(pos, unpacked); !damage.empty())
        damaged.push_back("killed at " + where + ": " + damage);
      const ProcessResult next = run(call, {});
      if (!next.output.contains("unpacked"))
        damaged.push_back("after a kill at " + where + ": the next unpacking failed");
      if (const std::string damage = UnpackingDamage(pos, true); !damage.empty())
        damaged.push_back("after a kill at " + where + ": " + damage);
      if (!DraftsIn(pos).isEmpty()) damaged.push_back("after a kill at " + where + ": a draft stays");
    }
    ++series;
  }
  RecordProperty("kill points, killed before the end",
                 std::to_string(points) + ", " + std::to_string(killed));
  EXPECT_GT(killed, 0);
  std::string listed;
  for (const std::string& damage : damaged) listed += damage + "\n";
  EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << points << ":\n" << listed;
}

}  // namespace
}  // namespace tillon::posgate
