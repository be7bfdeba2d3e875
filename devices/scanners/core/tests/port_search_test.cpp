#include "devices/scanners/core/port_search.h"

#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"

namespace tillon::scanners {
namespace {

TEST(ScannerPortSearch, ProposesTheFlagsThatTheDataBeginsAndEndsWith) {
  EXPECT_EQ(InferFlags(u"123\r").start, QString());
  EXPECT_EQ(InferFlags(u"123\r").stop, u"#$0D");
  EXPECT_EQ(InferFlags(u"%B1234^X?\r").start, u"#$25");
  EXPECT_EQ(InferFlags(u"%B1234^X?\r").stop, u"#$3F#$0D");
  EXPECT_EQ(InferFlags(u"\r\n").start, u"#$0D#$0A");
  EXPECT_EQ(InferFlags(u"\r\n").stop, QString());
  EXPECT_EQ(PortDataText("123\r"), u"123#0d");
  EXPECT_EQ(GetRealMax(20), 45);
  EXPECT_EQ(GetRealMax(52), 60);
}

TEST(ScannerPortSearchThreads, EveryPortThatOpensReportsWhatComesWithItsNumber) {
  SerialScannerStand scanner(3, {}, 19200);
  TPortList ports;
  std::mutex mutex;
  std::map<int, QString> seen;  // a port's receptions, joined
  ports.OnData = [&](int port, const QString& data) {
    const std::lock_guard guard(mutex);
    seen[port] += data;
  };
  ports.SetParams({.BaudRate = 10});
  const std::vector<int> opened = ports.OpenPorts();
  EXPECT_THAT(opened, testing::Contains(3));
  scanner.Scan("123");
  ASSERT_TRUE(Eventually([&] {
    const std::lock_guard guard(mutex);
    return seen[3].endsWith(u"#0d");
  }));
  const std::lock_guard guard(mutex);
  EXPECT_EQ(seen[3], u"123#0d");
}

}  // namespace
}  // namespace tillon::scanners
