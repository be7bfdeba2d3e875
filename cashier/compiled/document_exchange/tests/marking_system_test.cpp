// The marking system's checks before a sale against the true-api stand.
#include "cashier/compiled/document_exchange/marking_system.h"

#include "cashier/compiled/document_exchange/tests/edo_stand.h"
#include "platform/storage/registry.h"
#include "stands/onec/overrides.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

// Exercises the code checks, the activity places and the custom HTTP request against the true-api
// stand. The fixture starts the stand with these two keys and an API key, writes the production
// and sandbox addresses to the registry, and attaches a shop with a shared object that collects
// log lines in log_. Tests then compare the returned structure with the log and with the requests
// that reached the stand. In debug mode the answers come from the cashier's dialogs, which a test
// queues before the call.
const char kKey[] = "5f0b2e61-a93c-4e7d-b15a-6c80f2d4e93b";
const char kSandboxKey[] = "9a7e13c2-58bd-4f06-a2c9-0e4b7d61f5a3";

class MarkingSystem : public EdoStandTest {
 protected:
  MarkingSystem()
      : EdoStandTest({u"--registration-key"_s, QString::fromLatin1(kKey), u"--sandbox-registration-key"_s,
                      QString::fromLatin1(kSandboxKey), u"--api-key"_s, u"api-1"_s}) {
    // Written for each test, because the address contains the peer's port and one test below
    // deletes the key.
    UpdateRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5\\Gismt", [&](RegistryKey& key) {
      key.SetText(u"Address", Server());
      key.SetText(u"SandboxAddress", Server() + u"/sandbox"_s);
    });
    AttachWith();
    // This is the one code registered up front, so a check of 010461 shows how a code unknown to
    // the stand comes back.
    Steer(u"code"_s, {{"cis", "010460"},
                      {"valid", true},
                      {"realizable", true},
                      {"productionDate", "2023-05-12T10:20:30.123Z"}});
  }
  void AttachWith(const Json& settings = Json::object(), const Json& session = Json::object()) {
    // Attach creates a new 1C stand, so the log object has to be shared again each time. The token
    // belongs to the shop named "магазин" alone.
    Attach(settings, {{"gismt_tokens", {{"магазин", "api-1"}}}}, session);
    const auto log = std::make_shared<onec::Overrides>(NewObject(u"Структура"));
    // log_ is not cleared on a new attachment, so a test that attaches twice sees the lines of
    // both.
    log->Add(u"логфайл"_s, [this](Args args) {
      log_ << args[0].ToText();
      return Variant();
    });
    // Each reading is 7 more than the last, so two readings in a row differ by exactly 7. This is
    // what makes "latency: 7 ms" predictable below.
    log->Add(u"gettiming"_s, [this](Args) { return Variant(timing_ += 7); });
    stand_->ShareObject(u"МЛ.КонтрольМарок"_s, Variant(ObjectPtr(log)));
  }
  static Value Codes(std::initializer_list<QString> codes) {
    const Value array = NewObject(u"Массив");
    for (const QString& code : codes) array.Call(u"Добавить", code);
    return array;
  }

  QStringList log_;
  int timing_ = 0;
};

TEST_F(MarkingSystem, TheOlderCheckConvertsTheAnswer) {
  const Value result =
      удалить_получитьстатусыкодовмаркировки(Codes({u"010460"_s, u"010461"_s}), false, 0, QString());
  EXPECT_EQ(result.Get(u"code"), 0);
  EXPECT_EQ(result.Get(u"description"), u"ok"_s);
  const Value first = GenGetItem(result.Get(u"codes"), 0);
  // The stand sent 2023-05-12T10:20:30.123Z: the text becomes a date, the fraction is dropped and
  // the hour is not shifted.
  EXPECT_EQ(first.Get(u"productionDate"), DateTime::Make(2023, 5, 12, 10, 20, 30));
  EXPECT_EQ(first.Get(u"realizable"), true);
  // Codes come back in the order they were asked. A code that is not valid is marked in its own
  // record, while the call as a whole still gives code 0.
  EXPECT_EQ(GenGetItem(result.Get(u"codes"), 1).Get(u"valid"), false);
  const QString all = log_.join(u'\n');
  // The log shows the first four characters of the key and an asterisk; the check after it makes
  // sure that no other line has the key in full.
  EXPECT_THAT(
      all,
      HasText(u"headers = X-RegistrationKey: 5f0b*, ТекстЗапроса = {\"codes\":[\"010460\",\"010461\"]}"_s));
  EXPECT_THAT(all, testing::Not(HasText(QString::fromLatin1(kKey))));
  // Has to be read before the sandbox call, which would become the last request.
  EXPECT_EQ(stand_->GetShop().exchange_requests.back().url, Server() + u"/api/v4/true-api/codes/check"_s);

  EXPECT_EQ(удалить_получитьстатусыкодовмаркировки(Codes({u"010460"_s}), true, 10, u"7701"_s).Get(u"code"), 0)
      << "the sandbox with its own key";
}

// The service's records may carry keys that are no 1C names: the answer is read whole, and the copy
// of each record leaves such a key out and keeps the others.
TEST_F(MarkingSystem, KeysThatAreNoNamesAreLeftOutOfTheRecords) {
  // A 1C structure key must be an identifier: "gtin-14" has a hyphen and "1st" starts with a
  // digit, so both are dropped while cis and valid stay.
  Steer(u"code"_s, {{"cis", "010462"}, {"valid", true}, {"gtin-14", "04600000000017"}, {"1st", 1}});
  const Value result = удалить_получитьстатусыкодовмаркировки(Codes({u"010462"_s}), false, 0, QString());
  ASSERT_EQ(result.Get(u"code"), 0) << result.Get(u"description").ToText();
  const Value record = GenGetItem(result.Get(u"codes"), 0);
  QStringList keys;
  for (const Value item : record) keys << GenString(item.Get(u"Ключ"));
  EXPECT_THAT(keys, ElementsAre(u"cis", u"valid")) << "the copy goes on past the keys it refuses";
  EXPECT_EQ(record.Get(u"valid"), true);
}

TEST_F(MarkingSystem, TokensAndMissingSettings) {
  // A token of blanks counts as none, and the answer is code -1 with the reason.
  AttachWith({{"контролькмгисмт_использоватьтокен", true}, {"контролькмгисмт_токен", " "}});
  Value result = удалить_получитьстатусыкодовмаркировки(Codes({u"010460"_s}), false, 0, QString());
  EXPECT_EQ(result.Get(u"code"), -1);
  EXPECT_EQ(result.Get(u"description"), u"Не задан токен для запросов в ГИС МТ"_s);
  // Blanks around a token are removed: the log shows "api-*", the first four characters of
  // "api-1", where an untrimmed value would begin with a space.
  AttachWith({{"контролькмгисмт_использоватьтокен", true}, {"контролькмгисмт_токен", " api-1 "}});
  EXPECT_EQ(удалить_получитьстатусыкодовмаркировки(Codes({u"010460"_s}), false, 0, QString()).Get(u"code"),
            0);
  EXPECT_THAT(log_.join(u'\n'), HasText(u"X-API-KEY: api-*"_s));

  // With the address gone, the call for the places reports the missing setting in error_message.
  DeleteRegistryKey(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5\\Gismt");
  const Value place =
      получитьстатусыместосуществлениядеятельности(false, 0, u"milk"_s, u"7701"_s, u"7701001"_s, {});
  EXPECT_EQ(GenGetItem(place, u"error_message"_s), u"Не задан адрес ГИС МТ (настройка Address)"_s);
}

TEST_F(MarkingSystem, TheCurrentCheckPostsTheConfigurationsText) {
  // The address ends in a slash, yet the logged URL has a single one before "api".
  const Value answer = получитьстатусыкодовмаркировки(Value(), u"магазин"_s, Server() + u"/"_s,
                                                      u"{\"codes\":[\"010460\"]}"_s, 10);
  EXPECT_EQ(GenGetItem(answer, u"КодОтвета"_s), 200);
  EXPECT_THAT(GenString(GenGetItem(answer, u"ТекстОтвета"_s)), HasText(u"\"cis\": \"010460\""_s));
  EXPECT_THAT(log_, testing::Contains(u"POST >>"_s + Server() +
                                      u"/api/v4/true-api/codes/check\n{\"codes\":[\"010460\"]}"_s));
  EXPECT_TRUE(log_.last().startsWith(u"<<\nlatency: 7 ms\nstatus: 200\nbody: "_s)) << log_.last();

  // There is no token for "чужой" in gismt_tokens, and the request is still sent and answered.
  const Value refused =
      получитьстатусыкодовмаркировки(Value(), u"чужой"_s, Server(), u"{\"codes\":[\"010460\"]}"_s, 10);
  EXPECT_EQ(GenGetItem(refused, u"КодОтвета"_s), 200) << "with no token the production key goes";
}

TEST_F(MarkingSystem, ActivityPlaces) {
  Steer(u"blocked"_s, {{"groups", {"milk"}}});
  // The KPP is an empty string here and {} in the call for "water". The two are not the same: the
  // first returns a place of "", the second uses the place f1.
  const Value blocked =
      получитьстатусыместосуществлениядеятельности(false, 0, u"milk"_s, u"7701"_s, u""_s, {});
  EXPECT_TRUE(GenGetItem(blocked, u"error_message"_s).IsEmpty());
  const Value mod = GenGetItem(GenGetItem(blocked, u"mods"_s), 0);
  EXPECT_EQ(GenGetItem(mod, u"isBlocked"_s), true);
  EXPECT_EQ(GenGetItem(GenGetItem(mod, u"place"_s), 0), u""_s) << "an empty KPP is still a KPP";
  const Value by_place =
      получитьстатусыместосуществлениядеятельности(false, 0, u"water"_s, u"7701"_s, {}, u"f1"_s);
  EXPECT_EQ(GenGetItem(GenGetItem(GenGetItem(GenGetItem(by_place, u"mods"_s), 0), u"place"_s), 0), u"f1"_s);
  // Only milk was blocked, so water keeps the status active.
  EXPECT_EQ(GenGetItem(GenGetItem(GenGetItem(by_place, u"productGroupInfo"_s), 0), u"status"_s), u"active"_s);

  // A body that is not JSON is put into the message after a line break, so the cashier sees what
  // the server sent.
  Steer(u"next"_s, {{"path", "/api/v3/true-api/mods/info"}, {"status", 500}, {"body", "<html>"}});
  EXPECT_EQ(
      GenGetItem(получитьстатусыместосуществлениядеятельности(false, 0, u"milk"_s, u"7701"_s, u""_s, {}),
                 u"error_message"_s),
      u"Не удалось разобрать текст ответа сервера: \n<html>"_s);

  // A refusal with a JSON body says why, and says nothing of the places.
  for (const auto& [body, text] : {std::pair{R"({"error_message": "Доступ запрещён"})", u"Доступ запрещён"_s},
                                   std::pair{R"({"code": 7})", uR"({"code": 7})"_s}}) {
    // Prepared anew in each pass. The first body gives the text of its error_message; the second
    // has no such field, so its whole JSON becomes the message.
    Steer(u"next"_s, {{"path", "/api/v3/true-api/mods/info"}, {"status", 403}, {"body", body}});
    const Value refused =
        получитьстатусыместосуществлениядеятельности(false, 0, u"milk"_s, u"7701"_s, u""_s, {});
    EXPECT_EQ(GenGetItem(refused, u"error_message"_s), text);
    // Both arrays exist even after a refusal, so a caller can count or walk them without first
    // checking that they are there.
    EXPECT_EQ(GenGetItem(refused, u"mods"_s).Call(u"количество"), 0);
    EXPECT_EQ(GenGetItem(refused, u"productGroupInfo"_s).Call(u"количество"), 0);
  }
}

TEST_F(MarkingSystem, DebugModesAskTheCashier) {
  AttachWith({}, {{"режимотладки", true}});
  // The answer must be queued before the call, since the dialog opens inside it. Here "Да" yields
  // the status blocked.
  stand_->AnswerNext(u"Да"_s);
  const Value place = получитьстатусыместосуществлениядеятельности(false, 0, u"milk"_s, u"7701"_s, {}, {});
  EXPECT_EQ(GenGetItem(GenGetItem(place, u"productGroupInfo"_s), 0).Get(u"status"), u"blocked"_s);
  stand_->ShareObject(u"Регистрация.Форма"_s, NewObject(u"Структура", u"типчека_продажа"_s, true));
  // A number given in the dialog becomes the response code, and the text returned still names the
  // code from the request, 0104.
  stand_->AnswerNext(451);
  const Value codes =
      получитьстатусыкодовмаркировки(Value(), u"магазин"_s, Server(), u"{\"codes\":[\"0104\"]}"_s, 10);
  EXPECT_EQ(GenGetItem(codes, u"КодОтвета"_s), 451);
  EXPECT_THAT(GenString(GenGetItem(codes, u"ТекстОтвета"_s)), HasText(u"\"cis\":\"0104\""_s));
  // An Empty answer is a dialog closed without a choice, and it is reported as a lost connection.
  stand_->AnswerNext(Value());
  const Value cancelled =
      получитьстатусыкодовмаркировки(Value(), u"магазин"_s, Server(), u"{\"codes\":[\"0104\"]}"_s, 10);
  EXPECT_EQ(GenGetItem(cancelled, u"ТекстОшибки"_s), u"нет связи...."_s);
  // The calls were given the stand's real address, so an empty list does show that nothing went
  // out.
  EXPECT_TRUE(Requests().isEmpty()) << "nothing is sent in the debug mode";
}

TEST_F(MarkingSystem, TheCustomRequest) {
  // The answer combines an error status with a byte-order mark before the JSON, so both are
  // checked by one request.
  Steer(u"next"_s, {{"path", "/api/v4/true-api/codes/check"},
                    {"status", 401},
                    {"body", "\xEF\xBB\xBF{\"error_message\":\"нет\"}"}});
  const Value headers = NewObject(u"Соответствие");
  headers.Call(u"Вставить", u"X-RegistrationKey"_s, QString::fromLatin1(kKey));
  headers.Call(u"Вставить", u"X-API-KEY"_s, u"api-1"_s);
  const Value parameters = NewObject(u"Структура", u"headers, connectTO"_s, headers, 0);
  const Value answer =
      локhttp_отправитьпроизвольныйзапрос(Server() + u"/api/v4/true-api/codes/check"_s, u"{}"_s, parameters);
  EXPECT_EQ(GenGetItem(answer, u"КодОтвета"_s), 401);
  EXPECT_EQ(GenGetItem(answer, u"ТекстОтвета"_s), u"{\"error_message\":\"нет\"}"_s)
      << "without the byte-order mark";
  // The body is returned twice, as text and parsed; parsing works because the mark is removed
  // first.
  EXPECT_EQ(GenGetItem(GenGetItem(answer, u"СоответствиеОтвета"_s), u"error_message"_s), u"нет"_s);
  // A 401 is still an answer from the server, so ТекстОшибки stays empty; the unreachable address
  // below fills it.
  EXPECT_EQ(GenGetItem(answer, u"ТекстОшибки"_s), QString());
  EXPECT_THAT(log_.first(), HasText(u"headers = X-RegistrationKey: 5f0b*,"_s))
      << "the API key is then not named";

  // An address of blanks is treated as empty and refused with its own message.
  EXPECT_EQ(GenGetItem(локhttp_отправитьпроизвольныйзапрос(u"  "_s, Value(), Value()), u"ТекстОшибки"_s),
            u"Адрес для запроса пуст"_s);
  // Nothing is expected to listen on port 1. With no response the code is 0, and the message is
  // only checked for being there because its wording depends on the platform.
  const Value silent = локhttp_отправитьпроизвольныйзапрос(u"https://127.0.0.1:1/x"_s, Value(), Value());
  EXPECT_EQ(GenGetItem(silent, u"КодОтвета"_s), 0);
  EXPECT_FALSE(GenString(GenGetItem(silent, u"ТекстОшибки"_s)).isEmpty());
  // Here the 1C stand is set up without WinHTTP, so the call must return a message instead of
  // failing on the object it could not create.
  Attach({}, {{"winhttp", false}});
  EXPECT_EQ(GenGetItem(локhttp_отправитьпроизвольныйзапрос(Server(), Value(), Value()), u"ТекстОшибки"_s),
            u"Объект для работы с HTTP запросами не инициализирован"_s);
}

}  // namespace
}  // namespace tillon::cashier
