// Registers reached through what stands between the till and them: the remote driver server that
// several clients share, and the PPP service whose settings name a local port for each COM port.
#include <QFile>
#include <QStandardPaths>

#include <gmock/gmock.h>

#include "driver/common/log_file.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/link/ppp_link.h"
#include "platform/core/format.h"
#include "platform/io/process.h"
#include "platform/io/services.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"
#include "platform/testing/service_manager_stand.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"
#include "stands/remote_server/remote_server_stand.h"

namespace tillon::driver {
namespace {

// One receipt of one line, paid in cash.
int RingUpReceipt(TFiscalPrinter& printer) {
  printer.Quantity = 1;
  printer.Price = 12.5;
  printer.StringForPrinting = u"Хлеб"_s;
  if (const int rc = printer.Sale(); rc != 0) return rc;
  printer.Summ1 = Currency::Parse(u"12,5");
  printer.StringForPrinting.clear();
  return printer.CloseCheck();
}

class RemoteServerThreads : public ::testing::Test {
 protected:
  RemoteServerThreads() {
    server_.AddPort(3, register_);
    port_ = server_.Serve();
    for (TFiscalPrinter* printer : {&first_, &second_}) {
      printer->SetModelsFolder(TestPath());
      printer->ConnectionType = 1;
      printer->ConnectionParams().Timeout = 2000;
      printer->ConnectionParams().UseIPAddress = true;
      printer->ConnectionParams().IPAddress = u"127.0.0.1"_s;
      printer->ConnectionParams().TCPPort = port_;
      printer->ConnectionParams().ComNumber = 3;
      printer->ConnectionParams().BaudRate = 6;
      printer->Set_Password(1);
    }
  }
  int64_t Cash() {
    return register_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.Cash(); });
  }

  stand::RegisterStand register_;
  stand::RemoteServerStand server_;
  uint16_t port_ = 0;
  TFiscalPrinter first_, second_;
};

TEST_F(RemoteServerThreads, AReceiptGoesThroughTheServerWhichKeepsALockedPortToItsHolder) {
  EXPECT_EQ(first_.GetDriver().ServerVersion(), u"недоступна") << "no connection is made for it";
  EXPECT_EQ(server_.Connections(), 0);
  EXPECT_EQ(first_.GetDriver().GetPortName(), u"TCP:127.0.0.1:" + QString::number(port_) + u" COM3:115200");

  ASSERT_EQ(first_.Connect(), 0) << first_.ResultCodeDescription;
  ASSERT_EQ(first_.LockPort(), 0) << first_.ResultCodeDescription;
  ASSERT_EQ(RingUpReceipt(first_), 0) << first_.ResultCodeDescription;
  EXPECT_EQ(Cash(), 1250);
  EXPECT_FALSE(first_.ECROutput.isEmpty()) << "the raw exchange comes back from the server";

  // Another till finds the port held: the server's code and text pass through.
  EXPECT_EQ(second_.Connect(), -18);
  EXPECT_EQ(second_.ResultCodeDescription, u"Порт заблокирован другим клиентом");
  second_.LockTimeout = 100;
  EXPECT_EQ(second_.LockPortTimeout(), -18);

  ASSERT_EQ(first_.UnlockPort(), 0);
  ASSERT_EQ(second_.Connect(), 0) << second_.ResultCodeDescription;
  ASSERT_EQ(RingUpReceipt(second_), 0) << second_.ResultCodeDescription;
  EXPECT_EQ(Cash(), 2500);
}

// The clock first, so that it outlives the server's threads.
struct OnTheTestClock {
  ManualClock clock_;
};
class LockRetries : public OnTheTestClock, public RemoteServerThreads {};

// Each try waits its 20 ms on the clock, the last one, made once the deadline has gone by, too.
TEST_F(LockRetries, EachTryOfALockWithATimeoutComesTwentyMillisecondsAfterTheOneBefore) {
  ASSERT_EQ(first_.Connect(), 0) << first_.ResultCodeDescription;
  ASSERT_EQ(first_.LockPort(), 0) << first_.ResultCodeDescription;
  EXPECT_EQ(second_.Connect(), -18);
  for (const auto& [timeout, tries] : {std::pair{0, 2}, {50, 4}, {60, 5}}) {
    SCOPED_TRACE(timeout);
    second_.LockTimeout = timeout;
    const size_t before = server_.LockRequests().size();
    const Milliseconds start = Ticks();
    EXPECT_EQ(second_.LockPortTimeout(), -18);
    const std::vector<Milliseconds> requests = server_.LockRequests();
    ASSERT_EQ(requests.size() - before, static_cast<size_t>(tries));
    for (int i = 0; i < tries; ++i) EXPECT_EQ(requests[before + i] - start, Milliseconds(20 * i)) << i;
  }
  // A lock that comes free in time is taken by the next try.
  ASSERT_EQ(first_.UnlockPort(), 0);
  second_.LockTimeout = 100;
  EXPECT_EQ(second_.LockPortTimeout(), 0) << second_.ResultCodeDescription;
}

TEST_F(RemoteServerThreads, ADeadServerIsAConnectionErrorAndTheNextCommandConnectsAgain) {
  ASSERT_EQ(first_.Connect(), 0) << first_.ResultCodeDescription;
  server_.Stop();
  EXPECT_EQ(first_.GetECRStatus(), -16);
  EXPECT_TRUE(first_.ResultCodeDescription.startsWith(u"Ошибка подключения "))
      << first_.ResultCodeDescription;
  EXPECT_EQ(first_.GetECRStatus(), -16) << "nobody listens";

  // The server comes back on its port: a new driver connects again.
  server_.Serve(port_);
  EXPECT_EQ(first_.GetECRStatus(), 0) << first_.ResultCodeDescription;
}

// An answer that does not say how the command ended is out of form: a connection error, never a
// success, whatever the register did.
TEST_F(RemoteServerThreads, AnAnswerWithoutTheCommandsResultIsAConnectionError) {
  ASSERT_EQ(first_.Connect(), 0) << first_.ResultCodeDescription;
  server_.OmitSendDataResult();
  EXPECT_EQ(first_.GetECRStatus(), -16);
  EXPECT_THAT(first_.ResultCodeDescription.toStdString(), ::testing::HasSubstr("carries no result"));
}

TEST_F(RemoteServerThreads, PasswordsDoNotReachTheLog) {
  const QString log = TestPath(u"driver.log"_s);
  GlobalLogger().SetFileName(log);
  GlobalLogger().SetEnabled(true);
  first_.Set_Password(7654321);
  first_.Connect();
  first_.GetECRStatus();
  GlobalLogger().SetEnabled(false);
  const QByteArray text = ReadFile(log);
  EXPECT_TRUE(text.contains("TTCPDriver")) << text.toStdString();
  // 7654321 is b1 cb 74 00 little-endian; the frames show 2a in its place.
  EXPECT_FALSE(text.toLower().contains("b1cb7400")) << text.toStdString();
  EXPECT_FALSE(text.toLower().contains("b1 cb 74 00")) << text.toStdString();
}

// The PPP service is the system's unit "dialvex.service", which the service manager runs: a socat
// relay from the local port that its settings name for COM5 to the register.
TEST(PPPLink, AReceiptGoesThroughTheRelayThatTheServiceSettingsName) {
  const QString socat = QStandardPaths::findExecutable(u"socat"_s);
  ASSERT_FALSE(socat.isEmpty()) << "socat is in packages.txt";
  stand::RegisterStand device;
  const uint16_t register_port = device.ServeTcp();
  uint16_t relay_port = 0;
  {
    TcpListener probe;  // a free port for the relay
    relay_port = probe.Port();
  }
  MakeFolders(TestPath(u"dialvex"_s));
  QFile::link(socat, TestPath(u"dialvex/socat"_s));

  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionType = 7;
  printer.ConnectionParams().Timeout = 2000;
  printer.ConnectionParams().ComNumber = 5;
  // The user's TCP settings, which the PPP link must leave as they are.
  printer.ConnectionParams().IPAddress = u"192.168.7.7"_s;
  printer.ConnectionParams().ComputerName = u"kassa-7"_s;
  printer.ConnectionParams().TCPPort = 7070;
  printer.Set_Password(1);

  ServiceManagerStand manager;
  EXPECT_EQ(printer.Connect(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Служба dialvex не установлена");
  manager.Add({.name = u"dialvex.service"_s,
               .exec_start = {TestPath(u"dialvex/socat"_s),
                              Format(u"TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork", relay_port),
                              Format(u"TCP:127.0.0.1:%d", register_port)},
               .start_time = 200ms});
  EXPECT_EQ(printer.Connect(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Служба dialvex не запущена");
  ASSERT_TRUE(ServiceStart(u"dialvex"_s));
  EXPECT_EQ(printer.Connect(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Порт COM5отсутствует в конфигурации dialvex");

  // A port beyond the TCP range is no port of the settings: it is never cut down to another one,
  // here the relay's.
  {
    TPPPServiceSettings beyond;
    beyond.AddSafe(5, relay_port + 65536, 7778, 1080, u"192.168.1.1"_s, u"192.168.1.2"_s, u"8.8.8.8"_s);
    beyond.SaveToFile(TPPPServiceSettings::GetPPPServiceConfigFileName());
  }
  EXPECT_EQ(printer.Connect(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Порт COM5отсутствует в конфигурации dialvex");

  TPPPServiceSettings settings;
  settings.AddSafe(5, relay_port, 7778, 1080, u"192.168.1.1"_s, u"192.168.1.2"_s, u"8.8.8.8"_s);
  settings.SaveToFile(TPPPServiceSettings::GetPPPServiceConfigFileName());
  EXPECT_EQ(TPPPServiceSettings::GetPPPServiceConfigFileName(), TestPath(u"dialvex/dialvexcf.ini"_s));

  // The relay may take a moment to listen.
  ASSERT_TRUE(Eventually([&] { return printer.Connect() == 0; })) << printer.ResultCodeDescription;
  ASSERT_EQ(RingUpReceipt(printer), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(device.With([](stand::FiscalRegister& d, stand::RegisterWire&) { return d.Cash(); }), 1250);
  EXPECT_EQ(printer.ConnectionParams().IPAddress, u"192.168.7.7");
  EXPECT_EQ(printer.ConnectionParams().ComputerName, u"kassa-7");
  EXPECT_EQ(printer.ConnectionParams().TCPPort, 7070);
  printer.Disconnect();
  EXPECT_TRUE(ServiceStop(u"dialvex"_s));
  EXPECT_FALSE(ServiceRunning(u"dialvex"_s));
}

// A running service whose unit names no program has no settings file: the empty name is no file, and
// a settings file that cannot be found reads as empty, so the port is missing from the settings.
TEST(PPPLink, AServiceThatNamesNoProgramHasNoPortForTheComNumber) {
  ServiceManagerStand manager({{.name = u"dialvex.service"_s, .remains_without_program = true}});
  ASSERT_TRUE(ServiceStart(u"dialvex"_s));
  ASSERT_EQ(TPPPServiceSettings::GetPPPServiceConfigFileName(), u""_s);
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionType = 7;
  printer.ConnectionParams().Timeout = 2000;
  printer.ConnectionParams().ComNumber = 3;
  printer.Set_Password(1);
  EXPECT_EQ(printer.Connect(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Порт COM3отсутствует в конфигурации dialvex");
}

}  // namespace
}  // namespace tillon::driver
