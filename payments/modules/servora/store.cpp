#include "payments/modules/servora/store.h"

#include <algorithm>
#include <optional>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"
#include "platform/storage/paths.h"
#include "platform/storage/sqlite.h"

namespace tillon::servora {
namespace {

constexpr Milliseconds kBusyTime = 60s;

QByteArray DateText(DateTime time) { return time.Format(u"yyyy-mm-dd hh:nn:ss").toLatin1(); }

// Adds one to a text of decimal digits; the empty text gives "1".
QByteArray IncrementDecimalText(QByteArray digits) {
  for (qsizetype at = digits.size() - 1; at >= 0; --at) {
    if (digits[at] != '9') {
      digits[at] = static_cast<char>(digits[at] + 1);
      return digits;
    }
    digits[at] = '0';
  }
  return '1' + digits;
}

QByteArray Bytes(const Statement& row, int column) { return ToAnsi(row.Text(column)); }

void FinishReports(Database& database, const QString& folder);

}  // namespace

StoreError::StoreError(int32_t code, QStringView message) : Error(message), code_(code) {}
StoreError::~StoreError() = default;

CPayTransaction::CPayTransaction() = default;
CPayTransaction::~CPayTransaction() = default;

template <class Action>
int32_t CPayTransaction::Guarded(Action action) {
  try {
    if (!database_) throw StoreError(kNotOpen, u"CPPSQLITE_ERROR[1000]: Database not open");
    action(*database_);
    return 0;
  } catch (const SqliteError& error) {
    last_error_ = error.Message();
    return error.Code() != 0 ? error.Code() : 1;
  } catch (const StoreError& error) {
    last_error_ = error.Message();
    return error.Code();
  }
}

QString CPayTransaction::LastError() const {
  std::lock_guard lock(mutex_);
  return last_error_;
}

int32_t CPayTransaction::Open(const QString& folder) {
  std::lock_guard lock(mutex_);
  database_.reset();
  try {
    database_ = std::make_unique<Database>(folder + u"Alpha.sqlite"_s, Database::Mode::kCreate, kBusyTime);
  } catch (const SqliteError& error) {
    last_error_ = error.Message();
    return error.Code() != 0 ? error.Code() : 1;
  }
  return Guarded([](Database& database) {
    database.Execute(
        u"CREATE TABLE IF NOT EXISTS TRANSACTIONS (Id integer,TransId text,Service text,Pay_info text,Acc text,"
        u"Amount integer,State integer,DateTimeTr text,IsUnloading integer);");
    database.Execute(u"CREATE TABLE IF NOT EXISTS TRANSACTIONIDS (Id integer,TransId text);");
    database.Execute(u"INSERT INTO TRANSACTIONIDS(Id,TransId) VALUES (1,'0');");
    database.Execute(u"CREATE TABLE IF NOT EXISTS REPORTS (Name text,Draft text);");
    try {
      FinishReports(database, {});
    } catch (const std::exception&) {
      // The next report tries again.
    }
  });
}

void CPayTransaction::Close() {
  std::lock_guard lock(mutex_);
  database_.reset();
}

int32_t CPayTransaction::NextNumber() {
  std::lock_guard lock(mutex_);
  int32_t next = 0;
  if (const int32_t code = Guarded([&](Database& database) {
        Statement max = database.Prepare(u"SELECT MAX(Id) AS IdMax FROM TRANSACTIONS;");
        next = max.Step() ? static_cast<int32_t>(max.Integer(0)) + 1 : 1;
      });
      code != 0) {
    throw StoreError(code, last_error_);
  }
  return next;
}

QByteArray CPayTransaction::NextTransId() {
  std::lock_guard lock(mutex_);
  QByteArray next = "1";
  if (const int32_t code = Guarded([&](Database& database) {
        Transaction transaction(database);
        Statement max = database.Prepare(u"SELECT MAX(TransId) AS IdMax FROM TRANSACTIONIDS;");
        if (!max.Step()) return;
        next = IncrementDecimalText(max.Text(0).toLatin1());
        max.Reset();
        database.Execute(u"UPDATE TRANSACTIONIDS SET TransId=?1 WHERE Id=1;", QString::fromLatin1(next));
        transaction.Commit();
      });
      code != 0) {
    throw StoreError(code, last_error_);
  }
  return next;
}

int32_t CPayTransaction::Add(int32_t number, const QByteArray& id, const QByteArray& service,
                             const QByteArray& account, int32_t amount, const QByteArray& date) {
  std::lock_guard lock(mutex_);
  return Guarded([&](Database& database) {
    database.Execute(
        u"INSERT INTO TRANSACTIONS (Id,TransId,Service,Pay_info,Acc,Amount,State,DateTimeTr,IsUnloading) "
        u"VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9);",
        number, FromAnsi(id), FromAnsi(service), u"Система"_s, FromAnsi(account), amount, kVerified,
        FromAnsi(date.isEmpty() ? DateText(Now()) : date), 0);
  });
}

int32_t CPayTransaction::Load(int32_t number, StoredTransaction& into) {
  std::lock_guard lock(mutex_);
  bool found = false;
  const int32_t code = Guarded([&](Database& database) {
    Statement row = database.Prepare(
        u"SELECT TransId,Service,Pay_info,Acc,Amount,State,DateTimeTr,IsUnloading FROM TRANSACTIONS WHERE Id=?1;",
        number);
    if (!row.Step()) return;
    found = true;
    into = {.Id = number,
            .TransId = Bytes(row, 0),
            .Service = Bytes(row, 1),
            .Pay_info = Bytes(row, 2),
            .Acc = Bytes(row, 3),
            .Amount = static_cast<int32_t>(row.Integer(4)),
            .State = static_cast<int32_t>(row.Integer(5)),
            .DateTimeTr = Bytes(row, 6),
            .IsUnloading = static_cast<int32_t>(row.Integer(7))};
  });
  if (code != 0) return code;
  return found ? 0 : kNoSuchRow;
}

int32_t CPayTransaction::Update(const StoredTransaction& t) {
  std::lock_guard lock(mutex_);
  // A shift report may have marked the row since it was loaded (the resend thread holds its copy
  // over the host's answer while the caller closes the shift): the mark is kept, or the row would
  // stand in the next report too.
  return Guarded([&](Database& database) {
    database.Execute(
        u"UPDATE TRANSACTIONS SET TransId=?1,Service=?2,Pay_info=?3,Acc=?4,Amount=?5,State=?6,DateTimeTr=?7,"
        u"IsUnloading=MAX(IFNULL(IsUnloading,0),?8) WHERE Id=?9;",
        FromAnsi(t.TransId), FromAnsi(t.Service), FromAnsi(t.Pay_info), FromAnsi(t.Acc), t.Amount, t.State,
        FromAnsi(t.DateTimeTr), t.IsUnloading, t.Id);
  });
}

int32_t CPayTransaction::ListUnsent(std::vector<int32_t>& numbers) {
  std::lock_guard lock(mutex_);
  numbers.clear();
  return Guarded([&](Database& database) {
    Statement rows = database.Prepare(u"SELECT Id FROM TRANSACTIONS WHERE State=?1 OR State=?2;",
                                      kPaymentToResend, kApprovalToResend);
    while (rows.Step()) numbers.push_back(static_cast<int32_t>(rows.Integer(0)));
  });
}

int32_t CPayTransaction::DeleteOld(int32_t days) {
  std::lock_guard lock(mutex_);
  const QByteArray cut_off = DateText(Now() - std::chrono::seconds(int64_t{days} * 86400));
  return Guarded([&](Database& database) {
    database.Execute(u"DELETE FROM TRANSACTIONS WHERE DateTimeTr<?1 AND IsUnloading=1;",
                     QString::fromLatin1(cut_off));
  });
}

namespace {

// A report is written whole beside its folder's other reports, in a folder of drafts that only the
// report writes into, and put under its name only once the store has marked its transactions and
// named the draft, in one transaction: a kill leaves either a draft that no mark names, whose
// transactions the next report holds, or one that the store names, which the next start or close
// puts in place. The lock keeps two tills sharing the folder from taking each other's drafts.
constexpr QStringView kDrafts = u".report-drafts";
constexpr QStringView kDraftsLock = u"lock";

struct PendingReport {
  QString name, draft;
};

std::vector<PendingReport> PendingReports(Database& database) {
  std::vector<PendingReport> pending;
  Statement rows = database.Prepare(u"SELECT Name,Draft FROM REPORTS;");
  while (rows.Step()) pending.push_back({rows.Text(0), rows.Text(1)});
  return pending;
}

// A name of the report's second that no file and no report still to be put in place has.
QString FreeReportName(const QString& stem, const std::vector<PendingReport>& pending) {
  for (int copy = 1; copy < 100; ++copy) {
    const QString trying = stem + (copy == 1 ? QString() : u"_"_s + QString::number(copy)) + u".txt"_s;
    if (FileExists(trying)) continue;
    if (std::ranges::any_of(pending, [&](const PendingReport& report) { return report.name == trying; }))
      continue;
    return trying;
  }
  return {};
}

// Puts a marked report in place, as its name, or a free name of its second when another file took
// that meanwhile. False when it is not yet sure to stay there.
bool PutInPlace(const PendingReport& report, const std::vector<PendingReport>& pending) {
  try {
    if (FileExists(report.draft)) {
      QString name = report.name;
      if (FileExists(name)) name = FreeReportName(name.chopped(4) + u"_again"_s, pending);
      if (name.isEmpty()) return false;
      RenameFile(report.draft, name);
    } else if (FileExists(report.name)) {
      SyncFile(report.name);  // its rename may have been the one whose folder's sync failed
    }                         // else its reader took it away
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Puts in place the reports marked and not yet there, and takes away the drafts of `folder`'s
// reports that no mark names.
void FinishReports(Database& database, const QString& folder) {
  const std::vector<PendingReport> pending = PendingReports(database);
  for (const PendingReport& report : pending) {
    std::optional<FileLock> lock;
    if (FolderExists(FolderOf(report.draft))) {
      lock.emplace(JoinPath(FolderOf(report.draft), kDraftsLock));
      lock->Lock();
    }
    if (PutInPlace(report, pending)) {
      database.Execute(u"DELETE FROM REPORTS WHERE Name=?1 AND Draft=?2;", report.name, report.draft);
    }
  }
  if (folder.isEmpty()) return;
  const QString drafts = JoinPath(folder, kDrafts);
  if (!FolderExists(drafts)) return;
  // What no mark names is a draft that a killed report left before it marked anything.
  FileLock lock(JoinPath(drafts, kDraftsLock));
  lock.Lock();
  const std::vector<PendingReport> left = PendingReports(database);
  const HeldFolder held = HeldFolder::Open(drafts);
  for (const HeldFolder::Entry& entry : held.List()) {
    const QString& name = entry.name;
    if (entry.kind == HeldFolder::Entry::kFolder || name == kDraftsLock) continue;
    if (std::ranges::any_of(left,
                            [&](const PendingReport& report) { return FileNameOf(report.draft) == name; }))
      continue;
    held.Remove(name);
  }
}

// The report of WriteReport; raises what its files and the store raise.
void Report(Database& database, const QString& folder, QString* written) {
  FinishReports(database, folder);
  if (!FolderExists(folder))
    throw StoreError(kNoSuchRow, u"Невозможно создать файл отчета: нет каталога "_s + folder);
  const QString drafts = JoinPath(folder, kDrafts);
  if (!FolderExists(drafts)) {
    // Its name in the folder outlives a loss of power before a draft in it counts.
    MakeFolders(drafts);
    SyncFile(drafts);
  }
  FileLock drafts_lock(JoinPath(drafts, kDraftsLock));
  drafts_lock.Lock();
  Transaction transaction(database);
  QByteArray lines;
  Statement rows = database.Prepare(
      u"SELECT Id,TransId,Service,Pay_info,Acc,Amount,State,DateTimeTr FROM TRANSACTIONS WHERE IsUnloading=0;");
  while (rows.Step()) {
    lines += QByteArray::number(rows.Integer(0)) + ';' + Bytes(rows, 1) + ';' + Bytes(rows, 2) + ';' +
             Bytes(rows, 3) + ';' + Bytes(rows, 4) + ';' + QByteArray::number(rows.Integer(5)) + ';' +
             QByteArray::number(rows.Integer(6)) + ';' + Bytes(rows, 7) + "\r\n";
  }
  rows.Reset();
  // An earlier report of the same second is never replaced.
  const QString stem = folder + u"Report_"_s + Now().Format(u"yyyymmdd_hhnnss");
  const std::vector<PendingReport> pending = PendingReports(database);
  const QString name = FreeReportName(stem, pending);
  if (name.isEmpty()) throw StoreError(kNoSuchRow, u"Невозможно создать файл отчета "_s + stem + u".txt"_s);
  const PendingReport report{name, JoinPath(drafts, FileNameOf(name))};
  try {
    ReplaceFile(report.draft, lines);
  } catch (const std::exception& failure) {
    RemoveFile(report.draft);
    throw StoreError(kNoSuchRow, u"Невозможно записать файл отчета "_s + name + u": "_s + ErrorText(failure));
  }
  try {
    database.Execute(u"UPDATE TRANSACTIONS SET IsUnloading=1 WHERE IsUnloading=0;");
    database.Execute(u"INSERT INTO REPORTS (Name,Draft) VALUES (?1,?2);", report.name, report.draft);
    transaction.Commit();
  } catch (...) {
    try {
      RemoveFile(report.draft);
    } catch (const std::exception&) {
      // The next report takes it away: no mark names it.
    }
    throw;
  }
  // Marked: from here on the report is made, and what a failure leaves undone the next start or
  // close does.
  try {
    RenameFile(report.draft, report.name);
  } catch (const std::exception& failure) {
    if (FileExists(report.draft))
      throw StoreError(
          kNoSuchRow,
          u"Отчет "_s + name + u" сохранен и будет записан при следующем запуске: "_s + ErrorText(failure));
    // In place, its folder's sync failed: the store still names it until the next start syncs it.
    if (written) *written = name;
    return;
  }
  try {
    database.Execute(u"DELETE FROM REPORTS WHERE Name=?1 AND Draft=?2;", report.name, report.draft);
  } catch (const SqliteError&) {
    // Made; the next start forgets it.
  }
  if (written) *written = name;
}

}  // namespace

int32_t CPayTransaction::WriteReport(const QString& folder, QString* written) {
  std::lock_guard lock(mutex_);
  return Guarded([&](Database& database) {
    try {
      Report(database, folder, written);
    } catch (const SqliteError&) {
      throw;
    } catch (const StoreError&) {
      throw;
    } catch (const std::exception& failure) {
      // The folders of the report refused: nothing is marked, or what is is put in place later.
      throw StoreError(kNoSuchRow, u"Невозможно записать отчет смены: "_s + ErrorText(failure));
    }
  });
}

}  // namespace tillon::servora
