#include "launcher/script_commands.h"

#include "launcher/status.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::posgate {

namespace {

constexpr Milliseconds kExitPoll = 500ms;

}  // namespace

ScriptCommand::ScriptCommand(const CLauncherPaths& paths, Workstation& workstation)
    : logger_(GetLauncherLogger(u"ScriptCommand"_s)), paths_(paths), workstation_(workstation) {}

ScriptCommand::~ScriptCommand() = default;

ScriptCommandExecute::ScriptCommandExecute(const CLauncherPaths& paths, Workstation& workstation,
                                           const QString& program, const QString& arguments)
    : ScriptCommand(paths, workstation),
      program_(ExpandPathTemplate(program, paths)),
      arguments_(ExpandPathTemplate(arguments, paths)),
      logged_arguments_(arguments_) {}

bool ScriptCommandExecute::Execute(IStatusDlg&) {
  LogInfo(logger_, u"Execute: {} {}", {program_, logged_arguments_});
  return RunAndWait();
}

bool ScriptCommandExecute::RunAndWait() {
  auto program = ShellExecuteProgram(workstation_, program_, arguments_);
  if (!program) return false;
  while (!program->Wait(Deadline::After(kExitPoll))) {
  }
  return true;
}

ScriptCommand1C::ScriptCommand1C(const CLauncherPaths& paths, Workstation& workstation, bool designer,
                                 const QString& extra)
    : ScriptCommandExecute(paths, workstation, paths.client_executable,
                           BuildScript1CParameters(paths, designer, extra)) {
  logged_arguments_ = ExpandPathTemplate(BuildScript1CParameters(paths, designer, extra, true), paths);
}

QString BuildScript1CParameters(const CLauncherPaths& paths, bool designer, const QString& extra,
                                bool masked) {
  const auto secret = [&](const QString& password) { return masked ? u"***"_s : password; };
  const auto quoted = [](const QString& text) { return u'"' + text + u'"'; };
  QString line = designer ? u"CONFIG"_s : u"ENTERPRISE"_s;
  line += u" /F " + quoted(paths.database_folder);
  line += u" /N " + quoted(paths.database_user) + u" /P " + quoted(secret(paths.database_password));
  if (!extra.isEmpty()) line += u" " + extra;
  if (!designer) {
    QString launch = u"STARTER+"_s;
    if (paths.debug) launch += u"+DEBUG";
    if (paths.old_payment_mode) launch += u"+OLDTROVIN";
    if (paths.pictures_through_browser) launch += u"+IEPICTURES";
    if (paths.no_full_screen) launch += u"+NOFULLSCREEN";
    if (paths.self_checkout) launch += u"+SSCO=1";
    if (paths.exit) launch += u"+EXIT";
    launch += u"+USR=\"" + paths.cashier_user + u"\"+PWD=\"" + secret(paths.cashier_password) + u"\"";
    launch += u"+POSNUMBER=\"\"" + QString::number(paths.pos_number) + u"\"\"";
    line += u" /C \"" + launch + u"\"";
  }
  return line;
}

ScriptCommandNotBuilt::ScriptCommandNotBuilt(const CLauncherPaths& paths, Workstation& workstation,
                                             QString keyword)
    : ScriptCommand(paths, workstation), keyword_(std::move(keyword)) {}

bool ScriptCommandNotBuilt::Execute(IStatusDlg&) {
  throw Error(u"The script command \"" + keyword_ +
              u"\" belongs to the update service, which is not available in this build");
}

}  // namespace tillon::posgate
