#include "payments/modules/dualpay/properties.h"

#include "payments/kit/module_text.h"
#include "platform/storage/files.h"

namespace tillon::dualpay {

// Far beyond what a file of settings holds: a file beyond it is refused unread.
constexpr qsizetype kMostSettings = 1024 * 1024;

using payments::IntegerSetting;
using payments::TextSetting;

const payments::SettingsTable<CControlProperties>& PropertiesTable() {
  using P = CControlProperties;
  static const payments::SettingsTable<P> table{
      IntegerSetting(u"nCom", &P::nCom),
      IntegerSetting(u"BaudRate", &P::BaudRate),
      IntegerSetting(u"ByteSize", &P::ByteSize),
      IntegerSetting(u"Parity", &P::Parity),
      IntegerSetting(u"StopBits", &P::StopBits),
      IntegerSetting(u"FlowCtrl", &P::FlowCtrl),
      TextSetting(u"CurrencyCode", &P::CurrencyCode, 9),
      TextSetting(u"TerminalID", &P::TerminalID, 999),
      IntegerSetting(u"CardEntryMode", &P::CardEntryMode),
      IntegerSetting(u"Width", &P::Width),
      IntegerSetting(u"FromXml", &P::FromXml),
      IntegerSetting(u"RebuildCheck", &P::RebuildCheck),
      IntegerSetting(u"UseOnlyRefund", &P::UseOnlyRefund),
      IntegerSetting(u"UseQRCode", &P::UseQRCode),
  };
  return table;
}

const payments::SettingsFormat& PropertiesFormat() {
  static const payments::SettingsFormat format{.header = "[PARAMETRS]",
                                               .longest_file = 2000,
                                               .decode = payments::ModuleBytesToText,
                                               .encode = payments::TextToModuleBytes};
  return format;
}

void CControlProperties::Load(const QString& path) {
  // A file that is there but cannot be read raises: the defaults are not written over it.
  const std::optional<QByteArray> file = TryReadFile(path, kMostSettings);
  if (!file) {
    try {
      Save(path);
    } catch (const std::exception&) {
      // The defaults stay in use; nothing was stored that could be lost.
    }
    return;
  }
  ReadSettings(PropertiesFormat(), PropertiesTable(), *file, *this);
  if (!TerminalID.contains(u';')) TerminalID.clear();
}

void CControlProperties::Save(const QString& path) const {
  ReplaceFile(path, WriteSettings(PropertiesFormat(), PropertiesTable(), *this));
}

std::optional<QString> CControlProperties::FindTerminalId(int32_t number) const {
  const QString key = u";"_s + QString::number(number) + u"-"_s;
  const qsizetype at = TerminalID.indexOf(key);
  if (at < 0) return std::nullopt;
  const qsizetype start = at + key.size();
  const qsizetype end = TerminalID.indexOf(u';', start);
  if (end < 0 || end == start) return std::nullopt;
  return TerminalID.sliced(start, end - start);
}

QStringList CControlProperties::TerminalEntries() const {
  QStringView list = TerminalID;
  if (list.startsWith(u';')) list = list.sliced(1);
  QStringList entries;
  for (qsizetype end = list.indexOf(u';'); end >= 0; end = list.indexOf(u';')) {
    if (end > 0) entries += list.first(end).toString();
    list = list.sliced(end + 1);
  }
  return entries;
}

QString CControlProperties::JoinTerminalEntries(const QStringList& entries) {
  QString list = u";"_s;
  for (const QString& entry : entries) list += entry + u";"_s;
  return list;
}

QStringList CControlProperties::GetTerminalList() const {
  const qsizetype count = TerminalID.size() > 2 ? TerminalID.sliced(2).count(u';') : 0;
  QStringView rest =
      TerminalID.startsWith(u';') ? QStringView(TerminalID).sliced(1) : QStringView(TerminalID);
  QStringList ids;
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype end = rest.indexOf(u';');
    const QStringView entry = end < 0 ? rest : rest.first(end);
    const qsizetype dash = entry.indexOf(u'-');
    ids += (dash < 0 ? entry : entry.sliced(dash + 1)).toString();
    rest = end < 0 ? QStringView() : rest.sliced(end + 1);
  }
  return ids;
}

}  // namespace tillon::dualpay
