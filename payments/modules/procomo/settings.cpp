/*
 * Maps the settings to the lines of their file through one table of names and members, which both
 * reading and writing use. The caption is not in the table and is passed through the captioned
 * variants of the shared helpers. Load falls back to Save when there is no text to read, so a
 * first start leaves a file behind.
 */
#include "payments/modules/procomo/settings.h"

#include "payments/kit/module_text.h"
#include "payments/kit/settings_file.h"
#include "payments/kit/terminal_base.h"
#include "platform/core/code_page.h"

namespace tillon::procomo {
namespace {

using payments::IntegerSetting;
using payments::TextSetting;
using Settings = CTerminalSettings;

constexpr qsizetype kLongestFile = 2000;
// The dialog's header row has the same limit as a literal 999, so the two must change together.
constexpr qsizetype kLongestCaption = 999;

// Decode and encode must stay each other's counterpart, or saved text would load back changed.
const payments::SettingsFormat format{
    .header = {},
    .longest_file = kLongestFile,
    .decode = [](QByteArrayView bytes) { return payments::ModuleBytesToText(bytes); },
    .encode = [](QStringView text) { return payments::TextToModuleBytes(text); },
};

// The entries' order is the order of lines in the file. Text limits match the dialog's edits;
// Ch_X25Script has no row there, so its entry here is what carries it from load to save.
const payments::SettingsTable<Settings>& Table() {
  static const payments::SettingsTable<Settings> table{
      TextSetting(u"Ch_IPAddress", &Settings::Ch_IPAddress, 39),
      IntegerSetting(u"Ch_IPPort", &Settings::Ch_IPPort),
      TextSetting(u"Ch_X25Script", &Settings::Ch_X25Script, 39),
      TextSetting(u"CC_IPAddress", &Settings::CC_IPAddress, 39),
      IntegerSetting(u"CC_IPPort", &Settings::CC_IPPort),
      IntegerSetting(u"CC_Timeout", &Settings::CC_Timeout),
      IntegerSetting(u"nCom", &Settings::nCom),
      IntegerSetting(u"BaudRate", &Settings::BaudRate),
      IntegerSetting(u"ByteSize", &Settings::ByteSize),
      IntegerSetting(u"Parity", &Settings::Parity),
      IntegerSetting(u"StopBits", &Settings::StopBits),
      IntegerSetting(u"FlowCtrl", &Settings::FlowCtrl),
      TextSetting(u"CurrencyCode", &Settings::CurrencyCode, 9),
      TextSetting(u"TerminalID", &Settings::TerminalID, 19),
      IntegerSetting(u"CardEntryMode", &Settings::CardEntryMode),
      IntegerSetting(u"Width", &Settings::Width),
      IntegerSetting(u"PrintCloseDay", &Settings::PrintCloseDay),
  };
  return table;
}

}  // namespace

QByteArray WriteSettingsFile(const CTerminalSettings& settings) {
  return terminals::WriteCaptionedSettings(format, Table(), settings, kLongestCaption);
}

void CTerminalSettings::Load(const QString& path) {
  const std::optional<QByteArray> text = terminals::ReadSettingsText(path, kLongestFile);
  // The current values, defaults on a new object, become the file's content.
  if (!text) return Save(path);
  // Names absent from the file keep the values this object already has.
  terminals::ReadCaptionedSettings(format, Table(), *text, *this, kLongestCaption);
}

void CTerminalSettings::Save(const QString& path) const {
  terminals::ReplaceSettingsFile(path, WriteSettingsFile(*this));
}

}  // namespace tillon::procomo
