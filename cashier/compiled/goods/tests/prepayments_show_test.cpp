// Prepayments, advances and credit payments by method name on the built module, through tillhost
// on the example shop whose journal holds the earlier checks they settle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_form.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"

namespace tillon {
namespace {

using namespace Qt::StringLiterals;
using Json = TillHost::Json;
using testing::HasSubstr;
using testing::Not;

const Json kContext = {{"null", true}};
// The methods of this file take the form itself where others take a Null check context.
const Json kForm = {{"object", "form"}};

Json Money(const char* amount) { return {{"currency", amount}}; }

Json Row(int check, int type, const char* goods, const char* quantity, const char* price, const char* sum) {
  return Json{{"ТипТранзакции", type},
              {"КодТовара", goods},
              {"Количество", Money(quantity)},
              {"Цена", Money(price)},
              {"Сумма", Money(sum)},
              {"НомерЧека", check},
              {"НомерПОС", 3},
              {"Секция", type == 11 ? 1 : 0},
              {"ДатаТранзакции", {{"date", "2026-12-27T12:00:00"}}}};
}

// The fiscal QR code of the prepayment check 61.
constexpr const char* kQr = "t=20261227T1200&s=109.80&fn=9999078900001&i=777&fp=1&n=1";

// The journal: the prepayment check 61 (two loaves, its receipt 777), a prepayment 62 returned and
// one 64 shipped in full, the credit sale 70 of a milk and the credit 71 paid off, the advance 80
// and the advance 81 spent, and check 90 twice. Check 61's number is used again by a later sale on
// the same POS.
QString ShopFile() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["registers"] = Json::array({{{"номер", 1}, {"наименование", "ККМ 1"}, {"секции", {1}}}});
  for (const char* name : {"ПодтверждениеПредоплаты", "ПодтверждениеВозвратаПредоплаты",
                           "ПодбиратьЧекПредоплатыБезОстаткаАванса",
                           "ИспользоватьЧекПредоплатыДляОплатыАвансом", "ПодтверждениеВозвратаОплатыКредита"})
    shop["settings"][name] = false;
  shop["settings"]["ПодтверждениеВозвратаПредоплаты"] = true;
  shop["settings"]["ПределВозвратаПросмотраЧека"] = 0;
  shop["settings"]["СпособВыбораПродавца"] = 0;
  shop["settings"]["СквознаяНумерацияЧеков"] = false;
  shop["settings"]["ОбнулятьНумерациюЧековПосле"] = 0;
  shop["settings"]["ОсновнойРежимЧека"] = 0;
  shop["settings"]["ПечататьКаждуюСтроку"] = 2;
  shop["goods"].push_back({{"код", "00999"}, {"наименование", "Аванс"}, {"цена", 0}, {"остаток", 0}});
  shop["settings"]["ПолучитьПродавцов"] = Json::array({{{"Код", " 007 "}, {"Наименование", "Иванов"}}});
  shop["rights"]["СформироватьЧекКоррекции"] = true;
  shop["language"]["69"] = "Чек %п1 не найден";
  shop["language"]["273"] = "В чеке %п1 нет товаров";
  shop["language"]["379"] = "Предоплата";
  shop["language"]["386"] = "Отгружена";
  shop["language"]["387"] = "%_1 №%_2 %_3";
  shop["form"]["оплатыуслуг"] = {{"table", Json::array()}};
  shop["form"]["подборбезтаблицы"] = false;
  shop["transaction_analogs"] = {{"611", 11}};
  shop["form"]["видыоплаты"] = {{"table", Json::array({{{"ВидОплаты", 1}, {"Сумма", 0}}})}};
  shop["journal"] = {
      Row(61, 11, "00001", "2", "54.90", "109.80"),
      Row(61, 600, "P61", "1", "109.80", "109.80"),
      Row(61, 54, "1|i=777|x", "1", "0", "0"),
      Row(61, 55, "", "0", "0", "109.80"),
      Row(62, 11, "00001", "1", "54.90", "54.90"),
      Row(62, 600, "P62", "1", "54.90", "54.90"),
      Row(62, 55, "", "0", "0", "54.90"),
      Row(63, 600, "P62", "1", "54.90", "0"),
      Row(63, 55, "", "0", "0", "-54.90"),
      Row(70, 11, "00002", "1", "89.00", "89.00"),
      Row(70, 500, "K70", "1", "89.00", "89.00"),
      Row(70, 55, "", "0", "0", "89.00"),
      Row(71, 500, "K71", "1", "50.00", "0"),
      Row(71, 55, "", "0", "0", "50.00"),
      Row(80, 700, "A80", "1", "150.00", "150.00"),
      Row(80, 54, "1|i=888|x", "1", "0", "0"),
      Row(80, 55, "", "0", "0", "150.00"),
      Row(81, 700, "A81", "1", "70.00", "0"),
      Row(81, 55, "", "0", "0", "70.00"),
      Row(64, 600, "P64", "1", "30.00", "30.00"),
      Row(64, 55, "", "0", "0", "30.00"),
      Row(65, 600, "P64", "-1", "30.00", "0"),
      Row(65, 55, "", "0", "0", "-30.00"),
      Row(61, 11, "00002", "1", "89.00", "89.00"),
      Row(61, 55, "", "0", "0", "89.00"),
      Row(90, 11, "00001", "3", "54.90", "164.70"),
      Row(90, 55, "", "0", "0", "164.70"),
      Row(90, 11, "00002", "1", "89.00", "89.00"),
      Row(90, 31, "00002", "1", "89.00", "89.00"),
      Row(90, 55, "", "0", "0", "0"),
      Row(92, 611, "00001", "1", "54.90", "54.90"),
      Row(92, 55, "", "0", "0", "54.90"),
      Row(92, 11, "00002", "1", "89.00", "89.00"),
      Row(92, 55, "", "0", "0", "89.00"),
      Row(95, 11, "00009", "1", "1", "1"),
      Row(95, 55, "", "0", "0", "1"),
      Row(95, 11, "00001", "1", "54.90", "54.90"),
      Row(95, 64, "", "0", "0", "0"),
      Row(95, 80, "", "0", "0", "0"),
      Row(95, 11, "00002", "1", "89.00", "89.00"),
      Row(95, 55, "", "0", "0", "143.90"),
      Row(95, 11, "00003", "1", "10.00", "10.00"),
  };
  const QString file = TestPath(u"shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  return file;
}

class PrepaymentMethods : public TillForm {
 protected:
  PrepaymentMethods() { Start(); }
  void Start() {
    TillForm::Start(ShopFile());
    host_->Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  }
  std::string Messages() { return host_->Get("stand", "Messages").dump(); }
  // The types of the open check's temporary transactions, in order.
  std::vector<int> TemporaryTypes() {
    host_->Send({{"on", "data"}, {"call", "получитьвремтранзакциичека"}, {"as", "temporary"}});
    std::vector<int> types;
    const int count = host_->Call("temporary", "Количество").get<int>();
    for (int i = 0; i < count; ++i) {
      host_->Send({{"on", "temporary"}, {"call", "Получить"}, {"args", {i}}, {"as", "t"}});
      types.push_back(host_->Get("t", "ТипТранзакции").get<int>());
    }
    return types;
  }
};

TEST_F(PrepaymentMethods, APrepaymentOpensAPrepaymentCheckOnTheRegister) {
  EXPECT_EQ(Till("оформитьпредоплату", {nullptr, kForm}), true);
  EXPECT_EQ(Form("текущийрежимчека"), 2);
  EXPECT_EQ(Form("типчека_продажа"), true);
  EXPECT_EQ(TemporaryTypes(), std::vector<int>{600});
}

TEST_F(PrepaymentMethods, TheManualReturnOfAPrepaymentAsksFirst) {
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {"Нет"}}});
  EXPECT_EQ(Till("оформитьвозвратпредоплаты", {nullptr, kForm}), false);
  EXPECT_THAT(Messages(), HasSubstr("возврат предоплаты вручную"));
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {"Да"}}});
  EXPECT_EQ(Till("оформитьвозвратпредоплаты", {nullptr, kForm}), true);
  EXPECT_EQ(Form("текущийрежимчека"), 2);
  EXPECT_EQ(Form("типчека_продажа"), false);
}

TEST_F(PrepaymentMethods, AShipmentLoadsThePrepaymentChecksGoodsByIdentifierOrQr) {
  for (const char* identifier : {"P61", kQr}) {
    SCOPED_TRACE(identifier);
    EXPECT_EQ(Till("оформитьотгрузкупопредоплате", {identifier, kForm}), true);
    EXPECT_EQ(Form("текущийрежимчека"), 4);
    EXPECT_EQ(Form("типчека_продажа"), true);
    // Only the prepayment check's loaves, not the later sale under the same number.
    ASSERT_EQ(LineCount(), 1);
    EXPECT_EQ(Line(0, "кодтовара"), "00001");
    EXPECT_EQ(Line(0, "количествосостава"), Money("2.00"));
    EXPECT_EQ(Form("промежуточныйитог"), Money("109.80"));
    Start();
  }
}

TEST_F(PrepaymentMethods, AShipmentIsRefusedWithoutALivePrepayment) {
  const struct {
    const char* identifier;
    const char* shown;
  } kCases[] = {
      {"P62", "По данному чеку предоплаты был оформлен возврат!"},
      {"P64", "предоплата №64 отгружена"},
      {"P99", "Чек предоплаты с данным идентификатором не найден в транзакциях"},
      {"t=20261227T1200&s=1.00&fn=1&i=12345&fp=1&n=1", "Чек предоплаты не найден"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(Till("оформитьотгрузкупопредоплате", {c.identifier, kForm}), false);
    EXPECT_THAT(Messages(), HasSubstr(c.shown));
    EXPECT_EQ(LineCount(), 0);
  }
  // Counted again by the checks that shipped it, the prepayment 64 has shipped nothing: it is no
  // longer refused, but its check holds no goods, and the check goes back to its mode.
  host_->Set("data", "ПодбиратьЧекПредоплатыБезОстаткаАванса", true);
  EXPECT_EQ(Till("оформитьотгрузкупопредоплате", {"P64", kForm}), false);
  EXPECT_THAT(Messages(), HasSubstr("В чеке предоплаты не найдены товары."));
  EXPECT_EQ(Form("текущийрежимчека"), 0);

  // A blank identifier is no shipment, and nothing is said.
  const std::string before = Messages();
  EXPECT_EQ(Till("оформитьотгрузкупопредоплате", {" ", kForm}), false);
  EXPECT_EQ(Messages(), before);
}

TEST_F(PrepaymentMethods, ACreditIsPaidByItsIdentifierAndRefusedWhenPaidOff) {
  EXPECT_EQ(Till("оформитьоплатукредита", {"K70", kForm}), true);
  EXPECT_EQ(Form("текущийрежимчека"), 3);
  ASSERT_EQ(LineCount(), 1);
  EXPECT_EQ(Line(0, "кодтовара"), "00002");
  EXPECT_EQ(Form("промежуточныйитог"), Money("89.00"));

  Start();
  EXPECT_EQ(Till("оформитьоплатукредита", {"K71", kForm}), false);
  EXPECT_THAT(Messages(), HasSubstr("Кредит полностью оплачен!"));
  EXPECT_EQ(LineCount(), 0);

  // A form that leaves the pick table Undefined loads the credit all the same.
  Start();
  host_->Set("form", "подборбезтаблицы", true);
  EXPECT_EQ(Till("оформитьоплатукредита", {"K70", kForm}), true);
  EXPECT_EQ(Form("текущийрежимчека"), 3);
  EXPECT_EQ(LineCount(), 1);

  // Without an identifier the check only becomes a manual credit payment.
  Start();
  EXPECT_EQ(Till("оформитьоплатукредита", {"", kForm}), true);
  EXPECT_EQ(Form("текущийрежимчека"), 3);
  EXPECT_EQ(LineCount(), 0);
}

// The credit paid in part: the register's repayment is spread over the loaded line, and the line
// takes the only seller there is. Both write the check's transactions without a change begun, as
// the configuration takes them.
TEST_F(PrepaymentMethods, APartOfACreditIsSpreadOverItsLinesAndTheLineTakesItsSeller) {
  ASSERT_EQ(Till("оформитьоплатукредита", {"K70", kForm}), true);
  host_->Send({{"on", "data"}, {"get", "списокккм"}, {"as", "registers"}});
  host_->Send({{"on", "registers"}, {"call", "Получить"}, {"args", {0}}, {"as", "kkm"}});
  host_->Set("kkm", "суммагашениякредита", Money("50.00"));
  Till("выполнитьпересчетсуммпорежимучека", {kForm});
  EXPECT_EQ(Line(0, "суммапорежимучека"), Money("50.00"));
  host_->Send({{"on", "data"}, {"call", "получитьвремтранзакциичека"}, {"as", "temporary"}});
  host_->Send({{"on", "temporary"}, {"call", "Найти"}, {"args", {100, "Код"}}, {"as", "t"}});
  EXPECT_EQ(host_->Get("t", "Сумма"), Money("50.00"));

  host_->Set("data", "ВыбиратьПродавца", 1);
  host_->Send({{"on", "form"}, {"get", "элтсоставчека"}, {"as", "current"}});
  host_->Send({{"on", "lines"}, {"call", "Получить"}, {"args", {0}}, {"as", "line"}});
  host_->Set("current", "ТекущаяСтрока", Json{{"object", "line"}});
  Till("выбратьпродавца", {kContext});
  EXPECT_EQ(Line(0, "продавец"), "007");
  // The credit payment check holds the credit's transaction, which its close and its return read.
  EXPECT_EQ(TemporaryTypes(), (std::vector<int>{11, 500, 90}));
}

// An advance is the advance goods at the amount the cashier enters, marked as an advance payment
// and kept out of discounts; with no amount the check goes back to its main mode.
TEST_F(PrepaymentMethods, AnAdvanceIsTakenAsOneLineOfTheAdvanceGoods) {
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {Money("150.00")}}});
  EXPECT_EQ(Till("приемаванса", {kForm}), true);
  EXPECT_EQ(Form("текущийрежимчека"), 5);
  ASSERT_EQ(LineCount(), 1);
  EXPECT_EQ(Line(0, "суммапокупки"), Money("150.00"));
  EXPECT_EQ(Line(0, "доступендляскидок"), false);
  host_->Send({{"on", "data"}, {"call", "получитьтовар"}, {"args", {999, "Код"}}, {"as", "advance"}});
  EXPECT_EQ(host_->Get("advance", "признакпредметарасчета"), 10);
  host_->Send({{"on", "advance"}, {"get", "допреквизиты"}, {"as", "requisites"}});
  host_->Send({{"on", "requisites"}, {"call", "Найти"}, {"args", {36, "Код"}}, {"as", "sign"}});
  EXPECT_EQ(host_->Get("sign", "значение"), "3");

  Start();
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {nullptr}}});
  EXPECT_EQ(Till("приемаванса", {kForm}), false);
  EXPECT_EQ(Form("текущийрежимчека"), 0);
  EXPECT_EQ(LineCount(), 0);

  Start();
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {"Да"}}});
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {Money("70.00")}}});
  EXPECT_EQ(Till("оформитьвозвратавансовогоплатежа", {nullptr, kForm}), true);
  EXPECT_EQ(Form("текущийрежимчека"), 5);
  EXPECT_EQ(Form("типчека_продажа"), false);
  EXPECT_EQ(Line(0, "суммапокупки"), Money("70.00"));
}

TEST_F(PrepaymentMethods, AnAdvanceIsOffsetOnceAndASpentOneNot) {
  const auto offset = [&](const char* identifier) {
    return host_->Send(
        {{"on", "till"}, {"call", "зачетаванса"}, {"args", {identifier, 0, false, kForm, "x"}}});
  };
  Json answer = offset("A80");
  EXPECT_EQ(answer["value"], true) << answer.dump();
  EXPECT_THAT(Messages(), HasSubstr("Аванс: Аванс A80 150"));
  // Again, by its identifier or by its receipt's QR code.
  for (const char* again : {"A80", "t=20261227T1200&s=150.00&fn=9999078900001&i=888&fp=1&n=1"}) {
    answer = offset(again);
    EXPECT_EQ(answer["value"], false);
    EXPECT_THAT(answer.dump(), HasSubstr("Выбранный аванс уже был применен в текущем чеке"));
  }
  answer = offset("A81");
  EXPECT_EQ(answer["value"], false);
  EXPECT_THAT(answer.dump(), HasSubstr("Аванс полностью потрачен"));
  EXPECT_THAT(Messages(), Not(HasSubstr("A81")));
}

TEST_F(PrepaymentMethods, TheTransactionsOfACheckByOneOfThem) {
  // Check 95 three times: before, the one of the milk, and one still open after it.
  host_->Send({{"on", "data"}, {"call", "получитьтранзкциипономеручека"}, {"args", {95}}, {"as", "all"}});
  const auto types_by = [&](int index) {
    host_->Send({{"on", "all"}, {"call", "Получить"}, {"args", {index}}, {"as", "given"}});
    host_->Send({{"on", "till"},
                 {"call", "получитьтранзакциичекапооднойтранзакции"},
                 {"args", {{{"object", "given"}}}},
                 {"as", "check"}});
    std::vector<std::string> codes;
    const int count = host_->Call("check", "Количество").get<int>();
    for (int i = 0; i < count; ++i) {
      host_->Send({{"on", "check"}, {"call", "Получить"}, {"args", {i}}, {"as", "t"}});
      codes.push_back(std::to_string(host_->Get("t", "ТипТранзакции").get<int>()) + ":" +
                      host_->Get("t", "КодТовара").get<std::string>());
    }
    return codes;
  };
  const std::vector<std::string> milk_check = {"11:00001", "11:00002", "55:"};
  EXPECT_EQ(types_by(2), milk_check) << "from its first line";
  EXPECT_EQ(types_by(6), milk_check) << "from its end";
  EXPECT_EQ(types_by(7), std::vector<std::string>{"11:00003"}) << "a check not ended yet";
}

// Numbered throughout the registers, a check takes the number after the journal's last check, or 1
// when the shop starts its numbering again.
TEST_F(PrepaymentMethods, ACheckNumberedThroughoutFollowsTheJournal) {
  EXPECT_EQ(Till("получитьномерчекапотранзакциям", {0}), 95);
  EXPECT_EQ(Till("получитьномерчекапотранзакциям", {1}), Money("96.00"));
  host_->Set("data", "РаботаСНесколькимиККМ", true);
  host_->Set("data", "СквознаяНумерацияЧеков", true);
  Till("установитьномерчека", {});
  EXPECT_EQ(host_->Get("data", "НомерЧека"), Money("96.00"));
  host_->Set("data", "ОбнулятьНумерациюЧековПосле", 95);
  Till("установитьномерчека", {});
  EXPECT_EQ(host_->Get("data", "НомерЧека"), 1);
}

TEST_F(PrepaymentMethods, ACorrectionLoadsTheOneCheckOfItsNumberWithGoodsLeft) {
  // Check 90 twice: three loaves, and a milk sold and taken back in the same check, which is no
  // candidate; the one left is loaded without a choice.
  host_->Set("form", "главноеполеввода", "90");
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {"Да"}}});
  EXPECT_EQ(Till("оформитькоррекцию", {kContext, kForm}), true) << Messages();
  ASSERT_EQ(LineCount(), 2) << "loaded on the loading context and then on the check";
  EXPECT_EQ(Line(1, "кодтовара"), "00001");
  EXPECT_EQ(Line(1, "цена"), Money("54.90"));
  EXPECT_EQ(Line(1, "суммапокупки"), Money("164.70"));
  EXPECT_EQ(Form("номероригчекапродажи"), 90);
  EXPECT_EQ(Form("типчека_продажа"), true);

  Start();
  host_->Set("form", "главноеполеввода", "91");
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {"Да"}}});
  EXPECT_EQ(Till("оформитькоррекцию", {kContext, kForm}), false);
  EXPECT_THAT(Messages(), HasSubstr("Чек 91 не найден"));

  // A prepayment and a sale under one number: each is listed as what it is, and the sale chosen.
  Start();
  host_->Set("form", "главноеполеввода", "92");
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {"Да"}}});
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {1}}});
  EXPECT_EQ(Till("оформитькоррекцию", {kContext, kForm}), true) << Messages();
  EXPECT_THAT(Messages(), HasSubstr("Предоплата №92 от 27.12.2026 на сумму 54.90; Чек №92 от 27.12.2026"));
  ASSERT_GE(LineCount(), 1);
  EXPECT_EQ(Line(LineCount() - 1, "кодтовара"), "00002");

  // Check 95 of two goods, chosen: its range starts after the earlier check 95's end and passes
  // over the link and note inside it.
  Start();
  host_->Set("form", "главноеполеввода", "95");
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {"Да"}}});
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {1}}});
  EXPECT_EQ(Till("оформитькоррекцию", {kContext, kForm}), true) << Messages();
  std::vector<std::string> codes;
  for (int i = 0; i < LineCount(); ++i) codes.push_back(Line(i, "кодтовара").get<std::string>());
  EXPECT_EQ(codes, (std::vector<std::string>{"00001", "00002", "00001", "00002"}));

  // Not confirmed: nothing is read.
  Start();
  host_->Send({{"on", "stand"}, {"call", "AnswerNext"}, {"args", {"Нет"}}});
  EXPECT_EQ(Till("оформитькоррекцию", {kContext, kForm}), false);
  EXPECT_EQ(LineCount(), 0);
}

}  // namespace
}  // namespace tillon
