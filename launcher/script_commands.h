// The commands that the maintenance tasks run: a program, or the 1C client, started and waited
// for. The file, archive and script commands belong to the update service, which this build does
// not have; their command raises a clear error when it runs.
#pragma once

#include <QString>
#include <memory>

#include "launcher/launcher_log.h"
#include "launcher/paths.h"

namespace tillon::posgate {

class IStatusDlg;
class Workstation;

class ScriptCommand {
 public:
  // `paths` is not owned and outlives the command.
  ScriptCommand(const CLauncherPaths& paths, Workstation& workstation);
  virtual ~ScriptCommand();
  virtual bool IsUnknown() const { return false; }
  // Runs the command; true on success.
  virtual bool Execute(IStatusDlg& status) = 0;

 protected:
  Logger logger_;
  const CLauncherPaths& paths_;
  Workstation& workstation_;
};

// "sh": starts a program and waits for its end, whatever its exit code. Fails only when it could not
// be started.
class ScriptCommandExecute : public ScriptCommand {
 public:
  ScriptCommandExecute(const CLauncherPaths& paths, Workstation& workstation, const QString& program,
                       const QString& arguments);
  bool Execute(IStatusDlg& status) override;

 protected:
  virtual bool RunAndWait();

  QString program_, arguments_;
  QString logged_arguments_;  // the arguments with their passwords starred
};

// "1c": the client in designer ("CONFIG") or enterprise mode with `extra` parameters.
class ScriptCommand1C : public ScriptCommandExecute {
 public:
  ScriptCommand1C(const CLauncherPaths& paths, Workstation& workstation, bool designer, const QString& extra);
};

// The client's parameters of a "1c" command, built from the path record; with `masked`, the
// passwords are written as "***", for the log.
QString BuildScript1CParameters(const CLauncherPaths& paths, bool designer, const QString& extra,
                                bool masked = false);

// A command of the update service ("cp", "zip", "script"): raises when it runs, before it changes
// anything.
class ScriptCommandNotBuilt : public ScriptCommand {
 public:
  ScriptCommandNotBuilt(const CLauncherPaths& paths, Workstation& workstation, QString keyword);
  bool Execute(IStatusDlg& status) override;

 private:
  QString keyword_;
};

}  // namespace tillon::posgate
