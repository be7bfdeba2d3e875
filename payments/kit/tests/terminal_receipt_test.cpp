#include "payments/kit/terminal_receipt.h"
#include "payments/kit/terminal_base.h"
#include "platform/core/code_page.h"
#include "platform/testing/testing.h"

namespace tillon::terminals {
namespace {

TEST(TerminalReceiptTest, LaysOutLinesInBytesOfTheTape) {
  EXPECT_EQ(Centred("abc", 8), "  abc  ");  // rounded down on both sides
  EXPECT_EQ(Centred("abcdefgh", 8), "abcdefgh");
  EXPECT_EQ(Centred(ToAnsi(u"ОПЛАТА"), 10), ToAnsi(u"  ОПЛАТА  "));
  EXPECT_EQ(LeftAndRight("A:", "12", 6), "A:  12");
  EXPECT_EQ(LeftAndRight("Long:", "value", 6), "Long:value");  // never cut
  EXPECT_EQ(DateLine("2026.12.28", "14:05", 16), "2026.12.28 14:05");
  EXPECT_EQ(DateLine("2026.12.28", "14:05", 4), "2026.12.2814:05");
  EXPECT_EQ(Rule(0), "");
  EXPECT_EQ(Rule(-3), "");
  EXPECT_EQ(MaskedCard("4276000011112222"), "************2222");
  EXPECT_EQ(MaskedCard("123"), "123");
  for (const auto& [kopecks, rubles] : std::vector<std::pair<int64_t, QByteArray>>{
           {105, "1.05"}, {5, "0.05"}, {50, "0.50"}, {0, "0.00"}, {-250, "-2.50"}, {1234567, "12345.67"}}) {
    EXPECT_EQ(Rubles(kopecks), rubles);
  }
}

TEST(TerminalReceiptTest, MasksEveryCardNumberOfATextAndNothingElse) {
  for (const auto& [text, masked] : std::vector<std::pair<QByteArray, QByteArray>>{
           {"CARD: 4276380012345678\r\n", "CARD: ************5678\r\n"},
           {"4276 3800 1234 5678", "**** **** **** 5678"},
           {"2200-1111-2222-3333=2812", "****-****-****-3333=****"},
           {"1234567890123", "*********0123"},                // 13 digits
           {"1234567890123456789", "***************6789"},    // 19 digits
           {"12345678901234567890", "12345678901234567890"},  // 20: no card number
           {"RRN: 000000000002 AUTH 000001 SUM 1000.00", "RRN: 000000000002 AUTH 000001 SUM 1000.00"},
           {"4276  3800 1234 5678", "4276  3800 1234 5678"},  // two blanks part two runs
           // Track data, masked whole as card data is: the number's ends, never name or expiry.
           {"TRACK1: %B4276380012342712^IVANOV/IVAN^2512101? OK",
            "TRACK1: **427638******2712^******************** OK"},
           {"T2 ;4276380012345678=2512101? 1000.00", "T2 *427638******5678=******** 1000.00"},
           {"4276380012345678D2512101 ", "427638******5678D******* "},
           {"B4276380012342712^IVANOV IVAN\r\nRRN: 000000000002",  // no second "^": to the line's end
            "*427638******2712^***********\r\nRRN: 000000000002"},
           {"%B************2712^IVANOV/IVAN^2512101?", "***************************************"},
           // Track data whose number is printed in groups is masked whole as well.
           {"%B4276 3800 1234 2712^IVANOV/IVAN^2512101? OK", "****** **** **** 2712^******************** OK"},
           {"T2 ;4276 3800 1234 5678=2512101000?", "T2 ***** **** **** 5678=***********"},
           {"4276-3800-1234-5678D2512101\r\nRRN: 000000000002",
            "****-****-****-5678D*******\r\nRRN: 000000000002"},
           {"", ""}}) {
    EXPECT_EQ(MaskedCardNumbers(text), masked) << text.toStdString();
    EXPECT_EQ(MaskedCardNumbers(FromAnsi(text)), FromAnsi(masked));
  }
}

TEST(TerminalReceiptTest, ReadsEachRecordByItsHeadingAndItsFieldsFromBothEnds) {
  const QByteArray purchase = ToAnsi(u"\"ОПЛАТА\"");
  const std::vector<DayCloseRecord> records = ReadDayCloseList(
      "1;2612;" + purchase + ";**11;bank;text;with;semicolons;T1;A1;1000\x01\n" +  // ";" in the bank text
      "no heading\x01" +                                                           // skipped, reading goes on
      "2;;;**22;x;T1;A2;5\x01" +                                                   // empty heading: skipped
      "3;;" + ToAnsi(u"\"ВОЗВРАТ\"") + ";**33;" + purchase + ";T1;A3;250\x01" +    // the word in a bank text
      "4;;" + ToAnsi(u"\"ОТМЕНА\"") + ";;;;;7");                                   // cut short: not read
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].bank_text, "bank;text;with;semicolons");
  EXPECT_EQ(records[0].terminal_id, "T1");
  EXPECT_EQ(records[0].auth_code, "A1");
  EXPECT_EQ(records[0].amount, 1000);
  EXPECT_EQ(records[0].kind, OperationKind::kPurchase);
  EXPECT_EQ(records[1].kind, OperationKind::kRefund);
  EXPECT_EQ(records[1].amount, 250);

  std::vector<DayCloseGroup> groups;
  for (const DayCloseRecord& record : records)
    AddToGroup(groups, record.card.left(2), record.kind, record.amount);
  EXPECT_EQ(DayCloseTotals(groups), ToAnsi(u"\n**\nОПЛАТА: 10.00\nОТМЕНА: 0.00\nВОЗВРАТ: 2.50\n"));

  // Amounts of a hostile answer stop at the bounds of the sum.
  groups.clear();
  for (const int64_t amount : {INT64_MAX, INT64_MAX, INT64_MIN})
    AddToGroup(groups, "X", OperationKind::kRefund, amount);
  AddToGroup(groups, "X", OperationKind::kPurchase, INT64_MIN);
  AddToGroup(groups, "X", OperationKind::kPurchase, -1);
  EXPECT_EQ(DayCloseTotals(groups),
            ToAnsi(u"\nX\nОПЛАТА: -92233720368547758.08\nОТМЕНА: 0.00\nВОЗВРАТ: -0.01\n"));
}

TEST(TerminalReceiptTest, AListRecordKeepsItsEightFields) {
  const DayCloseRecord written{.rrn = "1;2",
                               .date = "26",
                               .heading = QuotedHeading(OperationKind::kPurchase),
                               .card = "**11",
                               .bank_text = "a;b",
                               .terminal_id = "T;1",
                               .auth_code = "A",
                               .amount = 99};
  const std::vector<DayCloseRecord> read = ReadDayCloseList(DayCloseRecordText(written) + '\x01');
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read[0].rrn, "1,2");
  EXPECT_EQ(read[0].bank_text, "a;b");
  EXPECT_EQ(read[0].terminal_id, "T,1");
  EXPECT_EQ(read[0].amount, 99);
}

TEST(TerminalBaseTest, TheCaptionStaysOnOneLine) {
  EXPECT_EQ(CaptionLine("Shop\nTill 1\n"), "Caption=Shop\x02Till 1\x02\r\n");
  EXPECT_EQ(ReadCaption("[PARAMETRS]\r\nCaption=Shop\x02Till 1\x02\r\n"), QByteArray("Shop\nTill 1\n"));
  EXPECT_EQ(ReadCaption("Width=36\r\n"), std::nullopt);
  EXPECT_EQ(ModuleFolder(u"C:\\Pos\\Modules\\Authora.dll"), u"C:\\Pos\\Modules\\");
  EXPECT_EQ(ModuleFolder(u"C:\\Pos\\Modules\\"), u"C:\\Pos\\Modules\\");
  EXPECT_EQ(ModuleFolder(u"C:\\Pos\\Modules"), u"C:\\Pos\\");
  EXPECT_EQ(ModuleFolder(u"Authora.dll"), u"");
}

}  // namespace
}  // namespace tillon::terminals
