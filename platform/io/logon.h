// Programs started under another account of this machine, which that account's password opens.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/core/clock.h"
#include "platform/core/error.h"

namespace tillon {

// The system's logon service refused the account or its password.
class LogonRefused : public Error {
 public:
  using Error::Error;
  ~LogonRefused() override;
};

// A program running under another account, in a session that the system's logon service (PAM)
// opened for it, or that the system's su opened when this process is not root. The session is closed
// once the program has ended and been reaped. Used by one thread at a time.
class AccountProcess {
 public:
  // Run as root, checks `password` for `login` through the logon service `service` (its rules are
  // the file of that name in the system's PAM folder, or in the folder that the setting
  // TILLON_PAM_DIR names), checks that the account may log on now, opens its session and starts
  // `program` in it with the account's identity and groups and the account's environment: the
  // service's variables, its home, name and shell, a plain PATH and the display of this session. It
  // runs in this process's folder, else in the account's home.
  // Run by another user, for an account other than its own, it runs the system's su for it on a
  // pseudo terminal, answers su's password prompt, and has the standard shell that su starts run
  // `program` with `args`, each one quoted word, with this process's input and outputs; the
  // environment is su's: the service's variables, the account's home, name and shell, a plain PATH
  // and the display. The launcher's own account, and one that only the service knows, go through
  // the service.
  // Under another account the program runs in a session of its own with no controlling terminal,
  // and a stream of this process's that is a terminal is /dev/null for it, on both ways.
  // Before the program starts the display of this session admits the account (GrantDisplay) until
  // the program has ended (EndDisplayGrant); the program gets no XAUTHORITY but this process's own
  // account's. The password goes to the service
  // or to su's terminal alone and is wiped from memory after; no argument, variable or file ever
  // holds it.
  // A password holding a NUL (or, through su, a line's end) is a wrong one, never cut short; the
  // terminal hands every other character to su as it is.
  // Raises LogonRefused with "Неизвестное имя пользователя или неверный пароль." when the account
  // or its password is refused, LogonRefused naming the reason when the account may not log on or
  // su ends before the program starts, SystemError when the program cannot be started under it
  // (through su too: the start is done once the shell has become the program),
  // and Error when the display refuses to admit the account, or when the login, the program or an
  // argument holds a NUL.
  AccountProcess(const QString& service, const QString& login, QString password, const QString& program,
                 const QStringList& args);
  // Ends the program if it still runs, reaps it and closes the session.
  ~AccountProcess();

  // The program's own process, also when su started it.
  int Id() const;
  // The exit code, 128 plus the signal's number when a signal ended it. Nothing while it runs at
  // the deadline.
  std::optional<int> Wait(Deadline deadline = Deadline::Never());
  // Ends the program at once and returns when it is gone. A program that su started is ended by su,
  // which alone may signal it: asked to end, and ended by force two seconds later.
  void Kill();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tillon
