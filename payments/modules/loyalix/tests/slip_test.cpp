// The loyalty slip and the amounts as the processing takes and gives them.
#include "payments/modules/loyalix/slip.h"
#include "platform/testing/testing.h"

namespace tillon::loyalix {
namespace {

TEST(LoyalixAmounts, SumsGoOutWithoutSignAndAnswersComeBackExactly) {
  EXPECT_EQ(AmountText(12345), u"123.45");
  EXPECT_EQ(AmountText(-500), u"5.00");
  EXPECT_EQ(AmountText(7), u"0.07");
  // Fractions of a kopeck are cut towards zero, so -3.999 gives -399. 0.29 is there because it
  // times 100 in a double comes to just under 29 and would be cut to 28. Reading stops at the
  // first character that does not belong to a number, and text without one gives 0.
  const std::pair<QStringView, int64_t> answers[] = {
      {u"12.5", 1250}, {u"19.99", 1999}, {u"0.29", 29}, {u" 7", 700}, {u"-3.999", -399},
      {u"abc", 0},     {u"", 0},         {u"5.", 500},  {u".5", 50},  {u"12.34xyz", 1234},
  };
  for (const auto& [text, kopecks] : answers) EXPECT_EQ(DecimalKopecks(text), kopecks) << text;
}

TEST(LoyalixSlip, PlaceholdersFillTheirWidthAndALongerValueCoversWhatFollows) {
  const SlipValues values{.cheque_total = 2000, .bonus_paid = 500, .card_number = u"1234567890123456"_s};
  // The 16 digits are wider than the 8 characters of the placeholder: they cover 8 after it.
  EXPECT_EQ(RenderSlip(u"* № карты: &CN%16s&              *"_s, values),
            u"* № карты: 1234567890123456      *");
  // The field is as wide as the placeholder with both its ampersands: 12 characters here, so 20.00
  // gets 7 blanks. SB is the total less the points paid: 2000 - 500 = 1500.
  EXPECT_EQ(RenderSlip(u"[&SU%0.2f   &][&SB%0.2f&]"_s, values), u"[       20.00][    15.00]");
  EXPECT_EQ(RenderSlip(u"[&SU%6.2lf&]"_s, values), u"[     20.00]") << "printf's \"l\" of a double";
  // An unknown name is blanked over its width and does not spoil the slip, unlike a bad format.
  EXPECT_EQ(RenderSlip(u"[&XY%d&]"_s, values), u"[      ]");
  EXPECT_EQ(RenderSlip(u"[&BB%0.2f&]"_s, values), u"[         ]") << "no balance of this card";
  EXPECT_EQ(RenderSlip(u"end &SU%12.2f&"_s, values), u"end        20.") << "cut at the slip's end";
  EXPECT_EQ(RenderSlip(u"a & b"_s, values), u"a & b");
}

TEST(LoyalixSlip, AFormatThatIsNotOneConversionOfItsTypeIsRefused) {
  const SlipValues values{.card_number = u"42"_s};
  // A conversion that does not match its argument is undefined behaviour in printf, so one bad
  // placeholder refuses the whole slip. The caller gets nullopt and has to choose another
  // template.
  for (QStringView bad : {u"&SU%s&", u"&SU%d&", u"&SU%0.2f%n&", u"&CN%0.2f&", u"&CN%999s&", u"&SU&",
                          u"&SUx%f&", u"&SU%Lf&", u"&CN%ls&"})
    EXPECT_EQ(RenderSlip(bad.toString(), values), std::nullopt) << bad;
}

TEST(LoyalixSlip, TheDefaultTemplateShowsTheCheckSumRightAligned) {
  const QStringList lines = DefaultSlipTemplate().split(u'\n');
  ASSERT_EQ(lines.size(), 31);
  EXPECT_EQ(lines[0], u"");
  for (qsizetype i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 40) << i;
  const QStringList slip = RenderSlip(DefaultSlipTemplate(),
                                      {.cheque_total = 123456, .card_balance = 1250, .card_number = u"77"_s})
                               ->split(u'\n');
  EXPECT_EQ(slip[7], u"* К оплате:         1234.56 руб.       *");
  EXPECT_EQ(slip[11], u"* № Вашей карты:               77      *");
  EXPECT_EQ(slip[17], u"*                               12.50  *");
}

}  // namespace
}  // namespace tillon::loyalix
