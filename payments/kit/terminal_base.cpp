#include "payments/kit/terminal_base.h"

#include <QFile>

#include "payments/kit/export_frame.h"
#include "platform/storage/files.h"
#include "platform/storage/opened_file.h"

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

void FillInfo(TInfo& info, uint32_t version, const InfoBlock& block) {
  payments::WriteVersion(info, version);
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

namespace tillon::terminals {

std::optional<QByteArray> ReadSettingsText(const QString& path, qsizetype longest) {
  // Opened as the platform opens a file that a setting names: a regular file only, reached through
  // no link that another account put on the way, so that a pipe there never holds Init and root's
  // file is never taken for the module's settings.
  QFile file;
  try {
    if (!OpenFile(file, path, QIODevice::ReadOnly | QIODevice::ExistingOnly)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return file.read(longest);
}

void ReplaceSettingsFile(const QString& path, const QByteArray& text) {
  try {
    ReplaceFile(path, text);
  } catch (const std::exception&) {
  }
}

}  // namespace tillon::terminals
