#include "payments/modules/authora/receipt.h"

#include "payments/kit/terminal_receipt.h"
#include "platform/core/code_page.h"

namespace tillon::authora {
namespace {

using terminals::Centred;
using terminals::LeftAndRight;
using terminals::OperationKind;

enum Element {
  kMessageType = 0,
  kPan = 1,
  kProcessingCode = 2,
  kLocalTime = 11,
  kEntryMode = 21,
  kRrn = 36,
  kAuthCode = 37,
  kPrivate62 = 61,
  kPrivate63 = 62
};

QByteArray Heading(const AnswerElements& answer) {
  const QByteArray& type = answer[kMessageType];
  const QByteArray& code = answer[kProcessingCode];
  if (type == "0210" && code == "000000") return terminals::QuotedHeading(OperationKind::kPurchase);
  if ((type == "0410" && code == "000000") || (type == "0210" && code == "020000")) {
    return terminals::QuotedHeading(OperationKind::kReversal);
  }
  if (type == "0210" && code == "200000") return terminals::QuotedHeading(OperationKind::kRefund);
  return {};
}

QByteArray CardLabel(const AnswerElements& answer) {
  for (const Element element : {kPrivate62, kPrivate63}) {
    if (answer[element].startsWith("00470")) return answer[element].mid(5, 4);
  }
  return {};
}

// "YYMMDDhhmmss" as the receipt's date line; a short text leaves its missing parts empty.
QByteArray DateLine(const QByteArray& stamp, int width) {
  return terminals::DateLine("20" + stamp.mid(0, 2) + '.' + stamp.mid(2, 2) + '.' + stamp.mid(4, 2),
                             stamp.mid(6, 2) + ':' + stamp.mid(8, 2), width);
}

}  // namespace

ApprovedReceipt MakeReceipt(const AnswerElements& answer, int64_t amount, const CTerminalSettings& settings) {
  const int width = settings.Width;
  ApprovedReceipt receipt{.auth_code = answer[kAuthCode].left(6), .rrn = answer[kRrn].left(12)};
  const QByteArray heading = Heading(answer);
  const QByteArray card = terminals::MaskedCard(answer[kPan]);
  const QByteArray label = CardLabel(answer);
  const QByteArray terminal_id = ToAnsi(settings.TerminalID);
  const bool pin_entered =
      answer[kEntryMode].size() >= 3 && (answer[kEntryMode][2] == '1' || answer[kEntryMode][2] == '3');

  QByteArray lines = DateLine(answer[kLocalTime], width) + '\n' + Centred(heading, width) + '\n' +
                     Centred(card, width) + '\n' + Centred(label, width) + '\n' +
                     LeftAndRight(ToAnsi(u"Терминал:"), terminal_id, width) + '\n' +
                     LeftAndRight(ToAnsi(u"Код авторизации:"), receipt.auth_code, width) + '\n' +
                     LeftAndRight(ToAnsi(u"СУММА:"), terminals::Rubles(amount), width) + '\n';
  QByteArray customer = lines, shop = lines;
  if (!pin_entered) {
    lines += '\n' + terminals::Rule(width) + '\n';
    customer = lines + Centred(ToAnsi(u"(Подпись клиента)"), width) + "\n\n";
    shop = lines + Centred(ToAnsi(u"(Подпись кассира)"), width) + "\n\n";
  }
  const QByteArray caption = ToAnsi(settings.Caption);
  receipt.text = caption + customer + "\x01\n" + caption + shop;
  receipt.list_record = terminals::DayCloseRecordText({.rrn = receipt.rrn,
                                                       .date = answer[kLocalTime],
                                                       .heading = heading,
                                                       .card = card,
                                                       .bank_text = label,
                                                       .terminal_id = terminal_id,
                                                       .auth_code = receipt.auth_code,
                                                       .amount = amount}) +
                        kDayCloseRecordEnd;
  return receipt;
}

std::optional<QByteArray> DayCloseReport(QByteArrayView list, const CTerminalSettings& settings) {
  if (settings.PrintCloseDay != 1 && settings.PrintCloseDay != 2) return std::nullopt;
  const int width = settings.Width;
  QByteArray details;
  std::vector<terminals::DayCloseGroup> groups;
  for (const terminals::DayCloseRecord& record : terminals::ReadDayCloseList(list)) {
    details += DateLine(record.date, width) + '\n' + Centred(record.heading, width) + '\n' +
               Centred(record.card, width) + '\n' + Centred(record.bank_text, width) + '\n' +
               LeftAndRight(ToAnsi(u"Терминал:"), record.terminal_id, width) + '\n' +
               LeftAndRight(ToAnsi(u"Код авторизации: "), record.auth_code, width) + '\n' +
               LeftAndRight(ToAnsi(u"СУММА:"), terminals::Rubles(record.amount), width) + '\n' +
               terminals::Rule(width) + '\n';
    terminals::AddToGroup(groups, record.bank_text, record.kind, record.amount);
  }
  const QByteArray totals = terminals::DayCloseTotals(groups);
  return settings.PrintCloseDay == 1 ? totals : details + totals;
}

}  // namespace tillon::authora
