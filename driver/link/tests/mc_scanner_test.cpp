/*
 * Runs TVMCScanner and TSearchScanner against a ScannerPeer, which plays the device on a virtual
 * cable and answers from its own thread. The peer creates the COM name, so it is declared before
 * the scanner that opens it. The answer function given to the peer decides the case: IronScan
 * replies properly, while fixed bytes provoke one error at a time.
 */
#include "driver/link/mc_scanner.h"

#include "driver/link/tests/scanner_peer.h"

namespace tillon::driver {
namespace {

constexpr int kCom = 11;

TEST(MCScannerThreads, ReadsTheDeviceAndItsKey) {
  ScannerPeer peer(kCom, IronScan);
  TVMCScanner scanner(kCom);
  const TVMCDeviceInfoRec info = scanner.GetDeviceInfo();
  EXPECT_EQ(info.FirmwareVer, 0x1234);
  EXPECT_EQ(info.HardwareVer, 0x5678);
  EXPECT_EQ(info.DeviceType, 200);
  EXPECT_EQ(info.DeviceName(), u"ironscan");
  EXPECT_EQ(scanner.ReadKey(), Hex("000102030405060708090A0B0C0D0E0F"));
  scanner.SendMCStatus(Hex("0102"));
  // The check byte is the length XORed with the data: 0x02 ^ 0x9E ^ 0x01 = 0x9D. The peer stores a
  // frame before answering it, so an answered request is already in the list.
  EXPECT_EQ(peer.Frames(), (std::vector<QByteArray>{Hex("02 02 9E01 9D"), Hex("02 02 AB00 A9"),
                                                    ScannerPeer::Frame(Hex("AA01 0102"))}));
}

TEST(MCScannerThreads, RefusesBadAnswers) {
  // The first row's check is right (0x02 ^ 0x9E = 0x9C), which leaves the leading 03 as its one
  // defect. The last row has three bytes after 9E00, where a full answer has five.
  struct Case {
    QByteArray answer;
    QString text;
  } cases[] = {
      {Hex("03 02 9E00 9C"), u"VMC Scanner Error: Connect error: NO STX"_s},
      {Hex("02 02 9E00 00"), u"VMC Scanner Error: CRC error"_s},
      {ScannerPeer::Frame(Hex("9E02")), u"VMC Scanner Error: Error: 0x02, Сканер занят"_s},
      {ScannerPeer::Frame(Hex("9E77")), u"VMC Scanner Error: Error: 0x77, Неизвестная ошибка"_s},
      {ScannerPeer::Frame(Hex("9E")), u"VMC Scanner Error: answer length error"_s},
      {ScannerPeer::Frame(Hex("9E00 341278")), u"VMC Scanner: wrong answer length"_s},
  };
  for (const Case& c : cases) {
    ScannerPeer peer(kCom, [&](const QByteArray&) { return c.answer; });
    try {
      TVMCScanner(kCom).GetDeviceInfo();
      ADD_FAILURE() << "nothing raised for " << c.text;
    } catch (const EVMCScannerError& error) {
      EXPECT_EQ(error.ErrorCode(), -50);
      EXPECT_EQ(error.WideMessage(), c.text);
    }
  }
  EXPECT_EQ(GetDeviceName(99), u"Неизвестная модель");
  EXPECT_EQ(VMCErrorCodeToStr(0x08), u"Команда не поддерживается  данным устройством");
}

TEST(MCScannerThreads, APortWithNoDeviceFailsToOpen) {
  EXPECT_THAT(RaisedText([] { TVMCScanner(kCom + 40).GetDeviceInfo(); }),
              HasText(u"VMC Scanner Error: Serial port \"\\\\.\\COM51\" failed with code 8, OPEN_ERROR"_s));
}

TEST(MCScannerThreads, SearchKeepsTheFirstPortWithAScanner) {
  ScannerPeer stranger(kCom, [](const QByteArray&) { return Hex("FF"); });
  ScannerPeer first(kCom + 1, IronScan);
  // Type 0x64 is 100, not 200, so the name checked below tells which of the two scanners was kept.
  ScannerPeer second(kCom + 2,
                     [](const QByteArray&) { return ScannerPeer::Frame(Hex("9E00 0100 0200 64")); });
  TSearchScanner search;
  ASSERT_TRUE(search.Search({kCom, kCom + 1, kCom + 2}));
  EXPECT_EQ(search.ComNumber(), kCom + 1);
  EXPECT_EQ(search.DeviceInfo().DeviceName(), u"ironscan");
  EXPECT_FALSE(TSearchScanner().Search({}));
}

}  // namespace
}  // namespace tillon::driver
