// What the modules for bank terminals (Agrolet, Authora, Procomo) share: the module folder taken
// from Init's path and the information block that GetInfo hands out.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "payments/interface/payment_module.h"
#include "payments/kit/settings_file.h"
#include "platform/core/code_page.h"

namespace tillon::terminals {

// The Init path cut back to its last separator ("\" or "/"); empty when it has none.
QString ModuleFolder(QStringView path);

// The texts and capability block that GetInfo points the manager at. The manager reads them for as
// long as the module is loaded, past a Done, so they live in static storage of the module.
struct InfoBlock {
  QByteArray name;
  QByteArray terminal_id;
  int32_t read_card_on_cash = 0;
};
// Fills every field of `info` with `version` and the block's texts, which stay valid until the next
// call.
void FillInfo(TInfo& info, uint32_t version, const InfoBlock& block);

}  // namespace tillon::terminals

namespace tillon::terminals {

// The receipt header of Authora and Procomo in their settings files: the last line, "Caption=",
// with each line feed of the header stored as the byte 0x02 so that the header stays on one line.
QByteArray CaptionLine(QByteArrayView caption);
// The header that the "Caption=" line of `file` holds, line feeds restored; nothing without one.
std::optional<QByteArray> ReadCaption(QByteArrayView file);
// The section line with which Authora and Procomo begin their settings files.
inline constexpr char kSettingsSection[] = "[PARAMETRS]";

// The first `longest` bytes of a settings file; nothing when it cannot be opened.
std::optional<QByteArray> ReadSettingsText(const QString& path, qsizetype longest);
// Replaces a settings file with `text`. A file that cannot be written keeps its old values, and
// the values in memory stay in use.
void ReplaceSettingsFile(const QString& path, const QByteArray& text);

// The settings file of Authora and Procomo: the section line, the table's rows, and the receipt
// header `Caption` (single-byte text, at most `longest_caption` characters) last.
template <class Settings>
QByteArray WriteCaptionedSettings(const payments::SettingsFormat& format,
                                  const payments::SettingsTable<Settings>& table, const Settings& settings,
                                  qsizetype longest_caption) {
  return (QByteArray(kSettingsSection) + "\r\n" + payments::WriteSettings(format, table, settings) +
          CaptionLine(ToAnsi(settings.Caption).left(longest_caption)))
      .left(format.longest_file);
}
template <class Settings>
void ReadCaptionedSettings(const payments::SettingsFormat& format,
                           const payments::SettingsTable<Settings>& table, QByteArrayView text,
                           Settings& settings, qsizetype longest_caption) {
  payments::ReadSettings(format, table, text, settings);
  if (const std::optional<QByteArray> caption = ReadCaption(text)) {
    settings.Caption = FromAnsi(caption->left(longest_caption));
  }
}

}  // namespace tillon::terminals
