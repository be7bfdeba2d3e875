/*
 * Moves the settings between the ini file and KaspiSettings, and looks up a register's terminal in
 * the list. Loading and saving mirror each other in how they convert the list's separators. The
 * two time limits and OWNCHEQUE are read but not written back.
 */
#include "payments/modules/kazpay/settings.h"

#include <QStringList>

#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"

namespace tillon::kazpay {
namespace {

using namespace Qt::StringLiterals;

QString PathIn(const QString& folder) { return ModuleDataPath(folder, kSettingsFile); }

}  // namespace

KaspiSettings LoadSettings(const QString& folder) {
  const IniFile file(PathIn(folder));
  KaspiSettings settings;
  settings.print_width = file.Integer(u"PRINT", u"WIDTH", 40);
  settings.url = file.Text(u"HTTP", u"URL");
  // "1=a;2=b" in the file becomes two lines here, the form in which TerminalFor splits it;
  // SaveSettings turns it back.
  settings.terminals = file.Text(u"TERMINALS", u"LIST").replace(u';', u"\r\n"_s);
  settings.multi = file.Integer(u"TERMINALS", u"MULTIMODE", 0) == 1;
  // A value below one second would give up before any terminal can answer.
  const auto seconds = [&](QStringView key, Milliseconds fallback) {
    // The file holds whole seconds: a missing key gives the default, 30 for a 30 s fallback, and 0
    // or a negative number falls back to it as well.
    const int value = file.Integer(u"HTTP", key, static_cast<int>(fallback / 1s));
    return value >= 1 ? Milliseconds(value * 1000LL) : fallback;
  };
  settings.request_timeout = seconds(u"REQUESTTIMEOUT", settings.request_timeout);
  settings.wait_limit = seconds(u"WAITLIMIT", settings.wait_limit);
  return settings;
}

bool LoadOwnCheque(const QString& folder) {
  return IniFile(PathIn(folder)).Integer(u"PRINT", u"OWNCHEQUE", 1) == 1;
}

void SaveSettings(const QString& folder, const KaspiSettings& settings) {
  IniFile file(PathIn(folder));
  file.SetInteger(u"PRINT", u"WIDTH", settings.print_width);
  file.SetText(u"HTTP", u"URL", settings.url);
  file.SetText(u"TERMINALS", u"LIST", QString(settings.terminals).replace(u"\r\n"_s, u";"_s));
  file.SetInteger(u"TERMINALS", u"MULTIMODE", settings.multi ? 1 : 0);
  file.Save();
}

std::optional<QString> TerminalFor(const QString& terminals, int32_t kkm_number) {
  // The "=" belongs to the prefix so that register 1 does not match "12=...". The first matching
  // line wins, and its URL may be empty.
  const QString prefix = QString::number(kkm_number) + u'=';
  for (const QString& line : terminals.split(u"\r\n"_s)) {
    const QString entry = line.trimmed();
    if (entry.startsWith(prefix)) return entry.mid(prefix.size());
  }
  return std::nullopt;
}

}  // namespace tillon::kazpay
