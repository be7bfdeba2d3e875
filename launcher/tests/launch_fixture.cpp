/*
 * Builds a throwaway installation in the test's folder, runs the launcher flow on it and hands
 * back what happened. The constructor writes the base files first; a test then adjusts them with
 * Set and Client before calling Launch. Results come back through the exit code, the recording
 * doubles and the stand's run file.
 */
#include "launcher/tests/launch_fixture.h"

#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"

namespace tillon::posgate {

// Narrows the real search to ids in own, so with own empty no client is found.
std::vector<uint32_t> TestWorkstation::FindPrograms(const QString& name, const QStringList& logins) {
  std::vector<uint32_t> found;
  for (uint32_t id : Workstation::FindPrograms(name, logins)) {
    if (own.contains(id)) found.push_back(id);
  }
  return found;
}

// Starts nothing: it records the call and returns the fixed id 1. Without arguments the entry
// still ends in a space.
uint32_t TestWorkstation::StartDetached(const QString& program, const QStringList& arguments) {
  actions << u"start " + FileNameOf(program) + u" " + arguments.join(u' ');
  return 1;
}

LaunchTest::LaunchTest() {
  // The user's own folders, where the desktop reads its shortcuts, lie in the test's folder too.
  qputenv("HOME", TestPath(u"home"_s).toUtf8());
  // If set, these would take precedence over HOME and could lead outside the test's folder.
  qunsetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_DESKTOP_DIR");
  MakeFolders(TestPath(u"home"_s));
  MakeFolders(Db());
  MakeFolders(App());
  ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base");
  ReplaceFile(Ini(), "[1c]\r\nbdfolder=" + Db().toUtf8() +
                         "\r\n1cver=4\r\nexefile1c=" + BuildPath(u"bin/1cv8"_s).toUtf8() +
                         "\r\n[cassier]\r\npos=2\r\ncuser=cashier1\r\nwaittime=3\r\n");
}

QString LaunchTest::Db(const QString& name) const { return JoinPath(TestPath(u"db"_s), name); }
QString LaunchTest::App(const QString& name) const { return JoinPath(TestPath(u"app"_s), name); }
QString LaunchTest::Ini() const { return ModuleDataPath(App(), u"Posgate.ini"); }

void LaunchTest::Set(const QString& section, const QString& key, const QString& value) {
  IniFile ini(Ini());
  ini.SetText(section, key, value);
  ini.Save();
}

// Replaces the whole file, so a second call drops the earlier lines.
void LaunchTest::Client(const QByteArray& run_lines) {
  ReplaceFile(Db(u"1cv8-stand.ini"_s), "[run]\n" + run_lines);
}

// Each call builds a new flow on the same doubles, so their records add up across launches.
int LaunchTest::Launch(const QStringList& arguments) {
  CLauncherFlow flow(arguments, {.workstation = workstation_, .status = status_, .program_folder = App()});
  return flow.FinishCode();
}

std::vector<nlohmann::json> LaunchTest::Runs() const {
  std::vector<nlohmann::json> runs;
  const auto bytes = TryReadFile(Db(u"1cv8-stand.runs"_s));
  if (!bytes) return runs;
  for (const QByteArray& line : bytes->split('\n')) {
    // Text ending in a line break splits into a last empty piece, on which parse would throw.
    if (!line.isEmpty()) runs.push_back(nlohmann::json::parse(line.toStdString()));
  }
  return runs;
}

}  // namespace tillon::posgate
