// A sale's whole road through the real tillhost, by method name: the lines put on the register
// stand, paid in part by card through the payment manager and its card terminal module against the
// terminal connector's stand, and closed by "закрытьчек". What is asserted is what the people
// around the till see: the paper, the register's totals, the journal and the card's balance.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/core/currency.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
using testing::ElementsAre;
using testing::HasSubstr;

Json Money(Currency sum) { return {{"currency", sum.ToString(u'.').toStdString()}}; }
Json Object(const std::string& name) { return {{"object", name}}; }
const Json kNull = {{"null", true}};
const char kCard[] = "5100200030004000";

// The payment manager's till folder: its files and the card terminal module beside them.
QString MakeTill() {
  const QString folder = TestPath(u"till"_s);
  MakeFolders(folder);
  ReplaceFile(folder + u"/Dualpay.so"_s, ReadFile(BuildPath(u"lib/Dualpay.so"_s)));
  ReplaceFile(folder + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + folder + u"/Dualpay.so\r\n"));
  ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  ReplaceFile(folder + u"/InpasDualConnectorProperty.ini"_s, "TerminalID=;1-T1;\r\n");
  return folder;
}

class SaleRoad : public testing::Test {
 protected:
  SaleRoad() : host_({u"--shop"_s, SourcePath(u"examples/closing_sale_shop.json"_s)}) {
    host_.Attach("AddIn.Tallix", "till");
    host_.Send({{"on", "1c"}, {"call", "МенеджерОбъектов"}, {"as", "objects"}});
    host_.Send({{"on", "objects"},
                {"call", "получитьобщийобъект"},
                {"args", {"Регистрация.Форма"}},
                {"as", "form"}});
    host_.Send({{"on", "form"}, {"get", "оплатыуслуг"}, {"as", "services"}});
    host_.Call("services", "Очистить");
    host_.Send({{"on", "form"}, {"get", "составчека"}, {"as", "lines"}});
    host_.Send({{"on", "form"}, {"get", "видыоплаты"}, {"as", "pays"}});
    host_.Send({{"on", "pays"}, {"call", "Получить"}, {"args", {0}}, {"as", "cash"}});
    Till("fnkkm_init", {1, kNull, kNull}, "kkm");
    EXPECT_EQ(Till("fnkkm_opensession", {Object("kkm"), nullptr})["value"], true);
    host_.Send({{"on", "form"}, {"get", "образецоплатккм"}, {"as", "sample"}});
    host_.Send({{"on", "sample"}, {"call", "СкопироватьКолонки"}, {"as", "rows"}});
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, Json>>{{"номерчека", 0},
                                                   {"штрихкодчека", ""},
                                                   {"чекзакрыт", false},
                                                   {"текстдлябанковскойкарты", ""},
                                                   {"текстсообщениядк", ""},
                                                   {"сумма", 0},
                                                   {"суммаскидки", 0},
                                                   {"суммапредоплаты", 0},
                                                   {"суммаклиента", 0},
                                                   {"печпредстроки", 0},
                                                   {"видыоплаты", Object("rows")}})
      host_.Set("kkm", name, value);
    for (const std::string card : {"bonus", "external"}) {
      host_.Send({{"on", "1c"},
                  {"call", "NewObject"},
                  {"args", {"Структура", "ЕстьОплата, Подтверждение", false, 0}},
                  {"as", card}});
    }
    host_.Set("kkm", "дисконтнобонуснаякарта", Object("bonus"));
    host_.Set("kkm", "картавнешнегопроцессинга", Object("external"));
  }

  Json Till(const std::string& method, const std::vector<Json>& args, const std::string& as = {}) {
    Json request = {{"on", "till"}, {"call", method}, {"args", args}};
    if (!as.empty()) request["as"] = as;
    const Json answer = host_.Send(request);
    EXPECT_EQ(answer["ok"], true) << method << ": " << answer.dump();
    return answer;
  }

  // A goods line of the check on register 1, printed on its paper as the lines of a check are.
  void Sell(const std::string& text, Currency sum) {
    const std::string line = "line" + std::to_string(++lines_);
    host_.Send({{"on", "lines"}, {"call", "Добавить"}, {"as", line}});
    for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{{"номерстроки", lines_},
                                                                               {"тип", 0},
                                                                               {"номерлуккм", 1},
                                                                               {"секция", 1},
                                                                               {"номерстрокиофд", -1},
                                                                               {"суммапокупки", Money(sum)},
                                                                               {"суммаскидки", 0},
                                                                               {"доступендляскидок", true},
                                                                               {"количествосостава", 1},
                                                                               {"суммапорежимучека", 0}})
      host_.Set(line, name, value);
    Till("конвертироватьвмассивдляпечати", {text}, "block");
    EXPECT_EQ(Till("печататьпокупкунаккм",
                   {Object(line), Object("kkm"), false, "", kNull, Object("block")})["value"],
              true);
    total_ += sum;
    host_.Set("kkm", "сумма", Money(total_));
    host_.Set("form", "промежуточныйитог", Money(total_));
    host_.Set("form", "суммабезскидки", Money(total_));
  }

  // The card terminal with one card on its desk, the payment manager as the configuration's
  // "МенеджерОплат", and a card pay type in the check that the bank pays.
  void CardPayType(int balance) {
    host_.New("TillonStand.ConnectorDesk", "desk");
    host_.Call("desk", "SetTerminals", {"T1"});
    host_.Call("desk", "AddCard", {kCard, balance, false});
    host_.Send({{"on", "objects"},
                {"call", "СоздатьОбщийОбъект"},
                {"args", {"Tendora.Trovin", "МенеджерОплат"}},
                {"as", "manager"}});
    ASSERT_EQ(host_.Call("manager", "Init", {MakeTill().toStdString()}), 1);
    host_.Set("form", "картабанка", std::string(kCard) + "=2712");
    host_.Send(
        {{"on", "1c"},
         {"call", "NewObject"},
         {"args",
          {"Структура",
           "ВидОплаты, НомерОплатыВККМ, УчитыватьКакСкидку, СхемаПрименимости, НомерБанковскойОплаты, "
           "НомерБанковскойОплатыБПО, НомерБанковскойОплатыIPS, НазваниеПлатежнойСистемыВеб, Доступность, "
           "НеОткрыватьЯщик",
           2, 2, false, kNull, 1, 0, 0, "", true, false}},
         {"as", "card_kind"}});
    host_.Send({{"on", "pays"}, {"call", "Добавить"}, {"as", "card"}});
    host_.Set("card", "ВидОплаты", 2);
    host_.Set("card", "Сумма", 0);
    host_.Set("card", "СтрокаКэш", Object("card_kind"));
    host_.Set("card", "СпособОплаты", 0);
  }
  int Balance() { return host_.Call("desk", "Balance", {kCard}); }

  // Closes the check in mode 0 with the pay types entered, the cashier's payment form giving
  // `change`.
  Json Close(Currency cash, Currency card, Currency change) {
    host_.Set("cash", "Сумма", Money(cash));
    if (card != Currency()) host_.Set("card", "Сумма", Money(card));
    host_.Call("stand", "AnswerNext", {Money(change)});
    return Till("закрытьчек", {0, kNull});
  }

  std::string Paper() { return host_.Call("stand", "Paper", {0}).dump(); }
  std::string Messages() { return host_.Get("stand", "Messages").dump(); }
  // Each journal row as "type price quantity sum".
  std::vector<std::string> Journal() {
    host_.Send({{"on", "stand"}, {"get", "Journal"}, {"as", "journal"}});
    std::vector<std::string> rows;
    const int count = host_.Call("journal", "Количество");
    for (int i = 0; i < count; ++i) {
      host_.Send({{"on", "journal"}, {"call", "Получить"}, {"args", {i}}, {"as", "row"}});
      std::string text;
      for (const char* field : {"ТипТранзакции", "Цена", "Количество", "Сумма"}) {
        const Json value = host_.Get("row", field);
        if (!text.empty()) text += ' ';
        text += value.is_object() && value.contains("currency") ? value["currency"].get<std::string>()
                : value.is_string()                             ? value.get<std::string>()
                                                                : value.dump();
      }
      rows.push_back(text);
    }
    return rows;
  }

  TillHost host_;
  int lines_ = 0;
  Currency total_;
};

// Card and cash through tillhost: the bank charges the card part once, the receipt closes with both
// pay types, and the cash less the change with the card is the check's total.
TEST_F(SaleRoad, ACardAndCashSaleChargesTheCardOnce) {
  CardPayType(100000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  const Json closed = Close(Currency(100), Currency(100), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 100000 - 10000) << "the card is charged its 100.00 once";
  EXPECT_EQ(host_.Get("kkm", "чекзакрыт"), true);
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 189"), paper.rfind("ИТОГ 189")) << paper;
  EXPECT_THAT(paper, HasSubstr("ИТОГ 189"));
  EXPECT_THAT(paper, HasSubstr("СДАЧА 11"));
  // The cash row keeps its change: 100 + 100 - 11 is the check's 189.
  EXPECT_THAT(Journal(), ElementsAre("40 11.00 1 100.00", "40 0.00 2 100.00", "55 null null 189.00"));
  EXPECT_EQ(host_.Finish(), 0);
}

}  // namespace
}  // namespace tillon
