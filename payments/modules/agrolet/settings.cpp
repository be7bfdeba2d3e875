#include "payments/modules/agrolet/settings.h"
#include "payments/kit/module_text.h"

#include <QFile>

#include "payments/kit/terminal_base.h"
#include "platform/storage/files.h"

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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Save(path);
    return;
  }
  payments::ReadSettings(format, SettingsTable(), file.read(format.longest_file), *this);
}

void CTerminalSettings::Save(const QString& path) const {
  try {
    ReplaceFile(path, WriteSettingsFile(*this));
  } catch (const std::exception&) {
    // The values stay in use; the file keeps the old ones.
  }
}

}  // namespace tillon::agrolet
