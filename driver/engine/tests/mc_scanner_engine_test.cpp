/*
 * Drives the engine's scanner calls against a peer that plays the scanner on a numbered port,
 * checking the decoded properties and the last frame sent.
 */
#include "driver/engine/tests/engine_fixture.h"
#include "driver/link/tests/scanner_peer.h"

namespace tillon::driver {
namespace {

// The next number, kCom + 1, must have no peer, because the test uses it as the absent port.
constexpr int kCom = 14;

class MCScannerEngineThreads : public EngineTest {};

TEST_F(MCScannerEngineThreads, TheScannerAnswersThroughTheEngine) {
  ScannerPeer peer(kCom, IronScan);
  printer.MCScannerComNumber = kCom;
  ASSERT_EQ(printer.MCScannerReadDeviceStatus(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.MCScannerFirmwareVersion, 0x1234);
  EXPECT_EQ(printer.MCScannerHardwareVersion, 0x5678);
  EXPECT_EQ(printer.MCScannerDeviceType, 200);
  EXPECT_EQ(printer.MCScannerDeviceName, u"ironscan");
  ASSERT_EQ(printer.MCScannerReadKey(), 0);
  EXPECT_EQ(printer.MCScannerKeyHex, u"000102030405060708090A0B0C0D0E0F");
  printer.MCScannerStatusHex = u"0A0B"_s;
  ASSERT_EQ(printer.MCScannerSendMCStatus(), 0);
  EXPECT_EQ(peer.Frames().back(), ScannerPeer::Frame(Hex("AA01 0A0B")));

  // The calls before this succeeded, so the error shows that a changed port number takes effect at
  // the next call.
  printer.MCScannerComNumber = kCom + 1;
  EXPECT_EQ(printer.MCScannerReadKey(), -50);
  EXPECT_THAT(printer.ResultCodeDescription, HasText(u"OPEN_ERROR"_s));
}

}  // namespace
}  // namespace tillon::driver
