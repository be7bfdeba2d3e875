// What a cash-control receiver that is down costs each device command: receipt lines rung up by
// the engine on the register stand over a pseudo terminal, with the cash control sending protocol
// 2.11 over TCP to a port that nothing listens on, against the same lines with it off.
#include "bench/figure.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/engine/plugin_makers.h"
#include "driver/plugins/cash_control/cash_control.h"
#include "platform/core/scope_guard.h"
#include "platform/io/process.h"
#include "platform/io/tcp.h"

namespace tillon::bench {
namespace {

constexpr int kComNumber = 7;
constexpr int kLines = 20;

double DeadReceiverCostPerCommand() {
  ChildProcess stand(BuildPath(u"bin/register-stand"_s),
                     {u"--pty"_s, u"COM"_s + QString::number(kComNumber)});
  const std::optional<QByteArray> ready = stand.ReadLine(Deadline::After(10s));
  if (!ready || !ready->startsWith("serving")) throw Error(u"the register stand did not start"_s);
  // The cash control alone, and only for this figure.
  driver::TPluginMakers makers;
  makers.CashControl = [](driver::TFiscalPrinter& e) { return std::make_shared<driver::TCashControl>(e); };
  driver::InstallPluginMakers(std::move(makers));
  const ScopeGuard uninstall([] { driver::InstallPluginMakers({}); });

  uint16_t dead_port = 0;
  {
    const TcpListener probe(0);
    dead_port = probe.Port();
  }
  driver::TFiscalPrinter printer;
  printer.ConnectionParams().ComNumber = kComNumber;
  printer.Set_Password(1);
  printer.SetCashControlUseTCP(true);
  printer.SetCashControlHost(u"127.0.0.1"_s);
  printer.SetCashControlPort(QString::number(dead_port));
  printer.SetccProtocol(2);
  if (printer.Connect() != 0) throw Error(printer.ResultCodeDescription);
  printer.Quantity = 1;
  printer.Price = 1;
  printer.StringForPrinting = u"Товар"_s;
  printer.SetCashControlEnabled(true);
  if (printer.Sale() != 0) throw Error(printer.ResultCodeDescription);  // the shift, the caches

  auto lines = [&](bool on) {
    return [&printer, on] {
      printer.SetCashControlEnabled(on);
      for (int i = 0; i < kLines; ++i) {
        if (printer.Sale2() != 0) throw Error(printer.ResultCodeDescription);
      }
    };
  };
  const std::vector<Seconds> times = BestTimes({lines(true), lines(false)});
  printer.SetCashControlEnabled(false);
  printer.Summ1 = Currency(100000);
  if (printer.CloseCheck() != 0) throw Error(printer.ResultCodeDescription);
  return Milliseconds(times[0] - times[1]) / kLines;
}

TILLON_FIGURE("driver.cash-control-dead-receiver", AtMost(5), "ms a command", DeadReceiverCostPerCommand);

}  // namespace
}  // namespace tillon::bench
