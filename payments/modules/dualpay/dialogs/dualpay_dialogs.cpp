// Dualpay's settings dialog, the dialog that adds a terminal and the choice of report.
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "payments/kit/dialogs/settings_rows.h"
#include "payments/modules/dualpay/dialogs.h"
#include "platform/core/export.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace tillon::dualpay {
namespace {

// Shows the module's dialogs behind the DualpayDialogs interface, which callers reach through the
// exported function at the end. The settings dialog binds its rows to a working copy of the
// properties, and the caller's object changes only after the save callback has returned. The
// report dialog turns the pressed button into a ReportKind. The rows hold references to local
// variables, so the form has to finish within the function that built them.
constexpr qsizetype kLongestTerminalList = 999;
constexpr int kLongestTerminalId = 99;

// Gives one entry of the terminal list, or nothing when the form is cancelled. Number 12 with ID
// 3456 becomes "12-3456"; both rows are required, so that neither side of the hyphen is left
// empty.
std::optional<QString> AskTerminalEntry() {
  QString number, id;
  const ui::Rows rows = {
      payments::DigitsRow(u"Номер организации:", number).Required(u"Не введён номер организации"),
      ui::TextRow(u"ID терминала:", id, kLongestTerminalId).Required(u"Не введён ID терминала"),
  };
  if (!ui::EditForm(u"", rows)) return std::nullopt;
  return number + u"-"_s + id;
}

// Ties a check box to an integer setting by reference, so the field must outlive the row. Only the
// `checked` value shows as ticked: with 3 and 2, a stored 3 is ticked and any other number is not,
// and changing the box writes 3 or 2.
ui::Binding<bool> Flag(int32_t& field, int32_t checked = 1, int32_t unchecked = 0) {
  return {[&field, checked] { return field == checked; },
          [&field, checked, unchecked](bool on) { field = on ? checked : unchecked; }};
}

class ReportChoiceDialog : public QDialog {
 public:
  ReportChoiceDialog() : QDialog(ui::DialogParent()) {
    ui::SetBlankCaption(*this);
    auto* layout = new QVBoxLayout(this);
    for (const auto& [caption, kind] : {std::pair{QStringView(u"Полный отчёт"), ReportKind::kFull},
                                        {u"Краткий отчёт", ReportKind::kShort},
                                        {u"Отмена", ReportKind::kNone}}) {
      auto* button = new QPushButton(QStringView(caption).toString(), this);
      button->setObjectName(QStringView(caption).toString());
      // Every button accepts, the cancelling one included, so the answer lies in kind_ and not in
      // the result of exec. The kind is stored first because accept ends the dialog.
      connect(button, &QPushButton::clicked, this, [this, kind] {
        kind_ = kind;
        accept();
      });
      layout->addWidget(button);
    }
  }

  ReportKind Kind() const { return kind_; }

 private:
  // Stays kNone when the dialog is closed without a button, by Escape for example, which makes
  // that the same as cancelling.
  ReportKind kind_ = ReportKind::kNone;
};

class WidgetDialogs : public DualpayDialogs {
 public:
  bool EditProperties(CControlProperties& properties,
                      const std::function<void(const CControlProperties&)>& save) override {
    CControlProperties edited = properties;
    // The digits row edits text, so the width lives in this string while the form is open and goes
    // back into `edited` only on saving.
    QString width = QString::number(edited.Width);
    const auto port_row = [](ui::Row row) {
      // The port rows can be edited only while the check box named from_xml is off; the name here
      // must match the one given to that box below.
      return row.EnabledBy(u"from_xml", false).InGroup(u"Настроки устройства");
    };
    ui::Rows rows = {
        ui::TextRow(u"Код валюты:", edited.CurrencyCode, 9)
            .Required(u"Не введён код валюты", ui::Icon::kNone),
        ui::CheckRow(u"Разрешить Consumer-Presented-QR", Flag(edited.UseQRCode)),
        ui::CheckRow(u"Ввод карты на устройстве", Flag(edited.CardEntryMode, 3, 2)),
        payments::DigitsRow(u"Ширина ленты:", width)
            .Required(u"Не введена ширина ленты", ui::Icon::kNone)
            .Validated([](const QString& text) { return text.size() <= 9; }, u"Ширина ленты слишком велика"),
        ui::CheckRow(u"Использовать только частичный возврат", Flag(edited.UseOnlyRefund)),
        ui::CheckRow(u"Редактировать слип", Flag(edited.RebuildCheck)),
        ui::CheckRow(u"Получать настройки из xml-файла",
                     {[&] { return edited.FromXml != 0; }, [&](bool on) { edited.FromXml = on ? 1 : 0; }})
            .Named(u"from_xml")
            .InGroup(u"Настроки устройства"),
    };
    // The port fields are handed over as members of `edited`, so these rows too leave the caller's
    // properties alone until the save.
    for (ui::Row& row : payments::SerialPortRows(
             {edited.nCom, edited.BaudRate, edited.ByteSize, edited.Parity, edited.StopBits, edited.FlowCtrl},
             port_row)) {
      rows.push_back(std::move(row));
    }
    rows.push_back(payments::EntryListRow(u"ID терминала:",
                                          {[&] { return edited.TerminalEntries(); },
                                           [&](const QStringList& entries) {
                                             edited.TerminalID =
                                                 CControlProperties::JoinTerminalEntries(entries);
                                           }},
                                          {.add = AskTerminalEntry,
                                           .add_caption = u"Добавить"_s,
                                           .remove_caption = u"Удалить"_s,
                                           .nothing_selected = u"Не выбрана строка для удаления"_s})
                       .Validated(
                           [](const QString& lines) {
                             // The limit applies to the joined form that is stored, not to the
                             // lines on screen. Empty text is handled apart because splitting it
                             // would give one empty entry instead of none.
                             return CControlProperties::JoinTerminalEntries(
                                        lines.isEmpty() ? QStringList() : lines.split(u'\n'))
                                        .size() <= kLongestTerminalList;
                           },
                           u"Список терминалов длиннее 999 знаков"));
    const bool accepted = ui::EditForm(u"Настройки", rows, {.save = [&] {
                                         // The order matters: the width has to be in `edited`
                                         // before it is saved, and `properties` is replaced last,
                                         // so a save that raises leaves the caller's settings as
                                         // they were.
                                         edited.Width = width.toInt();
                                         save(edited);  // a save that fails keeps the dialog open
                                         properties = edited;
                                       }});
    return accepted;
  }

  ReportKind ChooseReport() override {
    ReportChoiceDialog dialog;
    dialog.exec();
    return dialog.Kind();
  }
};

}  // namespace
}  // namespace tillon::dualpay

// The exported name is the one PrintReport passes to LoadDialogs, so both must change together.
// The object is built on the first call and stays owned by this module; callers must not delete
// it.
TILLON_EXPORT tillon::dualpay::DualpayDialogs* GetDualpayDialogs() {
  static tillon::dualpay::WidgetDialogs dialogs;
  return &dialogs;
}
