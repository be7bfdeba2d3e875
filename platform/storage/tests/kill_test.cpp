// Writers killed with SIGKILL at random moments, and writers that meet a full disk: every file is
// the old one or the new one, and nothing acknowledged is lost.
#include <QDir>
#include <QFile>

#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/storage/sqlite.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

constexpr int kKills = 30;
constexpr auto kLongest = std::chrono::milliseconds(40);

// Version `n` of a file large enough that writing it takes many system calls: its number, a body
// that says the number again in every byte, and a closing line.
QByteArray Version(int n) {
  return QByteArray::number(n) + '\n' + QByteArray(300'000, static_cast<char>('a' + n % 26)) + "\nend " +
         QByteArray::number(n) + '\n';
}

// The number of a whole version, or -1.
int VersionOf(const QByteArray& content) {
  const int n = content.left(content.indexOf('\n')).toInt();
  return content == Version(n) ? n : -1;
}

int LastAcknowledged(const QByteArrayList& lines, int before) {
  return lines.isEmpty() ? before : lines.last().toInt();
}

QStringList Drafts(const QString& folder) {
  return QDir(folder).entryList({u".tillon-*.tmp"_s}, QDir::Files | QDir::Hidden);
}

TILLON_TEST_CHILD(FileReplacer) {
  const QString path = TestPath(u"settings.bin"_s);
  const auto old = TryReadFile(path);
  Acknowledge("ready");
  for (int n = old ? VersionOf(*old) + 1 : 1;; ++n) {
    ReplaceFile(path, Version(n));
    Acknowledge(QByteArray::number(n));
  }
}

TEST(Kill, AReplacedFileIsTheOldOrTheNew) {
  KillSeries kills;
  int acknowledged = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    acknowledged = LastAcknowledged(kills.Run("FileReplacer", kLongest), acknowledged);
    const auto content = TryReadFile(TestPath(u"settings.bin"_s));
    if (!content) {
      ASSERT_EQ(acknowledged, 0) << "an acknowledged file is gone";
      continue;
    }
    const int found = VersionOf(*content);
    ASSERT_GE(found, 1) << "a torn file after kill " << kill;
    ASSERT_GE(found, acknowledged) << "an acknowledged version is lost";
    ASSERT_LE(found, acknowledged + 1);
    acknowledged = found;
  }
  EXPECT_GT(acknowledged, 0) << "no write was acknowledged before a kill";
  // A draft has no name while it is written, so only a kill in the moment between naming a whole
  // draft and its rename leaves one behind, and the next replace takes it away.
  EXPECT_LE(Drafts(TestPath()).size(), 1);
  ReplaceFile(TestPath(u"settings.bin"_s), Version(acknowledged + 1));
  EXPECT_EQ(Drafts(TestPath()), QStringList());
}

TILLON_TEST_CHILD(ReplaceOnce) {
  Acknowledge("replacing");
  ReplaceFile(TestPath(u"folder/a.ini"_s), "new");
  Acknowledge("replaced");
  return 0;
}

// A replace killed between naming its draft and renaming it leaves the draft; the next replace in
// that folder takes it away, and every unlocked draft that a killed writer left there, but leaves
// one that another process still writes (locked), and whatever only looks like a draft.
TEST(Kill, TheNextReplaceTakesAwayTheDraftsThatKillsLeftAndNoneBeingWritten) {
  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  const QString folder = TestPath(u"folder"_s);
  MakeFolders(folder);
  ReplaceFile(JoinPath(folder, u"a.ini"), "old");
  const ProcessResult killed = RunProcess(
      u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace=renameat"_s,
                               u"-e"_s, u"inject=renameat:signal=KILL:when=1"_s} +
                       StraceChildOptions() + QStringList{ProgramPath()} + ChildArguments("ReplaceOnce"));
  ASSERT_EQ(killed.output, "replacing\n");
  EXPECT_EQ(ReadFile(JoinPath(folder, u"a.ini")), "old");
  const QStringList left = Drafts(folder);
  ASSERT_EQ(left.size(), 1) << "the kill left no draft";

  ReplaceFile(JoinPath(folder, u".tillon-0123abc.tmp"), "a draft of an older kill");
  ReplaceFile(JoinPath(folder, u".tillon-notours.tmp"), "no draft");
  ASSERT_TRUE(QFile::link(JoinPath(folder, u"a.ini"), JoinPath(folder, u".tillon-fe.tmp")));
  ChildProcess writer(u"sh"_s, {u"-c"_s, u"exec 9>\"$0\" && flock -x 9 && echo held && exec sleep 60"_s,
                                JoinPath(folder, u".tillon-5eed.tmp")});
  ASSERT_EQ(writer.ReadLine(Deadline::After(std::chrono::seconds(10))), "held");

  ReplaceFile(JoinPath(folder, u"b.ini"), "another file of the folder");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
            (QStringList{u".tillon-5eed.tmp"_s, u".tillon-fe.tmp"_s, u".tillon-notours.tmp"_s, u"a.ini"_s,
                         u"b.ini"_s}));
  writer.Kill();
  writer.Wait();
  ReplaceFile(JoinPath(folder, u"a.ini"), "new");
  EXPECT_EQ(ReadFile(JoinPath(folder, u"a.ini")), "new");
  EXPECT_FALSE(FileExists(JoinPath(folder, u".tillon-5eed.tmp"))) << "a draft whose writer ended stays";
}

TILLON_TEST_CHILD(RegistryCounter) {
  Acknowledge("ready");
  while (true) {
    int32_t count = 0;
    UpdateRegistry(RegistryRoot::kCurrentUser, u"Devices\\1", [&](RegistryKey& key) {
      count = key.Integer(u"Count").value_or(0) + 1;
      key.SetInteger(u"Count", count);
      key.SetText(u"Name", u"ККТ %1"_s.arg(count));
      key.SetBinary(u"Ballast", QByteArray(50'000, static_cast<char>(count)));
    });
    Acknowledge(QByteArray::number(count));
  }
}

TEST(Kill, TheRegistryKeepsEveryAcknowledgedUpdate) {
  KillSeries kills;
  int acknowledged = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    acknowledged = LastAcknowledged(kills.Run("RegistryCounter", kLongest), acknowledged);
    const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kCurrentUser, u"Devices\\1");
    const int found = key ? static_cast<int>(key->Integer(u"Count").value_or(0)) : 0;
    ASSERT_GE(found, acknowledged) << "an acknowledged update is lost";
    ASSERT_LE(found, acknowledged + 1);
    if (key) {
      EXPECT_EQ(key->Text(u"Name"), u"ККТ %1"_s.arg(found));
      EXPECT_EQ(key->Binary(u"Ballast"), QByteArray(50'000, static_cast<char>(found)));
    }
    acknowledged = found;
  }
  EXPECT_GT(acknowledged, 0) << "no write was acknowledged before a kill";
}

// A journal line long enough to cross the pages of the file now and then.
QByteArray JournalLine(int n) {
  return "line " + QByteArray::number(n) + ' ' + QByteArray(1000 + n % 500, 'j') + "\r\n";
}

// The lines of a journal, which must be 1, 2, ... each whole. Only the end may hold the start of the
// next line without its LF: a writer killed in the middle of its one system call, whose line the
// next append cuts off. Adds a failure otherwise.
int JournalLines(const QByteArray& content, bool torn_end_allowed = true) {
  int n = 0;
  for (qsizetype at = 0; at < content.size();) {
    const QByteArray line = JournalLine(++n);
    const QByteArray found = content.mid(at, line.size());
    if (found == line) {
      at += line.size();
      continue;
    }
    if (!torn_end_allowed || at + found.size() != content.size() || !line.startsWith(found)) {
      ADD_FAILURE() << "line " << n << " is torn or wrong at offset " << at << " of " << content.size();
    }
    return n - 1;
  }
  return n;
}

TILLON_TEST_CHILD(JournalAppender) {
  const QString path = TestPath(u"journal.txt"_s);
  const auto old = TryReadFile(path);
  const Durability durability =
      qEnvironmentVariable("JOURNAL_SYNCED") == u"1" ? Durability::kSynced : Durability::kCached;
  // A writer that holds the journal open all day, as the cashier's does, or opens it for each line.
  const bool held = qEnvironmentVariable("JOURNAL_HELD") == u"1";
  JournalFile journal(path);
  Acknowledge("ready");
  for (int n = old ? JournalLines(*old) + 1 : 1;; ++n) {
    if (held) {
      journal.Append(JournalLine(n), durability);
    } else {
      AppendToJournal(path, JournalLine(n), durability);
    }
    Acknowledge(QByteArray::number(n));
  }
}

TEST(Kill, AJournalKeepsWholeLinesAndEveryAcknowledgedOne) {
  const struct { QString synced, held; } writers[] = {{u"0"_s, u"0"_s}, {u"1"_s, u"0"_s}, {u"0"_s, u"1"_s}};
  for (const auto& [synced, held] : writers) {
    SCOPED_TRACE(std::string(synced == u"1" ? "synced" : "cached") + (held == u"1" ? ", held open" : ""));
    // A series of each writer's own: each must see a line acknowledged, and a synced writer's first
    // takes longer than a cached one's.
    KillSeries kills;
    RemoveFile(TestPath(u"journal.txt"_s));
    int acknowledged = 0;
    for (int kill = 0; kill < kKills / 2; ++kill) {
      acknowledged = LastAcknowledged(
          kills.Run("JournalAppender", kLongest,
                    {.environment = {{u"JOURNAL_SYNCED"_s, synced}, {u"JOURNAL_HELD"_s, held}}}),
          acknowledged);
      const int found = JournalLines(TryReadFile(TestPath(u"journal.txt"_s)).value_or(QByteArray()));
      ASSERT_GE(found, acknowledged) << "an acknowledged line is lost";
      ASSERT_LE(found, acknowledged + 1);
      acknowledged = found;
    }
    EXPECT_GT(acknowledged, 0) << "no write was acknowledged before a kill";
    AppendToJournal(TestPath(u"journal.txt"_s), JournalLine(acknowledged + 1));
    EXPECT_EQ(JournalLines(ReadFile(TestPath(u"journal.txt"_s)), false), acknowledged + 1);
  }
}

TILLON_TEST_CHILD(SqliteInserter) {
  Database db(TestPath(u"receipts.db"_s));
  db.Execute(u"CREATE TABLE IF NOT EXISTS receipts (number INTEGER PRIMARY KEY, text TEXT)");
  Statement last = db.Prepare(u"SELECT max(number) FROM receipts");
  last.Step();
  Acknowledge("ready");
  for (int64_t n = last.Integer(0) + 1;; ++n) {
    Transaction transaction(db);
    db.Execute(u"INSERT INTO receipts (number, text) VALUES (?, ?)", n, QString(3000, u'ч'));
    transaction.Commit();
    Acknowledge(QByteArray::number(n));
  }
}

TEST(Kill, ADatabaseKeepsEveryCommittedRow) {
  KillSeries kills;
  int acknowledged = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    acknowledged = LastAcknowledged(kills.Run("SqliteInserter", kLongest), acknowledged);
    Database db(TestPath(u"receipts.db"_s));
    Statement check = db.Prepare(u"PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    ASSERT_EQ(check.Text(0), u"ok");
    Statement rows = db.Prepare(u"SELECT count(*), coalesce(max(number), 0) FROM receipts");
    ASSERT_TRUE(rows.Step());
    const int found = static_cast<int>(rows.Integer(1));
    EXPECT_EQ(rows.Integer(0), found) << "a row in the middle is missing";
    ASSERT_GE(found, acknowledged) << "a committed row is lost";
    ASSERT_LE(found, acknowledged + 1);
    acknowledged = found;
  }
  EXPECT_GT(acknowledged, 0) << "no write was acknowledged before a kill";
}

class FullDisk : public testing::Test {
 protected:
  SmallDisk disk_{1 << 20};
};

TEST_F(FullDisk, AReplaceFailsAndLeavesTheOldFileWhole) {
  if (!OnTheSmallDisk(disk_)) return;
  const QString path = disk_.Path(u"settings.bin"_s);
  ReplaceFile(path, Version(1));
  disk_.Fill(100'000);
  EXPECT_THAT(RaisedText([&] { ReplaceFile(path, Version(2)); }),
              HasText(u"Ошибка записи файла \"%1\": На устройстве не осталось места"_s.arg(path)));
  EXPECT_EQ(ReadFile(path), Version(1));
  EXPECT_EQ(Drafts(disk_.Path()), QStringList());
}

TEST_F(FullDisk, TheRegistryRefusesAnUpdateAndKeepsTheLastOne) {
  if (!OnTheSmallDisk(disk_)) return;
  qputenv("TILLON_HOME", disk_.Path().toUtf8());
  UpdateRegistry(RegistryRoot::kCurrentUser, u"Devices\\1",
                 [](RegistryKey& key) { key.SetInteger(u"Count", 1); });
  disk_.Fill(20'000);
  EXPECT_THAT(RaisedText([] {
                UpdateRegistry(RegistryRoot::kCurrentUser, u"Devices\\1", [](RegistryKey& key) {
                  key.SetInteger(u"Count", 2);
                  key.SetBinary(u"Ballast", QByteArray(100'000, 'b'));
                });
              }),
              HasText(u"На устройстве не осталось места"));
  EXPECT_EQ(ReadRegistry(RegistryRoot::kCurrentUser, u"Devices\\1")->Integer(u"Count"), 1);
  qputenv("TILLON_HOME", TestPath().toUtf8());
}

TEST_F(FullDisk, AnAppendFailsAndLeavesNoTornLine) {
  if (!OnTheSmallDisk(disk_)) return;
  const QString path = disk_.Path(u"journal.txt"_s);
  AppendToJournal(path, JournalLine(1));
  disk_.Fill(1500);
  int n = 2;
  const QString error = RaisedText([&] {
    for (;; ++n) AppendToJournal(path, JournalLine(n));
  });
  EXPECT_THAT(error, HasText(u"На устройстве не осталось места"));
  EXPECT_EQ(JournalLines(ReadFile(path), false), n - 1);
  // Once there is room again the journal goes on where it stopped.
  RemoveFile(disk_.Path(u"filler"_s));
  AppendToJournal(path, JournalLine(n));
  EXPECT_EQ(JournalLines(ReadFile(path), false), n);
}

// An append of a file that is no journal fails whole too: what it wrote before the disk filled is
// taken back, so that the line written again once there is room stands once.
TEST_F(FullDisk, AnAppendToAFileIsTakenBackWhole) {
  if (!OnTheSmallDisk(disk_)) return;
  for (const Durability durability : {Durability::kCached, Durability::kSynced}) {
    const QString path = disk_.Path(u"lines.txt"_s);
    RemoveFile(path);
    RemoveFile(disk_.Path(u"filler"_s));
    AppendToFile(path, JournalLine(1), durability);
    disk_.Fill(1500);
    QByteArray whole = JournalLine(1);
    int n = 2;
    EXPECT_THAT(RaisedText([&] {
                  for (;; ++n) {
                    AppendToFile(path, JournalLine(n), durability);
                    whole += JournalLine(n);
                  }
                }),
                HasText(u"На устройстве не осталось места"));
    EXPECT_EQ(ReadFile(path), whole);
    RemoveFile(disk_.Path(u"filler"_s));
    AppendToFile(path, JournalLine(n), durability);
    EXPECT_EQ(ReadFile(path), whole + JournalLine(n));
  }
}

TEST_F(FullDisk, AJournalHeldOpenFailsAnAppendAndGoesOnOnceThereIsRoom) {
  if (!OnTheSmallDisk(disk_)) return;
  const QString path = disk_.Path(u"journal.txt"_s);
  JournalFile journal(path);
  journal.Append(JournalLine(1), Durability::kCached);
  disk_.Fill(1500);
  int n = 2;
  EXPECT_THAT(RaisedText([&] {
                for (;; ++n) journal.Append(JournalLine(n), Durability::kCached);
              }),
              HasText(u"На устройстве не осталось места"));
  EXPECT_EQ(JournalLines(ReadFile(path), false), n - 1);
  RemoveFile(disk_.Path(u"filler"_s));
  journal.Append(JournalLine(n), Durability::kCached);
  EXPECT_EQ(JournalLines(ReadFile(path), false), n);
}

TEST_F(FullDisk, ADatabaseRefusesACommitAndKeepsWhatItHad) {
  if (!OnTheSmallDisk(disk_)) return;
  const QString path = disk_.Path(u"receipts.db"_s);
  Database db(path);
  db.Execute(u"CREATE TABLE receipts (number INTEGER PRIMARY KEY, text TEXT)");
  db.Execute(u"INSERT INTO receipts (number, text) VALUES (1, 'first')");
  disk_.Fill(8000);
  try {
    Transaction transaction(db);
    db.Execute(u"INSERT INTO receipts (number, text) VALUES (2, ?)", QString(200'000, u'x'));
    transaction.Commit();
    FAIL() << "a commit on a full disk reported success";
  } catch (const SqliteError& error) {
    EXPECT_EQ(error.Code(), 13) << ErrorText(error);  // SQLITE_FULL
  }
  Database reopened(path);
  Statement rows = reopened.Prepare(u"SELECT group_concat(number) FROM receipts");
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.Text(0), u"1");
}

}  // namespace
}  // namespace tillon
