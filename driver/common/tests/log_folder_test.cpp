// A root driver whose log (ComLogFile) lies in a folder of another account's, which that account
// replaces by a link to root's folder, swaps for one while the driver logs and rolls its files over,
// or fills with pipes: root's folder stays as it was, and no line waits on a pipe.
#include <QDir>

#include "driver/common/log_file.h"
#include "driver/common/logger.h"
#include "platform/storage/files.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

class DriverLogFolder : public testing::Test {
 protected:
  DriverLogFolder() { EXPECT_TRUE(RunsAsRoot()); }
  ~DriverLogFolder() override { FreeLogFile(); }

  void Start() {
    GlobalLogger().SetFileName(folder_.PathOf(u"Fiskora.log"));
    GlobalLogger().SetMaxFileSize(1);
    GlobalLogger().SetMaxFileCount(2);
    GlobalLogger().SetEnabled(true);
  }
  // A megabyte's line and a short one, which roll the file over between them.
  static void LogAndRollOver() {
    const TLogScope command;
    GlobalLogger().Debug(QString(1048576, u'y'));
    GlobalLogger().Debug(u"next");
  }

  OthersFolder folder_{TestPath(u"Logs"_s)};
};

TEST_F(DriverLogFolder, AFolderOfAnotherAccountsIsLoggedInAndSaidToBeSo) {
  Start();
  LogAndRollOver();
  GlobalLogger().Flush();
  EXPECT_TRUE(ReadFile(folder_.PathOf(u"Fiskora.log")).contains("next"));
  EXPECT_TRUE(ReadFile(folder_.PathOf(u"Fiskora.log.1")).contains("root"))
      << "the first line says that another account may change the folder";
}

TEST_F(DriverLogFolder, ALinkInPlaceOfTheFolderHasRootWriteNothingOfItsOwn) {
  folder_.ReplaceByLink();
  Start();
  LogAndRollOver();
  GlobalLogger().Flush();
  EXPECT_EQ(folder_.Damage(), "");
}

TEST_F(DriverLogFolder, AFolderSwappedWhileTheDriverLogsAndRollsOverLeavesRootsFolderAsItWas) {
  folder_.StartSwapping();
  std::string damage;
  int rounds = 0;
  for (; rounds < 40 && damage.empty(); ++rounds) {
    GlobalLogger().SetFileName({});
    Start();
    LogAndRollOver();
    GlobalLogger().Flush();
    damage = folder_.Damage();
  }
  const int swaps = folder_.StopSwapping();
  RecordProperty("rounds, swaps", std::to_string(rounds) + ", " + std::to_string(swaps));
  EXPECT_GT(swaps, 100);
  EXPECT_EQ(damage, "") << "after " << rounds << " rounds";
  EXPECT_EQ(folder_.Damage(), "");
}

TEST_F(DriverLogFolder, PipesAtTheLogsNamesNeverHoldALineUp) {
  for (const char16_t* name : {u"Fiskora.log", u"Fiskora.log.1", u"Fiskora.log.2"}) folder_.PutPipe(name);
  EXPECT_TRUE(FinishesWithin(
      10,
      [&] {
        Start();
        LogAndRollOver();
        GlobalLogger().Flush();
      },
      [&] { folder_.Unjam(); }));
}

}  // namespace
}  // namespace tillon::driver
