#include "devices/scanners/core/port_search.h"

#include "platform/io/serial_port.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"

namespace tillon::scanners {
namespace {

// The search opens COM1 to COM32: all but the stands' are unplugged, so that it leaves the
// machine's own ports alone.
void UnplugOtherPorts(std::initializer_list<int> keep) {
  MakeFolders(QFileInfo(SerialPortLinkPath(1)).path());
  for (int number = 1; number <= TPortList::kPorts; ++number) {
    if (std::find(keep.begin(), keep.end(), number) == keep.end())
      QFile::link(TestPath(u"unplugged"_s), SerialPortLinkPath(number));
  }
}

TEST(ScannerPortSearch, ProposesTheFlagsThatTheDataBeginsAndEndsWith) {
  EXPECT_EQ(InferFlags(u"123\r").start, QString());
  EXPECT_EQ(InferFlags(u"123\r").stop, u"#$0D");
  EXPECT_EQ(InferFlags(u"%B1234^X?\r").start, u"#$25");
  EXPECT_EQ(InferFlags(u"%B1234^X?\r").stop, u"#$3F#$0D");
  EXPECT_EQ(InferFlags(u"\r\n").start, u"#$0D#$0A");
  EXPECT_EQ(InferFlags(u"\r\n").stop, QString());
  EXPECT_EQ(PortDataText(u"123\r"), u"123#0d");
  EXPECT_EQ(GetRealMax(20), 45);
  EXPECT_EQ(GetRealMax(52), 60);
}

TEST(ScannerPortSearchThreads, EveryPortThatOpensReportsWhatComesWithItsNumber) {
  SerialScannerStand scanner(3, {}, 19200);
  UnplugOtherPorts({3});
  TPortList ports;
  std::mutex mutex;
  std::map<int, QString> seen;  // a port's receptions, joined
  ports.OnData = [&](int port, const QString& data) {
    const std::lock_guard guard(mutex);
    seen[port] += PortDataText(data);
  };
  ports.SetParams({.BaudRate = 10});
  const std::vector<int> opened = ports.OpenPorts();
  EXPECT_THAT(opened, testing::ElementsAre(3));
  scanner.Scan("123");
  ASSERT_TRUE(Eventually([&] {
    const std::lock_guard guard(mutex);
    return seen[3].endsWith(u"#0d");
  }));
  const std::lock_guard guard(mutex);
  EXPECT_EQ(seen[3], u"123#0d");
}

TEST(ScannerPortSearchThreads, NewLineSettingsReachThePortsAlreadyOpen) {
  SerialScannerStand scanner(4, {}, 19200);
  UnplugOtherPorts({4});
  TPortList ports;
  std::mutex mutex;
  QString seen;
  ports.OnData = [&](int port, const QString& data) {
    const std::lock_guard guard(mutex);
    if (port == 4) seen += PortDataText(data);
  };
  ports.OpenPorts();
  ports.SetParams({.BaudRate = 10});
  scanner.Scan("77");
  ASSERT_TRUE(Eventually([&] {
    const std::lock_guard guard(mutex);
    return seen.size() >= 3;
  }));
  const std::lock_guard guard(mutex);
  EXPECT_EQ(seen, u"77#0d");
}

}  // namespace
}  // namespace tillon::scanners
