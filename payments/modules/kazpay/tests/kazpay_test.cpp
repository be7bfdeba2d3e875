// Kazpay through its exports, as the payment manager calls them, against the terminal stand.
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "payments/interface/payment_module.h"
#include "payments/modules/kazpay/provider.h"
#include "payments/modules/kazpay/settings.h"
#include "platform/core/code_page.h"
#include "platform/io/http.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::kazpay {
namespace {

using Json = nlohmann::ordered_json;

// Marks a null pointer apart from an empty string, since the tests tell "no slip" from an empty
// text.
QString Text(const char* text) { return text ? FromAnsi(text) : u"<null>"_s; }

// Holds the texts as QStrings, so an answer can still be read after the record and the pointers in
// it are gone.
struct Answer {
  int32_t result = -1;
  int32_t error = 0;
  QString error_message, print, display, auth_code, rrn;
  int32_t must_commit = -1;
};

// Loads the module as a shared library and calls it through its exported functions, with a
// terminal stand of its own for each test. A test calls Start before Pay, except where it checks
// what happens without Init. The stand is declared before the library and so outlives it.
class KazpayTest : public testing::Test {
 protected:
  KazpayTest() { MakeFolders(Folder()); }
  // Runs before the members are destroyed, so the module is still loaded and the stand still
  // answers. Done must give 1 even when Init was not called.
  ~KazpayTest() override { EXPECT_EQ(done_(), 1); }

  QString Folder() const { return TestPath("pos") + u"/"_s; }
  // Written in the ANSI code page, to the path that the module's own settings code builds from the
  // folder.
  void WriteIni(const QString& text) { ReplaceFile(ModuleDataPath(Folder(), u"Kaspi.ini"), ToAnsi(text)); }
  // With no text given the file holds just the URL, so the rest takes its defaults: single mode,
  // own cheque on, 40 characters wide. The file must be there before Init, and the log is
  // connected before it too.
  void Start(const QString& ini = {}) {
    WriteIni(ini.isEmpty() ? u"[HTTP]\r\nURL="_s + terminal_.Url() + u"\r\n"_s : ini);
    ASSERT_EQ(set_log_(&Log), 1);
    TErrorStruct error{};
    // The folder of this path is what counts: it is where WriteIni put the settings, not where the
    // library was loaded from.
    ASSERT_EQ(init_(ToAnsi(Folder() + u"Kazpay.so"_s).constData(), &error), 1);
  }

  // Taken by value, so the bytes behind the record's pointers live until the call returns. An
  // empty card number is passed as null, an empty RRN or authorisation code as an empty string.
  Answer Pay(int32_t amount, int32_t kkm = 1, QByteArray rrn = {}, QByteArray auth_code = {},
             QByteArray card = {}) {
    TPayStructure10 record{};
    record.Amount = amount;
    record.CardNumber = card.isEmpty() ? nullptr : card.constData();
    record.KKMNumber = kkm;
    record.RRN = rrn.constData();
    record.AuthCode = auth_code.constData();
    Answer answer;
    answer.result = pay_(&record);
    answer.error = record.Error;
    answer.error_message = Text(record.ErrorMsg);
    answer.print = Text(record.StringFoPrint);
    answer.display = Text(record.DisplayMessage);
    answer.auth_code = Text(record.AuthCode);
    answer.rrn = Text(record.RRN);
    answer.must_commit = record.MustCommit;
    return answer;
  }

  // Throws when the stand refuses, so that a failed set-up is not mistaken for a failure of the
  // module.
  Json Steer(const QString& command, const Json& value = Json::object()) {
    const HttpResponse response = SendHttp({.method = "POST",
                                            .url = terminal_.Url(u"/stand/" + command),
                                            .body = QByteArray::fromStdString(value.dump())});
    if (response.status != 200) throw Error(u"The stand refused " + command);
    return Json::parse(response.body.toStdString());
  }
  // The request texts in the order in which the stand received them.
  Json Requests() { return Steer(u"state"_s)["requests"]; }

  // A static function over a static text, because the module takes a plain function pointer with
  // no context. The text is not cleared between tests that run in one process.
  static void Log(int32_t, const char* text) { log_ += FromAnsi(text) + u'\n'; }
  static inline QString log_;

  PythonPeer terminal_{u"stands/kaspi/kaspi_terminal.py"_s};
  SharedLibrary library_{"Kazpay"};
  TGetInfoFn get_info_ = library_.Require<TGetInfoFn>("GetInfo");
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  TSetLogFn set_log_ = library_.Require<TSetLogFn>("SetLog");
  TShowPropertiesFn show_properties_ = library_.Require<TShowPropertiesFn>("ShowProperties");
  int32_t (*pay_)(TPayStructure10*) = library_.Require<int32_t(TPayStructure10*)>("Pay");
};

TEST_F(KazpayTest, CardPaymentThenItsRefund) {
  Start();
  const Answer paid = Pay(150050);
  ASSERT_EQ(paid.result, 1) << paid.error_message.toStdString();
  EXPECT_EQ(paid.error, 0);
  EXPECT_EQ(paid.must_commit, 0);
  EXPECT_EQ(paid.auth_code, u"A1B2C3");
  EXPECT_EQ(paid.rrn, u"880000001");
  // The slip comes twice in one string, the copies separated by the character with code 1.
  const QStringList copies = paid.print.split(QChar(1));
  ASSERT_EQ(copies.size(), 2);
  EXPECT_EQ(copies[0], copies[1]);
  const QStringList lines = copies[0].split(u"\r\n"_s);
  ASSERT_EQ(lines.size(), 15);  // 14 lines, each ended
  EXPECT_EQ(lines[0], u"ТОО Тестовый магазин");
  // 7 characters for the label and 33 for the amount make up the default width of 40; the 50
  // hundredths of the amount are gone.
  EXPECT_EQ(lines[4], u"Сумма: " + u"1 500 T"_s.rightJustified(33));
  EXPECT_EQ(lines[5], u"Дaтa: " + u"28.12.2026 12:30:00"_s.rightJustified(34));
  EXPECT_EQ(lines[11], u"Код Авторизации: " + u"A1B2C3"_s.rightJustified(23));
  EXPECT_EQ(lines[13], u"ПИН ВВЕДЕН");
  EXPECT_EQ(Requests()[0], "/payment/?amount=1500&owncheque=true");

  // The RRN names the payment to refund, and the authorisation code makes it a card refund.
  const Answer refunded = Pay(-150000, 1, "880000001", "A1B2C3");
  ASSERT_EQ(refunded.result, 1) << refunded.error_message.toStdString();
  const Json state = Steer(u"state"_s);
  EXPECT_EQ(state["transactions"]["880000001"]["refunded"], 1500);
  // Requests 0 to 2 are the payment's start and its polls, so the refund's start is number 3.
  EXPECT_EQ(state["requests"][3], "/refund/?amount=1500&method=card&transactionId=880000001&owncheque=true");
  EXPECT_TRUE(log_.contains(u"PM_Pay.END: Amount=-150000"));

  // A card number that a caller hands in reaches the log masked.
  Pay(100, 1, {}, {}, "4276123456781234");
  EXPECT_FALSE(log_.contains(u"4276123456781234"));
  // Of 16 digits the first six and the last four stay, with six stars between.
  EXPECT_TRUE(log_.contains(u"CardNumber=427612******1234"));
  // Track 2 data shows nothing of the expiry or the service code behind the number.
  Pay(100, 1, {}, {}, "4276123456785678=2712101");
  EXPECT_FALSE(log_.contains(u"2712101"));
  // The seven characters after "=" become seven stars. The closing blank in the expected text
  // shows that nothing follows them.
  EXPECT_TRUE(log_.contains(u"CardNumber=427612******5678=******* "));
}

TEST_F(KazpayTest, QrPaymentPrintsNineLinesAndItsRefundSaysQr) {
  Start();
  // Several "wait" answers before the outcome make the module go through its polling loop
  // repeatedly.
  Steer(u"mode"_s, {{"method", "qr"}, {"waits", 3}});
  const Answer paid = Pay(99900);
  ASSERT_EQ(paid.result, 1) << paid.error_message.toStdString();
  EXPECT_EQ(paid.auth_code, u"");  // the terminal gives none, so the manager's own stays
  // Nine lines and the empty piece after the last line end.
  EXPECT_EQ(paid.print.split(QChar(1))[0].split(u"\r\n"_s).size(), 10);
  EXPECT_TRUE(paid.print.contains(u"№ заказа:"));
  // Without an authorisation code the refund goes out as a QR refund, under the RRN that the
  // payment returned.
  const Answer refunded = Pay(-99900, 1, paid.rrn.toLatin1(), {});
  ASSERT_EQ(refunded.result, 1) << refunded.error_message.toStdString();
  // The payment was operation 700001, so the refund polls the next id.
  EXPECT_EQ(Requests().back(), "/status/?processId=700002");
  EXPECT_EQ(Steer(u"state"_s)["transactions"][paid.rrn.toStdString()]["refunded"], 999);
}

TEST_F(KazpayTest, RefusalsAndFailures) {
  Start();
  // A start refused with a message ends at once, before any polling.
  Steer(u"mode"_s, {{"message", "Нет бумаги"}});
  Answer answer = Pay(10000);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.error, -20);
  // The message appears twice: once in the CheckStart error and once in the detail that Pay
  // appends.
  EXPECT_EQ(answer.error_message, u"Ошибка POS: Нет бумаги\r\nСообщение терминала: Нет бумаги");
  EXPECT_EQ(answer.display, answer.error_message);
  EXPECT_EQ(answer.must_commit, 0);

  // A refund that its payment does not cover.
  answer = Pay(-10000, 1, "404", "X");
  EXPECT_EQ(answer.error, -20);
  EXPECT_TRUE(answer.error_message.contains(u"Транзакция не найдена"));

  // A declined operation: no code of its own.
  Steer(u"mode"_s, {{"outcome", "fail"}});
  answer = Pay(10000);
  EXPECT_EQ(answer.result, 0);
  // The provider sets no code for a decline, so the caller gets the module's general -1000.
  EXPECT_EQ(answer.error, -1000);
  // The terminal's message stands in for the missing error text, as the manager has always shown it.
  EXPECT_EQ(answer.error_message, u"\r\nСообщение терминала: Операция отклонена");
  // The operation ended in error, so there is no slip, and no transaction is booked on the stand.
  EXPECT_EQ(answer.print, u"<null>");
  EXPECT_TRUE(Steer(u"state"_s)["transactions"].empty());
}

TEST_F(KazpayTest, NoTerminalListening) {
  Start(u"[HTTP]\r\nURL=http://127.0.0.1:1\r\n"_s);
  const Answer answer = Pay(10000);
  EXPECT_EQ(answer.result, 0);
  // The code stays -298 and does not become kResultUnknown: no connection was made, so the
  // terminal cannot have started anything.
  EXPECT_EQ(answer.error, -298);
  EXPECT_TRUE(answer.error_message.startsWith(u"Нет связи с терминалом.\r\nОписание: "))
      << answer.error_message.toStdString();
}

TEST_F(KazpayTest, OwnChequeOffAsksForNoCheque) {
  Start(u"[PRINT]\r\nOWNCHEQUE=0\r\n[HTTP]\r\nURL="_s + terminal_.Url() + u"\r\n"_s);
  const Answer answer = Pay(20000);
  ASSERT_EQ(answer.result, 1) << answer.error_message.toStdString();
  // OWNCHEQUE=0 works on both sides: the request lacks owncheque and no slip comes back.
  EXPECT_EQ(answer.print, u"<null>");
  EXPECT_EQ(Requests()[0], "/payment/?amount=200");
}

TEST_F(KazpayTest, MultiModeRoutesByRegister) {
  PythonPeer second(u"stands/kaspi/kaspi_terminal.py"_s);
  // GetInfo has to work before Init as well; the values are compared on the second call, once the
  // settings are loaded.
  TInfo before{};
  ASSERT_EQ(get_info_(&before), 1);
  // Two registers in one LIST value, separated by ";" as the file keeps them.
  Start(u"[TERMINALS]\r\nMULTIMODE=1\r\nLIST=1="_s + terminal_.Url() + u";2="_s + second.Url() + u"\r\n"_s);
  TInfo info{};
  ASSERT_EQ(get_info_(&info), 1);
  EXPECT_EQ(info.Version, 10);
  EXPECT_STREQ(info.Name, "Kaspi.kz");
  EXPECT_EQ(static_cast<const TAddInfo9*>(info.AddInfo)->MultiAuth, 1);
  EXPECT_EQ(static_cast<const TAddInfo9*>(info.AddInfo)->MultiCloseDay, 1);

  // Register 2 must reach the second stand, so the first one has seen no request yet.
  ASSERT_EQ(Pay(30000, 2).result, 1);
  EXPECT_TRUE(Requests().empty());
  // Only the first stand is told to refuse, so the -20 below proves that register 1 was routed
  // there.
  Steer(u"mode"_s, {{"message", "Нет бумаги"}});
  EXPECT_EQ(Pay(30000, 1).error, -20);
  // Register 3 is not in the list. SetUrlForKkmNum then fails without a code, which gives the
  // general error and text.
  const Answer missing = Pay(30000, 3);
  EXPECT_EQ(missing.result, 0);
  EXPECT_EQ(missing.error, -1000);
  EXPECT_EQ(missing.error_message, u"Операция не выполнена");
  EXPECT_TRUE(log_.contains(u"UrlForMulti=" + second.Url()));
}

TEST_F(KazpayTest, PayBeforeInitFails) {
  // Start is left out on purpose: without Init the payment must be refused with a code, not crash.
  const Answer answer = Pay(10000);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.error, -101);
  EXPECT_EQ(answer.must_commit, 0);
}

TEST_F(KazpayTest, DroppedStatusAnsweredWithRetryThenCancel) {
  Start();
  ui::DialogDriver user;
  Steer(u"mode"_s, {{"drop", 2}, {"waits", 1}});
  QString asked;
  // The answers are queued in order: the first dropped status request is repeated, the second is
  // given up.
  user.Expect([&](ui::Window& dialog) {
    asked = dialog.Text(u"lblErrorMessage");
    dialog.Press(u"Повторить");
  });
  user.Expect([](ui::Window& dialog) { dialog.Press(u"Отменить"); });
  const Answer answer = Pay(50000);
  EXPECT_EQ(answer.result, 0);
  // The terminal had taken the payment: giving up leaves it to be checked there.
  EXPECT_EQ(answer.error, kResultUnknown);
  EXPECT_TRUE(answer.error_message.contains(u"(processId): 700001.\r\nПричина: (-298) "))
      << answer.error_message.toStdString();
  EXPECT_TRUE(
      asked.contains(u"нажмите \"Повторить\", чтобы прервать операцию нажмите \"Отменить\".\r\n\r\n"
                     u"Описание ошибки: (-298) "))
      << asked.toStdString();
}

// Presses the progress window's Cancel as soon as it shows, from inside the module's own wait.
void PressCancelWhenShown(std::function<void(QWidget&)> seen = {}) {
  // Pay blocks the calling thread until it ends, so the press has to come from a timer that runs
  // inside the module's own event processing.
  auto* timer = new QTimer();
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, seen] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() != u"frmQueryProgress" || !window->isVisible()) continue;
      // Stopped before the click, because the click opens a question with an event loop of its
      // own, in which a running timer would press again. deleteLater is needed since this code
      // runs inside the timer's own signal.
      timer->stop();
      timer->deleteLater();
      // Called before the click, while the window still shows its texts undisturbed.
      if (seen) seen(*window);
      QTest::mouseClick(window->findChild<QPushButton*>(u"btnCancel"_s), Qt::LeftButton);
      return;
    }
  });
  timer->start();
}

// `more` follows the URL directly, so keys without a section header fall under [HTTP], where the
// two time limits are read.
QString Ini(const QString& url, const QString& more) { return u"[HTTP]\r\nURL="_s + url + u"\r\n"_s + more; }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Cancel asks first; No goes on waiting, Yes gives up, and a terminal that took the payment leaves
// it unknown with its process id, never declined.
TEST_F(KazpayTest, TheProgressWindowsCancelAsksAndLeavesTheOutcomeUnknown) {
  Start();
  // More waits than the default limit allows for: 180 s at one poll per 500 ms is at most about
  // 360 polls. Only the cashier can end this payment early.
  Steer(u"mode"_s, {{"waits", 1000000}});
  ui::DialogDriver user;
  QString shown;
  PressCancelWhenShown([&](QWidget& window) {
    ui::Window progress(window);
    shown = progress.Text(u"lblMainCaption") + u'|' + progress.Text(u"lblSubCaption") + u'|' +
            progress.Text(u"lblProgress");
    EXPECT_TRUE(progress.Find<QPushButton>(u"btnCancel").isVisible());
    progress.Screenshot(u"kazpay_progress");
  });
  user.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Kaspi");
    EXPECT_EQ(box.Message(), u"Прервать операцию?");
    box.Screenshot(u"kazpay_progress_cancel");
    box.Press(u"Нет");
    // The first timer is used up, so the second press needs a new one.
    PressCancelWhenShown();  // the window stays, and the cashier presses again
  });
  user.Expect([](ui::Window& box) { box.Press(u"Да"); });
  const Answer answer = Pay(70000);
  EXPECT_EQ(shown, u"KASPI: Оплата покупки.|СУММА: 700 T|Следуйте инструкции на экране терминала");
  EXPECT_EQ(answer.result, 0);
  // The cancel's own code, -78, shows up only in the reason. The error the caller sees is the
  // unknown outcome.
  EXPECT_EQ(answer.error, kResultUnknown);
  EXPECT_EQ(answer.error_message,
            u"Результат операции неизвестен, проверьте терминал. Номер операции терминала (processId): "
            u"700001.\r\nПричина: (-78) Операция отменена пользователем");
  EXPECT_EQ(answer.must_commit, 0);
  EXPECT_EQ(Steer(u"state"_s)["running"]["status"], "wait");  // still with the customer
}

// The bounds, with short settings against a terminal that stays silent: each request ends at its
// time-out and the whole payment at the wait limit, reported as unknown.
TEST_F(KazpayTest, ASilentTerminalEndsThePaymentWithinItsBoundsAsUnknown) {
  Start(Ini(terminal_.Url(), u"REQUESTTIMEOUT=1\r\nWAITLIMIT=2\r\n"_s));

  // Takes the connection and never answers the start: no process id to give.
  Steer(u"mode"_s, {{"silent", true}});
  auto start = std::chrono::steady_clock::now();
  Answer answer = Pay(150000);
  // One second of request time-out plus room for a slow machine, far below the default of 30 s.
  EXPECT_LT(SecondsSince(start), 5.0);
  // The connection was taken but not answered, so Pay reports the start itself as unknown.
  EXPECT_EQ(answer.error, kResultUnknown);
  EXPECT_TRUE(answer.error_message.startsWith(
      u"Результат операции неизвестен, проверьте терминал. Номер операции терминала не получен.\r\n"
      u"Причина: (-298) "))
      << answer.error_message.toStdString();
  Steer(u"mode"_s, {{"silent", false}});

  // Takes the payment and answers "wait" for ever: the wait limit ends it.
  Steer(u"mode"_s, {{"waits", 1000000}});
  start = std::chrono::steady_clock::now();
  answer = Pay(150000);
  EXPECT_LT(SecondsSince(start), 6.0);
  EXPECT_EQ(answer.error, kResultUnknown);
  // The wait limit sets its reason with code 0, so no number stands before it. Here there is a
  // process id, since this time the start was answered.
  EXPECT_EQ(answer.error_message,
            u"Результат операции неизвестен, проверьте терминал. Номер операции терминала (processId): "
            u"700001.\r\nПричина: Терминал не сообщил результат за 2 с.");
  EXPECT_TRUE(Steer(u"state"_s)["transactions"].empty());
}

// The terminal took the payment and its status requests hang: each ends at the request time-out,
// and the cashier who gives up is told to check the terminal, not that it declined.
TEST_F(KazpayTest, AStalledStatusEndsAtTheRequestTimeoutAndGivingUpIsUnknown) {
  // The wait limit keeps its default of 180 s, so an end within 5 s can only come from the request
  // time-out and the cashier's answer.
  Start(Ini(terminal_.Url(), u"REQUESTTIMEOUT=1\r\n"_s));
  Steer(u"mode"_s, {{"stall", true}});
  ui::DialogDriver user;
  QString asked;
  // A timed-out request counts as a failed exchange, -298, and so leads to the retry question.
  user.Expect([&](ui::Window& dialog) {
    asked = dialog.Text(u"lblErrorMessage");
    dialog.Press(u"Отменить");
  });
  const auto start = std::chrono::steady_clock::now();
  const Answer answer = Pay(150000);
  EXPECT_LT(SecondsSince(start), 5.0);
  EXPECT_TRUE(asked.contains(u"Описание ошибки: (-298) ")) << asked.toStdString();
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.error, kResultUnknown);
  EXPECT_TRUE(answer.error_message.startsWith(
      u"Результат операции неизвестен, проверьте терминал. Номер операции терминала (processId): "
      u"700001.\r\nПричина: (-298) "))
      << answer.error_message.toStdString();
  // The terminal still holds it, and refuses a second payment while it does.
  EXPECT_EQ(Pay(150000).error_message, u"Ошибка POS: Терминал занят\r\nСообщение терминала: Терминал занят");
}

}  // namespace
}  // namespace tillon::kazpay

namespace tillon::kazpay {
namespace {

// Settings made before Init go beside the module, where its Init then reads them.
TEST(KazpayProperties, SettingsBeforeInitLieBesideTheModule) {
  PythonPeer terminal(u"stands/kaspi/kaspi_terminal.py"_s);
  const QString folder = TestPath("copy") + u"/"_s;
  MakeFolders(folder);
  // The module is copied so that "beside the module" means this test's folder; its dialogs library
  // has to lie there too, as ShowProperties opens a form from it.
  ReplaceFile(folder + u"Kazpay.so"_s, ReadFile(BuildPath("lib/Kazpay.so")));
  ReplaceFile(folder + u"KazpayDialogs.so"_s, ReadFile(BuildPath("lib/KazpayDialogs.so")));
  SharedLibrary library(folder + u"Kazpay.so"_s);
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    // The blanks around the URL must be gone in the saved file.
    form.Type(u"edtUrl", u"  "_s + terminal.Url() + u" "_s);
    form.Press(u"OK");
  });
  ASSERT_EQ(library.Require<TShowPropertiesFn>("ShowProperties")(), 1);
  EXPECT_TRUE(
      ReadFile(ModuleDataPath(folder, u"Kaspi.ini")).contains("URL=" + terminal.Url().toLatin1() + "\r\n"));
  user.Expect([](ui::Window& form) { form.Press(u"OK"); });
  EXPECT_EQ(library.Require<TShowPropertiesFn>("ShowProperties")(), 0);  // nothing changed

  // Ends the state that ShowProperties left, so that Init starts anew and takes the URL from the
  // file.
  library.Require<TDoneFn>("Done")();
  TErrorStruct error{};
  ASSERT_EQ(library.Require<TInitFn>("Init")(ToAnsi(folder + u"Kazpay.so"_s).constData(), &error), 1);
  TPayStructure10 record{};
  record.Amount = 1000;
  // The register number stays 0, which single mode ignores. The payment can succeed only if Init
  // found the saved URL.
  EXPECT_EQ(library.Require<int32_t(TPayStructure10*)>("Pay")(&record), 1);
  EXPECT_EQ(library.Require<TDoneFn>("Done")(), 1);
}

}  // namespace
}  // namespace tillon::kazpay
