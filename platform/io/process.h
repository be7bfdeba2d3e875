// Other programs, started with a list of arguments and never through a shell.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

#include "platform/core/clock.h"

namespace tillon {

struct OwnCode;

enum class ChildStream {
  kPiped,      // written or read through ChildProcess
  kInherited,  // the same stream as this process's
  kDiscarded,  // empty as an input, thrown away as an output
  kToOutput,   // for the error output only: into the standard output, in the order written
};

struct ProcessOptions {
  QString working_folder{};                  // empty: this process's
  std::map<QString, QString> environment{};  // added to this process's, replacing equal names
  ChildStream input = ChildStream::kPiped;
  ChildStream output = ChildStream::kPiped;
  ChildStream error_output = ChildStream::kInherited;
  // The child and its threads run only when nothing else wants the processor (idle scheduling). Its
  // niceness is that of the thread that starts it.
  bool idle_priority = false;
};

struct ProcessResult {
  int exit_code = 0;  // 128 plus the signal's number when a signal ended the program
  QByteArray output;
  QByteArray error_output;
};

// A running program, used by one thread at a time. Every call that waits also collects the piped
// outputs, so the child never stalls on a full pipe. What is left of a deadline passes in real
// time whatever the clock, as it does for the child.
class ChildProcess {
 public:
  // A `program` with no "/" is looked for on the PATH. Raises SystemError when it cannot be started.
  explicit ChildProcess(const QString& program, const QStringList& args = {},
                        const ProcessOptions& options = {});
  // Runs the program that OpenOwnCode checked by the path it was checked at, so that it sees that
  // path as its own (its first argument, a script's $0): where its folder lies, as the system names
  // it with no link on the way, and its name there. No other account may change that path, so it
  // leads to the file held; a path that no longer does, or a folder that others may add entries to
  // (a sticky one), has the open file itself run instead, as fexecve does, with its path as the
  // program's name and the file held open as descriptor 3, which a script's interpreter reads it
  // through. With `in_its_folder` it runs in the folder held, reached by its descriptor, over
  // options.working_folder. Raises SystemError when it cannot be started.
  ChildProcess(const OwnCode& program, const QStringList& args, const ProcessOptions& options = {},
               bool in_its_folder = false);
  // Kills the child if it still runs, and reaps it.
  ~ChildProcess();

  int Id() const;

  // False when the child stopped reading, or the deadline passed, before it had taken everything.
  bool Write(QByteArrayView bytes, Deadline deadline = Deadline::Never());
  void CloseInput();

  // The next line of output without its LF or CR LF. Nothing at the end of output or the deadline.
  std::optional<QByteArray> ReadLine(Deadline deadline = Deadline::Never());
  // The unread output, up to its end or the deadline.
  QByteArray ReadAll(Deadline deadline = Deadline::Never());
  QByteArray ReadAllErrors(Deadline deadline = Deadline::Never());

  // The exit code, as in ProcessResult. Nothing when the child still runs at the deadline.
  std::optional<int> Wait(Deadline deadline = Deadline::Never());
  // Ends the child at once, giving it no chance to clean up, and returns when it is gone.
  void Kill();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs a program to its end with `input` as its standard input. All three streams are piped,
// whatever `options` says. Raises SystemError when it cannot be started.
ProcessResult RunProcess(const QString& program, const QStringList& args = {}, QByteArrayView input = {},
                         ProcessOptions options = {});

// The program to run for a command's first word: a word with a folder names its file, one without is
// looked for in the absolute folders of the PATH. Opened as OpenOwnCode opens code, so that a program
// that another account may change is refused; raises as OpenOwnCode does, LibraryError when it is
// found nowhere.
OwnCode OpenOwnProgram(const QString& program);

// The words of a command line under Windows' rules: blanks and tabs separate, double quotes group,
// "" inside quotes is a quote, and backslashes are special only right before a quote, where each
// pair gives one and an odd one makes the quote an ordinary character.
QStringList SplitCommandLine(QStringView line);

}  // namespace tillon
