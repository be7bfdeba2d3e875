// The token parameters of the maker's services, against the 1C stand.
#include <gtest/gtest.h>

#include <QMessageAuthenticationCode>

#include "cashier/frame/token_parameters.h"
#include "cashier/runtime/library.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::tallix {
namespace {

using cashier::NewObject;

// The %1 stands outside quotes, so Open puts a bare true or false there and the stand reads a JSON
// boolean, not a string.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"КаталогВнешнихКомпонент": "/addins/"},
  "session": {"режимотладки": %1}
})";

// Sixteen bytes as 32 hex digits. The settings carry this text as it stands, while Hash decodes it
// to bytes before signing.
constexpr char kKey[] = "00112233445566778899aabbccddeeff";

class TokenParameters : public testing::Test {
 protected:
  // Each test calls this first: it builds a stand with the wanted debug mode and makes its
  // connection the current one for the whole process. The function under test gets no connection
  // as an argument.
  void Open(bool debug) {
    stand_ = onec::Stand::FromJson(QString::fromUtf8(kShop).arg(debug ? u"true"_s : u"false"_s).toUtf8());
    cashier::SetConnection(cashier::Value(stand_->Connection()));
  }
  // The body of a destructor runs before the members are destroyed, so the shared connection is
  // cleared while stand_ still holds its stand. The next test then starts without a leftover
  // connection.
  ~TokenParameters() override { cashier::SetConnection({}); }

  // Parameters as the configuration passes them: structures with a "value".
  static Variant Values(const QStringList& values) {
    // Values({"Ab", "Cd"}) gives an array of two structures, each with its text under "value". An
    // empty list gives an empty array.
    Variant array = NewObject(u"Массив");
    for (const QString& value : values) array.Call(u"Добавить", NewObject(u"Структура", u"value"_s, value));
    return array;
  }
  // Computes the expected signature independently of the code under test: HMAC-SHA256 over the
  // UTF-8 text, keyed with the decoded bytes, as Base64. A test that switches keys passes its own
  // hex text.
  static QString Hash(const QString& text, const char* key = kKey) {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), QByteArray::fromHex(key), QCryptographicHash::Sha256)
            .toBase64());
  }

  std::shared_ptr<onec::Stand> stand_;
  CloudSettings settings_{.workplace_id = u"12345"_s, .workplace_key = QString::fromLatin1(kKey)};
};

// The signed text is the identifier, the nonce, the values joined in lower case and the word
// "authorize", so "Ab" and "Cd" enter it as "abcd". The nonce differs on each call, which is why
// the expected hash is built from the returned one.
TEST_F(TokenParameters, SignTheIdentifierNonceAndValuesWithTheWorkplaceKey) {
  Open(false);
  const Variant result = получитьспециальныепараметрыдляполучениятокена_вар(
      u"Nemix.PayService"_s, true, Values({u"Ab"_s, u"Cd"_s}), settings_);
  const QString nonce = result.Get(u"Nonce").ToText();
  // 32 hex digits and four hyphens make 36; the form with braces would be 38.
  EXPECT_EQ(nonce.size(), 36) << "a new unique identifier's text";
  EXPECT_EQ(result.Get(u"UIN"), Variant(u"12345"_s));
  EXPECT_EQ(result.Get(u"KDeviceHash").ToText(), Hash(u"12345" + nonce + u"abcdauthorize"));
  EXPECT_TRUE(result.Get(u"ОписаниеОшибки").IsEmpty());

  // With an empty array the values drop out of the signed text and nothing takes their place. The
  // second call also shows that a nonce is not reused.
  const Variant again = получитьспециальныепараметрыдляполучениятокена_вар(u"Кассовый сервер"_s, false,
                                                                           NewObject(u"Массив"), settings_);
  EXPECT_NE(again.Get(u"Nonce").ToText(), nonce);
  EXPECT_EQ(again.Get(u"KDeviceHash").ToText(), Hash(u"12345" + again.Get(u"Nonce").ToText() + u"authorize"));
}

TEST_F(TokenParameters, TheCloudSignsItsTimestampAndNeedsOne) {
  Open(false);
  // The first element itself is the timestamp.
  Variant plain = NewObject(u"Массив");
  // Added as plain text, not wrapped in a structure as Values would do.
  plain.Call(u"Добавить", u"1700000000"_s);
  const Variant signed_ =
      получитьспециальныепараметрыдляполучениятокена_вар(u"Nemix.cloud"_s, true, plain, settings_);
  EXPECT_EQ(signed_.Get(u"KDeviceHash").ToText(),
            Hash(u"uin=12345&nonce=" + signed_.Get(u"Nonce").ToText() + u"&timestamp=1700000000"));

  // The settings hold a key here, so a signature is due and the absent timestamp is an error.
  // Without a key the same empty array is accepted, as the next test shows.
  const Variant missing = получитьспециальныепараметрыдляполучениятокена_вар(u"Nemix.cloud"_s, true,
                                                                             NewObject(u"Массив"), settings_);
  EXPECT_EQ(missing.Get(u"ОписаниеОшибки"), Variant(u"Не передан параметр timestamp"_s));
  EXPECT_EQ(missing.Get(u"ПолноеОписаниеОшибки"), Variant(u"Не передан параметр timestamp"_s));
  EXPECT_TRUE(missing.Get(u"UIN").IsEmpty()) << "only the error texts are set";
  EXPECT_TRUE(missing.Get(u"KDeviceHash").IsEmpty());
}

TEST_F(TokenParameters, NoIdentifierSetsOnlyTheErrorTextsAndNoKeyNoHash) {
  Open(false);
  const Variant none = получитьспециальныепараметрыдляполучениятокена_вар(u"Nemix.PayService"_s, true,
                                                                          Values({}), CloudSettings{});
  // Checked for presence alone, so the wording may change; the next line ties the full text to the
  // short one.
  EXPECT_FALSE(none.Get(u"ОписаниеОшибки").ToText().isEmpty());
  EXPECT_EQ(none.Get(u"ПолноеОписаниеОшибки"), none.Get(u"ОписаниеОшибки"));
  EXPECT_TRUE(none.Get(u"UIN").IsEmpty());
  EXPECT_TRUE(none.Get(u"Nonce").IsEmpty());

  const Variant unsigned_ = получитьспециальныепараметрыдляполучениятокена_вар(
      u"Nemix.cloud"_s, true, NewObject(u"Массив"), CloudSettings{.workplace_id = u"12345"_s});
  EXPECT_EQ(unsigned_.Get(u"UIN"), Variant(u"12345"_s));
  EXPECT_EQ(unsigned_.Get(u"KDeviceHash"), Variant(QString())) << "no key: no hash and no timestamp needed";
  EXPECT_TRUE(unsigned_.Get(u"ОписаниеОшибки").IsEmpty());
}

// In debug mode the identifier depends on the answers given to the stand, which are queued before
// the call and used in order. Each block therefore queues exactly the answers its path needs.
TEST_F(TokenParameters, DebugModeTakesTheTestIdentifierOrNone) {
  Open(true);
  CloudSettings settings = settings_;
  settings.test_pay_service_id = u"654321"_s;
  settings.test_pay_service_key = u"ffeeddccbbaa99887766554433221100"_s;
  settings.test_service_id = u"1234567890123456"_s;
  settings.test_service_key = u"0f0e0d0c0b0a09080706050403020100"_s;

  // No answer is queued for this call, and it yields the fixed identifier 999 with an empty hash
  // although the settings hold keys.
  const Variant quiet = получитьспециальныепараметрыдляполучениятокена_вар(u"Кассовый сервер"_s, false,
                                                                           NewObject(u"Массив"), settings);
  EXPECT_EQ(quiet.Get(u"UIN"), Variant(u"999"_s));
  EXPECT_EQ(quiet.Get(u"KDeviceHash"), Variant(QString()));

  // Declining the first question and accepting the second selects the test pair of the pay
  // service. The hash is checked with that pair's key, so identifier and key must switch together.
  stand_->AnswerNext(u"Нет"_s);
  stand_->AnswerNext(u"Да"_s);
  const Variant test = получитьспециальныепараметрыдляполучениятокена_вар(u"Nemix.PayService"_s, true,
                                                                          Values({u"x"_s}), settings);
  EXPECT_EQ(test.Get(u"UIN"), Variant(u"654321"_s));
  EXPECT_EQ(test.Get(u"KDeviceHash").ToText(), Hash(u"654321" + test.Get(u"Nonce").ToText() + u"xauthorize",
                                                    "ffeeddccbbaa99887766554433221100"));

  stand_->AnswerNext(u"Нет"_s);
  stand_->AnswerNext(u"Нет"_s);
  const Variant workplace =
      получитьспециальныепараметрыдляполучениятокена_вар(u"Nemix.PayService"_s, true, Values({}), settings);
  EXPECT_EQ(workplace.Get(u"UIN"), Variant(u"12345"_s)) << "both declined: the workplace's own";

  // One acceptance is enough for 999. The array is empty, yet the identifier is set, so the
  // missing timestamp was not treated as an error; that error would have left UIN empty.
  stand_->AnswerNext(u"Да"_s);
  EXPECT_EQ(получитьспециальныепараметрыдляполучениятокена_вар(u"Nemix.cloud"_s, true, Values({}), settings)
                .Get(u"UIN"),
            Variant(u"999"_s));
}

}  // namespace
}  // namespace tillon::tallix
