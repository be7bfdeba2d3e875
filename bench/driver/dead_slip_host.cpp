// What a slip service that does not answer costs the cashier: the time of a device command with the
// electronic slip plug-in on and its host dead, less the same command with the plug-in off. Each
// receipt of ten lines, two printed strings and its close is rung up by the engine on the register
// stand over a pseudo terminal; the next receipt's opening queues the last one's slip, which the
// sender then fails to deliver, again and again, while the commands go on.
#include "bench/figure.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/plugins/common/plugin_settings.h"
#include "driver/plugins/plugin_list.h"
#include "platform/io/process.h"
#include "platform/io/tcp.h"

namespace tillon::bench {
namespace {

constexpr int kComNumber = 7;
constexpr int kLines = 10;
constexpr int kCommandsPerReceipt = kLines + 3;

void Check(driver::TFiscalPrinter& printer, int rc) {
  if (rc != 0) throw Error(printer.ResultCodeDescription);
}

// The best time of one command over `runs` receipts.
Seconds CommandTime(bool plugins) {
  driver::TFiscalPrinter printer;
  printer.ConnectionParams().ComNumber = kComNumber;
  printer.Set_Password(1);
  printer.PluginsEnabled = plugins;
  printer.WrapStrings = false;
  Check(printer, printer.Connect());
  printer.Quantity = 1;
  printer.Price = 1;
  printer.StringForPrinting = u"Товар"_s;
  Check(printer, printer.Sale());  // opens the shift
  printer.Summ1 = Currency(100000);
  Check(printer, printer.CloseCheck());
  Seconds best = Seconds::max();
  for (int run = 0; run < 10; ++run) {
    const Seconds spent = TimeOf([&] {
      for (int i = 0; i < kLines; ++i) Check(printer, printer.Sale2());
      for (int i = 0; i < 2; ++i) {
        printer.StringForPrinting = u"Спасибо за покупку"_s;
        Check(printer, printer.PrintString());
      }
      printer.Summ1 = Currency(100000);
      printer.StringForPrinting = QString();
      Check(printer, printer.CloseCheck());
    });
    best = std::min(best, spent / kCommandsPerReceipt);
  }
  return best;
}

double DeadSlipHostCost() {
  ChildProcess stand(BuildPath(u"bin/register-stand"_s),
                     {u"--pty"_s, u"COM"_s + QString::number(kComNumber)});
  const std::optional<QByteArray> ready = stand.ReadLine(Deadline::After(10s));
  if (!ready || !ready->startsWith("serving")) throw Error(u"the register stand did not start"_s);
  const uint16_t dead_port = TcpListener().Port();  // nothing listens there any more
  driver::WritePluginSettings(u"OFDYASLIPPlugin", [&](RegistryKey& key) {
    key.SetBool(u"Enabled", true);
    key.SetText(u"Host", u"127.0.0.1"_s);
    key.SetInteger(u"Port", dead_port);
    key.SetInteger(u"Timeout", 20000);
  });
  driver::InstallDriverPlugins();
  const Seconds off = CommandTime(false);
  const Seconds dead = CommandTime(true);
  return Milliseconds(dead - off);
}

TILLON_FIGURE("driver.slip-dead-host-per-command", AtMost(5), "ms", DeadSlipHostCost);

}  // namespace
}  // namespace tillon::bench
