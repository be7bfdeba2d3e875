// Link protocol 2: each command and answer is one frame, 0x8F and then the stuffed bytes of a
// 16-bit length, a 16-bit frame number, the data and a CRC-16. The driver and the device keep a
// common frame number, which the driver learns by a synchronisation frame and checks in every
// answer; a repeated number makes the device answer again without running the command again.
#pragma once

#include <optional>

#include "driver/link/link_log.h"
#include "driver/link/printer_protocol.h"
#include "platform/core/text.h"

namespace tillon::driver {

// CRC-16 with polynomial 0x1021, initial value 0xFFFF, no reflection and no final XOR.
uint16_t LinkCrc16(QByteArrayView bytes);

class TPrinterProtocol2 final : public IPrinterProtocol {
 public:
  static constexpr uint8_t kStart = 0x8F, kEscape = 0x9F;

  // Starts unsynchronised. `params` must outlive the protocol.
  TPrinterProtocol2(SerialPortPtr port, TConnectionParams* params);

  // After a failed Send, the next command keeps its frame number only when it repeats the failed
  // data; any other resynchronises first, so that it cannot take the old answer. When an answer
  // carries another frame number and resynchronising shows that the device already took the
  // number just sent, the command has run: -1, never a second run under a new number.
  void Send(TCommandRec& command) override;
  QByteArray Encode(const QByteArray& data) override;
  void Sync() override;
  void Reset() override {}

  uint16_t FrameNumber() const { return static_cast<uint16_t>(FFrameNumber); }

 private:
  // The frame number that the device answered with.
  uint16_t SynchronizeFrames();
  void SendCommand(const QByteArray& data);
  uint16_t ReadAnswer();
  // One byte through the un-stuffing reader; nothing when none came or the escape was wrong.
  std::optional<uint8_t> ReadChar();
  std::optional<uint8_t> ReadEscChar();
  std::optional<uint8_t> ReadRawChar();
  QByteArray ReadRaw(uint32_t count);
  void StepFrameNumber() { FFrameNumber = (FFrameNumber + 1) & 0xFFFF; }

  SerialPortPtr FPort;
  TConnectionParams* FParams;
  LinkLogger FLogger{u"TPrinterProtocol2"_s};
  uint32_t FFrameNumber = 0;
  bool FSynchronized = false;
  QByteArray FOutput;
  QByteArray FRawInput;
  QByteArray FRawOutput;
  QByteArray FSent;  // the command data last sent: what an answer read replies to, for the log
  // The data of a Send that failed, until the next Send.
  std::optional<QByteArray> FFailedData;
  bool FLogRx = true;  // false while the data of an answer is read
};

}  // namespace tillon::driver
