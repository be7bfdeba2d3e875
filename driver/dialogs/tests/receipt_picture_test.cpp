// A receipt as the customer gets it: the sale of the main example rung up by the engine on the
// register stand, its tape's text and the QR code printed under it drawn into one picture,
// "receipt.png" among the screenshots.
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include "driver/engine/fiscal_printer.h"
#include "platform/core/clock.h"
#include "platform/testing/testing.h"
#include "platform/ui/application.h"
#include "platform/ui/testing/window.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

// The text lines over the dot rows, one dot a pixel, on white paper with a margin.
QImage DrawTape(const QStringList& lines, const std::vector<QByteArray>& rows) {
  const QImage codes = stand::TapePicture(rows);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(14);
  const QFontMetrics metrics(font);
  constexpr int kMargin = 16;
  int width = codes.width();
  // The paper is as wide as the code picture or the longest line with a margin on both sides,
  // whichever is more, so no text is cut off.
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line) + 2 * kMargin);
  const int text_height = static_cast<int>(lines.size()) * metrics.lineSpacing();
  // One margin above the text and none below the dot rows, so any white under the code has to come
  // from the rows themselves.
  QImage tape(width, kMargin + text_height + codes.height(), QImage::Format_RGB32);
  tape.fill(Qt::white);
  QPainter painter(&tape);
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // drawText() takes the baseline, not the top of the line, so the ascent is added; without it
    // the first line would rise into the top margin.
    painter.drawText(kMargin, kMargin + static_cast<int>(i) * metrics.lineSpacing() + metrics.ascent(),
                     lines[i]);
  }
  painter.drawImage((width - codes.width()) / 2, kMargin + text_height, codes);
  return tape;
}

TEST(ReceiptPicture, ASaleOnTheStandIsDrawnWithTheCodeOfItsFiscalData) {
  ASSERT_FALSE(QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty()) << "zbarimg is in packages.txt";
  ASSERT_TRUE(ui::ReachDisplay());
  const QString tape_file = TestPath() + u"/tape.txt"_s;
  stand::RegisterStand stand({.tape_path = tape_file});
  // The t= field of the code below spells out this same moment by hand, so the two have to be
  // changed together.
  ManualClock clock(DateTime::Make(2026, 12, 28, 10, 15), ManualClock::Sleepers::kAllMoveTime);
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionType = 6;
  printer.ConnectionParams().Timeout = 2000;
  printer.ConnectionParams().UseIPAddress = true;
  printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
  // The stand must be serving before Connect(), and the port is whatever it returns.
  printer.ConnectionParams().TCPPort = stand.ServeTcp();
  printer.Set_Password(1);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;

  struct Line {
    const char16_t* name;
    double quantity;
    double price;
  };
  for (const Line& line : {Line{u"Хлеб «Бородинский»", 1.5, 84.90}, Line{u"Молоко 3,2% 1 л", 2, 64.50}}) {
    printer.Quantity = line.quantity;
    printer.Price = line.price;
    printer.Department = 1;
    printer.StringForPrinting = QString::fromUtf16(line.name);
    ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
  }
  // Summ1 serves both the discount here and the payment below, so it is set anew before each call.
  printer.Summ1 = Currency::FromKopecks(1000);
  printer.StringForPrinting = u"Скидка по карте покупателя"_s;
  ASSERT_EQ(printer.Discount(), 0) << printer.ResultCodeDescription;
  printer.Summ1 = Currency::FromKopecks(30000);
  // Cleared so that the discount's text is not still set when the receipt is closed.
  printer.StringForPrinting = QString();
  ASSERT_EQ(printer.CloseCheck(), 0) << printer.ResultCodeDescription;
  // In kopecks, 1.5 x 84.90 is 12735 and 2 x 64.50 is 12900; less the discount of 1000 the total
  // is 24635, which leaves 5365 of the 30000 paid.
  EXPECT_EQ(printer.Change, Currency::FromKopecks(30000 - 12735 - 12900 + 1000));

  QFile text(tape_file);
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(text.readAll()).split(u'\n', Qt::SkipEmptyParts);
  // The printed value of the tape's last line that starts with `name`.
  const auto printed = [&](QStringView name) {
    // Searched from the end, so the latest match wins. A line such as "ИТОГ   =246.35" gives
    // "246.35".
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
      if (lines[i].startsWith(name)) return lines[i].mid(name.size()).trimmed().remove(u'=');
    }
    // A name not found leaves its field of the code empty instead of failing here.
    return QString();
  };
  ASSERT_EQ(printer.FNGetSerial(), 0) << printer.ResultCodeDescription;

  // The code of the receipt's fiscal data, which the buyer scans to check the receipt.
  const std::vector<QByteArray> before =
      stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.PictureRows(); });
  // One arg() call with all four values fills the markers in a single pass, so a value is not
  // itself searched for markers.
  printer.BarCode = u"t=20261228T1015&s=%1&fn=%2&i=%3&fp=%4&n=1"_s.arg(printed(u"ИТОГ"), printer.SerialNumber,
                                                                       printed(u"ФД"), printed(u"ФП"));
  printer.BarcodeType = 3, printer.BarcodeAlignment = 0;
  printer.FirstLineNumber = 1, printer.LineNumber = 200;
  ASSERT_EQ(printer.PrintBarcodeGraph(), 0) << printer.ResultCodeDescription;
  const std::vector<QByteArray> rows =
      stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.PictureRows(); });

  // The rows counted before the print are skipped, so only those added by PrintBarcodeGraph() are
  // drawn.
  const QImage tape =
      DrawTape(lines, {rows.begin() + static_cast<std::ptrdiff_t>(before.size()), rows.end()});
  const QString picture = TestPath() + u"/receipt.png"_s;
  ASSERT_TRUE(tape.save(picture));
  QProcess reader;
  reader.start(u"zbarimg"_s, {u"--quiet"_s, picture});
  ASSERT_TRUE(reader.waitForFinished(30000));
  // The scan is compared with BarCode itself, so a wrongly read total would match on both sides;
  // this pins it to 127.35 + 129.00 - 10.00.
  EXPECT_THAT(printer.BarCode.toStdString(), testing::HasSubstr("&s=246.35&"));
  // zbarimg puts the kind of code before its text and ends with a line break, which trimmed()
  // removes.
  EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), u"QR-Code:"_s + printer.BarCode);

  QLabel shown;
  shown.setPixmap(QPixmap::fromImage(tape));
  shown.resize(tape.size());
  ui::Screenshot(shown, u"receipt");
}

}  // namespace
}  // namespace tillon::driver
