// The payment manager as the check procedures reach it, through the configuration's
// "МенеджерОплат", on the roads of the real tillhost with the real manager and its modules: a gift
// card sold, its nominal read from the bank's gift-card gateway and the card activated there at the
// close; and a return by the sold check's number whose bonus part the bonus processing decides,
// the other pay types taking up the rest.
#include "cashier/frame/tests/sale_road.h"
#include "payments/modules/giftora/settings.h"
#include "platform/io/http.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/test_certificates.h"

namespace tillon {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr char kGiftCard[] = "6006491200000000017";  // of the gateway's cards, of fixed nominal

// The bank's gift-card gateway, and what the host that the road starts needs to reach it.
struct GiftGateway {
  GiftGateway() {
    qputenv("TILLON_CA_FILE", certificates.ca_file.toLocal8Bit());
    qputenv("TILLON_GIFTORA_PASSWORD_KEY", "GIFT_CARD_GATEWAY_KEY");
  }
  ~GiftGateway() {
    qunsetenv("TILLON_CA_FILE");
    qunsetenv("TILLON_GIFTORA_PASSWORD_KEY");
  }
  Json Steer(const QString& command, const Json& value = Json::object()) {
    const HttpResponse response = SendHttp({.method = "POST",
                                            .url = gateway.Url(u"/stand/" + command),
                                            .headers = {{"Content-Type", "application/json"}},
                                            .body = QByteArray::fromStdString(value.dump()),
                                            .ca_file = certificates.ca_file});
    if (response.status != 200) throw Error(u"The gateway stand refused " + command);
    return Json::parse(response.body.toStdString());
  }

  TestCertificates certificates;
  PythonPeer gateway{u"stands/giftgateway/gift_gateway.py"_s, certificates.ServerArguments()};
};

// The shop whose catalogue sells the gateway's cards of 1000.00 as the goods 00009, through the
// manager's pay type 1, with the pre-activation slip printed.
QString GiftCardShop() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/closing_sale_shop.json"_s)).toStdString());
  shop["gift_cards"] = Json::array({{{"код", 1},
                                     {"наименование", "Подарочная карта банка"},
                                     {"длинакода", 19},
                                     {"префикс", "600649"},
                                     {"номербанковскойоплаты", 1},
                                     {"товары",
                                      {{"table",
                                        {{{"Номинал", {{"currency", "1000.00"}}},
                                          {"кодтовара", "00009"},
                                          {"суммакомиссии", 0},
                                          {"печатьпреактивационныйслип", true}}}}}}}});
  const QString path = TestPath(u"gift_card_shop.json"_s);
  ReplaceFile(path, QByteArray::fromStdString(shop.dump()));
  return path;
}

class GiftCardRoad : protected GiftGateway, protected ServedRegister, public SaleRoad {
 protected:
  GiftCardRoad() : SaleRoad(ShopWithADrivenRegister(port, GiftCardShop())) {
    host_.Set("kkm1", "секции", Json::array({1}));
    Steer(u"card"_s, {{"number", kGiftCard}, {"nominal", 1000}, {"returned", "6006 49** **** 0017"}});
    const QString till = TestPath(u"gift_till"_s);
    MakeFolders(till);
    ReplaceFile(till + u"/Giftora.so"_s, ReadFile(BuildPath(u"lib/Giftora.so"_s)));
    ReplaceFile(till + u"/Tendora.ini"_s,
                ToAnsi(u"[1]\r\nname=Подарочные карты\r\nDll=" + till + u"/Giftora.so\r\n"));
    ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
    giftora::PaySettings settings;
    settings.Port = gateway.Port();
    settings.Login = "kassa";
    settings.Password = "secret";
    EXPECT_EQ(giftora::WriteSettings(settings, till + u"/Properties.xml"_s), 0);
    host_.Expect("stand", "PaymentManager", {till.toStdString()});
  }
};

// The card scanned: the gateway gives its nominal, its slip is printed and the cashier adds it; the
// check's close activates it at the gateway once, for the sum the register takes.
TEST_F(GiftCardRoad, AGiftCardIsSoldAndActivatedThroughTheManager) {
  host_.Call("stand", "AnswerNext", {"Да"});  // "Добавить карту?" after the slip
  ASSERT_EQ(Till("добавитьпозициюпоштрихкоду", {kGiftCard, -1, kNull, true, true, 0})["value"], true)
      << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 1);
  host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {0}}, {"as", "card_line"}});
  EXPECT_EQ(host_.Get("card_line", "код"), "00009");
  EXPECT_EQ(host_.Get("form", "промежуточныйитог"), Json({{"currency", "1000.00"}}));
  EXPECT_THAT(Tape(), HasSubstr("6006 49** **** 0017")) << "the pre-activation slip";
  const Json before = Steer(u"state"_s)["requests"];
  ASSERT_EQ(before.size(), 2u) << before.dump();  // the nominal, then the slip's check
  for (const Json& request : before) EXPECT_EQ(request["operation"], "check");

  host_.Set("kkm1", "сумма", Money(Currency(1000)));
  ASSERT_EQ(Close(Currency(1000), Currency(), Currency(0)).value("value", Json()), true) << Messages();
  const Json requests = Steer(u"state"_s)["requests"];
  ASSERT_EQ(requests.size(), 3u) << requests.dump();
  EXPECT_EQ(requests.back()["operation"], "pay");
  EXPECT_EQ(requests.back()["idcard"], kGiftCard);
  EXPECT_THAT(Messages(), HasSubstr("АктивацияПК: 6006491200000000017 1\u00a0000"));
  const auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 1u) << Tape();
  EXPECT_EQ(receipts[0].operation, 1);
  EXPECT_EQ(receipts[0].sum, 100000);
  EXPECT_THAT(Tape(), testing::ContainsRegex("НАЛИЧНЫМИ +=1000.00"));
  EXPECT_THAT(Journal(), testing::Contains("40 0.00 1 1000.00"));
  // The configuration's access knows the members of the check procedures and nothing else.
  host_.Send(
      {{"on", "objects"}, {"call", "получитьобщийобъект"}, {"args", {"МенеджерОплат"}}, {"as", "manager"}});
  EXPECT_EQ(host_.Send({{"on", "manager"}, {"call", "ActivateGiftCard"}})["ok"], false);
  EXPECT_EQ(host_.Send({{"on", "manager"}, {"set", "lasterror"}, {"value", 0}})["ok"], false);
  EXPECT_EQ(host_.Get("manager", "lasterror"), 0);
  EXPECT_EQ(host_.Finish(), 0);
}

// The sale 57 of three loaves and a milk, 253.70, paid 100.00 by the bonus card and the rest in
// cash; a return by its number asks the bonus processing of the payment manager's pay type 5 how
// much of the bonus goes back.
QString ShopWithABonusSale() {
  Json shop = ShopWithASale();
  shop["settings"]["дисконтнобонусныйпроцессинг"] = 5;
  return ShopFile(shop, u"bonus_sale_shop.json"_s);
}

class BonusReturnRoad : protected ServedRegister, public SaleRoad {
 protected:
  BonusReturnRoad() : SaleRoad(ShopWithADrivenRegister(port, ShopWithABonusSale())) {
    host_.Set("kkm1", "секции", Json::array({1}));
    // The bonus processing's client holds the sale's bonus payment.
    const QString till = MakeBonusTill(5, R"({"cards": {"4000": {"balance": 0, "name": "Ёлкин"}},
                                             "payments": [{"rrn": "RRN100001", "amount": 10000, "card": "4000"}],
                                             "counter": 1})");
    host_.Expect("stand", "PaymentManager", {till.toStdString()});
    EXPECT_EQ(Till("fnkkm_cashincome", {Object("kkm1"), Money(Currency(1000)), false, false})["value"], true);
  }
  static QString World() { return TestPath(u"stands/BonusorManaged.json"_s); }

  // The return's pay types as the sold check paid them: cash 153.70 and the bonus 100.00, whose
  // register row names the sold bonus payment.
  void SoldPayTypes() {
    host_.Send({{"on", "form"}, {"get", "видыоплаты"}, {"as", "pays"}});
    host_.Call("pays", "Очистить");
    host_.Send({{"on", "1c"},
                {"call", "NewObject"},
                {"args",
                 {"Структура",
                  "ВидОплаты, НомерОплатыВККМ, УчитыватьКакСкидку, СхемаПрименимости, НомерБанковскойОплаты, "
                  "НомерБанковскойОплатыБПО, НомерБанковскойОплатыIPS, НазваниеПлатежнойСистемыВеб, "
                  "Доступность, НеОткрыватьЯщик",
                  2, 2, false, kNull, 5, 0, 0, "", true, false}},
                {"as", "bonus_kind"}});
    host_.Send({{"on", "kkm1"}, {"get", "видыоплаты"}, {"as", "back"}});
    host_.Call("back", "Очистить");
    for (const auto& [name, kind, cache, sold] :
         {std::tuple{"cash", 1, "cash_kind", "153.70"}, {"bonus", 2, "bonus_kind", "100.00"}}) {
      host_.Send({{"on", "pays"}, {"call", "Добавить"}, {"as", name}});
      for (const auto& [field, value] :
           std::vector<std::pair<std::string, Json>>{{"ВидОплаты", kind},
                                                     {"СтрокаКэш", Object(cache)},
                                                     {"СпособОплаты", 0},
                                                     {"Сумма", Json{{"currency", sold}}},
                                                     {"Сумма_0", Json{{"currency", sold}}}})
        host_.Set(name, field, value);
      const std::string back = std::string("back_") + name;
      host_.Send({{"on", "back"}, {"call", "Добавить"}, {"as", back}});
      for (const auto& [field, value] :
           std::vector<std::pair<std::string, Json>>{{"ВидОплаты", kind},
                                                     {"Сумма", Json{{"currency", sold}}},
                                                     {"СтрокаВО", Object(name)},
                                                     {"ЕстьОплата", false},
                                                     {"ЕстьОжиданиеОплаты", false},
                                                     {"СпособОплаты", 0},
                                                     {"Подтверждение", 0},
                                                     {"RRN", kind == 2 ? "RRN100001" : ""},
                                                     {"AuthCode", kind == 2 ? "A1" : ""}})
        host_.Set(back, field, value);
    }
    // The bonus card read for the sold check, with the sold payment.
    host_.Send(
        {{"on", "1c"},
         {"call", "NewObject"},
         {"args", {"Структура", "ЕстьОплата, Подтверждение, RRN, AuthCode", false, 0, "RRN100001", "A1"}},
         {"as", "bonus_card"}});
    host_.Set("kkm1", "дисконтнобонуснаякарта", Object("bonus_card"));
    host_.Send({{"on", "1c"},
                {"call", "NewObject"},
                {"args", {"Структура", "Трэк2, СпособВвода", "4000", 1}},
                {"as", "card_read"}});
    host_.Set("form", "дисконтнобонусныйпроцессинг_кодкарты", Object("card_read"));
    host_.Set("form", "картабанка", "4000");  // and given to the payment
  }
};

// Only the milk of the sale comes back: the processing gives back 89.00 of the bonus, all the return
// is, so the bonus row takes it and the cash row falls to nothing; the bonus is refunded once to
// the sold payment, and the register's return receipt shows it paid so.
TEST_F(BonusReturnRoad, AReturnsPayTypeSumsAreSpreadByTheBonusProcessing) {
  host_.Send({{"on", "cash"}, {"get", "СтрокаКэш"}, {"as", "cash_kind"}});
  host_.Set("form", "главноеполеввода", "57");
  ASSERT_EQ(Till("оформитьвозврат", {nullptr, kNull}).value("value", Json()), true) << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 2);
  host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {0}}, {"as", "bread"}});
  ASSERT_EQ(Till("сторнопозициивчеке", {Object("bread"), kNull, true})["value"], true) << Messages();
  SoldPayTypes();
  // The register's part of the check, as the configuration keeps it.
  for (const char* field : {"сумма", "суммабезскидки"}) host_.Set("kkm1", field, Money(Currency(89)));
  host_.Set("kkm1", "суммаскидкипокупок", 0);
  const int64_t drawer = On([](stand::FiscalRegister& device) { return device.Cash(); });
  host_.Call("stand", "AnswerNext", {Money(Currency())});
  ASSERT_EQ(Till("закрытьчек", {0, kNull}).value("value", Json()), true) << Messages();

  // The processing was asked with the return's goods, the workplace's terminal and check number
  // and the sold payment, and refunded that payment once.
  const Json world = Json::parse(ReadFile(World()).toStdString());
  std::vector<Json> asked, paid;
  for (const Json& call : world["calls"]) {
    if (call["member"] == "GetMaxPayAmountOnCheck") asked.push_back(call["argument"]);
    if (call["member"] == "Pay") paid.push_back(call["argument"]);
  }
  ASSERT_EQ(asked.size(), 1u) << world.dump();
  EXPECT_EQ(asked[0]["Amount"], -8900);
  EXPECT_EQ(asked[0]["KKMNumber"], 3);
  EXPECT_EQ(asked[0]["CheckNumber"], 7);
  EXPECT_EQ(asked[0]["RRN"], "RRN100001");
  EXPECT_EQ(asked[0]["AuthCode"], "A1");
  EXPECT_EQ(asked[0]["CardNumber"], "4000");
  EXPECT_EQ(asked[0]["Goods"].size(), 1u) << "the milk only";
  ASSERT_EQ(paid.size(), 1u) << world.dump();
  EXPECT_EQ(paid[0]["Amount"], -8900);
  EXPECT_EQ(world["cards"]["4000"]["balance"], 8900);
  EXPECT_EQ(world["payments"], Json::parse(R"([{"rrn": "RRN100001", "amount": 1100, "card": "4000"}])"));

  const auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 1u) << Tape();
  EXPECT_EQ(receipts[0].operation, 2) << Tape();
  EXPECT_EQ(receipts[0].sum, 8900);
  const std::string tape = Tape();
  EXPECT_THAT(tape, testing::ContainsRegex("ТИП ОПЛАТЫ 2 +=89.00")) << tape;
  EXPECT_THAT(tape, Not(HasSubstr("НАЛИЧНЫМИ"))) << tape;
  EXPECT_EQ(On([](stand::FiscalRegister& device) { return device.Cash(); }), drawer) << "no cash paid out";
  EXPECT_EQ(host_.Finish(), 0);
}

// The register fails the return's receipt under a closing that cancels the bank payments on a
// failure: the bonus refunded to the sold payment is taken back from the card once, so that the
// card holds what it held before the return, and the sold payment stays as the refund left it.
TEST_F(BonusReturnRoad, AReturnsRefundThatTheRegisterFailsIsTakenBackOnce) {
  host_.Send({{"on", "cash"}, {"get", "СтрокаКэш"}, {"as", "cash_kind"}});
  host_.Set("form", "главноеполеввода", "57");
  ASSERT_EQ(Till("оформитьвозврат", {nullptr, kNull}).value("value", Json()), true) << Messages();
  host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {0}}, {"as", "bread"}});
  ASSERT_EQ(Till("сторнопозициивчеке", {Object("bread"), kNull, true})["value"], true) << Messages();
  SoldPayTypes();
  for (const char* field : {"сумма", "суммабезскидки"}) host_.Set("kkm1", field, Money(Currency(89)));
  host_.Set("kkm1", "суммаскидкипокупок", 0);
  host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  host_.Set("data", "алгоритмзакрытиячека", 1);
  On([](stand::FiscalRegister& device) { device.FailEvery(0xFF45, 0x33); });
  host_.Call("stand", "AnswerNext", {Money(Currency())});
  EXPECT_NE(Till("закрытьчек", {0, kNull}).value("value", Json()), true) << Messages();

  const Json world = Json::parse(ReadFile(World()).toStdString());
  std::vector<int64_t> paid;
  for (const Json& call : world["calls"]) {
    if (call["member"] == "Pay") paid.push_back(call["argument"]["Amount"].get<int64_t>());
  }
  EXPECT_THAT(paid, ElementsAre(-8900, 8900)) << world.dump();
  EXPECT_EQ(world["cards"]["4000"]["balance"], 0) << world.dump();
  EXPECT_THAT(Messages(), HasSubstr("ОтменаОплаты: банк 89")) << Messages();
  EXPECT_TRUE(Receipts().empty()) << Tape();
  EXPECT_EQ(host_.Finish(), 0);
}

}  // namespace
}  // namespace tillon
