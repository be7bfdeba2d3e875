// The loyalty slip: the amounts as the processing takes and gives them, and the slip rendered from
// the cashier's template.
//
// A template is text in which a placeholder "&<code><format>&" stands for one value. The code is two
// characters (SU, SB, CN, BC, BD, BB); the format, up to 32 characters, is one printf conversion of
// the value's type: "%0.2f" style for the amounts, "%16s" style for the card number. The rendered
// value fills at least the placeholder's width, right-aligned, and a longer one also covers the
// characters after it, but never grows the slip.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tillon::loyalix {

// "123.45" for 12345 and "5.00" for -500: the processing takes sums without a sign.
QString AmountText(int64_t kopecks);

// The kopecks of a decimal answer ("12.5", " 7", "-3.999"): the leading number, cut toward zero
// after the second decimal, exactly. A text that begins with no number gives 0.
int64_t DecimalKopecks(QStringView text);

struct SlipValues {
  int64_t cheque_total = 0;
  int64_t bonus_paid = 0;
  int64_t bonus_accrued = 0;
  int64_t bonus_written_off = 0;
  std::optional<int64_t> card_balance;  // none: the balance asked last was of another card
  QString card_number;
};

// Nothing when a placeholder of a known code has a format that is not one conversion of its type.
std::optional<QString> RenderSlip(const QString& slip_template, const SlipValues& values);

// The built-in template: 31 lines joined by line feeds, the first of them empty.
QString DefaultSlipTemplate();

}  // namespace tillon::loyalix
