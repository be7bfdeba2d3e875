// Taxes of lines, of the check and of its discount, and the tax and certificate texts, on the
// stand's check; seeded checks agree with a reference in Python's decimal.
#include <random>

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/compiled/layout/tests/check_fixture.h"
#include "platform/io/process.h"
#include "platform/testing/folders.h"

namespace tillon::cashier {
namespace {

// Register 1 serves sections 1 and 2 and register 2 serves section 3; the lines the tests add keep
// to this split. The null tables and zero sums stand for registers without payments, fiscal rows
// or a discount, and a test that needs one of these writes over the field through Kkm().
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"работаснесколькимиккм": false},
  "registers": [
    {"номер": 1, "секции": [1, 2], "видыоплаты": null, "составчекаофд": null, "сумма": 0, "суммаскидки": 0,
     "суммаскидкиначекофд": 0},
    {"номер": 2, "секции": [3], "видыоплаты": null, "составчекаофд": null, "сумма": 0, "суммаскидки": 0,
     "суммаскидкиначекофд": 0}
  ],
  "form": {"типчека_продажа": true, "текущийрежимчека": 0, "ид_окна": 1, "подаркитоварныхскидок": [],
           "типзакрываемогочека": 0, "дисконтнаякарта": null, "налогивчеке": null, "сертификаты": []}
})";

constexpr QStringView kLineColumns =
    u"номерстроки,номерлуккм,тип,код,секция,налоговаягруппа,суммапокупки,суммаскидки,суммапорежимучека";
// Adjacent literals are joined before the table sees them, so the comma that ends the first piece
// is what keeps СуммаНалогаСкидкиНаЧек and НаименованиеНалога two columns.
constexpr QStringView kCheckTaxColumns =
    u"КодНалога,КодНалоговойГруппы,Секция,Сумма,СуммаСкидкиНаЧек,СуммаНалога,СуммаНалогаСкидкиНаЧек,"
    u"НаименованиеНалога,Ставка,НалогВККМ,ТекстДляЧека";

// Amounts with a fraction are parsed from text with a point, so that 0.75 or 9.09 never passes
// through a binary double.
Currency Money(const char16_t* text) { return Currency::Parse(QStringView(text), u'.'); }

// Gives each test a form with an empty line table and an empty tax table. gettaxesbysection reads
// the lines and leaves its result in the form's tax table, which is why the tests call it first
// and then compare CheckTaxes().
class Taxes : public CheckFixture {
 protected:
  Taxes() : CheckFixture(kShop) {
    SetForm(u"составчека", Table(kLineColumns));
    SetForm(u"налогивчеке", Table(kCheckTaxColumns));
  }
  // The line code repeats the number, and a type of 0 makes it an ordinary sold line. The sum by
  // check mode stays zero so that the purchase sum is the one taxed. The returned row can be
  // changed afterwards and passed to gettaxesonbuy again.
  Value AddLine(int32_t number, int32_t kkm, int32_t section, const Value& group, Currency sum,
                int32_t type = 0) {
    const Value line = Form().Get(u"составчека").Call(u"Добавить");
    line.Set(u"номерстроки", number);
    line.Set(u"номерлуккм", kkm);
    line.Set(u"тип", type);
    line.Set(u"код", number);
    line.Set(u"секция", section);
    line.Set(u"налоговаягруппа", group);
    line.Set(u"суммапокупки", sum);
    line.Set(u"суммаскидки", 0);
    line.Set(u"суммапорежимучека", 0);
    return line;
  }
  // The check's tax rows as "section/tax: sum tax | discount discount-tax".
  std::vector<std::u16string> CheckTaxes() const {
    // Rows are kept in table order, so an ElementsAre on the result also fixes the order in which
    // sections and taxes come out.
    std::vector<std::u16string> rows;
    for (const Value row : Form().Get(u"налогивчеке"))
      rows.push_back(u"%1/%2: %3 %4 | %5 %6"_s.arg(GenToInteger(row.Get(u"Секция")))
                         .arg(GenToInteger(row.Get(u"КодНалога")))
                         .arg(FormatValue1C(row.Get(u"Сумма"), kMoneyFormat),
                              FormatValue1C(row.Get(u"СуммаНалога"), kMoneyFormat),
                              FormatValue1C(row.Get(u"СуммаСкидкиНаЧек"), kMoneyFormat),
                              FormatValue1C(row.Get(u"СуммаНалогаСкидкиНаЧек"), kMoneyFormat))
                         .toStdU16String());
    return rows;
  }
};

// The tax is contained in the amount: amount * rate / (100 + rate), so 120 at 20% holds 20, not
// 24. The 0.75 case gives exactly 0.125 and pins the rounding of a half away from zero, where
// rounding to even would give 0.12. The negative case gives -0.5567, hence -0.56.
TEST_F(Taxes, IncludedTax) {
  const std::tuple<Currency, int32_t, Currency> cases[] = {{Currency(120), 20, Currency(20)},
                                                           {Currency(110), 10, Currency(10)},
                                                           {Currency(77), 0, Currency(0)},
                                                           {Money(u"0.75"), 20, Money(u"0.13")},
                                                           {Money(u"-3.34"), 20, Money(u"-0.56")}};
  for (const auto& [amount, rate, tax] : cases) EXPECT_EQ(calculatetaxsum(amount, rate), tax) << amount;
}

// Taxes of one group are taken in turn, not side by side. 20% of 120 included is 20; the second
// tax then works on the remaining 100, and 100 * 10 / 110 is 9.09.
TEST_F(Taxes, ALineTakesEachTaxFromWhatTheOnesBeforeLeave) {
  const Value line = AddLine(1, 1, 1, TaxGroup(1, {20, 10}), Currency(120));
  const Value taxes = gettaxesonbuy(line);
  ASSERT_FALSE(taxes.IsEmpty());
  ASSERT_EQ(GenToInteger(taxes.Call(u"Количество")), 2);
  const Value first = taxes.Call(u"Получить", 0);
  const Value second = taxes.Call(u"Получить", 1);
  EXPECT_EQ(GenToFloat(first.Get(u"Сумма")), Currency(120));
  EXPECT_EQ(GenToFloat(first.Get(u"СуммаНалога")), Currency(20));
  EXPECT_EQ(GenToFloat(second.Get(u"Сумма")), Currency(100));
  EXPECT_EQ(GenToFloat(second.Get(u"СуммаНалога")), Money(u"9.09"));
  EXPECT_FALSE(GenToBoolean(first.Get(u"РасчетнаяСтавкаНДС")));

  // A nonzero sum by check mode replaces the purchase sum as the base: 60 is taxed although the
  // line was sold for 120.
  line.Set(u"суммапорежимучека", 60);
  EXPECT_EQ(GenToFloat(gettaxesonbuy(line).Call(u"Получить", 0).Get(u"Сумма")), Currency(60));
  // A group without taxes and a line without a group both give an empty value rather than an empty
  // list, so callers have to test IsEmpty() before counting rows.
  line.Set(u"налоговаягруппа", TaxGroup(1, {}));
  EXPECT_TRUE(gettaxesonbuy(line).IsEmpty());
  line.Set(u"налоговаягруппа", Value());
  EXPECT_TRUE(gettaxesonbuy(line).IsEmpty());
}

TEST_F(Taxes, TheCheckDiscountIsSpreadOverTheLinesAndTheRestGoesLast) {
  for (int32_t i = 1; i <= 3; ++i) AddLine(i, 1, 1, TaxGroup(i, {20}, i), Currency(100));
  AddLine(4, 1, 1, TaxGroup(1, {20}, 1), Currency(20));     // folds into the first group
  AddLine(5, 1, 1, TaxGroup(1, {20}, 1), Currency(20), 2);  // cancelled
  AddLine(6, 2, 3, TaxGroup(9, {10}, 9), Currency(55));     // another register's
  Transaction(1, 35, 0, 0, 0, 0, 10, 1);
  Transaction(2, 71, 0, 0, 0, 0, 0, 1);
  gettaxesbysection(Form());
  EXPECT_THAT(CheckTaxes(),
              testing::ElementsAre(u"1/1: 116.26 19.38 | 3.74 0.62", u"1/2: 96.87 16.15 | 3.13 0.52",
                                   u"1/3: 96.87 16.15 | 3.13 0.52", u"3/9: 55.00 5.00 | 0.00 0.00"));
  // The sums of these rows have to give back the whole discount, without a kopeck lost or gained
  // in rounding.
  const Value discount_taxes = gettaxesdiscount(Kkm(1), Form());
  ASSERT_FALSE(discount_taxes.IsEmpty());
  Currency discount;
  for (const Value row : discount_taxes) discount += GenToFloat(row.Get(u"Сумма"));
  EXPECT_EQ(discount, Currency(10));
  // Register 2 has no discount. Either no rows at all or a first row of zero is accepted.
  EXPECT_TRUE(gettaxesdiscount(Kkm(2), Form()).IsEmpty() ||
              GenToFloat(gettaxesdiscount(Kkm(2), Form()).Call(u"Получить", 0).Get(u"Сумма")) == Currency(0));

  // In mode 3 the call leaves no tax rows, and the rows of the earlier call must be gone too, not
  // left standing from before.
  SetForm(u"текущийрежимчека", 3);
  gettaxesbysection(Form());
  EXPECT_THAT(CheckTaxes(), testing::IsEmpty());
}

// The tax of a row equals the tax of the undiscounted sum less the tax of the discount, each
// rounded by itself. For section 2 that is 8.33 on 50 less 0.70 on 4.17, which makes 7.63; taxing
// 45.83 directly would give 7.64. A change in the order of rounding shows up here.
TEST_F(Taxes, PaymentsThatCountAsDiscountLowerTheirLines) {
  AddLine(1, 1, 1, TaxGroup(1, {20}), Currency(100));
  AddLine(2, 1, 2, TaxGroup(1, {20}), Currency(50));
  const Value kind = Structure(u"учитыватькакскидку,номероплатывккм", {true, 0});
  const Value pay = Structure(u"потоварам,строкаво",
                              {Table(u"строкиномер,сумма", {{1, 30}}), Structure(u"строкакэш", {kind})});
  // The second payment has an empty goods table and must be passed over without touching the
  // result.
  Kkm(1).value().Set(u"видыоплаты", Array({pay, Structure(u"потоварам", {Value()})}));
  Transaction(1, 35, 0, 0, 0, 0, 40, 1);
  Transaction(2, 71, 0, 0, 0, 0, 0, 1);
  gettaxesbysection(Form());
  // 30 of the 40 discount was paid on line 1; the other 10 is spread over 70 and 50.
  EXPECT_THAT(CheckTaxes(),
              testing::ElementsAre(u"1/1: 64.17 10.70 | 5.83 0.97", u"2/1: 45.83 7.63 | 4.17 0.70"));
}

// The register's discount of 150 goes to the largest row until it is used up: the row of 100 falls
// to zero, and the other 50 leave 30 of the row of 80, with 5.00 tax. The sums are lowered
// outright, so the discount columns stay at zero.
TEST_F(Taxes, FiscalDataRowsTakeTheRegistersDiscountLargestFirst) {
  const Value rows = Table(kLineColumns);
  for (const auto& [number, section, sum] : {std::tuple{1, 1, 100}, {2, 2, 80}}) {
    const Value row = rows.Call(u"Добавить");
    row.Set(u"номерстроки", number);
    row.Set(u"номерлуккм", 1);
    row.Set(u"тип", 0);
    row.Set(u"секция", section);
    row.Set(u"налоговаягруппа", TaxGroup(1, {20}));
    row.Set(u"суммапокупки", sum);
    row.Set(u"суммаскидки", 0);
  }
  // The check itself has one line, in section 1 only. The row expected for section 2 can come only
  // from the fiscal rows, which shows that they take the place of the check's lines when present.
  AddLine(1, 1, 1, TaxGroup(1, {20}), Currency(100));
  Kkm(1).value().Set(u"составчекаофд", rows);
  Kkm(1).value().Set(u"суммаскидкиначекофд", 150);
  gettaxesbysection(Form());
  EXPECT_THAT(CheckTaxes(),
              testing::ElementsAre(u"1/1: 0.00 0.00 | 0.00 0.00", u"2/1: 30.00 5.00 | 0.00 0.00"));
}

// Each text is built from its own named section of the model, repeated once per row, with ¶ ending
// the printed line.
TEST_F(Taxes, TextsOfTheCheckTheLineAndTheCertificates) {
  const QString model =
      u"<taxesoncheck><НазваниеНалога> <СуммаСНалогом> <СуммаНалога> <РасчетнаяСтавкаНДС>¶</taxesoncheck>"
      u"<taxesonbuy><КодНалога>:<СтавкаНалога> <ТекстДляЧека> <РасчетнаяСтавкаНДС>¶</taxesonbuy>"
      u"<certificate><НазваниеВидаСертификата> <КодСертификата> <НазваниеСертификата>|<ТекстДляЧекаСертификат> "
      u"<СуммаСертификата>/<НоминалСертификата> остаток <ОстатокСертификата>¶</certificate>"_s;
  const Value line = AddLine(1, 1, 1, TaxGroup(1, {20, 10}), Currency(120));
  // This line belongs to register 2 and must not appear in the tax text asked for register 1.
  AddLine(2, 2, 3, TaxGroup(2, {10}, 5), Currency(11));
  gettaxesbysection(Form());
  EXPECT_EQ(gettaxesoncheck_стр(Kkm(1), model, Form()),
            u"НДС 20% 120.00 20.00 Ложь¶НДС 10% 100.00 9.09 Ложь¶");
  EXPECT_EQ(gettaxesonbuy_стр(line, model, Kkm(1), Form(), {}), u"1:20 НДС 20% Ложь¶2:10 НДС 10% Ложь¶");
  // A value passed in the last argument overrides the line's own: the flag turns to Истина for
  // both taxes. Below, an empty Налоги also counts as given and yields an empty text, although the
  // line has taxes.
  EXPECT_EQ(gettaxesonbuy_стр(line, model, Kkm(1), Form(), Structure(u"РасчетнаяСтавкаНДС", {true})),
            u"1:20 НДС 20% Истина¶2:10 НДС 10% Истина¶");
  EXPECT_EQ(gettaxesonbuy_стр(line, model, Kkm(1), Form(), Structure(u"Налоги", {Value()})), u"");

  const Value kind =
      Structure(u"код,наименование,номервидаоплаты,текстдлячека", {3, u"Подарочный"_s, 4, u"Вид"_s});
  const Value certificate =
      Structure(u"наименование,текстдлячека,остаток", {u"Серт 500"_s, u"Спасибо"_s, 500});
  // The first certificate has a record and the second has none. Without a record the name and the
  // balance stay blank and the text falls back to that of the kind, Вид; with one, the
  // certificate's own Спасибо wins.
  SetForm(u"сертификаты", Array({Structure(u"видсертификата,кодсертификата,сертификат,сумма,номинал",
                                           {kind, u"C-1"_s, certificate, 200, 500}),
                                 Structure(u"видсертификата,кодсертификата,сертификат,сумма,номинал",
                                           {kind, u"C-2"_s, Value(), 100, 100})}));
  const QString sold =
      u"Подарочный C-1 Серт 500|Спасибо 200.00/500.00 остаток 300.00¶"
      u"Подарочный C-2 |Вид 100.00/100.00 остаток ¶"_s;
  EXPECT_EQ(getpaysertificates_стр(Kkm(2), model, Form()), sold);
  // A sale takes the paid sum off the balance, 500 - 200 = 300, while a return puts it back, 500 +
  // 200 = 700.
  SetForm(u"типчека_продажа", false);
  EXPECT_TRUE(getpaysertificates_стр(Kkm(1), model, Form()).contains(u"остаток 700.00"));
}

// Seeded checks on one register: the taxes and the spread discount against the Python reference.
TEST_F(Taxes, SeededChecksAgreeWithPythonDecimal) {
  // The fixed seed, the standard's exactly defined generator and plain remainders instead of
  // library distributions give the same checks on every platform. Each draw has its own statement,
  // so the order of the draws is fixed as well.
  std::mt19937 random(5150);
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  const int32_t rates[] = {0, 10, 20};  // of the first tax of each group
  for (int check = 0; check < 150; ++check) {
    // Every check starts from new tables and without the previous transactions, or the discounts
    // of earlier checks would still count.
    SetForm(u"составчека", Table(kLineColumns));
    SetForm(u"налогивчеке", Table(kCheckTaxColumns));
    for (const Value row : DataModule::Get().value().Get(u"получитьвремтранзакциичека"))
      DataModule::Get().DeleteTransaction(GenToInteger(row.Get(u"Код")));
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    Currency total;
    const int count = 1 + static_cast<int>(random() % 6);
    for (int i = 1; i <= count; ++i) {
      const int32_t group = 1 + static_cast<int32_t>(random() % 3);
      const int32_t section = 1 + static_cast<int32_t>(random() % 2);
      // Group 3 alone has two taxes, so the sequential deduction is met in the random checks too.
      // Tax codes are ten times the group, plus one for the second tax: 30 and 31.
      const bool two = group == 3;
      const int32_t rate = rates[group - 1];
      const Currency sum = Currency::FromKopecks(1 + random() % 500000);
      AddLine(i, 1, section,
              two ? TaxGroup(group, {rate, 10}, 10 * group) : TaxGroup(group, {rate}, 10 * group), sum);
      total += sum;
      nlohmann::ordered_json taxes = nlohmann::ordered_json::array();
      taxes.push_back({{"code", 10 * group}, {"rate", rate}});
      if (two) taxes.push_back({{"code", 10 * group + 1}, {"rate", 10}});
      lines.push_back({{"group", group},
                       {"section", section},
                       {"sum", sum.ToString(u'.').toStdString()},
                       {"taxes", taxes}});
    }
    // Raw() / 100 gives the total in kopecks, so the discount runs from zero to a third of the
    // total. The added 1 keeps the divisor above zero for totals under three kopecks.
    const Currency discount = Currency::FromKopecks(random() % (1 + total.Raw() / 100 / 3));
    Transaction(1, 35, 0, 0, 0, 0, discount, 1);
    Transaction(2, 71, 0, 0, 0, 0, 0, 1);
    gettaxesbysection(Form());
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    Currency spread;
    for (const Value row : Form().Get(u"налогивчеке")) {
      spread += GenToFloat(row.Get(u"СуммаСкидкиНаЧек"));
      rows.push_back(
          {{"group", GenToInteger(row.Get(u"КодНалоговойГруппы"))},
           {"code", GenToInteger(row.Get(u"КодНалога"))},
           {"section", GenToInteger(row.Get(u"Секция"))},
           {"sum", GenToFloat(row.Get(u"Сумма")).ToString(u'.').toStdString()},
           {"tax", GenToFloat(row.Get(u"СуммаНалога")).ToString(u'.').toStdString()},
           {"discount", GenToFloat(row.Get(u"СуммаСкидкиНаЧек")).ToString(u'.').toStdString()},
           {"discount_tax", GenToFloat(row.Get(u"СуммаНалогаСкидкиНаЧек")).ToString(u'.').toStdString()}});
    }
    // The shares of the first taxes of the groups add up to the discount.
    Currency first_shares;
    // A group with two taxes has a row for each, and both carry a discount share. Only codes
    // divisible by ten, the first taxes, are added, otherwise the discount of group 3 would count
    // twice.
    for (const Value row : Form().Get(u"налогивчеке"))
      if (GenToInteger(row.Get(u"КодНалога")) % 10 == 0)
        first_shares += GenToFloat(row.Get(u"СуммаСкидкиНаЧек"));
    EXPECT_EQ(first_shares, discount) << "check " << check;
    checks.push_back({{"discount", discount.ToString(u'.').toStdString()}, {"lines", lines}, {"rows", rows}});
  }
  // All checks go to one process in a single document. Input is closed before reading so that a
  // script waiting for the end of its input can go on, and the output is read before waiting for
  // the exit so that a full pipe cannot block the child.
  ChildProcess python(u"python3"_s, {SourcePath(u"cashier/compiled/layout/tests/tax_reference.py"_s)});
  python.Write(QByteArray::fromStdString(checks.dump()));
  python.CloseInput();
  const QByteArray verdict = python.ReadAll();
  EXPECT_EQ(python.Wait(), 0);
  // The count in the verdict must follow the number of checks generated above.
  EXPECT_EQ(verdict.trimmed().toStdString(), "150 checks agree");
}

}  // namespace
}  // namespace tillon::cashier
