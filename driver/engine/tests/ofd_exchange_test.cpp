#include "driver/engine/tests/engine_fixture.h"
#include "stands/register/register_stand.h"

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

namespace tillon::driver {
namespace {

TEST(OFDBlockTransfer, TheEngineMovesAMessageAndItsAnswerThroughTheDrivesBuffer) {
  stand::RegisterStand stand({.family = stand::ModelFamily::kSecond});
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionType = 6;
  printer.ConnectionParams().Timeout = 2000;
  printer.ConnectionParams().UseIPAddress = true;
  printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
  printer.ConnectionParams().TCPPort = stand.ServeTcp();
  printer.Set_Password(30);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  const auto with = [&](auto action) {
    return stand.With([&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  };
  const QByteArray message = printer.ReadOFDData();
  ASSERT_EQ(message.size(), 30 + 13);
  EXPECT_EQ(printer.DataLength, 43);
  // The operator's answer: the header back, the document's number and "accepted".
  QByteArray answer = message.left(30) + message.mid(30, 4) + QByteArray(1, '\0');
  answer[24] = 5;
  printer.WriteOFDData(answer);
  EXPECT_EQ(with([](auto& device) { return device.UnsentDocuments(); }), 0);
  EXPECT_TRUE(printer.ReadOFDData().isEmpty());

  with([](auto& device) {
    device.FailNext(0xFF31, 0x02);
    device.QueueOFDMessage(QByteArray(10, 'm'));
    return 0;
  });
  EXPECT_FALSE(RaisedText([&] { printer.ReadOFDData(); }).isEmpty());
}

}  // namespace
}  // namespace tillon::driver
