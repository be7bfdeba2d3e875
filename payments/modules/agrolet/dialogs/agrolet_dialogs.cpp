// Agrolet's settings dialog.
#include <algorithm>

#include "payments/kit/dialogs/settings_rows.h"
#include "payments/modules/agrolet/dialogs.h"
#include "platform/core/export.h"
#include "platform/ui/form.h"

namespace tillon::agrolet {
namespace {

// Holds no data of its own: what is edited lives in the caller's settings, so one shared instance
// can serve call after call.
class WidgetDialogs : public AgroletDialogs {
 public:
  // Binds each row to a member of settings by reference and runs the form until it closes, so
  // settings and save must both stay alive for the whole call. The result tells the caller whether
  // the form was accepted; writing the file is left to save.
  bool EditSettings(CTerminalSettings& settings, const std::function<void()>& save) override {
    // The speed row's setter captures this list by reference, so it has to live until exec
    // returns.
    const std::vector<ui::Choice> speeds = payments::BaudRateChoices();
    QStringList ports;
    // Numbered counts the values from its second argument, so the caption 1 stands for nCom 1. A
    // port above 10 in the file has no entry here.
    for (int port = 1; port <= 10; ++port) ports << QString::number(port);
    // The time-out row goes through neither helper, because Exchange uses CC_Timeout on TCP and on
    // the serial line alike.
    const auto ethernet = [](ui::Row row) { return row.InGroup(u"Настройки Ethernet"); };
    const auto serial = [](ui::Row row) { return row.InGroup(u"Настройки RS232"); };
    // The rows are checked in this order on OK. Each text's edit holds no more than its setting
    // keeps, so that what OK stores is what the edit shows.
    const ui::Rows rows = {
        ui::TextRow(u"ID терминала:", payments::TextBinding(settings.TerminalID, 19), 19)
            .Required(u"Не введён ID терминала"),
        // A value that neither radio shows is stored as 0 when no choice is made.
        ui::RadioRow(u"",
                     {[&settings] { return static_cast<int>(settings.UseComPort); },
                      [&settings](int value) { settings.UseComPort = value == 1 ? 1 : 0; }},
                     {{u"RS232"_s, 1}, {u"Ethernet"_s, 0}})
            .Named(u"Тип подключения")
            .InGroup(u"Тип подключения"),
        ethernet(ui::TextRow(u"IP адрес:", payments::TextBinding(settings.CC_IPAddress, 39), 39)
                     .Required(u"Не введён IP адрес канала управления")),
        ethernet(payments::NumberRow(u"IP порт:", settings.CC_IPPort,
                                     u"IP порт канала управления должен быть не больше 2147483647")
                     .Required(u"Не введён IP порт канала управления")),
        payments::NumberRow(u"Время ожидания ответа от терминала, сек:", settings.CC_Timeout,
                            u"Время ожидания ответа от терминала должно быть не больше 2147483647")
            .Required(u"Не введён таймоут канала управления"),
        serial(ui::ChoiceRow(u"COM-порт:", settings.nCom, ui::Numbered(ports, 1))),
        // Without a selection the speed is 9600.
        serial(ui::ChoiceRow(u"Скорость:",
                             {[&settings] { return static_cast<int>(settings.BaudRate); },
                              [&settings, &speeds](int value) {
                                // Tests membership in the list rather than one particular value
                                // for an empty selection, so a number without an entry cannot
                                // reach BaudRate: 115200 is listed and stays, an unlisted one
                                // becomes 9600.
                                const bool listed = std::ranges::any_of(
                                    speeds,
                                    [value](const ui::Choice& speed) { return speed.value == value; });
                                settings.BaudRate = listed ? value : 9600;
                              }},
                             speeds)),
        serial(ui::ChoiceRow(u"Биты данных:", settings.ByteSize,
                             ui::Numbered(QStringList{u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s}, 4))),
        serial(
            ui::ChoiceRow(u"Чётность:", settings.Parity,
                          ui::Numbered(QStringList{u"None"_s, u"Odd"_s, u"Even"_s, u"Mark"_s, u"Space"_s}))),
        serial(ui::ChoiceRow(
            u"Стоп биты:", settings.StopBits,
            ui::Numbered(QStringList{u"один стоп-бит"_s, u"1,5 стоп-бита"_s, u"два стоп-бита"_s}))),
    };
    // OK with neither radio chosen stores Ethernet.
    const auto store = [&settings, &save] {
      // A file value of 2 shows neither radio, yet Exchange takes any value but 0 as the serial
      // line. OK without a choice therefore moves such a till to TCP.
      if (settings.UseComPort != 1) settings.UseComPort = 0;
      // Runs after the line above, so that the file receives the settled 0 or 1.
      save();
    };
    ui::FormDialog dialog(u"Настройки", rows, {.save = store, .cancel_caption = u"Cancel"_s});
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace
}  // namespace tillon::agrolet

// The object belongs to this library: the caller must not delete it, and the pointer is good only
// while the library stays loaded.
TILLON_EXPORT tillon::agrolet::AgroletDialogs* GetAgroletDialogs() {
  static tillon::agrolet::WidgetDialogs dialogs;
  return &dialogs;
}
