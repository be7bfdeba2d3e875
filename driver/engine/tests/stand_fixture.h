// The engine over the real link against a register stand of its own: the fixture that the engine's
// stand tests share. The engine reaches the stand over TCP on the loopback, or over the pseudo
// terminal COMn when `StandRoad::pty` names n, and waits 2 s for an answer that does not come. It
// leaves out the pause that a disconnect from a model of the second family makes for a real
// register (DelayOnDisconnect, 300 ms), which the stand does not need.
#pragma once

#include <optional>

#include "driver/engine/fiscal_printer.h"
#include "platform/core/clock.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {

struct StandRoad {
  int pty = 0;  // the COM number of the pseudo terminal; 0: TCP
};

// `Base` is ::testing::Test, or ::testing::TestWithParam<...> for a fixture whose stand or road
// comes from the parameter.
template <class Base = ::testing::Test>
class EngineOnStandTest : public Base {
 protected:
  explicit EngineOnStandTest(const stand::StandOptions& options = {}, StandRoad road = {}) : stand_(options) {
    printer.SetModelsFolder(TestPath());
    printer.ConnectionParams().ProtocolType = options.protocol == stand::LinkProtocol::kV2 ? 1 : 0;
    printer.ConnectionParams().Timeout = 2000;
    printer.DelayOnDisconnect = 0;
    if (road.pty == 0) {
      printer.ConnectionType = 6;
      printer.ConnectionParams().UseIPAddress = true;
      printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
      printer.ConnectionParams().TCPPort = stand_.ServeTcp();
    } else {
      printer.ConnectionType = 0;
      printer.ConnectionParams().ComNumber = road.pty;
      stand_.ServePty(road.pty);
    }
  }

  // `action` on the register, under the stand's lock.
  template <class Action>
  auto With(Action&& action) {
    return stand_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  }
  // How often the register took command `code`, those that it refused (a `fail` of the stand) included.
  int Runs(uint16_t code) {
    return With([&](stand::FiscalRegister& device) { return device.RunCount(code); });
  }

  // A test's own clock, made by the test; it outlives the stand, whose threads read it until they
  // are joined.
  std::optional<ManualClock> clock_;
  stand::RegisterStand stand_;
  TFiscalPrinter printer;
};

}  // namespace tillon::driver
