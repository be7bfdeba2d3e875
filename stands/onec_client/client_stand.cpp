// The 1C:Enterprise client as the launcher sees it: it takes the command line of the real one,
// refuses what that would refuse (an unknown mode or switch, a missing infobase, a wrong user or
// password), and in enterprise mode does what the cashier component does to the run-state files.
// It appends one JSON line a run to "1cv8-stand.runs" in the infobase folder (its command line and
// the files that the folder held at its start), and reads what to do
// from the section [run] of "1cv8-stand.ini" there:
//   finish      the finish word written into "<POS>.zfn" (none: no finish file)
//   run_ms      how long the cashier works before the end
//   after       "exit" (default) or "hang": run on after the finish file until killed
//   exit_code   the code it ends with
//   crash       1: end without the component's end, leaving its marker file behind
//   host, shop  run the real cashier component instead, in the console host `host` over the 1C stand's
//               shop file `shop`, whose settings then take
//   shutdown, restart  the configuration's answers on how the workplace ends
//   window      the caption of the client's main window, shown while it works (none: no window)
//   dialog      the caption of a modal dialog of its own, shown beside the main window
//               (with either, "1cv8-stand.shown" is in the folder from the moment every window is
//               on the screen until the cashier's work is over)
//   afterpack   the verdict of the configuration's self-check after an update package: written,
//               with "\n" as line ends, into ExtFiles/SelfUpdateEx/LastResult.urs when the launch
//               string names AFTERPACK (none: the file is not written); with afterpack_utf8=1
//               after the UTF-8 byte order mark
// and the accounts from [users]: name=password (none: any user is let in).

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/locks.h"

namespace tillon {
namespace {

QStringList SwitchesWithValue() {
  return {u"/F"_s, u"/N"_s, u"/P"_s, u"/C"_s, u"/ReduceEventLogSize"_s, u"/Out"_s};
}
QStringList PlainSwitches() { return {u"/IBCheckAndRepair"_s, u"/DisableStartupMessages"_s}; }

// The client's windows while it works, on the display that the launcher's environment names.
class ClientWindows {
 public:
  ClientWindows(const QString& folder, const QString& window, const QString& dialog) {
    if (window.isEmpty() && dialog.isEmpty()) return;
    shown_ = folder + u"/1cv8-stand.shown";
    static int argc = 1;
    static char name[] = "1cv8";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
    if (!window.isEmpty()) {
      main_ = std::make_unique<QWidget>();
      main_->setWindowTitle(window);
      main_->resize(320, 200);
      main_->show();
    }
    if (!dialog.isEmpty()) {
      dialog_ = std::make_unique<QDialog>();
      dialog_->setWindowTitle(dialog);
      dialog_->setModal(true);
      dialog_->resize(200, 100);
      dialog_->show();
    }
    Settle();
    // Written only now, so that a test that takes the front away after it is not overtaken by the
    // client's own bringing forward of its windows.
    QFile shown(shown_);
    if (shown.open(QIODevice::WriteOnly)) shown.close();
  }
  ~ClientWindows() {
    if (!shown_.isEmpty()) QFile::remove(shown_);
  }

  // The cashier's work: the windows answer the window system meanwhile.
  void Work(int ms) {
    if (!application_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  // Until the window manager has put every window on the screen. A modal window asks to be the
  // active one when it is first mapped: that request has reached the display when this returns.
  void Settle() {
    QElapsedTimer timer;
    timer.start();
    const auto exposed = [](const QWidget* widget) {
      return !widget || (widget->windowHandle() && widget->windowHandle()->isExposed());
    };
    while (!(exposed(main_.get()) && exposed(dialog_.get())) && timer.elapsed() < 30000) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QGuiApplication::sync();
  }

  QString shown_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<QWidget> main_;
  std::unique_ptr<QDialog> dialog_;
};

int Refuse(const QString& text, int code) {
  std::fprintf(stderr, "1cv8: %s\n", text.toLocal8Bit().constData());
  return code;
}

// What the platform answers the configuration that asks for a launch parameter by name.
QString LaunchParameter(const QString& launch, const QString& name) {
  const QRegularExpression pattern(u"\\+" + name + u"=\"([^\"]*)\"",
                                   QRegularExpression::CaseInsensitiveOption);
  const auto match = pattern.match(launch);
  return match.hasMatch() ? match.captured(1) : QString();
}

// The configuration with the real cashier component: the console host plays 1C over `shop`, the
// stand's shop, made the information base of `folder` with the launch parameter of this run.
int RunComponent(const QString& host, const QString& shop, const QString& folder, const QString& launch,
                 bool shutdown, bool restart, int run_ms) {
  QFile source(shop);
  if (!source.open(QIODevice::ReadOnly)) return Refuse(u"no shop " + shop, 4);
  nlohmann::ordered_json base = nlohmann::ordered_json::parse(source.readAll().toStdString());
  base["connection_string"] = "File=\"" + folder.toStdString() + "\";";
  base["launch_parameter"] = launch.toStdString();
  base["settings"]["ВыключатьКомпьютер"] = shutdown;
  base["settings"]["ПерезапуститьПО"] = restart;
  const QString file = folder + u"/1cv8-stand-shop.json";
  QFile target(file);
  if (!target.open(QIODevice::WriteOnly)) return Refuse(u"cannot write " + file, 4);
  target.write(QByteArray::fromStdString(base.dump()));
  target.close();

  ChildProcess console(host, {u"--shop"_s, file}, {.error_output = ChildStream::kInherited});
  console.Write("{\"attach\":\"AddIn.Tallix\",\"as\":\"till\"}\n");
  const auto answer = console.ReadLine(Deadline::After(60s));
  if (!answer || !answer->contains("\"ok\":true")) {
    return Refuse(u"the component did not attach: " + QString::fromUtf8(answer.value_or("nothing")), 5);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(run_ms));
  // The configuration's end of work, as the cashier closes the workplace.
  console.Write("{\"on\":\"till\",\"call\":\"_FreeObjects\"}\n");
  const auto freed = console.ReadLine(Deadline::After(60s));
  if (!freed || !freed->contains("\"ok\":true")) {
    return Refuse(u"the component did not end its work: " + QString::fromUtf8(freed.value_or("nothing")), 5);
  }
  console.CloseInput();
  return console.Wait().value_or(-1);
}

int RunClient(QStringList arguments) {
  if (arguments.isEmpty()) return Refuse(u"no mode"_s, 2);
  const QString mode = arguments.takeFirst();
  if (mode != u"ENTERPRISE" && mode != u"CONFIG") return Refuse(u"unknown mode " + mode, 2);

  const QStringList all_arguments = arguments;
  std::map<QString, QString> values;
  QStringList options;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (SwitchesWithValue().contains(argument)) {
      if (i + 1 >= arguments.size()) return Refuse(argument + u" without a value", 2);
      values[argument] = arguments[++i];
    } else if (PlainSwitches().contains(argument) || (argument.startsWith(u'-') && mode == u"CONFIG")) {
      options << argument;
    } else {
      return Refuse(u"unknown switch " + argument, 2);
    }
  }

  const QString folder = values[u"/F"_s];
  if (folder.isEmpty() || !QFile::exists(folder + u"/1Cv8.1CD"))
    return Refuse(u"no infobase in " + folder, 3);
  // All that the run does is read before it is written down, so that a test may change the file
  // for the next run as soon as this one shows.
  QSettings control(folder + u"/1cv8-stand.ini", QSettings::IniFormat);
  control.beginGroup(u"users"_s);
  std::map<QString, QString> accounts;
  for (const QString& user : control.childKeys()) accounts[user] = control.value(user).toString();
  control.endGroup();
  control.beginGroup(u"run"_s);
  const int exit_code = control.value(u"exit_code"_s, 0).toInt();
  const int run_ms = control.value(u"run_ms"_s, 0).toInt();
  const bool crash = control.value(u"crash"_s, 0).toInt() == 1;
  const QString finish = control.value(u"finish"_s).toString();
  const bool hang = control.value(u"after"_s).toString() == u"hang";
  const QString host = control.value(u"host"_s).toString();
  const QString shop = control.value(u"shop"_s).toString();
  const bool shutdown = control.value(u"shutdown"_s, 0).toInt() == 1;
  const bool restart = control.value(u"restart"_s, 0).toInt() == 1;
  const QString afterpack = control.value(u"afterpack"_s).toString();
  const bool afterpack_utf8 = control.value(u"afterpack_utf8"_s, 0).toInt() == 1;
  const QString window = control.value(u"window"_s).toString();
  const QString dialog = control.value(u"dialog"_s).toString();
  control.endGroup();

  nlohmann::ordered_json run = {{"pid", CurrentProcessId()},
                                {"mode", mode.toStdString()},
                                {"F", folder.toStdString()},
                                {"N", values[u"/N"_s].toStdString()},
                                {"P", values[u"/P"_s].toStdString()},
                                {"C", values[u"/C"_s].toStdString()},
                                {"options", options.join(u' ').toStdString()},
                                {"files",
                                 [&] {
                                   nlohmann::json list = nlohmann::json::array();
                                   for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
                                     list.push_back(name.toStdString());
                                   return list;
                                 }()},
                                {"arguments", [&] {
                                   nlohmann::json list = nlohmann::json::array();
                                   for (const QString& argument : all_arguments)
                                     list.push_back(argument.toStdString());
                                   return list;
                                 }()}};
  QFile runs(folder + u"/1cv8-stand.runs");
  if (runs.open(QIODevice::Append)) runs.write(QByteArray::fromStdString(run.dump()) + "\n");
  runs.close();

  if (!accounts.empty()) {
    const auto account = accounts.find(values[u"/N"_s]);
    if (account == accounts.end() || account->second != values[u"/P"_s]) {
      return Refuse(u"wrong user or password"_s, 1);
    }
  }
  if (mode == u"CONFIG") return exit_code;

  const QString launch = values[u"/C"_s];
  if (!launch.startsWith(u"STARTER+")) {  // the configuration runs without its starter
    std::this_thread::sleep_for(std::chrono::milliseconds(run_ms));
    return exit_code;
  }
  if (!host.isEmpty()) {
    const int code = RunComponent(host, shop, folder, launch, shutdown, restart, run_ms);
    if (code != 0) return Refuse(u"the console host ended with " + QString::number(code), code);
    return exit_code;
  }
  if (!afterpack.isEmpty() && !LaunchParameter(launch, u"AFTERPACK"_s).isEmpty()) {
    QFile verdict(folder + u"/ExtFiles/SelfUpdateEx/LastResult.urs");
    if (verdict.open(QIODevice::WriteOnly)) {
      verdict.write((afterpack_utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray()) +
                    afterpack.toUtf8().replace("\\n", "\r\n"));
    }
  }
  const int pos = LaunchParameter(launch, u"POSNUMBER"_s).toInt();
  const QString marker = folder + u"/" + QString::number(pos) + u".xfn";
  std::unique_ptr<FileLock> lock;
  if (pos > 0) {
    lock = std::make_unique<FileLock>(marker);
    if (lock->TryLock()) {
      QFile file(marker);
      if (file.open(QIODevice::ReadWrite)) file.write("Start at 15.03.2024 10:00:00");
    } else {
      lock.reset();
    }
  }

  ClientWindows windows(folder, window, dialog);
  windows.Work(run_ms);
  if (crash) std::_Exit(exit_code);

  if (lock) {
    QFile::remove(marker);
    lock.reset();
  }
  if (!finish.isEmpty() && pos > 0) {
    // Whole or not at all, as the cashier component writes it: the launcher may look at any moment.
    QSaveFile file(folder + u"/" + QString::number(pos) + u".zfn");
    if (file.open(QIODevice::WriteOnly)) {
      file.write("\xEF\xBB\xBF" + finish.toLatin1() + "\r\n");
      file.commit();
    }
  }
  if (hang) {
    for (;;) windows.Work(1000);
  }
  return exit_code;
}

}  // namespace
}  // namespace tillon

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return tillon::RunClient(arguments);
}
