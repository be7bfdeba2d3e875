// The printers' list, default and jobs through the print service's client tools, against a print
// server of the system's own kind, and where those tools are missing.
#include <unistd.h>

#include <thread>

#include "devices/small/ports/tests/cups_server.h"
#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A host that reaches the server, keeps the user's printer settings in the test's folder and has no
// display.
ProcessOptions HostOf(const CupsServer& server) {
  ProcessOptions options{.environment = server.Environment()};
  options.environment[u"HOME"_s] = TestPath(u"home"_s);
  options.environment[u"DISPLAY"_s] = QString();
  options.environment[u"QT_QPA_PLATFORM"_s] = QString();
  return options;
}

TEST(PortavoPrinters, ListDefaultAndWaitingForAJob) {
  MakeFolders(TestPath(u"home"_s));
  CupsServer server;
  const std::vector<CupsServer::Page> roll = {{u"X80MMY200MM"_s, u"80 x 200 mm"_s, 227, 567}};
  server.AddPrinter(u"Чеки"_s, 203, roll);
  server.AddPrinter(u"Kitchen"_s, 203, roll);
  TillHost host({}, HostOf(server));
  host.Attach("AddIn.Portavo", "p");
  // In the server's order, with no line feed after the last.
  EXPECT_THAT(QString::fromStdString(host.Call("p", "GetPrinterList").get<std::string>()).split(u'\n'),
              testing::UnorderedElementsAre(u"Kitchen"_s, u"Чеки"_s));
  EXPECT_EQ(host.Call("p", "ПолучитьОсновнойПринтер"), "");
  EXPECT_EQ(host.Call("p", "SetDefaultPrinter", {"Нет такого"}), false);
  EXPECT_EQ(host.Call("p", "ПолучитьОсновнойПринтер"), "");
  EXPECT_EQ(host.Call("p", "SetDefaultPrinter", {"Чеки"}), true);
  EXPECT_EQ(host.Call("p", "GetDefaultPrinter"), "Чеки");
  // A till with no display has no window to show, which the caller learns as a printer not opened.
  EXPECT_EQ(host.Call("p", "PrinterProperties", {"Чеки"}), false);
  EXPECT_EQ(host.Call("p", "StrFontWidth", {"Чеки", "", nullptr}), "");

  // The wait ends when the held job is printed and leaves the queue, not before.
  const QString job = server.HoldJob(u"Kitchen"_s);
  std::jthread printed([&] {
    std::this_thread::sleep_for(1500ms);
    server.Release(job);
  });
  const auto start = std::chrono::steady_clock::now();
  host.Call("p", "WaitForPrinter", {"Kitchen"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
  printed.join();
  const auto again = std::chrono::steady_clock::now();
  host.Call("p", "ОжиданиеПринтера", {"Нет такого"});  // returns at once
  EXPECT_LT(std::chrono::steady_clock::now() - again, 1000ms);
}

TEST(PortavoPrinters, WithoutCupsThereAreNoPrinters) {
  TillHost host({}, {.environment = {{u"PATH"_s, TestPath(u"nowhere"_s)}}});
  host.Attach("AddIn.Portavo", "p");
  EXPECT_EQ(host.Call("p", "GetPrinterList"), "");
  EXPECT_EQ(host.Call("p", "GetDefaultPrinter"), "");
  EXPECT_EQ(host.Call("p", "SetDefaultPrinter", {"Kitchen"}), false);
}

// A print tool first on the PATH in a folder of another account's is that account's program: run as
// root, Portavo never starts it and finds no printers, as without the tools.
TEST(PortavoPrinters, AToolThatAnotherAccountMayChangeIsNeverRun) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can make a folder of another account";
  const QString others = TestPath(u"others"_s), ran = TestPath(u"ran"_s);
  MakeFolders(others);
  for (const QString& tool : {u"lpstat"_s, u"lpoptions"_s}) {
    const QString path = others + u'/' + tool;
    ReplaceFile(path, ("#!/bin/sh\necho " + tool + u" >> '" + ran + u"'\necho 'Kitchen'\n").toUtf8());
    QFile(path).setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::ExeOther);
    ASSERT_EQ(chown(path.toUtf8().constData(), 65534, 65534), 0);
  }
  ASSERT_EQ(chown(others.toUtf8().constData(), 65534, 65534), 0);
  TillHost host({}, {.environment = {{u"PATH"_s, others + u':' + qEnvironmentVariable("PATH")}}});
  host.Attach("AddIn.Portavo", "p");
  EXPECT_EQ(host.Call("p", "GetPrinterList"), "");
  EXPECT_EQ(host.Call("p", "SetDefaultPrinter", {"Kitchen"}), false);
  EXPECT_EQ(host.Call("p", "GetDefaultPrinter"), "");
  EXPECT_FALSE(FileExists(ran)) << ReadFile(ran).toStdString();
}

}  // namespace
}  // namespace tillon
