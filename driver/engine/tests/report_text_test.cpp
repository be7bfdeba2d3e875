/*
 * Checks the frames that report, cutting, graphic and text operations send, and how lines read
 * from the device's buffers are filtered. A test scripts the device's answers by command code,
 * sets properties on the engine, runs an operation and looks at what the device received. Where a
 * frame starts with a one-byte code and a four-byte password, mid(5) is its payload. An answer set
 * with Answer repeats; after AnswerInTurn the last one of the list does.
 */
#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

class Reports : public EngineTest {
 protected:
  Reports() {
    device.Answer(0x11, LongStatusAnswer());
    device.Answer(0x10, Hex("1000 1e") + QByteArray(13, '\0'));
  }
  // Walks back from the newest frame, so a command sent several times gives its latest form. A
  // code that was never sent gives an empty array.
  QByteArray Last(uint16_t code) const {
    for (auto it = device.received.rbegin(); it != device.received.rend(); ++it) {
      if (CommandCode(*it) == code) return *it;
    }
    return {};
  }
};

TEST_F(Reports, TheZReportPrintsTheShiftsTapeFirstOnlyWhenAskedAndRefusedForIt) {
  device.AnswerInTurn(0x41, {Hex("41d0"), Hex("4100 1e")});
  device.Answer(0xA6, Hex("a600"));
  EXPECT_EQ(printer.PrintReportWithCleaning(), 0xD0) << "not asked to print the tape";
  EXPECT_EQ(device.Count(0xA6), 0);

  // The first call used up the D0 answer, so the pair is scripted again. Now D0 leads to 0xA6 and
  // then to a second 0x41: one call before plus two here make the 3 counted below.
  device.AnswerInTurn(0x41, {Hex("41d0"), Hex("4100 1e")});
  printer.PrintJournalBeforeZReport = true;
  EXPECT_EQ(printer.PrintReportWithCleaning(), 0);
  EXPECT_EQ(device.Count(0xA6), 1);
  // The scripted long status gives session 2 as the closed one; 2 + 1 = 3 goes out low byte first
  // as 03 00.
  EXPECT_EQ(Last(0xA6).mid(5), Hex("0300")) << "the open shift, one above the closed one";
  EXPECT_EQ(device.Count(0x41), 3);

  device.Answer(0x41, Hex("4116"));
  EXPECT_EQ(printer.PrintReportWithCleaning(), 0x16);
  EXPECT_EQ(device.Count(0x41), 4) << "any other refusal sends nothing more";
}

TEST_F(Reports, FramesOfTheFiscalMemoryAndTheControlTape) {
  printer.FFirstSessionDay = 15, printer.FFirstSessionMonth = 3, printer.FFirstSessionYear = 24;
  printer.FLastSessionDay = 16, printer.FLastSessionMonth = 3, printer.FLastSessionYear = 24;
  printer.ReportType = true;
  device.Answer(0x66, Hex("6600") + QByteArray(16, 0x01));
  ASSERT_EQ(printer.FiscalReportForDatesRange(), 0);
  EXPECT_EQ(Last(0x66).mid(5), Hex("01 0f0318 100318"));

  device.Answer(0x61, Hex("6100"));
  ASSERT_EQ(printer.InitFM(), 0);
  EXPECT_EQ(Last(0x61), Hex("61"));

  printer.GetPrinterModel().SetParamValue(CapFN, Variant(true));
  printer.SerialNumber = u"12345"_s;
  device.Answer(0xFE, Hex("fe00"));
  ASSERT_EQ(printer.SetSerialNumber(), 0);
  EXPECT_EQ(Last(0xFE), Hex("fef5") + QByteArray("0000000000012345"));
}

// Each case spoils the input of one operation, and the engine must refuse it with -9 before it
// even connects.
TEST_F(Reports, BadInputSendsNothing) {
  struct Case {
    std::function<void(TFiscalPrinter&)> set;
    int (TFiscalPrinter::*operation)();
    QString name;
  };
  const Case cases[] = {
      {[](TFiscalPrinter& p) { p.INN = u"abc"_s, p.RNM = u"1"_s; }, &TFiscalPrinter::Fiscalization, u"INN"_s},
      {[](TFiscalPrinter& p) { p.INN = u"1"_s, p.RNM = u"1234567890123"_s; }, &TFiscalPrinter::Fiscalization,
       u"RNM"_s},
      {[](TFiscalPrinter& p) { p.RegistrationNumber = 0; }, &TFiscalPrinter::ReadEKLZActivizationParams,
       u"RegistrationNumber"_s},
      {[](TFiscalPrinter& p) { p.LastSessionNumber = 10000; }, &TFiscalPrinter::GetShortReportInSessionRange,
       u"LastSessionNumber"_s},
      {[](TFiscalPrinter& p) { p.TextBlock = QString(256, u'a'); }, &TFiscalPrinter::MasterPayAddTextBlock,
       u"TextBlock."_s},
      {[](TFiscalPrinter& p) { p.FFirstSessionDay = 0; }, &TFiscalPrinter::GetShortReportInDatesRange,
       u"FirstSessionDate"_s},
      {[](TFiscalPrinter& p) {
         // 31 January is a real date and 31 February is not, so the refusal must name the last
         // date and not the first.
         p.FFirstSessionDay = 31, p.FFirstSessionMonth = 1, p.FLastSessionDay = 31, p.FLastSessionMonth = 2,
         p.FLastSessionYear = 24;
       },
       &TFiscalPrinter::GetShortReportInDatesRange, u"LastSessionDate"_s},
      {[](TFiscalPrinter& p) { p.LineNumber = 300; }, &TFiscalPrinter::ReadReportBufferLine, u"LineNumber"_s},
      {[](TFiscalPrinter& p) { p.AttributeValue = u""_s; }, &TFiscalPrinter::PrintAttribute,
       u"AttributeValue"_s},
      {[](TFiscalPrinter& p) { p.AttributeValue = QString(201, u'a'); }, &TFiscalPrinter::PrintAttribute,
       u"AttributeValue"_s},
      {[](TFiscalPrinter& p) { p.StringQuantity = 256; }, &TFiscalPrinter::FeedDocument, u"StringQuantity"_s},
      {[](TFiscalPrinter& p) { p.FeedAfterCut = true, p.FeedLineCount = 256; }, &TFiscalPrinter::CutCheck,
       u"FeedLineCount"_s},
  };
  for (const Case& test : cases) {
    // A new engine for each case, so that a bad value from an earlier one cannot cause the
    // refusal. The device comes first because the engine's factory refers to it and it must
    // outlive the engine.
    MemoryDevice quiet;
    TFiscalPrinter engine;
    engine.SetDriverFactory(
        [&](int32_t, TConnectionParams*) { return std::make_unique<MemoryDriver>(quiet); });
    test.set(engine);
    EXPECT_EQ((engine.*test.operation)(), -9) << test.name;
    // The name "TextBlock." carries its full stop because a message about TextBlockNumber would
    // also contain the bare word.
    EXPECT_TRUE(engine.ResultCodeDescription.contains(test.name)) << engine.ResultCodeDescription;
    EXPECT_TRUE(quiet.received.empty()) << test.name;
  }
}

using TextPrinting = Reports;

TEST_F(TextPrinting, WrappedTextGoesInLinesOfThePrintWidthAndTheCallersTextStays) {
  printer.WrapStrings = true;
  printer.FPrintStringWidth = 32;
  printer.FDefaultFont = 1;
  device.Answer(0x2F, Hex("2f00 1e"));
  const QString text = QString(100, u'w');
  printer.StringForPrinting = text;
  ASSERT_EQ(printer.PrintString(), 0);
  std::vector<int> lengths;
  for (const QByteArray& sent : device.received) {
    // The text starts at byte 7, after the code, the password, one more byte and the font at byte
    // 6. Zero bytes are dropped because they pad the line.
    if (CommandCode(sent) == 0x2F) lengths.push_back(static_cast<int>(sent.mid(7).replace('\0', "").size()));
  }
  EXPECT_THAT(lengths, ::testing::ElementsAre(32, 32, 32, 4));
  EXPECT_EQ(static_cast<uint8_t>(Last(0x2F)[6]), 1) << "the default font";
  EXPECT_EQ(printer.StringForPrinting, text);
}

// With no usable width the engine falls back to 40, so 50 characters give lines of 40 and 10.
TEST_F(TextPrinting, AWrapWidthOfNothingPrintsLinesOfForty) {
  printer.WrapStrings = true;
  printer.FPrintStringWidth = -1;  // a print width narrower than one character
  device.Answer(0x2F, Hex("2f00 1e"));
  printer.StringForPrinting = QString(50, u'w');
  ASSERT_EQ(printer.PrintString(), 0);
  EXPECT_EQ(device.Count(0x2F), 2);
}

// Three lines of 10 are due. The first succeeds, the second gets 0x50 on all five tries and the
// third is never sent, which makes 1 + 5 frames.
TEST_F(TextPrinting, ABusyDeviceIsTriedFiveTimesAndTheFirstFailingLineEndsTheText) {
  printer.WrapStrings = true;
  printer.FPrintStringWidth = 10;
  device.AnswerInTurn(0x2F, {Hex("2f00 1e"), Hex("2f50")});
  printer.StringForPrinting = QString(30, u'w');
  EXPECT_EQ(printer.PrintString(), 0x50);
  EXPECT_EQ(device.Count(0x2F), 1 + 5);
}

TEST_F(TextPrinting, WideTextsAreCutByModel) {
  device.Answer(0x12, Hex("1200 1e"));
  printer.StringForPrinting = QString(25, u'w');
  ASSERT_EQ(printer.PrintWideString(), 0);
  EXPECT_EQ(Last(0x12).size(), 6 + 25) << "unpadded beyond 20";
  printer.StringForPrinting = u"w"_s;
  ASSERT_EQ(printer.PrintWideString(), 0);
  EXPECT_EQ(Last(0x12).size(), 6 + 20);
}

TEST_F(TextPrinting, TheBufferFiltersMakeLinesReadable) {
  // The byte 09 is a literal of its own because in \x0912345 the digits would be read as part of
  // the escape.
  EXPECT_EQ(TFiscalPrinter::FilterStringText(QByteArray("\x09") + "12345"), u"Штрихкод: 12345");
  EXPECT_EQ(TFiscalPrinter::FilterStringText(QByteArray("A\x0D\x0E\x0F\x0C\x10  \x01", 9)), u"AФП-=");
  EXPECT_EQ(TFiscalPrinter::FilterStringChar(QByteArray("a\x0A")), u"a#0A");
  // The first six characters and the trailing spaces go, and FE becomes an equals sign.
  EXPECT_EQ(TFiscalPrinter::TrimReportString(QByteArray("123456TOTAL\xFE 5   ")), u"TOTAL= 5");
  EXPECT_EQ(TFiscalPrinter::FilterReportString(Hex("0aff"), 1), u"0A FF");
  EXPECT_EQ(TFiscalPrinter::FilterString(QByteArray("x\x01"), 0), QString::fromLatin1("x\x01"));
}

TEST_F(TextPrinting, BufferLinesComeBackThroughTheChosenFilter) {
  // This answer has no operator byte: 09 is already the first byte of the line, and format 1 turns
  // it into the bar code label.
  device.Answer(0xC9, Hex("c900 09") + QByteArray("12345"));
  printer.PrintBufferFormat = 1;
  ASSERT_EQ(printer.ReadPrintBufferLine(), 0);
  EXPECT_EQ(printer.StringForPrinting, u"Штрихкод: 12345");
  device.Answer(0xDB, Hex("db00 1e") + QByteArray("123456TOTAL   "));
  printer.PrintBufferFormat = 2;
  ASSERT_EQ(printer.ReadReportBufferLine(), 0);
  EXPECT_EQ(printer.OperatorNumber, 30);
  EXPECT_EQ(printer.StringForPrinting, u"TOTAL");
}

TEST_F(TextPrinting, TheCutFollowsTheFirmwareAndFeedsWhenAsked) {
  device.Answer(0x25, Hex("2500 1e"));
  device.Answer(0x29, Hex("2900 1e"));
  printer.CutType = true;
  printer.FeedAfterCut = true;
  printer.FeedLineCount = 3;
  ASSERT_EQ(printer.CutCheck(), 0);
  EXPECT_EQ(Last(0x25).mid(5), Hex("01"));
  EXPECT_EQ(Last(0x29).mid(5), Hex("02 03"));
}

TEST_F(TextPrinting, AGraphicLineIsMirroredAndFittedToTheModelsWidth) {
  device.Answer(0xFC, MetricsAnswer(1, 13));
  device.Answer(0xF7, Hex("f700") + QByteArray(28, '\0'));
  device.Answer(0xC5, Hex("c500 1e"));
  // Connecting first lets the 0xF7 answer fill the model; that answer carries a line width too, so
  // the 4 set below has to come after it.
  ASSERT_EQ(printer.GetShortECRStatus(), 0);
  printer.GetPrinterModel().SetParamValue(MaxLineWidth, Variant(4));
  printer.LineNumber = 7;
  printer.LineData = Hex("0180");
  printer.SwapBytesMode = 0;
  ASSERT_EQ(printer.PrintLine(), 0);
  // Mode 0 reverses the bits in a byte, 01 to 80 and 80 to 01, and two zero bytes fill the width
  // of 4. The line number 7 goes in front, low byte first.
  EXPECT_EQ(Last(0xC5).mid(5), Hex("0700 8001 0000")) << "mirrored, padded to 4 on protocol 1.13";
  printer.SwapBytesMode = 1;
  printer.LineData = Hex("0102030405");
  ASSERT_EQ(printer.PrintLine(), 0);
  EXPECT_EQ(Last(0xC5).mid(7), Hex("01020304"));
}

TEST_F(TextPrinting, TheTitleIsThirtyBytesAndTheNumberTwo) {
  device.Answer(0x18, Hex("1800 1e0100"));
  printer.DocumentName = u"Накладная"_s;
  printer.DocumentNumber = 0x10203;
  ASSERT_EQ(printer.PrintDocumentTitle(), 0);
  // The name has 9 letters of one byte each, so 21 zeros fill it to 30. Of the number 0x010203 the
  // two low bytes go out, 03 first.
  EXPECT_EQ(Last(0x18).mid(5), ToAnsi(u"Накладная") + QByteArray(21, '\0') + Hex("0302"));
}

TEST_F(TextPrinting, TheHeaderIsRowsFourToSixOfTableFourAndTheCallersCoordinatesStay) {
  device.Answer(0x2E, Hex("2e00") + QByteArray("HEADER").leftJustified(40, '\0') + Hex("01 28"));
  device.AnswerInTurn(0x1F, {Hex("1f00") + QByteArray("First"), Hex("1f00") + QByteArray("Second"),
                             Hex("1f00") + QByteArray("Third")});
  device.Answer(0x17, Hex("1700 1e"));
  printer.WrapStrings = false;
  // These differ from table 4, rows 4 to 6 and field 1, so a coordinate left behind by the header
  // would show.
  printer.TableNumber = 9, printer.RowNumber = 8, printer.FieldNumber = 7;
  printer.StringForPrinting = u"kept"_s;
  ASSERT_EQ(printer.PrintHeader(), 0) << printer.ResultCodeDescription;
  std::vector<QByteArray> rows, lines;
  for (const QByteArray& sent : device.received) {
    if (CommandCode(sent) == 0x1F) rows.push_back(sent.mid(5));
    if (CommandCode(sent) == 0x17) lines.push_back(sent.mid(6).replace('\0', ""));
  }
  EXPECT_THAT(rows, ::testing::ElementsAre(Hex("04 0400 01"), Hex("04 0500 01"), Hex("04 0600 01")));
  EXPECT_THAT(lines, ::testing::ElementsAre("First", "Second", "Third"));
  EXPECT_EQ(printer.TableNumber, 9);
  EXPECT_EQ(printer.RowNumber, 8);
  EXPECT_EQ(printer.FieldNumber, 7);
  EXPECT_EQ(printer.StringForPrinting, u"kept");

  // A row that cannot be read prints nothing at all.
  device.received.clear();
  // The first row is read well and still not printed, since the refusal of the second comes before
  // printing starts.
  device.AnswerInTurn(0x1F, {Hex("1f00") + QByteArray("First"), Hex("1f02")});
  EXPECT_EQ(printer.PrintHeader(), 2);
  EXPECT_EQ(device.Count(0x17), 0);
  EXPECT_EQ(printer.RowNumber, 8);
}

TEST_F(Reports, AnOutOfRangeTextBlockNumberIsNamedWithItsValue) {
  printer.TextBlockNumber = 300;
  EXPECT_EQ(printer.MasterPayAddTextBlock(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства TextBlockNumber (300).");
}

}  // namespace
}  // namespace tillon::driver
