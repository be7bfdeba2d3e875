// Font metrics from the device or from the model's font table, the characters of a printed line
// that follow from them, and font files loaded symbol by symbol.
#include "driver/engine/tests/engine_fixture.h"
#include "platform/storage/files.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

using Fonts = EngineTest;

// A successful answer to a table read (0x1F) whose field is one byte long.
QByteArray Cell(uint8_t value) { return Hex("1f00") + QByteArray(1, static_cast<char>(value)); }

TEST_F(Fonts, OlderProtocolsTakeTheMetricsFromTheModelsTable) {
  struct Case {
    const char* name;
    uint8_t model;
    std::deque<QByteArray> cells;  // the settings the model reads, in turn
    int32_t font;
    int result;
    uint16_t print_width;
    uint8_t char_width, char_height, font_count;
  };
  // A font outside the table still leaves the font count filled, while a model without a table
  // leaves it 0 and returns 0x37. In the row that rounds up, a setting of 3 adds 2 to the height.
  const Case cases[] = {
      {"first model, font 2", 1, {}, 2, 0, 432, 24, 45, 2},
      {"font outside the table", 1, {}, 3, kInvalidProperty, 0, 0, 0, 2},
      {"lower characters when the setting is on", 16, {Cell(1)}, 9, 0, 384, 24, 22, 9},
      {"height from the line spacing, halved", 13, {Cell(1), Cell(9)}, 1, 0, 600, 12, 12, 7},
      {"height from the line spacing", 13, {Cell(0), Cell(9)}, 1, 0, 600, 12, 29, 7},
      {"height plus half the setting, rounded up", 7, {Cell(3)}, 7, 0, 360, 7, 11, 7},
      {"journal setting picks the table", 2, {Cell(0)}, 5, 0, 400, 10, 19, 7},
      {"model without a table", 5, {}, 1, 0x37, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    if (!c.cells.empty()) device.AnswerInTurn(0x1F, c.cells);
    // A new engine for each case, so that metrics kept from one model cannot pass for the next
    // one's.
    TFiscalPrinter engine;
    // A device of protocol 1.4 whose model is known.
    engine.FGetDeviceMetrics = true;
    engine.FModel = static_cast<TDeviceModel>(c.model);
    engine.UMajorProtocolVersion = 1;
    engine.UMinorProtocolVersion = 4;
    engine.SetModelsFolder(TestPath());
    // Connects the engine to the fixture's device, so that its frames are recorded there and the
    // count of 0x26 below covers them.
    engine.SetDriverFactory([this](int32_t, TConnectionParams*) -> PrinterDriverPtr {
      return std::make_unique<MemoryDriver>(device);
    });
    engine.UseJournalRibbon = true;
    engine.FontType = c.font;
    EXPECT_EQ(engine.GetFontMetrics(), c.result)
        << c.name << ": " << engine.ResultCodeDescription.toStdString();
    EXPECT_EQ(engine.FPrintWidth, c.print_width) << c.name;
    EXPECT_EQ(engine.FCharWidth, c.char_width) << c.name;
    EXPECT_EQ(engine.FCharHeight, c.char_height) << c.name;
    EXPECT_EQ(engine.FFontCount, c.font_count) << c.name;
    // With protocol 1.4 the device is never asked for metrics, not even when the table has no
    // answer.
    EXPECT_EQ(device.Count(0x26), 0) << c.name;
  }
}

TEST_F(Fonts, TheTapeOfTheFontMustBeChosenAndAFailedSettingReadSetsNothing) {
  printer.FGetDeviceMetrics = true;
  printer.FModel = dmLumar4;
  printer.UMajorProtocolVersion = 1;
  printer.UMinorProtocolVersion = 4;
  printer.UseJournalRibbon = false;
  printer.UseReceiptRibbon = false;
  printer.FontType = 1;
  // With neither tape chosen the table cannot be picked; the message names TapeType, though the
  // two ribbon flags are what the caller sets.
  EXPECT_EQ(printer.GetFontMetrics(), kInvalidProperty);
  EXPECT_TRUE(printer.ResultCodeDescription.contains(u"TapeType")) << printer.ResultCodeDescription;

  printer.UseReceiptRibbon = true;
  device.Answer(0x1F, Hex("1f33"));
  EXPECT_EQ(printer.GetFontMetrics(), 0x33);
  // Byte 8 of a table read is the field, after the code (1), password (4), table (1) and row (2).
  EXPECT_EQ(static_cast<uint8_t>(device.received.back()[8]), 32) << "the receipt tape's field";
  // The font count too stays 0 when the setting cannot be read, so a caller does not see
  // half-filled metrics.
  EXPECT_EQ(printer.FFontCount, 0);
}

TEST_F(Fonts, NewerProtocolsAskTheDevice) {
  device.Answer(0xFC, MetricsAnswer(1, 5, 5));
  // Print width 8001 is 384 dots, low byte first; then character width 12, height 25 and 7 fonts.
  device.Answer(0x26, Hex("2600 8001 0c 19 07"));
  printer.FontType = 3;
  ASSERT_EQ(printer.GetFontMetrics(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(device.received.back().mid(5), Hex("03"));
  EXPECT_EQ(printer.FPrintWidth, 384);
  EXPECT_EQ(printer.FCharHeight, 25);
  EXPECT_EQ(printer.FFontCount, 7);

  // The font travels as one byte, so 256 is refused before sending and the count of 0x26 stays at
  // 1.
  printer.FontType = 256;
  EXPECT_EQ(printer.GetFontMetrics(), kInvalidProperty);
  EXPECT_EQ(device.Count(0x26), 1);
}

TEST_F(Fonts, TheLineWidthComesFromTheDefaultFontOnceAndThePasswordIsKept) {
  device.Answer(0x2E, Hex("2e00") + QByteArray(40, 'x') + Hex("00 01 0000000000000000 0000000000000000"));
  device.Answer(0x1F, Cell(2));  // the default font
  device.Answer(0x26, Hex("2600 8001 0c 19 07"));
  printer.SysAdminPassword = 30;
  printer.Set_Password(1);
  // 384 dots divided by 12 per character give 32. The font used is the default one read from the
  // table, and it stays in FontType.
  EXPECT_EQ(printer.GetPrintStringWidth(), 32);
  EXPECT_EQ(printer.FontType, 2);
  // Answered from the stored width: 0x26 has still been sent only once.
  EXPECT_EQ(printer.GetPrintStringWidth(), 32);
  EXPECT_EQ(device.Count(0x26), 1);
  EXPECT_EQ(static_cast<uint8_t>(device.received.back()[1]), 30) << "asked as the administrator";
  // The administrator's password is used just for these reads; the operator's is back afterwards,
  // or later commands would go out under the wrong one.
  EXPECT_EQ(printer.FPassword, 1);

  // Zero drops the stored width and forces a new metrics request. Its error 0x33 becomes the
  // result of the print, and no line (0x2F) is sent.
  printer.FPrintStringWidth = 0;
  device.Answer(0x26, Hex("2633"));
  EXPECT_EQ(printer.PrintStringWithWrap(), 0x33);
  EXPECT_EQ(device.Count(0x2F), 0);
}

TEST_F(Fonts, AFontFileGoesSymbolBySymbol) {
  const QString path = TestPath() + u"/font.spf"_s;
  // Two symbols 12 dots wide and 24 high: 2 bytes a row.
  QByteArray file = QByteArray("SPF") + Hex("00 02 0c00 1800");
  file += QByteArray(1, 'A') + QByteArray(48, '\x11') + QByteArray(1, 'B') + QByteArray(48, '\x22');
  ReplaceFile(path, file);
  device.Answer(0xFE, Hex("fe00"));
  printer.FileName = path;
  ASSERT_EQ(printer.LoadFont(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(device.Count(0xFE), 2);
  // Leaves the font frames alone in the record, so that indexes 0 and 1 are the two symbols
  // whatever else was sent on the way.
  std::erase_if(device.received, [](const QByteArray& sent) { return CommandCode(sent) != 0xFE; });
  // Each frame repeats the width and height from the file's header after the symbol's code, 41 for
  // A.
  EXPECT_EQ(device.received[0], Hex("fe03 41 0c00 1800") + QByteArray(48, '\x11'));
  EXPECT_EQ(device.received[1], Hex("fe03 42 0c00 1800") + QByteArray(48, '\x22'));

  // The first has a wrong signature; the second has the right one but ends one byte short of the
  // 9-byte header.
  for (const QByteArray& bad :
       {QByteArray("XPF") + Hex("00 02 0c00 1800 41"), QByteArray("SPF") + Hex("0002 0c00 18")}) {
    ReplaceFile(path, bad);
    EXPECT_EQ(printer.LoadFont(), kOtherError);
    EXPECT_EQ(printer.ResultCodeDescription, u"Invalid SPF file format");
  }
  // A whole header that announces no symbols gets a message of its own.
  ReplaceFile(path, QByteArray("SPF") + Hex("00 00 0c00 1800"));
  EXPECT_EQ(printer.LoadFont(), kOtherError);
  EXPECT_EQ(printer.ResultCodeDescription, u"Invalid SPF file format (symbol count = 0)");
  // Still the two frames of the good file: the three bad ones were refused before anything was
  // sent.
  EXPECT_EQ(device.Count(0xFE), 2);
}

TEST_F(Fonts, TheFontHashReadsAsHexadecimal) {
  QByteArray hash;
  // Bytes 0 to 31 make the order visible: the text must run from 00 to 1F, with spaces and capital
  // letters.
  for (int i = 0; i < 32; ++i) hash.append(static_cast<char>(i));
  device.Answer(0xFE, Hex("fe00") + hash);
  ASSERT_EQ(printer.ReadFontHash(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(device.received.back(), Hex("fe09 00000000"));
  EXPECT_TRUE(printer.FontHashHex.startsWith(u"00 01 02")) << printer.FontHashHex;
  EXPECT_TRUE(printer.FontHashHex.endsWith(u"1E 1F")) << printer.FontHashHex;
  // Two bytes are too few for the hash and give -7. The same answer then serves ResetFont, which
  // succeeds because it reads no data.
  device.Answer(0xFE, Hex("fe00 0102"));
  EXPECT_EQ(printer.ReadFontHash(), -7);
  ASSERT_EQ(printer.ResetFont(), 0) << "its answer holds nothing to read";
  EXPECT_EQ(device.received.back(), Hex("fe0a 00000000"));
}

TEST(FontsOnStand, ALongLineIsWrappedOnTheTape) {
  stand::RegisterStand stand({.family = stand::ModelFamily::kSecond});
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionType = 6;
  printer.ConnectionParams().UseIPAddress = true;
  printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
  // The stand listens on the local machine and returns its port, so the text passes through a real
  // TCP connection.
  printer.ConnectionParams().TCPPort = stand.ServeTcp();
  printer.ConnectionParams().Timeout = 2000;
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  // 32 + 32 + 5 characters without a space: at a width of 32 the breaks can fall only by count,
  // here exactly where the letter changes.
  const QString text = QString(32, u'а') + QString(32, u'б') + u"конец"_s;
  printer.StringForPrinting = text;
  // Wrapping is on without being set; the test relies on that default.
  ASSERT_TRUE(printer.WrapStrings);
  ASSERT_EQ(printer.PrintString(), 0) << printer.ResultCodeDescription;
  const std::vector<QString> tape =
      stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.Tape(); });
  // Guards the indexes below: size() is unsigned, and with fewer than three lines the subtraction
  // would wrap round.
  ASSERT_GE(tape.size(), 3u);
  // Counted from the end, since the tape may hold lines printed before this text.
  EXPECT_EQ(tape[tape.size() - 3], QString(32, u'а'));
  EXPECT_EQ(tape[tape.size() - 2], QString(32, u'б'));
  EXPECT_EQ(tape.back(), u"конец");
  // Wrapping works without changing the property, so the caller can print the same text again.
  EXPECT_EQ(printer.StringForPrinting, text);
}

}  // namespace
}  // namespace tillon::driver
