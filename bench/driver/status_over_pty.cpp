// A status command through the engine, log off and on, against the same bytes exchanged by a bare loop with
// the same register on the same pseudo terminal. What the engine adds over the wire's own cost
// (its lock, the command record, the protocol's purges and single-byte reads, the answer's decoding)
// must stay a fraction of it. Each exchange is weighed alone (StepTimeRatio): a command's log lines
// are written by the time it returns, so no cost of the log falls between the steps.
#include "bench/figure.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/io/process.h"
#include "platform/io/serial_port.h"

namespace tillon::bench {
namespace {

constexpr int kComNumber = 5;
constexpr int kExchanges = 200;
constexpr char kEnq = 0x05, kAck = 0x06;

QByteArray Frame(const QByteArray& data) {
  uint8_t check = static_cast<uint8_t>(data.size());
  for (const char byte : data) check ^= static_cast<uint8_t>(byte);
  return QByteArray(1, 0x02) + static_cast<char>(data.size()) + data + static_cast<char>(check);
}

// With the log on, every exchange also writes its lines, its frames masked.
double StatusAgainstBareLoop(bool log_on) {
  ChildProcess stand(BuildPath(u"bin/register-stand"_s),
                     {u"--pty"_s, u"COM"_s + QString::number(kComNumber)});
  const std::optional<QByteArray> ready = stand.ReadLine(Deadline::After(10s));
  if (!ready || !ready->startsWith("serving")) throw Error(u"the register stand did not start"_s);

  driver::TFiscalPrinter printer;
  printer.SetComLogFile(TestPath(u"Fiskora.log"_s));
  printer.SetLogOn(log_on);
  printer.ConnectionParams().ComNumber = kComNumber;
  if (printer.Connect() != 0) throw Error(printer.ResultCodeDescription);
  printer.ClosePort();

  const QByteArray command = Frame(QByteArray::fromHex("101e000000"));
  const auto engine = [&](const StepTimer& time) {
    for (int i = 0; i < kExchanges; ++i) {
      time([&] {
        if (printer.GetShortECRStatus() != 0) throw Error(printer.ResultCodeDescription);
      });
    }
    printer.ClosePort();
  };
  const auto bare = [&](const StepTimer& time) {
    SerialPort port(kComNumber);
    for (int i = 0; i < kExchanges; ++i) {
      time([&] {
        const Deadline deadline = Deadline::After(2s);
        port.Write(QByteArray(1, kEnq), deadline);
        port.ReadExactly(1, deadline);  // NAK: the register is idle
        port.Write(command, deadline);
        const QByteArray head = port.ReadExactly(3, deadline);  // ACK, STX, length
        port.ReadExactly(static_cast<uint8_t>(head[2]) + 1, deadline);
        port.Write(QByteArray(1, kAck), deadline);
      });
    }
  };
  const double ratio = StepTimeRatio(engine, bare);
  printer.SetLogOn(false);
  return ratio;
}

TILLON_FIGURE("driver.engine-status-over-pty", AtMost(1.5), "times",
              [] { return StatusAgainstBareLoop(false); });
TILLON_FIGURE("driver.engine-status-over-pty-logged", AtMost(3), "times",
              [] { return StatusAgainstBareLoop(true); });

}  // namespace
}  // namespace tillon::bench
