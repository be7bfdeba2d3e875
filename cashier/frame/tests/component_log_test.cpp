/*
 * Checks what the component log writes, where, and when it stays silent. Each test sets the
 * folder, level and code list through Configure, which stores them in the registry and loads them
 * into the process, then logs and reads the file back with LogOf. The settings outlive the test
 * that made them, so a test configures before it logs. The last test runs as root against a folder
 * that another account owns and changes.
 */
#include "cashier/frame/component_log.h"

#include <gtest/gtest.h>

#include "cashier/frame/transaction_journal.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "platform/testing/folders.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

// All three values are written each time, so a call without codes clears the list that an earlier
// test left.
void Configure(const QString& folder, int level, const QString& codes = {}) {
  UpdateRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5", [&](RegistryKey& key) {
    key.SetText(u"LogDir", folder);
    key.SetInteger(u"LogLevel", level);
    key.SetText(u"LogCodeC", codes);
  });
  LoadLogSettings();
}

// The file name ends in the process id in hexadecimal: process 4660 logs the category Tallix to
// tillon5_Tallix_1234.log. A missing file reads as empty, so a comparison with an empty log also
// holds where no file was made.
QByteArray LogOf(const QString& folder, QStringView category) {
  return TryReadFile(folder + u"/tillon5_" + category.toString() + u"_" +
                     QString::number(CurrentProcessId(), 16) + u".log")
      .value_or(QByteArray());
}

TEST(ComponentLog, WritesTheLevelsUpToTheConfiguredOneIntoFilesByCategory) {
  const QString folder = TestPath(u"logs"_s);
  Configure(folder, 1);
  LogMessage(1, u"Init success");
  LogMessage(2, u"detail", u"Cloud_Cashier");
  EXPECT_TRUE(LogOf(folder, u"Tallix").endsWith(")  Init success\r\n"));
  EXPECT_EQ(LogOf(folder, u"Cloud_Cashier"), "");

  Configure(folder, 2);
  LogMessage(2, u"detail", u"Cloud_Cashier");
  LogMessage(1, u"Готово");
  EXPECT_THAT(QString::fromLatin1(LogOf(folder, u"Cloud_Cashier")), HasText(u"detail"));
  const QByteArray lines = LogOf(folder, u"Tallix");
  EXPECT_EQ(lines.count("\r\n"), 2);                        // appended, not replaced
  // One byte for each of the six letters; UTF-8 would take twelve.
  EXPECT_TRUE(lines.contains("\xC3\xEE\xF2\xEE\xE2\xEE"));  // in the single-byte code page
}

TEST(ComponentLog, StaysSilentWhereItCannotWrite) {
  // Two levels are missing here. The logger makes the last folder of its path, as the other tests
  // rely on, but not its parent, and LogMessage must not throw over it.
  const QString folder = TestPath(u"missing/parent"_s);
  Configure(folder, 2);
  LogMessage(1, u"lost");
  EXPECT_FALSE(FolderExists(folder));

  Configure(TestPath(u"off"_s), 0);
  LogMessage(1, u"off");
  EXPECT_FALSE(FolderExists(TestPath(u"off"_s)));
}

TEST(ComponentLog, WritesCodedLinesOfTheListedCodes) {
  const QString folder = TestPath(u"codes"_s);
  Configure(folder, 0, u"AB;CD;SC1"_s);
  // Codes work apart from the level, which is 0 here. A code is looked up as a piece of the whole
  // list, not as one entry of it: B;C is found across the separator in AB;CD. SC1 is listed as
  // well, yet is never written.
  LogCodedMessage(u"B;C", u"listed");
  LogCodedMessage(u"SC1", u"never");
  LogCodedMessage(u"EF", u"unlisted");
  LogCodedMessage(u" ", u"blank");
  const QString lines = QString::fromLatin1(LogOf(folder, u"Tallix"));
  EXPECT_THAT(lines, HasText(u"listed"));
  EXPECT_EQ(lines.count(u"\r\n"), 1);
}

TEST(ComponentLog, RecordsAJournalLineThatWasLost) {
  const QString folder = TestPath(u"logs"_s);
  Configure(folder, 1);
  TransactionJournal journal;
  journal.Activate();
  journal.SetFolder(TestPath(u"no/such/folder"_s));
  journal.Write({.code = 5, .date = DateTime::Make(2024, 3, 5)});
  // The journal cannot write into a folder whose parents are missing, so its line goes to the
  // component log: code 5, the date as day, month and two-digit year, and midnight, since no time
  // was given.
  EXPECT_THAT(QString::fromLatin1(LogOf(folder, u"Tallix")), HasText(u"5;05.03.24;00:00:00;"));
}

// A root component whose LogDir is a folder of another account's, which that account replaces by a
// link to root's folder, swaps for one while the component logs, or fills with a pipe at the log's
// name: root's folder stays as it was, and no line waits on the pipe.
TEST(ComponentLog, AnotherAccountsFolderLinkedSwappedOrPipedNeverReachesRoot) {
  ASSERT_TRUE(RunsAsRoot());
  const QString name = u"tillon5_Tallix_"_s + QString::number(CurrentProcessId(), 16) + u".log";
  {
    SCOPED_TRACE("plain");
    OthersFolder folder(TestPath(u"clogs"_s));
    Configure(folder.Path(), 1);
    LogMessage(1, u"Init success");
    const QByteArray log = LogOf(folder.Path(), u"Tallix");
    EXPECT_TRUE(log.contains("root")) << "the log says that another account may change its folder";
    EXPECT_TRUE(log.endsWith(")  Init success\r\n"));
  }
  {
    SCOPED_TRACE("linked");
    OthersFolder folder(TestPath(u"clogs"_s));
    folder.ReplaceByLink();
    Configure(folder.Path(), 1);
    LogMessage(1, u"Init success");
    EXPECT_EQ(folder.Damage(), "");
  }
  {
    SCOPED_TRACE("swapped");
    OthersFolder folder(TestPath(u"clogs"_s));
    Configure(folder.PathOf(u"sub"), 1);  // made by the first line, one level down
    folder.StartSwapping();
    std::string damage;
    int rounds = 0;
    // Damage is checked after each line, so the loop ends at the first harm and the message tells
    // the round.
    for (; rounds < 400 && damage.empty(); ++rounds) {
      LogMessage(1, u"Init success");
      damage = folder.Damage();
    }
    const int swaps = folder.StopSwapping();
    RecordProperty("rounds, swaps", std::to_string(rounds) + ", " + std::to_string(swaps));
    // Without enough swaps during the logging, an unharmed folder would prove nothing.
    EXPECT_GT(swaps, 100);
    EXPECT_EQ(damage, "") << "after " << rounds << " rounds";
    EXPECT_EQ(folder.Damage(), "");
  }
  {
    SCOPED_TRACE("pipe");
    OthersFolder folder(TestPath(u"clogs"_s));
    folder.PutPipe(name);
    Configure(folder.Path(), 1);
    // Opening a pipe for writing normally blocks until somebody reads it. Unjam is there to free a
    // logger that got stuck, so that the test fails instead of hanging.
    EXPECT_TRUE(FinishesWithin(
        10, [&] { LogMessage(1, u"Init success"); }, [&] { folder.Unjam(); }));
  }
  // Turns logging off, as the folder configured above belongs to a test that is over.
  Configure({}, 0);
}

}  // namespace
}  // namespace tillon::tallix
