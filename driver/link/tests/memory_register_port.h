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
          if (mute || !opened_) return;  // what comes while the port is closed is lost
          const QByteArray sent = to_host ? to_host(bytes) : bytes;
          for (char byte : sent) incoming_.push_back({Ticks() + Milliseconds(delay_ms), byte});
          for (char byte : late) incoming_.push_back({Ticks() + Milliseconds(delay_ms) + late_by, byte});
          late.clear();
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
    wire.Receive(to_register ? to_register(data) : data);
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

  // The line is cut: what is on its way is lost, and the port reads and writes nothing until it is
  // opened again, which the register takes as a new connection.
  void Cut() {
    incoming_.clear();
    opened_ = false;
    wire.NewConnection();
  }

  ManualClock& clock_;
  stand::FiscalRegister device;
  // What the line does to the bytes on their way, each way; nothing when empty. What `to_host`
  // puts into `late` follows what it returns, `late_by` later.
  std::function<QByteArray(const QByteArray&)> to_register, to_host;
  QByteArray late;
  Milliseconds late_by{0};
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
