// The service payment flow against the processing-host stand, with the cashier's answers scripted.
#include "payments/modules/servora/pay_logic.h"
#include "payments/modules/servora/tests/servora_fixture.h"
#include "platform/core/code_page.h"
#include "platform/storage/sqlite.h"

namespace tillon::servora {
namespace {

// Drives the payment logic directly, with a real store on disk, a real exchange to the host stand
// and a script in place of the cashier. A test queues the prompts it expects, calls Pay or
// Confirm, then compares three views of the outcome: record_ and out_, the row read back through
// Stored, and the host's own State. Steer changes how the host behaves for the requests that
// follow it.
class ServoraFlow : public ProcessingHostTest {
 protected:
  // The checks here are EXPECT because a constructor cannot use ASSERT, which returns from the
  // function. A failed connection therefore shows up again in the test body.
  ServoraFlow() {
    SetUpHost();
    EXPECT_EQ(store_.Open(Folder()), 0);
    EXPECT_EQ(exchange_.Connect(HostSettings().HttpStrConnect), 0);
    exchange_.SetCredentials(kLogin, kPassword);
  }
  // Runs after each test body, so a scripted prompt that was not asked, or a request the host
  // rejected, fails the test even when its own checks passed.
  ~ServoraFlow() override {
    EXPECT_TRUE(prompts_.Done());
    EXPECT_EQ(State()["rejected"], Json::array()) << State()["rejected"].dump(1);
  }

  // Amounts are in hundredths: 50000 is 500.00. Both record_ and out_ are cleared first, so what a
  // test reads afterwards comes from this call alone.
  int32_t Pay(int32_t number, int32_t amount) {
    record_ = {};
    record_.Sum = amount;
    out_ = {};
    return logic_.Pay(context_, number, amount, out_);
  }
  // Leaves out_ as it is, so the trans_id of the preceding Pay can still be used to look the
  // payment up on the host.
  int32_t Confirm(int32_t number) {
    record_ = {};
    return logic_.Confirm(context_, number);
  }
  // A null message becomes an empty array. The text is copied, because the pointer leads into a
  // buffer that the next error text replaces.
  QByteArray ErrMsg() const { return record_.ErrMsg ? QByteArray(record_.ErrMsg) : QByteArray(); }
  // A row that cannot be loaded fails the test but does not stop it; the caller then gets a
  // default transaction.
  StoredTransaction Stored(int32_t number) {
    StoredTransaction transaction;
    EXPECT_EQ(store_.Load(number, transaction), 0);
    return transaction;
  }

  CPayTransaction store_;
  CClientExchange exchange_{"4"};
  ScriptedPrompts prompts_;
  TServicePayStructure0 record_{};
  std::vector<QByteArray> log_;
  QByteArray error_text_;
  std::function<void(const QByteArray&)> logic_hook_;
  // Both callbacks write to members declared above this one, which are therefore built before it
  // and destroyed after it. The hook runs after the line is logged, which lets a test change the
  // host's behaviour in the middle of a single Pay.
  CPayLogic logic_{[this](const QByteArray& text) {
                     log_.push_back(text);
                     if (logic_hook_) logic_hook_(text);
                   },
                   [this](const QByteArray& text) {
                     // Keeps the text in a member so that the returned pointer outlives the call.
                     // It stays valid until the next error text is assigned.
                     error_text_ = text;
                     return error_text_.constData();
                   }};
  // Holds the address of record_, so Pay and Confirm reset that object by assignment rather than
  // replace it.
  PayContext context_{
      .exchange = exchange_, .store = store_, .point = "521", .record = &record_, .prompts = &prompts_};
  PayOutputs out_;
};

TEST_F(ServoraFlow, ServicePaymentWithCommissionThenItsPayment) {
  prompts_.Expect({.question = "service", .index = 0});
  prompts_.Expect({.question = "value", .text = std::nullopt});  // Cancel: back to the list
  // Cancelling the value question does not end the payment: the service question is asked afresh,
  // so the script has to answer it twice.
  prompts_.Expect({.question = "service", .index = 0});
  prompts_.Expect({.question = "value", .text = "9031234567"});
  ASSERT_EQ(Pay(1, 50000), kPaid) << ErrMsg().toStdString();
  // The commission on 500.00 is 10.00, and it is added on top. The host is asked to check 510.00
  // and the row holds 51000, while Pay was given 50000.
  EXPECT_EQ(out_.commission, 1000);
  EXPECT_EQ(record_.Comission, 1000);
  EXPECT_EQ(out_.oper_code, "201");
  EXPECT_EQ(out_.oper_name, Ansi(u"МТС"));
  EXPECT_EQ(out_.account_label, Ansi(u"Номер телефона"));
  EXPECT_EQ(prompts_.labels, (std::vector<QByteArray>{Ansi(u"Номер телефона:"), Ansi(u"Номер телефона:")}));
  // The list was shown twice but this line is logged once, so going back to the list does not
  // begin a new payment.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), Ansi(u"Выбор оплаты")), 1);
  EXPECT_TRUE(out_.bik.isEmpty());
  const Json checked = State()["checked"][out_.trans_id.toStdString()];
  EXPECT_EQ(checked["amount"], "510.00");
  EXPECT_EQ(checked["acc"], "9031234567");
  EXPECT_EQ(checked["check"], "1");
  EXPECT_EQ(checked["point"], "521");
  const StoredTransaction stored = Stored(1);
  EXPECT_EQ(stored.Amount, 51000);
  EXPECT_EQ(stored.State, kVerified);
  EXPECT_EQ(stored.Service, "201");
  EXPECT_EQ(stored.Pay_info, Ansi(u"Система"));

  // Confirm finds the payment by its number in the store, sends it, and moves the row from
  // kVerified to kClosed. The row's date is then the one expected below, not that of its creation.
  EXPECT_EQ(Confirm(1), kConfirmed);
  EXPECT_EQ(Stored(1).State, kClosed);
  EXPECT_EQ(Stored(1).DateTimeTr, "2024-03-05 07:00:00");
  const Json paid = State()["paid"][out_.trans_id.toStdString()];
  // ASSERT, since reading element 0 of an empty constant array is undefined.
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0]["pay_info"], "Korvel-T Servora(1.0.0.1)");
  EXPECT_EQ(paid[0]["amount"], "510.00");
  // A closed transaction is not paid again.
  EXPECT_EQ(Confirm(1), kConfirmed);
  EXPECT_EQ(State()["paid"][out_.trans_id.toStdString()].size(), 1u);
  // The whole conversation with the host: the services were requested once although the list
  // appeared twice, and the second Confirm added no second "pay".
  EXPECT_EQ(Operations(), (std::vector<std::string>{"balance", "services", "check", "pay"}));
}

// A credit repayment asks for the client's phone and then for one of the client's templates. The
// phone becomes out_.account, while the account paid to comes from the template.
TEST_F(ServoraFlow, CreditRepaymentByAStoredTemplate) {
  prompts_.Expect({.question = "service", .index = kCreditRepayment});
  prompts_.Expect({.question = "value", .text = kClientPhone});
  prompts_.Expect({.question = "template", .text = std::nullopt});  // Cancel: back to the list
  prompts_.Expect({.question = "service", .index = kCreditRepayment});
  prompts_.Expect({.question = "value", .text = kClientPhone});
  // The template is split at its commas and the parts are trimmed: "Иванов:123" gives the account
  // 123, " Банк Х " the bank without its spaces, and "БИК: 044525225 " the bare number.
  prompts_.Expect({.question = "template", .text = Ansi(u"Иванов:123, Банк Х ,кредит,БИК: 044525225 ,x")});
  ASSERT_EQ(Pay(4, 150000), kPaid) << ErrMsg().toStdString();
  EXPECT_EQ(out_.oper_code, "646");
  EXPECT_TRUE(out_.oper_name.isEmpty());
  // With no commission the amount goes through unchanged: 150000 in the row and "1500.00" at the
  // host.
  EXPECT_EQ(out_.commission, 0);
  EXPECT_EQ(out_.account, kClientPhone);
  EXPECT_EQ(out_.full_name, Ansi(u"Иванов Иван Иванович"));
  EXPECT_EQ(out_.bank, Ansi(u"Банк Х"));
  EXPECT_EQ(out_.bik, "044525225");
  const StoredTransaction stored = Stored(4);
  EXPECT_EQ(stored.Acc, "123");
  EXPECT_EQ(stored.Amount, 150000);
  EXPECT_EQ(stored.Service, "646");
  EXPECT_EQ(State()["checked"][out_.trans_id.toStdString()]["amount"], "1500.00");
}

// Follows the longest path: an unknown phone, registration of the client, a bank that is not
// found, then a new template and the check of the payment.
TEST_F(ServoraFlow, NewPayerRegisteredWithANewTemplateEachRequestUnderAFreshIdentifier) {
  const ClientForm client{.phone = "0000000000",
                          .fam = Ansi(u"Петров"),
                          .name = Ansi(u"Пётр"),
                          .sname = Ansi(u"Петрович"),
                          .kd = "01",
                          .sd = "4510",
                          .nd = "123456",
                          .gd = Ansi(u"ОВД"),
                          .dd = "01022000",
                          .dr = "03041980",
                          .mr = Ansi(u"Москва"),
                          .cs = "RU",
                          .amr = ""};
  prompts_.Expect({.question = "service", .index = kCreditRepayment});
  prompts_.Expect({.question = "value", .text = "9995554433"});
  // The host has no client under this phone, so the cashier is asked whether to register one; yes
  // leads to the client form.
  prompts_.Expect({.question = "yesno", .yes = true});
  prompts_.Expect({.question = "client", .client = client});
  prompts_.Expect({.question = "template", .text = ""});        // "Добавить новый"
  prompts_.Expect({.question = "value", .text = "000000000"});  // a bank the host does not know
  // The unknown bank brings the cashier back to the template question instead of failing the
  // payment, so adding a template is chosen a second time.
  prompts_.Expect({.question = "template", .text = ""});
  prompts_.Expect({.question = "value", .text = kBik});
  prompts_.Expect({.question = "params", .values = std::array<QByteArray, 3>{"40817", "42301", ""}});
  ASSERT_EQ(Pay(2, 70000), kPaid) << ErrMsg().toStdString();
  EXPECT_EQ(out_.full_name, Ansi(u"Петров Пётр Петрович"));
  EXPECT_EQ(out_.bik, kBik);
  EXPECT_EQ(out_.bank, Ansi(u"Банк Х"));
  // The account of the newly registered template, which is none of the values typed above.
  EXPECT_EQ(Stored(2).Acc, "9001");
  const Json state = State();
  // The registration went under the phone typed first, not the form's own.
  EXPECT_EQ(state["clients"]["9995554433"]["registration"]["fam"], "Петров");
  // "check_params" stands twice, once for each bank number typed. Registering the client and the
  // template causes no second "kredit_select".
  EXPECT_EQ(Operations(),
            (std::vector<std::string>{"balance", "services", "kredit_select", "kredit_reg_klient",
                                      "check_params", "check_params", "kredit_reg_shablon", "check"}));
  // Inserting an identifier that is already in the set returns false, so any reuse between two
  // requests fails here. Requests without an identifier are passed over.
  std::set<std::string> ids;
  for (const Json& request : state["requests"]) {
    if (request.contains("id")) {
      EXPECT_TRUE(ids.insert(request["id"]).second) << request.dump();
    }
  }
  // The last request is the check, and its identifier is the one the payment keeps, not that of an
  // earlier template request.
  EXPECT_EQ(out_.trans_id, QByteArray::fromStdString(state["requests"].back()["id"]));
}

TEST_F(ServoraFlow, AFailedTemplateRequestOffersNoEarlierTemplates) {
  // The client's templates first, then a phone that the host does not know (No to the question),
  // then the client's phone again while the host drops the template request: no question then,
  // and none of the earlier templates.
  prompts_.Expect({.question = "service", .index = kCreditRepayment});
  prompts_.Expect({.question = "value", .text = kClientPhone});
  prompts_.Expect({.question = "template", .text = std::nullopt});
  prompts_.Expect({.question = "service", .index = kCreditRepayment});
  prompts_.Expect({.question = "value", .text = "9995554433"});
  prompts_.Expect({.question = "yesno", .yes = false});
  prompts_.Expect({.question = "service", .index = kCreditRepayment});
  prompts_.Expect({.question = "value", .text = kClientPhone});
  prompts_.Expect({.question = "template", .text = std::nullopt});
  prompts_.Expect({.question = "service", .index = std::nullopt});
  // All the questions are answered within one Pay, so the host can be switched only from inside
  // it. The line with 1004 is logged for the unknown phone, after the first template request and
  // before the third, which is the one to be dropped.
  logic_hook_ = [this](const QByteArray& text) {
    if (text == Ansi(u"Ошибка получения шаблонов - 1004"))
      Steer(u"mode"_s, {{"mode", "drop"}, {"operations", {"kredit_select"}}});
  };
  EXPECT_EQ(Pay(3, 1000), kCancelled);
  // ASSERT, because the two elements are read by index next.
  ASSERT_EQ(prompts_.offered_templates.size(), 2u);
  EXPECT_EQ(prompts_.offered_templates[0], Ansi(u"Иванов:123, Банк Х ,кредит,БИК: 044525225 ,x;"));
  // The first request had filled the list. Were it not emptied before the failed one, the cashier
  // would see those templates again here.
  EXPECT_EQ(prompts_.offered_templates[1], "");
  // Cancelling at the service question, unlike at the later ones, ends the payment with this code.
  EXPECT_EQ(record_.ErrorCode, 1200);
  EXPECT_EQ(ErrMsg(), Ansi(u"Операция отменена"));
  EXPECT_NE(std::find(log_.begin(), log_.end(), Ansi(u"Ошибка получения шаблонов - 1")), log_.end());
}

TEST_F(ServoraFlow, AFailedTemplateRegistrationReturnsToTheTemplateList) {
  prompts_.Expect({.question = "service", .index = kCreditRepayment});
  prompts_.Expect({.question = "value", .text = kClientPhone});
  prompts_.Expect({.question = "template", .text = ""});
  prompts_.Expect({.question = "value", .text = kBik});
  prompts_.Expect({.question = "params", .values = std::array<QByteArray, 3>{"40817", "42301", ""}});
  // The error is shown to the cashier, after which the template list returns; cancelling there
  // leads to the services, and cancelling those ends Pay.
  prompts_.Expect({.question = "error"});
  prompts_.Expect({.question = "template", .text = std::nullopt});
  prompts_.Expect({.question = "service", .index = std::nullopt});
  // Only the registration of the template fails, so the requests before it still succeed and the
  // flow gets that far.
  Steer(u"mode"_s, {{"mode", "error"}, {"operations", {"kredit_reg_shablon"}}});
  EXPECT_EQ(Pay(5, 1000), kCancelled);
  EXPECT_EQ(prompts_.errors, std::vector<QByteArray>{
                                 Ansi(u"Возникла ошибка при регистрации шаблона: Получен ошибочный пакет")});
  EXPECT_NE(
      std::find(log_.begin(), log_.end(), Ansi(u"Ошибка регистрации шаблона - 100(Получен ошибочный пакет)")),
      log_.end());
}

// The stranger runs the same host script with certificates from another set, so the exchange must
// refuse it on its certificate.
TEST_F(ServoraFlow, AHostWithAnotherCertificateGetsNoRequest) {
  const TestCertificates others(u"others"_s);
  PythonPeer stranger(u"stands/servicehost/service_host.py"_s, others.ServerArguments());
  CClientExchange exchange("4");
  // Connect succeeds even here; the stranger is turned away at the first request, which reports
  // kNotSent.
  ASSERT_EQ(exchange.Connect("https://127.0.0.1:" + QByteArray::number(stranger.Port())), 0);
  exchange.SetCredentials(kLogin, kPassword);
  EXPECT_EQ(exchange.GetBalance(100), kNotSent);
}

// Checks that the result tells which step failed, while the record's code tells how: a dropped,
// badly hashed or HTTP-failed exchange gives 2 at whichever step it happens.
TEST_F(ServoraFlow, RefusalsAndHostFailuresReachTheRecord) {
  const struct {
    Json mode;
    int32_t result, code;
    QByteArray message;
  } cases[] = {
      {{{"mode", "drop"}, {"operations", {"balance"}}}, kBalanceFailed, 2, Ansi(u"Ошибка обмена данными")},
      {{{"mode", "hashes"}, {"operations", {"services"}}},
       kServicesFailed,
       2,
       Ansi(u"Ошибка обмена данными")},
      {{{"mode", "error"}, {"operations", {"balance"}}},
       kBalanceFailed,
       102,
       Ansi(u"Ошибка операции(пакет с ошибкой)")},
      {{{"mode", "status"}, {"status", 404}, {"operations", {"check"}}},
       kServiceCheckFailed,
       2,
       Ansi(u"Ошибка обмена данными")},
  };
  int32_t number = 10;
  for (const auto& [mode, result, code, message] : cases) {
    Steer(u"mode"_s, mode);
    // The balance and the services are requested before the first question, so prompts queued for
    // those cases would stay unused and fail the destructor.
    if (result == kServiceCheckFailed) {
      prompts_.Expect({.question = "service", .index = 1});
      prompts_.Expect({.question = "value", .text = "9031234567"});
    }
    EXPECT_EQ(Pay(number, 10000), result) << mode.dump();
    EXPECT_EQ(record_.ErrorCode, code) << mode.dump();
    EXPECT_EQ(ErrMsg(), message) << mode.dump();
    // A payment that fails before its check passes leaves no row. The number moves on here, from
    // 10 to 14 after the four cases.
    EXPECT_EQ(store_.Load(number++, *std::make_unique<StoredTransaction>()), kNoSuchRow);
  }
  Steer(u"mode"_s, {{"mode", "normal"}});
  // One hundredth short of the 100.00 asked for. The host answers properly, so the code is 1005
  // and not an exchange error.
  Steer(u"setup"_s, {{"balance", 99.99}});
  EXPECT_EQ(Pay(number, 10000), kBalanceFailed);
  EXPECT_EQ(record_.ErrorCode, 1005);

  // The balance is raised again, otherwise the payment would stop there before reaching the
  // refused account.
  Steer(
      u"setup"_s,
      {{"balance", 100000}, {"refused_accounts", {"9030000000"}}, {"check_info", "Номер не обслуживается"}});
  prompts_.Expect({.question = "service", .index = 1});
  prompts_.Expect({.question = "value", .text = "9030000000"});
  // The number of the attempt above can be used again because that attempt stored nothing. The
  // result equals that of the 404 case, but a refusal by the host has its own code.
  EXPECT_EQ(Pay(number, 10000), kServiceCheckFailed);
  EXPECT_EQ(record_.ErrorCode, 1009);
  EXPECT_EQ(ErrMsg(), Ansi(u"Ошибка проверки платежа"));
  EXPECT_FALSE(out_.trans_id.isEmpty());
  EXPECT_EQ(record_.Comission, 500);  // 2.5 % of 100.00 is below the 5.00 minimum
}

TEST_F(ServoraFlow, ARefusedOrLostPaymentIsNeverSentAgain) {
  // The rows are added directly, without Pay, so no prompts are needed; the host then has to learn
  // of the payments through CheckPayment.
  ASSERT_EQ(store_.Add(21, store_.NextTransId(), "201", "9031234567", 10000), 0);
  ASSERT_EQ(store_.Add(22, store_.NextTransId(), "201", "9031234568", 10000), 0);
  const QByteArray refused_id = Stored(21).TransId, lost_id = Stored(22).TransId;
  // The host checked both before.
  for (const QByteArray& id : {refused_id, lost_id}) {
    QByteArray info;
    ASSERT_EQ(exchange_.CheckPayment(id, "201", id == refused_id ? "9031234567" : "9031234568", 10000,
                                     id == refused_id ? 21 : 22, "521", info),
              0);
  }
  const QByteArray date = Stored(22).DateTimeTr;

  // An answer that arrives but carries a status other than success: the row is refused, yet takes
  // the date.
  Steer(u"setup"_s, {{"pay_status", 108}});
  EXPECT_EQ(Confirm(21), kHostRefused);
  EXPECT_EQ(record_.ErrorCode, 1015);
  EXPECT_EQ(ErrMsg(), Ansi(u"Ошибочный статус операции(Принят)"));
  EXPECT_EQ(Stored(21).State, kRefused);
  EXPECT_EQ(Stored(21).DateTimeTr, "2024-03-05 07:00:00");

  Steer(u"setup"_s, {{"pay_status", 102}});
  // With "after" the host carries out the payment and then drops the connection, as the count of
  // one for lost_id shows below. The status is set back first, so that the lost answer is the only
  // trouble.
  Steer(u"mode"_s, {{"mode", "drop"}, {"operations", {"pay"}}, {"after", true}});
  EXPECT_EQ(Confirm(22), kHostRefused);
  EXPECT_EQ(record_.ErrorCode, 1015);
  EXPECT_EQ(Stored(22).State, kRefused);
  EXPECT_EQ(Stored(22).DateTimeTr, date);  // a failed payment keeps the row's date

  Steer(u"mode"_s, {{"mode", "normal"}});
  // The host would now accept both, so only the stored kRefused keeps Confirm from sending them
  // again.
  for (const int32_t number : {21, 22}) {
    EXPECT_EQ(Confirm(number), kHostRefused);
    EXPECT_EQ(record_.ErrorCode, 1015);
    EXPECT_EQ(Stored(number).State, kRefused);
  }
  const Json paid = State()["paid"];
  EXPECT_EQ(paid[refused_id.toStdString()].size(), 1u);
  EXPECT_EQ(paid[lost_id.toStdString()].size(), 1u);

  EXPECT_EQ(Confirm(99), kNotFound);
  EXPECT_EQ(record_.ErrorCode, 1100);
  EXPECT_EQ(ErrMsg(), Ansi(u"Транзакция не найдена"));
}

// The state is written before the request goes out. If that write fails nothing is sent, and if
// only the later one fails the row already bars a second sending.
TEST_F(ServoraFlow, APaymentThatCannotBeStoredIsSentAtMostOnce) {
  ASSERT_EQ(store_.Add(41, store_.NextTransId(), "201", "9031234567", 10000), 0);
  ASSERT_EQ(store_.Add(42, store_.NextTransId(), "201", "9031234568", 10000), 0);
  for (const int32_t number : {41, 42}) {
    QByteArray info;
    ASSERT_EQ(
        exchange_.CheckPayment(Stored(number).TransId, "201", Stored(number).Acc, 10000, number, "521", info),
        0);
  }
  // Makes SQLite abort the updates of the table that meet the condition, through a second
  // connection to the store's file. An empty condition only removes the trigger; "1" matches every
  // update.
  const auto refuse = [&](const QString& when) {
    Database other(Folder() + u"Alpha.sqlite"_s, Database::Mode::kExisting);
    other.Execute(u"DROP TRIGGER IF EXISTS refuse;"_s);
    if (!when.isEmpty()) {
      other.Execute(u"CREATE TRIGGER refuse BEFORE UPDATE ON TRANSACTIONS WHEN "_s + when +
                    u" BEGIN SELECT RAISE(ABORT, 'disk full'); END;"_s);
    }
  };

  // The host takes it, but its closing is not stored: it is not sent a second time.
  refuse(u"NEW.State = 2"_s);
  // The cashier is told of success because the host did take the payment, even though the row
  // could not be closed.
  EXPECT_EQ(Confirm(41), kConfirmed);
  EXPECT_EQ(Confirm(41), kHostRefused);
  EXPECT_EQ(record_.ErrorCode, 1015);
  refuse({});
  EXPECT_EQ(Confirm(41), kHostRefused);
  EXPECT_EQ(Stored(41).State, kRefused);

  // Nothing can be stored: nothing is sent.
  refuse(u"1"_s);
  // The code is 1000 here, not 1015: the failure is the store's own, and its text reaches the
  // message.
  EXPECT_EQ(Confirm(42), kHostRefused);
  EXPECT_EQ(record_.ErrorCode, 1000);
  EXPECT_THAT(FromAnsi(ErrMsg()), HasText(u"disk full"));
  refuse({});
  EXPECT_EQ(Stored(42).State, kVerified);

  const Json paid = State()["paid"];
  EXPECT_EQ(paid[Stored(41).TransId.toStdString()].size(), 1u);
  // Looked up with contains, since reading a missing key of a constant object is undefined.
  EXPECT_FALSE(paid.contains(Stored(42).TransId.toStdString()));
}

TEST_F(ServoraFlow, AnApprovalDueIsSentAndAFailedOneReportsIt) {
  ASSERT_EQ(store_.Add(31, store_.NextTransId(), "201", "9031234567", 10000), 0);
  StoredTransaction due = Stored(31);
  // A row in this state has its payment behind it and lacks the approval, so Confirm sends
  // "approve" and not "pay".
  due.State = kApprovalToResend;
  ASSERT_EQ(store_.Update(due), 0);
  Steer(u"mode"_s, {{"mode", "status"}, {"status", 500}, {"operations", {"approve"}}});
  EXPECT_EQ(Confirm(31), kHostRefused);
  EXPECT_EQ(record_.ErrorCode, 1015);
  EXPECT_EQ(Stored(31).State, kRefused);

  // The local copy still has kApprovalToResend, so storing it again undoes the refusal and allows
  // a second try.
  ASSERT_EQ(store_.Update(due), 0);
  Steer(u"mode"_s, {{"mode", "normal"}});
  EXPECT_EQ(Confirm(31), kConfirmed);
  EXPECT_EQ(Stored(31).State, kClosed);
  EXPECT_EQ(Stored(31).DateTimeTr, "2024-03-05 08:00:00");
  // The attempt answered with 500 does not count, and the empty "paid" below shows that no payment
  // was sent along the way.
  EXPECT_EQ(State()["approved"][due.TransId.toStdString()], 1);
  EXPECT_EQ(State()["paid"], Json::object());
}

}  // namespace
}  // namespace tillon::servora
