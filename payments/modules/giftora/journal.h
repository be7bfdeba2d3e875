// The activation journal "Transactions.dt": 144-byte records with no header, record n at n * 144,
// integers little-endian, texts zero-terminated in code page 1251. A record holds at most 14
// characters of the card number and the transaction identifier, so the whole of both lies beside
// it, one line per record in "<journal>.ids", for the close of day to send again.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace tillon::giftora {

#pragma pack(push, 1)
struct TransactionRecord {
  int32_t Number;  // the record's position in the file
  int32_t Reserved;
  int32_t CardAmount;  // whole roubles
  uint8_t Prepaid;     // 1 a card of fixed nominal, 0 a refillable one
  uint8_t Online;      // 1 confirmed by the gateway, 0 accepted off line
  char TransactionId[15];
  char CardNumber[15];  // as entered
  char IdLog[15];
  char AuthCode[15];
  char DateOper[25];
  char Card[15];  // as the gateway returned it
  char Expiry[15];
  char Comm[15];
};
#pragma pack(pop)
static_assert(sizeof(TransactionRecord) == 144);

inline constexpr int64_t kRecordSize = sizeof(TransactionRecord);

// A record, all zero, and the whole card number and transaction identifier that it stands for.
struct Transaction {
  TransactionRecord record{};
  QByteArray TransactionId;
  QByteArray CardNumber;

  // Fills both, and the record's copies cut to its fields.
  void SetIdentity(const QByteArray& transaction_id, const QByteArray& card_number);
};

struct TransactionTotals {
  int32_t Count = 0;
  int32_t TotalSum = 0;  // the card amounts of every record, whole roubles
  int32_t Offline = 0;
  int32_t Online = 0;
};

// Copies `text` into a record's field, cut to leave its terminating zero; the rest is zero.
template <size_t N>
void SetField(char (&field)[N], QByteArrayView text) {
  std::fill(std::begin(field), std::end(field), '\0');
  std::copy_n(text.data(), std::min<size_t>(static_cast<size_t>(text.size()), N - 1), field);
}
template <size_t N>
QByteArray FieldText(const char (&field)[N]) {
  return QByteArray(field, static_cast<qsizetype>(qstrnlen(field, N)));
}

// 0 written; -1 the file cannot be opened. A torn last record is cut off first.
int32_t AppendTransaction(const QString& path, Transaction transaction);
// 1 written; -1 no file to open; -2 the file ends before the record's place.
int32_t UpdateTransaction(const QString& path, const TransactionRecord& record);
// 0 and the records whose Online is 0 (or exactly 1), in file order; -1 and none.
int32_t ReadOfflineTransactions(std::vector<Transaction>& list, const QString& path);
int32_t ReadOnlineTransactions(std::vector<Transaction>& list, const QString& path);
// 0; -1 and all zero when the file cannot be opened.
int32_t CountTransactions(TransactionTotals& totals, const QString& path);
// 0 the journal is empty (created when missing); -1 it cannot be opened.
int32_t ClearTransactions(const QString& path);

}  // namespace tillon::giftora
