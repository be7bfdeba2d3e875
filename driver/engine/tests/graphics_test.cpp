/*
 * Checks the graphics and barcode methods of the driver by the exact bytes of the frames they send
 * to a scripted device, and by the result codes, messages and property values they leave behind.
 * The fixture answers the graphics and barcode commands with success, and a test replaces single
 * answers to make the register refuse or stay busy. Properties keep their values between calls, so
 * later steps of a test build on earlier ones, and the list of received frames is cleared where a
 * count must start anew. Input the driver refuses itself gives a negative result, while a refusal
 * by the register comes back as the register's own code.
 */
#include <chrono>

#include "driver/engine/tests/engine_fixture.h"
#include "driver/link/barcode_render.h"
#include "platform/core/clock.h"

namespace tillon::driver {
namespace {

class Graphics : public EngineTest {
 protected:
  Graphics() {
    // An answer is the command code, a result byte and, on success, at least one more byte; a
    // refusal such as c4 33 stops after the result.
    for (uint16_t code : {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xCB, 0x4D, 0x4E, 0x4F, 0xDD, 0xDE}) {
      device.Answer(code, QByteArray(1, static_cast<char>(code)) + Hex("00 1e"));
    }
    // 30 is 0x1e, so the expected frames carry it as 1e000000 right after the command code.
    printer.Set_Password(30);
  }
  void SetCap(ModelParamId id, const Variant& value) { printer.GetPrinterModel().SetParamValue(id, value); }
  std::vector<QByteArray> Sent(uint16_t code) const {
    std::vector<QByteArray> frames;
    for (const QByteArray& data : device.received) {
      if (CommandCode(data) == code) frames.push_back(data);
    }
    return frames;
  }
  static QByteArray Zeros(int n) { return QByteArray(n, '\0'); }
};

TEST_F(Graphics, LineLoadsSendTheLineNumberAndFortyBytes) {
  SetCap(CapLoadBlockGraphics, Variant(false));
  printer.LineData = Hex("01 02");
  // 300 is 0x012c, a number on which the one-byte and the two-byte command differ: 2c against 2c
  // 01.
  printer.LineNumber = 300;
  ASSERT_EQ(printer.LoadLineData(), 0);
  // One byte of line number: the low one.
  EXPECT_EQ(Sent(0xC0).back(), Hex("c0 1e000000 2c 0102") + Zeros(38));
  ASSERT_EQ(printer.LoadLineDataEx(), 0);
  EXPECT_EQ(Sent(0xC4).back(), Hex("c4 1e000000 2c01 0102") + Zeros(38));

  printer.LineData = QByteArray(90, '\x11');
  ASSERT_EQ(printer.LoadLineDataEx(), 0);
  // Seven bytes stand before the data: the command code, four of password and two of line number.
  EXPECT_EQ(Sent(0xC4).back().size(), 7 + 40) << "cut to one line without block graphics";
  SetCap(CapLoadBlockGraphics, Variant(true));
  ASSERT_EQ(printer.LoadLineDataEx(), 0);
  EXPECT_EQ(Sent(0xC4).back(), Hex("c4 1e000000 2c01") + QByteArray(90, '\x11'));

  printer.LineNumber = 65536;
  const size_t before = device.received.size();
  EXPECT_EQ(printer.LoadLineData(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства LineNumber.");
  EXPECT_EQ(printer.LoadLineDataEx(), -9);
  EXPECT_EQ(device.received.size(), before);
}

TEST_F(Graphics, WideLoadSendsConsecutiveLinesAndRestoresTheProperties) {
  SetCap(CapLoadBlockGraphics, Variant(false));
  const QByteArray line = QByteArray(40, '\x0f');
  printer.LineData = line;
  printer.LineNumber = 7;
  ASSERT_EQ(printer.WideLoadLineData(), 0);
  // An exact multiple ends with an all-zero line.
  ASSERT_EQ(Sent(0xC4).size(), 2u);
  EXPECT_EQ(Sent(0xC4)[0], Hex("c4 1e000000 0700") + line);
  EXPECT_EQ(Sent(0xC4)[1], Hex("c4 1e000000 0800") + Zeros(40));
  EXPECT_EQ(printer.LineData, line);
  EXPECT_EQ(printer.LineNumber, 7);

  // With block graphics a chunk is as many whole lines as the command holds.
  device.received.clear();
  SetCap(CapLoadBlockGraphics, Variant(true));
  SetCap(MaxCmdLength, Variant(int32_t{130}));  // 120 bytes: three lines a chunk
  printer.LineData = QByteArray(200, '\x01');
  ASSERT_EQ(printer.WideLoadLineData(), 0);
  const auto chunks = Sent(0xC4);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], Hex("c4 1e000000 0700") + QByteArray(120, '\x01'));
  EXPECT_EQ(chunks[1], Hex("c4 1e000000 0a00") + QByteArray(80, '\x01'));
}

TEST_F(Graphics, WideLoadStopsAtTheFirstFailureAndReturnsIt) {
  SetCap(CapLoadBlockGraphics, Variant(false));
  device.AnswerInTurn(0xC4, {Hex("c4 00 1e"), Hex("c4 33")});
  // 100 bytes make three lines. The second is refused with 0x33, so the third must not go out, and
  // LineNumber is put back after a failure too.
  printer.LineData = QByteArray(100, '\x01');
  printer.LineNumber = 1;
  EXPECT_EQ(printer.WideLoadLineData(), 0x33);
  EXPECT_EQ(printer.ResultCode, 0x33);
  EXPECT_EQ(device.Count(0xC4), 2);
  EXPECT_EQ(printer.LineNumber, 1);

  // A line number the frame cannot hold is the result, not swallowed into success.
  printer.LineNumber = 65535;
  device.Answer(0xC4, Hex("c4 00 1e"));
  EXPECT_EQ(printer.WideLoadLineData(), -9);
  EXPECT_EQ(printer.LineNumber, 65535);
  EXPECT_EQ(printer.LineData, QByteArray(100, '\x01'));
}

TEST_F(Graphics, PrintsOfALineRangeCheckTheirLimitsInOrder) {
  struct Case {
    const char* what;
    int (TFiscalPrinter::*op)();
    int32_t first, last, vert, horiz;
    const char* frame;  // empty: refused with the property named
    const char* property;
  };
  const Case cases[] = {
      {"Draw", &TFiscalPrinter::Draw, 1, 255, 0, 0, "c1 1e000000 01 ff", ""},
      {"Draw past one byte", &TFiscalPrinter::Draw, 1, 256, 0, 0, "", "LastLineNumber"},
      {"DrawEx", &TFiscalPrinter::DrawEx, 300, 600, 0, 0, "c3 1e000000 2c01 5802", ""},
      {"DrawEx past two bytes", &TFiscalPrinter::DrawEx, 65536, 1, 0, 0, "", "FirstLineNumber"},
      {"DrawScale", &TFiscalPrinter::DrawScale, 1, 200, 3, 2, "4f 1e000000 01 c8 03 02", ""},
      {"DrawScale lines first", &TFiscalPrinter::DrawScale, 201, 1, 256, 0, "", "FirstLineNumber"},
      {"DrawScale scale", &TFiscalPrinter::DrawScale, 1, 1, 0, 256, "", "HorizScale"},
      {"PrintGraphics512", &TFiscalPrinter::PrintGraphics512, 1, 1200, 4, 6, "4d 1e000000 0100 b004 04 06 02",
       ""},
      {"PrintGraphics512 past the model's lines", &TFiscalPrinter::PrintGraphics512, 1, 1201, 1, 1, "",
       "LastLineNumber"},
      {"PrintGraphics512 no scale", &TFiscalPrinter::PrintGraphics512, 1, 1, 0, 1, "", "VertScale"},
      {"PrintGraphics512 wide scale", &TFiscalPrinter::PrintGraphics512, 1, 1, 1, 7, "", "HorizScale"},
  };
  SetCap(MaxLineCount512, Variant(int32_t{1200}));
  SetCap(CapPrintFlagsGraphics, Variant(false));
  // The receipt ribbon alone makes the flags byte 02. PrintGraphics512 ends with it even while
  // CapPrintFlagsGraphics is off; DrawEx adds it only once that is on, as the end of the test
  // shows.
  printer.UseReceiptRibbon = true;
  printer.UseJournalRibbon = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device.received.clear();
    printer.FirstLineNumber = c.first, printer.LastLineNumber = c.last;
    printer.VertScale = c.vert, printer.HorizScale = c.horiz;
    if (*c.frame) {
      ASSERT_EQ((printer.*c.op)(), 0) << printer.ResultCodeDescription.toStdString();
      EXPECT_EQ(device.received.back(), Hex(c.frame));
    } else {
      EXPECT_EQ((printer.*c.op)(), -9);
      EXPECT_EQ(printer.ResultCodeDescription,
                u"Неверное значение свойства " + QString::fromLatin1(c.property) + u".");
      EXPECT_TRUE(device.received.empty());
    }
  }
  SetCap(CapPrintFlagsGraphics, Variant(true));
  printer.FirstLineNumber = 1, printer.LastLineNumber = 2;
  ASSERT_EQ(printer.DrawEx(), 0);
  EXPECT_EQ(device.received.back(), Hex("c3 1e000000 0100 0200 02"));
}

TEST_F(Graphics, Load512PadsTheBlockToItsLines) {
  printer.GraphBufferType = 1;
  printer.LineLength = 3;
  printer.FirstLineNumber = 1200;
  printer.LineNumber = 2;
  // Two lines of three bytes need six. Four are given, so two zero bytes are added and the block
  // is as long as its header says.
  printer.LineData = Hex("aabbccdd");
  ASSERT_EQ(printer.LoadGraphics512(), 0);
  EXPECT_EQ(device.received.back(), Hex("4e 1e000000 03 b004 0200 01 aabbccdd0000"));

  struct Case {
    int32_t buffer, length, first;
    const char* property;
  };
  const Case refused[] = {{2, 3, 1, "GraphBufferType"},
                          {0, 0, 1, "LineLength"},
                          {0, 65, 1, "LineLength"},
                          {0, 40, 601, "FirstLineNumber"},
                          {1, 64, 0, "FirstLineNumber"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.property);
    printer.GraphBufferType = c.buffer, printer.LineLength = c.length, printer.FirstLineNumber = c.first;
    EXPECT_EQ(printer.LoadGraphics512(), -9);
    EXPECT_EQ(printer.ResultCodeDescription,
              u"Неверное значение свойства " + QString::fromLatin1(c.property) + u".");
  }
  EXPECT_EQ(device.Count(0x4E), 1);
}

TEST_F(Graphics, RegisterBarcodesTakeTheirDataAsTheFrameHoldsIt) {
  printer.BarCode = u"4607001234567"_s;
  ASSERT_EQ(printer.PrintBarCode(), 0);
  // 460700123456 as five little-endian bytes.
  EXPECT_EQ(device.received.back(), Hex("c2 1e000000 40 01 de 43 6b"));
  // A letter among the digits, nothing at all, and a text that does read as a number but is
  // negative: none of them may reach the frame.
  for (const QString& bad : {u"46070A123456"_s, u""_s, u"-1"_s}) {
    printer.BarCode = bad;
    EXPECT_EQ(printer.PrintBarCode(), -9);
    EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства Barcode.");
  }
  EXPECT_EQ(device.Count(0xC2), 1);

  // Sixty characters are cut to 48 without a refusal, unlike the empty text further down.
  // LineNumber 80 goes out as 0x50 and BarcodeType 73 as 0x49, untranslated.
  printer.BarCode = QString(60, u'7');
  printer.LineNumber = 80, printer.BarWidth = 2, printer.HRIPosition = 1, printer.FontType = 0;
  printer.BarcodeType = 73;
  ASSERT_EQ(printer.PrintBarcodeUsingPrinter(), 0);
  EXPECT_EQ(device.received.back(), Hex("cb 1e000000 50 02 01 00 49") + QByteArray(48, '7'));
  printer.BarCode.clear();
  EXPECT_EQ(printer.PrintBarcodeUsingPrinter(), -9);
  printer.BarCode = u"1"_s;
  printer.HRIPosition = 256;
  EXPECT_EQ(printer.PrintBarcodeUsingPrinter(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства HRIPosition.");
  EXPECT_EQ(device.Count(0xCB), 1);
}

TEST_F(Graphics, TwoDimensionalBarcodesGoThroughTheBlockBuffer) {
  printer.BlockType = 0, printer.BlockNumber = 3, printer.BlockDataHex = u"01 02 ff"_s;
  ASSERT_EQ(printer.LoadBlockData(), 0);
  EXPECT_EQ(device.received.back(), Hex("dd 1e000000 00 03 0102ff"));
  // These 65 bytes are valid hexadecimal, so it is the length alone that is refused: a block holds
  // at most 64.
  printer.BlockDataHex = QString(65 * 2, u'a');
  EXPECT_EQ(printer.LoadBlockData(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства BlockDataHex.");

  printer.BarcodeType = 3, printer.BarcodeDataLength = 300, printer.BarcodeStartBlockNumber = 1;
  printer.BarcodeParameter1 = 0, printer.BarcodeParameter2 = 4, printer.BarcodeParameter3 = 0;
  printer.BarcodeParameter4 = 0, printer.BarcodeParameter5 = 0;
  // DelayedPrint adds 0x40 to the type byte, so 3 goes out as 43. The next test sends the same
  // type without it, as 03.
  printer.DelayedPrint = true;
  const int expected_alignment[] = {1, 0, 2, 1};  // centre, left, right, anything else: centre
  for (int alignment = 0; alignment < 4; ++alignment) {
    printer.BarcodeAlignment = alignment;
    ASSERT_EQ(printer.Print2DBarcode(), 0);
    EXPECT_EQ(device.received.back(), Hex("de 1e000000 43 2c01 01 00 04 00 00 00") +
                                          QByteArray(1, static_cast<char>(expected_alignment[alignment])));
  }
  printer.BarcodeParameter5 = 256;
  EXPECT_EQ(printer.Print2DBarcode(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства BarcodeParameter5.");
}

TEST_F(Graphics, LoadAndPrintAsksAgainWhileTheRegisterTakesTheDataInButNotForever) {
  ManualClock clock;
  SetCap(Cap2DBarcode, Variant(true));
  // Blocks are numbered from 0, so the last two characters go as block 02, and the print frame
  // gives the whole length, 130, as 82 00.
  printer.BarCode = QString(130, u'q');
  printer.BarcodeType = 3, printer.BarcodeAlignment = 0;
  printer.DelayedPrint = false;
  // Both 0x50 and 0x4b make the driver try again; the third answer ends it.
  device.AnswerInTurn(0xDE, {Hex("de 50"), Hex("de 4b"), Hex("de 00 1e")});
  ASSERT_EQ(printer.LoadAndPrint2DBarcode(), 0);
  EXPECT_EQ(device.Count(0xDD), 3);  // 64, 64 and 2 bytes
  EXPECT_EQ(Sent(0xDD)[2], Hex("dd 1e000000 00 02 7171"));
  EXPECT_EQ(device.Count(0xDE), 3);
  EXPECT_EQ(Sent(0xDE).back(), Hex("de 1e000000 03 8200 00 00 00 00 00 00 01"));

  device.received.clear();
  // A register that stays busy gets fifty tries with 49 pauses of 100 ms between them, and its
  // code becomes the result. The pauses run on the manual clock, so the test does not wait for
  // them.
  device.Answer(0xDE, Hex("de 50"));
  const auto start = clock.Ticks();
  EXPECT_EQ(printer.LoadAndPrint2DBarcode(), 0x50);
  EXPECT_EQ(device.Count(0xDE), 50);
  EXPECT_EQ(clock.Ticks() - start, std::chrono::milliseconds(49 * 100)) << "a pause between the tries";
}

// A 21-module code asked 100 dots wide is drawn 84 dots wide, four dots a module, from the first
// line of the 2D barcode, and printed by the extended print where nothing scales.
TEST_F(Graphics, WithoutTheRegistersCommandTheDriverDrawsTheQRCodeInWholeDotsAModule) {
  for (const ModelParamId cap : {Cap2DBarcode, CapFN, CapDrawScale, CapGraphics512, CapLoadBlockGraphics}) {
    SetCap(cap, Variant(false));
  }
  SetCap(FirstDrawLine, Variant(int32_t{1}));
  SetCap(MaxLineWidth, Variant(int32_t{40}));
  printer.BarCode = u"HELLO"_s;  // version 1: 21 modules
  // 100 div 21 is 4 whole dots a module, so the code is 4 × 21 = 84 dots wide and 84 lines high;
  // the rest of the wanted width is left unused.
  printer.LineNumber = 100, printer.BarcodeAlignment = 1, printer.BarcodeFirstLine = 0;
  ASSERT_EQ(printer.LoadAndPrint2DBarcode(), 0) << printer.ResultCodeDescription.toStdString();
  const auto lines = Sent(0xC4);
  ASSERT_EQ(lines.size(), 84u);
  EXPECT_EQ(lines.front().mid(5, 2), Hex("0100"));
  EXPECT_EQ(lines.back().mid(5, 2), Hex("5400"));
  // The finder patterns' top row: seven modules black at each edge of the 84 dots, on the left.
  EXPECT_EQ(lines.front().mid(7, 4), Hex("ff ff ff 0f"));
  // The right finder starts at module 14, dot 56, which is byte 7 of the row and byte 14 of the
  // frame. Seven modules are 28 dots, three and a half bytes. The low bits are the left ones, so
  // the half byte reads 0f.
  EXPECT_EQ(lines.front().mid(14, 4), Hex("ff ff ff 0f"));
  EXPECT_EQ(lines.front().mid(18), QByteArray(29, '\0'));
  for (int row = 1; row < 4; ++row) EXPECT_EQ(lines[row].mid(7), lines[0].mid(7)) << "four rows a module";
  EXPECT_EQ(Sent(0xC3).back(), Hex("c3 1e000000 0100 5400"));
  EXPECT_EQ(printer.BarcodeType, 3);

  // A wanted width far beyond the paper is refused before any picture is made: a picture too big to
  // be made would load and print nothing and read as printed.
  device.received.clear();
  for (const int32_t wanted : {400, 2000000}) {
    printer.LineNumber = wanted, printer.BarcodeFirstLine = 0;
    EXPECT_EQ(printer.LoadAndPrint2DBarcode(), -9) << wanted;
    EXPECT_EQ(printer.ResultCodeDescription, u"Ширина картинки превышает допустимую") << wanted;
  }
  EXPECT_TRUE(Sent(0xC4).empty());
  EXPECT_TRUE(Sent(0xC3).empty());
}

TEST_F(Graphics, ABarcodeThroughTheGraphicsMemoryIsLoadedLineByLineAndDrawnWithItsText) {
  ManualClock clock;
  device.Answer(0x26, Hex("26 00 4001 0c 18 03"));  // 320 dots, characters 12 dots wide
  device.Answer(0x10, Hex("1000 1e") + QByteArray(13, '\0'));
  device.Answer(0x2F, Hex("2f 00 1e"));
  device.Answer(0x2E, Hex("2e00") + QByteArray("FONT").leftJustified(40, '\0') + Hex("00 01 00 01"));
  device.Answer(0x1F, Hex("1f00 01"));
  // A password other than 30 makes it visible which of the two a frame carries: 99 is 0x63.
  printer.SysAdminPassword = 99;
  printer.BarCode = u"A"_s;
  printer.BarcodeType = 1, printer.BarWidth = 2, printer.BarcodeAlignment = 0;
  printer.FirstLineNumber = 5, printer.LineNumber = 2, printer.PrintBarcodeText = 3;
  ASSERT_EQ(printer.PrintBarcodeGraph(), 0) << printer.ResultCodeDescription.toStdString();

  // The expected bars come from TBarcodeRender itself, so this test checks how the line is padded,
  // numbered and loaded, not whether the bars are drawn correctly.
  TBarcodeRender render;
  render.Data = "A", render.BarcodeType = 1, render.PrintWidth = 320, render.BarcodeAlignment = 0;
  render.CreateBarcode();
  const QByteArray line = render.FBarcodeLine + QByteArray(40 - render.FBarcodeLine.size(), '\0');
  const auto loads = Sent(0xC0);
  ASSERT_EQ(loads.size(), 3u) << "the line number and as many lines again";
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(loads[static_cast<size_t>(i)], Hex("c0 1e000000") + char(5 + i) + line);
  EXPECT_EQ(Sent(0x26).back(), Hex("26 63000000 01")) << "the font read with the administrator's password";
  EXPECT_EQ(Sent(0xC1).back(), Hex("c1 1e000000 05 07"));
  const auto texts = Sent(0x2F);
  ASSERT_EQ(texts.size(), 2u);
  // Centred: (320 div 12 - 1) div 2 = 12 blanks.
  EXPECT_EQ(texts[0].mid(7, 13), QByteArray(12, ' ') + "A");
  EXPECT_EQ(texts[0][5], 2) << "the receipt ribbon only";
  const std::vector<uint16_t> codes = device.Codes();
  // The search stops at the first text line, which must precede the picture; the check on the last
  // code shows that the other one follows it.
  EXPECT_LT(std::find(codes.begin(), codes.end(), 0x2F), std::find(codes.begin(), codes.end(), 0xC1));
  EXPECT_EQ(codes.back(), 0x2F);
  EXPECT_EQ(printer.LineNumber, 2);
  EXPECT_EQ(printer.LastLineNumber, 7);

  printer.BarCode = u"a"_s;
  printer.BarcodeType = 0;
  EXPECT_EQ(printer.PrintBarcodeGraph(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"'a' - неверный символ для штрихкода Code128A");
  printer.BarcodeType = 7;
  EXPECT_EQ(printer.PrintBarcodeGraph(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверный тип штрихкода");
}

TEST_F(Graphics, APictureIsLoadedRowByRowFromTheFirstLine) {
  QImage picture(100, 3, QImage::Format_RGB32);
  picture.fill(Qt::white);
  // Dots fill a byte from its low bit: dot 0 gives 01 in the first byte, dot 9 gives 02 in the
  // second, and dot 99 gives 08 in byte 12, which the 13 bytes of centring move to byte 25.
  picture.setPixel(0, 0, qRgb(0, 0, 0));
  picture.setPixel(9, 0, qRgb(0, 0, 0));
  picture.setPixel(99, 2, qRgb(0, 0, 0));
  picture.setPixel(1, 1, qRgb(1, 0, 0));  // not black: white
  const QString file = TestPath() + u"/logo.png"_s;
  ASSERT_TRUE(picture.save(file));
  printer.FileName = file;
  printer.CenterImage = true;
  printer.LineNumber = 0;
  SetCap(CapLoadBlockGraphics, Variant(false));
  ASSERT_EQ(printer.LoadImage(), 0) << printer.ResultCodeDescription.toStdString();
  const auto lines = Sent(0xC4);
  ASSERT_EQ(lines.size(), 3u);
  // Centred: (320 - 100) div 16 = 13 bytes in front.
  EXPECT_EQ(lines[0], Hex("c4 1e000000 0100") + Zeros(13) + Hex("01 02") + Zeros(25));
  EXPECT_EQ(lines[1], Hex("c4 1e000000 0200") + Zeros(40));
  EXPECT_EQ(lines[2], Hex("c4 1e000000 0300") + Zeros(25) + Hex("08") + Zeros(14));
  EXPECT_EQ(printer.LineNumber, 1);
  EXPECT_EQ(printer.FirstLineNumber, 1);
  EXPECT_EQ(printer.LastLineNumber, 3);

  // Commands too short for a whole row still carry one row each.
  device.received.clear();
  SetCap(CapLoadBlockGraphics, Variant(true));
  SetCap(MaxCmdLength, Variant(int32_t{40}));
  printer.LineNumber = 20;
  ASSERT_EQ(printer.LoadImage(), 0);
  ASSERT_EQ(device.Count(0xC4), 3);
  EXPECT_EQ(Sent(0xC4)[2].mid(5, 2), Hex("1600"));
  EXPECT_EQ(printer.LastLineNumber, 22);

  // One dot wider than the 320 of a line. The refusal leaves LineNumber at 20, and a file that
  // does not exist gives another code, -8.
  QImage wide(321, 1, QImage::Format_RGB32);
  wide.fill(Qt::white);
  ASSERT_TRUE(wide.save(file));
  EXPECT_EQ(printer.LoadImage(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Ширина картинки превышает допустимую");
  EXPECT_EQ(printer.LineNumber, 20);
  printer.FileName = TestPath() + u"/none.png"_s;
  EXPECT_EQ(printer.LoadImage(), -8);
}

TEST_F(Graphics, A512PictureGoesInBlocksFromItsFirstRow) {
  QImage picture(20, 5, QImage::Format_RGB32);  // 3 bytes a line
  picture.fill(Qt::white);
  // One dot a row, each further right, gives 01, 02, 04, 08 and 10, so a lost, doubled or swapped
  // row shows in the bytes.
  for (int y = 0; y < 5; ++y) picture.setPixel(y, y, qRgb(0, 0, 0));
  // The frame has 11 bytes before its data, so a limit of 18 leaves room for two lines of 3 bytes
  // and not for three.
  SetCap(MaxCmdLength, Variant(int32_t{18}));  // two lines a block
  printer.GraphBufferType = 1;
  printer.FirstLineNumber = 10;
  ASSERT_EQ(printer.LoadBlockGraphics512(picture), 0) << printer.ResultCodeDescription.toStdString();
  const auto blocks = Sent(0x4E);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0], Hex("4e 1e000000 03 0a00 0200 01 010000 020000"));
  EXPECT_EQ(blocks[1], Hex("4e 1e000000 03 0c00 0200 01 040000 080000"));
  EXPECT_EQ(blocks[2], Hex("4e 1e000000 03 0e00 0100 01 100000"));
  EXPECT_EQ(printer.FirstLineNumber, 10);

  // Commands too short for a line still carry one.
  device.received.clear();
  // The limit is below the length of the header alone. Five blocks of one line each would go out,
  // but the second is refused with 0x33 and ends the load.
  SetCap(MaxCmdLength, Variant(int32_t{5}));
  device.AnswerInTurn(0x4E, {Hex("4e 00 1e"), Hex("4e 33")});
  EXPECT_EQ(printer.LoadBlockGraphics512(picture), 0x33);
  EXPECT_EQ(device.Count(0x4E), 2);
  EXPECT_EQ(printer.FirstLineNumber, 10);
}

}  // namespace
}  // namespace tillon::driver
