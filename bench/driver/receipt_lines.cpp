// The cost of one receipt line must not grow with the receipt: a line of a receipt of 1,000 lines
// against a line of a receipt of 10, both rung up by the engine on the register stand over a pseudo
// terminal, the receipt opened before the clock starts and closed after it stops. The short receipts
// and the long ones take turns, so that a busy spell falls on both.
#include <algorithm>
#include <array>
#include <iterator>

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

  // One receipt of `lines` lines, each line timed alone.
  auto receipt = [&](int lines) {
    std::vector<Seconds> times;
    for (int i = 0; i < lines; ++i) {
      times.push_back(TimeOf([&] {
        if (printer.Sale2() != 0) throw Error(printer.ResultCodeDescription);
      }));
    }
    if (printer.CloseCheck() != 0) throw Error(printer.ResultCodeDescription);
    return times;
  };
  // A line is a round trip to another process, so its cost is weighed by LowQuantile; taken over each
  // tenth of the long receipt apart, it still shows a line that grows more costly as the receipt grows.
  std::vector<Seconds> short_lines;
  std::array<std::vector<Seconds>, 10> long_tenths;
  for (int run = 0; run < 5; ++run) {
    for (int i = 0; i < 10; ++i) std::ranges::copy(receipt(10), std::back_inserter(short_lines));
    const std::vector<Seconds> lines = receipt(1000);
    for (size_t i = 0; i < lines.size(); ++i) long_tenths[i / 100].push_back(lines[i]);
  }
  Seconds long_line{};
  for (const std::vector<Seconds>& tenth : long_tenths) long_line += LowQuantile(tenth) / long_tenths.size();
  return long_line / LowQuantile(short_lines);
}

TILLON_FIGURE("driver.receipt-line-1000-vs-10", AtMost(1.2), "times", LongAgainstShortReceiptLine);

}  // namespace
}  // namespace tillon::bench
