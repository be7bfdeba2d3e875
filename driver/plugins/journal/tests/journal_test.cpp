// A whole shift rung up on the register stand, journalled as text and as rows.
#include <limits>

#include "driver/common/module_files.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/engine/plugin_makers.h"
#include "driver/plugins/common/plugin_settings.h"
#include "driver/plugins/journal/receipt_journal.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/kills.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

// A tax system code without a text comes back as its number, as 0 and 64 do, while a measure unit
// without one, such as 99, gives an empty string.
TEST(ReceiptJournal, NamesAndCodesAsTheRegisterPrintsThem) {
  EXPECT_EQ(DriveFileNamePart(u"9999078900001234"_s), u"9999078900001234");
  // The drive number becomes part of a file name, so separators of either kind, a parent folder
  // and an empty number must raise an error before a path is made of them.
  for (const QString& bad : {u"0000/../../etc"_s, u"12\\34"_s, u".."_s, u""_s}) {
    EXPECT_THROW(DriveFileNamePart(bad), Error) << bad;
  }
  EXPECT_EQ(TaxSystemToStr(0), u"0");
  EXPECT_EQ(TaxSystemToStr(0b101), u"УСНДМР");
  EXPECT_EQ(TaxSystemToStr(64), u"64");
  EXPECT_EQ(MeasureUnitToStr(11), u"кг");
  EXPECT_EQ(MeasureUnitToStr(99), u"");
}

// Runs a real driver against a register stand over loopback TCP. A test calls Configure first,
// then Connect or Shift, because the plug-in's settings must be in place before the driver works
// with them. The stand is declared before the printer, so it is destroyed after it and outlives
// the driver's connection.
class JournalOnStand : public ::testing::Test {
 protected:
  JournalOnStand() {
    TPluginMakers makers;
    // The maker keeps a second reference to the plug-in, so that a test can ask it for its file
    // names. The pointer is null until the maker has run.
    makers.ReceiptJournal = [this](TFiscalPrinter& e) {
      return journal = std::make_shared<TDBReceiptFilePlugin>(e);
    };
    InstallPluginMakers(std::move(makers));
    printer.SetModelsFolder(TestPath());
    printer.ConnectionParams().Timeout = 2000;
    printer.ConnectionType = 6;
    printer.ConnectionParams().UseIPAddress = true;
    printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
    printer.ConnectionParams().TCPPort = stand.ServeTcp();
    printer.Set_Password(30);
    printer.WrapStrings = false;
  }
  // The installed maker captures this fixture, so an empty set must replace it before the fixture
  // is gone; otherwise a later driver would call into a dead object.
  ~JournalOnStand() override { InstallPluginMakers({}); }

  // The default folders are evaluated at each call, so they belong to the test that is running.
  // The width is the one that counts when auto_width is false.
  void Configure(bool text, bool rows, bool auto_width = true, int width = 48,
                 const QString& db_folder = TestPath(u"journal/db/"_s),
                 const QString& text_folder = TestPath(u"journal/txt/"_s)) {
    WritePluginSettings(u"DBPlugin", [&](RegistryKey& key) {
      key.SetBool(u"EnabledDB", rows);
      key.SetText(u"FilePathDB", db_folder);
      key.SetBool(u"EnabledTxt", text);
      key.SetText(u"FilePathTxt", text_folder);
      key.SetBool(u"AutoPrintWidth", auto_width);
      key.SetInteger(u"CustomPrintWidth", width);
    });
  }

  // Rings up 2 × 45.50 = 91.00, takes 10 % off to leave 81.90, and pays 100 in cash, so the change
  // is 18.10. A cash-in of 500, a free line and both reports follow. A failed ASSERT returns from
  // this method only, and the calling test goes on.
  void Shift() {
    ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
    ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
    printer.Quantity = 2;
    printer.Price = 45.50;
    printer.Department = 1;
    printer.Tax1 = 1;
    printer.StringForPrinting = u"Кофе"_s;
    ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
    printer.DiscountOnCheck = 10;
    printer.Summ1 = Currency(100);
    printer.StringForPrinting.clear();
    ASSERT_EQ(printer.CloseCheck(), 0) << printer.ResultCodeDescription;
    // Properties keep their values from one command to the next, so the discount is cleared once
    // the receipt is closed. Summ1 served as the payment there and is the amount of the cash-in
    // here.
    printer.DiscountOnCheck = 0;
    printer.Summ1 = Currency(500);
    ASSERT_EQ(printer.CashIncome(), 0) << printer.ResultCodeDescription;
    printer.StringForPrinting = u"Хорошего дня"_s;
    ASSERT_EQ(printer.PrintString(), 0) << printer.ResultCodeDescription;
    ASSERT_EQ(printer.PrintReportWithoutCleaning(), 0) << printer.ResultCodeDescription;
    ASSERT_EQ(printer.PrintReportWithCleaning(), 0) << printer.ResultCodeDescription;
  }

  // Reads through a database object of its own, so it sees what is really in the file and not what
  // the plug-in remembers. The session request must come before the first GetNextDocument, and a
  // record with IsFound false ends the list. The journal must have been made by then.
  std::vector<TReceiptDBRec> Rows(int32_t session) {
    TRecDB db;
    db.SetFileName(journal->GetFileNameDB());
    db.StartSessionRequest(session);
    std::vector<TReceiptDBRec> rows;
    for (TReceiptDBRec rec = db.GetNextDocument(); rec.IsFound; rec = db.GetNextDocument())
      rows.push_back(rec);
    return rows;
  }

  stand::RegisterStand stand;
  TFiscalPrinter printer;
  std::shared_ptr<TDBReceiptFilePlugin> journal;
};

TEST_F(JournalOnStand, AWholeShiftIsJournalledAsTextAndRows) {
  Configure(true, true);
  Shift();
  ASSERT_TRUE(journal);
  // Every document of the shift goes to the same text file, so a second file here would mean that
  // the name changed halfway through.
  const QStringList files = QDir(TestPath(u"journal/txt"_s)).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1) << "one file for the drive, the day and the shift";
  const QString text = FromAnsi(ReadFile(JoinPath(TestPath(u"journal/txt"_s), files[0])));
  for (const QString& part :
       {u"ОТКРЫТИЕ СМЕНЫ"_s, u"КАССОВЫЙ ЧЕК/ПРИХОД"_s, u"Кофе"_s, u"=91.00_А"_s, u"ВСЕГО"_s,
        u"СКИДКА 10.00 %"_s, u"=81.90"_s, u"НАЛИЧНЫМИ"_s, u"СДАЧА"_s, u"ВНЕСЕНИЕ"_s, u"Хорошего дня"_s,
        u"СУТОЧНЫЙ ОТЧЕТ БЕЗ ГАШЕНИЯ"_s, u"ЗАКРЫТИЕ СМЕНЫ"_s, u"СМЕНА ЗАКРЫТА"_s, u"МАГАЗИН РОМАШКА 1"_s,
        u"СПАСИБО ЗА ПОКУПКУ 3"_s}) {
    EXPECT_TRUE(text.contains(part)) << part << "\n" << text;
  }

  std::vector<int32_t> types;
  std::vector<TReceiptDBRec> rows;
  // Rows are gathered over a range of shift numbers, so the test does not depend on which number a
  // document got when it was printed before or after the shift proper.
  for (int32_t session = 0; session <= 3; ++session) {
    for (const TReceiptDBRec& rec : Rows(session)) rows.push_back(rec);
  }
  for (const TReceiptDBRec& rec : rows) types.push_back(rec.RecType);
  // Sorting leaves only the set of types and their counts to compare. The sale and its closing
  // make a single row of type 1, and the cash-in is the row of type 12.
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int32_t>{1, 5, 6, 11, 12, 14}));
  for (const TReceiptDBRec& rec : rows) {
    if (rec.RecType == 1) {
      EXPECT_EQ(rec.Summ, Currency(91)) << "the sum before the discount on the check";
      // A receipt is looked up later by this number through DBFindDocument, so a row holding zero
      // could not be found again.
      EXPECT_NE(rec.FDNumber, 0u);
      EXPECT_TRUE(rec.RecText.contains(u"Кофе"));
    }
    if (rec.RecType == 12) {
      EXPECT_EQ(rec.Summ, Currency(500));
    }
  }
}

// A width of its own that no tape has, which the page takes as typed, is held at the widest tape: the
// shift is rung up and journalled in lines of kilobytes, never of the gigabytes that would end the
// till in the middle of a receipt the register has already printed.
TEST_F(JournalOnStand, AWidthPastTheWidestTapeIsHeldThere) {
  // Automatic width is off here, as the typed width would not be used otherwise. The largest
  // int32_t is the worst case for code that pads lines to the width or adds to it.
  Configure(true, true, false, std::numeric_limits<int32_t>::max());
  Shift();
  const QStringList files = QDir(TestPath(u"journal/txt"_s)).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const QString text = FromAnsi(ReadFile(JoinPath(TestPath(u"journal/txt"_s), files[0])));
  EXPECT_TRUE(text.contains(u"Кофе"));
  qsizetype widest = 0;
  // Splitting at CR LF keeps the line ends out of the count. The exact 1000 expected below shows
  // both that no line passes the limit and that at least one is filled up to it.
  for (const QString& line : text.split(u"\r\n"_s)) widest = std::max(widest, line.size());
  EXPECT_EQ(widest, 1000);
}

// The register's clock is moved between the receipt and the cash-in, so the two moments differ
// clearly. A row that reused the receipt's time would not show 03:04.
TEST_F(JournalOnStand, ACashDocumentStoresItsOwnMomentNotTheLastReceipts) {
  Configure(false, true);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.Quantity = 1;
  printer.Price = 10;
  printer.StringForPrinting = u"Хлеб"_s;
  ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
  printer.Summ1 = Currency(10);
  ASSERT_EQ(printer.CloseCheck(), 0) << printer.ResultCodeDescription;
  // The time is passed as a fraction of a day: 3:04:05 is 11045 seconds of 86400, about 0.128.
  printer.FECRTime = DateTime::MakeTime(3, 4, 5).ToDays();
  ASSERT_EQ(printer.SetTime(), 0) << printer.ResultCodeDescription;
  printer.Summ1 = Currency(500);
  ASSERT_EQ(printer.CashIncome(), 0) << printer.ResultCodeDescription;

  bool found = false;
  for (const TReceiptDBRec& rec : Rows(1)) {
    if (rec.RecType != 12) continue;
    found = true;
    const DateTimeFields moment = rec.RecDateTime.Fields();
    // Only the hour and the minute are compared, because the seconds may run on between setting
    // the clock and the cash-in.
    EXPECT_EQ(moment.hour, 3);
    EXPECT_EQ(moment.minute, 4);
  }
  // Without this check the test would pass when no cash row was stored at all, since the loop
  // would compare nothing.
  EXPECT_TRUE(found);
}

// The settings page leaves a folder empty when its edit is cleared.
TEST_F(JournalOnStand, AnEmptiedFolderIsTheDefaultOneNotTheWorkingFolder) {
  const QString working = TestPath(u"working"_s);
  // An empty folder joined with a file name gives a relative path, which would land in the current
  // folder. Making an empty folder the current one shows any such file at once.
  MakeFolders(working);
  const QString before = QDir::currentPath();
  QDir::setCurrent(working);
  // The current folder belongs to the whole process, so it is put back even when an ASSERT leaves
  // the test early.
  const ScopeGuard back([&] { QDir::setCurrent(before); });
  Configure(true, true, true, 48, {}, {});
  Shift();
  EXPECT_THAT(QDir(working).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), testing::IsEmpty());
  const QStringList texts = QDir(GetModuleDataPath(u"Documents/TXT")).entryList(QDir::Files);
  ASSERT_EQ(texts.size(), 1);
  EXPECT_THAT(FromAnsi(ReadFile(JoinPath(GetModuleDataPath(u"Documents/TXT"), texts[0]))).toStdString(),
              testing::HasSubstr("КАССОВЫЙ ЧЕК/ПРИХОД"));
  // The driver reads its receipts back from where the journal put them.
  std::optional<TReceiptDBRec> receipt;
  // The document number comes from the stored row, so the search below asks for a receipt that is
  // known to be there. What it finds is returned in StringForPrinting.
  for (const TReceiptDBRec& rec : Rows(1)) {
    if (rec.RecType == 1) receipt = rec;
  }
  ASSERT_TRUE(receipt);
  ASSERT_EQ(printer.FNGetSerial(), 0) << printer.ResultCodeDescription;
  printer.DocumentNumber = static_cast<int32_t>(receipt->FDNumber);
  ASSERT_EQ(printer.DBFindDocument(), 0) << printer.ResultCodeDescription;
  EXPECT_TRUE(printer.StringForPrinting.contains(u"Кофе"));
}

// The register has printed the document, so the command succeeds; the copy that the disk had no
// room for is logged with the system's reason, and the files keep whole documents only.
TEST_F(JournalOnStand, ACopyThatCannotBeWrittenIsLoggedWithItsReason) {
  // The disk holds 1 MiB, and only the journal's folders lie on it. The log stays under the test's
  // own path, so it can still be written when the small disk is full.
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  GlobalLogger().SetFileName(TestPath(u"driver.log"_s));
  GlobalLogger().SetEnabled(true);
  // The logger is shared by the whole process, so it is switched off again for the tests that
  // follow.
  const ScopeGuard log_off([] { GlobalLogger().SetEnabled(false); });
  Configure(true, true, true, 48, disk.Path(u"db/"_s), disk.Path(u"txt/"_s));
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.Summ1 = Currency(500);
  ASSERT_EQ(printer.CashIncome(), 0) << printer.ResultCodeDescription;
  // One document is stored while there is still room. Its bytes and its single row are the state
  // that the failed writes later must leave untouched.
  const QStringList texts = QDir(disk.Path(u"txt"_s)).entryList(QDir::Files);
  ASSERT_EQ(texts.size(), 1);
  const QByteArray text = ReadFile(disk.Path(u"txt/"_s + texts[0]));
  ASSERT_EQ(Rows(0).size() + Rows(1).size(), 1u);
  disk.Fill(0);
  for (int line = 0; line < 120; ++line) {  // a free text that the last page of the file cannot take
    printer.StringForPrinting = Format(u"Свободный текст, строка %.3d", line);
    ASSERT_EQ(printer.PrintString(), 0) << printer.ResultCodeDescription;
  }
  printer.Summ1 = Currency(700);
  EXPECT_EQ(printer.CashIncome(), 0) << printer.ResultCodeDescription;
  // The log is read from its file below, so lines still held in memory must be written out first.
  GlobalLogger().Flush();
  QStringList errors;  // the log's error lines
  for (const QString& line : FromAnsi(ReadFile(TestPath(u"driver.log"_s))).split(u"\r\n"_s)) {
    if (line.contains(u"[ERROR]")) errors << line;
  }
  const auto logged = [&](const QString& start, const QString& reason) {
    // The reason must follow the message on the same line. A missing reason gives index -1, which
    // is never greater than the position of a start that was found, so such a line does not count.
    return std::ranges::any_of(errors, [&](const QString& line) {
      return line.contains(start) && line.indexOf(reason) > line.indexOf(start);
    });
  };
  EXPECT_TRUE(
      logged(u"Error Write Text file "_s + disk.Path(u"txt/"_s), u"На устройстве не осталось места"_s))
      << errors.join(u'\n').toStdString();
  EXPECT_TRUE(logged(u"Post receipt error: "_s, u"database or disk is full"_s))
      << errors.join(u'\n').toStdString();
  // The earlier document must survive byte for byte. After it, no piece of the free text may
  // appear, and a file that is not empty must end with the three line ends that close a document.
  EXPECT_TRUE(ReadFile(disk.Path(u"txt/"_s + texts[0])).startsWith(text));
  for (const QString& name : QDir(disk.Path(u"txt"_s)).entryList(QDir::Files)) {
    const QByteArray written = ReadFile(disk.Path(u"txt/"_s + name));
    EXPECT_FALSE(written.contains(ToAnsi(u"Свободный текст"_s))) << name.toStdString();
    EXPECT_TRUE(written.isEmpty() || written.endsWith("\r\n\r\n\r\n")) << name.toStdString();
  }
  EXPECT_EQ(Rows(0).size() + Rows(1).size(), 1u);
}

// Each document that the register printed is in the text files and the database, or the log says
// which copy it lacks; a text file holds whole documents only. Run under injected write, sync and
// rename faults, this holds at every fault.
TEST_F(JournalOnStand, EachDocumentIsInBothCopiesOrItsLossIsLogged) {
  GlobalLogger().SetFileName(TestPath(u"driver.log"_s));
  GlobalLogger().SetEnabled(true);
  const ScopeGuard log_off([] { GlobalLogger().SetEnabled(false); });
  Configure(true, true);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  constexpr int kDocuments = 4;
  for (int n = 1; n <= kDocuments; ++n) {
    printer.Summ1 = Currency(100 * n);
    // A fault in writing a copy must not reach the caller, so the command has to succeed even when
    // both copies are lost.
    ASSERT_EQ(printer.CashIncome(), 0) << printer.ResultCodeDescription;
  }
  GlobalLogger().Flush();
  const QString log = FromAnsi(ReadFile(TestPath(u"driver.log"_s)));
  int texts = 0;
  for (const QString& name : QDir(TestPath(u"journal/txt"_s)).entryList(QDir::Files)) {
    const QString text = FromAnsi(ReadFile(TestPath(u"journal/txt/"_s + name)));
    // The word stands once in each cash-in document, so counting it counts the documents in the
    // text files.
    texts += static_cast<int>(text.count(u"ВНЕСЕНИЕ"));
    EXPECT_TRUE(text.isEmpty() || text.endsWith(u"\r\n\r\n\r\n")) << name.toStdString();
  }
  // The first write may have failed before there was a database, and a missing file counts as no
  // rows.
  const int rows =
      FileExists(journal->GetFileNameDB()) ? static_cast<int>(Rows(0).size() + Rows(1).size()) : 0;
  // Copies and logged losses must add up exactly: three documents in the text and one logged loss
  // make 4. A sum below 4 means a silent loss, and one above it a document that was stored and
  // also reported as lost.
  EXPECT_EQ(texts + log.count(u"Error Write Text file "), kDocuments);
  EXPECT_EQ(rows + log.count(u"The receipt is not in ") + log.count(u"Error Write to DB "), kDocuments);
}

TEST_F(JournalOnStand, BothOutputsOffSendNothingToTheRegister) {
  Configure(false, false);
  ASSERT_EQ(printer.Connect(), 0);
  // The count is taken after Connect, so commands sent while connecting are left out and only
  // those caused by the sale would show.
  const int before =
      stand.With([](stand::FiscalRegister& d, stand::RegisterWire&) { return d.RunCount(0x1F); });
  printer.StringForPrinting = u"Хлеб"_s;
  printer.Quantity = 1;
  printer.Price = 10;
  ASSERT_EQ(printer.Sale(), 0);
  EXPECT_EQ(stand.With([](stand::FiscalRegister& d, stand::RegisterWire&) { return d.RunCount(0x1F); }),
            before);
  // With both outputs off, not even the folders are made.
  EXPECT_FALSE(FolderExists(TestPath(u"journal"_s)));
}

// A root driver whose journal folders lie in a folder of another account's, which that account
// replaces by a link to root's folder, swaps for one while receipts are journalled, or fills with
// pipes at the journal's names: root's folder stays as it was, and every document is still printed.
TEST_F(JournalOnStand, AnotherAccountsFolderLinkedSwappedOrPipedNeverReachesRoot) {
  // Only root can own one folder while another account owns the one beside it, so the test fails
  // at once under any other user instead of proving nothing.
  ASSERT_TRUE(RunsAsRoot());
  const auto cash_income = [&] {
    printer.Summ1 = Currency(10);
    return printer.CashIncome();
  };
  {
    SCOPED_TRACE("linked");
    OthersFolder folder(TestPath(u"journal"_s));
    // The link is in place before the driver connects, so the journal meets it on its very first
    // access.
    folder.ReplaceByLink();
    Configure(true, true, true, 48, folder.PathOf(u"db/"), folder.PathOf(u"txt/"));
    ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
    EXPECT_EQ(cash_income(), 0) << printer.ResultCodeDescription;
    EXPECT_EQ(folder.Damage(), "");
    EXPECT_EQ(QDir(folder.RootsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{u"inner"_s, u"secret"_s}));
  }
  {
    SCOPED_TRACE("swapped");
    OthersFolder folder(TestPath(u"journal"_s));
    Configure(true, true, true, 48, folder.PathOf(u""), folder.PathOf(u""));
    ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
    // Swapping starts after the connection, so the folder changes under the journal while it
    // writes. The loop makes up to 60 documents and stops at the first damage.
    folder.StartSwapping();
    std::string damage;
    int rounds = 0;
    for (; rounds < 60 && damage.empty(); ++rounds) {
      EXPECT_EQ(cash_income(), 0) << printer.ResultCodeDescription;
      damage = folder.Damage();
    }
    const int swaps = folder.StopSwapping();
    RecordProperty("rounds, swaps", std::to_string(rounds) + ", " + std::to_string(swaps));
    // With only a few swaps the race would hardly have been tried, and an undamaged folder would
    // prove little.
    EXPECT_GT(swaps, 100);
    EXPECT_EQ(damage, "") << "after " << rounds << " rounds";
    // Damage is looked for once more after the swapping has ended, to catch a change made after
    // the last round's look.
    EXPECT_EQ(folder.Damage(), "");
    EXPECT_EQ(QDir(folder.RootsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{u"inner"_s, u"secret"_s}));
  }
  {
    SCOPED_TRACE("pipes");
    OthersFolder folder(TestPath(u"journal"_s));
    Configure(true, true, true, 48, folder.PathOf(u""), folder.PathOf(u""));
    ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
    ASSERT_TRUE(journal);
    // The journal knows its file names only once it is connected, so the pipes are put there after
    // Connect, and before the first document opens the files.
    for (const QString& name :
         {journal->GetFileNameDB(), journal->GetFileNameDB() + u"-journal", journal->GetFileNameTxt()})
      folder.PutPipe(FileNameOf(name));
    int result = -1;
    // Opening a pipe with nobody at its other end can block for ever. The document gets 10
    // seconds, and Unjam frees a blocked call so that the test can end. The result stays -1 if the
    // command never returns.
    EXPECT_TRUE(FinishesWithin(
        10, [&] { result = cash_income(); }, [&] { folder.Unjam(); }));
    EXPECT_EQ(result, 0) << "the document is printed; only its copies are lost, and logged";
  }
}

}  // namespace
}  // namespace tillon::driver
