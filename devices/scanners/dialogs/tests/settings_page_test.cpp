// The settings page of both drivers, opened by their ShowProperties over the real objects and
// played by a user: what it shows, what each change does at once to the running core, what
// applying saves, what closing puts back, and the events it hears while open.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include "devices/scanners/core/dialogs.h"
#include "devices/scanners/core/thread_logger.h"
#include "devices/scanners/shell/lazora_object.h"
#include "devices/scanners/shell/strobel_object.h"
#include "platform/automation/class_registry.h"
#include "platform/io/keyboard_input.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/scanner/serial_scanner.h"
#include "stands/scanner/x_display.h"

namespace tillon::scanners {
namespace {

template <class T>
Variant Read(T& object, QStringView name) {
  return object.Invoke(*object.FindMember(name), InvokeKind::kCall, {}).value;
}
template <class T>
void Write(T& object, QStringView name, Variant value) {
  Variant args[] = {std::move(value)};
  ASSERT_EQ(object.Invoke(*object.FindMember(name), InvokeKind::kPut, args).status, hr::kOk);
}
template <class T>
int ShowProperties(T& object) {
  return object.Invoke(*object.FindMember(u"ShowProperties"), InvokeKind::kCall, {}).value.ToInt();
}

// Lets the page take what the delivery thread posted to it.
QString ResultOnceItShows(ui::Window& form, QStringView part) {
  QString text;
  Eventually([&] {
    QCoreApplication::processEvents();
    return (text = form.Text(u"edtResult")).contains(part);
  });
  return text;
}

std::optional<bool> SavedDriverLog() {
  const std::optional<RegistryKey> key =
      ReadRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\StrobelX");
  return key ? key->Bool(u"DriverLogEnabled") : std::nullopt;
}

TEST(SettingsPage, StrobelsPageEditsTheDeltaAndKeepsLogChangesForItsEnd) {
  auto object = std::make_shared<TStrobel>();
  Write(*object, u"AutoDisable", Variant(true));
  Write(*object, u"DataEventEnabled", Variant(false));
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    form.Screenshot(u"scanner_strobel_page");
    EXPECT_TRUE(form.Title().startsWith(u"Сканер штрихкода. v."));
    auto& models = form.Find<QComboBox>(u"cbModel");
    EXPECT_EQ(models.count(), 2);
    EXPECT_EQ(models.currentText(), u"Сканер штрихкода RS-232");
    EXPECT_EQ(form.Text(u"edtTimeDelta"), u"500");
    EXPECT_EQ(form.Widget().findChild<QWidget*>(u"btnLogParams"_s), nullptr);
    EXPECT_FALSE(object->Core().AutoDisable());  // every event reaches the open page
    EXPECT_TRUE(object->Core().DataEventEnabled());

    form.Type(u"edtTimeDelta", u"1200");
    EXPECT_EQ(object->Core().TimeDelta(), 1200);
    form.Type(u"edtTimeDelta", u"много");
    EXPECT_EQ(object->Core().TimeDelta(), 1200);

    form.Press(u"btnAbout");
    form.Press(u"btnLogDrvSetting");  // cancelled after an edit
    form.Press(u"btnLogDrvSetting");  // switched on
    form.Press(u"Применить");
    EXPECT_EQ(SavedDriverLog(), false);  // applying stores what the core has
    EXPECT_FALSE(Read(*object, u"LogDrvEnable").ToBool());

    form.Press(u"OK");
  });
  user.Expect([](ui::Window& about) {
    // The driver's name, as its log's banners give it in capitals.
    EXPECT_EQ(about.Find<QLabel>(u"Strobel").text(), u"Strobel");
    about.Press(u"OK");
  });
  user.Expect([](ui::Window& log) {
    log.Screenshot(u"scanner_strobel_log");
    EXPECT_THAT(log.CutTexts(), testing::IsEmpty());
    EXPECT_EQ(log.Widget().size(), QSize(350, 261));
    log.Tick(u"chkLogMain");
    log.Type(u"edtLogDir", u"/tmp/elsewhere");
    log.Press(u"Отмена");
  });
  user.Expect([](ui::Window& log) {
    EXPECT_FALSE(log.IsChecked(u"chkLogMain"));  // the cancelled edit left nothing
    log.Tick(u"chkLogMain");
    log.Press(u"OK");
  });
  EXPECT_EQ(ShowProperties(*object), 0);
  EXPECT_TRUE(Read(*object, u"LogDrvEnable").ToBool());  // at the page's end, for the process
  EXPECT_TRUE(object->Core().AutoDisable());
  EXPECT_FALSE(object->Core().DataEventEnabled());
  EXPECT_EQ(object->Core().ScanerMode & mPage, 0);
  Write(*object, u"LogDrvEnable", Variant(false));
}

// Settings that cannot be stored are said, and the page stays open: "OK" does not pass for a save.
// A name that a folder holds refuses root as well.
TEST(SettingsPage, ASaveThatCannotWriteIsSaidAndKeepsThePageOpen) {
  auto object = std::make_shared<TStrobel>();
  const QString registry = JoinPath(StateFolder(), u"registry/user.txt");
  RemoveFile(registry);
  MakeFolders(registry);
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    form.Type(u"edtTimeDelta", u"1200");
    form.Press(u"OK");  // refused: the page stays
    form.Press(u"Отмена");
  });
  user.Expect([&](ui::Window& box) {
    EXPECT_THAT(box.Message(), HasText(registry));
    box.Press(u"OK");
  });
  EXPECT_EQ(ShowProperties(*object), 0);
  QDir(registry).removeRecursively();
}

TEST(SettingsPage, WhileOpenEveryScannedEventGoesToThePageAndLeavesTheQueue) {
  auto object = std::make_shared<TStrobel>();
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    EXPECT_NE(object->Core().ScanerMode & mPage, 0);
    object->SendEvent(u"4600000000017"_s);
    EXPECT_EQ(ResultOnceItShows(form, u"4600000000017"), u"COM1: 4600000000017");
    EXPECT_TRUE(Eventually([&] { return object->Core().DataCount() == 0; }));
    form.Press(u"btnClear");
    EXPECT_EQ(form.Text(u"edtResult"), QString());
    form.Press(u"Отмена");
  });
  EXPECT_EQ(ShowProperties(*object), 0);
}

// What Strobel's log holds after its page was opened, heard a code and was cancelled.
TEST(SettingsPage, StrobelsLogFollowsThePageFromItsOpeningThroughAnEventToItsEnd) {
  const QString folder = QDir(UserDataFolder()).filePath(u"logs"_s);
  QString file;
  {
    auto object = std::make_shared<TStrobel>();
    Write(*object, u"LogDrvDir", Variant(folder));
    Write(*object, u"LogDrvEnable", Variant(true));
    Write(*object, u"LogDrvDetailed", Variant(true));
    file = ThreadLogFileName();
    ui::DialogDriver user;
    user.Expect([&](ui::Window& form) {
      object->SendEvent(u"4600000000017"_s);
      ResultOnceItShows(form, u"4600000000017");
      ASSERT_TRUE(Eventually([&] { return object->Core().DataCount() == 0; }));
      form.Press(u"Отмена");
    });
    EXPECT_EQ(ShowProperties(*object), 0);
  }  // the end of the last object writes the rest
  const QByteArray bytes = ReadFile(file);
  const QString log(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
  qsizetype at = 0;
  // In their order: the page reaches the object, joins it, hears the event twice and leaves.
  for (const QString& line : {
           u"] ShowProperties\r\n"_s,
           u"TRACE: ShowPropertyPage cElems=1"_s,
           u"TfmPage.GetDriver FDriver = nil start "_s,
           u"TfmPage.GetDriver FDriver = nil : " + GetFileVersionText() + u" ",
           u"TfmPage.GetDriver Page: 0   Succeeded=-1"_s,
           u"TfmPage.GetPageEvents PageEvents: 1"_s,
           u"TRACE: PageInit: 0   Succeeded=-1"_s,
           u"TfmPage.RefreshKernelDeviceList Count: 1"_s,
           u"TfmPage.OnDataEvent : COM1 : 4600000000017"_s,
           u"TRACE: ScanerDataEvent mPage =1  Start(EventID=1) 4600000000017 \r\n"_s,
           u"TPageEvents.PageDataEvent: 1"_s,
           u"TfmPage.OnDataEvent : COM1: 4600000000017"_s,
           u"TRACE: ScanerDataEvent mPage =1  After(EventID=1) Port= COM1 "_s,
           u"TRACE: PageDone "_s,
           u"TRACE: ShowPropertyPage END"_s,
       }) {
    const qsizetype found = log.indexOf(line, at);
    EXPECT_GE(found, 0) << line.toStdString() << " after " << log.mid(at, 200).toStdString();
    if (found >= 0) at = found + line.size();
  }
}

// The page's link as a test sees it: the lines it was given and whether the page joined it.
class RecordingLink final : public PageLink {
 public:
  void PageInit(PageEvents) override { ++inits; }
  void PageDone() override { ++dones; }
  void PageSaveParams() override {}
  void PageCancelled() override {}
  QString DriverVersion() override { return u"1.0.0.0"_s; }
  QStringList Keyboards() override { return {}; }
  QStringList StartKeySearch(std::function<void(const TKeyRecord&, const QString&)>) override { return {}; }
  void StopKeySearch() override {}
  void PageLog(const QString& text, TCoreLine) override { lines << text; }
  QStringList lines;
  int inits = 0, dones = 0;
};

// An automation object that is no scanner driver.
class NotADriver : public Automated<NotADriver> {
 public:
  static const MemberTable<NotADriver>& Members() {
    static const MemberTable<NotADriver> table{
        Member<NotADriver>::ReadOnly(1, u"Name", {}, [](NotADriver&) { return u"касса"_s; })};
    return table;
  }
};

TEST(SettingsPage, APageWithNoDriverToWorkOnSaysWhyAndChangesNothing) {
  RecordingLink link;
  ui::DialogDriver user;
  user.Expect([](ui::Window& box) {
    EXPECT_TRUE(box.Title().endsWith(u": Драйвер сканера ")) << box.Title().toStdString();
    box.Press(u"OK");
  });
  EXPECT_FALSE(ShowPropertyPage(Variant(std::make_shared<NotADriver>()), link, PageBuild::kSecond));
  ASSERT_EQ(link.lines.size(), 2) << link.lines.join(u"\n").toStdString();
  EXPECT_EQ(link.lines[0], u"TfmPage.GetDriver FDriver = nil start ");
  EXPECT_TRUE(link.lines[1].startsWith(u"TfmPage.GetDriver Exception: ")) << link.lines[1].toStdString();

  // Handed nothing at all, it says what it was handed and shows nothing.
  link.lines.clear();
  EXPECT_FALSE(ShowPropertyPage(Variant(), link, PageBuild::kSecond));
  EXPECT_EQ(link.lines, QStringList{u"TfmPage.GetDriver IStrobel varType(OleObject) : 0 "_s});
  EXPECT_EQ(link.inits, 0);
  EXPECT_EQ(link.dones, 0);
}

// An object with the page's delivery switches and nothing else a scanner driver has.
class HalfADriver : public Automated<HalfADriver> {
 public:
  static const MemberTable<HalfADriver>& Members() {
    static const MemberTable<HalfADriver> table{
        Member<HalfADriver>::Property(1, u"AutoDisable", {}, &HalfADriver::auto_disable),
        Member<HalfADriver>::Property(2, u"DataEventEnabled", {}, &HalfADriver::data_event_enabled)};
    return table;
  }
  bool auto_disable = true, data_event_enabled = false;
};

// A driver that fails the page's reads is told of when the page fills and again when it shows;
// the page still opens, and its end puts the delivery switches back.
TEST(SettingsPage, ADriverFailingThePagesReadsIsToldOfWhenThePageFillsAndWhenItShows) {
  RecordingLink link;
  auto object = std::make_shared<HalfADriver>();
  ui::DialogDriver user;
  user.ExpectMessage(u"Ошибка драйвера сканера(1):\r\n");
  user.Expect([](ui::Window& form) { form.Press(u"Отмена"); });
  user.ExpectMessage(u"Ошибка драйвера сканера(2):\r\n");
  EXPECT_FALSE(ShowPropertyPage(Variant(object), link, PageBuild::kFirst));
  EXPECT_EQ(link.inits, 1);
  EXPECT_EQ(link.dones, 1);
  EXPECT_TRUE(object->auto_disable);
  EXPECT_FALSE(object->data_event_enabled);
}

TEST(SettingsPage, LazorasPageShowsTheModelsControlsAndItsSmallDialogsCheckTheirInput) {
  auto object = std::make_shared<TLazora>();
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    form.Screenshot(u"scanner_lazora_page");
    // No larger than the controls of its model need (its designed 387 by 392 is too small for
    // them in the fonts shown), and every text whole.
    EXPECT_EQ(form.Widget().size(), form.Widget().sizeHint());
    EXPECT_GE(form.Find<QWidget>(u"TfmPage").width(), 387);
    EXPECT_THAT(form.CutTexts(), testing::IsEmpty());
    EXPECT_EQ(form.Find<QComboBox>(u"cbModel").count(), 7);
    EXPECT_TRUE(form.Find<QWidget>(u"cbPortNumber").isVisible());
    EXPECT_FALSE(form.Find<QWidget>(u"edIPAddress").isVisible());
    // Its log buttons are there, and hidden.
    for (const auto& [button, text] : {std::pair{u"btnLogDrvSetting"_s, u"Лог драйвера"_s},
                                       std::pair{u"btnLogParams"_s, u"Настройки лога ЛУ"_s}}) {
      EXPECT_EQ(form.Text(button), text);
      EXPECT_TRUE(form.Find<QWidget>(button).isHidden()) << button.toStdString();
    }

    form.Choose(u"cbModel", u"Сканер TCP/IP Корвел-600");  // its address, not a port
    EXPECT_EQ(Read(*object, u"Model").ToInt(), 9);
    EXPECT_TRUE(form.Find<QWidget>(u"edIPAddress").isVisible());
    EXPECT_FALSE(form.Find<QWidget>(u"cbPortNumber").isVisible());
    form.Choose(u"cbModel", u"Считыватель магнитных карт RS-232");
    EXPECT_TRUE(form.Find<QWidget>(u"cbxParseTracks").isVisible());
    form.Press(u"btnParseTracks");
    form.Choose(u"cbModel", u"Сканер штрих-кода RS-232");

    form.Choose(u"cbStopFlag", u"Указанный");
    EXPECT_EQ(Read(*object, u"StopFlag").ToInt(), 7);
    form.Press(u"btnStopFlag");
    EXPECT_EQ(Read(*object, u"StopFlagText").ToText(), u"#$0D#$0A");
    form.Press(u"btnExtraProp");
    EXPECT_EQ(Read(*object, u"ValidTime").ToInt(), 3000);

    form.Choose(u"cbPortNumber", u"COM 243");
    form.Tick(u"chbDeviceEnabled");  // no port: refused, and shown
    EXPECT_FALSE(form.IsChecked(u"chbDeviceEnabled"));
    EXPECT_TRUE(form.Text(u"edtResult").startsWith(u"(-3)")) << form.Text(u"edtResult").toStdString();
    form.Press(u"Отмена");
  });
  user.Expect([](ui::Window& reader) {
    reader.Screenshot(u"scanner_reader_options");
    EXPECT_THAT(reader.CutTexts(), testing::IsEmpty());
    EXPECT_EQ(reader.Widget().size(), QSize(430, 210));
    reader.Type(u"edTrack1Start", u"x");
    reader.Press(u"OK");  // refused: the box comes next
    reader.Press(u"Отмена");
  });
  user.ExpectMessage(u"Некорректно указано значение старт-символа дорожки 1");
  user.Expect([](ui::Window& flag) {
    flag.Screenshot(u"scanner_flag");
    EXPECT_THAT(flag.CutTexts(), testing::IsEmpty());
    EXPECT_EQ(flag.Widget().size(), QSize(289, 98));
    flag.Find<QLineEdit>(u"edtFlag").setText(QString(QChar(13)) + QChar(10));
    flag.Press(u"OK");
  });
  user.Expect([](ui::Window& timings) {
    timings.Screenshot(u"scanner_timings");
    EXPECT_THAT(timings.CutTexts(), testing::IsEmpty());
    EXPECT_EQ(timings.Widget().size(), QSize(337, 335));
    timings.Type(u"edtTotalTime", u"три");
    timings.Press(u"OK");  // refused
    timings.Type(u"edtTotalTime", u"3000");
    timings.Press(u"OK");
  });
  user.ExpectMessage(u"Введенный параметр \"три\" не является числом");
  EXPECT_EQ(ShowProperties(*object), 0);
  // Closing without applying leaves the changes in the running core, not in the registry.
  EXPECT_EQ(Read(*object, u"StopFlag").ToInt(), 7);
  EXPECT_FALSE(ReadRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\7.0"));
}

std::optional<RegistryKey> StoredDevices() {
  return ReadRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\7.0");
}

// A page closed without applying, by "Отмена" or by its title bar, leaves its changes in the running
// core and never in the registry, not even when the core ends and stores the rest: what was applied
// before and what a client set are stored, and the next start reads no cancelled change.
TEST(SettingsPage, ChangesClosedWithoutApplyingStayInTheRunningCoreAndOutOfTheRegistry) {
  {
    auto object = std::make_shared<TLazora>();
    Write(*object, u"MinBarcodeLength", Variant(6));  // a client's, stored at the end as before
    ui::DialogDriver user;
    user.Expect([&](ui::Window& form) {
      form.Choose(u"cbParity", u"Четность");
      form.Press(u"Применить");
      form.Choose(u"cbStopFlag", u"LF (0AH)");
      form.Press(u"btnDevices");
      form.Press(u"Отмена");
    });
    user.Expect([](ui::Window& devices) {
      devices.Press(u"Добавить");
      devices.Press(u"Закрыть");
    });
    EXPECT_EQ(ShowProperties(*object), 0);
    EXPECT_EQ(Read(*object, u"DeviceCount").ToInt(), 2);
    Write(*object, u"CurrentDeviceIndex", Variant(0));
    EXPECT_EQ(Read(*object, u"StopFlag").ToInt(), 1);
    std::optional<RegistryKey> stored = StoredDevices();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->KeyNames(), QStringList{u"Device1"_s});
    EXPECT_EQ(stored->Find(u"Device1")->Integer(u"Parity"), 2);
    EXPECT_EQ(stored->Find(u"Device1")->Integer(u"StopFlag"), 0);

    user.Expect([&](ui::Window& form) {
      form.Choose(u"cbModel", u"Сканер TCP/IP Корвел-600");
      form.Type(u"edIPAddress", u"10.0.0.7");
      form.Widget().close();  // the title bar's x
    });
    EXPECT_EQ(ShowProperties(*object), 0);
    EXPECT_EQ(Read(*object, u"Model").ToInt(), 9);
    Write(*object, u"MinBarcodeLength", Variant(8));
    Write(*object, u"IPAddress", Variant(u"10.0.0.8"_s));  // changed again by a client: stored so
  }
  const std::optional<RegistryKey> stored = StoredDevices();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->KeyNames(), QStringList{u"Device1"_s});
  const RegistryKey& device = *stored->Find(u"Device1");
  EXPECT_EQ(device.Integer(u"Parity"), 2);
  EXPECT_EQ(device.Integer(u"StopFlag"), 0);
  EXPECT_EQ(device.Integer(u"ModelID"), 0);
  EXPECT_EQ(device.Integer(u"MinBarcodeLength"), 8);
  EXPECT_EQ(device.Text(u"IPAddress"), u"10.0.0.8");

  auto next = std::make_shared<TLazora>();
  EXPECT_EQ(Read(*next, u"DeviceCount").ToInt(), 1);
  EXPECT_EQ(Read(*next, u"StopFlag").ToInt(), 0);
  EXPECT_EQ(Read(*next, u"Model").ToInt(), 0);
  EXPECT_EQ(Read(*next, u"Parity").ToInt(), 2);
}

// Each change that applying would store lights "Применить": another model of each kind as well.
// "Длина" takes digits only, and an edit left empty shows the length in force again.
TEST(SettingsPage, EveryChangeToApplyLightsApplyAndTheLengthTakesDigitsOnly) {
  auto object = std::make_shared<TLazora>();
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    const auto& apply = form.Find<QPushButton>(u"Применить");
    for (const auto& [model, value] : {std::pair{u"Cчитыватель магнитных карт USB NCR"_s, 6},
                                       {u"Сканер TCP/IP Корвел-600"_s, 9},
                                       {u"Сканер штрих-кода клавиатурный"_s, 31},
                                       {u"Сканер штрих-кода RS-232"_s, 0}}) {
      ASSERT_FALSE(apply.isEnabled());
      form.Choose(u"cbModel", model);
      EXPECT_EQ(Read(*object, u"Model").ToInt(), value);
      EXPECT_TRUE(apply.isEnabled()) << model.toStdString();
      form.Press(u"Применить");
    }

    auto& length = form.Find<QLineEdit>(u"edtMinBarcodeLength");
    form.Type(u"edtMinBarcodeLength", u"abc");
    EXPECT_EQ(length.text(), u"4");
    EXPECT_FALSE(apply.isEnabled());
    form.Type(u"edtMinBarcodeLength", u"12");
    EXPECT_EQ(Read(*object, u"MinBarcodeLength").ToInt(), 12);
    EXPECT_TRUE(apply.isEnabled());
    form.Press(u"Применить");
    length.selectAll();
    length.del();
    Q_EMIT length.editingFinished();
    EXPECT_EQ(length.text(), u"12");
    EXPECT_EQ(Read(*object, u"MinBarcodeLength").ToInt(), 12);
    EXPECT_FALSE(apply.isEnabled());
    form.Press(u"OK");
  });
  EXPECT_EQ(ShowProperties(*object), 0);
}

// A client that sets a value after a page was closed without applying has it stored at the
// core's end, even when it is the value that the page left: the client's, by its own property.
TEST(SettingsPage, AClientsSettingAfterACancelledPageIsStoredEvenWhenThePageHadSetItToo) {
  {
    auto object = std::make_shared<TLazora>();
    ui::DialogDriver user;
    user.Expect([&](ui::Window& form) {
      form.Choose(u"cbStopFlag", u"LF (0AH)");
      form.Choose(u"cbPortNumber", u"COM 5");
      form.Choose(u"cbParity", u"Четность");
      form.Press(u"btnDevices");
      form.Press(u"Отмена");
    });
    user.Expect([](ui::Window& devices) {
      devices.Press(u"Добавить");
      devices.Press(u"Закрыть");
    });
    EXPECT_EQ(ShowProperties(*object), 0);
    EXPECT_EQ(Read(*object, u"CurrentDeviceNumber").ToInt(), 2);
    Write(*object, u"StopFlag", Variant(2));  // on the device the page added: the client keeps it
    Write(*object, u"CurrentDeviceIndex", Variant(0));
    Write(*object, u"StopFlag", Variant(1));
    Write(*object, u"PortNumber", Variant(5));
  }
  const std::optional<RegistryKey> stored = StoredDevices();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->KeyNames(), (QStringList{u"Device1"_s, u"Device2"_s}));
  const RegistryKey& device = *stored->Find(u"Device1");
  EXPECT_EQ(device.Integer(u"StopFlag"), 1);
  EXPECT_EQ(device.Integer(u"CommN"), 5);
  EXPECT_EQ(device.Integer(u"Parity"), 0);  // the page's alone, cancelled
  EXPECT_EQ(stored->Find(u"Device2")->Integer(u"StopFlag"), 2);
  EXPECT_EQ(stored->Integer(u"CurrentDeviceNumber"), 1);
}

// "..." beside "Разделять на дорожки" is open while the box is ticked, from the page's opening on,
// and opens the reader's options; with the box clear it is closed.
TEST(SettingsPage, TheReaderOptionsOpenWhileTheirBoxIsTickedAtEveryOpening) {
  auto object = std::make_shared<TLazora>();
  Write(*object, u"Model", Variant(1));
  for (const bool parse_tracks : {true, false, true}) {
    Write(*object, u"ParseTracks", Variant(parse_tracks));
    ui::DialogDriver user;
    user.Expect([&](ui::Window& form) {
      EXPECT_EQ(form.IsChecked(u"cbxParseTracks"), parse_tracks);
      EXPECT_EQ(form.Find<QWidget>(u"btnParseTracks").isEnabled(), parse_tracks);
      if (parse_tracks) form.Press(u"btnParseTracks");
      form.Press(u"Отмена");
    });
    if (parse_tracks) {
      user.Expect([](ui::Window& reader) {
        EXPECT_EQ(reader.Title(), u"Настройки ридера");
        reader.Press(u"Отмена");
      });
    }
    EXPECT_EQ(ShowProperties(*object), 0);
  }
}

// Through the drivers' own modules, as a client opens them: each shows the version that its
// module carries, in the page's caption and in the About box that its page and object open.
TEST(SettingsPage, TheAboutBoxShowsTheDriversModuleVersionAndItsSupplier) {
  UpdateRegistry(RegistryRoot::kLocalMachine, u"Software\\KorvelT\\Drivers\\ScanerDrv\\About",
                 [](RegistryKey& key) {
                   key.SetText(u"Maker", u"ООО \"Пример\", 2026");
                   key.SetText(u"Address", u"Москва, ул. Примерная, 1");
                   key.SetText(u"Phones", u"+7 495 000-00-00");
                   key.SetText(u"Site", u"www.example.ru");
                   key.SetText(u"Email", u"support@example.ru");
                 });
  const Variant strobel(CreateObject(u"AddIn.Strobel"));
  const Variant lazora(CreateObject(u"AddIn.Lazora45"));
  ui::DialogDriver user;
  user.Expect([](ui::Window& box) {
    box.Screenshot(u"scanner_about");
    EXPECT_EQ(box.Title(), u"О драйвере");
    EXPECT_EQ(box.Widget().size(), QSize(335, 232));
    EXPECT_EQ(box.Text(u"NameLabel"), u"Драйвер сканера штрихкода");
    EXPECT_EQ(box.Find<QListWidget>(u"lbVersion").item(0)->text(), u"Версия драйвера: 1.4.0.0");
    EXPECT_EQ(box.Text(u"lblFirmName"), u"ООО \"Пример\", 2026");
    EXPECT_EQ(box.Text(u"lblAddress"), u"Москва, ул. Примерная, 1\n+7 495 000-00-00");
    EXPECT_EQ(box.Text(u"lblWebSite"), u"Наш Web-сайт:");
    EXPECT_THAT(box.Text(u"lblURL").toStdString(), testing::HasSubstr("href=\"http://www.example.ru\""));
    EXPECT_EQ(box.Text(u"lblSupport"), u"Тех. поддержка:");
    EXPECT_THAT(box.Text(u"lblSupportMail").toStdString(),
                testing::HasSubstr("href=\"mailto:support@example.ru\""));
    EXPECT_FALSE(box.Find<QLabel>(u"imgLogo").pixmap().isNull());
    EXPECT_THAT(box.CutTexts(), testing::IsEmpty());
    box.Press(u"OK");
  });
  user.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Сканер штрихкода. v.7.14.0.0");
    form.Press(u"btnAbout");
    form.Press(u"Отмена");
  });
  user.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Text(u"NameLabel"), u"Сканер штрихкода");
    EXPECT_EQ(box.Find<QListWidget>(u"lbVersion").item(0)->text(), u"Версия драйвера: 7.14.0.0");
    box.Press(u"OK");
  });
  strobel.Call(u"AboutBox");
  EXPECT_EQ(strobel.Get(u"ResultCode").ToInt(), 0);
  lazora.Call(u"ShowProperties");
}

TEST(SettingsPage, WhileTheDeviceIsOnItsSettingsAreLockedAndAnEmptyStopMarkerSwitchesItOff) {
  SerialScannerStand scanner(251);
  auto object = std::make_shared<TStrobel>();
  Write(*object, u"PortNumber", Variant(251));
  Write(*object, u"StopFlag", Variant(7));
  Write(*object, u"StopFlagText", Variant(u"#$0D"_s));
  Write(*object, u"DeviceEnabled", Variant(true));
  ASSERT_TRUE(object->Core().DeviceEnabled());
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    EXPECT_TRUE(form.IsChecked(u"chbDeviceEnabled"));
    for (QStringView locked :
         {u"cbModel", u"cbPortNumber", u"edtMinBarcodeLength", u"cbStopFlag", u"Label7"}) {
      EXPECT_FALSE(form.Find<QWidget>(locked).isEnabled()) << locked.toString();
    }
    for (QStringView open : {u"edtTimeDelta", u"btnLogDrvSetting", u"chbDeviceEnabled", u"btnFindDevice"}) {
      EXPECT_TRUE(form.Find<QWidget>(open).isEnabled()) << open.toString();
    }
    form.Tick(u"chbDeviceEnabled", false);
    EXPECT_FALSE(object->Core().DeviceEnabled());
    EXPECT_TRUE(form.Find<QWidget>(u"cbModel").isEnabled());
    form.Tick(u"chbDeviceEnabled");
    ASSERT_TRUE(object->Core().DeviceEnabled());
    // The stop marker's text, emptied and left, switches the device off (the edit is open when
    // another client switched the device on after the page showed it off).
    auto& stop = form.Find<QLineEdit>(u"edtStopFlagText");
    stop.setEnabled(true);
    stop.clear();
    Q_EMIT stop.editingFinished();
    EXPECT_FALSE(object->Core().DeviceEnabled());
    EXPECT_FALSE(form.IsChecked(u"chbDeviceEnabled"));
    form.Press(u"Отмена");
  });
  EXPECT_EQ(ShowProperties(*object), 0);
}

class TwoKeyboards final : public KeyboardSource {
 public:
  std::vector<KeyboardInfo> Keyboards() override {
    return {{.handle = 10, .name = u"Клавиатура"_s, .hardware_id = u"USB\\VID_046D&PID_C31C"_s},
            {.handle = 11, .name = u"Сканер"_s, .hardware_id = u"USB\\VID_0C2E&PID_0B61"_s}};
  }
  void AddHandler(KeyHandler&) override { ++handlers; }
  void RemoveHandler(KeyHandler&) override { --handlers; }
  void GiveBack(uint64_t) override {}
  void Drop(uint64_t) override {}
  int handlers = 0;
};

TEST(SettingsPage, AKeyboardWedgeScannerIsBoundToAKeyboardChosenFromTheList) {
  TwoKeyboards keyboards;
  SetProcessKeyboards(&keyboards);
  {
    auto object = std::make_shared<TStrobel>();
    ui::DialogDriver user;
    user.Expect([&](ui::Window& form) {
      form.Choose(u"cbModel", u"Сканер штрихкода клавиатурный");
      EXPECT_EQ(Read(*object, u"Model").ToInt(), 31);
      auto& list = form.Find<QComboBox>(u"cmbKernelDevice");
      ASSERT_TRUE(list.isVisible());
      EXPECT_FALSE(form.Find<QWidget>(u"cbPortNumber").isVisible());
      ASSERT_EQ(list.count(), 3);  // every keyboard first, then each one present
      const QString scanner = list.itemText(2);
      EXPECT_TRUE(scanner.contains(u"VID_0C2E")) << scanner.toStdString();
      form.Choose(u"cmbKernelDevice", scanner);
      EXPECT_EQ(Read(*object, u"DeviceUniqueId").ToText(), scanner);
      form.Screenshot(u"scanner_strobel_keyboard");
      form.Press(u"Отмена");
    });
    EXPECT_EQ(ShowProperties(*object), 0);

    Write(*object, u"KeyboardHookEnabled", Variant(false));
    EXPECT_FALSE(Read(*object, u"KeyboardHookEnabled").ToBool());
    EXPECT_EQ(keyboards.handlers, 0);
    Write(*object, u"KeyboardHookEnabled", Variant(true));
    EXPECT_TRUE(Read(*object, u"KeyboardHookEnabled").ToBool());
    EXPECT_EQ(keyboards.handlers, 1);
  }
  SetProcessKeyboards(nullptr);
}

// Whether the edit shows all of its text: with the cursor at its end, the first character is
// still at the left edge, and with the cursor at its start, the last one still shows at the right.
bool ShowsWhole(QLineEdit& edit) {
  const int middle = edit.height() / 2;
  edit.end(false);
  const bool start_shown = edit.cursorPositionAt({1, middle}) == 0;
  edit.home(false);
  const bool end_shown = edit.cursorPositionAt({edit.width() - 2, middle}) == edit.text().size();
  return start_shown && end_shown;
}

// With a keyboard model, whose lists take the room beside the markers, each marker edit shows its
// code text whole: as the page opens, and as a longer one is typed.
TEST(SettingsPage, TheMarkerEditsShowTheirCodeTextsWhole) {
  TwoKeyboards keyboards;
  SetProcessKeyboards(&keyboards);
  {
    auto object = std::make_shared<TLazora>();
    Write(*object, u"Model", Variant(31));
    Write(*object, u"StartFlag", Variant(7));
    Write(*object, u"StartFlagText", Variant(u"#$0D"_s));
    Write(*object, u"StopFlag", Variant(7));
    Write(*object, u"StopFlagText", Variant(u"#$41#$42"_s));
    ui::DialogDriver user;
    user.Expect([&](ui::Window& form) {
      ASSERT_TRUE(form.Find<QWidget>(u"cmbKernelDevice").isVisible());
      auto& start = form.Find<QLineEdit>(u"edtStartFlagText");
      auto& stop = form.Find<QLineEdit>(u"edtStopFlagText");
      EXPECT_EQ(start.text(), u"#$0D");
      EXPECT_EQ(stop.text(), u"#$41#$42");
      EXPECT_TRUE(ShowsWhole(start)) << start.width();
      EXPECT_TRUE(ShowsWhole(stop)) << stop.width();
      form.Type(u"edtStopFlagText", u"#$41#$42#$43#$44");
      QApplication::processEvents();  // the page lays itself out again
      EXPECT_TRUE(ShowsWhole(stop)) << stop.width();
      EXPECT_EQ(Read(*object, u"StopFlagText").ToText(), u"#$41#$42#$43#$44");
      form.Screenshot(u"scanner_lazora_keyboard_markers");
      form.Press(u"Отмена");
    });
    EXPECT_EQ(ShowProperties(*object), 0);
  }
  SetProcessKeyboards(nullptr);
}

// The reader's options show each track's marker whole at every opening, and one typed longer;
// their OK lights the page's "Применить".
TEST(SettingsPage, TheReaderOptionsShowTheirMarkersWhole) {
  auto object = std::make_shared<TLazora>();
  Write(*object, u"Model", Variant(1));
  Write(*object, u"ParseTracks", Variant(true));
  for (int track = 1; track <= 3; ++track)
    Write(*object, u"ReadTrack" + QString::number(track), Variant(true));
  Write(*object, u"Track1StopText", Variant(u"#$3F#$0D#$0A#$03"_s));
  Write(*object, u"Track2StartText", Variant(u"#$25"_s));
  for (int opening = 0; opening < 2; ++opening) {
    ui::DialogDriver user;
    user.Expect([&](ui::Window& form) {
      form.Press(u"btnParseTracks");
      // What the options' OK set is the page's to apply.
      EXPECT_EQ(form.Find<QPushButton>(u"Применить").isEnabled(), opening == 0);
      form.Press(u"Отмена");
    });
    user.Expect([&](ui::Window& reader) {
      auto& stop = reader.Find<QLineEdit>(u"edTrack1Stop");
      EXPECT_EQ(stop.text(), u"#$3F#$0D#$0A#$03");
      for (QStringView name : {u"edTrack1Start", u"edTrack1Stop", u"edTrack2Start", u"edTrack3Stop"}) {
        EXPECT_TRUE(ShowsWhole(reader.Find<QLineEdit>(name))) << name.toString();
      }
      if (opening == 0) {
        reader.Type(u"edTrack3Stop", u"#$3F#$0D#$0A#$03#$04#$05");
        QApplication::processEvents();
        EXPECT_TRUE(ShowsWhole(reader.Find<QLineEdit>(u"edTrack3Stop")));
        EXPECT_THAT(reader.CutTexts(), testing::IsEmpty());
        reader.Press(u"OK");
        return;
      }
      reader.Press(u"Отмена");
    });
    EXPECT_EQ(ShowProperties(*object), 0);
  }
}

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

// The first driver's page for a keyboard card reader on a real screen with a window manager: its
// markers whole, "Длина" taking the digits typed and no letter, and its reader options open with the
// box ticked, at a click on their "...". Failures go to the standard error output, and their count
// is the answer.
TILLON_TEST_CHILD(LazorasReaderPageOnScreen) {
  if (!ui::HasDisplay()) return 100;
  const QString display = qEnvironmentVariable("DISPLAY");
  TwoKeyboards keyboards;
  SetProcessKeyboards(&keyboards);
  int failures = 0;
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "%s\n", what);
    ++failures;
  };
  bool reader_seen = false;
  {
    auto object = std::make_shared<TLazora>();
    Write(*object, u"Model", Variant(32));
    Write(*object, u"ParseTracks", Variant(true));
    Write(*object, u"StartFlag", Variant(7));
    Write(*object, u"StartFlagText", Variant(u"#$0D"_s));
    Write(*object, u"StopFlag", Variant(7));
    Write(*object, u"StopFlagText", Variant(u"#$41#$42"_s));
    ui::DialogDriver user;
    user.Expect([&](ui::Window& form) {
      TestWindow::PlaceOnScreen(display, form.Title());
      SaveScreen(u"scanner_lazora_reader_page"_s);
      for (QStringView edit : {u"edtStartFlagText", u"edtStopFlagText"}) {
        if (!ShowsWhole(form.Find<QLineEdit>(edit))) fail("a marker edit cuts its text");
      }
      if (!form.CutTexts().isEmpty()) fail("a label of the page cuts its text");
      // Letters typed on the keyboard into "Длина" never get in, nor light "Применить".
      auto& length = form.Find<QLineEdit>(u"edtMinBarcodeLength");
      const QPoint in_length = length.mapToGlobal(length.rect().center());
      const ProcessResult typed = RunProcess(
          u"xdotool"_s, {u"mousemove"_s, QString::number(in_length.x()), QString::number(in_length.y()),
                         u"click"_s, u"1"_s, u"key"_s, u"End"_s, u"type"_s, u"abc7"_s});
      if (typed.exit_code != 0) fail("xdotool did not type");
      Eventually([&] {
        QCoreApplication::processEvents();
        return length.text() != u"4";
      });
      if (length.text() != u"47") fail("\"Длина\" did not take the digit alone");
      if (Read(*object, u"MinBarcodeLength").ToInt() != 47) fail("the typed length did not reach the core");
      auto& more = form.Find<QPushButton>(u"btnParseTracks");
      if (!more.isVisible() || !more.isEnabled()) fail("the reader options' \"...\" is closed");
      const QPoint at = more.mapToGlobal(more.rect().center());
      const ProcessResult click = RunProcess(u"xdotool"_s, {u"mousemove"_s, QString::number(at.x()),
                                                            QString::number(at.y()), u"click"_s, u"1"_s});
      if (click.exit_code != 0) fail("xdotool did not click");
      Eventually([&] {
        QCoreApplication::processEvents();
        return reader_seen;
      });
      form.Press(u"Отмена");
    });
    user.Expect([&](ui::Window& reader) {
      reader_seen = reader.Title() == u"Настройки ридера";
      TestWindow::PlaceOnScreen(display, reader.Title());
      SaveScreen(u"scanner_lazora_reader_options"_s);
      if (!reader.CutTexts().isEmpty()) fail("a label of the reader options cuts its text");
      reader.Press(u"Отмена");
    });
    if (ShowProperties(*object) != 0) fail("the page did not open");
  }
  SetProcessKeyboards(nullptr);
  if (!reader_seen) fail("the click on \"...\" opened no reader options");
  return failures;
}

TEST(SettingsPage, TheReaderPageShowsItsMarkersWholeAndOpensTheReaderOptionsOnAScreen) {
  XDisplay display({}, {}, {1280, 1024});
  display.StartWindowManager();
  const auto [exit_code, errors] = display.RunChild("LazorasReaderPageOnScreen");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

}  // namespace
}  // namespace tillon::scanners
