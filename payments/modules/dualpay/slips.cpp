// The slips of Dualpay: what the cash register prints after an exchange with the terminal.
#include "payments/kit/module_text.h"
#include "payments/kit/slip_fitter.h"
#include "payments/kit/terminal_receipt.h"
#include "payments/modules/dualpay/control_pay.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"

namespace tillon::dualpay {
namespace {

// Stands between the two sections of a success slip.
constexpr char kSectionSeparator[] = "\x01\n";

QByteArray TwoDigits(int value) { return QByteArray::number(value).rightJustified(2, '0'); }

QByteArray OwnFailureText(const TPayStructure12& record, SlipKind kind) {
  const DateTimeFields now = Now().Fields();
  QByteArray text = "\n" + TwoDigits(now.day) + '.' + TwoDigits(now.month) + '.' + TwoDigits(now.year % 100) +
                    "   " + TwoDigits(now.hour) + ':' + TwoDigits(now.minute) + ':' + TwoDigits(now.second) +
                    "\n\n";
  if (kind == SlipKind::kCloseDay) {
    text += payments::TextToModuleBytes(u"  СВЕРКА ИТОГОВ  \n");
  } else {
    const int64_t amount = record.Amount;
    text += payments::TextToModuleBytes(amount >= 0 ? u"  ОПЛАТА  \n" : u"  ВОЗВРАТ  \n");
    const int kopecks = static_cast<int>(amount >= 0 ? amount % 100 : (-amount) % 100);
    text += payments::TextToModuleBytes(u"СУММА:  ") + QByteArray::number(amount / 100) + '.' +
            TwoDigits(kopecks) + '\n';
  }
  text += payments::TextToModuleBytes(u"\n    ОПЕРАЦИЯ НЕ ВЫПОЛНЕНА!  \n\n");
  return text;
}

QByteArray WithTextInFront(const TPayStructure12& record, QByteArray slip) {
  if (record.StringFoPrint) slip.prepend(record.StringFoPrint);
  return slip;
}

}  // namespace

QByteArray CControlPay::ExtractSection(QByteArrayView text, QByteArrayView marker) {
  const qsizetype at = text.indexOf(marker);
  if (at < 0) return {};
  qsizetype start = at + marker.size();
  const qsizetype caret = text.indexOf('^', start);
  if (caret < 0) return text.sliced(start).toByteArray();
  start = caret + 1;
  const qsizetype end = text.indexOf('~', start);
  return text.sliced(start, (end < 0 ? text.size() : end) - start).toByteArray();
}

void CControlPay::BuildSlip(TPayStructure12& record) {
  LogText(5, u"Обработка входного чека");
  const std::optional<QByteArray> receipt = ResponseText(kReceiptText);
  if (!receipt) {
    record.Error = 60;
    record.ErrorMsg = KeepErrorText(u"Получен пустой чек");
    return;
  }
  if (receipt->isEmpty()) return LogText(9, u"Пустой чек");
  // A terminal may print the whole card number on its receipt: the log gets it masked.
  LogText(9, Format(u"Длина чека: %d", int(receipt->size())));
  LogBytes(9, terminals::MaskedCardNumbers(*receipt));
  QByteArray slip = ExtractSection(*receipt, "0xDF^") + kSectionSeparator + ExtractSection(*receipt, "0xDA^");
  if (properties_.RebuildCheck == 1) {
    slip = payments::FitSlipLines(slip, properties_.Width, [&](const QByteArray& line) {
      LogBytes(9, terminals::MaskedCardNumbers(line));
    });
  }
  record.StringFoPrint = slip_.Keep(WithTextInFront(record, std::move(slip)));
  record.CardType = card_type_.Keep(ExtractSection(*receipt, "0xDE^"));
}

void CControlPay::BuildFailureSlip(TPayStructure12& record, SlipKind kind, bool own_text) {
  LogText(5, u"Обработка входного отказного чека");
  const std::optional<QByteArray> receipt = own_text ? std::nullopt : ResponseText(kReceiptText);
  QByteArray slip;
  if (!receipt || receipt->isEmpty()) {
    slip = OwnFailureText(record, kind);
  } else if (const qsizetype marker = receipt->indexOf("0xDF^^"); marker >= 0) {
    slip = *receipt;
    if (const qsizetype end = slip.indexOf('~', marker); end >= 0) slip.truncate(end);
    slip.remove(0, marker + 6);
  } else {
    slip = *receipt + OwnFailureText(record, kind);
  }
  slip.replace("\r", "");
  slip = payments::FitSlipLines(slip, properties_.Width, [&](const QByteArray& line) {
    LogBytes(9, terminals::MaskedCardNumbers(line));
  });
  record.StringFoPrint = slip_.Keep(WithTextInFront(record, std::move(slip)));
}

}  // namespace tillon::dualpay
