// The local journal of printed receipts: one SQLite file per fiscal drive. The receipt-journal
// plug-in writes it after each receipt; the engine reads it back to find, show and print receipts
// again. Writers of every process are serialised by the named semaphore "FISKORADBLOCK"; readers
// rely on SQLite's own file locking.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <memory>

#include "driver/common/logger.h"
#include "driver/link/named_locks.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/text.h"

namespace tillon {
class Database;
class Statement;
}  // namespace tillon

namespace tillon::driver {

// One receipt as it is kept.
struct TReceiptDBRec {
  uint32_t FDNumber = 0;  // fiscal document number
  QString RecText;        // the receipt as printed, lines separated by CR LF
  bool IsFound = false;   // a read found a row
  DateTime RecDateTime;
  uint32_t FiscalSign = 0;
  // 1 to 4 and 101 to 104 are receipts with a calculation sign.
  int32_t RecType = 0;
  int32_t SessionNumber = 0;
  Currency Summ;
  int32_t RecInSession = 0;
  int32_t RecNumber = 0;
  QString Operator;  // cashier name
  int32_t TaxType = 0;
};

// Used by one thread at a time, its owner's. Only StartSessionRequest raises: every other failure
// goes to the log and reads as a missing row, or as false from PostReceipt.
class TRecDB {
 public:
  TRecDB();
  ~TRecDB();
  TRecDB(const TRecDB&) = delete;
  TRecDB& operator=(const TRecDB&) = delete;

  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& file_name) { FFileName = file_name; }

  // Makes a new, empty database in FileName, replacing whatever file had that name. Runs under the
  // semaphore, so that a writer posting at that moment is not lost between the delete and the
  // schema.
  void CreateDB();
  // What a writer calls in place of "the file is missing, so CreateDB": the check and the creation
  // both run under the semaphore, so that two writers that find the file missing at once do not
  // delete each other's first receipts. True when it made the file. Errors as CreateDB's.
  bool CreateDBIfMissing();
  // Appends one receipt under the semaphore. True once it is committed; false, with the file as it
  // was, when it could not be (a missing file, a full disk).
  [[nodiscard]] bool PostReceipt(const TReceiptDBRec& rec);
  // The first row with that fiscal document number; IsFound false when there is none.
  TReceiptDBRec FindReceipt(uint32_t number);
  // Starts the query of every receipt of `session`, ending one that runs. Raises when the file
  // cannot be opened or the query prepared, leaving no query running. The rows are read at once
  // and the file closed, so that a query left half read keeps no writer waiting.
  void StartSessionRequest(int32_t session);
  // The next row of the session query; IsFound false at its end, on a step error or with no query.
  TReceiptDBRec GetNextDocument();
  bool QueryStarted() const { return FQueryStarted; }

  // Waits without limit for the semaphore, opening it first.
  void Lock();
  void UnLock();

 private:
  void StopQuery();
  void MakeSchema();

  TSemaphore FSemaphore;
  QString FFileName;
  TLogger FLogger{u"TRecDB"_s};
  std::deque<TReceiptDBRec> FRows;  // what the running query has still to give
  bool FQueryStarted = false;
};

// Seconds since 1970-01-01 00:00:00.001 on the same wall clock, rounded to the nearest, halves to
// even: what the recdatetime column holds.
int64_t EncodeUnixTime(DateTime value);
DateTime DecodeUnixTime(int64_t seconds);

}  // namespace tillon::driver
