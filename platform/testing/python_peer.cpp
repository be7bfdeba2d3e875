/*
 * Runs the script as a child process whose first printed line is its port; the destructor closes
 * its input and gives it one second to end.
 */
#include "platform/testing/python_peer.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

// Only there to end a failing test.
constexpr Milliseconds kPatience = 60s;

}  // namespace

PythonPeer::PythonPeer(const QString& script, const QStringList& args)
    : process_(u"python3"_s, QStringList{u"-B"_s, u"-u"_s, SourcePath(script)} + args,
               {.environment = {{u"PYTHONPATH"_s, SourcePath(u"stands/http"_s)}}}),
      uses_tls_(args.contains(u"--certificate")),
      port_(process_.ReadLine(Deadline::After(kPatience)).value_or(QByteArray()).toInt()) {
  // toInt gives 0 for a missing line as well as for one that is no number, so both raise here.
  if (port_ == 0) throw Error(script + u" printed no port");
}

PythonPeer::~PythonPeer() {
  process_.CloseInput();
  process_.Wait(Deadline::After(1s));
}

QString PythonPeer::Url(QStringView path) const {
  return (uses_tls_ ? u"https"_s : u"http"_s) + u"://127.0.0.1:" + QString::number(port_) + path;
}

}  // namespace tillon
