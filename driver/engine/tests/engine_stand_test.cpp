// The engine over the real link against the register stand, on a pseudo terminal and on TCP, in
// each link protocol.
#include "driver/engine/fiscal_printer.h"
#include "platform/core/clock.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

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

class EngineOnStand : public ::testing::TestWithParam<Road> {
 protected:
  EngineOnStand() : stand_({.family = GetParam().family, .protocol = GetParam().protocol}) {
    printer.SetModelsFolder(TestPath());
    printer.ConnectionParams().ProtocolType = GetParam().protocol == stand::LinkProtocol::kV2 ? 1 : 0;
    printer.ConnectionParams().Timeout = 2000;
    if (GetParam().tcp) {
      printer.ConnectionType = 6;
      printer.ConnectionParams().UseIPAddress = true;
      printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
      printer.ConnectionParams().TCPPort = stand_.ServeTcp();
    } else {
      printer.ConnectionType = 0;
      printer.ConnectionParams().ComNumber = 7;
      stand_.ServePty(7);
    }
  }

  int Runs(uint16_t code) {
    return stand_.With(
        [&](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(code); });
  }

  stand::RegisterStand stand_;
  TFiscalPrinter printer;
};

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

TEST_P(EngineOnStand, ADeviceRefusalIsItsErrorByteAndText) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.Set_Password(31);
  EXPECT_EQ(printer.Beep(), 0x4F);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверный пароль");
  EXPECT_EQ(Runs(0x13), 1) << "a device error is not repeated unless the command may be";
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
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  stand.Unplug();
  const int lost = printer.GetECRStatus();
  EXPECT_TRUE(lost == -1 || lost == -2) << lost;
  stand.Replug();
  EXPECT_EQ(printer.GetECRStatus(), 0) << printer.ResultCodeDescription;
  EXPECT_TRUE(printer.FConnected);
}

}  // namespace
}  // namespace tillon::driver
