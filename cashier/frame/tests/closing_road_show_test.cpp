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
#include "platform/storage/registry.h"
#include "platform/storage/secrets.h"
#include "platform/testing/planted.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

Json Money(Currency sum) { return {{"currency", sum.ToString(u'.').toStdString()}}; }
Json Object(const std::string& name) { return {{"object", name}}; }
const Json kNull = {{"null", true}};
const char kCard[] = "5100200030004000";

// The payment manager's till folder: its files and the card terminal module beside them.
// `terminals` gives each register's terminal; `log` is the manager's own settings file.
QString MakeTill(const QByteArray& terminals, const QByteArray& log = {}) {
  const QString folder = TestPath(u"till"_s);
  MakeFolders(folder);
  ReplaceFile(folder + u"/Dualpay.so"_s, ReadFile(BuildPath(u"lib/Dualpay.so"_s)));
  ReplaceFile(folder + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + folder + u"/Dualpay.so\r\n"));
  if (!log.isEmpty()) ReplaceFile(folder + u"/Tendora_Settings.ini"_s, log);
  ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  ReplaceFile(folder + u"/InpasDualConnectorProperty.ini"_s, "TerminalID=;" + terminals + "\r\n");
  return folder;
}

class SaleRoad : public testing::Test {
 protected:
  explicit SaleRoad(const QString& shop = SourcePath(u"examples/closing_sale_shop.json"_s))
      : host_({u"--shop"_s, shop}) {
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
    host_.Send({{"on", "form"}, {"get", "образецоплатккм"}, {"as", "sample"}});
    AddRegister(1);
  }

  // Register `number` of the workplace, its processing the stand's fiscal one, with its shift open
  // unless `open` is false. A second register makes the workplace one of several registers.
  void AddRegister(int number, bool open = true) {
    const std::string kkm = Kkm(number);
    if (number > 1) {
      host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
      host_.Set("data", "работаснесколькимиккм", true);
      host_.Send({{"on", "data"}, {"get", "таблицанастроекккм"}, {"as", "settings"}});
      host_.Send({{"on", "settings"}, {"call", "Добавить"}, {"as", "setting"}});
      for (const auto& [name, value] :
           std::vector<std::pair<std::string, Json>>{{"НомерСтроки", number},
                                                     {"ИмяОбработки", "Fiscal.epf"},
                                                     {"ЛУ", 1},
                                                     {"ИмяУстройства", "ККМ " + std::to_string(number)}})
        host_.Set("setting", name, value);
    }
    Till("fnkkm_init", {number, kNull, kNull}, kkm);
    if (open) {
      EXPECT_EQ(Till("fnkkm_opensession", {Object(kkm), nullptr})["value"], true);
    }
    host_.Send({{"on", "sample"}, {"call", "СкопироватьКолонки"}, {"as", kkm + "rows"}});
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
                                                   {"видыоплаты", Object(kkm + "rows")}})
      host_.Set(kkm, name, value);
    for (const std::string card : {"bonus", "external"}) {
      host_.Send({{"on", "1c"},
                  {"call", "NewObject"},
                  {"args", {"Структура", "ЕстьОплата, Подтверждение", false, 0}},
                  {"as", kkm + card}});
    }
    host_.Set(kkm, "дисконтнобонуснаякарта", Object(kkm + "bonus"));
    host_.Set(kkm, "картавнешнегопроцессинга", Object(kkm + "external"));
    sums_.resize(number);
  }
  static std::string Kkm(int number) { return "kkm" + std::to_string(number); }

  Json Till(const std::string& method, const std::vector<Json>& args, const std::string& as = {}) {
    return host_.Expect("till", method, args, as);
  }

  // A goods line of the check on register 1, printed on its paper as the lines of a check are.
  // With the lines printed at the close (`печататькаждуюстроку` 2) the line is only added.
  void Sell(const std::string& text, Currency sum, int kkm = 1) {
    const std::string line = "line" + std::to_string(++lines_);
    host_.Send({{"on", "lines"}, {"call", "Добавить"}, {"as", line}});
    for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{{"номерстроки", lines_},
                                                                               {"тип", 0},
                                                                               {"номерлуккм", kkm},
                                                                               {"секция", 1},
                                                                               {"номерстрокиофд", -1},
                                                                               {"суммапокупки", Money(sum)},
                                                                               {"суммаскидки", 0},
                                                                               {"доступендляскидок", true},
                                                                               {"количествосостава", 1},
                                                                               {"суммапорежимучека", 0}})
      host_.Set(line, name, value);
    if (!print_at_close_) {
      Till("конвертироватьвмассивдляпечати", {text}, "block");
      EXPECT_EQ(Till("печататьпокупкунаккм",
                     {Object(line), Object(Kkm(kkm)), false, "", kNull, Object("block")})["value"],
                true);
    }
    total_ += sum;
    sums_[kkm - 1] += sum;
    host_.Set(Kkm(kkm), "сумма", Money(sums_[kkm - 1]));
    host_.Set("form", "промежуточныйитог", Money(total_));
    host_.Set("form", "суммабезскидки", Money(total_));
  }

  // The card terminal with one card on its desk, the payment manager as the configuration's
  // "МенеджерОплат", and a card pay type in the check that the bank pays.
  void CardPayType(int balance, const QByteArray& terminals = "1-T1;2-T1;") {
    host_.New("TillonStand.ConnectorDesk", "desk");
    host_.Call("desk", "SetTerminals", {"T1"});
    host_.Call("desk", "AddCard", {card_, balance, false});
    host_.Send({{"on", "objects"},
                {"call", "СоздатьОбщийОбъект"},
                {"args", {"Tendora.Trovin", "МенеджерОплат"}},
                {"as", "manager"}});
    ASSERT_EQ(host_.Call("manager", "Init", {MakeTill(terminals, manager_log_).toStdString()}), 1);
    host_.Set("form", "картабанка", track_);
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
  int Balance() { return host_.Call("desk", "Balance", {card_}); }

  // Closes the check in mode 0 with the pay types entered, the cashier's payment form giving
  // `change`.
  Json Close(Currency cash, Currency card, Currency change) {
    host_.Set("cash", "Сумма", Money(cash));
    if (card != Currency()) host_.Set("card", "Сумма", Money(card));
    host_.Call("stand", "AnswerNext", {Money(change)});
    return Till("закрытьчек", {0, kNull});
  }

  std::string Paper(int kkm = 1) { return host_.Call("stand", "Paper", {kkm - 1}).dump(); }
  std::string Messages() { return host_.Get("stand", "Messages").dump(); }
  // The stock of goods `code`, as the shop file or a change left it.
  Currency Stock(const char* code) {
    const Json stock = host_.Call("stand", "Stock", {code});
    return stock.is_object()
               ? Currency::Parse(QString::fromStdString(stock["currency"].get<std::string>()), u'.')
               : Currency(stock.get<int>());
  }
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
  std::string card_ = kCard;
  std::string track_ = card_ + "=2712";  // track 2 as the cashier's form gives it
  QByteArray manager_log_;
  int lines_ = 0;
  Currency total_;
  std::vector<Currency> sums_;
  bool print_at_close_ = false;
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
  EXPECT_EQ(host_.Get("kkm1", "чекзакрыт"), true);
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 189"), paper.rfind("ИТОГ 189")) << paper;
  EXPECT_THAT(paper, HasSubstr("ИТОГ 189"));
  EXPECT_THAT(paper, HasSubstr("СДАЧА 11"));
  // The cash row keeps its change: 100 + 100 - 11 is the check's 189.
  EXPECT_THAT(Journal(), ElementsAre("40 11.00 1 100.00", "40 0.00 2 100.00", "55 null null 189.00"));
  EXPECT_EQ(host_.Finish(), 0);
}

// The bank declines the card part: nothing is charged, the register's check stays open, and the
// same check then paid all in cash closes with one receipt.
TEST_F(SaleRoad, ABankDeclineLeavesTheCheckToBePaidAnotherWay) {
  CardPayType(5000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false);
  EXPECT_THAT(Messages(), HasSubstr("ОТКАЗАНО: НЕДОСТАТОЧНО СРЕДСТВ"));
  EXPECT_EQ(Balance(), 5000);
  EXPECT_EQ(host_.Get("kkm1", "чекзакрыт"), false);
  EXPECT_EQ(host_.Call("lines", "Количество"), 2);
  EXPECT_THAT(Journal(), ElementsAre());

  host_.Set("card", "Сумма", 0);
  const Json closed = Close(Currency(200), Currency(), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 5000);
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 189"), paper.rfind("ИТОГ 189")) << paper;
  EXPECT_THAT(Journal(), ElementsAre("40 11.00 1 200.00", "55 null null 189.00"));
}

// A check cancelled or deferred by "закрытьчек": the register's check ends without a sale and the
// check is emptied.
TEST_F(SaleRoad, ACancelledAndADeferredCheckSellNothing) {
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Sell("Хлеб", Currency(100));
    const Json closed = Till("закрытьчек", {mode, kNull});
    ASSERT_EQ(closed.value("value", Json()), true) << Messages();
    EXPECT_EQ(host_.Call("lines", "Количество"), 0);
    EXPECT_THAT(Paper(), testing::Not(HasSubstr("ИТОГ"))) << Paper();
  }
  EXPECT_THAT(Journal(), ElementsAre("56 0 0 -100.00")) << "only the cancelled check is written";
}

// Two registers, and the card part of the second declined: its terminal is not set up for that
// register. No register closes; the first register's card part stays paid, charged once, for the
// closing that follows to keep.
TEST_F(SaleRoad, TheSecondRegistersCardPartDeclinedLeavesTheFirstPaidOnce) {
  AddRegister(2);
  CardPayType(100000, "1-T1;");
  Sell("Хлеб", Currency(100), 1);
  Sell("Молоко", Currency(89), 2);
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false);
  EXPECT_THAT(Messages(), HasSubstr("ОтказБанка"));
  host_.Send({{"on", "kkm1"}, {"get", "видыоплаты"}, {"as", "paid"}});
  Currency card_paid;
  const int rows = host_.Call("paid", "Количество");
  for (int i = 0; i < rows; ++i) {
    host_.Send({{"on", "paid"}, {"call", "Получить"}, {"args", {i}}, {"as", "row"}});
    if (host_.Get("row", "ЕстьОплата") == true)
      card_paid += Currency::Parse(
          QString::fromStdString(host_.Get("row", "Сумма").at("currency").get<std::string>()), u'.');
  }
  EXPECT_GT(card_paid, Currency());
  EXPECT_EQ(Balance(), 100000 - card_paid.ToKopecks(Rounding::kHalfEven)) << "charged once, as the row says";
  for (const char* kkm : {"kkm1", "kkm2"}) EXPECT_EQ(host_.Get(kkm, "чекзакрыт"), false) << kkm;
  EXPECT_THAT(Paper(1), testing::Not(HasSubstr("ИТОГ")));
  EXPECT_THAT(Paper(2), testing::Not(HasSubstr("ИТОГ")));
  EXPECT_EQ(host_.Call("lines", "Количество"), 2);
  EXPECT_THAT(Journal(), ElementsAre());
}

// Two registers, the lines printed at the close, and the second register's shift closed with the
// closing not to open it: the first register closes, the second stops the closing. Once its shift
// is open the closing runs again: the first register prints nothing more and the bank's net charge
// is the card sum.
TEST_F(SaleRoad, TheSecondRegisterFailsAndTheCloseIsRetried) {
  AddRegister(2, false);
  host_.Set("data", "способоткрытиясмены", 4);
  host_.Set("data", "печататькаждуюстроку", 2);
  print_at_close_ = true;
  CardPayType(100000);
  Sell("Хлеб", Currency(100), 1);
  Sell("Молоко", Currency(89), 2);
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false) << Messages();
  EXPECT_EQ(host_.Get("kkm1", "чекзакрыт"), true) << Messages();
  EXPECT_EQ(host_.Get("kkm2", "чекзакрыт"), false);
  const std::string first_paper = Paper(1);
  const int charged = Balance();
  EXPECT_EQ(charged, 100000 - 10000) << "the bank payments come before any register";

  EXPECT_EQ(Till("fnkkm_opensession", {Object("kkm2"), nullptr})["value"], true);
  const Json closed = Close(Currency(100), Currency(100), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Paper(1), first_paper) << "the first register prints nothing more";
  EXPECT_THAT(Paper(1), HasSubstr("ИТОГ 100"));
  EXPECT_THAT(Paper(2), HasSubstr("ИТОГ 89"));
  EXPECT_EQ(Balance(), 100000 - 10000) << "the bank's net charge is the card sum";
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
  // Each register's payments less its change are its total, and the pay types add up to what was
  // entered: card 53 + 47, cash 58 + 42 less the change of 11.
  EXPECT_THAT(Journal(),
              testing::UnorderedElementsAre("40 11.00 1 58.00", "40 0.00 2 53.00", "55 null null 100.00",
                                            "40 0.00 1 42.00", "40 0.00 2 47.00", "55 null null 89.00"));
}

// The register stand on loopback, before the road whose shop names its port, and what its fiscal
// drive and its tape hold.
struct ServedRegister {
  stand::RegisterStand register_stand;
  uint16_t port = register_stand.ServeTcp();

  template <class Action>
  auto On(Action&& action) {
    return register_stand.With(
        [&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  }
  std::vector<stand::FiscalRegister::DriveDocument> Receipts() {
    return On([](stand::FiscalRegister& device) {
      std::vector<stand::FiscalRegister::DriveDocument> receipts;
      for (const auto& document : device.DriveDocuments()) {
        if (document.type == 3) receipts.push_back(document);
      }
      return receipts;
    });
  }
  std::string Tape() {
    return On([](stand::FiscalRegister& device) {
      QStringList lines(device.Tape().begin(), device.Tape().end());
      return lines.join(u'\n').toStdString();
    });
  }
};

// The shop `base` whose fiscal processing drives the register's equipment add-in on `port`.
QString ShopWithADrivenRegister(uint16_t port,
                                const QString& base = SourcePath(u"examples/closing_sale_shop.json"_s)) {
  Json shop = Json::parse(ReadFile(base).toStdString());
  shop["processings"]["FPrinters/Fiscal.epf"]["driver"] = {{"prog_id", "AddIn.Fiskora1C30"},
                                                           {"cashier", "Иванова"},
                                                           {"parameters",
                                                            {{"ConnectionType", 6},
                                                             {"IPAddress", "127.0.0.1"},
                                                             {"TCPPort", port},
                                                             {"Timeout", 2000},
                                                             {"AdminPassword", 30}}}};
  const QString path = TestPath(u"driven_shop.json"_s);
  ReplaceFile(path, QByteArray::fromStdString(shop.dump()));
  return path;
}

class DrivenRoad : protected ServedRegister, public SaleRoad {
 protected:
  DrivenRoad() : SaleRoad(ShopWithADrivenRegister(port)) {}
};

// The card-and-cash sale through the register's equipment add-in: one receipt in the fiscal drive
// of the check's total, the card charged once, the register's drawer taking the cash less the
// change, and the tape showing both parts.
TEST_F(DrivenRoad, ACardAndCashSaleReachesTheRegisterOnce) {
  CardPayType(100000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  const int64_t drawer = On([](stand::FiscalRegister& device) { return device.Cash(); });
  const Json closed = Close(Currency(100), Currency(100), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 100000 - 10000);
  const auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 1u) << Tape();
  EXPECT_EQ(receipts[0].sum, 18900);
  EXPECT_EQ(On([](stand::FiscalRegister& device) { return device.Cash(); }) - drawer, 8900);
  // The check goes by section: one line of the section's 189.00, paid in cash and by card.
  const std::string tape = Tape();
  EXPECT_THAT(tape, testing::ContainsRegex("ИТОГ +=189.00"));
  EXPECT_THAT(tape, testing::ContainsRegex("НАЛИЧНЫМИ +=100.00"));
  EXPECT_THAT(tape, testing::ContainsRegex("ТИП ОПЛАТЫ 2 +=100.00"));
  EXPECT_THAT(tape, testing::ContainsRegex("СДАЧА +=11.00"));
  EXPECT_THAT(Journal(), ElementsAre("40 11.00 1 100.00", "40 0.00 2 100.00", "55 null null 189.00"));
  EXPECT_THAT(Messages(), testing::Not(HasSubstr("Ошибка")));
  EXPECT_EQ(host_.Finish(), 0);
}

// The goods scanned, part paid by card: the stock of each goods goes down once, the bank charges
// the card once, one receipt reaches the register.
TEST_F(DrivenRoad, ScannedGoodsPaidByCardAndCash) {
  CardPayType(100000);
  host_.Set("kkm1", "секции", Json::array({1}));  // the register serves the goods' section
  for (const char* barcode : {"4600000000017", "4600000000024"}) {
    ASSERT_EQ(Till("добавитьпозициюпоштрихкоду", {barcode, -1, kNull, true, true, 0})["value"], true)
        << Messages();
  }
  EXPECT_EQ(host_.Get("form", "промежуточныйитог"), Json({{"currency", "143.90"}}));
  // The pay form gives each register its part, as the configuration does.
  host_.Set("kkm1", "сумма", Json({{"currency", "143.90"}}));
  const Json closed = Close(Currency(50), Currency(100), Currency::FromKopecks(610));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 100000 - 10000);
  ASSERT_EQ(Receipts().size(), 1u) << Tape();
  EXPECT_EQ(Receipts()[0].sum, 14390);
  EXPECT_EQ(host_.Call("stand", "Stock", {"00001"}), Json({{"currency", "11.00"}}));
  EXPECT_EQ(host_.Call("stand", "Stock", {"00002"}), Json({{"currency", "29.00"}}));
  EXPECT_THAT(Journal(), ElementsAre("11 54.90 1.00 54.90", "11 89.00 1.00 89.00", "40 6.10 1 50.00",
                                     "40 0.00 2 100.00", "55 null null 143.90"));
  EXPECT_THAT(Tape(), testing::ContainsRegex("Секция 1\n +1.000 X 143.90 +=143.90"));
}

// In training mode the check reaches the register as a text document: its lines are on the tape,
// and the fiscal drive holds no receipt.
TEST_F(DrivenRoad, ATrainingCheckIsPrintedButNotFiscal) {
  host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  host_.Set("data", "режимобучения", true);
  Sell("Хлеб", Currency(100));
  ASSERT_EQ(Close(Currency(100), Currency(), Currency(0)).value("value", Json()), true) << Messages();
  EXPECT_THAT(Receipts(), testing::IsEmpty());
  EXPECT_THAT(Tape(), HasSubstr("Нефискальный документ"));
  EXPECT_THAT(Tape(), HasSubstr("Секция 1 1 x 100 = 100")) << Paper();
}

// A bank decline leaves no receipt, and the check then paid in cash gives one; a check cancelled
// before its close never reaches the register.
TEST_F(DrivenRoad, ADeclineAndACancelledCheckLeaveNoReceipt) {
  CardPayType(5000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false);
  EXPECT_THAT(Messages(), HasSubstr("ОТКАЗАНО"));
  EXPECT_THAT(Receipts(), testing::IsEmpty()) << Tape();
  host_.Set("card", "Сумма", 0);
  ASSERT_EQ(Close(Currency(200), Currency(), Currency(11)).value("value", Json()), true) << Messages();
  ASSERT_EQ(Receipts().size(), 1u);
  EXPECT_EQ(Receipts()[0].sum, 18900);

  Sell("Кефир", Currency(60));
  ASSERT_EQ(Till("закрытьчек", {1, kNull}).value("value", Json()), true) << Messages();
  EXPECT_EQ(Receipts().size(), 1u) << Tape();
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
}

// What the opening of the next check sets on the form.
void AddOpeningFields(Json& shop) {
  for (const char* field : {"скидкасчекавпроцентах",
                            "количество",
                            "масса",
                            "скидкасчекавденьгах",
                            "кассир",
                            "организация",
                            "номероригчекапродажи",
                            "кодоригсно",
                            "режиморигчека",
                            "уидчекапродажи",
                            "количествотоваравчеке",
                            "код",
                            "штрихкод",
                            "наименование",
                            "количествосостава",
                            "цена",
                            "суммапокупки",
                            "секция",
                            "остаток",
                            "суммаскидки",
                            "процентскидки",
                            "продавец",
                            "скидкаокруглением",
                            "отображатьскидкувденьгах",
                            "причинавозврата",
                            "количествостроквчеке",
                            "суммабезскидки"})
    if (!shop["form"].contains(field)) shop["form"][field] = nullptr;
}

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

// The payment manager's path for the bonus part of a return: the form hands the check's goods to
// the real payment manager, whose bonus module asks its client how much of them the card may pay;
// a failed query is shown with the manager's own error.
TEST_F(ModeRoad, TheCheckGoodsReachThePaymentManagersBonusQuery) {
  const QString till = TestPath(u"bonus_till"_s);
  MakeFolders(till);
  for (const char16_t* file : {u"Bonusor", u"BonusorManaged"})
    ReplaceFile(till + u"/" + file + u".so", ReadFile(BuildPath(u"lib/"_s + file + u".so")));
  ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Бонусы\r\nDll=%1/Bonusor.so\r\n"_s.arg(till)));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  MakeFolders(TestPath(u"stands"_s));
  ReplaceFile(TestPath(u"stands/BonusorManaged.json"_s), R"({"cards": {"4000": {"balance": 10000}}})");
  host_.Send({{"on", "objects"},
              {"call", "СоздатьОбщийОбъект"},
              {"args", {"Tendora.Trovin", "МенеджерОплат"}},
              {"as", "manager"}});
  ASSERT_EQ(host_.Call("manager", "Init", {till.toStdString()}), 1);
  Scan("4600000000017");
  Scan("4600000000024");

  const auto query = [&](const char* card) {
    host_.Set("manager", "PayType", host_.Call("manager", "GetPayTypeIndex", {1}));
    EXPECT_EQ(host_.Call("manager", "GetMaxPayAmountOnCheckAllow", {host_.Get("manager", "PayType")}), 1);
    host_.Set("manager", "CardNumber", card);
    host_.Set("manager", "Amount", -14390);
    host_.Call("form", "добавитьпокупкивменеджероплат");
    host_.Call("manager", "ClearPays");
    return host_.Call("manager", "GetMaxPayAmountOnCheck");
  };
  // The goods would take 143.90 of bonuses; the card holds 100.00.
  ASSERT_EQ(query("4000"), 1) << host_.Get("manager", "LastErrorMsg");
  EXPECT_EQ(host_.Get("manager", "Amount"), 10000);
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

// The shop with a hook after each register's fiscal close that answers false: the register has
// closed the check, and its answer is lost on the way back.
QString ShopThatLosesTheAnswer() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/closing_sale_shop.json"_s)).toStdString());
  shop["handlers"]["ProtectedModules.CloseCheck_CloseFiscalCheck_бул.ПостОбработка"] = {{"refuse", true},
                                                                                        {"answer", false}};
  const QString path = TestPath(u"lost_answer_shop.json"_s);
  ReplaceFile(path, QByteArray::fromStdString(shop.dump()));
  return path;
}

class LostLinkRoad : public SaleRoad {
 protected:
  LostLinkRoad() : SaleRoad(ShopThatLosesTheAnswer()) {}
};

// The register closed the check and the link was lost before its answer came: the closing fails.
// Run again with the configuration's word that the register closed it, the closing finishes the
// printing and writes the check once: one receipt, one total, one journal entry.
TEST_F(LostLinkRoad, TheLinkLostAfterTheCloseLeavesOneReceipt) {
  Sell("Хлеб", Currency(100));
  EXPECT_EQ(Close(Currency(100), Currency(), Currency(0)).value("value", Json()), false);
  EXPECT_THAT(Paper(), HasSubstr("ИТОГ 100"));
  host_.Set("kkm1", "чекзакрыт", false);  // the till never heard that it closed
  host_.Set("form", "статуспослепотерисвязи", 1);
  const Json closed = Close(Currency(100), Currency(), Currency(0));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 100"), paper.rfind("ИТОГ 100")) << paper;
  EXPECT_THAT(Journal(), ElementsAre("40 0.00 1 100.00", "55 null null 100.00")) << Messages();
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
}

// The shop with the sale 57 of three loaves and a milk in the journal, and what a return by the
// sold check's number asks of it.
QString ShopWithASale() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/closing_sale_shop.json"_s)).toStdString());
  shop["settings"]["ПечататьКаждуюСтроку"] = 2;
  shop["settings"]["ПодтверждениеВозврата"] = false;
  shop["settings"]["ПределВозвратаПросмотраЧека"] = 0;
  shop["settings"]["ЗапретитьВозвратыНеВДеньПродажиПоККМ"] = false;
  for (const char* right : {"Сторно", "АннулированиеВозвратПоНомеруЧека", "ВозвратНеВТекущуюСмену"})
    shop["rights"][right] = true;
  shop["language"]["69"] = "Нет чеков для возврата: %п1";
  shop["form"]["сертификаты"] = {{"table", Json::array()}};
  AddOpeningFields(shop);
  // A return's pay types keep what the sold check paid by each.
  for (Json& pay : shop["form"]["видыоплаты"]["table"]) pay["Сумма_0"] = 0;
  const auto row = [](int type, const char* goods, const char* quantity, const char* price, const char* sum) {
    return Json{{"ТипТранзакции", type},
                {"КодТовара", goods},
                {"Количество", Json{{"currency", quantity}}},
                {"Сумма", Json{{"currency", sum}}},
                {"НомерЧека", 57},
                {"НомерПОС", 3},
                {"Секция", 1},
                {"Цена", Json{{"currency", price}}},
                {"ДатаТранзакции", {{"date", "2026-12-27T12:00:00"}}}};
  };
  shop["journal"] = {row(11, "00001", "3", "54.90", "164.70"), row(11, "00002", "1", "89.00", "89.00"),
                     row(54, "1|FPD9|x", "1", "0", "0"), row(55, "", "0", "0", "253.70")};
  const QString path = TestPath(u"sale_shop.json"_s);
  ReplaceFile(path, QByteArray::fromStdString(shop.dump()));
  return path;
}

class ReturnRoad : public SaleRoad {
 protected:
  ReturnRoad() : SaleRoad(ShopWithASale()) {
    EXPECT_EQ(Till("fnkkm_cashincome", {Object("kkm1"), Money(Currency(1000)), false, false})["value"], true);
    host_.Send({{"on", "cash"}, {"get", "СтрокаКэш"}, {"as", "cash_kind"}});
  }
  // The return command with the sold check's number typed in the main input field.
  Json Return() {
    host_.Set("form", "главноеполеввода", "57");
    return Till("оформитьвозврат", {nullptr, kNull}).value("value", Json());
  }
  // Closes the return in cash: the register's pay row, as the sold check's cash row gives it back.
  Json CloseReturn(Currency sum) {
    // A closed check leaves no pay types; the configuration gives the next one its own.
    host_.Send({{"on", "form"}, {"get", "видыоплаты"}, {"as", "pays"}});
    if (host_.Call("pays", "Количество") == 0) {
      host_.Send({{"on", "pays"}, {"call", "Добавить"}, {"as", "cash"}});
      host_.Set("cash", "ВидОплаты", 1);
      host_.Set("cash", "СтрокаКэш", Object("cash_kind"));
      host_.Set("cash", "СпособОплаты", 0);
      host_.Set("cash", "Сумма_0", 0);
    }
    host_.Set("kkm1", "сумма", Money(sum));
    host_.Send({{"on", "kkm1"}, {"get", "видыоплаты"}, {"as", "back"}});
    host_.Call("back", "Очистить");
    host_.Send({{"on", "back"}, {"call", "Добавить"}, {"as", "back_cash"}});
    for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{{"ВидОплаты", 1},
                                                                               {"Сумма", Money(sum)},
                                                                               {"СтрокаВО", Object("cash")},
                                                                               {"ЕстьОплата", false},
                                                                               {"ЕстьОжиданиеОплаты", false},
                                                                               {"СпособОплаты", 0},
                                                                               {"Подтверждение", 0}})
      host_.Set("back_cash", name, value);
    const Json closed = Close(sum, Currency(), Currency(0));
    // The configuration opens the next check once one is closed.
    if (closed.value("value", Json()) == true) Till("открытьчек", {nullptr, kNull});
    return closed;
  }
};

// The sale returned in two parts, each return closed by "закрытьчек": the bread first, the milk
// cancelled out of it; then the milk. A third return finds nothing left.
TEST_F(ReturnRoad, SellReturnPartThenTheRestAndAThirdReturnIsRefused) {
  ASSERT_EQ(Return(), true) << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 2);
  host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {1}}, {"as", "milk"}});
  ASSERT_EQ(Till("сторнопозициивчеке", {Object("milk"), kNull, true})["value"], true) << Messages();
  ASSERT_EQ(CloseReturn(Currency::FromKopecks(16470)).value("value", Json()), true) << Messages();
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
  // The loaves come back into stock once; the milk, cancelled out of the return, does not.
  EXPECT_EQ(host_.Call("stand", "Stock", {"00001"}), Json({{"currency", "15.00"}}));
  EXPECT_EQ(host_.Call("stand", "Stock", {"00002"}), Json({{"currency", "30.00"}}));

  ASSERT_EQ(Return(), true) << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 1) << "only the milk is left to return";
  host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {0}}, {"as", "left"}});
  EXPECT_EQ(host_.Get("left", "кодтовара"), "00002");
  ASSERT_EQ(CloseReturn(Currency(89)).value("value", Json()), true) << Messages();
  EXPECT_EQ(host_.Call("stand", "Stock", {"00002"}), Json({{"currency", "31.00"}}));

  EXPECT_EQ(Return(), false);
  EXPECT_THAT(Messages(), HasSubstr("Нет чеков для возврата: 57"));
  EXPECT_EQ(host_.Call("stand", "Stock", {"00001"}), Json({{"currency", "15.00"}}));
  EXPECT_EQ(host_.Call("stand", "Stock", {"00002"}), Json({{"currency", "31.00"}}));
  // The drawer paid out each return once: 1000 taken in, 164.70 and 89.00 given back.
  EXPECT_EQ(Till("fnkkm_getcashindrawer", {Object("kkm1")})["value"], Json({{"currency", "746.30"}}));
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
  const std::string paper = Paper();
  EXPECT_THAT(paper, HasSubstr("ИТОГ 164,7"));
  EXPECT_THAT(paper, HasSubstr("ИТОГ 89"));
  // Each return links to the sale and writes what went back and what it paid out, once: the bread
  // (the milk loaded and cancelled out of it), then the milk.
  EXPECT_THAT(Journal(), ElementsAre("11 54.90 3.00 164.70", "11 89.00 1.00 89.00", "54 0.00 1.00 0.00",
                                     "55 0.00 0.00 253.70", "80 253.70 4 57", "11 54.90 -3.00 -164.70",
                                     "11 89.00 -1.00 -89.00", "12 89.00 1.00 89.00", "40 0.00 1 -164.70",
                                     "55 null null -164.70", "80 253.70 4 57", "11 89.00 -1.00 -89.00",
                                     "40 0.00 1 -89.00", "55 null null -89.00"));
}

// The component's log at every level and code, into the test's folder "logs", and the cloud's
// keys, sealed as the installation stores them, before the component reads its settings.
class ComponentLogAtFullest {
 protected:
  static constexpr const char* kCloudKeys[] = {"5a6b7c8d9e0f11223344556677889900",
                                               "a1b2c3d4e5f60718293a4b5c6d7e8f90",
                                               "0f1e2d3c4b5a69788796a5b4c3d2e1f0"};
  ComponentLogAtFullest() {
    MakeFolders(TestPath(u"logs"_s));
    UpdateRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5", [](RegistryKey& key) {
      key.SetText(u"LogDir", TestPath(u"logs"_s));
      key.SetInteger(u"LogLevel", 9);
      key.SetText(u"LogCodeC", u"ABCDEFGHIJKLMNOPQRTUVWXYZ0123456789"_s);
    });
    UpdateRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5\\Cloud", [](RegistryKey& key) {
      key.SetText(u"WorkplaceId", u"12345"_s);
      const char* const names[] = {"WorkplaceKey", "TestPayServiceKey", "TestServiceKey"};
      for (size_t i = 0; i < std::size(names); ++i)
        key.SetText(QString::fromLatin1(names[i]), QString::fromLatin1(SealSetting(kCloudKeys[i])));
    });
  }
};

// The sale's road with every log at its fullest: the component's, and the payment manager's at
// level 9 with its method calls, which carry the card module's lines too. The card on the desk is
// one of its own, so that nothing else on the road could hold its number.
class LoudSaleRoad : protected ComponentLogAtFullest, public SaleRoad {
 protected:
  LoudSaleRoad() {
    card_ = "2200770112358132";
    track_ = card_ + "=2912101987654321";
    manager_log_ = "[LOG]\r\nenabled=1\r\nlevel=9\r\nmethodcall=1\r\nfilename=" +
                   TestPath(u"logs/tendora.log"_s).toUtf8() + "\r\n";
  }
};

// A card declined and then a card and cash sale, and the cash server's token parameters signed with
// the cloud's key: neither the card's number nor its track, which the form gives and the terminal
// answers with, nor a cloud key, is written anywhere the till writes. The stands keep their own
// state, which is the bank's and the register's, not the till's.
TEST_F(LoudSaleRoad, NoCardNumberTrackOrKeyReachesALog) {
  Till("au_получитьпараметрыдляполучениятокена", {}, "token");
  EXPECT_NE(host_.Get("token", "KDeviceHash"), "") << "the workplace key signed the parameters";
  CardPayType(15000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  EXPECT_EQ(Close(Currency(), Currency(189), Currency(0)).value("value", Json()), false);
  const Json closed = Close(Currency(100), Currency(100), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 15000 - 10000);
  EXPECT_EQ(host_.Finish(), 0);

  const QString logs = TestPath(u"logs"_s);
  EXPECT_THAT(ReadFile(logs + u"/tendora.log").toStdString(), HasSubstr("Pay"))
      << "the manager's log took the road";
  EXPECT_GE(CountFiles(logs), 2) << "the component's log took the road too";
  std::vector<QString> secrets = {QString::fromStdString(card_), QString::fromStdString(track_)};
  for (const char* key : kCloudKeys) secrets.push_back(QString::fromLatin1(key));
  EXPECT_THAT(FindPlanted(TestPath(), secrets, {u"stands"_s}), testing::IsEmpty());
  // The search does find what the logs hold, in their code page.
  EXPECT_THAT(FindPlanted(TestPath(), {u"Установка параметра 'Amount'"_s}),
              testing::Contains(u"logs/tendora.log: Установка параметра 'Amount' (code page 1251)"_s));
}

}  // namespace
}  // namespace tillon
