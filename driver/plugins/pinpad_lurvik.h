// The network pin pad's register protocol over TCP (port 10100 unless the host names another as
// "host:port"). A request is its body's length, two bytes little-endian, and the body: F0 and a
// register number (two bytes) to read it, F1, the number and the value bytes to write it. An answer
// is its length L, an error word, and L - 2 bytes of data.
//
// A card operation writes currency, amount, the RRN of a refund and last the operation type, which
// starts it; polls the status register until the pin pad is idle; and reads the finish code, the
// RRN and the slip. Every failure raises tillon::Error with the text the engine reports; a link
// failure drops the connection first. One object serves one operation, on the caller's thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "driver/common/logger.h"
#include "platform/core/currency.h"
#include "platform/core/text.h"

namespace tillon {
class TcpSocket;
}

namespace tillon::driver {

// The pin pad's text of an error word or finish code.
QString PinpadErrorToDescription(int32_t Code);

class TPinpadLurvik {
 public:
  static constexpr int kPaymentOperation = 1;
  static constexpr int kRefundOperation = 3;

  TPinpadLurvik();
  ~TPinpadLurvik();

  void SetHost(const QString& Host) { FHost = Host; }
  // How long the pin pad may stay busy, before and during the operation.
  void SetAnswerTimeout(int32_t Milliseconds_) { FAnswerTimeout = Milliseconds_; }
  void SetReadTimeout(int32_t Milliseconds_) { FReadTimeout = Milliseconds_; }

  // `RRN` is read for refunds and always written back; `Slip` is written.
  void Transaction(int OperationType, QString& RRN, QString& Slip, Currency Sum);

  // The steps of a card operation, for a caller that records each before it is taken. Waits until
  // the pin pad is idle, or raises "Pinpad: Выполняется предыдущая операция".
  void WaitUntilIdle();
  // Writes currency, amount, the RRN of a refund and last the type, which starts the operation.
  void Start(int OperationType, Currency Sum, const QString& RRN);
  // Waits for the operation's end and returns its finish code: 0 approved.
  int64_t Finish();
  // The error of a finish code other than 0.
  static void CheckFinishCode(int64_t Code);

  QString ReadModelName();
  QString ReadProtocolVersion();
  int ReadOperationStatus();
  int64_t ReadOperationFinishCode();
  QString ReadRRN();
  QString ReadSlip();
  void WriteCurrencyCode();
  void WriteOperationSum(Currency Sum);
  void WriteOperationType(int Type);
  void WriteRRN(const QString& RRN);

  QByteArray SendCommand(const QByteArray& Data);
  void SetRegister(uint16_t Register, const QByteArray& Value);
  QByteArray ReadRegister(uint16_t Register);
  void Connect();
  void Disconnect();

 private:
  QByteArray Receive(qsizetype Count);
  void WaitIdle(const QString& Failure);

  TLogger FLogger{u"TPinpadLurvik"_s};
  std::unique_ptr<TcpSocket> FClient;
  QString FHost;
  int32_t FReadTimeout = 20000;
  int32_t FAnswerTimeout = 300000;
};

}  // namespace tillon::driver
