// Any bytes as a marking-code scanner's answers on its service channel, a virtual serial cable on
// COM9: each of the driver's three commands (device info, key, code status) is answered with the
// next piece of the input (a length byte, then that many bytes), and filler after it so that no
// read waits for bytes that never come. Nothing may crash or read past the answer; every failure is
// the scanner's error.
#include <cstddef>
#include <cstdint>
#include <thread>

#include "driver/link/mc_scanner.h"
#include "platform/io/pseudo_terminal.h"

namespace tillon::driver {
namespace {

void Answer(PseudoTerminal& terminal, QByteArrayView input, std::stop_token stop) {
  qsizetype at = 0;
  while (!stop.stop_requested()) {
    QByteArray request;
    try {
      request = terminal.ReadSome(256, Deadline::After(Milliseconds(10)), stop);
    } catch (const std::exception&) {
      continue;
    }
    if (request.isEmpty()) continue;
    const qsizetype length =
        at < input.size() ? std::min<qsizetype>(static_cast<uint8_t>(input[at]), input.size() - at - 1) : 0;
    const QByteArray answer = at < input.size() ? input.sliced(at + 1, length).toByteArray() : QByteArray();
    at += 1 + length;
    try {
      terminal.Write(answer + QByteArray(260, '\x02'));
    } catch (const std::exception&) {
    }
  }
}

}  // namespace
}  // namespace tillon::driver

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver;
  static PseudoTerminal& terminal = []() -> PseudoTerminal& {
    auto* made = new PseudoTerminal();  // kept for the whole run
    made->LinkAsCom(9);
    return *made;
  }();
  const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::jthread scanner([&](std::stop_token stop) { Answer(terminal, input, stop); });
  TVMCScanner device(9);
  for (int command = 0; command < 3; ++command) {
    try {
      if (command == 0) (void)device.GetDeviceInfo().DeviceName();
      if (command == 1) (void)device.ReadKey();
      if (command == 2) device.SendMCStatus(QByteArray::fromHex("01"));
    } catch (const EVMCScannerError&) {
    }
  }
  return 0;
}
