#include "driver/engine/tests/engine_fixture.h"

namespace tillon::driver {
namespace {

class ConnectionSharing : public EngineTest {
 protected:
  void Unsent(uint32_t number) {
    QByteArray answer = Hex("ff39 00 01 00 0100");
    for (int i = 0; i < 4; ++i) answer += static_cast<char>((number >> (8 * i)) & 0xFF);
    device.Answer(0xFF39, answer + Hex("180315 0a14"));
  }
};

TEST_F(ConnectionSharing, TheFirstUnsentDocumentIsRememberedOnceAndAStuckQueueIsReportedInTheLog) {
  Unsent(7);
  EXPECT_EQ(printer.ICSReset(), 0);
  EXPECT_EQ(device.Count(0xFF39), 0) << "off by default";

  printer.FICSEnabled = true;
  EXPECT_EQ(printer.ICSReset(), 0);
  EXPECT_EQ(printer.FLastOFDDocNumber, 7);
  Unsent(9);
  EXPECT_EQ(printer.ICSReset(), 0);
  EXPECT_EQ(printer.FLastOFDDocNumber, 7);
  // The same number again would reset the shared connection, which this system leaves alone.
  Unsent(7);
  EXPECT_EQ(printer.ICSReset(), 0);
  EXPECT_EQ(device.Count(0xFF39), 3);
  device.Answer(0xFF39, Hex("ff39 02"));
  EXPECT_EQ(printer.ICSReset(), 0) << "a failing query is only logged";
}

}  // namespace
}  // namespace tillon::driver
