// Where the driver's windows stand on a real screen with a window manager: in the middle of the
// screen, frame and all, whatever window they are opened over.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "platform/core/clock.h"
#include "platform/io/process.h"
#include "platform/io/prompts.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/testing/service_manager_stand.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"
#include "stands/scanner/x_display.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;
using namespace std::chrono_literals;

// Where the window manager keeps the window of that caption, frame and all, once it stays there.
QRect PlaceOnScreen(const QString& caption) {
  return TestWindow::PlaceOnScreen(qEnvironmentVariable("DISPLAY"), caption);
}

// Whether the place is in the middle of the screen, to a pixel; if not, says so on the standard
// error output.
bool InTheMiddle(const QString& caption, const QRect& place, const QPoint& middle) {
  const QPoint off = place.center() - middle;
  if (!place.isEmpty() && std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1) return true;
  std::fprintf(stderr, "%s at %d,%d %dx%d, the middle of the screen %d,%d\n", qPrintable(caption), place.x(),
               place.y(), place.width(), place.height(), middle.x(), middle.y());
  return false;
}

// The settings dialog and the about box, opened through the driver over a window in a corner of
// the screen and then over none. Failures go to the standard error output, and their count is the
// answer.
TILLON_TEST_CHILD(PlacesOfTheDriversDialogs) {
  if (!ui::HasDisplay()) return 100;
  UseOwnDriverModule();
  const IFiskora49 driver = Fiskora_create();
  int failures = 0;
  QDialog page;
  page.setWindowTitle(u"Страница"_s);
  page.setGeometry(0, 0, 180, 120);
  page.show();
  PlaceOnScreen(u"Страница"_s);
  const QPoint middle = page.screen()->geometry().center();
  ui::DialogDriver user;
  const auto expect_in_the_middle = [&](const QString& caption) {
    user.Expect([&, caption](ui::Window& form) {
      if (!InTheMiddle(caption, PlaceOnScreen(caption), middle)) ++failures;
      form.Widget().close();
    });
  };
  for (const bool over_page : {true, false}) {
    if (over_page) {
      page.activateWindow();
      TestWindow::AwaitActive(qEnvironmentVariable("DISPLAY"), page.winId());
    } else {
      page.hide();
    }
    expect_in_the_middle(u"Дополнительные параметры"_s);
    if (driver.Call(fk::ShowAdditionalParams) != 0) ++failures;
    expect_in_the_middle(u"О программе"_s);
    if (driver.Call(fk::AboutBox) != 0) ++failures;
  }
  return failures;
}

TEST(DriverDialogPlaces, TheSettingsDialogAndTheAboutBoxStandInTheMiddleOfTheScreen) {
  XDisplay display({}, {}, {1280, 1024});
  display.StartWindowManager();
  const auto [exit_code, errors] = display.RunChild("PlacesOfTheDriversDialogs");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

// A window that the driver opens from another: the first window comes from `entry`, with the driver
// set up by `setup`, and each step of `path` opens the next from the one before, the last being the
// window looked at; its caption is the one given, or its own where none is.
struct OpenedWindow {
  QString caption;
  fk::Function<int32_t> entry;
  std::vector<ui::DialogDriver::Step> path;
  std::function<void(const IFiskora49&)> setup = {};
};

ui::DialogDriver::Step Press(QStringView button) {
  return [button = button.toString()](ui::Window& form) { form.Press(button); };
}

// The windows that the driver's property frame, settings dialog and table list open, the frame
// standing where the window manager puts it (in a corner, not in the middle), and the progress
// window that stands over a table being read: its register answers slowly, so that it stays.
TILLON_TEST_CHILD(PlacesOfTheDriversOtherWindows) {
  if (!ui::HasDisplay()) return 100;
  const QString folder = UseOwnDriverModule();
  stand::RegisterStand stand({.command_ms = 20});
  stand.ServePty(7);
  // The PPP service, installed and stopped, so that a device can be added to it.
  ServiceManagerStand manager;
  const QString program = folder + u"dialvex/dialvexsvc"_s;
  MakeFolders(folder + u"dialvex"_s);
  if (!QFile::exists(program) && !QFile::copy(u"/bin/sleep"_s, program)) return 101;
  manager.Add({.name = u"dialvex.service"_s, .exec_start = {program, u"600"_s}});

  const IFiskora49 driver = Fiskora_create();
  driver.Set(fk::ComNumber, 7);
  driver.Set(fk::Password, 30);
  const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
  const auto connected_by = [](int type) {
    return [type](const IFiskora49& d) { d.Set(fk::ConnectionType, type); };
  };
  const auto second_table = [](ui::Window& tables) {
    auto& list = tables.Find<QTreeWidget>(u"ListView");
    list.setCurrentItem(list.topLevelItem(1));
    tables.Press(u"Открыть...");
  };
  const std::vector<OpenedWindow> windows = {
      {u"Логические устройства"_s, fk::ShowProperties, {Press(u"btnDevices")}},
      {u"Поиск оборудования"_s, fk::ShowProperties, {Press(u"Поиск оборудования...")}, connected_by(0)},
      {u"Настройки поиска"_s,
       fk::ShowProperties,
       {Press(u"Поиск оборудования..."), Press(u"Настройка")},
       connected_by(0)},
      {u"Поиск оборудования (TCP)"_s, fk::ShowProperties, {Press(u"Поиск оборудования...")}, connected_by(6)},
      {u"Сервис"_s, fk::ShowProperties, {Press(u"Сервис...")}, connected_by(0)},
      {u"Установка параметров обмена"_s,
       fk::ShowProperties,
       {Press(u"Параметры обмена...")},
       connected_by(0)},
      {u"Добавить"_s,
       fk::ShowAdditionalParams,
       {Press(u"btnAddDevice")},
       [](const IFiskora49& d) { d.Set(fk::ParamsPageIndex, 22); }},
      // The table's editor, never opened before.
      {{}, fk::ShowTablesDlg, {second_table}},
  };
  int failures = 0;
  ui::DialogDriver user;
  for (const OpenedWindow& window : windows) {
    if (window.setup) window.setup(driver);
    for (const ui::DialogDriver::Step& step : window.path) {
      user.Expect([step](ui::Window& form) {
        step(form);
        form.Widget().close();
      });
    }
    user.Expect([&](ui::Window& form) {
      const QString caption = window.caption.isEmpty() ? form.Title() : window.caption;
      if (form.Title() != caption || !InTheMiddle(caption, PlaceOnScreen(caption), middle)) ++failures;
      form.Widget().close();
    });
    if (driver.Call(window.entry) != 0) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(window.caption),
                   qPrintable(driver.Get(fk::ResultCodeDescription)));
      ++failures;
    }
  }

  // The progress window, looked at once while the table is read.
  bool seen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (seen || !TestWindow::Find(qEnvironmentVariable("DISPLAY"), u"Прогресс операции"_s)) return;
    seen = true;
    if (!InTheMiddle(u"Прогресс операции"_s, PlaceOnScreen(u"Прогресс операции"_s), middle)) ++failures;
  });
  watch.start(0);
  user.Expect([&](ui::Window& tables) {
    second_table(tables);
    tables.Widget().close();
  });
  user.Expect([](ui::Window& editor) { editor.Widget().close(); });
  if (driver.Call(fk::ShowTablesDlg) != 0) ++failures;
  if (!seen) {
    std::fprintf(stderr, "no progress window was seen\n");
    ++failures;
  }
  return failures;
}

TEST(DriverDialogPlaces, TheWindowsOpenedFromThePropertyFrameAndTheTablesStandInTheMiddleOfTheScreen) {
  XDisplay display({}, {}, {1280, 1024});
  display.StartWindowManager();
  const auto [exit_code, errors] = display.RunChild("PlacesOfTheDriversOtherWindows");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

// The progress window on the screen, and its "Отмена".
struct TfmProgressView {
  QWidget* window = nullptr;
  QPushButton* cancel = nullptr;
};

// The screen as the server shows it, into TILLON_SCREENSHOTS when that names a folder.
void SaveScreen(const QString& name) {
  const QString folder = qEnvironmentVariable("TILLON_SCREENSHOTS");
  if (folder.isEmpty()) return;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const std::vector<uint32_t> pixels = TestWindow::ScreenPixels(qEnvironmentVariable("DISPLAY"), screen);
  QImage image(screen.width(), screen.height(), QImage::Format_RGB32);
  std::memcpy(image.bits(), pixels.data(), pixels.size() * 4);
  image.save(folder + u'/' + name + u".png"_s);
}

// The progress window of a table being read, over the tables dialog from which the table was
// opened, on both roads to that dialog: the driver's ShowTablesDlg alone, and the cashier's, from
// the property page's "Таблицы...". The register answers slowly, so that table 2 takes some 7 s to
// read. A click on the dialog behind it changes nothing there, and once the read has run for 1.5 s
// the window stands above every other window of the program, active, with its caption whole and its
// text and "Отмена" enabled; a click on "Отмена" reaches it and stops the read: the question comes,
// and no editor opens.
// Failures go to the standard error output, and their count is the answer.
TILLON_TEST_CHILD(ProgressOverTheTablesDialog) {
  if (!ui::HasDisplay()) return 100;
  UseOwnDriverModule();
  stand::RegisterStand stand({.command_ms = 100});
  stand.ServePty(7);
  const IFiskora49 driver = Fiskora_create();
  driver.Set(fk::ComNumber, 7);
  driver.Set(fk::Password, 30);
  const QString display = qEnvironmentVariable("DISPLAY");
  int failures = 0;
  // The caption's letters on the bar of a wide window of that caption, which shows it whole.
  int whole = 0;
  {
    QDialog wide;
    wide.setWindowTitle(u"Прогресс операции"_s);
    wide.resize(800, 100);
    wide.show();
    wide.activateWindow();
    TestWindow::AwaitActive(display, wide.winId());
    whole = TestWindow::CaptionPixels(display, u"Прогресс операции"_s);
  }
  const auto fail = [&](const QString& road, const char* what) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(road), what);
    ++failures;
  };
  struct Road {
    QString name;
    fk::Function<int32_t> entry;
    std::vector<ui::DialogDriver::Step> path;  // the windows before the tables dialog
  };
  const std::vector<Road> roads = {
      {u"ShowTablesDlg"_s, fk::ShowTablesDlg, {}},
      {u"the property page"_s, fk::ShowProperties, {[](ui::Window& page) {
         page.Press(u"Таблицы...");
         page.Widget().close();
       }}},
  };
  for (const Road& road : roads) {
    // The progress window of the table's read, not of the table list's before the dialog.
    const auto reading = []() -> TfmProgressView {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != u"TfmProgress" || !window->isVisible()) continue;
        auto* label = window->findChild<QLabel*>();
        if (label && label->text() == u"Чтение таблицы") return {window, window->findChild<QPushButton*>()};
      }
      return {};
    };
    const auto click_at = [&](const QPoint& at) {
      const ProcessResult click = RunProcess(u"xdotool"_s, {u"mousemove"_s, QString::number(at.x()),
                                                            QString::number(at.y()), u"click"_s, u"1"_s});
      if (click.exit_code != 0) fail(road.name, "xdotool did not click");
    };
    std::optional<std::chrono::steady_clock::time_point> appeared;
    bool list_clicked = false, clicked = false;
    uint64_t progress_id = 0;
    QTreeWidget* list = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      const TfmProgressView progress = reading();
      if (clicked || !progress.window) return;
      if (!appeared) appeared = std::chrono::steady_clock::now();
      const auto running = std::chrono::steady_clock::now() - *appeared;
      // The user clicks the first table in the dialog behind, which takes no input meanwhile.
      if (!list_clicked && running >= 700ms && list) {
        list_clicked = true;
        click_at(list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(0)).center()));
      }
      if (running < 1500ms) return;
      clicked = true;
      if (list && list->currentItem() != list->topLevelItem(1))
        fail(road.name, "the tables dialog took a click while the table was read");
      if (!progress.window->isEnabled() || !progress.cancel || !progress.cancel->isEnabled() ||
          !progress.window->findChild<QLabel*>()->isEnabled())
        fail(road.name, "the progress window is drawn disabled");
      const uint64_t id = progress.window->winId();
      progress_id = id;
      if (TestWindow::Active(display) != id) fail(road.name, "the progress window is not the active one");
      if (const int shown = TestWindow::CaptionPixels(display, u"Прогресс операции"_s);
          whole <= 0 || shown != whole) {
        std::fprintf(stderr, "%s: the progress window's caption shows %d bright pixels, %d whole\n",
                     qPrintable(road.name), shown, whole);
        ++failures;
      }
      const std::vector<uint64_t> stack = TestWindow::Stacking(display);
      const auto place = [&](uint64_t window) { return std::ranges::find(stack, window) - stack.begin(); };
      if (!TestWindow::Find(display, u"Таблицы"_s)) fail(road.name, "no tables dialog is on the screen");
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != progress.window && window->isVisible() && place(window->winId()) > place(id))
          fail(road.name, "another window stands over the progress window");
      }
      SaveScreen(road.path.empty() ? u"driver_progress_over_tables"_s : u"driver_progress_from_the_page"_s);
      if (progress.cancel) click_at(progress.cancel->mapToGlobal(progress.cancel->rect().center()));
    });
    watch.start(0);
    bool asked = false;
    ui::DialogDriver user;
    for (const ui::DialogDriver::Step& step : road.path) user.Expect(step);
    user.Expect([&](ui::Window& tables) {
      list = &tables.Find<QTreeWidget>(u"ListView");
      list->setCurrentItem(list->topLevelItem(1));
      tables.Press(u"Открыть...");  // stopped: the question comes next, and no editor opens
      list = nullptr;
      tables.Widget().close();
    });
    user.Expect([&](ui::Window& question) {
      asked = question.Message().contains(u"Прервать выполнение ?");
      PlaceOnScreen(question.Title());
      // The question is the progress window's: it stands over that window, which stays in front of
      // the tables dialog, rather than over the dialog that then hides the window behind it.
      const std::vector<uint64_t> stack = TestWindow::Stacking(display);
      const auto place = [&](uint64_t window) { return std::ranges::find(stack, window) - stack.begin(); };
      const uint64_t tables = TestWindow::Find(display, u"Таблицы"_s);
      const uint64_t asking = question.Widget().winId();
      if (!progress_id || place(progress_id) == std::ssize(stack) || place(progress_id) < place(tables) ||
          place(asking) < place(progress_id))
        fail(road.name, "the question does not stand over the progress window, in front of the tables");
      SaveScreen(road.path.empty() ? u"driver_progress_question"_s
                                   : u"driver_progress_question_from_the_page"_s);
      question.Press(u"Да");
    });
    if (driver.Call(road.entry) != 0) fail(road.name, "the entry failed");
    if (!appeared) fail(road.name, "no progress window was seen");
    if (!asked) fail(road.name, "the click on \"Отмена\" did not reach the progress window");
  }
  return failures;
}

TEST(DriverDialogPlaces, TheProgressWindowStandsOverTheTablesDialogAndItsCancelStopsTheRead) {
  XDisplay display({}, {}, {1280, 1024});
  display.StartWindowManager();
  const auto [exit_code, errors] = display.RunChild("ProgressOverTheTablesDialog");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

// The table editors on a real screen, the one-row editor looked at, and the grid keeping its cell
// when the register refuses the value written on leaving it by a click on the next row. Failures go to the
// standard error output, and their count is the answer.
TILLON_TEST_CHILD(TableEditorsOnScreen) {
  if (!ui::HasDisplay()) return 100;
  UseOwnDriverModule();
  stand::RegisterStand stand;
  stand.ServePty(7);
  const IFiskora49 driver = Fiskora_create();
  driver.Set(fk::ComNumber, 7);
  driver.Set(fk::Password, 30);
  int failures = 0;
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "%s\n", what);
    ++failures;
  };
  ui::DialogDriver user;
  user.Expect([](ui::Window& tables) {
    tables.Press(u"Открыть...");  // table 1, of one row
    auto& list = tables.Find<QTreeWidget>(u"ListView");
    list.setCurrentItem(list.topLevelItem(1));
    tables.Press(u"Открыть...");
    tables.Widget().close();
  });
  user.Expect([&](ui::Window& editor) {
    PlaceOnScreen(editor.Title());
    SaveScreen(u"driver_table_editor_one_row"_s);
    editor.Widget().close();
  });
  user.Expect([&](ui::Window& editor) {
    PlaceOnScreen(editor.Title());
    auto& grid = editor.Find<QTableView>(u"Grid");
    const QModelIndex first = grid.model()->index(0, 0);
    grid.setCurrentIndex(first);
    grid.edit(first);
    if (auto* typed = qobject_cast<QLineEdit*>(grid.indexWidget(first))) typed->setText(u"100000000"_s);
    const QPoint below = grid.viewport()->mapToGlobal(grid.visualRect(grid.model()->index(1, 0)).center());
    RunProcess(u"xdotool"_s,
               {u"mousemove"_s, QString::number(below.x()), QString::number(below.y()), u"click"_s, u"1"_s});
    if (!Eventually([&] {
          QApplication::processEvents();
          return !grid.indexWidget(first);
        }))
      fail("the click did not leave the cell");
    QApplication::processEvents();
    if (grid.currentIndex() != first) fail("the focus left the refused cell");
    SaveScreen(u"driver_table_editor_refused"_s);
    editor.Widget().close();
  });
  user.Expect([&](ui::Window& box) {
    PlaceOnScreen(box.Title());
    SaveScreen(u"driver_table_editor_refused_box"_s);
    box.Press(u"OK");
  });
  if (driver.Call(fk::ShowTablesDlg) != 0) ++failures;
  return failures;
}

TEST(DriverDialogPlaces, AGridCellLeftByAClickWithARefusedValueKeepsTheFocus) {
  XDisplay display({}, {}, {1280, 1024});
  display.StartWindowManager();
  const auto [exit_code, errors] = display.RunChild("TableEditorsOnScreen");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

}  // namespace
}  // namespace tillon::driver
