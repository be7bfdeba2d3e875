// What the files of the shop's day share: the cashier and the terminal it works with, and the
// shop's journal as the day writes it and reads it back. Money is in kopecks.
#pragma once

#include <QStringList>
#include <cstdint>

#include "host/testing/till_host.h"
#include "platform/core/currency.h"

namespace tillon::day {

using Json = TillHost::Json;

constexpr char kCashier[] =
    R"(<InputParameters><Parameters CashierName="Иванова" CashierINN="770000000001"/></InputParameters>)";
constexpr char kTerminal[] = "00000001";

// Transaction types of the shop's journal.
enum JournalType { kSaleLine = 11, kStornoLine = 12, kReturnLine = 13, kPayment = 40, kClosed = 55 };
// The kinds of payment in a payment line's section.
enum PayKind { kCashPaid = 1, kCardPaid = 2, kPrepaid = 3, kPinpadPaid = 4 };
// The till's number in the journal: the register's checks, and the cloud's, which have numbers of
// their own.
enum JournalDesk { kRegisterDesk = 1, kCloudDesk = 2 };

inline QString Rubles(int64_t kopecks) {
  const int64_t whole = kopecks / 100, part = kopecks % 100;
  return (kopecks < 0 ? u"-"_s : QString()) + QString::number(std::abs(whole)) + u'.' +
         QString::number(std::abs(part)).rightJustified(2, u'0');
}

inline int64_t Kopecks(const QString& amount) {
  return Currency::Parse(amount, u'.').Round(2, Rounding::kHalfAway).Raw() / 100;
}

// The first twenty of a book's differences, one a line.
inline QString Differences(const QStringList& problems) {
  return problems.mid(0, 20).join(u'\n') + (problems.size() > 20 ? u"\n..."_s : QString());
}

// The label scale of the deli counter.
constexpr char kScaleAddress[] = "10.0.0.21";

}  // namespace tillon::day
