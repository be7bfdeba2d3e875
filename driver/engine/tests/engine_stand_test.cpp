// The engine over the real link against the register stand, on a pseudo terminal and on TCP, in
// each link protocol.
#include "driver/engine/tests/stand_fixture.h"

namespace tillon::driver {
namespace {

struct Road {
  bool tcp;
  stand::LinkProtocol protocol;
  stand::ModelFamily family;
};

std::string RoadName(const ::testing::TestParamInfo<Road>& info) {
  return std::string(info.param.tcp ? "Tcp" : "Pty") +
         (info.param.protocol == stand::LinkProtocol::kV1 ? "V1" : "V2") +
         (info.param.family == stand::ModelFamily::kClassic ? "Classic" : "Second");
}

class EngineOnStand : public EngineOnStandTest<::testing::TestWithParam<Road>> {
 protected:
  EngineOnStand()
      : EngineOnStandTest({.family = GetParam().family, .protocol = GetParam().protocol},
                          {.pty = GetParam().tcp ? 0 : 7}) {}
};

// The exchange that ECRInput shows hides the operator's password as the log does, on every road.
TEST_P(EngineOnStand, TheExchangeShownHidesThePassword) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.Set_Password(7654321);  // b1 cb 74 00 little-endian
  printer.GetECRStatus();
  EXPECT_FALSE(printer.ECRInput.contains(u"B1 CB 74 00")) << printer.ECRInput.toStdString();
  EXPECT_TRUE(printer.ECRInput.contains(u"11 2A 2A 2A 2A")) << printer.ECRInput.toStdString();
  EXPECT_FALSE(printer.ECROutput.isEmpty());
}

TEST_P(EngineOnStand, ConnectsReadsTheStatusAndSetsTheClock) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(Runs(0xFC), 1);
  EXPECT_EQ(Runs(0x11), 1);
  EXPECT_EQ(printer.SerialNumber, u"12345678");
  EXPECT_TRUE(printer.INN.endsWith(u"7700000000")) << printer.INN;
  EXPECT_EQ(printer.ResultCodeDescription, u"Ошибок нет");

  ASSERT_EQ(printer.GetStatus(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.FECRMode, 4);

  const DateTime wanted = DateTime::Make(2025, 6, 7, 11, 12, 13);
  printer.FECRDate = wanted.Date().ToDays();
  printer.FECRTime = wanted.Time().ToDays();
  ASSERT_EQ(printer.SetDate(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.ConfirmDate(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.SetTime(), 0) << printer.ResultCodeDescription;
  const DateTime now =
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.Now(); });
  EXPECT_EQ(now.Date(), wanted.Date());
  EXPECT_LT(std::chrono::abs(now - wanted), std::chrono::minutes(1));
  EXPECT_EQ(Runs(0x22), 1);
  EXPECT_EQ(Runs(0x23), 1);
  EXPECT_EQ(Runs(0x21), 1);
}

// Each family keeps the format in the table where the driver looks for it by the model reported.
TEST_P(EngineOnStand, TellsTheFormatOfTheDocuments) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.SetDocumentFormat(2); });
  EXPECT_EQ(printer.ReadFFDVersion(), 2) << printer.ResultCodeDescription;
  EXPECT_EQ(Runs(0x1F), 1);
}

TEST_P(EngineOnStand, ADeviceRefusalIsItsErrorByteAndText) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.Set_Password(31);
  EXPECT_EQ(printer.Beep(), 0x4F);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверный пароль");
  EXPECT_EQ(Runs(0x13), 1) << "a device error is not repeated unless the command may be";
}

TEST_P(EngineOnStand, ARepeatableCommandIsAskedAgainAfterADeviceErrorOnly) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.ConnectionParams().CommandRetryCount = 3;
  const int status_runs = Runs(0x11);
  // One refusal, then the answer: the status comes on the second try.
  stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.FailNext(0x11, 0x50); });
  EXPECT_EQ(printer.GetECRStatus(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(Runs(0x11) - status_runs, 2);
  // A refusal on every try (a wrong password) ends with the device's error byte after the third.
  printer.Set_Password(31);
  EXPECT_EQ(printer.GetECRStatus(), 0x4F);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверный пароль");
  EXPECT_EQ(Runs(0x11) - status_runs, 5);
  // A command that may not be repeated runs once, whatever the count.
  const int beeps = Runs(0x13);
  EXPECT_EQ(printer.Beep(), 0x4F);
  EXPECT_EQ(Runs(0x13) - beeps, 1);
}

TEST_P(EngineOnStand, TheRegisterIsAskedForTheTextOfItsErrorOnceAndTheCodeStays) {
  // A register of the second family says in its extended parameters that it describes its errors;
  // the classic one is not asked for them and its model has no such capability. Nothing here sets
  // the capability by hand.
  const bool describes = GetParam().family == stand::ModelFamily::kSecond;
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  const int asked = Runs(0x6B);
  // The register's text of 0x37 is not the driver's own, so which one shows tells whether the text
  // came from the register's answer to the bare request.
  stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.FailNext(0x13, 0x37); });
  EXPECT_EQ(printer.Beep(), 0x37);
  EXPECT_EQ(printer.ResultCode, 0x37);
  EXPECT_EQ(printer.ResultCodeDescription,
            describes ? u"Команда не поддерживается"_s : u"Команда не поддерживается в данной реализации"_s);
  EXPECT_EQ(Runs(0x6B) - asked, describes ? 1 : 0);
  // The next refusal is described afresh: the register tells its last error.
  printer.Set_Password(31);
  EXPECT_EQ(printer.Beep(), 0x4F);
  EXPECT_EQ(printer.ResultCode, 0x4F);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверный пароль");
  EXPECT_EQ(Runs(0x6B) - asked, describes ? 2 : 0);
  // Asked about a code of the caller's choosing, any register gives its own text in
  // ErrorDescription, and the result is that of the request.
  printer.ErrorCode = 0x37;
  ASSERT_EQ(printer.ReadErrorDescription(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.ErrorDescription, u"Команда не поддерживается");
  EXPECT_EQ(Runs(0x6B) - asked, describes ? 3 : 1);
}

TEST_P(EngineOnStand, ARawExchangeTakesAndGivesHexadecimalTextWhenAskedTo) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  const int beeps = Runs(0x13);
  printer.BinaryConversion = 1;
  printer.TransferBytes = "13 1E 00 00 00";
  ASSERT_EQ(printer.ExchangeBytes(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.TransferBytes, "13 00 1E");
  printer.BinaryConversion = 0;
  printer.TransferBytes = Hex("13 1e000000");
  ASSERT_EQ(printer.ExchangeBytes(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.TransferBytes, Hex("13 00 1e"));
  EXPECT_EQ(Runs(0x13) - beeps, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, EngineOnStand,
    ::testing::Values(Road{false, stand::LinkProtocol::kV1, stand::ModelFamily::kClassic},
                      Road{false, stand::LinkProtocol::kV2, stand::ModelFamily::kSecond},
                      Road{true, stand::LinkProtocol::kV1, stand::ModelFamily::kSecond},
                      Road{true, stand::LinkProtocol::kV2, stand::ModelFamily::kClassic}),
    RoadName);

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST(EngineOnStandPort, AnUnpluggedRegisterIsNoLinkUntilItIsPluggedBackIn) {
  stand::RegisterStand stand;
  stand.ServePty(8);
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionParams().ComNumber = 8;
  printer.ConnectionParams().Timeout = 300;
  printer.ConnectionType = 12;  // any type above 7 is the local serial port
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  stand.Unplug();
  const int lost = printer.GetECRStatus();
  EXPECT_TRUE(lost == -1 || lost == -2) << lost;
  // Connect looks at the port again instead of trusting the last success.
  EXPECT_FALSE(printer.FConnected);
  EXPECT_LT(printer.Connect(), 0);
  stand.Replug();
  EXPECT_EQ(printer.GetECRStatus(), 0) << printer.ResultCodeDescription;
  EXPECT_TRUE(printer.FConnected);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

struct LineFault {
  const char* name;
  stand::LinkProtocol protocol;
  stand::WireFault fault;
};

// Whatever the line does to one exchange, a command runs exactly once, or the engine says it has no
// link; it never runs twice. Repeatable commands are asked again only after a device error.
class EngineOverAFaultyLine : public ::testing::TestWithParam<LineFault> {};

TEST_P(EngineOverAFaultyLine, RunsTheCommandOnceOrSaysNoLink) {
  using What = stand::WireFault::What;
  for (const uint16_t code : {uint16_t{0x13}, uint16_t{0x11}}) {
    stand::RegisterStand stand({.protocol = GetParam().protocol});
    TFiscalPrinter printer;
    printer.SetModelsFolder(TestPath());
    printer.ConnectionType = 6;
    printer.ConnectionParams().ProtocolType = GetParam().protocol == stand::LinkProtocol::kV2 ? 1 : 0;
    printer.ConnectionParams().Timeout = 300;
    printer.UseCommandTimeout = true;  // a lost answer is waited for this long
    printer.FCommandTimeout = 300;
    printer.ConnectionParams().UseIPAddress = true;
    printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
    printer.ConnectionParams().TCPPort = stand.ServeTcp();
    ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
    stand.With([&](stand::FiscalRegister&, stand::RegisterWire& wire) {
      if (GetParam().fault.what == What::kFrame &&
          GetParam().fault.action == stand::WireFault::Action::kStale) {
        wire.HoldStaleAnswer(Hex("1300 1e"));
      }
      wire.AddFault(GetParam().fault);
    });
    const int before = stand.With(
        [&](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(code); });
    const int rc = code == 0x13 ? printer.Beep() : printer.GetECRStatus();
    const int runs = stand.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
      return device.RunCount(code);
    }) - before;
    if (rc == 0) {
      EXPECT_EQ(runs, 1) << std::hex << code;
    } else {
      EXPECT_EQ(rc, -1) << std::hex << code << " " << printer.ResultCodeDescription.toStdString();
      EXPECT_LE(runs, 1) << std::hex << code;
    }
  }
}

using What = stand::WireFault::What;
using Action = stand::WireFault::Action;
INSTANTIATE_TEST_SUITE_P(
    Faults, EngineOverAFaultyLine,
    ::testing::Values(LineFault{"AckDamagedIntoNak", stand::LinkProtocol::kV1, {What::kAck, Action::kDamage}},
                      LineFault{"AckLost", stand::LinkProtocol::kV1, {What::kAck, Action::kDrop}},
                      LineFault{"BadCheckByteV1", stand::LinkProtocol::kV1, {What::kAnswer, Action::kDamage}},
                      LineFault{"AnswerLostV1", stand::LinkProtocol::kV1, {What::kAnswer, Action::kDrop}},
                      LineFault{"StaleAnswerV1", stand::LinkProtocol::kV1, {What::kFrame, Action::kStale}},
                      LineFault{"BadCheckByteV2", stand::LinkProtocol::kV2, {What::kAnswer, Action::kDamage}},
                      LineFault{"AnswerLostV2", stand::LinkProtocol::kV2, {What::kAnswer, Action::kDrop}},
                      LineFault{"StaleAnswerV2", stand::LinkProtocol::kV2, {What::kAnswer, Action::kStale}}),
    [](const ::testing::TestParamInfo<LineFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST(EngineOnStandPort, APortThatAnotherHoldsIsBusy) {
  stand::RegisterStand stand;
  stand.ServePty(9);
  TFiscalPrinter first, second;
  for (TFiscalPrinter* printer : {&first, &second}) {
    printer->SetModelsFolder(TestPath());
    printer->ConnectionParams().ComNumber = 9;
    printer->ConnectionParams().Timeout = 300;
  }
  ASSERT_EQ(first.Connect(), 0) << first.ResultCodeDescription;
  EXPECT_EQ(second.Connect(), -3);
  EXPECT_EQ(second.ResultCodeDescription, u"СOM порт занят другим приложением");
  first.Disconnect();
  EXPECT_EQ(second.Connect(), 0) << second.ResultCodeDescription;
}

}  // namespace
}  // namespace tillon::driver
