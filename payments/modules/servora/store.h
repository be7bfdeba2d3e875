// The module's transaction store: an SQLite database "Alpha.sqlite" in the module folder with the
// service payments that the host has verified, their states, and the counter of the identifiers
// sent to the host. The manager's thread and the resend thread share it; every operation holds the
// store's lock for its length.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/error.h"

namespace tillon {
class Database;
}

namespace tillon::servora {

// States of a transaction.
inline constexpr int32_t kVerified = 0;  // checked by the host, not yet paid
inline constexpr int32_t kPaymentToResend = 1;
inline constexpr int32_t kClosed = 2;
inline constexpr int32_t kApprovalToResend = 3;
inline constexpr int32_t kRefused = 4;  // refused, being sent, or the answer was lost

// Codes besides SQLite's own.
inline constexpr int32_t kNoSuchRow = 50;  // also: the report file could not be made
inline constexpr int32_t kNotOpen = 1000;

struct StoredTransaction {
  int32_t Id = 0;
  QByteArray TransId, Service, Pay_info, Acc;
  int32_t Amount = 0;  // kopecks, commission included
  int32_t State = kVerified;
  QByteArray DateTimeTr;  // "2024-03-05 07:00:00", or the host's date of the payment
  int32_t IsUnloading = 0;
};

// A failure of the store, with its code.
class StoreError : public Error {
 public:
  StoreError(int32_t code, QStringView message);
  ~StoreError() override;
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

class CPayTransaction {
 public:
  CPayTransaction();
  CPayTransaction(const CPayTransaction&) = delete;
  CPayTransaction& operator=(const CPayTransaction&) = delete;
  virtual ~CPayTransaction();

  // Opens (creating) the database in `folder`, which ends with a separator, and adds a counter
  // row. 0, or the code of the failing step, the store then having no database.
  int32_t Open(const QString& folder);
  void Close();

  // The number after the largest stored. Raises StoreError, so that a number is never handed out
  // twice.
  int32_t NextNumber();
  // The counter, incremented and stored. Raises StoreError when it cannot be stored.
  QByteArray NextTransId();

  // Stores a verified transaction dated now, or at `date`. 0 or the error code.
  int32_t Add(int32_t number, const QByteArray& id, const QByteArray& service, const QByteArray& account,
              int32_t amount, const QByteArray& date = {});
  // 0 loaded; kNoSuchRow; else the error code. `into` is unchanged unless loaded.
  int32_t Load(int32_t number, StoredTransaction& into);
  // Writes every column of the rows with that number.
  int32_t Update(const StoredTransaction& transaction);
  // The numbers of the transactions in State 1 or 3.
  int32_t ListUnsent(std::vector<int32_t>& numbers);
  // Removes the reported transactions dated more than `days` days ago.
  int32_t DeleteOld(int32_t days);
  // Writes every transaction not yet reported to "Report_<date>_<time>.txt" in `folder` and marks
  // them reported. A report of the same second goes to a new name. 0; kNoSuchRow when no file can
  // be made; else the error code. `written` gets the file's path. Whatever befalls the call, each
  // transaction is in one report or marked in none: a report marked but not yet in place (a kill, a
  // failed rename, the code saying so) is put there by the next Open or WriteReport, and a draft of
  // one that marked nothing is taken away by the next WriteReport into the folder.
  int32_t WriteReport(const QString& folder, QString* written = nullptr);

  // The text of the last failure.
  QString LastError() const;

 private:
  template <class Action>
  int32_t Guarded(Action action);

  mutable std::mutex mutex_;
  std::unique_ptr<Database> database_;
  QString last_error_;
};

}  // namespace tillon::servora
