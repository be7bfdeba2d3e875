// Fiskora1C and Fiskora1C11 as 1C drives them, by their Russian names through tillhost, against the
// register stand on TCP; 1.0 takes its settings in a values array of the 1C stand.
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>

#include "driver/equipment1c/tests/driver_on_stand.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {
namespace {

using Json = DriverOnStand::Json;
using ::testing::HasSubstr;

class Fiskora1C1xOnStand : public DriverOnStand {
 protected:
  // 1C's values array of interface 1.0: port, speed, passwords, time-out, serial, four rates, the
  // shift flag, the log flag, two payment names, the logo, then the link.
  void MakeValuesArray(const std::string& user_password = "1") {
    const Json made =
        host_.Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {"Массив"}}, {"as", "values"}});
    ASSERT_EQ(made.value("ok", false), true) << made.dump();
    const std::vector<Json> entries = {
        1,     115200, user_password, "30",       2000,  "", 20, 10, 0,           0,
        false, false,  "КАРТОЙ",      "КРЕДИТОМ", false, 0,  6,  "", "127.0.0.1", stand_.ServeTcp(),
        0,     false};
    for (const Json& entry : entries) {
      const Json added = host_.Send({{"on", "values"}, {"call", "Добавить"}, {"args", {entry}}});
      ASSERT_EQ(added.value("ok", false), true) << added.dump();
    }
  }

  // Interface 1.1 on `host`, set up for the stand and connected, `before_connect` run just before
  // the connection; returns the device.
  std::string Open11(
      TillHost& host, const std::function<void()>& before_connect = [] {}) {
    Attach(host, "AddIn.Fiskora1C11");
    before_connect();
    const Json opened = host.Send({{"call", "Подключить"}, {"on", "kkt"}, {"args", {""}}});
    EXPECT_EQ(opened.value("value", Json()), true) << opened.dump();
    return opened.value("args", Json::array()).at(0).get<std::string>();
  }
  // Opens a non-fiscal document on `host`, prints a line and closes it: what 1C was told of the
  // open and of the close.
  std::pair<Json, Json> NonFiscalDocument(TillHost& host, const std::string& device) {
    const auto answer = [&](const std::string& member, const std::vector<Json>& args) {
      return host.Send({{"call", member}, {"on", "kkt"}, {"args", args}}).value("value", Json());
    };
    const Json opened = answer("ОткрытьЧек", {device, false, false, false, 0, 0});
    if (opened != true) return {opened, Json()};
    EXPECT_EQ(answer("НапечататьНефискСтроку", {device, "Текст"}), true);
    return {opened, answer("ЗакрытьЧек", {device, 0.0, 0.0, 0.0, 0.0})};
  }
  static QString CountersFile() { return JoinPath(StateFolder(), u"registry/user.txt"); }
};

TEST_F(Fiskora1C1xOnStand, Interface10OpensByItsValuesArrayAndSellsAtTwoRates) {
  host_.Attach("AddIn.Fiskora1C", "kkt");
  // Before anything, no error and an empty text.
  const auto [code, text] = Call("ПолучитьОшибку", {""});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text[0], "00h, ");
  MakeValuesArray();
  const auto [opened, out] = Call("Подключить", {Json{{"object", "values"}}, ""});
  ASSERT_EQ(opened, true) << LastError();
  const std::string device = out[1].get<std::string>();
  EXPECT_EQ(device, "2");  // the device made with the adapter holds 1
  // The register's serial number went back into the array.
  const Json serial = host_.Send({{"on", "values"}, {"call", "Получить"}, {"args", {5}}});
  EXPECT_FALSE(serial.value("value", Json()).get<std::string>().empty()) << serial.dump();
  // The payment names are written where the register keeps them.
  ASSERT_EQ(Call("ОткрытьСмену", {device}).first, true) << LastError();

  const auto [check, numbers] = Call("ОткрытьЧек", {device, true, false, true, 0, 0});
  ASSERT_EQ(check, true) << LastError();
  // 1.5 x 10.00 for 14.99: the line and a discount of 0.01 at the same rate.
  EXPECT_EQ(Call("НапечататьФискСтроку", {device, "Хлеб", 1.5, 10.0, 14.99, 0, 20.0}).first, true)
      << LastError();
  EXPECT_EQ(Call("НапечататьФискСтроку", {device, "Кофе", 1, 240.0, 240.0, 0, 10.0}).first, true)
      << LastError();
  EXPECT_EQ(Call("НапечататьНефискСтроку", {device, "Спасибо за покупку"}).first, true) << LastError();
  // A rate the settings do not know registers nothing.
  EXPECT_EQ(Call("НапечататьФискСтроку", {device, "Чай", 1, 10.0, 10.0, 0, 18.0}).first, false);
  EXPECT_THAT(LastError(), HasSubstr("Неверная налоговая ставка (18"));
  EXPECT_EQ(Call("ЗакрытьЧек", {device, 300.0, 0.0, 0.0}).first, true) << LastError();
  On([&](stand::FiscalRegister& register_) {
    EXPECT_EQ(register_.Documents().back().lines.size(), 2u);
    EXPECT_EQ(register_.Cash(), 25499);
  });
  EXPECT_EQ(Call("НапечататьЧекВнесенияВыемки", {device, -100.0}).first, true) << LastError();
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.Cash(); }), 15499);
  EXPECT_EQ(Call("НапечататьОтчетСГашением", {device}).first, true) << LastError();
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.Mode(); }), 4);
  EXPECT_EQ(Call("Отключить", {device}).first, true) << LastError();
  EXPECT_EQ(Call("НапечататьОтчетБезГашения", {device}).first, false);
  EXPECT_THAT(LastError(), HasSubstr("Устройство с таким ИДУстройства не подключено"));
}

TEST_F(Fiskora1C1xOnStand, Interface10TestsTheRegisterWithoutOpeningIt) {
  host_.Attach("AddIn.Fiskora1C", "kkt");
  MakeValuesArray();
  const auto [tested, out] = Call("ТестУстройства", {Json{{"object", "values"}}, ""});
  ASSERT_EQ(tested, true) << LastError();
  const Json serial = host_.Send({{"on", "values"}, {"call", "Получить"}, {"args", {5}}});
  const std::string number = serial.value("value", Json()).get<std::string>();
  EXPECT_FALSE(number.empty());
  EXPECT_THAT(out[1].get<std::string>(), HasSubstr(" № " + number));
  // The test left no device behind: the first open still hands out 2.
  const auto [opened, id] = Call("Подключить", {Json{{"object", "values"}}, ""});
  ASSERT_EQ(opened, true) << LastError();
  EXPECT_EQ(id[1], "2");
}

TEST_F(Fiskora1C1xOnStand, Interface10RefusesAnUnreadableValuesArray) {
  host_.Attach("AddIn.Fiskora1C", "kkt");
  MakeValuesArray("abc");
  const auto [opened, out] = Call("Подключить", {Json{{"object", "values"}}, ""});
  EXPECT_EQ(opened, false);
  EXPECT_THAT(LastError(), HasSubstr("Некорректное значение в свойстве \"UserPassword\""));
  const Json made = host_.Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {"Массив"}}, {"as", "short"}});
  ASSERT_EQ(made.value("ok", false), true);
  EXPECT_EQ(Call("Подключить", {Json{{"object", "short"}}, ""}).first, false);
  EXPECT_THAT(LastError(), HasSubstr("Не удается прочитать параметр из массива значений, \"Port\""));
}

TEST_F(Fiskora1C1xOnStand, Interface11TakesItsParametersAndSells) {
  host_.Attach("AddIn.Fiskora1C11", "kkt");
  const auto [listed, settings] = Call("ПолучитьПараметры", {""});
  EXPECT_EQ(listed, true);
  EXPECT_THAT(settings[0].get<std::string>(), HasSubstr(R"(Name="UserPassword")"));
  EXPECT_THAT(
      settings[0].get<std::string>(),
      HasSubstr(
          R"(Name="IPAddress" Caption="IP адрес" Description="IP адрес" TypeValue="String" ReadOnly="False" />)"));
  for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{{"ConnectionType", 6},
                                                                             {"IPAddress", "127.0.0.1"},
                                                                             {"TCPPort", stand_.ServeTcp()},
                                                                             {"Timeout", 2000},
                                                                             {"AdminPassword", 30},
                                                                             {"Tax1", 20},
                                                                             {"Tax2", 10},
                                                                             {"PayName1", "КАРТОЙ"}}) {
    ASSERT_EQ(host_.Call("kkt", "УстановитьПараметр", {name, value}), true) << name;
  }
  const auto [opened, out] = Call("Подключить", {""});
  ASSERT_EQ(opened, true) << LastError();
  const std::string device = out[0].get<std::string>();
  EXPECT_EQ(device, "2");
  ASSERT_EQ(Call("ОткрытьСмену", {device}).first, true) << LastError();
  ASSERT_EQ(Call("ОткрытьЧек", {device, true, false, true, 0, 0}).first, true) << LastError();
  EXPECT_EQ(Call("НапечататьФискСтроку", {device, "Хлеб", 2, 50.0, 100.0, 0, 20.0}).first, true)
      << LastError();
  EXPECT_EQ(Call("НапечататьФискСтроку2", {device, "Книга", 1, 60.0, 60.0, 0, 0, 0, 0, 0}).first, true)
      << LastError();
  // A text line that reads like a discount command takes the discount off the receipt.
  EXPECT_EQ(Call("НапечататьНефискСтроку", {device, "&discount;10.5;1;0;0;0;Скидка"}).first, true)
      << LastError();
  EXPECT_EQ(Call("ЗакрытьЧек", {device, 49.5, 100.0, 0.0, 0.0}).first, true) << LastError();
  On([&](stand::FiscalRegister& register_) { EXPECT_EQ(register_.Cash(), 4950); });
  // A non-fiscal document counts on in the store by the register's serial number.
  ASSERT_EQ(Call("ОткрытьЧек", {device, false, false, false, 0, 0}).first, true) << LastError();
  EXPECT_EQ(Call("НапечататьНефискСтроку", {device, "Текст"}).first, true) << LastError();
  EXPECT_EQ(Call("ЗакрытьЧек", {device, 0.0, 0.0, 0.0, 0.0}).first, true) << LastError();
  const auto counters = ReadRegistry(RegistryRoot::kCurrentUser, u"\\SOFTWARE\\KorvelT\\Fiskora\\Params1C");
  ASSERT_TRUE(counters);
  ASSERT_EQ(counters->ValueNames().size(), 1);
  EXPECT_EQ(counters->Integer(counters->ValueNames().front()), 2);
  // A barcode type the register has no command for prints a line that says so, and fails nothing.
  EXPECT_EQ(Call("НапечататьШтрихКод", {device, "ean13", "4600000000000"}).first, true) << LastError();
  EXPECT_TRUE(On([](stand::FiscalRegister& register_) {
    return std::find(register_.Tape().begin(), register_.Tape().end(), u"Ошибка печати штрихкода"_s) !=
           register_.Tape().end();
  }));
  const auto [length, width] = Call("ПолучитьШиринуСтроки", {device, 0});
  EXPECT_EQ(length, true) << LastError();
  EXPECT_GT(width[1].get<int>(), 0);
  EXPECT_EQ(Call("НапечататьОтчетСГашением", {device}).first, true) << LastError();
}

// The numbering of non-fiscal documents goes on in the next process, which reads the store.
TEST_F(Fiskora1C1xOnStand, NonFiscalNumberingGoesOnInANewProcess) {
  const std::string device = Open11(host_);
  EXPECT_EQ(NonFiscalDocument(host_, device), std::pair(Json(true), Json(true)));
  EXPECT_EQ(NonFiscalDocument(host_, device), std::pair(Json(true), Json(true)));
  TillHost next;
  const std::string again = Open11(next);
  EXPECT_EQ(NonFiscalDocument(next, again), std::pair(Json(true), Json(true)));
  EXPECT_EQ(PrintedNumbers(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(StoredNumber(), 4);
}

// A store that is there but cannot be read leaves the next number unknown: a non-fiscal document
// is refused rather than given a number that may have been printed, and a fiscal receipt goes on.
// Once the store can be read again, the numbering goes on from it.
TEST_F(Fiskora1C1xOnStand, AnUnreadableCounterRefusesANonFiscalDocument) {
  const std::string device = Open11(host_);
  EXPECT_EQ(NonFiscalDocument(host_, device), std::pair(Json(true), Json(true)));
  const QByteArray stored = ReadFile(CountersFile());
  TillHost next;
  // The driver below reads its own settings when it is made.
  const std::string again = Open11(next, [&] {
    RemoveFile(CountersFile());
    ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, CountersFile()));
  });
  const auto call = [&](const std::string& member, const std::vector<Json>& args) {
    return next.Send({{"call", member}, {"on", "kkt"}, {"args", args}});
  };
  ASSERT_EQ(call("ОткрытьЧек", {again, true, false, true, 0, 0}).value("value", Json()), true);
  EXPECT_EQ(call("ОтменитьЧек", {again}).value("value", Json()), true);
  EXPECT_EQ(NonFiscalDocument(next, again).first, false);
  const Json error = call("ПолучитьОшибку", {""});
  EXPECT_EQ(error.value("value", Json()), -8) << error.dump();
  EXPECT_THAT(error["args"][0].get<std::string>(),
              ::testing::StartsWith("FFFFFFF8h, Ошибка чтения параметров: "));
  EXPECT_EQ(PrintedNumbers(), std::vector<int>{1});

  RemoveFile(CountersFile());
  ReplaceFile(CountersFile(), stored);
  EXPECT_EQ(NonFiscalDocument(next, again), std::pair(Json(true), Json(true)));
  EXPECT_EQ(PrintedNumbers(), (std::vector<int>{1, 2}));
  EXPECT_EQ(StoredNumber(), 3);
}

// A number that cannot be stored after its document is kept in memory, and the document is no
// failure; the next non-fiscal document stores it first and is refused while that cannot be done,
// so that no process after this one prints a number again.
TEST_F(Fiskora1C1xOnStand, ACounterThatCannotBeStoredIsStoredBeforeTheNextDocument) {
  const std::string device = Open11(host_);
  EXPECT_EQ(NonFiscalDocument(host_, device), std::pair(Json(true), Json(true)));
  const QString lock = JoinPath(StateFolder(), u"registry/user.lock");
  RemoveFile(lock);
  MakeFolders(lock);  // the store's lock cannot be taken: nothing can be written
  EXPECT_EQ(NonFiscalDocument(host_, device), std::pair(Json(true), Json(true))) << LastError();
  EXPECT_EQ(StoredNumber(), 2) << "the store is still read";
  EXPECT_EQ(NonFiscalDocument(host_, device).first, false);
  EXPECT_THAT(LastError(), ::testing::StartsWith("-8 FFFFFFF8h, Ошибка записи параметров: "));
  EXPECT_EQ(PrintedNumbers(), (std::vector<int>{1, 2}));
  // Connected again meanwhile, the register keeps the number that is still to be stored.
  ASSERT_EQ(Call("Отключить", {device}).first, true) << LastError();
  ASSERT_EQ(Open(), device);

  ASSERT_TRUE(QDir(lock).removeRecursively());
  EXPECT_EQ(NonFiscalDocument(host_, device), std::pair(Json(true), Json(true))) << LastError();
  EXPECT_EQ(PrintedNumbers(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(StoredNumber(), 4);
}

// 1C connects a register again without setting its parameters anew: it reaches the same register,
// not one on the default port, and hands out the same ID.
TEST_F(Fiskora1C1xOnStand, Interface11ConnectsAgainAfterADisconnect) {
  stand::RegisterStand other;  // what the default settings would reach
  other.ServePty(1);
  const std::string device = Open11(host_);
  const auto sessions = [&] {
    return On([](stand::FiscalRegister& register_) { return register_.SessionNumber(); });
  };
  const int before = sessions();
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Call("Отключить", {device}).first, true) << LastError();
    ASSERT_EQ(Open(), device);
    EXPECT_EQ(Call("ОткрытьСмену", {device}).first, true) << LastError();
    EXPECT_EQ(Call("НапечататьЧекВнесенияВыемки", {device, 10.5}).first, true) << LastError();
    EXPECT_EQ(Call("НапечататьОтчетСГашением", {device}).first, true) << LastError();
  }
  EXPECT_EQ(sessions() - before, 2);
  // A parameter set after the disconnect goes with the next connection.
  ASSERT_EQ(Call("Отключить", {device}).first, true) << LastError();
  Param("AdminPassword", 12345);
  EXPECT_EQ(Call("Подключить", {""}).first, false);
  EXPECT_THAT(LastError(), HasSubstr("Неверный пароль администратора"));
  EXPECT_EQ(other.With(
                [](stand::FiscalRegister& register_, stand::RegisterWire&) { return register_.TotalRuns(); }),
            0);
}

}  // namespace
}  // namespace tillon
