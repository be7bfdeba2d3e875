#include "payments/kit/dialogs/settings_rows.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::payments {
namespace {

std::vector<ui::Choice> Counting(int first, int last) {
  std::vector<ui::Choice> choices;
  for (int value = first; value <= last; ++value) choices.push_back({QString::number(value), value});
  return choices;
}

// The number as atoi reads it: blanks, a sign and digits, 0 when no digit comes; nothing when it
// leaves the 32 bits, where atoi's own result is undefined.
std::optional<int32_t> LeadingNumber(QStringView text) {
  qsizetype at = 0;
  while (at < text.size() && text[at].isSpace()) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  int64_t number = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    number = number * 10 + (text[at].unicode() - u'0');
    if (number > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) number = -number;
  if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(number);
}

}  // namespace

std::vector<ui::Choice> BaudRateChoices() {
  std::vector<ui::Choice> choices;
  for (const int rate :
       {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000}) {
    choices.push_back({u"CBR_"_s + QString::number(rate), rate});
  }
  return choices;
}

ui::Rows SerialPortRows(const SerialPortFields& fields, const std::function<ui::Row(ui::Row)>& enable) {
  ui::Rows rows = {
      ui::ChoiceRow(u"COM-порт:", fields.port, Counting(1, 30)),
      ui::ChoiceRow(u"Скорость:", fields.baud_rate, BaudRateChoices()),
      ui::ChoiceRow(u"Биты данных:", fields.byte_size, Counting(4, 8)),
      ui::ChoiceRow(u"Чётность:", fields.parity,
                    ui::Numbered({u"None"_s, u"Odd"_s, u"Even"_s, u"Mark"_s, u"Space"_s})),
      ui::ChoiceRow(u"Стоп биты:", fields.stop_bits,
                    ui::Numbered({u"один стоп-бит"_s, u"1,5 стоп-бита"_s, u"два стоп-бита"_s})),
      ui::ChoiceRow(u"Поток:", fields.flow, ui::Numbered({u"Xon/Xoff"_s, u"Hardware"_s, u"None"_s})),
  };
  if (enable) {
    for (ui::Row& row : rows) row = enable(std::move(row));
  }
  return rows;
}

ui::Row DigitsRow(QStringView caption, ui::Binding<QString> value, int max_length) {
  ui::Row row = ui::TextRow(caption, std::move(value), max_length);
  row.make_editor = [make = row.make_editor] {
    ui::Editor editor = make();
    auto* edit = static_cast<QLineEdit*>(editor.widget);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edit));
    return editor;
  };
  return row;
}

ui::Row EntryListRow(QStringView caption, ui::Binding<QStringList> entries, EntryListActions actions) {
  return {caption.toString(), [=] {
            auto* panel = new QWidget;
            auto* list = new QListWidget(panel);
            auto* add = new QPushButton(actions.add_caption, panel);
            auto* remove = new QPushButton(actions.remove_caption, panel);
            add->setObjectName(actions.add_caption);
            remove->setObjectName(actions.remove_caption);
            auto* buttons = new QVBoxLayout;
            buttons->addWidget(add);
            buttons->addWidget(remove);
            buttons->addStretch();
            auto* layout = new QHBoxLayout(panel);
            layout->setContentsMargins({});
            layout->addWidget(list, 1);
            layout->addLayout(buttons);
            QObject::connect(add, &QPushButton::clicked, list, [=] {
              ui::ShowingErrors([&] {
                if (const std::optional<QString> entry = actions.add()) list->addItem(*entry);
              });
            });
            QObject::connect(remove, &QPushButton::clicked, list, [=] {
              const QList<QListWidgetItem*> selected = list->selectedItems();
              if (selected.isEmpty()) return ui::ShowError(u"Ошибка", actions.nothing_selected);
              delete selected.front();
            });
            const auto lines = [list] {
              QStringList lines;
              for (int i = 0; i < list->count(); ++i) lines += list->item(i)->text();
              return lines;
            };
            return ui::Editor{.widget = panel,
                              .load =
                                  [=] {
                                    list->clear();
                                    list->addItems(entries.get());
                                  },
                              .store = [=] { entries.set(lines()); },
                              .text = [=] { return lines().join(u'\n'); }};
          }};
}

ui::Binding<QString> TextBinding(QString& field, qsizetype longest) {
  return {[&field] { return field; }, [&field, longest](const QString& text) { field = text.left(longest); }};
}

ui::Row NumberRow(QStringView caption, int32_t& field, QStringView too_big) {
  return DigitsRow(caption, {[&field] { return QString::number(field); },
                             [&field](const QString& text) {
                               if (const std::optional<int32_t> number = LeadingNumber(text)) field = *number;
                             }})
      .Validated([](const QString& text) { return LeadingNumber(text).has_value(); }, too_big);
}

ui::Row ReceiptHeaderRow(QString& caption, qsizetype longest) {
  const auto stored = [](QString text) { return text.replace(u"\r\n"_s, u"\n"_s); };
  return ui::MultiLineRow(u"Заголовок чека:", {[&caption] { return caption; },
                                               [&caption, stored](const QString& text) {
                                                 QString header = stored(text);
                                                 // The line feed added at the end is all that the
                                                 // file may drop of a header as long as it keeps.
                                                 if (!header.isEmpty() && !header.endsWith(u'\n'))
                                                   header += u'\n';
                                                 caption = header;
                                               }})
      .Validated([stored, longest](const QString& text) { return stored(text).size() <= longest; },
                 u"Заголовок чека должен быть не длиннее "_s + QString::number(longest) + u" символов"_s);
}

ui::Row DayClosePrintRow(int32_t& print_close_day) {
  return ui::RadioRow(
      u"Печать при закрытии дня",
      {[&print_close_day] { return print_close_day == 2 || print_close_day == 1 ? print_close_day : 0; },
       [&print_close_day](int value) { print_close_day = value; }},
      {{u"Печать подробный чек при закрытии дня"_s, 2},
       {u"Печать только общий чек при закрытии дня"_s, 1},
       {u"Не печать чек при закрытии дня"_s, 0}});
}

}  // namespace tillon::payments
