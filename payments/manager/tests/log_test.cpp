// The manager's log file: what a payment writes, and archiving across midnight by a real gzip.
#include <QDir>

#include "payments/manager/logger.h"
#include "payments/manager/tests/manager_fixture.h"
#include "platform/core/clock.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"

namespace tillon::tendora {
namespace {

using ManagerLog = ManagerTest;

// The pay type has id 7 in the file but is chosen as PayType 1, its position in the catalogue. The
// module's lines carry the id, as "[7]", and the manager's own lines carry "[0]".
// CheckConnectionAllow is called last because the final check reads the last line of the log.
TEST_F(ManagerLog, APaymentIsLoggedWithTheCardNumberMasked) {
  WriteLog(u"enabled=1\r\nlevel=5\r\nmethodcall=1\r\nfilename=%1\r\n"_s.arg(log_));
  WritePayTypes({{7, u"probe"_s, Probe(u"12"_s)}});
  ASSERT_EQ(Init(), 1);
  Set(u"PayType", 1);
  Set(u"CardNumber", u"4111111111111111"_s);
  Set(u"AltCardNumber", u"12"_s);
  Set(u"Amount", 100);
  Call(u"Pay");
  Call(u"AddGood", {u"A1"_s, u"Хлеб"_s, 1, 2, 3, 0, 0, u"460"_s});
  Call(u"CheckConnectionAllow", {1});
  const QStringList lines = LogLines();
  EXPECT_THAT(lines, testing::Contains(u"  [0] (CALL)\tADDGOOD(A1,Хлеб,1,2,3,0,0,460,-1,-1,\"\")"_s));
  EXPECT_EQ(lines.mid(0, 5),
            QStringList({u"Started"_s, u"Version: "_s,  // linked into the test, which has no version
                         u"Owner: "_s + BuildPath(u"bin/tests/tendora_tests"_s), u"Owner version: "_s,
                         u"Max Protocol version: 12"_s}))
      << "held back until the settings were read";
  // Sixteen digits keep the first six and the last four, so six stars stand between 411111 and
  // 1111. The two-character number below is written as it is.
  EXPECT_THAT(lines, testing::Contains(u"  [0] (SET)\tCARDNUMBER=411111******1111"_s));
  EXPECT_THAT(lines, testing::Contains(u"  [0] (SET)\tALTCARDNUMBER=12"_s));
  EXPECT_THAT(lines, testing::Contains(u"  [0] (CALL)\tPAY()"_s));
  EXPECT_THAT(lines, testing::Contains(u"5 [7] (Init)\tProbe initialised"_s));
  EXPECT_THAT(lines, testing::Contains(HasText(u"5 [7] (Pay)\tPay|Amount=100;"_s)));
  // The search takes the first result line, which must be Pay's, since AddGood and
  // CheckConnectionAllow run after it.
  const auto result =
      std::ranges::find_if(lines, [](const QString& line) { return line.startsWith(u"  [0] (RESULT=1)"); });
  ASSERT_NE(result, lines.end());
  // The probe answers with card number 4000001234567899 and the amount raised by one, so 100 comes
  // back as 101 and the answered number is masked like a given one. Breaks between fields are
  // written as %0D%0A, which keeps the result on one log line.
  EXPECT_THAT(result->toStdString(),
              testing::StartsWith("  [0] (RESULT=1)\tCARDNUMBER=400000******7899%0D%0AAMOUNT=101"));
  EXPECT_EQ(result->count(u"%0D%0A"_s), 21) << "a payment lists every field";
  EXPECT_EQ(lines.last(), u"  [0] (RESULT=1)\t"_s) << "a query lists only what changed";
}

// A card read from its track 2 shows the number's first six and last four, never the expiry or
// the service code behind the separator.
TEST_F(ManagerLog, TrackTwoDataIsLoggedWithTheNumberMaskedAndNothingAfterIt) {
  WriteLog(u"enabled=1\r\nlevel=5\r\nmethodcall=1\r\nfilename=%1\r\n"_s.arg(log_));
  WritePayTypes({{7, u"probe"_s, Probe(u"12"_s)}});
  ASSERT_EQ(Init(), 1);
  Set(u"PayType", 1);
  // The four digits after the "=" turn into four stars, and the number before it is masked as
  // usual.
  Set(u"CardNumber", u"4276380012345678=2712"_s);
  const QStringList lines = LogLines();
  EXPECT_THAT(lines, testing::Contains(u"  [0] (SET)\tCARDNUMBER=427638******5678=****"_s));
  for (const QString& line : lines) EXPECT_FALSE(line.contains(u"2712")) << line.toStdString();
}

// The probe logs its start at level 5, which a limit of 4 drops, and methodcall=0 drops the SET
// line of the PayType put. The line about the end of Init has to stay, which shows that the log
// was on at all.
TEST_F(ManagerLog, LevelsAndSwitchesDecideWhatIsWritten) {
  WriteLog(u"enabled=1\r\nlevel=4\r\nmethodcall=0\r\nfilename=%1\r\n"_s.arg(log_));
  WritePayTypes({{1, u"probe"_s, Probe(u"12"_s)}});
  ASSERT_EQ(Init(), 1);
  Set(u"PayType", 1);
  const QStringList lines = LogLines();
  EXPECT_THAT(lines, testing::Not(testing::Contains(HasText(u"Probe initialised"_s)))) << "level 5 > 4";
  EXPECT_THAT(lines, testing::Not(testing::Contains(HasText(u"PAYTYPE"_s))));
  EXPECT_THAT(lines, testing::Contains(u"Initialisation finished. Result=1"_s));
}

// An empty list still writes both pay type files, so Init succeeds with no pay types. The lines
// held back until the settings are read must be dropped too: the file is not even created.
TEST_F(ManagerLog, NothingIsWrittenWithTheLogOff) {
  WriteLog(u"enabled=0\r\nfilename=%1\r\n"_s.arg(log_));
  WritePayTypes({});
  ASSERT_EQ(Init(), 1);
  EXPECT_FALSE(FileExists(log_));
}

// Period 0 is never due here, and 1 to 4 are a day, a week, a month and a year. What counts is a
// change of calendar period, not the time elapsed: two minutes across midnight make a daily
// archive due, almost 24 hours within one date do not.
TEST(ArchiveDue, EachPeriodEndsAtItsBoundary) {
  struct Case {
    int period;
    DateTime last, now;
    bool due;
  };
  const DateTime friday = DateTime::Make(2024, 3, 15, 23, 59);
  // Weeks begin on Monday: Sunday evening to Monday morning is due after eleven hours, Monday to
  // Wednesday is not.
  const Case cases[] = {
      {1, friday, DateTime::Make(2024, 3, 16, 0, 1), true},
      {1, DateTime::Make(2024, 3, 15, 0, 1), friday, false},
      {1, DateTime::Make(2024, 2, 15, 12), DateTime::Make(2024, 3, 15, 11), true},  // a month on, same day
      {2, DateTime::Make(2024, 3, 17, 22), DateTime::Make(2024, 3, 18, 9), true},   // Sunday, then Monday
      {2, DateTime::Make(2024, 3, 11, 9), DateTime::Make(2024, 3, 13, 9), false},   // Monday, then Wednesday
      {2, DateTime::Make(2024, 3, 11, 9), DateTime::Make(2024, 3, 18, 8), true},    // the next Monday
      {3, DateTime::Make(2024, 3, 15), DateTime::Make(2024, 4, 14), true},
      {3, DateTime::Make(2024, 3, 15), DateTime::Make(2024, 3, 20), false},
      {4, DateTime::Make(2024, 12, 31, 23), DateTime::Make(2025, 1, 1, 1), true},
      {4, DateTime::Make(2024, 1, 1), DateTime::Make(2024, 12, 31), false},
      {0, DateTime::Make(2020, 1, 1), friday, false},
      {1, friday, friday, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArchiveDue(c.period, c.last, c.now), c.due) << c.period << ": " << c.last << " -> " << c.now;
  }
}

// The command is split into arguments before the names are put in, so a blank or a semicolon in
// the log's path stays inside one argument. %archname% is the log's path without its suffix:
// /l/t.log gives /l/t.
TEST(ArchiverCommand, NamesGoInAfterTheSplit) {
  EXPECT_EQ(ArchiverCommand(u"gzip -9 %filename%", u"/l/a b;rm x.log"),
            QStringList({u"gzip"_s, u"-9"_s, u"/l/a b;rm x.log"_s}));
  EXPECT_EQ(ArchiverCommand(u"\"/opt/my zip/7z\" a %archname%.7z %filename%", u"/l/t.log"),
            QStringList({u"/opt/my zip/7z"_s, u"a"_s, u"/l/t.7z"_s, u"/l/t.log"_s}));
  EXPECT_EQ(ArchiverCommand(u"gzip", u"/l/t.log"), std::nullopt) << "a command without a blank runs nothing";
}

TEST(ManagerLogArchive, ALineAfterMidnightArchivesTheDayWithGzip) {
  // The first lines of the log, "Started" among them, are held only for the process's first manager.
  if (!AloneInItsProcess()) return;
  // The manager is created in the body, after the clock is set; the fixture's own manager would
  // exist before the body runs.
  ManualClock clock(DateTime::Make(2024, 3, 15, 23, 59));
  const QString log = TestPath(u"tendora.log"_s);
  // Only %1 is a place marker for arg(); %filename% passes through to the ini file.
  ReplaceFile(TestPath(u"Tendora_Settings.ini"_s),
              u"[LOG]\r\nenabled=1\r\nmethodcall=1\r\nfilename=%1\r\narchperiod=1\r\ncompress=1\r\n"
              u"archcommand=gzip -n %filename%\r\n"_s.arg(log)
                  .toUtf8());
  ReplaceFile(TestPath(u"Tendora.ini"_s), "");
  // An archive of that name is there already and must stay.
  const QString archive = TestPath(u"tendora_20240315235900_20240315235900.log"_s);
  ReplaceFile(TestPath(u"tendora_20240315235900_20240315235900.log.gz"_s), "earlier");
  {
    auto manager = std::make_shared<Trovin>();
    std::vector<Variant> path{TestPath()};
    manager->Invoke(*manager->FindMember(u"Init"), InvokeKind::kCall, path);
    EXPECT_EQ(QDir(TestPath()).entryList(QDir::Files).filter(u"tendora_"_s).size(), 1)
        << "with no log file yet, nothing is archived";
    // The clock goes from 23:59 to 00:01 of the next day, so the PayType put writes the first line
    // after midnight and sets off the archiving.
    clock.Advance(2min);
    std::vector<Variant> number{Variant(1)};
    manager->Invoke(*manager->FindMember(u"PayType"), InvokeKind::kPut, number);
  }  // the last object waits for the archiver
  EXPECT_EQ(ReadFile(TestPath(u"tendora_20240315235900_20240315235900.log.gz"_s)), "earlier");
  // The name holds the times of the day's first and last line, equal here because the clock stood
  // still. The earlier archive has that name already, so the new one gets _2.
  const QString packed = TestPath(u"tendora_20240315235900_20240315235900_2.log.gz"_s);
  ASSERT_TRUE(FileExists(packed)) << QDir(TestPath()).entryList().join(u' ');
  const QByteArray day = RunProcess(u"gzip"_s, {u"-dc"_s, packed}).output;
  EXPECT_TRUE(day.startsWith("2024.03.15 23:59:00.000 Started\r\n")) << day.toStdString();
  EXPECT_FALSE(day.contains("PAYTYPE"));
  const QByteArray next = ReadFile(log);
  EXPECT_TRUE(next.startsWith("2024.03.16 00:01:00.000   [0] (SET)\tPAYTYPE=1\r\n")) << next.toStdString();
  EXPECT_FALSE(FileExists(archive));
}

TEST(ManagerLogArchive, YesterdaysLogIsArchivedByTheFirstLineOfToday) {
  // The first lines of the log, "Started" among them, are held only for the process's first manager.
  if (!AloneInItsProcess()) return;
  ManualClock clock(DateTime::Make(2024, 3, 15, 9, 30));
  const QString log = TestPath(u"tendora.log"_s);
  ReplaceFile(log, "2024.03.14 08:00:00.000 Started\r\n2024.03.14 18:45:10.250 Finished\r\n");
  ReplaceFile(TestPath(u"Tendora_Settings.ini"_s),
              u"[LOG]\r\nenabled=1\r\nfilename=%1\r\narchperiod=1\r\n"_s.arg(log).toUtf8());
  ReplaceFile(TestPath(u"Tendora.ini"_s), "");
  {
    auto manager = std::make_shared<Trovin>();
    std::vector<Variant> path{TestPath()};
    manager->Invoke(*manager->FindMember(u"Init"), InvokeKind::kCall, path);
  }
  // The archive's name comes from the stamps inside the log: 08:00:00.000 and 18:45:10.250 give
  // 080000 and 184510, the milliseconds left out.
  EXPECT_EQ(ReadFile(TestPath(u"tendora_20240314080000_20240314184510.log"_s)),
            "2024.03.14 08:00:00.000 Started\r\n2024.03.14 18:45:10.250 Finished\r\n");
  EXPECT_TRUE(ReadFile(log).startsWith("2024.03.15 09:30:00.000 Started\r\n"));
}

}  // namespace
}  // namespace tillon::tendora
