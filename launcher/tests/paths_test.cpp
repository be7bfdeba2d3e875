/*
 * Pins down the launcher's text and file helpers: path templates, name lists, list files, deletion
 * by age and shifted dates. Tests that touch the disk work under TestPath, and those that depend
 * on the current day set it through ManualClock. The age rule is checked twice, through real files
 * and directly on dates.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "launcher/paths.h"
#include "launcher/utilities.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"

namespace tillon::posgate {
namespace {

// Names are case-sensitive and need their closing brace, otherwise the text stays as it is. A
// substituted value is searched only by later steps: {updt} gives U{npos}, then U3, while the {db}
// brought in by {bck} remains.
TEST(PathTemplates, EachTemplateOnceInOrder) {
  CLauncherPaths paths;
  paths.database_folder = u"C:\\Base"_s;
  paths.pos_number = 3;
  paths.update_folder = u"U{npos}"_s;  // the POS step comes later and does search it
  paths.backup_folder = u"B{db}"_s;    // no step comes later
  EXPECT_EQ(ExpandPathTemplate(u"{db}\\{npos}.xfn"_s, paths), u"C:\\Base\\3.xfn");
  EXPECT_EQ(ExpandPathTemplate(u"{DB} {db"_s, paths), u"{DB} {db");
  EXPECT_EQ(ExpandPathTemplate(u"{updt}|{bck}"_s, paths), u"U3|B{db}");
}

TEST(CheckLists, MatchByPathNameOrExtension) {
  CListForCheck list;
  list.Add(u"*.log"_s);
  list.Add(u"README.txt"_s);
  list.Add(u"C:\\Base\\1Cv8.1CD"_s);
  EXPECT_TRUE(list.Contains(u"C:\\Logs\\A.LOG"_s));
  EXPECT_FALSE(list.Contains(u"C:\\Logs\\a.lo"_s));
  EXPECT_TRUE(list.Contains(u"D:\\x\\readme.TXT"_s));
  EXPECT_TRUE(list.Contains(u"c:/base/1cv8.1cd"_s));
  EXPECT_FALSE(list.Contains(u"C:\\Other\\1Cv8.1CD.bak"_s));

  // The part before the first bar is returned and the rest is appended in lower case, without
  // clearing the list, so *.tmp survives the second call. Empty parts count as entries: "a|b||c|"
  // adds b, an empty one, c and an empty one.
  CListForCheck split;
  EXPECT_EQ(SplitToStringList(split, u"Data|*.TMP"_s), u"Data");
  EXPECT_EQ(split.Names(), QStringList({u"*.tmp"_s}));
  EXPECT_EQ(SplitToStringList(split, u"a|b||c|"_s), u"a");
  EXPECT_EQ(split.Names(), QStringList({u"*.tmp"_s, u"b"_s, {}, u"c"_s, {}}));
  EXPECT_EQ(SplitToStringList(split, u"plain"_s), u"plain");
}

TEST(ListFiles, LinesAsTheLauncherReadsThem) {
  const QString path = TestPath(u"list.txt"_s);
  // Byte E9 is й in Windows-1251. ReadLinesToList trims lines and drops the blank one from the
  // list but still counts it, hence 3 against two entries; LoadListFromFile keeps spaces and
  // blanks.
  ReplaceFile(path, "  a \r\n\r\nb\xE9");
  QStringList lines;
  EXPECT_EQ(ReadLinesToList(path, lines), 3);
  EXPECT_EQ(lines, QStringList({u"a"_s, u"bй"_s}));
  EXPECT_EQ(ReadLinesToList(TestPath(u"missing"_s), lines), 0);

  EXPECT_EQ(LoadListFromFile(path), QStringList({u"  a "_s, QString(), u"bй"_s}));
  ReplaceFile(path,
              "\xEF\xBB\xBF"
              "\xD0\xB9\n*.log\n");
  EXPECT_EQ(LoadListFromFile(path), QStringList({u"й"_s, u"*.log"_s}));
  // Saving writes Windows-1251 without a byte order mark and ends every entry, even an empty one,
  // with CRLF.
  SaveListToFile({u"й"_s, QString()}, path);
  EXPECT_EQ(ReadFile(path), "\xE9\r\n\r\n");
}

TEST(OldFiles, DeletedAtOrBeforeTodaysMidnightPlusDays) {
  const QString folder = TestPath(u"bck"_s);
  MakeFolders(folder);
  for (const char16_t* name : {u"1_regularcopy.zip", u"2_regularcopy.zip", u"other.zip"}) {
    ReplaceFile(folder + u"/" + QString::fromUtf16(name), "x");
  }
  // The files get their times from the real system, so the simulated day must be derived from the
  // real date too.
  const QDate today = QDate::currentDate();
  // Tomorrow, the files made today are a day old.
  ManualClock clock(DateTime::Make(today.year(), today.month(), today.day()) + std::chrono::days(1) + 9h);
  const HeldFolder held = HeldFolder::Open(folder);
  // A file made today at 14:00 plus one day falls after tomorrow's midnight, so it stays; with 0
  // days it is before that midnight and goes.
  DeleteFilesOlderThan(held, u"*_regularcopy.zip"_s, 1);
  EXPECT_TRUE(FileExists(folder + u"/1_regularcopy.zip"));
  DeleteFilesOlderThan(held, u"*_regularcopy.zip"_s, 0, u"2_regularcopy.zip"_s);
  EXPECT_TRUE(FileExists(folder + u"/2_regularcopy.zip")) << "the one kept";
  DeleteFilesOlderThan(held, u"*_regularcopy.zip"_s, 0);
  EXPECT_FALSE(FileExists(folder + u"/1_regularcopy.zip"));
  EXPECT_FALSE(FileExists(folder + u"/2_regularcopy.zip"));
  EXPECT_TRUE(FileExists(folder + u"/other.zip"));
  DeleteFilesByPattern(held, u"*.zip"_s);
  EXPECT_FALSE(FileExists(folder + u"/other.zip"));
}

TEST(DateTexts, ShiftedByWholeDays) {
  // 2024 is a leap year: 15 days back from 15 March is 29 February, and 15 more is 14 February.
  EXPECT_EQ(DateTextShifted(DateTime::Make(2024, 3, 15, 10), -30), u"2024-02-14");
  EXPECT_EQ(DateTimeTextShifted(DateTime::Make(2024, 3, 15, 10, 5, 7), 1), u"24_03_16_10_05_07");
  ManualClock clock(DateTime::Make(2024, 3, 15, 14));
  // Age is measured from midnight, not from the current hour: 23:00 yesterday is only 15 hours
  // ago, yet already older than 0 days.
  EXPECT_TRUE(IsOlderThanDays(DateTime::Make(2024, 3, 14, 23), 0));
  EXPECT_FALSE(IsOlderThanDays(DateTime::Make(2024, 3, 15, 0, 0, 1), 0));
  // 14 March 00:00 plus one day is exactly today's midnight, so the bound is inclusive.
  EXPECT_TRUE(IsOlderThanDays(DateTime::Make(2024, 3, 14), 1));
}

}  // namespace
}  // namespace tillon::posgate
