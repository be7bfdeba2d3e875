#include "driver/model/trovin_client.h"

#include <QFile>
#include <nlohmann/json.hpp>

#include "driver/common/log_file.h"
#include "driver/model/tests/fast_pay_stand.h"
#include "platform/io/http.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

class TrovinClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalLogger().SetFileName(TestPath(u"driver.log"_s));
    GlobalLogger().SetEnabled(true);
    client_.SetBaseUrl(server_.Url().chopped(1));  // the slash is added
  }
  void TearDown() override { GlobalLogger().SetEnabled(false); }
  QString Log() const {
    QFile file(TestPath(u"driver.log"_s));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  FastPayServer server_;
  TTrovinClient client_;
};

TEST_F(TrovinClientTest, PaysPollsAndRefundsWithoutShowingSecrets) {
  client_.AuthorizeSbp(u"cashier"_s, u"secret"_s, u"7701234567"_s);
  const QString token = client_.GetToken();
  ASSERT_FALSE(token.isEmpty());
  const QString payment_id = TTrovinClient::CreateUniqueID();
  const TSbpCreatePayDataResp created =
      client_.CreatePayData(TTrovinClient::CreateGUID(), payment_id, 150, {});
  EXPECT_TRUE(created.payData.value_or(QString()).startsWith(u"https://qr.example/"));
  EXPECT_TRUE(created.serverPaymentId.has_value());

  TSbpGetPayStatusResp status = client_.GetPayStatus(TTrovinClient::CreateGUID(), payment_id);
  EXPECT_EQ(status.StatusDesc(), u"создан в процессинге");
  EXPECT_FALSE(status.isStatusFinal.value());
  status = client_.GetPayStatus(TTrovinClient::CreateGUID(), payment_id);
  EXPECT_EQ(status.StatusDesc(), u"успешно выполнен");
  EXPECT_TRUE(status.isStatusFinal.value());
  EXPECT_TRUE(status.rawData.contains(u"\"status\": 4"));

  const TSbpRefundResp refund =
      client_.Refund(TTrovinClient::CreateGUID(), *created.serverPaymentId, 100, TTrovinClient::CreateGUID());
  EXPECT_EQ(refund.status, 7);
  EXPECT_EQ(RaisedText([&] {
              client_.Refund(TTrovinClient::CreateGUID(), *created.serverPaymentId, 100,
                             TTrovinClient::CreateGUID());
            }),
            u"Refund error: 10, refund exceeds payment\r\n");

  const Json journal = server_.Journal();
  ASSERT_EQ(journal.size(), 6u);
  EXPECT_EQ(journal[0]["path"], "/api/v1/AuthorizeByLogin");
  EXPECT_EQ(journal[0]["agent"], "KORVEL-T CLIENT/1.0");
  EXPECT_EQ(journal[1]["body"].dump(), Json({{"processingName", "NSPK_SBP_Login"},
                                             {"requestId", journal[1]["body"]["requestId"]},
                                             {"token", token.toStdString()},
                                             {"clientPaymentId", payment_id.toStdString()},
                                             {"amount", 150}})
                                           .dump());

  const QString log = Log();
  EXPECT_THAT(log, HasText(u"POST: "_s + server_.Url() + u"api/v1/CreatePayData"_s));
  EXPECT_THAT(log, HasText(u"Resp status code: 200"));
  EXPECT_FALSE(log.contains(u"secret"));
  EXPECT_FALSE(log.contains(token));
  EXPECT_FALSE(log.contains(u"cashier"));
}

TEST_F(TrovinClientTest, ReportsEveryKindOfRefusal) {
  EXPECT_EQ(RaisedText([&] { client_.AuthorizeSbp(u"cashier"_s, u"wrong"_s, u"7701234567"_s); }),
            u"Authorize error: 3, Неверный логин или пароль");
  // A request with no token of an authorisation carries an empty one, which the server refuses.
  EXPECT_EQ(RaisedText([&] { client_.GetPayStatus(u"R"_s, u"P"_s); }), u"GetPayStatus error: 401, token");
  EXPECT_EQ(server_.Journal()[1]["body"]["token"], "");

  client_.AuthorizeSbp(u"cashier"_s, u"secret"_s, u"7701234567"_s);
  struct Case {
    const char* next;
    std::function<void()> call;
    QString text;
  };
  const Case cases[] = {
      {"http-500", [&] { client_.GetPayStatus(u"R"_s, u"P"_s); },
       u"GetPayStatus error:500, Internal Server Error; down"_s},
      {"no-json", [&] { client_.Cancel(u"R"_s, u"P"_s, u"C"_s); },
       u"Cancel error: the answer is no JSON object\r\n"_s},
      {"no-json", [&] { client_.Refund(u"R"_s, u"S"_s, 1, u"C"_s); },
       u"Refund error: the answer is no JSON object\r\n"_s},
      {"bare-error", [&] { client_.CreateCashRegisterCode(u"R"_s); }, u"CreateCashRegisterCode error: 7"_s},
  };
  for (const Case& c : cases) {
    server_.Next(c.next);
    EXPECT_EQ(RaisedText(c.call), c.text) << c.next;
  }
}

TEST_F(TrovinClientTest, AServerTheTillDoesNotTrustGetsNothing) {
  FastPayServer stranger(u"stranger"_s);
  server_.Trust();
  client_.SetBaseUrl(stranger.Url());
  EXPECT_NE(RaisedText([&] { client_.AuthorizeSbp(u"cashier"_s, u"secret"_s, u"7701234567"_s); }),
            u"(nothing raised)");
  stranger.Trust();
  EXPECT_EQ(stranger.Journal().size(), 0u) << "no request was made";
}

TEST_F(TrovinClientTest, PaysByCashRegisterCode) {
  client_.AuthorizeSbp(u"cashier"_s, u"secret"_s, u"7701234567"_s);
  const QString link = client_.CreateCashRegisterCode(TTrovinClient::CreateGUID()).payData.value();
  const TSbpCreatePayDataResp paid =
      client_.CreatePayData(u"R"_s, TTrovinClient::CreateUniqueID(), 12346, link + u"?type=01"_s);
  EXPECT_FALSE(paid.payData.has_value());
  const Json body = server_.Journal().back()["body"];
  EXPECT_EQ(body["qrcId"], link.section(u'/', -1).toStdString());
  EXPECT_EQ(body["useStaticCode"], true);
  EXPECT_EQ(RaisedText([&] { client_.CreatePayData(u"R"_s, u"P"_s, 1, u"AS1000ABCD"_s); }),
            u"Некорректный формат кассовой ссылки");
  EXPECT_EQ(server_.Journal().size(), 3u);  // nothing was sent for the malformed link
}

TEST(TrovinClient, Identifiers) {
  EXPECT_EQ(TTrovinClient::FormatUniqueID(42, 123), u"0420000000000123");
  const QString unique = TTrovinClient::CreateUniqueID();
  EXPECT_EQ(unique.size(), 16);
  const QString guid = TTrovinClient::CreateGUID();
  EXPECT_EQ(guid.size(), 32);
  EXPECT_EQ(guid, guid.toUpper());
  EXPECT_FALSE(guid.contains(u'-') || guid.contains(u'{'));
  EXPECT_EQ(TTrovinClient::ExtractCashLinkCode(u"https://qr.example/AS1000ABCD?type=01"_s), u"AS1000ABCD");
  TTrovinClient client;
  client.SetBaseUrl({});
  EXPECT_EQ(client.GetBaseUrl(), u"/");
  EXPECT_EQ(SbpStatusText(0), u"Неизвестный");
  EXPECT_EQ(SbpStatusText(10), u"Неизвестный");
  EXPECT_EQ(TTrovinClient::MaskForLog(R"({"Login":"a","Password":"b","token":"c","INN":"1"})"),
            uR"({"Login":"****","Password":"****","token":"****","INN":"1"})");
}

}  // namespace
}  // namespace tillon::driver
