// Any bytes as what the register sends back over link protocol 1 or 2, by the first byte's low bit.
// A command is sent the way the engine sends it, twice: nothing may crash, hang or read past a frame.
#include <cstddef>
#include <cstdint>

#include "driver/common/driver_error.h"
#include "driver/link/command_rec.h"
#include "driver/link/connection_params.h"
#include "driver/link/printer_protocol.h"
#include "driver/link/serial_port_interface.h"
#include "platform/core/clock.h"

namespace tillon::driver {
namespace {

// A line on which the register says exactly the input and then falls silent.
class ScriptedPort final : public ISerialPort {
 public:
  explicit ScriptedPort(QByteArray input) : input_(std::move(input)) {}

  void Open() override { opened_ = true; }
  void Close() override { opened_ = false; }
  void Purge() override {}
  void Write(const QByteArray&) override {
    if (!opened_) NoHardwareError();
  }
  void SetCmdTimeout(uint32_t) override {}
  bool GetOpened() override { return opened_; }
  QByteArray Read(uint32_t count) override { return ReadEx(count, 1); }
  QByteArray ReadEx(uint32_t count, int32_t) override {
    if (!opened_ || input_.size() - position_ < count) {
      position_ = input_.size();
      NoHardwareError();
    }
    const QByteArray bytes = input_.mid(position_, count);
    position_ += count;
    return bytes;
  }
  bool ReadChar(uint8_t& c) override {
    if (!opened_) NoHardwareError();
    if (position_ >= input_.size()) return false;
    c = static_cast<uint8_t>(input_[position_++]);
    return true;
  }
  bool ReadChar2(uint8_t&) override { return true; }

 private:
  QByteArray input_;
  qsizetype position_ = 0;
  bool opened_ = true;  // as the engine leaves it before a command
};

}  // namespace
}  // namespace tillon::driver

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver;
  if (size == 0) return 0;
  static ManualClock clock(DateTime::Make(2024, 3, 15, 10), ManualClock::Sleepers::kAllMoveTime);
  TConnectionParams params;
  params.Timeout = 100;
  params.ProtocolType = data[0] & 1;
  auto port = std::make_shared<ScriptedPort>(
      QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
  PrinterProtocolPtr protocol = ProtocolFactoryClassByType(params.ProtocolType)(port, &params);
  // The short status request, with the default password.
  TCommandRec command;
  command.Command = QByteArray("\x10\x1E\x00\x00\x00", 5);
  command.Code = 0x10;
  command.Timeout = 1000;
  for (int i = 0; i < 2; ++i) {
    try {
      protocol->Send(command);
    } catch (const Error&) {
    }
  }
  return 0;
}
