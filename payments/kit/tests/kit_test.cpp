#include "payments/kit/card_data.h"
#include "payments/kit/fixed_width_journal.h"
#include "payments/kit/settings_file.h"
#include "payments/kit/slip_fitter.h"
#include "payments/kit/terminal_base.h"
#include "platform/storage/files.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::payments {
namespace {

TEST(CardDataTest, ShowsTheNumbersEndsAndNothingElseOfAnyTrackForm) {
  const std::pair<QByteArray, QByteArray> cases[] = {
      {"4276380012345678", "427638******5678"},
      {"4276380012345678=2512101", "427638******5678=*******"},
      {"4276380012342712=2712", "427638******2712=****"},  // no issuer's data: the expiry is last
      {"=2512101", "=*******"},
      {"123456789012", "********9012"},  // too short a number to show its first six
      {"1234567890123", "123456***0123"},
      {"1234", "1234"},
      {"", ""},
      // Track 1, with its sentinels or without: neither the name nor the service code shows.
      {"%B4276550012342712^IVANOV/IVAN^2512101?", "**427655******2712^********************"},
      {"B4276550012342712^IVANOV/IVAN^2512101", "*427655******2712^*******************"},
      {"%B4276550012342712^IV^2512101123456789?", "**427655******2712^********************"},
      // Track 2 with its sentinels, and with the separator "D": the issuer's data never shows.
      {";4276380012345678=25121011234?", "*427638******5678=************"},
      {"4276380012345678D25121011234", "427638******5678D***********"},
      {";4276380012345678D2512101?", "*427638******5678D********"},
  };
  for (const auto& [card, masked] : cases) {
    EXPECT_EQ(MaskedCardData(QByteArrayView(card)), masked) << card.toStdString();
    EXPECT_EQ(MaskedCardData(QString::fromLatin1(card)), QString::fromLatin1(masked)) << card.toStdString();
  }
}

TEST(SlipFitterTest, WidensShortLinesByTheirKind) {
  struct Case {
    QByteArray line;
    QByteArray fitted;
  } cases[] = {
      {"=====", QByteArray(12, '=')},
      {"a----b", "a----------b"},     // the filler goes in at index 1, not at the run
      {"x====++++", "x=======++++"},  // "=" comes before "+"
      {"x===++++", "x++++===++++"},   // three "=" are no run
      {"ab  cd", "ab        cd"},
      {"a  b  c", "a     b    c"},  // every gap of a pass grows, the first one first
      {"abc def", "abc def"},       // no pair of spaces: it stays short
      {"already twelve", "already twelve"},
      {"", ""},
  };
  for (const Case& c : cases) {
    QByteArray line = c.line;
    FitLineToWidth(line, 12);
    EXPECT_EQ(line, c.fitted) << c.line.toStdString();
  }
}

TEST(SlipFitterTest, FitsEachLineAndKeepsTheLineFeeds) {
  std::vector<QByteArray> seen;
  EXPECT_EQ(FitSlipLines("====\n\nA  B\n", 6, [&](const QByteArray& line) { seen.push_back(line); }),
            QByteArray("======\n\nA    B\n"));
  EXPECT_THAT(seen, testing::ElementsAre("====", "A  B"));
}

struct Sample {
  int32_t speed = 9600;
  int32_t mode = 2;
  QString name = u"ааа"_s;
};

const SettingsFormat kFormat{.header = "[PARAMETRS]",
                             .longest_file = 60,
                             .decode = [](QByteArrayView bytes) { return QString::fromLatin1(bytes); },
                             .encode = [](QStringView text) { return text.toLatin1(); }};
const SettingsTable<Sample> kTable{IntegerSetting(u"Speed", &Sample::speed),
                                   IntegerSetting(u"Mode", &Sample::mode),
                                   TextSetting(u"Name", &Sample::name, 5)};

TEST(SettingsFileTest, WritesTheTableInOrderAndReadsKeysAnywhere) {
  Sample sample{.speed = 115200, .mode = -3, .name = u"abcdefgh"_s};
  EXPECT_EQ(WriteSettings(kFormat, kTable, sample),
            "[PARAMETRS]\r\n\r\nSpeed=115200\r\nMode=-3\r\nName=abcde\r\n");

  Sample read;
  ReadSettings(kFormat, kTable, "Name=xy\njunk Speed=19200\r\nMode=fast\n", read);
  EXPECT_EQ(read.speed, 19200);
  EXPECT_EQ(read.mode, 2);  // no number: unchanged
  EXPECT_EQ(read.name, u"xy");
}

TEST(SettingsFileTest, ReadsIntegersAsTheCLibraryDoes) {
  for (const auto& [text, value] :
       std::vector<std::pair<QByteArray, std::optional<int32_t>>>{{"48", 48},
                                                                  {" -7x", -7},
                                                                  {"+5", 5},
                                                                  {"x5", std::nullopt},
                                                                  {"", std::nullopt},
                                                                  {"2147483648", std::nullopt},
                                                                  {"-2147483648", INT32_MIN},
                                                                  {"12345678901234567890", std::nullopt}}) {
    EXPECT_EQ(ReadSettingInteger(text), value) << text.toStdString();
  }
  // Only the head of a long file is read.
  Sample read;
  ReadSettings(kFormat, kTable, QByteArray(58, ' ') + "Speed=1", read);
  EXPECT_EQ(read.speed, 9600);
}

// Run as root, a terminal's settings file that a setting names in another account's folder is read
// only as that folder's own file: a pipe at its name is no settings at once, and the folder replaced
// by a link to root's folder gives nothing of root's.
TEST(SettingsFileTest, ASettingsFileInAnotherAccountsFolderIsReadOnlyAsItsOwn) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"terminal"_s));
  ReplaceFile(folder.PathOf(u"own.ini"), "[PARAMETRS]\r\n");
  EXPECT_EQ(terminals::ReadSettingsText(folder.PathOf(u"own.ini"), 100), QByteArray("[PARAMETRS]\r\n"));
  folder.PutPipe(u"pipe.ini");
  std::optional<QByteArray> piped = "";
  EXPECT_TRUE(FinishesWithin(
      10, [&] { piped = terminals::ReadSettingsText(folder.PathOf(u"pipe.ini"), 100); },
      [&] { folder.Unjam(); }));
  EXPECT_EQ(piped, std::nullopt);
  folder.PutDevice(u"device.ini");
  EXPECT_EQ(terminals::ReadSettingsText(folder.PathOf(u"device.ini"), 100), std::nullopt);
  folder.PutLink(u"link.ini", folder.RootsFolder() + u"/secret");
  EXPECT_EQ(terminals::ReadSettingsText(folder.PathOf(u"link.ini"), 100), std::nullopt);
  folder.ReplaceByLink();
  EXPECT_EQ(terminals::ReadSettingsText(folder.PathOf(u"secret"), 100), std::nullopt);
  EXPECT_EQ(folder.Damage(), "");
}

TEST(FixedWidthJournalTest, KeepsRecordsInPlaceAndFindsTheFirstMatch) {
  const FixedWidthJournal journal(TestPath("journal.txt"), {4, 6, 3});
  EXPECT_FALSE(journal.Find([](const JournalRecord&) { return true; }));
  ASSERT_TRUE(journal.Append({"ab", "123456789", "1"}));
  ASSERT_TRUE(journal.Append({"", "x", "22"}));
  ASSERT_TRUE(journal.Append({"ab", "x", "333"}));
  EXPECT_EQ(ReadFile(journal.Path()),
            "ab  1234561  "
            "    x     22 "
            "ab  x     333");
  const auto found = journal.Find([](const JournalRecord& r) { return r[0] == "ab" && r[1] == "x"; });
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)[2], "333");
  EXPECT_TRUE(journal.Remove());
  EXPECT_FALSE(FileExists(journal.Path()));
}

}  // namespace
}  // namespace tillon::payments
