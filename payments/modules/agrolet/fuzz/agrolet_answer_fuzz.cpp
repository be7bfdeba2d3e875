// Any bytes as what the PIN pad sends back: read as one answer frame, and as the whole line of one
// exchange (over TCP or, by the first byte's low bit, the serial line's rules) that then falls
// silent. Nothing may crash, hang or read past what came.
#include <cstddef>
#include <cstdint>

#include "payments/modules/agrolet/link.h"
#include "platform/core/error.h"
#include "platform/io/stream.h"

namespace tillon::agrolet {
namespace {

// A line on which the terminal says exactly the input, a piece at a time, and then hangs up.
class ScriptedLine final : public Stream {
 public:
  explicit ScriptedLine(QByteArrayView input) : input_(input.toByteArray()) {}

  void Write(QByteArrayView, Deadline, std::stop_token) override {}
  QByteArray ReadSome(qsizetype max, Deadline, std::stop_token) override {
    if (position_ >= input_.size()) throw StreamClosedError(u"the terminal hung up");
    const QByteArray bytes = input_.mid(position_, std::min<qsizetype>(max, 7));
    position_ += bytes.size();
    return bytes;
  }
  void DiscardInput() override {}
  void Close() override {}

 private:
  QByteArray input_;
  qsizetype position_ = 0;
};

}  // namespace
}  // namespace tillon::agrolet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::agrolet;
  if (size == 0) return 0;
  const QByteArrayView input(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  (void)ParseAnswer(input);
  const QByteArray frame = BuildFrame({.operation = Operation::kPurchase,
                                       .check_number = 17,
                                       .kkm_number = 3,
                                       .terminal_id = "00000001",
                                       .amount = 12345});
  ScriptedLine line(input);
  try {
    (void)RunExchange(line, data[0] & 1, frame, {Milliseconds(50), Milliseconds(50)});
  } catch (const Error&) {
  }
  return 0;
}
