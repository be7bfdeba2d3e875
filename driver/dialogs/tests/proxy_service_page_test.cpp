// The page "Relavon": the proxy service's settings file written and the service restarted by the
// page's own button, a port that is no number refused before anything is touched, and the service's
// state shown.
#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "driver/link/ppp_link.h"
#include "platform/io/services.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class ProxyServicePage : public testing::Test {
 protected:
  ProxyServicePage() { driver_.Set(fk::ParamsPageIndex, 17); }
  ~ProxyServicePage() override { ServiceStop(u"relavon"_s); }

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
    dialog.Type(u"Порт:", u"");
    dialog.Press(u"Применить изменения");  // refused: the box comes next
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnRestart").isEnabled());
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_FALSE(FileExists(file_));

  MakeFolders(folder_ + u"relavon"_s);  // the service's folder beside the driver
  InstallService(u"relavon"_s, u"/bin/sleep"_s, u"600"_s);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба остановлена");
    dialog.Press(u"Запустить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба запущена");
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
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
}

}  // namespace
}  // namespace tillon::driver
