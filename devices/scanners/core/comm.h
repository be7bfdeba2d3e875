// The serial port of the serial device kinds and of device search: line settings by the driver's
// codes, writes under one lock with a time-out, and one event thread per open port that hands
// every batch of received bytes to OnRxChar.
#pragma once

#include <QByteArray>
#include <functional>
#include <memory>
#include <mutex>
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

// The flags word of the line's control block as the settings make it: binary mode, the
// handshakes of the flow control, and the DTR and RTS lines on unless their setting is below 1.
uint32_t ControlFlags(TFlowControl flow, int dtr_enabled, int rts_enabled);

class TComm {
 public:
  TComm() = default;
  ~TComm();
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

  // Runs on the port's event thread with every batch of received bytes.
  std::function<void(const QByteArray&)> OnRxChar;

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
  // Only when open.
  void PurgeIn();
  void PurgeOut();

 private:
  void Listen(std::stop_token stop);
  ModemLines Lines() const;

  mutable std::mutex lock_;  // around reads, writes and the port's life
  std::shared_ptr<SerialPort> port_;
  std::jthread events_;
};

}  // namespace tillon::scanners
