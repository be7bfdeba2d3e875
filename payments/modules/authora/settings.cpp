#include "payments/modules/authora/settings.h"

#include "payments/kit/settings_file.h"
#include "payments/kit/terminal_base.h"
#include "platform/core/code_page.h"

namespace tillon::authora {
namespace {

using payments::IntegerSetting;
using payments::TextSetting;
using Settings = CTerminalSettings;

// Room for the longest file written: every key with its longest value, a path of 1999 characters
// and a header of 999 come to some 3,210 bytes, so that nothing written is left unread.
constexpr qsizetype kLongestFile = 4000;
constexpr qsizetype kLongestCaption = 999;

const payments::SettingsFormat format{
    .header = {},
    .longest_file = kLongestFile,
    .decode = [](QByteArrayView bytes) { return FromAnsi(bytes); },
    .encode = [](QStringView text) { return ToAnsi(text); },
};

const payments::SettingsTable<Settings>& Table() {
  static const payments::SettingsTable<Settings> table{
      TextSetting(u"CurrencyCode", &Settings::CurrencyCode, 9),
      TextSetting(u"TerminalID", &Settings::TerminalID, 10),
      IntegerSetting(u"CardEntryMode", &Settings::CardEntryMode),
      IntegerSetting(u"Width", &Settings::Width),
      IntegerSetting(u"PrintCloseDay", &Settings::PrintCloseDay),
      TextSetting(u"PathConf", &Settings::PathConf, 1999),
      IntegerSetting(u"TimeoutOperation", &Settings::TimeoutOperation),
      IntegerSetting(u"TimeoutWait", &Settings::TimeoutWait),
  };
  return table;
}

}  // namespace

QByteArray WriteSettingsFile(const CTerminalSettings& settings) {
  return terminals::WriteCaptionedSettings(format, Table(), settings, kLongestCaption);
}

void CTerminalSettings::Load(const QString& path) {
  const std::optional<QByteArray> text = terminals::ReadSettingsText(path, kLongestFile);
  if (!text) return Save(path);
  terminals::ReadCaptionedSettings(format, Table(), *text, *this, kLongestCaption);
}

void CTerminalSettings::Save(const QString& path) const {
  terminals::ReplaceSettingsFile(path, WriteSettingsFile(*this));
}

QString ConfigurationPath(const QString& folder, const QString& path_conf) {
  if (path_conf.isEmpty()) return {};
  if ((path_conf.size() > 1 && path_conf[1] == u':') || path_conf.startsWith(u"\\\\") ||
      path_conf.startsWith(u'/')) {
    return path_conf;
  }
  return folder + path_conf;
}

}  // namespace tillon::authora
