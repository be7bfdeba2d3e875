#include "devices/scanners/core/comm.h"

#include "devices/scanners/core/core_log.h"
#include "devices/scanners/core/vocabulary.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::scanners {
namespace {

constexpr int kRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                          19200, 38400, 56000, 57600, 115200, 128000, 256000};

constexpr uint32_t kBinary = 0x1, kOutxCts = 0x4, kOutxDsr = 0x8, kDtrEnable = 0x10, kDtrHandshake = 0x20,
                   kOutX = 0x100, kInX = 0x200, kRtsEnable = 0x1000, kRtsHandshake = 0x2000;

SerialSettings LineOf(const TComm& comm, uint32_t flags) {
  SerialSettings settings{.speed = kRates[static_cast<int>(comm.BaudRate)],
                          .data_bits = std::max(5, 4 + static_cast<int>(comm.Databits)),
                          .parity = static_cast<Parity>(comm.Parity),
                          // One and a half stop bits are what two give on a five-bit line.
                          .stop_bits = comm.Stopbits == TStopbits::sb10 ? StopBits::kOne : StopBits::kTwo};
  if (flags & kOutxCts) settings.flow_control = FlowControl::kHardware;
  if (flags & (kOutX | kInX)) settings.flow_control = FlowControl::kSoftware;
  return settings;
}

}  // namespace

uint32_t ControlFlags(TFlowControl flow, int dtr_enabled, int rts_enabled) {
  uint32_t flags = kBinary;
  switch (flow) {
    case TFlowControl::fcCTS: flags |= kOutxCts | kRtsHandshake; break;
    case TFlowControl::fcDTR: flags |= kOutxDsr | kDtrHandshake; break;
    case TFlowControl::fcSoftware: flags |= kOutX | kInX; break;
    case TFlowControl::fcNone:
    case TFlowControl::fcDefault: break;
  }
  flags |= kDtrEnable | kRtsEnable;
  if (dtr_enabled < 1) flags ^= kDtrEnable;
  if (rts_enabled < 1) flags ^= kRtsEnable;
  return flags;
}

TComm::~TComm() { Close(); }

void TComm::Open() {
  if (Enabled()) return;
  std::shared_ptr<SerialPort> port;
  try {
    const uint32_t flags = ControlFlags(FlowControl, DTREnabled, RTSEnabled);
    port = std::make_shared<SerialPort>(PortNumber, LineOf(*this, flags));
    port->SetDtr(flags & kDtrEnable);
    port->SetRts(flags & kRtsEnable);
  } catch (const std::exception&) {
    RaiseDriverError(kErrorPortUnavailable);
  }
  {
    const std::lock_guard guard(lock_);
    port_ = port;
  }
  events_ = std::jthread([this, port](std::stop_token stop) { Listen(stop); });
}

void TComm::Close() {
  if (events_.joinable()) {
    events_.request_stop();
    events_.join();
  }
  const std::lock_guard guard(lock_);
  if (port_) port_->Close();
  port_.reset();
}

bool TComm::Enabled() const {
  const std::lock_guard guard(lock_);
  return port_ != nullptr;
}

void TComm::ApplySettings() {
  const std::lock_guard guard(lock_);
  if (!port_) return;
  const uint32_t flags = ControlFlags(FlowControl, DTREnabled, RTSEnabled);
  port_->Configure(LineOf(*this, flags));
  port_->SetDtr(flags & kDtrEnable);
  port_->SetRts(flags & kRtsEnable);
}

int TComm::Write(QByteArrayView bytes) {
  const std::lock_guard guard(lock_);
  if (!port_) RaiseDriverError(kErrorNotEnabled);
  try {
    port_->Write(bytes, Deadline::After(Milliseconds(WriteTimeout)));
  } catch (const TimeoutError&) {
    throw EDriverError(kErrorUnknown, u"Таймаут записи данных в порт"_s);
  } catch (const StreamClosedError&) {
    throw EDriverError(kErrorUnknown, u"В порт записаны не все данные."_s);
  }
  return static_cast<int>(bytes.size());
}

void TComm::SetDTRState(bool on) {
  const std::lock_guard guard(lock_);
  if (port_) port_->SetDtr(on);
}

void TComm::SetRTSState(bool on) {
  const std::lock_guard guard(lock_);
  if (port_) port_->SetRts(on);
}

void TComm::SetBREAKState(bool on) {
  const std::lock_guard guard(lock_);
  if (!port_) return;
  port_->SetBreak(on);
  port_->Purge();
}

void TComm::SetXONState(bool on) {
  const std::lock_guard guard(lock_);
  if (port_) port_->SetXon(on);
}

ModemLines TComm::Lines() const {
  const std::lock_guard guard(lock_);
  return port_ ? port_->Lines() : ModemLines{};
}

int TComm::InQueCount() const {
  const std::lock_guard guard(lock_);
  return port_ ? port_->InputQueued() : -1;
}

int TComm::OutQueCount() const {
  const std::lock_guard guard(lock_);
  return port_ ? port_->OutputQueued() : -1;
}

void TComm::PurgeIn() {
  const std::lock_guard guard(lock_);
  if (port_) port_->PurgeInput();
}

void TComm::PurgeOut() {
  const std::lock_guard guard(lock_);
  if (port_) port_->PurgeOutput();
}

void TComm::Listen(std::stop_token stop) {
  const std::shared_ptr<SerialPort> port = [this] {
    const std::lock_guard guard(lock_);
    return port_;
  }();
  CoreLog(Format(u"CommEventThread.Start: (PortNum=%d)", PortNumber));
  while (!stop.stop_requested()) {
    QByteArray bytes;
    try {
      // The wait is not under the lock, so that writes pass while the line is silent; the stream
      // lets one thread read while another writes.
      bytes = port->ReadSome(4096, Deadline::Never(), stop);
    } catch (const std::exception& error) {
      // Unplugged: the port stays silent until it is reconnected.
      CoreLog(Format(u"CommEventThread.Execute Exception: (PortNum=%d)   %s ", PortNumber, ErrorText(error)));
      break;
    }
    if (!bytes.isEmpty() && OnRxChar) OnRxChar(bytes);
  }
  CoreLog(Format(u"CommEventThread.End: (PortNum=%d)", PortNumber));
}

}  // namespace tillon::scanners
