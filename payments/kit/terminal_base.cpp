#include "payments/kit/terminal_base.h"

#include <cstring>

#include "payments/kit/settings_file.h"

namespace tillon::terminals {
namespace {

constinit TAddInfo0 capabilities{};
// Kept here rather than in the module object, which Done destroys.
QByteArray& StoredName() {
  static QByteArray name;
  return name;
}
QByteArray& StoredTerminalId() {
  static QByteArray id;
  return id;
}
constexpr char kNoText[] = "";

}  // namespace

QString ModuleFolder(QStringView path) {
  qsizetype end = path.size();
  while (end > 0 && path[end - 1] != u'\\' && path[end - 1] != u'/') --end;
  return path.first(end).toString();
}

void FillVersion(TInfo& info, uint32_t version) {
  // Stored as 32 bits, so that the padding after the version is zero.
  std::memcpy(&info.Version, &version, sizeof version);
}

void FillInfo(TInfo& info, uint32_t version, const InfoBlock& block) {
  FillVersion(info, version);
  StoredName() = block.name;
  StoredTerminalId() = block.terminal_id;
  capabilities = {};
  capabilities.ReadCardOnCash = block.read_card_on_cash;
  info.Name = StoredName().constData();
  info.TerminalID = StoredTerminalId().constData();
  info.NumberOfPoint = kNoText;
  info.AddInfo = &capabilities;
}

}  // namespace tillon::terminals

namespace tillon::terminals {

QByteArray CaptionLine(QByteArrayView caption) {
  QByteArray text = caption.toByteArray();
  return "Caption=" + text.replace('\n', '\x02') + "\r\n";
}

std::optional<QByteArray> ReadCaption(QByteArrayView file) {
  std::optional<QByteArray> value = payments::FindSettingValue(file, "Caption");
  if (value) value->replace('\x02', '\n');
  return value;
}

}  // namespace tillon::terminals
