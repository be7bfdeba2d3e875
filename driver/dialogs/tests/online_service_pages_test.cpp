// The pages of the pin pad, the electronic slips and the fast payments: what "OK" stores where the
// plug-ins and a new driver process read it, time-outs shown in seconds and kept in milliseconds,
// defaults that wait for "OK", and the pin pad's link test.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "driver/plugins/pinpad_plugin.h"
#include "driver/plugins/slip_plugin.h"
#include "host/testing/till_host.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

// Whether the page shown is wider than the panel, so that it scrolls across.
bool ShownPageScrollsAcross(ui::Window& dialog) {
  QApplication::processEvents();
  for (const QScrollArea* area : dialog.Widget().findChildren<QScrollArea*>()) {
    if (area->isVisible() && qobject_cast<QStackedWidget*>(area->parentWidget()))
      return area->horizontalScrollBar()->maximum() > 0;
  }
  throw Error(u"No page is shown"_s);
}

class OnlineServicePages : public SettingsDialogTest {
 protected:
  const TLogger logger_{u"test"_s};
};

TEST_F(OnlineServicePages, ThePinPadAndSlipPagesKeepTheirSettingsInThePluginKeys) {
  TPinpadLurvikParams pinpad;
  pinpad.Host = u"10.0.0.5"_s;
  pinpad.Save(logger_);
  TOFDYaSlipPluginParams slips;
  slips.SetDefaults();
  slips.Host = u"slips.example"_s;
  slips.Port = 9000;
  slips.Timeout = 5000;
  slips.Save(logger_);
  driver_.Set(fk::ParamsPageIndex, 20);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"edtTransactionTimeout"), u"300");
    dialog.Tick(u"Использовать пинпад для безналичной оплаты");
    dialog.Type(u"edtHost", u"127.0.0.1:1");  // nobody listens there
    dialog.Press(u"Проверка связи");
    EXPECT_EQ(dialog.Text(u"edtTestConnection"), u"Ошибка: Нет связи с 127.0.0.1:1: В соединении отказано");
    dialog.Type(u"edtTransactionTimeout", u"45");
    // The check's result stands in one line with its button, with no label of its own.
    const auto& button = dialog.Find<QPushButton>(u"btnCheckConnection");
    const auto& result = dialog.Find<QLineEdit>(u"edtTestConnection");
    EXPECT_TRUE(result.isReadOnly());
    EXPECT_EQ(result.parentWidget(), button.parentWidget());
    EXPECT_GT(result.x(), button.x() + button.width() - 1);
    EXPECT_EQ(result.geometry().center().y(), button.geometry().center().y());
    EXPECT_EQ(dialog.Widget().findChildren<QLabel*>(u"Результат проверки связи:"_s).size(), 0);
    for (const QLabel* label : dialog.Widget().findChildren<QLabel*>())
      EXPECT_NE(label->buddy(), &result) << label->text().toStdString();
    // The page reads whole in the panel: the box's caption wraps, and a click on it ticks the box.
    EXPECT_FALSE(ShownPageScrollsAcross(dialog));
    dialog.Screenshot(u"driver_settings_pinpad");
    QLabel* caption = nullptr;
    for (QLabel* label : dialog.Widget().findChildren<QLabel*>()) {
      if (label->text() == u"Использовать пинпад для безналичной оплаты" && label->isVisible())
        caption = label;
    }
    ASSERT_NE(caption, nullptr);
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_FALSE(dialog.IsChecked(u"chkEnabled"));
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_TRUE(dialog.IsChecked(u"chkEnabled"));
    dialog.Find<QListWidget>(u"lbPages").setCurrentRow(21);
    EXPECT_FALSE(ShownPageScrollsAcross(dialog));
    EXPECT_EQ(dialog.Text(u"Порт ОФД:"), u"9000");
    EXPECT_EQ(dialog.Text(u"Таймаут ожидания ответа, сек:"), u"5");
    dialog.Press(u"btnSetDefault");
    EXPECT_EQ(dialog.Text(u"Порт ОФД:"), u"7779");
    EXPECT_EQ(dialog.Text(u"Таймаут ожидания ответа, сек:"), u"20");
    dialog.Screenshot(u"driver_settings_slips");
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  slips.Load(logger_);
  EXPECT_EQ(slips.Port, 9000u) << "nothing stored before OK";
  pinpad.Load(logger_);
  EXPECT_FALSE(pinpad.Enabled);

  user_.Expect([](ui::Window& dialog) {
    dialog.Tick(u"Использовать пинпад для безналичной оплаты");
    dialog.Type(u"edtTransactionTimeout", u"45");
    dialog.Find<QListWidget>(u"lbPages").setCurrentRow(21);
    dialog.Tick(u"Передавать расширенную информацию в ОФД-Я");
    dialog.Type(u"Порт ОФД:", u"7780");
    dialog.Type(u"Таймаут ожидания ответа, сек:", u"30");
    dialog.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  pinpad.Load(logger_);
  EXPECT_TRUE(pinpad.Enabled);
  EXPECT_EQ(pinpad.Host, u"10.0.0.5");
  EXPECT_EQ(pinpad.TransactionTimeout, 45000);
  slips.Load(logger_);
  EXPECT_TRUE(slips.Enabled);
  EXPECT_EQ(slips.Host, u"slips.example");
  EXPECT_EQ(slips.Port, 7780u);
  EXPECT_EQ(slips.Timeout, 30000);
}

TEST_F(OnlineServicePages, ATimeOutWhoseMillisecondsDoNotFitIsRefused) {
  driver_.Set(fk::ParamsPageIndex, 20);
  user_.Expect([](ui::Window& dialog) {
    dialog.Tick(u"Использовать пинпад для безналичной оплаты");
    dialog.Type(u"edtTransactionTimeout", u"3000000");  // 3e9 ms
    dialog.Press(u"OK");  // refused: the box comes next, and the dialog stays open
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"Значение должно быть в диапазоне от 0 до 2147483");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  TPinpadLurvikParams pinpad;
  pinpad.Load(logger_);
  EXPECT_FALSE(pinpad.Enabled);
  EXPECT_EQ(pinpad.TransactionTimeout, 300000);
}

TEST_F(OnlineServicePages, TheFastPaymentPageStoresTheDriversPropertiesForTheNextProcess) {
  driver_.Set(fk::ParamsPageIndex, 24);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Find<QLineEdit>(u"edtPassword").echoMode(), QLineEdit::Password);
    dialog.Type(u"URL сервера:", u"https://sbp.example/api/");
    dialog.Type(u"Login:", u"till7");
    dialog.Type(u"Password:", u"s3cret");
    dialog.Type(u"INN:", u"7700000001");
    dialog.Tick(u"Использовать QR Display");
    dialog.Choose(u"COM порт дисплея:", u"COM7");
    dialog.Type(u"Текст на диспл.:", u"Оплата по QR");
    dialog.Type(u"Кассовая ссылка:", u"CR-42");
    dialog.Screenshot(u"driver_settings_sbp");
    dialog.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  TillHost next;
  next.New("Addin.Fiskora", "d");
  EXPECT_EQ(next.Get("d", "TrovinServerURL"), "https://sbp.example/api/");
  EXPECT_EQ(next.Get("d", "TrovinUseQRDisplay"), true);
  EXPECT_EQ(next.Get("d", "QRDisplayPortNumber"), 7);
  EXPECT_EQ(next.Get("d", "QRDisplayText"), "Оплата по QR");
  EXPECT_EQ(next.Get("d", "TrovinCashRegisterCode"), "CR-42");
  for (const auto& [name, value] : {std::pair{"sbp.Login", "till7"}, {"sbp.INN", "7700000001"}}) {
    next.Set("d", "TrovinParamName", name);
    ASSERT_EQ(next.Call("d", "TrovinReadParam"), 0);
    EXPECT_EQ(next.Get("d", "TrovinParamValue"), value) << name;
  }
}

}  // namespace
}  // namespace tillon::driver
