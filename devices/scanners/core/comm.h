// The serial port of the serial device kinds and of device search: line settings by the driver's
// codes, writes under one lock with a time-out, and one event thread per open port that raises the
// port's events: received bytes, the event character, line errors and breaks, modem line changes
// and the output gone.
#pragma once

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/io/serial_port.h"

namespace tillon::scanners {

enum class TBaudrate {
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
enum class TParity { paNone, paOdd, paEven, paMark, paSpace };
enum class TStopbits { sb10, sb15, sb20 };
enum class TDatabits { da4, da5, da6, da7, da8 };
enum class TFlowControl { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };
enum class TCommEventType { evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty };

class TCommEventTypes {
 public:
  TCommEventTypes(std::initializer_list<TCommEventType> types) {
    for (const TCommEventType type : types) bits_ |= 1u << static_cast<unsigned>(type);
  }
  static TCommEventTypes All() {
    using enum TCommEventType;
    return {evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty};
  }
  bool Contains(TCommEventType type) const { return (bits_ >> static_cast<unsigned>(type)) & 1u; }

 private:
  uint32_t bits_ = 0;
};

// The bits of an event mask, as the port's log numbers them.
inline constexpr uint32_t kEvRxChar = 0x1, kEvRxFlag = 0x2, kEvTxEmpty = 0x4, kEvCts = 0x8, kEvDsr = 0x10,
                          kEvRlsd = 0x20, kEvBreak = 0x40, kEvErr = 0x80, kEvRing = 0x100;
uint32_t EventMask(const TCommEventTypes& types);

// The event character: its arrival raises OnRxFlag. The line's XON and XOFF are the standard ones.
struct TCommEventChars {
  char EvtChar = 0;
};

// The flags word of the line's control block as the settings make it: binary mode, the
// handshakes of the flow control, and the DTR and RTS lines on unless their setting is below 1.
uint32_t ControlFlags(TFlowControl flow, int dtr_enabled, int rts_enabled);

class TComm {
 public:
  TComm() = default;
  virtual ~TComm();
  TComm(const TComm&) = delete;
  TComm& operator=(const TComm&) = delete;

  int PortNumber = 1;
  int ReadTimeout = 1000, WriteTimeout = 1000;  // ms
  TBaudrate BaudRate = TBaudrate::br9600;
  TParity Parity = TParity::paNone;
  TStopbits Stopbits = TStopbits::sb10;
  TDatabits Databits = TDatabits::da8;
  TFlowControl FlowControl = TFlowControl::fcNone;
  int RTSEnabled = 0, DTREnabled = 0;
  // Both read at the next Open.
  TCommEventTypes MonitorEvents = TCommEventTypes::All();
  TCommEventChars EventChars;

  // Raised on the port's event thread, in this order when one look finds several, each only when
  // its event is monitored. OnRxChar has the batch of received bytes (its count is the bytes that
  // were waiting), OnError the error bits of the line errors and breaks since the last event raised.
  std::function<void()> OnBreak, OnCts, OnDsr;
  std::function<void(int errors)> OnError;
  std::function<void()> OnRing, OnRlsd;
  std::function<void(const QByteArray&)> OnRxChar;
  std::function<void()> OnRxFlag, OnTxEmpty;

  // Nothing when open. A port that cannot be had raises -3 "Порт недоступен" and stays closed.
  void Open();
  // Waits for the event thread to end first.
  void Close();
  bool Enabled() const;

  // Applies the line settings to an open port.
  void ApplySettings();

  // All of the bytes, or -199 "Таймаут записи данных в порт".
  int Write(QByteArrayView bytes);
  // The port is opened with no input waiting; what arrives later goes to OnRxChar, the one reader.
  void SetDTRState(bool on);
  void SetRTSState(bool on);
  // Purges input and output as well.
  void SetBREAKState(bool on);
  void SetXONState(bool on);

  // The modem status lines; false when closed or when the port has no such line.
  bool CTS() const { return Lines().cts; }
  bool DSR() const { return Lines().dsr; }
  bool RING() const { return Lines().ring; }
  bool RLSD() const { return Lines().rlsd; }
  // Bytes in the system's input and output queues; -1 when closed. The event thread takes what
  // arrives at once, so the input queue is seldom long.
  int InQueCount() const;
  int OutQueCount() const;
  // Only when open. PurgeIn drops what the system holds of the input; bytes that the event thread
  // has already taken still reach OnRxChar.
  void PurgeIn();
  void PurgeOut();

 protected:
  // The system's counts of the port's line, on the event thread; none for a device that keeps
  // none, as a pseudo terminal, which then raises no line or modem events. A class that replaces
  // it closes the port in its own destructor.
  virtual std::optional<LineEventCounts> LineCounts(SerialPort& port);

 private:
  void Listen(std::stop_token stop, int port_number, uint32_t monitored, char event_char,
              uint64_t writes_seen);
  class WaitShown;
  // What the event thread keeps from one look at the line to the next.
  struct LineLooks {
    int port_number = 0;
    std::optional<LineEventCounts> last;  // none while the counts are not looked at
    uint32_t errors = 0;                  // the error bits since the last dispatch
    bool watches_output = false;
    uint64_t writes_seen = 0;  // the writes whose output is known gone
  };
  // The counted events since the last look, and the output gone when `sending` the writes up to
  // `writes`. A look that the system refuses is logged and not made again; a port gone raises.
  uint32_t Look(SerialPort& port, LineLooks& looks, bool sending, uint64_t writes);
  // Waits up to `until` for input, taking it when `reads`; `wake`, which a write stops, ends the
  // wait early.
  QByteArray AwaitPass(SerialPort& port, bool reads, Deadline until, std::stop_token stop,
                       std::stop_source& wake);
  void Dispatch(uint32_t mask, uint32_t errors, const QByteArray& bytes);
  ModemLines Lines() const;
  void SetLook();

  mutable std::mutex lock_;  // around reads, writes and the port's life
  std::shared_ptr<SerialPort> port_;
  std::jthread events_;
  // How long the event thread waits between looks at the counts and the output queue.
  std::atomic<int> look_ms_ = 100;
  std::atomic<uint64_t> writes_ = 0;  // the writes done, for the output-empty event
  std::mutex wake_mutex_;
  std::stop_source* wake_ = nullptr;  // the event thread's wait of the moment, under wake_mutex_
};

}  // namespace tillon::scanners
