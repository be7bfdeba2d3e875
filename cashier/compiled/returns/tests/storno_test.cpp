// The storno of a check line on the example shop: the lines, the totals and the temporary
// transactions after goods registered the way the cashier does, and what a refusal leaves.
#include <gtest/gtest.h>

#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/returns/returns.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

Currency Money(const char* text) { return Currency::Parse(QString::fromLatin1(text), u'.'); }

// The example shop, one register, the lines printed at the close, and a service payment's table.
Json Shop(bool storno_right, const Json& granting_user = Json()) {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["registers"] = Json::array({{{"номер", 1}, {"наименование", "ККМ 1"}, {"секции", {1}}}});
  shop["settings"]["ПечататьКаждуюСтроку"] = 2;
  shop["rights"]["Сторно"] = storno_right;
  if (!granting_user.is_null()) shop["granting_user"] = granting_user;
  shop["form"]["оплатыуслуг"] = {{"table", Json::array({{{"НомерСтрокиВСоставеЧека", 3}}})}};
  return shop;
}

class Storno : public testing::Test {
 protected:
  void Open(const Json& shop) {
    stand_ = onec::Stand::FromJson(QByteArray::fromStdString(shop.dump()));
    SetConnection(Value(ObjectPtr(stand_->Connection())));
    checkoperation_goods_initglobalvar();
    form_ = stand_->SharedObject(u"Регистрация.Форма"_s);
  }
  void TearDown() override { SetConnection({}); }

  // Bread twice (one line of two) and milk once, as the scanner would add them.
  void SellBreadAndMilk() {
    for (const QString& code : {u"00001"_s, u"00001"_s, u"00002"_s})
      ASSERT_TRUE(addbycode(code, u"Код"_s, QString(), Currency(-1), true, form_, 0, QString()));
    ASSERT_EQ(LineCount(), 2);
  }
  // A service payment of 50 as the third line.
  Value AddService() {
    const Value line = Lines().Call(u"Добавить");
    line.Set(u"номерстроки", 3);
    line.Set(u"тип", 3);
    line.Set(u"суммапокупки", Money("50"));
    form_.Set(u"суммабезскидки", Total(u"суммабезскидки") + Money("50"));
    return line;
  }

  Value Lines() const { return form_.Get(u"составчека"); }
  int LineCount() const { return Lines().Call(u"Количество").ToInt(); }
  Value Line(int index) const { return Lines().Call(u"Получить", index); }
  Currency Total(QStringView name) const { return form_.Get(name).ToCurrency(); }
  // A column of the temporary transaction with that code; "none" without one.
  Variant Transaction(int code, QStringView column) const {
    for (const auto& row : stand_->GetShop().transactions->Rows())
      if ((*row)[u"Код"] == Variant(code)) return (*row)[column];
    return u"none"_s;
  }
  int TransactionCount() const { return stand_->GetShop().transactions->Count(); }
  QString UserCode() const { return stand_->GetShop().user.Get(u"Код").ToText(); }

  std::shared_ptr<onec::Stand> stand_;
  Value form_;
};

TEST_F(Storno, AGoodsLineComesOffTheCheckAndItsStornoRecordGoesUnderTheUserWhoGrantedIt) {
  struct Case {
    const char* what;
    Json granting_user;
    const char* record_user;
  };
  const Case cases[] = {
      {"the cashier's own right", Json(), "000000001"},
      {"a supervisor's right", {{"Код", "000000007"}, {"Наименование", "Старший кассир"}}, "000000007"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(Shop(true, c.granting_user));
    SellBreadAndMilk();
    const Currency milk = Line(1).Get(u"суммапокупки").ToCurrency();
    const Currency without_discount = Total(u"суммабезскидки");
    const Currency goods = Total(u"количествотоваравчеке");

    ASSERT_TRUE(storno(Line(0), form_, true));

    EXPECT_EQ(Line(0).Get(u"тип"), Variant(2));
    EXPECT_EQ(Total(u"промежуточныйитог"), milk);
    EXPECT_EQ(Total(u"суммабезскидки"), without_discount - Money("109.80"));
    EXPECT_EQ(Total(u"количествотоваравчеке"), goods - Currency(2));
    EXPECT_EQ(form_.Get(u"количествостроквчеке").ToInt(), 1);
    EXPECT_EQ(Line(0).Get(u"строкиномер"), Variant(0)) << "a cancelled line is not printed";
    EXPECT_EQ(Line(1).Get(u"строкиномер"), Variant(1));
    EXPECT_EQ(form_.Get(u"режим"), Variant(11));
    // The line's own transaction stays and the storno record takes it back.
    EXPECT_EQ(Transaction(100, u"Количество").ToCurrency(), Currency(2));
    EXPECT_EQ(Transaction(107, u"ТипТранзакции"), Variant(12));
    EXPECT_EQ(Transaction(107, u"Количество").ToCurrency(), Currency(-2));
    EXPECT_EQ(Transaction(107, u"Сумма").ToCurrency(), Money("-109.80"));
    EXPECT_EQ(Transaction(107, u"Цена").ToCurrency(), Money("54.90"));
    EXPECT_EQ(Transaction(107, u"КодКассира").ToText(), QString::fromLatin1(c.record_user));
    EXPECT_EQ(UserCode(), u"000000001") << "the cashier is the current user again";
    EXPECT_EQ(stand_->GetShop().changing_transactions, 0);

    // The line is cancelled once: a second storno of it is refused and writes nothing.
    const int written = TransactionCount();
    EXPECT_FALSE(storno(Line(0), form_, true));
    EXPECT_EQ(TransactionCount(), written);
    EXPECT_EQ(Total(u"промежуточныйитог"), milk);
  }
}

TEST_F(Storno, WithoutTheRightNothingChangesForGoodsOrServiceLines) {
  Open(Shop(false));
  SellBreadAndMilk();
  const Value service = AddService();
  const Currency subtotal = Total(u"промежуточныйитог");
  const Currency without_discount = Total(u"суммабезскидки");
  const int written = TransactionCount();

  EXPECT_FALSE(storno(Line(0), form_, true));
  // A service payment asks the right too before it is cancelled.
  EXPECT_FALSE(storno(service, form_, true));

  EXPECT_EQ(Line(0).Get(u"тип"), Variant(0));
  EXPECT_EQ(service.Get(u"тип"), Variant(3));
  EXPECT_EQ(form_.Get(u"оплатыуслуг").Call(u"Количество"), Variant(1));
  EXPECT_EQ(Total(u"промежуточныйитог"), subtotal);
  EXPECT_EQ(Total(u"суммабезскидки"), without_discount);
  EXPECT_EQ(TransactionCount(), written);

  // Goods registration cancels its own line without asking.
  EXPECT_TRUE(storno(Line(1), form_, false));
  EXPECT_EQ(Line(1).Get(u"тип"), Variant(2));
}

TEST_F(Storno, AServicePaymentLineIsCancelledWithItsPaymentRow) {
  Open(Shop(true));
  SellBreadAndMilk();
  const Value service = AddService();
  const Currency without_discount = Total(u"суммабезскидки");
  const int written = TransactionCount();

  ASSERT_TRUE(storno(service, form_, true));

  EXPECT_EQ(service.Get(u"тип"), Variant(4));
  EXPECT_EQ(Total(u"суммабезскидки"), without_discount - Money("50"));
  EXPECT_EQ(form_.Get(u"оплатыуслуг").Call(u"Количество"), Variant(0));
  EXPECT_EQ(TransactionCount(), written) << "a service payment writes no storno record";
  EXPECT_FALSE(storno(service, form_, true)) << "and is cancelled once";
}

// The storno record's type follows the line's own transaction; lines of kind 10 and above change
// no sums and write nothing, and kind 12 is refused.
TEST_F(Storno, TheRecordFollowsTheLinesTransactionAndKindsAboveTenWriteNothing) {
  struct Case {
    int kind;
    int sale_type;
    std::optional<int> storno_type;  // nothing: no record
    bool result;
    int kind_after;
  };
  const Case cases[] = {
      {0, 1, 2, true, 2},
      {0, 11, 12, true, 2},
      {0, 31, 32, true, 2},
      {1, 11, 12, true, 2},
      {10, 11, std::nullopt, true, 10},
      {13, 11, std::nullopt, true, 13},
      {12, 11, std::nullopt, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", sale type " << c.sale_type);
    Open(Shop(true));
    const Value line = Lines().Call(u"Добавить");
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"номерстроки", 1},
                                      {u"тип", c.kind},
                                      {u"номерлуккм", 1},
                                      {u"суммапокупки", Money("30")},
                                      {u"оригцена", Money("10")},
                                      {u"количествосостава", 3},
                                      {u"количествосостава_коэф", 3}})
      line.Set(name, value);
    form_.Set(u"суммабезскидки", Money("30"));
    const Value data = DataModule::Get().value();
    data.Call(u"начатьизменениевременныхтранзакций");
    data.Call(u"писатьвремтранзакцию", 100, c.sale_type, kOmitted, 1, u"00003"_s, Money("10"), 3, Money("30"),
              1, QString());
    data.Call(u"закончитьизменениевременныхтранзакций");

    EXPECT_EQ(storno(line, form_, true), c.result);

    EXPECT_EQ(line.Get(u"тип"), Variant(c.kind_after));
    if (c.storno_type) {
      EXPECT_EQ(Transaction(107, u"ТипТранзакции"), Variant(*c.storno_type));
      EXPECT_EQ(Transaction(107, u"Сумма").ToCurrency(), Money("-30"));
      // Kind 0 loses its price × quantity from the sum without discount; kind 1 gains its sum.
      EXPECT_EQ(Total(u"суммабезскидки"), c.kind == 0 ? Currency() : Money("60"));
    } else {
      EXPECT_EQ(Transaction(107, u"ТипТранзакции"), Variant(u"none"_s));
      EXPECT_EQ(Total(u"суммабезскидки"), Money("30"));
    }
  }
}

// In a shipment against a prepayment a cancelled line gives its share of the prepayment back:
// the check's advance and its prepayment transaction lose it.
TEST_F(Storno, InAShipmentTheLineGivesBackItsShareOfThePrepayment) {
  Json shop = Shop(true);
  shop["settings"]["НеПересчитыватьСуммуАвансаПриРедактированииКоличества"] = false;
  shop["form"]["аванс"] = 0;
  Open(shop);
  SellBreadAndMilk();
  const Currency total = Total(u"промежуточныйитог");
  const Value data = DataModule::Get().value();
  data.Call(u"начатьизменениевременныхтранзакций");
  data.Call(u"писатьвремтранзакцию", 500, 600, kOmitted, 0, u"PRE1"_s, total, -total, total, 1, QString());
  data.Call(u"закончитьизменениевременныхтранзакций");
  form_.Set(u"аванс", total);
  form_.Set(u"текущийрежимчека", 4);

  ASSERT_TRUE(storno(Line(1), form_, true));
  EXPECT_EQ(Total(u"аванс"), total - Money("89"));
  EXPECT_EQ(Transaction(500, u"Количество").ToCurrency(), Money("89") - total);
}

// In a return by number the cancelled line's share of the first pay type paid by goods comes off
// that pay type, on the register and in the check; a later pay type with goods shares is left.
TEST_F(Storno, InAReturnByNumberTheFirstPayTypePaidByGoodsGivesBackTheLinesShare) {
  Json shop = Shop(true);
  shop["form"]["видыоплаты"] = {{"table", Json::array({{{"ВидОплаты", 2}, {"Сумма", 100}}})}};
  Open(shop);
  form_.Set(u"этовозвратпономеру", true);
  const Value line = Lines().Call(u"Добавить");
  for (const auto& [name, value] : {std::pair<QStringView, Value>{u"номерстроки", 1},
                                    {u"тип", 0},
                                    {u"номерлуккм", 1},
                                    {u"суммапокупки", Money("30")},
                                    {u"оригцена", Money("30")},
                                    {u"количествосостава", 1},
                                    {u"количествосостава_коэф", 1}})
    line.Set(name, value);
  const auto by_goods = [](int line_number, const char* original, const char* sum) {
    const Value table = NewObject(u"таблицазначений");
    for (const QStringView column : {u"СтрокиНомер", u"ОригСумма", u"Сумма"})
      table.Get(u"колонки").Call(u"добавить", column.toString());
    const Value row = table.Call(u"добавить");
    row.Set(u"строкиномер", line_number);
    row.Set(u"оригсумма", Money(original));
    row.Set(u"сумма", Money(sum));
    return table;
  };
  const Value pays = NewObject(u"таблицазначений");
  for (const QStringView column : {u"ВидОплаты", u"Сумма", u"ПоТоварам"})
    pays.Get(u"колонки").Call(u"добавить", column.toString());
  for (const auto& [kind, shares] : {std::pair{1, Value()}, std::pair{2, by_goods(1, "30", "30")},
                                     std::pair{3, by_goods(1, "30", "30")}}) {
    const Value row = pays.Call(u"добавить");
    row.Set(u"видоплаты", kind);
    row.Set(u"сумма", Money("100"));
    row.Set(u"потоварам", shares);
  }
  DataModule::Get().GetRegister(1).value().Set(u"видыоплаты", pays);
  const Value data = DataModule::Get().value();
  data.Call(u"начатьизменениевременныхтранзакций");
  data.Call(u"писатьвремтранзакцию", 100, 11, kOmitted, 1, u"00003"_s, Money("30"), -1, Money("-30"), 1,
            QString());
  data.Call(u"закончитьизменениевременныхтранзакций");

  ASSERT_TRUE(storno(line, form_, true));

  const auto pay = [&](int index) { return pays.Call(u"Получить", index); };
  EXPECT_EQ(pay(0).Get(u"сумма").ToCurrency(), Money("100")) << "no goods shares";
  EXPECT_EQ(pay(1).Get(u"сумма").ToCurrency(), Money("70"));
  EXPECT_EQ(pay(1).Get(u"потоварам").Call(u"Получить", 0).Get(u"сумма").ToCurrency(), Currency());
  EXPECT_EQ(pay(2).Get(u"сумма").ToCurrency(), Money("100")) << "only the first pay type with shares";
  EXPECT_EQ(form_.Get(u"видыоплаты").Call(u"Получить", 0).Get(u"сумма").ToCurrency(), Money("70"));
  EXPECT_EQ(Transaction(107, u"Количество").ToCurrency(), Currency(1)) << "the return's quantity taken back";
  EXPECT_EQ(Transaction(107, u"Сумма").ToCurrency(), Money("30"));
}

}  // namespace
}  // namespace tillon::cashier
