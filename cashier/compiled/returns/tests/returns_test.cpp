// Returns on the example shop: a sold check found among the checks of its number in the shared
// transaction table, turned into its return, the return written into the journal by the closing's
// own writer, and what the next return by the same number may still take.
#include <gmock/gmock.h>

#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/returns/returns.h"
#include "cashier/runtime/module_variables.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"
#include "stands/onec/value_table.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

Currency Money(const char* text) { return Currency::Parse(QString::fromLatin1(text), u'.'); }

// A setting the example shop may lack, whose names are blind to case.
void Default(Json& settings, const char* name, const Json& value) {
  const QString wanted = QString::fromUtf8(name).toLower();
  for (const auto& [key, unused] : settings.items())
    if (QString::fromStdString(key).toLower() == wanted) return;
  settings[name] = value;
}

Json Shop(bool earlier_shift_right = true) {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["registers"] = Json::array({{{"номер", 1}, {"наименование", "ККМ 1"}, {"секции", {1}}}});
  shop["settings"]["ПечататьКаждуюСтроку"] = 2;
  shop["settings"]["ПодтверждениеВозврата"] = false;
  shop["settings"]["ПределВозвратаПросмотраЧека"] = 0;
  shop["settings"]["ЗапретитьВозвратыНеВДеньПродажиПоККМ"] = true;
  // What the closing's journal writer reads.
  for (const auto& [name, value] :
       std::initializer_list<std::pair<const char*, Json>>{{"незаписыватьтранзакции", false},
                                                           {"режимобучения", false},
                                                           {"алгоритмзакрытиячека", 0},
                                                           {"неизменятьостатоктовара", false},
                                                           {"писатьтранзакцииналоговпопозициям", false},
                                                           {"печататьчекиоплатыуслугвоткрытомчеке", true},
                                                           {"вестиучеткредитапокартам", false},
                                                           {"выбиратькредитнуюкарту", 0},
                                                           {"номерпос", 3},
                                                           {"отт_модульвключен", false},
                                                           {"использоватьномерфдкакномерчека", false},
                                                           {"сквознаянумерациячеков", false},
                                                           {"сквознаянумерациялогическихчеков", false}})
    Default(shop["settings"], name, value);
  shop["rights"]["АннулированиеВозвратПоНомеруЧека"] = true;
  shop["rights"]["ВозвратНеВТекущуюСмену"] = earlier_shift_right;
  shop["rights"]["Сторно"] = true;
  shop["language"]["69"] = "Нет чеков для возврата: %п1";
  shop["language"]["240"] = "Запрещено: %п1";
  shop["language"]["273"] = "Чек %п1 уже возвращен";
  // A goods transaction of a prepayment counts as a sale's.
  shop["transaction_analogs"] = {{"601", 11}};
  shop["form"]["оплатыуслуг"] = {{"table", Json::array()}};
  for (const char* table : {"сертификаты", "налогивчеке"}) shop["form"][table] = {{"table", Json::array()}};
  shop["form"]["платкарта"] = nullptr;
  shop["form"]["видыоплаты"] = {{"table", Json::array({{{"ВидОплаты", 1}, {"Сумма", 0}}})}};
  return shop;
}

class Returns : public testing::Test {
 protected:
  void Open(const Json& shop) {
    stand_ = onec::Stand::FromJson(QByteArray::fromStdString(shop.dump()));
    SetConnection(Value(ObjectPtr(stand_->Connection())));
    ClearModuleVariants();
    checkoperation_goods_initglobalvar();
    form_ = stand_->SharedObject(u"Регистрация.Форма"_s);
    kkm_ = Register(kkm_init(1, kNull, kNull));
  }
  void TearDown() override {
    ClearModuleVariants();
    SetConnection({});
  }

  // A journal row as the closing writes it; its code is its place from 1.
  int Journal(int type, const QString& goods, Currency quantity, Currency sum, int check, int pos = 3,
              const Value& section = 1) {
    const auto& journal = stand_->GetShop().journal;
    const auto row = journal->AddRow();
    (*row)[u"КодТранзакции"] = journal->Count();
    (*row)[u"ТипТранзакции"] = type;
    (*row)[u"КодТовара"] = goods;
    (*row)[u"Количество"] = quantity;
    (*row)[u"Сумма"] = sum;
    (*row)[u"Цена"] = quantity == Currency() ? Currency() : sum.DividedBy(quantity, Rounding::kHalfEven);
    (*row)[u"НомерЧека"] = check;
    (*row)[u"НомерПОС"] = pos;
    (*row)[u"Секция"] = section;
    (*row)[u"ДатаТранзакции"] = DateTime::Make(2026, 12, 27, 12, 0, 0);
    return journal->Count();
  }
  // An earlier prepayment of number 57.
  void SeedPrepayment() {
    Journal(601, u"00003"_s, Currency(1), Currency(500), 57);
    Journal(55, QString(), Currency(), Currency(500), 57);
  }
  // The sale 57 of three loaves and a milk.
  void SeedSale() {
    Journal(11, u"00001"_s, Currency(3), Money("164.70"), 57);
    Journal(11, u"00002"_s, Currency(1), Currency(89), 57);
    Journal(54, u"1|FPD123|x"_s, Currency(1), Currency(), 57);
    sale_end_ = Journal(55, QString(), Currency(), Money("253.70"), 57);
  }

  // The form with 57 typed in its main input field, for the return command.
  Value Typed() const {
    form_.Set(u"главноеполеввода", u"57"_s);
    return Value();
  }
  // The return check closed on the register: its part of the journal as the closing writes it.
  void WriteReturn(int number) {
    kkm_.value().Set(u"номерчека", number);
    Currency card_discount, bonuses;
    Value header;
    bool done = false;
    dowritetransonclosecheck(kkm_.value(), 0, form_, card_discount, bonuses, header, done);
    ASSERT_TRUE(done);
    while (stand_->GetShop().transactions->Count() > 0) stand_->GetShop().transactions->DeleteRow(0);
    form_.Call(u"открытьчек", true, true);
  }

  Value Lines() const { return form_.Get(u"составчека"); }
  int LineCount() const { return Lines().Call(u"Количество").ToInt(); }
  Value Line(int index) const { return Lines().Call(u"Получить", index); }
  QString Messages() const { return stand_->Messages().join(u" | "_s); }

  std::shared_ptr<onec::Stand> stand_;
  Value form_;
  Register kkm_;
  int sale_end_ = 0;
};

TEST_F(Returns, SellReturnPartThenTheRestAndAThirdReturnIsRefused) {
  Open(Shop());
  SeedSale();

  // One check carries the number: it is taken without asking.
  ASSERT_TRUE(returnsale(Typed(), form_)) << Messages().toStdString();
  EXPECT_THAT(Messages().toStdString(), Not(HasSubstr("Выбор чека")));
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(Line(0).Get(u"количествосостава").ToCurrency(), Currency(3));
  EXPECT_EQ(Line(1).Get(u"количествосостава").ToCurrency(), Currency(1));
  EXPECT_EQ(form_.Get(u"типчека_продажа"), Variant(false));
  EXPECT_EQ(form_.Get(u"режим"), Variant(12));
  EXPECT_EQ(form_.Get(u"этовозвратпономеру"), Variant(true));
  EXPECT_EQ(form_.Get(u"номероригчекапродажи"), Variant(57));
  const Value sold = ЧекПродажиВозврата();
  ASSERT_FALSE(sold.IsEmpty());
  EXPECT_EQ(sold.Get(u"Количество").ToInt(), sale_end_);
  EXPECT_EQ(sold.Get(u"Сумма").ToInt(), 57);
  EXPECT_EQ(sold.Get(u"Цена").ToCurrency(), Money("253.70"));
  EXPECT_EQ(sold.Get(u"ФПД").ToText(), u"FPD123");
  EXPECT_EQ(sold.Get(u"Секция").ToInt(), 1);
  EXPECT_EQ(sold.Get(u"НомерПОС").ToInt(), 3);
  EXPECT_EQ(sold.Get(u"КодТовара").ToText(), u"27.12.26");

  // Only the bread goes back this time: the milk is cancelled in the return.
  ASSERT_TRUE(storno(Line(1), form_, true));
  WriteReturn(9);

  // The second return takes only the milk: the bread is back.
  ASSERT_TRUE(returnsale(Typed(), form_)) << Messages().toStdString();
  ASSERT_EQ(LineCount(), 1);
  EXPECT_EQ(Line(0).Get(u"кодтовара").ToText(), u"00002");
  EXPECT_EQ(Line(0).Get(u"количествосостава").ToCurrency(), Currency(1));
  EXPECT_EQ(form_.Get(u"промежуточныйитог").ToCurrency(), Currency(89));
  WriteReturn(10);

  // Nothing of the sale is left to return.
  EXPECT_FALSE(returnsale(Typed(), form_));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Нет чеков для возврата: 57"));
  EXPECT_EQ(LineCount(), 0);
  EXPECT_EQ(form_.Get(u"типчека_продажа"), Variant(true));
}

// Each check of the list is named by its own sort: a prepayment before a sale of the same number
// does not make the sale a prepayment.
TEST_F(Returns, EachCheckOfTheChoiceIsNamedByItsOwnSort) {
  Open(Shop());
  SeedPrepayment();
  SeedSale();
  stand_->AnswerNext(1);
  ASSERT_TRUE(returnsale(Typed(), form_)) << Messages().toStdString();
  EXPECT_THAT(
      Messages().toStdString(),
      HasSubstr("Выбор чека: Предоплата №57 от 27.12.2026 на сумму 500.00; Чек №57 от 27.12.2026 на сумму "
                "253.70"));
  EXPECT_EQ(ЧекПродажиВозврата().Get(u"Количество").ToInt(), sale_end_) << "the second check was chosen";
  EXPECT_EQ(LineCount(), 2);

  // The cashier may decline the choice.
  Open(Shop());
  SeedPrepayment();
  SeedSale();
  stand_->AnswerNext(-1);
  EXPECT_FALSE(returnsale(Typed(), form_));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Нет чеков для возврата: 57"));
  EXPECT_TRUE(ЧекПродажиВозврата().IsEmpty());
}

// A return on another day than the sale: with the right it goes on, and then it is not a fiscal
// return when returns outside the day of sale are forbidden; without the right it is refused.
TEST_F(Returns, ASaleOfAnEarlierShiftTakesItsOwnRoad) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "with the right" : "without the right");
    Json shop = Shop(right);
    shop["open_shift_from"] = 100;  // the sale lies in a closed shift
    Open(shop);
    SeedSale();
    EXPECT_TRUE(checkreturnincurrentday(form_)) << "not a return by number";
    EXPECT_EQ(returnsale(Typed(), form_), right) << Messages().toStdString();
    if (right) {
      EXPECT_EQ(LineCount(), 2);
      EXPECT_FALSE(checkreturnincurrentday(form_));
      stand_->GetShop().settings->Insert(u"ЗапретитьВозвратыНеВДеньПродажиПоККМ"_s, false);
      EXPECT_TRUE(checkreturnincurrentday(form_));
    } else {
      EXPECT_THAT(Messages().toStdString(), HasSubstr("Запрещено: Возврат не в текущую смену"));
      EXPECT_EQ(LineCount(), 0);
      EXPECT_EQ(form_.Get(u"этовозвратпономеру"), Variant(false));
    }
  }
}

TEST_F(Returns, TheSameShiftIsAFiscalReturnAndASharedBaseThatAsksAgainIsReadAgain) {
  Json shop = Shop();
  shop["base_answers"] = {-1, -1, 0};
  Open(shop);
  SeedSale();
  ASSERT_TRUE(returnsale(Typed(), form_)) << Messages().toStdString();
  EXPECT_TRUE(checkreturnincurrentday(form_));
  EXPECT_TRUE(stand_->GetShop().base_answers.empty()) << "each -1 was followed by a read";
}

TEST_F(Returns, AFailedReadOfTheSharedBaseFindsNoCheck) {
  Json shop = Shop();
  shop["base_answers"] = {5};
  Open(shop);
  SeedSale();
  EXPECT_FALSE(returnsale(Typed(), form_));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Нет чеков для возврата: 57"));
  EXPECT_EQ(LineCount(), 0);
}

// A return check (its link 80) and a cancelled check are never offered; with one check left the
// cashier is not asked.
TEST_F(Returns, ReturnsAndCancelledChecksAreNotOfferedAndOneCheckIsTakenWithoutAsking) {
  Open(Shop());
  Journal(11, u"00001"_s, Currency(1), Money("54.90"), 57);
  Journal(56, QString(), Currency(), Currency(), 57);
  Journal(55, QString(), Currency(), Currency(), 57);
  Journal(80, QString(), Currency(1), Currency(12), 57);
  Journal(11, u"00001"_s, Currency(-1), Money("-54.90"), 57);
  Journal(55, QString(), Currency(), Money("54.90"), 57);
  Journal(11, u"00002"_s, Currency(2), Currency(178), 57);
  Journal(55, QString(), Currency(), Currency(178), 57);

  form_.Set(u"главноеполеввода", u"5.7"_s);
  ASSERT_TRUE(returnsale(Value(), form_)) << Messages().toStdString();
  EXPECT_THAT(Messages().toStdString(), Not(HasSubstr("Выбор чека")));
  ASSERT_EQ(LineCount(), 1);
  EXPECT_EQ(Line(0).Get(u"кодтовара").ToText(), u"00002");
}

// A prepayment with nothing shipped against it goes back whole: its balance is the return's sum
// and its transaction in the open check carries that balance.
TEST_F(Returns, APrepaymentWithNothingShippedIsReturnedByItsBalance) {
  Open(Shop());
  Journal(600, u"PRE1"_s, Currency(1), Currency(500), 58);
  Journal(11, u"00003"_s, Currency(1), Currency(500), 58);
  Journal(55, QString(), Currency(), Currency(500), 58);
  form_.Set(u"главноеполеввода", u"58"_s);
  ASSERT_TRUE(returnsale(Value(), form_)) << Messages().toStdString();
  EXPECT_EQ(form_.Get(u"промежуточныйитог").ToCurrency(), Currency(500));
  EXPECT_EQ(DataModule::Get().value().Call(u"получитьккм", 1).Get(u"суммапредоплаты").ToCurrency(),
            Currency(500));
  const Value temporary = DataModule::Get().value().Get(u"получитьвремтранзакциичека");
  const Value prepayment = temporary.Call(u"Найти", 600, u"ТипТранзакции");
  ASSERT_FALSE(prepayment.IsEmpty());
  EXPECT_EQ(prepayment.Get(u"Количество").ToCurrency(), Currency(-500));
  EXPECT_EQ(prepayment.Get(u"Сумма").ToCurrency(), Currency(500));
}

// A prepayment is returned by its number only while nothing was shipped against it, and only once.
TEST_F(Returns, APrepaymentIsReturnedOnlyWhileNothingWasShippedAndOnce) {
  struct Case {
    const char* what;
    bool shipped;
    bool returned;
    const char* message;
  };
  const Case cases[] = {
      {"shipped in part", true, false,
       "Возврат предоплаты по номеру чека возможен только без отгруженных товаров"},
      {"returned before", false, true, "Чек 58 уже возвращен"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(Shop());
    Journal(600, u"PRE1"_s, Currency(1), Currency(500), 58);
    Journal(11, u"00003"_s, Currency(1), Currency(500), 58);
    const int end = Journal(55, QString(), Currency(), Currency(500), 58);
    if (c.shipped) Journal(600, u"PRE1"_s, Currency(1), Currency(300), 61);
    if (c.returned) Journal(80, QString(), Currency(end), Currency(58), 62);
    form_.Set(u"главноеполеввода", u"58"_s);
    EXPECT_FALSE(returnsale(Value(), form_));
    EXPECT_THAT(Messages().toStdString(), HasSubstr(c.message));
    EXPECT_EQ(LineCount(), 0) << "the check is opened afresh";
    EXPECT_EQ(form_.Get(u"текущийрежимчека"), Variant(0)) << "in the mode it had";
    EXPECT_TRUE(ЧекПродажиВозврата().IsEmpty());
    EXPECT_EQ(stand_->GetShop().changing_transactions, 0);
  }
}

// A sale spread over registers comes back on the register with the lowest number, each line's
// temporary transaction with it.
TEST_F(Returns, TheLinesOfSeveralRegistersMoveToTheLowest) {
  Json shop = Shop();
  shop["registers"] = Json::array({{{"номер", 1}, {"наименование", "ККМ 1"}, {"секции", {1}}},
                                   {{"номер", 2}, {"наименование", "ККМ 2"}, {"секции", {2}}},
                                   {{"номер", 3}, {"наименование", "ККМ 3"}, {"секции", {3}}}});
  Open(shop);
  Journal(11, u"00001"_s, Currency(1), Money("54.90"), 57, 3, 3);
  Journal(11, u"00002"_s, Currency(1), Currency(89), 57, 3, 2);
  Journal(55, QString(), Currency(), Money("143.90"), 57);
  ASSERT_TRUE(returnsale(Typed(), form_)) << Messages().toStdString();
  ASSERT_EQ(LineCount(), 2);
  const Value data = DataModule::Get().value();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Line(i).Get(u"номерлуккм").ToInt(), 2);
    EXPECT_EQ(data.Call(u"получитьвремтранзакцию", (i + 1) * 100).Get(u"НомерЛУККМ").ToInt(), 2);
  }
}

// The control of a loaded credit payment check, and of a sale that carried a credit payment: the
// return takes the credit transaction's quantity as its sum, and a sale closes the credit.
TEST_F(Returns, ACreditPaymentIsReturnedByItsCreditTransaction) {
  struct Case {
    const char* what;
    int mode;
    bool credit_transaction;
    int credit_quantity;
    bool returned_before;
    bool passes;
    const char* message;
  };
  const Case cases[] = {
      {"a credit payment", 3, true, -300, false, true, ""},
      {"no credit transaction", 3, false, 0, false, false,
       "Не найдена транзакция идентификатор погашения кредита"},
      {"a credit payment of 0", 3, true, 0, false, false, "Сумма чека равно нулю"},
      {"returned before", 3, true, -300, true, false, "Чек 57 уже возвращен"},
      {"a sale with a credit payment", 0, true, -300, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(Shop());
    Journal(500, u"CR1"_s, Currency(), Currency(1000), 40);
    Journal(500, u"CR1"_s, Currency(), Currency(700), 41);
    const int end = Journal(55, QString(), Currency(), Currency(300), 57);
    if (c.returned_before) Journal(80, QString(), Currency(end), Currency(57), 62);
    const Value data = DataModule::Get().value();
    data.Call(u"начатьизменениевременныхтранзакций");
    data.Call(u"писатьвремтранзакцию", 100, 11, kOmitted, 1, u"00001"_s, Money("54.90"), Currency(-1),
              Money("-54.90"), 1, QString());
    if (c.credit_transaction)
      data.Call(u"писатьвремтранзакцию", 200, 500, kOmitted, 1, u" CR1 "_s, Currency(),
                Currency(c.credit_quantity), Currency(700), 1, QString());
    const Value line = Lines().Call(u"Добавить");
    line.Set(u"номерлуккм", 1);
    form_.Set(u"текущийрежимчека", c.mode);
    // The register of the first line.
    const Value kkm = data.Call(u"получитьккм", 1);
    kkm.Set(u"суммагашениякредита", 5);
    kkm.Set(u"остатоккредита", 5);

    Value table;
    QString error;
    EXPECT_EQ(контрольвозвратапономеручека_бул(form_, 57, Value(1), Value(end), Value(3), table, error),
              c.passes);
    data.Call(u"закончитьизменениевременныхтранзакций", true);
    EXPECT_EQ(error, QString::fromUtf8(c.message));
    if (!c.passes) continue;
    const Value credit = data.Call(u"получитьвремтранзакцию", 200);
    if (c.mode == 3) {
      EXPECT_EQ(kkm.Get(u"суммагашениякредита").ToCurrency(), Currency(300));
      EXPECT_EQ(kkm.Get(u"остатоккредита").ToCurrency(), Currency(700));
      EXPECT_EQ(form_.Get(u"промежуточныйитог").ToCurrency(), Currency(300));
      EXPECT_EQ(credit.Get(u"Количество").ToCurrency(), Currency(300));
      EXPECT_EQ(credit.Get(u"Сумма").ToCurrency(), Currency(700));
    } else {
      // The sale gives the credit's whole balance back and leaves the register without a credit.
      EXPECT_EQ(kkm.Get(u"суммагашениякредита").ToCurrency(), Currency());
      EXPECT_EQ(kkm.Get(u"остатоккредита").ToCurrency(), Currency());
      EXPECT_EQ(credit.Get(u"Количество").ToCurrency(), Currency(-700));
      EXPECT_EQ(credit.Get(u"Сумма").ToCurrency(), Currency());
      EXPECT_EQ(credit.Get(u"Секция").ToInt(), 0);
    }
  }
}

// A shipment against a prepayment returned by number: its prepayment transaction in the open check
// takes the prepayment's balance as the shared base has it now, and keeps its quantity.
TEST_F(Returns, AShipmentsReturnCarriesThePrepaymentsBalance) {
  Open(Shop());
  Journal(600, u"PRE1"_s, Currency(1), Currency(500), 40);
  Journal(600, u"PRE1"_s, Currency(1), Currency(200), 41);
  const int end = Journal(55, QString(), Currency(), Currency(300), 57);
  const Value data = DataModule::Get().value();
  data.Call(u"начатьизменениевременныхтранзакций");
  data.Call(u"писатьвремтранзакцию", 300, 600, kOmitted, 0, u"PRE1"_s, Currency(), Currency(-300),
            Currency(500), 1, QString());
  Lines().Call(u"Добавить").Set(u"номерлуккм", 1);
  form_.Set(u"текущийрежимчека", 4);
  Value table;
  QString error;
  EXPECT_TRUE(контрольвозвратапономеручека_бул(form_, 57, Value(1), Value(end), Value(3), table, error))
      << error.toStdString();
  data.Call(u"закончитьизменениевременныхтранзакций", true);
  const Value prepayment = data.Call(u"получитьвремтранзакцию", 300);
  EXPECT_EQ(prepayment.Get(u"Сумма").ToCurrency(), Currency(200));
  EXPECT_EQ(prepayment.Get(u"Количество").ToCurrency(), Currency(-300));
}

TEST_F(Returns, TheReturnCommandOnAnEmptyOrAFullCheck) {
  Open(Shop());
  // Nothing typed: a return without a sold check.
  ASSERT_TRUE(returnsale(Value(), form_));
  EXPECT_EQ(form_.Get(u"типчека_продажа"), Variant(false));
  EXPECT_FALSE(returnsale(Value(), form_)) << "a return check is not returned";

  Open(Shop());
  ASSERT_TRUE(addbycode(u"00001"_s, u"Код"_s, QString(), Currency(-1), true, form_, 0, QString()));
  EXPECT_FALSE(returnsale(Line(0), form_));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Возврат в чеке продажи запрещен!"));
  EXPECT_FALSE(returnsale(Value(), form_)) << "a check with lines is not switched";
  EXPECT_EQ(form_.Get(u"типчека_продажа"), Variant(true));

  Open(Shop());
  form_.Set(u"главноеполеввода", u"12а"_s);
  EXPECT_FALSE(returnsale(Value(), form_));
  EXPECT_EQ(form_.Get(u"типчека_продажа"), Variant(true));
}

}  // namespace
}  // namespace tillon::cashier
