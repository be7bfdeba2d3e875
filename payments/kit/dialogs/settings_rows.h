// Rows for the settings dialogs of payment modules (see platform/ui/rows.h): the serial port of a
// terminal, an editable list of entries, and edits that take only digits.
#pragma once

#include <QStringList>
#include <functional>
#include <optional>

#include "platform/ui/rows.h"

namespace tillon::payments {

struct SerialPortFields {
  ui::Binding<int> port;       // 1 to 30
  ui::Binding<int> baud_rate;  // a rate of the list, else no selection
  ui::Binding<int> byte_size;  // 4 to 8
  ui::Binding<int> parity;     // 0 None, 1 Odd, 2 Even, 3 Mark, 4 Space
  ui::Binding<int> stop_bits;  // 0 one, 1 one and a half, 2 two
  ui::Binding<int> flow;       // 0 Xon/Xoff, 1 Hardware, 2 None
};

// The six lists of a serial port, in one group; each is enabled as `enable` says of its row.
ui::Rows SerialPortRows(const SerialPortFields& fields, const std::function<ui::Row(ui::Row)>& enable = {});

// A line edit that takes only the digits 0 to 9, and no more than `max_length` of them.
ui::Row DigitsRow(QStringView caption, ui::Binding<QString> value, int max_length = ui::kLongestText);

// A text setting as typed, stored cut to `longest` characters.
ui::Binding<QString> TextBinding(QString& field, qsizetype longest);
// A number in an edit of digits, shown as "%d" and read back as atoi reads it. A number that the
// setting's 32 bits cannot hold is refused on OK with `too_big`, and stays in the edit as typed.
ui::Row NumberRow(QStringView caption, int32_t& field, QStringView too_big);
// The line speeds "CBR_110" to "CBR_256000", each standing for its number.
std::vector<ui::Choice> BaudRateChoices();

// The terminal modules' receipt header: a multi-line edit whose CR LF pairs become line feeds, with
// a line feed after a header that has none at its end. A header of more characters than the
// settings file keeps (`longest`, a CR LF pair counted as one) is refused on OK and stays as typed.
ui::Row ReceiptHeaderRow(QString& caption, qsizetype longest);
// What the terminal modules print at the day close: 2 the detailed receipt, 1 the total only, 0
// nothing (any other value shows as 0).
ui::Row DayClosePrintRow(int32_t& print_close_day);

struct EntryListActions {
  // Asks for a new entry; nothing when the user cancels.
  std::function<std::optional<QString>()> add;
  QString add_caption;
  QString remove_caption;
  QString nothing_selected;  // shown as an error when Remove finds no selected line
};

// A list of text entries with buttons that add one and remove the selected one, all on one panel
// that bears the row's name. The row's text for its rules is the entries joined by line feeds.
ui::Row EntryListRow(QStringView caption, ui::Binding<QStringList> entries, EntryListActions actions);

}  // namespace tillon::payments
