// A check put on the stand's fiscal register line by line: what the paper shows, what the register
// counted and what the cashier was asked.
#include <gmock/gmock.h>

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tests/check_fixture.h"
#include "platform/core/clock.h"
#include "stands/onec/device_processings.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

// The shop takes cards on a standalone terminal, so that a card payment of the check is reversed
// without a payment manager.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "standalone_terminal": true,
  "settings": {"КаталогВнешнихКомпонент": "/addins/", "работаснесколькимиккм": false, "номерчека": 7,
               "префиксштрихкодачека": " ", "номерпос": 3, "печататьчекиоплатыуслугвоткрытомчеке": true,
               "режимобучения": false, "использоватьобщиепараметрыккм": false,
               "открыватьчекпередпечатьюшапки": false, "печататькаждуюстроку": 0,
               "каждаяпозициякакотдельнаярегистрация": true, "печататьмакетпокупкидлякаждойрегистрации": false,
               "алгоритмзакрытиячека": 0, "запретитьотменуприошибке": false, "сквознаянумерациячеков": false,
               "сквознаянумерациялогическихчеков": false, "отключениепечати_банковскиеслипы": 0,
               "дисконтнобонусныйпроцессинг": 0, "внешнийдисконтныйпроцессинг": 0,
               "отключениепечати_фискальныеотчеты": 0},
  "session": {"linux": true, "тиллон5управляемыеформы": true, "расширениеобработок": "epf",
              "режимотладки": false},
  "register_settings": [{"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1"}],
  "processings": {"FPrinters/Fiscal.epf": {"kind": "fiscal"}},
  "language": {"31": "Ошибка ККМ: %п1", "176": "Не создана обработка %п1", "177": "Не инициализирована %п1",
               "225": "Нет обработки %п1", "250": "Ошибка в строке %п1", "251": "ККМ %п1: %п2: %п3",
               "267": "Позиция не может быть зарегистрирована", "313": "ККМ отказала: %п1. Отменить чек?"},
  "form": {"просмотрчека": false, "текущийрежимчека_продажа": true, "промежуточныйитог": 0,
           "типчека_продажа": true, "оплатыуслуг": null, "режим": 0, "дисконтнаякарта": null,
           "дисконтнобонусныйпроцессинг_кодкарты": null, "печатьнаккмотключена": false,
           "общийкэшвидовоплаты": null, "организация": null, "сертификатыпроданные": null}
})";

// Columns of the register list that the procedures or the tests read and write by name; the
// fixture adds those that the list does not have yet.
constexpr QStringView kRegisterColumns[] = {u"номерчека",
                                            u"штрихкодчека",
                                            u"чекзакрыт",
                                            u"видыоплаты",
                                            u"составчекаофд",
                                            u"текстдлябанковскойкарты",
                                            u"сумма",
                                            u"суммаскидки",
                                            u"передачасуммырегистрацииофд",
                                            u"признакспособарасчета"};

// Holds one register with an open shift and no check yet. A test calls Start to open the check,
// prints further lines with Line and Block, and reads the outcome from State, from the register's
// row or from the stand's messages.
class CheckPrinting : public CheckFixture {
 protected:
  CheckPrinting() : CheckFixture(kShop) {
    const Value columns = DataModule::Get().value().Get(u"списокккм").Get(u"Колонки");
    // Columns come before the register is set up, because the values below are written into them.
    // Find keeps a column that is already there from being added twice.
    for (const QStringView column : kRegisterColumns)
      if (columns.Call(u"Найти", column).IsEmpty()) columns.Call(u"Добавить", column);
    kkm_ = Register(kkm_init(1, kNull, kNull));
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"номерчека", 0},
                                      {u"штрихкодчека", u""_s},
                                      {u"чекзакрыт", false},
                                      {u"текстдлябанковскойкарты", u""_s}})
      kkm_.value().Set(name, value);
    // Opening the shift prints "ОТКРЫТИЕ СМЕНЫ 1", which is why the full paper listings in the
    // tests begin with that line.
    Value shift;
    EXPECT_TRUE(kkm_opensession_бул(kkm_, shift));
    // Row 1 belongs to the line numbered 1 that Start prints. The line break in its text becomes
    // two lines on the paper, "Оплата связи" and "л/с 42".
    SetForm(u"оплатыуслуг", Table(u"НомерСтрокиВСоставеЧека,stringforbuy", {{1, u"Оплата связи\nл/с 42"_s}}));
    // getpaystructure looks pay types up here to find their number on the register. "Бонусы" is
    // left out on purpose of the first test, which expects that type to be refused.
    SetForm(u"общийкэшвидовоплаты",
            Table(u"ВидОплаты,номероплатывккм", {{u"Наличные"_s, 1}, {u"Карта"_s, 2}}));
  }
  // The state is looked up anew at each call through the register's form, so an expectation reads
  // what the last printing call left behind.
  onec::RegisterState& State() {
    return *onec::FiscalStateOf(getkkmform(kkm_.Key(), kkm_.value().Get(u"номер")));
  }
  // A goods line registered on its own (no fiscal-data rows: its номерстрокиофд is below 0).
  Value Line(int32_t number, int32_t kind, Currency sum, Currency quantity = Currency(1)) {
    // `sum` is the amount of the whole line, not the price of a unit: Line(2, 0, 300, 3) means
    // three units for 300 together. The tax group has a single rate of 20%.
    return Structure(
        u"тип,номерстроки,номерстрокиофд,суммапокупки,суммаскидки,доступендляскидок,количествосостава,"
        u"секция,налоговаягруппа,суммапорежимучека",
        {kind, number, -1, sum, 0, true, quantity, 1, TaxGroup(1, {20}), 0});
  }
  // The first line starts the check: a service payment, whose text the form holds.
  void Start() {
    // The block argument is empty, since a line of kind 3 takes its text from оплатыуслуг by line
    // number. ASSERT_TRUE returns from this helper alone; the calling test runs on after a
    // failure.
    ASSERT_TRUE(fr_printbuy_бул(Line(1, 3, Currency(300)), kkm_, false, kModel, Form(), Value()));
  }
  // In the source text ¶ ends a line. On the stand's paper a right-aligned line shows up with a
  // leading ">" and a centred one with a leading "^".
  Value Block(const QString& text) const { return convertkkmstringtoptintarray(text); }

  static inline const QString kModel = u"<buttom_block>Спасибо</buttom_block>"_s;
  Register kkm_;
};

TEST_F(CheckPrinting, TheFirstLineStartsNumbersAndRegisters) {
  Start();
  EXPECT_TRUE(State().check_open);
  // The number is номерчека from the shop's settings. Their barcode prefix is a single space, and
  // the barcode stays empty.
  EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), 7);
  EXPECT_EQ(GenString(kkm_.value().Get(u"штрихкодчека")), u"");
  ASSERT_TRUE(fr_printbuy_бул(Line(2, 0, Currency(240)), kkm_, false, kModel, Form(),
                              Block(u"<b>Молоко</b> x2¶<RIGHT>240.00"_s)));
  // Lines not printed here, a cancelled line and one refused when registered line by line.
  EXPECT_TRUE(fr_printbuy_бул(Line(3, 4, Currency(50)), kkm_, false, kModel, Form(), Value()));
  // The storno leaves its text on the paper but no amount line, as the listing at the end shows:
  // "Сторно хлеб" is followed directly by the total.
  EXPECT_TRUE(
      fr_printbuy_бул(Line(4, 2, Currency(20)), kkm_, false, kModel, Form(), Block(u"Сторно хлеб"_s)));
  // The call returns false without printing anything, and the check stays open and usable: it is
  // closed successfully further down.
  EXPECT_FALSE(fr_printbuy_бул(Line(5, 1, Currency(10)), kkm_, false, kModel, Form(), Block(u"x"_s)));
  EXPECT_THAT(stand_->Messages(), testing::Contains(u"Ошибка: 267"_s));

  // Starts at a value other than 0, so that the 0 expected after the close proves that
  // fr_closecheck_бул wrote it.
  int32_t error_code = 5;
  // A pay type that the cache does not know has no number in the register: refused, never cash.
  EXPECT_THAT(RaisedText([&] {
                // The lookup raises an error instead of returning an empty result, so the text of
                // the exception is compared.
                getpaystructure(Array({Structure(u"видоплаты,сумма", {u"Бонусы"_s, 20})}), Form());
              }).toStdString(),
              testing::HasSubstr("Вид оплаты Бонусы не найден в кэше видов оплаты"));
  // Rows of one register payment add up, a negative sum counting as its size.
  const Value payments = getpaystructure(Array({Structure(u"видоплаты,сумма", {u"Наличные"_s, 600}),
                                                Structure(u"видоплаты,сумма", {u"Наличные"_s, -20})}),
                                         Form());
  // Both cash rows share register payment 1 and become one row of 600 + 20 = 620.
  ASSERT_EQ(GenToInteger(payments.Call(u"Количество")), 1);
  // The lines make 300 + 240 - 20 = 520. With 620 handed over, the change on the paper is 100.
  ASSERT_TRUE(fr_closecheck_бул(kkm_, Currency(520), payments, false, error_code, Form()));
  EXPECT_EQ(error_code, 0);
  EXPECT_TRUE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_THAT(State().paper,
              ElementsAre(u"ОТКРЫТИЕ СМЕНЫ 1", u"Оплата связи", u"л/с 42", u"300 x 1 = 300", u"Молоко x2",
                          u">240.00", u"240 x 1 = 240", u"Сторно хлеб", u"ИТОГ 520", u"СДАЧА 100"));
  EXPECT_EQ(State().shift_sums[0], Currency(520));
}

// Without fiscal-data rows the line's amount goes as the price, for a sale and for a storno: a line
// of several units counts once, and the check closes on the form's total.
TEST_F(CheckPrinting, AWholeLineOfSeveralUnitsCountsItsAmountOnce) {
  // The service payment of 300, the water for 300 and the storno of 80 come to 520, which is both
  // paid and counted in the shift.
  Start();
  ASSERT_TRUE(fr_printbuy_бул(Line(2, 0, Currency(300), Currency(3)), kkm_, false, kModel, Form(),
                              Block(u"Вода x3"_s)));
  // The storno's amount is negative here, while the first test passes a positive one for the same
  // kind 2; both lower the total.
  ASSERT_TRUE(fr_printbuy_бул(Line(3, 2, Currency(-80), Currency(2)), kkm_, false, kModel, Form(),
                              Block(u"Сторно вода x2"_s)));
  int32_t error_code = 0;
  const Value payments =
      getpaystructure(Array({Structure(u"видоплаты,сумма", {u"Наличные"_s, 520})}), Form());
  ASSERT_TRUE(fr_closecheck_бул(kkm_, Currency(520), payments, false, error_code, Form()))
      << stand_->Messages().join(u'\n').toStdString();
  // The unit price is worked back from the line, 300 / 3 = 100. Taking 300 as the price of each
  // unit would have made 900.
  EXPECT_THAT(State().paper, testing::Contains(u"100 x 3 = 300"_s));
  EXPECT_EQ(State().shift_sums[0], Currency(520));
}

// A register that registers positions: each fiscal-data row of the line is registered with its
// own price, quantity and registration data, and the line's block goes with the first only.
TEST_F(CheckPrinting, ALineIsRegisteredRowByRowWhenTheRegisterKeepsFiscalData) {
  // The service payment is printed before the register is switched to fiscal-data rows below, so
  // it still goes out as one plain line.
  Start();
  const Value goods = Structure(
      u"допреквизиты,признакпредметарасчета,рецептурный,типмаркировки,кодтовараофд,единицаизмерения",
      {Table(u"Код,Значение"), 1, false, u""_s, u""_s, u"шт"_s});
  // Columns with no value in the loop below, such as поставщик and налоги, stay unset but have to
  // exist, as the row is read by column name.
  const Value rows = Table(
      u"номерстроки,цена,количество,сумма,наименование,наименованиедлякассы,суммапокупки,"
      u"суммаскидки,суммапорежимучека,секция,признакспособарасчета,товар,поставщик,"
      u"налоговаягруппа,кодмарки,датапроизводства,реквизитырецепта,reqid,reqtimestamp,налоги,штрихкод,"
      u"результатпроверкисведенийотоваре");
  // Two rows of one line: 1 unit at 100 and 2 units at 50. Both carry line number 2 and together
  // make the 200 of the line.
  for (const auto& [price, quantity] : {std::pair{100, 1}, {50, 2}}) {
    const Value row = rows.Call(u"Добавить");
    const std::pair<QStringView, Value> values[] = {{u"номерстроки", 2},
                                                    {u"цена", price},
                                                    {u"количество", quantity},
                                                    {u"сумма", price * quantity},
                                                    {u"наименование", u"Вода"_s},
                                                    {u"суммапокупки", price * quantity},
                                                    {u"суммаскидки", 0},
                                                    {u"суммапорежимучека", 0},
                                                    {u"секция", 1},
                                                    {u"признакспособарасчета", 4},
                                                    {u"товар", goods},
                                                    {u"налоговаягруппа", TaxGroup(1, {20})},
                                                    {u"кодмарки", u""_s},
                                                    {u"reqid", u""_s},
                                                    {u"reqtimestamp", u""_s},
                                                    {u"штрихкод", u""_s}};
    for (const auto& [name, value] : values) row.Set(name, value);
  }
  // These settings and the rows must be in the register before the line is printed, since that
  // call reads them to choose registration row by row.
  kkm_.value().Set(u"протоколрегистрации", 1);
  kkm_.value().Set(u"передачасуммырегистрацииофд", 0);
  kkm_.value().Set(u"составчекаофд", rows);
  const Value line = Line(2, 0, Currency(200));
  // Line does not fill these two keys; a line registered through fiscal-data rows gets its goods
  // and its register number here.
  line.Call(u"Вставить", u"товар", goods);
  line.Call(u"Вставить", u"номерлуккм", 1);
  ASSERT_TRUE(fr_printbuy_бул(line, kkm_, false, kModel, Form(), Block(u"Вода 3 шт"_s)))
      << stand_->Messages().join(u'\n').toStdString();
  EXPECT_THAT(State().paper, ElementsAre(u"ОТКРЫТИЕ СМЕНЫ 1", u"Оплата связи", u"л/с 42", u"300 x 1 = 300",
                                         u"Вода 3 шт", u"100 x 1 = 100", u"50 x 2 = 100"));
  // The rate of 20% is contained in the price: 300 * 20 / 120 = 50.00 and 100 * 20 / 120 = 16.67
  // after rounding. Tax is rounded for each row, so two rows give 33.34, where 200 taken at once
  // would give 33.33.
  EXPECT_EQ(State().check_taxes[1], Currency::Parse(u"83.34", u'.')) << "50.00 of the payment, 16.67 a row";
}

TEST_F(CheckPrinting, ARefusedSaleAsksTheCashierAndTheNextLineStartsAgain) {
  Start();
  // The answer has to be queued before the call, because the question comes up while the line is
  // being printed.
  stand_->AnswerNext(u"Нет"_s);
  EXPECT_FALSE(
      fr_printbuy_бул(Line(2, 0, Currency(10), Currency(0)), kkm_, false, kModel, Form(), Block(u"x"_s)));
  // The quantity of 0 is what the register refuses. With the answer "Нет" the error mark stays on
  // the register.
  EXPECT_TRUE(GenToBoolean(kkm_.value().Get(u"ошибкапечати")));
  EXPECT_THAT(stand_->Messages(),
              testing::Contains(u"Вопрос: ККМ отказала: Неверное количество. Отменить чек?"_s));
}

TEST_F(CheckPrinting, UnderACancellingClosingAlgorithmAFailedLineReversesThePayments) {
  Start();
  // Set after Start, so that the first line is printed under the shop's own settings and only the
  // failing line meets the cancelling algorithm.
  DataModule::Get().value().Set(u"алгоритмзакрытиячека", 1);
  DataModule::Get().value().Set(u"запретитьотменуприошибке", true);
  // The payment is marked as made and not as awaited. That gives the failed line something to
  // reverse: 90 by bank.
  kkm_.value().Set(
      u"видыоплаты",
      Array({Structure(u"способ,сумма,естьоплата,естьожиданиеоплаты", {u"банк"_s, 90, true, false})}));
  EXPECT_FALSE(
      fr_printbuy_бул(Line(2, 0, Currency(10), Currency(0)), kkm_, false, kModel, Form(), Block(u"x"_s)));
  EXPECT_THAT(stand_->Messages(), testing::Contains(u"ОтменаОплаты: банк 90"_s));
  // No answer was queued for this test; with cancelling forbidden to the cashier the failure is
  // handled without a question.
  EXPECT_FALSE(stand_->Messages().join(u"\n"_s).contains(u"Вопрос"));
  EXPECT_THAT(State().paper, testing::Contains(u"ОТМЕНА ОПЛАТЫ"_s));
}

TEST_F(CheckPrinting, ARefusedCloseIsReportedWithoutAQuestion) {
  Start();
  int32_t error_code = 0;
  // The card pays 100 of a check of 300, so the register refuses to close it.
  const Value payments = getpaystructure(Array({Structure(u"видоплаты,сумма", {u"Карта"_s, 100})}), Form());
  EXPECT_FALSE(fr_closecheck_бул(kkm_, Currency(300), payments, false, error_code, Form()));
  EXPECT_EQ(error_code, 1);
  EXPECT_THAT(stand_->Messages(), testing::Contains(u"Ошибка: Ошибка ККМ: Недостаточно оплаты"_s));
  // The flag is false in the shop's settings and has to read false again after the failed close,
  // or later failures would no longer ask the cashier.
  EXPECT_FALSE(GenToBoolean(DataModule::Get().value().Get(u"запретитьотменуприошибке")));
  EXPECT_FALSE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));

  // The register is marked: the next line cancels the check and starts a new one.
  EXPECT_TRUE(fr_printbuy_бул(Line(1, 3, Currency(300)), kkm_, false, kModel, Form(), Value()));
  EXPECT_THAT(State().paper, testing::Contains(u"ЧЕК АННУЛИРОВАН"_s));
  EXPECT_TRUE(State().check_open);
}

TEST_F(CheckPrinting, TheCheckTypeFollowsTheModeTheTotalAndTheKindOfCheck) {
  struct Case {
    bool sale_mode;
    int total;
    bool sale;
    int type;
  };
  // In sale mode the type is 0, but a negative total or a check that is not a sale makes it 2.
  // Outside sale mode a sale gives 1 and anything else 3.
  for (const Case& c : {Case{true, 0, true, 0}, Case{true, -5, true, 2}, Case{true, 10, false, 2},
                        Case{false, 10, true, 1}, Case{false, 10, false, 3}}) {
    SetForm(u"текущийрежимчека_продажа", c.sale_mode);
    SetForm(u"промежуточныйитог", c.total);
    SetForm(u"типчека_продажа", c.sale);
    Start();
    EXPECT_EQ(State().check_type, c.type) << c.sale_mode << " " << c.total << " " << c.sale;
    // Without this the check of one case would still be open, and the next Start would add a line
    // to it instead of opening a check with its own type.
    fr_cancelcheck(kkm_, 1, Form());
  }
}

// A cancelled check is over on the register: the next line starts a check of its own.
TEST_F(CheckPrinting, CancellingTheCheckResetsTheFormAndTheNextLineStartsAgain) {
  Start();
  // The second argument decides the mode the form is left in: 2 leaves режим at 2, and 1 leaves it
  // at 3.
  fr_cancelcheck(kkm_, 2, Form());
  EXPECT_EQ(GenToInteger(Form().Get(u"режим")), 2);
  EXPECT_FALSE(State().check_open);
  EXPECT_FALSE(kkm_getboolparam_бул(kkm_, u"ЧекНачалПечататься"_s, true));
  // No check is open by now, yet the call still goes through and changes the form's mode.
  fr_cancelcheck(kkm_, 1, Form());
  EXPECT_EQ(GenToInteger(Form().Get(u"режим")), 3);
  Start();
  EXPECT_TRUE(State().check_open);
}

TEST_F(CheckPrinting, PlainTextIsCutIntoSlips) {
  // The literal is split before "B" because B is a hex digit, which the escape \x01 would
  // otherwise take in. The two \x01 characters together make one cut, and the end of the text
  // makes another, while \n only starts a new line.
  ASSERT_TRUE(fr_printeasystrings_бул(kkm_,
                                      u"A\x01\x01"
                                      u"B\nC"_s,
                                      true));
  EXPECT_THAT(State().paper, ElementsAre(u"ОТКРЫТИЕ СМЕНЫ 1", u"A", u"~~~~", u"B", u"C", u"~~~~"));
  // An empty text counts as success, not as a refusal.
  EXPECT_TRUE(fr_printeasystrings_бул(kkm_, {}, true));
}

TEST_F(CheckPrinting, CashIncomeBlock) {
  // The amount is filled in with two decimals and the training flag as the 1C word for true. The
  // block is built first and then printed like any other.
  ASSERT_TRUE(kkm_printstringblock_бул(
      kkm_, getcashincomeblock(u"<CENTER>ВНЕСЕНИЕ\n<СуммаВнесенияВыплаты> <РежимОбучения>"_s, Currency(150),
                               true)));
  EXPECT_THAT(State().paper, ElementsAre(u"ОТКРЫТИЕ СМЕНЫ 1", u"^ВНЕСЕНИЕ", u"150.00 Истина"));
}

}  // namespace
}  // namespace tillon::cashier

namespace tillon::cashier {
namespace {

TEST_F(CheckPrinting, AHeaderNumbersTheCheckOnceAndGivesItABarcode) {
  // The barcode contains the day, so the clock is fixed; it has to live until the header has been
  // printed.
  const ManualClock clock(DateTime::Make(2026, 3, 25, 9));
  const Value data = DataModule::Get().value();
  data.Set(u"префиксштрихкодачека", u" 7"_s);
  data.Set(u"номерчека", 42);
  ASSERT_TRUE(fr_printheader_бул(kkm_, u"<top_block></top_block>"_s, Form()));
  EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), 42);
  const QString barcode = GenString(kkm_.value().Get(u"штрихкодчека"));
  // Its parts are 7 from the prefix without its space, 003 for номерпос, 0325 for the month and
  // day, and 0042 for the check. The weighted digit sum is 13 + 3 * 13 = 52, which leaves 8 as the
  // check digit.
  EXPECT_EQ(barcode, u"7003032500428");  // with its EAN-13 check digit

  // A numbered check keeps its number and its barcode.
  data.Set(u"номерчека", 43);
  // The register's number is no longer 0, so the new module number 43 is not taken. An empty
  // header template is accepted as well.
  ASSERT_TRUE(fr_printheader_бул(kkm_, {}, Form()));
  EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), 42);
  EXPECT_EQ(GenString(kkm_.value().Get(u"штрихкодчека")), barcode);
}

TEST_F(CheckPrinting, NumbersAcrossRegistersFollowTheHighest) {
  const Value data = DataModule::Get().value();
  data.Set(u"работаснесколькимиккм", true);
  data.Set(u"сквознаянумерациячеков", true);
  // Two more rows in the register list stand for the other registers whose numbers are compared.
  const Value first = data.Get(u"списокккм").Call(u"Добавить");
  const Value second = data.Get(u"списокккм").Call(u"Добавить");
  // The number is one above the highest register, but not below the module's own: 12 + 1 = 13
  // beats 7, while 4 + 1 = 5 gives way to 7. After 9999 the count starts again at 1.
  const std::tuple<int32_t, int32_t, int32_t, int32_t> cases[] = {
      {7, 5, 12, 13}, {7, 3, 4, 7}, {9999, 9999, 1, 1}, {20, 20, 0, 21}};
  for (const auto& [module, one, two, number] : cases) {
    data.Set(u"номерчека", module);
    first.Set(u"номерчека", one);
    second.Set(u"номерчека", two);
    // 0 means not numbered yet. Without the reset the register would keep the number of the case
    // before.
    kkm_.value().Set(u"номерчека", 0);
    ASSERT_TRUE(fr_printheader_бул(kkm_, {}, Form()));
    EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), number) << module << " " << one << " " << two;
  }
  // With logical numbering on as well, the module's number 77 is used as it is.
  data.Set(u"сквознаянумерациялогическихчеков", true);
  data.Set(u"номерчека", 77);
  kkm_.value().Set(u"номерчека", 0);
  ASSERT_TRUE(fr_printheader_бул(kkm_, {}, Form()));
  EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), 77);
}

}  // namespace
}  // namespace tillon::cashier
