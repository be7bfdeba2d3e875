#include "launcher/workstation.h"

#include <QDir>
#include <QProcess>
#include <set>

#include "launcher/launcher_log.h"
#include "launcher/utilities.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/logon.h"
#include "platform/io/process.h"
#include "platform/io/process_list.h"
#include "platform/io/session_windows.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

class ChildProgram final : public StartedProgram {
 public:
  ChildProgram(const QString& program, const QStringList& arguments)
      : child_(std::make_unique<ChildProcess>(program, arguments,
                                              ProcessOptions{.input = ChildStream::kInherited,
                                                             .output = ChildStream::kInherited,
                                                             .error_output = ChildStream::kInherited})) {}

  uint32_t Id() const override { return static_cast<uint32_t>(child_->Id()); }
  std::optional<int> Wait(Deadline deadline) override { return child_->Wait(deadline); }
  void Kill() override { child_->Kill(); }

 private:
  // Its destruction would end a program that still runs; the launcher waits for the client first.
  std::unique_ptr<ChildProcess> child_;
};

// A client under another account, in the session that the logon service (or the system's su) opened
// for it.
class AccountProgram final : public StartedProgram {
 public:
  AccountProgram(const QString& login, const QString& password, const QString& program,
                 const QStringList& arguments)
      : child_(u"posgate"_s, login, password, program, arguments) {}

  uint32_t Id() const override { return static_cast<uint32_t>(child_.Id()); }
  std::optional<int> Wait(Deadline deadline) override { return child_.Wait(deadline); }
  void Kill() override { child_.Kill(); }

 private:
  AccountProcess child_;
};

void RunSystemTool(const QString& program, const QStringList& arguments) {
  const ProcessResult result = RunProcess(program, arguments);
  if (result.exit_code != 0) {
    throw Error(program + u' ' + arguments.join(u' ') + u" ended with code " +
                QString::number(result.exit_code) + u": " +
                QString::fromLocal8Bit(result.error_output).trimmed());
  }
}

QString HomeOr(const char* variable, const QString& fallback) {
  const QString value = qEnvironmentVariable(variable);
  return value.isEmpty() ? fallback : value;
}

}  // namespace

Workstation::~Workstation() = default;

std::unique_ptr<StartedProgram> Workstation::Start(const QString& program, const QStringList& arguments) {
  return std::make_unique<ChildProgram>(NativePath(program), arguments);
}

std::unique_ptr<StartedProgram> Workstation::StartAsUser(const QString& login, const QString& password,
                                                         const QString& program,
                                                         const QStringList& arguments) {
  return std::make_unique<AccountProgram>(login, password, NativePath(program), arguments);
}

uint32_t Workstation::StartDetached(const QString& program, const QStringList& arguments) {
  qint64 id = 0;
  if (!QProcess::startDetached(NativePath(program), arguments, {}, &id) || id <= 0) {
    throw Error(u"The program \"" + program + u"\" could not be started");
  }
  return static_cast<uint32_t>(id);
}

std::vector<uint32_t> Workstation::FindPrograms(const QString& name, const QStringList& logins) {
  std::set<uint32_t> accounts = {CurrentAccount()};
  for (const QString& login : logins) {
    if (const auto account = AccountNumber(login)) accounts.insert(*account);
  }
  std::vector<uint32_t> ids;
  for (const RunningProcess& process : RunningProcesses()) {
    if (accounts.contains(process.account) && IsProgramNamed(process, name)) ids.push_back(process.id);
  }
  return ids;
}

void Workstation::EndProgram(uint32_t id) { EndProcess(id); }

namespace {

// Makes a kept window the one in front and shows it at its normal size, with the pauses that let the
// client finish what it was drawing.
void BringToFront(WindowId window) {
  if (!IsWindowKept(window)) return;
  Sleep(1000ms);
  ActivateWindow(window);
  Sleep(200ms);
  ShowWindowNormal(window);
}

}  // namespace

bool Workstation::RestoreWindow(uint32_t process_id) {
  const WindowId front = ForegroundWindow();
  if (front != 0 && WindowProcess(front) == process_id) return false;
  // A main window once found stays the client's main window, even while a later pass finds another.
  WindowId& main = main_windows_[process_id];
  WindowId first = 0, modal = 0;
  for (const SessionWindow& window : ProcessWindows(process_id)) {
    if (first == 0) first = window.id;
    if (window.owner != 0) continue;
    if (window.dialog) {
      if (modal == 0) modal = window.id;
    } else if (main == 0) {
      main = window.id;
    }
  }
  LogDebug(GetLauncherLogger(u"AppUtils"_s), u"Восстановление окон: Главное: {}  Первое: {} Верхнее: {}",
           {QString::number(main), QString::number(first), QString::number(modal)});
  if (modal != 0 && IsWindowKept(modal)) {
    BringToFront(modal);
    return true;
  }
  if (main != 0 && IsWindowKept(main)) {
    BringToFront(main);
    BringToFront(first);
    return true;
  }
  return false;
}

void Workstation::PowerOff() { RunSystemTool(u"systemctl"_s, {u"poweroff"_s}); }

void Workstation::Reboot() { RunSystemTool(u"systemctl"_s, {u"reboot"_s}); }

void Workstation::LogOff() {
  const QString session = qEnvironmentVariable("XDG_SESSION_ID");
  if (!session.isEmpty()) {
    RunSystemTool(u"loginctl"_s, {u"terminate-session"_s, session});
  } else {
    RunSystemTool(u"loginctl"_s, {u"terminate-user"_s, UserName()});
  }
}

// The session file is the user's own program of an X session: the session start (and with it a display
// manager's default session and startx) runs it in place of the desktop when it is there. What the
// shell mode replaced is kept in the state folder until the mode is left: the former file, or a
// note that there was none.
QString Workstation::SessionFile() {
  const QString home = qEnvironmentVariable("TILLON_HOME");
  return JoinPath(home.isEmpty() ? QDir::homePath() : home, u".xsession");
}

namespace {

QString SavedSessionFile() { return JoinPath(StateFolder(), u"posgate/xsession.saved"); }
QString NoSessionFileNote() { return JoinPath(StateFolder(), u"posgate/xsession.none"); }

}  // namespace

void Workstation::SetShell(const QString& program) {
  const QString session = SessionFile();
  if (!FileExists(SavedSessionFile()) && !FileExists(NoSessionFileNote())) {
    MakeFolders(FolderOf(SavedSessionFile()));
    if (const auto former = TryReadFile(session)) {
      ReplaceFile(SavedSessionFile(), *former);
      SetFileMode(SavedSessionFile(), FileModeOf(session));
    } else {
      ReplaceFile(NoSessionFileNote(), {});
    }
  }
  const QString script =
      u"#!/bin/sh\n# The launcher is this session's program; its settings give the desktop back.\nexec " +
      ShellWord(program) + u"\n";
  ReplaceFile(session, script.toUtf8(), FileAccess::kProgram);
}

void Workstation::RestoreShell() {
  const QString session = SessionFile();
  if (FileExists(SavedSessionFile())) {
    ReplaceFile(session, ReadFile(SavedSessionFile()));
    SetFileMode(session, FileModeOf(SavedSessionFile()));
    RemoveFile(SavedSessionFile());
  } else if (FileExists(NoSessionFileNote())) {
    if (FileExists(session)) RemoveFile(session);
    RemoveFile(NoSessionFileNote());
  }
  // Otherwise the mode was never entered, and the user's own session file is not the launcher's.
}

// The shortcuts go where the account's desktop session reads them, whatever folder holds the till's
// own state: the autostart folder of the user's configuration, and the desktop folder that the user's
// folder list names.
QString Workstation::StartupFolder() {
  return JoinPath(HomeOr("XDG_CONFIG_HOME", QDir::homePath() + u"/.config"), u"autostart");
}

QString Workstation::DesktopFolder() {
  if (const QString named = qEnvironmentVariable("XDG_DESKTOP_DIR"); !named.isEmpty()) return named;
  const QString list = JoinPath(HomeOr("XDG_CONFIG_HOME", QDir::homePath() + u"/.config"), u"user-dirs.dirs");
  for (const QByteArray& line : TryReadFile(list).value_or(QByteArray()).split('\n')) {
    // XDG_DESKTOP_DIR="$HOME/Desktop", or an absolute path.
    const QByteArray text = line.trimmed();
    if (!text.startsWith("XDG_DESKTOP_DIR=\"") || !text.endsWith('"')) continue;
    QString folder = QString::fromUtf8(text.mid(17, text.size() - 18));
    if (folder.startsWith(u"$HOME")) folder = QDir::homePath() + folder.mid(5);
    if (folder.startsWith(u'/') && QDir::cleanPath(folder) != QDir::homePath())
      return QDir::cleanPath(folder);
  }
  return QDir::homePath() + u"/Desktop";
}

Workstation& TheWorkstation() {
  static Workstation* workstation = new Workstation;
  return *workstation;
}

}  // namespace tillon::posgate
