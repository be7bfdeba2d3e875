// Colour and font texts against the stand's Цвет and Шрифт, as the configuration's settings write
// them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/layout/texts/look_texts.h"
#include "platform/testing/testing.h"
#include "stands/onec/form_values.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

class LookTexts : public testing::Test {
 protected:
  LookTexts() { SetConnection(Value(stand_->Connection())); }
  ~LookTexts() override { SetConnection({}); }

  static std::tuple<int, int, int> Rgb(const Value& color) {
    const auto c = color.As<onec::Color>();
    return {c->red, c->green, c->blue};
  }
  static Value Font(const QString& text) {
    return getfontfromstring(text, u"MS Shell Dlg"_s, 8, false, false, false, false);
  }

  std::shared_ptr<onec::Stand> stand_ =
      onec::Stand::FromJson(R"({"metadata": {"name": "Касса", "version": "5"}})");
};

TEST_F(LookTexts, ColourReadsNineDigitsAndFallsBackWhole) {
  const struct {
    QStringView text;
    std::tuple<int, int, int> rgb;
  } kCases[] = {
      {u"", {1, 2, 3}},
      {u"12815419", {1, 2, 3}},  // eight characters
      {u"128154194", {128, 154, 194}},
      {u"128154194777", {128, 154, 194}},  // what follows the ninth is ignored
      {u"128x54194", {1, 2, 3}},           // a letter in the green group: all three defaults
      {u"255000000", {255, 0, 0}},
      {u"    12815", {1, 2, 3}},  // five characters once trimmed
      {u"0x1$FF0x0", {1, 2, 3}},  // groups that Pascal would read as hexadecimal are no numbers
      {u"128$7F194", {1, 2, 3}},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(Rgb(getrgbfromstring(c.text.toString(), 1, 2, 3)), c.rgb) << c.text.toString();
}

TEST_F(LookTexts, ColourGroupsAreReadFromTheUntrimmedText) {
  // The length test passes on the trimmed text, but the groups are cut from the text as written:
  // "  1", "001", "002" once shifted by the two blanks.
  EXPECT_EQ(Rgb(getrgbfromstring(u"  1001002"_s, 7, 7, 7)), std::make_tuple(7, 7, 7));  // seven once trimmed
  EXPECT_EQ(Rgb(getrgbfromstring(u"  001002003"_s, 7, 7, 7)), std::make_tuple(0, 10, 20));
}

TEST_F(LookTexts, ColourOutsideTheRangeIsThePlatformsRefusal) {
  EXPECT_THROW(getrgbfromstring(u"300000000"_s, 0, 0, 0), Error);
}

TEST_F(LookTexts, FontFieldsTakeTheirDefaultsOneByOne) {
  const struct {
    QStringView text;
    QStringView name;
    double size;
    bool bold;
    bool italic;
  } kCases[] = {
      {u"", u"MS Shell Dlg", 8, false, false},
      {u"Arial", u"Arial", 8, false, false},
      {u";12", u"MS Shell Dlg", 12, false, false},
      {u"Tahoma;10,5;1", u"Tahoma", 10.5, true, false},
      {u"Tahoma;10.5;Истина;1", u"Tahoma", 8, true, true},  // a point is no decimal comma
      {u"Tahoma;9;истина;да", u"Tahoma", 9, false, false},  // only "Истина" and "1" assent
      {u"Verdana ;11; 1 ;", u"Verdana ", 11, true, false},  // the name keeps its blank
      {u"  ;x;0;0", u"MS Shell Dlg", 8, false, false},
  };
  for (const auto& c : kCases) {
    const auto font = Font(c.text.toString()).As<onec::Font>();
    EXPECT_EQ(font->name, c.name.toString()) << c.text.toString();
    EXPECT_EQ(font->size, c.size) << c.text.toString();
    EXPECT_EQ(font->bold, c.bold) << c.text.toString();
    EXPECT_EQ(font->italic, c.italic) << c.text.toString();
  }
}

TEST_F(LookTexts, FontFlagCanBeSwitchedOnButNotOff) {
  const auto font = getfontfromstring(u"Arial;10;0;Ложь;;1;что-то ещё"_s, u""_s, 8, true, true, false, false)
                        .As<onec::Font>();
  EXPECT_TRUE(font->bold);
  EXPECT_TRUE(font->italic);
  EXPECT_FALSE(font->underline);
  EXPECT_TRUE(font->strikeout);
}

}  // namespace
}  // namespace tillon::cashier
