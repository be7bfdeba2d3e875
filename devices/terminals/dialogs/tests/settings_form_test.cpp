// The settings form and the property page as a service engineer uses them: through the dialog
// module, on a driver state of the test's own registry, against the terminal stand on a pty.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextDocument>
#include <QTimer>

#include "devices/terminals/dialogs.h"
#include "devices/terminals/terminal_object.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/serial_port.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/terminals/data_terminal.h"

namespace tillon::terminals {
namespace {

using namespace Qt::StringLiterals;

// SavedPort reads this key under the current user's root and finds each device in a subkey of its
// own, the first being Device0.
constexpr char16_t kDevices[] = u".DEFAULT\\SOFTWARE\\KorvelT\\Drivers\\Terminals\\2.0";

// The search opens every COM port: all but the stands' are unplugged, so that it leaves the
// machine's own ports alone; `broken` ones are there but cannot be opened as a serial port.
void UnplugOtherPorts(std::initializer_list<int> keep, std::initializer_list<int> broken = {}) {
  MakeFolders(QFileInfo(SerialPortLinkPath(1)).path());
  // Opening for writing creates the file; nothing needs to be put in it.
  QFile plain(TestPath(u"not-a-port"_s));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  for (int number = 1; number <= 16; ++number) {
    if (std::find(keep.begin(), keep.end(), number) != keep.end()) continue;
    const bool is_broken = std::find(broken.begin(), broken.end(), number) != broken.end();
    // QFile::link does not overwrite, so an old link has to go first. If there was none, the
    // failed removal does no harm.
    QFile::remove(SerialPortLinkPath(number));
    QFile::link(TestPath(is_broken ? u"not-a-port"_s : u"unplugged"_s), SerialPortLinkPath(number));
  }
}

// Looks at what is stored, not at the live driver state, so a test can tell an edit from a save.
// The result is empty if the key, the device or its port value is missing.
std::optional<int> SavedPort() {
  const auto key = ReadRegistry(RegistryRoot::kCurrentUser, kDevices);
  if (!key) return std::nullopt;
  const RegistryKey* device = key->Find(u"Device0"_s);
  return device ? device->Integer(u"ComPort") : std::nullopt;
}

class SettingsForm : public testing::Test {
 protected:
  // The stand is a member and has linked COM3 before this body runs, hence the 3 to keep. Saving
  // at once gives each test a stored device to start from, with port 2.
  SettingsForm() {
    UnplugOtherPorts({3});
    state_.emplace();
    state_->SaveDevices();
  }
  // The form on the stand's port, with a short time-out against silence.
  void OnStand(ui::Window& form) {
    form.Choose(u"ComboBoxPortNumber", u"COM3");
    form.Type(u"SpinEdit1", u"150");
  }

  // A terminal that hears 9600 baud only.
  std::optional<DataTerminal> terminal_{std::in_place, 3, DataTerminal::Model::kZebex, "3.10", 9600};
  std::optional<TTerminals> state_;
  ui::DialogDriver user_;
};

// The form shows rates and formats as text while the driver keeps codes: 9600 is 7 and 115200 is
// 14. Each choice reaches the driver state at once, and the first one turns "Применить" on.
TEST_F(SettingsForm, RatesMapToTheDriversCodes) {
  user_.Expect([&](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Терминалы сбора данных");
    EXPECT_EQ(form.Text(u"EditResult"), u"Ошибок нет");
    EXPECT_FALSE(form.Find(u"Применить").isEnabled());
    form.Choose(u"ComboBoxBaudRate", u"9600");
    EXPECT_EQ(state_->BaudRate(), 7);
    EXPECT_TRUE(form.Find(u"Применить").isEnabled());
    form.Choose(u"ComboBoxBaudRate", u"115200");
    EXPECT_EQ(state_->BaudRate(), 14);
    form.Choose(u"ComboBoxParity", u"чётность");
    form.Choose(u"ComboBoxDataByte", u"7 бит");
    form.Choose(u"ComboBoxStopByte", u"2 бит");
    EXPECT_EQ(state_->Parity(), 2);
    EXPECT_EQ(state_->DataBits(), 3);
    EXPECT_EQ(state_->StopBits(), 2);
    form.Screenshot(u"terminals_settings_form");
    form.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);

  // The codes that name a rate twice read back as the first of the pair.
  for (const auto& [code, shown] : {std::pair{6, u"4800"}, std::pair{9, u"14400"}}) {
    state_->SetBaudRate(code);
    // The step refers to this turn's `shown`, so the form has to run before the turn ends.
    user_.Expect([&](ui::Window& form) {
      EXPECT_EQ(form.Text(u"ComboBoxBaudRate"), shown);
      form.Press(u"Закрыть");
    });
    ShowSettingsForm(*state_);
  }
}

TEST_F(SettingsForm, CloseKeepsTheRegistryAndOkSavesIt) {
  // The port the fixture saved. Both halves of the test choose COM7, so only the way the form is
  // left can make the difference.
  ASSERT_EQ(SavedPort(), 2);
  user_.Expect([&](ui::Window& form) {
    form.Choose(u"ComboBoxPortNumber", u"COM7");
    EXPECT_EQ(state_->PortNumber(), 7) << "the live settings follow the controls";
    form.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
  EXPECT_EQ(SavedPort(), 2);

  user_.Expect([&](ui::Window& form) {
    form.Choose(u"ComboBoxPortNumber", u"COM7");
    form.Press(u"ok");
  });
  ShowSettingsForm(*state_);
  EXPECT_EQ(SavedPort(), 7);
}

// The registry's files can no longer be written: a file stands where their folder was.
void BreakRegistry() {
  ASSERT_TRUE(QDir(TestPath(u"registry"_s)).removeRecursively());
  // The folder has to be gone first, since a file can't take a name that a folder still holds.
  WriteFile(TestPath(u"registry"_s), "not a folder");
}

TEST_F(SettingsForm, ASaveThatFailsIsSaidWithItsReasonAndTheWindowStays) {
  const auto refused = [](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Терминалы сбора данных");
    EXPECT_THAT(box.Message().toStdString(), testing::StartsWith("Логические устройства не сохранены: "));
    // The fixed part of the message is 36 characters with its last blank, so more than 40 means
    // that at least five of the reason follow.
    EXPECT_GT(box.Message().size(), 40) << "the reason follows";
    box.Press(u"OK");
  };
  BreakRegistry();
  user_.Expect([&](ui::Window& form) {
    form.Choose(u"ComboBoxPortNumber", u"COM7");
    form.Press(u"Применить");
    EXPECT_TRUE(form.Find(u"Применить").isEnabled()) << "nothing was saved";
    // The save fails again, so "ok" must leave the form open; otherwise there would be no window
    // left for "Закрыть". Two failed saves bring two boxes, hence the two expectations below.
    form.Press(u"ok");
    form.Press(u"Закрыть");
  });
  user_.Expect(refused);
  user_.Expect(refused);
  ShowSettingsForm(*state_);

  user_.Expect([&](ui::Window& page) {
    page.Choose(u"ComboBoxPortNumber", u"COM9");
    page.Press(u"OK");
    // As with the form, the page survives the refused "OK" and has to be cancelled.
    page.Press(u"Отмена");
  });
  user_.Expect(refused);
  ShowPropertyPage(*state_);
}

TEST_F(SettingsForm, ASaveAtReleaseThatFailsIsLogged) {
  BreakRegistry();
  testing::internal::CaptureStderr();
  // Destroying the driver state saves its devices. No window is open then to report a failure, so
  // it goes to the error stream, and the capture has to begin before this line.
  state_.reset();
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Terminals: Логические устройства не сохранены: "));
}

TEST_F(SettingsForm, LockedDevicesOfferNoListChanges) {
  state_->lock_devices = true;
  // Shared by both windows, which use the same names for the controls that change the device list.
  const auto locked = [](ui::Window& window) {
    for (const char16_t* key : {u"Добавить", u"Удалить", u"Изменить имя", u"ComboBox2"})
      EXPECT_FALSE(window.Find(QStringView(key)).isEnabled()) << QStringView(key).toString().toStdString();
  };
  user_.Expect([&](ui::Window& form) {
    locked(form);
    form.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
  user_.Expect([&](ui::Window& page) {
    locked(page);
    page.Press(u"Отмена");
  });
  ShowPropertyPage(*state_);
}

TEST_F(SettingsForm, DevicesAreAddedRenamedAndDeleted) {
  user_.Expect([&](ui::Window& form) {
    // "Добавить" asks for a name in an input box, driven by the second step.
    form.Press(u"Добавить");
    form.Press(u"ok");
  });
  user_.Expect([](ui::Window& input) {
    EXPECT_EQ(input.Title(), u"Введите имя устройства");
    input.Type(u"Введите имя устройства", u"Склад");
    input.Press(u"OK");
  });
  ShowSettingsForm(*state_);
  EXPECT_EQ(state_->DeviceCount(), 2);
  EXPECT_EQ(state_->CurrentDeviceName(), u"Склад");

  user_.Expect([&](ui::Window& form) {
    EXPECT_EQ(form.Text(u"ComboBox2"), state_->DeviceList().last());
    // The first renaming is cancelled and the second accepted, so the name must go from "Склад"
    // straight to "Зал", and "Склад 2" must not show up.
    form.Press(u"Изменить имя");
    form.Press(u"Изменить имя");
    EXPECT_EQ(form.Text(u"ComboBox2"), u"№" + QString::number(state_->CurrentDeviceNumber()) + u" Зал");
    form.Press(u"Удалить");
    form.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& name) {
    EXPECT_EQ(name.Title(), u"Ввод имени  устройства");
    EXPECT_EQ(name.Text(u"Введите имя  устройства :"), u"Склад");
    name.Type(u"Введите имя  устройства :", u"Склад 2");
    name.Screenshot(u"terminals_enter_name");
    name.Press(u"Отменить");
  });
  user_.Expect([](ui::Window& name) {
    name.Type(u"Введите имя  устройства :", u"Зал");
    name.Press(u"Ok");
  });
  // The deletion asks first and is answered with "Да", which brings the two devices down to one.
  user_.ExpectMessage(u"Удалить текущее логическое устройство? ", u"Да");
  ShowSettingsForm(*state_);
  EXPECT_EQ(state_->DeviceCount(), 1);
}

// A name of 300 characters, with letters beyond code page 1251 among them, leaves the form as
// large as it was, then and when it opens again: the list shows the name cut, its tooltip shows it
// whole, and it is stored whole.
TEST_F(SettingsForm, ALongNameKeepsTheFormsSizeAndIsStoredWhole) {
  const QString name = QString(100, u'Ж') + QString(100, u'W') + QString(100, u'€');
  // Looks the entry up anew at each call, so it gives the old name before the renaming and the new
  // one after it.
  const auto shown = [this] { return state_->DeviceList().at(state_->CurrentDeviceIndex()); };
  // Measured when the form first opens and compared again in the second step, so it has to outlive
  // both.
  QSize size;
  user_.Expect([&](ui::Window& form) {
    size = form.Widget().size();
    form.Press(u"Изменить имя");
    EXPECT_EQ(form.Widget().size(), size);
    EXPECT_EQ(form.Text(u"ComboBox2"), shown());
    form.Press(u"ok");
  });
  user_.Expect([&](ui::Window& input) {
    input.Type(u"Введите имя  устройства :", name);
    input.Press(u"Ok");
  });
  ShowSettingsForm(*state_);
  ASSERT_TRUE(shown().endsWith(name));

  user_.Expect([&](ui::Window& form) {
    EXPECT_EQ(form.Widget().size(), size);
    // The width the layout asks for must not grow either; the window's size alone would not show
    // that the long name was pushing at it.
    EXPECT_EQ(form.Widget().sizeHint().width(), size.width());
    const auto& list = form.Find<QComboBox>(u"ComboBox2");
    EXPECT_EQ(list.currentText(), shown());
    EXPECT_EQ(list.toolTip(), shown());
    // The tooltip is set on the list's entry as well as on the closed box, so the whole name can
    // be read in both places.
    EXPECT_EQ(list.itemData(list.currentIndex(), Qt::ToolTipRole).toString(), shown());
    form.Screenshot(u"terminals_settings_form_long_name");
    form.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
  state_.reset();
  // A fresh driver state knows only what was stored, so finding the name here shows that "ok"
  // saved it uncut. The old state is destroyed first.
  TTerminals stored;
  EXPECT_TRUE(stored.DeviceList().at(stored.CurrentDeviceIndex()).endsWith(name));
}

// Three checks bring three messages in this order: at 115200 the terminal, which hears 9600 only,
// stays silent; at 9600 it answers; and COM5 was unplugged by the fixture, so that port can't be
// opened.
TEST_F(SettingsForm, TheLinkCheckNamesTheTerminalAtItsSpeed) {
  state_->SetPortNumber(3);
  state_->SetTimeout(150);
  // The driver holds COM3 open from here on, so the check has to borrow the port from it and give
  // it back.
  state_->SetDeviceEnabled(true);
  ASSERT_TRUE(state_->DeviceEnabled());
  user_.Expect([&](ui::Window& form) {
    OnStand(form);
    form.Choose(u"ComboBoxBaudRate", u"115200");
    form.Press(u"Проверка связи");
    form.Choose(u"ComboBoxBaudRate", u"9600");
    form.Press(u"Проверка связи");
    EXPECT_TRUE(state_->DeviceEnabled()) << "the driver's port is open again";
    form.Choose(u"ComboBoxPortNumber", u"COM5");
    form.Press(u"Проверка связи");
    form.Press(u"Закрыть");
  });
  user_.ExpectMessage(u"Нет связи");
  // The driver's own port was closed for the check: else the check could not have opened it.
  user_.ExpectMessage(u"Терминал  PDx-10  версия 3.10     ID:0001");
  user_.ExpectMessage(u"Порт недоступен !");
  ShowSettingsForm(*state_);
  EXPECT_EQ(terminal_->Refused(), 0);
}

// Follows one value through its three states. COM9 is live but not saved, then saved by
// "Применить"; COM4 is live only, and "Отмена" drops it, which brings the driver back to 9.
TEST_F(SettingsForm, ThePageAppliesEditsLiveAndSavesOnTheHostsApply) {
  user_.Expect([&](ui::Window& page) {
    EXPECT_EQ(page.Find<QSpinBox>(u"SpinEdit1").maximum(), 3000);
    page.Choose(u"ComboBoxPortNumber", u"COM9");
    EXPECT_EQ(state_->PortNumber(), 9);
    EXPECT_EQ(SavedPort(), 2) << "a live edit is not saved";
    page.Screenshot(u"terminals_property_page");
    page.Press(u"Применить");
    EXPECT_EQ(SavedPort(), 9);
    page.Choose(u"ComboBoxPortNumber", u"COM4");
    page.Press(u"Отмена");
  });
  ShowPropertyPage(*state_);
  EXPECT_EQ(state_->PortNumber(), 9) << "the page reloads what was saved";
}

TEST_F(SettingsForm, TheSystemSettingsShowTheRecordAndWriteWhatChanged) {
  state_->SetPortNumber(3);
  state_->SetBaudRate(7);
  state_->SetTimeout(300);
  terminal_->SetForm(4, {.name = "GOODS", .fields = 3, .records = {{"a", "b", "c"}}});
  user_.Expect([&](ui::Window& form) {
    // The system settings are read from the terminal, so the device is enabled first, with the
    // port, rate and time-out set above.
    form.Tick(u"dvcEnable");
    form.Press(u"Системные параметры");
    form.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& system) {
    EXPECT_EQ(system.Title(), u"Системные установки терминала");
    // Each label is widened after its colon to more than 28 characters.
    EXPECT_EQ(system.Text(u"Label1"), u"Тип терминала:" + QString(9, u' ') + u"PDx-10");
    EXPECT_EQ(system.Text(u"Label4"), u"RAM:" + QString(22, u' ') + u"512");
    EXPECT_EQ(system.Text(u"DateEdit"), u"31.12.24");
    EXPECT_EQ(system.Text(u"TimeEdit"), u"10:20:30");
    EXPECT_TRUE(system.IsChecked(u"Средне"));
    EXPECT_TRUE(system.IsChecked(u"10 мин"));
    EXPECT_FALSE(system.Find(u"Записать").isEnabled());
    system.Screenshot(u"terminals_system_settings");
    system.Tick(u"Громко");
    system.Tick(u"30 мин");
    system.Press(u"Записать");
    // Only the sound and the power-off time were changed, so the date must not be sent. The stand
    // keeps it month first, while the dialog shows the day first.
    EXPECT_EQ(terminal_->Clock(true), "12/31/24") << "the date was not changed";
    // The date is a date editor's: a day or a month that no calendar has does not get in, and a
    // day past the month's end is shown as its last.
    const std::pair<QString, QString> dates[] = {
        {u"45.13.99"_s, u"31.12.24"_s}, {u"ab.cd.ef"_s, u"31.12.24"_s}, {u"29.02.25"_s, u"28.02.25"_s}};
    for (const auto& [typed, shown] : dates) {
      system.Type(u"DateEdit", typed);
      EXPECT_EQ(system.Text(u"DateEdit"), shown) << typed.toStdString();
    }
    system.Type(u"DateEdit", u"29.02.00");
    EXPECT_EQ(system.Text(u"DateEdit"), u"29.02.00") << "a year of this century, so 2000 is leap";
    system.Type(u"DateEdit", u"01.02.25");
    system.Press(u"Записать");
    system.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
  EXPECT_EQ(terminal_->Sound(), 3);
  EXPECT_EQ(terminal_->PowerOff(), 4);
  // Day and month differ in 01.02.25, so a date sent in the wrong order would show here.
  EXPECT_EQ(terminal_->Clock(true), "02/01/25");
  // The time was not edited. A time that was written would stand here with slashes, as in the next
  // test.
  EXPECT_EQ(terminal_->Clock(false), "10:20:30");
  EXPECT_EQ(terminal_->Refused(), 0);
}

// A record that could not be read shows sound and power-off values that are not the terminal's:
// they are not offered, and "Записать" sends only the clock that the user set.
TEST_F(SettingsForm, TheSystemSettingsWriteNothingThatWasNotRead) {
  state_->SetPortNumber(3);
  state_->SetBaudRate(7);
  state_->SetTimeout(300);
  // Cut before the form opens, so that the record can't be read. The link comes back inside the
  // system window's step, so the write that follows does reach the terminal.
  terminal_->CutLink(true);
  user_.Expect([&](ui::Window& form) {
    form.Tick(u"dvcEnable");
    form.Press(u"Системные параметры");
    form.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& system) {
    EXPECT_EQ(system.Text(u"EditResult"), u"Нет связи");
    terminal_->CutLink(false);
    system.Type(u"TimeEdit", u"11:22:33");
    system.Press(u"Записать");
    EXPECT_EQ(system.Text(u"EditResult"), u"Ошибок нет");
    // A successful write does not make up for the failed read: the two groups still show values
    // that are not the terminal's, so they stay off.
    EXPECT_FALSE(system.Find(u"RadioGroupSound").isEnabled());
    EXPECT_FALSE(system.Find(u"RadioGroupPowerOff").isEnabled());
    system.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
  // The values the stand started with, untouched by the write.
  EXPECT_EQ(terminal_->Sound(), 2);
  EXPECT_EQ(terminal_->PowerOff(), 1);
  EXPECT_EQ(terminal_->Clock(false), "11/22/33");
  EXPECT_EQ(terminal_->Refused(), 0);
}

// The memo's lines once the search has ended.
QStringList Memo(ui::Window& search) {
  return search.Find<QPlainTextEdit>(u"MemoSearch").toPlainText().split(u'\n');
}

TEST_F(SettingsForm, TheSearchListsTheTerminalOnTheThirdOfEightPorts) {
  // The broken ports get a line in the memo, as they exist, while the unplugged ones, such as COM9
  // and COM10, get none. This must run before the stand on COM11 is built, since it would remove
  // that stand's link.
  UnplugOtherPorts({3}, {1, 2, 4, 5, 6, 7, 8});
  // Moves the 9600 baud terminal from COM3 to COM11, which frees COM3 for the second stand. The
  // search must find both, each at its own speed, and must go on past COM8.
  terminal_.emplace(11, DataTerminal::Model::kZebex, "3.10", 9600);
  DataTerminal fast(3, DataTerminal::Model::kZebex);
  user_.Expect([&](ui::Window& form) {
    form.Press(u"Поиск оборудования");
    form.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& search) {
    EXPECT_FALSE(search.Find(u"Прервать").isEnabled());
    // The press returns when the search has ended, so the memo can be read on the next line.
    search.Press(u"Поиск");
    const QString none = u"-> устройство не найдено  "_s;
    EXPECT_EQ(
        Memo(search),
        (QStringList{u"COM1"_s + none, u"COM2"_s + none,
                     u"COM3-> терминал  PDx-10   версия 3.10     ID:0001 на 115200бод. "_s, u"COM4"_s + none,
                     u"COM5"_s + none, u"COM6"_s + none, u"COM7"_s + none, u"COM8"_s + none,
                     u"COM11-> терминал  PDx-10   версия 3.10     ID:0001 на 9600бод. "_s,
                     u"Поиск завершён"_s}));
    search.Screenshot(u"terminals_search");
    search.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
}

TEST_F(SettingsForm, AStoppedSearchSaysSo) {
  UnplugOtherPorts({3}, {1, 2, 4});
  // The fixture's stand has to leave COM3 before the silent line is linked there.
  terminal_.reset();
  PseudoTerminal silent;  // every line setting waits out its time-out here
  silent.LinkAsCom(3);
  user_.Expect([&](ui::Window& form) {
    form.Press(u"Поиск оборудования");
    form.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& search) {
    // The press on "Поиск" below does not return before the search ends, so the stop has to come
    // from a timer that fires while it runs. The timer lives in this step and ends with it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      // Waits until COM3 is being searched, where the silence leaves time to press. The stop adds
      // a line to the memo, after which this condition no longer holds.
      if (Memo(search).last() == u"COM3-> поиск ...") search.Press(u"Прервать");
    });
    watch.start(1);
    search.Press(u"Поиск");
    const QStringList memo = Memo(search);
    ASSERT_GE(memo.size(), 2);
    // The port being searched keeps its "поиск ..." line without a result, and the notice of the
    // stop comes right after it.
    EXPECT_EQ(memo.mid(memo.size() - 2),
              (QStringList{u"COM3-> поиск ..."_s, u"Поиск прерван пользователем."_s}));
    search.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
}

// ShowProperties saves the devices, opens the form on the process's driver state, and afterwards
// drops what the form did not save and puts the current device back on its port.
TEST(ShowProperties, OpensTheFormAndRestoresWhatItDidNotSave) {
  UnplugOtherPorts({3});
  DataTerminal terminal(3, DataTerminal::Model::kZebex);
  TTerminal object;
  Variant args[] = {Variant(3)};
  // The port is set through the object's members, as a host program would do it, and is the value
  // that must be back at the end.
  ASSERT_TRUE(object.Invoke(*object.FindMember(u"PortNumber"), InvokeKind::kPut, args).status == hr::kOk);
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    EXPECT_EQ(form.Text(u"ComboBoxPortNumber"), u"COM3");
    form.Type(u"SpinEdit1", u"300");
    form.Press(u"Проверка связи");
    // Left unsaved by "Закрыть". The time-out above serves the link check, which must find the
    // terminal on COM3 before the port is changed.
    form.Choose(u"ComboBoxPortNumber", u"COM8");
    form.Press(u"Закрыть");
  });
  user.ExpectMessage(u"Терминал  PDx-10  версия 3.10     ID:0001");
  const CallResult shown = object.Invoke(*object.FindMember(u"ShowProperties"), InvokeKind::kCall, {});
  ASSERT_EQ(shown.status, hr::kOk);
  EXPECT_EQ(shown.value.ToInt(), 0);
  // The live port was 8 when the form closed; 3 is what ShowProperties had saved before opening
  // it.
  EXPECT_EQ(object.Invoke(*object.FindMember(u"PortNumber"), InvokeKind::kCall, {}).value.ToInt(), 3);
}

TEST_F(SettingsForm, TheAboutBoxShowsItsPictureBesideItsTexts) {
  user_.Expect([&](ui::Window& form) {
    form.Press(u"О программе");
    form.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& about) {
    EXPECT_EQ(about.Title(), u"О программе");
    const auto& picture = about.Find<QLabel>(u"Image1");
    EXPECT_TRUE(picture.isVisible());
    EXPECT_FALSE(picture.pixmap().isNull());
    // A label lower than its picture would crop it.
    EXPECT_GE(picture.height(), picture.pixmap().height()) << "shown whole";
    EXPECT_THAT(about.CutTexts(), testing::IsEmpty());
    // A caption before a link keeps its blanks as the label shows it.
    QStringList shown;
    // HTML folds a run of blanks into one, so the label's source text would not tell what the user
    // sees. Laying it out in a document does, and toPlainText gives non-breaking spaces back as
    // ordinary blanks. Labels not marked as rich text are left out.
    for (const QLabel* label : about.Widget().findChildren<QLabel*>()) {
      QTextDocument document;
      document.setHtml(label->text());
      if (label->textFormat() == Qt::RichText) shown << document.toPlainText();
    }
    // The two blanks after the first word are the point: they are there only if the label's markup
    // protects them.
    EXPECT_THAT(shown, testing::Contains(u"Служба  технической поддержки : support@tillon.example"_s));
    about.Screenshot(u"terminals_about");
    about.Press(u"ok");
  });
  ShowSettingsForm(*state_);
}

}  // namespace
}  // namespace tillon::terminals
