// Giftora's settings dialog.
#include <algorithm>

#include "payments/kit/dialogs/settings_rows.h"
#include "payments/modules/giftora/dialogs.h"
#include "platform/core/code_page.h"
#include "platform/core/export.h"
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

class WidgetDialogs : public GiftoraDialogs {
 public:
  bool EditSettings(PaySettings& settings, const std::function<void()>& save) override {
    const auto receipt = [](ui::Row row) { return row.InGroup(u"Чек"); };
    const auto link = [](ui::Row row) { return row.InGroup(u"Связь"); };
    const auto limits = [](ui::Row row) { return row.InGroup(u"Лимиты"); };
    // Every field is stored at once on OK, before the file is written.
    const ui::Rows rows = {
        receipt(ui::MultiLineRow(u"Заголовок чека, подтверждающего первоначальный лимит карты",
                                 Text(settings.ConfirmationBillHeader, kHeaderText))),
        receipt(ui::MultiLineRow(u"Заголовок чека активации предоплаченной карты",
                                 Text(settings.ActivationBillheader, kHeaderText))),
        receipt(ui::MultiLineRow(u"Заголовок чека активации пополняемой карты",
                                 Text(settings.RefillActivationBillHeader, kHeaderText))),
        receipt(ui::MultiLineRow(u"Текст для кассового чека", Text(settings.BillHeader, kHeaderText))),
        receipt(payments::DigitsRow(u"Ширина кассовой ленты", payments::NumberBinding(settings.Width))),
        link(ui::TextRow(u"Адрес шлюза", Text(settings.Host, 0))),
        link(payments::DigitsRow(u"Порт", payments::NumberBinding(settings.Port))),
        link(ui::TextRow(u"Логин", Text(settings.Login, kShortText))),
        link(ui::HiddenTextRow(u"Пароль", Text(settings.Password, kShortText))),
        limits(payments::DigitsRow(u"Минимальная сумма пополнения, руб",
                                   payments::NumberBinding(settings.MinimalPrice))),
        limits(payments::DigitsRow(u"Максимальная сумма пополнения, руб",
                                   payments::NumberBinding(settings.MaximumPrice))),
    };
    ui::FormDialog dialog(u"Настройки", rows, {.save = save});
    // The header edits stand beside long captions: room enough for a slip's width of text.
    dialog.resize(std::max(dialog.minimumSizeHint().width(), 780), dialog.minimumSizeHint().height());
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace
}  // namespace tillon::giftora

TILLON_EXPORT tillon::giftora::GiftoraDialogs* GetGiftoraDialogs() {
  static tillon::giftora::WidgetDialogs dialogs;
  return &dialogs;
}
