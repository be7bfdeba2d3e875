// The settings window, as the till's administrator meets it through ShowVisual. The driver runs in
// this process here, so that the window can be driven: this is the one test of the program that
// loads the device list in-process.
#include <QComboBox>
#include <QDir>
#include <QSpinBox>

#include "platform/automation/class_registry.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/display/virtual_display.h"

namespace tillon {
namespace {

constexpr char16_t kKey[] = u"software\\KorvelT\\Drivers\\CustomersDisplay";

TEST(GlintelSettings, TheWindowListsAddsTestsAndSavesOnlyWhatWasApplied) {
  VirtualDisplay display(4, VirtualDisplay::Model::kDatecs);
  UpdateRegistry(RegistryRoot::kCurrentUser, kKey, [](RegistryKey& root) {
    for (int n = 0; n < 3; ++n) {
      RegistryKey& key = root.Create(u"Device"_s + QString::number(n));
      key.SetInteger(u"Number", n * 2 + 1);
      key.SetText(u"Name", u"Касса "_s + QString::number(n + 1));
      key.SetInteger(u"ComPort", 4);
      key.SetInteger(u"XMax", 20);
      key.SetInteger(u"YMax", 2);
    }
  });
  const Variant driver = CreateObject(u"Glintel.v1_2");
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Дисплей покупателя. 2.0");
    const auto& devices = form.Find<QComboBox>(u"Текущее логическое устройство");
    ASSERT_EQ(devices.count(), 3);
    EXPECT_EQ(devices.itemText(1), u"№3 Касса 2");
    EXPECT_EQ(form.Text(u"Номер порта"), u"COM4");
    EXPECT_EQ(form.Text(u"Скорость"), u"9600");
    EXPECT_FALSE(form.Find<QWidget>(u"Установить скорость:").isVisible());
    form.Screenshot(u"glintel_settings");
    form.Press(u"Тест");
    EXPECT_TRUE(Eventually([&] { return display.Lines().value(1).startsWith(" BAUDRATE  7"); }));
    EXPECT_EQ(display.Lines().value(0), QByteArray("  COMPORT 4").leftJustified(20));
    EXPECT_FALSE(form.IsChecked(u"Включение дисплея"));
    form.Press(u"Добавить");  // the name window is the next step
    EXPECT_EQ(devices.currentText(), u"№2 Касса у окна");
    form.Choose(u"Модель (Протокол)", u"Epson");
    form.Press(u"Применить");
    form.Choose(u"Перекодировка", u"CP855 CYR");  // not applied: lost when the window closes
    form.Press(u"Дополнительно");
    form.Press(u"Закрыть");
  });
  user.Expect([](ui::Window& name) {
    EXPECT_EQ(name.Title(), u"Ввод имени  устройства");
    name.Type(u"name", u"Касса у окна");
    name.Press(u"Ok");
  });
  user.Expect([](ui::Window& more) {
    EXPECT_EQ(more.Title(), u"Дополнительно");
    more.Tick(u"Использование дисплея Корвел-Д");
    more.Type(u"Строку", u"#$1B#$20");
    more.Press(u"HEX->Текст");
    EXPECT_EQ(more.Text(u"Строку"), u"\x1b ");
    more.Screenshot(u"glintel_additional");
    more.Press(u"Закрыть");
  });
  driver.Call(u"ShowVisual");
  EXPECT_EQ(driver.Get(u"DeviceCount"), 4);
  EXPECT_EQ(driver.Get(u"CurrentDeviceName"), u"Касса у окна");
  EXPECT_EQ(driver.Get(u"DisplType"), 6);
  EXPECT_EQ(driver.Get(u"ConvertSymbols"), 0);
  const RegistryKey key = *ReadRegistry(RegistryRoot::kCurrentUser, kKey);
  EXPECT_EQ(key.Find(u"Device4")->Text(u"Name"), u"Касса у окна");
}

TEST(GlintelSettings, TheDisplaysSpeedIsSetAndThePortFollows) {
  VirtualDisplay display(4, VirtualDisplay::Model::kDatecs);
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    form.Choose(u"Номер порта", u"COM4");
    form.Press(u"Дополнительно");
    EXPECT_TRUE(form.Find<QWidget>(u"Установить скорость:").isVisible());
    form.Press(u"Применить");
    form.Choose(u"display_speed", u"19200");
    form.Press(u"Установить скорость:");
    EXPECT_EQ(form.Text(u"Скорость"), u"19200");
    form.Press(u"OK");
  });
  user.Expect([](ui::Window& more) {
    more.Tick(u"Использование дисплея Корвел-Д");
    more.Press(u"Закрыть");
  });
  const Variant driver = CreateObject(u"Glintel.v1_2");
  driver.Call(u"ShowVisual");
  EXPECT_EQ(driver.Get(u"BaudRate"), 9);
  EXPECT_TRUE(display.AwaitReceived(3));
  EXPECT_TRUE(display.Received().contains(Hex("1b fa 05")));
  driver.Set(u"Enable", 1);
  EXPECT_EQ(display.PeerSpeed(), 19200);
}

// A fresh account's device stores 0 for its size; the window offers the fields' defaults instead.
TEST(GlintelSettings, AFreshDeviceShowsTheDefaultSizeAndOkStoresIt) {
  ui::DialogDriver user;
  user.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Find<QSpinBox>(u"Длина строки").value(), 20);
    EXPECT_EQ(form.Find<QSpinBox>(u"Количество строк").value(), 2);
    form.Screenshot(u"glintel_settings_fresh");
    form.Press(u"OK");
  });
  const Variant driver = CreateObject(u"Glintel.v1_2");
  EXPECT_EQ(driver.Get(u"XSize"), 0);
  driver.Call(u"ShowVisual");
  EXPECT_EQ(driver.Get(u"XSize"), 20);
  EXPECT_EQ(driver.Get(u"YSize"), 2);
  const RegistryKey key = *ReadRegistry(RegistryRoot::kCurrentUser, kKey);
  EXPECT_EQ(key.Find(u"Device0")->Integer(u"XMax"), 20);
  EXPECT_EQ(key.Find(u"Device0")->Integer(u"YMax"), 2);
}

// "Применить" and "OK" that cannot store the settings say why and leave the window open with the
// edit, which a later save stores. A name that a folder holds refuses root as well.
TEST(GlintelSettings, ASaveThatFailsIsSaidAndTheWindowStaysOpen) {
  const QString registry = JoinPath(StateFolder(), u"registry/user.txt");
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    form.Choose(u"Модель (Протокол)", u"Epson");
    RenameFile(registry, registry + u".kept");
    MakeFolders(registry);
    form.Press(u"Применить");  // refused: the box comes next
    form.Press(u"OK");         // refused as well
    EXPECT_TRUE(form.Widget().isVisible());
    EXPECT_EQ(form.Text(u"Модель (Протокол)"), u"Epson");
    QDir(registry).removeRecursively();
    RenameFile(registry + u".kept", registry);
    form.Press(u"OK");
  });
  for (int box = 0; box < 2; ++box) {
    user.Expect([&](ui::Window& message) {
      EXPECT_THAT(message.Message(), HasText(registry));
      if (box == 0) message.Screenshot(u"glintel_settings_refused");
      message.Press(u"OK");
    });
  }
  const Variant driver = CreateObject(u"Glintel.v1_2");
  driver.Call(u"ShowVisual");
  EXPECT_EQ(driver.Get(u"ResultCode"), 0);
  EXPECT_EQ(driver.Get(u"DisplType"), 6);
  const RegistryKey key = *ReadRegistry(RegistryRoot::kCurrentUser, kKey);
  EXPECT_EQ(key.Find(u"Device0")->Integer(u"DisplType"), 6);
}

TEST(GlintelSettings, TheCommandTextTurnsToCharactersAndBack) {
  ui::DialogDriver user;
  user.Expect([](ui::Window& form) {
    form.Press(u"Дополнительно");
    form.Press(u"Закрыть");
  });
  user.Expect([](ui::Window& more) {
    more.Type(u"Строку", u"#$1B#$2");
    more.Press(u"HEX->Текст");  // refused: the message is the next step
    EXPECT_EQ(more.Text(u"Строку"), u"#$1B#$2");
    more.Type(u"Строку", u"#$1B#$20");
    more.Press(u"HEX->Текст");
    more.Press(u"Текст->HEX");
    EXPECT_EQ(more.Text(u"Строку"), u"#$1B#$20");
    more.Press(u"HEX->Текст");
    more.Press(u"Закрыть");
  });
  user.ExpectMessage(u"Формат ввода байта данных HEX: #$HH.");
  Variant(CreateObject(u"Glintel.v1_2")).Call(u"ShowVisual");
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

// A name of 300 characters, with letters beyond code page 1251 among them, leaves the window as
// wide as it was, then and when it opens again: the list shows the name cut and its tooltip whole,
// and the name is stored whole.
TEST(GlintelSettings, ALongNameKeepsTheWindowsWidthAndIsStoredWhole) {
  const QString name = QString(100, u'Ж') + QString(100, u'W') + QString(100, u'€');
  int width = 0;
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    width = form.Widget().width();
    form.Press(u"Изменить имя");
    form.Press(u"OK");
  });
  user.Expect([&](ui::Window& input) {
    input.Type(u"name", name);
    input.Press(u"Ok");
  });
  const Variant driver = CreateObject(u"Glintel.v1_2");
  driver.Call(u"ShowVisual");
  EXPECT_EQ(driver.Get(u"CurrentDeviceName"), name);
  user.Expect([&](ui::Window& form) {
    EXPECT_EQ(form.Widget().width(), width);
    EXPECT_EQ(form.Widget().sizeHint().width(), width);
    const auto& list = form.Find<QComboBox>(u"Текущее логическое устройство");
    EXPECT_TRUE(list.currentText().endsWith(name));
    EXPECT_EQ(list.toolTip(), list.currentText());
    form.Screenshot(u"glintel_settings_long_name");
    form.Widget().close();
  });
  driver.Call(u"ShowVisual");
  const RegistryKey key = *ReadRegistry(RegistryRoot::kCurrentUser, kKey);
  EXPECT_EQ(key.Find(u"Device0")->Text(u"Name"), name);
}

}  // namespace
}  // namespace tillon
