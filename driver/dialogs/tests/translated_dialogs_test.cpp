// The windows in the language of a message catalogue beside the driver: the texts they make as they
// go (names, results, states, the caption of their error boxes) follow it as their controls do.
#include <QListWidget>
#include <QTreeWidget>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/language.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

// The language is chosen, and the catalogue read, when the driver's module is loaded.
QString EnglishDriverModule() {
  // The folder sits beside the driver under the test path, and the language code names its
  // subfolder: "EN" here must match the code given to SetLanguage below.
  const QString folder = TestPath(u"driver/locale/EN/LC_MESSAGES"_s);
  MakeFolders(folder);
  // Six texts only. The button captions and the time-out error are absent, so the test presses
  // buttons by their Russian captions and expects that error in Russian inside a translated box.
  ReplaceFile(folder + u"/Fiskora.po"_s,
              QByteArray("msgid \"Устройство №\"\nmsgstr \"Device #\"\n\n"
                         "msgid \"Результат: Успешно\"\nmsgstr \"Result: success\"\n\n"
                         "msgid \"Состояние ККТ\"\nmsgstr \"Register state\"\n\n"
                         "msgid \"Режим\"\nmsgstr \"Mode\"\n\n"
                         "msgid \"Драйвер ККТ\"\nmsgstr \"Register driver\"\n\n"
                         "msgid \"Все\"\nmsgstr \"All\"\n"));
  // Must come after the catalogue is on disk and before the module is loaded, because a language
  // set later would find the module's texts already chosen.
  SetLanguage(u"EN"_s);
  return UseOwnDriverModule();
}

// Joins a simulated register to a driver whose module was loaded under the English catalogue.
class TranslatedDialogs : public testing::Test {
 protected:
  TranslatedDialogs() {
    stand_.ServePty(7);
    driver_.Set(fk::ComNumber, 7);
    driver_.Set(fk::Password, 30);
  }

  // Kept first among the members: they are initialised in order of declaration, so the catalogue
  // and language are in place before Fiskora_create runs for driver_.
  const QString module_folder_ = EnglishDriverModule();
  stand::RegisterStand stand_;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

TEST_F(TranslatedDialogs, TheTextsMadeAsTheWindowsGoAreInTheDriversLanguage) {
  // Handlers are queued in the order the windows open. The frame's first four presses open the
  // exchange, service, search and devices windows; the error box opens while the exchange window
  // is still up, so it stands right after it.
  user_.Expect([](ui::Window& frame) {
    frame.Press(u"Параметры обмена...");
    frame.Press(u"Сервис...");
    frame.Press(u"Поиск оборудования...");
    frame.Press(u"btnDevices");
    frame.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& exchange) {
    exchange.Choose(u"Интерфейс:", u"RS-232");
    exchange.Type(u"Таймаут:", u"999");
    exchange.Press(u"Проверка связи");
    exchange.Press(u"Прочитать параметры обмена");
    EXPECT_EQ(exchange.Text(u"edtResult"), u"Result: success");
    exchange.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Register driver");
    EXPECT_EQ(box.Message(), u"Некорректное значение таймаута (<1000)") << "a text the catalogue lacks";
    box.Press(u"OK");
  });
  user_.Expect([](ui::Window& service) {
    service.Press(u"Обновить состояние");
    EXPECT_TRUE(service.Text(u"memState").startsWith(u"Register state:\nMode:\n  "))
        << service.Text(u"memState").toStdString();
    service.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& search) {
    EXPECT_EQ(search.Find<QTreeWidget>(u"lvPorts").topLevelItem(0)->text(0), u"All");
    search.Press(u"Отмена");
  });
  // Last: the device added becomes the connection.
  user_.Expect([](ui::Window& devices) {
    auto& list = devices.Find<QListWidget>(u"lbDevices");
    devices.Press(u"Добавить");
    // A new device goes to the end of the list. Only the translated part is compared, since other
    // text precedes it in the name.
    EXPECT_THAT(list.item(list.count() - 1)->text().toStdString(), testing::HasSubstr(" Device #"));
    devices.Press(u"Закрыть");
  });
  // Runs last, as the windows it opens are answered by the handlers queued above.
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
}

}  // namespace
}  // namespace tillon::driver
