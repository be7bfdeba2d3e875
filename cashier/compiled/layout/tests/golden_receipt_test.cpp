// The example shop's receipt template and a check with discounts, a bonus, two VAT rates and a
// gift certificate, printed on the stand's register. The test fills the header, goods-line and
// bottom placeholders that the block builders own (name, quantity, sums, <DC>, <TAX> ...) by hand;
// the discount, bonus, tax, certificate and payment texts, the print arrays, the registrations
// and the close are the receipt layout's.
#include <gmock/gmock.h>

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/compiled/layout/template_sections.h"
#include "cashier/compiled/layout/tests/check_fixture.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "stands/onec/device_processings.h"

namespace tillon::cashier {
namespace {

// The logical number ЛУ 1 in register_settings is the one that kkm_init is asked for below and
// that the goods lines carry in номерлуккм. The условия object answers the template's conditions
// by name; a name missing from it makes the conversion throw, so a new condition in the template
// needs an entry here too.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {
    "КаталогВнешнихКомпонент": "/addins/", "работаснесколькимиккм": false, "запретитьотменуприошибке": false,
    "алгоритмзакрытиячека": 0, "отключениепечати_фискальныеотчеты": 0,
    "получитьглобальныйкэшскидок": {
      "фиксскидки": {"table": []},
      "автскидки": {"table": [{"Код": 7, "скидки": {"table": [
        {"Код": 1, "текстдлячека": "Скидка дня", "коддопцены": 0}]}}]}},
    "дисконтныекарты": {}
  },
  "session": {"linux": true, "тиллон5управляемыеформы": true, "расширениеобработок": "epf", "режимотладки": false},
  "register_settings": [{"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1"}],
  "processings": {"FPrinters/Fiscal.epf": {"kind": "fiscal"}},
  "language": {"31": "Ошибка ККМ: %п1", "250": "Ошибка в строке %п1", "251": "ККМ %п1: %п2: %п3",
               "313": "ККМ отказала: %п1"},
  "form": {"типчека_продажа": true, "текущийрежимчека": 0, "ид_окна": 1, "подаркитоварныхскидок": [],
           "типзакрываемогочека": 0, "дисконтнаякарта": {"код": "2000000001234", "текстдлячека": "Клуб друзей"},
           "налогивчеке": null, "сертификаты": [], "общийкэшвидовоплаты": null, "условия": {"Истина": true, "Ложь": false}}
})";

class GoldenReceipt : public CheckFixture {
 protected:
  GoldenReceipt() : CheckFixture(kShop) {
    const Value columns = DataModule::Get().value().Get(u"списокккм").Get(u"Колонки");
    // A column is added only when the search finds none, because a 1C value table refuses two
    // columns of one name. The columns have to exist before the register's row is given values
    // such as секции or сумма.
    for (const QStringView column : {u"видыоплаты", u"составчекаофд", u"сумма", u"суммаскидки", u"номерчека"})
      if (columns.Call(u"Найти", column).IsEmpty()) columns.Call(u"Добавить", column);
    kkm_ = Register(kkm_init(1, kNull, kNull));
    // Section 1 matches секция in both goods lines of the test.
    kkm_.value().Set(u"секции", Array({1}));
    Value shift;
    // A check needs an open shift, and the opening itself prints the first line expected on the
    // paper. EXPECT is used because fatal gtest assertions cannot stand in a constructor, so after
    // a failure here the test body still runs.
    EXPECT_TRUE(kkm_opensession_бул(kkm_, shift));
    model_ = QString::fromUtf8(*TryReadFile(SourcePath(u"examples/receipt_template.txt"_s)));
  }
  // The state is looked up through the register's form at each call, so an expectation reads what
  // the register holds at that moment.
  onec::RegisterState& State() {
    return *onec::FiscalStateOf(getkkmform(kkm_.Key(), kkm_.value().Get(u"номер")));
  }

  Register kkm_;
  QString model_;
};

TEST_F(GoldenReceipt, ACheckWithDiscountsABonusTwoRatesAndACertificate) {
  const Value lines = Table(
      u"номерстроки,номерлуккм,тип,код,секция,налоговаягруппа,суммапокупки,суммаскидки,"
      u"суммапорежимучека,количествосостава,наименование,цена");
  // Takes the unit price and computes суммапокупки from it, before any discount: 89.00 x 2 =
  // 178.00 for the milk. The discount stays in its own column as the sum for the whole line, not
  // per piece.
  const auto add_line = [&](int32_t number, const QString& name, Currency price, Currency quantity,
                            Currency discount, const Value& group) {
    const Value line = lines.Call(u"Добавить");
    // Only the first pair spells out its type: the range-for deduces the element type of the
    // braced list from it, and the other pairs convert to that type.
    for (const auto& [column, value] : {std::pair<QStringView, Value>{u"номерстроки", number},
                                        {u"номерлуккм", 1},
                                        {u"тип", 0},
                                        {u"код", number},
                                        {u"секция", 1},
                                        {u"налоговаягруппа", group},
                                        {u"суммапокупки", price.Times(quantity, Rounding::kHalfEven)},
                                        {u"суммаскидки", discount},
                                        {u"суммапорежимучека", 0},
                                        {u"количествосостава", quantity},
                                        {u"наименование", name},
                                        {u"цена", price}})
      line.Set(column, value);
    return line;
  };
  // The last argument of TaxGroup is the tax's number in the register: the milk's 10% VAT is
  // expected in check_taxes[2] and the cheese's 20% in check_taxes[1].
  const Value milk = add_line(1, u"Молоко 3,2% 1 л"_s, Currency::Parse(u"89.00", u'.'), Currency(2),
                              Currency::Parse(u"17.80", u'.'), TaxGroup(10, {10}, 2));
  const Value cheese = add_line(2, u"Сыр «Российский» 0,5 кг"_s, Currency(450), Currency(1),
                                Currency::Parse(u"22.50", u'.'), TaxGroup(20, {20}, 1));
  SetForm(u"составчека", lines);
  // The shop data leaves налогивчеке null. It becomes an empty table here, before
  // gettaxesbysection runs.
  SetForm(u"налогивчеке", Table(u"КодНалога,КодНалоговойГруппы,Секция,Сумма,СуммаСкидкиНаЧек,СуммаНалога,"
                                u"СуммаНалогаСкидкиНаЧек,НаименованиеНалога,Ставка,НалогВККМ,ТекстДляЧека"));
  // Nothing else in this body supplies the payments, the certificate or the names of the
  // discounts; they come from the fixture.
  const Value kinds = RecordTheDiscountedCheck(kkm_);
  // The sum is gross, 178.00 + 450.00 = 628.00, and the discount below it is the total of 17.80 +
  // 22.50 on the lines and 0.70 on the check. The amount due is therefore 628.00 - 41.00 = 587.00,
  // the figure used for the subtotal and the close.
  kkm_.value().Set(u"сумма", Currency(628));
  kkm_.value().Set(u"суммаскидки", Currency::Parse(u"41.00", u'.'));
  SetForm(u"общийкэшвидовоплаты", Table(u"ВидОплаты,номероплатывккм", {{1, 1}, {3, 3}}));
  // The call gets nothing but the form and its result is not used, so the goods lines and the tax
  // table must be on the form by now.
  gettaxesbysection(Form());

  ASSERT_TRUE(kkm_beginprint_бул(kkm_, true, 0));
  ASSERT_TRUE(kkm_opencheck_бул(kkm_));
  int32_t error_code = 0;
  for (const Value& line : {milk, cheese}) {
    Currency discount;
    // Net sums are 178.00 - 17.80 = 160.20 and 450.00 - 22.50 = 427.50. They come from the line's
    // own columns, not from the discount variable that getdiscountonbuy_стр receives.
    const Currency net = GenToFloat(line.Get(u"суммапокупки")) - GenToFloat(line.Get(u"суммаскидки"));
    QString block = gettxtmodelpath(model_, u"check"_s, line, Form());
    block = GenStrReplace(block, u"<Наименование>"_s, GenString(line.Get(u"наименование")));
    // In a 1C format string, ЧГ= switches off digit grouping and ЧН= makes a zero print as 0
    // instead of an empty string.
    block = GenStrReplace(block, u"<КоличествоСостава>"_s,
                          FormatValue1C(line.Get(u"количествосостава"), u"ЧГ=;ЧН="));
    // The price shown is per piece after the discount, 160.20 / 2 = 80.10 for the milk, so that
    // price times quantity on the paper gives the net sum.
    block = GenStrReplace(
        block, u"<ЦенаСоСкидкой>"_s,
        FormatValue1C(net.DividedBy(GenToFloat(line.Get(u"количествосостава")), Rounding::kHalfEven),
                      kMoneyFormat));
    block = GenStrReplace(block, u"<СуммаСоСкидкой>"_s, FormatValue1C(net, kMoneyFormat));
    block = GenStrReplace(block, u"<DC>"_s, getdiscountonbuy_стр(kkm_, line, discount, model_, Form()));
    // Only the cheese earns a bonus. For the milk the tag has to vanish without leaving a line, as
    // the expected paper shows.
    block = GenStrReplace(block, u"<BON+>"_s, getbonusonbuy_стр(kkm_, line, model_, Form()));
    block = GenStrReplace(block, u"<TAXONBUY>"_s, gettaxesonbuy_стр(line, model_, kkm_, Form(), Value()));
    // Without registration data the line's amount goes as the price, with its own quantity.
    ASSERT_TRUE(fr_registersale_бул(convertkkmstringtoptintarray(block), kkm_, net,
                                    GenToFloat(line.Get(u"количествосостава")), 1, gettaxesonbuy(line),
                                    error_code, Form(), Value()));
  }
  Currency check_discount;
  Currency paid_outside;
  // This call also sets check_discount, which kkm_discountoncheck_бул registers later, so it must
  // come before that call even though its text is only placed further down.
  const QString check_discounts = getdiscountoncheck_стр(kkm_, check_discount, model_, Form());
  QString bottom = gettxtmodelpath(model_, u"buttom_block"_s, kkm_.value(), Form());
  // The lines add up to 160.20 + 427.50 = 587.70, and the check discount of 0.70 brings the total
  // to 587.00.
  bottom = GenStrReplace(bottom, u"<ПромежуточныйИтог>"_s, FormatValue1C(Currency(587), kMoneyFormat));
  // The bottom block reuses the tag names <DC> and <BON+> of the goods block, but here they take
  // the texts for the whole check. Swapping the builders would still compile and print the wrong
  // sums.
  bottom = GenStrReplace(bottom, u"<DC>"_s, check_discounts);
  bottom = GenStrReplace(bottom, u"<TAX>"_s, gettaxesoncheck_стр(kkm_, model_, Form()));
  bottom = GenStrReplace(bottom, u"<SERT>"_s, getpaysertificates_стр(kkm_, model_, Form()));
  // No payment by discount is made in this check, so paid_outside is expected to be zero and the
  // tag leaves no line.
  bottom = GenStrReplace(bottom, u"<BON->"_s, getdiscountpay_стр(kkm_, paid_outside, model_, Form()));
  bottom = GenStrReplace(bottom, u"<BON+>"_s, getbonusoncheck_стр(kkm_, model_, Form()));
  ASSERT_TRUE(kkm_discountoncheck_бул(kkm_, check_discount, convertkkmstringtoptintarray(bottom),
                                      gettaxesdiscount(kkm_, Form()), true));
  // These are the taxes included in the net lines: 427.50 x 20 / 120 = 71.25 and 160.20 x 10 / 110
  // = 14.56. The paper shows 71.16 and 14.54, lower by 0.09 and 0.02, because the printed taxes
  // take the 0.70 discount into account.
  EXPECT_EQ(State().check_taxes[1], Currency::Parse(u"71.25", u'.'));
  EXPECT_EQ(State().check_taxes[2], Currency::Parse(u"14.56", u'.'));
  const Value payments = getpaystructure(kkm_.value().Get(u"видыоплаты"), Form());
  // The payments total 200.00 + 400.00 = 600.00 against 587.00 due, which gives the change of 13
  // on the last line.
  ASSERT_TRUE(fr_closecheck_бул(kkm_, Currency(587), payments, false, error_code, Form()))
      << stand_->Messages().join(u'\n').toStdString();

  EXPECT_EQ(check_discount, Currency::Parse(u"0.70", u'.'));
  EXPECT_EQ(paid_outside, Currency(0));
  // ElementsAre compares the whole paper, so an extra, missing or moved line fails the test. After
  // each goods block the register adds its own line: the milk was registered with 160.20 and
  // quantity 2, and comes out as 80,1 x 2 = 160,2 rather than being multiplied again.
  EXPECT_THAT(
      State().paper,
      testing::ElementsAre(
          u"ОТКРЫТИЕ СМЕНЫ 1", u"Молоко 3,2% 1 л", u"2 x 80.10>=160.20", u"  Скидка дня 10%>-17.80",
          u"  НДС 10%", u"80,1 x 2 = 160,2", u"Сыр «Российский» 0,5 кг", u"1 x 427.50>=427.50",
          u"  Клуб друзей 5%>-22.50", u"  Бонусы начислены: 45.00", u"  НДС 20%", u"427,5 x 1 = 427,5", u"∞-",
          u"ИТОГ>=587.00", u"округление итога>-0.70", u"НДС 10%>14.54", u"НДС 20%>71.16",
          u"Сертификат C-500-01 (500 рублей)>400.00", u"  остаток 100.00", u"Наличные>200.00",
          u"Сертификат>400.00", u"^Спасибо за покупку!", u"~~~~", u"ИТОГ 587", u"СДАЧА 13"));
  // The shift total grows by the amount due, not by the 600.00 handed over.
  EXPECT_EQ(State().shift_sums[0], Currency(587));
}

}  // namespace
}  // namespace tillon::cashier
