/*
 * Wakes a terminal with a fixed dialogue of control bytes and reads its system record to build a
 * text with type name, version and ID. Identify leads the dialogue and stops at the first wrong or
 * missing answer with `found` still false. Probe does the port access and turns port errors and
 * time-outs into plain return values, so a failed step is just a result to test.
 */
#include "devices/terminals/identify.h"

#include "devices/terminals/terminal_link.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"

namespace tillon::terminals {
namespace {

constexpr char kBel = 0x07;

// Holds a reference to the port, which must outlive it; each read or write gets a fresh deadline.
class Probe {
 public:
  Probe(Stream& port, const ProbeOptions& options)
      : port_(port), input_(options.input_timeout), output_(options.output_timeout) {}

  bool Send(QByteArrayView bytes) {
    try {
      port_.Write(bytes, Deadline::After(output_));
      return true;
    } catch (const Error&) {
      return false;
    }
  }
  // Silence and a port error look the same to the caller, while a received 00h is still a value.
  std::optional<uint8_t> Read() {
    try {
      const QByteArray byte = port_.ReadSome(1, Deadline::After(input_));
      if (byte.isEmpty()) return std::nullopt;
      return static_cast<uint8_t>(byte[0]);
    } catch (const Error&) {
      return std::nullopt;
    }
  }
  // Up to 15 single reads; the first byte that comes counts, none at all reads as 00h.
  uint8_t ReadRetry() {
    // On a silent line this can take 15 time-outs, or 12 seconds once Slow has set 800 ms.
    for (int i = 0; i < 15; ++i) {
      if (const auto byte = Read()) return *byte;
    }
    return 0;
  }
  void Slow() {
    input_ = std::chrono::milliseconds(800);
    output_ = std::chrono::milliseconds(1500);
  }
  // `count` bytes, FFh dropped; nothing when one is lost.
  std::optional<QByteArray> Field(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
      const auto byte = Read();
      if (!byte) return std::nullopt;
      // Dropped bytes still count towards `count`, so the text may be shorter or empty.
      if (*byte != 0xff) text += static_cast<char>(*byte);
    }
    return text;
  }

 private:
  Stream& port_;
  std::chrono::milliseconds input_, output_;
};

}  // namespace

ProbeResult Identify(Stream& port, const ProbeOptions& options) {
  ProbeResult result;
  Probe probe(port, options);
  const bool searching = options.searching;
  const auto expect = [&](char byte, bool retry) {
    const std::optional<uint8_t> got = retry ? std::optional<uint8_t>(probe.ReadRetry()) : probe.Read();
    return got == static_cast<uint8_t>(byte);
  };
  if (!probe.Send(QByteArray(1, kEnq))) {
    // Only the search is told that the port failed; other callers just see `found` false.
    result.port_failed = searching;
    return result;
  }
  const auto first = probe.Read();
  if (searching && first) probe.Slow();
  if (first != static_cast<uint8_t>(kAck)) return result;
  if (!probe.Send("U") || !expect(kBel, false)) return result;
  if (!probe.Send("T") || !expect(kAck, searching)) return result;
  if (!probe.Send(QByteArray(1, kEnq)) || !expect(kAck, searching)) return result;
  if (!probe.Send(QByteArray(1, kStx) + "RX" + kEtx) || !expect(kAck, searching)) return result;
  if (!expect(kStx, searching)) return result;
  const bool skip_lenient = searching || options.lenient_skip;
  for (int i = 0; i < 200; ++i) {
    // A lost byte still uses up one of the 200 turns, so with lenient skipping a silent line costs
    // 200 time-outs, 16 seconds at 80 ms.
    if (!probe.Read() && !skip_lenient) return result;
  }
  const auto name = probe.Field(8);
  const auto version = probe.Field(8);
  auto id = probe.Field(8);
  if (!name || !version || !id) return result;
  for (int i = 0; i < 28; ++i) probe.Read();
  const bool ended = searching ? probe.ReadRetry() == kEtx : probe.Read() == static_cast<uint8_t>(kEtx);
  // Sent before `ended` is tested, so the terminal gets ACK and ESC even when ETX did not come.
  probe.Send(QByteArray(1, kAck) + kEsc);
  if (!ended) return result;
  if (id->isEmpty()) id = searching ? " _ " : " _";
  result.found = true;
  result.text = u' ' + FromAnsi(FixTypeName(*name)) +
                QString::fromUtf16(searching ? u"   версия " : u"  версия ") + FromAnsi(*version) +
                QStringLiteral(" ID:") + FromAnsi(*id);
  return result;
}

}  // namespace tillon::terminals
