// Settings kept as "key=value" lines in a small single-byte text file, described by a table:
//
//   const SettingsTable<Settings> table{{
//       IntegerSetting(u"BaudRate", &Settings::baud_rate),
//       TextSetting(u"CurrencyCode", &Settings::currency_code, 9),
//   }};
//
// A reader looks for the first "key=" anywhere in the text, so a section line or the order of the
// lines does not matter; a writer writes every row in the table's order.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tillon::payments {

// The value after the first "key=" in `text`, up to the next line feed or the end, without a
// carriage return before that line feed. Nothing when the key is missing.
std::optional<QByteArray> FindSettingValue(QByteArrayView text, QByteArrayView key);

// The leading decimal integer of a value, as the C library reads one: blanks, a sign and digits,
// at most `longest` characters of them. Nothing when no digit comes or it leaves the 32 bits.
std::optional<int32_t> ReadSettingInteger(QByteArrayView value, int longest = 19);

// How a module's settings file looks on disk.
struct SettingsFormat {
  QByteArray header;       // the first line, followed by an empty line; none when empty
  qsizetype longest_file;  // bytes read and written at most
  QString (*decode)(QByteArrayView bytes);
  QByteArray (*encode)(QStringView text);
};

template <class Settings>
struct SettingRow {
  QByteArray key;
  int32_t Settings::*integer = nullptr;
  QString Settings::*text = nullptr;
  qsizetype longest_text = 0;  // a longer value is cut to this many characters
};

template <class Settings>
SettingRow<Settings> IntegerSetting(QStringView key, int32_t Settings::*field) {
  return {.key = key.toLatin1(), .integer = field};
}
template <class Settings>
SettingRow<Settings> TextSetting(QStringView key, QString Settings::*field, qsizetype longest) {
  return {.key = key.toLatin1(), .text = field, .longest_text = longest};
}

template <class Settings>
using SettingsTable = std::vector<SettingRow<Settings>>;

// Takes every row whose key the text has; the other fields keep their values. A value that is no
// number leaves its integer unchanged.
template <class Settings>
void ReadSettings(const SettingsFormat& format, const SettingsTable<Settings>& table, QByteArrayView file,
                  Settings& settings) {
  file = file.first(std::min(file.size(), format.longest_file));
  for (const SettingRow<Settings>& row : table) {
    const std::optional<QByteArray> value = FindSettingValue(file, row.key);
    if (!value) continue;
    if (row.integer) {
      if (const std::optional<int32_t> number = ReadSettingInteger(*value)) settings.*row.integer = *number;
    } else {
      settings.*row.text = format.decode(*value).left(row.longest_text);
    }
  }
}

// The whole file: the header, then one line per row, each ended by CR LF.
template <class Settings>
QByteArray WriteSettings(const SettingsFormat& format, const SettingsTable<Settings>& table,
                         const Settings& settings) {
  QByteArray file;
  if (!format.header.isEmpty()) file += format.header + "\r\n\r\n";
  for (const SettingRow<Settings>& row : table) {
    file += row.key + '=';
    file += row.integer ? QByteArray::number(settings.*row.integer)
                        : format.encode(QStringView(settings.*row.text).left(row.longest_text));
    file += "\r\n";
  }
  return file.left(format.longest_file);
}

}  // namespace tillon::payments
