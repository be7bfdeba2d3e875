// The cost of one receipt line must not grow with the receipt: a line of a receipt of 1,000 lines
// against a line of a receipt of 10, both rung up by the engine on the register stand over a pseudo
// terminal, the receipt opened before the clock starts and closed after it stops.
#include "bench/figure.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/io/process.h"

namespace tillon::bench {
namespace {

constexpr int kComNumber = 6;

double LongAgainstShortReceiptLine() {
  ChildProcess stand(BuildPath(u"bin/register-stand"_s),
                     {u"--pty"_s, u"COM"_s + QString::number(kComNumber)});
  const std::optional<QByteArray> ready = stand.ReadLine(Deadline::After(10s));
  if (!ready || !ready->startsWith("serving")) throw Error(u"the register stand did not start"_s);

  driver::TFiscalPrinter printer;
  printer.ConnectionParams().ComNumber = kComNumber;
  printer.Set_Password(1);
  if (printer.Connect() != 0) throw Error(printer.ResultCodeDescription);
  printer.Quantity = 1;
  printer.Price = 1;
  printer.StringForPrinting = u"Товар"_s;
  if (printer.Sale() != 0) throw Error(printer.ResultCodeDescription);  // opens the shift
  printer.Summ1 = Currency(100000);
  if (printer.CloseCheck() != 0) throw Error(printer.ResultCodeDescription);

  // One receipt of `lines` lines; only its lines are timed.
  auto receipt = [&](int lines) {
    Seconds spent{};
    for (int i = 0; i < lines; ++i) {
      spent += TimeOf([&] {
        if (printer.Sale2() != 0) throw Error(printer.ResultCodeDescription);
      });
    }
    if (printer.CloseCheck() != 0) throw Error(printer.ResultCodeDescription);
    return spent / lines;
  };
  Seconds short_line = Seconds::max(), long_line = Seconds::max();
  for (int run = 0; run < 5; ++run) {
    short_line = std::min(short_line, receipt(10));
    long_line = std::min(long_line, receipt(1000));
  }
  return long_line / short_line;
}

TILLON_FIGURE("driver.receipt-line-1000-vs-10", AtMost(1.2), "times", LongAgainstShortReceiptLine);

}  // namespace
}  // namespace tillon::bench
