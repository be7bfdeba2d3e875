// The page "Обновление прошивки": the driver's delays in seconds and its re-registration bits, the
// plug-in's settings in its key with the address of each source kept as the source changes, and a
// check of an empty firmware folder against the register stand.
#include <QPlainTextEdit>
#include <QSpinBox>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/driver_types.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "driver/model/firmware_update_params.h"
#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class FirmwareUpdatePage : public testing::Test {
 protected:
  FirmwareUpdatePage() {
    stand_.ServePty(7);
    driver_.Set(fk::ComNumber, 7);
    driver_.Set(fk::Password, 30);
    qputenv("TILLON_FISKORA_PASSWORD_KEY", "00112233445566778899AABBCCDDEEFF");
    driver_.Set(fk::ParamsPageIndex, 18);
  }
  ~FirmwareUpdatePage() override { qunsetenv("TILLON_FISKORA_PASSWORD_KEY"); }

  const QString folder_ = UseOwnDriverModule();
  stand::RegisterStand stand_;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

TEST_F(FirmwareUpdatePage, OkStoresTheDriversValuesAndThePluginsSettings) {
  driver_.Set(fk::FWUpdDelayBeforeWrite, 3000);
  driver_.Set(fk::FWUpdateFFDParams, 2);
  const QString firmware = TestPath(u"firmware"_s);
  user_.Expect([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"Задержка перед записью прошивки:"), u"3");
    for (const auto& [name, unit] : {std::pair{u"udDelayBeforeWrite", u"сек."},
                                     {u"udWriteTimeout", u"сек."},
                                     {u"udDelayBeforeSearch", u"сек."},
                                     {u"udDelayAfterReboot", u"сек."},
                                     {u"udPollInterval", u"минут"},
                                     {u"udFFDWaitInterval", u"минут"}}) {
      const auto& up_down = dialog.Find<QSpinBox>(name);
      EXPECT_EQ(std::pair(up_down.minimum(), up_down.maximum()), std::pair(1, 32000)) << up_down.objectName();
      EXPECT_EQ(dialog.Text(QString::fromUtf16(name) + u"_browse"), unit);
    }
    EXPECT_FALSE(dialog.IsChecked(u"chkFFDChangeEnabled"));
    EXPECT_TRUE(dialog.IsChecked(u"chkMarking"));
    EXPECT_FALSE(dialog.IsChecked(u"chkPawnShop"));
    EXPECT_FALSE(dialog.IsChecked(u"chkAssurance"));
    dialog.Type(u"Задержка перед записью прошивки:", u"15");
    for (const auto* box : {u"chkFFDChangeEnabled", u"chkPawnShop", u"chkAssurance"}) dialog.Tick(box);
    dialog.Tick(u"Автоматически обновлять прошивку");
    dialog.Choose(u"cbUpdateMethod", u"XMODEM (подключение черезр RS-232)");
    dialog.Type(u"edtServerUrl", u"http://127.0.0.1:9/check_firmware");
    dialog.Screenshot(u"driver_settings_firmware_update");
    dialog.Choose(u"cbUpdateSource", u"Локальная папка");  // the address is kept first
    dialog.Type(u"edtFolder", firmware);
    dialog.Press(u"Проверить наличие обновления");  // the folder holds no firmware
    const QString memo = dialog.Find<QPlainTextEdit>(u"memInfo").toPlainText();
    EXPECT_TRUE(memo.startsWith(u"Текущая прошивка: ")) << memo;
    EXPECT_TRUE(memo.endsWith(u"\n Наличие обновления: Нет")) << memo;
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnUpdateFirmware").isEnabled());
    dialog.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);

  TFirmwareUpdateParams stored;
  stored.Load();
  EXPECT_TRUE(stored.Enabled);
  EXPECT_EQ(stored.FWUpdateSource, 2);
  EXPECT_EQ(stored.FWUpdateMethod, 1);
  EXPECT_EQ(stored.ServerUrl, u"http://127.0.0.1:9/check_firmware");
  EXPECT_EQ(stored.LocalPath, firmware);
  TillHost next;
  next.New("Addin.Fiskora", "d");
  EXPECT_EQ(next.Get("d", "FWUpdDelayBeforeWrite"), 15000);
  EXPECT_EQ(next.Get("d", "FWUpdateFFDParams"), 15);
  EXPECT_EQ(next.Get("d", "FWUpdateEnabled"), true);
}

// Against the update server: the check shows the offer and enables the update; a download that
// arrives short is said in the memo and starts nothing, leaves no file, and "Отмена" stores
// nothing that the page was given.
TEST_F(FirmwareUpdatePage, TheServersOfferIsShownAndADownloadCutShortStartsNothing) {
  PythonPeer server(u"stands/firmware/update_server.py"_s, {u"--firmware-date"_s, u"29991231"_s, u"--cut"_s});
  const QString url = server.Url(u"/check_firmware");
  const QString downloaded = JoinPath(GetUserKorvelPath(), u"Temp"_s);
  user_.Expect([&](ui::Window& dialog) {
    dialog.Choose(u"cbUpdateSource", u"Сервер обновления");
    dialog.Type(u"edtServerUrl", url);
    dialog.Press(u"Проверить наличие обновления");
    const QString offer = dialog.Find<QPlainTextEdit>(u"memInfo").toPlainText();
    EXPECT_THAT(offer, HasText(u"\n Наличие обновления: Да\n"_s));
    EXPECT_THAT(offer, HasText(u"\n Версия прошивки: 7\n"_s));
    EXPECT_THAT(offer, HasText(server.Url(u"/files/upd_app.bin")));
    ASSERT_TRUE(dialog.Find<QWidget>(u"btnUpdateFirmware").isEnabled());
    dialog.Screenshot(u"driver_settings_firmware_offer");
    dialog.Press(u"Обновить прошивку сейчас");
    const QString failure = dialog.Find<QPlainTextEdit>(u"memInfo").toPlainText();
    EXPECT_TRUE(failure.startsWith(u"Ошибка: ")) << failure;
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnCheckConnection").isEnabled());
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(driver_.Get(fk::UpdateFirmwareStatus), 0);
  EXPECT_FALSE(FileExists(JoinPath(downloaded, u"upd_app.bin"_s)));
  EXPECT_FALSE(FileExists(JoinPath(downloaded, u"upd_app_for_old_frs.bin"_s)));
  TFirmwareUpdateParams stored;
  stored.Load();
  EXPECT_NE(stored.ServerUrl, url);
}

// Settings that cannot be read are said as the page opens, the sub-page's memo gives the reason,
// and OK, which cannot store them, is refused with the reason. A name that a folder holds refuses
// root as well.
TEST_F(FirmwareUpdatePage, SettingsThatCannotBeReadOrStoredAreSaid) {
  const QString registry = JoinPath(StateFolder(), u"registry/user.txt");
  RemoveFile(registry);
  MakeFolders(registry);
  user_.Expect([&](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Драйвер ККТ");
    EXPECT_THAT(box.Message(), HasText(u"Настройки обновления прошивки не прочитаны: "_s));
    EXPECT_THAT(box.Message(), HasText(registry));
    box.Press(u"OK");
  });
  user_.Expect([&](ui::Window& dialog) {
    const QString memo = dialog.Find<QPlainTextEdit>(u"memInfo").toPlainText();
    EXPECT_TRUE(memo.startsWith(u"Ошибка: ")) << memo;
    EXPECT_THAT(memo, HasText(registry));
    dialog.Tick(u"Автоматически обновлять прошивку");
    dialog.Press(u"OK");  // refused: the dialog stays
    dialog.Press(u"Отмена");
  });
  user_.Expect([&](ui::Window& box) {
    EXPECT_THAT(box.Message(), HasText(registry));
    box.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
}

}  // namespace
}  // namespace tillon::driver
