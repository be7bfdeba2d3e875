// The pages of the services beside the register: the pin pad and the electronic slips, whose
// settings the pages keep in the plug-ins' own registry keys, and the fast payments, whose settings
// are the driver's properties.
#include <QApplication>
#include <QLineEdit>
#include <limits>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/settings_pages.h"
#include "driver/plugins/pinpad_lurvik.h"
#include "driver/plugins/pinpad_plugin.h"
#include "driver/plugins/slip_plugin.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

// A time-out kept in milliseconds and shown in whole seconds; a number of seconds whose milliseconds
// the setting cannot hold is refused, never wrapped round.
template <class T>
ui::Row SecondsRow(QStringView caption, T& milliseconds) {
  const ui::Binding<int> seconds = {
      [&milliseconds] { return static_cast<int>(milliseconds / 1000); },
      [&milliseconds](int value) { milliseconds = static_cast<T>(value * 1000); }};
  return IntegerFieldRow(caption, seconds, 0, std::numeric_limits<int32_t>::max() / 1000);
}

// A page over a plug-in's settings object, which it owns: "OK" stores the rows into the object and
// the object into the plug-in's key; "По умолчанию" shows the object's defaults and stores nothing.
template <class Params>
class PluginPage : public RowsPage {
 public:
  PluginPage(QStringView caption, std::shared_ptr<Params> params, const ui::Rows& rows, QStringView log_name)
      : RowsPage(caption, rows), params_(std::move(params)), logger_(log_name.toString()) {}

  void SetDefaults() override {
    params_->SetDefaults();
    UpdatePage();
  }

  void UpdateObject() override {
    RowsPage::UpdateObject();
    params_->Save(logger_);
  }

 private:
  std::shared_ptr<Params> params_;
  TLogger logger_;
};

}  // namespace

TParamPage* MakePinpadPage(const DialogContext&) {
  auto params = std::make_shared<TPinpadLurvikParams>();
  params->Load(TLogger(u"TfmPinpadLurvik"_s));
  TPinpadLurvikParams& p = *params;
  const auto page = std::make_shared<RowsPage*>(nullptr);
  const ui::Rows rows = {
      ui::CheckRow(u"Использовать пинпад для безналичной оплаты", p.Enabled).Named(u"chkEnabled"),
      ui::TextRow(u"IP адрес пинпада:", p.Host).Named(u"edtHost"),
      SecondsRow(u"Таймаут ожидания транзакции, сек:", p.TransactionTimeout)
          .Named(u"edtTransactionTimeout")
          .CaptionAbove(),
      ButtonWithResultRow(u"Проверка связи", u"btnCheckConnection", u"edtTestConnection",
                          [page] {
                            RowsPage& shown = **page;
                            const auto show = [&](const QString& text) {
                              SetControlText(shown, u"edtTestConnection", text);
                              shown.findChild<QLineEdit*>(u"edtTestConnection"_s)->setCursorPosition(0);
                              QApplication::processEvents();
                            };
                            try {
                              // The host as typed, not yet saved.
                              TPinpadLurvik pinpad;
                              pinpad.SetHost(shown.findChild<QLineEdit*>(u"edtHost"_s)->text());
                              const QString model = pinpad.ReadModelName();
                              show(model + u", "_s + pinpad.ReadProtocolVersion());
                            } catch (const std::exception& error) {
                              show(u"Ошибка: "_s + ErrorText(error));
                            }
                          }),
  };
  auto* made =
      new PluginPage<TPinpadLurvikParams>(u"Пинпад Lurvik", std::move(params), rows, u"TfmPinpadLurvik");
  *page = made;
  return made;
}

TParamPage* MakeSlipPage(const DialogContext&) {
  auto params = std::make_shared<TOFDYaSlipPluginParams>();
  params->Load(TLogger(u"TfmOFDYaSlip"_s));
  TOFDYaSlipPluginParams& p = *params;
  const ui::Rows rows = {
      ui::CheckRow(u"Передавать расширенную информацию в ОФД-Я", p.Enabled).Named(u"chkEnabled"),
      ui::TextRow(u"Адрес ОФД:", p.Host).Named(u"edtHost"),
      IntegerFieldRow(u"Порт ОФД:", p.Port, 0, 65535).Named(u"edtPort"),
      SecondsRow(u"Таймаут ожидания ответа, сек:", p.Timeout).Named(u"edtTimeout"),
  };
  return new PluginPage<TOFDYaSlipPluginParams>(u"ОФД-Я", std::move(params), rows, u"TfmOFDYaSlip");
}

namespace {

// One of the fast-payment service's named parameters, read and written through the driver.
ui::Binding<QString> TrovinParam(const IFiskora49& d, const QString& name) {
  return {[=] {
            d.Set(fk::TrovinParamName, name);
            d.Call(fk::TrovinReadParam);
            return d.Get(fk::TrovinParamValue);
          },
          [=](const QString& value) {
            d.Set(fk::TrovinParamName, name);
            d.Set(fk::TrovinParamValue, value);
            // A value the driver did not take is said; the other settings are stored all the same.
            Check(d, d.Call(fk::TrovinSetParam));
          }};
}

}  // namespace

TParamPage* MakeTrovinPage(const DialogContext& context) {
  const IFiskora49 d = context.driver;
  QStringList ports;
  for (int port = 1; port <= 64; ++port) ports << u"COM"_s + QString::number(port);
  const ui::Rows rows = {
      ui::TextRow(u"URL сервера:", TextProperty(d, fk::TrovinServerURL)).Named(u"edtURL"),
      ui::TextRow(u"Login:", TrovinParam(d, u"sbp.Login"_s))
          .Named(u"edtLogin")
          .InGroup(u"Параметры авторизации CБП:"),
      ui::HiddenTextRow(u"Password:", TrovinParam(d, u"sbp.Password"_s))
          .Named(u"edtPassword")
          .InGroup(u"Параметры авторизации CБП:"),
      ui::TextRow(u"INN:", TrovinParam(d, u"sbp.INN"_s))
          .Named(u"edtINN")
          .InGroup(u"Параметры авторизации CБП:"),
      ui::CheckRow(u"Использовать QR Display", BoolProperty(d, fk::TrovinUseQRDisplay))
          .Named(u"chkQRDisplay"),
      ui::ChoiceRow(u"COM порт дисплея:", IntProperty(d, fk::QRDisplayPortNumber), ui::Numbered(ports, 1))
          .Named(u"cbQRPortNumber"),
      ui::TextRow(u"Текст на диспл.:", TextProperty(d, fk::QRDisplayText)).Named(u"edtQRDisplayText"),
      ui::TextRow(u"Кассовая ссылка:", TextProperty(d, fk::TrovinCashRegisterCode))
          .Named(u"edtTrovinCashRegisterCode"),
  };
  return new RowsPage(u"СБП", rows);
}

}  // namespace tillon::driver::dialogs
