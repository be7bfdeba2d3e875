// The client against the payment-server stand, whose every cryptographic step is the openssl tool's.
#include <nlohmann/json.hpp>

#include "payments/modules/ruvid/messages.h"
#include "payments/modules/ruvid/ruvid.h"
#include "platform/core/clock.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon::ruvid {
namespace {

using Json = nlohmann::ordered_json;

const char16_t* Wide(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

class RuvidTest : public testing::Test {
 protected:
  // A stand answering as `answer` says, and the client loaded with the settings it wrote.
  void Start(const QStringList& args = {}) {
    server_ = std::make_unique<PythonPeer>(
        u"stands/ruvid/payment_server.py"_s,
        QStringList{u"--settings"_s, Settings(), u"--foreign-settings"_s, TestPath("foreign.xml"),
                    u"--journal"_s, TestPath("journal.jsonl")} +
            args);
    ASSERT_EQ(Load(Settings()), 1);
  }
  static QString Settings() { return TestPath("ruvid.xml"); }
  int32_t Load(const QString& path) { return mobile_->members->LoadSettings(mobile_, Wide(path)); }

  int32_t Pay(int64_t a, int64_t b, const QString& text1, const QString& text2, const QString& text20,
              int32_t kind) {
    return mobile_->members->SendPayment(mobile_, &a, &b, Wide(text1), Wide(text2), Wide(text20), kind);
  }
  int32_t Query(const QString& text20) { return mobile_->members->QueryPayment(mobile_, Wide(text20)); }

  std::vector<Json> Journal() const {
    std::vector<Json> lines;
    for (const QByteArray& line : TryReadFile(TestPath("journal.jsonl")).value_or("").split('\n')) {
      if (!line.isEmpty()) lines.push_back(Json::parse(line.toStdString()));
    }
    return lines;
  }

  SharedLibrary library_{"ruvid"};
  CRuvidMobile* mobile_ = library_.Require<TGetMobileFn>("getMobile")();
  std::unique_ptr<PythonPeer> server_;

  ~RuvidTest() override { mobile_->members->Destroy(mobile_, 1); }
};

TEST_F(RuvidTest, PaymentsAndAQueryReachTheServerVerifiedAndDecrypted) {
  Start({u"--result"_s, u"7"_s});
  EXPECT_EQ(mobile_->members->GetVersion(mobile_), 9);
  EXPECT_EQ(QString::fromUtf16(mobile_->members->GetPaymentPortName(mobile_)), u"PaymentPort");
  // 12 345,6789 and 150,00 in ten-thousandths; the texts make a request of 384 bytes after its
  // length, which goes in base 255 as 1, 129.
  EXPECT_EQ(Pay(123456789, 1500000, u"Оплата парковки"_s, u"A-100500"_s, u"79161234567"_s, 1), 7);
  EXPECT_EQ(Pay(500, 0, u"Кофе"_s, u"Z"_s, u"a text longer than twenty"_s, 2), 7);
  EXPECT_EQ(Query(u"QUERY-1"_s), 7);

  const std::vector<Json> journal = Journal();
  ASSERT_EQ(journal.size(), 3);
  EXPECT_EQ(journal[0]["length"], 384);
  EXPECT_EQ(journal[0]["application"], "0d6b4e29-c37a-4f58-9e1d-72a5b3c8f046");
  EXPECT_EQ(journal[0]["amount_a"], 1234567);
  EXPECT_EQ(journal[0]["amount_b"], 15000);
  EXPECT_EQ(journal[0]["text1"], "Оплата парковки");
  EXPECT_EQ(journal[0]["text2"], "A-100500");
  EXPECT_EQ(journal[0]["text20"], "79161234567");
  EXPECT_EQ(journal[0]["answered"], 40);
  EXPECT_EQ(journal[1]["kind"], 2);
  EXPECT_EQ(journal[1]["amount_a"], 5);
  EXPECT_EQ(journal[1]["text1"], "Кофе");
  EXPECT_EQ(journal[1]["text20"], "a text longer than t");
  EXPECT_EQ(journal[2]["operation"], "query");
  EXPECT_EQ(journal[2]["text20"], "QUERY-1");
}

TEST_F(RuvidTest, AnswersThatMustBeRefused) {
  const struct {
    const char16_t* answer;
    int32_t kind;
    int32_t result;
  } cases[] = {
      {u"bad-signature", 1, -111},
      {u"short", 2, -102},
      {u"short", 1, -102},
      {u"long", 1, -112},
  };
  for (const auto& row : cases) {
    Start({u"--answer"_s, QString::fromUtf16(row.answer)});
    EXPECT_EQ(Pay(10000, 0, u"x"_s, u"y"_s, u"z"_s, row.kind), row.result)
        << QString::fromUtf16(row.answer).toStdString();
    server_.reset();
  }
}

TEST_F(RuvidTest, AKeyTheServerDoesNotKnowIsRefusedUnanswered) {
  Start();
  ASSERT_EQ(Load(TestPath("foreign.xml")), 1);
  EXPECT_EQ(Query(u"Q"_s), -101);  // the server closes: an early close is a receive error
  ASSERT_EQ(Journal().size(), 1);
  EXPECT_EQ(Journal()[0]["refused"], "signature");
}

TEST_F(RuvidTest, SilentServerTimesOutAfterTheSetting) {
  Start({u"--answer"_s, u"silent"_s, u"--timeout"_s, u"1500"_s});
  const Milliseconds start = Ticks();
  EXPECT_EQ(Query(u"Q"_s), -101);
  const Milliseconds waited = Ticks() - start;
  EXPECT_GE(waited, 1400ms);
  EXPECT_LT(waited, 5000ms);
}

TEST_F(RuvidTest, WithoutATimeOutSettingTheDefaultIsKept) {
  Start({u"--delay"_s, u"600"_s});
  QByteArray settings = ReadFile(Settings());
  const qsizetype start = settings.indexOf("<SendReceiveTimeout>");
  settings.remove(start, settings.indexOf("</SendReceiveTimeout>") + 21 - start);
  ReplaceFile(TestPath("no_timeout.xml"), settings);
  ASSERT_EQ(Load(TestPath("no_timeout.xml")), 1);
  EXPECT_EQ(Query(u"Q"_s), 0);
}

TEST_F(RuvidTest, MissingSettingsStopEveryExchange) {
  Start();
  EXPECT_EQ(Load(TestPath("missing.xml")), -178);
  EXPECT_EQ(Pay(100, 0, u"a"_s, u"b"_s, u"c"_s, 1), -199);
  EXPECT_TRUE(Journal().empty());

  // Settings without the server's key: nothing to seal the session key with.
  QByteArray settings = ReadFile(Settings());
  settings.replace(settings.indexOf("<PublicKey>"),
                   settings.indexOf("</PublicKey>") - settings.indexOf("<PublicKey>"), "<PublicKey>");
  ReplaceFile(TestPath("no_key.xml"), settings);
  ASSERT_EQ(Load(TestPath("no_key.xml")), 1);
  EXPECT_EQ(Query(u"Q"_s), -111);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(RuvidTest, GenerateCodeGivesItsLengthAndTerminatesWhenThereIsRoom) {
  char16_t small[10];
  std::fill(std::begin(small), std::end(small), u'#');
  EXPECT_EQ(mobile_->members->GenerateCode(mobile_, small, 10), 14);
  EXPECT_TRUE(std::all_of(std::begin(small), std::end(small), [](char16_t c) { return c == u'#'; }));

  char16_t exact[15];
  std::fill(std::begin(exact), std::end(exact), u'#');
  EXPECT_EQ(mobile_->members->GenerateCode(mobile_, exact, 14), 14);
  EXPECT_EQ(exact[14], u'#');
  EXPECT_TRUE(std::all_of(exact, exact + 14, [](char16_t c) { return c >= u'0' && c <= u'9'; }));

  char16_t roomy[20];
  EXPECT_EQ(mobile_->members->GenerateCode(mobile_, roomy, 20), 14);
  EXPECT_EQ(roomy[14], u'\0');
}

TEST(RuvidMessages, FieldsInTheirBinaryLayout) {
  Guid guid;
  ReadGuid("0d6b4e29-c37a-4f58-9e1d-72a5b3c8f046", guid);
  EXPECT_EQ(guid.Bytes().toHex(), "294e6b0d7ac3584f9e1d72a5b3c8f046");
  ReadGuid("12-34-zz", guid);  // Data1 and Data2 taken, Data3 kept, Data4 cleared
  EXPECT_EQ(guid.Bytes().toHex(), "120000003400584f0000000000000000");

  EXPECT_EQ(AmountBytes(123456789).toHex(), "87d61200");
  EXPECT_EQ(AmountBytes(99).toHex(), "00000000");
  EXPECT_EQ(QueryBody(u"Q"_s).toHex(), "01040014" + QByteArray("51").leftJustified(40, '0'));
  EXPECT_EQ(PaymentBody(10000, 20000, u"ab"_s, u"c"_s, u""_s, 3).left(16).toHex(),
            "0300c800000064000000016302006162");
}

}  // namespace
}  // namespace tillon::ruvid
