// Opening a check and writing a closed check's journal, on the 1C stand: what the form, the
// registers, the journal and the stock show afterwards.
#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/runtime/module_variables.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"
#include "stands/onec/value_table.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// Fractional sums come in as text with a point and go through the parser; the journal prints the
// same sum with a comma, so 109.8 is compared as 109,8.
Currency Money(const char* text) { return Currency::Parse(QString::fromLatin1(text), u'.'); }

// The form starts with the remains of another check (type 5, subtotal 500, quantity 4, payments
// 600 and 100), which the opening test expects to be reset. The other tests count from the stock
// here, 12 of 00001 and 30 of 00002, and from closing algorithm 0 unless they set another.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "user": {"Код": "000000001", "Наименование": "Кассир Иванова"},
  "settings": {"КаталогВнешнихКомпонент": "/addins/", "использоватьккм": 1, "работаснесколькимиккм": false,
               "номерчека": 7, "режимобучения": false, "незаписыватьтранзакции": false,
               "сквознаянумерациячеков": false, "сквознаянумерациялогическихчеков": false,
               "алгоритмзакрытиячека": 0, "неизменятьостатоктовара": false,
               "писатьтранзакцииналоговпопозициям": false, "печататьчекиоплатыуслугвоткрытомчеке": true,
               "вестиучеткредитапокартам": false, "выбиратькредитнуюкарту": 0, "номерпос": 3,
               "отт_модульвключен": false, "использоватьномерфдкакномерчека": false,
               "отказзаписитранзакций": false},
  "session": {"linux": true, "тиллон5управляемыеформы": true, "расширениеобработок": "epf",
              "режимотладки": false},
  "register_settings": [{"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1"}],
  "processings": {"FPrinters/Fiscal.epf": {"kind": "fiscal"}},
  "goods": [{"код": "00001", "наименование": "Хлеб", "цена": {"currency": "54.90"}, "остаток": 12},
            {"код": "00002", "наименование": "Молоко", "цена": {"currency": "89.00"}, "остаток": 30}],
  "language": {"31": "Ошибка ККМ: %п1"},
  "form": {"типзакрываемогочека": 5, "количествостроквчеке": 3, "типчека_продажа": false,
           "скидкасчекавпроцентах": 10, "промежуточныйитог": 500, "количество": 4, "масса": 2,
           "скидкасчекавденьгах": 50, "суммабезскидки": 550, "кассир": null, "дисконтнаякарта": null,
           "организация": "ООО", "номероригчекапродажи": 12, "кодоригсно": 1, "режиморигчека": 2,
           "уидчекапродажи": "x", "количествотоваравчеке": 3, "код": 2, "штрихкод": "46", "наименование": "Хлеб",
           "количествосостава": 1, "цена": 54, "суммапокупки": 54, "секция": 1, "остаток": 3,
           "суммаскидки": 1, "процентскидки": 1, "продавец": "П", "скидкаокруглением": 1,
           "продавецчека": "П", "отображатьскидкувденьгах": true, "этовозвратпономеру": true,
           "причинавозврата": "брак", "просмотрчека": false, "оплатыуслуг": null, "сертификаты": {"table": [{"видсертификата": {"негасимый": true}, "сертификат": null, "сумма": 0}]},
           "платкарта": null,
           "налогивчеке": {"table": [{"секция": 1, "кодналога": 1}]},
           "сертификатыпроданные": {"table": [{"номерстрокисоставачека": 1}]},
           "подарочныекарты": {"table": [{"код": "1"}]},
           "видыоплаты": {"table": [{"ВидОплаты": 1, "Сумма": {"currency": "600"}},
                                    {"ВидОплаты": 2, "Сумма": {"currency": "100"}}]}}
})";

// Each test gets a new stand with register 1 initialised and no check number on it. The module
// variables and the connection outlive a fixture, so both are set up in the constructor and
// cleared in the destructor.
class Closing : public testing::Test {
 protected:
  // The connection has to point at this stand before the register is initialised, and the module
  // variables are cleared in between so that kkm_init does not start from what another test left.
  Closing() : stand_(onec::Stand::FromJson(kShop)) {
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
    kkm_ = Register(kkm_init(1, kNull, kNull));
    // 0 means the register has no number for the check yet. Tests that leave it so find 0 as the
    // last field of their journal rows.
    kkm_.value().Set(u"номерчека", 0);
    const Value lines = Form().Get(u"составчека").Get(u"Колонки");
    // A column is added just where the form's check table lacks it, so the loop also works with a
    // table that already has some of the four. Line() writes two of them.
    for (const QStringView column : {u"тип", u"суммапокупки", u"составнабора", u"налоги"})
      if (lines.Call(u"Найти", column).IsEmpty()) lines.Call(u"Добавить", column);
  }
  // The module variables go first, while the connection is still set; the connection is dropped
  // last.
  ~Closing() override {
    ClearModuleVariants();
    SetConnection({});
  }

  // The form is a shared object fetched by name, so a line added through one call is there when
  // Write() passes the form on through another.
  Value Form() const { return Value(stand_->SharedObject(u"Регистрация.Форма"_s)); }
  Value Data() const { return DataModule::Get().value(); }
  // Changes the data module after it was loaded, so the value overrides kShop for the rest of the
  // test, including later turns of a loop.
  void Setting(QStringView name, const Value& value) const { Data().Set(name, value); }

  // A line of the check on the register.
  void Line(int32_t number, int32_t kind, Currency sum, int32_t kkm = 1) const {
    const Value line = Form().Get(u"составчека").Call(u"Добавить");
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"номерстроки", number},
                                      {u"тип", kind},
                                      {u"номерлуккм", kkm},
                                      {u"секция", 1},
                                      {u"суммапокупки", sum}})
      line.Set(name, value);
  }
  // A temporary transaction of the check: key, type, секция, кодтовара, цена, количество, сумма, register.
  void Temporary(int32_t key, int32_t type, const Value& good, Currency price, Currency quantity,
                 Currency sum, int32_t kkm = 1) const {
    // The write sits between the calls that begin and end a change of the temporary transactions.
    // The third argument is left out and the 1 after it is the section. Temporary(100, 11, 00001,
    // 54.9, 2, 109.8) later shows in the journal as "11 00001 2 109,8" plus the check number.
    const Value data = Data();
    data.Call(u"начатьизменениевременныхтранзакций");
    data.Call(u"писатьвремтранзакцию", key, type, kOmitted, 1, good, price, quantity, sum, kkm, QString());
    data.Call(u"закончитьизменениевременныхтранзакций");
  }
  // Each journal row as "type code quantity sum check".
  QStringList Journal() const {
    // Rows keep the journal's order, which the tests compare too. An empty goods code leaves two
    // spaces in a row, as in "56  0 -109,8 0".
    QStringList rows;
    for (const auto& row : stand_->GetShop().journal->Rows())
      rows << u"%1 %2 %3 %4 %5"_s.arg(GenString((*row)[u"ТипТранзакции"]), GenString((*row)[u"КодТовара"]),
                                      GenString((*row)[u"Количество"]), GenString((*row)[u"Сумма"]),
                                      GenString((*row)[u"НомерЧека"]));
    return rows;
  }
  // The index is the row's place in the goods of kShop, not the goods code: 0 is 00001 and 1 is
  // 00002.
  Currency Stock(int index) const {
    return GenToFloat((*stand_->GetShop().goods->Rows()[index])[u"остаток"]);
  }
  // Counts the temporary transactions of all registers, not just those of kkm_.
  int TemporaryCount() const { return stand_->GetShop().transactions->Count(); }

  // One register's part of the check written as the close does.
  bool Write(CloseMode mode) {
    // The discount, the bonuses and the header start empty, as for a check without a card. The
    // result is what the close puts into done, which starts as false; an Error thrown on the way
    // passes through to the test.
    Currency card_discount;
    Currency bonuses;
    Value header;
    bool done = false;
    dowritetransonclosecheck(kkm_.value(), static_cast<int32_t>(mode), Form(), card_discount, bonuses, header,
                             done);
    return done;
  }

  std::shared_ptr<onec::Stand> stand_;
  Register kkm_;
};

// The register, the form and a module variable are first given the state of a finished check, so
// that each reset below is a visible change.
TEST_F(Closing, OpeningForgetsThePreviousCheckAndNumbersTheNewOne) {
  kkm_setparam(kkm_, u"Подключен"_s, true);
  kkm_.value().Set(u"чекзакрыт", true);
  kkm_.value().Set(u"номерчека", 41);
  ЧекПродажиВозврата() = Value(1);
  // The counter is read before the opening because the number expected at the end depends on it.
  const int32_t counter = kkm_getreceiptnumber_инт(kkm_, 1);

  ASSERT_TRUE(opencheck(Value(), Form()));

  const Value form = Form();
  for (const auto& [name, value] : {std::pair<QStringView, Value>{u"типзакрываемогочека", 0},
                                    {u"промежуточныйитог", 0},
                                    {u"типчека_продажа", true},
                                    {u"количество", 1},
                                    {u"этовозвратпономеру", false},
                                    {u"уидчекапродажи", QString()},
                                    {u"причинавозврата", Value()},
                                    {u"кассир", stand_->GetShop().user}})
    EXPECT_EQ(form.Get(name), value) << name.toString().toStdString();
  // These three tables had one row each and must end up empty, unlike the payment kinds below,
  // whose rows stay in use and lose just their sums, 600 and 100.
  for (const QStringView table : {u"налогивчеке", u"сертификатыпроданные", u"подарочныекарты"})
    EXPECT_EQ(GenToInteger(form.Get(table).Call(u"Количество")), 0) << table.toString().toStdString();
  for (const Value row : form.Get(u"видыоплаты")) EXPECT_EQ(GenToFloat(row.Get(u"Сумма")), Currency(0));
  EXPECT_TRUE(ЧекПродажиВозврата().IsEmpty());
  EXPECT_THAT(stand_->Messages(), Contains(u"ВыгрузитьОбщийОбъект: ОФД.ФПДВозвращаемогоЧека, MAIN"_s));

  EXPECT_EQ(kkm_getparam(kkm_, u"Подключен"_s), Value(true)) << "a reset keeps the link";
  EXPECT_EQ(kkm_.value().Get(u"чекзакрыт"), Value(false));
  EXPECT_EQ(kkm_.value().Get(u"номерчека"), Value(0));
  EXPECT_EQ(kkm_.value().Get(u"дисконтнобонуснаякарта").Get(u"КодДисконтноБонусногоПроцессинга"), Value(0));
  const Value pays = kkm_.value().Get(u"видыоплаты");
  // The reset also gives the register a payment table with its full set of columns; adding or
  // removing a column there changes this count.
  EXPECT_EQ(GenToInteger(pays.Get(u"Колонки").Call(u"Количество")), 13);
  EXPECT_FALSE(pays.Get(u"Колонки").Call(u"Найти", u"CardNumber").IsEmpty());
  // The number comes from the register's counter, or is 1 when the counter gives 0. The 7 that
  // kShop holds as the common number is not carried on.
  EXPECT_EQ(GenToInteger(Data().Get(u"номерчека")), counter != 0 ? counter : 1);
}

// The common check number: from the register unless the till does without one or trains.
TEST_F(Closing, OpeningNumbersByTheRegisterOnlyWhenItCounts) {
  // number_before and number_after are the common check number around the opening; register_reset
  // tells whether the opening cleared the register's closed mark.
  struct Case {
    Value uses_register;
    bool training;
    int32_t number_before;
    bool opened;
    int32_t number_after;
    bool register_reset;
  };
  const int32_t counter = kkm_getreceiptnumber_инт(kkm_, 1);
  // Starting from 7, a counting register gives its counter or 1, while training or working without
  // a register gives 0. Training still resets the register; working without one leaves it alone. A
  // common number of -1 refuses the opening and stays -1.
  const Case cases[] = {
      {1, false, 7, true, counter != 0 ? counter : 1, true},
      {1, true, 7, true, 0, true},
      {0, false, 7, true, 0, false},
      {0, false, -1, false, -1, false},
  };
  for (const Case& c : cases) {
    Setting(u"использоватьккм", c.uses_register);
    Setting(u"режимобучения", c.training);
    Setting(u"номерчека", c.number_before);
    // The mark is set again on each turn because an earlier case may have cleared it. A reset
    // turns it to false, hence the negation in the check below.
    kkm_.value().Set(u"чекзакрыт", true);
    EXPECT_EQ(opencheck(Value(), Form()), c.opened);
    EXPECT_EQ(GenToInteger(Data().Get(u"номерчека")), c.number_after);
    EXPECT_EQ(kkm_.value().Get(u"чекзакрыт"), Value(!c.register_reset));
  }
}

TEST_F(Closing, RegisterNumbersRunPastEveryRegisterAndWrapAfter9999) {
  Setting(u"работаснесколькимиккм", true);
  Setting(u"сквознаянумерациячеков", true);
  // The second register exists just as a row of the shop's register table, which is enough for its
  // number to be taken into account.
  const Value second = Value(Variant(stand_->GetShop().registers->AddRow()));
  second.Set(u"номер", 2);
  struct Case {
    int32_t common;
    int32_t other;
    int32_t expected;
  };
  // The common number is used unless another register has reached it, and then the number after
  // that register's is taken. Common 5 against 0 stays 5, and 5 against 8 gives 9. 9999 against 0
  // is still allowed, but 9999 against 9999 would be 10000 and starts again at 1.
  for (const Case& c : {Case{5, 0, 5}, Case{5, 8, 9}, Case{9999, 0, 9999}, Case{9999, 9999, 1}}) {
    Setting(u"номерчека", c.common);
    second.Set(u"номерчека", c.other);
    // Without this zero the register would keep the number from the turn before, as the check with
    // 3 after the loop shows.
    kkm_.value().Set(u"номерчека", 0);
    setchecknumberkkm(kkm_, Form());
    EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), c.expected) << c.common << " " << c.other;
  }
  kkm_.value().Set(u"номерчека", 3);
  setchecknumberkkm(kkm_, Form());
  EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), 3) << "a register keeps the number it has";

  // Numbered each by its own counter, or by the common number while the counter gives none; by
  // the common number throughout the logical checks.
  Setting(u"номерчека", 40);
  const int32_t counter = kkm_getreceiptnumber_инт(kkm_, 1);
  // The second register still holds 9999 from the loop above. With both settings on, the common 40
  // is nevertheless taken as it is, so the other registers are not looked at for logical checks.
  for (const auto& [throughout, logical, expected] :
       {std::tuple{false, false, counter != 0 ? counter : 40}, {true, true, 40}}) {
    Setting(u"сквознаянумерациячеков", throughout);
    Setting(u"сквознаянумерациялогическихчеков", logical);
    kkm_.value().Set(u"номерчека", 0);
    setchecknumberkkm(kkm_, Form());
    EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), expected) << throughout;
  }
}

TEST_F(Closing, TheRegistersPartGoesIntoTheJournalOnceAndMovesTheStock) {
  // The number set here ends each journal row below: the journal takes it from the register, not
  // from the common number 7.
  kkm_.value().Set(u"номерчека", 42);
  Line(1, 0, Money("109.8"));
  Line(2, 2, Currency(89));
  // Types 11 and 12 are a sale and its storno, and type 40 carries a sum without goods. The
  // transaction with key 300 belongs to register 2 and must stay out, though it is of the same
  // goods as the two before it.
  Temporary(100, 11, u"00001"_s, Money("54.9"), Currency(2), Money("109.8"));
  Temporary(200, 11, u"00002"_s, Currency(89), Currency(1), Currency(89));
  Temporary(207, 12, u"00002"_s, Currency(89), Currency(-1), Currency(-89));
  Temporary(300, 11, u"00002"_s, Currency(89), Currency(5), Currency(445), 2);
  Temporary(90010200, 40, u"1"_s, Currency(0), Currency(0), Money("109.8"));

  ASSERT_TRUE(Write(CloseMode::kNormal));

  EXPECT_THAT(Journal(), ElementsAre(u"11 00001 2 109,8 42"_s, u"11 00002 1 89 42"_s, u"12 00002 -1 -89 42"_s,
                                     u"40 1 0 109,8 42"_s))
      << "another register's transaction stays out";
  // 12 less the 2 sold is 10. For the second goods 30 - 1 + 1 is 30 again; had register 2's 5
  // pieces been counted too, it would be 25.
  EXPECT_EQ(Stock(0), Currency(10));
  EXPECT_EQ(Stock(1), Currency(30)) << "a storno gives back what its sale took";
  // The five include register 2's transaction and the four already written to the journal.
  EXPECT_EQ(TemporaryCount(), 5) << "closing algorithm 0 keeps the temporary transactions for the close";
  EXPECT_THAT(stand_->Messages(), Contains(u"ЗафиксированаЗаблокированнаяТранзакция"_s));
}

// The journal refuses the write of the register's part while the closing algorithm drops the
// check's temporary transactions as they move: the failed write leaves them and the stock as they
// were, and the write run again puts the part into the journal once and moves the stock once.
TEST_F(Closing, AJournalWriteThatFailsDropsNothingAndMovesNoStock) {
  Setting(u"алгоритмзакрытиячека", 1);
  kkm_.value().Set(u"номерчека", 42);
  Line(1, 0, Money("109.8"));
  Temporary(100, 11, u"00001"_s, Money("54.9"), Currency(2), Money("109.8"));
  Temporary(90010200, 40, u"1"_s, Currency(0), Currency(0), Money("109.8"));
  // The test does not switch this off before the second write, which must succeed, so the refusal
  // is expected to hold for one write.
  Setting(u"отказзаписитранзакций", true);

  // The failure arrives as an exception, not as a false result, so the lines below check what it
  // left behind.
  EXPECT_THROW(Write(CloseMode::kNormal), Error);
  EXPECT_THAT(Journal(), ElementsAre());
  EXPECT_EQ(Stock(0), Currency(12)) << "no stock moved";
  EXPECT_EQ(TemporaryCount(), 2) << "the check's transactions are kept for the retry";

  ASSERT_TRUE(Write(CloseMode::kNormal));
  EXPECT_THAT(Journal(), ElementsAre(u"11 00001 2 109,8 42"_s, u"40 1 0 109,8 42"_s));
  EXPECT_EQ(Stock(0), Currency(10)) << "2 taken off the stock once";
  EXPECT_EQ(TemporaryCount(), 0);
}

TEST_F(Closing, CancelledAndDeferredChecksWriteWithoutMovingTheStock) {
  // left is the number of temporary transactions remaining after the write, out of the three put
  // in.
  struct Case {
    CloseMode mode;
    int32_t algorithm;
    QStringList journal;
    int left;
  };
  // A cancelled and a normal check write the same three rows and drop their transactions; the
  // difference is in the stock, 12 against 10. A deferred check writes just the row of type 58 and
  // keeps its three transactions.
  const Case cases[] = {
      {CloseMode::kCancelled, 1, {u"11 00001 2 109,8 0"_s, u"56  0 -109,8 0"_s, u"58  0 109,8 0"_s}, 0},
      {CloseMode::kDeferred, 1, {u"58  0 109,8 0"_s}, 3},
      {CloseMode::kNormal, 1, {u"11 00001 2 109,8 0"_s, u"56  0 -109,8 0"_s, u"58  0 109,8 0"_s}, 0},
  };
  for (const Case& c : cases) {
    // The cases share one stand, so the journal, the transactions and the stock of the first goods
    // go back to their starting state before each.
    Variant(stand_->GetShop().journal).Call(u"Очистить");
    Variant(stand_->GetShop().transactions).Call(u"Очистить");
    (*stand_->GetShop().goods->Rows()[0])[u"остаток"] = 12;
    Setting(u"алгоритмзакрытиячека", c.algorithm);
    Temporary(100, 11, u"00001"_s, Money("54.9"), Currency(2), Money("109.8"));
    // The sums of types 56 and 58 cancel out, and neither has a goods code, so neither can move
    // stock.
    Temporary(99900001, 56, QString(), Currency(0), Currency(0), Money("-109.8"));
    Temporary(99900002, 58, QString(), Currency(0), Currency(0), Money("109.8"));
    ASSERT_TRUE(Write(c.mode));
    EXPECT_EQ(Journal(), c.journal) << static_cast<int>(c.mode);
    EXPECT_EQ(Stock(0), c.mode == CloseMode::kNormal ? Currency(10) : Currency(12));
    EXPECT_EQ(TemporaryCount(), c.left);
  }
}

TEST_F(Closing, ATrainingCheckThatIsNotKeptWritesNothingButStillClearsItsTransactions) {
  Setting(u"режимобучения", true);
  Setting(u"незаписыватьтранзакции", true);
  // With algorithm 0 the transactions would stay whatever happened to the journal; 1 is needed to
  // see that they are dropped even though nothing was written.
  Setting(u"алгоритмзакрытиячека", 1);
  Temporary(100, 11, u"00001"_s, Money("54.9"), Currency(2), Money("109.8"));
  ASSERT_TRUE(Write(CloseMode::kNormal));
  EXPECT_THAT(Journal(), ElementsAre());
  EXPECT_EQ(Stock(0), Currency(12));
  EXPECT_EQ(TemporaryCount(), 0);
}

// One code is not a number and the other is empty. Both sales reach the journal, but no goods are
// found to take them from, so 12 and 30 stay.
TEST_F(Closing, GoodsWithoutANumericCodeAreWrittenWithoutMovingStock) {
  Temporary(100, 11, u"Х-1"_s, Money("54.9"), Currency(2), Money("109.8"));
  Temporary(200, 11, QString(), Currency(89), Currency(1), Currency(89));
  ASSERT_TRUE(Write(CloseMode::kNormal));
  EXPECT_EQ(Journal().size(), 2);
  EXPECT_EQ(Stock(0), Currency(12));
  EXPECT_EQ(Stock(1), Currency(30));
}

TEST_F(Closing, ThePictureCacheIsEmptiedAndKept) {
  // The path ends with a slash, so the file names below are appended to it directly.
  const QString folder = получитьпутьвкаталогкэш();
  EXPECT_EQ(folder, TempFolder() + u"/Tillon5_Cache/") << "the path in the form of this system";
  ASSERT_TRUE(QDir().mkpath(folder));
  // One name has an extension and the other has none, so clearing by a picture extension alone
  // would leave a file behind.
  for (const QString& name : {u"00001.jpg"_s, u"00002"_s}) {
    QFile file(folder + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  очиститькэшкартинок();
  // The folder itself must survive, so that later pictures can be put there without creating it
  // again.
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_THAT(QDir(folder).entryList(QDir::Files), ElementsAre());
}

}  // namespace
}  // namespace tillon::cashier
