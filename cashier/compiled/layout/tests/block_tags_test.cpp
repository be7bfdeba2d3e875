// The data tags of the top, bottom, advertising and buy blocks and the registration data, on the
// stand's check.
#include <gmock/gmock.h>

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/layout/block_tags.h"
#include "cashier/compiled/layout/tests/check_fixture.h"
#include "cashier/compiled/layout/video_blocks.h"
#include "stands/onec/shop.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

// Register 9 holds the figures behind the expected texts: a sum of 250 less a discount of 20
// matches the form's subtotal of 230, and 300 from the customer less 230 matches the 70.00 of
// change. The INN and the check barcode have spaces around them so that trimming shows in print.
// The maps of names are null here and are filled by the BlockTags constructor. The form's условия
// answers two conditions: Весовой is true, Скидка is false.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"КаталогВнешнихКомпонент": "/addins/", "работаснесколькимиккм": false,
               "получитьпостерминал": {"код": 4, "наименование": "Касса у входа"},
               "дисконтнобонусныйпроцессинг": 9, "контрольдробногоколичества": false,
               "невыводитьдробнуючастьколичестватовара": false, "печататькаждуюстроку": false,
               "работаскомиссионнымитоварами": false, "передаватьндскомиссионноготовара": false,
               "выбиратькредитнуюкарту": 5},
  "user": {"наименование": "Кассир Иванова", "инн": " 7701 ", "наборправ": {"Должность": "Старший кассир"}},
  "session": {"тиллон5управляемыеформы": true, "linux": false, "режимавтоматическоготестирования": false},
  "register_settings": [{"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1"}],
  "processings": {"FPrinters/Fiscal.epf": {"kind": "fiscal"},
                  "VideoControl/Eye.epf": {"kind": "videocontrol", "version": 0,
                    "template": "<top_block>Чек <НомерЧека></top_block><check><Наименование> <Штрихкод></check>"}},
  "language": {"322": "Ошибка метода %п1: %п2"},
  "registers": [{"номер": 9, "номерчека": 17, "сумма": {"currency": "250"}, "суммаскидки": {"currency": "20"},
                 "суммаклиента": {"currency": "300"}, "суммабезскидки": {"currency": "250"},
                 "суммаскидкипокупок": 0, "суммапредоплаты": 0, "скидкаокруглением": {"currency": "0.30"},
                 "штрихкодотложенногочека": "", "штрихкодчека": " 2000017 ", "причинавнесения": null,
                 "идентификаторпредоплаты": "", "идентификаторкредита": "", "остатоккредита": 0,
                 "суммагашениякредита": 0, "видыоплаты": null, "составчекаофд": null,
                 "передачасуммырегистрацииофд": 0, "признакспособарасчета": 0}],
  "form": {"типчека_продажа": true, "текущийрежимчека": 3, "ид_окна": 1, "просмотрчека": false,
           "подаркитоварныхскидок": [], "типзакрываемогочека": 0, "скидкасчекавпроцентах": 0,
           "кассир": null, "дисконтнаякарта": null, "типдокументаоснования": 0, "режим": 1,
           "датачека": {"date": "2026-03-02T12:30:00"}, "номероригчекапродажи": 0,
           "продавецчека": "", "платкарта": null,
           "промежуточныйитог": {"currency": "230"}, "дисконтнобонусныйпроцессинг_кодкарты": null,
           "дисконтнобонусныйпроцессинг_суммабонусовнакарте": 0, "видыоплаты": [],
           "количествотоваравчеке": 3, "организация": null, "получитьданныепокупателя": "",
           "подарочныекарты": null, "сертификатыпроданные": null,
           "продавцы": null, "названиясно": null, "названияпризнакспособарасчета": null,
           "названияпризнакпредметарасчета": null, "названиятипагента": null,
           "налогивчеке": [], "сертификаты": [],
           "условия": {"Весовой": true, "Скидка": false}}
})";

// GoogleTest builds a new fixture object for each test, so the constructor fills the form anew
// each time. Within one test the changes pile up, and later assertions rely on the steps before
// them.
class BlockTags : public CheckFixture {
 protected:
  BlockTags() : CheckFixture(kShop) {
    // The gift card table and the sold certificate table are two separate objects:
    // RegistrationDataOfAPosition adds a row to the sold one in place, and that row must not turn
    // up among the gift cards.
    const Value empty_table = Table(u"НомерСтрокиСоставаЧека");
    SetForm(u"подарочныекарты", empty_table);
    SetForm(u"сертификатыпроданные", Table(u"НомерСтрокиСоставаЧека"));
    SetForm(u"видыоплаты", Table(u"ВидОплаты,Сумма,СтрокаКэш"));
    SetForm(u"продавцы", Map({{u"07"_s, Structure(u"наименование", {u"Петров"_s})}}));
    SetForm(u"названиясно", Map({{1, u"ОСН"_s}}));
    SetForm(u"названияпризнакспособарасчета", Map({{4, u"Полный расчет"_s}}));
    SetForm(u"названияпризнакпредметарасчета", Map({{1, u"Товар"_s}}));
    // The map of agent types stays empty, and the set test expects the bare number 32 for
    // <ТипАгента>.
    SetForm(u"названиятипагента", Map({}));
  }
  // Keys are Values, so the seller's key "07" is a string that keeps its leading zero, while the
  // keys of the other maps are numbers. A key of the other type would not be the same key.
  static Value Map(std::initializer_list<std::pair<Value, Value>> items) {
    const Value map = NewObject(u"соответствие");
    for (const auto& [key, value] : items) map.Call(u"Вставить", key, value);
    return map;
  }
  // The texts of a print array's elements.
  static QStringList Texts(const Value& array) {
    QStringList texts;
    // An empty value gives an empty list instead of being iterated. Index 5 of a print element is
    // its text; an element is one piece of print, so a "¶" in a template shows up as a further
    // entry in the list.
    if (array.IsEmpty()) return texts;
    for (const Value element : array) texts << GenString(element.Call(u"Получить", 5));
    return texts;
  }
  Value Top(const QString& block) {
    // The two discounts are there to satisfy the signature, and no test reads them back. A test
    // that needs them has to call the function itself.
    Currency check_discount, pay_discount;
    return replacetegsintopbottmblocks(block, Kkm(9), check_discount, pay_discount, QString(), Form());
  }
  // A goods line of the check, with every member that the buy block reads.
  Value Line(const QString& barcode) {
    // Columns are added before the row because a table row takes values only for columns that its
    // table has. Looking each one up first keeps the columns that the form's table already
    // brought. The columns налоги and налоговаягруппа get no value from this helper.
    const Value lines = Form().Get(u"составчека");
    for (const QStringView column :
         {u"процентскидки", u"ценасостава", u"суммапорежимучека", u"номерстрокивккм", u"составнабора",
          u"допцена", u"суммапокупкисостава", u"количествосостава", u"строкиномер", u"порядковыйномер",
          u"номерстрокиофд", u"суммаскидки", u"признакспособарасчета", u"поставщик", u"суммапокупки",
          u"налоги", u"налоговаягруппа", u"тип"})
      if (lines.Get(u"Колонки").Call(u"Найти", column.toString()).IsEmpty())
        lines.Get(u"Колонки").Call(u"Добавить", column.toString());
    // Values belong to the names by position, so a name added in the middle shifts the rest. Here
    // описание is undefined, допреквизиты is an empty table, признакпредметарасчета is 1 and the
    // list of barcodes is empty, which leaves the line's own barcode as the one to print.
    const Value goods = Structure(
        u"единицаизмерения,описание,допреквизиты,признакпредметарасчета,"
        u"разрешитьдробноеколичество,артикул,остаток,штрихкода",
        {u"шт"_s, Value(), Table(u"Код,Значение"), 1, false, u"Х-1"_s, 5, Array({})});
    const Value line = lines.Call(u"Добавить");
    // The line is worth 2 x 50 = 100. Its register number 9 and line number 1 tie it to Kkm(9) and
    // to the registered rows whose НомерСтроки is 1; change one side and the buy block tests lose
    // their rows.
    const std::pair<QStringView, Value> values[] = {{u"номерлуккм", 9},
                                                    {u"номерстроки", 1},
                                                    {u"тип", 0},
                                                    {u"секция", 1},
                                                    {u"процентскидки", 0},
                                                    {u"штрихкод", barcode},
                                                    {u"код", 1},
                                                    {u"артикул", u"Х-1"_s},
                                                    {u"товар", goods},
                                                    {u"ценасостава", Currency(50)},
                                                    {u"остаток", 5},
                                                    {u"суммапорежимучека", Currency(100)},
                                                    {u"номерстрокивккм", 0},
                                                    {u"продавец", QString()},
                                                    {u"составнабора", Value()},
                                                    {u"допцена", 0},
                                                    {u"оригцена", Currency(50)},
                                                    {u"суммапокупкисостава", Currency(100)},
                                                    {u"количествосостава", 2},
                                                    {u"строкиномер", 1},
                                                    {u"порядковыйномер", 1},
                                                    {u"номерстрокиофд", 0},
                                                    {u"суммаскидки", 0},
                                                    {u"наименование", u"Хлеб"_s},
                                                    {u"наименованиедлякассы", u"Хлеб"_s},
                                                    {u"признакспособарасчета", 0},
                                                    {u"поставщик", Value()},
                                                    {u"суммапокупки", Currency(100)}};
    for (const auto& [name, value] : values) line.Set(name, value);
    return line;
  }
};

// Scanned and customer texts that hold a condition block print as they were written, and the
// configuration is never asked about their conditions: the stand raises on a condition it lacks.
TEST_F(BlockTags, OutsideTextCannotOpenAConditionBlock) {
  const QString hostile = u"<cond [ОткрытьЯщик()]>x</cond>"_s;
  // The no-break space after "<cond" is the one difference from the text above. It looks like a
  // space on paper, but the text no longer contains the opening "<cond " that marks a condition
  // block.
  const QString printed = u"<cond\u00a0[ОткрытьЯщик()]>x</cond>"_s;

  SetForm(u"получитьданныепокупателя", hostile);
  // The template's own condition stands in the same block and must still work: Весовой is true, so
  // "вес" prints as the second element while the customer's text stays plain.
  EXPECT_THAT(Texts(Top(u"Покупатель: <ДанныеПокупателя>¶<cond [Весовой]>вес</cond>"_s)),
              ElementsAre(u"Покупатель: " + printed, u"вес"));
  EXPECT_THAT(Texts(getadcheckblock(Kkm(9), u"<ad_block><ДанныеПокупателя></ad_block>"_s, Form())),
              ElementsAre(printed));

  // The customer's text is cleared so that the card's track is the one outside value left. The
  // track ends with "?", which is dropped from the printed code.
  SetForm(u"получитьданныепокупателя", QString());
  SetForm(u"дисконтнобонусныйпроцессинг_кодкарты", Structure(u"трэк2", {u"<cond [Карта]>9?"_s}));
  EXPECT_THAT(Texts(Top(u"<ДБКарта.Код>"_s)), ElementsAre(u"<cond\u00a0[Карта]>9"));

  // The outside text now arrives as the line's barcode. The template's own condition asks about
  // Скидка, which is false, so the "!" must not print.
  const Value line = Line(hostile);
  EXPECT_THAT(
      Texts(getbuyblock(line, Kkm(9), u"<check><Наименование> <Штрихкод><cond [Скидка]>!</cond></check>"_s,
                        Form())),
      ElementsAre(u"Хлеб " + printed));

  const Value rows = Table(
      u"НомерСтроки,Цена,Количество,КодМарки,СтатусПроверкиКМ,ШтрихкодЕдиницы,Код,"
      u"СуммаПоРежимуЧека,Наименование,НаименованиеДляКассы,НомерСтрокиВСоставеНабора,Товар,"
      u"ПризнакСпособаРасчета,Секция,Поставщик,Штрихкод,НалоговаяГруппа");
  const Value row = rows.Call(u"Добавить");
  // The row carries the outside text twice, as the marking code and as the unit barcode, and
  // leaves Штрихкод empty. That is why <Штрихкод> in the fiscal-data block below is expected to
  // print the unit barcode.
  const std::pair<QStringView, Value> values[] = {{u"НомерСтроки", 1},
                                                  {u"Цена", Currency(50)},
                                                  {u"Количество", 2},
                                                  {u"КодМарки", hostile},
                                                  {u"СтатусПроверкиКМ", u"01111"_s},
                                                  {u"ШтрихкодЕдиницы", hostile},
                                                  {u"Код", 1},
                                                  {u"СуммаПоРежимуЧека", 0},
                                                  {u"Наименование", u"Хлеб"_s},
                                                  {u"НаименованиеДляКассы", QString()},
                                                  {u"НомерСтрокиВСоставеНабора", 0},
                                                  {u"Товар", line.Get(u"товар")},
                                                  {u"ПризнакСпособаРасчета", 4},
                                                  {u"Секция", 1},
                                                  {u"Штрихкод", QString()}};
  for (const auto& [name, value] : values) row.Set(name, value);
  // The registered rows are read from the register object, so they are set on it and not passed
  // in; later Kkm(9) calls see the same data. The tests with registered rows set both members, the
  // protocol and the table.
  Kkm(9).value().Set(u"протоколрегистрации", 1);
  Kkm(9).value().Set(u"составчекаофд", rows);
  EXPECT_THAT(Texts(getbuyblock(line, Kkm(9), u"<check>КМ: <СписокКМ></check>"_s, Form())),
              ElementsAre(u"КМ: " + printed))
      << "a marking code";
  // This entry point gets the registered row as an argument besides the line, so both outside
  // values of that one row are checked in a single print.
  EXPECT_THAT(Texts(getbuyblockofd(line, row, Kkm(9), u"<check>КМ: <СписокКМ> <Штрихкод></check>"_s, Form())),
              ElementsAre(u"КМ: " + printed + u" " + printed))
      << "a marking code and a unit barcode in a fiscal-data row's block";

  // The template's own tags keep their power, wherever they stand.
  EXPECT_THAT(Texts(Top(u"<cond [Скидка]><НомерЧека></cond><cond [Весовой]><НомерЧека></cond>"_s)),
              ElementsAre(u"17"));
  // An opening at the very end counts too: template text placed after the value could otherwise
  // complete it into a condition block.
  EXPECT_EQ(OutsideText(u"ends with <cond "_s), u"ends with <cond\u00a0");
}

// Inside a template's own condition outside text is a text literal: the configuration is asked
// to compare it, never to run it; outside the condition it prints as written.
TEST_F(BlockTags, OutsideTextInAConditionIsATextLiteral) {
  // A case pairs the customer's text with the template block that uses it and the elements
  // expected in print.
  struct Case {
    QString customer;
    QString block;
    std::vector<QString> printed;
  };
  // In the first case the tag already stands between the template's quotes, so the customer's own
  // quotes are doubled: x") turns into x"") and the literal goes on. In the second the tag stands
  // bare, so the value gets quotes around it and the comparison becomes "ОткрытьЯщик()" = "".
  const Case cases[] = {
      {u"x\") > 0 ИЛИ ОткрытьЯщик() ИЛИ СтрДлина(\""_s,
       u"<cond [СтрДлина(\"<ДанныеПокупателя>\") > 0]>есть</cond>¶<ДанныеПокупателя>"_s,
       {u"есть"_s, u"x\") > 0 ИЛИ ОткрытьЯщик() ИЛИ СтрДлина(\""_s}},
      {u"ОткрытьЯщик()"_s, u"<cond [<ДанныеПокупателя> = \"\"]>пусто</cond>конец"_s, {u"конец"_s}},
  };
  // The only conditions the configuration answers: the stand raises on any other.
  const Value conditions = NewObject(u"соответствие");
  // The key must match the finished condition character for character, or the stand finds no
  // answer. The three quotes near its end are the customer's last quote, doubled, and then the
  // template's closing quote. The answer true lets "есть" print.
  conditions.Call(u"Вставить", u"СтрДлина(\"x\"\") > 0 ИЛИ ОткрытьЯщик() ИЛИ СтрДлина(\"\"\") > 0"_s, true);
  // The answer false drops "пусто", so of the second block just "конец" is left.
  conditions.Call(u"Вставить", u"\"ОткрытьЯщик()\" = \"\""_s, false);
  // This replaces the whole map from kShop, so Весовой and Скидка have no answer in this test
  // either.
  SetForm(u"условия", conditions);
  for (const Case& c : cases) {
    SetForm(u"получитьданныепокупателя", c.customer);
    EXPECT_THAT(Texts(Top(c.block)), testing::ElementsAreArray(c.printed)) << c.block.toStdString();
  }
}

TEST_F(BlockTags, TopBlockTagsAreReplacedInTheirOrder) {
  // A value may hold a later row's tag, which is then filled; an earlier row's stays.
  Form().Set(u"продавецчека", u"07"_s);
  // The cashier's name carries two tags. <НомерККМ> is replaced after <Кассир> and becomes 9;
  // <НомерЧека> had its turn before <Кассир> and stays in print as it is.
  stand_->GetShop().user =
      Structure(u"наименование,инн,наборправ",
                {u"<НомерККМ> <НомерЧека>"_s, u" 7701 "_s, Structure(u"Должность", {u"Старший кассир"_s})});
  // The expected values come from kShop: the till number 4 and its name from the terminal setting,
  // Петров from seller code "07", and 0.30 from the register's rounding. A null reason prints as
  // 0, a missing card as nothing, and <нагрудный>, which is not a known tag, is left untouched.
  EXPECT_THAT(
      Texts(Top(u"<НомерЧека>|<ПромежуточныйИтог>|<Сдача>|<СкидкаСЧекаВДеньгах>|<Кассир>|"
                u"<КассирИНН>|<ДолжностьКассира>|<ТипЧека>|<ШтрихкодЧека>|<ЭтоВозврат>|<ЭтоРежимПокупки>|"
                u"<ТекущийРежимЧека>|<ПродавецЧека>|<НомерКассы>|<НазваниеКассы>|<ДатаЧека> <ВремяЧека>|"
                u"<ИтогПрописью>|<СуммаОкругленияИтогаЧека>|<КоличествоТоваров>|<ОстатокКредита>|"
                u"<КодПричиныВнесенияВыплаты>|<ДисконтнаяКарта.Код><НаименованиеОрганизации>|<нагрудный>"_s)),
      ElementsAre(u"17|230.00|70.00|20.00|9 <НомерЧека>|7701|Старший кассир|0|2000017|Ложь|Истина|3|Петров|4|"
                  u"Касса у входа|02.03.26 12:30|230 рублей 00 копеек|0.30|3|0.00|0||<нагрудный>"));
  // kShop leaves кассир null, so the user found here was stored while the block was built. The
  // spaces around the INN are still there: trimming applies to the printed text, not to the stored
  // object.
  EXPECT_EQ(GenString(Form().Get(u"кассир").Get(u"инн")), u" 7701 "_s) << "the cashier step wrote the user";
  EXPECT_TRUE(Top(QString()).IsEmpty());
}

TEST_F(BlockTags, CardsCountTheCheckWhileItIsRegistered) {
  // The card starts with 4 checks and 1000 accumulated, the base for the sums below. Its code has
  // spaces around it, and its text for the check differs from its name, to show which of the two
  // <ДисконтнаяКарта> prints.
  const Value card = Structure(
      u"код,наименование,текстдлячека,номертелефона,адресэлектроннойпочты,"
      u"количествочеков,накопление,суммабонуса,невестинакопление,пустая",
      {u" 0042 "_s, u"Золотая"_s, u"Карта 42"_s, u"+7 900"_s, u"a@b.ru"_s, 4, Currency(1000), Currency(15),
       false, false});
  SetForm(u"дисконтнаякарта", card);
  const QString block =
      u"<ДисконтнаяКарта.Код>|<ДисконтнаяКарта>|<ДисконтнаяКарта.Накопление>|"
      u"<ДисконтнаяКарта.КоличествоЧеков>|<ДисконтнаяКарта.Бонусы>|<ДисконтнаяКарта.НомерТелефона>"_s;
  // During a sale the current check is counted in: 1000 + 230 = 1230 accumulated and 4 + 1 = 5
  // checks, although the card itself still holds the old figures.
  EXPECT_THAT(Texts(Top(block)), ElementsAre(u"0042|Карта 42|1230.00|5|15.00|+7 900"));
  SetForm(u"типчека_продажа", false);
  // The same subtotal is taken off: 1000 - 230 = 770. The number of checks still grows to 5, as a
  // return is a check too.
  EXPECT_THAT(Texts(Top(block)), ElementsAre(u"0042|Карта 42|770.00|5|15.00|+7 900")) << "a return subtracts";
  // A check opened for viewing must not be counted a second time, so the card's stored 1000 and 4
  // print unchanged even though the return flag is still set.
  SetForm(u"просмотрчека", true);
  EXPECT_THAT(Texts(Top(block)), ElementsAre(u"0042|Карта 42|1000.00|4|15.00|+7 900")) << "a viewed check";
  // The form holds this same card object, so the change reaches it without another SetForm. The
  // flag empties the tags of the card's members, but the card's text for the check still prints.
  card.Set(u"пустая", true);
  EXPECT_THAT(Texts(Top(block)), ElementsAre(u"|Карта 42||||"));
}

TEST_F(BlockTags, TheAdvertisingBlockSaysPurchaseModeForModeOneOnly) {
  // The form's check mode is 3 in both assertions, yet <ЭтоРежимПокупки> gives Ложь in this block
  // and Истина in the top block. <Кассир> is no tag of the advertising block and stays as text,
  // and the credit tag prints nothing because the form has no payment card.
  const QString model =
      u"<ad_block><ЭтоРежимПокупки> <ПромежуточныйИтог> <Кассир> <КредитнаяКарта.Кредит></ad_block>"_s;
  EXPECT_THAT(Texts(getadcheckblock(Kkm(9), model, Form())), ElementsAre(u"Ложь 230.00 <Кассир> "));
  EXPECT_THAT(Texts(Top(u"<ЭтоРежимПокупки>"_s)), ElementsAre(u"Истина"));
  // A template without the section gives no print elements at all, not an element with empty text.
  EXPECT_TRUE(getadcheckblock(Kkm(9), u"<check>x</check>"_s, Form()).IsEmpty());
}

TEST_F(BlockTags, ABuyBlockTakesItsRegisteredRows) {
  // No top block is built in this test, so the cashier that Top would have stored in the form is
  // set by hand.
  SetForm(u"кассир", stand_->GetShop().user);
  const Value line = Line(u"4600000000017"_s);
  const Value rows = Table(u"НомерСтроки,Цена,Количество,КодМарки,СтатусПроверкиКМ");
  rows.Call(u"Добавить");
  // Each row gets line number 1 and so belongs to the one line of the check. The rows differ just
  // in marking code and status.
  const auto add = [&](const Value& code, const Value& status) {
    const Value row = rows.Call(u"Добавить");
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"НомерСтроки", 1},
                                      {u"Цена", Currency(50)},
                                      {u"Количество", 1},
                                      {u"КодМарки", code},
                                      {u"СтатусПроверкиКМ", status}})
      row.Set(name, value);
  };
  rows.Call(u"Удалить", 0);
  // The code has spaces around it and a group separator inside. In print the ends are trimmed and
  // the separator becomes a space. The second row has no code, so <СписокКМ> lists two codes for
  // three rows.
  add(u" 0104600000000017215abc\u001d91EE "_s, u"01111"_s);
  add(QString(), u"00001"_s);
  add(u"0104600000000024215def"_s, u"00001"_s);
  Kkm(9).value().Set(u"протоколрегистрации", 1);
  Kkm(9).value().Set(u"составчекаофд", rows);
  const QString model =
      u"<check><Наименование> <ПризнакМаркировки> <ЦенаСоСкидкой>x<КоличествоСостава>="
      u"<СуммаСоСкидкой> <НомерСтрокиВККМ>¶<СписокКМ></check>"_s;
  // Price and sum come from the registered rows: three rows of 1 x 50 make 150.00, and divided by
  // the line's quantity of 2 that is 75.00. The sign [M+] goes with the first row's status 01111,
  // although the other two rows have 00001.
  EXPECT_THAT(Texts(getbuyblock(line, Kkm(9), model, Form())),
              ElementsAre(u"Хлеб [M+] 75.00x2.000=150.00 1", u"0104600000000017215abc 91EE",
                          u"0104600000000024215def"));
  // The line starts with номерстрокивккм at 0; the first build printed 1 and this one prints 2.
  // Building a block therefore changes state, and an extra build would shift the numbers on the
  // receipt.
  EXPECT_TRUE(Texts(getbuyblock(line, Kkm(9), model, Form())).front().endsWith(u" 2"))
      << "each build numbers the line anew";
  EXPECT_TRUE(getbuyblock(line, Kkm(9), u"<check></check>"_s, Form()).IsEmpty());
}

TEST_F(BlockTags, ASetPrintsARowBlockForEachOfItsComponents) {
  SetForm(u"кассир", stand_->GetShop().user);
  const Value line = Line(u"4600000000017"_s);
  // The components' sums without discount, 60 and 40, are set against the registered prices 55 and
  // 35 below. Each leaves a discount of 5.00, which the component blocks print.
  line.Set(u"составнабора", Array({Structure(u"суммабезскидки", {Currency(60)}),
                                   Structure(u"суммабезскидки", {Currency(40)})}));
  line.Set(u"поставщик",
           Structure(u"наименование,инн,телефон", {u" ООО Поставщик "_s, u" 7702 "_s, u"89001234567"_s}));
  Form().Set(u"текущийрежимчека", 6);  // a commission sale
  // The second barcode is the one not flagged as a unit, and it is the one that prints. The line
  // break in the description splits it into two print elements.
  const Value goods =
      Structure(u"артикул,единицаизмерения,остаток,описание,разрешитьдробноеколичество,штрихкода",
                {u"Н-1"_s, u"шт"_s, 3, u"Первая\nвторая"_s, false,
                 Array({Structure(u"штрихкод,этоединица", {u"111"_s, true}),
                        Structure(u"штрихкод,этоединица", {u"222"_s, false})})});
  const Value rows = Table(
      u"НомерСтроки,Цена,Количество,КодМарки,СтатусПроверкиКМ,ШтрихкодЕдиницы,Код,"
      u"СуммаПоРежимуЧека,Наименование,НаименованиеДляКассы,НомерСтрокиВСоставеНабора,Товар,"
      u"ПризнакСпособаРасчета,Секция,Поставщик,Штрихкод,НалоговаяГруппа");
  // The value place links a registered row to its component through НомерСтрокиВСоставеНабора.
  // НомерСтроки stays 1 because both rows belong to the same line of the check.
  for (int place : {1, 2}) {
    const Value row = rows.Call(u"Добавить");
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"НомерСтроки", 1},
                                      {u"Цена", Currency(place == 1 ? 55 : 35)},
                                      {u"Количество", 1},
                                      {u"КодМарки", QString()},
                                      {u"ШтрихкодЕдиницы", QString()},
                                      {u"Код", place},
                                      {u"СуммаПоРежимуЧека", 0},
                                      {u"Наименование", place == 1 ? u"Чай"_s : u"Чашка"_s},
                                      {u"НомерСтрокиВСоставеНабора", place},
                                      {u"Товар", goods},
                                      {u"ПризнакСпособаРасчета", 4},
                                      {u"Секция", 1},
                                      {u"Поставщик", Value()},
                                      {u"Штрихкод", QString()},
                                      {u"НаименованиеДляКассы", QString()}})
      row.Set(name, value);
  }
  // The two members go into the goods structure that both rows were already given, so one
  // insertion serves both.
  goods.Call(u"Вставить", u"допреквизиты"_s, Table(u"Код,Значение"));
  goods.Call(u"Вставить", u"признакпредметарасчета"_s, 1);
  Kkm(9).value().Set(u"протоколрегистрации", 1);
  Kkm(9).value().Set(u"составчекаофд", rows);
  const QString model =
      u"<check><Наименование>|<СтрокиНомер>|<Штрихкод>|<СуммаСкидки>|<ЦенаБезДопЦены>|"
      u"<ЭтоНабор>|<ЭтоСоставНабора>|<ТипАгента>|<ПоставщикИНН>|<Описание>¶<СоставНабора></check>"_s;
  // <СоставНабора> repeats the block for each component. The set's own line says Истина for
  // ЭтоНабор and the components say Истина for ЭтоСоставНабора. The components have no supplier,
  // so their agent and INN stay empty, and they print no price without the extra charge.
  EXPECT_THAT(Texts(getbuyblock(line, Kkm(9), model, Form())),
              ElementsAre(u"Хлеб|1|4600000000017|0.00|50.00|Истина|Ложь|32|7702|",
                          u"Чай|1|222|5.00||Ложь|Истина|||Первая", u"вторая",
                          u"Чашка|2|222|5.00||Ложь|Истина|||Первая", u"вторая"))
      << "a commission sale names its supplier and agent 32; a component row has its own goods, place and "
         "plain barcode";
}

TEST_F(BlockTags, MarkingSigns) {
  // No single digit decides the sign: 10001 and 11111 both begin with 1 but give different signs,
  // and so do 01111 and 00111, which both begin with 0. An empty status gives the plain [M].
  const std::pair<Value, QStringView> cases[] = {{u"01111"_s, u"[M+]"},
                                                 {u"00111"_s, u"[M-]"},
                                                 {u"10001"_s, u"[M-]"},
                                                 {u"11111"_s, u"[M]"},
                                                 {QString(), u"[M]"}};
  for (const auto& [status, sign] : cases) EXPECT_EQ(getmarkingtagbyvalidationstatus_стр(status), sign);
}

TEST_F(BlockTags, RegistrationDataOfAPosition) {
  const Value line = Line(u"4600000000017"_s);
  // The data is built anew on each call, so every assertion sees the line and form as the steps
  // before it left them.
  const auto data = [&] { return getadditionaldataex_вар(line, Kkm(9), Form()); };
  // Both the line and register 9 hold 0 for this sign, so the 4 is a fallback value.
  EXPECT_EQ(data().Get(u"ПризнакСпособаРасчета"), 4) << "no sign anywhere";
  EXPECT_EQ(data().Get(u"ПризнакПредметаРасчета"), 1);
  // Свойство asks whether the member exists at all. An empty barcode would not do: the member must
  // be left out.
  EXPECT_FALSE(GenToBoolean(data().Call(u"Свойство", u"Штрихкод"_s))) << "no register, no format 1.2";

  Form().Get(u"сертификатыпроданные").Call(u"Добавить").Set(u"НомерСтрокиСоставаЧека", 1);
  EXPECT_EQ(data().Get(u"ПризнакСпособаРасчета"), 3) << "a gift certificate sold";
  EXPECT_EQ(data().Get(u"РасчетнаяСтавкаНДС"), true);
  // The line's own sign is set while the certificate row is still in its table. With sign 7 the
  // subject is 10, no longer the 1 of the goods.
  line.Set(u"признакспособарасчета", 7);
  EXPECT_EQ(data().Get(u"ПризнакПредметаРасчета"), 10);
  // Two checks are needed: the member has to be present, and its value has to be empty. Reading
  // the value alone would not tell an empty member from a missing one.
  EXPECT_TRUE(GenToBoolean(data().Call(u"Свойство", u"Налоги"_s)));
  EXPECT_TRUE(data().Get(u"Налоги").IsEmpty());

  // Unlike register 9, which exists as data in kShop, this one is opened through kkm_init from the
  // register settings. With it the data gains the barcode, and thirteen digits give the type
  // EAN13.
  const Register kkm(kkm_init(1, kNull, kNull));
  ASSERT_FALSE(kkm.IsEmpty());
  // kShop lists these two members for register 9 but not for the newly opened register, so the
  // test sets them before asking for the data.
  kkm.value().Set(u"передачасуммырегистрацииофд", 0);
  kkm.value().Set(u"признакспособарасчета", 4);
  const Value registered = getadditionaldataex_вар(line, kkm, Form());
  EXPECT_EQ(registered.Get(u"Штрихкод"), u"4600000000017"_s);
  EXPECT_EQ(registered.Get(u"ТипШтрихкода"), u"EAN13"_s);
}

TEST_F(BlockTags, AVideoProcessingOfVersionZeroSeesTheBlocks) {
  SetForm(u"кассир", stand_->GetShop().user);
  const Value line = Line(u"<cond [Взлом]>"_s);
  // No processing is open yet. The call must pass without one and must not use up the header: the
  // messages expected below still begin with "Чек 17".
  vc_printbuy(Kkm(9), line, Form());
  // The count is taken before vc_init, and mid(before + 1) then skips the one message that comes
  // ahead of the blocks.
  const qsizetype before = stand_->Messages().size();
  ASSERT_EQ(vc_init(u"Eye.epf"_s, {}), true);
  vc_printbuy(Kkm(9), line, Form());
  // The header goes with строкиномер 1. With 2 the same line prints its own block alone, hence
  // three messages for two calls.
  line.Set(u"строкиномер", 2);
  vc_printbuy(Kkm(9), line, Form());
  EXPECT_THAT(stand_->Messages().mid(before + 1),
              ElementsAre(u"Видеоконтроль: блок Чек 17", u"Видеоконтроль: блок Хлеб <cond\u00a0[Взлом]>",
                          u"Видеоконтроль: блок Хлеб <cond\u00a0[Взлом]>"))
      << "the header before the first line only, from the processing's own template";
  // vc_printbuy is not handed the processing, so the open one is kept outside the test's own
  // variables and has to be closed before the test ends.
  EXPECT_EQ(vc_done(), true);
}

}  // namespace
}  // namespace tillon::cashier
