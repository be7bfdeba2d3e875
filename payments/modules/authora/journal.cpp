#include "payments/modules/authora/journal.h"

#include "platform/storage/files.h"

namespace tillon::authora {
namespace {

constexpr qsizetype kStanSize = 6;
constexpr qsizetype kCodeSize = 20, kAmountSize = 15;
constexpr qsizetype kRecordSize = 2 * kCodeSize + kAmountSize;
// Far beyond a till's purchases (some 300,000 records): a journal beyond it is refused unread.
constexpr qsizetype kMostJournal = 16 * 1024 * 1024;

QByteArray Field(QByteArrayView value, qsizetype width) {
  return value.first(std::min(value.size(), width)).toByteArray().leftJustified(width, ' ');
}

QByteArray WithoutTrailingSpaces(QByteArrayView field) {
  while (field.endsWith(' ')) field.chop(1);
  return field.toByteArray();
}

QByteArray Stepped(QByteArrayView stan) {
  const int next = stan.toByteArray().toInt() + 1;
  return QByteArray::number(next > 999999 ? 1 : next).rightJustified(kStanSize, '0');
}

}  // namespace

void TransactionJournal::SetUpStan() {
  if (!stan_.isEmpty()) return StepStan();
  std::optional<QByteArray> journal;
  try {
    journal = TryReadFile(path_, kMostJournal);
  } catch (const std::exception&) {
    // A journal that is there but cannot be read is kept as it is for its records; storing the STAN
    // then fails before the first request.
    stan_ = "000001";
    return;
  }
  if (journal) {
    stan_ = journal->first(std::min(journal->size(), kStanSize));
    StepStan();
    return;
  }
  stan_ = "000001";
  try {
    ReplaceFile(path_, "000000");
  } catch (const std::exception&) {
  }
}

void TransactionJournal::StepStan() {
  const QByteArray next = Stepped(stan_);
  WriteStan(next);
  stan_ = next;
}

void TransactionJournal::WriteStan(const QByteArray& stan) const {
  QByteArray journal = TryReadFile(path_, kMostJournal).value_or(QByteArray());
  if (journal.size() < kStanSize) journal = stan;
  journal.replace(0, kStanSize, stan);
  ReplaceFile(path_, journal);
}

void TransactionJournal::Append(QByteArrayView auth_code, QByteArrayView rrn, int64_t amount) const {
  try {
    QByteArray journal = TryReadFile(path_, kMostJournal).value_or(QByteArray());
    // A journal shorter than its header, or torn inside a record, is written on from the last whole
    // record, so that every record keeps its place.
    const qsizetype size = journal.size();
    if (size < kStanSize) {
      journal = stan_.leftJustified(kStanSize, '0');
    } else {
      journal.truncate(size - (size - kStanSize) % kRecordSize);
    }
    ReplaceFile(path_, journal + Field(auth_code, kCodeSize) + Field(rrn, kCodeSize) +
                           Field(QByteArray::number(amount), kAmountSize));
  } catch (const std::exception&) {
  }
}

std::optional<int64_t> TransactionJournal::Find(QByteArrayView auth_code, QByteArrayView rrn) const {
  if (auth_code.isEmpty() && rrn.isEmpty()) return std::nullopt;
  std::optional<QByteArray> journal;
  try {
    journal = TryReadFile(path_, kMostJournal);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!journal) return std::nullopt;
  for (qsizetype at = kStanSize;; at += kRecordSize) {
    const QByteArray record = journal->mid(at, kRecordSize);
    if (record.size() < kRecordSize || record.trimmed().isEmpty()) return std::nullopt;
    if (WithoutTrailingSpaces(QByteArrayView(record).sliced(0, kCodeSize)) == auth_code &&
        WithoutTrailingSpaces(QByteArrayView(record).sliced(kCodeSize, kCodeSize)) == rrn) {
      bool ok = false;
      const int64_t amount =
          WithoutTrailingSpaces(QByteArrayView(record).sliced(2 * kCodeSize, kAmountSize)).toLongLong(&ok);
      return ok ? std::optional<int64_t>(amount) : std::nullopt;
    }
  }
}

}  // namespace tillon::authora
