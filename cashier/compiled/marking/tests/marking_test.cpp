// GS1 parsing, barcode kinds and marking data against the stand, with the configuration's marking
// functions and identifier tables given here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/marking/gs1.h"
#include "cashier/frame/array_form.h"
#include "cashier/runtime/module_variables.h"
#include "platform/core/text.h"
#include "platform/testing/testing.h"
#include "stands/onec/overrides.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// The register settings and the processing give kkm_init a register number 1 to open. The
// identifier tables are not here: the fixture adds them for each test.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"идентификаторместаосуществлениядеятельности": "00000000-0007",
               "КаталогВнешнихКомпонент": "/addins/", "дополнятьштрихкод": false},
  "session": {"linux": true, "тиллон5управляемыеформы": true, "расширениеобработок": "epf",
              "режимотладки": false},
  "register_settings": [{"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1"}],
  "processings": {"FPrinters/Fiscal.epf": {"kind": "fiscal"}}
})";

// Kept apart from the literals because a hexadecimal escape inside them would swallow following
// characters such as "93".
const QString kGs = QString(QChar(kGroupSeparator));

// The stand's global context with the configuration's own functions that the marking code asks for.
using Configuration = onec::Overrides;

// The ANSI (1251) code of a character.
int Ansi(QChar c) {
  if (c.unicode() < 128) return c.unicode();
  // The letters from "А" to "я" lie in one run in both encodings, so an offset is enough: "я" is
  // 63 after "А" and gives 0xFF. Other characters above 127 answer '?'.
  if (c >= u'А' && c <= u'я') return 0xC0 + (c.unicode() - u'А');
  return '?';
}

// A fur control mark: "RU-", six digits, "-" and ten letters or digits.
bool FurMark(const QString& code) { return code.size() == 20 && code.startsWith(u"RU-") && code[9] == u'-'; }

// The name is kept apart from the identifier here, so a test can tell which of two tables with the
// same identifier supplied a row.
struct Element {
  const char16_t* ai;
  const char16_t* name;
  int point, max_length, min_length, data_type;
};

// The configuration's identifier description: "01" fixed, "21" and "91"-"93" variable.
const Element kDescription[] = {
    {u"00", u"SSCC", 0, 18, 18, 0},           {u"01", u"GTIN", 0, 14, 14, 1},
    {u"02", u"CONTENT", 0, 14, 14, 1},        {u"10", u"BATCH/LOT", 0, 20, 1, 0},
    {u"17", u"USE BY", 0, 6, 6, 2},           {u"21", u"SERIAL", 0, 20, 1, 0},
    {u"310", u"NET WEIGHT (kg)", 1, 6, 6, 1}, {u"8005", u"PRICE PER UNIT", 0, 6, 6, 1},
    {u"91", u"INTERNAL", 0, 90, 1, 0},        {u"92", u"INTERNAL", 0, 90, 1, 0},
    {u"93", u"INTERNAL", 0, 90, 1, 0},        {u"94", u"INTERNAL", 0, 4, 4, 9},
};

// Each test gets its own stand, with the description table set and no override tables. The parser
// reads both through the connection, so a test changes them with Setting or Overrides before it
// parses.
class Marking : public testing::Test {
 protected:
  Marking() {
    // The stand is made by its member initializer, so it is there before this line runs.
    config_ = std::make_shared<Configuration>(stand_->Global());
    config_->Add(u"общэтокизмеховогоизделия"_s, [](Args a) { return Variant(FurMark(a[0].ToText())); });
    config_->Add(u"этотехническийкм"_s, [](Args) { return Variant(false); });
    config_->Add(u"strtoansi"_s, [](Args a) { return Variant(Ansi(a[0].ToText()[0])); });
    config_->Add(u"dectohex"_s, [](Args a) {
      // Accepts a number or its text, since the marking code passes the GTIN as formatted text and
      // character codes as values.
      const qlonglong n = a[0].IsText() ? a[0].ToText().toLongLong() : a[0].ToInt64();
      return Variant(QString::number(n, 16).toUpper().rightJustified(a[1].ToInt(), u'0'));
    });
    config_->Add(u"глвозвестивстепень"_s,
                 [](Args a) { return Variant(std::pow(a[0].ToDouble(), a[1].ToDouble())); });
    // Reads "dd.mm.yy" with an optional " hh:mm" by position. Up to 8 characters there is no time,
    // and hour and minute stay 0.
    config_->Add(u"общдата"_s, [](Args a) {
      const QString t = a[0].ToText();
      const int year = t.mid(6, 2).toInt() + 2000;
      const int hour = t.size() > 8 ? t.mid(9, 2).toInt() : 0;
      const int minute = t.size() > 8 ? t.mid(12, 2).toInt() : 0;
      return Variant(DateTime::Make(year, t.mid(3, 2).toInt(), t.left(2).toInt(), hour, minute));
    });
    SetConnection(Value(ObjectPtr(std::make_shared<onec::ConnectionTo>(config_))));
    Setting(u"получитьтаблицуописанияип", Table(kDescription));
    // An Empty value here makes parsegs1 skip the override loop, so a code without separators
    // gives no table unless a test calls Overrides.
    Setting(u"получитьмассивтаблицпереопределенияописанияип", Value());
  }
  ~Marking() override {
    // The module variables and the connection outlive a fixture object; clearing them keeps one
    // test's register and configuration out of the next.
    ClearModuleVariants();
    SetConnection({});
  }

  // A member of the data module.
  void Setting(QStringView name, const Value& value) {
    // Inserting a name that is already there replaces its value, which lets a test overrule what
    // the constructor set.
    Value(Variant(stand_->GetShop().settings)).Call(u"вставить", name, value);
  }

  template <size_t N>
  static Value Table(const Element (&elements)[N]) {
    // The columns have to exist before the rows are filled, under the names TakeElement reads.
    const Value table = NewObject(u"таблицазначений");
    for (const QStringView column : {u"AI", u"name", u"point", u"maxlength", u"minlength", u"datatype"}) {
      table.Call(u"колонки").Call(u"добавить", column);
    }
    for (const Element& e : elements) {
      const Value row = table.Call(u"добавить");
      row.Set(u"AI", QString::fromUtf16(e.ai));
      row.Set(u"name", QString::fromUtf16(e.name));
      row.Set(u"point", e.point);
      row.Set(u"maxlength", e.max_length);
      row.Set(u"minlength", e.min_length);
      row.Set(u"datatype", e.data_type);
    }
    return table;
  }
  // The order of the arguments is the order in which the parser tries the tables, and it decides
  // between equal parses.
  template <class... Tables>
  void Overrides(const Tables&... tables) {
    const Value array = NewObject(u"массив");
    (array.Call(u"добавить", tables), ...);
    Setting(u"получитьмассивтаблицпереопределенияописанияип", array);
  }

  // The rows of an element table as "ai|point|raw|fixed" texts.
  static QStringList Rows(const Value& table) {
    // An Empty table gives an empty list, so a code that does not parse can be compared like any
    // other.
    QStringList rows;
    if (table.IsEmpty()) return rows;
    for (const Value row : table) {
      rows << GenString(row.Get(u"ai")) + u"|" + GenString(row.Get(u"ai_point")) + u"|" +
                  GenString(row.Get(u"value_raw")) + u"|" + (row.Get(u"fixed_length").ToBool() ? u"F" : u"V");
    }
    return rows;
  }
  // The identifier has to be in the table; a missing row is not caught here.
  static Value ValueOf(const Value& table, QStringView ai) {
    return table.Call(u"найти", ai, u"ai").Get(u"value");
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
  std::shared_ptr<Configuration> config_;
};

TEST_F(Marking, ParsesSeparatedElementsFromTheDescriptionAlone) {
  // A plain text stands where the override tables belong. The parse has to succeed from the
  // description alone, before the parser would turn to this value.
  Setting(u"получитьмассивтаблицпереопределенияописанияип", u"not to be asked"_s);
  const QString code =
      u"0104600000000015"
      u"215abc" +
      kGs +
      u"3103001234"
      u"17251200"
      u"10LOT-1" +
      kGs + u"93ab";
  // The two separators make three segments. In the second, "310" takes one decimals digit and six
  // more characters, "17" its six, and "10" the rest up to the separator.
  const Value table = parsegs1(code);
  EXPECT_THAT(Rows(table), testing::ElementsAre(u"01||04600000000015|F", u"21||5abc|V", u"310|3|001234|F",
                                                u"17||251200|F", u"10||LOT-1|V", u"93||ab|V"));
  EXPECT_EQ(ValueOf(table, u"01"), Variant(4600000000015LL));
  // The decimals digit 3 divides 1234 by 1000.
  EXPECT_DOUBLE_EQ(ValueOf(table, u"310").ToDouble(), 1.234);
  EXPECT_EQ(ValueOf(table, u"17"), Variant(DateTime::Make(2025, 12, 1)));  // day 00: the first of the month
  EXPECT_EQ(ValueOf(table, u"21"), Variant(u"5abc"_s));
}

TEST_F(Marking, KeepsAZeroDecimalsDigit) {
  Overrides(Table(kDescription));
  // "3100" is not described, so "310" is tried next. Its point is "0" and the value "000250"; with
  // no decimals no division takes place and the number is 250.
  const Value table = parsegs1(
      u"0104600000000015"
      u"3100000250"_s);
  EXPECT_THAT(Rows(table), testing::ElementsAre(u"01||04600000000015|F", u"310|0|000250|F"));
  EXPECT_EQ(ValueOf(table, u"310"), Variant(250));
  // Both elements are fixed, so no separator appears. The joined text equals the input only
  // because the row keeps the "0" of the point.
  EXPECT_EQ(adddelimitermc(u"0104600000000015"
                           u"3100000250"_s),
            u"0104600000000015"
            u"3100000250"_s);
}

TEST_F(Marking, RefusesWhatDoesNotParse) {
  // This table accepts almost any serial, so the refusals below do not come from a missing
  // override.
  const Element weak_serial[] = {{u"21", u"SERIAL", 0, 20, 1, 0}};
  Overrides(Table(weak_serial));
  const QString cases[] = {
      u"010460000000001"_s,         // 15 characters: never asks the configuration
      u"1104600000000015215abc"_s,  // no leading 0
      u"0104600000000015"
      u"21" +
          kGs + u"91x",  // "21" below its minimum length, no shorter fit
      u"0104600000000015"
      u"8005"
      u"1e3456" +
          kGs + u"91ab",  // an exponent is no number
      u"0104600000000015"
      u"94abcd" +
          kGs + u"91ab",  // a data type the parse does not know
      u"0104600000000015"
      u"77ab"_s,  // an identifier nobody describes
  };
  // In the separated cases the description fails first and the override is tried next, so an empty
  // result means that both attempts gave nothing.
  for (const QString& code : cases) EXPECT_TRUE(parsegs1(code).IsEmpty()) << code.toStdString();
}

TEST_F(Marking, ChoosesTheOverrideThatParsesMostAndKeepsTheFirstOfEqualOnes) {
  const QString code =
      u"0104600000000015"
      u"21abcdefg"
      u"93AbCd"_s;
  // The code has no separators, and the description alone is not tried on such a code.
  EXPECT_TRUE(parsegs1(code).IsEmpty());  // no override tables
  const Element three[] = {{u"21", u"SERIAL", 0, 7, 7, 0}, {u"93", u"CHECK", 0, 4, 4, 0}};
  // The text after "21" is "abcdefg93AbCd", exactly 13 characters, so this table takes all of it
  // and "93" is not seen as an identifier.
  const Element greedy[] = {{u"21", u"SERIAL", 0, 13, 1, 0}};  // takes the rest: two elements
  const Element other_three[] = {{u"21", u"SERIAL 7", 0, 7, 7, 0}, {u"93", u"CHECK 4", 0, 4, 4, 0}};
  // The greedy table comes first and gives two elements. The next gives three and replaces it; the
  // last also gives three and does not.
  Overrides(Table(greedy), Table(three), Table(other_three));
  const Value table = parsegs1(code);
  EXPECT_THAT(Rows(table), testing::ElementsAre(u"01||04600000000015|F", u"21||abcdefg|V", u"93||AbCd|V"));
  // The name tells the two equal tables apart: "SERIAL" belongs to the earlier one, "SERIAL 7" to
  // the later.
  EXPECT_EQ(table.Call(u"найти", u"21", u"ai").Get(u"name"), Variant(u"SERIAL"_s));
  // The fixed-length flag comes from the description, so "21" ends with a separator.
  EXPECT_EQ(adddelimitermc(code),
            u"0104600000000015"
            u"21abcdefg" +
                kGs + u"93AbCd");
  // A code that holds a separator anywhere, even at its end, comes back untouched.
  EXPECT_EQ(adddelimitermc(code + kGs), code + kGs);
}

TEST_F(Marking, CutsAnElementAtItsMaximumLength) {
  // "91" takes exactly five characters here, so the parse succeeds only if the batch before it is
  // cut at the right place.
  const Element batch[] = {{u"10", u"BATCH", 0, 20, 1, 0}, {u"91", u"INTERNAL", 0, 5, 5, 0}};
  Overrides(Table(batch));
  const QString code =
      u"0104600000000015"
      u"10"
      u"ABCDEFGHIJKLMNOPQRST"
      u"91"
      u"12345"_s;
  // After "10" there are 27 characters and the maximum is 20. The batch ends at "T", and the
  // remaining seven are "91" and its value.
  EXPECT_THAT(Rows(parsegs1(code)),
              testing::ElementsAre(u"01||04600000000015|F", u"10||ABCDEFGHIJKLMNOPQRST|V", u"91||12345|V"));
}

TEST_F(Marking, DecodesTheFixedLayoutOf29Characters) {
  const QString code =
      u"04600000000015"
      u"abc1234"
      u"AABA"
      u"ZZZZ"_s;
  // The code starts with "04", so the tables are passed over and positions decide: 14 digits,
  // "abc1234", "AABA". The closing "ZZZZ" appears in no row.
  const Value table = parsegs1(code);
  EXPECT_THAT(Rows(table), testing::ElementsAre(u"01||04600000000015|F", u"21||abc1234|F", u"8005||AABA|F",
                                                u"not_gs1|||F"));
  // "AABA" has the digits 0, 0, 1, 0 in base 80.
  EXPECT_EQ(ValueOf(table, u"8005"), Variant(80));
  EXPECT_EQ(adddelimitermc(code), code);
  // This text also has 29 characters, but its first 14 give the number 0, which is no GTIN. It
  // starts with "00", so the tables are asked first and give nothing without overrides.
  EXPECT_TRUE(parsegs1(u"00000000000000"
                       u"abc1234AABAZZZZ"_s)
                  .IsEmpty());
}

TEST_F(Marking, ConvertsBase80Prices) {
  const std::pair<QString, int64_t> cases[] = {
      {u"AAAA"_s, 0},
      {u"AAAB"_s, 1},
      {u"AABA"_s, 80},
      {u"???? "_s, 0},
      {u"????"_s, 80LL * 80 * 80 * 80 - 1},
      {u"AA A"_s, 0},
      {u"a"_s, 0},
      {u"BAAA"_s, 512000},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(convert80to10(text), number) << text.toStdString();
}

// The check digit of a GTIN, computed here independently of the code under test.
int CheckDigit(const QString& body) {
  int sum = 0;
  for (qsizetype i = 0; i < body.size(); ++i) {
    // Weights run 3, 1, 3 from the right end, so the length of the body does not matter. For
    // "460000000001" the sum is 4 + 18 + 3 = 25, and the check digit is 5.
    const int weight = (body.size() - i) % 2 == 1 ? 3 : 1;
    sum += (body[i].unicode() - u'0') * weight;
  }
  return (10 - sum % 10) % 10;
}

TEST_F(Marking, TellsTheKindOfACode) {
  const QString ean13 = u"460000000001"_s + QString::number(CheckDigit(u"460000000001"_s));
  const QString ean8 = u"4600001"_s + QString::number(CheckDigit(u"4600001"_s));
  const QString itf14 = u"1460000000001"_s + QString::number(CheckDigit(u"1460000000001"_s));
  // Ties the computed digit to the GTIN that the other tests write out literally.
  ASSERT_EQ(ean13, u"4600000000015"_s);  // the tables' GTIN, with its check digit
  // The parts are 8, 23 and 37 characters, together 68. The middle one is the piece that goes into
  // the tag value.
  const QString stamp68 = u"22N00001" + u"ABCDEFGHIJKLMNOPQRSTUVW"_s + QString(37, u'7');
  // The blanks around the EAN-8 text are trimmed before its length is taken. Forty times "X" is
  // long enough for the marking branch but matches none of its kinds.
  const std::pair<QString, QString> cases[] = {
      {ean13, u"EAN13"_s},
      {u" " + ean8 + u" ", u"EAN8"_s},
      {itf14, u"ITF14"_s},
      {u"460000000001A"_s, u""_s},
      {u"0000000000000"_s, u"EAN13"_s},  // zeros are digits
      {u"0104600000000015215abc" + kGs + u"93ab", u"GS1.M"_s},
      {u"0104600000000015"
       u"21abcdefg"
       u"8005123456"_s,
       u""_s},  // no separators, no overrides
      {u"04600000000015abc1234AABAZZZZ"_s, u"KMK"_s},
      {u"RU-430302-AAA1234567"_s, u"MI"_s},
      {stamp68, u"EGAIS20"_s},
      {QString(150, u'X'), u"EGAIS30"_s},
      {QString(40, u'X'), u""_s},
  };
  for (const auto& [code, kind] : cases) {
    // No parse is handed over, so the function makes its own where it needs one.
    EXPECT_EQ(getbarcodetype_стр(code, Value()), kind) << code.toStdString();
  }
}

// "444D", the GTIN in 12 hexadecimal digits, then the serial and price texts in ANSI codes.
QString Hex(const QString& text) {
  // Computes the expected text apart from strtobytearray_стр, so the two can be compared.
  QString hex;
  for (const QChar c : text) hex += QString::number(Ansi(c), 16).toUpper().rightJustified(2, u'0');
  return hex;
}

TEST_F(Marking, BuildsTheTag1162ValueOfEachKind) {
  const QString gtin_hex = QString::number(4600000000015LL, 16).toUpper().rightJustified(12, u'0');
  // Pins the helper's own result, since the expectations for the 444D codes are built from it.
  ASSERT_EQ(gtin_hex, u"042F055DB00F"_s);  // computed apart: hex(4600000000015)
  const QString stamp68 = u"22N00001" + u"ABCDEFGHIJKLMNOPQRSTUVW"_s + QString(37, u'7');
  // Fourteen characters that enter the tag and 136 that do not, 150 in all.
  const QString stamp150 = u"1234567890ABCD"_s + QString(136, u'Z');
  // `new_type` and `tag` are blank for a mark whose layout and marking type do not go together.
  // The last two cases cover both directions: a fur mark of type "0005" and a GS1 mark of type
  // "0002".
  struct Case {
    QString code, marking_type, kind, new_type, tag;
  } cases[] = {
      {u"0104600000000015"
       u"21abc" +
           kGs + u"93ab",
       u"0005"_s, u"GS1.M"_s, u"444D"_s, u"444D" + gtin_hex + u"616263"},
      {u"0104600000000015"
       u"21abc" +
           kGs + u"8005000120" + kGs + u"93ab",
       u"0005"_s, u"GS1.M"_s, u"444D"_s, u"444D" + gtin_hex + Hex(u"abc120"_s)},
      {u"04600000000015abc1234AABAZZZZ"_s, u"0005"_s, u"KMK"_s, u"444D"_s,
       u"444D" + gtin_hex + Hex(u"abc1234AABA  "_s)},
      {u"RU-430302-AAA1234567"_s, u"0002"_s, u"MI"_s, u"5246"_s, u"5246" + Hex(u"RU-430302-AAA1234567"_s)},
      {stamp68, u"0001"_s, u"EGAIS20"_s, u"C514"_s, u"C514" + Hex(u"ABCDEFGHIJKLMNOPQRSTUVW"_s)},
      {stamp150, u"0001"_s, u"EGAIS30"_s, u"C51E"_s, u"C51E" + Hex(u"1234567890ABCD"_s)},
      {u"RU-430302-AAA1234567"_s, u"0005"_s, u""_s, u""_s, u""_s},  // a fur mark of another type
      {u"0104600000000015"
       u"21abc" +
           kGs + u"93ab",
       u"0002"_s, u""_s, u""_s, u""_s},
  };
  for (const Case& c : cases) {
    const Value s = разобратьмаркупотипумаркировки(c.code, c.marking_type, Value());
    const std::string name = c.code.toStdString() + " " + c.marking_type.toStdString();
    EXPECT_EQ(s.Get(u"NewMarkingType"), Variant(c.new_type)) << name;
    EXPECT_EQ(s.Get(u"MarkTagValue"), Variant(c.tag)) << name;
    EXPECT_EQ(s.Get(u"MarkType1C"), Variant(c.kind)) << name;
    // A refused mark is not echoed back: the member stays blank, which later lets the product code
    // take its place.
    EXPECT_EQ(s.Get(u"Mark"), Variant(c.new_type.isEmpty() ? QString() : c.code)) << name;
    // The fur mark carries its one attribute. The others have none, as no case here is of type
    // "0003" or brings a request id.
    EXPECT_EQ(s.Get(u"IndustryAttributeArray").Call(u"количество"), Variant(c.kind == u"MI" ? 1 : 0)) << name;
  }
  const Value gs1 = разобратьмаркупотипумаркировки(cases[0].code, u"0005"_s, Value());
  // The GTIN comes back with its leading zero although the parse holds it as a number.
  EXPECT_EQ(gs1.Get(u"GTIN"), Variant(u"04600000000015"_s));
  EXPECT_EQ(gs1.Get(u"SerialNumber"), Variant(u"abc"_s));
  EXPECT_EQ(gs1.Get(u"MarkingType"), Variant(u"0005"_s));
}

TEST_F(Marking, AddsTheIndustryAttributesOfMedicinesAndRequests) {
  const QString code =
      u"0104600000000015"
      u"21abc" +
      kGs + u"93ab";
  // Joins the four members of each attribute into one text, so a comparison also catches an
  // attribute too many.
  const auto attributes = [&](const Value& parameters, const QString& type) {
    QStringList texts;
    for (const Value a :
         разобратьмаркупотипумаркировки(code, type, parameters).Get(u"IndustryAttributeArray")) {
      texts << GenString(a.Get(u"IdentifierFOIV")) + u" " + GenString(a.Get(u"DocumentDate")) + u" " +
                   GenString(a.Get(u"DocumentNumber")) + u" " + GenString(a.Get(u"AttributeValue"));
    }
    return texts;
  };
  // With the flag false the details are not looked at, and the text ends without the "&" that the
  // long form has.
  const Value plain = NewObject(u"структура", u"Рецептурный", false);
  EXPECT_THAT(attributes(plain, u"0003"_s),
              testing::ElementsAre(u"020 14.12.2018 1556 tm=mdlp&sid=00000000-0007"));
  const Value prescribed =
      NewObject(u"структура", u"Рецептурный, РеквизитыРецепта", true, u"A1|77|01.02.2025"_s);
  EXPECT_THAT(
      attributes(prescribed, u"0003"_s),
      testing::ElementsAre(u"020 14.12.2018 1556 tm=mdlp&ps=A1&dn=77&dd=01.02.2025&sid=00000000-0007&"));
  // The time is a plain number, and all its digits have to arrive without group separators.
  const Value request = NewObject(u"структура", u"reqId, reqTimestamp", u"f00d"_s, 1700000000123LL);
  EXPECT_THAT(attributes(request, u"0005"_s),
              testing::ElementsAre(u"030 21.11.2023 1944 UUID=f00d&Time=1700000000123"));
}

TEST_F(Marking, LetsTheConfigurationTellTheKind) {
  // The handler sees this object as its global context. With `_отказ` true its return value is
  // taken as the kind; with false the usual steps go on.
  const Value state = NewObject(u"структура", u"_отказ", true);
  const auto handler = std::make_shared<Configuration>(state);
  handler->Add(u"protectedmodules_getbarcodetype_предобработка"_s, [](Args args) {
    if (args[0].ToText() == u"4600000000015") return Variant(u"GS1.0"_s);
    // Writing to the argument changes the code that the rest of getbarcodetype_стр works on.
    args[0] = u"4600000000015"_s;  // reads the code as another
    return Variant();
  });
  stand_->SetHandler(u"ProtectedModules.GetBarcodeType.ПредОбработка"_s, Variant(ObjectPtr(handler)));
  EXPECT_EQ(getbarcodetype_стр(u"4600000000015"_s, Value()), u"GS1.0"_s);
  state.Call(u"вставить", u"_отказ", false);
  // The given text has eight digits and would be "EAN8". The answer "EAN13" shows that the
  // thirteen digits put in by the handler were read instead.
  EXPECT_EQ(getbarcodetype_стр(u"46000015"_s, Value()), u"EAN13"_s);
}

TEST_F(Marking, DatesATechnicalCode) {
  const QString bare =
      u"0104600000000015"
      u"21tech" +
      kGs + u"93ab";
  // The handler below holds this variable by reference, so emptying it later makes the same
  // handler answer that there is no date.
  std::optional<DateTime> date = DateTime::Make(2025, 3, 4);
  config_->Add(u"этотехническийкм"_s, [](Args a) { return Variant(a[0].ToText().contains(u"tech")); });
  config_->Add(u"получитьдатупроизводстваизтехническогокм"_s,
               [&](Args) { return date ? Variant(*date) : Variant(); });
  // Drops the last six characters, the length of the "yyMMdd" date that the test appends.
  config_->Add(u"получитьтехническийкмбездатыпроизводства"_s,
               [](Args a) { return Variant(a[0].ToText().chopped(6)); });
  const auto attribute = [](const Value& s) {
    const Value a = s.Get(u"IndustryAttributeArray").Call(u"получить", 0);
    return GenString(a.Get(u"IdentifierFOIV")) + u" " + GenString(a.Get(u"DocumentDate")) + u" " +
           GenString(a.Get(u"DocumentNumber")) + u" " + GenString(a.Get(u"AttributeValue"));
  };
  // The date comes from the code here, so the mark in the result has lost its "250304".
  const Value s = разобратьмаркупотипумаркировки(bare + u"250304", u"0005"_s, Value());
  EXPECT_EQ(s.Get(u"Mark"), Variant(bare));
  EXPECT_EQ(attribute(s), u"030 15.12.2020 2099 pd=250304&km=tech");
  // A date given by the caller leaves the code as it is.
  const Value given = NewObject(u"структура", u"ДатаПроизводства", DateTime::Make(2024, 11, 30));
  // The code has no date appended. If the function cut one off all the same, the mark would come
  // back six characters short.
  const Value dated = разобратьмаркупотипумаркировки(bare, u"0005"_s, given);
  EXPECT_EQ(dated.Get(u"Mark"), Variant(bare));
  EXPECT_EQ(attribute(dated), u"030 15.12.2020 2099 pd=241130&km=tech");
  // No date anywhere: the empty structure.
  date.reset();
  // The return comes before the attribute array is made, so that member is Empty and not an empty
  // array.
  const Value undated = разобратьмаркупотипумаркировки(bare, u"0005"_s, Value());
  EXPECT_EQ(undated.Get(u"NewMarkingType"), Variant(u""_s));
  EXPECT_EQ(undated.Get(u"Mark"), Variant(u""_s));
  EXPECT_TRUE(undated.Get(u"IndustryAttributeArray").IsEmpty());
}

// A structure of the given members.
Value Structure(std::initializer_list<std::pair<QStringView, Value>> members) {
  // Keys go in one by one, which allows values of any kind and an empty structure.
  const Value structure = NewObject(u"структура");
  for (const auto& [key, value] : members) structure.Call(u"вставить", key, value);
  return structure;
}

QStringList Keys(const Value& structure) {
  QStringList keys;
  for (const Value pair : structure) keys << GenString(pair.Get(u"ключ"));
  return keys;
}

TEST_F(Marking, FillsTheLineDataForTheRegister) {
  ClearModuleVariants();
  // Opens the register from the shop's settings; its number goes into each line so that the code
  // under test finds the same one.
  const Value kkm = kkm_init(1, kNull, kNull);
  ASSERT_FALSE(kkm.IsEmpty());
  const QString code =
      u"0104600000000015"
      u"21abc" +
      kGs + u"93ab";
  // A negative capacity stands for a line without a package unit. The coefficient is 0 throughout,
  // so each quantity also relies on 0 counting as 1.
  const auto line = [&](const QString& marking_type, int capacity, int sign) {
    const Value goods = Structure({{u"типмаркировки", marking_type},
                                   {u"кодтовараофд", u"4600000000015"_s},
                                   {u"признакпредметарасчета", sign},
                                   {u"рецептурный", false}});
    const Value unit = capacity < 0 ? Value() : Structure({{u"емкостьупаковки", capacity}});
    return Structure({{u"товар", goods},
                      {u"номерлуккм", kkm.Get(u"номер")},
                      {u"маркированнаяединица", unit},
                      {u"оригкоэф", 0}});
  };
  // The blanks around the mark have to be trimmed, or the code would not start with "0" and would
  // not parse.
  const auto ofd = [&](const QString& mark, Currency quantity) {
    return Structure({{u"сумма", 150.5_cur},
                      {u"кодмарки", u" " + mark + u" "},
                      {u"товар", Structure({{u"рецептурный", false}})},
                      {u"реквизитырецепта", QString()},
                      {u"датапроизводства", Value()},
                      {u"reqid", QString()},
                      {u"reqtimestamp", Value()},
                      {u"количество", quantity},
                      {u"результатпроверкисведенийотоваре", 2}});
  };
  // An Empty value in the last three members means that the key must not be filled. `sign` is the
  // subject of payment of the good, where 2 leads to 30 or 31 whatever the marking type is.
  struct Case {
    QString format, marking_type;
    int capacity, sign;
    QString mark;
    Currency quantity;
    Value tag1191, subject_sign, new_type;
  } cases[] = {
      {u"1.2"_s, u"0005"_s, 10, 0, code, 1_cur, u"mrk1/10&"_s, 31, u"444D"_s},
      {u"1.2"_s, u"0005"_s, 10, 0, code, 10_cur, Value(), 31, u"444D"_s},
      {u"1.2"_s, u"0003"_s, 2, 0, code, 0.5_cur, u"mrk500/2000&"_s, 33, u"444D"_s},
      // The product code stands in the mark, so it counts as one.
      {u"1.2"_s, u"0003"_s, 2, 2, QString(), 1_cur, u"mrk1/2&"_s, 31, u"450D"_s},
      {u"1.2"_s, u"0003"_s, -1, 0, QString(), 1_cur, Value(), 33, u"450D"_s},
      {u"1.05"_s, u"0005"_s, 10, 0, code, 1_cur, u"mrk1/10&"_s, Value(), u"444D"_s},
  };
  for (const Case& c : cases) {
    // The register is shared by all cases, so the format is set anew before each one.
    kkm_setparam(Register(kkm), u"ФФД"_s, c.format);
    // "Mark" is a key of the marking structure and has to go or be replaced; "Цвет" is not and has
    // to survive.
    const Value additional = Structure({{u"Mark", u"old"_s}, {u"Цвет", u"красный"_s}});
    addbuyexdatatoadditionaldata(additional, line(c.marking_type, c.capacity, c.sign),
                                 ofd(c.mark, c.quantity));
    const std::string name =
        c.format.toStdString() + " " + c.mark.toStdString() + " " + c.marking_type.toStdString();
    EXPECT_EQ(GenGetItem(additional, u"tag1191"_s), c.tag1191) << name;
    EXPECT_EQ(GenGetItem(additional, u"ПризнакПредметаРасчета"_s), c.subject_sign) << name;
    EXPECT_EQ(GenGetItem(additional, u"NewMarkingType"_s), c.new_type) << name;
    EXPECT_EQ(GenGetItem(additional, u"Сумма"_s), Variant(150.5_cur)) << name;
    EXPECT_EQ(GenGetItem(additional, u"РезультатПроверкиСведенийОТоваре"_s), Variant(2)) << name;
    EXPECT_EQ(GenGetItem(additional, u"Цвет"_s), Variant(u"красный"_s)) << name;
  }
  // A product code in place of a marking code.
  kkm_setparam(Register(kkm), u"ФФД"_s, u"1.2"_s);
  // Starts from an empty structure, so the values below can only come from this call.
  const Value additional = Structure({});
  addbuyexdatatoadditionaldata(additional, line(u"0003"_s, -1, 0), ofd(QString(), 1_cur));
  EXPECT_EQ(GenGetItem(additional, u"MarkTagValue"_s), Variant(u"450D042F055DB00F"_s));
  EXPECT_EQ(GenGetItem(additional, u"ТипШтрихкода"_s), Variant(u"EAN13"_s));
  EXPECT_EQ(GenGetItem(additional, u"Штрихкод"_s), Variant(u"4600000000015"_s));
  EXPECT_EQ(GenGetItem(additional, u"Mark"_s), Variant(u"4600000000015"_s));
  // Goods without marking are named by their product code too, and get no payment-subject sign.
  const Value unmarked = Structure({});
  // With a blank marking type the register is not asked for its format, while the product code
  // still fills the marking data.
  addbuyexdatatoadditionaldata(unmarked, line(QString(), -1, 0), ofd(QString(), 1_cur));
  EXPECT_EQ(GenGetItem(unmarked, u"Mark"_s), Variant(u"4600000000015"_s));
  EXPECT_EQ(GenGetItem(unmarked, u"MarkTagValue"_s), Variant(u"450D042F055DB00F"_s));
  EXPECT_EQ(GenGetItem(unmarked, u"ТипШтрихкода"_s), Variant(u"EAN13"_s));
  EXPECT_FALSE(unmarked.Call(u"свойство", u"ПризнакПредметаРасчета"_s).ToBool());

  // A fur mark that does not leave circulation: no marking data at all, and no attribute of it.
  const Value fur_line = line(u"0002"_s, -1, 0);
  for (const QString& format : {u"1.2"_s, u"1.05"_s}) {
    kkm_setparam(Register(kkm), u"ФФД"_s, format);
    const Value fur = Structure({});
    addbuyexdatatoadditionaldata(fur, fur_line, ofd(u"RU-430302-AAA1234567"_s, 1_cur));
    // Compares the complete set of keys, so a leftover marking member would show. The sign appears
    // for format 1.2 alone, since it is written before the new marking type is blanked.
    EXPECT_THAT(Keys(fur),
                testing::UnorderedElementsAreArray(
                    format == u"1.2" ? QStringList{u"Сумма"_s, u"ПризнакПредметаРасчета"_s,
                                                   u"РезультатПроверкиСведенийОТоваре"_s}
                                     : QStringList{u"Сумма"_s, u"РезультатПроверкиСведенийОТоваре"_s}))
        << format.toStdString();
  }
  // One that leaves it: a register of an earlier format gets the mark without its attribute.
  stand_->ShareObject(u"МЛ.Маркировка"_s, Structure({{u"выводитьмехизоборота", true}}));
  // The same line now keeps its new marking type in both formats; only the attribute array
  // differs, cleared for 1.05 and left with its one entry for 1.2.
  for (const QString& format : {u"1.2"_s, u"1.05"_s}) {
    kkm_setparam(Register(kkm), u"ФФД"_s, format);
    const Value fur = Structure({});
    addbuyexdatatoadditionaldata(fur, fur_line, ofd(u"RU-430302-AAA1234567"_s, 1_cur));
    EXPECT_EQ(GenGetItem(fur, u"NewMarkingType"_s), Variant(u"5246"_s)) << format.toStdString();
    EXPECT_EQ(GenGetItem(fur, u"IndustryAttributeArray"_s).Call(u"количество"),
              Variant(format == u"1.2" ? 1 : 0))
        << format.toStdString();
  }
}

// The component's registered methods, called by name as 1C calls them.
Variant Till(std::u16string_view method, VariantArray params) {
  // The row found is dereferenced at once, so the name has to be a registered method.
  return tallix::ArrayForm::Run(*tallix::FindMethodRow(method), params);
}

TEST_F(Marking, AnswersByMethodName) {
  // The description serves as its own override table, which lets codes without separators be
  // parsed too.
  Overrides(Table(kDescription));
  const QString gtin_hex = u"042F055DB00F"_s;
  const QString stamp68 = u"22N00001" + u"ABCDEFGHIJKLMNOPQRSTUVW"_s + QString(37, u'7');
  const QString stamp150 = u"1234567890ABCD"_s + QString(136, u'Z');
  // `separated` is the expected text with its separators, and an empty `elements` list stands for
  // a code that does not parse.
  struct Case {
    QString code, kind, marking_type, tag, separated;
    std::vector<const char16_t*> elements;
  } cases[] = {
      {u"0104600000000015"
       u"21abc" +
           kGs + u"93ab",
       u"GS1.M"_s,
       u"0005"_s,
       u"444D" + gtin_hex + u"616263",
       u"0104600000000015"
       u"21abc" +
           kGs + u"93ab",
       {u"01||04600000000015|F", u"21||abc|V", u"93||ab|V"}},
      // Without separators the override table (here: the description itself) takes "21" to the end.
      {u"0104600000000015"
       u"21abc"
       u"93ab"_s,
       u"GS1.M"_s,
       u"0005"_s,
       u"444D" + gtin_hex +
           u"6162633933"
           u"6162",
       u"0104600000000015"
       u"21abc93ab"_s,
       {u"01||04600000000015|F", u"21||abc93ab|V"}},
      {u"04600000000015abc1234AABAZZZZ"_s,
       u"KMK"_s,
       u"0005"_s,
       u"444D" + gtin_hex +
           u"616263313233344141424120"
           u"20",
       u"04600000000015abc1234AABAZZZZ"_s,
       {u"01||04600000000015|F", u"21||abc1234|F", u"8005||AABA|F", u"not_gs1|||F"}},
      {u"RU-430302-AAA1234567"_s,
       u"MI"_s,
       u"0002"_s,
       u"5246"
       u"52552D3433303330322D414141313233343536"
       u"37"_s,
       u"RU-430302-AAA1234567"_s,
       {}},
      {stamp68,
       u"EGAIS20"_s,
       u"0001"_s,
       u"C514"
       u"4142434445464748494A4B4C4D4E4F505152535455565"
       u"7"_s,
       stamp68,
       {}},
      {stamp150,
       u"EGAIS30"_s,
       u"0001"_s,
       u"C51E"
       u"31323334353637383930414243"
       u"44"_s,
       stamp150,
       {}},
      {u"4600000000015"_s, u"EAN13"_s, u"0001"_s, u""_s, u"4600000000015"_s, {}},
      {u"46000015"_s, u"EAN8"_s, u"0001"_s, u""_s, u"46000015"_s, {}},
  };
  for (const Case& c : cases) {
    const std::string name = c.code.toStdString();
    EXPECT_EQ(Till(u"определитьтипштрихкода", {c.code, kNull}), Variant(c.kind)) << name;
    // For the plain EAN codes the tag is blank, as their kinds are not marking kinds.
    const Value structure = Till(u"получитьзначениетэга1162помарке", {c.code, c.marking_type, Value()});
    EXPECT_EQ(structure.Get(u"MarkTagValue"), Variant(c.tag)) << name;
    // Codes without an element table come back unchanged.
    EXPECT_EQ(Till(u"добавитьразделителикм", {c.code}), Variant(c.separated)) << name;
    const Value table = Till(u"разобратьштрихкодgs1", {c.code});
    EXPECT_THAT(Rows(table), testing::ElementsAreArray(c.elements)) << name;
    if (!c.elements.empty()) {
      // The GTIN is expected as a 13-digit barcode, without the leading zero that it has in the
      // code.
      EXPECT_EQ(Till(u"извлечьштрихкодизgs1", {c.code}), Variant(u"4600000000015"_s)) << name;
    }
  }
}

}  // namespace
}  // namespace tillon::cashier
