// The whole road of a check through the receipt layout on the stand's register, with the example
// receipt template: the first line starts the check and prints the header, each goods line gets
// its buy block and is registered, the bottom block carries the check discount, the taxes, the
// certificate and the payments, and the register closes the check.
#include <gmock/gmock.h>

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/block_tags.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tests/check_fixture.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "stands/onec/device_processings.h"

namespace tillon::cashier {
namespace {

// The row under registers is a model of a register's members and is copied in the constructor. Its
// sums agree with each other and with the test: 628 - 41 = 587, and 600 from the customer leaves
// 13 in change. The fixed датачека keeps the printed time independent of the clock, and номерчека
// 58 in the settings is the number in the header. ЕстьКарта stands in условия because a condition
// that is not listed there makes the conversion throw.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {
    "КаталогВнешнихКомпонент": "/addins/", "работаснесколькимиккм": false, "номерчека": 58,
    "префиксштрихкодачека": "", "номерпос": 3, "печататьчекиоплатыуслугвоткрытомчеке": false,
    "режимобучения": false, "использоватьобщиепараметрыккм": false, "открыватьчекпередпечатьюшапки": false,
    "печататькаждуюстроку": 1, "каждаяпозициякакотдельнаярегистрация": true,
    "печататьмакетпокупкидлякаждойрегистрации": false, "алгоритмзакрытиячека": 0,
    "запретитьотменуприошибке": false, "сквознаянумерациячеков": false,
    "сквознаянумерациялогическихчеков": false, "отключениепечати_банковскиеслипы": 0,
    "отключениепечати_фискальныеотчеты": 0, "внешнийдисконтныйпроцессинг": 0,
    "получитьпостерминал": {"код": 3, "наименование": "Касса 3"},
    "дисконтнобонусныйпроцессинг": 0, "контрольдробногоколичества": false,
    "невыводитьдробнуючастьколичестватовара": false, "работаскомиссионнымитоварами": false,
    "передаватьндскомиссионноготовара": false, "выбиратькредитнуюкарту": 5,
    "получитьглобальныйкэшскидок": {
      "фиксскидки": {"table": []},
      "автскидки": {"table": [{"Код": 7, "скидки": {"table": [
        {"Код": 1, "текстдлячека": "Скидка дня", "коддопцены": 0}]}}]}},
    "дисконтныекарты": {}
  },
  "user": {"наименование": "Кассир Иванова", "инн": "", "наборправ": {"Должность": "Кассир"}},
  "session": {"linux": true, "тиллон5управляемыеформы": true, "расширениеобработок": "epf", "режимотладки": false,
              "режимавтоматическоготестирования": false},
  "register_settings": [{"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1",
                         "Параметры": {"ИспользоватьНесколькоСНО": 0}}],
  "processings": {"FPrinters/Fiscal.epf": {"kind": "fiscal"}},
  "language": {"31": "Ошибка ККМ: %п1", "250": "Ошибка в строке %п1", "251": "ККМ %п1: %п2: %п3",
               "313": "ККМ отказала: %п1", "322": "Ошибка метода %п1: %п2"},
  "registers": [{"номер": 0, "секции": [1], "номерчека": 0, "сумма": {"currency": "628"},
                 "суммаскидки": {"currency": "41"}, "суммаклиента": {"currency": "600"},
                 "суммабезскидки": {"currency": "628"}, "суммаскидкипокупок": 0, "суммапредоплаты": 0,
                 "скидкаокруглением": {"currency": "0.70"}, "штрихкодотложенногочека": "", "штрихкодчека": "",
                 "причинавнесения": null, "идентификаторпредоплаты": "", "идентификаторкредита": "",
                 "остатоккредита": 0, "суммагашениякредита": 0, "видыоплаты": null, "составчекаофд": null,
                 "передачасуммырегистрацииофд": 0, "признакспособарасчета": 0, "чекзакрыт": false,
                 "текстдлябанковскойкарты": ""}],
  "form": {"типчека_продажа": true, "текущийрежимчека": 0, "текущийрежимчека_продажа": true, "ид_окна": 1,
           "просмотрчека": false, "подаркитоварныхскидок": [], "типзакрываемогочека": 0,
           "скидкасчекавпроцентах": 0, "кассир": null,
           "дисконтнаякарта": {"код": "2000000001234", "текстдлячека": "Клуб друзей", "наименование": "Клуб",
                               "номертелефона": "", "адресэлектроннойпочты": "", "количествочеков": 1,
                               "накопление": 0, "суммабонуса": 0, "невестинакопление": true, "пустая": false},
           "типдокументаоснования": 0, "режим": 1, "датачека": {"date": "2026-03-25T18:05:00"},
           "номероригчекапродажи": 0, "продавецчека": "", "платкарта": null,
           "промежуточныйитог": {"currency": "587"}, "дисконтнобонусныйпроцессинг_кодкарты": null,
           "дисконтнобонусныйпроцессинг_суммабонусовнакарте": 0, "видыоплаты": [],
           "количествотоваравчеке": 2, "организация": null, "получитьданныепокупателя": "",
           "подарочныекарты": null, "сертификатыпроданные": null, "продавцы": null, "названиясно": null,
           "названияпризнакспособарасчета": null, "названияпризнакпредметарасчета": null,
           "названиятипагента": null, "налогивчеке": null, "сертификаты": [], "оплатыуслуг": null,
           "общийкэшвидовоплаты": null, "печатьнаккмотключена": false,
           "условия": {"Истина": true, "Ложь": false, "ЕстьКарта": true}}
})";

// The layout's own builders read far more of the form and of the goods line here than in a test
// that fills the tags by hand, so the fixture replaces the null members of the shop data with real
// tables and maps before any check starts.
class GoldenRoad : public CheckFixture {
 protected:
  GoldenRoad() : CheckFixture(kShop) {
    const Value list = DataModule::Get().value().Get(u"списокккм");
    // Row 0 is the model row from the shop data. It is taken before kkm_init, while it is still
    // the only row that the data put into the list.
    const Value model_row = list.Call(u"Получить", 0);
    kkm_ = Register(kkm_init(1, kNull, kNull));
    // Copies the model's members into the register's own row. The skipped ones identify the
    // device: the model has номер 0 and no form, and overwriting them would break State(), which
    // finds the register by its number.
    for (const Value column : list.Get(u"Колонки")) {
      const QString name = GenString(column.Get(u"Имя"));
      if (name != u"номер" && name != u"форма" && name != u"типустройства" && name != u"номерлу" &&
          name != u"имяустройства")
        kkm_.value().Set(name, model_row.Get(name));
    }
    // The model row may go only after the copying. Left in the list, it would stay there as a
    // second register without a form.
    list.Call(u"Удалить", model_row);
    // The shift is opened on the finished row, once the model's values are in place, and prints
    // the first line of the expected paper.
    Value shift;
    EXPECT_TRUE(kkm_opensession_бул(kkm_, shift));
    model_ = QString::fromUtf8(*TryReadFile(SourcePath(u"examples/receipt_template.txt"_s)));
    // Empty tables with their key column stand for a check without gift cards and without sold
    // certificates, where the shop data has null.
    SetForm(u"подарочныекарты", Table(u"НомерСтрокиСоставаЧека"));
    SetForm(u"сертификатыпроданные", Table(u"НомерСтрокиСоставаЧека"));
    SetForm(u"видыоплаты", Table(u"ВидОплаты,Сумма,СтрокаКэш"));
    // An empty соответствие answers a missing key with Неопределено, so sellers and names without
    // an entry read as absent instead of raising an error.
    for (const QStringView name : {u"продавцы", u"названиясно", u"названияпризнакспособарасчета",
                                   u"названияпризнакпредметарасчета", u"названиятипагента"})
      SetForm(name, NewObject(u"соответствие"));
    // The table starts empty and has to be on the form before gettaxesbysection is called in the
    // test.
    SetForm(u"налогивчеке",
            Table(u"КодНалога,КодНалоговойГруппы,Секция,Сумма,СуммаСкидкиНаЧек,СуммаНалога,"
                  u"СуммаНалогаСкидкиНаЧек,НаименованиеНалога,Ставка,НалогВККМ,ТекстДляЧека"));
    SetForm(u"оплатыуслуг", Table(u"НомерСтрокиВСоставеЧека,stringforbuy"));
    // Maps the form's payment kinds to the register's payment numbers: kind 1 to number 1 and kind
    // 3 to number 3.
    SetForm(u"общийкэшвидовоплаты", Table(u"ВидОплаты,номероплатывккм", {{1, 1}, {3, 3}}));
  }
  // Depends on номер in the register's row, which is why the constructor leaves that member alone.
  onec::RegisterState& State() {
    return *onec::FiscalStateOf(getkkmform(kkm_.Key(), kkm_.value().Get(u"номер")));
  }

  // A goods line of one piece, with every member that the buy block reads. Each line is printed
  // with its discounts, so it is registered net of them.
  Value Line(int32_t number, const QString& name, Currency sum, Currency discount, const Value& group) {
    // The row is added to the table that the form already holds, so the functions that receive
    // only the form see the same lines as those that receive the row itself.
    const Value lines = Form().Get(u"составчека");
    // The columns are added on the first call; on the second the search finds them all and nothing
    // changes. Columns written below but not listed here, such as товар or штрихкод, must already
    // be in the table. The column налоги is created but gets no value, so it stays Неопределено.
    for (const QStringView column :
         {u"процентскидки", u"ценасостава", u"суммапорежимучека", u"номерстрокивккм", u"составнабора",
          u"допцена", u"суммапокупкисостава", u"количествосостава", u"строкиномер", u"порядковыйномер",
          u"номерстрокиофд", u"суммаскидки", u"признакспособарасчета", u"поставщик", u"суммапокупки",
          u"налоги", u"налоговаягруппа", u"тип", u"доступендляскидок"})
      if (lines.Get(u"Колонки").Call(u"Найти", column.toString()).IsEmpty())
        lines.Get(u"Колонки").Call(u"Добавить", column.toString());
    // Names and values are matched by position, eight of each, so a new member has to be inserted
    // at the same place in both lists. Several values state an absence: an empty table of extra
    // attributes, no barcodes and an empty article.
    const Value goods = Structure(
        u"единицаизмерения,описание,допреквизиты,признакпредметарасчета,"
        u"разрешитьдробноеколичество,артикул,остаток,штрихкода",
        {u"шт"_s, Value(), Table(u"Код,Значение"), 1, false, u""_s, 5, Array({})});
    const Value line = lines.Call(u"Добавить");
    // With a quantity of 1 the unit price and the line sum are the same number, so sum fills
    // ценасостава, оригцена, суммапокупкисостава and суммапокупки alike. A line of several pieces
    // would need them told apart. The discount is given only as an amount, while процентскидки
    // stays 0.
    const std::pair<QStringView, Value> values[] = {{u"номерлуккм", 1},
                                                    {u"номерстроки", number},
                                                    {u"тип", 0},
                                                    {u"секция", 1},
                                                    {u"процентскидки", 0},
                                                    {u"штрихкод", u""_s},
                                                    {u"код", number},
                                                    {u"артикул", u""_s},
                                                    {u"товар", goods},
                                                    {u"ценасостава", sum},
                                                    {u"остаток", 5},
                                                    {u"суммапорежимучека", 0},
                                                    {u"номерстрокивккм", 0},
                                                    {u"продавец", QString()},
                                                    {u"составнабора", Value()},
                                                    {u"допцена", 0},
                                                    {u"оригцена", sum},
                                                    {u"суммапокупкисостава", sum},
                                                    {u"количествосостава", 1},
                                                    {u"строкиномер", number},
                                                    {u"порядковыйномер", number},
                                                    {u"номерстрокиофд", -1},
                                                    {u"суммаскидки", discount},
                                                    {u"наименование", name},
                                                    {u"наименованиедлякассы", name},
                                                    {u"признакспособарасчета", 0},
                                                    {u"поставщик", Value()},
                                                    {u"суммапокупки", sum},
                                                    {u"налоговаягруппа", group},
                                                    {u"доступендляскидок", true}};
    for (const auto& [column, value] : values) line.Set(column, value);
    // A row of a 1C value table is a reference, so a later change through the returned value also
    // shows in the form's table.
    return line;
  }

  Register kkm_;
  QString model_;
};

TEST_F(GoldenRoad, ACheckWithDiscountsABonusTwoRatesAndACertificate) {
  // The milk is one piece at 178.00, not two at 89.00, because Line always writes a quantity of 1.
  // The net sum is still 160.20, so the totals and the taxes of the check do not depend on that.
  const Value milk = Line(1, u"Молоко 3,2% 1 л"_s, Currency::Parse(u"178.00", u'.'),
                          Currency::Parse(u"17.80", u'.'), TaxGroup(10, {10}, 2));
  const Value cheese = Line(2, u"Сыр «Российский» 0,5 кг"_s, Currency(450), Currency::Parse(u"22.50", u'.'),
                            TaxGroup(20, {20}, 1));
  // Both lines are on the form by now, and the payments, the certificate and the discount records
  // are added before anything is printed.
  const Value kinds = RecordTheDiscountedCheck(kkm_);
  // The taxes by section must be worked out before printing, since the bottom block prints them
  // and gettaxesdiscount works from the same form.
  gettaxesbysection(Form());

  // The order of the calls is the order on the paper. The header is expected once, above the milk,
  // so the second call must recognise the check as already started.
  for (const Value& line : {milk, cheese})
    ASSERT_TRUE(fr_printbuy_бул(line, kkm_, false, model_, Form(), Value()))
        << stand_->Messages().join(u'\n').toStdString();
  Currency check_discount;
  Currency pay_discount;
  // The block is built before the discount is registered because this call also sets
  // check_discount to 0.70, and the next call needs both the amount and the finished print array.
  const Value bottom = getbottomcheckblock(kkm_, check_discount, pay_discount, model_, Form());
  ASSERT_TRUE(kkm_discountoncheck_бул(kkm_, check_discount, bottom, gettaxesdiscount(kkm_, Form()), true));
  int32_t error_code = 0;
  // The sum is 160.20 + 427.50 - 0.70 = 587.00. A refusal adds the stand's messages to the test
  // output, since the returned false alone does not tell the reason.
  ASSERT_TRUE(fr_closecheck_бул(kkm_, Currency(587), getpaystructure(kkm_.value().Get(u"видыоплаты"), Form()),
                                false, error_code, Form()))
      << stand_->Messages().join(u'\n').toStdString();
  // The advertising is printed after the close, which is why its lines follow the change on the
  // paper instead of standing in the bottom block.
  ASSERT_TRUE(kkm_printstringblock_бул(kkm_, getadcheckblock(kkm_, model_, Form())));
  EXPECT_EQ(check_discount, Currency::Parse(u"0.70", u'.'));
  // Of the 600.00 received only the 587.00 due enters the shift total.
  EXPECT_EQ(State().shift_sums[0], Currency(587));
  // The list is compared in full and in order. The quantity appears as 1.000 in the buy block and
  // as 1 in the register's own line below it. The printed taxes, 14.54 and 71.16, are those after
  // the check discount; on the lines alone they would be 14.56 and 71.25.
  EXPECT_THAT(
      State().paper,
      testing::ElementsAre(
          u"ОТКРЫТИЕ СМЕНЫ 1", u"^ООО «Ромашка»", u"^Магазин у дома, ул. Садовая, 5", u"^ИНН 7701234567",
          u"∞-", u"Чек № 58>25.03.26 18:05", u"Кассир: Кассир Иванова", u"Карта покупателя: Клуб друзей",
          u"Молоко 3,2% 1 л", u"1.000 x 160.20>=160.20", u"  Скидка дня 10%>-17.80", u"  НДС 10%",
          u"160,2 x 1 = 160,2", u"Сыр «Российский» 0,5 кг", u"1.000 x 427.50>=427.50",
          u"  Клуб друзей 5%>-22.50", u"  Бонусы начислены: 45.00", u"  НДС 20%", u"427,5 x 1 = 427,5", u"∞-",
          u"ИТОГ>=587.00", u"округление итога>-0.70", u"НДС 10%>14.54", u"НДС 20%>71.16",
          u"Сертификат C-500-01 (500 рублей)>400.00", u"  остаток 100.00", u"Наличные>200.00",
          u"Сертификат>400.00", u"^Спасибо за покупку!", u"~~~~", u"ИТОГ 587", u"СДАЧА 13",
          u"^Скидка 10% на выпечку по средам", u"^[QR: https://example.org/promo]", u"~~~~"));
}

}  // namespace
}  // namespace tillon::cashier
