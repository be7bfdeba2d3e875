// Any bytes as the commutator's answers, over a virtual cable on COM1: each frame the driver sends
// gets the next answer, its length (0 to 3) in the low bits of its first byte, and once they are
// spent the commutator stays silent. The driver polls two channels and toggles, switches on and
// off; no answer makes it read past it, hang or outlive StopKE1 with a thread.
#include <cstddef>
#include <cstdint>
#include <thread>

#include "devices/small/ports/commutator.h"
#include "platform/io/pseudo_terminal.h"

namespace {

using namespace tillon;
using namespace std::chrono_literals;

// Frames are four bytes, or five for a switching command.
void Answer(PseudoTerminal& cable, const QByteArray& answers, std::stop_token stop) {
  QByteArray pending;
  qsizetype at = 0;
  while (!stop.stop_requested()) {
    try {
      pending += cable.ReadSome(64, Deadline::After(20ms), stop);
    } catch (const Error&) {
      return;
    }
    while (pending.size() >= 4) {
      const int size = pending[1] == '\x0d' ? 5 : 4;
      if (pending.size() < size) break;
      pending.remove(0, size);
      if (at >= answers.size()) continue;
      const qsizetype length = answers[at] & 3;
      cable.Write(answers.mid(at + 1, length));
      at += 1 + length;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::portavo;
  static PseudoTerminal* const cable = [] {
    auto* made = new PseudoTerminal;
    made->LinkAsCom(1);
    return made;
  }();
  cable->DiscardInput();
  const QByteArray answers(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::jthread commutator([&](std::stop_token stop) { Answer(*cable, answers, stop); });
  InitKE1(1, 2, (size > 0 && (data[0] & 0x80)) ? 1 : 0, nullptr);
  SetKE1ShannelState(1, 255);
  SetKE1ShannelState(2, 1);
  SetKE1ShannelState(2, 0);
  StopKE1();  // joins the poll and the commands
  return 0;
}
