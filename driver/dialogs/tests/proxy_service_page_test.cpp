// The page "Relavon": the proxy service's settings file written and the service's unit restarted by
// the page's own button, a port that is no number refused before anything is touched, the unit's
// state shown, a restart that waits for a slow stop no longer than 10 s, and a refused start shown
// as the error it is.
#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "driver/link/ppp_link.h"
#include "platform/io/services.h"
#include "platform/testing/service_manager_stand.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class ProxyServicePage : public testing::Test {
 protected:
  ProxyServicePage() { driver_.Set(fk::ParamsPageIndex, 17); }

  void Install(StandUnit unit = {}) {
    MakeFolders(folder_ + u"relavon"_s);  // the service's folder beside the driver
    unit.name = u"relavon.service"_s;
    unit.exec_start = {u"/bin/sleep"_s, u"600"_s};
    manager_.Add(unit);
  }

  ServiceManagerStand manager_;
  const QString folder_ = UseOwnDriverModule();
  const QString file_ = folder_ + u"relavon/relavon.ini"_s;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

TEST_F(ProxyServicePage, ApplyWritesTheFileAndRestartsTheService) {
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба не установлена\n");
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    EXPECT_EQ(dialog.Text(u"Порт:"), u"1080");
    EXPECT_FALSE(dialog.IsChecked(u"Вести лог"));
    EXPECT_EQ(dialog.Text(u"edtLogFile"), u"Log.txt");
    dialog.Screenshot(u"driver_settings_proxy_service_not_installed");
    dialog.Type(u"Порт:", u"");
    dialog.Press(u"Применить изменения");  // refused: the box comes next
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnRestart").isEnabled());
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_FALSE(FileExists(file_));

  Install();
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба остановлена");
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    dialog.Press(u"Запустить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба запущена");
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    dialog.Type(u"Порт:", u"1090");
    dialog.Tick(u"Вести лог");
    dialog.Screenshot(u"driver_settings_proxy_service");
    dialog.Press(u"Применить изменения");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба запущена");
    dialog.Press(u"Отмена");  // the file is written already
  });
  user_.ExpectMessage(u"Изменения применены.");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  TServerParamsRec stored;
  stored.Read(file_);
  EXPECT_EQ(stored.Port, 1090);
  EXPECT_TRUE(stored.Log);
  EXPECT_FALSE(stored.LogEx);
  EXPECT_TRUE(ServiceRunning(u"relavon"_s));
  EXPECT_EQ(manager_.UnitFileState(u"relavon.service"_s), u"enabled");
  std::vector<QString> asked;
  for (const auto& request : manager_.Requests()) {
    if (request.member == u"StartUnit" || request.member == u"StopUnit") asked.push_back(request.member);
  }
  EXPECT_EQ(asked, (std::vector<QString>{u"StartUnit"_s, u"StopUnit"_s, u"StartUnit"_s}));

  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Остановить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба остановлена");
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(manager_.ActiveState(u"relavon.service"_s), u"inactive");
}

TEST_F(ProxyServicePage, ARestartGivesASlowStopTenSecondsAndStartsTheServiceAllTheSame) {
  Install({.stop_time = 12s});
  ASSERT_TRUE(ServiceStart(u"relavon"_s));
  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Применить изменения");
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"Изменения применены.");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);

  const auto requests = manager_.Requests();
  const auto stop =
      std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.member == u"StopUnit"; });
  ASSERT_NE(stop, requests.end());
  const auto start =
      std::find_if(stop, requests.end(), [](const auto& r) { return r.member == u"StartUnit"; });
  ASSERT_NE(start, requests.end());
  // Asked while the unit was still stopping, once the 10 s had passed.
  EXPECT_EQ(start->active_state, u"deactivating");
  EXPECT_GE(start->at - stop->at, 10s);
  EXPECT_LT(start->at - stop->at, 11s);
  EXPECT_TRUE(ServiceRunning(u"relavon"_s));
}

TEST_F(ProxyServicePage, ARefusedStartIsAnErrorAndAPausedServiceLeavesTheButtons) {
  Install({.refused = true});
  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Запустить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба остановлена");
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"org.freedesktop.DBus.Error.AccessDenied");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(manager_.ActiveState(u"relavon.service"_s), u"inactive");

  Install();
  ASSERT_TRUE(ServiceStart(u"relavon"_s));
  manager_.Freeze(u"relavon.service"_s);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба остановлена");
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
}

}  // namespace
}  // namespace tillon::driver
