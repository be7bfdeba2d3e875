// Daily journals of the check transactions, for other programs to read: one UTF-8 file a day of the
// transaction's date, "yyyymmdd.log", one line of twelve ";"-terminated fields a transaction.
#pragma once

#include <QString>
#include <optional>

#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/storage/files.h"

namespace tillon::tallix {

struct Transaction {
  int32_t code = 0;
  DateTime date;
  int32_t type = 0;
  int32_t pos_number = 0;
  int32_t check_number = 0;
  int32_t cashier_code = 0;
  QString goods_code;
  int32_t section = 0;
  Currency price;
  Currency quantity;
  Currency sum;
};

// The line without its CR LF: "1;05.03.24;09:07:02;11;3;125;7;777;1;99.90;2.000;199.80;".
QString JournalLine(const Transaction& transaction);

// Writes nothing until the configuration has switched archiving on, and then into the folder it
// names before each write. A line that cannot be written is logged and lost; the caller goes on.
// The day's file stays open between lines, so a day of checks opens it once; other programs still
// read and append to it as they did.
class TransactionJournal {
 public:
  void Activate() { active_ = true; }
  bool Active() const { return active_; }
  void SetFolder(QString folder) { folder_ = std::move(folder); }

  void Write(const Transaction& transaction);
  // The day's file; makes the folder, one level, when it is missing.
  QString FileName(DateTime date) const;

 private:
  bool active_ = false;
  QString folder_;
  std::optional<JournalFile> file_;  // the file of the last line written
};

}  // namespace tillon::tallix
