// The two bridges through their exports, as the manager calls them, against the client stand that
// lies beside them; and through the payment manager in tillhost.
#include <nlohmann/json.hpp>

#include "host/testing/till_host.h"
#include "payments/interface/payment_module.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;

Json World(QStringView client) {
  return Json::parse(ReadFile(StateFolder() + u"/stands/" + client + u".json").toStdString());
}
void SetWorld(QStringView client, const Json& world) {
  MakeFolders(StateFolder() + u"/stands");
  ReplaceFile(StateFolder() + u"/stands/" + client + u".json", QByteArray::fromStdString(world.dump()));
}
QString Text(const char* ansi) { return ansi ? FromAnsi(ansi) : u"(null)"_s; }

std::vector<QString> log_lines;
void TILLON_CDECL Collect(int32_t level, const char* text) {
  log_lines.push_back(QString::number(level) + u" " + FromAnsi(text));
}

// One bridge opened from its own copy in `folder`, beside the client libraries named.
struct Bridge {
  Bridge(const QString& name, const QString& folder, const QStringList& clients) {
    MakeFolders(folder);
    for (const QString& file : QStringList{name} + clients)
      ReplaceFile(folder + u"/" + file + u".so", ReadFile(BuildPath(u"lib/" + file + u".so")));
    library.emplace(folder + u"/" + name + u".so");
    library->Require<TSetLogFn>("SetLog")(&Collect);
  }
  int32_t Init(TErrorStruct& error) const { return library->Require<TInitFn>("Init")("ignored", &error); }
  int32_t Call(const char* name, void* record) const { return library->Require<TPayFn>(name)(record); }
  int32_t Done() const { return library->Require<TDoneFn>("Done")(); }

  std::optional<SharedLibrary> library;
};

class BridgeTest : public testing::Test {
 protected:
  BridgeTest() {
    log_lines.clear();
    const Json cards = {
        {"cards", {{"4000", {{"balance", 50000}, {"name", "Jürgen Ёлкин"}, {"discount", 3}}}}}};
    SetWorld(u"BonusorManaged", cards);
    SetWorld(u"RoreZadezTrovinClient", cards);
  }
};

TEST_F(BridgeTest, PocketorPaysAndReturnsWithOnlyItsFourFieldsAndClosesTheDay) {
  const Bridge pocketor(u"Pocketor"_s, TestPath(u"pocketor"_s), {u"RoreZadezTrovinClient"_s});
  TInfo info{};
  ASSERT_EQ(pocketor.library->Require<TGetInfoFn>("GetInfo")(&info), 1);
  EXPECT_EQ(info.Version, 9);
  EXPECT_EQ(static_cast<const TAddInfo9*>(info.AddInfo)->ReadCardOnCash, 2);
  TErrorStruct error{};
  ASSERT_EQ(pocketor.Init(error), 1) << Text(error.ErrorMsg);

  // A version-9 record followed by what must stay untouched.
  struct {
    TPayStructure7 pay;
    int32_t guard[2];
  } record{};
  record.guard[0] = record.guard[1] = 0x5A5A5A5A;
  record.pay.Amount = 1500;
  record.pay.CardNumber = "4000";
  record.pay.RRN = "OLD";
  record.pay.CheckNumber = 9;
  ASSERT_EQ(pocketor.Call("Pay", &record.pay), 1) << Text(record.pay.ErrorMsg);
  const QString rrn = Text(record.pay.RRN);
  EXPECT_EQ(rrn, u"RRN100001");
  EXPECT_EQ(Text(record.pay.AuthCode), u"A1");
  EXPECT_EQ(record.pay.DisplayMessage, nullptr) << "an empty text is null";
  EXPECT_EQ(record.pay.CheckNumber, 0) << "not handed over, so the client's default";
  EXPECT_EQ(Text(record.pay.StringFoPrint), u"Оплата 15.00\nКлиент: J?rgen Ёлкин");
  EXPECT_EQ(record.guard[0], 0x5A5A5A5A);
  EXPECT_EQ(record.guard[1], 0x5A5A5A5A);

  const QByteArray held = ToAnsi(rrn);
  record.pay = {};
  record.pay.Amount = -1500;
  record.pay.CardNumber = "4000";
  record.pay.RRN = held.constData();
  ASSERT_EQ(pocketor.Call("Pay", &record.pay), 1) << Text(record.pay.ErrorMsg);

  record.pay = {};
  record.pay.Amount = 777;
  record.pay.CardNumber = "junk";
  ASSERT_EQ(pocketor.Call("CloseDay", &record.pay), 1);
  EXPECT_EQ(Text(record.pay.StringFoPrint), u"Итог дня: 0.00");
  EXPECT_EQ(record.pay.Amount, 0);

  const Json calls = World(u"RoreZadezTrovinClient")["calls"];
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1]["argument"], Json({{"Amount", 1500}, {"CardNumber", "4000"}, {"ComissionAmount", 0}}));
  EXPECT_EQ(calls[2]["argument"]["RRN"], "RRN100001");
  EXPECT_EQ(calls[3], Json({{"member", "CloseDay"}, {"argument", Json::object()}}));
  EXPECT_EQ(pocketor.Done(), 1);
  EXPECT_EQ(pocketor.Done(), 1) << "without a client";
}

TEST_F(BridgeTest, BonusorHandsOverTheWholeRecordWithItsGoodsAndTheBirthday) {
  const Bridge bonusor(u"Bonusor"_s, TestPath(u"bonusor"_s), {u"BonusorManaged"_s});
  TInfo info{};
  ASSERT_EQ(bonusor.library->Require<TGetInfoFn>("GetInfo")(&info), 1);
  EXPECT_EQ(info.Version, 11);
  TErrorStruct error{};
  ASSERT_EQ(bonusor.Init(error), 1);

  TDiscountCardStructure8 card{};
  card.CardNumber = "4000";
  card.ClientBirthday = {
      .wYear = 1985, .wMonth = 6, .wDayOfWeek = 6, .wDay = 15, .wHour = 10, .wMinute = 20, .wSecond = 30};
  const TSystemTime birthday = card.ClientBirthday;
  ASSERT_EQ(bonusor.Call("GetDiscountCardInfo", &card), 1);
  EXPECT_EQ(card.Balance, 50000);
  EXPECT_EQ(card.Discount, 3);
  EXPECT_EQ(Text(card.ClientName), u"J?rgen Ёлкин");
  EXPECT_EQ(std::memcmp(&card.ClientBirthday, &birthday, sizeof birthday), 0);
  card = {};
  card.CardNumber = "4000";
  card.ClientBirthday = {.wYear = 1, .wMonth = 1, .wDay = 1};
  ASSERT_EQ(bonusor.Call("GetDiscountCardInfo", &card), 1);
  EXPECT_EQ(card.ClientBirthday.wYear, 1601);
  EXPECT_EQ(World(u"BonusorManaged")["calls"][2]["argument"]["ClientBirhday"], 0);

  const QByteArray milk_name = ToAnsi(u"Молоко"), bread_name = ToAnsi(u"Хлеб"), cashier = ToAnsi(u"Иванова");
  TGoodsArray milk{.Articul = "1", .Name = milk_name.constData(), .MaxBonus = 3000};
  TGoodsArray bread{.Articul = "2", .Name = bread_name.constData(), .MaxBonus = 1000};
  const TGoodsArray* goods[] = {&milk, &bread};
  // A fresh record for each call, as the manager makes: the answer's texts last until the next call.
  const auto record = [&](int32_t amount) {
    TPayStructure11 pay{};
    pay.Amount = amount;
    pay.CardNumber = "4000";
    pay.GoodsCount = 2;
    pay.Goods = goods;
    pay.CashierCode = 5;
    pay.CashierName = cashier.constData();
    return pay;
  };
  TPayStructure11 pay = record(0);
  ASSERT_EQ(bonusor.Call("GetMaxPayAmountOnCheck", &pay), 1);
  EXPECT_EQ(pay.Amount, 4000);
  EXPECT_EQ(pay.CashierCode, 5);
  EXPECT_EQ(Text(pay.CashierName), u"Иванова");
  pay = record(4000);
  ASSERT_EQ(bonusor.Call("Pay", &pay), 1) << Text(pay.ErrorMsg);
  const Json sent = World(u"BonusorManaged")["calls"].back()["argument"];
  EXPECT_EQ(sent["Goods"],
            Json::parse(R"([{"Name": "Молоко", "MaxBonus": 3000}, {"Name": "Хлеб", "MaxBonus": 1000}])"));
  EXPECT_EQ(sent["CashierName"], "Иванова");
  EXPECT_EQ(World(u"BonusorManaged")["cards"]["4000"]["balance"], 46000);

  pay = record(99900);
  EXPECT_EQ(bonusor.Call("Pay", &pay), 0);
  EXPECT_EQ(pay.Error, 4);
  EXPECT_EQ(Text(pay.ErrorMsg), u"Недостаточно средств");
}

TEST_F(BridgeTest, FailuresOfTheClientEndAsZeroAndALogLine) {
  const Bridge pocketor(u"Pocketor"_s, TestPath(u"alone"_s), {});
  TPayStructure7 pay{};
  EXPECT_EQ(pocketor.Call("Pay", &pay), 0) << "before Init";
  ASSERT_FALSE(log_lines.empty());
  EXPECT_THAT(log_lines.back().toStdString(),
              testing::StartsWith("5 Pay() Exception:\nSystem.NullReferenceException"));
  EXPECT_THAT(log_lines.front().toStdString(), testing::StartsWith("5 Log inited. ExecutingAssemblyPath="));

  TErrorStruct error{};
  EXPECT_EQ(pocketor.Init(error), 0);
  EXPECT_EQ(error.Error, -3);
  EXPECT_THAT(
      Text(error.ErrorMsg).toStdString(),
      testing::StartsWith("Managed exception!\nSystem.IO.FileNotFoundException: Could not load file or "
                          "assembly '"));
  EXPECT_THAT(log_lines.back().toStdString(), testing::StartsWith("5 Init() Exception:\n"));

  SetWorld(u"BonusorManaged", {{"init_error", {{"code", 7}, {"message", "Нет связи с сервером"}}}});
  const Bridge bonusor(u"Bonusor"_s, TestPath(u"bonusor"_s), {u"BonusorManaged"_s});
  EXPECT_EQ(bonusor.Init(error), 0);
  EXPECT_EQ(error.Error, 7);
  EXPECT_EQ(Text(error.ErrorMsg), u"Нет связи с сервером");
  EXPECT_EQ(bonusor.library->Require<TShowPropertiesFn>("ShowProperties")(), 0);
}

TEST(BridgesThroughTillhost, BothPayThroughTheirClients) {
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  for (const char16_t* file : {u"Bonusor", u"Pocketor", u"BonusorManaged", u"RoreZadezTrovinClient"})
    ReplaceFile(till + u"/" + file + u".so", ReadFile(BuildPath(u"lib/"_s + file + u".so")));
  ReplaceFile(
      till + u"/Tendora.ini"_s,
      ToAnsi(
          u"[1]\r\nname=Бонусы\r\nDll=%1/Bonusor.so\r\n[2]\r\nname=Кошелёк\r\nDll=%1/Pocketor.so\r\n"_s.arg(
              till)));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n[2]\r\nactive=1\r\n");
  const Json cards = {{"cards", {{"4000", {{"balance", 50000}}}}}};
  SetWorld(u"BonusorManaged", cards);
  SetWorld(u"RoreZadezTrovinClient", cards);

  TillHost host;
  host.New("Tendora.Trovin", "pos");
  ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1) << host.Get("pos", "LastErrorMsg");
  for (const int pay_type : {1, 2}) {
    host.Set("pos", "PayType", pay_type);
    host.Set("pos", "CardNumber", "4000");
    host.Set("pos", "Amount", 1000 * pay_type);
    ASSERT_EQ(host.Call("pos", "Pay"), 1) << pay_type << host.Get("pos", "LastErrorMsg");
    EXPECT_EQ(host.Get("pos", "RRN"), "RRN100001");
  }
  host.Set("pos", "PayType", 2);
  EXPECT_EQ(host.Call("pos", "CloseDay"), 1);
  EXPECT_EQ(host.Get("pos", "StringForPrint"), "Итог дня: 20.00");
  EXPECT_EQ(host.Call("pos", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_EQ(World(u"BonusorManaged")["cards"]["4000"]["balance"], 49000);
  EXPECT_EQ(World(u"RoreZadezTrovinClient")["closed"], 1);
}

TEST(BridgesThroughTillhost, AMissingClientFailsInitWithItsCode) {
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  ReplaceFile(till + u"/Pocketor.so", ReadFile(BuildPath(u"lib/Pocketor.so"_s)));
  ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Кошелёк\r\nDll=%1/Pocketor.so\r\n"_s.arg(till)));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  TillHost host;
  host.New("Tendora.Trovin", "pos");
  host.Call("pos", "Init", {till.toStdString()});
  EXPECT_EQ(host.Get("pos", "LastError"), -3);
  EXPECT_THAT(host.Get("pos", "LastErrorMsg").get<std::string>(),
              testing::StartsWith("Managed exception!\n"));
  host.Call("pos", "Done");
  EXPECT_EQ(host.Finish(), 0);
}

}  // namespace
}  // namespace tillon
