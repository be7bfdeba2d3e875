#include "payments/modules/giftora/journal.h"

#include <QFile>
#include <bit>

#include <cstring>
#include <map>
#include <utility>
#include "platform/core/format.h"
#include "platform/storage/files.h"

namespace tillon::giftora {
namespace {

// The records are stored little-endian, as every machine this runs on holds them.
static_assert(std::endian::native == std::endian::little);

QString IdentityPath(const QString& path) { return path + u".ids"_s; }

// The whole identities by record number; a later line wins.
std::map<int32_t, std::pair<QByteArray, QByteArray>> ReadIdentities(const QString& path) {
  std::map<int32_t, std::pair<QByteArray, QByteArray>> identities;
  QFile file(IdentityPath(path));
  if (!file.open(QIODevice::ReadOnly)) return identities;
  QByteArrayList lines = file.readAll().split('\n');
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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const auto identities = ReadIdentities(path);
  Transaction transaction;
  while (file.read(reinterpret_cast<char*>(&transaction.record), kRecordSize) == kRecordSize) {
    if (!keep(transaction.record)) continue;
    const auto found = identities.find(transaction.record.Number);
    transaction.TransactionId =
        found != identities.end() ? found->second.first : FieldText(transaction.record.TransactionId);
    transaction.CardNumber =
        found != identities.end() ? found->second.second : FieldText(transaction.record.CardNumber);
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
  constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite, kOwnerOnly)) return -1;
  constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  if (file.permissions() & kOthers) file.setPermissions(kOwnerOnly);
  const int64_t whole = file.size() / kRecordSize * kRecordSize;
  if (whole != file.size() && !file.resize(whole)) return -1;
  transaction.record.Number = static_cast<int32_t>(whole / kRecordSize);
  if (!file.seek(whole) ||
      file.write(reinterpret_cast<const char*>(&transaction.record), kRecordSize) != kRecordSize ||
      !file.flush()) {
    return -1;
  }
  file.close();
  // Without its line the record still gives what it holds of both.
  try {
    AppendToJournal(IdentityPath(path),
                    QByteArray::number(transaction.record.Number) + '\t' + transaction.TransactionId.toHex() +
                        '\t' + transaction.CardNumber.toHex() + '\n',
                    Durability::kCached, 0, '\n', FileAccess::kOwnerOnly);
  } catch (const std::exception&) {
  }
  return 0;
}

int32_t UpdateTransaction(const QString& path, const TransactionRecord& record) {
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadWrite)) return -1;
  const int64_t offset = int64_t{record.Number} * kRecordSize;
  if (record.Number < 0 || file.size() < offset) return -2;
  if (!file.seek(offset) || file.write(reinterpret_cast<const char*>(&record), kRecordSize) != kRecordSize) {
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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  TransactionRecord record;
  while (file.read(reinterpret_cast<char*>(&record), kRecordSize) == kRecordSize) {
    ++totals.Count;
    totals.TotalSum = static_cast<int32_t>(int64_t{totals.TotalSum} + record.CardAmount);  // wraps
    ++(record.Online == 0 ? totals.Offline : totals.Online);
  }
  return 0;
}

int32_t ClearTransactions(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner)) return -1;
  file.close();
  QFile::remove(IdentityPath(path));
  return 0;
}

}  // namespace tillon::giftora
