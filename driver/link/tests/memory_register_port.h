// A pipe to the register stand that lives in memory, on a ManualClock: what the driver writes
// reaches the register at once, its answers arrive when their delay has passed, and a read that
// finds nothing moves the clock by its whole time-out. So time-outs are tested without waiting.
#pragma once

#include <deque>

#include "driver/common/driver_error.h"
#include "driver/link/serial_port_interface.h"
#include "platform/core/clock.h"
#include "stands/register/register_wire.h"

namespace tillon::driver {

class MemoryRegisterPort final : public ISerialPort {
 public:
  MemoryRegisterPort(ManualClock& clock, stand::LinkProtocol protocol,
                     stand::ModelFamily family = stand::ModelFamily::kClassic)
      : clock_(clock), device(family), wire(device, protocol, [this](const QByteArray& bytes, int delay_ms) {
          if (mute) return;
          for (char byte : bytes) incoming_.push_back({Ticks() + Milliseconds(delay_ms), byte});
        }) {}

  void Open() override {
    if (!opened_) ++opens;
    opened_ = true;
  }
  void Close() override { opened_ = false; }
  void Purge() override {
    while (!incoming_.empty() && incoming_.front().ready <= Ticks()) incoming_.pop_front();
  }
  void Write(const QByteArray& data) override {
    if (!opened_) NoHardwareError();
    written += data;
    wire.Receive(data);
    if (wire.HangUpWanted()) {
      wire.ClearHangUp();
      opened_ = false;
    }
  }
  void SetCmdTimeout(uint32_t value) override { timeout_ = Milliseconds(value); }
  bool GetOpened() override { return opened_; }
  QByteArray Read(uint32_t count) override { return ReadWithin(count, timeout_); }
  QByteArray ReadEx(uint32_t count, int32_t timeout) override {
    if (count == 0) return {};
    if (timeout <= 0) NoHardwareError();
    return ReadWithin(count, Milliseconds(timeout));
  }
  bool ReadChar(uint8_t& c) override {
    if (!opened_) NoHardwareError();
    const auto byte = Next(Ticks() + timeout_);
    if (byte) c = static_cast<uint8_t>(*byte);
    return byte.has_value();
  }
  bool ReadChar2(uint8_t&) override { return true; }

  // Bytes that arrive `delay` from now as though the register had sent them: an answer that the
  // stand does not give, with `mute` set.
  void Inject(const QByteArray& bytes, Milliseconds delay) {
    for (char byte : bytes) incoming_.push_back({Ticks() + delay, byte});
  }

  ManualClock& clock_;
  stand::FiscalRegister device;
  stand::RegisterWire wire;
  QByteArray written;  // everything the driver wrote
  bool mute = false;   // the register sends nothing at all
  int opens = 0;

 private:
  struct Arrival {
    Milliseconds ready;
    char byte;
  };

  QByteArray ReadWithin(uint32_t count, Milliseconds timeout) {
    if (!opened_) NoHardwareError();
    const Milliseconds end = Ticks() + timeout;
    QByteArray bytes;
    while (static_cast<uint32_t>(bytes.size()) < count) {
      const auto byte = Next(end);
      if (!byte) NoHardwareError();
      bytes += *byte;
    }
    return bytes;
  }

  // The next byte that arrives by `end`; otherwise the clock moves to `end` and the line is quiet.
  std::optional<char> Next(Milliseconds end) {
    if (!incoming_.empty() && incoming_.front().ready <= end) {
      if (incoming_.front().ready > Ticks()) clock_.Advance(incoming_.front().ready - Ticks());
      const char byte = incoming_.front().byte;
      incoming_.pop_front();
      return byte;
    }
    if (end > Ticks()) clock_.Advance(end - Ticks());
    wire.LineIdle();
    return std::nullopt;
  }

  std::deque<Arrival> incoming_;
  Milliseconds timeout_{0};
  bool opened_ = true;
};

}  // namespace tillon::driver
