// The payment-module frame and the Kaspi interpreter on their own, against the terminal stand.
#include <limits>
#include <nlohmann/json.hpp>

#include "payments/kit/http_frame.h"
#include "payments/modules/kazpay/kaspi_data.h"
#include "platform/io/http.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon::kazpay {
namespace {

using Json = nlohmann::ordered_json;
using payments::FormatPrintLine;
using payments::HttpComm;

// The base and the request text are joined with a slash. A base that already ends in "/" ends up
// with two, while one ending in a backslash gets a single slash. Backslashes turn into slashes up
// to the "?", and the one in the query stays as it is.
TEST(HttpFrame, RequestUriJoinsTheBaseAndTheRequestText) {
  const struct {
    QString url, params, uri;
  } cases[] = {
      {u"http://10.0.0.5:8080"_s, u"status/?processId=1"_s, u"http://10.0.0.5:8080/status/?processId=1"_s},
      {u"http://10.0.0.5:8080/"_s, u"payment/?amount=1"_s, u"http://10.0.0.5:8080//payment/?amount=1"_s},
      {u"http://10.0.0.5\\api\\"_s, u"a\\b?c=\\"_s, u"http://10.0.0.5/api/a/b?c=\\"_s},
  };
  for (const auto& row : cases)
    EXPECT_EQ(HttpComm::RequestUri(row.url, row.params), row.uri) << row.url.toStdString();
}

TEST(HttpFrame, FormatPrintLinePadsCutsAndNeverGoesNegative) {
  // The label and one space take 7 characters, which leaves 33 of 40 for the right-aligned value.
  EXPECT_EQ(FormatPrintLine(u"Сумма:", u"1 500 T", 40), u"Сумма: " + u"1 500 T"_s.rightJustified(33));
  // The label and space take 5 of 10, so the value is cut to its first 5 characters.
  EXPECT_EQ(FormatPrintLine(u"RRN:", u"123456789", 10), u"RRN: 12345");
  // The label with its space is already 17 long: it stays whole and the value is dropped.
  EXPECT_EQ(FormatPrintLine(u"Код Авторизации:", u"A1B2C3", 10), u"Код Авторизации: ");
  // A width that no tape has is held at the widest one, never gigabytes of padding.
  EXPECT_EQ(FormatPrintLine(u"Сумма:", u"1 500 T", std::numeric_limits<int>::max()),
            u"Сумма: " + u"1 500 T"_s.rightJustified(993));
}

// Each test gets its own stand and so starts from a fresh terminal. The declaration order matters:
// comm_ is built from info_ and from the URL of a stand that is already running.
class HttpFrameExchange : public testing::Test {
 protected:
  PythonPeer terminal_{u"stands/kaspi/kaspi_terminal.py"_s};
  payments::InfoCommunicator info_;
  HttpComm comm_{info_, terminal_.Url()};

  // Posts switches that change how the stand answers the requests after this one.
  void Mode(const Json& mode) {
    SendHttp({.method = "POST",
              .url = terminal_.Url(u"/stand/mode"),
              .body = QByteArray::fromStdString(mode.dump())});
  }
};

TEST_F(HttpFrameExchange, StatusesOtherThanSuccess) {
  // 400 and 500 keep the body for the interpreter.
  EXPECT_FALSE(comm_.SendData({}, u"status/?processId=1"_s, false));
  EXPECT_EQ(info_.last_error_code, 400);
  EXPECT_EQ(info_.last_error_message, u"Ошибка терминала.");
  EXPECT_EQ(Json::parse(comm_.RetData().toStdString())["message"], "Операция не найдена");

  // A status such as 404 is reported as a protocol error with its number in the text, and the body
  // is not kept.
  EXPECT_FALSE(comm_.SendData({}, u"cancel/"_s, false));
  EXPECT_EQ(info_.last_error_code, payments::kHttpProtocolError);
  EXPECT_TRUE(info_.last_error_message.contains(u"404")) << info_.last_error_message.toStdString();
  EXPECT_TRUE(comm_.RetData().isEmpty());

  // Nothing listens on this port, so the exchange itself fails.
  comm_.SetUrl(u"http://127.0.0.1:1"_s);
  EXPECT_FALSE(comm_.SendData({}, u"status/?processId=1"_s, false));
  EXPECT_EQ(info_.last_error_code, payments::kExchangeFailed);
  EXPECT_TRUE(info_.last_error_message.startsWith(u"Нет связи с терминалом.\r\nОписание: "));

  // A URL that cannot be made into a request fails earlier, with a code of its own.
  comm_.SetUrl(u"nonsense://"_s);
  EXPECT_FALSE(comm_.SendData({}, u"x"_s, false));
  EXPECT_EQ(info_.last_error_code, payments::kRequestNotPrepared);
}

// The worker and the calling thread meet here: a cancel from the caller aborts the worker's request.
using HttpFrameThreads = HttpFrameExchange;

TEST_F(HttpFrameThreads, CancelAbortsARequestThatHangsAndJoinsItsWorker) {
  // Starts an operation first, so that the status request below asks about one the stand knows.
  ASSERT_TRUE(comm_.SendData({}, u"payment/?amount=5"_s, false));
  Mode({{"hang", 1}});
  int asked = 0;
  // Says no at the first question and yes at the second. The final count of 2 shows that the comm
  // went on waiting after the no and stopped asking after the yes.
  info_.check_cancel = [&] { return ++asked == 2; };
  EXPECT_FALSE(comm_.SendData({}, u"status/?processId=700001"_s, false));
  EXPECT_EQ(info_.last_error_code, payments::kRequestCancelled);
  EXPECT_EQ(info_.last_error_message, u"Операция отменена пользователем");
  EXPECT_EQ(asked, 2);
}

TEST(KaspiInterpreter, RequestTexts) {
  const KaspiInterpreter own(true), plain(false);
  KaspiOperationData data;
  TPayStructure7 record{};
  // Amounts come in hundredths and the terminal takes whole tenge: 150050 is sent as 1500, the
  // remainder dropped.
  record.Amount = 150050;
  data.LoadFromPayInfo(record);
  EXPECT_EQ(own.RequestText(data), u"payment/?amount=1500&owncheque=true");
  EXPECT_EQ(plain.RequestText(data), u"payment/?amount=1500");

  // A negative amount makes it a refund, and 150099 still gives 1500, so the amount is cut and not
  // rounded. The blank authorisation code selects method=qr.
  record.Amount = -150099;
  // Blanks, "&" and "=" must be percent-encoded, or "x=1" would reach the terminal as a parameter
  // of its own.
  record.RRN = "88 01&x=1";
  record.AuthCode = "  ";
  data.LoadFromPayInfo(record);
  EXPECT_EQ(plain.RequestText(data), u"refund/?amount=1500&method=qr&transactionId=88%2001%26x%3D1");
  record.AuthCode = "A1";
  data.LoadFromPayInfo(record);
  EXPECT_EQ(own.RequestText(data),
            u"refund/?amount=1500&method=card&transactionId=88%2001%26x%3D1&owncheque=true");

  // A status request carries just the process id, without owncheque even when the own cheque is
  // on. An unknown type gives an empty text.
  data.oper.oper_type = OperType::kStatus;
  data.doc.processId = u"7/1?"_s;
  EXPECT_EQ(own.RequestText(data), u"status/?processId=7%2F1%3F");
  data.oper.oper_type = OperType::kUnknown;
  EXPECT_EQ(own.RequestText(data), u"");
}

// The last argument of ReadAnswer is the edit flag: true merges the answer into the record, false
// clears the record first.
TEST(KaspiInterpreter, AnswersFillTheRecordBlindToCase) {
  const KaspiInterpreter interpreter(true);
  KaspiOperationData data;
  ASSERT_TRUE(interpreter.ReadAnswer(
      data,
      R"({"PROCESSID":"12","MeSsAgE":"Ошибка","CHEQUEINFO":{"RRN":"55","pinEntered":true},"addInfo":{"loanTerm":6}})",
      true));
  EXPECT_EQ(data.doc.processId, u"12");
  EXPECT_EQ(data.doc._Message, u"Ошибка");
  EXPECT_EQ(data.doc.chequeInfo.rrn, u"55");
  // A JSON boolean is stored as text in this field.
  EXPECT_EQ(data.doc.chequeInfo.pinEntered, u"true");
  EXPECT_EQ(data.doc.AddInfo.LoanTerm, 6);

  // A null leaves its field; without edit everything is cleared first.
  ASSERT_TRUE(interpreter.ReadAnswer(data, R"({"processId":null,"status":"wait","chequeInfo":null})", true));
  EXPECT_EQ(data.doc.processId, u"12");
  EXPECT_EQ(data.doc.chequeInfo.rrn, u"55");
  ASSERT_TRUE(interpreter.ReadAnswer(data, R"({"status":"wait"})", false));
  EXPECT_EQ(data.doc.processId, u"");
  // -1 is the cleared value of the loan term, which tells "not given" from a number the terminal
  // sent.
  EXPECT_EQ(data.doc.AddInfo.LoanTerm, -1);

  // Text that is no JSON, JSON that is no object and a nested field of the wrong type are each
  // refused by the return value, without an exception.
  EXPECT_FALSE(interpreter.ReadAnswer(data, "<html>busy</html>", true));
  EXPECT_FALSE(interpreter.ReadAnswer(data, "[1]", true));
  EXPECT_FALSE(interpreter.ReadAnswer(data, R"({"chequeInfo":"none"})", true));
}

TEST(KaspiReceipt, QrLayoutAndTheTengeSign) {
  KaspiOperationData data;
  data.oper.state = OperationState::kComplete;
  data.oper.oper_method = OperMethod::kQr;
  // Two tenge signs, to show that just the first is replaced by "T".
  data.doc.chequeInfo.amount = u"1 000 ₸ ₸"_s;
  data.doc.chequeInfo.orderNumber = u"5001"_s;
  const QStringList lines = ReceiptText(data, true, 30).split(u"\r\n"_s);
  // Nine lines, each ended by CR LF, leave an empty tenth piece after the split.
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[4], u"Сумма: " + u"1 000 T ₸"_s.rightJustified(23));
  EXPECT_EQ(lines[8], u"№ заказа: " + u"5001"_s.rightJustified(20));
  // ReceiptText changes the amount in the record it is given, not just in the slip.
  EXPECT_EQ(data.doc.chequeInfo.amount, u"1 000 T ₸");
  // No slip without the own cheque, and none for an operation that ended in error.
  EXPECT_EQ(ReceiptText(data, false, 30), u"");
  data.oper.state = OperationState::kError;
  EXPECT_EQ(ReceiptText(data, true, 30), u"");
}

}  // namespace
}  // namespace tillon::kazpay
