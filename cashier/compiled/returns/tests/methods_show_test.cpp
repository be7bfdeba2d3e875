// Storno and returns by method name on the built module, through tillhost on the example shop.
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

// An object with a "null" key, not a JSON null: the calls below pass nullptr as well, and the two
// reach the host as different arguments.
const Json kContext = {{"null", true}};

int LineCountOf(TillHost& host) { return host.Call("lines", "Количество").get<int>(); }

// The amount stays text, so a comparison with the host's answer is exact to the character. The
// journal below is written with the quantity "3", yet the line of its return is expected as
// "3.00".
Json Money(const char* amount) { return {{"currency", amount}}; }

// The example shop with lines printed at the close, the rights asked for given or not, and the
// sale 57 of three loaves and a milk in the journal.
QString ShopFile(bool rights) {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["registers"] = Json::array({{{"номер", 1}, {"наименование", "ККМ 1"}, {"секции", {1}}}});
  shop["settings"]["ПечататьКаждуюСтроку"] = 2;
  shop["settings"]["ПодтверждениеВозврата"] = false;
  shop["settings"]["ПределВозвратаПросмотраЧека"] = 0;
  shop["settings"]["ЗапретитьВозвратыНеВДеньПродажиПоККМ"] = true;
  shop["rights"]["Сторно"] = rights;
  shop["rights"]["АннулированиеВозвратПоНомеруЧека"] = rights;
  // Granted whatever the parameter says, so the runs without rights differ only in the two entries
  // above.
  shop["rights"]["ВозвратНеВТекущуюСмену"] = true;
  shop["form"]["оплатыуслуг"] = {{"table", Json::array()}};
  shop["form"]["видыоплаты"] = {{"table", Json::array({{{"ВидОплаты", 1}, {"Сумма", 0}}})}};
  // Each row shares the check number, register place, section, price and date; only the type,
  // goods, quantity and sum vary.
  const auto row = [](int type, const char* goods, const char* quantity, const char* sum) {
    return Json{{"ТипТранзакции", type},
                {"КодТовара", goods},
                {"Количество", Money(quantity)},
                {"Сумма", Money(sum)},
                {"НомерЧека", 57},
                {"НомерПОС", 3},
                {"Секция", 1},
                {"Цена", Money("54.90")},
                {"ДатаТранзакции", {{"date", "2026-12-27T12:00:00"}}}};
  };
  // The one goods row is 3 x 54.90 = 164.70 and the last row repeats that sum as the check's
  // total, so a return of check 57 gives a single line.
  shop["journal"] = {row(11, "00001", "3", "164.70"), row(54, "1|FPD9|x", "1", "0"),
                     row(55, "", "0", "164.70")};
  // A second call within a test uses the same file name and replaces the content with the shop of
  // the new rights.
  const QString file = TestPath(u"shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  return file;
}

class ReturnMethods : public TillForm {
 protected:
  // Hides the base Start, which therefore has to be named with its class. The rights go into the
  // file before the host reads it, so changing them takes another Start.
  void Start(bool rights) { TillForm::Start(ShopFile(rights)); }
  void Sell(const char* code) {
    // A refused sale is recorded as a failure but does not stop the test, so the checks after it
    // may fail as a consequence.
    EXPECT_EQ(Till("добавитьпозициюпокодуартикулу", {code, "Код", "", -1, kContext, 0, ""}), true);
  }
};

TEST_F(ReturnMethods, AStornoWithAndWithoutTheRight) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "with the right" : "without it");
    Start(right);
    Sell("00001");
    Sell("00002");
    // Names the first line on the host, so that the storno can be given the line itself as an
    // object. The line must have been sold first.
    host_->Send({{"on", "lines"}, {"call", "Получить"}, {"args", {0}}, {"as", "bread"}});
    EXPECT_EQ(Till("сторнопозициивчеке", {{{"object", "bread"}}, kContext, true}), right);
    // A cancelled line is not removed: it keeps its place 0 and changes its type to 2.
    EXPECT_EQ(Line(0, "тип"), right ? 2 : 0);
    // The sales come to 54.90 + 89.00 = 143.90; with the bread cancelled 89.00 is left, and the
    // count below leaves the cancelled line out too.
    EXPECT_EQ(Form("промежуточныйитог"), right ? Money("89.00") : Money("143.90"));
    EXPECT_EQ(Form("количествостроквчеке"), right ? 1 : 2);
  }
}

TEST_F(ReturnMethods, AReturnBySoldCheckNumberAndWithoutOne) {
  Start(true);
  host_->Set("form", "главноеполеввода", "57");
  // No line is passed: the number of the sold check comes from the main input field, which has to
  // be set before the call.
  EXPECT_EQ(Till("оформитьвозврат", {nullptr, kContext}), true);
  ASSERT_EQ(LineCount(), 1);
  EXPECT_EQ(Line(0, "количествосостава"), Money("3.00"));
  EXPECT_EQ(Form("типчека_продажа"), false);
  EXPECT_EQ(Form("этовозвратпономеру"), true);
  EXPECT_EQ(Till("этофискальныйвозвратчека", {{{"object", "form"}}}), true) << "sold in the open shift";

  Start(false);
  host_->Set("form", "главноеполеввода", "57");
  EXPECT_EQ(Till("оформитьвозврат", {nullptr, kContext}), false);
  EXPECT_THAT(host_->Get("stand", "Messages").dump(), HasSubstr("Ошибка: 142"));
  EXPECT_EQ(LineCount(), 0);
  // Nothing typed: the check becomes a return without a sold check.
  host_->Set("form", "главноеполеввода", "");
  // Succeeds with the right still off: the refusal above concerns a return by number, not one with
  // an empty field.
  EXPECT_EQ(Till("оформитьвозврат", {nullptr, kContext}), true);
  EXPECT_EQ(Form("типчека_продажа"), false);
}

// The sale's shop of the closing, with the form's fields that opening a check writes and the
// rights and settings of a return by number.
QString SaleShopFile() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/closing_sale_shop.json"_s)).toStdString());
  // The value is itself JSON kept as text, hence the escaped quotes.
  shop["register_settings"][0]["Параметры"] = "{\"БезНДС\": 0, \"ИспользоватьНесколькоСНО\": 0}";
  shop["settings"]["ПодтверждениеВозврата"] = false;
  shop["settings"]["ПределВозвратаПросмотраЧека"] = 0;
  shop["settings"]["ЗапретитьВозвратыНеВДеньПродажиПоККМ"] = true;
  shop["rights"]["АннулированиеВозвратПоНомеруЧека"] = true;
  shop["rights"]["ВозвратНеВТекущуюСмену"] = true;
  Json& form = shop["form"];
  // These assignments also overwrite a value the example already gives, so each field starts from
  // the same state.
  for (const char* name : {"количествостроквчеке", "скидкасчекавпроцентах", "масса", "скидкасчекавденьгах",
                           "суммабезскидки", "номероригчекапродажи", "кодоригсно", "режиморигчека",
                           "количествотоваравчеке", "код", "количествосостава", "цена", "суммапокупки",
                           "секция", "остаток", "суммаскидки", "процентскидки", "скидкаокруглением"})
    form[name] = 0;
  for (const char* name : {"уидчекапродажи", "штрихкод", "наименование", "продавец"}) form[name] = "";
  for (const char* name : {"кассир", "организация", "причинавозврата"}) form[name] = nullptr;
  form["количество"] = 1;
  form["отображатьскидкувденьгах"] = false;
  form["сертификаты"] = {{"table", Json::array({{{"СтрокаВидаОплаты", nullptr}}})}};
  // Taken by reference, so the zeros land in the shop that is written out. With no payment rows
  // the loop does nothing.
  for (Json& row : form["видыоплаты"]["table"]) {
    row["Сумма_0"] = 0;
    row["Сдача_0"] = 0;
  }
  const QString file = TestPath(u"sale_shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  return file;
}

// A sale registered by code and closed in cash, then returned by its number in the same session:
// the closing takes the lines' tax groups as they were registered, and the return finds the check
// emptied by the close.
TEST(SaleAndReturnMethods, ASaleClosedIsReturnedByItsNumber) {
  TillHost host({u"--shop"_s, SaleShopFile()});
  host.Attach("AddIn.Tallix", "till");
  // Each step stores its result under the "as" name and later steps address it by that name, so
  // the order matters: manager, form, then the form's tables, and the cash row from the payments.
  host.Send({{"on", "1c"}, {"get", "МенеджерОбъектов"}, {"as", "manager"}});
  host.Send(
      {{"on", "manager"}, {"call", "получитьобщийобъект"}, {"args", {"Регистрация.Форма"}}, {"as", "form"}});
  host.Send({{"on", "form"}, {"get", "составчека"}, {"as", "lines"}});
  host.Send({{"on", "form"}, {"get", "видыоплаты"}, {"as", "pays"}});
  host.Send({{"on", "pays"}, {"call", "Получить"}, {"args", {0}}, {"as", "cash"}});
  host.Send({{"on", "form"}, {"get", "оплатыуслуг"}, {"as", "services"}});
  host.Call("services", "Очистить");
  // Checks that the call itself went through, apart from what it returned: a method may run and
  // still answer false. An answer without a value becomes null, which fails a comparison with
  // true.
  const auto till = [&](const std::string& method, const std::vector<Json>& args) {
    const Json answer = host.Send({{"on", "till"}, {"call", method}, {"args", args}});
    EXPECT_EQ(answer["ok"], true) << method << ": " << answer.dump();
    return answer.value("value", Json());
  };
  // Sent directly, not through the helper, because the register must be kept under a name for the
  // session opening and the settings that follow.
  host.Send({{"on", "till"}, {"call", "fnkkm_init"}, {"args", {1, kContext, kContext}}, {"as", "kkm"}});
  ASSERT_EQ(till("fnkkm_opensession", {{{"object", "kkm"}}, nullptr}), true);
  host.Set("kkm", "секции", Json::array({1}));

  ASSERT_EQ(till("открытьчек", {nullptr, kContext}), true);
  ASSERT_EQ(till("добавитьпозициюпокодуартикулу", {"00001", "Код", "", -1, kContext, 0, ""}), true);
  ASSERT_EQ(till("добавитьпозициюпокодуартикулу", {"00002", "Код", "", -1, kContext, 0, ""}), true);
  EXPECT_EQ(host.Get("form", "промежуточныйитог"), Money("143.90"));
  // The configuration's form keeps the register's part of the check; the stand's leaves it to us.
  host.Set("kkm", "сумма", Money("143.90"));
  host.Set("cash", "Сумма", Money("200"));
  // Queued before the closing, which takes it as its answer: 200 - 143.90 = 56.10 of change. The
  // paper shows these sums with a comma and no trailing zero.
  host.Call("stand", "AnswerNext", {Money("56.10")});
  ASSERT_EQ(till("закрытьчек", {0, kContext}), true) << host.Get("stand", "Messages").dump();
  const std::string paper = host.Call("stand", "Paper", {0}).dump();
  EXPECT_THAT(paper, HasSubstr("ИТОГ 143,9"));
  EXPECT_THAT(paper, HasSubstr("СДАЧА 56,1"));
  EXPECT_EQ(LineCountOf(host), 0);

  // The close left no lines, and a new check is opened before the return is asked for.
  ASSERT_EQ(till("открытьчек", {nullptr, kContext}), true);
  host.Set("form", "главноеполеввода", "1");
  ASSERT_EQ(till("оформитьвозврат", {nullptr, kContext}), true) << host.Get("stand", "Messages").dump();
  EXPECT_EQ(LineCountOf(host), 2);
  EXPECT_EQ(host.Get("form", "типчека_продажа"), false);
  // The return's total stays positive, equal to the sale's; its direction is told by the flag
  // above.
  EXPECT_EQ(host.Get("form", "промежуточныйитог"), Money("143.90"));
  EXPECT_EQ(till("этофискальныйвозвратчека", {{{"object", "form"}}}), true);
}

}  // namespace
}  // namespace tillon
