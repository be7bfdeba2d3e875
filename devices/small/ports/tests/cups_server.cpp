/*
 * Runs a private cupsd for tests and drives it with the same command-line tools a user has. The
 * constructor writes the configuration into a temporary folder, starts the daemon, waits until it
 * answers on its socket and only then sets the environment variables that lead clients to it.
 * AddPrinter generates a driver description and registers a queue with it; HoldJob and Release
 * then put a job on that queue and let it go. The tools are given the socket explicitly, so they
 * do not depend on those variables. The variables belong to the whole process, so only one server
 * should live at a time.
 */
#include "devices/small/ports/tests/cups_server.h"

#include <QFile>
#include <chrono>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A client tool of the print service, speaking English whatever the machine's language.
ProcessResult RunTool(const QString& program, const QStringList& args, QByteArrayView input = {}) {
  // The C locale matters because the answers are parsed: Answers looks for "is running", and
  // HoldJob for the word "is".
  return RunProcess(program, args, input, {.environment = {{u"LC_ALL"_s, u"C"_s}}});
}

bool Answers(const QString& socket) {
  try {
    return RunTool(u"lpstat"_s, {u"-h"_s, socket, u"-r"_s}).output.contains("is running");
  } catch (const Error&) {
    // A tool that could not be run counts as no answer, and the constructor's loop tries again.
    return false;
  }
}

// A driver description of the smallest kind the daemon takes: page sizes and one resolution.
QByteArray Driver(int dpi, const std::vector<CupsServer::Page>& pages) {
  // The single arg(dpi) fills every %1 of the text, so the names and the resolution agree. `pages`
  // must not be empty, since its first entry supplies the defaults below.
  QString text =
      uR"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TILLON.PPD"
*Manufacturer: "Tillon"
*Product: "(Printer %1 dpi)"
*ModelName: "Tillon Printer %1 dpi"
*ShortNickName: "Tillon Printer %1 dpi"
*NickName: "Tillon Printer %1 dpi"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/vnd.cups-raw 0 -"
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: %1dpi
*Resolution %1dpi/%1 DPI: "<</HWResolution[%1 %1]>>setpagedevice"
*CloseUI: *Resolution
)ppd"_s.arg(dpi);
  for (const QString& option : {u"PageSize"_s, u"PageRegion"_s}) {
    text += u"*OpenUI *%1/Media Size: PickOne\n*OrderDependency: 10 AnySetup *%1\n*Default%1: %2\n"_s.arg(
        option, pages.front().key);
    for (const CupsServer::Page& page : pages) {
      // The first arg call fills %1 to %3 together; each later one fills the lowest marker left,
      // so the width must come before the height. A page A4 of 595 by 842 points gives
      // PageSize[595 842].
      text += u"*%1 %2/%3: \"<</PageSize[%4 %5]>>setpagedevice\"\n"_s.arg(option, page.key, page.text)
                  .arg(page.width)
                  .arg(page.height);
    }
    text += u"*CloseUI: *%1\n"_s.arg(option);
  }
  text += u"*DefaultImageableArea: %1\n*DefaultPaperDimension: %1\n"_s.arg(pages.front().key);
  for (const CupsServer::Page& page : pages) {
    // The printable area starts at 0 0 and spans the whole paper, so the described printer has no
    // margins.
    text +=
        u"*ImageableArea %1/%2: \"0 0 %3 %4\"\n*PaperDimension %1/%2: \"%3 %4\"\n"_s.arg(page.key, page.text)
            .arg(page.width)
            .arg(page.height);
  }
  return text.toLatin1();
}

}  // namespace

CupsServer::CupsServer() : folder_(QDir::tempPath() + u"/cups-XXXXXX") {
  if (!folder_.isValid()) throw Error(u"No folder for the print server"_s);
  // The daemon runs its helpers as an account of its own when it is started by root.
  QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
  const QString root = folder_.path();
  socket_ = root + u"/cups.sock";
  for (const char16_t* sub : {u"/spool", u"/cache", u"/state", u"/log"}) MakeFolders(root + sub);
  // The socket is the only address listened on, and no authentication is asked for, so lpadmin and
  // lp run without a password prompt.
  ReplaceFile(root + u"/cupsd.conf", (u"Listen "_s + socket_ + uR"(
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)"_s)
                                         .toUtf8());
  // Every %1 is the temporary folder, so the spool, cache, state and logs all stay inside it and
  // go with it.
  ReplaceFile(root + u"/cups-files.conf", (u"ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                           u"StateDir %1/state\nTempDir %1/spool\nErrorLog %1/log/error_log\n"
                                           u"AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                           u"FileDevice Yes\nSandboxing Relaxed\n"_s.arg(root))
                                              .toUtf8());
  // With -f the daemon stays in the foreground, so this child is the daemon itself and its end can
  // be noticed below.
  daemon_ = std::make_unique<ChildProcess>(
      u"/usr/sbin/cupsd"_s,
      QStringList{u"-f"_s, u"-c"_s, root + u"/cupsd.conf", u"-s"_s, root + u"/cups-files.conf"},
      ProcessOptions{.input = ChildStream::kDiscarded,
                     .output = ChildStream::kDiscarded,
                     .error_output = ChildStream::kDiscarded});
  // A loaded machine may take long to start it; a daemon that ended is not waited for.
  const QString log = root + u"/log/error_log";
  const auto give_up = std::chrono::steady_clock::now() + 90s;
  // The socket file can exist before the daemon serves requests, so an answer is needed too;
  // testing for the file first saves starting lpstat in vain.
  while (!(QFile::exists(socket_) && Answers(socket_))) {
    // A deadline of 0 ms makes this a check without waiting. The error carries the daemon's log,
    // or no detail when there is no log to read.
    if (daemon_->Wait(Deadline::After(0ms))) {
      throw Error(u"The print server ended: "_s + QString::fromUtf8(TryReadFile(log).value_or(QByteArray())));
    }
    if (std::chrono::steady_clock::now() > give_up) {
      throw Error(u"The print server did not start: "_s +
                  QString::fromUtf8(TryReadFile(log).value_or(QByteArray())));
    }
    std::this_thread::sleep_for(20ms);
  }
  environment_ = {{u"CUPS_SERVER"_s, socket_}, {u"CUPS_SERVERROOT"_s, root}};
  // Set last: when the constructor throws, the destructor does not run, and nothing would remove
  // the variables.
  for (const auto& [name, value] : environment_) qputenv(name.toUtf8().constData(), value.toUtf8());
}

CupsServer::~CupsServer() {
  // The variables go first; then the members are destroyed in reverse order, daemon_ before the
  // folder it works in.
  for (const auto& [name, value] : environment_) qunsetenv(name.toUtf8().constData());
}

void CupsServer::AddPrinter(const QString& name, int dpi, const std::vector<Page>& pages) {
  const QString driver = folder_.path() + u'/' + name + u".ppd";
  ReplaceFile(driver, Driver(dpi, pages));
  // The -E must follow -p: there it enables the queue and makes it accept jobs, while before -p it
  // would ask for encryption.
  const ProcessResult added =
      RunTool(u"lpadmin"_s,
              Admin() + QStringList{u"-p"_s, name, u"-E"_s, u"-v"_s, u"file:///dev/null"_s, u"-P"_s, driver});
  if (added.exit_code != 0) {
    throw Error(u"The print server refused the printer: "_s + QString::fromUtf8(added.error_output));
  }
}

QString CupsServer::HoldJob(const QString& printer) {
  const ProcessResult sent = RunTool(
      u"lp"_s, Admin() + QStringList{u"-d"_s, printer, u"-o"_s, u"raw"_s, u"-H"_s, u"hold"_s}, "receipt\n");
  // "request id is <printer>-<number> (1 file(s))"
  const QStringList words = QString::fromUtf8(sent.output).split(u' ', Qt::SkipEmptyParts);
  // For "request id is Till-7 (1 file(s))" the word "is" has index 2, and the next word, "Till-7",
  // is the id that Release takes.
  const qsizetype is = words.indexOf(u"is"_s);
  if (sent.exit_code != 0 || is < 0 || is + 1 >= words.size()) {
    throw Error(u"The print server refused the job: "_s + QString::fromUtf8(sent.output + sent.error_output));
  }
  return words[is + 1];
}

void CupsServer::Release(const QString& job) {
  const ProcessResult released = RunTool(u"lp"_s, Admin() + QStringList{u"-i"_s, job, u"-H"_s, u"resume"_s});
  if (released.exit_code != 0) {
    throw Error(u"The print server did not release the job: "_s + QString::fromUtf8(released.error_output));
  }
}

}  // namespace tillon
