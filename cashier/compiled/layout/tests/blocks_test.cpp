// Template sections, the shift report block, and the pay structures that the receipts read.
#include <gmock/gmock.h>

#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/template_sections.h"
#include "cashier/compiled/layout/tests/check_fixture.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

// The payment list covers the naming cases of the shift report. Number 1 has one name and prints
// as Наличные. Number 2 has two names, Карта and Мир, and number 3 a blank one, so both print as
// bare numbers.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"номерчека": 15, "выбиратькредитнуюкарту": "Кредит",
               "получитьвидыоплат": {"table": [
                 {"номероплатывккм": 1, "наименование": "Наличные"}, {"номероплатывккм": 2, "наименование": "Карта"},
                 {"номероплатывккм": 0, "наименование": "Сертификат"}, {"номероплатывккм": 2, "наименование": "Мир"},
                 {"номероплатывккм": 7, "наименование": "Рассрочка"}, {"номероплатывккм": 3, "наименование": " "}]}},
  "session": {"режимавтоматическоготестирования": true},
  "registers": [{"номер": 1, "видыоплаты": null, "сумма": 0, "суммаскидки": 0, "суммаклиента": 0}],
  "form": {"типчека_продажа": true, "текущийрежимчека": 0}
})";

// Both handlers refuse the standard action, but just the first has an answer, so one test can show
// a replaced result and a suppressed action.
const char kShopWithHook[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "handlers": {"ProtectedModules.GetTxtModelPath.ПостОбработка": {"refuse": true, "answer": "Из обработчика"},
               "ProtectedModules.FR_PrintBankCheck.ПредОбработка": {"refuse": true}}
})";

class Blocks : public CheckFixture {
 protected:
  Blocks() : CheckFixture(kShop) {}
  // The lines that a print array puts on paper, one a line number.
  static std::vector<std::u16string> Lines(const Value& block) {
    std::vector<std::u16string> lines;
    // Index 4 of a print element is its line number; neighbours with the same number are joined
    // into one line. The check for an empty list covers a first element numbered 0, which equals
    // the starting value of last while there is no line yet to append to.
    int32_t last = 0;
    for (const Value element : block) {
      const int32_t line = GenToInteger(element.Call(u"Получить", 4));
      const QString text = GenString(element.Call(u"Получить", 5));
      if (line == last && !lines.empty()) {
        lines.back() += text.toStdU16String();
      } else {
        lines.push_back(text.toStdU16String());
      }
      last = line;
    }
    return lines;
  }
  static Value Map(std::initializer_list<std::pair<int32_t, int32_t>> items) {
    const Value map = NewObject(u"соответствие");
    for (const auto& [key, value] : items) map.Call(u"Вставить", key, value);
    return map;
  }
};

TEST_F(Blocks, ASectionIsFoundInAnyCaseAndKeepsItsOwn) {
  // The template is lower-cased for the search but the name is not, so "check" finds <CHECK> and
  // "CHECK" finds nothing. The first section wins over the second.
  const QString model = u"<CHECK>Товар <Наименование></CHECK><check>второй</check><top_block></top_block>x"_s;
  EXPECT_EQ(gettxtmodelpath(model, u"check"_s, {}, Form()), u"Товар <Наименование>");
  EXPECT_EQ(gettxtmodelpath(model, u"CHECK"_s, {}, Form()), u"");
  EXPECT_EQ(gettxtmodelpath(model, u"top_block"_s, {}, Form()), u"");
  // The first closing tag is at 0 and the opening one at 12, so the length is 0 - 12 - 8 - 2 = -22
  // and the result is empty. The later closing tag is not tried.
  EXPECT_EQ(gettxtmodelpath(u"</ad_block>a<ad_block>b</ad_block>"_s, u"ad_block"_s, {}, Form()), u"");
}

TEST(BlocksHook, AHandlerThatRefusesReplacesTheSectionOrKeepsTheSlip) {
  const auto stand = onec::Stand::FromJson(kShopWithHook);
  // The connection is shared state, so this test, which uses its own stand in place of the
  // fixture, clears it again at the end.
  SetConnection(Value(stand->Connection()));
  EXPECT_EQ(gettxtmodelpath(u"<check>a</check>"_s, u"check"_s, 5, {}), u"Из обработчика");
  // A slip that the configuration's handler takes over stays on the register object, unprinted.
  const Value kkm = NewObject(u"структура", u"номер,текстдлябанковскойкарты", 1, u"СЛИП"_s);
  fr_printbankcheck(Register(kkm), true);
  EXPECT_EQ(GenString(kkm.Get(u"текстдлябанковскойкарты")), u"СЛИП");
  // A kept slip alone would not show that the handler was asked. The single recorded call does.
  const Value handler = Value(stand->Handler(u"ProtectedModules.FR_PrintBankCheck.ПредОбработка"_s));
  EXPECT_EQ(GenToInteger(handler.Get(u"Вызовы").Call(u"Количество")), 1);
  SetConnection({});
}

TEST_F(Blocks, TheShiftReportTotalsEachOperationByPayment) {
  const auto operation = [](int32_t count, const Value& by_payment) {
    return Structure(u"Количество,видыоплат", {count, by_payment});
  };
  // The expected totals follow from these figures. Revenue is 1000 sold - 200 returned + 30 for
  // returned purchases = 830, which lifts 10000 to 10830. Cash counts payment number 1: 500 - 50 +
  // 300 paid in - 100 paid out = 650. Purchases and payouts have no Количество and print 0000, and
  // shift 7 prints as 8.
  const Value report = Structure(
      u"номерсмены,номерккм,необнуляемаясумма,Продажа,Покупка,ВозвратПродажи,ВозвратПокупки,Внесение,Выплата",
      {7, 1, 10000, operation(3, Map({{1, 500}, {2, 500}})), Structure(u"видыоплат", {Map({})}),
       operation(1, Map({{1, 50}, {2, 150}})), operation(0, Map({{7, 30}})),
       Structure(u"Количество,сумма", {2, 300}), Structure(u"сумма", {100})});
  const QString text =
      u"<CENTER>Смена <НомерСмены> ККМ <НомерККМ> чек <НомерЧека> <ДатаПК> <ВремяПК> <РежимОбучения>\n"
      u"Продаж <КоличествоЧековПродаж> на <СуммаЧековПродаж>\n<СуммыПоВидамОплатЧековПродаж>\n"
      u"Покупок <КоличествоЧековПокупок> на <СуммаЧековПокупок>\n"
      u"Возвратов <КоличествоЧековВозвратовПродаж> на <СуммаЧековВозвратовПродаж>\n"
      u"Возвратов покупок <СуммаЧековВозвратовПокупок>: <СуммыПоВидамОплатЧековВозвратовПокупок>\n"
      u"Внесено <КоличествоВнесений> на <СуммаВнесений>, выплачено <КоличествоВыплат> на <СуммаВыплат>\n"
      u"Наличность <НаличностьВКассе> выручка <Выручка> с <НеобнуляемаяСуммаНаНачалоСмены> по "
      u"<НеобнуляемаяСуммаНаКонецСмены>"_s;
  // Numbers 1 to 3 are listed even with a zero sum, while Рассрочка, number 7, appears just where
  // it has money.
  EXPECT_THAT(
      Lines(getreportblock(text, report, false)),
      ElementsAre(u"Смена 8 ККМ 1 чек 15 01.01.01 01:01 Ложь", u"Продаж 0003 на 1000.00",
                  u" Наличные∞ =500.00", u" 2∞ =500.00", u" 3∞ =0.00", u"Покупок 0000 на 0.00",
                  u"Возвратов 0001 на 200.00", u"Возвратов покупок 30.00:  Наличные∞ =0.00", u" 2∞ =0.00",
                  u" 3∞ =0.00", u" Рассрочка∞ =30.00", u"Внесено 0002 на 300.00, выплачено 0000 на 100.00",
                  u"Наличность 650.00 выручка 830.00 с 10000.00 по 10830.00"));
}

TEST_F(Blocks, BonusesAndPayCardChangesOfARegister) {
  const Register kkm = Kkm(1);
  // The first two rows are the ones that count: 40 + 10 = 50 for Increment and 15 + 5 = 20 for
  // PaySum. The 99s in the other rows would show at once in a wrong total.
  Transaction(1, 70, 4, 0, 15, 40, 0, 1);
  Transaction(2, 71, 4, 0, 5, 10, 0, 1);
  Transaction(3, 70, 2, 0, 99, 99, 0, 1);  // a scheme, not a bonus
  Transaction(4, 70, 4, 0, 99, 99, 0, 2);  // another register's
  const Value bonuses = getbonuspaystructure(kkm);
  EXPECT_EQ(GenToFloat(bonuses.Get(u"Increment")), Currency(50));
  EXPECT_EQ(GenToFloat(bonuses.Get(u"PaySum")), Currency(20));
  // An empty register still gives a structure with zero sums, so a caller can read PaySum without
  // a check.
  EXPECT_EQ(GenToFloat(getbonuspaystructure(Register()).Get(u"PaySum")), Currency(0));

  const Value pays = Table(u"ВидОплаты,сумма,строкаво");
  const Value credit = pays.Call(u"Добавить");
  // The payment kind equals the setting выбиратькредитнуюкарту, which is what makes this row a
  // credit; at the end, renaming it to Наличные brings the result to 0.
  credit.Set(u"ВидОплаты", u"Кредит"_s);
  credit.Set(u"сумма", 300);
  credit.Set(u"строкаво", Structure(u"строкакэш", {Structure(u"номероплатывккм", {1})}));
  kkm.value().Set(u"видыоплаты", pays);
  // The amount due is 1000 - 100 = 900, so 950 from the customer leaves 50 of change. The sale on
  // credit then comes to -300 + 50 = -250.
  kkm.value().Set(u"сумма", 1000);
  kkm.value().Set(u"суммаскидки", 100);
  kkm.value().Set(u"суммаклиента", 950);
  // A sale on credit takes the card's sum and the change of a cash-numbered credit.
  EXPECT_EQ(getpaycardchanges(Form(), kkm), Currency(-300 + 950 - 1000 + 100));
  // A return puts the 300 back on the card, and change plays no part.
  SetForm(u"типчека_продажа", false);
  EXPECT_EQ(getpaycardchanges(Form(), kkm), Currency(300));
  // In mode 3 the result is the whole amount due, -(1000 - 100) = -900, and not the credit row's
  // 300. Mode 5 leaves the card unchanged.
  SetForm(u"текущийрежимчека", 3);
  EXPECT_EQ(getpaycardchanges(Form(), kkm), Currency(-900));
  SetForm(u"текущийрежимчека", 5);
  EXPECT_EQ(getpaycardchanges(Form(), kkm), Currency(0));
  SetForm(u"текущийрежимчека", 2);
  credit.Set(u"ВидОплаты", u"Наличные"_s);
  EXPECT_EQ(getpaycardchanges(Form(), kkm), Currency(0));
}

}  // namespace
}  // namespace tillon::cashier
