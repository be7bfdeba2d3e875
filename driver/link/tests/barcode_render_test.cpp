#include "driver/link/barcode_render.h"

#include "driver/common/driver_error.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

// The dots of a rendered line, unpacked: one byte a dot.
QByteArray Unpack(const QByteArray& bin, qsizetype dots) {
  QByteArray out;
  for (qsizetype i = 0; i < dots; ++i) out.append((static_cast<uint8_t>(bin[i / 8]) >> (i % 8)) & 1);
  return out;
}

TBarcodeRender Render(uint8_t type, const QByteArray& data, int32_t alignment = 1, int32_t width = 1000) {
  TBarcodeRender render;
  render.BarcodeType = type;
  render.Data = data;
  render.BarcodeAlignment = alignment;
  render.PrintWidth = width;
  render.CreateBarcode();
  return render;
}

TEST(BarcodeRender, SymbolsCarryTheirValuesAndTheCheckSum) {
  struct Case {
    uint8_t type;
    QByteArray data;
    const char* pattern;  // start, symbols, check, stop
  };
  const Case cases[] = {
      // 104 + 33 = 137, 137 mod 103 = 34.
      {1, "A",
       "211214"
       "111323"
       "131123"
       "2331112"},
      // An odd count of digits gets a leading zero: pairs 01 and 23; 105 + 1 + 2·23 = 152, check 49.
      {2, "123",
       "211232"
       "222122"
       "312131"
       "211331"
       "2331112"},
      // Set A holds the control characters after the capitals: 0x01 is value 65; 103 + 65 = 168, check 65.
      {0, "\x01",
       "211412"
       "121124"
       "121124"
       "2331112"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const TBarcodeRender render = Render(c.type, c.data);
    const QByteArray dots = TBarcodeRender::BarsToDots(c.pattern);
    QByteArray wide;
    for (char dot : dots) wide.append(2, dot);
    EXPECT_EQ(render.FBarcodeWidth, wide.size());
    EXPECT_EQ(Unpack(render.FBarcodeLine, wide.size()), wide);
  }
  EXPECT_EQ(Render(1, "A").FBarcodeWidth, 92);
}

TEST(BarcodeRender, AlignmentAndBarWidthPlaceTheDots) {
  const TBarcodeRender centre = Render(1, "A", 0, 320);
  EXPECT_EQ(centre.FBarcodeLine.size(), 26);  // 114 white dots, then 92
  EXPECT_EQ(Unpack(centre.FBarcodeLine, 115), QByteArray(114, '\0') + QByteArray(1, '\1'));
  const TBarcodeRender right = Render(1, "A", 2, 320);
  EXPECT_EQ(right.FBarcodeLine.size(), 40);
  EXPECT_EQ(Unpack(right.FBarcodeLine, 320).indexOf('\1'), 228);

  TBarcodeRender thin;
  thin.BarcodeType = 1, thin.Data = "A", thin.PrintWidth = 320, thin.BarcodeAlignment = 1, thin.BarWidth = 1;
  thin.CreateBarcode();
  EXPECT_EQ(thin.FBarcodeWidth, 46);
  // Bit order: the first dot is the lowest bit; the start pattern opens with a bar two modules wide.
  EXPECT_EQ(static_cast<uint8_t>(thin.FBarcodeLine[0]) & 0x07, 0x03);
}

TEST(BarcodeRender, ErrorsLeaveTheLineAsItWas) {
  TBarcodeRender render = Render(1, "A", 1, 320);
  const QByteArray before = render.FBarcodeLine;
  struct Case {
    const char* what;
    std::function<void(TBarcodeRender&)> set;
    int32_t code;  // 0: a plain error
    const char* text;
  };
  const Case cases[] = {
      {"a letter outside set A", [](TBarcodeRender& r) { r.BarcodeType = 0, r.Data = "a"; }, 0,
       "'a' - неверный символ для штрихкода Code128A"},
      {"a letter in set C", [](TBarcodeRender& r) { r.BarcodeType = 2, r.Data = "1x"; }, 0,
       "'1x' - неверный символ для штрихкода Code128C"},
      {"an unknown type", [](TBarcodeRender& r) { r.BarcodeType = 5; }, -9, "Неверный тип штрихкода"},
      {"too wide", [](TBarcodeRender& r) { r.PrintWidth = 91; }, -9,
       "Ширина штрихкода превышает ширину печати"},
      // Refused from its width alone: the line is never spread out to billions of dots.
      {"a bar width far too wide", [](TBarcodeRender& r) { r.BarWidth = 2'000'000'000; }, -9,
       "Ширина штрихкода превышает ширину печати"},
      {"a negative bar width", [](TBarcodeRender& r) { r.BarWidth = -1; }, 0,
       "Недопустимое значение ширины штрихкода"},
      {"an unknown alignment", [](TBarcodeRender& r) { r.BarcodeAlignment = 3; }, 0,
       "Неизвестный тип выравнивания"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBarcodeRender r = render;
    c.set(r);
    try {
      r.CreateBarcode();
      ADD_FAILURE() << "no error";
    } catch (const EDriverError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.text));
    } catch (const Error& e) {
      EXPECT_EQ(c.code, 0);
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(r.FBarcodeLine, before);
  }
  EXPECT_EQ(TBarcodeRender::GetBarcodeTypes(), u"Code128A\r\nCode128B\r\nCode128C");
  EXPECT_EQ(GetBarcodeName(7), u"Неизвестный штрихкод");
}

}  // namespace
}  // namespace tillon::driver
