// The driver object as its clients use it: created by ProgID or attached as a 1C add-in in tillhost,
// against the register stand on a pseudo terminal and on TCP, in each link protocol.
#include <QFile>
#include <QStandardPaths>
#include <optional>

#include "host/testing/till_host.h"
#include "platform/core/format.h"
#include "platform/io/services.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"
#include "platform/testing/service_manager_stand.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

struct Road {
  bool tcp;
  stand::LinkProtocol protocol;
  bool attached;       // by 1C, with the Russian names
  bool plain = false;  // protocol 1 over TCP switched to plain transfer
};

std::string RoadName(const ::testing::TestParamInfo<Road>& info) {
  return std::string(info.param.tcp ? "Tcp" : "Pty") +
         (info.param.protocol == stand::LinkProtocol::kV1 ? "V1" : "V2") +
         (info.param.attached ? "Attached" : "Created") + (info.param.plain ? "Plain" : "");
}

class FiskoraOnStand : public ::testing::TestWithParam<Road> {
 protected:
  FiskoraOnStand() : stand_({.protocol = GetParam().protocol}) {
    if (GetParam().attached) {
      host_.Attach("AddIn.Fiskora", "d");
    } else {
      host_.New("Addin.Fiskora", "d");
    }
    Set("ProtocolType", "ТипПротокола", GetParam().protocol == stand::LinkProtocol::kV2 ? 1 : 0);
    Set("Timeout", "ТаймаутПриемаБайта", 2000);
    if (GetParam().tcp) {
      Set("ConnectionType", "ТипПодключения", 6);
      Set("IPAddress", "IPАдрес", "127.0.0.1");
      Set("TCPPort", "ПортTCP", stand_.ServeTcp());
      Set("PlainTransferMode", "РежимПростогоОбмена", GetParam().plain ? 1 : 0);
    } else {
      stand_.ServePty(7);
      Set("ConnectionType", "ТипПодключения", 0);
      Set("ComNumber", "НомерCOMпорта", 7);
    }
    Set("Password", "Пароль", 30);
  }

  // By the English name, or by the Russian one when 1C attached the object.
  const std::string& Name(const std::string& english, const std::string& russian) const {
    return GetParam().attached ? russian : english;
  }
  void Set(const std::string& english, const std::string& russian, const Json& value) {
    host_.Set("d", Name(english, russian), value);
  }
  Json Get(const std::string& english, const std::string& russian) {
    return host_.Get("d", Name(english, russian));
  }
  Json Call(const std::string& english, const std::string& russian) {
    return host_.Call("d", Name(english, russian));
  }
  int Runs(uint16_t code) {
    return stand_.With(
        [&](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(code); });
  }

  stand::RegisterStand stand_;
  TillHost host_;
};

TEST_P(FiskoraOnStand, ConnectsReadsTheStatusAndSetsTheClock) {
  ASSERT_EQ(Call("Connect", "УстановитьСвязь"), 0) << Get("ResultCodeDescription", "ОписаниеРезультата");
  EXPECT_EQ(Get("ResultCodeDescription", "ОписаниеРезультата"), "Ошибок нет");
  EXPECT_EQ(Get("SerialNumber", "ЗаводскойНомер"), "12345678");

  ASSERT_EQ(Call("GetECRStatus", "ПолучитьСостояниеККМ"), 0);
  EXPECT_EQ(Get("ECRMode", "РежимККМ"), 4);
  EXPECT_EQ(Get("Connected", "УстройствоПодключено"), GetParam().attached ? Json(1) : Json(true));

  Set("Time", "Время", Json{{"date", "2025-06-07T11:12:13"}});
  ASSERT_EQ(Call("SetTime", "УстановитьВремя"), 0) << Get("ResultCodeDescription", "ОписаниеРезультата");
  const DateTime now =
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.Now(); });
  EXPECT_EQ(now.Fields().hour, 11);
  EXPECT_EQ(now.Fields().minute, 12);
  EXPECT_EQ(Runs(0x21), 1);
  EXPECT_EQ(
      stand_.With([](stand::FiscalRegister&, stand::RegisterWire& wire) { return wire.PlainTransfer(); }),
      GetParam().plain);
  EXPECT_EQ(Call("Disconnect", "РазорватьСвязь"), 0);
}

// An operation that this version does not have says so, sends nothing and succeeds in nothing.
TEST_P(FiskoraOnStand, AnOperationStillToComeAnswersMinusTwelve) {
  ASSERT_EQ(Call("Connect", "УстановитьСвязь"), 0);
  const int before =
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.TotalRuns(); });
  for (const auto& [name, russian_name] : {std::pair{"ShowPayParams", "ДиалогПараметровОплаты"},
                                           {"FNStorno", "ФНСторно"},
                                           {"FNBeginFiscalization", "ФННачатьФискализацию"},
                                           {"FNFiscalization", "ФНФискализация"}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Call(name, russian_name), -12);
    EXPECT_EQ(Get("ResultCode", "Результат"), -12);
    EXPECT_EQ(Get("ResultCodeDescription", "ОписаниеРезультата"),
              "Не поддерживается в данной версии драйвера");
  }
  EXPECT_EQ(
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.TotalRuns(); }),
      before);
}

// The non-fiscal document's closing goes to the engine under the name the interface spells its own way.
TEST_P(FiskoraOnStand, TheNonFiscalDocumentIsOpenedAndClosedOnTheDevice) {
  ASSERT_EQ(Call("Connect", "УстановитьСвязь"), 0);
  Call("OpenNonfiscalDocument", "ОткрытьНефискальныйДокумент");
  Call("CloseNonFiscalDocument", "ЗакрытьНефискальныйДокумент");
  EXPECT_EQ(Runs(0xE2), 1);
  EXPECT_EQ(Runs(0xE3), 1);
  EXPECT_NE(Get("ResultCode", "Результат"), -12);
}

INSTANTIATE_TEST_SUITE_P(Roads, FiskoraOnStand,
                         ::testing::Values(Road{false, stand::LinkProtocol::kV1, false},
                                           Road{false, stand::LinkProtocol::kV2, true},
                                           Road{true, stand::LinkProtocol::kV1, true},
                                           Road{true, stand::LinkProtocol::kV2, false},
                                           Road{false, stand::LinkProtocol::kV1, true},
                                           Road{true, stand::LinkProtocol::kV2, true},
                                           Road{true, stand::LinkProtocol::kV1, false, true},
                                           Road{true, stand::LinkProtocol::kV1, true, true}),
                         RoadName);

// The check of the link asks what its two switches name: the short status for the fiscal memory,
// then, unless that failed, the control tape's status, whose answer only tells that the tape is
// there and leaves its last control code unread; the device's refusal is the answer.
TEST(FiskoraLink, TheLinkCheckAsksTheControlTapeWhenToldTo) {
  const struct {
    bool fiscal_memory;
    std::optional<uint16_t> refused;  // the command that the register refuses, every time
    int result;
    bool asks_short_status, asks_tape;
  } cases[] = {
      {false, {}, 0, false, true},
      {true, {}, 0, true, true},
      {false, 0xAD, stand::kWrongMode, false, true},
      {true, 0x10, stand::kWrongMode, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fiscal_memory << " " << c.refused.value_or(0));
    stand::RegisterStand stand;
    TillHost host;
    host.New("Addin.Fiskora", "d");
    host.Set("d", "ConnectionType", 6);
    host.Set("d", "IPAddress", "127.0.0.1");
    host.Set("d", "TCPPort", stand.ServeTcp());
    host.Set("d", "Timeout", 2000);
    host.Set("d", "Password", 30);
    host.Set("d", "CheckFMConnection", c.fiscal_memory);
    host.Set("d", "CheckEJConnection", true);
    if (c.refused) {
      stand.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
        device.FailEvery(*c.refused, stand::kWrongMode);
      });
    }
    EXPECT_EQ(host.Call("d", "CheckConnection"), c.result) << host.Get("d", "ResultCodeDescription");
    EXPECT_EQ(stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
      return device.RunCount(0x10);
    }) > 0,
              c.asks_short_status);
    EXPECT_EQ(stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
      return device.RunCount(0xAD);
    }) > 0,
              c.asks_tape);
    EXPECT_EQ(host.Get("d", "EKLZNumber"), "");
    if (c.result != 0) continue;
    // Asked for itself, the same status gives the tape's number.
    EXPECT_EQ(host.Call("d", "GetEKLZCode1Report"), 0);
    EXPECT_EQ(host.Get("d", "EKLZNumber"), std::to_string(stand::FiscalRegister::kControlTapeNumber));
  }
}

// What the system says of a link goes to the cashier in the driver's words, the system's reason
// after: over TCP as any other failure (-8), through the remote driver server in the frame of a
// connection error (-16).
TEST(FiskoraLink, ARefusedConnectionIsToldInRussian) {
  const uint16_t port = PortForALaterListener();  // nobody listens there
  const std::string refused = "Нет связи с 127.0.0.1:" + std::to_string(port) + ": В соединении отказано";
  const struct {
    int connection_type;
    int result;
    std::string text;
  } cases[] = {
      {6, -8, refused},
      {1, -16, "Ошибка подключения " + refused + " (800706BA)"},
  };
  for (const auto& c : cases) {
    TillHost host;
    host.New("Addin.Fiskora", "d");
    host.Set("d", "ConnectionType", c.connection_type);
    host.Set("d", "UseIPAddress", true);
    host.Set("d", "IPAddress", "127.0.0.1");
    host.Set("d", "TCPPort", port);
    host.Set("d", "Timeout", 500);
    EXPECT_EQ(host.Call("d", "Connect"), c.result) << c.connection_type;
    EXPECT_EQ(host.Get("d", "ResultCodeDescription"), c.text);
  }
}

// Connection type 7: the register behind the PPP service, the system's unit "dialvex.service", whose
// program relays to the register from the local port that "dialvexcf.ini" beside the program names
// for the driver's COM port. What is missing is told, and nothing is connected, until all is there.
TEST(FiskoraLink, ThePPPLinkGoesThroughTheRelayOfTheServicesUnit) {
  const QString socat = QStandardPaths::findExecutable(u"socat"_s);
  ASSERT_FALSE(socat.isEmpty()) << "socat is in packages.txt";
  stand::RegisterStand stand;
  const uint16_t register_port = stand.ServeTcp();
  const uint16_t relay_port = PortForALaterListener();  // free again for the relay
  MakeFolders(TestPath(u"dialvex"_s));
  ASSERT_TRUE(QFile::link(socat, TestPath(u"dialvex/socat"_s)));
  ServiceManagerStand manager;
  TillHost host;
  host.New("Addin.Fiskora", "d");
  host.Set("d", "ConnectionType", 7);
  host.Set("d", "ComNumber", 5);
  host.Set("d", "Timeout", 2000);
  host.Set("d", "Password", 30);
  const auto connect = [&] {
    const int result = host.Call("d", "Connect").get<int>();
    return std::pair(result, host.Get("d", "ResultCodeDescription").get<std::string>());
  };

  EXPECT_EQ(connect(), std::pair(-8, std::string("Служба dialvex не установлена")));
  manager.Add({.name = u"dialvex.service"_s,
               .exec_start = {TestPath(u"dialvex/socat"_s),
                              Format(u"TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork", relay_port),
                              Format(u"TCP:127.0.0.1:%d", register_port)},
               .start_time = 200ms});
  EXPECT_EQ(connect(), std::pair(-8, std::string("Служба dialvex не запущена")));
  ASSERT_TRUE(ServiceStart(u"dialvex"_s));
  EXPECT_EQ(connect(), std::pair(-8, std::string("Порт COM5отсутствует в конфигурации dialvex")));
  EXPECT_EQ(stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
    return device.RunCounts().size();
  }),
            0U);

  ReplaceFile(
      TestPath(u"dialvex/dialvexcf.ini"_s),
      Format(u"[COM5]\nTCPPort=%d\nTCPPortKKT=7778\nSocksPort=1080\nIP=192.168.1.1\nIPKKT=192.168.1.2\n"
             u"DNS=8.8.8.8\n",
             relay_port)
          .toUtf8());
  // The relay may take a moment to listen.
  ASSERT_TRUE(Eventually([&] { return connect().first == 0; })) << connect().second;
  EXPECT_EQ(host.Call("d", "GetECRStatus"), 0) << host.Get("d", "ResultCodeDescription");
  EXPECT_GT(
      stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(0x11); }),
      0);
  host.Call("d", "Disconnect");
}

}  // namespace
}  // namespace tillon
