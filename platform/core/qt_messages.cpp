#include "platform/core/qt_messages.h"

#include <cstdio>
#include <mutex>

#include "platform/core/text.h"

namespace tillon {
namespace {

std::mutex sinks_lock;

std::list<QtMessageSink>& Sinks() {
  static std::list<QtMessageSink> sinks;
  return sinks;
}

QString KindOf(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return u"debug"_s;
    case QtInfoMsg: return u"info"_s;
    case QtWarningMsg: return u"warning"_s;
    case QtCriticalMsg: return u"critical"_s;
    case QtFatalMsg: return u"fatal"_s;
  }
  return u"message"_s;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // A line that a sink's own work makes Qt say is dropped rather than logged into itself.
  thread_local bool handling = false;
  if (handling) return;
  handling = true;
  const QString category = context.category && qstrcmp(context.category, "default") != 0
                               ? QString::fromUtf8(context.category) + u": "
                               : QString();
  const QString line = u"Qt " + KindOf(type) + u": " + category + text;
  QtMessageSink sink;
  {
    const std::lock_guard guard(sinks_lock);
    if (!Sinks().empty()) sink = Sinks().back();
  }
  // Outside the lock: the sink takes its log's own, under which Qt may speak again on another thread.
  // A critical or fatal line is printed as well: the named log may be off, and a fatal one ends the
  // process right after, so the user is told even when nothing else is.
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
  }
  if (sink) sink(type, line);
  handling = false;
}

}  // namespace

QtMessageLog::QtMessageLog(QtMessageSink sink) {
  const std::lock_guard guard(sinks_lock);
  entry_ = Sinks().insert(Sinks().end(), std::move(sink));
}

QtMessageLog::~QtMessageLog() {
  const std::lock_guard guard(sinks_lock);
  Sinks().erase(entry_);
}

void RouteQtMessages() {
  static const bool installed = (qInstallMessageHandler(Handle), true);
  (void)installed;
}

}  // namespace tillon
