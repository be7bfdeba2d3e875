// The page "PPP": devices added to the service's list and the file beside the unit's program saved
// with a restart of the unit, a COM port added twice refused, the unit's state governing the
// buttons, and a refused start shown as the error it is.
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTreeWidget>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "driver/link/ppp_link.h"
#include "platform/io/services.h"
#include "platform/storage/ini_file.h"
#include "platform/testing/service_manager_stand.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class PPPServicePage : public testing::Test {
 protected:
  PPPServicePage() { driver_.Set(fk::ParamsPageIndex, 22); }

  // The unit of a program in a folder of its own, where its settings file goes.
  void Install(bool refused = false) {
    const QString program = TestPath(u"dialvex/dialvexsvc"_s);
    MakeFolders(TestPath(u"dialvex"_s));
    if (!QFile::exists(program)) {
      ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, program));
    }
    manager_.Add({.name = u"dialvex.service"_s, .exec_start = {program, u"600"_s}, .refused = refused});
  }

  ServiceManagerStand manager_;
  const QString folder_ = UseOwnDriverModule();
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

QStringList Row(ui::Window& dialog, int row) {
  QTreeWidgetItem* item = dialog.Find<QTreeWidget>(u"lvDevices").topLevelItem(row);
  QStringList cells;
  for (int column = 0; item && column < 6; ++column) cells << item->text(column);
  return cells;
}

ui::DialogDriver::Step AddPort(QStringView port) {
  return [port = port.toString()](ui::Window& add) {
    EXPECT_EQ(add.Title(), u"Добавить");
    EXPECT_TRUE(add.IsChecked(u"Настроить адрес SOCKS сервера"));
    add.Choose(u"COM порт:", port);
    add.Tick(u"Настроить адрес SOCKS сервера", false);
    add.Press(u"ОК");
  };
}

TEST_F(PPPServicePage, DevicesAddedAreSavedWithARestartOfTheService) {
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба не установлена");
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnAddDevice").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnApplyChanges").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    dialog.Screenshot(u"driver_settings_ppp_not_installed");
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);

  Install();
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба остановлена");
    dialog.Press(u"Добавить устройство автоматически");
    EXPECT_EQ(Row(dialog, 0),
              (QStringList{u"COM3"_s, u"7700"_s, u"7778"_s, u"1080"_s, u"192.168.1.1"_s, u"192.168.1.2"_s}));
    dialog.Press(u"Добавить устройство автоматически");  // COM3 again: refused
    dialog.Press(u"Добавить устройство автоматически");
    EXPECT_EQ(Row(dialog, 1),
              (QStringList{u"COM5"_s, u"7701"_s, u"7778"_s, u"1080"_s, u"192.168.1.3"_s, u"192.168.1.4"_s}));
    EXPECT_TRUE(Row(dialog, 2).isEmpty());
    dialog.Tick(u"Вести лог");
    dialog.Press(u"Применить изменения и перезапустить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба запущена");
    dialog.Screenshot(u"driver_settings_ppp");
    dialog.Press(u"Отмена");
  });
  user_.Expect(AddPort(u"COM3"));
  user_.Expect(AddPort(u"COM3"));
  user_.ExpectMessage(u"Устройство с таким номером COM порта уже добавлено");
  user_.Expect(AddPort(u"COM5"));
  user_.ExpectMessage(u"Изменения сохранены");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);

  TPPPServiceSettings stored;
  stored.ReadFromFile(TestPath(u"dialvex/dialvexcf.ini"_s));
  ASSERT_EQ(stored.FDevices.size(), 2u);
  EXPECT_EQ(stored.FDevices[1].ComNumber, 5);
  EXPECT_TRUE(stored.FLog);
  EXPECT_TRUE(ServiceRunning(u"dialvex"_s));
  EXPECT_EQ(manager_.UnitFileState(u"dialvex.service"_s), u"enabled");
}

TEST_F(PPPServicePage, TheButtonsStartAndStopTheUnitAndARefusedStartIsAnError) {
  Install(/*refused=*/true);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба остановлена");
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    dialog.Press(u"Запустить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба остановлена");
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"org.freedesktop.DBus.Error.AccessDenied");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(manager_.ActiveState(u"dialvex.service"_s), u"inactive");

  Install();
  user_.Expect([&](ui::Window& dialog) {
    dialog.Press(u"Запустить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба запущена");
    EXPECT_EQ(manager_.ActiveState(u"dialvex.service"_s), u"active");
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    dialog.Press(u"Остановить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба остановлена");
    EXPECT_EQ(manager_.ActiveState(u"dialvex.service"_s), u"inactive");
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
}

// The running service keeps the list it read, so a list that it cannot be restarted with is not
// written: the driver would read ports that the service does not relay, and reach another register.
TEST_F(PPPServicePage, AListIsWrittenOnlyOnceTheServiceHasStopped) {
  Install();
  ASSERT_TRUE(ServiceStart(u"dialvex"_s));
  const QString file = TPPPServiceSettings::GetPPPServiceConfigFileName();
  {
    TPPPServiceSettings running;
    running.AddSafe(3, 7700, 7778, 1080, u"192.168.1.1"_s, u"192.168.1.2"_s, u"8.8.8.8"_s);
    running.SaveToFile(file);
  }
  Install(/*refused=*/true);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба запущена");
    dialog.Press(u"Добавить устройство автоматически");
    dialog.Press(u"Применить изменения и перезапустить службу");
    dialog.Press(u"Отмена");
  });
  user_.Expect(AddPort(u"COM5"));
  user_.ExpectMessage(u"org.freedesktop.DBus.Error.AccessDenied");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(IniFile(file).SectionNames(), (QStringList{u"settings"_s, u"COM3"_s}));
  EXPECT_EQ(manager_.ActiveState(u"dialvex.service"_s), u"active");
}

// The register on a pseudo terminal learns the SOCKS server of the device added, and its PPP mode.
TEST_F(PPPServicePage, TheRegisterIsToldItsSocksServerAndPPPMode) {
  stand::RegisterStand stand;
  stand.ServePty(7);
  driver_.Set(fk::ComNumber, 7);
  driver_.Set(fk::Password, 30);
  Install();
  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Добавить устройство автоматически");
    EXPECT_EQ(Row(dialog, 0)[0], u"COM7");
    // Minimising the window and bringing it back keeps what is not applied yet.
    dialog.Widget().showMinimized();
    QApplication::processEvents();
    dialog.Widget().showNormal();
    QApplication::processEvents();
    EXPECT_EQ(Row(dialog, 0).value(0), u"COM7");
    // Another page and back reads the file again: the device was never applied.
    auto& pages = dialog.Find<QListWidget>(u"lbPages");
    pages.setCurrentRow(0);
    pages.setCurrentRow(22);
    EXPECT_TRUE(Row(dialog, 0).isEmpty());
    dialog.Press(u"Перевести устройство в режим PPP (USB VCOM)");
    dialog.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& add) {
    EXPECT_EQ(add.Text(u"COM порт:"), u"COM7");  // the driver's port, as the dialog opens
    add.Press(u"ОК");
  });
  user_.ExpectMessage(u"Параметры успешно записаны");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);

  const auto cell = [&](int table, int field) {
    driver_.Set(fk::TableNumber, table);
    driver_.Set(fk::RowNumber, 1);
    driver_.Set(fk::FieldNumber, field);
    EXPECT_EQ(driver_.Call(fk::ReadTable), 0) << driver_.Get(fk::ResultCodeDescription).toStdString();
    return driver_.Get(fk::ValueOfFieldInteger);
  };
  const std::vector<std::pair<int, int>> socks = {{19, 1}, {20, 192}, {21, 168},
                                                  {22, 1}, {23, 2},   {24, 1080}};
  for (const auto& [field, value] : socks) EXPECT_EQ(cell(16, field), value) << field;
  EXPECT_EQ(cell(21, 1), 3);
}

}  // namespace
}  // namespace tillon::driver
