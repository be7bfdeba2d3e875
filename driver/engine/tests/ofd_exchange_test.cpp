#include <QRegularExpression>

#include "driver/common/log_file.h"
#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/code_page.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"
#include "platform/testing/bus_stand.h"
#include "stands/network_manager/network_manager_stand.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

using Connections = std::vector<stand::NetworkManagerStand::Connection>;

// Connects the engine to the register stand over TCP as the system administrator.
int ConnectOverTcp(TFiscalPrinter& printer, stand::RegisterStand& stand) {
  printer.SetModelsFolder(TestPath());
  printer.ConnectionType = 6;
  printer.ConnectionParams().Timeout = 2000;
  printer.ConnectionParams().UseIPAddress = true;
  printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
  printer.ConnectionParams().TCPPort = stand.ServeTcp();
  printer.Set_Password(30);
  return printer.Connect();
}

// A till whose register reaches the operator through the machine's shared connection: the Wi-Fi
// goes out, "Register LAN" is shared on the register's cable, and the office cable is neither.
Connections TillConnections() {
  return {{.id = u"Wi-Fi uplink"_s, .method = u"auto"_s, .interface = u"wlan0"_s, .primary = true},
          {.id = u"Office LAN"_s, .method = u"manual"_s, .interface = u"eth2"_s},
          {.id = u"Register LAN"_s, .method = u"shared"_s, .interface = u"eth1"_s}};
}

// The engine on the register stand over TCP with the repair on, its log in a file and the machine's
// system bus the tests' own.
class ConnectionSharing : public ::testing::Test {
 protected:
  ConnectionSharing() {
    PrivateSystemBus();
    GlobalLogger().SetFileName(log_);
    GlobalLogger().SetEnabled(true);
    EXPECT_EQ(ConnectOverTcp(printer, stand), 0) << printer.ResultCodeDescription;
    printer.FICSEnabled = true;
    NewLines();
  }
  ~ConnectionSharing() override { GlobalLogger().SetEnabled(false); }

  // The drive's queue for the operator holds one message, of document `number`; 0 empties it.
  void Unsent(uint32_t number) {
    stand.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
      device.AcknowledgeAll();
      if (number == 0) return 0;
      QByteArray message(30, '\0');
      for (int i = 0; i < 4; ++i) message += static_cast<char>((number >> (8 * i)) & 0xFF);
      device.QueueOFDMessage(message + QByteArray("body"));
      return 0;
    });
  }
  // The repair's lines of the log written since the last call, without their headers.
  QStringList NewLines() {
    GlobalLogger().Flush();
    static const QRegularExpression line(uR"(^\[[^\]]*\] \[[^\]]*\] \[[A-Z]+\] TFiscalPrinter (.*)$)"_s);
    QStringList lines;
    const QStringList all = FromAnsi(ReadFile(log_)).split(u"\r\n"_s);
    for (qsizetype i = seen_; i < all.size(); ++i) {
      const QRegularExpressionMatch match = line.match(all[i]);
      if (match.hasMatch() && match.captured(1).contains(u"ICS"_s)) lines << match.captured(1);
    }
    seen_ = all.size() - 1;
    return lines;
  }
  bool Logged(const QString& text) {
    const QStringList lines = NewLines();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
  }

  stand::RegisterStand stand{{.family = stand::ModelFamily::kSecond}};
  TFiscalPrinter printer;

 private:
  QString log_ = TestPath(u"driver.log"_s);
  qsizetype seen_ = 0;
};

TEST_F(ConnectionSharing, AQueueThatStandsStillRestartsTheSharedConnectionOnceACall) {
  const stand::NetworkManagerStand manager(TillConnections());
  const std::vector<QString> restart{u"reactivate Register LAN on eth1"_s};
  printer.FICSEnabled = false;
  Unsent(7);
  EXPECT_EQ(printer.ICSReset(), 0);
  EXPECT_EQ(printer.ICSReset(), 0);
  EXPECT_EQ(printer.FLastOFDDocNumber, -1) << "off by default";
  EXPECT_TRUE(manager.Commands().empty());
  printer.FICSEnabled = true;

  // The first call only remembers the number; each later one compares with the call before it, so
  // a queue that moved and stopped again at a later document is found stuck too.
  const struct {
    uint32_t unsent;
    size_t restarts;
  } calls[] = {{7, 0}, {7, 1}, {7, 2}, {9, 2}, {9, 3}, {0, 3}, {0, 3}, {7, 3}, {7, 4}};
  for (const auto& call : calls) {
    SCOPED_TRACE(call.unsent);
    Unsent(call.unsent);
    EXPECT_EQ(printer.ICSReset(), 0) << printer.ResultCodeDescription;
    EXPECT_EQ(printer.FLastOFDDocNumber, static_cast<int32_t>(call.unsent));
    std::vector<QString> expected;
    for (size_t i = 0; i < call.restarts; ++i)
      expected.insert(expected.end(), restart.begin(), restart.end());
    EXPECT_EQ(manager.Commands(), expected);
  }
  for (const QString& id : {u"Wi-Fi uplink"_s, u"Office LAN"_s, u"Register LAN"_s})
    EXPECT_TRUE(manager.Running(id)) << id.toStdString();
}

TEST_F(ConnectionSharing, TheLogNamesTheSidesInTheManagersOrderAndTheRestart) {
  // Only the first shared connection is taken; the second is neither logged nor restarted.
  const stand::NetworkManagerStand manager(
      {{.id = u"Register LAN"_s, .method = u"shared"_s, .interface = u"eth1"_s},
       {.id = u"Office LAN"_s, .method = u"auto"_s, .interface = u"eth2"_s},
       {.id = u"Mobile uplink"_s,
        .method = u"auto"_s,
        .interface = u"wwan0"_s,
        .primary = true,
        .type = u"gsm"_s},
       {.id = u"Spare LAN"_s, .method = u"shared"_s, .interface = u"eth3"_s}});
  Unsent(12);
  printer.ICSReset();
  EXPECT_EQ(NewLines(),
            QStringList({u"ICSReset.begin"_s, u"ICS LastDocNumber: 12"_s, u"ICS Prev LastDocNumber: -1"_s}));
  printer.ICSReset();
  EXPECT_EQ(NewLines(),
            QStringList({u"ICSReset.begin"_s, u"ICS LastDocNumber: 12"_s, u"ICS Prev LastDocNumber: 12"_s,
                         u"DoICSReset"_s, u"ICS Register LAN, eth1, Private shared"_s,
                         u"ICS Mobile uplink, wwan0, Puclic shared"_s, u"ICS ResetPublic"_s}));
  EXPECT_EQ(manager.Commands(), std::vector<QString>{u"reactivate Register LAN on eth1"_s});
}

// The shared connection as a till may have it: on a bridge whose port carries no address of its own,
// as a Wi-Fi hotspot, on no device, or behind a running connection of another user's, which the
// manager lists but whose settings it keeps from this account.
TEST_F(ConnectionSharing, TheSharedConnectionIsRestartedWhereverItRuns) {
  const Connections::value_type uplink{
      .id = u"Wired uplink"_s, .method = u"auto"_s, .interface = u"eth0"_s, .primary = true};
  const struct {
    const char* what;
    Connections connections;
    QString shared_line, restart;
  } cases[] = {
      {"a bridge",
       {uplink,
        {.id = u"Register bridge"_s, .method = u"shared"_s, .interface = u"br0"_s, .type = u"bridge"_s},
        {.id = u"Bridge port"_s, .interface = u"eth1"_s}},
       u"ICS Register bridge, br0, Private shared"_s,
       u"reactivate Register bridge on br0"_s},
      {"a hotspot",
       {uplink,
        {.id = u"Hotspot"_s, .method = u"shared"_s, .interface = u"wlan0"_s, .type = u"802-11-wireless"_s}},
       u"ICS Hotspot, wlan0, Private shared"_s,
       u"reactivate Hotspot on wlan0"_s},
      {"no device",
       {uplink, {.id = u"Register LAN"_s, .method = u"shared"_s}},
       u"ICS Register LAN, , Private shared"_s,
       u"reactivate Register LAN"_s},
      {"a way out of another user's",
       {{.id = u"Wired uplink"_s,
         .method = u"auto"_s,
         .interface = u"eth0"_s,
         .primary = true,
         .another_users = true},
        {.id = u"Register LAN"_s, .method = u"shared"_s, .interface = u"eth1"_s}},
       u"ICS Register LAN, eth1, Private shared"_s,
       u"reactivate Register LAN on eth1"_s},
      {"another user's connection first",
       {{.id = u"Cashier's Wi-Fi"_s, .method = u"shared"_s, .interface = u"wlan1"_s, .another_users = true},
        uplink,
        {.id = u"Register LAN"_s, .method = u"shared"_s, .interface = u"eth1"_s}},
       u"ICS Register LAN, eth1, Private shared"_s,
       u"reactivate Register LAN on eth1"_s},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const stand::NetworkManagerStand manager(row.connections);
    printer.FLastOFDDocNumber = 7;
    Unsent(7);
    NewLines();
    EXPECT_EQ(printer.ICSReset(), 0) << printer.ResultCodeDescription;
    const QStringList lines = NewLines();
    EXPECT_EQ(lines.mid(lines.indexOf(u"DoICSReset"_s) + 1).join(u'\n'),
              QStringList({u"ICS Wired uplink, eth0, Puclic shared"_s, row.shared_line, u"ICS ResetPublic"_s})
                  .join(u'\n'));
    EXPECT_EQ(manager.Commands(), std::vector<QString>{row.restart});
    for (const auto& connection : row.connections)
      EXPECT_TRUE(manager.Running(connection.id)) << connection.id.toStdString();
  }
}

TEST_F(ConnectionSharing, WithOneSideOnlyNothingIsRestarted) {
  const struct {
    const char* what;
    Connections connections;
    QStringList found;
  } cases[] = {
      {"nothing shared",
       {{.id = u"Wi-Fi uplink"_s, .method = u"auto"_s, .interface = u"wlan0"_s, .primary = true},
        {.id = u"Office LAN"_s, .method = u"auto"_s, .interface = u"eth2"_s}},
       {u"ICS Wi-Fi uplink, wlan0, Puclic shared"_s}},
      {"no way out",
       {{.id = u"Register LAN"_s, .method = u"shared"_s, .interface = u"eth1"_s}},
       {u"ICS Register LAN, eth1, Private shared"_s}},
      {"the shared one stored but not running",
       {{.id = u"Wi-Fi uplink"_s, .method = u"auto"_s, .interface = u"wlan0"_s, .primary = true},
        {.id = u"Register LAN"_s, .method = u"shared"_s, .interface = u"eth1"_s, .running = false}},
       {u"ICS Wi-Fi uplink, wlan0, Puclic shared"_s}},
      {"the shared one on its way down",
       {{.id = u"Wi-Fi uplink"_s, .method = u"auto"_s, .interface = u"wlan0"_s, .primary = true},
        {.id = u"Register LAN"_s, .method = u"shared"_s, .interface = u"eth1"_s, .state = 3}},
       {u"ICS Wi-Fi uplink, wlan0, Puclic shared"_s}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const stand::NetworkManagerStand manager(row.connections);
    printer.FLastOFDDocNumber = -1;
    Unsent(7);
    EXPECT_EQ(printer.ICSReset(), 0);
    NewLines();
    EXPECT_EQ(printer.ICSReset(), 0) << printer.ResultCodeDescription;
    const QStringList lines = NewLines();
    EXPECT_EQ(lines.mid(lines.indexOf(u"DoICSReset"_s) + 1), row.found);
    EXPECT_TRUE(manager.Commands().empty());
  }
}

TEST_F(ConnectionSharing, ARefusedRestartIsAnErrorThatTheLogGivesAndLeavesTheSharingRunning) {
  stand::NetworkManagerStand manager(TillConnections());
  manager.Refuse(u"ActivateConnection"_s);
  Unsent(7);
  EXPECT_EQ(printer.ICSReset(), 0);
  EXPECT_EQ(printer.ICSReset(), kOtherError);
  EXPECT_EQ(printer.ResultCode, kOtherError);
  EXPECT_EQ(printer.ResultCodeDescription,
            u"org.freedesktop.NetworkManager.PermissionDenied: Not authorized to control networking."_s);
  const QStringList lines = NewLines();
  EXPECT_EQ(
      lines.back(),
      u"ICSError: org.freedesktop.NetworkManager.PermissionDenied: Not authorized to control networking."_s);
  // The system refused the restart as a whole: nothing was taken down.
  EXPECT_TRUE(manager.Commands().empty());
  EXPECT_TRUE(manager.Running(u"Register LAN"_s));

  // A drive that does not answer the question of its queue fails the call with the drive's error.
  stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
    device.FailNext(0xFF39, 0x02);
    return 0;
  });
  EXPECT_EQ(printer.ICSReset(), 2);
  EXPECT_TRUE(Logged(u"ICSError: "_s));
}

TEST_F(ConnectionSharing, WithNoNetworkManagerOrNoBusNothingIsSharedAndNothingFails) {
  Unsent(7);
  EXPECT_EQ(printer.ICSReset(), 0);
  for (const char* bus : {"the tests' bus", "unix:path=/nonexistent/system_bus_socket"}) {
    SCOPED_TRACE(bus);
    if (bus[0] == 'u') qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus);
    EXPECT_EQ(printer.ICSReset(), 0) << printer.ResultCodeDescription;
    const QStringList lines = NewLines();
    EXPECT_EQ(lines.back(), u"DoICSReset"_s) << lines.join(u'\n').toStdString();
  }
  PrivateSystemBus();

  // A manager that is installed but not running is neither started nor asked.
  const QString started = TestPath(u"started"_s);
  const QString service = PrivateSystemBusServices() + u"/org.freedesktop.NetworkManager.service"_s;
  WriteFile(service, "[D-BUS Service]\nName=org.freedesktop.NetworkManager\nExec=/bin/sh -c 'echo >" +
                         started.toUtf8() + "'\n");
  const ScopeGuard remove([&] { QFile::remove(service); });
  EXPECT_EQ(printer.ICSReset(), 0) << printer.ResultCodeDescription;
  const QStringList lines = NewLines();
  EXPECT_EQ(lines.back(), u"DoICSReset"_s) << lines.join(u'\n').toStdString();
  EXPECT_FALSE(QFile::exists(started));
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST(OFDBlockTransfer, TheEngineMovesAMessageAndItsAnswerThroughTheDrivesBuffer) {
  stand::RegisterStand stand({.family = stand::ModelFamily::kSecond});
  TFiscalPrinter printer;
  ASSERT_EQ(ConnectOverTcp(printer, stand), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  const auto with = [&](auto action) {
    return stand.With([&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  };
  const QByteArray message = printer.ReadOFDData();
  ASSERT_EQ(message.size(), 30 + 13);
  EXPECT_EQ(printer.DataLength, 43);
  // The operator's answer: the header back, the document's number and "accepted".
  QByteArray answer = message.left(30) + message.mid(30, 4) + QByteArray(1, '\0');
  answer[24] = 5;
  printer.WriteOFDData(answer);
  EXPECT_EQ(with([](auto& device) { return device.UnsentDocuments(); }), 0);
  EXPECT_TRUE(printer.ReadOFDData().isEmpty());

  with([](auto& device) {
    device.FailNext(0xFF31, 0x02);
    device.QueueOFDMessage(QByteArray(10, 'm'));
    return 0;
  });
  EXPECT_FALSE(RaisedText([&] { printer.ReadOFDData(); }).isEmpty());
}

}  // namespace
}  // namespace tillon::driver
