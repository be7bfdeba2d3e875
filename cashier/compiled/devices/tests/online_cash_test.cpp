// Online cash register checks against the stand's logical module and fiscal-data operator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/devices/online_cash.h"
#include "platform/core/clock.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Drives the create-and-send and cancel functions against a simulated stand, then reads back the
// operator's requests, the stored current check and the stand's messages. The JSON built here
// decides whether the session is in testing mode and whether the module exists at all; the fixture
// connects that stand and keeps the form which the checks are made from. Tests choose the
// operator's next answer by setting module properties before a call. Requests and stored records
// carry over from call to call within one test, so the steps of a test depend on their order.
QByteArray Shop(bool testing_mode, bool with_module = true) {
  // Both markers are filled by one arg() call. The comma after the module entry belongs to the
  // substituted text, so leaving the module out still gives valid JSON.
  return QStringLiteral(R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "session": {"режимавтоматическоготестирования": %1},
  "registers": [{"номер": 1}, {"номер": 2}],
  "form": {"типчека_продажа": true},
  %2
  "language": {}
})")
      .arg(testing_mode ? u"true" : u"false",
           with_module ? u"\"online_cash\": {\"sales\": \"accepts\", \"cancels\": \"accepts\"}," : u"")
      .toUtf8();
}

// Base fixture. The clock stands at 12:30 on 2 March 2026, which lets tests compare stored times
// exactly; it is declared before the stand, so it is constructed first and destroyed last.
class OnlineCash : public testing::Test {
 protected:
  // The default argument serves plain TEST_F cases, while a derived fixture can pass true. Each
  // test starts with the form marked as a sale.
  explicit OnlineCash(bool testing_mode = false) : stand_(onec::Stand::FromJson(Shop(testing_mode))) {
    SetConnection(Value(stand_->Connection()));
    form_ = stand_->SharedObject(u"Регистрация.Форма"_s);
    form_.Set(u"типчека_продажа", true);
  }
  // The destructor body runs before the members are destroyed, so the connection is dropped while
  // the stand still exists.
  ~OnlineCash() override { SetConnection({}); }

  // Price and sum get the same amount, parsed with a point as separator. The register number
  // matters: tests use 1 for the current register and 2 for a line that belongs elsewhere.
  void AddLine(int kkm, const QString& name, const QString& sum) {
    const Value line = form_.Get(u"составчека").Call(u"Добавить");
    line.Set(u"номерлуккм", kkm);
    line.Set(u"наименование", name);
    line.Set(u"цена", Currency::Parse(sum, u'.'));
    line.Set(u"сумма", Currency::Parse(sum, u'.'));
  }
  Value Module() { return stand_->SharedObject(u"МЛ.ОнлайнКассаУЗБ"_s); }
  Value Current() { return Module().Call(u"sqlite_получитьтекущийчек"); }
  // Counts what has piled up since the stand was made, so expected values are running totals for
  // the test, not the requests of the last call.
  int Requests() { return GenToInteger(Module().Get(u"ЗапросыОператору").Call(u"Количество")); }
  QString Request(int index) { return GenString(GenGetItem(Module().Get(u"ЗапросыОператору"), index)); }

  ManualClock clock_{DateTime::Make(2026, 3, 2, 12, 30)};
  std::shared_ptr<onec::Stand> stand_;
  Value form_;
};

TEST_F(OnlineCash, ASaleIsSentOnceAndStored) {
  AddLine(1, u"Хлеб"_s, u"54.90"_s);
  QString error;
  ASSERT_TRUE(uzb_createandsendcheque(form_, error)) << error.toStdString();
  EXPECT_EQ(Requests(), 1);
  EXPECT_THAT(Request(0).toStdString(), HasSubstr("\"type\":\"ЧекПриход\""));
  const Value record = Current();
  EXPECT_EQ(record.Get(u"noanswer"), 0);
  EXPECT_EQ(record.Get(u"isreturn"), 0);
  EXPECT_EQ(record.Get(u"senddate"), DateTime::Make(2026, 3, 2, 12, 30).ToUnix());
  EXPECT_EQ(record.Get(u"result"), u"{\"ReceiptId\":1,\"FiscalSign\":\"FS000001\"}"_s);
  EXPECT_THAT(stand_->Messages(),
              ElementsAre(u"ОнлайнКасса: реквизиты чека {\"ReceiptId\":1,\"FiscalSign\":\"FS000001\"}"));

  // A true result does not prove that a request went out: the same form succeeds again while the
  // total stays at 1.
  ASSERT_TRUE(uzb_createandsendcheque(form_, error));
  EXPECT_EQ(Requests(), 1) << "an unchanged check is not sent again";
}

TEST_F(OnlineCash, RefusalsGiveTheirTextsAndNoSecondAttempt) {
  QString error;
  // The form has no lines yet, so this call fails before reaching the operator. The total of 2
  // below comes from the refused and the unanswered call alone, and neither leaves a stored check.
  EXPECT_FALSE(uzb_createandsendcheque(form_, error));
  EXPECT_EQ(error, u"Чек не содержит позиций"_s);
  AddLine(1, u"Хлеб"_s, u"54.90"_s);
  Module().Set(u"ПродажиОператор", u"refuses"_s);
  EXPECT_FALSE(uzb_createandsendcheque(form_, error));
  EXPECT_EQ(error, u"Оператор фискальных данных отказал: код 5"_s);
  Module().Set(u"ПродажиОператор", u"silent"_s);
  EXPECT_FALSE(uzb_createandsendcheque(form_, error));
  EXPECT_EQ(error, u"Нет ответа оператора фискальных данных"_s);
  EXPECT_EQ(Requests(), 2) << "one request a call";
  EXPECT_TRUE(Current().IsEmpty());
}

TEST_F(OnlineCash, AClosedCheckAndAMissingModule) {
  // The closed flag sits on the data module's register, not on the form. The form is empty here,
  // which would otherwise be an error, so the flag has to be looked at before the lines.
  DataModule::Get().GetRegister().value().Set(u"чекзакрыт", true);
  QString error;
  EXPECT_TRUE(uzb_createandsendcheque(form_, error));
  EXPECT_EQ(Requests(), 0);

  const auto bare = onec::Stand::FromJson(Shop(false, false));
  SetConnection(Value(bare->Connection()));
  EXPECT_FALSE(uzb_createandsendcheque(form_, error));
  EXPECT_FALSE(uzb_cancelcheque(Value(), true));
  EXPECT_THAT(bare->Messages(),
              ElementsAre(u"Ошибка: Модуль \"Онлайн касса (Узбекистан)\" не загружен!",
                          u"Ошибка: Чек не отменен! Модуль \"Онлайн касса (Узбекистан)\" не загружен!"));
}

TEST_F(OnlineCash, AReturnAndAPendingCheckWithoutAnswer) {
  AddLine(1, u"Хлеб"_s, u"54.90"_s);
  QString error;
  ASSERT_TRUE(uzb_createandsendcheque(form_, error));
  // Marks the stored sale as unanswered by hand, then turns the form into a return. The second
  // request is the return itself: the pending sale is removed without a cancel request, so one
  // record remains.
  Current().Set(u"noanswer", 1);
  form_.Set(u"типчека_продажа", false);
  ASSERT_TRUE(uzb_createandsendcheque(form_, error));
  EXPECT_EQ(Requests(), 2);
  EXPECT_THAT(Request(1).toStdString(), HasSubstr("ЧекВозвратПрихода"));
  EXPECT_EQ(Current().Get(u"isreturn"), 1);
  EXPECT_EQ(Module().Get(u"ЧековВБД"), 1) << "the unanswered one was deleted";
}

TEST_F(OnlineCash, ACheckWithNoLineOfThisRegisterCancelsTheCurrentOne) {
  AddLine(1, u"Хлеб"_s, u"54.90"_s);
  QString error;
  ASSERT_TRUE(uzb_createandsendcheque(form_, error));
  form_.Get(u"составчека").Call(u"Очистить");
  // With only a line of register 2, register 1 has nothing to sell, and the call turns into a
  // cancellation of the stored sale. It reports success even though the operator refuses; the
  // record stays with status 1 and the time of the attempt.
  AddLine(2, u"Молоко"_s, u"89.00"_s);
  Module().Set(u"ОтменыОператор", u"refuses"_s);
  EXPECT_TRUE(uzb_createandsendcheque(form_, error));
  EXPECT_EQ(Requests(), 2);
  EXPECT_THAT(Request(1).toStdString(), HasSubstr("\"cancel\":true"));
  EXPECT_EQ(Current().Get(u"status"), 1) << "refused: kept with its status";
  EXPECT_EQ(Current().Get(u"lasttrydate"), DateTime::Make(2026, 3, 2, 12, 30).ToUnix());
  EXPECT_EQ(Module().Get(u"СостояниеЧека"), 0);
  EXPECT_EQ(stand_->Messages().back(), u"Ошибка: Не удалось выполнить отмену чека."_s);

  Module().Set(u"ОтменыОператор", u"accepts"_s);
  // The kept record can be cancelled again. Once the operator accepts, it is deleted and the count
  // drops from 1 to 0.
  EXPECT_TRUE(uzb_cancelcheque(Current(), false));
  EXPECT_TRUE(Current().IsEmpty());
  EXPECT_EQ(Module().Get(u"ЧековВБД"), 0);
}

TEST_F(OnlineCash, CancellingWhatWasNeverSentOrCannotBeRead) {
  // An empty request text means nothing reached the operator, so cancelling just deletes the
  // record.
  const Value unsent = NewObject(u"Структура", u"querytext,noanswer,isreturn,senddate"_s, QString(), 0, 0, 0);
  ASSERT_TRUE(GenToBoolean(Module().Call(u"sqlite_записатьтекущийчек", unsent)));
  EXPECT_TRUE(uzb_cancelcheque(Current(), true));
  EXPECT_TRUE(Current().IsEmpty());
  // A lone brace is not valid JSON, so this cancellation fails and the record is kept with status
  // 1. Neither case sends a request or shows a message.
  const Value unreadable =
      NewObject(u"Структура", u"querytext,noanswer,isreturn,senddate"_s, u"{"_s, 0, 0, 0);
  Module().Call(u"sqlite_записатьтекущийчек", unreadable);
  EXPECT_FALSE(uzb_cancelcheque(Current(), true));
  EXPECT_EQ(Current().Get(u"status"), 1);
  EXPECT_EQ(Requests(), 0);
  EXPECT_THAT(stand_->Messages(), IsEmpty());
}

class OnlineCashTesting : public OnlineCash {
 protected:
  OnlineCashTesting() : OnlineCash(true) {}
};

TEST_F(OnlineCashTesting, TheTimeIsFixed) {
  AddLine(1, u"Хлеб"_s, u"54.90"_s);
  QString error;
  ASSERT_TRUE(uzb_createandsendcheque(form_, error));
  // In testing mode the stored times are midnight of 1 January 2019 instead of the fixture clock's
  // 2026 date. The unanswered cancellation must keep the record, or there would be no attempt time
  // to read.
  const int64_t fixed = DateTime::Make(2019, 1, 1).ToUnix();
  EXPECT_EQ(Current().Get(u"senddate"), fixed);
  Module().Set(u"ОтменыОператор", u"silent"_s);
  EXPECT_FALSE(uzb_cancelcheque(Current(), false));
  EXPECT_EQ(Current().Get(u"lasttrydate"), fixed);
}

}  // namespace
}  // namespace tillon::cashier
