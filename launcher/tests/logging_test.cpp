#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "launcher/launcher_log.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

class LauncherLog : public ::testing::Test {
 protected:
  ~LauncherLog() override { SetLauncherLogPath({}); }
};

TEST_F(LauncherLog, ChannelsShareTheFileOfTheirTimeInCodePage1251) {
  const Logger before = GetLauncherLogger(u"Main"_s);
  LogInfo(before, u"nowhere");
  SetLauncherLogPath(TestPath(u"posgate.log"_s));
  const Logger main = GetLauncherLogger(u"Main"_s);
  const Logger update = GetLauncherLogger(u"UpdateManager"_s);
  LogInfo(main, u"ПO: {} {}", {u"Posgate"_s, u"1.0"_s});
  LogError(update, u"Ошибка {}", {u"чтения"_s});
  LogDebug(main, u"{} left {}", {u"one"_s});
  LogInfo(before, u"still nowhere");
  SetLauncherLogPath(TestPath(u"journal.jnl"_s));
  LogInfo(main, u"to the first file");
  LogInfo(GetLauncherLogger(u"Pack0012"_s), u"to the journal");

  const QStringList lines = FromAnsi(ReadFile(TestPath(u"posgate.log"_s))).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith(u" [I] Main | ПO: Posgate 1.0")) << lines[0].toStdString();
  EXPECT_EQ(lines[0].size(), 23 + QStringView(u" [I] Main | ПO: Posgate 1.0").size());
  EXPECT_TRUE(lines[1].endsWith(u" [E] UpdateManager | Ошибка чтения"));
  EXPECT_TRUE(lines[2].endsWith(u" [D] Main | one left {}"));
  EXPECT_TRUE(lines[3].endsWith(u"Main | to the first file"));
  EXPECT_TRUE(FromAnsi(ReadFile(TestPath(u"journal.jnl"_s))).contains(u"Pack0012 | to the journal"));
}

TEST_F(LauncherLog, FileRollsOverPastFiveMebibytesKeepingThree) {
  SetLauncherLogPath(TestPath(u"logs/posgate.log"_s));
  LogInfo(GetLauncherLogger(u"Main"_s), u"no folder, no file");
  EXPECT_FALSE(FolderExists(TestPath(u"logs"_s)));

  MakeFolders(TestPath(u"logs"_s));
  SetLauncherLogPath(TestPath(u"logs/posgate.log"_s));
  const Logger main = GetLauncherLogger(u"Main"_s);
  const QString line(1000, u'x');
  // Four roll-overs: three files in all, the newest lines in the current one and the oldest gone.
  for (int i = 0; i < 4 * 5300; ++i) LogInfo(main, u"%1 "_s.arg(i, 5, 10, QLatin1Char('0')) + line);
  const QStringList files = QDir(TestPath(u"logs"_s)).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(files, QStringList({u"posgate.1.log"_s, u"posgate.2.log"_s, u"posgate.log"_s}));
  for (const QString& file : files) EXPECT_LE(FileSize(TestPath(u"logs/"_s + file)), 5 * 1024 * 1024);
  const auto first = [](const QString& file) {
    return FromAnsi(ReadFile(TestPath(u"logs/"_s + file))).section(u" | "_s, 1, 1).left(5).toInt();
  };
  EXPECT_LT(first(u"posgate.2.log"_s), first(u"posgate.1.log"_s));
  EXPECT_LT(first(u"posgate.1.log"_s), first(u"posgate.log"_s));
  EXPECT_GT(first(u"posgate.2.log"_s), 5300) << "the first file of the four roll-overs was kept";
  EXPECT_TRUE(FromAnsi(ReadFile(TestPath(u"logs/posgate.log"_s))).contains(u"21199 "_s));
}

// The log lies in the database folder, which the cashier's account may write: a link that it put at
// the log's name, or at a rolled-over one's, never has the launcher write into the file it names.
TEST_F(LauncherLog, ALinkThatAnotherAccountPutAtTheLogsNameIsNotWrittenThrough) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can plant a link of another account";
  const QString victim = TestPath(u"launchers-own"_s);
  ReplaceFile(victim, "kept", FileAccess::kOwnerOnly);
  MakeFolders(TestPath(u"db"_s));
  for (const QString& name : {u"posgate.log"_s, u"posgate.1.log"_s}) {
    const QString planted = TestPath(u"db/"_s + name);
    ASSERT_TRUE(QFile::link(victim, planted));
    ASSERT_EQ(lchown(planted.toUtf8().constData(), 4242, 4242), 0);
  }
  SetLauncherLogPath(TestPath(u"db/posgate.log"_s));
  LogInfo(GetLauncherLogger(u"Main"_s), u"to the cashier's link");
  EXPECT_EQ(ReadFile(victim), "kept");

  // A rolled-over log moves the link itself aside; the new one is a file of the launcher's own.
  RemoveFile(TestPath(u"db/posgate.log"_s));
  SetLauncherLogPath(TestPath(u"db/posgate.log"_s));
  const Logger main = GetLauncherLogger(u"Main"_s);
  const QString line(1000, u'x');
  for (int i = 0; i < 5300; ++i) LogInfo(main, line);
  EXPECT_EQ(ReadFile(victim), "kept");
  EXPECT_FALSE(QFileInfo(TestPath(u"db/posgate.log"_s)).isSymLink());
  EXPECT_GT(FileSize(TestPath(u"db/posgate.log"_s)), 0);
  EXPECT_GT(FileSize(TestPath(u"db/posgate.1.log"_s)), 5 * 1024 * 1024 - 2000);
}

// The log's folder is held from its first line on: the cashier's account, which may own the folder
// above the database folder, swaps the database folder for a link to one of root's, and the log
// still grows and rolls over in the folder it began in, never in root's. A pipe at the log's name
// is never waited on.
TEST_F(LauncherLog, TheLogStaysInItsFolderWhenTheFolderIsSwappedForALink) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can give a folder to another account";
  const QString db = TestPath(u"cashier/db"_s), roots = TestPath(u"roots"_s);
  MakeFolders(db);
  MakeFolders(roots);
  ASSERT_EQ(chmod(roots.toUtf8().constData(), 0700), 0);
  ReplaceFile(JoinPath(roots, u"posgate.log"_s), "kept", FileAccess::kOwnerOnly);
  for (const QString& folder : {TestPath(u"cashier"_s), db})
    ASSERT_EQ(chown(folder.toUtf8().constData(), 4242, 4242), 0);
  SetLauncherLogPath(JoinPath(db, u"posgate.log"_s));
  const Logger main = GetLauncherLogger(u"Main"_s);
  LogInfo(main, u"first");
  ASSERT_EQ(rename(db.toUtf8().constData(), TestPath(u"cashier/moved"_s).toUtf8().constData()), 0);
  ASSERT_EQ(symlink(roots.toUtf8().constData(), db.toUtf8().constData()), 0);
  const QString line(1000, u'x');
  for (int i = 0; i < 5300; ++i) LogInfo(main, line);
  EXPECT_EQ(QDir(roots).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{u"posgate.log"_s});
  EXPECT_EQ(ReadFile(JoinPath(roots, u"posgate.log"_s)), "kept");
  EXPECT_GT(FileSize(TestPath(u"cashier/moved/posgate.1.log"_s)), 5 * 1024 * 1024 - 2000);
  EXPECT_TRUE(FileExists(TestPath(u"cashier/moved/posgate.log"_s)));

  // A new log over the link is refused, and a pipe at the log's name has no line waited on.
  SetLauncherLogPath(JoinPath(db, u"posgate.log"_s));
  LogInfo(GetLauncherLogger(u"Main"_s), u"through the link");
  EXPECT_EQ(ReadFile(JoinPath(roots, u"posgate.log"_s)), "kept");
  const QString piped = TestPath(u"cashier/moved/posgate.log"_s);
  RemoveFile(piped);
  ASSERT_EQ(mkfifo(piped.toUtf8().constData(), 0666), 0);
  SetLauncherLogPath(piped);
  LogInfo(GetLauncherLogger(u"Main"_s), u"into the pipe");
}

}  // namespace
}  // namespace tillon::posgate
