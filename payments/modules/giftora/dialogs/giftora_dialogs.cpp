// Giftora's settings dialog.
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "payments/kit/dialogs/settings_rows.h"
#include "payments/modules/giftora/dialogs.h"
#include "platform/core/code_page.h"
#include "platform/core/export.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace tillon::giftora {
namespace {

// A text of the record as the dialog edits it; cut to `capacity` bytes when stored (0: whole).
ui::Binding<QString> Text(QByteArray& field, qsizetype capacity) {
  return {[&field] { return FromAnsi(field); },
          [&field, capacity](const QString& text) {
            const QByteArray bytes = ToAnsi(text);
            field = capacity > 0 ? bytes.left(capacity) : bytes;
          }};
}

// Rows side by side in one group, each column one above the other with its caption beside it: as
// one row of the form, which loads and stores them in the order given, left column first.
ui::Row Columns(QStringView group, const std::vector<ui::Rows>& columns) {
  ui::Row row;
  row.make_editor = [columns] {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins({});
    std::vector<ui::Editor> editors;
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
      for (int at = 0; at < static_cast<int>(columns[column].size()); ++at) {
        const ui::Row& cell = columns[column][at];
        ui::Editor editor = cell.make_editor();
        editor.widget->setObjectName(cell.caption);
        auto* label = new QLabel(cell.caption);
        label->setBuddy(editor.widget);
        grid->addWidget(label, at, column * 2);
        grid->addWidget(editor.widget, at, column * 2 + 1);
        grid->setColumnStretch(column * 2 + 1, 1);
        editors.push_back(std::move(editor));
      }
    }
    return ui::Editor{.widget = panel,
                      .load =
                          [editors] {
                            for (const ui::Editor& editor : editors) editor.load();
                          },
                      .store =
                          [editors] {
                            for (const ui::Editor& editor : editors) editor.store();
                          },
                      // Each cell's own rules, as the form applies a row's.
                      .validate =
                          [columns, editors] {
                            std::size_t at = 0;
                            for (const ui::Rows& column : columns) {
                              for (const ui::Row& cell : column) {
                                const ui::Editor& editor = editors[at++];
                                for (const ui::Row::Rule& rule : cell.rules) {
                                  if (editor.widget->isEnabled() && !rule.accepts(editor.text())) {
                                    editor.widget->setFocus();
                                    throw ui::RefusedInput(rule.message, rule.icon);
                                  }
                                }
                                if (editor.validate) editor.validate();
                              }
                            }
                          },
                      .shows_caption = true};
  };
  return row.InGroup(group);
}

class WidgetDialogs : public GiftoraDialogs {
 public:
  bool EditSettings(PaySettings& settings, const std::function<void()>& save) override {
    // A header edit is three lines high at the least, its caption above it: the four and the other
    // groups then fit the template's height.
    const auto header = [](ui::Row row) {
      row.make_editor = [make = row.make_editor] {
        ui::Editor editor = make();
        auto* edit = static_cast<QPlainTextEdit*>(editor.widget);
        edit->setMinimumHeight(3 * edit->fontMetrics().lineSpacing() + 2 * edit->frameWidth() +
                               2 * static_cast<int>(edit->document()->documentMargin()));
        return editor;
      };
      return row.CaptionAbove().InGroup(u"Чек");
    };
    const auto limits = [](ui::Row row) { return row.InGroup(u"Лимиты"); };
    // A header is kept as typed, its CR LF pairs included, up to its setting's bytes: a longer
    // one is refused on OK rather than cut.
    const auto whole = [](ui::Row row) {
      const QString message = row.caption + u": не больше "_s + QString::number(kHeaderText) + u" символов"_s;
      return row.Validated([](const QString& text) { return ToAnsi(text).size() <= kHeaderText; }, message);
    };
    // Every field is stored at once on OK, before the file is written.
    const ui::Rows rows = {
        header(whole(ui::MultiLineRow(u"Заголовок чека, подтверждающего первоначальный лимит карты",
                                      Text(settings.ConfirmationBillHeader, kHeaderText)))),
        header(whole(ui::MultiLineRow(u"Заголовок чека активации предоплаченной карты",
                                      Text(settings.ActivationBillheader, kHeaderText)))),
        header(whole(ui::MultiLineRow(u"Заголовок чека активации пополняемой карты",
                                      Text(settings.RefillActivationBillHeader, kHeaderText)))),
        header(whole(ui::MultiLineRow(u"Текст для кассового чека", Text(settings.BillHeader, kHeaderText)))),
        payments::NumberRow(u"Ширина кассовой ленты", settings.Width,
                            u"Ширина кассовой ленты должна быть не больше 2147483647")
            .InGroup(u"Чек"),
        Columns(u"Связь",
                {{ui::TextRow(u"Адрес шлюза", Text(settings.Host, 0)),
                  payments::NumberRow(u"Порт", settings.Port, u"Порт должен быть не больше 2147483647")},
                 {ui::TextRow(u"Логин", Text(settings.Login, kShortText), kShortText),
                  ui::HiddenTextRow(u"Пароль", Text(settings.Password, kShortText), kShortText)}}),
        limits(payments::NumberRow(u"Минимальная сумма пополнения, руб", settings.MinimalPrice,
                                   u"Минимальная сумма пополнения должна быть не больше 2147483647")),
        limits(payments::NumberRow(u"Максимальная сумма пополнения, руб", settings.MaximumPrice,
                                   u"Максимальная сумма пополнения должна быть не больше 2147483647")),
    };
    ui::FormDialog dialog(u"Настройки", rows, {.save = save, .cancel_caption = u"Cancel"_s});
    // Each header's caption close above its edit.
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
      if (group->title() == u"Чек") static_cast<QFormLayout*>(group->layout())->setVerticalSpacing(2);
    }
    // The template's 341 by 338 dialog units of the dialog's font, or what its texts need in it.
    dialog.resize(ui::DialogUnitsToPixels({341, 338}, dialog.font()).expandedTo(dialog.minimumSizeHint()));
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace
}  // namespace tillon::giftora

TILLON_EXPORT tillon::giftora::GiftoraDialogs* GetGiftoraDialogs() {
  static tillon::giftora::WidgetDialogs dialogs;
  return &dialogs;
}
