// The receipt layout and the day-close list that the terminal modules Authora and Procomo share.
// Every text is single-byte (code page 1251) and every width counts its bytes, as the tape does; a
// width past the widest tape (payments::kWidestSlip) is held there.
// Nothing here raises on short or odd input: a field that is missing reads as empty.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace tillon::terminals {

// `text` with (width - length) / 2 spaces, rounded down, before and after; a text of `width` or
// more bytes is not padded.
QByteArray Centred(QByteArrayView text, int width);
// `left` at the left and `right` at the right of `width` bytes; a pair that does not fit is written
// with nothing between them and is not cut.
QByteArray LeftAndRight(QByteArrayView left, QByteArrayView right, int width);
// `width` underscores; none for a width below one.
QByteArray Rule(int width);
// Kopecks as rubles, ".", two kopeck digits: 105 is "1.05", 5 is "0.05".
QByteArray Rubles(int64_t kopecks);
// Every byte but the last four replaced by "*".
QByteArray MaskedCard(QByteArrayView card);
// `text` with every card number in it masked, so that a receipt can be logged: a run of 13 to 19
// digits, whose groups may be parted by one blank or "-", keeps its last four digits and has every
// other digit replaced by "*". Shorter runs (amounts, dates, codes) stay as they are. A number of
// one run followed by a track's separator ("=" or "D" of track 2, "^" of track 1) is track data,
// masked whole as payments::MaskedCardData masks it (card_data.h) with its sentinels: the holder's
// name, the expiry, the service code and the issuer's data never show.
QByteArray MaskedCardNumbers(QByteArrayView text);
QString MaskedCardNumbers(QStringView text);
// The ten-byte date at the left and the five-byte time at the right of `width` bytes. A width below
// 15 puts them side by side.
QByteArray DateLine(QByteArrayView date, QByteArrayView time, int width);

// The three kinds of approved operation that a day-close list counts, by the word of its heading.
enum class OperationKind { kPurchase, kReversal, kRefund };
// The heading's word: "ОПЛАТА", "ОТМЕНА" or "ВОЗВРАТ".
QByteArray HeadingWord(OperationKind kind);
// The word in double quotes, as receipts and list records carry it.
QByteArray QuotedHeading(OperationKind kind);

// One record of a day-close list: eight fields separated by ";", ended by the byte 0x01 (and, in
// some lists, a line feed). The fifth field is the one whose text comes from the bank, so the first
// four fields are read from the left and the last three from the right, and whatever lies between
// them, ";" included, is the fifth.
struct DayCloseRecord {
  QByteArray rrn, date, heading, card, bank_text, terminal_id, auth_code;
  int64_t amount = 0;
  OperationKind kind = OperationKind::kPurchase;
};

// The record text of one list entry, without its end bytes. A ";" in a field other than the fifth
// is replaced by ",", so that the record keeps its eight fields.
QByteArray DayCloseRecordText(const DayCloseRecord& record);

// The records of a whole list, in their order. A record that has fewer than eight fields or whose
// heading field holds none of the three words is skipped; the reading goes on after it. Text after
// the last 0x01 is no record.
std::vector<DayCloseRecord> ReadDayCloseList(QByteArrayView list);

// The sums of one card label or card name, in kopecks.
struct DayCloseGroup {
  QByteArray name;
  int64_t purchases = 0, reversals = 0, refunds = 0;
};
// Adds `amount` to the group of `name`, which is made at the end when it is new.
void AddToGroup(std::vector<DayCloseGroup>& groups, const QByteArray& name, OperationKind kind,
                int64_t amount);
// For each group: an empty line, its name, then its three sums in rubles under their words.
QByteArray DayCloseTotals(const std::vector<DayCloseGroup>& groups);

}  // namespace tillon::terminals
