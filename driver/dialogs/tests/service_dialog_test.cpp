// The service dialog from the property page, against the register stand: a picture and the SD-card
// files arrive byte for byte; a file of a wrong size, or whose block the register refuses, is not
// reported as written.
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <tuple>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/bitmaps/tests/bitmap_files.h"
#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;
using testing_bitmaps::Bitmap;

class ServiceDialog : public testing::Test {
 protected:
  ServiceDialog() {
    stand_.ServePty(7);
    driver_.Set(fk::ComNumber, 7);
    driver_.Set(fk::Password, 30);
  }

  // The frame opens the service dialog, whose page `page` runs `work`.
  void OnServicePage(int page, ui::DialogDriver::Step work) {
    user_.Expect([](ui::Window& frame) {
      frame.Press(u"Сервис...");
      frame.Press(u"Отмена");
    });
    user_.Expect([page, work](ui::Window& service) {
      EXPECT_EQ(service.Title(), u"Сервис");
      service.Find<QListWidget>(u"lbPages").setCurrentRow(page);
      work(service);
      service.Press(u"Закрыть");
    });
  }

  stand::RegisterStand stand_;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

bool Dot(int x, int y) { return (x * 7 + y * 3) % 5 < 2; }

TEST_F(ServiceDialog, APictureArrivesByteForByteAndPrintsDotForDot) {
  QImage picture(100, 3, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int x = 0; x < 100; ++x) {
    for (int y = 0; y < 3; ++y) {
      if (Dot(x, y)) picture.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  const QString file = TestPath(u"logo.bmp"_s);
  ASSERT_TRUE(picture.save(file, "BMP"));
  OnServicePage(1, [](ui::Window& service) {
    service.Press(u"Открыть файл");
    service.Press(u"Записать в ФР");
    service.Press(u"Пробная печать");
  });
  user_.ExpectChooser(file);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  const auto [lines, rows] = stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
    std::vector<QByteArray> memory;
    for (int line = 0; line < 4; ++line) memory.push_back(device.GraphicsLine(line));
    return std::pair{memory, device.PictureRows()};
  });
  // Each line of 100 dots is 13 bytes, the leftmost dot the lowest bit, and the register pads it to
  // its 40; the dots right of the picture are blank.
  for (int y = 0; y < 3; ++y) {
    QByteArray expected(40, '\0');
    for (int x = 0; x < 100; ++x) {
      if (Dot(x, y))
        expected[x / 8] = static_cast<char>(static_cast<uint8_t>(expected[x / 8]) | (1 << (x % 8)));
    }
    EXPECT_EQ(lines[static_cast<size_t>(y)].toHex().toStdString(), expected.toHex().toStdString()) << y;
  }
  EXPECT_TRUE(lines[3].isEmpty()) << "three lines, no more";
  // Lines are loaded as 0 to n - 1 and the test print asks for 1 to n, as the register numbers them:
  // it shows lines 1 and 2 of the picture, then the line 3 that was never loaded.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], lines[1]);
  EXPECT_EQ(rows[1], lines[2]);
  EXPECT_EQ(rows[2], QByteArray(40, '\0'));
}

// A grey picture is shown as it will be printed: each dot black or white, with no dithering.
TEST_F(ServiceDialog, TheOpenedPictureShowsTheDotsThatAreLoaded) {
  QImage picture(64, 4, QImage::Format_RGB32);
  for (int x = 0; x < 64; ++x) {
    for (int y = 0; y < 4; ++y) picture.setPixel(x, y, qRgb(x * 4, x * 4, x * 4));
  }
  const QString file = TestPath(u"grey.bmp"_s);
  ASSERT_TRUE(picture.save(file, "BMP"));
  QImage shown;
  OnServicePage(1, [&shown](ui::Window& service) {
    service.Press(u"Открыть файл");
    service.Press(u"Записать в ФР");
    shown = service.Find<QLabel>(u"imgPicture").pixmap().toImage();
  });
  user_.ExpectChooser(file);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  ASSERT_EQ(shown.size(), QSize(64, 4));
  int dots = 0;
  for (int y = 0; y < 4; ++y) {
    const QByteArray line = stand_.With(
        [y](stand::FiscalRegister& device, stand::RegisterWire&) { return device.GraphicsLine(y); });
    ASSERT_EQ(line.size(), 40);
    for (int x = 0; x < 64; ++x) {
      const bool dot = (static_cast<uint8_t>(line[x / 8]) >> (x % 8)) & 1;
      dots += dot;
      ASSERT_EQ(qGray(shown.pixel(x, y)) < 128, dot) << x << "," << y;
    }
  }
  EXPECT_EQ(dots, 4 * 32) << "the dark half";
}

// Shades from a palette of dark and light ones, none near the middle grey where a dot is decided.
QList<QRgb> Shades(int count) {
  QList<QRgb> shades;
  for (int k = 0; k < count; ++k) {
    const int grey = k % 3 == 0 ? 25 + k : 230 - k;
    shades.append(qRgb(std::min(255, grey + 20), grey, std::max(0, grey - 20)));
  }
  return shades;
}

// Unlike its mirror in either direction, so that lines read in the wrong order or from the wrong
// side show.
uint32_t Pattern(int x, int y) { return uint32_t(x * 7 + y * 3 + (x * y) % 5 + (y < 10 && x < 20 ? 1 : 0)); }

Bitmap Patterned(int header, int bits, int width, int height, bool top_down = false) {
  Bitmap bitmap{.header = header, .bits = bits, .width = width, .height = height, .top_down = top_down};
  const QList<QRgb> shades = Shades(16);
  if (bits <= 8) {
    bitmap.palette = Shades(1 << std::min(bits, 4));
    const int count = int(bitmap.palette.size());
    bitmap.pixel = [count](int x, int y) { return Pattern(x, y) % count; };
  } else {
    bitmap.pixel = [shades](int x, int y) { return uint32_t(shades[Pattern(x, y) % 16]); };
  }
  return bitmap;
}

// Of a Windows bitmap of any kind and size the page shows the dots that the register gets: the first
// 320 of the first 200 lines as the picture stands, whichever order the file keeps its lines in.
TEST_F(ServiceDialog, ThePageShowsAndLoadsTheFirstDotsOfABitmapOfAnyKindAndSize) {
  Bitmap inverted = Patterned(40, 1, 400, 300, true);
  inverted.palette = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
  Bitmap masked = Patterned(124, 32, 321, 201, true);
  masked.bit_fields = true;
  masked.masks[0] = 0x0000FF00;
  masked.masks[1] = 0x00FF0000;
  masked.masks[2] = 0xFF000000;
  Bitmap five_six_five = Patterned(40, 16, 100, 3);
  five_six_five.bit_fields = true;
  five_six_five.masks[0] = 0xF800;
  five_six_five.masks[1] = 0x07E0;
  five_six_five.masks[2] = 0x001F;
  Bitmap five_five_five = Patterned(40, 16, 250, 260);
  five_five_five.masks[0] = 0x7C00;
  five_five_five.masks[1] = 0x03E0;
  five_five_five.masks[2] = 0x001F;
  Bitmap byte_runs = Patterned(40, 8, 500, 300);
  byte_runs.runs = 1;
  byte_runs.pixel = [](int x, int y) { return uint32_t((x / 9 + y / 4) % 16); };
  Bitmap nibble_runs = Patterned(40, 4, 333, 250);
  nibble_runs.runs = 2;
  const struct {
    const char* what;
    Bitmap bitmap;
  } kinds[] = {
      {"8 bits, compressed by runs", byte_runs},
      {"4 bits, compressed by runs", nibble_runs},
      {"1 bit, 8000 by 8000, 8 MB", Patterned(40, 1, 8000, 8000)},
      {"1 bit, white first, top-down", inverted},
      {"1 bit, a width of no whole bytes", Patterned(40, 1, 101, 5)},
      {"4 bits, an odd width", Patterned(40, 4, 333, 250)},
      {"8 bits, fewer lines than the register's", Patterned(40, 8, 1000, 150)},
      {"8 bits, the oldest header", Patterned(12, 8, 50, 40)},
      {"16 bits, 5-6-5 masks", five_six_five},
      {"16 bits, 5-5-5", five_five_five},
      {"24 bits, 2000 by 1500, 9 MB", Patterned(40, 24, 2000, 1500)},
      {"32 bits, masks of their own, top-down", masked},
  };
  std::vector<QString> files;
  for (const auto& kind : kinds) {
    files.push_back(TestPath(u"kind%1.bmp"_s.arg(files.size())));
    ReplaceFile(files.back(), kind.bitmap.File());
  }
  struct Loaded {
    QImage shown;
    std::vector<QByteArray> lines;
  };
  std::vector<Loaded> loaded;
  OnServicePage(1, [&](ui::Window& service) {
    for (size_t kind = 0; kind < files.size(); ++kind) {
      service.Press(u"Открыть файл");
      service.Press(u"Записать в ФР");
      Loaded now{service.Find<QLabel>(u"imgPicture").pixmap().toImage(), {}};
      now.lines = stand_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
        std::vector<QByteArray> lines;
        for (int line = 0; line < now.shown.height(); ++line) lines.push_back(device.GraphicsLine(line));
        return lines;
      });
      loaded.push_back(now);
    }
  });
  for (const QString& file : files) user_.ExpectChooser(file);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  ASSERT_EQ(loaded.size(), files.size());
  for (size_t kind = 0; kind < files.size(); ++kind) {
    const Bitmap& bitmap = kinds[kind].bitmap;
    const QImage& shown = loaded[kind].shown;
    ASSERT_EQ(shown.size(), QSize(std::min(bitmap.width, 320), std::min(bitmap.height, 200)))
        << kinds[kind].what;
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
      const QByteArray& line = loaded[kind].lines[size_t(y)];
      ASSERT_EQ(line.size(), 40) << kinds[kind].what << ", line " << y;
      for (int x = 0; x < 320; ++x) {
        const bool dot = (uint8_t(line[x / 8]) >> (x % 8)) & 1;
        const bool black = x < shown.width() && qGray(bitmap.Colour(x, y)) < 128;
        const bool shown_black = x < shown.width() && qGray(shown.pixel(x, y)) < 128;
        if (dot != black || shown_black != black) {
          if (++wrong <= 3) ADD_FAILURE() << kinds[kind].what << ": dot " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << kinds[kind].what;
  }
}

// A picture far larger than the register's shows its first dots, not its middle: a black circle of
// 3000 dots shows its white corner, which the register gets; a bitmap of 100 000 by 100 000 dots
// (30 GB, a sparse file of zeros) opens in a moment and loads its corner black.
TEST_F(ServiceDialog, AHugeBitmapShowsAndLoadsItsCornerAndNotItsMiddle) {
  Bitmap circle{.bits = 1, .width = 3000, .height = 3000};
  circle.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  circle.pixel = [](int x, int y) {
    return uint32_t((x - 1500) * (x - 1500) + (y - 1500) * (y - 1500) > 1500 * 1500);
  };
  const QString round = TestPath(u"circle.bmp"_s), huge = TestPath(u"huge.bmp"_s);
  ReplaceFile(round, circle.File());
  const Bitmap zeros{.bits = 24, .width = 100000, .height = 100000, .pixel = [](int, int) { return 0u; }};
  ReplaceFile(huge, zeros.Headers());
  TruncateFile(huge, zeros.Headers().size() + zeros.Stride() * zeros.height);
  std::vector<QImage> shown;
  std::vector<QByteArray> lines;
  OnServicePage(1, [&](ui::Window& service) {
    for (int picture = 0; picture < 2; ++picture) {
      service.Press(u"Открыть файл");
      service.Press(u"Записать в ФР");
      if (picture == 0) service.Screenshot(u"driver_service_picture");
      shown.push_back(service.Find<QLabel>(u"imgPicture").pixmap().toImage());
      lines.push_back(stand_.With(
          [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.GraphicsLine(199); }));
    }
  });
  user_.ExpectChooser(round);
  user_.ExpectChooser(huge);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  ASSERT_EQ(shown.size(), 2u);
  for (const QImage& picture : shown) ASSERT_EQ(picture.size(), QSize(320, 200));
  EXPECT_EQ(qGray(shown[0].pixel(319, 199)), 255);
  EXPECT_EQ(lines[0], QByteArray(40, '\0'));
  EXPECT_EQ(qGray(shown[1].pixel(319, 199)), 0);
  EXPECT_EQ(lines[1], QByteArray(40, '\xff'));
}

// A bitmap whose lines the file does not hold, and a file that is no picture, are refused, and the
// picture opened before stays.
TEST_F(ServiceDialog, ABitmapCutShortIsRefusedAndThePictureBeforeItStays) {
  const QString whole = TestPath(u"whole.bmp"_s), cut = TestPath(u"cut.bmp"_s),
                text = TestPath(u"text.bmp"_s);
  const QByteArray file = Patterned(40, 24, 400, 300).File();
  ReplaceFile(whole, file);
  ReplaceFile(cut, file.left(file.size() / 2));
  ReplaceFile(text, QByteArray("not a picture"));
  QSize shown;
  OnServicePage(1, [&](ui::Window& service) {
    service.Press(u"Открыть файл");
    service.Press(u"Открыть файл");
    service.Press(u"Открыть файл");
    shown = service.Find<QLabel>(u"imgPicture").pixmap().size();
  });
  user_.ExpectChooser(whole);
  user_.ExpectChooser(cut);
  user_.ExpectMessage(u"Не удалось открыть изображение " + cut);
  user_.ExpectChooser(text);
  user_.ExpectMessage(u"Не удалось открыть изображение " + text);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(shown, QSize(320, 200));
}

// A font of three symbols 12 dots wide and 2 lines high, whose dots hold the bytes that texts lose.
QByteArray FontFile() {
  QByteArray file = QByteArray("SPF\x01\x03") + QByteArray::fromHex("0c000200");
  file += QByteArray::fromHex("41 00983f01") + QByteArray::fromHex("98 ffff0000") +
          QByteArray::fromHex("00 a5a55a5a");
  return file;
}

TEST_F(ServiceDialog, AFontArrivesSymbolBySymbolAndItsTestPrintShowsEveryCode) {
  const QString font = TestPath(u"user.spf"_s), broken = TestPath(u"broken.spf"_s);
  ReplaceFile(font, FontFile());
  ReplaceFile(broken, QByteArray("SPX\x01\x03\x0c\x00\x02\x00"));
  // Through the Russian code page a text ends at its first zero character, which the first line holds.
  driver_.Set(fk::CodePage, 0u);
  OnServicePage(2, [](ui::Window& service) {
    service.Press(u"Загрузить шрифт из файла...");
    service.Press(u"Загрузить шрифт из файла...");
    service.Press(u"Пробная печать");
    service.Screenshot(u"driver_service_font");
  });
  user_.ExpectChooser(broken);
  user_.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Драйвер ККТ");
    EXPECT_THAT(box.Message().toStdString(), testing::MatchesRegex("\\(-?[0-9]+\\) Invalid SPF file format"));
    box.Press(u"OK");
  });
  user_.ExpectChooser(font);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  const auto [symbols, lines, tape] = stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
    return std::tuple{device.UserFont(), device.FontLines(), device.Tape()};
  });
  ASSERT_EQ(symbols.size(), 3u);
  for (const auto& [code, dots] : {std::pair{0x41, "00983f01"}, {0x98, "ffff0000"}, {0x00, "a5a55a5a"}}) {
    ASSERT_TRUE(symbols.contains(code)) << code;
    EXPECT_EQ(symbols.at(code).dots.toHex(), dots) << code;
    EXPECT_EQ(symbols.at(code).width, 12);
  }
  // Sixteen lines in font 9, each headed by the code of its first character, then fed out.
  ASSERT_EQ(lines.size(), 16u);
  for (int k = 0; k < 16; ++k) {
    QByteArray expected =
        QByteArray("0x") + QByteArray::number(16 * k, 16).toUpper().rightJustified(2, '0') + ' ';
    for (int c = 16 * k; c < 16 * k + 16; ++c) expected += static_cast<char>(c);
    EXPECT_EQ(lines[static_cast<size_t>(k)].font, 9);
    EXPECT_TRUE(lines[static_cast<size_t>(k)].text.startsWith(expected))
        << k << ": " << lines[static_cast<size_t>(k)].text.toHex().toStdString();
  }
  ASSERT_GE(tape.size(), 15u);
  EXPECT_TRUE(std::all_of(tape.end() - 15, tape.end(), [](const QString& line) { return line.isEmpty(); }));
}

// Every byte value, the ones that no text of the code page keeps among them.
QByteArray FileOf(qsizetype size, int seed) {
  QByteArray data(size, '\0');
  for (qsizetype i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed + i / 256) & 0xFF);
  return data;
}

TEST_F(ServiceDialog, AnSdCardFileArrivesByteForByteAndAWrongSizeSendsNothing) {
  const QString loader = TestPath(u"loader.bin"_s), firmware = TestPath(u"firmware.bin"_s),
                small = TestPath(u"small.bin"_s);
  ReplaceFile(loader, FileOf(28672, 1));
  ReplaceFile(firmware, FileOf(491520, 2));
  ReplaceFile(small, FileOf(28672, 3));
  OnServicePage(3, [](ui::Window& service) {
    service.Press(u"Загрузить файл прошивки на SD-карту...");
    EXPECT_FALSE(service.Find<QWidget>(u"lblDone").isVisible());
    EXPECT_EQ(service.Text(u"lblProgress"), u"Загрузка: 0%");
    service.Press(u"Загрузить файл загрузчика на SD-карту...");
    EXPECT_TRUE(service.Find<QWidget>(u"lblDone").isVisible());
    EXPECT_EQ(service.Text(u"lblProgress"), u"Загрузка: 100%");
    EXPECT_FALSE(service.Find<QWidget>(u"Прервать").isEnabled());
    service.Screenshot(u"driver_service_sd_card");
    service.Press(u"Загрузить файл прошивки на SD-карту...");
    EXPECT_TRUE(service.Find<QWidget>(u"lblDone").isVisible());
  });
  user_.ExpectChooser(small);
  user_.ExpectMessage(u"Invalid file size");
  user_.ExpectChooser(loader);
  user_.ExpectChooser(firmware);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  const auto [runs, loaded, flashed] = stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
    return std::tuple{device.RunCount(0xFF4E), device.SdCardFile(0), device.SdCardFile(1)};
  });
  EXPECT_EQ(runs, 224 + 3840);
  EXPECT_TRUE(loaded == ReadFile(loader));
  EXPECT_TRUE(flashed == ReadFile(firmware));
}

// Escape and the title bar's close button in the middle of an SD-card write stop it as "Прервать"
// does, and leave the dialog shown: it never goes on writing behind a closed window.
TEST_F(ServiceDialog, ClosingTheDialogDuringAnSdCardWriteStopsItAndTheDialogStays) {
  const QString firmware = TestPath(u"firmware.bin"_s);
  ReplaceFile(firmware, FileOf(491520, 2));
  const std::vector<std::pair<const char*, std::function<void(QWidget&)>>> ways = {
      {"Escape", [](QWidget& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
      {"the close button", [](QWidget& window) { window.close(); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    const int before = stand_.With(
        [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(0xFF4E); });
    QPointer<QWidget> dialog;
    bool closed = false, shown_after = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&, close = close] {
      const auto* label = dialog ? dialog->findChild<QLabel*>(u"lblProgress"_s) : nullptr;
      if (closed || !label || label->text() != u"Загрузка: 5%") return;
      closed = true;
      close(*dialog);
      shown_after = dialog->isVisible();
    });
    watch.start(0);
    OnServicePage(3, [&](ui::Window& service) {
      dialog = &service.Widget();
      service.Press(u"Загрузить файл прошивки на SD-карту...");  // stopped: the box comes next
      EXPECT_TRUE(service.Widget().isVisible());
      EXPECT_FALSE(service.Find<QWidget>(u"lblDone").isVisible());
    });
    user_.ExpectChooser(firmware);
    user_.ExpectMessage(u"Операция отменена");
    ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(shown_after);
    const int written = stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
      return device.RunCount(0xFF4E);
    }) - before;
    EXPECT_LT(written, 3840 / 10);
  }
}

// While a picture is written, which lets the window take clicks between its lines, no button of
// any page starts another operation: a picture opened meanwhile, or a file sent to the SD card,
// would change what the loop sends. Every line that arrives is the first picture's, and the
// buttons are usable again after it.
TEST_F(ServiceDialog, NothingElseStartsWhileAPictureIsWritten) {
  QImage picture(320, 200, QImage::Format_RGB32);
  picture.fill(Qt::black);
  const QString file = TestPath(u"black.bmp"_s);
  ASSERT_TRUE(picture.save(file, "BMP"));
  QPointer<QWidget> dialog;
  std::vector<QString> usable;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!dialog || !usable.empty()) return;
    int most = 0;
    for (const auto* bar : dialog->findChildren<QProgressBar*>()) most = std::max(most, bar->value());
    if (most < 10) return;
    usable.emplace_back(u"-"_s);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (!button->isEnabled()) continue;
      usable.push_back(button->text());
      if (button->text() != u"Закрыть") button->click();
    }
  });
  watch.start(0);
  OnServicePage(1, [&](ui::Window& service) {
    dialog = &service.Widget();
    service.Press(u"Открыть файл");
    service.Press(u"Записать в ФР");
    EXPECT_TRUE(service.Find<QPushButton>(u"Открыть файл").isEnabled());
    EXPECT_TRUE(service.Find<QPushButton>(u"Пробная печать").isEnabled());
  });
  user_.ExpectChooser(file);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_THAT(usable, testing::ElementsAre(u"-"_s, u"Закрыть"_s)) << "the buttons usable during the write";
  for (int line = 0; line < 200; ++line) {
    const QByteArray loaded = stand_.With(
        [line](stand::FiscalRegister& device, stand::RegisterWire&) { return device.GraphicsLine(line); });
    ASSERT_EQ(loaded, QByteArray(40, '\xff')) << line;
  }
}

// A block the register refuses would leave a hole in the file: the writing stops there and says so.
TEST_F(ServiceDialog, TheFirstRefusedSdCardBlockEndsTheWriting) {
  const QString loader = TestPath(u"loader.bin"_s);
  ReplaceFile(loader, FileOf(28672, 1));
  stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.FailNext(0xFF4E, 0x33, 10); });
  OnServicePage(3, [](ui::Window& service) {
    service.Press(u"Загрузить файл загрузчика на SD-карту...");
    EXPECT_FALSE(service.Find<QWidget>(u"lblDone").isVisible());
    EXPECT_EQ(service.Text(u"lblProgress"), u"Загрузка: 4%");
  });
  user_.ExpectChooser(loader);
  user_.ExpectMessage(u"(51) ");
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  const auto [runs, loaded] = stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
    return std::pair{device.RunCount(0xFF4E), device.SdCardFile(0)};
  });
  EXPECT_EQ(runs, 11);
  EXPECT_EQ(loaded, ReadFile(loader).left(10 * 128));
}

TEST_F(ServiceDialog, TheStateOfTheRegisterIsShownAfterSettingItsClock) {
  OnServicePage(0, [](ui::Window& service) {
    const auto& pages = service.Find<QListWidget>(u"lbPages");
    ASSERT_EQ(pages.count(), 4);
    for (int row = 0; row < pages.count(); ++row) {
      EXPECT_EQ(pages.visualItemRect(pages.item(row)).height(), 21) << pages.item(row)->text().toStdString();
    }
    service.Type(u"Пароль:", u"30");
    EXPECT_THAT(service.Text(u"lblDateTime").toStdString(),
                testing::MatchesRegex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}  [0-9]{1,2}:[0-9]{2}:[0-9]{2}"))
        << "shown at once";
    service.Press(u"03. Установить текущие дату и время");
    EXPECT_TRUE(service.Text(u"edtResult").endsWith(u" ")) << service.Text(u"edtResult").toStdString();
    EXPECT_TRUE(service.Text(u"memState").startsWith(u"Состояние ККТ:\nРежим:\n  "))
        << service.Text(u"memState").toStdString();
    service.Screenshot(u"driver_service_initialize");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(driver_.Get(fk::ParamsPageIndex), 0);
}

// A password that is not a whole number stops each operation of the page before any command, and
// the result line keeps no result of an earlier one.
TEST_F(ServiceDialog, APasswordThatIsNoWholeNumberSendsNothing) {
  const QStringList buttons = {u"Обновить состояние"_s, u"01. Технологическое обнуление"_s,
                               u"02. Установить макс. скорость"_s, u"03. Установить текущие дату и время"_s};
  OnServicePage(0, [&](ui::Window& service) {
    service.Press(u"Обновить состояние");
    service.Press(u"03. Установить текущие дату и время");
    ASSERT_TRUE(service.Text(u"edtResult").startsWith(u"Результат: 0, ")) << "a result to be left behind";
    const auto commands = [this] {
      return stand_.With(
          [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCounts(); });
    };
    const std::map<uint16_t, int> before = commands();
    for (const QString& text : {u"abc"_s, u""_s}) {
      service.Type(u"Пароль:", text);
      for (const QString& button : buttons) {
        service.Press(button);  // refused: the box comes next
        EXPECT_EQ(service.Text(u"edtResult"), u"") << button.toStdString();
      }
    }
    EXPECT_EQ(commands(), before);
  });
  for (int times = 0; times < 2 * buttons.size(); ++times)
    user_.ExpectMessage(u"Неверное значение поля 'Пароль'.\r\n\"********\" не является целым числом.");
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
}

// The technological reset, and the register's state read after it; refused with a shift open, the
// state is read all the same.
TEST_F(ServiceDialog, TheTechnologicalResetShowsTheStateAfterIt) {
  OnServicePage(0, [this](ui::Window& service) {
    stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.SetMode(2); });
    service.Press(u"01. Технологическое обнуление");
    EXPECT_TRUE(service.Text(u"edtResult").startsWith(u"Результат: 115, "))
        << service.Text(u"edtResult").toStdString();
    EXPECT_TRUE(service.Text(u"memState").startsWith(u"Состояние ККТ:\nРежим:\n  "));
    EXPECT_THAT(service.Text(u"memState").toStdString(), testing::HasSubstr("Открытая смена"));
    stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.SetMode(4); });
    service.Press(u"01. Технологическое обнуление");
    EXPECT_TRUE(service.Text(u"edtResult").startsWith(u"Результат: 0, "))
        << service.Text(u"edtResult").toStdString();
    EXPECT_TRUE(service.Text(u"memState").startsWith(u"Состояние ККТ:\nРежим:\n  4, "))
        << service.Text(u"memState").toStdString();
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(0x16); }),
      2);
}

// The register's highest speed is set and saved with the time-out that the register reported, while
// the driver's own time-out comes back as it was (and the property page saves that one when the
// service dialog closes).
TEST_F(ServiceDialog, TheMaximumSpeedIsSavedWithTheRegistersTimeOut) {
  driver_.Set(fk::BaudRate, 1);
  driver_.Set(fk::Timeout, 5000);  // the register keeps 4950 ms, the nearest it can
  driver_.Set(fk::PortNumber, 0);
  ASSERT_EQ(driver_.Call(fk::SetExchangeParam), 0);
  driver_.Call(fk::Disconnect);
  driver_.Set(fk::Timeout, 2000);
  OnServicePage(0, [](ui::Window& service) {
    service.Press(u"02. Установить макс. скорость");
    EXPECT_EQ(service.Text(u"lblSpeed"), u"Уст. 115200");
    EXPECT_TRUE(service.Text(u"edtResult").startsWith(u"Результат: 0, "))
        << service.Text(u"edtResult").toStdString();
    TillHost next;
    next.New("Addin.Fiskora", "d");
    EXPECT_EQ(next.Get("d", "BaudRate"), 6);
    EXPECT_EQ(next.Get("d", "Timeout"), 4950) << "the register's";
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(driver_.Get(fk::BaudRate), 6);
  EXPECT_EQ(driver_.Get(fk::Timeout), 2000);
  EXPECT_EQ(
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(0x14); }),
      2);
}

}  // namespace
}  // namespace tillon::driver
