#include "payments/modules/giftora/journal.h"

#include <QFile>
#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "platform/core/format.h"
#include "platform/storage/files.h"
#include "platform/storage/opened_file.h"

namespace tillon::giftora {
namespace {

// The records are stored little-endian, as every machine this runs on holds them.
static_assert(std::endian::native == std::endian::little);

// What a journal may hold, far beyond a day of activations (some 460,000 records), and its lines of
// identities: a file beyond it is refused rather than read into memory whole.
constexpr qsizetype kMostJournal = 64 * 1024 * 1024;
constexpr qsizetype kMostIdentities = 2 * kMostJournal;

QString IdentityPath(const QString& path) { return path + u".ids"_s; }

// The file, or nothing when it is missing or cannot be read.
std::optional<QByteArray> ReadWhole(const QString& path, qsizetype most) {
  try {
    return TryReadFile(path, most);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The whole identities by record number; a later line wins.
std::map<int32_t, std::pair<QByteArray, QByteArray>> ReadIdentities(const QString& path) {
  std::map<int32_t, std::pair<QByteArray, QByteArray>> identities;
  const std::optional<QByteArray> text = ReadWhole(IdentityPath(path), kMostIdentities);
  if (!text) return identities;
  QByteArrayList lines = text->split('\n');
  lines.removeLast();  // nothing, or a line that a killed writer left unfinished
  for (const QByteArray& line : lines) {
    const QList<QByteArray> parts = line.split('\t');
    if (parts.size() != 3) continue;
    bool ok = false;
    const int32_t number = parts[0].toInt(&ok);
    if (ok) identities[number] = {QByteArray::fromHex(parts[1]), QByteArray::fromHex(parts[2])};
  }
  return identities;
}

template <class Keep>
int32_t ReadTransactions(std::vector<Transaction>& list, const QString& path, Keep keep) {
  list.clear();
  const std::optional<QByteArray> journal = ReadWhole(path, kMostJournal);
  if (!journal) return -1;
  const auto identities = ReadIdentities(path);
  Transaction transaction;
  for (qsizetype at = 0; at + kRecordSize <= journal->size(); at += kRecordSize) {
    std::memcpy(&transaction.record, journal->constData() + at, kRecordSize);
    if (!keep(transaction.record)) continue;
    // A line is the record's only where it begins as the record's own fields do: a line left by a
    // record that never came, or by a journal cleared without its lines, names another card.
    const QByteArray id = FieldText(transaction.record.TransactionId);
    const QByteArray card = FieldText(transaction.record.CardNumber);
    const auto found = identities.find(transaction.record.Number);
    const bool whole = found != identities.end() && found->second.first.startsWith(id) &&
                       found->second.second.startsWith(card);
    transaction.TransactionId = whole ? found->second.first : id;
    transaction.CardNumber = whole ? found->second.second : card;
    list.push_back(transaction);
  }
  return 0;
}

}  // namespace

void Transaction::SetIdentity(const QByteArray& transaction_id, const QByteArray& card_number) {
  TransactionId = transaction_id;
  CardNumber = card_number;
  SetField(record.TransactionId, transaction_id);
  SetField(record.CardNumber, card_number);
}

int32_t AppendTransaction(const QString& path, Transaction transaction) {
  // It holds card numbers, so it is the owner's alone, also where an earlier build left it open.
  // The journal cuts off a record that a killed writer left torn, so the new one's number is that of
  // the whole records before it.
  try {
    const int64_t size = FileExists(path) ? FileSize(path) : 0;
    transaction.record.Number = static_cast<int32_t>(size / kRecordSize);
  } catch (const std::exception&) {
    return -1;
  }
  // The whole numbers go first, so that no record on the disk lacks them but one whose line could
  // not be written: an off-line record sent again with only what it holds of the card's number
  // would be refused at every close of day. A line whose record never came is overwritten by the
  // next record's of the same number.
  try {
    AppendToJournal(IdentityPath(path),
                    QByteArray::number(transaction.record.Number) + '\t' + transaction.TransactionId.toHex() +
                        '\t' + transaction.CardNumber.toHex() + '\n',
                    Durability::kSynced, 0, '\n', FileAccess::kOwnerOnly);
  } catch (const std::exception&) {
  }
  // On the disk before it is answered: an off-line activation is the only trace of a card sold
  // that the gateway has yet to be told of, and a loss of power must not take it.
  try {
    AppendToJournal(path, QByteArrayView(reinterpret_cast<const char*>(&transaction.record), kRecordSize),
                    Durability::kSynced, kRecordSize, '\n', FileAccess::kOwnerOnly);
  } catch (const std::exception&) {
    return -1;
  }
  return 0;
}

int32_t UpdateTransaction(const QString& path, const TransactionRecord& record) {
  QFile file;
  try {
    if (!OpenFile(file, path, QIODevice::ReadWrite | QIODevice::ExistingOnly)) return -1;
  } catch (const std::exception&) {
    return -1;
  }
  const int64_t offset = int64_t{record.Number} * kRecordSize;
  if (record.Number < 0 || file.size() < offset) return -2;
  // Written through before it is told done: a write that the disk refuses says so.
  if (!file.seek(offset) || file.write(reinterpret_cast<const char*>(&record), kRecordSize) != kRecordSize ||
      !file.flush()) {
    return -1;
  }
  return 1;
}

int32_t ReadOfflineTransactions(std::vector<Transaction>& list, const QString& path) {
  return ReadTransactions(list, path, [](const TransactionRecord& record) { return record.Online == 0; });
}

int32_t ReadOnlineTransactions(std::vector<Transaction>& list, const QString& path) {
  return ReadTransactions(list, path, [](const TransactionRecord& record) { return record.Online == 1; });
}

int32_t CountTransactions(TransactionTotals& totals, const QString& path) {
  totals = {};
  const std::optional<QByteArray> journal = ReadWhole(path, kMostJournal);
  if (!journal) return -1;
  TransactionRecord record;
  for (qsizetype at = 0; at + kRecordSize <= journal->size(); at += kRecordSize) {
    std::memcpy(&record, journal->constData() + at, kRecordSize);
    ++totals.Count;
    totals.TotalSum = static_cast<int32_t>(int64_t{totals.TotalSum} + record.CardAmount);  // wraps
    ++(record.Online == 0 ? totals.Offline : totals.Online);
  }
  return 0;
}

int32_t ClearTransactions(const QString& path) {
  try {
    QFile file;
    if (!OpenFile(file, path, QIODevice::ReadWrite | QIODevice::Truncate, FileAccess::kOwnerOnly)) return -1;
    file.close();
  } catch (const std::exception&) {
    return -1;
  }
  try {
    RemoveFile(IdentityPath(path));
  } catch (const std::exception&) {
    // The records are gone; lines of numbers no record has any more are never read.
  }
  return 0;
}

}  // namespace tillon::giftora
