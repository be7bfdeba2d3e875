// The reversal of a check's bank payments on the stand's register: the payments cancelled, the
// slips printed and the payment transactions dropped.
#include "cashier/compiled/closing/tests/fiscal_close_fixture.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

class BankReversal : public FiscalClose {
 protected:
  // A temporary transaction of the check: key, type, sum, on register 1.
  void Transaction(int32_t key, int32_t type, const Value& sum) const {
    const DataModule data = DataModule::Get();
    data.BeginTransactionChanges();
    data.WriteTransaction(key, type, kOmitted, 0, 0, 0, 0, sum, 1, QString());
    data.EndTransactionChanges();
  }
  int32_t TransactionCount() const {
    return GenToInteger(Data().Get(u"получитьвремтранзакциичека").Call(u"Количество"));
  }
  // Pay rows as the form's cancellations read them: the way the payment was made and its sum.
  static Value Paid(const QString& way, int32_t sum) {
    return NewObject(u"структура", u"способ,сумма,естьоплата,естьожиданиеоплаты", way, sum, true, false);
  }
  // The paper after the shift's opening.
  QStringList Printed() { return State().paper.mid(1); }
};

TEST_F(BankReversal, ABankSlipLosesItsEmptyPiecesAndItsTransaction) {
  Transaction(90010000, 40, 0);
  kkm_.value().Set(u"текстдлябанковскойкарты", u"ОПЛАТА\n100.00\x01  \x01 "_s);
  fr_printbankcheck(kkm_, true);
  EXPECT_THAT(Printed(), ElementsAre(u"ОПЛАТА", u"100.00", u"~~~~"));
  EXPECT_EQ(GenString(kkm_.value().Get(u"текстдлябанковскойкарты")), u"");
  EXPECT_EQ(TransactionCount(), 0);

  // A text that is only a separator prints nothing and keeps the slip's transaction.
  Transaction(90010000, 40, 0);
  kkm_.value().Set(u"текстдлябанковскойкарты", u"\x01"_s);
  fr_printbankcheck(kkm_, true);
  EXPECT_EQ(TransactionCount(), 1);
}

TEST_F(BankReversal, CancellingBankPaymentsReversesThemAndPrintsTheSlips) {
  const auto pays = [](std::initializer_list<Value> rows) {
    const Value array = NewObject(u"массив");
    for (const Value& row : rows) array.Call(u"Добавить", row);
    return array;
  };
  kkm_.value().Set(u"видыоплаты", pays({Paid(u"банк"_s, 150), Paid(u"бпо"_s, 20)}));
  Transaction(90010100, 40, 150);
  Transaction(90010200, 55, 20);
  Transaction(100, 11, 10);
  docancelbankpay(kkm_, Form());
  EXPECT_THAT(Printed(), ElementsAre(u"ОТМЕНА ОПЛАТЫ", u"150", u"~~~~"));
  // The payment transactions go, the goods stay.
  const Value left = Data().Get(u"получитьвремтранзакциичека");
  ASSERT_EQ(GenToInteger(left.Call(u"Количество")), 1);
  EXPECT_EQ(GenToInteger(left.Call(u"Получить", 0).Get(u"Код")), 100);

  // A closed check is left as it is; the slips of a cancellation are dropped unprinted when the
  // bank slips are not printed.
  kkm_.value().Set(u"видыоплаты", pays({Paid(u"банк"_s, 70)}));
  kkm_.value().Set(u"чекзакрыт", true);
  docancelbankpay(kkm_, Form());
  EXPECT_EQ(Printed().size(), 3);
  kkm_.value().Set(u"чекзакрыт", false);
  Data().Set(u"отключениепечати_банковскиеслипы", 2);
  docancelbankpay(kkm_, Form());
  EXPECT_EQ(Printed().size(), 3);
  EXPECT_THAT(stand_->Messages(), testing::Contains(u"ОтменаОплаты: банк 70"_s));
}

// The register refused a sale and the cashier chose to cancel the check: the check is closed as
// cancelled through the closing, its card payment reversed and the cancellation in the journal.
TEST_F(BankReversal, ARefusalThatTheCashierCancelsClosesTheCheckAsCancelled) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Pay(2, Currency(100));
  const Value paid = GenGetItem(kkm_.value().Get(u"видыоплаты"), 0);
  paid.Set(u"ЕстьОплата", true);
  paid.Set(u"Способ", u"банк"_s);
  stand_->AnswerNext(u"Да"_s);
  int32_t closing = 0;
  int32_t error_code = 0;
  cancelonerror(kkm_, closing, error_code, Form());
  EXPECT_EQ(closing, 1);
  EXPECT_EQ(error_code, 0) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_THAT(stand_->Messages(), testing::Contains(u"ОтменаОплаты: банк 100"_s));
  EXPECT_THAT(Journal(), ElementsAre(u"56 0 0 -100"_s));
  EXPECT_EQ(GenToInteger(Form().Get(u"составчека").Call(u"Количество")), 0);
}

}  // namespace
}  // namespace tillon::cashier
