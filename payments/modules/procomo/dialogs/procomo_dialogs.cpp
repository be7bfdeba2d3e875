// Procomo's settings dialog.
#include <algorithm>
#include <cstdlib>

#include "payments/kit/dialogs/settings_rows.h"
#include "payments/modules/procomo/dialogs.h"
#include "platform/core/export.h"
#include "platform/ui/form.h"

namespace tillon::procomo {
namespace {

constexpr int kLongestEdit = 39;
constexpr int kSpeeds[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                           19200, 38400, 56000, 57600, 115200, 128000, 256000};

ui::Binding<QString> Text(QString& field, qsizetype longest) {
  return {[&field] { return field; }, [&field, longest](const QString& text) { field = text.left(longest); }};
}

// A number as "%d", read back as atoi reads it; no range is checked.
ui::Binding<QString> Number(int32_t& field) {
  return {[&field] { return QString::number(field); },
          [&field](const QString& text) { field = std::atoi(text.toLatin1().constData()); }};
}

class WidgetDialogs : public ProcomoDialogs {
 public:
  bool EditSettings(CTerminalSettings& settings, const std::function<void()>& save) override {
    CTerminalSettings edited = settings;
    std::vector<ui::Choice> speeds;
    for (const int speed : kSpeeds) speeds.push_back({u"CBR_"_s + QString::number(speed), speed});
    QStringList ports;
    for (int port = 1; port <= 10; ++port) ports << QString::number(port);
    const auto channel = [](ui::Row row) { return row.InGroup(u"Настроки канала для авторизации"); };
    const auto control = [](ui::Row row) { return row.InGroup(u"Настроки канала управления"); };
    const auto device = [](ui::Row row) { return row.InGroup(u"Настроки устройства"); };
    // The rows are checked in this order on OK.
    const ui::Rows rows = {
        ui::TextRow(u"ID терминала:", Text(edited.TerminalID, 19), kLongestEdit)
            .Required(u"Не введён ID терминала"),
        ui::TextRow(u"Код валюты:", Text(edited.CurrencyCode, 9), kLongestEdit)
            .Required(u"Не введён код валюты"),
        payments::DigitsRow(u"Ширина ленты:", Number(edited.Width)).Required(u"Не введена ширина ленты"),
        channel(ui::TextRow(u"IP адрес:", Text(edited.Ch_IPAddress, 39), kLongestEdit)
                    .Named(u"Ch_IPAddress")
                    .Required(u"Не введён IP адрес канала для авторизации")),
        channel(payments::DigitsRow(u"IP порт:", Number(edited.Ch_IPPort))
                    .Named(u"Ch_IPPort")
                    .Required(u"Не введён IP порт канала для авторизации")),
        control(ui::TextRow(u"IP адрес:", Text(edited.CC_IPAddress, 39), kLongestEdit)
                    .Named(u"CC_IPAddress")
                    .Required(u"Не введён IP адрес канала управления")),
        control(payments::DigitsRow(u"IP порт:", Number(edited.CC_IPPort))
                    .Named(u"CC_IPPort")
                    .Required(u"Не введён IP порт канала управления")),
        control(payments::DigitsRow(u"Таймаут:", Number(edited.CC_Timeout))
                    .Required(u"Не введён таймоут канала управления")),
        ui::CheckRow(u"Ввод карты на устройтсве",
                     {[&edited] { return edited.CardEntryMode == 3; },
                      [&edited](bool device) { edited.CardEntryMode = device ? 3 : 2; }}),
        ui::RadioRow(u"Печать при закрытии дня",
                     {[&edited] {
                        return edited.PrintCloseDay == 2 || edited.PrintCloseDay == 1 ? edited.PrintCloseDay
                                                                                      : 0;
                      },
                      [&edited](int value) { edited.PrintCloseDay = value; }},
                     {{u"Печать подробный чек при закрытии дня"_s, 2},
                      {u"Печать только общий чек при закрытии дня"_s, 1},
                      {u"Не печать чек при закрытии дня"_s, 0}}),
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
        ui::MultiLineRow(u"Заголовок чека:", {[&edited] { return edited.Caption; },
                                              [&edited](const QString& text) {
                                                QString caption = text.left(1000);
                                                caption.replace(u"\r\n"_s, u"\n"_s);
                                                if (!caption.isEmpty() && !caption.endsWith(u'\n'))
                                                  caption += u'\n';
                                                edited.Caption = caption;
                                              }}),
    };
    const auto store = [&] {
      settings = edited;  // the X.25 script comes along as the file had it
      save();
    };
    ui::FormDialog dialog(u"Настройки", rows, {.save = store});
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace
}  // namespace tillon::procomo

TILLON_EXPORT tillon::procomo::ProcomoDialogs* GetProcomoDialogs() {
  static tillon::procomo::WidgetDialogs dialogs;
  return &dialogs;
}
