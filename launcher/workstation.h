// The launcher's one seam to the machine and the user's session: programs it starts or ends, the
// session's end, the shell, shortcuts and windows. Tests replace what they must not do for real.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/clock.h"

namespace tillon::posgate {

// A program started by the launcher. Destroying it ends the program if it still runs.
class StartedProgram {
 public:
  virtual ~StartedProgram() = default;
  virtual uint32_t Id() const = 0;
  // The exit code once it ended; nothing while it runs at `deadline`.
  virtual std::optional<int> Wait(Deadline deadline) = 0;
  // Ends it at once.
  virtual void Kill() = 0;
};

class Workstation {
 public:
  virtual ~Workstation();

  // Starts `program` with the launcher's environment and folder. Raises SystemError.
  virtual std::unique_ptr<StartedProgram> Start(const QString& program, const QStringList& arguments);
  // The same under another account of this machine, whose password the system's logon service
  // "posgate" checks and which it opens a session of. Raises LogonRefused when the account or the
  // password is refused, SystemError when the program cannot be started under it.
  virtual std::unique_ptr<StartedProgram> StartAsUser(const QString& login, const QString& password,
                                                      const QString& program, const QStringList& arguments);

  // Starts a program that outlives the launcher; its process identifier. Raises Error.
  virtual uint32_t StartDetached(const QString& program, const QStringList& arguments);

  // The identifiers of the running programs of that name ("1cv8.exe" finds "1cv8"), by the name of
  // the executable that each runs, whatever it calls itself, and only those run by the launcher's
  // own account or by one of the accounts `logins`: another account's program is not the launcher's
  // to end or to wait for.
  virtual std::vector<uint32_t> FindPrograms(const QString& name, const QStringList& logins = {});
  virtual void EndProgram(uint32_t id);

  // Brings the process's window to the front unless one of its windows is there already: its modal
  // dialog when it has one, else its main window and then its front window. False when it has none
  // that could be, or when its window was in front.
  virtual bool RestoreWindow(uint32_t process_id);

  // The end of the session. Each reports a failure by raising; the caller goes on regardless.
  virtual void PowerOff();
  virtual void Reboot();
  virtual void LogOff();

  // Makes `program` the shell of the user's next session through the session file, keeping what it
  // replaced; or puts that back. Each raises SystemError when a file cannot be written, and a
  // failed write leaves the previous file in place.
  virtual void SetShell(const QString& program);
  virtual void RestoreShell();
  // The user's session file, ~/.xsession ($TILLON_HOME/.xsession when that is set).
  virtual QString SessionFile();

  // Where the user's shortcuts of the session's start and of the desktop live.
  virtual QString StartupFolder();
  virtual QString DesktopFolder();

 private:
  std::map<uint32_t, uint64_t> main_windows_;  // each client's main window, found by RestoreWindow
};

// The real machine.
Workstation& TheWorkstation();

}  // namespace tillon::posgate
