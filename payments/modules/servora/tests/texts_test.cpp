// The module's own computations and files: commission, template entries, receipts, settings and
// the transaction store with its shift report.
#include <QDir>

#include "payments/modules/servora/pay_logic.h"
#include "payments/modules/servora/receipts.h"
#include "payments/modules/servora/settings.h"
#include "payments/modules/servora/store.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/sqlite.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::servora {
namespace {

QByteArray Ansi(QStringView text) { return ToAnsi(text); }

TEST(ServoraTexts, CommissionIsExact) {
  const struct {
    int32_t amount;
    const char *proc, *komiss;
    int32_t expected;
  } cases[] = {
      {50000, "1", "10", 1000},      {100000, "2.5", "5", 2500},  {10000, "2.5", "5", 500},
      {100000, "19.99", "0", 19990}, {10000, "19.99", "0", 1999}, {999, "0.5", "0", 4},
      {10000, "x", "y", 0},          {10000, " 1.5abc", "", 150}, {10000, "", "0.015", 1},
      {10000, "-1", "-2", -100},
  };
  for (const auto& [amount, proc, komiss, expected] : cases) {
    EXPECT_EQ(CalcCommission(amount, proc, komiss), expected) << amount << " " << proc << " " << komiss;
  }
}

TEST(ServoraTexts, TemplateEntries) {
  TemplateEntry entry{.bik = "keep"};
  ParseTemplateEntry(Ansi(u"Иванов:123, Банк Х ,кредит,БИК: 4455 ,x"), entry);
  EXPECT_EQ(entry.number, "123");
  EXPECT_EQ(entry.bank, Ansi(u"Банк Х"));
  EXPECT_EQ(entry.bik, "4455");
  entry = {.number = "1", .bank = "2", .bik = "keep"};
  ParseTemplateEntry("no colon, here", entry);
  EXPECT_TRUE(entry.number.isEmpty() && entry.bank.isEmpty());
  EXPECT_EQ(entry.bik, "keep");
}

TEST(ServoraTexts, ReceiptsOfAPhonePaymentAndOfACreditRepayment) {
  std::vector<QByteArray> logged;
  const auto log = [&](const QByteArray& line) { logged.push_back(line); };
  const PayOutputs phone{.account_label = Ansi(u"Номер телефона"),
                         .account = "9031234567",
                         .trans_id = "17",
                         .commission = 150,
                         .oper_code = "201",
                         .oper_name = Ansi(u"МТС")};
  const Receipts paid = MakeReceipts(phone, 3, 10000, Ansi(u"ООО Ромашка\nКасса 1"), 36, log);
  EXPECT_EQ(FromAnsi(paid.customer),
            u"            Оплата телефона         \n"
            u"\n"
            u"Номер телефона:           9031234567\n"
            u"\n"
            u"Сумма:                        100.00\n"
            u"Коммисия:                       1.50\n"
            u"\n"
            u"\n"
            u"____________________________________\n"
            u"          (подпись клиента)         \n"
            u"\n");
  EXPECT_TRUE(
      FromAnsi(paid.shop).startsWith(u"ООО Ромашка\nКасса 1\n            Оплата телефона         \n"));
  EXPECT_FALSE(paid.shop.contains("____"));
  EXPECT_EQ(logged.front(), Ansi(u"  Оплата телефона  "));

  const PayOutputs credit{.account = "9161112233",
                          .trans_id = "41",
                          .full_name = Ansi(u"Иванов И И"),
                          .bik = "044525225",
                          .bank = Ansi(u"Банк Х"),
                          .oper_code = "646"};
  const Receipts repaid = MakeReceipts(credit, 7, 150000, "", 36, log);
  const QString customer = FromAnsi(repaid.customer), shop = FromAnsi(repaid.shop);
  EXPECT_THAT(customer, HasText(u"          Оплата по кредиту         \n"));
  EXPECT_THAT(customer, HasText(u"БИК:                       044525225\n"));
  EXPECT_FALSE(customer.contains(u"Коммисия"));
  EXPECT_THAT(shop, HasText(u"Номер чека:                        7\n"));
  EXPECT_THAT(shop, HasText(u"ID транзакции:                    41\n"));
  EXPECT_THAT(shop, HasText(u"Сумма:                       1500.00\n"));
}

TEST(ServoraTexts, SettingsFile) {
  const QString path = TestPath("AlphaProcessingProperty.ini");
  ServoraSettings settings;
  ASSERT_TRUE(LoadSettings(settings, path));  // a missing file is written with the defaults
  EXPECT_EQ(ReadFile(path),
            "[PARAMETRS]\r\nDealer=4\r\nHttpStrConnect=https://127.0.0.1:444\r\nHttpLogin=kvo2718394\r\n"
            "HttpPassword=\r\nPoint=521\r\nCountDaysSave=30\r\nPrint=\r\nPrintWidth=36\r\n");

  ReplaceFile(path, "PrintWidth=42\r\n");
  settings = {};
  ASSERT_TRUE(LoadSettings(settings, path));
  EXPECT_EQ(settings.PrintWidth, 42);
  EXPECT_EQ(settings.Dealer, "4");
  EXPECT_EQ(settings.CountDaysSave, 30);

  settings.Print = Ansi(u"ООО Ромашка\nКасса 1") + QByteArray(1990, 'x');
  settings.HttpPassword = "654321";
  ASSERT_TRUE(SaveSettings(settings, path));
  const QByteArray file = ReadFile(path);
  EXPECT_THAT(file.toStdString(), testing::HasSubstr(Ansi(u"Print=ООО Ромашка|Касса 1").toStdString()));
  EXPECT_FALSE(file.contains("654321"));  // sealed for this installation
  ServoraSettings read;
  ASSERT_TRUE(LoadSettings(read, path));
  EXPECT_EQ(read.HttpPassword, "654321");
  EXPECT_EQ(read.Print, settings.Print.left(kPrintField));

  ReplaceFile(path, "HttpPassword=plain123\r\nCountDaysSave=none\r\n");
  read = {};
  ASSERT_TRUE(LoadSettings(read, path));
  EXPECT_EQ(read.HttpPassword, "plain123");
  EXPECT_EQ(read.CountDaysSave, 30);
}

class ServoraStore : public testing::Test {
 protected:
  ServoraStore() {
    MakeFolders(folder_);
    EXPECT_EQ(store_.Open(folder_), 0);
  }
  ManualClock clock_{DateTime::Make(2024, 3, 5, 7, 8, 9)};
  QString folder_ = TestPath("m") + u"/"_s;
  CPayTransaction store_;
};

TEST_F(ServoraStore, NumbersAndIdentifiersAreNeverHandedOutTwice) {
  EXPECT_EQ(store_.NextNumber(), 1);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(store_.NextTransId(), QByteArray::number(i));
  ASSERT_EQ(store_.Open(folder_), 0);  // a new counter row starts at '0'
  EXPECT_EQ(store_.NextTransId(), "11");
  ASSERT_EQ(store_.Add(7, "11", "201", Ansi(u"О'Брайен 12345678901234567890"), 100), 0);
  EXPECT_EQ(store_.NextNumber(), 8);
  StoredTransaction loaded{.Id = 99};
  EXPECT_EQ(store_.Load(8, loaded), kNoSuchRow);
  EXPECT_EQ(loaded.Id, 99);
  ASSERT_EQ(store_.Load(7, loaded), 0);
  EXPECT_EQ(loaded.Acc, Ansi(u"О'Брайен 12345678901234567890"));  // whole, past 21 characters
  EXPECT_EQ(loaded.DateTimeTr, "2024-03-05 07:08:09");

  store_.Close();
  EXPECT_THROW(store_.NextNumber(), StoreError);
  EXPECT_THROW(store_.NextTransId(), StoreError);
  EXPECT_EQ(store_.Add(9, "1", "2", "3", 4), kNotOpen);
}

TEST_F(ServoraStore, AFailedCounterUpdateHandsOutNoIdentifier) {
  {
    Database other(folder_ + u"Alpha.sqlite"_s, Database::Mode::kExisting);
    other.Execute(
        u"CREATE TRIGGER refuse BEFORE UPDATE ON TRANSACTIONIDS BEGIN SELECT RAISE(ABORT, 'no'); END;");
  }
  EXPECT_THROW(store_.NextTransId(), StoreError);
}

TEST_F(ServoraStore, ShiftReportsNeverReplaceOneAnother) {
  ASSERT_EQ(store_.Add(3, "12", "646", "77", 150000, "2024-03-05 07:00:00"), 0);
  StoredTransaction closed;
  ASSERT_EQ(store_.Load(3, closed), 0);
  closed.State = kClosed;
  ASSERT_EQ(store_.Update(closed), 0);
  QString first, second;
  ASSERT_EQ(store_.WriteReport(folder_, &first), 0);
  EXPECT_EQ(first, folder_ + u"Report_20240305_070809.txt"_s);
  EXPECT_EQ(ReadFile(first), Ansi(u"3;12;646;Система;77;150000;2;2024-03-05 07:00:00\r\n"));
  ASSERT_EQ(store_.Add(4, "13", "201", "78", 100, "2024-03-05 07:05:00"), 0);
  ASSERT_EQ(store_.WriteReport(folder_, &second), 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(ReadFile(first), Ansi(u"3;12;646;Система;77;150000;2;2024-03-05 07:00:00\r\n"));
  EXPECT_EQ(ReadFile(second), Ansi(u"4;13;201;Система;78;100;0;2024-03-05 07:05:00\r\n"));
  EXPECT_EQ(store_.WriteReport(folder_), 0);  // an empty report, still a file of its own
  EXPECT_EQ(QDir(folder_).entryList({u"Report_*"_s}).size(), 3);

  EXPECT_EQ(store_.WriteReport(folder_ + u"missing/"_s), kNoSuchRow);
  // A folder where the report's drafts cannot be kept: a failure with its reason, nothing marked.
  const QString blocked = folder_ + u"blocked/"_s;
  MakeFolders(blocked);
  ReplaceFile(blocked + u".report-drafts"_s, "");
  ASSERT_EQ(store_.Add(5, "14", "201", "79", 100, "2024-03-05 07:06:00"), 0);
  EXPECT_EQ(store_.WriteReport(blocked), kNoSuchRow);
  EXPECT_THAT(store_.LastError().toStdString(), testing::HasSubstr("report-drafts"));
  StoredTransaction unmarked;
  ASSERT_EQ(store_.Load(5, unmarked), 0);
  EXPECT_EQ(unmarked.IsUnloading, 0);
}

// Run as root with the reports' folder in another account's hands, which replaces its drafts folder
// by a link to root's folder, or puts a link to root's file, a pipe or a device among the drafts:
// nothing of root's is listed, removed or written, no report waits, and a report that was not made
// marks nothing.
TEST_F(ServoraStore, AReportInAnotherAccountsFolderTouchesNothingOfRoots) {
  ASSERT_TRUE(RunsAsRoot());
  struct Case {
    const char* name;
    std::function<void(OthersFolder&)> plant;
    bool made;
  };
  for (const Case& c : std::vector<Case>{
           {"the drafts folder a link to root's folder",
            [](OthersFolder& f) { f.PutLink(u".report-drafts", f.RootsFolder()); }, false},
           {"the reports folder replaced by a link to root's folder",
            [](OthersFolder& f) { f.ReplaceByLink(); }, false},
           {"a link to root's file among the drafts",
            [](OthersFolder& f) {
              MakeFolders(f.PathOf(u".report-drafts"));
              f.PutLink(u".report-drafts/old.txt", f.RootsFolder() + u"/secret");
            },
            true},
           {"a pipe among the drafts",
            [](OthersFolder& f) {
              MakeFolders(f.PathOf(u".report-drafts"));
              f.PutPipe(u".report-drafts/old.txt");
            },
            true},
           {"a device among the drafts",
            [](OthersFolder& f) {
              MakeFolders(f.PathOf(u".report-drafts"));
              f.PutDevice(u".report-drafts/old.txt");
            },
            true},
       }) {
    SCOPED_TRACE(c.name);
    OthersFolder reports(TestPath(u"reports"_s));
    c.plant(reports);
    const int32_t number = store_.NextNumber();
    ASSERT_EQ(store_.Add(number, "12", "201", "77", 100, "2024-03-05 07:00:00"), 0);
    int32_t result = -1;
    EXPECT_TRUE(FinishesWithin(
        10, [&] { result = store_.WriteReport(reports.Path() + u"/"_s); }, [&] { reports.Unjam(); }));
    StoredTransaction stored;
    ASSERT_EQ(store_.Load(number, stored), 0);
    if (c.made) {
      EXPECT_EQ(result, 0) << store_.LastError().toStdString();
    }
    EXPECT_EQ(stored.IsUnloading, result == 0 ? 1 : 0)
        << "marked as reported without a report, or the reverse";
    EXPECT_EQ(reports.Damage(), "");
  }
}

TEST_F(ServoraStore, AnUpdateOfARowLoadedBeforeTheReportKeepsItReported) {
  ASSERT_EQ(store_.Add(3, "12", "201", "77", 100, "2024-03-05 07:00:00"), 0);
  StoredTransaction sending;
  ASSERT_EQ(store_.Load(3, sending), 0);
  QString first, second;
  ASSERT_EQ(store_.WriteReport(folder_, &first), 0);
  sending.State = kClosed;
  ASSERT_EQ(store_.Update(sending), 0);
  ASSERT_EQ(store_.WriteReport(folder_, &second), 0);
  EXPECT_EQ(ReadFile(first), Ansi(u"3;12;201;Система;77;100;0;2024-03-05 07:00:00\r\n"));
  EXPECT_EQ(ReadFile(second), "");
  StoredTransaction stored;
  ASSERT_EQ(store_.Load(3, stored), 0);
  EXPECT_EQ(stored.State, kClosed);
  EXPECT_EQ(stored.IsUnloading, 1);
}

TEST_F(ServoraStore, OldReportedRowsGoUnreportedOnesStay) {
  ASSERT_EQ(store_.Add(1, "1", "201", "a", 1, "2024-02-03 07:00:00"), 0);  // 31 days before
  ASSERT_EQ(store_.WriteReport(folder_), 0);
  ASSERT_EQ(store_.Add(2, "2", "201", "b", 1, "2024-02-03 07:00:00"), 0);
  ASSERT_EQ(store_.Add(3, "3", "201", "c", 1, "2024-03-01 07:00:00"), 0);
  StoredTransaction row;
  ASSERT_EQ(store_.Load(3, row), 0);
  row.IsUnloading = 1;
  ASSERT_EQ(store_.Update(row), 0);
  ASSERT_EQ(store_.DeleteOld(30), 0);
  EXPECT_EQ(store_.Load(1, row), kNoSuchRow);
  EXPECT_EQ(store_.Load(2, row), 0);
  EXPECT_EQ(store_.Load(3, row), 0);

  std::vector<int32_t> unsent{42};
  ASSERT_EQ(store_.ListUnsent(unsent), 0);
  EXPECT_TRUE(unsent.empty());
  for (const auto& [id, state] : {std::pair{2, kPaymentToResend}, {3, kApprovalToResend}}) {
    ASSERT_EQ(store_.Load(id, row), 0);
    row.State = state;
    ASSERT_EQ(store_.Update(row), 0);
  }
  ASSERT_EQ(store_.ListUnsent(unsent), 0);
  EXPECT_EQ(unsent, (std::vector<int32_t>{2, 3}));
}

}  // namespace
}  // namespace tillon::servora
