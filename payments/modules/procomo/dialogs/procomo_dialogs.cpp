// Procomo's settings dialog.
#include <algorithm>

#include "payments/kit/dialogs/settings_rows.h"
#include "payments/modules/procomo/dialogs.h"
#include "platform/core/export.h"
#include "platform/ui/form.h"

namespace tillon::procomo {
namespace {

// The class holds no data, so one shared instance can serve call after call: everything a dialog
// edits lives in the locals of EditSettings.
class WidgetDialogs : public ProcomoDialogs {
 public:
  bool EditSettings(CTerminalSettings& settings, const std::function<void()>& save) override {
    // The rows are bound to this copy and not to `settings`, so a cancelled dialog leaves the live
    // values alone. The card entry row's lambdas keep a reference to it, so it must outlive the
    // rows and the dialog.
    CTerminalSettings edited = settings;
    const std::vector<ui::Choice> speeds = payments::BaudRateChoices();
    QStringList ports;
    // Ports are numbered from 1, and the row passes the same 1 to Numbered as the first entry's
    // value, so choosing "2" stores nCom 2. Byte sizes start from 4 in the same way: the fifth
    // entry, "8", stores 8. Lists given no base count from 0, so "Hardware", the second flow
    // choice, stores FlowCtrl 1.
    for (int port = 1; port <= 10; ++port) ports << QString::number(port);
    // Both channels have rows captioned "IP адрес:" and "IP порт:", and only the group tells the
    // user which is which. Code that looks up a row needs the distinct names set with Named, such
    // as Ch_IPPort and CC_IPPort.
    const auto channel = [](ui::Row row) { return row.InGroup(u"Настроки канала для авторизации"); };
    const auto control = [](ui::Row row) { return row.InGroup(u"Настроки канала управления"); };
    const auto device = [](ui::Row row) { return row.InGroup(u"Настроки устройства"); };
    // The rows are checked in this order on OK. Each text's edit holds no more than its setting
    // keeps, so that what OK stores is what the edit shows.
    const ui::Rows rows = {
        ui::TextRow(u"ID терминала:", payments::TextBinding(edited.TerminalID, 19), 19)
            .Required(u"Не введён ID терминала"),
        ui::TextRow(u"Код валюты:", payments::TextBinding(edited.CurrencyCode, 9), 9)
            .Required(u"Не введён код валюты"),
        payments::NumberRow(u"Ширина ленты:", edited.Width, u"Ширина ленты должна быть не больше 2147483647")
            .Required(u"Не введена ширина ленты"),
        channel(ui::TextRow(u"IP адрес:", payments::TextBinding(edited.Ch_IPAddress, 39), 39)
                    .Named(u"Ch_IPAddress")
                    .Required(u"Не введён IP адрес канала для авторизации")),
        channel(payments::NumberRow(u"IP порт:", edited.Ch_IPPort,
                                    u"IP порт канала для авторизации должен быть не больше 2147483647")
                    .Named(u"Ch_IPPort")
                    .Required(u"Не введён IP порт канала для авторизации")),
        control(ui::TextRow(u"IP адрес:", payments::TextBinding(edited.CC_IPAddress, 39), 39)
                    .Named(u"CC_IPAddress")
                    .Required(u"Не введён IP адрес канала управления")),
        control(payments::NumberRow(u"IP порт:", edited.CC_IPPort,
                                    u"IP порт канала управления должен быть не больше 2147483647")
                    .Named(u"CC_IPPort")
                    .Required(u"Не введён IP порт канала управления")),
        control(payments::NumberRow(u"Таймаут:", edited.CC_Timeout,
                                    u"Таймаут канала управления должен быть не больше 2147483647")
                    .Required(u"Не введён таймоут канала управления")),
        ui::CheckRow(u"Ввод карты на устройтсве",
                     {[&edited] { return edited.CardEntryMode == 3; },
                      [&edited](bool device) { edited.CardEntryMode = device ? 3 : 2; }}),
        payments::DayClosePrintRow(edited.PrintCloseDay),
        device(ui::ChoiceRow(u"COM-порт:", edited.nCom, ui::Numbered(ports, 1))),
        device(ui::ChoiceRow(u"Скорость:", edited.BaudRate, speeds)),
        device(ui::ChoiceRow(u"Биты данных:", edited.ByteSize,
                             ui::Numbered(QStringList{u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s}, 4))),
        device(
            ui::ChoiceRow(u"Чётность:", edited.Parity,
                          ui::Numbered(QStringList{u"None"_s, u"Odd"_s, u"Even"_s, u"Mark"_s, u"Space"_s}))),
        device(ui::ChoiceRow(
            u"Стоп биты:", edited.StopBits,
            ui::Numbered(QStringList{u"один стоп-бит"_s, u"1,5 стоп-бита"_s, u"два стоп-бита"_s}))),
        device(ui::ChoiceRow(u"Поток:", edited.FlowCtrl,
                             ui::Numbered(QStringList{u"Xon/Xoff"_s, u"Hardware"_s, u"None"_s}))),
        payments::ReceiptHeaderRow(edited.Caption, 999),
    };
    // The whole struct is assigned before `save` runs, because the callback writes the live
    // settings and receives no values from here. In the opposite order the file would get the old
    // ones.
    const auto store = [&] {
      settings = edited;  // the X.25 script comes along as the file had it
      save();
    };
    ui::FormDialog dialog(u"Настройки", rows, {.save = store, .cancel_caption = u"Cancel"_s});
    // ShowSettingsDialog turns this result into 1 after OK and 0 otherwise.
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace
}  // namespace tillon::procomo

// LoadDialogs finds this function by the text "GetProcomoDialogs", so a rename must be made in
// exports.cpp as well. The object is built at the first call and stays owned by this module, so
// callers must not delete it.
TILLON_EXPORT tillon::procomo::ProcomoDialogs* GetProcomoDialogs() {
  static tillon::procomo::WidgetDialogs dialogs;
  return &dialogs;
}
