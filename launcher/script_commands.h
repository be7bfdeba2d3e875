// The starter scripts: one command a line, run in order until one fails, and the command objects
// that the maintenance tasks and the update service also build directly.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "launcher/launcher_log.h"
#include "launcher/paths.h"

namespace tillon::posgate {

class CZipZh;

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

 protected:
  // Starts the client with its words as BuildScript1CArguments makes them.
  bool RunAndWait() override;

 private:
  QStringList client_arguments_;
};

// The client's parameters of a "1c" command, built from the path record; with `masked`, the
// passwords are written as "***", for the log.
QString BuildScript1CParameters(const CLauncherPaths& paths, bool designer, const QString& extra,
                                bool masked = false);
// The same parameters, templates expanded, as the words that the client is started with; no value
// of the path record can split a word or join two.
QStringList BuildScript1CArguments(const CLauncherPaths& paths, bool designer, const QString& extra);

// An empty line or a comment.
class ScriptCommandEmpty : public ScriptCommand {
 public:
  using ScriptCommand::ScriptCommand;
  bool Execute(IStatusDlg&) override { return true; }
};

// A line whose first word is no keyword; the runner stops at it.
class ScriptCommandUnknown : public ScriptCommand {
 public:
  using ScriptCommand::ScriptCommand;
  bool IsUnknown() const override { return true; }
  bool Execute(IStatusDlg&) override { return true; }
};

// The most that a script file is read to: a script may lie in a folder another account may change,
// and a longer one fails unread.
inline constexpr qsizetype kScriptMost = 1 << 20;

// "script": runs the lines of a file; a file that is missing or cannot be read, or holds more than
// kScriptMost bytes, fails. With the flag word "igner" it succeeds whatever they do.
class ScriptCommandScript : public ScriptCommand {
 public:
  ScriptCommandScript(const CLauncherPaths& paths, Workstation& workstation, const QString& file,
                      QString flag);
  bool Execute(IStatusDlg& status) override;

 private:
  bool RunLines(IStatusDlg& status);

  QString file_, flag_;
};

// "cp", "mv", "rn" and "rm" over the file-operation tree.
class AbctractFileCommand : public ScriptCommand {
 public:
  AbctractFileCommand(const CLauncherPaths& paths, Workstation& workstation, const QString& source,
                      const QString& destination, int code, QString log_name);
  bool Execute(IStatusDlg& status) override;

 protected:
  virtual bool RunOperation(IStatusDlg& status);

  QString source_text_, destination_text_;  // as written, before the templates are expanded
  QString source_, destination_;
  int code_;
  QString log_name_;
};

class ScriptCommandFile : public AbctractFileCommand {
 public:
  ScriptCommandFile(const CLauncherPaths& paths, Workstation& workstation, const QString& source,
                    const QString& destination);
};
class ScriptCommandMove : public AbctractFileCommand {
 public:
  ScriptCommandMove(const CLauncherPaths& paths, Workstation& workstation, const QString& source,
                    const QString& destination);
};
class ScriptCommandRename : public AbctractFileCommand {
 public:
  ScriptCommandRename(const CLauncherPaths& paths, Workstation& workstation, const QString& source,
                      const QString& destination);
};
class ScriptCommandRm : public AbctractFileCommand {
 public:
  ScriptCommandRm(const CLauncherPaths& paths, Workstation& workstation, const QString& source,
                  const QString& destination);
};

// Packs `source` into the archive `name` of `folder` as CZipZh::Zip does, the archive no more
// readable than the most closed file it may hold: it and its temporaries are made this account's
// alone (0600) from their first byte, so that no third account opens them while the cashier's files
// are packed, and in a process that runs as root the archive made is then given to the owner of the
// folder it lies in, as the files it holds are that account's. False when the archive was not made, or
// could not be closed or given.
bool ZipClosed(CZipZh& archiver, const QString& source, const HeldFolder& folder, const QString& name);

// "zip": packs the first path into the archive of the second, without the launcher's logs, the
// run-state and semaphore files, the client's event log and debug symbols.
class ScriptCommandZip : public ScriptCommand {
 public:
  ScriptCommandZip(const CLauncherPaths& paths, Workstation& workstation, const QString& first,
                   const QString& second);
  // Refuses, as the file commands do, a second path that would lie outside the installation.
  bool Execute(IStatusDlg& status) override;

 protected:
  // Runs the archiver on the two paths as they are.
  bool Archive(IStatusDlg& status) { return RunArchiver(status, first_, second_); }
  virtual bool RunArchiver(IStatusDlg& status, const QString& first, const QString& second);

  QString first_, second_;
  QString second_text_;  // as written, before the templates are expanded
  // When set, "zip" writes its archive, named as the second path's file, beneath this held folder.
  const HeldFolder* archive_folder_ = nullptr;
  // When set, the first path, that folder or a file directly in it, is packed from it as held.
  const HeldFolder* source_folder_ = nullptr;
};

// "unzip": the archive of the first path into the folder of the second, every entry.
class ScriptCommandUnzip : public ScriptCommandZip {
 public:
  using ScriptCommandZip::ScriptCommandZip;

 protected:
  bool RunArchiver(IStatusDlg& status, const QString& first, const QString& second) override;
};

// "touch": writes the text, in code page 1251 with CR LF line ends, over the file, replacing it
// whole; fails, leaving the old file, when it cannot, or when the file would lie outside the
// installation as the file commands judge it.
class ScriptCommandTouch : public ScriptCommand {
 public:
  ScriptCommandTouch(const CLauncherPaths& paths, Workstation& workstation, const QString& file,
                     const QString& text);
  bool Execute(IStatusDlg& status) override;

 private:
  bool WriteText(IStatusDlg& status, const QString& file, const QString& text);

  QString file_text_;  // as written, before the templates are expanded
  QString file_, text_;
};

// The words of a script line: blanks separate; a word that begins with a quote ends at a quote
// followed by a blank, or at a quote that ends the line. Raises "invalid argument" for a quoted
// word that never closes.
QStringList SplitScriptLine(const QString& line);
QString GetScriptToken(const QStringList& words, qsizetype index);
QString ExpandScriptPath(const CLauncherPaths& paths, const QString& text);
// "\n", "\r", "\t" and "\v" as the control characters.
QString UnescapeControlChars(const QString& text);

// The command of one line; never null. Raises "invalid argument" as SplitScriptLine does.
std::shared_ptr<ScriptCommand> ParseScriptLine(const CLauncherPaths& paths, Workstation& workstation,
                                               const QString& line);

}  // namespace tillon::posgate
