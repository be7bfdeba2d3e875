// Qt's own messages (about the window system, plugins, fonts, the runtime folder) are no part of
// what a program means to say: each goes to the log that a module names for them. The
// application's maker (platform/ui) installs the one handler before Qt starts. A module names its
// log for as long as that log lives; the one named last that still lives takes every message, from
// any thread. Critical and fatal messages are also printed on standard error, whether a log is
// named or not, since that log may be off and a fatal one ends the process. A line that is being
// written when its log is given up still reaches the sink, so a sink holds on to what it writes
// into.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <list>

namespace tillon {

// `line` is "Qt <kind>: <category>: <text>", the category left out for the default one.
using QtMessageSink = std::function<void(QtMsgType type, const QString& line)>;

class QtMessageLog {
 public:
  explicit QtMessageLog(QtMessageSink sink);
  ~QtMessageLog();
  QtMessageLog(const QtMessageLog&) = delete;
  QtMessageLog& operator=(const QtMessageLog&) = delete;

 private:
  std::list<QtMessageSink>::iterator entry_;
};

// Installs the process's handler for Qt's messages; only the first call does.
void RouteQtMessages();

}  // namespace tillon
