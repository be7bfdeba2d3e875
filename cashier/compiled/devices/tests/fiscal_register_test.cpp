// The fiscal-register adapter against the stand's register processings: what the register printed
// and counted, what the data module accumulated and what the cashier was shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/params_by_date.h"
#include "cashier/runtime/module_variables.h"
#include "platform/testing/testing.h"
#include "stands/onec/device_processings.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Tests address the settings rows by number, from 1 to 6. Row 2 prints through register 1, and row
// 6 names 6 as its printer, which is itself once it is the sixth register initialised. Row 4's
// processing raises and row 5's does not exist. Figures are kept for numbers 1 and 2 only, so a
// register in third place has none.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"КаталогВнешнихКомпонент": "/addins/", "отключениепечати_фискальныеотчеты": 1},
  "session": {"linux": true, "тиллон5управляемыеформы": true, "расширениеобработок": "epf",
              "режимотладки": false},
  "register_settings": [
    {"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1"},
    {"ИмяОбработки": "UnfiscalEx.epf", "ЛУ": 1, "ИмяУстройства": "Принтер", "Параметры": {"ККМПринтера": 1}},
    {"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ без накоплений"},
    {"ИмяОбработки": "Broken.epf", "ЛУ": 1, "ИмяУстройства": "Без связи"},
    {"ИмяОбработки": "Missing.epf", "ЛУ": 1, "ИмяУстройства": "Нет файла"},
    {"ИмяОбработки": "UnfiscalEx.epf", "ЛУ": 1, "ИмяУстройства": "Петля", "Параметры": {"ККМПринтера": 6}}
  ],
  "processings": {
    "FPrinters/Fiscal.epf": {"kind": "fiscal"},
    "FPrinters/UnfiscalEx.epf": {"kind": "unfiscal"},
    "FPrinters/Broken.epf": {"kind": "fiscal", "raises": "Нет связи с ККМ"}
  },
  "figures": {"1": {"номерсмены": 7}, "2": {"номерсмены": 3}},
  "language": {"31": "Ошибка ККМ: %п1", "176": "Не создана обработка %п1", "177": "Не инициализирована %п1",
               "225": "Нет обработки %п1", "251": "ККМ %п1: %п2: %п3"}
})";

// Each test gets its own stand and empty module variables. The variables are shared by the whole
// process, so they are cleared on both sides of a test; otherwise registers initialised in one
// would hold places in the next one's list.
class FiscalRegister : public testing::Test {
 protected:
  FiscalRegister() {
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
  }
  ~FiscalRegister() override {
    ClearModuleVariants();
    SetConnection({});
  }

  // The register of settings row `row`, initialised into the common list.
  Register Init(int32_t row) {
    // The two kNull arguments leave the choice of list and settings table to kkm_init, which then
    // uses the common ones.
    const Value item = kkm_init(row, kNull, kNull);
    EXPECT_FALSE(item.IsEmpty()) << "row " << row;
    return Register(item);
  }
  // Gives the stand's own record of the register, so a test can compare what the device did with
  // what the adapter reported.
  onec::RegisterState& State(const Register& kkm) {
    return *onec::FiscalStateOf(getkkmform(kkm.Key(), kkm.value().Get(u"номер")));
  }
  // The key is the register's place in the list, as in the "figures" of kShop.
  Value Figures(int key) { return stand_->GetShop().figures.at(key); }
  // A figure of a part of the figures; read through Свойство, since Количество is also a method.
  Value Figure(int key, QStringView part, const QString& name) {
    Value value;
    EXPECT_TRUE(Figures(key).Get(part).Call(u"Свойство", name, ByRef(value)).ToBool()) << name;
    return value;
  }
  // Builds the table that closing a check takes, one row for each kind of payment and its sum.
  Value Payments(std::initializer_list<std::pair<int, Currency>> rows) {
    const Value table = NewObject(u"таблицазначений");
    table.Get(u"Колонки").Call(u"Добавить", u"ВидОплатыВККМ");
    table.Get(u"Колонки").Call(u"Добавить", u"Сумма");
    for (const auto& [kind, sum] : rows) {
      const Value row = table.Call(u"Добавить");
      row.Set(u"ВидОплатыВККМ", kind);
      row.Set(u"Сумма", sum);
    }
    return table;
  }
  int ListSize() { return stand_->GetShop().registers->Count(); }
  // Sells one line of `amount` for `quantity` on `kkm` and closes the check with `payments`.
  bool Sell(const Register& kkm, Currency amount, Currency quantity, const Value& payments, Currency sum) {
    // Starts at a value other than 0, so the check after the sale proves that registering wrote
    // the code.
    int32_t error = -1;
    // The order matters: printing begins, the check opens, the line is registered and the check
    // closes. A refusal at any step returns false and the later steps are not tried.
    if (!kkm_beginprint_бул(kkm, true, 0) || !kkm_opencheck_бул(kkm)) return false;
    if (!kkm_registersale_бул(kkm, u"Хлеб"_s, amount, quantity, 1, Value(), error, Value())) return false;
    EXPECT_EQ(error, 0);
    return kkm_closecheck_бул(kkm, sum, payments, false, DateTime(), error);
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
};

TEST_F(FiscalRegister, InitialisationAddsARegisterOnlyWhenItsProcessingIsReady) {
  // The settings have six rows, so 7 is the first number past the end.
  for (const int32_t row : {0, -1, 7}) EXPECT_TRUE(kkm_init(row, kNull, kNull).IsEmpty()) << row;
  EXPECT_FALSE(Modules().kkmprocessings.has_value());
  EXPECT_TRUE(kkm_done(1, kNull).IsEmpty()) << "nothing was ever initialised";

  // Row 5 fails because its file is missing and row 4 because its processing raises. Both report
  // to the cashier, and neither leaves an entry in the list.
  EXPECT_TRUE(kkm_init(5, kNull, kNull).IsEmpty());
  EXPECT_TRUE(kkm_init(4, kNull, kNull).IsEmpty()) << "its processing refuses to initialise";
  EXPECT_EQ(ListSize(), 0);
  EXPECT_THAT(stand_->Messages(),
              ElementsAre(u"Ошибка: Ошибка: Не создана обработка Missing.epf: Нет файла",
                          u"Ошибка: Ошибка: Не инициализирована Broken.epf: Нет связи с ККМ"));

  // One settings row can be initialised twice. Each time it gets a processing with its own key and
  // the next place in the list.
  const Register first = Init(1);
  const Register second = Init(1);
  EXPECT_NE(GenString(first.Key()), GenString(second.Key()));
  EXPECT_EQ(first.DeviceType(), u"Fiscal.epf");
  EXPECT_EQ(kkm_getintparam_инт(second, u"НомерВСписке"_s, 0), 2);
  EXPECT_TRUE(kkm_isinited_бул(first));

  EXPECT_EQ(kkm_done(2, kNull).Get(u"форма"), second.Key()) << "the position, not the number, finds it";
  EXPECT_TRUE(kkm_isinited_бул(second)) << "the register at position 2 has number 1";
  EXPECT_EQ(kkm_done(1, kNull).Get(u"форма"), first.Key());
  EXPECT_FALSE(kkm_isinited_бул(first));
  EXPECT_EQ(ListSize(), 2) << "removing it from the list is the caller's business";
}

// The whole shift on one register: every figure as the register and the data module keep it.
TEST_F(FiscalRegister, AShiftOfSalesPayoutAndReports) {
  const Register kkm = Init(1);
  Value shift;
  EXPECT_FALSE(Sell(kkm, 109.8_cur, 2.0_cur, Payments({{1, 200.0_cur}}), 109.8_cur)) << "no shift yet";
  ASSERT_TRUE(kkm_opensession_бул(kkm, shift));
  EXPECT_EQ(kkm_getintparam_инт(kkm, u"СтатусСмены"_s, 0), 2);

  // The customer gives 200.00 for 109.80, so 90.20 goes back and 109.80 stays. The next sale adds
  // 20.00 in cash and 80.00 by kind 2, which brings the drawer to 129.80.
  ASSERT_TRUE(Sell(kkm, 109.8_cur, 2.0_cur, Payments({{1, 200.0_cur}}), 109.8_cur));
  ASSERT_TRUE(Sell(kkm, 100.0_cur, 1.0_cur, Payments({{1, 20.0_cur}, {2, 80.0_cur}}), 100.0_cur));
  EXPECT_EQ(State(kkm).drawer, 129.8_cur) << "the change of 90.20 left the drawer";
  const Value sales = Figures(1).Get(u"продажа");
  EXPECT_EQ(Figure(1, u"продажа", u"Количество"_s), 2);
  EXPECT_EQ(sales.Get(u"ВидыОплат").Call(u"Получить", 1), 129.8_cur);
  EXPECT_EQ(sales.Get(u"ВидыОплат").Call(u"Получить", 2), 80.0_cur);

  // A negative sum is a payout. 129.80 less 50.00 is 79.80, the payout of 500.00 is refused, and
  // the income of 30.00 brings the drawer to 109.80. That income is missing from the внесение
  // figures because of its flag.
  EXPECT_TRUE(kkm_cashincome_бул(kkm, -50.0_cur, false, false));
  EXPECT_FALSE(kkm_cashincome_бул(kkm, -500.0_cur, false, true)) << "more than the drawer holds";
  EXPECT_TRUE(kkm_cashincome_бул(kkm, 30.0_cur, true, false)) << "with the flag, no figures";
  EXPECT_EQ(kkm_getcashindrawer_дрб(kkm, false), 109.8_cur);
  EXPECT_EQ(Figure(1, u"выплата", u"Сумма"_s), 50.0_cur);
  EXPECT_EQ(Figure(1, u"внесение", u"Количество"_s), 0);

  ReportArguments x;
  ASSERT_TRUE(kkm_xreport_бул(kkm, false, x));
  // The first sum is both sales, 109.80 and 100.00; the second equals the cash in the drawer.
  EXPECT_EQ(x.sum1, 209.8_cur);
  EXPECT_EQ(x.sum2, 109.8_cur);
  ReportArguments z;
  ASSERT_TRUE(kkm_zreport_бул(kkm, false, z));
  // The stored shift number is 7, so the report gives 8. The report also closes the shift and sets
  // the sales figures back to 0.
  EXPECT_EQ(z.integer2, 8) << "the next shift's number, from the figures";
  EXPECT_EQ(kkm_getintparam_инт(kkm, u"СтатусСмены"_s, 0), 1);
  EXPECT_EQ(Figure(1, u"продажа", u"Количество"_s), 0);
  EXPECT_EQ(Figures(1).Get(u"закрытаясмена"), 1);
  EXPECT_TRUE(kkm_sessionisclosed_бул(kkm));
  EXPECT_EQ(State(kkm).z_reports, 1);
  // Only the refused payout was shown to the cashier. The sale attempted before the shift was
  // opened failed without a message.
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"Ошибка: Ошибка ККМ: Недостаточно наличности"));
}

TEST_F(FiscalRegister, ANonFiscalRegisterPrintsThroughItsPrinterAndKeepsItsOwnTotals) {
  const Register printer = Init(1);
  const Register unfiscal = Init(2);
  Value shift;
  // Only the printer's shift is opened; the non-fiscal register sells without opening one of its
  // own.
  ASSERT_TRUE(kkm_opensession_бул(printer, shift));
  EXPECT_TRUE(is_kkm_unfiscalex_бул(unfiscal));

  // The payments come to 160.00 for a check of 150.00. The change of 10.00 is taken from the cash,
  // which leaves 90.00 of kind 1, while kind 3 keeps its 60.00.
  ASSERT_TRUE(Sell(unfiscal, 150.0_cur, 5.0_cur, Payments({{1, 100.0_cur}, {3, 60.0_cur}}), 150.0_cur));
  EXPECT_FALSE(State(printer).fiscal) << "the printer prints a document that is not fiscal";
  EXPECT_THAT(State(printer).paper, testing::Contains(u"Хлеб"_s));
  EXPECT_EQ(Figure(1, u"продажа", u"Количество"_s), 0) << "the printer's figures stay";
  EXPECT_EQ(Figure(2, u"продажа", u"Количество"_s), 1);
  EXPECT_EQ(Figures(2).Get(u"продажа").Get(u"ВидыОплат").Call(u"Получить", 1), 90.0_cur);

  // The processing keeps totals of its own beside the data module's figures, and the two must
  // agree on the cash after change.
  const Value own = getkkmform(unfiscal.Key(), 2).Call(u"ПолучитьПараметрыУстройства", 1);
  EXPECT_EQ(own.Get(u"Наличные"), 90.0_cur);
  EXPECT_EQ(own.Get(u"НеНаличные").Call(u"Получить", 3), 60.0_cur);
  EXPECT_EQ(own.Get(u"НомерЧека"), 1);

  ReportArguments z;
  ASSERT_TRUE(kkm_zreport_бул(unfiscal, false, z));
  EXPECT_EQ(z.integer1, 1);
  // The stored shift number of register 2 is 3, so the next is 4, independent of the printer's 7.
  EXPECT_EQ(z.integer2, 4);
  EXPECT_EQ(State(printer).z_reports, 1) << "printed by the printer";
  EXPECT_EQ(Figure(2, u"продажа", u"Количество"_s), 0);
  EXPECT_TRUE(kkm_calculationstatereport_бул(unfiscal));
}

// A cancelled check is over on both: the next line on the non-fiscal register starts a check anew.
TEST_F(FiscalRegister, CancellingOnANonFiscalRegisterClearsThePrintErrorAndTheStartOfBoth) {
  const Register printer = Init(1);
  const Register unfiscal = Init(2);
  // The error is set on both registers beforehand, so the test can tell clearing both from
  // clearing only the one that was cancelled.
  for (const Register& kkm : {printer, unfiscal}) kkm.SetPrintError(true);
  ASSERT_TRUE(kkm_beginprint_бул(unfiscal, false, 0));
  EXPECT_TRUE(kkm_getboolparam_бул(unfiscal, u"ЧекНачалПечататься"_s, false));
  ASSERT_TRUE(kkm_cancelcheck_бул(unfiscal));
  for (const Register& kkm : {printer, unfiscal}) {
    EXPECT_EQ(kkm.value().Get(u"ошибкапечати"), false);
    // The last argument is the opposite of the expected answer, here and in the check before the
    // cancelling, so neither answer can be that argument handed back.
    EXPECT_FALSE(kkm_getboolparam_бул(kkm, u"ЧекНачалПечататься"_s, true));
  }
}

TEST_F(FiscalRegister, ACycleOfPrintersGivesTheFailureValue) {
  // Five plain registers take places 1 to 5, so that the next one lands in place 6, the number its
  // own settings name as the printer. Looking for the printer of this register therefore leads
  // back to it.
  Init(1);
  Init(1);
  Init(1);
  Init(1);
  Init(1);
  const Register loop = Init(6);
  EXPECT_FALSE(kkm_beginprint_бул(loop, true, 0));
  EXPECT_FALSE(kkm_printstringblock_бул(loop, u"строка"_s));
  EXPECT_TRUE(kkm_printstringblock_бул(loop, Value())) << "an empty block prints nothing";
}

TEST_F(FiscalRegister, AZReportWithNoStoredFiguresStillSucceeds) {
  // Two registers go first so that the tested one takes place 3, for which kShop has no figures.
  // The report must still reach the device and succeed.
  Init(1);
  Init(1);
  const Register kkm = Init(3);
  Value shift;
  ASSERT_TRUE(kkm_opensession_бул(kkm, shift));
  ReportArguments z;
  EXPECT_TRUE(kkm_zreport_бул(kkm, false, z));
  EXPECT_EQ(State(kkm).z_reports, 1);
}

TEST_F(FiscalRegister, ClosingNeedsAKnownCheckTypeAndAPlaceInTheList) {
  const Register kkm = Init(1);
  int32_t error = 0;
  // An unknown type is refused silently, whereas an Undefined one is reported as a failure of
  // ПолучитьПараметр. That is why the list of messages below has one entry.
  kkm_setparam(kkm, u"ТипЧека"_s, 4);
  EXPECT_FALSE(kkm_closecheck_бул(kkm, 1.0_cur, Value(), false, DateTime(), error));
  kkm_setparam(kkm, u"ТипЧека"_s, Value());
  EXPECT_FALSE(kkm_closecheck_бул(kkm, 1.0_cur, Value(), false, DateTime(), error));
  EXPECT_THAT(stand_->Messages(), ElementsAre(HasText(u"ККМ 1: ПолучитьПараметр: ")));
  // Type 0 replaces the Undefined one, so the place in the list, now 0, is what closing refuses.
  kkm_setparam(kkm, u"НомерВСписке"_s, 0);
  kkm_setparam(kkm, u"ТипЧека"_s, 0);
  EXPECT_FALSE(kkm_closecheck_бул(kkm, 1.0_cur, Value(), false, DateTime(), error));
  EXPECT_FALSE(kkm_getboolparam_бул(kkm, u"Нет"_s, false));
  EXPECT_EQ(stand_->Messages().size(), 1) << "a Boolean of Undefined is false, without a word";
}

TEST_F(FiscalRegister, RegisteringAPackageSellsItsPriceTimesQuantityAsOne) {
  const Register kkm = Init(1);
  Value shift;
  ASSERT_TRUE(kkm_opensession_бул(kkm, shift));
  ASSERT_TRUE(kkm_beginprint_бул(kkm, true, 0));
  ASSERT_TRUE(kkm_opencheck_бул(kkm));
  int32_t error = 0;
  // The package holds 3 pieces at 10.25, so the paper shows one unit at 30.75 and not three at
  // 10.25.
  const Value data = NewObject(u"структура", u"КоличествоИзУпаковки", 3);
  ASSERT_TRUE(kkm_registersale_бул(kkm, Value(), 10.25_cur, 3.0_cur, 1, Value(), error, data));
  EXPECT_EQ(State(kkm).paper.last(), u"30,75 x 1 = 30,75");
}

// The configuration's handlers: a post-processing handler that refuses has the last word, even
// for a register without a processing; a pre-processing one that refuses skips the register.
TEST_F(FiscalRegister, HooksTakeOverTheReports) {
  nlohmann::ordered_json shop = nlohmann::ordered_json::parse(kShop);
  shop["handlers"] = {{"Контекст.KKM_XReport_бул.ПостОбработка", {{"refuse", true}, {"answer", true}}},
                      {"Контекст.KKM_BeginPrint_бул.ПредОбработка", {{"refuse", true}, {"answer", false}}}};
  // The fixture has already connected to a stand without handlers. The new stand takes its place,
  // and the connection must be set again before any register is initialised.
  stand_ = onec::Stand::FromJson(QByteArray::fromStdString(shop.dump()));
  SetConnection(Value(stand_->Connection()));
  const Register kkm = Init(1);
  Value shift;
  ASSERT_TRUE(kkm_opensession_бул(kkm, shift));
  // The handler refuses with the answer false, and that answer becomes the result.
  EXPECT_FALSE(kkm_beginprint_бул(kkm, true, 0));
  EXPECT_FALSE(State(kkm).printing) << "the handler refused before the register was asked";

  ReportArguments x;
  // This register's key leads to no processing, yet the handler's answer of true is returned. The
  // initialised register printed no report, so the result came from the handler alone.
  EXPECT_TRUE(kkm_xreport_бул(Register(NewObject(u"структура", u"форма,номер", u"нет"_s, 9)), false, x));
  EXPECT_EQ(State(kkm).x_reports, 0);
  const Value calls = stand_->Handler(u"Контекст.KKM_XReport_бул.ПостОбработка"_s).Get(u"Вызовы");
  EXPECT_EQ(calls.Call(u"Количество"), 1);
  EXPECT_EQ(calls.Call(u"Получить", 0).Call(u"Количество"), 7) << "the seven arguments";
}

TEST_F(FiscalRegister, AProcessingThatRaisesIsReportedAndGivesTheFailureValue) {
  // The first register only takes place 1. The tested one is second in the list, but messages call
  // it number 1, its number within its own processing.
  Init(1);
  const Register kkm = Init(1);
  // A processing that loses its link after it was initialised.
  ModuleVariants& modules = Modules();
  const Value broken =
      stand_->Global().Get(u"ВнешниеОбработки").Call(u"Создать", u"/addins/FPrinters/Broken.epf"_s);
  // Broken.epf refuses to initialise, so it cannot get into the list through kkm_init. A working
  // register is initialised instead and its processing is then exchanged under the same key.
  modules.kkmprocessings->at(GenString(kkm.Key())).object = broken;
  EXPECT_FALSE(kkm_opencheck_бул(kkm));
  EXPECT_EQ(kkm_getcashindrawer_дрб(kkm, true), Currency());
  // Asking for the text with `show` off returns it without adding a message, so the list below
  // holds only the two failed calls.
  EXPECT_EQ(kkm_geterrortext_стр(kkm, false), u"Нет связи с ККМ");
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"Ошибка: ККМ 1: ОткрытьЧек: Нет связи с ККМ",
                                              u"Ошибка: ККМ 1: ПолучитьСуммуДенегВККМ: Нет связи с ККМ"));
  EXPECT_EQ(kkm_getdocumentstatus_инт(kkm), 0) << "silent";
  EXPECT_EQ(stand_->Messages().size(), 2);
}

TEST_F(FiscalRegister, MarkingCodeRunsAndTheShareOfAMeasure) {
  const Register kkm = Init(1);
  ASSERT_TRUE(kkm_opensessionregistrationmc(kkm));
  const QString id = GenString(kkm_getparam(kkm, u"ИдентификаторСессииКМ"_s));
  EXPECT_FALSE(id.isEmpty());
  // Opening again succeeds and keeps the run: the register still has the identifier read after the
  // first opening.
  EXPECT_TRUE(kkm_opensessionregistrationmc(kkm)) << "a run is open: no call";
  EXPECT_EQ(State(kkm).marking_session, id);
  ASSERT_TRUE(kkm_closesessionregistrationmc(kkm, false));
  EXPECT_EQ(GenString(kkm_getparam(kkm, u"ИдентификаторСессииКМ"_s)), u"");
  // Closing without an open run fails and leaves "error" in the parameter, where a successful
  // closing leaves an empty text.
  EXPECT_FALSE(kkm_closesessionregistrationmc(kkm, false)) << "no run is open on the register";
  EXPECT_EQ(GenString(kkm_getparam(kkm, u"ИдентификаторСессииКМ"_s)), u"error");

  // `x6` and `x7` are the share as passed in; `n` and `d` are the expected numerator and
  // denominator. 0.5 of 2 becomes 500 of 2000, and 0.0041 of 1 becomes 41 of 10000. Whole numbers
  // such as 1 of 3 pass unchanged, and so does 0.7 with a denominator of 0.
  const struct {
    double x6, x7, n, d;
  } shares[] = {{0.5, 2, 500, 2000},    {3, 2, 3, 2000},        {1.25, 4, 1250, 4000},
                {0.7, 0, 0.7, 0},       {1, 3, 1, 3},           {2.01, 1, 2010, 1000000},
                {0.0041, 1, 41, 10000}, {1.001, 2, 1001, 2000}, {0.12345, 1, 12345, 100000}};
  for (const auto& share : shares) {
    const Value result = kkm_checkmarkingcodeinkkm(kkm, 1, 2, 3, 4, 5, share.x6, share.x7);
    EXPECT_EQ(result.Get(u"Числитель").ToDouble(), share.n) << share.x6 << "/" << share.x7;
    EXPECT_EQ(result.Get(u"Знаменатель").ToDouble(), share.d) << share.x6 << "/" << share.x7;
  }
}

// Dated plans in the common register parameters.
class ParamsByDate : public FiscalRegister {
 protected:
  // Writes into the settings of the running stand, so plans can be set before or after a register
  // is initialised. Both settings are needed: the switch that turns the common parameters on and
  // the plans as JSON text.
  void SetPlans(const char* json) {
    const auto& settings = stand_->GetShop().settings;
    settings->Insert(u"ИспользоватьОбщиеПараметрыККМ"_s, true);
    settings->Insert(u"ОбщиеПараметрыККМ_json"_s, QString::fromUtf8(json));
  }
  // The text must be a valid date in this form, since the parsed result is used without a test.
  static DateTime At(const char16_t* text) { return *DateTime::TryParse(QStringView(text), u"dd.mm.yyyy"); }
};

TEST_F(ParamsByDate, TheLatestPlanNotLaterThanTheMomentApplies) {
  // The dates are deliberately out of order: the second plan for June stands after the one for
  // September, so a search that stopped at the first future date would miss it. Number 2 comes
  // first in the array, which shows that the number picks the element and not its position.
  SetPlans(R"([{"kkm": 2, "paramsByDate": [{"date": "2024-01-01T00:00:00", "ts": 32}]},
               {"kkm": 1, "paramsByDate": [{"date": "2024-03-01T00:00:00", "ts": 1},
                                           {"date": "2024-06-01T00:00:00", "ts": 2},
                                           {"date": "2024-09-01T00:00:00", "ts": 4},
                                           {"date": "2024-06-01T00:00:00", "ts": 8}]},
               {"kkm": 1, "paramsByDate": [{"date": "2024-02-01T00:00:00", "ts": 16}]}])");
  // On 15 July the September plan is still ahead. Of the March plan and the two June plans the
  // date of June is the latest, and its second plan gives 8.
  EXPECT_EQ(gettaxsystembydate_инт(1, At(u"15.07.2024")), 8) << "of two on one date, the later in the array";
  // A plan applies from its own day on.
  EXPECT_EQ(gettaxsystembydate_инт(1, At(u"01.06.2024")), 8);
  EXPECT_EQ(gettaxsystembydate_инт(1, At(u"28.02.2024")), 0)
      << "the second element of number 1 is never read";
  EXPECT_EQ(gettaxsystembydate_инт(2, At(u"28.02.2024")), 32);
  // With the switch off the plans stay stored but are not consulted, so the same question now
  // gives 0.
  stand_->GetShop().settings->Insert(u"ИспользоватьОбщиеПараметрыККМ"_s, false);
  EXPECT_EQ(gettaxsystembydate_инт(2, At(u"28.02.2024")), 0);
}

TEST_F(ParamsByDate, ADuePlanSwitchesVatOnceAndReregistersTheDriveForANewTaxSystem) {
  // The stored settings and the live parameter set below both start with VAT off, so the plan's
  // `notax` of false has something to change in each.
  stand_->GetShop().register_settings->Rows()[0]->operator[](u"Параметры") = u"{\"БезНДС\": true}"_s;
  SetPlans(R"([{"kkm": 1, "paramsByDate": [{"date": "2024-03-01T00:00:00", "ts": 4, "notax": false,
                                            "reregistration": true}]}])");
  const Register kkm = Init(1);
  kkm_setparam(kkm, u"БезНДС"_s, 1);
  QString error;
  ASSERT_TRUE(changekkmparamsbydate_бул(kkm, error, At(u"15.03.2024")));
  EXPECT_EQ(kkm_getintparam_инт(kkm, u"БезНДС"_s, -1), 0);
  // The plan's 4 is added to the bit 1 that was already set, and 4 + 1 is 5. The stored СНО, by
  // contrast, is the plan's 4 alone.
  EXPECT_EQ(State(kkm).tax_type, 5) << "the old bit and the plan's";
  EXPECT_EQ(State(kkm).reregistrations, 1);
  const QString settings = stand_->GetShop().register_settings->Rows()[0]->operator[](u"Параметры").ToText();
  EXPECT_THAT(settings, HasText(u"\"БезНДС\":false"));
  EXPECT_THAT(settings, HasText(u"\"СНО\":4"));
  // The flag in the plan is switched off after the re-registration. That is what keeps the next
  // call, a day later with the same plan due, from doing it again.
  EXPECT_THAT(stand_->GetShop().settings->Find(u"ОбщиеПараметрыККМ_json")->ToText(),
              HasText(u"\"reregistration\":false"));
  // The order shows the steps: the VAT switch saves the settings table, the finished
  // re-registration saves the plans, and the new tax system saves the settings table once more.
  EXPECT_THAT(stand_->GetShop().saved_attributes,
              ElementsAre(u"ТаблицаНастроекККМ", u"ОбщиеПараметрыККМ_json", u"ТаблицаНастроекККМ"));

  // The same plan is still the latest one due, so this call goes through the same choice and finds
  // nothing left to change or save.
  ASSERT_TRUE(changekkmparamsbydate_бул(kkm, error, At(u"16.03.2024")));
  EXPECT_EQ(State(kkm).reregistrations, 1) << "done once";
  EXPECT_EQ(stand_->GetShop().saved_attributes.size(), 3) << "the VAT switch already holds";
  EXPECT_THAT(stand_->Messages(), ElementsAre(HasText(u"Сейчас будет выполнена перерегистрация ФН"),
                                              u"Ошибка: Перерегистрация ФН успешно выполнена!"));
}

TEST_F(ParamsByDate, AFailedReregistrationAsksTheCashierBeforeTheShiftOpens) {
  SetPlans(
      R"([{"kkm": 1, "paramsByDate": [{"date": "2024-03-01T00:00:00", "ts": 2, "reregistration": true}]}])");
  const Register kkm = Init(1);
  Value shift;
  // Opening the shift first is what makes the re-registration fail, so that beforeopensession has
  // a failure to put to the cashier.
  ASSERT_TRUE(kkm_opensession_бул(kkm, shift)) << "the drive refuses re-registration in an open shift";
  // The answer has to be queued before the call that asks. "Нет" makes beforeopensession give
  // false.
  stand_->AnswerNext(u"Нет"_s);
  Value item = kkm.value();
  EXPECT_FALSE(GenToBoolean(beforeopensession(item)));
  // The question and the reason for the failure are shown together, on separate lines, so the
  // cashier decides knowing why the re-registration did not happen.
  EXPECT_THAT(stand_->Messages().last(), u"Вопрос: Выполнить открытие смены?\nСмена открыта");
}

}  // namespace
}  // namespace tillon::cashier
