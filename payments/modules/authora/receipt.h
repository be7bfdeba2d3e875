// Authora's receipts and its day-close list "CityNetCloseDay.txt": one record for each approved
// operation of the day, from which CloseDay builds its report.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>

#include "payments/modules/authora/settings.h"

namespace tillon::authora {

inline constexpr QStringView kDayCloseFileName = u"CityNetCloseDay.txt";
// Ends each record of the list, with no line feed after it.
inline constexpr char kDayCloseRecordEnd = '\x01';

// The texts of an answer by element: 0 the message type, k the data element k + 1. An element the
// answer lacks is empty.
using AnswerElements = std::array<QByteArray, 128>;

// What an approved answer gives the record and the list.
struct ApprovedReceipt {
  QByteArray auth_code, rrn;  // cut to 6 and 12 bytes
  QByteArray text;            // StringFoPrint: the customer's copy, 0x01 and a line feed, the shop's
  QByteArray list_record;     // the day-close list record, with its end byte
};

// The receipt of an approved answer for `amount` kopecks.
ApprovedReceipt MakeReceipt(const AnswerElements& answer, int64_t amount, const CTerminalSettings& settings);

// The report of the day-close list `list`: details and totals, or totals alone, as PrintCloseDay
// says; nothing for 0.
std::optional<QByteArray> DayCloseReport(QByteArrayView list, const CTerminalSettings& settings);

}  // namespace tillon::authora
