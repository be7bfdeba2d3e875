// A card payment or return on the terminal, and the journal of the day's payments that decides how
// a return is sent.
#include "payments/kit/card_data.h"
#include "payments/kit/module_text.h"
#include "payments/modules/dualpay/control_pay.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/io/prompts.h"

namespace tillon::dualpay {
namespace {

// Carries out a payment or a return in one operation, the sign of the amount choosing between
// them. Pay fills the request, repeats the exchange while the cashier is asked to take a card out,
// and then either ends with an error or hands the approved answer to TakeApproval. Approved
// payments are written to the journal, and a later return looks its payment up there by
// authorization code and reference number to choose its operation code. Texts given back in the
// record are kept in buffers of the object, so the record's pointers stay usable after the call.
constexpr int32_t kExchangeTimeout = 180000;

// The terminal's card number as the record and the slips carry it: all but its last four as "*".
QByteArray Masked(QByteArray number) {
  // A 16-digit number keeps its last 4 digits behind 12 stars. One of four characters or fewer has
  // nothing replaced.
  for (qsizetype i = 0; i + 4 < number.size(); ++i) number[i] = '*';
  return number;
}

QString TerminalDateTime() { return Now().Format(u"yyyymmddhhnnss"); }

// A length as BER writes it, in hexadecimal digits.
QByteArray BerLength(qsizetype length) {
  const auto hex = [](qsizetype value, int digits) {
    return QByteArray::number(value, 16).rightJustified(digits, '0');
  };
  // Below 128 the length is a single byte; above that, a first byte tells how many length bytes
  // follow. So 127 gives "7f", 200 gives "81c8" and 300 gives "82012c".
  if (length < 128) return hex(length, 2);
  if (length < 256) return "81" + hex(length, 2);
  return "82" + hex(length, 4);
}

// The text as its journal field of `width` holds it.
QByteArray AsJournalled(const char* text, qsizetype width) {
  // Cutting comes before trimming, because the cut can leave spaces at the end: "12345678  99" at
  // width 10 is cut to "12345678  " and then compared as "12345678". A null text becomes an empty
  // one.
  QByteArray bytes = text ? QByteArray(text).left(width) : QByteArray();
  while (bytes.endsWith(' ')) bytes.chop(1);
  return bytes;
}

}  // namespace

// Nests the code in two elements, f6 around d1, all in hexadecimal digits. The outer length counts
// bytes, hence the halved size of the inner length: one for d1, the inner length's own bytes, and
// the code. "ABC" gives 1 + 1 + 3 = 5 and so "f605d103414243"; a code of 200 bytes starts with
// "f681cbd181c8".
QByteArray CControlPay::QrData(QByteArrayView qr_code) {
  const QByteArray inner_length = BerLength(qr_code.size());
  return "f6" + BerLength(1 + inner_length.size() / 2 + qr_code.size()) + "d1" + inner_length +
         qr_code.toByteArray().toHex();
}

// Gives the amount of the journalled payment whose code and number both match, or nothing. A
// single missing value is compared as an empty field, just as AppendJournalRecord stores it; with
// both missing there is nothing to search by.
std::optional<int32_t> CControlPay::FindJournalRecord(const char* auth_code, const char* rrn) const {
  if (!auth_code && !rrn) return std::nullopt;
  // A longer code or number is journalled cut to its field, so it is compared cut as well.
  const QByteArray code = AsJournalled(auth_code, 10);
  const QByteArray reference = AsJournalled(rrn, 20);
  const std::optional<payments::JournalRecord> record = Journal().Find(
      [&](const payments::JournalRecord& entry) { return entry[0] == code && entry[1] == reference; });
  if (!record) return std::nullopt;
  // A record whose amount cannot be read still counts as found, with amount 0, and is thus kept
  // apart from a payment that is not in the journal.
  return payments::ReadSettingInteger((*record)[2]).value_or(0);
}

// The order of the fields is the one FindJournalRecord reads by index: code, number, amount.
void CControlPay::AppendJournalRecord(const char* auth_code, const char* rrn, int32_t amount) const {
  Journal().Append({auth_code ? QByteArray(auth_code) : QByteArray(), rrn ? QByteArray(rrn) : QByteArray(),
                    QByteArray::number(amount)});
}

void CControlPay::DeleteJournal() {
  LogText(9, u"Удаление файла транзакций");
  Journal().Remove();
}

int32_t CControlPay::Pay(TPayStructure12& record) {
  LogText(5, u"Оплата");
  ShowWaitWindow();
  if (!PrepareExchange(record, false)) {
    ReleaseObjects(true);
    return 0;
  }
  // Zero counts as a payment; only a negative amount is a return.
  const bool payment = record.Amount >= 0;
  if (payment) {
    LogText(9, u"Установка параметра 'OperationCode' - 1");
    SetParameter(u"OperationCode", 1);
    LogText(9, Format(u"Установка параметра 'Amount' - '%d'", record.Amount));
    SetParameter(u"Amount", QString::number(record.Amount));
  } else {
    // Widened before the sign is turned, since the lowest 32-bit amount, -2147483648, has no
    // positive counterpart in 32 bits.
    const int64_t returned = -int64_t{record.Amount};
    LogText(9, Format(u"Установка параметра 'Amount' - '%d'", returned));
    SetParameter(u"Amount", QString::number(returned));
    if (record.AuthCode)
      LogText(9, Format(u"Установка параметра 'AuthorizationCode' - '%s'",
                        payments::ModuleBytesToText(record.AuthCode)));
    SetParameter(u"AuthorizationCode", payments::ModuleBytesToText(record.AuthCode ? record.AuthCode : ""));
    if (record.RRN)
      LogText(9, Format(u"Установка параметра 'ReferenceNumber' - '%s'",
                        payments::ModuleBytesToText(record.RRN)));
    SetParameter(u"ReferenceNumber", payments::ModuleBytesToText(record.RRN ? record.RRN : ""));
    // The lookup has to come before TakeApproval, which overwrites the record's code and number
    // with those of the new answer.
    const std::optional<int32_t> journalled = FindJournalRecord(record.AuthCode, record.RRN);
    if (!journalled) {
      LogText(9, u"Установка параметра 'OperationCode' - 29");
      SetParameter(u"OperationCode", 29);
    } else {
      // With 10000 journalled and 3000 returned, the operation is 29 if UseOnlyRefund is 1 and 4
      // otherwise; returning the full 10000 is operation 4 under either setting. In each of these
      // cases AdditionalAmount carries the original 10000.
      if (returned < *journalled && properties_.UseOnlyRefund == 1) {
        LogText(9, u"Установка параметра 'OperationCode' - 29");
        SetParameter(u"OperationCode", 29);
      } else {
        LogText(9, u"Установка параметра 'OperationCode' - 4");
        SetParameter(u"OperationCode", 4);
      }
      LogText(9, Format(u"Установка параметра 'AdditionalAmount' - '%d'", *journalled));
      SetParameter(u"AdditionalAmount", QString::number(*journalled));
    }
  }

  const QString now = TerminalDateTime();
  SetParameter(u"TerminalDateTime", now);
  LogText(9, Format(u"Установка параметра 'TerminalDateTime' - '%s'", now));
  LogText(9, Format(u"Установка параметра 'TerminalTrxID' - '%d'", record.CheckNumber));
  SetParameter(u"TerminalTrxID", record.CheckNumber);

  // In mode 2 the card data comes from the till, so a missing card number ends the operation
  // before anything is sent. The settings dialog stores 3 for entry on the device, and then TRACK2
  // is not set here.
  if (properties_.CardEntryMode == 2) {
    if (!record.CardNumber) {
      record.Error = 101;
      record.ErrorMsg = KeepErrorText(u"Неверный номер карты");
      ReleaseObjects(true);
      return 0;
    }
    // The log gets a masked form; only the request receives the card data itself.
    LogText(9,
            Format(u"Установка параметра 'TRACK2' - '%s'",
                   payments::ModuleBytesToText(payments::MaskedCardData(QByteArrayView(record.CardNumber)))));
    SetParameter(u"TRACK2", payments::ModuleBytesToText(record.CardNumber));
  }

  SetWaitText(u"Работа с PIN-падом");
  // Set to empty first and replaced only when a non-empty QR code is given and the setting allows
  // it.
  SetParameter(u"AdditionalData", QString());
  if (record.QRCode && properties_.UseQRCode != 0) {
    LogText(9, u"Параметр 'QRCode' указан");
    if (*record.QRCode) {
      const QByteArray data = QrData(record.QRCode);
      LogText(9, Format(u"Установка поля 'QRCode' в AdditionalData - '%s'", FromAnsi(data)));
      SetParameter(u"AdditionalData", FromAnsi(data));
    }
  }

  LogText(9, u"Запуск работы устройства");
  while (true) {
    Exchange(kExchangeTimeout);
    const int32_t status = Status();
    const int32_t error = LinkError();
    LogText(9, Format(u"Выполнен 'Exchange':  ErrorCode ='%d' Status='%d' ", error, status));
    // Error 4 is let through because the status then decides: -1 leads to the question below, 1 is
    // an approval and anything else a refusal.
    if (error != 0 && error != 4) {
      LogText(5, u"Получение ошибки через 'ErrorDescription'");
      record.Error = error;
      record.ErrorMsg = KeepErrorText(LinkErrorText());
      return FailExchange(record, SlipKind::kPayment, true);
    }
    if (error == 4 && status == -1) {
      LogText(5, u"В пин-пад вставлена чипова карта");
      const ui::Button answer =
          ui::Ask({.caption = u"Внимание"_s,
                   .text = u"Выньте карту из пин-пада и нажмите OK для продолжения операции."_s,
                   .buttons = {ui::Button::kOk, ui::Button::kCancel}});
      // OK repeats the exchange with the request as it stands, for as long as the same state comes
      // back. Cancelling ends with error 20 and a plain release, without the failure slip that
      // FailExchange sets.
      if (answer == ui::Button::kOk) continue;
      LogText(5, u"Получение ошибки через  'TextResponse'");
      record.Error = 20;
      record.ErrorMsg = KeepErrorText(u"Операция отменена пользователем");
      ReleaseObjects(true);
      return 0;
    }
    if (status == 1) break;
    LogText(
        5, error == 4 ? u"Получение ошибки через 'TextResponse'" : u"Получение ошибки через 'TextResponse'.");
    record.Error = 10;
    // The terminal's text is read before FailExchange releases the response.
    record.ErrorMsg = KeepErrorText(ResponseText(u"TextResponse"));
    return FailExchange(record, SlipKind::kPayment, false);
  }

  LogText(5, u"Операция на пин-паде завершена успешно");
  // The card is charged now: whatever goes wrong from here on must not report the payment as failed,
  // or the cashier would charge it again.
  try {
    TakeApproval(record, payment);
  } catch (const std::exception& error) {
    LogText(5, ErrorText(error));
    record.Error = kModuleFailure;
    record.ErrorMsg = KeepErrorText(ErrorText(error));
    // TakeApproval journals as its last step, so a failure while the slip is built would leave the
    // payment out of the journal, and a later return would not find it. The result is still 1,
    // with the reason in the error fields.
    if (payment) AppendJournalRecord(record.AuthCode, record.RRN, record.Amount);
  }
  // Only now may the connection go, since TakeApproval reads the answer from its response.
  ReleaseObjects(true);
  return 1;
}

// Overwrites the record's code, number and card number with the terminal's answer; from here on
// the card number is the masked one.
void CControlPay::TakeApproval(TPayStructure12& record, bool payment) {
  SetWaitText(u"Обработка ответа");
  struct Answer {
    QStringView member;
    payments::AnswerBuffer& buffer;
    const char*& field;
    bool masked;
  };
  for (const Answer& answer : {Answer{u"AuthorizationCode", auth_code_, record.AuthCode, false},
                               Answer{u"ReferenceNumber", rrn_, record.RRN, false},
                               Answer{u"PAN", card_number_, record.CardNumber, true}}) {
    answer.buffer.Clear();
    const std::optional<QByteArray> text = ResponseText(answer.member);
    const QString name = answer.member.toString();
    if (!text) {
      LogText(9, name + u"=NULL");
      // An absent answer becomes null, so a value the caller passed in is not mistaken for the
      // terminal's.
      answer.field = nullptr;
      continue;
    }
    LogText(9,
            Format(u"Получение параметра '%s' длиной '%d'", name, payments::ModuleBytesToText(*text).size()));
    answer.field = answer.buffer.Keep(answer.masked ? Masked(*text) : *text);
    LogText(9, name + u"='" + payments::ModuleBytesToText(answer.field) + u"'");
  }
  record.StringFoPrint = nullptr;
  BuildSlip(record);
  // Returns are not journalled. This comes after the loop because the record must already hold the
  // terminal's code and number, by which a later return is matched.
  if (payment) AppendJournalRecord(record.AuthCode, record.RRN, record.Amount);
}

}  // namespace tillon::dualpay
