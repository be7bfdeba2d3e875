#include "payments/kit/fixed_width_journal.h"

#include <numeric>

#include "platform/storage/files.h"

namespace tillon::payments {
namespace {

// Far beyond the records of a till's days: a journal beyond it is refused unread, and nothing is
// found in it.
constexpr qsizetype kMostJournal = 64 * 1024 * 1024;

QByteArray WithoutTrailingSpaces(QByteArrayView field) {
  while (field.endsWith(' ')) field.chop(1);
  return field.toByteArray();
}

}  // namespace

FixedWidthJournal::FixedWidthJournal(QString path, std::vector<qsizetype> widths)
    : path_(std::move(path)),
      widths_(std::move(widths)),
      record_size_(std::accumulate(widths_.begin(), widths_.end(), qsizetype{0})) {}

QByteArray FixedWidthJournal::Encode(const JournalRecord& record) const {
  QByteArray bytes;
  bytes.reserve(record_size_);
  for (size_t field = 0; field < widths_.size(); ++field) {
    const QByteArray value = field < record.size() ? record[field] : QByteArray();
    bytes += value.left(widths_[field]).leftJustified(widths_[field], ' ');
  }
  return bytes;
}

bool FixedWidthJournal::Append(const JournalRecord& record) const {
  try {
    AppendToJournal(path_, Encode(record), Durability::kSynced, record_size_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<JournalRecord> FixedWidthJournal::Find(
    const std::function<bool(const JournalRecord&)>& matches) const {
  std::optional<QByteArray> file;
  try {
    file = TryReadFile(path_, kMostJournal);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!file) return std::nullopt;
  for (qsizetype at = 0; at + record_size_ <= file->size(); at += record_size_) {
    JournalRecord record;
    qsizetype offset = at;
    for (const qsizetype width : widths_) {
      record.push_back(WithoutTrailingSpaces(QByteArrayView(*file).sliced(offset, width)));
      offset += width;
    }
    if (matches(record)) return record;
  }
  return std::nullopt;
}

bool FixedWidthJournal::Remove() const {
  try {
    return RemoveFile(path_);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tillon::payments
