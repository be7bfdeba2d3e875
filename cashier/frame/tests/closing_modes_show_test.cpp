// The checks of the other modes through the real tillhost, each closed by "закрытьчек": a prepayment
// and its shipments, an advance offset, a credit paid off, the buyer's address on the discount
// card and the bonus query of a check; the stock, the journal and the register are what is
// asserted.
#include "cashier/frame/tests/sale_road.h"

namespace tillon {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The shop for the checks of the other modes: no confirmations asked, and the journal with the
// credit sale 70 of a milk and the advance 80 of 150.00.
QString ShopForModes() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/closing_sale_shop.json"_s)).toStdString());
  for (const char* name : {"ПодтверждениеПредоплаты", "ПодтверждениеВозвратаПредоплаты",
                           "ПодбиратьЧекПредоплатыБезОстаткаАванса",
                           "ИспользоватьЧекПредоплатыДляОплатыАвансом", "ПодтверждениеВозвратаОплатыКредита"})
    shop["settings"][name] = false;
  shop["settings"]["ПределВозвратаПросмотраЧека"] = 0;
  shop["form"]["подборбезтаблицы"] = false;
  shop["form"]["сертификаты"] = {{"table", Json::array()}};
  // The pay type that advances and prepayments pay with: the register's prepayment.
  shop["form"]["видоплатыаванса"] = {{"ВидОплаты", 7},
                                     {"НомерОплатыВККМ", 3},
                                     {"УчитыватьКакСкидку", false},
                                     {"СхемаПрименимости", nullptr},
                                     {"НомерБанковскойОплаты", 0},
                                     {"НомерБанковскойОплатыБПО", 0},
                                     {"НомерБанковскойОплатыIPS", 0},
                                     {"НазваниеПлатежнойСистемыВеб", ""},
                                     {"Доступность", true},
                                     {"НеОткрыватьЯщик", false}};
  // A prepayment check's and a credit payment check's goods and end go to the journal under the
  // types of their check mode.
  shop["transaction_analogs"] = {{"611", 11}, {"612", 12}, {"613", 13}, {"655", 55},
                                 {"511", 11}, {"512", 12}, {"513", 13}, {"555", 55}};
  shop["rights"]["Сторно"] = true;
  shop["form"]["общийкэшвидовоплаты"]["table"].push_back({{"ВидОплаты", 7}, {"номероплатывккм", 3}});
  shop["language"]["379"] = "Предоплата";
  shop["language"]["386"] = "Отгружена";
  shop["language"]["387"] = "%_1 №%_2 %_3";
  AddOpeningFields(shop);
  const auto row = [](int check, int type, const char* goods, const char* quantity, const char* price,
                      const char* sum) {
    return Json{{"ТипТранзакции", type},
                {"КодТовара", goods},
                {"Количество", Json{{"currency", quantity}}},
                {"Цена", Json{{"currency", price}}},
                {"Сумма", Json{{"currency", sum}}},
                {"НомерЧека", check},
                {"НомерПОС", 3},
                {"Секция", type == 11 ? 1 : 0},
                {"ДатаТранзакции", {{"date", "2026-12-27T12:00:00"}}}};
  };
  shop["journal"] = {
      row(70, 11, "00002", "1", "89.00", "89.00"),  row(70, 500, "K70", "1", "89.00", "89.00"),
      row(70, 55, "", "0", "0", "89.00"),           row(80, 700, "A80", "1", "150.00", "150.00"),
      row(80, 55, "", "0", "0", "150.00"),          row(61, 11, "00001", "2", "54.90", "109.80"),
      row(61, 600, "P61", "1", "109.80", "109.80"), row(61, 55, "", "0", "0", "109.80")};
  const QString path = TestPath(u"modes_shop.json"_s);
  ReplaceFile(path, QByteArray::fromStdString(shop.dump()));
  return path;
}

// Goods scanned into the open check on register 1.
class ModeRoad : public SaleRoad {
 protected:
  explicit ModeRoad(const QString& shop = ShopForModes()) : SaleRoad(shop) {
    host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
    host_.Set("kkm1", "секции", Json::array({1}));
    host_.Send({{"on", "cash"}, {"get", "СтрокаКэш"}, {"as", "cash_kind"}});
    Till("открытьчек", {nullptr, kNull});
  }
  void Scan(const char* barcode) {
    ASSERT_EQ(Till("добавитьпозициюпоштрихкоду", {barcode, -1, kNull, true, true, 0})["value"], true)
        << Messages();
  }
  // A prepayment check of a loaf and a milk closed in cash, named `identifier` by the configuration,
  // which gives its sum to the register and to its transaction.
  void Prepay(const char* identifier) {
    ASSERT_EQ(Till("оформитьпредоплату", {nullptr, Object("form")})["value"], true) << Messages();
    Scan("4600000000017");
    Scan("4600000000024");
    const Json total = host_.Get("form", "промежуточныйитог");
    host_.Set("kkm1", "суммапредоплаты", total);
    host_.Send({{"on", "data"}, {"call", "начатьизменениевременныхтранзакций"}});
    host_.Send({{"on", "data"}, {"call", "получитьвремтранзакциичека"}, {"as", "temporary"}});
    host_.Send({{"on", "temporary"}, {"call", "Найти"}, {"args", {600, "ТипТранзакции"}}, {"as", "own"}});
    for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{
             {"КодТовара", identifier}, {"Количество", 1}, {"Цена", total}, {"Сумма", total}})
      host_.Set("own", name, value);
    host_.Send({{"on", "data"}, {"call", "изменитьвремтранзакциюпоструктуре"}, {"args", {Object("own")}}});
    host_.Send({{"on", "data"}, {"call", "закончитьизменениевременныхтранзакций"}, {"args", {true}}});
    ASSERT_EQ(CloseInCash(), true) << Messages();
  }
  // Closes with `cash` in cash (the form's total when not given), the advances the check holds
  // paying the rest.
  Json CloseInCash(std::optional<Json> cash_sum = std::nullopt) {
    // A check that loads an earlier one leaves no pay types; the configuration gives it its own.
    host_.Send({{"on", "form"}, {"get", "видыоплаты"}, {"as", "pays"}});
    if (host_.Call("pays", "Количество") == 0) {
      host_.Send({{"on", "pays"}, {"call", "Добавить"}, {"as", "cash"}});
      for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{
               {"ВидОплаты", 1}, {"СтрокаКэш", Object("cash_kind")}, {"СпособОплаты", 0}})
        host_.Set("cash", name, value);
    } else {
      host_.Send({{"on", "pays"}, {"call", "Получить"}, {"args", {0}}, {"as", "cash"}});
    }
    const Json total = host_.Get("form", "промежуточныйитог");
    host_.Set("kkm1", "сумма", total);
    host_.Set("cash", "Сумма", cash_sum.value_or(total));
    host_.Call("stand", "AnswerNext", {0});
    const Json closed = Till("закрытьчек", {0, kNull});
    return closed.value("value", Json());
  }
};

// A prepayment check closed by "закрытьчек": the register takes the whole sum, the journal holds the
// prepayment under its name with the goods and the payment, and the receipt is printed once. The
// goods are not shipped yet: they go under the prepayment check's own type and stay in stock.
TEST_F(ModeRoad, APrepaymentCheckIsClosed) {
  const size_t before = Journal().size();
  Prepay("P1");
  const std::vector<std::string> rows = Journal();
  EXPECT_THAT(std::vector<std::string>(rows.begin() + before, rows.end()),
              ElementsAre("600 143.90 1 143.90", "611 54.90 1.00 54.90", "611 89.00 1.00 89.00",
                          "40 0.00 1 143.90", "655 null null 143.90"));
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 143,9"), paper.rfind("ИТОГ 143,9")) << paper;
  EXPECT_NE(paper.find("ИТОГ 143,9"), std::string::npos) << paper;
  EXPECT_EQ(Stock("00001"), Currency(12));
  EXPECT_EQ(Stock("00002"), Currency(30));
}

// The prepayment shipped in two parts, each shipment closed by "закрытьчек" and paid by the
// prepayment: the bread first, the milk cancelled out of it, then the milk. Each goods leaves the
// stock once, as it is shipped; the prepayment's balance goes down to 0 and a third shipment is
// refused.
TEST_F(ModeRoad, APrepaymentIsShippedInTwoParts) {
  // The configuration prints the lines it loads through the component it attached.
  host_.Set("1c", "Тиллон5_Компонента", Object("till"));
  Prepay("P1");
  const auto ship = [&] {
    Till("открытьчек", {nullptr, kNull});
    return Till("оформитьотгрузкупопредоплате", {"P1", Object("form")}).value("value", Json());
  };
  const auto since = [&](size_t before) {
    const std::vector<std::string> rows = Journal();
    return std::vector<std::string>(rows.begin() + before, rows.end());
  };

  ASSERT_EQ(ship(), true) << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 2);
  host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {1}}, {"as", "milk"}});
  ASSERT_EQ(Till("сторнопозициивчеке", {Object("milk"), kNull, true})["value"], true) << Messages();
  size_t before = Journal().size();
  ASSERT_EQ(CloseInCash(Money(Currency())), true) << Messages();
  EXPECT_THAT(since(before), ElementsAre("11 54.90 1.00 54.90", "11 89.00 1.00 89.00",
                                         "12 89.00 -1.00 -89.00", "40 0.00 7 54.90", "700 0 -54.90 89.00",
                                         "600 0 -54.90 89.00", "55 null null 54.90"));
  EXPECT_EQ(Stock("00001"), Currency(11));
  EXPECT_EQ(Stock("00002"), Currency(30));

  ASSERT_EQ(ship(), true) << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 1) << "only the milk is left to ship";
  before = Journal().size();
  ASSERT_EQ(CloseInCash(Money(Currency())), true) << Messages();
  EXPECT_THAT(since(before), ElementsAre("11 89.00 1.00 89.00", "40 0.00 7 89.00", "700 0 -89.00 0.00",
                                         "600 0 -89.00 0.00", "55 null null 89.00"));
  EXPECT_EQ(Stock("00001"), Currency(11));
  EXPECT_EQ(Stock("00002"), Currency(29));

  before = Journal().size();
  EXPECT_EQ(ship(), false);
  EXPECT_THAT(Messages(), HasSubstr("предоплата №"));
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
  EXPECT_EQ(Journal().size(), before);
  const std::string paper = Paper();
  for (const char* total : {"ИТОГ 143,9", "ИТОГ 54,9", "ИТОГ 89"})
    EXPECT_EQ(paper.find(total), paper.rfind(total)) << total << paper;
  EXPECT_THAT(paper, HasSubstr("ИТОГ 54,9"));
  EXPECT_THAT(paper, HasSubstr("ИТОГ 89"));
}

// An advance offset against a sale pays it through "закрытьчек": the advance's pay row is written
// with the advance's balance less what it paid, so the next check finds that balance; the same
// advance is not taken twice into one check.
TEST_F(ModeRoad, AnAdvanceIsOffsetOnce) {
  const auto offset = [&] {
    return host_.Send(
        {{"on", "till"}, {"call", "зачетаванса"}, {"args", {"A80", 0, false, Object("form"), ""}}});
  };
  Scan("4600000000017");
  ASSERT_EQ(offset()["value"], true) << Messages();
  const Json again = offset();
  EXPECT_EQ(again["value"], false);
  EXPECT_THAT(again.dump(), HasSubstr("Выбранный аванс уже был применен в текущем чеке"));
  const size_t before = Journal().size();
  ASSERT_EQ(CloseInCash(Money(Currency())), true) << Messages();
  const std::vector<std::string> rows = Journal();
  EXPECT_THAT(
      std::vector<std::string>(rows.begin() + before, rows.end()),
      ElementsAre("11 54.90 1.00 54.90", "40 0.00 7 54.90", "700 0 -54.90 95.10", "55 null null 54.90"));
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 54,9"), paper.rfind("ИТОГ 54,9")) << paper;
  EXPECT_NE(paper.find("ИТОГ 54,9"), std::string::npos) << paper;
  EXPECT_EQ(Stock("00001"), Currency(11));

  // The next check finds what is left of the advance.
  Till("открытьчек", {nullptr, kNull});
  Scan("4600000000024");
  ASSERT_EQ(offset()["value"], true) << Messages();
  EXPECT_THAT(Messages(), HasSubstr("Аванс: Аванс A80 95,1"));
}

// The credit sale 70 paid off in a credit payment check closed by "закрытьчек": its milk, loaded and
// printed, is paid in cash; the check's goods and end go under the credit payment check's types, so
// the milk, which left the stock when it was sold, does not leave it again; the credit's balance
// is 0 and a second payment is refused.
TEST_F(ModeRoad, ACreditIsPaidOff) {
  host_.Set("1c", "Тиллон5_Компонента", Object("till"));
  const auto pay = [&] {
    Till("открытьчек", {nullptr, kNull});
    return Till("оформитьоплатукредита", {"K70", Object("form")}).value("value", Json());
  };
  ASSERT_EQ(pay(), true) << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 1);
  const size_t before = Journal().size();
  ASSERT_EQ(CloseInCash(), true) << Messages();
  const std::vector<std::string> rows = Journal();
  EXPECT_THAT(
      std::vector<std::string>(rows.begin() + before, rows.end()),
      ElementsAre("511 89.00 1.00 89.00", "500 0.00 89.00 0.00", "40 0.00 1 89.00", "555 null null 89.00"));
  EXPECT_EQ(Stock("00002"), Currency(30));
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 89"), paper.rfind("ИТОГ 89")) << paper;
  EXPECT_NE(paper.find("ИТОГ 89"), std::string::npos) << paper;

  EXPECT_EQ(pay(), false);
  EXPECT_THAT(Messages(), HasSubstr("Кредит полностью оплачен!"));
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
  EXPECT_EQ(Journal().size(), rows.size());
}

class DrivenModeRoad : protected ServedRegister, public ModeRoad {
 protected:
  DrivenModeRoad() : ModeRoad(ShopWithADrivenRegister(port, ShopForModes())) {}
};

// A prepayment and its shipment through the register's equipment add-in: two receipts in the
// fiscal drive, the shipment's paid by the prepayment, and the drawer taking the money once.
TEST_F(DrivenModeRoad, AShipmentReachesTheRegisterPaidByThePrepayment) {
  host_.Set("1c", "Тиллон5_Компонента", Object("till"));
  const int64_t drawer = On([](stand::FiscalRegister& device) { return device.Cash(); });
  Prepay("P1");
  Till("открытьчек", {nullptr, kNull});
  ASSERT_EQ(Till("оформитьотгрузкупопредоплате", {"P1", Object("form")}).value("value", Json()), true)
      << Messages();
  ASSERT_EQ(CloseInCash(Money(Currency())), true) << Messages();
  const auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 2u) << Tape();
  EXPECT_EQ(receipts[0].sum, 14390);
  EXPECT_EQ(receipts[1].sum, 14390);
  EXPECT_EQ(On([](stand::FiscalRegister& device) { return device.Cash(); }) - drawer, 14390) << Tape();
  // The prepayment's receipt is paid in cash, the shipment's not: the register stand shows a
  // payment that is not cash under the register's second pay type.
  const std::string tape = Tape();
  const size_t shipment = tape.find("ЧЕК 3");
  ASSERT_NE(shipment, std::string::npos) << tape;
  EXPECT_THAT(tape.substr(0, shipment), testing::ContainsRegex("НАЛИЧНЫМИ +=143.90")) << tape;
  EXPECT_THAT(tape.substr(shipment), Not(HasSubstr("НАЛИЧНЫМИ"))) << tape;
  EXPECT_THAT(tape.substr(shipment), testing::ContainsRegex("ТИП ОПЛАТЫ 2 +=143.90")) << tape;
}

// The buyer's e-mail address given at the close is stored on the check's discount card, once: a
// second check with the same address leaves the card as it is.
TEST_F(ModeRoad, TheBuyersAddressIsStoredOnTheDiscountCardOnce) {
  host_.Set("data", "сохранятьданныепокупателявдк", 1);
  const auto card = [&](const std::string& as) {
    host_.Send(
        {{"on", "data"}, {"call", "получитьдисконтнуюкарту"}, {"args", {"2400000000013"}}, {"as", as}});
  };
  for (int check = 0; check < 2; ++check) {
    SCOPED_TRACE(check);
    card("card");
    host_.Set("form", "дисконтнаякарта", Object("card"));
    host_.Call("form", "установитьданныепокупателя", {"buyer@example.com"});
    Scan("4600000000017");
    ASSERT_EQ(CloseInCash(), true) << Messages();
    Till("открытьчек", {nullptr, kNull});
  }
  card("stored");
  EXPECT_EQ(host_.Get("stored", "АдресЭлектроннойПочты"), "buyer@example.com");
  const std::string messages = Messages();
  EXPECT_EQ(messages.find("ИзменениеДисконтнойКарты: 2400000000013"),
            messages.rfind("ИзменениеДисконтнойКарты: 2400000000013"))
      << messages;
  EXPECT_THAT(messages, HasSubstr("ИзменениеДисконтнойКарты: 2400000000013"));
  const std::vector<std::string> rows = Journal();
  EXPECT_EQ(
      std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return row.starts_with("121 "); }),
      1)
      << testing::PrintToString(rows);
}

// The payment manager's path for the bonus part of a check, as the configuration's access to it
// gives it: the form hands the check's goods to the real payment manager, whose bonus module asks
// its client how much of them the card may pay; a failed query is shown with the manager's own
// error.
TEST_F(ModeRoad, TheCheckGoodsReachThePaymentManagersBonusQuery) {
  const QString till = MakeBonusTill(1, R"({"cards": {"4000": {"balance": 10000}}})");
  host_.Expect("stand", "PaymentManager", {till.toStdString()});
  host_.Send(
      {{"on", "objects"}, {"call", "получитьобщийобъект"}, {"args", {"МенеджерОплат"}}, {"as", "manager"}});
  Scan("4600000000017");
  Scan("4600000000024");

  const auto query = [&](const char* card) {
    host_.Set("manager", "paytype", host_.Call("manager", "getpaytypeindex", {1}));
    EXPECT_EQ(host_.Call("manager", "getmaxpayamountoncheckallow", {host_.Get("manager", "paytype")}), 1);
    host_.Set("manager", "cardnumber", card);
    host_.Set("manager", "amount", 14390);
    host_.Call("form", "добавитьпокупкивменеджероплат");
    host_.Call("manager", "clearpays");
    return host_.Call("manager", "getmaxpayamountoncheck");
  };
  // The goods would take 143.90 of bonuses; the card holds 100.00.
  ASSERT_EQ(query("4000"), 1) << host_.Get("manager", "lasterrormsg");
  EXPECT_EQ(host_.Get("manager", "amount"), 10000);
  const Json calls = Json::parse(ReadFile(TestPath(u"stands/BonusorManaged.json"_s)).toStdString())["calls"];
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back()["argument"]["Goods"].size(), 2u) << calls.back().dump();

  EXPECT_EQ(query("9999"), 0);
  host_.Call("form", "сообщениеобошибкеменеджераоплат");
  EXPECT_THAT(Messages(), HasSubstr("Карта не найдена"));
}

// A check whose lines were loaded on the form but never printed on the register (a configuration
// that keeps no component loads a prepayment's lines without printing them): the register has no
// check to close, so the closing fails and keeps the lines, and nothing is written.
TEST_F(ModeRoad, ARegisterThatPrintedNoLineOfTheCheckFailsTheClose) {
  ASSERT_EQ(Till("оформитьотгрузкупопредоплате", {"P61", Object("form")})["value"], true) << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 1);
  const size_t journal = Journal().size();
  host_.Set("kkm1", "суммапредоплаты", host_.Get("form", "промежуточныйитог"));
  EXPECT_EQ(CloseInCash(), false);
  EXPECT_THAT(Messages(), HasSubstr("Строки чека не напечатаны, чек не закрыт."));
  EXPECT_EQ(host_.Call("lines", "Количество"), 1);
  EXPECT_EQ(Journal().size(), journal);
  EXPECT_EQ(host_.Get("kkm1", "чекзакрыт"), false);
}

}  // namespace
}  // namespace tillon
