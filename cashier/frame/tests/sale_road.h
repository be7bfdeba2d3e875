// What the show tests of a sale's road through tillhost share: the payment manager's till folder,
// the road itself (the host with the 1C stand, the register stand and the terminal connector's
// stand, and the steps of a check), and the register stand served on loopback for the roads whose
// fiscal processing drives the register's equipment add-in.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_form.h"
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

using Json = TillHost::Json;

inline Json Money(Currency sum) { return {{"currency", sum.ToString(u'.').toStdString()}}; }
inline Json Object(const std::string& name) { return {{"object", name}}; }
inline const Json kNull = {{"null", true}};
inline constexpr char kCard[] = "5100200030004000";

// The payment manager's till folder: its files and the card terminal module beside them.
// `terminals` gives each register's terminal; `log` is the manager's own settings file.
inline QString MakeTill(const QByteArray& terminals, const QByteArray& log = {}) {
  const QString folder = TestPath(u"till"_s);
  MakeFolders(folder);
  ReplaceFile(folder + u"/Dualpay.so"_s, ReadFile(BuildPath(u"lib/Dualpay.so"_s)));
  ReplaceFile(folder + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + folder + u"/Dualpay.so\r\n"));
  if (!log.isEmpty()) ReplaceFile(folder + u"/Tendora_Settings.ini"_s, log);
  ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  ReplaceFile(folder + u"/InpasDualConnectorProperty.ini"_s, "TerminalID=;" + terminals + "\r\n");
  return folder;
}

// The payment manager's till folder with the bonus client's bridge as the pay type of section
// `pay_type`, and the client's world (its cards, payments) as `world` gives it.
inline QString MakeBonusTill(int pay_type, const QByteArray& world) {
  const QString folder = TestPath(u"bonus_till"_s);
  MakeFolders(folder);
  ReplaceFile(folder + u"/Bonusor.so"_s, ReadFile(BuildPath(u"lib/Bonusor.so"_s)));
  for (const char16_t* assembly : {u"BonusorManaged", u"ProcessingClient"})
    ReplaceFile(folder + u"/" + assembly + u".dll", ReadFile(BuildPath(u"lib/"_s + assembly + u".dll")));
  ReplaceFile(folder + u"/Tendora.ini"_s,
              ToAnsi(u"[%1]\r\nname=Бонусы\r\nDll=%2/Bonusor.so\r\n"_s.arg(pay_type).arg(folder)));
  ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, u"[%1]\r\nactive=1\r\n"_s.arg(pay_type).toLatin1());
  MakeFolders(TestPath(u"stands"_s));
  ReplaceFile(TestPath(u"stands/BonusorManaged.json"_s), world);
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
  void AddRegister(int number, bool open = true, const char* processing = "Fiscal.epf") {
    const std::string kkm = Kkm(number);
    if (number > 1) {
      host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
      host_.Set("data", "работаснесколькимиккм", true);
      host_.Send({{"on", "data"}, {"get", "таблицанастроекккм"}, {"as", "settings"}});
      host_.Send({{"on", "settings"}, {"call", "Добавить"}, {"as", "setting"}});
      for (const auto& [name, value] :
           std::vector<std::pair<std::string, Json>>{{"НомерСтроки", number},
                                                     {"ИмяОбработки", processing},
                                                     {"ЛУ", 1},
                                                     {"ИмяУстройства", "ККМ " + std::to_string(number)}})
        host_.Set("setting", name, value);
    }
    Till("fnkkm_init", {number, kNull, kNull}, kkm);
    if (open) {
      EXPECT_EQ(Till("fnkkm_opensession", {Object(kkm), nullptr})["value"], true);
    }
    host_.Send({{"on", "sample"}, {"call", "СкопироватьКолонки"}, {"as", kkm + "rows"}});
    StartCheckFields(host_, kkm, kkm + "rows");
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
    CardDesk(balance);
    host_.Expect("stand", "PaymentManager", {MakeTill(terminals, manager_log_).toStdString()});
    CardPayKind();
  }
  // The card terminal with one card on its desk, of `balance` kopecks.
  void CardDesk(int balance) {
    host_.New("TillonStand.ConnectorDesk", "desk");
    host_.Call("desk", "SetTerminals", {"T1"});
    host_.Call("desk", "AddCard", {card_, balance, false});
  }
  // A card pay type in the check that the bank pays, with the card of the desk.
  void CardPayKind() {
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
inline QString ShopWithADrivenRegister(
    uint16_t port, const QString& base = SourcePath(u"examples/closing_sale_shop.json"_s)) {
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

// What the opening of the next check sets on the form.
inline void AddOpeningFields(Json& shop) {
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

// The shop with the sale 57 of three loaves and a milk, 253.70, in the journal, and what a return by
// the sold check's number asks of it.
inline Json ShopWithASale() {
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
  return shop;
}

// `shop` as the test's file `name`: its path.
inline QString ShopFile(const Json& shop, const QString& name) {
  const QString path = TestPath(name);
  ReplaceFile(path, QByteArray::fromStdString(shop.dump()));
  return path;
}

}  // namespace tillon
