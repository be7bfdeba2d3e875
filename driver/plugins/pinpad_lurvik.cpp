/*
 * Drives a card pin pad over TCP by reading and writing its numbered registers, each access being
 * one request and one answer. Transaction waits until the pad is idle, writes the operation's
 * registers, polls the status until it is idle again, checks the finish code and then reads the
 * reference number and the slip. SendCommand connects when there is no connection, and a failed
 * exchange drops the socket, so the next command starts on a new one. The connection is shared by
 * every call and has no lock here.
 */
#include "driver/plugins/pinpad_lurvik.h"

#include "driver/common/bin_utils.h"
#include "driver/common/code_texts.h"
#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/tcp.h"

namespace tillon::driver {
namespace {

constexpr uint16_t kDefaultPort = 10100;
constexpr Milliseconds kConnectTimeout = 20000ms;

// Packed BCD of `value`, most significant byte first, in `size` bytes: zero bytes in front.
QByteArray BcdInFront(int64_t value, qsizetype size) {
  const QByteArray bcd = Int64ToBCDStr2(value);
  // A sum of 8190 kopecks in 6 bytes becomes 00 00 00 00 81 90.
  return QByteArray(std::max<qsizetype>(0, size - bcd.size()), '\0') + bcd.right(size);
}

// The value of a register that must hold one: an empty one would read as idle or as an approval.
QByteArray Required(const QByteArray& Value, uint16_t Register) {
  if (Value.isEmpty())
    throw Error(u"Pinpad: Регистр "_s + QString::number(Register) + u" не вернул значения"_s);
  return Value;
}

}  // namespace

QString PinpadErrorToDescription(int32_t Code) {
  static constexpr CodeText<int32_t> kTexts[] = {
      {0x1000, u"Ошибка пинпада - отмена пользователем"},
      {0x1001, u"Ошибка пинпада - таймаут"},
      {0x1002, u"Ошибка пинпада - ошибка обработки карты"},
      {0x1003, u"Ошибка пинпада - Ошибка связи с хостом"},
      {0x3001, u"Ошибка хоста - Неверные данные"},
      {0x3002, u"Ошибка хоста - Ошибка авторизации"},
      {0x3003, u"Ошибка хоста - ошибка разбора запроса"},
      {0x3004, u"Ошибка хоста - ошибка от банка"},
      {0x3005, u"Ошибка хоста - дубликат транзакции"},
      {0x3006, u"Ошибка хоста - неверная сумма"},
      {0x3007, u"Ошибка хоста - неверный номер терминала"},
      {0x3008, u"Ошибка хоста - неизвестный номер ридера"},
      {0x3009, u"Ошибка хоста - неизвестный номер ридера"},
      {0x300A, u"Ошибка хоста - неверный код валюты"},
      {0x300B, u"Ошибка хоста - метод не поддерживается"},
      {0x300C, u"Ошибка хоста - ошибка данных ридера"},
  };
  if (const std::optional<QString> text = FindText(kTexts, Code)) return *text;
  // A code without a text is shown in hexadecimal, as the table lists them, so it can be compared
  // with the entries.
  return u"Ошибка пинпада - Неизвестная ошибка, "_s + Format(u"%.4X", Code);
}

TPinpadLurvik::TPinpadLurvik() = default;
TPinpadLurvik::~TPinpadLurvik() = default;

void TPinpadLurvik::Connect() {
  FLogger.Debug(u"Connect "_s + FHost);
  // An open connection is kept, so SendCommand can call this before each request. A changed FHost
  // takes effect only after Disconnect.
  if (FClient) return;
  QString host = FHost;
  uint16_t port = kDefaultPort;
  // "till:8000" gives host till and port 8000. When the part after the last colon is not a number
  // up to 65535, the whole text is taken as the host with the default port.
  if (const qsizetype colon = FHost.lastIndexOf(u':'); colon > 0) {
    bool ok = false;
    const uint16_t given = FHost.mid(colon + 1).toUShort(&ok);
    if (ok) {
      host = FHost.left(colon);
      port = given;
    }
  }
  FClient = std::make_unique<TcpSocket>(host, port, Deadline::After(kConnectTimeout));
  FClient->SetNoDelay(true);
}

void TPinpadLurvik::Disconnect() { FClient.reset(); }

// Reads one byte at a time, so FReadTimeout limits the gap between bytes and not the whole answer,
// and a long slip may take longer. A failure closes the connection, because the rest of a late
// answer would be read as the start of the next one.
QByteArray TPinpadLurvik::Receive(qsizetype Count) {
  QByteArray bytes;
  try {
    while (bytes.size() < Count)
      bytes += FClient->ReadExactly(1, Deadline::After(Milliseconds(FReadTimeout)));
  } catch (const std::exception& error) {
    FLogger.Error(u"Error "_s + ErrorText(error));
    Disconnect();
    throw;
  }
  return bytes;
}

QByteArray TPinpadLurvik::SendCommand(const QByteArray& Data) {
  try {
    Connect();
    // The length counts the data without its own two bytes: reading register 7 sends 03 00 F0 07
    // 00.
    const QByteArray request = ToLittleEndian(static_cast<uint64_t>(Data.size()), 2) + Data;
    FLogger.WriteTxData(request);
    try {
      FClient->Write(request, Deadline::After(Milliseconds(FReadTimeout)));
    } catch (const std::exception& error) {
      FLogger.Error(u"Error "_s + ErrorText(error));
      Disconnect();
      throw;
    }
    const QByteArray head = Receive(4);
    const auto length = static_cast<qsizetype>(ReadLittleEndian(head, 0, 2));
    const auto error = static_cast<int32_t>(ReadLittleEndian(head, 2, 2));
    // The length counts the error word: anything shorter leaves the stream out of step.
    if (length < 2) {
      FLogger.WriteRxData(head);
      Disconnect();
      throw Error(u"Pinpad: Неверная длина ответа "_s + QString::number(length));
    }
    // A length of 5 means the error word and 3 bytes of data; a length of 2 is an answer without
    // data, such as a plain confirmation.
    const QByteArray data = length > 2 ? Receive(length - 2) : QByteArray();
    FLogger.WriteRxData(head + data);
    // The pad's own error is raised only after the whole answer has been read, so the stream is in
    // step and the connection stays open. The code is shown in decimal: 0x1001 reads as 4097.
    if (error != 0) {
      throw Error(u"Pinpad error: "_s + QString::number(error) + u", "_s + PinpadErrorToDescription(error));
    }
    return data;
  } catch (const std::exception& error) {
    FLogger.Error(ErrorText(error));
    throw;
  }
}

QByteArray TPinpadLurvik::ReadRegister(uint16_t Register) {
  FLogger.Debug(Format(u"ReadRegister %.4xh", Register));
  return SendCommand(QByteArray(1, '\xF0') + ToLittleEndian(Register, 2));
}

void TPinpadLurvik::SetRegister(uint16_t Register, const QByteArray& Value) {
  FLogger.Debug(Format(u"SetRegister %.4xh, ", Register) + QString::fromLatin1(Value.toHex(' ').toUpper()));
  SendCommand(QByteArray(1, '\xF1') + ToLittleEndian(Register, 2) + Value);
}

QString TPinpadLurvik::ReadModelName() {
  FLogger.Debug(u"ReadModelName");
  const QString name = FromAnsi(ReadRegister(1));
  FLogger.Debug(u"ReadModelName = "_s + name);
  return name;
}

QString TPinpadLurvik::ReadProtocolVersion() {
  FLogger.Debug(u"ReadProtocolVersion");
  const QString digits = QString::number(BCDStrToInt2(ReadRegister(2)));
  // Only the first two digits are used: 12 and 123 both give 1.2, and a single digit stands alone.
  QString version = digits.left(1);
  if (digits.size() >= 2) version += u"."_s + digits.mid(1, 1);
  FLogger.Debug(u"ReadProtocolVersion = "_s + version);
  return version;
}

int TPinpadLurvik::ReadOperationStatus() {
  FLogger.Debug(u"ReadOperationStatus");
  const QByteArray value = Required(ReadRegister(7), 7);
  // The cast keeps a status of 0x80 or more from turning negative. WaitIdle takes any value but 0
  // as busy.
  const int status = static_cast<uint8_t>(value[0]);
  FLogger.Debug(u"OperationStatus = "_s + QString::number(status));
  return status;
}

int64_t TPinpadLurvik::ReadOperationFinishCode() {
  FLogger.Debug(u"ReadOperationFinishCode");
  const int64_t code = BCDStrToInt2(Required(ReadRegister(8), 8));
  FLogger.Debug(u"ReadOperationFinishCode = "_s + QString::number(code));
  return code;
}

QString TPinpadLurvik::ReadRRN() {
  FLogger.Debug(u"ReadRRN");
  const QString rrn = QString::number(BCDStrToInt2(ReadRegister(9)));
  FLogger.Debug(u"ReadRRN = "_s + rrn);
  return rrn;
}

QString TPinpadLurvik::ReadSlip() {
  FLogger.Debug(u"ReadSlip");
  QString slip = FromAnsi(ReadRegister(10));
  slip.replace(u"\r"_s, u"\r\n"_s);
  return slip;
}

void TPinpadLurvik::WriteCurrencyCode() {
  FLogger.Debug(u"WriteCurrencyCode");
  SetRegister(5, QByteArray::fromHex("0643"));
}

void TPinpadLurvik::WriteOperationSum(Currency Sum) {
  // The pad takes whole kopecks, so 81.90 is sent as 8190, and half a kopeck is rounded away from
  // zero.
  const int64_t kopecks = Sum.ToKopecks(Rounding::kHalfAway);
  FLogger.Debug(u"WriteOperationSum "_s + QString::number(kopecks));
  SetRegister(4, BcdInFront(kopecks, 6));
}

void TPinpadLurvik::WriteOperationType(int Type) {
  FLogger.Debug(u"WriteOperationType "_s + QString::number(Type));
  SetRegister(3, QByteArray(1, static_cast<char>(Type)));
}

void TPinpadLurvik::WriteRRN(const QString& RRN) {
  FLogger.Debug(u"WriteRRN "_s + RRN);
  bool ok = false;
  const int64_t number = RRN.trimmed().toLongLong(&ok);
  // An empty, non-numeric or negative number is refused before the register is written.
  if (!ok || number < 0) throw Error(u"'%1' is not a valid integer value"_s.arg(RRN));
  QByteArray bcd = Int64ToBCDStr2(number).right(6);
  // The zero bytes go behind the number here, unlike in the sum: 1234 becomes 12 34 00 00 00 00.
  bcd.append(6 - bcd.size(), '\0');
  SetRegister(9, bcd);
}

// Polls without a pause, each round being a full exchange with the pad. The deadline is checked
// after the status, so the pad is asked at least once, and an idle answer counts even when it
// comes late.
void TPinpadLurvik::WaitIdle(const QString& Failure) {
  const Deadline deadline = Deadline::After(Milliseconds(FAnswerTimeout));
  while (ReadOperationStatus() != 0) {
    if (deadline.Passed()) throw Error(Failure);
  }
}

void TPinpadLurvik::WaitUntilIdle() { WaitIdle(u"Pinpad: Выполняется предыдущая операция"_s); }

// The type is written last, when the values it works on are in place. A payment has no earlier
// operation to refer to, so it skips the RRN; for the others a bad RRN raises before the type is
// sent.
void TPinpadLurvik::Start(int OperationType, Currency Sum, const QString& RRN) {
  WriteCurrencyCode();
  WriteOperationSum(Sum);
  if (OperationType != kPaymentOperation) WriteRRN(RRN);
  WriteOperationType(OperationType);
}

void TPinpadLurvik::CheckFinishCode(int64_t Code) {
  if (Code == 0) return;
  throw Error(u"Pinpad error: "_s + QString::number(Code) + u", "_s +
              PinpadErrorToDescription(static_cast<int32_t>(Code)));
}

// The finish code is read only once the pad is idle, since before that it would not belong to this
// operation.
int64_t TPinpadLurvik::Finish() {
  WaitIdle(u"Pinpad: Истекло время ожидания завершения операции"_s);
  return ReadOperationFinishCode();
}

// RRN is both input and output: it names the earlier operation unless this is a payment, and then
// receives the new number. A failure up to the finish code leaves RRN and Slip as they were.
void TPinpadLurvik::Transaction(int OperationType, QString& RRN, QString& Slip, Currency Sum) {
  WaitUntilIdle();
  Start(OperationType, Sum, RRN);
  CheckFinishCode(Finish());
  RRN = ReadRRN();
  Slip = ReadSlip();
  FLogger.Debug(u"Slip: "_s + Slip);
}

}  // namespace tillon::driver
