// A journal of fixed-width records, one after the other with nothing between them. Each field is a
// single-byte text, left-aligned and padded with spaces to its width; a longer value is cut, so that
// every record keeps its place in the file.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tillon::payments {

using JournalRecord = std::vector<QByteArray>;  // one value per field, trailing spaces removed

class FixedWidthJournal {
 public:
  FixedWidthJournal(QString path, std::vector<qsizetype> widths);

  const QString& Path() const { return path_; }
  qsizetype RecordSize() const { return record_size_; }

  // The bytes of one record.
  QByteArray Encode(const JournalRecord& record) const;

  // Appends one record, creating the file when it is missing. False when the file cannot be
  // written; the journal is then unchanged.
  bool Append(const JournalRecord& record) const;

  // The first record that `matches`, read from the start; nothing when the file is missing or
  // unreadable or ends first. A short record at the end is not read.
  std::optional<JournalRecord> Find(const std::function<bool(const JournalRecord&)>& matches) const;

  // False when there was no file.
  bool Remove() const;

 private:
  QString path_;
  std::vector<qsizetype> widths_;
  qsizetype record_size_ = 0;
};

}  // namespace tillon::payments
