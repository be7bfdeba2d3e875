// The wait windows of the card modules on a real screen with a window manager, each opened by the
// built module for a close of the day, and Authora's for a payment too: a pop-up with no title bar
// in the middle of the screen, its text in the module's font, and kept there while its text
// changes.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "payments/interface/payment_module.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/scanner/x_display.h"

namespace tillon {
namespace {

struct Module {
  QString name;
  QByteArray settings_file, settings;
  std::function<int32_t(SharedLibrary&)> operation;
};

// Where the window stands on the screen, as the server holds it, from the start until the end of
// this, looked at every 10 ms from a thread of its own while the module blocks the window's. A window
// that grows is resized and moved by two requests, which the window manager carries out one after
// the other: only a place that stood for a tenth of a second, or where the window was last seen,
// is one that the cashier sees.
class PlaceWatch {
 public:
  explicit PlaceWatch(uint64_t window)
      : thread_([this, window, display = qEnvironmentVariable("DISPLAY")](std::stop_token stop) {
          while (!stop.stop_requested()) {
            if (const QRect place = TestWindow::FrameGeometry(display, window); !place.isEmpty()) {
              const std::lock_guard lock(mutex_);
              const auto now = std::chrono::steady_clock::now();
              if (place != current_) {
                if (!current_.isEmpty() && now - since_ >= kStanding) Keep(current_);
                current_ = place;
                since_ = now;
              }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}

  // Stops looking. Says where the window last stood in each size that it had and not in the middle of
  // `screen`.
  QStringList Faults(const QRect& screen) {
    thread_.request_stop();
    thread_.join();
    if (!current_.isEmpty()) Keep(current_);
    QStringList faults;
    for (const auto& [size, place] : last_of_size_) {
      const QPoint off = place.center() - screen.center();
      if (std::abs(off.x()) > 1 || std::abs(off.y()) > 1)
        faults << QString::asprintf("at %d,%d %dx%d later", place.x(), place.y(), place.width(),
                                    place.height());
    }
    return faults;
  }

 private:
  static constexpr std::chrono::milliseconds kStanding{100};

  void Keep(const QRect& place) { last_of_size_[{place.width(), place.height()}] = place; }

  std::mutex mutex_;
  QRect current_;
  std::chrono::steady_clock::time_point since_;
  std::map<std::pair<int, int>, QRect> last_of_size_;
  std::jthread thread_;
};

template <class Record>
std::function<int32_t(SharedLibrary&)> CloseDay() {
  return [](SharedLibrary& library) {
    Record record{};
    return library.Require<int32_t(Record*)>("CloseDay")(&record);
  };
}

// A card payment of 1 rouble.
std::function<int32_t(SharedLibrary&)> Payment() {
  return [](SharedLibrary& library) {
    TPayStructure2 record{};
    record.Amount = 100;
    record.CardNumber = "4276000011112222";
    return library.Require<int32_t(TPayStructure2*)>("Pay")(&record);
  };
}

// Failures go to the standard error output, and their count is the answer.
TILLON_TEST_CHILD(CardModuleWaitWindows) {
  if (!ui::HasDisplay()) return 100;
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  ReplaceFile(till + u"/AuthLibIso.so"_s, ReadFile(BuildPath(u"lib/AuthLibIso.so"_s)));
  ReplaceFile(till + u"/city.cfg"_s, "polls=0\n");
  const Module modules[] = {
      // A pin pad out of reach: the window shows while the module tries it.
      {u"Agrolet"_s, "AgroletProperty.ini", "CC_IPAddress=127.0.0.1\r\nCC_IPPort=1\r\nCC_Timeout=1\r\n",
       CloseDay<TPayStructure0>()},
      {u"Authora"_s, "CityNetProperty.ini", "PathConf=city.cfg\r\nTimeoutOperation=300\r\n", Payment()},
      {u"Authora"_s, "CityNetProperty.ini", "PathConf=city.cfg\r\nTimeoutOperation=300\r\n",
       CloseDay<TPayStructure2>()},
      {u"Procomo"_s, "InpasProperty.ini", "CardEntryMode=3\r\n", CloseDay<TPayStructure0>()},
      // No connector here: the window shows before the module finds none.
      {u"Dualpay"_s, "InpasDualConnectorProperty.ini", "", CloseDay<TPayStructure12>()},
  };
  int failures = 0;
  for (const Module& module : modules) {
    const QString path = till + u"/" + module.name + u".so";
    if (!module.settings.isEmpty())
      ReplaceFile(ModuleDataPath(till, QString::fromLatin1(module.settings_file)), module.settings);
    SharedLibrary library(module.name);
    if (library.Require<TInitFn>("Init")(path.toUtf8().constData(), nullptr) != 1) {
      std::fprintf(stderr, "%s: Init failed\n", qPrintable(module.name));
      ++failures;
      continue;
    }
    ui::DialogDriver user;
    bool shown = false;
    std::unique_ptr<PlaceWatch> watch;
    QRect screen;
    user.ExpectWaitWindow([&](ui::Window& wait) {
      shown = true;
      QWidget& window = wait.Widget();
      screen = window.screen()->geometry();
      QStringList faults;
      if (const QString place = ScreenPlaceFaults(window.winId(), window.screen()->geometry(), false);
          !place.isEmpty())
        faults << place;
      const QFont font = window.findChild<QLabel*>(u"text"_s)->font();
      if (font.family() != u"Times New Roman" || font.pointSize() != 14)
        faults << u"the text in "_s + font.family() + u" " + QString::number(font.pointSize());
      if (!faults.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(module.name), qPrintable(faults.join(u"; ")));
        ++failures;
      }
      if (const QString folder = qEnvironmentVariable("TILLON_SCREENSHOTS"); !folder.isEmpty())
        window.screen()->grabWindow(0).save(folder + u"/" + module.name.toLower() + u"_wait_screen.png");
      watch = std::make_unique<PlaceWatch>(window.winId());
    });
    module.operation(library);
    if (watch) {
      if (const QStringList faults = watch->Faults(screen); !faults.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(module.name), qPrintable(faults.join(u"; ")));
        ++failures;
      }
    }
    if (!shown) {
      std::fprintf(stderr, "%s: no wait window\n", qPrintable(module.name));
      ++failures;
    }
    library.Require<TDoneFn>("Done")();
  }
  return failures;
}

TEST(CardModuleWaitWindows, AreCentredPopUpsWithoutATitleBarInTheirFont) {
  XDisplay display({}, {}, {1024, 768});
  display.StartWindowManager();
  const auto [exit_code, errors] = display.RunChild("CardModuleWaitWindows");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

}  // namespace
}  // namespace tillon
