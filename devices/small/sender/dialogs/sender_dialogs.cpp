// The sender's settings dialog.
#include <QDialogButtonBox>
#include <QPushButton>
#include "devices/small/sender/settings_dialog.h"

#include "platform/core/error.h"
#include "platform/core/export.h"
#include "platform/core/format.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace tillon::sender {
namespace {

// A number of the dialog. What it cannot take is said as the dialog says a failed reading of its
// values, the dialog staying open.
ui::Row NumberRow(QStringView caption, ui::Binding<int> value, int minimum, int maximum) {
  // Wraps the editor factory of an ordinary integer row, so that range and binding stay those of
  // IntegerRow and only the wording of a refusal changes.
  ui::Row row = ui::IntegerRow(caption, std::move(value), minimum, maximum);
  // The old factory is copied into the lambda before the assignment replaces it; calling
  // row.make_editor from inside would call this lambda again.
  row.make_editor = [make = row.make_editor] {
    ui::Editor editor = make();
    // The old validate is likewise copied, since the new one calls it. The text is kept as a
    // function, so that a refusal quotes what stands in the field at that moment.
    editor.validate = [text = editor.text, validate = editor.validate] {
      const auto refused = [](const QString& message) {
        return ui::RefusedInput(u"Ошибка получения значений:\r\n"_s + message, ui::Icon::kError);
      };
      try {
        validate();
      } catch (const ConvertError&) {
        // This handler stands ahead of the general one, so that "abc5" is quoted back as no
        // integer, while a value out of range keeps the message it was raised with.
        throw refused(Format(u"'%s' не является целым числом", text()));
      } catch (const Error& error) {
        throw refused(error.Message());
      }
    };
    return editor;
  };
  return row;
}

QStringList Listed(std::initializer_list<const char16_t*> items) {
  QStringList list;
  for (const char16_t* item : items) list << QString::fromUtf16(item);
  return list;
}

class WidgetDialogs : public SenderDialogs {
 public:
  bool EditSettings(SenderSettings& settings) override {
    QStringList ports;
    // The names run from Com1 to Com16, the range that SetPort accepts, and are numbered from 1 so
    // that the choice is the port number itself.
    for (int port = 1; port <= 16; ++port) ports << u"Com"_s + QString::number(port);
    const auto port = [](ui::Row row) { return row.InGroup(u"COM-порт"); };
    const auto file = [](ui::Row row) { return row.InGroup(u"Файл"); };
    const auto address = [](ui::Row row) { return row.InGroup(u"IP-адрес"); };
    // The dialog shows the pause after a failed connection in seconds.
    const ui::Binding<int> retry{[&settings] { return settings.retry_ms / 1000; },
                                 [&settings](int seconds) { settings.retry_ms = seconds * 1000; }};
    // The other choices store a position counted from 0, so their order must match the tables in
    // to_com.cpp: 19200 is position 8, 115200 position 12. The three DOS boxes share one caption,
    // and only their names tell them apart. The pause of 0 to 900 seconds is stored as 0 to 900000
    // ms.
    const ui::Rows rows = {
        port(ui::ChoiceRow(u"Порт", settings.port, ui::Numbered(ports, 1))),
        port(ui::ChoiceRow(
            u"Скорость", settings.baud_position,
            ui::Numbered(Listed({u"100", u"300", u"600", u"1200", u"2400", u"4800", u"9600", u"14400",
                                 u"19200", u"38400", u"56000", u"57600", u"115200"})))),
        port(ui::ChoiceRow(u"Чётность", settings.parity,
                           ui::Numbered(Listed({u"NONE ", u"ODD", u"EVEN", u"MARK", u"SPACE"})))),
        port(ui::ChoiceRow(u"Стоп бит", settings.stop_bits, ui::Numbered(Listed({u"1", u"1,5", u"2"})))),
        port(
            ui::ChoiceRow(u"Бит данных", settings.data_bits, ui::Numbered(Listed({u"5", u"6", u"7", u"8"})))),
        port(NumberRow(u"Таймаут", settings.write_timeout, 10, 999)),
        port(ui::CheckRow(u"Передача в COM-порт", settings.port_on)),
        port(ui::CheckRow(u"кодировка DOS (таблица 866)", settings.dos_port).Named(u"dos_port")),
        file(ui::CheckRow(u"Передача в файл", settings.file_on)),
        file(ui::SaveFileRow(u"Имя файла:", settings.file_name)),
        file(ui::CheckRow(u"кодировка DOS (таблица 866)", settings.dos_file).Named(u"dos_file")),
        address(ui::CheckRow(u"Передача на IP-адрес", settings.ip_on)),
        address(ui::TextRow(u"IP -адрес:", settings.address)),
        address(NumberRow(u"Номер порта:", settings.ip_port, 1, 100001)),
        address(NumberRow(u"Проверка соединения, сек", retry, 0, 900)),
        address(ui::CheckRow(u"кодировка DOS (таблица 866)", settings.dos_ip).Named(u"dos_ip")),
        ui::CheckRow(u"Конвертация входной строки", settings.convert),
    };
    ui::FormDialog dialog(u"Настройка свойств.", rows);
    dialog.Buttons().button(QDialogButtonBox::Ok)->setText(u"ok"_s);
    dialog.Buttons().button(QDialogButtonBox::Cancel)->setText(u"Закрыть"_s);
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace
}  // namespace tillon::sender

// EditSenderSettings finds this function by its name as a string, so the two must change together.
// The object is static and belongs to the module: callers must not delete it.
TILLON_EXPORT tillon::sender::SenderDialogs* GetSenderDialogs() {
  static tillon::sender::WidgetDialogs dialogs;
  return &dialogs;
}
