/*
 * Pins down the text form of a journal line, the day files it goes into, and what survives a kill
 * of the writing process. The fixture's tests reach the journal as 1C does, by method name through
 * ArrayForm with a fake transaction object, so the configuration's switch and folder settings
 * apply. The other tests build a TransactionJournal themselves, which must be activated and given
 * a folder before it writes. The kill test works across two processes: a child writes numbered
 * checks without end, and the parent rebuilds each expected line from its number alone.
 */
#include "cashier/frame/transaction_journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "cashier/frame/array_form.h"
#include "cashier/frame/component.h"
#include "cashier/frame/tests/fake_onec.h"
#include "cashier/runtime/value.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/kills.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

// The month, day, hour, minute and second are all single digits, so the expected line also shows
// their zero padding. The fixture's Add gives the same values field by field, so both roads must
// end in the same text.
Transaction Sale() {
  return {.code = 1,
          .date = DateTime::Make(2024, 3, 5, 9, 7, 2),
          .type = 11,
          .pos_number = 3,
          .check_number = 125,
          .cashier_code = 7,
          .goods_code = u"777"_s,
          .section = 1,
          .price = Currency::FromDouble(99.9),
          .quantity = Currency::FromDouble(2),
          .sum = Currency::FromDouble(199.8)};
}

TEST(JournalLine, HasTwelveFieldsInTheirForms) {
  EXPECT_EQ(JournalLine(Sale()), u"1;05.03.24;09:07:02;11;3;125;7;777;1;99.90;2.000;199.80;");
  Transaction odd = Sale();
  odd.goods_code = u"12;34\r\n56"_s;
  odd.price = Currency::FromDouble(10.005);
  odd.quantity = Currency::FromDouble(0.5);
  odd.sum = Currency::FromDouble(-5.25);
  odd.code = -2;
  EXPECT_EQ(JournalLine(odd), u"-2;05.03.24;09:07:02;11;3;125;7;12\\u003B3456;1;10.01;0.500;-5.25;");
}

class Journal : public testing::Test {
 protected:
  Journal() { cashier::SetConnection(Variant(onec_.connection)); }
  // The component's journal outlives a single test, so it is dropped here. Otherwise the next test
  // would start with the file and settings that this one left. The body runs before onec_ is
  // destroyed, so the connection is let go while its object still exists.
  ~Journal() override {
    cashier::SetConnection({});
    Component().journal.reset();
  }

  // Sends one transaction through the method's table row, as a call from 1C would go. The
  // parameter must come back as the very same object, not a copy or a result.
  void Add(DateTime date, QString goods = u"777"_s) {
    auto transaction = NewFake();
    transaction->Value(u"дататранзакции"_s, date)
        .Value(u"номерпос"_s, 3)
        .Value(u"номерчека"_s, 125)
        .Value(u"кодкассира"_s, 7)
        .Value(u"кодтовара"_s, goods)
        .Value(u"секция"_s, 1)
        .Value(u"цена"_s, 99.9)
        .Value(u"количество"_s, 2)
        .Value(u"сумма"_s, 199.8)
        .Value(u"типтранзакции"_s, 11)
        .Value(u"код"_s, 1);
    VariantArray params{transaction};
    ArrayForm::Run(*FindMethodRow(u"добавитьтранзакциювжурнал"), params);
    EXPECT_EQ(params[0].ToObject(), transaction);
  }

  // Must stay above onec_, which is built from it: members are initialized in the order of their
  // declaration.
  const QString folder_ = TestPath(u"base"_s);
  FakeOneC onec_{folder_};
};

// Two seconds across midnight choose different files, so the day comes from the transaction's date
// and not from the clock. The third line shows that a file already begun is appended to.
TEST_F(Journal, WritesEachDayOfTheTransactionsIntoItsOwnFile) {
  MakeFolders(folder_);
  Add(DateTime::Make(2024, 3, 5, 23, 59, 59));
  Add(DateTime::Make(2024, 3, 6, 0, 0, 1));
  Add(DateTime::Make(2024, 3, 6, 0, 0, 2), u"9;9"_s);
  EXPECT_EQ(ReadFile(folder_ + u"/journal/20240305.log"),
            "1;05.03.24;23:59:59;11;3;125;7;777;1;99.90;2.000;199.80;\r\n");
  EXPECT_EQ(ReadFile(folder_ + u"/journal/20240306.log"),
            "1;06.03.24;00:00:01;11;3;125;7;777;1;99.90;2.000;199.80;\r\n"
            "1;06.03.24;00:00:02;11;3;125;7;9\\u003B9;1;99.90;2.000;199.80;\r\n");
}

// The day's file stays open between lines; another program's lines and a file moved away between
// two of ours are still met as when each line opened the file.
TEST_F(Journal, SharesTheDaysFileWithOtherPrograms) {
  MakeFolders(folder_);
  const QString day = folder_ + u"/journal/20240305.log";
  const QByteArray line = "1;05.03.24;12:00:00;11;3;125;7;777;1;99.90;2.000;199.80;\r\n";
  Add(DateTime::Make(2024, 3, 5, 12));
  AppendToFile(day, "another program's line\r\n");
  Add(DateTime::Make(2024, 3, 5, 12));
  EXPECT_EQ(ReadFile(day), line + "another program's line\r\n" + line);

  // The renamed file still exists under its new name, so a journal that only kept its handle would
  // go on writing into sent.log. The next line must start a new file at the day's path.
  RenameFile(day, folder_ + u"/journal/sent.log");
  Add(DateTime::Make(2024, 3, 5, 12));
  EXPECT_EQ(ReadFile(day), line);
}

TEST_F(Journal, FollowsTheConfigurationsSwitchAndFolders) {
  MakeFolders(folder_);
  // With the switch at 0 not even the folder is made, and the call still returns normally.
  onec_.data->Value(u"использоватьархивациютранзакций"_s, 0);
  Add(DateTime::Make(2024, 3, 5, 12));
  EXPECT_FALSE(FolderExists(folder_ + u"/journal"));

  // A folder name of blanks counts as no name, and the line falls back to the addins folder.
  onec_.data->Value(u"использоватьархивациютранзакций"_s, 1).Value(u"каталогархивациитранзакций"_s, u"   "_s);
  Add(DateTime::Make(2024, 3, 5, 12));
  EXPECT_TRUE(FileExists(folder_ + u"/addins/20240305.log"));

  // Two missing levels are not made; the line is lost and the call still succeeds.
  onec_.data->Value(u"каталогархивациитранзакций"_s, folder_ + u"/a/b/");
  Add(DateTime::Make(2024, 3, 5, 12));
  EXPECT_FALSE(FolderExists(folder_ + u"/a"));

  // One missing level is made, unlike the two above, and the closing slash of the name does no
  // harm.
  onec_.data->Value(u"каталогархивациитранзакций"_s, folder_ + u"/journal/");
  Add(DateTime::Make(2024, 3, 7, 12));
  EXPECT_TRUE(FileExists(folder_ + u"/journal/20240307.log"));

  // The folder taken away while the day's file is held is made again for the next line, once.
  RemoveFile(folder_ + u"/journal/20240307.log");
  // rmdir takes only an empty folder, hence the file's removal first.
  ASSERT_EQ(rmdir((folder_ + u"/journal").toUtf8().constData()), 0);
  Add(DateTime::Make(2024, 3, 7, 13));
  // The line of 12:00 went with the removed file, so a count of 1 means the line of 13:00 was
  // written, and not twice by the retry.
  EXPECT_EQ(ReadFile(folder_ + u"/journal/20240307.log").count('\n'), 1);
}

// Only the date is given. The other fields must be read before the file is touched, so that a
// failed call leaves no file with part of a line.
TEST_F(Journal, FailsTheCallWhenTheTransactionLacksAField) {
  MakeFolders(folder_);
  auto transaction = NewFake();
  transaction->Value(u"дататранзакции"_s, DateTime::Make(2024, 3, 5));
  VariantArray params{transaction};
  EXPECT_ANY_THROW(ArrayForm::Run(*FindMethodRow(u"добавитьтранзакциювжурнал"), params));
  EXPECT_FALSE(FileExists(folder_ + u"/journal/20240305.log"));
}

// Writes the sales of check 1, 2, ... into the day's journal, saying each check once it is written.
TILLON_TEST_CHILD(JournalWriter) {
  TransactionJournal journal;
  journal.Activate();
  journal.SetFolder(TestPath(u"journal"_s));
  Acknowledge("ready");
  // Has no end of its own: the parent's kill stops it. The start number comes from the parent, so
  // that a series of children writes one unbroken run of checks.
  for (int check = qEnvironmentVariableIntValue("JOURNAL_NEXT");; ++check) {
    Transaction sale = Sale();
    sale.check_number = check;
    // Makes the lines long and of changing length, 300 to 499 sevens, while the check number alone
    // still determines them. Check 250 has 350 sevens.
    sale.goods_code = QString(300 + check % 200, u'7');
    journal.Write(sale);
    Acknowledge(QByteArray::number(check));
  }
}

// Run as root, a journal folder named inside another account's folder is made there and written
// there; with that folder replaced by a link to root's folder, or swapped with one while sales are
// written, nothing is made or written in root's folder.
TEST(JournalInAnotherAccountsFolder, NeverMakesOrWritesAnythingOfRoots) {
  ASSERT_TRUE(RunsAsRoot());
  for (const std::string_view how : {"plain", "linked", "swapped"}) {
    SCOPED_TRACE(how);
    OthersFolder folder(TestPath(u"journals"_s));
    TransactionJournal journal;
    journal.Activate();
    journal.SetFolder(folder.PathOf(u"tj"));
    const bool swapped = how == "swapped";
    if (how == "linked") folder.ReplaceByLink();
    if (swapped) folder.StartSwapping();
    // One write settles the fixed cases. The swapped one is a race, so it needs many writes to
    // meet the folder in its different states.
    for (int i = 0; i < (swapped ? 300 : 1); ++i) journal.Write(Sale());
    if (swapped) {
      // Without a single swap the case would pass having tested nothing.
      EXPECT_GT(folder.StopSwapping(), 0);
    }
    if (how == "plain") {
      EXPECT_TRUE(ReadFile(folder.PathOf(u"tj/20240305.log")).startsWith("1;05.03.24;09:07:02;"));
    }
    EXPECT_EQ(folder.Damage(), "");
  }
}

TEST(JournalKill, KeepsEveryWrittenCheckAndOnlyWholeLines) {
  KillSeries kills;
  const QString file = TestPath(u"journal/20240305.log"_s);
  int acknowledged = 0;
  for (int kill = 0; kill < 30; ++kill) {
    const QByteArrayList checks =
        kills.Run("JournalWriter", std::chrono::milliseconds(40),
                  {.environment = {{u"JOURNAL_NEXT"_s, QString::number(acknowledged + 1)}}});
    // A child killed before its first acknowledgement reports nothing, and the number reached
    // earlier must then stand.
    if (!checks.isEmpty()) acknowledged = checks.last().toInt();
    // Before the first write there may be no file. Splitting the empty array still gives one empty
    // element, so removeLast has something to remove.
    QByteArrayList lines = TryReadFile(file).value_or(QByteArray()).split('\n');
    lines.removeLast();  // what follows the last LF: nothing, or a line that the next write cuts off
    int found = 0;
    for (const QByteArray& line : lines) {
      Transaction sale = Sale();
      sale.check_number = ++found;
      sale.goods_code = QString(300 + found % 200, u'7');
      // The split took the LF away but left the CR, which is therefore added to the expected line.
      ASSERT_EQ(line, (JournalLine(sale) + u"\r").toUtf8()) << "kill " << kill;
    }
    ASSERT_GE(found, acknowledged) << "a written check is lost";
    // The kill can fall between Write and Acknowledge, so one line more than was acknowledged is
    // allowed, but no more.
    ASSERT_LE(found, acknowledged + 1);
    // Goes on from what the file holds, not from what was said. If 41 was acknowledged and 42
    // found, the next child starts at 43; starting at 42 would write that check twice.
    acknowledged = found;
  }
  EXPECT_GT(acknowledged, 0) << "no write was acknowledged before a kill";
}

}  // namespace
}  // namespace tillon::tallix
