// The client's payment spread over the pay rows of several registers: each register's rows pay its
// own receipt, each pay type keeps the sum entered, and the change stays with the main register.
#include <random>

#include <gmock/gmock.h>

#include "cashier/compiled/closing/closing.h"
#include "cashier/runtime/module_variables.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Currency Money(const char* text) { return Currency::Parse(QString::fromLatin1(text), u'.'); }

const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"использоватьккм": 1, "работаснесколькимиккм": true},
  "registers": [{"номер": 1}, {"номер": 2}, {"номер": 3}],
  "form": {"текущийрежимчека": 0, "этовозвратпономеру": false, "частичнооплачен": false,
           "частичнозакрыт": false, "промежуточныйитог": 0, "видыоплаты": null, "применимости": null,
           "минимальныесуммычека": null}
})";

struct Pay {
  int32_t kind;        // видоплаты
  int32_t pay_number;  // номероплатывккм
  Currency sum;
};

class RegisterSums : public testing::Test {
 protected:
  RegisterSums() : stand_(onec::Stand::FromJson(kShop)) {
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
  }
  ~RegisterSums() override {
    ClearModuleVariants();
    SetConnection({});
  }
  Value Form() const { return Value(stand_->SharedObject(u"Регистрация.Форма"_s)); }
  Value List() const { return DataModule::Get().value().Get(u"списокккм"); }

  // The registers' parts of the check, and the check's pay types as the cashier entered them.
  void Check(const std::vector<Currency>& parts, const std::vector<Pay>& pays) {
    for (size_t i = 0; i < parts.size(); ++i) {
      const Value kkm = GenGetItem(List(), static_cast<int32_t>(i));
      kkm.Set(u"сумма", parts[i]);
      kkm.Set(u"суммаскидки", 0);
      kkm.Set(u"суммапредоплаты", 0);
      kkm.Set(u"суммаклиента", 0);
      const Value rows = NewObject(u"таблицазначений");
      for (const QStringView name :
           {u"СтрокаВО", u"ВидОплаты", u"Сумма", u"ЕстьОплата", u"ЕстьОжиданиеОплаты", u"СпособОплаты",
            u"RRN", u"Authcode", u"Track2", u"Подтверждение", u"ПоТоварам"})
        rows.Get(u"колонки").Call(u"добавить", name);
      kkm.Set(u"видыоплаты", rows);
    }
    const Value table = NewObject(u"таблицазначений");
    for (const QStringView name : {u"ВидОплаты", u"Сумма", u"СпособОплаты", u"СтрокаКэш"})
      table.Get(u"колонки").Call(u"добавить", name);
    for (const Pay& pay : pays) {
      const Value row = table.Call(u"добавить");
      row.Set(u"видоплаты", pay.kind);
      row.Set(u"сумма", pay.sum);
      row.Set(u"способоплаты", 0);
      row.Set(u"строкакэш",
              NewObject(u"структура", u"видоплаты, номероплатывккм, учитыватькакскидку, схемаприменимости",
                        pay.kind, pay.pay_number, false, Value()));
    }
    Form().Set(u"видыоплаты", table);
  }
  bool Split(Currency due, int32_t mode = 0) {
    return domapsumonkkm_бул(Form().Get(u"видыоплаты"), List(), due, Form(), mode);
  }
  Currency Paid(int32_t kkm) const {
    return GenToFloat(GenGetItem(List(), kkm).Get(u"видыоплаты").Call(u"итог", u"Сумма"));
  }
  Currency PaidBy(int32_t kind) const {
    Currency sum;
    for (const Value kkm : List())
      for (const Value row : kkm.Get(u"видыоплаты"))
        if (GenToInteger(row.Get(u"видоплаты")) == kind) sum = sum + GenToFloat(row.Get(u"сумма"));
    return sum;
  }
  Currency Lowest() const {
    Currency lowest;
    for (const Value kkm : List())
      for (const Value row : kkm.Get(u"видыоплаты")) lowest = std::min(lowest, GenToFloat(row.Get(u"сумма")));
    return lowest;
  }

  std::shared_ptr<onec::Stand> stand_;
};

TEST_F(RegisterSums, TheChangeStaysWithTheMainRegistersCash) {
  Check({Money("600"), Money("350"), Money("0")}, {{1, 1, Money("1000")}});
  ASSERT_TRUE(Split(Money("950")));
  EXPECT_EQ(Paid(0), Money("650"));
  EXPECT_EQ(Paid(1), Money("350"));
  EXPECT_EQ(Paid(2), Money("0"));
  EXPECT_EQ(GenToFloat(GenGetItem(List(), 0).Get(u"суммаклиента")), Money("650"));
}

// Each case: the registers' parts, the pay types entered, the sum due. The change (payment less
// the sum due) is on the first register, which is the register in use.
struct SplitCase {
  const char* name;
  std::vector<Currency> parts;
  std::vector<Pay> pays;
  Currency due;
};

TEST_F(RegisterSums, EveryRegisterIsPaidItsPartAndEveryPayTypeKeepsItsSum) {
  const SplitCase cases[] = {
      // Whole-unit shares leave 1.40 of the card: it stays on the card.
      {"card and cash",
       {Money("100"), Money("100"), Money("100")},
       {{2, 2, Money("100.40")}, {1, 1, Money("199.60")}},
       Money("300")},
      {"cash and card",
       {Money("100"), Money("100"), Money("100")},
       {{1, 1, Money("199.60")}, {2, 2, Money("100.40")}},
       Money("300")},
      // Two cash-like pay types and a change of 30: taken once, from the first.
      {"two cash rows",
       {Money("60"), Money("60"), Money("0")},
       {{1, 1, Money("50")}, {5, 1, Money("100")}},
       Money("120")},
      // A change larger than the first cash row is taken from the next one as well.
      {"change over two rows",
       {Money("10"), Money("20"), Money("30")},
       {{1, 1, Money("5")}, {5, 1, Money("100")}},
       Money("60")},
      {"card only", {Money("33.33"), Money("33.33"), Money("33.34")}, {{2, 2, Money("100")}}, Money("100")},
  };
  for (const SplitCase& one : cases) {
    SCOPED_TRACE(one.name);
    Check(one.parts, one.pays);
    Currency paid;
    for (const Pay& pay : one.pays) paid = paid + pay.sum;
    ASSERT_TRUE(Split(one.due));
    for (int32_t k = 0; k < 3; ++k)
      EXPECT_EQ(Paid(k), one.parts[k] + (k == 0 ? paid - one.due : Currency())) << "register " << k + 1;
    for (const Pay& pay : one.pays) EXPECT_EQ(PaidBy(pay.kind), pay.sum) << "pay type " << pay.kind;
    EXPECT_GE(Lowest(), Currency());
  }
}

TEST_F(RegisterSums, SeededRandomSplitsOverThreeRegisters) {
  std::mt19937 random(20261228);
  const auto kopecks = [&](int64_t most) {
    return Currency::FromKopecks(std::uniform_int_distribution<int64_t>(0, most)(random));
  };
  for (int run = 0; run < 200; ++run) {
    std::vector<Currency> parts{kopecks(50000) + Money("1"), kopecks(50000), kopecks(50000)};
    const Currency due = parts[0] + parts[1] + parts[2];
    const Currency card = Currency::FromKopecks(
        std::uniform_int_distribution<int64_t>(0, due.ToKopecks(Rounding::kHalfEven))(random));
    const Currency change = kopecks(10000);
    const Currency cash = due - card + change;
    SCOPED_TRACE(testing::Message() << "run " << run << ": parts " << parts[0].ToDouble() << ", "
                                    << parts[1].ToDouble() << ", " << parts[2].ToDouble() << "; card "
                                    << card.ToDouble() << ", cash " << cash.ToDouble());
    Check(parts, {{1, 1, cash}, {2, 2, card}});
    ASSERT_TRUE(Split(due));
    for (int32_t k = 0; k < 3; ++k)
      ASSERT_EQ(Paid(k), parts[k] + (k == 0 ? change : Currency())) << "register " << k + 1;
    ASSERT_EQ(PaidBy(1), cash);
    ASSERT_EQ(PaidBy(2), card);
    ASSERT_GE(Lowest(), Currency());
  }
}

TEST_F(RegisterSums, OneRegisterWithAPartTakesTheWholePayment) {
  Check({Money("0"), Money("250"), Money("0")}, {{1, 1, Money("300")}});
  ASSERT_TRUE(Split(Money("250")));
  EXPECT_EQ(Paid(1), Money("300"));
  EXPECT_EQ(GenToFloat(GenGetItem(List(), 1).Get(u"суммаклиента")), Money("300"));
  EXPECT_EQ(GenToInteger(GenGetItem(List(), 0).Get(u"видыоплаты").Call(u"количество")), 0);
}

TEST_F(RegisterSums, RefusesWithoutARegisterOrWhenThePaymentFallsShort) {
  Check({Money("100"), Money("100"), Money("0")}, {{1, 1, Money("150")}});
  EXPECT_FALSE(Split(Money("200")));
  EXPECT_EQ(GenToInteger(GenGetItem(List(), 0).Get(u"видыоплаты").Call(u"количество")), 0);
  DataModule::Get().value().Set(u"использоватьккм", 0);
  EXPECT_FALSE(Split(Money("150")));
  DataModule::Get().value().Set(u"использоватьккм", 4);
  EXPECT_FALSE(Split(Money("150")));
}

TEST_F(RegisterSums, ASplitIsWantedOnlyForACheckNotYetPaidOrClosedInPart) {
  EXPECT_TRUE(требуетсяраспределитьсуммыпоккм_бул(Form()));
  for (const QStringView field : {u"этовозвратпономеру", u"частичнооплачен", u"частичнозакрыт"}) {
    Form().Set(field, true);
    EXPECT_FALSE(требуетсяраспределитьсуммыпоккм_бул(Form())) << field.toString().toStdString();
    Form().Set(field, false);
  }
}

}  // namespace
}  // namespace tillon::cashier
