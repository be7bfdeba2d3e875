#include "driver/model/receipt_db.h"

#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"
#include "platform/storage/sqlite.h"

namespace tillon::driver {
namespace {

constexpr char16_t kCreateReceipts[] =
    u"CREATE TABLE receipts (id INTEGER PRIMARY KEY,fdnumber INTEGER, rectext TEXT, fiscalsign INTEGER, "
    u"recdatetime INTEGER, rectype INTEGER,session INTEGER,recinsession INTEGER,recnumber INTEGER,operator "
    u"TEXT,summ UNSIGNED BIG INT,taxtype INTEGER,tax1 UNSIGNED BIG INT,tax2 UNSIGNED BIG INT,tax3 UNSIGNED BIG "
    u"INT,tax4 UNSIGNED BIG INT,tax5 UNSIGNED BIG INT,tax6 UNSIGNED BIG INT,data TEXT)";
constexpr char16_t kCreateFormat[] = u"CREATE TABLE format (version INTEGER)";
constexpr char16_t kInsertFormat[] = u"INSERT INTO format (version) VALUES (1)";
constexpr char16_t kInsertReceipt[] =
    u"INSERT INTO receipts (fdnumber, rectext, fiscalsign, recdatetime, rectype, session, summ, recinsession, "
    u"recnumber, operator, taxtype ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char16_t kSelectColumns[] =
    u"SELECT fdnumber, rectext, fiscalsign, recdatetime, rectype, session, summ FROM receipts WHERE ";

const DateTime kUnixZero = DateTime::Make(1970, 1, 1);

// The columns of kSelectColumns, in their order.
TReceiptDBRec ReadRow(const Statement& row) {
  TReceiptDBRec rec;
  rec.FDNumber = static_cast<uint32_t>(row.Integer(0));
  rec.RecText = row.Text(1);
  rec.FiscalSign = static_cast<uint32_t>(row.Integer(2));
  rec.RecDateTime = DecodeUnixTime(row.Integer(3));
  rec.RecType = static_cast<int32_t>(row.Integer(4));
  rec.SessionNumber = static_cast<int32_t>(row.Integer(5));
  rec.Summ = Currency::FromKopecks(row.Integer(6));
  rec.IsFound = true;
  return rec;
}

}  // namespace

int64_t EncodeUnixTime(DateTime value) {
  // The zero is a millisecond past midnight, so whole seconds stay themselves and a half second
  // one millisecond later is the first that rounds up.
  const int64_t ms = (value - kUnixZero).count() - 1;
  int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const int64_t rest = ms - seconds * 1000;
  if (rest > 500 || (rest == 500 && seconds % 2 != 0)) ++seconds;
  return seconds;
}

// The stored zero's extra millisecond is left out, so a receipt reads back on its whole second.
DateTime DecodeUnixTime(int64_t seconds) { return kUnixZero + std::chrono::seconds(seconds); }

TRecDB::TRecDB() = default;

TRecDB::~TRecDB() { StopQuery(); }

void TRecDB::StopQuery() {
  FRows.clear();
  FQueryStarted = false;
}

void TRecDB::Lock() {
  FSemaphore.Open(QString::fromUtf16(kReceiptDatabaseLockName));
  FSemaphore.WaitFor(-1);
}

void TRecDB::UnLock() {
  FSemaphore.Release();
  FSemaphore.Close();
}

// The new file is made whole beside the old one and takes its name in one step, so that a writer
// killed meanwhile leaves the old file or a complete new one: never a file without its tables,
// which CreateDBIfMissing would take for a journal and every later receipt would fail to enter.
void TRecDB::MakeSchema() {
  const QString draft = FFileName + u".new";
  RemoveFile(draft);
  RemoveFile(draft + u"-journal");
  {
    Database db(draft, Database::Mode::kCreate);
    Transaction transaction(db);
    db.Execute(kCreateReceipts);
    db.Execute(kCreateFormat);
    db.Execute(kInsertFormat);
    transaction.Commit();
  }
  // A journal that a killed writer left belongs to the file being replaced, and would be played
  // back into the new one.
  RemoveFile(FFileName + u"-journal");
  RenameFile(draft, FFileName);
}

void TRecDB::CreateDB() {
  FLogger.Debug(u"CreateDB " + FFileName);
  try {
    Lock();
    const ScopeGuard unlock([&] { UnLock(); });
    MakeSchema();
  } catch (const std::exception& error) {
    FLogger.Error(u"Create DB error:  " + ErrorText(error));
  }
}

bool TRecDB::CreateDBIfMissing() {
  try {
    Lock();
    const ScopeGuard unlock([&] { UnLock(); });
    if (FileExists(FFileName)) return false;
    FLogger.Debug(u"CreateDB " + FFileName);
    MakeSchema();
    return true;
  } catch (const std::exception& error) {
    FLogger.Error(u"Create DB error:  " + ErrorText(error));
  }
  return false;
}

bool TRecDB::PostReceipt(const TReceiptDBRec& rec) {
  FLogger.Debug(u"Post Receipt in " + FFileName);
  try {
    Lock();
    const ScopeGuard unlock([&] { UnLock(); });
    Database db(FFileName, Database::Mode::kExisting);
    // The sum is kept as a 64-bit count of kopecks, so that no sum is cut short.
    db.Execute(kInsertReceipt, int64_t{rec.FDNumber}, QStringView(rec.RecText), int64_t{rec.FiscalSign},
               EncodeUnixTime(rec.RecDateTime), rec.RecType, rec.SessionNumber,
               rec.Summ.ToKopecks(Rounding::kHalfEven), rec.RecInSession, rec.RecNumber,
               QStringView(rec.Operator), rec.TaxType);
    return true;
  } catch (const std::exception& error) {
    FLogger.Error(u"Post receipt error: " + ErrorText(error));
  }
  return false;
}

TReceiptDBRec TRecDB::FindReceipt(uint32_t number) {
  FLogger.Debug(u"FindReceipt " + QString::number(number) + u" in " + FFileName);
  try {
    Database db(FFileName, Database::Mode::kReadOnly);
    Statement query = db.Prepare(QString::fromUtf16(kSelectColumns) + u"fdnumber=?", int64_t{number});
    if (query.Step()) return ReadRow(query);
  } catch (const std::exception& error) {
    FLogger.Error(u"Find receipt error:  " + ErrorText(error));
  }
  return {};
}

void TRecDB::StartSessionRequest(int32_t session) {
  FLogger.Debug(u"StartSessionRequest " + QString::number(session) + u" in " + FFileName);
  StopQuery();
  std::unique_ptr<Database> db;
  std::unique_ptr<Statement> query;
  try {
    db = std::make_unique<Database>(FFileName, Database::Mode::kReadOnly);
    query =
        std::make_unique<Statement>(db->Prepare(QString::fromUtf16(kSelectColumns) + u"session=?", session));
  } catch (const std::exception& error) {
    FLogger.Error(u"StartSessionRequest error:  " + ErrorText(error));
    throw;
  }
  FQueryStarted = true;
  // A step error ends the query after the rows read before it.
  try {
    while (query->Step()) FRows.push_back(ReadRow(*query));
  } catch (const std::exception& error) {
    FLogger.Error(u"GetNextDocument error:  " + ErrorText(error));
  }
}

TReceiptDBRec TRecDB::GetNextDocument() {
  if (!FQueryStarted) return {};
  if (FRows.empty()) {
    StopQuery();
    return {};
  }
  TReceiptDBRec rec = std::move(FRows.front());
  FRows.pop_front();
  return rec;
}

}  // namespace tillon::driver
