// A till's cash-control settings, left beside the driver's module in the class library's component
// form by the driver it had before, are the driver's own as the module loads: a sale on the
// register stand reaches the receiver that they name, at the port that a service's name gives.
#include <QFile>
#include <QRegularExpression>
#include <memory>

#include "driver/model/tests/component_resource_builder.h"
#include "host/testing/till_host.h"
#include "platform/automation/com_server.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/io/udp.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {
namespace {

using driver::testing_bytes::ComponentBytes;

struct NamedPort {
  QString service;
  std::unique_ptr<UdpSocket> socket;
};

// A service that the system's services database gives a UDP port that this test can take, with a
// socket bound there.
NamedPort FreeNamedUdpPort() {
  const QString services = QString::fromUtf8(ReadFile(u"/etc/services"_s));
  static const QRegularExpression entry(u"^([A-Za-z][A-Za-z0-9-]*)\\s+(\\d+)/udp"_s,
                                        QRegularExpression::MultilineOption);
  for (auto match = entry.globalMatch(services); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    const uint port = found.captured(2).toUInt();
    if (port <= 1024 || port > 65535) continue;
    try {
      return {found.captured(1),
              std::make_unique<UdpSocket>(static_cast<uint16_t>(port), Interface::kLoopback)};
    } catch (const std::exception&) {
    }
  }
  return {};
}

TEST(FiskoraCashControlFile, ATillsComponentFileBesideTheModuleSendsTheSaleToItsNamedPort) {
  NamedPort receiver = FreeNamedUdpPort();
  ASSERT_TRUE(receiver.socket) << "no service of the database has a UDP port free here";

  // The driver's module and library in a folder of the till's own, with the settings file of the
  // driver it had.
  const QString folder = TestPath(u"till"_s);
  MakeFolders(folder);
  const QString module = folder + u"/Fiskora.so"_s;
  ASSERT_TRUE(QFile::copy(BuildPath(u"lib/Fiskora.so"_s), module));
  ASSERT_TRUE(QFile::copy(BuildPath(u"lib/libtillon_driver.so"_s), folder + u"/libtillon_driver.so"_s));
  ComponentBytes settings;
  settings.Object("TCashParams").Ident("Mode", "cmCommonParams").Flag("Enabled", true).End();
  settings.Object("TCashParam")
      .Ascii("Port", receiver.service.toLatin1())
      .Ascii("Host", "127.0.0.1")
      .Wide("Caption", u"Общие"_s)
      .Ident("NetProtocol", "npUDP")
      .Int8("CashProtocol", 1)
      .End()
      .End()
      .End();
  ReplaceFile(folder + u"/CashControl.cfg"_s, settings.Resource());
  {
    SharedLibrary library(module);
    ASSERT_EQ(library.Require<DllInstallFunction>("DllInstall")(1, u"user"), hr::kOk);
  }

  stand::RegisterStand stand;
  TillHost host;
  host.New("Addin.Fiskora", "d");
  host.Set("d", "ConnectionType", 6);
  host.Set("d", "IPAddress", "127.0.0.1");
  host.Set("d", "TCPPort", stand.ServeTcp());
  host.Set("d", "Timeout", 2000);
  host.Set("d", "Password", 30);
  ASSERT_EQ(host.Call("d", "Connect"), 0) << host.Get("d", "ResultCodeDescription");
  host.Set("d", "Quantity", 1);
  host.Set("d", "Price", TillHost::Json{{"currency", "12.30"}});
  host.Set("d", "Department", 1);
  host.Set("d", "StringForPrinting", "Чай зелёный");
  ASSERT_EQ(host.Call("d", "Sale"), 0) << host.Get("d", "ResultCodeDescription");
  host.Set("d", "Summ1", TillHost::Json{{"currency", "20.00"}});
  host.Set("d", "StringForPrinting", "");
  ASSERT_EQ(host.Call("d", "CloseCheck"), 0) << host.Get("d", "ResultCodeDescription");

  QByteArray got;
  while (auto datagram = receiver.socket->Receive(Deadline::After(2s))) got += datagram->bytes;
  EXPECT_TRUE(got.contains(ToAnsi(u"Чай зелёный"))) << FromAnsi(got).toStdString();

  // The settings are written back in the system's own form, in the driver's data folder: the file
  // beside the module was taken over and stays as the earlier till left it.
  ASSERT_EQ(host.Call("d", "SaveParams"), 0) << host.Get("d", "ResultCodeDescription");
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_TRUE(ReadFile(ModuleDataPath(folder, u"CashControl.cfg")).startsWith("<?xml"));
  EXPECT_EQ(ReadFile(folder + u"/CashControl.cfg"_s), settings.Resource());
}

// The driver's module in a folder of the till's own, registered from there.
QString TillFolderWithTheModule() {
  const QString folder = TestPath(u"till"_s);
  MakeFolders(folder);
  const QString module = folder + u"/Fiskora.so"_s;
  EXPECT_TRUE(QFile::copy(BuildPath(u"lib/Fiskora.so"_s), module));
  EXPECT_TRUE(QFile::copy(BuildPath(u"lib/libtillon_driver.so"_s), folder + u"/libtillon_driver.so"_s));
  SharedLibrary library(module);
  EXPECT_EQ(library.Require<DllInstallFunction>("DllInstall")(1, u"user"), hr::kOk);
  return folder;
}

// A settings file that cannot be written fails the save with the reason, and the settings that
// could be stored are stored all the same. A name taken by a folder refuses root as well.
TEST(FiskoraCashControlFile, ASaveThatCannotWriteTheFileSaysSo) {
  const QString folder = TillFolderWithTheModule();
  MakeFolders(ModuleDataPath(folder, u"CashControl.cfg"));
  TillHost host;
  host.New("Addin.Fiskora", "d");
  host.Set("d", "Timeout", 4321);
  host.Set("d", "CashControlEnabled", true);
  EXPECT_EQ(host.Call("d", "SaveParams"), -8);
  EXPECT_EQ(host.Get("d", "ResultCode"), -8);
  const QString text = QString::fromStdString(host.Get("d", "ResultCodeDescription").get<std::string>());
  EXPECT_TRUE(text.startsWith(u"Ошибка записи параметров: "_s)) << text.toStdString();
  EXPECT_THAT(text, HasText(u"CashControl.cfg"_s));
  EXPECT_EQ(host.Finish(), 0);

  TillHost next;
  next.New("Addin.Fiskora", "d");
  EXPECT_EQ(next.Get("d", "Timeout"), 4321) << "the driver's own settings were stored";
  EXPECT_EQ(next.Get("d", "CashControlEnabled"), false);
}

// A settings file that is there but cannot be read is no missing one: the load says so, rather
// than give the defaults as the settings. The memory of a process reads back as an input-output
// error, for root too.
TEST(FiskoraCashControlFile, AFileThatCannotBeReadIsAFailedLoad) {
  const QString folder = TillFolderWithTheModule();
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, ModuleDataPath(folder, u"CashControl.cfg")));
  TillHost host;
  host.New("Addin.Fiskora", "d");
  EXPECT_EQ(host.Call("d", "LoadParams"), -8);
  const QString text = QString::fromStdString(host.Get("d", "ResultCodeDescription").get<std::string>());
  EXPECT_TRUE(text.startsWith(u"Ошибка чтения параметров: "_s)) << text.toStdString();
  EXPECT_THAT(text, HasText(u"CashControl.cfg"_s));
  EXPECT_EQ(host.Get("d", "CashControlEnabled"), false);
}

}  // namespace
}  // namespace tillon
