/*
 * Checks the splitting of a GS1 text into tokens, each an identifier in parentheses and the data
 * after it, and the picking of the GTIN (01) and the serial number (21) from them in either order.
 */
#include "driver/model/gs1_barcode.h"

#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(GS1Barcode, PicksTheProductAndSerialNumbers) {
  struct Case {
    const char16_t* text;
    const char16_t* gtin;
    const char16_t* serial;
  };
  // The first of two equal identifiers wins, and the separator 0x1D stays in the serial number.
  // The literals break after \x1d because the b would otherwise be read as one more hex digit.
  const Case cases[] = {
      {u"(01)123(21)AB", u"123", u"AB"},
      {u"(21)X(01)Y", u"Y", u"X"},
      {u"(01)1(01)2(21)S", u"1", u"S"},
      {u"(01)04600000000001(21)a\x1d"
       u"b(91)EE11",
       u"04600000000001",
       u"a\x1d"
       u"b"},
  };
  for (const Case& c : cases) {
    const TGS1Barcode code = DecodeGS1(c.text);
    EXPECT_EQ(code.GTIN, c.gtin) << QString::fromUtf16(c.text);
    EXPECT_EQ(code.Serial, c.serial) << QString::fromUtf16(c.text);
  }
  // An identifier with no data counts as not found. GTIN is reported first when both are lacking.
  EXPECT_EQ(RaisedText([] { DecodeGS1(u"(01)123(21)"); }), u"Тег SerialNumber(21) не найден");
  EXPECT_EQ(RaisedText([] { DecodeGS1(u"(21)A"); }), u"Тег GTIN(01) не найден");
  EXPECT_EQ(RaisedText([] { DecodeGS1(u""); }), u"Тег GTIN(01) не найден");
}

TEST(GS1Barcode, TokensRunToTheNextParenthesis) {
  TGS1Tokens tokens;
  tokens.Decode(u"(01)12(");
  ASSERT_EQ(tokens.Count(), 1);
  EXPECT_EQ(tokens.GetItem(0).Data, u"12(") << "the last character always joins the data";
  tokens.Decode(u"(17)250101(10)L1");
  ASSERT_EQ(tokens.Count(), 2);
  EXPECT_EQ(tokens.ItemByID(u"10")->Data, u"L1");
  // Identifiers match whole, so 1 finds neither 17 nor 10.
  EXPECT_EQ(tokens.ItemByID(u"1"), nullptr);
}

}  // namespace
}  // namespace tillon::driver
