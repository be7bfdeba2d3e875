#include "devices/scanners/core/comm.h"

#include <QScopeGuard>
#include <limits>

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

// A UART's receive buffer holds 16 characters: looking as often as the line fills it shows a line
// error with the bytes that it spoilt. Never more often than every 10 ms, never less than every 100.
int LookMilliseconds(const SerialSettings& line) {
  const int bits = 1 + line.data_bits + (line.parity == Parity::kNone ? 0 : 1) +
                   (line.stop_bits == StopBits::kOne ? 1 : 2);
  return std::clamp(16 * bits * 1000 / line.speed, 10, 100);
}

// The events that the line's counts show grown or changed since the last look.
uint32_t CountedEvents(const LineEventCounts& last, const LineEventCounts& now, uint32_t errors) {
  uint32_t mask = 0;
  if (errors & kCommErrorBreak) mask |= kEvBreak;
  if (errors & ~kCommErrorBreak) mask |= kEvErr;
  if (now.cts != last.cts) mask |= kEvCts;
  if (now.dsr != last.dsr) mask |= kEvDsr;
  if (now.ring != last.ring) mask |= kEvRing;
  if (now.rlsd != last.rlsd) mask |= kEvRlsd;
  return mask;
}

}  // namespace

uint32_t EventMask(const TCommEventTypes& types) {
  using enum TCommEventType;
  constexpr std::pair<TCommEventType, uint32_t> kBits[] = {
      {evBreak, kEvBreak},   {evCts, kEvCts},       {evDsr, kEvDsr},
      {evError, kEvErr},     {evRing, kEvRing},     {evRlsd, kEvRlsd},
      {evRxChar, kEvRxChar}, {evRxFlag, kEvRxFlag}, {evTxEmpty, kEvTxEmpty}};
  uint32_t mask = 0;
  for (const auto& [type, bit] : kBits) {
    if (types.Contains(type)) mask |= bit;
  }
  return mask;
}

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
    SetLook();
  }
  // The writes are counted from here, so that one made before the thread has started still
  // raises the output gone.
  events_ = std::jthread([this, port_number = PortNumber, monitored = EventMask(MonitorEvents),
                          event_char = EventChars.EvtChar, writes = writes_.load()](std::stop_token stop) {
    Listen(stop, port_number, monitored, event_char, writes);
  });
}

void TComm::SetLook() {
  look_ms_ = LookMilliseconds(LineOf(*this, ControlFlags(FlowControl, DTREnabled, RTSEnabled)));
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
  SetLook();
}

int TComm::Write(QByteArrayView bytes) {
  const std::lock_guard guard(lock_);
  if (!port_) RaiseDriverError(kErrorNotEnabled);
  // Also when the write fails: what it did hand over goes out all the same, and its going raises
  // the output gone.
  const auto noted = qScopeGuard([this] {
    ++writes_;
    const std::lock_guard wake(wake_mutex_);
    if (wake_) wake_->request_stop();
  });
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
  port_->PurgeOutput();
  port_->PurgeSystemInput();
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
  if (port_) port_->PurgeSystemInput();
}

void TComm::PurgeOut() {
  const std::lock_guard guard(lock_);
  if (port_) port_->PurgeOutput();
}

// Where a write finds the event thread's wait, for as long as it lasts.
class TComm::WaitShown {
 public:
  WaitShown(TComm& comm, std::stop_source& wake) : comm_(comm) {
    const std::lock_guard guard(comm_.wake_mutex_);
    comm_.wake_ = &wake;
  }
  ~WaitShown() {
    const std::lock_guard guard(comm_.wake_mutex_);
    comm_.wake_ = nullptr;
  }
  WaitShown(const WaitShown&) = delete;
  WaitShown& operator=(const WaitShown&) = delete;

 private:
  TComm& comm_;
};

std::optional<LineEventCounts> TComm::LineCounts(SerialPort& port) { return port.LineEvents(); }

namespace {

// A look that the system refuses is logged, and the port goes on without it: its input is still
// read.
void LogRefusedLook(int port_number, const SystemError& error) {
  CoreLog(Format(u"CommEventThread.Execute LastWaitResult %d : (PortNum=%d) ", error.Code(), port_number));
}

}  // namespace

// Each pass waits for input, or for the next look while the line's events are watched or a write
// is on its way out, then raises what it found. The counts only grow, so a look misses nothing that
// came between two. They are looked at with every pass, watched or not, so that the errors of the
// events not watched wait for the next one that is, as the system's error state keeps them.
void TComm::Listen(std::stop_token stop, int port_number, uint32_t monitored, char event_char,
                   uint64_t writes_seen) {
  const std::shared_ptr<SerialPort> port = [this] {
    const std::lock_guard guard(lock_);
    return port_;
  }();
  const bool reads = (monitored & (kEvRxChar | kEvRxFlag)) != 0;
  const bool counted = (monitored & (kEvBreak | kEvErr | kEvCts | kEvDsr | kEvRing | kEvRlsd)) != 0;
  CoreLog(Format(u"CommEventThread.Start: (PortNum=%d)", port_number));
  try {
    LineLooks looks{.port_number = port_number,
                    .watches_output = (monitored & kEvTxEmpty) != 0,
                    .writes_seen = writes_seen};
    try {
      looks.last = LineCounts(*port);
    } catch (const SystemError& error) {
      LogRefusedLook(port_number, error);
    }
    while (!stop.stop_requested()) {
      std::stop_source wake;
      const WaitShown shown(*this, wake);
      // Read once the wait is shown, so that a write from now on ends it.
      const uint64_t writes = writes_;
      const bool sending = looks.watches_output && writes != looks.writes_seen;
      const Deadline until =
          (counted && looks.last) || sending ? Deadline::After(Milliseconds(look_ms_)) : Deadline::Never();
      const QByteArray bytes = AwaitPass(*port, reads, until, stop, wake);
      uint32_t mask = 0;
      if (!bytes.isEmpty()) {
        mask |= kEvRxChar;
        if (bytes.contains(event_char)) mask |= kEvRxFlag;
      }
      // A port that goes away during the looks still raises the bytes read before them.
      std::exception_ptr gone;
      try {
        mask |= Look(*port, looks, sending, writes);
      } catch (const std::exception&) {
        gone = std::current_exception();
      }
      if ((mask & monitored) != 0 && !stop.stop_requested()) {
        Dispatch(mask & monitored, std::exchange(looks.errors, 0), bytes);
      }
      if (gone) std::rethrow_exception(gone);
    }
    // What the line still holds either way is no one's now.
    const std::lock_guard guard(lock_);
    port->Purge();
  } catch (const SystemError& error) {
    // A wait for input that the system refused.
    LogRefusedLook(port_number, error);
  } catch (const std::exception& error) {
    // Unplugged: the port stays silent until it is reconnected.
    CoreLog(Format(u"CommEventThread.Execute Exception: (PortNum=%d)   %s ", port_number, ErrorText(error)));
  }
  CoreLog(Format(u"CommEventThread.End: (PortNum=%d)", port_number));
}

uint32_t TComm::Look(SerialPort& port, LineLooks& looks, bool sending, uint64_t writes) {
  uint32_t mask = 0;
  if (looks.last) {
    try {
      if (const std::optional<LineEventCounts> now = LineCounts(port)) {
        const uint32_t grown = LineErrorBits(looks.last->errors, now->errors);
        looks.errors |= grown;
        mask |= CountedEvents(*looks.last, *now, grown);
        looks.last = now;
      }
    } catch (const SystemError& error) {
      LogRefusedLook(looks.port_number, error);
      looks.last.reset();
    }
  }
  if (sending) {
    try {
      if (port.OutputQueued() == 0) {
        looks.writes_seen = writes;
        mask |= kEvTxEmpty;
      }
    } catch (const SystemError& error) {
      LogRefusedLook(looks.port_number, error);
      looks.watches_output = false;
    }
  }
  return mask;
}

QByteArray TComm::AwaitPass(SerialPort& port, bool reads, Deadline until, std::stop_token stop,
                            std::stop_source& wake) {
  const std::stop_callback relay(stop, [&wake] { wake.request_stop(); });
  // The wait is not under the lock, so that writes pass while the line is silent; the stream lets
  // one thread read while another writes.
  // All that the stream holds, so that none of it stays behind for a purge to miss.
  if (reads) return port.ReadSome(std::numeric_limits<qsizetype>::max(), until, wake.get_token());
  std::mutex mutex;
  std::condition_variable_any quiet;
  std::unique_lock hold(mutex);
  if (until.IsNever()) {
    quiet.wait(hold, wake.get_token(), [] { return false; });
  } else {
    quiet.wait_for(hold, wake.get_token(), until.Remaining(), [] { return false; });
  }
  return {};
}

void TComm::Dispatch(uint32_t mask, uint32_t errors, const QByteArray& bytes) {
  if (errors != 0) CoreLog(Format(u"DoOnSignal ErrorMask:  %d %x ", mask, errors));
  const auto raise = [mask](uint32_t bit, const std::function<void()>& handler) {
    if ((mask & bit) && handler) handler();
  };
  raise(kEvBreak, OnBreak);
  raise(kEvCts, OnCts);
  raise(kEvDsr, OnDsr);
  if ((mask & kEvErr) && OnError) OnError(static_cast<int>(errors));
  raise(kEvRing, OnRing);
  raise(kEvRlsd, OnRlsd);
  if ((mask & kEvRxChar) && !bytes.isEmpty() && OnRxChar) OnRxChar(bytes);
  raise(kEvRxFlag, OnRxFlag);
  raise(kEvTxEmpty, OnTxEmpty);
}

}  // namespace tillon::scanners
