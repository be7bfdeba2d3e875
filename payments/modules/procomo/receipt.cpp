/*
 * Turns an approved answer into printable receipt text and a day-close record, and later turns the
 * list of such records into the closing report. The record keeps the bank's text with its tags
 * still in place, so BankText lays it out afresh for the report and CardName can still find the
 * card's tag in it. All texts are single-byte, which is why widths can be counted in bytes.
 * Nothing is kept between calls: the caller stores the records and passes the list back.
 */
#include "payments/modules/procomo/receipt.h"

#include "payments/kit/terminal_receipt.h"
#include "platform/core/code_page.h"

namespace tillon::procomo {
namespace {

using terminals::Centred;
using terminals::LeftAndRight;
using terminals::OperationKind;

// This is six literal characters, not a byte value, and it must match the card's entry in
// BankText's tag table.
constexpr char kCardNameTag[] = "0xDE^^";

// An operation other than these three gets an empty heading, and the receipt still gives it a line
// of its own.
QByteArray Heading(int32_t operation) {
  switch (operation) {
    case 1: return terminals::QuotedHeading(OperationKind::kPurchase);
    case 4: return terminals::QuotedHeading(OperationKind::kReversal);
    case 29: return terminals::QuotedHeading(OperationKind::kRefund);
    default: return {};
  }
}

// "YYYYMMDDhhmm" as the receipt's date line; a short text leaves its missing parts empty.
QByteArray DateLine(const QByteArray& stamp, int width) {
  // "YYYYMMDDhhmm" is cut into "YYYY.MM.DD" and "hh:mm". The separators are added regardless, so
  // an empty stamp gives ".." and ":".
  return terminals::DateLine(stamp.mid(0, 4) + '.' + stamp.mid(4, 2) + '.' + stamp.mid(6, 2),
                             stamp.mid(8, 2) + ':' + stamp.mid(10, 2), width);
}

// Works on the raw text, before BankText replaces the tag. In "x~0xDE^^GOLD~y" the tag is at 2,
// the name starts at 8 and the "~" is at 12, so four bytes, "GOLD", are taken.
QByteArray CardName(const QByteArray& bank_text) {
  const qsizetype tag = bank_text.indexOf(kCardNameTag);
  if (tag < 0) return {};
  // sizeof also counts the literal's closing zero byte, hence the minus one.
  const qsizetype from = tag + qsizetype(sizeof kCardNameTag) - 1;
  const qsizetype end = bank_text.indexOf('~', from);
  // Without a closing "~" the length is -1, which makes mid take the rest of the text.
  return bank_text.mid(from, end < 0 ? -1 : end - from);
}

}  // namespace

QByteArray BankText(QByteArrayView text, int width) {
  if (text.isEmpty()) return {};
  QByteArray named = text.toByteArray();
  // Each name ends in a colon, because the loop over the lines splits at the colon to push the
  // value to the right edge.
  const std::pair<const char*, QString> tags[] = {{"0xDD^^", u"Держатель:"_s},
                                                  {"0xDE^^", u"Карта:"_s},
                                                  {"0x9F26^^", u"AC:"_s},
                                                  {"0x95^^", u"TVR:"_s},
                                                  {"0x4F^^", u"AID:"_s}};
  for (const auto& [tag, name] : tags) {
    // Only the first occurrence of a tag is named; a repeated one stays in the text as it came.
    const qsizetype at = named.indexOf(tag);
    if (at >= 0) named.replace(at, qstrlen(tag), ToAnsi(name));
  }
  named.replace('~', '\n');
  QList<QByteArray> lines = named.split('\n');
  for (QByteArray& line : lines) {
    const qsizetype colon = line.indexOf(':');
    // The first colon splits the line, so a value may hold colons itself. This applies to untagged
    // lines too. "0x95^^00~OK" becomes "TVR:" with "00" at the right edge, then "OK" unchanged.
    if (colon >= 0) line = LeftAndRight(line.left(colon + 1), line.mid(colon + 1), width);
  }
  // A text ending in "~" leaves an empty last element, so the result ends in a line feed; callers
  // add none after it.
  return lines.join('\n');
}

Receipt MakeReceipt(const ApprovedAnswer& answer, const CTerminalSettings& settings) {
  const int width = settings.Width;
  const QByteArray heading = Heading(answer.operation);
  const QByteArray card = terminals::MaskedCard(answer.card);
  const QByteArray terminal_id = ToAnsi(settings.TerminalID);
  // Flags 1 and 2 both count as a PIN entry, which replaces the customer's signature: one copy is
  // printed instead of two.
  const bool pin_entered = answer.pin_flag == 1 || answer.pin_flag == 2;

  QByteArray lines = DateLine(answer.date, width) + '\n' + Centred(heading, width) + '\n' +
                     Centred(card, width) + '\n' + BankText(answer.bank_text, width) +
                     LeftAndRight(ToAnsi(u"Терминал:"), terminal_id, width) + '\n';
  if (!answer.rrn.isEmpty()) lines += LeftAndRight("RRN:", answer.rrn, width) + '\n';
  lines += LeftAndRight(ToAnsi(u"Код авторизации:"), answer.auth_code, width) + '\n';
  // The amount arrives as text, and toLongLong gives 0 when it is not a number.
  lines += ToAnsi(u"СУММА: ") + terminals::Rubles(answer.amount.trimmed().toLongLong()) + "\n\n";
  if (pin_entered) lines += Centred(ToAnsi(u"Введен PIN-код"), width) + '\n';
  lines += terminals::Rule(width) + '\n';

  const QByteArray caption = ToAnsi(settings.Caption);
  Receipt receipt;
  if (pin_entered) {
    receipt.text = caption + lines + Centred(ToAnsi(u"(Подпись кассира)"), width) + "\n\n";
  } else {
    // The customer's copy comes first and the cashier's second, with the byte 0x01 on a line of
    // its own between them.
    receipt.text = caption + lines + Centred(ToAnsi(u"(Подпись клиента)"), width) + "\n\n" + "\x01\n" +
                   caption + lines + Centred(ToAnsi(u"(Подпись кассира)"), width) + "\n\n";
  }
  // The record takes the masked card number, not the full one, and the terminal ID in force at the
  // time of the operation, so a later change of settings does not alter it in the report.
  receipt.list_record = terminals::DayCloseRecordText({.rrn = answer.rrn,
                                                       .date = answer.date,
                                                       .heading = heading,
                                                       .card = card,
                                                       .bank_text = answer.bank_text,
                                                       .terminal_id = terminal_id,
                                                       .auth_code = answer.auth_code,
                                                       .amount = answer.amount.trimmed().toLongLong()}) +
                        "\x01\n";
  return receipt;
}

std::optional<QByteArray> DayCloseReport(QByteArrayView list, const CTerminalSettings& settings) {
  // Any value other than 1 and 2 means no report, told apart from an empty report by nullopt.
  if (settings.PrintCloseDay != 1 && settings.PrintCloseDay != 2) return std::nullopt;
  const int width = settings.Width;
  QByteArray details;
  std::vector<terminals::DayCloseGroup> groups;
  // The loop runs in both modes because the totals need every record; with PrintCloseDay 1 the
  // details are built and then dropped.
  for (const terminals::DayCloseRecord& record : terminals::ReadDayCloseList(list)) {
    details += DateLine(record.date, width) + '\n' + Centred(record.heading, width) + '\n' +
               Centred(record.card, width) + '\n' + BankText(record.bank_text, width) +
               LeftAndRight(ToAnsi(u"Терминал:"), record.terminal_id, width) + '\n' +
               LeftAndRight(ToAnsi(u"Код авторизации:"), record.auth_code, width) + '\n' +
               LeftAndRight(ToAnsi(u"СУММА:"), terminals::Rubles(record.amount), width) + '\n' +
               terminals::Rule(width) + '\n';
    // A record whose bank text has no card tag is added under an empty card name.
    terminals::AddToGroup(groups, CardName(record.bank_text), record.kind, record.amount);
  }
  const QByteArray totals = terminals::DayCloseTotals(groups);
  return settings.PrintCloseDay == 1 ? totals : details + totals;
}

}  // namespace tillon::procomo
