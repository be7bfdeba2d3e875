// The one header that every test includes: the framework, readable failures for our types, and
// the folders a test may use.
//
// Every test starts with an empty state folder of its own ($TILLON_HOME) and Qt's offscreen display.
// A suite whose name ends in "Threads" also runs under ThreadSanitizer.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/testing/folders.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(QStringView text, std::ostream* out) { PrintTo(text.toString(), out); }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << bytes.toHex(' ').toStdString(); }
inline std::ostream& operator<<(std::ostream& out, const QString& text) { return out << text.toStdString(); }
inline std::ostream& operator<<(std::ostream& out, QStringView text) { return out << text.toString(); }

namespace tillon {

// The bytes of a hexadecimal text such as "02 05 11 1E".
inline QByteArray Hex(const char* digits) { return QByteArray::fromHex(digits); }

// The message of the exception that `action` raises, or "(nothing raised)".
template <class Action>
QString RaisedText(Action&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return ErrorText(error);
  }
  return u"(nothing raised)"_s;
}

// Waits in real time for another thread or process to make `condition` true. The bound is only
// there to end a failing test.
// A piece of a test that runs in a process of its own. The test starts `ProgramPath()` with
// `ChildArguments(name)`; the test program's main then runs the piece alone and exits with its answer.
using ChildMain = int (*)();
bool RegisterChild(const char* name, ChildMain main);
QStringList ChildArguments(const char* name);
#define TILLON_TEST_CHILD(name)                                                                    \
  int name##ChildMain();                                                                           \
  [[maybe_unused]] const bool name##Registered = ::tillon::RegisterChild(#name, &name##ChildMain); \
  int name##ChildMain()
// The answer of the child named by `--tillon-child=NAME` among `arguments`, if one is.
std::optional<int> RunChild(int argc, char** argv);

// Whether the test runs as root, as ./test does in CI: a test that hands files or links to another
// account needs root's right, and fails without it, saying why, rather than pass unrun.
::testing::AssertionResult RunsAsRoot();

// What strace needs to start a child of the test program: LeakSanitizer cannot look at a process
// that strace follows and fails its exit, so a sanitized child under strace checks no leaks.
QStringList StraceChildOptions();

// Whether the running test is the only one that its process runs. A test of what only a process's
// first use sees (such as a log that holds its first lines back) asks first: when other tests share
// the process, the test runs again alone in a copy of the test program, its outcome is this test's,
// and the answer is false.
bool AloneInItsProcess();

bool Eventually(const std::function<bool()>& condition);

// A loopback port that nothing listens on now, for a peer that is to listen there later, or for a
// connection that is to be refused. It lies below the range the system hands out to outgoing
// connections and to listeners of any free port, so that another test cannot take it in the
// meantime, as it can a port that the system chose for a listener of the moment.
uint16_t PortForALaterListener();

MATCHER_P(HasText, part, "") { return QString(arg).contains(part); }

}  // namespace tillon
