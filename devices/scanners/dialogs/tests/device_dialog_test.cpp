#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTreeWidget>
#include <thread>

#include "devices/scanners/core/dialogs.h"
#include "devices/scanners/core/key_texts.h"
#include "devices/scanners/core/port_search.h"
#include "devices/scanners/core/scaner.h"
#include "devices/scanners/shell/strobel_object.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/member_table.h"
#include "platform/core/error.h"
#include "platform/io/process.h"
#include "platform/io/prompts.h"
#include "platform/io/serial_port.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/registry.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/scanner/serial_scanner.h"
#include "stands/scanner/x_display.h"

namespace tillon::scanners {
namespace {

// The search opens COM1 to COM32: all but the stands' are unplugged, so that it leaves the
// machine's own ports alone.
void UnplugOtherPorts(std::initializer_list<int> keep) {
  MakeFolders(QFileInfo(SerialPortLinkPath(1)).path());
  for (int number = 1; number <= TPortList::kPorts; ++number) {
    if (std::find(keep.begin(), keep.end(), number) == keep.end())
      QFile::link(TestPath(u"unplugged"_s), SerialPortLinkPath(number));
  }
}

// The members of the driver's automation interface that the dialog uses, over a core, with the
// result of each call in ResultCode as the driver sets it.
class Driver : public Automated<Driver> {
 public:
  static const MemberTable<Driver>& Members() {
    using Row = Member<Driver>;
    static const MemberTable<Driver> table{
        Row::ReadOnly(1, u"ResultCode", u"ResultCode", &Driver::result_code_),
        Row::ReadOnly(2, u"ResultDescription", u"ResultDescription", &Driver::result_text_),
        Row::Property(
            3, u"CurrentDeviceIndex", u"CurrentDeviceIndex",
            [](Driver& self) { return self.core_.CurrentDeviceIndex(); },
            [](Driver& self, int index) { self.Guarded([&] { self.core_.SetCurrentDeviceIndex(index); }); }),
        Row::Property(
            4, u"CurrentDeviceNumber", u"CurrentDeviceNumber",
            [](Driver& self) { return self.core_.CurrentDeviceNumber(); },
            [](Driver& self, int number) {
              self.Guarded([&] { self.core_.SetCurrentDeviceNumber(number); });
            }),
        Row::Property(
            5, u"CurrentDeviceName", u"CurrentDeviceName",
            [](Driver& self) { return self.core_.CurrentDeviceName(); },
            [](Driver& self, const QString& name) {
              self.Guarded([&] { self.core_.SetCurrentDeviceName(name); });
            }),
        Row::ReadOnly(6, u"DeviceCount", u"DeviceCount",
                      [](Driver& self) { return self.core_.DeviceCount(); }),
        Row::Method(7, u"AddDevice", u"AddDevice",
                    [](Driver& self) { self.Guarded([&] { self.core_.AddDevice(); }); }),
        Row::Method(8, u"DeleteDevice", u"DeleteDevice",
                    [](Driver& self) {
                      if (self.deletes_fail) throw Error(u"нет связи с драйвером"_s);
                      self.Guarded([&] { self.core_.DeleteDevice(); });
                    }),
        Row::Property(
            9, u"DeviceEnabled", u"DeviceEnabled", [](Driver& self) { return self.core_.DeviceEnabled(); },
            [](Driver& self, bool on) { self.Guarded([&] { self.core_.SetDeviceEnabled(on); }); }),
        Row::Property(
            10, u"BaudRate", u"BaudRate", [](Driver& self) { return self.core_.BaudRate(); },
            [](Driver& self, int code) { self.Guarded([&] { self.core_.SetBaudRate(code); }); }),
        Row::Property(
            11, u"DataBits", u"DataBits", [](Driver& self) { return self.core_.DataBits(); },
            [](Driver& self, int code) { self.Guarded([&] { self.core_.SetDataBits(code); }); }),
        Row::Property(
            12, u"Parity", u"Parity", [](Driver& self) { return self.core_.Parity(); },
            [](Driver& self, int code) { self.Guarded([&] { self.core_.SetParity(code); }); }),
        Row::ReadOnly(13, u"StartFlagText", u"StartFlagText",
                      [](Driver& self) { return self.core_.StartFlagText(); }),
        Row::ReadOnly(14, u"StopFlagText", u"StopFlagText",
                      [](Driver& self) { return self.core_.StopFlagText(); }),
        Row::ReadOnly(15, u"TimeDelta", u"TimeDelta", [](Driver& self) { return self.core_.TimeDelta(); }),
        Row::ReadOnly(16, u"TimeDU", u"TimeDU", [](Driver& self) { return self.core_.TimeDU(); }),
    };
    return table;
  }

  TScaner& Core() { return core_; }
  bool deletes_fail = false;  // DeleteDevice raises rather than answering with a code

 private:
  void Guarded(const std::function<void()>& action) {
    result_code_ = 0;
    result_text_ = u"Ошибок нет"_s;
    try {
      action();
    } catch (const EDriverError& error) {
      result_code_ = error.ErrorCode();
      result_text_ = error.Message();
    }
  }

  TScaner core_;
  int result_code_ = 0;
  QString result_text_ = u"Ошибок нет"_s;
};

QStringList Items(ui::Window& form) {
  QStringList items;
  auto& list = form.Find<QListWidget>(u"lbDevices");
  for (int row = 0; row < list.count(); ++row) items << list.item(row)->text();
  return items;
}

TEST(ScannerDeviceDialog, AddsRenamesSelectsAndRefusesToDeleteTheLast) {
  const auto driver = std::make_shared<Driver>();
  ui::DialogDriver user;
  user.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Драйвер сканера");
    EXPECT_THAT(Items(form), testing::ElementsAre(u"№  1 Без названия"));
    form.Press(u"Удалить");  // the only device: the driver's refusal is shown, the list stays
    EXPECT_THAT(Items(form), testing::ElementsAre(u"№  1 Без названия"));
    form.Press(u"Добавить");
    form.Type(u"edtDeviceName", u"Касса 2");
    EXPECT_THAT(Items(form), testing::ElementsAre(u"№  1 Без названия", u"№  2 Касса 2"));
    form.Screenshot(u"scanner-device-list");
    form.Press(u"Закрыть");
  });
  user.ExpectMessage(u"Невозможно удалить устройство");
  EXPECT_TRUE(ShowDeviceDialog(Variant(driver)));
  EXPECT_EQ(driver->Core().DeviceCount(), 2);
  EXPECT_EQ(driver->Core().CurrentDeviceNumber(), 2);
  EXPECT_EQ(driver->Core().CurrentDeviceName(), u"Касса 2");

  // A click alone makes that device the driver's current one, and counts as a change.
  user.Expect([](ui::Window& form) {
    auto& list = form.Find<QListWidget>(u"lbDevices");
    list.setCurrentRow(0);
    Q_EMIT list.itemClicked(list.item(0));
    EXPECT_EQ(form.Text(u"edtDeviceName"), u"Без названия");
    form.Press(u"Закрыть");
  });
  EXPECT_TRUE(ShowDeviceDialog(Variant(driver)));
  EXPECT_EQ(driver->Core().CurrentDeviceNumber(), 1);
}

// A delete that raises is told under the application's title and leaves the list as it was.
TEST(ScannerDeviceDialog, ADeleteThatRaisesIsToldUnderTheApplicationsTitle) {
  const auto driver = std::make_shared<Driver>();
  driver->Core().AddDevice();
  driver->deletes_fail = true;
  ui::DialogDriver user;
  user.Expect([](ui::Window& form) {
    form.Press(u"Удалить");
    EXPECT_THAT(Items(form), testing::ElementsAre(u"№  1 Без названия", u"№  2 Без названия"));
    form.Press(u"Закрыть");
  });
  user.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Title(), QApplication::applicationName());
    EXPECT_THAT(box.Message().toStdString(), testing::StartsWith("Ошибка драйвера сканера(3):\r\n"));
    EXPECT_THAT(box.Message().toStdString(), testing::HasSubstr("нет связи с драйвером"));
    box.Press(u"OK");
  });
  EXPECT_FALSE(ShowDeviceDialog(Variant(driver)));
  EXPECT_EQ(driver->Core().DeviceCount(), 2);
}

TEST(ScannerDeviceDialog, TheAboutBoxShowsItsLinesAndTheLogFolder) {
  ui::DialogDriver user;
  user.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"О драйвере");
    // The keyboard hook's log folder, whoever opens the box.
    EXPECT_EQ(form.Widget().findChild<QListWidget*>()->item(1)->text(),
              u"Логгирование:  " + GetScanerTempDir());
    form.Screenshot(u"scanner-about");
    form.Press(u"OK");
  });
  ShowAboutBox(u"Сканер штрих-кода"_s, {u"Версия драйвера: 9.0.0.0"_s});
}

// Where the window manager keeps the window of that caption, frame and all, once it stays there.
QRect PlaceOnScreen(const QString& caption) {
  return TestWindow::PlaceOnScreen(qEnvironmentVariable("DISPLAY"), caption);
}

// What the window asks of the window manager, as the server holds it: a fixed size, and in its Motif
// hints a title with the system menu and a close button only, or with no button at all (the about
// box). A window manager may put more on its frame; the window asks for no more. The failures, or
// nothing.
QString AskedFrame(const QString& caption, const ui::Window& form) {
  constexpr uint32_t kFunctions = 1, kDecorations = 2;
  constexpr uint32_t kAllFunctions = 1, kMinimize = 8, kMaximize = 16, kClose = 32;
  constexpr uint32_t kAllDecorations = 1, kTitle = 8, kMenu = 16, kMinimizeButton = 32, kMaximizeButton = 64;
  constexpr uint32_t kMinSize = 16, kMaxSize = 32;
  const QString display = qEnvironmentVariable("DISPLAY");
  const uint64_t window = TestWindow::Find(display, caption);
  QStringList failures;
  const std::vector<uint32_t> size = TestWindow::PropertyNumbers(display, window, "WM_NORMAL_HINTS");
  const QSize client = form.Widget().size();
  if (size.size() < 9 || (size[0] & (kMinSize | kMaxSize)) != (kMinSize | kMaxSize) ||
      QSize(size[5], size[6]) != client || QSize(size[7], size[8]) != client)
    failures << u"no fixed size"_s;
  const std::vector<uint32_t> motif = TestWindow::PropertyNumbers(display, window, "_MOTIF_WM_HINTS");
  if (motif.size() < 3) return u"no Motif hints"_s;
  const bool about = caption == u"О драйвере";
  const uint32_t functions = motif[0] & kFunctions ? motif[1] : kAllFunctions;
  const uint32_t decorations = motif[0] & kDecorations ? motif[2] : kAllDecorations;
  if (functions & (kAllFunctions | kMinimize | kMaximize)) failures << u"minimizes or maximizes"_s;
  if (bool(functions & kClose) == about) failures << u"a close button"_s;
  if (about ? (decorations & kMenu) != 0
            : (motif[0] & kDecorations) == 0 || (decorations & (kTitle | kMenu)) != (kTitle | kMenu))
    failures << u"the system menu"_s;
  if (motif[0] & kDecorations && decorations & (kAllDecorations | kMinimizeButton | kMaximizeButton))
    failures << u"border icons"_s;
  return failures.join(u", ");
}

// Strobel's driver log, the device list, the about box and the search, each opened over a page in a corner of
// a real screen with a window manager, stand in the middle of the screen, and so does the about box with no
// other window to tell its frame from. Failures go to the standard error output, and their count is
// the answer.
TILLON_TEST_CHILD(PlacesOfTheDialogs) {
  if (!ui::HasDisplay()) return 100;
  UnplugOtherPorts({});
  int failures = 0;
  QDialog page;
  page.setWindowTitle(u"Страница"_s);
  page.setModal(true);
  page.setGeometry(0, 0, 180, 120);
  page.show();
  PlaceOnScreen(u"Страница"_s);
  const QPoint middle = page.screen()->geometry().center();
  ui::DialogDriver user;
  // Strobel's page opens its driver log, which stands in the middle of the screen wherever the page is.
  user.Expect([](ui::Window& strobel) {
    strobel.Widget().move(0, 0);
    strobel.Press(u"btnLogDrvSetting");
    strobel.Widget().close();
  });
  for (const QString& caption :
       {u"Лог драйвера"_s, u"Драйвер сканера"_s, u"О драйвере"_s, u"Поиск оборудования"_s, u"О драйвере"_s}) {
    user.Expect([&, caption](ui::Window& form) {
      const QRect place = PlaceOnScreen(caption);
      const QPoint off = place.center() - middle;
      if (place.isEmpty() || std::abs(off.x()) > 1 || std::abs(off.y()) > 1) {
        std::fprintf(stderr, "%s at %d,%d %dx%d, the middle of the screen %d,%d\n", qPrintable(caption),
                     place.x(), place.y(), place.width(), place.height(), middle.x(), middle.y());
        ++failures;
      }
      if (const QString asked = caption == u"Лог драйвера" ? QString() : AskedFrame(caption, form);
          !asked.isEmpty()) {
        std::fprintf(stderr, "%s asks for a frame not as designed: %s\n", qPrintable(caption),
                     qPrintable(asked));
        ++failures;
      }
      form.Widget().close();
    });
  }
  const auto strobel = std::make_shared<TStrobel>();
  strobel->Invoke(*strobel->FindMember(u"ShowProperties"), InvokeKind::kCall, {});
  const auto driver = std::make_shared<Driver>();
  ShowDeviceDialog(Variant(driver));
  ShowAboutBox(u"Сканер штрих-кода"_s, {u"Версия драйвера: 9.0.0.0"_s});
  ShowFindDialog(Variant(driver), 0);
  page.hide();
  ShowAboutBox(u"Сканер штрих-кода"_s, {u"Версия драйвера: 9.0.0.0"_s});
  return failures;
}

TEST(ScannerDialogPlaces,
     TheDriverLogTheDeviceListTheAboutBoxAndTheSearchStandInTheMiddleOfTheScreenWithTheirFrames) {
  // The search is taller than a screen of 480.
  XDisplay display({}, {}, {800, 600});
  display.StartWindowManager();
  const ProcessResult result =
      RunProcess(ProgramPath(), ChildArguments("PlacesOfTheDialogs"), {},
                 {.environment = {{u"DISPLAY"_s, display.Name()}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}},
                  .error_output = ChildStream::kPiped});
  EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
}

// Lets the window take what its ports received, until `condition` holds.
bool AwaitShown(const std::function<bool()>& condition, int passes = 1000) {
  for (int pass = 0; pass < passes && !condition(); ++pass) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

TEST(ScannerFindDialog, ReadsTheFlagsOffWhatAPortReceivesAndRestoresTheDevices) {
  SerialScannerStand scanner(5, {}, 19200);
  UnplugOtherPorts({5});
  const auto driver = std::make_shared<Driver>();
  TScaner& core = driver->Core();
  core.SetPortNumber(5);
  core.SetDeviceEnabled(true);
  ASSERT_TRUE(core.DeviceEnabled());

  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Поиск оборудования");
    // A dialog's frame, which the user does not resize.
    EXPECT_EQ(form.Widget().minimumSize(), form.Widget().maximumSize());
    // The two times, with their labels and units, are there to edit only while the automatic
    // setting is ticked.
    const auto times_enabled = [&] {
      QStringList states;
      for (const QWidget* widget : {&form.Find(u"edAutoDelta"), &form.Find(u"edAutoDU")})
        states << (widget->isEnabled() ? u"on"_s : u"off"_s);
      for (const QLabel* label : form.Widget().findChildren<QLabel*>()) {
        if (label->text().startsWith(u"Время") || label->text() == u"(мс)")
          states << label->text() + (label->isEnabled() ? u" on" : u" off");
      }
      return states.join(u", ");
    };
    EXPECT_EQ(times_enabled(), u"off, off, Время Delta: off, (мс) off, Время DU off, (мс) off");
    form.Tick(u"Автонастройка клавиатурного сканера/ридера:");
    EXPECT_EQ(times_enabled(), u"on, on, Время Delta: on, (мс) on, Время DU on, (мс) on");
    form.Tick(u"Автонастройка клавиатурного сканера/ридера:", false);
    auto& rows = form.Find<QTreeWidget>(u"lvPorts");
    QTreeWidgetItem* com5 = nullptr;
    for (int index = 0; index < rows.topLevelItemCount(); ++index) {
      if (rows.topLevelItem(index)->text(0) == u"COM5") com5 = rows.topLevelItem(index);
    }
    ASSERT_NE(com5, nullptr);  // free, since the device let it go
    form.Choose(u"cbBaudRate", u"19200");
    scanner.Swipe("B41^X", {});
    EXPECT_TRUE(AwaitShown([&] { return form.Text(u"edtData").endsWith(u"#$0d"); })) << form.Text(u"edtData");
    EXPECT_EQ(form.Text(u"edtData"), u"%B41^X?#$0d");
    EXPECT_EQ(form.Text(u"edtStartFlagText"), u"#$25");
    EXPECT_EQ(form.Text(u"edtStopFlagText"), u"#$3F#$0D");
    form.Screenshot(u"scanner-find");
    // Unticked, the row lets its port go: what comes meanwhile is never shown, even once it is
    // ticked again and the port is open anew.
    com5->setCheckState(0, Qt::Unchecked);
    scanner.Swipe("C1", {});
    AwaitShown([&] { return false; }, 30);
    com5->setCheckState(0, Qt::Checked);
    scanner.Swipe("D2", {});
    EXPECT_TRUE(AwaitShown([&] { return form.Text(u"edtData").endsWith(u"%D2?#$0d"); }))
        << form.Text(u"edtData");
    EXPECT_EQ(form.Text(u"edtData"), u"%B41^X?#$0d%D2?#$0d");
    form.Press(u"OK");
  });
  const std::optional<FindResult> found = ShowFindDialog(Variant(driver), 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->start_flag_text, u"#$25");
  EXPECT_EQ(found->stop_flag_text, u"#$3F#$0D");
  EXPECT_EQ(found->time_du, u"-1");
  EXPECT_EQ(found->time_dc, u"-1");
  EXPECT_EQ(core.BaudRate(), 10);  // the chosen speed went to the device
  EXPECT_TRUE(core.DeviceEnabled());

  // A flag that decodes to nothing keeps the window open; cancel changes nothing.
  user.Expect([&](ui::Window& form) {
    form.Type(u"edtStartFlagText", u"x");
    form.Choose(u"cbBaudRate", u"9600");
    form.Press(u"OK");
    form.Press(u"Отмена");
  });
  user.ExpectMessage(u"Некорректно указано значение старт-флага");
  EXPECT_FALSE(ShowFindDialog(Variant(driver), 1));
  EXPECT_EQ(core.BaudRate(), 10);
  EXPECT_TRUE(core.DeviceEnabled());
}

// The object's side of a page whose keyboards cannot be listed.
class UnlistedKeyboards final : public PageLink {
 public:
  void PageInit(PageEvents) override {}
  void PageDone() override {}
  void PageSaveParams() override {}
  void PageCancelled() override {}
  QString DriverVersion() override { return u"1.0.0.0"_s; }
  QStringList Keyboards() override { return {}; }
  QStringList StartKeySearch(std::function<void(const TKeyRecord&, const QString&)>) override {
    throw Error(u"Список клавиатур недоступен"_s);
  }
  void StopKeySearch() override {}
};

TEST(ScannerFindDialog, ASearchThatCannotStartGivesTheDevicesBackTheirStates) {
  SerialScannerStand scanner(5, {}, 19200);
  UnplugOtherPorts({5});
  const auto driver = std::make_shared<Driver>();
  TScaner& core = driver->Core();
  core.SetPortNumber(5);
  core.SetDeviceEnabled(true);
  ASSERT_TRUE(core.DeviceEnabled());
  UnlistedKeyboards keyboards;
  EXPECT_THROW(ShowFindDialog(Variant(driver), 1, &keyboards), Error);
  EXPECT_TRUE(core.DeviceEnabled());
}

// The object's side of a page with one keyboard, whose keys the test hands to the search as a
// key source would, with the ticks it chooses.
class OneKeyboard final : public PageLink {
 public:
  const QString name = u"Сканер (HID\\VID_0C2E&PID_0200)"_s;
  void PageInit(PageEvents) override {}
  void PageDone() override {}
  void PageSaveParams() override {}
  void PageCancelled() override {}
  QString DriverVersion() override { return u"1.0.0.0"_s; }
  QStringList Keyboards() override { return {name}; }
  QStringList StartKeySearch(std::function<void(const TKeyRecord&, const QString&)> on_key) override {
    on_key_ = std::move(on_key);
    return {name};
  }
  void StopKeySearch() override { on_key_ = nullptr; }
  void Key(int virtual_key, bool up, uint32_t tick) const {
    TKeyRecord key;
    key.vCode = virtual_key;
    key.RawMessage = up ? kWmKeyUp : kWmKeyDown;
    key.TickRaw = key.TickKB = tick;
    on_key_(key, name);
  }

 private:
  std::function<void(const TKeyRecord&, const QString&)> on_key_;
};

// With the automatic setting on, the times measured on a keyboard's keys take the place of the
// device's, each twice the longest measured and rounded up past a margin; a time that nothing
// measured stays the device's. A key released within the millisecond of its press, as a fast
// scanner's keys come, has a hold measured as well.
TEST(ScannerFindDialog, TheKeysOfAKeyboardGiveTheTimesThatTheyMeasure) {
  struct Key {
    int virtual_key;
    bool up;
    uint32_t tick;
  };
  const struct {
    const char* what;
    std::vector<Key> keys;
    QString delta, du;
  } cases[] = {
      {"a press and its release in one millisecond",
       {{'1', false, 1000}, {'1', true, 1000}},
       u"50"_s,
       u"45"_s},
      {"two presses in one millisecond",
       {{'1', false, 1000}, {'2', false, 1000}, {'1', true, 1030}, {'2', true, 1030}},
       u"45"_s,
       u"70"_s},
      {"gaps and holds of some milliseconds",
       {{'1', false, 1000}, {'1', true, 1010}, {'2', false, 1040}, {'2', true, 1060}},
       u"90"_s,
       u"50"_s},
      {"a release with no press and a press with no release",
       {{'1', true, 1000}, {'2', false, 1010}},
       u"50"_s,
       u"20"_s},
  };
  UnplugOtherPorts({});
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const auto driver = std::make_shared<Driver>();
    driver->Core().SetTimeDelta(50);
    driver->Core().SetTimeDU(20);
    OneKeyboard keyboard;
    ui::DialogDriver user;
    user.Expect([&](ui::Window& form) {
      form.Tick(u"Автонастройка клавиатурного сканера/ридера:");
      for (const Key& key : test.keys) keyboard.Key(key.virtual_key, key.up, key.tick);
      QCoreApplication::sendPostedEvents();  // the search shows each key once its call has returned
      EXPECT_EQ(form.Text(u"edAutoDelta"), test.delta);
      EXPECT_EQ(form.Text(u"edAutoDU"), test.du);
      form.Press(u"OK");
    });
    const std::optional<FindResult> found = ShowFindDialog(Variant(driver), 1, &keyboard);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->keyboard_name, keyboard.name);
    EXPECT_EQ(found->time_delta, test.delta);
    EXPECT_EQ(found->time_du, test.du);
  }
}

// Runs xdotool while the window thread goes on taking its keys.
void TypeOnDisplay(const QStringList& args) {
  ChildProcess tool(u"xdotool"_s, args,
                    {.input = ChildStream::kDiscarded, .output = ChildStream::kDiscarded});
  while (!tool.Wait(Deadline::After(2ms))) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// The search as a driver's page opens it, over the driver's module ($TILLON_SEARCH_DRIVER), on a
// real X server: a scanner typing on the XTest keyboard fills that keyboard's row, proposes the
// flags and the key times, and OK hands the keyboard and the times to the device. Its failures go
// to the standard error output, and their count is the answer.
TILLON_TEST_CHILD(KeyboardRowsOfTheSearch) {
  if (!ui::HasDisplay()) return 100;
  UnplugOtherPorts({});
  const QString prog_id = qEnvironmentVariable("TILLON_SEARCH_DRIVER");
  const bool second = prog_id == u"AddIn.Strobel";
  const Variant driver(CreateObject(prog_id));
  driver.Set(u"Model", 31);
  int failures = 0;
  const auto check = [&](bool holds, const QString& what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", qPrintable(what));
    ++failures;
  };
  const QString keyboard = XDisplay::kXTestKeyboard + u" (" + XDisplay::kXTestKeyboard + u")";
  QString delta, du;
  ui::DialogDriver user;
  user.Expect([&](ui::Window& page) {
    page.Press(u"Поиск...");
    check(driver.Get(u"DeviceUniqueId").ToText() == keyboard,
          u"bound to " + driver.Get(u"DeviceUniqueId").ToText());
    // The second driver widens the gap fivefold, to a second at least, and has no hold time.
    const QString widened = QString::number(std::max(delta.toInt() * 5, 1000));
    check(driver.Get(u"TimeDelta").ToText() == (second ? widened : delta),
          u"TimeDelta " + driver.Get(u"TimeDelta").ToText());
    if (!second) check(driver.Get(u"TimeDU").ToText() == du, u"TimeDU " + driver.Get(u"TimeDU").ToText());
    page.Press(u"Отмена");
  });
  user.Expect([&](ui::Window& form) {
    auto& rows = form.Find<QTreeWidget>(u"lvPorts");
    QTreeWidgetItem* row = nullptr;
    for (int index = 0; index < rows.topLevelItemCount(); ++index) {
      if (rows.topLevelItem(index)->text(0) == keyboard) row = rows.topLevelItem(index);
    }
    check(row != nullptr, u"no row of "_s + keyboard);
    if (!row) return form.Press(u"Отмена");
    form.Widget().activateWindow();
    const QPoint centre = form.Widget().frameGeometry().center();
    TypeOnDisplay({u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y())});
    const auto typed = [&](const QString& text) {
      const Deadline deadline = Deadline::After(10s);
      while (row->text(1) != text && !deadline.Passed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      return row->text(1) == text;
    };
    // A row that is not ticked shows nothing of its keyboard.
    row->setCheckState(0, Qt::Unchecked);
    TypeOnDisplay({u"type"_s, u"--delay"_s, u"400"_s, u"99"_s});
    for (const Deadline settle = Deadline::After(300ms); !settle.Passed();)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    check(row->text(1).isEmpty(), u"unticked row has " + row->text(1));
    row->setCheckState(0, Qt::Checked);

    TypeOnDisplay({u"type"_s, u"--delay"_s, u"4"_s, u"4600"_s});
    TypeOnDisplay({u"key"_s, u"Return"_s});
    check(typed(u"4600#$0D"_s), u"keyboard row has " + row->text(1));
    check(form.Text(u"edtData") == u"4600#$0D", u"data field has " + form.Text(u"edtData"));
    check(form.Text(u"edtStartFlagText").isEmpty(), u"start flag " + form.Text(u"edtStartFlagText"));
    check(form.Text(u"edtStopFlagText") == u"#$0D", u"stop flag " + form.Text(u"edtStopFlagText"));
    // Ticked once the keys came, the automatic setting shows the times measured on them in place of
    // the device's: twice the longest measured, rounded up to 5 ms past an 11 ms margin.
    const QString device_times = form.Text(u"edAutoDelta") + u" " + form.Text(u"edAutoDU");
    form.Tick(u"Автонастройка клавиатурного сканера/ридера:");
    const auto measured = [&](const QString& time) { return time.toInt() >= 45 && time.toInt() % 5 == 0; };
    const QString shown = form.Text(u"edAutoDelta") + u" " + form.Text(u"edAutoDU");
    check(measured(form.Text(u"edAutoDelta")) && measured(form.Text(u"edAutoDU")) && shown != device_times,
          u"times " + shown + u", the device's " + device_times);
    form.Screenshot(u"scanner_find_keyboard");

    // Another row, with nothing received, empties the data field: the reading starts afresh, and
    // the row that had the data shows none that the flags were not read off.
    QTreeWidgetItem* other = rows.topLevelItem(rows.indexOfTopLevelItem(row) == 0 ? 1 : 0);
    check(other != nullptr && other->text(1).isEmpty(), u"no other empty row"_s);
    if (other) {
      rows.setCurrentItem(other);
      rows.setCurrentItem(row);
      check(form.Text(u"edtData").isEmpty() && row->text(1).isEmpty(), u"data kept: " + row->text(1));
      check(form.Text(u"edtStopFlagText").isEmpty(), u"stop flag " + form.Text(u"edtStopFlagText"));
    }

    // The Shift that a scanner holds for capitals is no flag of its data.
    form.Press(u"Очистить");
    TypeOnDisplay({u"type"_s, u"--delay"_s, u"4"_s, u"AB12"_s});
    TypeOnDisplay({u"key"_s, u"Return"_s});
    check(typed(u"AB12#$0D"_s), u"keyboard row has " + row->text(1));
    check(form.Text(u"edtStartFlagText").isEmpty(), u"start flag " + form.Text(u"edtStartFlagText"));
    check(form.Text(u"edtStopFlagText") == u"#$0D", u"stop flag " + form.Text(u"edtStopFlagText"));
    delta = form.Text(u"edAutoDelta");
    du = form.Text(u"edAutoDU");
    for (const QString& time : {delta, du}) check(measured(time), u"time " + time);
    form.Press(u"OK");  // Enter went to the data field and was kept from the window
  });
  driver.Call(u"ShowProperties");
  return failures;
}

// Both drivers' pages; the second's log, with its keyboard lines on, tells of the search's hook and
// keyboards but of none of the keys it showed, which may be a cashier's password.
TEST(ScannerFindDialog, AKeyboardsRowShowsWhatItTypesAndOkBindsTheDeviceToItWithTheTimes) {
  const QString folder = QDir(UserDataFolder()).filePath(u"strobel_logs"_s);
  UpdateRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\StrobelX"_s,
                 [&](RegistryKey& key) {
                   key.SetBool(u"DriverLogEnabled", true);
                   key.SetBool(u"DriverLogDetailed", true);
                   key.SetBool(u"KeyboardLogEnabled", true);
                   key.SetText(u"DriverLogDir", folder);
                 });
  for (const QString& prog_id : {u"AddIn.Lazora45"_s, u"AddIn.Strobel"_s}) {
    SCOPED_TRACE(prog_id.toStdString());
    const XDisplay display;
    const ProcessResult result = RunProcess(ProgramPath(), ChildArguments("KeyboardRowsOfTheSearch"), {},
                                            {.environment = {{u"DISPLAY"_s, display.Name()},
                                                             {u"QT_QPA_PLATFORM"_s, u"xcb"_s},
                                                             {u"TILLON_SEARCH_DRIVER"_s, prog_id}},
                                             .error_output = ChildStream::kPiped});
    EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
  }
  const QStringList files = QDir(folder).entryList({u"*_StrobelX.log"_s}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << folder.toStdString();
  const QByteArray bytes = ReadFile(QDir(folder).filePath(files[0]));
  const QString log(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
  EXPECT_TRUE(log.contains(u"KBRD: SET_KEY_HOOK: ")) << log.toStdString();
  EXPECT_TRUE(log.contains(u"!!EnumKeyboardDevices CountHardwareDevList : "));
  // No line of any kind holds a key's text.
  EXPECT_FALSE(log.contains(u"KEY:") || log.contains(u"Tick Raw/KB")) << log.toStdString();
}

}  // namespace
}  // namespace tillon::scanners
