#include "platform/io/services.h"

#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"

namespace tillon {

QString UnQuotedStr(const QString& text, QChar quote) {
  if (text.size() > 1 && text.front() == quote && text.back() == quote) return text.mid(1, text.size() - 2);
  return text;
}

QString ServiceDefinitionPath(const QString& name) {
  return JoinPath(JoinPath(StateFolder(), u"services"), name + u".ini"_s);
}

void InstallService(const QString& name, const QString& program, const QString& arguments) {
  MakeFolders(JoinPath(StateFolder(), u"services"));
  IniFile definition;
  definition.SetText(u"service", u"Program", program);
  definition.SetText(u"service", u"Arguments", arguments);
  definition.SetText(u"service", u"Start", u"demand");
  definition.SaveAs(ServiceDefinitionPath(name));
}

bool ServiceInstalled(const QString& name) { return FileExists(ServiceDefinitionPath(name)); }

QString GetServiceExecutablePath(const QString& name) {
  if (!ServiceInstalled(name)) return {};
  try {
    return UnQuotedStr(IniFile(ServiceDefinitionPath(name)).Text(u"service", u"Program"), u'"');
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tillon
