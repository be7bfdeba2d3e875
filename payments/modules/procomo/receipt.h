// Procomo's receipts, which merge the bank's tagged receipt text into the module's layout, and its
// day-close list "InpasCloseDay.txt": one record for each approved operation through Pay.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "payments/modules/procomo/settings.h"

namespace tillon::procomo {

inline constexpr QStringView kDayCloseFileName = u"InpasCloseDay.txt";

// What the receipt takes from an approved answer, as single-byte texts.
struct ApprovedAnswer {
  QByteArray date;  // four-digit year, month, day, hour, minute
  int32_t operation = 0;
  QByteArray card, auth_code, rrn, bank_text;
  QByteArray amount;  // kopecks, as the answer gives them
  int32_t pin_flag = 0;
};

// The bank's text with its tags named, "~" as line breaks, and each "name: value" line spread over
// `width` bytes.
QByteArray BankText(QByteArrayView text, int width);

struct Receipt {
  QByteArray text;         // StringFoPrint
  QByteArray list_record;  // the day-close list record, with its end bytes
};
Receipt MakeReceipt(const ApprovedAnswer& answer, const CTerminalSettings& settings);

// The report of the day-close list `list`, or nothing with PrintCloseDay 0.
std::optional<QByteArray> DayCloseReport(QByteArrayView list, const CTerminalSettings& settings);

}  // namespace tillon::procomo
