// Barcodes printed through the graphics memory of the register stand, read back from the picture of
// its tape by a barcode reader.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "driver/engine/tests/stand_fixture.h"

namespace tillon::driver {
namespace {

// The tape file lies in the test's own folder, where Read's default argument looks for tape.png.
// Rows gives the tape's picture as packed rows, so a test can note their count before a print and
// cut out what came after.
class GraphicsOnStand : public EngineOnStandTest<> {
 protected:
  GraphicsOnStand() : EngineOnStandTest({.tape_path = TestPath() + u"/tape.txt"_s}) {}

  // What the reader finds in the tape's picture, one "TYPE:data" line a code.
  static QStringList Read(const QString& file = TestPath() + u"/tape.png"_s) {
    // A reader that does not start, runs past 30 seconds or finds nothing gives the same empty
    // list. The tests therefore look for the program first, so that a missing tool is not taken
    // for an unreadable code.
    QProcess reader;
    reader.start(u"zbarimg"_s, {u"--quiet"_s, file});
    if (!reader.waitForFinished(30000)) return {};
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  }

  std::vector<QByteArray> Rows() {
    return With([](stand::FiscalRegister& device) { return device.PictureRows(); });
  }
};

TEST_F(GraphicsOnStand, Code128OfEachSetIsReadFromTheTapeByEveryPrint) {
  ASSERT_FALSE(QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty()) << "zbarimg is in packages.txt";
  clock_.emplace(DateTime::Make(2024, 3, 15, 10), ManualClock::Sleepers::kAllMoveTime);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.GetPrinterModel().SetParamValue(MaxLineCount512, Variant(int32_t{1200}));
  struct Case {
    int32_t type;
    const char* data;
  };
  // Each text suits its set: type 0 refuses lower-case letters, type 1 takes both cases, and type
  // 2 packs digits in pairs, so it gets an even count of them.
  const Case codes[] = {{0, "TILL-42"}, {1, "Till 42b"}, {2, "12345678"}};
  struct Print {
    const char* what;
    std::function<int(TFiscalPrinter&, const QByteArray&)> print;
  };
  const Print prints[] = {
      {"graphics memory, line by line",
       [](TFiscalPrinter& p, const QByteArray&) {
         p.FirstLineNumber = 1, p.LineNumber = 50, p.PrintBarcodeText = 0;
         return p.PrintBarcodeGraph();
       }},
      {"extended print of one line stretched",
       [](TFiscalPrinter& p, const QByteArray& line) {
         // Fifty equal lines, 300 to 349, give the bars their height without any scaling. Their
         // numbers do not fit in one byte, so they need the Ex load and print.
         for (int32_t at = 300; at < 350; ++at) {
           p.LineNumber = at, p.LineData = line;
           if (const int rc = p.LoadLineDataEx(); rc != 0) return rc;
         }
         p.FirstLineNumber = 300, p.LastLineNumber = 349;
         return p.DrawEx();
       }},
      {"scaled print",
       [](TFiscalPrinter& p, const QByteArray& line) {
         p.LineNumber = 10, p.LineData = line;
         if (const int rc = p.LoadLineDataEx(); rc != 0) return rc;
         // One stored line is enough here: VertScale 50 repeats it down the paper, and HorizScale
         // 1 keeps the bar widths as rendered.
         p.FirstLineNumber = 10, p.LastLineNumber = 10, p.VertScale = 50, p.HorizScale = 1;
         return p.DrawScale();
       }},
      {"512 format, scaled",
       [](TFiscalPrinter& p, const QByteArray& line) {
         // LineNumber is a count of lines in this load, not a position; the position is
         // FirstLineNumber. LineLength is in bytes, and 40 of them are 320 dots.
         p.GraphBufferType = 1, p.LineLength = 40, p.FirstLineNumber = 1, p.LineNumber = 1, p.LineData = line;
         if (const int rc = p.LoadGraphics512(); rc != 0) return rc;
         p.FirstLineNumber = 1, p.LastLineNumber = 1, p.VertScale = 50, p.HorizScale = 1;
         return p.PrintGraphics512();
       }},
  };
  for (const Print& print : prints) {
    for (const Case& c : codes) {
      SCOPED_TRACE(std::string(print.what) + ": " + c.data);
      printer.BarCode = QString::fromLatin1(c.data);
      printer.BarcodeType = c.type, printer.BarWidth = 2, printer.BarcodeAlignment = 0;
      // 320 dots are 40 bytes. A shorter line is filled with zero bytes, which print white, so
      // what follows the bars stays blank.
      const QByteArray line = printer.RenderBarcode(320).leftJustified(40, '\0');
      const size_t before = Rows().size();
      ASSERT_EQ(print.print(printer, line), 0) << printer.ResultCodeDescription;
      // The rows this print added, on their own, hold the code and nothing else.
      const std::vector<QByteArray> rows = Rows();
      // The same file is written in each pass. A save that failed quietly would leave the previous
      // code to be read, so a failure must stop the test.
      const QString added = TestPath() + u"/added.png"_s;
      ASSERT_TRUE(
          stand::TapePicture({rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end()}).save(added));
      EXPECT_EQ(Read(added), QStringList{u"CODE-128:"_s + QString::fromLatin1(c.data)});
    }
  }
  // The stand's picture of the tape beside the text tape holds them all.
  EXPECT_EQ(Read().size(), 3) << Read().join(u' ');
}

// What the reader finds in the rows that `print` added to the tape's picture.
class BarcodesOnStand : public GraphicsOnStand {
 protected:
  QStringList ReadAdded(const std::function<int()>& print) {
    const size_t before = Rows().size();
    const int rc = print();
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and the function left by hand. The empty list then fails the caller's comparison too.
    EXPECT_EQ(rc, 0) << printer.ResultCodeDescription;
    if (rc != 0) return {};
    const std::vector<QByteArray> rows = Rows();
    const QString added = TestPath() + u"/added.png"_s;
    EXPECT_TRUE(
        stand::TapePicture({rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end()}).save(added));
    return Read(added);
  }
  // Sets the three capabilities that the cases vary and the sizes beside them, so that a case does
  // not inherit them from the previous one. Widths are in bytes: 40 is 320 dots, 54 is 432.
  void SetCaps(bool graphics512, bool draw_scale, bool barcode2d) {
    TPrinterModel& model = printer.GetPrinterModel();
    model.SetParamValue(CapGraphics512, Variant(graphics512));
    model.SetParamValue(CapDrawScale, Variant(draw_scale));
    model.SetParamValue(Cap2DBarcode, Variant(barcode2d));
    model.SetParamValue(CapFN, Variant(false));
    model.SetParamValue(FirstDrawLine, Variant(int32_t{1}));
    model.SetParamValue(MaxLineWidth, Variant(int32_t{40}));
    model.SetParamValue(MaxLineWidth512, Variant(int32_t{54}));
    model.SetParamValue(MaxLineCount512, Variant(int32_t{1200}));
  }
};

TEST_F(BarcodesOnStand, AQRCodeDrawnByTheDriverIsReadFromTheTapeByEachPrint) {
  ASSERT_FALSE(QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty()) << "zbarimg is in packages.txt";
  clock_.emplace(DateTime::Make(2024, 3, 15, 10), ManualClock::Sleepers::kAllMoveTime);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  const QString text = u"t=20261228T0907&s=150.50&fn=9999078900012345&i=7&fp=3000000000&n=3"_s;
  struct Case {
    const char* print;
    bool graphics512, draw_scale;
    int32_t alignment;
  };
  // Each row leaves a different way of printing open and also tries another alignment: 0 is
  // centre, 1 left and 2 right.
  const Case cases[] = {
      {"512 format, scaled", true, false, 0},
      {"scaled print", false, true, 1},
      {"extended print, each row loaded", false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.print);
    SetCaps(c.graphics512, c.draw_scale, false);
    printer.BarCode = text;
    printer.BarcodeType = 3, printer.BarcodeAlignment = c.alignment;
    // LineNumber is the wanted size in dots going in and the first line used coming out, so it
    // must be set again in each pass.
    printer.FirstLineNumber = 1, printer.LineNumber = 200;
    EXPECT_EQ(ReadAdded([&] { return printer.PrintBarcodeGraph(); }), QStringList{u"QR-Code:"_s + text});
    EXPECT_EQ(printer.LineNumber, 1) << "the first line used";
  }
  // A register without a 2D barcode command gets the driver's drawing.
  SetCaps(false, true, false);
  printer.BarcodeFirstLine = 0, printer.LineNumber = 150, printer.BarcodeAlignment = 0;
  EXPECT_EQ(ReadAdded([&] { return printer.LoadAndPrint2DBarcode(); }), QStringList{u"QR-Code:"_s + text});

  // The stand's control line saves the whole tape, every code on it.
  const QString whole = TestPath() + u"/whole.png"_s;
  ASSERT_EQ(stand_.Control(u"picture "_s + whole), u"ok"_s);
  // A PNG may load in another pixel format than the one it was saved from, and images of different
  // formats do not compare equal, hence the conversion.
  EXPECT_EQ(QImage(whole).convertToFormat(QImage::Format_Grayscale8), stand::TapePicture(Rows()));
  const QStringList read = Read(whole);
  EXPECT_FALSE(read.isEmpty());
  for (const QString& code : read) EXPECT_EQ(code, u"QR-Code:"_s + text);
  EXPECT_TRUE(stand_.Control(u"picture "_s + TestPath() + u"/no/such/folder.png"_s).startsWith(u"error: "));
}

TEST_F(BarcodesOnStand, TheRegistersOwnBarcodesAreReadFromTheTape) {
  ASSERT_FALSE(QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty()) << "zbarimg is in packages.txt";
  clock_.emplace(DateTime::Make(2024, 3, 15, 10), ManualClock::Sleepers::kAllMoveTime);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  SetCaps(false, false, true);

  // The 2D barcode command, over data blocks of 64 bytes: the text is longer than one.
  printer.BarCode = u"t=20261228T0907&s=150.50&fn=9999078900012345&i=7&fp=3000000000&n=3"_s;
  // The 66 characters go as one block of 64 and one of 2.
  printer.BarcodeType = 3, printer.BarcodeAlignment = 0;
  printer.BarcodeParameter1 = 0, printer.BarcodeParameter2 = 0, printer.BarcodeParameter3 = 5;
  printer.BarcodeParameter4 = 0, printer.BarcodeParameter5 = 2;
  EXPECT_EQ(ReadAdded([&] { return printer.LoadAndPrint2DBarcode(); }),
            QStringList{u"QR-Code:"_s + printer.BarCode});

  // EAN-13 of the first twelve digits: the register adds the check digit.
  printer.BarCode = u"4600000000017"_s;  // a wrong check digit: the register makes its own
  // The digits 460000000001 weigh 4 + 6 × 3 + 1 × 3 = 25, and 5 brings that to 30, so the code
  // ends in 5 and not in the 7 given.
  EXPECT_EQ(ReadAdded([&] { return printer.PrintBarCode(); }), QStringList{u"EAN-13:4600000000015"_s});

  printer.BarCode = u"TILL-42"_s;
  printer.LineNumber = 60, printer.BarWidth = 2, printer.HRIPosition = 0, printer.FontType = 1;
  printer.BarcodeType = 8;  // Code 128 in the register's numbering
  EXPECT_EQ(ReadAdded([&] { return printer.PrintBarcodeUsingPrinter(); }),
            QStringList{u"CODE-128:TILL-42"_s});
  printer.BarcodeType = 99;
  EXPECT_NE(printer.PrintBarcodeUsingPrinter(), 0) << "a type the register does not have";
}

}  // namespace
}  // namespace tillon::driver
