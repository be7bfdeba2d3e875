// Authora's settings dialog.
#include <QLineEdit>
#include <QPushButton>

#include "payments/kit/dialogs/settings_rows.h"
#include "payments/modules/authora/dialogs.h"
#include "platform/core/export.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/io/prompts.h"
#include "platform/storage/registry.h"
#include "platform/ui/form.h"

namespace tillon::authora {
namespace {

constexpr int kLongestEdit = 1999;

// The configuration path as the dialog's edit holds it, made absolute for the file chooser and the
// editor.
QString Absolute(const QString& folder, const QString& path) {
  const QString absolute = ConfigurationPath(folder, path);
  return absolute.isEmpty() ? folder : absolute;
}

// The command that opens plain-text files, as the system's classes root names it; empty when none is
// registered.
QString TextEditorCommand() {
  try {
    const std::optional<RegistryKey> key =
        ReadRegistry(RegistryRoot::kClasses, u"txtfile\\shell\\open\\command");
    return key ? key->Text(u"").value_or(QString()) : QString();
  } catch (const std::exception&) {
    return {};
  }
}

// The edit of the configuration path with its "..." button, which picks a file and keeps it
// relative to the module folder when it lies there.
ui::Row ConfigurationRow(QString& path_conf, const QString& folder) {
  ui::Row row =
      ui::TextRow(u"Путь к конфигурационному файлу:", payments::TextBinding(path_conf, 1999), kLongestEdit);
  const auto make_text = row.make_editor;
  row.make_editor = [make_text, folder] {
    ui::Editor editor = make_text();
    auto* edit = static_cast<QLineEdit*>(editor.widget);
    auto* browse = new QPushButton(u"..."_s);
    QObject::connect(browse, &QPushButton::clicked, edit, [edit, folder] {
      QString start = Absolute(folder, edit->text());
      start.truncate(std::max(start.lastIndexOf(u'\\'), start.lastIndexOf(u'/')) + 1);
      const std::optional<QString> chosen = ui::ChooseFileToOpen(
          {.caption = {}, .start = start, .filter = u"Конфигурационный файл (*.cfg) (*.cfg)"_s});
      if (!chosen) return;
      edit->setText(chosen->startsWith(folder) && !folder.isEmpty() ? chosen->mid(folder.size()) : *chosen);
    });
    editor.side_button = browse;
    return editor;
  };
  return row;
}

// The button that opens the configuration file in the text editor; disabled when the system has
// none for plain-text files.
ui::Row EditConfigurationRow(const QString& folder, const QString& editor_command) {
  ui::Row row;
  row.caption = u"Редактировать"_s;
  row.make_editor = [folder, editor_command] {
    auto* button = new QPushButton(u"Редактировать"_s);
    button->setEnabled(!editor_command.isEmpty());
    QObject::connect(button, &QPushButton::clicked, button, [button, folder, editor_command] {
      if (!editor_command.contains(u" %1")) {
        ui::ShowError(u"Ошибка", u"Невозможно открыть файл конфигурации");
        return;
      }
      auto* form = button->window();
      const auto* edit = form->findChild<QLineEdit*>(u"Путь к конфигурационному файлу:"_s);
      const QString path = Absolute(folder, edit ? edit->text() : QString());
      // The command's own words, with the file as one word more: no shell reads the path.
      QStringList words = SplitCommandLine(QString(editor_command).remove(u" %1"_s));
      if (words.isEmpty()) return;
      const QString program = words.takeFirst();
      // The editor runs on after the dialog; it is ended with the till's process.
      static std::vector<std::unique_ptr<ChildProcess>> editors;
      try {
        // The program runs as the till, root included: only one that no other account may change.
        editors.push_back(std::make_unique<ChildProcess>(OpenOwnProgram(program), words << path));
      } catch (const std::exception& error) {
        ui::ShowError(u"Ошибка", QString::fromUtf8(error.what()));
      }
    });
    return ui::Editor{.widget = button, .load = [] {}, .store = [] {}, .shows_caption = true};
  };
  return row;
}

class WidgetDialogs : public AuthoraDialogs {
 public:
  bool EditSettings(CTerminalSettings& settings, const QString& folder,
                    const std::function<void()>& save) override {
    CTerminalSettings edited = settings;
    const ui::Rows rows = {
        payments::DigitsRow(u"ID терминала:", payments::TextBinding(edited.TerminalID, 10), 10)
            .Required(u"Не введён ID терминала"),
        payments::DigitsRow(u"Код валюты:", payments::TextBinding(edited.CurrencyCode, 9), 9)
            .Required(u"Не введён код валюты"),
        payments::NumberRow(u"Ширина ленты:", edited.Width, u"Ширина ленты должна быть не больше 2147483647")
            .Required(u"Не введена ширина ленты"),
        payments::NumberRow(u"Постоперационный таймаут(мск):", edited.TimeoutOperation,
                            u"Постоперационный таймаут должен быть не больше 2147483647")
            .Required(u"Не введён постоперационный таймаут"),
        payments::NumberRow(u"Вермя ожидания ответа(мск):", edited.TimeoutWait,
                            u"Время ожидания ответа должно быть не больше 2147483647")
            .Required(u"Не введено время ожидания ответа"),
        ui::CheckRow(u"Ввод карты на устройтсве",
                     {[&edited] { return edited.CardEntryMode == 3; },
                      [&edited](bool device) { edited.CardEntryMode = device ? 3 : 2; }}),
        payments::DayClosePrintRow(edited.PrintCloseDay),
        payments::ReceiptHeaderRow(edited.Caption, 999),
        ConfigurationRow(edited.PathConf, folder).Required(u"Не введён путь к конфигурационному файлу"),
        EditConfigurationRow(folder, TextEditorCommand()),
    };
    const auto store = [&] {
      edited.TerminalID = edited.TerminalID.rightJustified(10, u'0');
      settings = edited;
      save();
    };
    ui::FormDialog dialog(u"Настройки", rows, {.save = store, .cancel_caption = u"Cancel"_s});
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace
}  // namespace tillon::authora

TILLON_EXPORT tillon::authora::AuthoraDialogs* GetAuthoraDialogs() {
  static tillon::authora::WidgetDialogs dialogs;
  return &dialogs;
}
