/*
 * Turns CTerminalSettings into its settings text and back through one table that pairs each key
 * with its member, so reading and writing cannot drift apart. Load falls back to Save when there
 * is no text to read, which leaves a file with the current values for the next start. A new
 * setting needs a member and a row in the table; the two directions then follow.
 */
#include "payments/modules/agrolet/settings.h"
#include "payments/kit/module_text.h"

#include "payments/kit/terminal_base.h"

namespace tillon::agrolet {
namespace {

using payments::IntegerSetting;
using payments::TextSetting;

const payments::SettingsFormat format{
    .header = {},
    .longest_file = 2000,
    .decode = [](QByteArrayView bytes) { return payments::ModuleBytesToText(bytes); },
    .encode = [](QStringView text) { return payments::TextToModuleBytes(text); },
};

}  // namespace

const payments::SettingsTable<CTerminalSettings>& SettingsTable() {
  // The order of the rows is the order of the lines in the written file. The limits 39 and 19 must
  // match those of the dialog's edits, or OK would store less than the user sees.
  static const payments::SettingsTable<CTerminalSettings> table{
      TextSetting(u"CC_IPAddress", &CTerminalSettings::CC_IPAddress, 39),
      IntegerSetting(u"CC_IPPort", &CTerminalSettings::CC_IPPort),
      IntegerSetting(u"CC_Timeout", &CTerminalSettings::CC_Timeout),
      IntegerSetting(u"nCom", &CTerminalSettings::nCom),
      IntegerSetting(u"BaudRate", &CTerminalSettings::BaudRate),
      IntegerSetting(u"ByteSize", &CTerminalSettings::ByteSize),
      IntegerSetting(u"Parity", &CTerminalSettings::Parity),
      IntegerSetting(u"StopBits", &CTerminalSettings::StopBits),
      TextSetting(u"TerminalID", &CTerminalSettings::TerminalID, 19),
      IntegerSetting(u"UseComPort", &CTerminalSettings::UseComPort),
  };
  return table;
}

QByteArray WriteSettingsFile(const CTerminalSettings& settings) {
  // The text starts with an empty line and has no section line.
  return ("\r\n" + payments::WriteSettings(format, SettingsTable(), settings)).left(format.longest_file);
}

void CTerminalSettings::Load(const QString& path) {
  const std::optional<QByteArray> text = terminals::ReadSettingsText(path, format.longest_file);
  if (!text) return Save(path);
  payments::ReadSettings(format, SettingsTable(), *text, *this);
}

void CTerminalSettings::Save(const QString& path) const {
  terminals::ReplaceSettingsFile(path, WriteSettingsFile(*this));
}

}  // namespace tillon::agrolet
