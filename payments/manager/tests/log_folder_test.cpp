// A root manager whose log lies in a folder of another account's, which that account replaces by a
// link to root's folder, swaps for one while the manager logs and archives, or fills with a pipe:
// root's folder stays as it was, and Init answers.
#include <QDir>

#include "payments/manager/tests/manager_fixture.h"
#include "platform/core/clock.h"
#include "platform/storage/files.h"
#include "platform/testing/swaps.h"

namespace tillon::tendora {
namespace {

using ManagerLogFolder = ManagerTest;

constexpr QStringView kSettings = u"enabled=1\r\nmethodcall=1\r\nlevel=5\r\nfilename=%1\r\narchperiod=1\r\n";

TEST_F(ManagerLogFolder, AFolderOfAnotherAccountsIsLoggedInAndSaidToBeSo) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"payl"_s));
  WriteLog(kSettings.arg(folder.PathOf(u"t.log")));
  WritePayTypes({{7, u"probe"_s, Probe(u"12"_s)}});
  ASSERT_EQ(Init(), 1);
  Set(u"PayType", Variant(1));
  const QByteArray log = ReadFile(folder.PathOf(u"t.log"));
  EXPECT_TRUE(log.contains("PAYTYPE=1")) << log.toStdString();
  EXPECT_TRUE(log.contains("root")) << "the log says that another account may change its folder: "
                                    << log.toStdString();
}

TEST_F(ManagerLogFolder, ALinkInPlaceOfTheFolderHasRootWriteNothingOfItsOwn) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"payl"_s));
  folder.ReplaceByLink();
  WriteLog(kSettings.arg(folder.PathOf(u"t.log")));
  WritePayTypes({{7, u"probe"_s, Probe(u"12"_s)}});
  ASSERT_EQ(Init(), 1);
  Set(u"PayType", Variant(1));
  EXPECT_EQ(folder.Damage(), "");
  EXPECT_FALSE(FileExists(folder.RootsFolder() + u"/t.log"_s));
}

// Each round a new manager logs and, a day later, archives the day's log, while the owner swaps
// the folder for a link to root's folder and back as fast as it can.
TEST_F(ManagerLogFolder, AFolderSwappedWhileTheManagerLogsAndArchivesLeavesRootsFolderAsItWas) {
  ASSERT_TRUE(RunsAsRoot());
  ManualClock clock(DateTime::Make(2024, 3, 15, 12, 0));
  OthersFolder folder(TestPath(u"payl"_s));
  WriteLog(kSettings.arg(folder.PathOf(u"t.log")));
  WritePayTypes({{7, u"probe"_s, Probe(u"12"_s)}});
  folder.StartSwapping();
  std::string damage;
  int rounds = 0;
  for (; rounds < 150 && damage.empty(); ++rounds) {
    auto manager = std::make_shared<Trovin>();
    std::vector<Variant> path{TestPath()};
    manager->Invoke(*manager->FindMember(u"Init"), InvokeKind::kCall, path);
    std::vector<Variant> number{Variant(rounds)};
    manager->Invoke(*manager->FindMember(u"PayType"), InvokeKind::kPut, number);
    clock.Advance(std::chrono::hours(25));
    manager->Invoke(*manager->FindMember(u"PayType"), InvokeKind::kPut, number);
    damage = folder.Damage();
  }
  const int swaps = folder.StopSwapping();
  RecordProperty("rounds, swaps", std::to_string(rounds) + ", " + std::to_string(swaps));
  EXPECT_GT(swaps, 1000);
  EXPECT_EQ(damage, "") << "after " << rounds << " rounds";
  EXPECT_EQ(folder.Damage(), "");
  EXPECT_EQ(QDir(folder.RootsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"secret"_s});
}

TEST_F(ManagerLogFolder, APipeAtTheLogsNameNeverHoldsInitUp) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"payl"_s));
  folder.PutPipe(u"t.log");
  WriteLog(kSettings.arg(folder.PathOf(u"t.log")));
  WritePayTypes({{7, u"probe"_s, Probe(u"12"_s)}});
  int32_t result = -1;
  EXPECT_TRUE(FinishesWithin(
      10,
      [&] {
        result = Init();
        Set(u"PayType", Variant(1));
      },
      [&] { folder.Unjam(); }));
  EXPECT_EQ(result, 1) << "a log that cannot be written loses its lines, never the payment's work";
}

}  // namespace
}  // namespace tillon::tendora
