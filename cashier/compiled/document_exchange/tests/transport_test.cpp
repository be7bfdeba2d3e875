// The transport, the request data and the signing against the EDO Lite and true-api stand.
#include "cashier/compiled/document_exchange/tests/edo_stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::Not;

const Json kDocument = {{"id", "doc-1"}, {"type", 500}, {"status", 1}, {"content", {{"number", "УПД-17"}}}};

class Transport : public EdoStandTest {
 protected:
  Transport() {
    AttachToStand();
    Steer(u"document"_s, {{"folder", "incoming"}, {"document", kDocument}});
  }
  Value ByNumber(const QString& number) {
    const Value request = NewObject(u"Соответствие");
    request.Call(u"Вставить", u"ТипЗапроса"_s, u"ПолучениеДокументаПоНомеру"_s);
    request.Call(u"Вставить", u"НомерДокумента"_s, number);
    return request;
  }
  Value Settings(const QString& format = u"ЭДОLite"_s) {
    return получитьнастройкиподключения_вар(Certificate(Thumbprint()), format);
  }
  static QString Body(const Value& answer) {
    return GenString(At(answer, u"Результат"_s).Call(u"ПолучитьТелоКакСтроку"));
  }
};

TEST_F(Transport, SignsInOnceAndSendsTheTokenWithEachRequest) {
  const Value settings = Settings();
  const Value request = ByNumber(u"doc-1"_s);
  const Value first = передатьданныенасервер_вар(request, settings, false);
  ASSERT_FALSE(At(first, u"Результат"_s).IsEmpty()) << At(first, u"ПолноеОписаниеОшибки"_s).ToText();
  EXPECT_EQ(At(first, u"КодСостояния"_s), 200);
  EXPECT_THAT(Body(first), HasText(u"УПД-17"_s));
  const QString token = GenString(At(first, u"Токен"_s));
  EXPECT_TRUE(token.startsWith(u"token-")) << "the stand verified the signed challenge";
  EXPECT_EQ(GenGetItem(request, u"Токен"_s), token) << "kept in the request data";

  const Value second = передатьданныенасервер_вар(request, settings, false);
  EXPECT_EQ(At(second, u"КодСостояния"_s), 200);
  EXPECT_TRUE(At(second, u"Токен"_s).IsEmpty()) << "no new token was asked for";
  EXPECT_THAT(Requests(),
              ElementsAre(u"GET /api/v1/session", u"POST /api/v1/session",
                          u"GET /api/v1/incoming-documents/doc-1", u"GET /api/v1/incoming-documents/doc-1"));
  const Json sent = Steer(u"state"_s)["requests"][2];
  EXPECT_EQ(sent["headers"]["Authorization"], "Bearer " + token.toStdString());
  EXPECT_EQ(sent["headers"]["Cache-Control"], "no-cache");
}

TEST_F(Transport, AnInvalidTokenIsRenewedOnceAndTheSecondRefusalIsAFailure) {
  const Value settings = Settings();
  const Value request = ByNumber(u"doc-1"_s);
  ASSERT_EQ(At(передатьданныенасервер_вар(request, settings, false), u"КодСостояния"_s), 200);
  Steer(u"expire"_s);
  const Value renewed = передатьданныенасервер_вар(request, settings, false);
  EXPECT_EQ(At(renewed, u"КодСостояния"_s), 200);
  EXPECT_FALSE(At(renewed, u"Токен"_s).IsEmpty());

  Steer(u"next"_s, {{"status", 401},
                    {"body", {{"error_message", "Token is not valid"}}},
                    {"count", 2},
                    {"path", "/api/v1/incoming-documents/doc-1"}});
  const Value refused = передатьданныенасервер_вар(request, settings, false);
  EXPECT_TRUE(At(refused, u"Результат"_s).IsEmpty());
  EXPECT_EQ(At(refused, u"КодСостояния"_s), 401);
  EXPECT_EQ(At(refused, u"ОписаниеОшибки"_s), u"Ошибка получения документа"_s) << "the operation's own text";
  EXPECT_EQ(At(refused, u"ПолноеОписаниеОшибки"_s), u"Token is not valid"_s);
  EXPECT_EQ(Requests().size(), 3 + 4 + 4) << "one repeat only, with a sign-in of its own";
}

TEST_F(Transport, RefusedAnswersAreFailures) {
  const Value settings = Settings();
  const Value request = ByNumber(u"doc-9"_s);
  const Value missing = передатьданныенасервер_вар(request, settings, false);
  EXPECT_EQ(At(missing, u"КодСостояния"_s), 404);
  EXPECT_EQ(At(missing, u"ПолноеОписаниеОшибки"_s),
            u"Документ по введенному идентификатору не обнаружен. Возможно, он еще не обработан ЦРПТ"_s);

  Steer(u"next"_s, {{"status", 500}, {"body", "<html>Internal error</html>"}});
  const Value broken = передатьданныенасервер_вар(request, settings, false);
  EXPECT_EQ(At(broken, u"КодСостояния"_s), 500);
  EXPECT_THAT(At(broken, u"ПолноеОписаниеОшибки"_s).ToText(), HasText(u"<html>Internal error</html>"_s))
      << "the reader's text and the body";

  Steer(u"next"_s, {{"status", 400}, {"body", {{"description", "Неверный запрос"}}}});
  EXPECT_EQ(At(передатьданныенасервер_вар(request, settings, false), u"ПолноеОписаниеОшибки"_s),
            u"Неверный запрос"_s)
      << "the description when there is no error_message";
  EXPECT_TRUE(At(settings, u"HTTPСоединение"_s).IsEmpty()) << "a failed answer drops the connection";
}

TEST_F(Transport, SixRedirectsAreFollowedAndTheSeventhIsAFailure) {
  const Value settings = Settings();
  const Value request = ByNumber(u"doc-1"_s);
  ASSERT_EQ(At(передатьданныенасервер_вар(request, settings, false), u"КодСостояния"_s), 200);
  const std::string location =
      "https://127.0.0.1:" + std::to_string(peer_.Port()) + "/api/v1/incoming-documents/doc-1";
  Steer(u"next"_s, {{"status", 302}, {"headers", {{"Location", location}}}, {"count", 6}});
  const Value followed = передатьданныенасервер_вар(request, settings, false);
  EXPECT_EQ(At(followed, u"КодСостояния"_s), 200);
  EXPECT_EQ(At(settings, u"АдресСервера"_s), u"127.0.0.1:"_s + QString::number(peer_.Port()))
      << "the location's server with its port";

  Steer(u"next"_s, {{"status", 307}, {"headers", {{"Location", location}}}, {"count", 7}});
  const Value endless = передатьданныенасервер_вар(request, settings, false);
  EXPECT_TRUE(At(endless, u"Результат"_s).IsEmpty());
  EXPECT_EQ(At(endless, u"ПолноеОписаниеОшибки"_s),
            u"Превышено количество возможных перенаправлений сервера"_s);
  EXPECT_EQ(Requests().size(), 3u + 7u + 7u);

  Steer(u"next"_s, {{"status", 301}});
  EXPECT_EQ(At(передатьданныенасервер_вар(request, settings, false), u"ПолноеОписаниеОшибки"_s),
            u"Запрошено перенаправление. В описании перенаправления отсутствует параметр \"Location\""_s);
  Steer(u"next"_s, {{"status", 304}});
  EXPECT_EQ(At(передатьданныенасервер_вар(request, settings, false), u"ОписаниеОшибки"_s),
            u"Ошибка получения документа"_s)
      << "304 is no redirect";
}

// A location of a path alone stays on the server and its security; a location that would take the
// bearer token from https to plain http is refused before anything is sent there.
TEST_F(Transport, ARedirectKeepsTheServerOrIsRefusedWhenItDropsTls) {
  const Value settings = Settings();
  const Value request = ByNumber(u"doc-1"_s);
  ASSERT_EQ(At(передатьданныенасервер_вар(request, settings, false), u"КодСостояния"_s), 200);
  const QString server = At(settings, u"АдресСервера"_s).ToText();
  Steer(u"next"_s, {{"status", 302}, {"headers", {{"Location", "/api/v1/incoming-documents/doc-1"}}}});
  const Value followed = передатьданныенасервер_вар(request, settings, false);
  EXPECT_EQ(At(followed, u"КодСостояния"_s), 200) << At(followed, u"ПолноеОписаниеОшибки"_s).ToText();
  EXPECT_EQ(At(settings, u"АдресСервера"_s), server);
  EXPECT_EQ(At(settings, u"ИспользоватьЗащищенноеСоединение"_s), true);

  const std::string plain =
      "http://127.0.0.1:" + std::to_string(peer_.Port()) + "/api/v1/incoming-documents/doc-1";
  Steer(u"next"_s, {{"status", 301}, {"headers", {{"Location", plain}}}});
  const qsizetype before = Requests().size();
  const Value downgraded = передатьданныенасервер_вар(request, settings, false);
  EXPECT_TRUE(At(downgraded, u"Результат"_s).IsEmpty());
  EXPECT_EQ(At(downgraded, u"ПолноеОписаниеОшибки"_s),
            u"Сервер перенаправил запрос с защищенного соединения на незащищенное: "_s +
                QString::fromStdString(plain));
  EXPECT_EQ(Requests().size(), before + 1) << "only the request that was redirected";
  EXPECT_EQ(At(settings, u"ИспользоватьЗащищенноеСоединение"_s), true);
}

TEST_F(Transport, TheDetailedLogShowsTheExchangeButNoSecret) {
  AttachToStand({{"типведениялогаэдо", 2}});
  EdoLog().ВестиПодробныйЛогЭДО = true;
  const Value settings = Settings();
  const Value request = ByNumber(u"doc-1"_s);
  const Value answer = передатьданныенасервер_вар(request, settings, false);
  ASSERT_EQ(At(answer, u"КодСостояния"_s), 200);
  const QStringList lines = LogLines(TestPath(u"addins/EDM_logs"_s));
  const QString all = lines.join(u'\n');
  EXPECT_THAT(all, HasText(u"отправляю HTTP GET запрос (попытка 1)"_s));
  EXPECT_THAT(all, HasText(u"Authorization = )"_s)) << all;
  EXPECT_THAT(all, HasText(u"ПарольПередан = Ложь"_s));
  EXPECT_THAT(all, Not(HasText(GenString(At(answer, u"Токен"_s)))));
  EXPECT_THAT(lines, testing::Contains(u"<- вызов (ПередатьДанныеНаСервер) окончен"_s));
}

TEST_F(Transport, SigningFailures) {
  const Value unknown = подписатьданные_вар(u"abc"_s, u"00FF"_s, Value());
  EXPECT_EQ(At(unknown, u"ПолноеОписаниеОшибки"_s),
            u"Не удалось найти сертификат в хранилище сертификатов по отпечатку 00FF"_s);
  const Value lower = подписатьданные_вар(u"abc"_s, Thumbprint().toLower(), Value());
  EXPECT_FALSE(GenString(At(lower, u"Результат"_s)).contains(u'\n')) << "found in lower case, one line";

  AttachToStand({}, {{"store",
                      {{{"certificate", certificates_.client_file.toStdString()},
                        {"key", certificates_.client_key_file.toStdString()},
                        {"pin", "1234"}}}}});
  const Value parameters = NewObject(u"Соответствие");
  parameters.Call(u"Вставить", u"Пароль"_s, u"0000"_s);
  const Value wrong_pin = подписатьданные_вар(u"abc"_s, Thumbprint(), parameters);
  EXPECT_EQ(At(wrong_pin, u"ОписаниеОшибки"_s), u"Ошибка подписания данных средствами КриптоПро"_s);
  EXPECT_THAT(At(wrong_pin, u"ПолноеОписаниеОшибки"_s).ToText(), HasText(u"PIN"_s));

  AttachToStand({}, {{"crypto_provider", false}});
  EXPECT_EQ(At(подписатьданные_вар(u"abc"_s, Thumbprint(), Value()), u"ОписаниеОшибки"_s),
            u"Ошибка создания объекта КриптоПро. Возможно, КриптоПро не установлен"_s);
}

TEST_F(Transport, UriStructure) {
  const Value uri = локструктураuri_вар(u"  HTTPS://user:pa:ss@edo.example:8443/api/v1  "_s);
  EXPECT_EQ(GenGetItem(uri, u"Схема"_s), u"https"_s);
  EXPECT_EQ(GenGetItem(uri, u"Логин"_s), u"user"_s);
  EXPECT_EQ(GenGetItem(uri, u"Пароль"_s), u"pa:ss"_s);
  EXPECT_EQ(GenGetItem(uri, u"ИмяСервера"_s), u"edo.example:8443"_s);
  EXPECT_EQ(GenGetItem(uri, u"Хост"_s), u"edo.example"_s);
  EXPECT_EQ(GenGetItem(uri, u"Порт"_s), 8443);
  EXPECT_EQ(GenGetItem(uri, u"ПутьНаСервере"_s), u"api/v1"_s);
  EXPECT_TRUE(GenGetItem(локструктураuri_вар(u"edo.example:84a3/x"_s), u"Порт"_s).IsEmpty());
  EXPECT_EQ(GenGetItem(локструктураuri_вар(u"/only/path"_s), u"Хост"_s), QString());

  EXPECT_TRUE(толькоцифрывстроке_бул(QString(), true));
  EXPECT_FALSE(толькоцифрывстроке_бул(12, true));
  EXPECT_FALSE(толькоцифрывстроке_бул(u"1 2"_s, true));
  EXPECT_TRUE(толькоцифрывстроке_бул(u"1 2"_s, false));
}

}  // namespace
}  // namespace tillon::cashier
