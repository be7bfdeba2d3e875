#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/run_state.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"
#include "platform/testing/folders.h"

namespace tillon::posgate {
namespace {

TEST(FinishFile, WordBecomesCodeAndTheFileGoes) {
  struct Case {
    QByteArray content;
    int code;
    bool stays;
  };
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBFRESTART\r\n", kRestart, false},
      {"\xEF\xBB\xBF"
       "SHUTDOWN\r\n",
       kShutdown, false},
      {"\xEF\xBB\xBFLOGOUT", kLogout, false},
      {"\xEF\xBB\xBF"
       "REBOOT\r\n",
       kReboot, false},
      {"\xEF\xBB\xBF"
       "EXIT\r\n",
       kExit, false},
      {"\xEF\xBB\xBFshutdown\r\n", kExit, false},
      {"\xEF\xBB\xBFRESTARTED", kRestart, false},
      {"\xEF\xBB\xBFPOWEROFF\r\n", kExit, false},
      {"\xEF\xBB\xBF", kExit, true},
      {"", kExit, true},
  };
  MakeFolders(TestPath(u"db"_s));
  for (const Case& c : cases) {
    const QString path = MakeFinishFlagName(TestPath(u"db"_s), 12);
    ReplaceFile(path, c.content);
    EXPECT_EQ(CFileLock::ReadFinishFlag(HeldFolder::Open(TestPath(u"db"_s)), 12), c.code)
        << c.content.toStdString();
    EXPECT_EQ(FileExists(path), c.stays) << c.content.toStdString();
  }
  EXPECT_TRUE(MakeFinishFlagName(TestPath(u"db"_s), 12).endsWith(u"/db/12.zfn"));
  RemoveFile(MakeFinishFlagName(TestPath(u"db"_s), 12));
  EXPECT_EQ(CFileLock::ReadFinishFlag(HeldFolder::Open(TestPath(u"db"_s)), 12), kNoFinish);
}

// The flag lies in the database folder, which the cashier's account may change: what it puts at the
// flag's name in place of a file is neither read through nor waited on, and the till ends.
TEST(FinishFile, ALinkOrAPipeAtTheFlagsNameIsReadAsNoWord) {
  const QString db = TestPath(u"db"_s), flag = MakeFinishFlagName(db, 12);
  const QString roots = TestPath(u"roots"_s);
  MakeFolders(db);
  ReplaceFile(roots, "\xEF\xBB\xBFREBOOT\r\n", FileAccess::kOwnerOnly);
  ASSERT_EQ(symlink(roots.toUtf8().constData(), flag.toUtf8().constData()), 0);
  EXPECT_EQ(CFileLock::ReadFinishFlag(HeldFolder::Open(db), 12), kExit);
  EXPECT_EQ(ReadFile(roots), "\xEF\xBB\xBFREBOOT\r\n");
  RemoveFile(flag);
  ASSERT_EQ(mkfifo(flag.toUtf8().constData(), 0666), 0);
  EXPECT_EQ(CFileLock::ReadFinishFlag(HeldFolder::Open(db), 12), kExit);
}

TEST(RunStateMarkers, StaleMarkersAreHeldUntilUnlockAndARunningOneIsLeftAlone) {
  const QString db = TestPath(u"db"_s);
  MakeFolders(db);
  CFileLock lock;
  EXPECT_EQ(lock.Lock(HeldFolder::Open(db)), 0);

  ReplaceFile(db + u"/1.xfn", "Start at 15.03.2024 10:00:00");
  ReplaceFile(db + u"/2.xfn", "Start at 15.03.2024 10:00:00");
  EXPECT_EQ(lock.Lock(HeldFolder::Open(db)), 1);
  EXPECT_EQ(lock.Names(), QStringList({u"1.xfn"_s, u"2.xfn"_s}));
  FileLock component(db + u"/2.xfn");
  EXPECT_FALSE(component.TryLock());
  lock.Unlock();
  ASSERT_TRUE(component.TryLock());  // now the component of POS 2 runs

  EXPECT_EQ(lock.Lock(HeldFolder::Open(db)), -1);
  FileLock other(db + u"/1.xfn");
  EXPECT_TRUE(other.TryLock()) << "a refused lock keeps nothing";
  EXPECT_TRUE(FileExists(db + u"/1.xfn"));
}

// The markers lie in the cashier's folder: a pipe or a link put at a marker's name is never opened
// nor waited on, counts as a marker held, and nothing is made at a name that was only listed.
TEST(RunStateMarkers, APipeOrALinkAtAMarkersNameIsNeverOpenedNorMade) {
  const QString db = TestPath(u"db"_s), roots = TestPath(u"roots"_s);
  MakeFolders(db);
  ReplaceFile(roots, "root's", FileAccess::kOwnerOnly);
  const HeldFolder held = HeldFolder::Open(db);
  for (const char* planted : {"pipe", "link"}) {
    SCOPED_TRACE(planted);
    RemoveFile(db + u"/h.xfn");
    if (planted == std::string_view("pipe")) {
      ASSERT_EQ(mkfifo((db + u"/h.xfn").toUtf8().constData(), 0666), 0);
    } else {
      ASSERT_EQ(symlink(roots.toUtf8().constData(), (db + u"/h.xfn").toUtf8().constData()), 0);
    }
    CFileLock lock;
    EXPECT_EQ(lock.Lock(held), -1);
    EXPECT_EQ(ReadFile(roots), "root's");
  }
  // A marker listed and then removed before it is locked is not there, and is not made again.
  RemoveFile(db + u"/h.xfn");
  ReplaceFile(db + u"/a.xfn", "Start at");
  SetStepWatcher([&](std::string_view step, QStringView path) {
    if (step == "open-file" && path.endsWith(u"a.xfn")) RemoveFile(db + u"/a.xfn");
  });
  CFileLock lock;
  EXPECT_EQ(lock.Lock(held), 0);
  SetStepWatcher({});
  EXPECT_FALSE(FileExists(db + u"/a.xfn"));
}

}  // namespace
}  // namespace tillon::posgate
