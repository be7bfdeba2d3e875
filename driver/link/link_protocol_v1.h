// Link protocol 1: the driver makes sure with ENQ that the device is idle, sends the command in an
// STX frame with a one-byte length and an XOR check byte, waits for ACK, then reads the answer frame
// and acknowledges it. Over TCP the device may be switched to plain transfer: length and data only,
// with no ENQ, check byte or acknowledgement.
#pragma once

#include "driver/link/link_log.h"
#include "driver/link/printer_protocol.h"
#include "platform/core/text.h"

namespace tillon::driver {

class TPrinterProtocol final : public IPrinterProtocol {
 public:
  static constexpr uint8_t ENQ = 0x05, ACK = 0x06, NAK = 0x15, STX = 0x02;

  // Clears `ENQSent`. `params` must outlive the protocol.
  TPrinterProtocol(SerialPortPtr port, TConnectionParams* params);

  // Refuses data over 255 bytes before anything is sent. A NAK to the frame is followed by ENQ, and
  // the frame goes again only when the device answers that with NAK (it did not take it), so an
  // ACK damaged on the line never runs a command twice. An ACK lost or damaged into another byte
  // is followed by ENQ too, and an answer that the device holds is taken; with `DoNotSendENQ`,
  // where the device may still hold the previous answer, one equal to that gives -1. An answer
  // with a wrong check byte is asked for again and never returned; one that does not come after
  // the second read gives -1.
  void Send(TCommandRec& command) override;
  QByteArray Encode(const QByteArray& data) override;
  void Sync() override {}
  // Leaves plain transfer without telling the device.
  void Reset() override { FPlainTransferMode = false; }

  bool PlainTransferMode() const { return FPlainTransferMode; }

 private:
  // What followed a sent frame.
  enum class FrameFate { kAcknowledged, kAnswerPending, kPlain };

  void SwitchToPlainTransfer();
  FrameFate SendCommand(const QByteArray& frame, const QByteArray& data);
  FrameFate AskAfterNak();
  // Over TCP, bytes other than ACK, NAK and ENQ are skipped; after a frame an STX stops it too.
  bool ReadAckChar(uint8_t& c, bool after_frame = false);
  // The ENQ exchange. Before a command it drops stale answers until the device is idle; after one
  // it takes the answer that the device holds.
  void ReadAnswer(bool before_command);
  // Whether an answer came; `damaged` when its check byte was wrong (it was refused with NAK). What
  // came of the frame is logged as one line, its secrets masked.
  bool ReadAnswerData(bool& damaged);
  // The data block of an answer, read with one deadline.
  QByteArray Read(uint32_t count, int32_t timeout);
  bool ReadChar(uint8_t& c);
  void Write(const QByteArray& bytes, const QByteArray& data = {});
  void ReadBadAnswer();
  void SetCmdTimeout(int32_t value);
  QByteArray Frame(const QByteArray& data, bool plain) const;

  SerialPortPtr FPort;
  TConnectionParams* FParams;
  LinkLogger FLogger{u"TPrinterProtocol"_s};
  QByteArray FOutput;
  QByteArray FRawInput;
  QByteArray FRawOutput;
  QByteArray FLastAnswer;  // the data of the last answer returned
  QByteArray FSent;        // the command data last sent: what an answer read replies to, for the log
  bool FPlainTransferMode = false;
  bool FSwitchingToPlain = false;
  bool FFakeDataFlag = false;
};

}  // namespace tillon::driver
