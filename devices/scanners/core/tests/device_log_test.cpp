#include "devices/scanners/core/device_log.h"

#include "platform/core/clock.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/testing/planted_names.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

QString Logged(const QString& path) {
  const std::optional<QByteArray> bytes = TryReadFile(path);
  if (!bytes) return u"(no file)"_s;
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes->constData()), bytes->size() / 2);
}

TEST(ScannerDeviceLog, WritesUtf16LinesOnlyWhenEnabledAndNamed) {
  ManualClock clock(DateTime::Make(2024, 3, 15, 10, 5, 7));
  clock.Advance(Milliseconds(0x1a2b));
  TLogFile log;
  const QString path = TestPath(u"scaner.log"_s);
  log.SetFileName(path);
  log.AddTrace(u"hidden"_s);
  EXPECT_EQ(Logged(path), u"(no file)");

  log.SetEnabled(true);
  log.AddMethodName(u"DeviceEnabled"_s);  // AddMethods is off: left out
  log.AddMethodValue(true);
  log.AddTrace(u"Событие 1"_s);
  log.AddMethods = true;
  log.AddMethodName(u"DeviceEnabled"_s);
  log.AddMethodValue(true);
  log.AddMethodName(u"ScanData"_s);
  log.AddMethodValue(u"4600"_s);
  EXPECT_EQ(Logged(path), QStringView(u"[15.03.2024 10:05:13] [1A2B] TRACE: Событие 1\r\n"
                                      u"[15.03.2024 10:05:13] [1A2B] DeviceEnabled: 1\r\n"
                                      u"[15.03.2024 10:05:13] [1A2B] ScanData: 4600\r\n"));
  EXPECT_EQ(ReadFile(path).left(4), QByteArray("[\0001\000", 4));  // no byte-order mark

  TLogFile unnamed;
  unnamed.SetEnabled(true);
  EXPECT_NO_THROW(unnamed.AddTrace(u"x"_s));
}

TEST(ScannerDeviceLogThreads, TheWriterThreadAppendsUntilItIsStopped) {
  TLogFile log;
  const QString path = TestPath(u"keys.log"_s);
  log.SetFileName(path);
  log.SetEnabled(true);
  log.AddDataEx(u"lost: no core"_s);
  StartLogWriter();
  for (const QString& text : {u"a"_s, u"b"_s, u"c"_s}) log.AddDataEx(text);
  StopLogWriter();
  EXPECT_EQ(Logged(path), u"abc");
}

// A root driver whose log (LogFileName) lies in a folder of another account's, which that account
// replaces by a link to root's folder, swaps for one while the driver logs, or fills with a pipe at
// the log's name: root's folder stays as it was, and no line waits on the pipe.
TEST(ScannerDeviceLogFolder, AnotherAccountsFolderLinkedSwappedOrPipedNeverReachesRoot) {
  ASSERT_TRUE(RunsAsRoot());
  const auto logging = [](const QString& path, int lines) {
    TLogFile log;
    log.SetFileName(path);
    log.SetEnabled(true);
    for (int line = 0; line < lines; ++line) log.AddTrace(u"Событие %1"_s.arg(line));
  };
  {
    SCOPED_TRACE("plain");
    OthersFolder folder(TestPath(u"scan"_s));
    logging(folder.PathOf(u"scaner.log"), 1);
    EXPECT_TRUE(Logged(folder.PathOf(u"scaner.log")).contains(u"root"))
        << "the log says that another account may change its folder";
    EXPECT_TRUE(Logged(folder.PathOf(u"scaner.log")).contains(u"Событие 0"));
  }
  {
    SCOPED_TRACE("linked");
    OthersFolder folder(TestPath(u"scan"_s));
    folder.ReplaceByLink();
    logging(folder.PathOf(u"scaner.log"), 3);
    EXPECT_EQ(folder.Damage(), "");
  }
  {
    SCOPED_TRACE("swapped");
    OthersFolder folder(TestPath(u"scan"_s));
    folder.StartSwapping();
    std::string damage;
    int rounds = 0;
    for (; rounds < 300 && damage.empty(); ++rounds) {
      logging(folder.PathOf(u"scaner.log"), 3);
      damage = folder.Damage();
    }
    const int swaps = folder.StopSwapping();
    RecordProperty("rounds, swaps", std::to_string(rounds) + ", " + std::to_string(swaps));
    EXPECT_GT(swaps, 100);
    EXPECT_EQ(damage, "") << "after " << rounds << " rounds";
    EXPECT_EQ(folder.Damage(), "");
  }
  // Whatever the other account puts at the log's name (each a name the process has not logged to,
  // so that its first line looks for an unfinished one there), no line waits on it or reaches root's
  // file, and a file of any size costs no more than its last line.
  for (const Planted what : kPlanted) {
    SCOPED_TRACE(Name(what));
    OthersFolder folder(TestPath(u"scan"_s));
    const QString name = u"planted_"_s + QString::number(static_cast<int>(what)) + u".log"_s;
    Plant(folder, name, what);
    EXPECT_TRUE(FinishesWithin(
        10, [&] { logging(folder.PathOf(name), 3); }, [&] { folder.Unjam(); }));
    HeldFolder::Open(folder.Path()).Remove(name);  // what Damage would read without end
    EXPECT_EQ(folder.Damage(), "");
  }
  const int64_t peak = PeakMemoryOf(CurrentProcessId());
  RecordProperty("peak memory, MB", std::to_string(peak >> 20));
  EXPECT_LT(peak, MemoryBound(int64_t(300) << 20));
}

}  // namespace
}  // namespace tillon::scanners
