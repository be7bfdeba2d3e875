// Barcodes printed through the graphics memory of the register stand, read back from the picture of
// its tape by a barcode reader.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "driver/engine/fiscal_printer.h"
#include "platform/core/clock.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

class GraphicsOnStand : public ::testing::Test {
 protected:
  GraphicsOnStand() : stand_({.tape_path = TestPath() + u"/tape.txt"_s}) {
    printer.SetModelsFolder(TestPath());
    printer.ConnectionParams().Timeout = 2000;
    printer.ConnectionType = 6;
    printer.ConnectionParams().UseIPAddress = true;
    printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
    printer.ConnectionParams().TCPPort = stand_.ServeTcp();
  }

  // What the reader finds in the tape's picture, one "TYPE:data" line a code.
  static QStringList Read(const QString& file = TestPath() + u"/tape.png"_s) {
    QProcess reader;
    reader.start(u"zbarimg"_s, {u"--quiet"_s, file});
    if (!reader.waitForFinished(30000)) return {};
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  }

  std::vector<QByteArray> Rows() {
    return stand_.With(
        [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.PictureRows(); });
  }

  stand::RegisterStand stand_;
  TFiscalPrinter printer;
};

TEST_F(GraphicsOnStand, Code128OfEachSetIsReadFromTheTapeByEveryPrint) {
  if (QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty()) GTEST_SKIP() << "no barcode reader";
  ManualClock clock(DateTime::Make(2024, 3, 15, 10), ManualClock::Sleepers::kAllMoveTime);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.GetPrinterModel().SetParamValue(MaxLineCount512, Variant(int32_t{1200}));
  struct Case {
    int32_t type;
    const char* data;
  };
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
         p.FirstLineNumber = 10, p.LastLineNumber = 10, p.VertScale = 50, p.HorizScale = 1;
         return p.DrawScale();
       }},
      {"512 format, scaled",
       [](TFiscalPrinter& p, const QByteArray& line) {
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
      const QByteArray line = printer.RenderBarcode(320).leftJustified(40, '\0');
      const size_t before = Rows().size();
      ASSERT_EQ(print.print(printer, line), 0) << printer.ResultCodeDescription;
      // The rows this print added, on their own, hold the code and nothing else.
      const std::vector<QByteArray> rows = Rows();
      const QString added = TestPath() + u"/added.png"_s;
      ASSERT_TRUE(
          stand::TapePicture({rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end()}).save(added));
      EXPECT_EQ(Read(added), QStringList{u"CODE-128:"_s + QString::fromLatin1(c.data)});
    }
  }
  // The stand's picture of the tape beside the text tape holds them all.
  EXPECT_EQ(Read().size(), 3) << Read().join(u' ');
}

}  // namespace
}  // namespace tillon::driver
