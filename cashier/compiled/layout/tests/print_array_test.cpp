// Print arrays against the 1C stand: the elements that a register processing would receive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/layout/print_array.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Only three conditions are known to this form. The tests with Неизвестно and Никогда rely on
// those names being absent, so neither may be added here.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "language": {"250": "Ошибка в строке: %п1"},
  "form": {"условия": {"Да": true, "Нет": false, "ЕстьКарта": true}}
})";

class PrintArray : public testing::Test {
 protected:
  // The member stand_ is declared at the end of the class, yet it is ready here because members
  // are initialised before the constructor body runs.
  PrintArray() { SetConnection(Value(stand_->Connection())); }
  // The destructor body runs before the members are destroyed, so the connection is dropped while
  // its stand still exists.
  ~PrintArray() override { SetConnection({}); }

  // An element as "line|alignment|flags|cell/width|font|kind|text", flags from "biush12".
  static QString Render(const Value& element) {
    const auto at = [&](int index) { return Value(element.Call(u"Получить", index)); };
    QString flags;
    const std::pair<int, QChar> kFlags[] = {{1, u'b'}, {2, u'i'}, {3, u'u'}, {6, u's'}, {7, u'1'}, {8, u'2'}};
    for (const auto& [index, letter] : kFlags)
      if (at(index).ToBool()) flags += letter;
    // Each arg call fills the lowest markers still left, so the calls must keep the order of the
    // format. Kind and text go in together at the end, in one pass, so a percent marker inside a
    // receipt text is not taken for a placeholder.
    return u"%1|%2|%3|%4/%5|%6|%7|%8"_s.arg(GenToInteger(at(4)))
        .arg(GenString(at(0)), flags)
        .arg(GenToInteger(at(9)))
        .arg(GenToInteger(at(10)))
        .arg(GenToInteger(at(11)))
        .arg(GenString(at(12)), GenString(at(5)));
  }
  static std::vector<std::u16string> RenderAll(const Value& array) {
    std::vector<std::u16string> rendered;
    // A conversion that yields nothing gives an empty value rather than an array, as with a lone
    // <LEFT>, and it must not be iterated.
    if (array.IsEmpty()) return rendered;
    for (const Value element : array) {
      // An element has 13 members, at indexes 0 to 12, and Render reads up to the last one.
      EXPECT_EQ(GenToInteger(element.Call(u"Количество")), 13);
      rendered.push_back(Render(element).toStdU16String());
    }
    return rendered;
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
};

// The text marks line breaks with ¶, and the elements are written in the form that Render
// produces.
struct KkmCase {
  const char16_t* text;
  std::vector<std::u16string> elements;
};

TEST_F(PrintArray, KkmStringsGiveTheirElements) {
  const KkmCase cases[] = {
      {u"Итого¶¶<CENTER>Спасибо", {u"1|L||1/100|0||Итого", u"2|C||1/100|0||Спасибо"}},
      {u"<CENTER><RIGHT>abc", {u"1|C||1/100|0||abc"}},
      {u"<CUT>", {u"1|CUT||1/100|0||"}},
      {u"<LEFT>", {}},
      {u"Сумма<b>100</b> руб", {u"1|L||1/100|0||Сумма", u"1|L|b|1/100|0||100", u"1|L||1/100|0|| руб"}},
      {u"<B>x</B>", {u"1|L|b|1/100|0||x"}},
      {u"<B>x</b>", {u"1|L|b|1/100|0||x</b>"}},
      {u"<left>x", {u"1|L||1/100|0||<left>x"}},
      {u"<td=30>Товар</td><td=70>Цена</td>", {u"1|L||1/30|0||Товар", u"1|L||2/70|0||Цена"}},
      {u"<td>x</td>", {u"1|L||1/0|0||x"}},
      {u"<td=\"45\">x</td>", {u"1|L||1/45|0||x"}},
      {u"<font 2>abc</font>", {u"1|L||1/100|2||abc"}},
      {u"<font x>abc", {u"1|L||1/100|0||abc"}},
      {u"<s2d ean13>abc</s2d>", {u"1|L||1/100|0|EAN13|abc"}},
      {u"<s2d>ABC</s2d>", {u"1|L||1/100|0|qr|ABC"}},
      {u"<b>ИТОГ", {u"1|L|b|1/100|0||ИТОГ"}},
      {u"<HR>-</HR>", {u"1|L||1/100|0||∞-"}},
      {u"<i><u>iu</u></i><s>s</s><h1>h</h1><h2>H</h2>",
       {u"1|L|iu|1/100|0||iu", u"1|L|s|1/100|0||s", u"1|L|1|1/100|0||h", u"1|L|2|1/100|0||H"}},
      {u"<WIDTH>a¶<RIGHT>b", {u"1|W||1/100|0||a", u"2|R||1/100|0||b"}},
      // A recognised tag without its ">" and a closing tag longer than the opening one.
      {u"Итог <b", {u"1|L||1/100|0||Итог <b"}},
      {u"<font 2>a</font>bcd", {u"1|L||1/100|2||a", u"1|L||1/100|0||bcd"}},
      {u"<s2d ean13>abc</s2d>def", {u"1|L||1/100|0|EAN13|abc", u"1|L||1/100|0||def"}},
      // ">" and "=" belong to the tag that is read, not to the text before it.
      {u"Вес >1 <b>x</b>", {u"1|L||1/100|0||Вес >1 ", u"1|L|b|1/100|0||x"}},
      {u"a=5 <td=30>x</td>", {u"1|L||1/30|0||a=5 ", u"1|L||1/30|0||x"}},
  };
  for (const KkmCase& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_THAT(RenderAll(convertkkmstringtoptintarray(text)), ElementsAreArray(c.elements)) << text;
  }
}

TEST_F(PrintArray, ConditionBlocksAreResolvedByTheForm) {
  // A true block loses only its tags, while a false one goes with its content, including any ¶
  // inside it. In the nested case 1 and 2 stay, 3 is dropped and 4 follows, which gives 124.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"a <cond [Да]>b</cond>c", u"a bc"},
      {u"a <cond [Нет]>b</cond>c", u"a c"},
      // A block inside a false one goes unasked: the stand would refuse its condition.
      {u"a<cond [Нет]>b<cond [Неизвестно]>c</cond>d</cond>e", u"ae"},
      {u"<cond [Да]>1<cond [ЕстьКарта]>2</cond><cond [Нет]>3</cond></cond>4", u"124"},
      {u"x<cond [Да]>1¶2</cond>¶y", u"x1¶2¶y"},
      {u"x<cond [Нет]>1¶2</cond>¶y", u"x¶y"},
      // Unclosed blocks stay as written, and the conversion ends.
      {u"a <cond [Да b", u"a <cond [Да b"},
      {u"a <cond [Да]>b", u"a <cond [Да]>b"},
      {u"a <cond [Нет]>b", u"a <cond [Нет]>b"},
      {u"z<cond [Да]>y</cond> a <cond [Нет]>b", u"zy a <cond [Нет]>b"},
  };
  for (const auto& [text, resolved] : cases)
    EXPECT_EQ(findcondition(QString::fromUtf16(text)), QString::fromUtf16(resolved))
        << QString::fromUtf16(text);

  EXPECT_THAT(RenderAll(convertkkmstringtoptintarray(u"<cond [Нет]>A¶B</cond>¶C"_s)),
              ElementsAre(u"1|L||1/100|0||C"));
}

TEST_F(PrintArray, AnUnknownConditionFailsTheConversion) {
  // The condition stands outside any false block, so it is really asked, and the refusal reaches
  // the caller as Error.
  EXPECT_THROW(convertkkmstringtoptintarray(u"<cond [Никогда]>x</cond>"_s), Error);
}

TEST_F(PrintArray, EasyStringsKeepEveryLine) {
  EXPECT_THAT(RenderAll(converteasystringtoprintarray(u"a\r\n\r\nb\n"_s, true)),
              ElementsAre(u"1|L||1/100|0||a", u"2|L||1/100|0||", u"3|L||1/100|0||b", u"4|CUT||1/100|0||"));
  EXPECT_THAT(RenderAll(converteasystringtoprintarray(u"<b>x</b>"_s, false)),
              ElementsAre(u"1|L||1/100|0||<b>x</b>"));
  // Without any text there is nothing to cut, so even with the cut requested the result is empty.
  EXPECT_TRUE(converteasystringtoprintarray({}, true).IsEmpty());
  EXPECT_TRUE(converteasystringtoprintarray(u"\r"_s, true).IsEmpty());
}

TEST_F(PrintArray, ClearingEmptiesTheArrayAndForgetsIt) {
  Value array = converteasystringtoprintarray(u"a\nb"_s, false);
  // A second reference to the same array shows both effects: the shared array loses its elements,
  // and the caller's variable is reset. Clearing an already empty value changes nothing.
  const Value same = array;
  clearprintarray(array);
  EXPECT_TRUE(array.IsEmpty());
  EXPECT_EQ(GenToInteger(same.Call(u"Количество")), 0);
  clearprintarray(array);
  EXPECT_TRUE(array.IsEmpty());
}

TEST_F(PrintArray, PiecesAndClosingTags) {
  QString text = u"ab¶cd"_s;
  QString part;
  // The result is the position of the separator counted from 1. When there is none, it is the
  // length of the rest, 2 for "cd", so only the emptied text tells that the last piece was taken.
  EXPECT_EQ(wsdevide_инт(text, part, u"¶"), 3);
  EXPECT_EQ(part, u"ab");
  EXPECT_EQ(text, u"cd");
  EXPECT_EQ(wsdevide_инт(text, part, u"¶"), 2);
  EXPECT_EQ(part, u"cd");
  EXPECT_TRUE(text.isEmpty());

  const QString nested = u"<cond [a]>x<cond [b]>y</cond>z</cond>"_s;
  // Positions count from 1, and the last argument is the number of blocks open at the start. From
  // 10, the end of the outer tag, the search passes the inner pair and stops at 31; from 22,
  // already two levels deep, it skips the closing tag at 23 and reaches the same place. A result
  // of 0 means that no closing tag was found or that the name was empty.
  EXPECT_EQ(wsfindclosingtag(nested, u"cond", 10, 1), 31);
  EXPECT_EQ(wsfindclosingtag(nested, u"cond", 22, 2), 31);
  EXPECT_EQ(wsfindclosingtag(nested, u"", 1, 1), 0);
  EXPECT_EQ(wsfindclosingtag(u"<cond [a]>x"_s, u"cond", 10, 1), 0);
}

}  // namespace
}  // namespace tillon::cashier
