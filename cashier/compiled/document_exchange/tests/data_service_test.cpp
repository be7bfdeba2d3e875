// The Data Service client against the Data Service stand, which checks each request's signature.
#include "cashier/compiled/document_exchange/data_service.h"

#include "cashier/compiled/document_exchange/tests/exchange_fixture.h"
#include "cashier/frame/array_form.h"
#include "cashier/frame/hex_digests.h"
#include "platform/io/http.h"
#include "platform/storage/registry.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/test_certificates.h"
#include "stands/onec/overrides.h"

namespace tillon::cashier {
namespace {

// Shared by TheWorkplace and the stand's command line. The two must agree, or each request is
// answered as wrongly signed.
const char kKey[] = "00112233445566778899aabbccddeeff";

// The workplace whose number and key the stand knows. The hashes are handed over as functions, so
// the client signs with whatever the workplace brings. Passing another key gives a workplace that
// the stand refuses.
Workplace TheWorkplace(const QString& key = QString::fromLatin1(kKey)) {
  return {
      .uin = u"100200"_s,
      .key = key,
      .sha256 = [](const QString& hex) { return tallix::Sha256OfHex(hex); },
      .hmac_sha256 = [](const QString& k, const QString& hex) { return tallix::HmacSha256OfHex(k, hex); }};
}

// Starts a TLS stand for each test, points the client's settings at it and seeds two barcodes.
// Tests then call the client, and use Steer to prepare answers or to read back the requests that
// the stand received.
class DataService : public ExchangeTest {
 protected:
  DataService()
      : peer_(u"stands/dataservice/data_service.py"_s,
              certificates_.ServerArguments() +
                  QStringList{u"--uin"_s, u"100200"_s, u"--hmac-key"_s, QString::fromLatin1(kKey)}) {
    // The variable belongs to the whole process, which is why the destructor removes it again: a
    // later test must not inherit this stand's certificate file.
    qputenv("TILLON_CA_FILE", certificates_.ca_file.toLocal8Bit());
    AttachTo(Address());
    // Two descriptions under one barcode show which one is taken. The spaces and the capitals in
    // the first are there to be normalized: " ШТ " is expected back as "шт".
    Steer(u"goods"_s,
          {{"barcode", "4600000000017"},
           {"goods",
            {{{"name", " Молоко 3,2% "}, {"ndsRate", 10}, {"markId", "milk"}, {"unitName", " ШТ "}},
             {{"name", "Второе"}, {"ndsRate", 20}, {"markId", "milk"}, {"unitName", "шт"}}}}});
    // Here a markId is given and yet the expected marking type is empty; the alcohol flag and the
    // alcohol kind are expected in its place.
    Steer(u"goods"_s,
          {{"barcode", "4600000000024"},
           {"goods", {{{"name", "Вино"}, {"ndsRate", 20}, {"markId", "9999"}, {"unitName", "бут"}}}}});
  }
  ~DataService() override { qunsetenv("TILLON_CA_FILE"); }

  QString Address(const QString& path = u"/ds/v2"_s) const { return peer_.Url(path); }
  // Writes the address into the settings and turns off requests by the platform's own means. The
  // linux flag chooses the client's transport. A test may call it again to move the client to
  // another address or transport.
  void AttachTo(const QString& address, bool linux = true) {
    Attach({{"адрессервераds20", address.toStdString()}, {"выполнятьзапросысредствамиплатформыds20", false}},
           {}, {{"linux", linux}});
  }
  // Sends a command to the stand's control path, apart from the client's own requests. "goods"
  // seeds a barcode, "next" prepares the coming answer, and "state" returns the requests received.
  Json Steer(const QString& command, const Json& value = Json::object()) {
    const HttpResponse response = SendHttp({.method = "POST",
                                            .url = peer_.Url(u"/stand/" + command),
                                            .body = QByteArray::fromStdString(value.dump()),
                                            .ca_file = certificates_.ca_file});
    return Json::parse(response.body.toStdString());
  }
  static QString Error(const Value& result) { return GenString(At(result, u"ПолноеОписаниеОшибки"_s)); }

  // Must stay declared before peer_: members are initialized in this order, and the peer's
  // arguments are taken from the certificates.
  TestCertificates certificates_;
  PythonPeer peer_;
};

TEST_F(DataService, GoodsDataOfTheFirstDescription) {
  Value goods;
  QString error;
  // Asserted rather than expected, because the checks below read fields of goods.
  ASSERT_TRUE(получитьданныепоштрихкоду_вар(TheWorkplace(), u"4600000000017"_s, goods, error)) << error;
  EXPECT_EQ(goods.Get(u"Наименование"), u"Молоко 3,2%"_s);
  EXPECT_EQ(goods.Get(u"НаименованиеДляКассы"), u"Молоко 3,2%"_s);
  EXPECT_EQ(goods.Get(u"СтавкаНДС"), u"10"_s);
  EXPECT_EQ(goods.Get(u"ЕдиницаИзмерения"), u"шт"_s);
  EXPECT_EQ(goods.Get(u"ТипМаркировки"), u"milk"_s);
  EXPECT_EQ(goods.Get(u"АлкогольнаяПродукция"), false);

  ASSERT_TRUE(получитьданныепоштрихкоду_вар(TheWorkplace(), u"4600000000024"_s, goods, error));
  EXPECT_EQ(goods.Get(u"АлкогольнаяПродукция"), true);
  EXPECT_EQ(goods.Get(u"ВидАлкогольнойПродукции"), u"200"_s);
  EXPECT_EQ(goods.Get(u"ТипМаркировки"), QString());

  // An unseeded barcode is a failure. The same variable still holds the wine from the call before,
  // so the check for emptiness proves that old data is cleared.
  EXPECT_FALSE(получитьданныепоштрихкоду_вар(TheWorkplace(), u"4600000000031"_s, goods, error));
  EXPECT_TRUE(goods.IsEmpty());
  EXPECT_EQ(error, u"Товар с штрихкодом 4600000000031 не найден"_s);
}

// The barcode is seeded only with goods of type milk, so asking for shoes finds nothing. The
// request's target shows that the type went into the query.
TEST_F(DataService, TheMarkingTypeOfTheConfigurationNarrowsTheQuery) {
  // An empty structure stands in for the configuration's module, with just the one function the
  // client asks for.
  const auto marking = std::make_shared<onec::Overrides>(NewObject(u"Структура"));
  marking->Add(u"типмаркировки"_s, [](Args) { return Variant(u"shoes"_s); });
  stand_->ShareObject(u"МЛ.Маркировка"_s, Variant(ObjectPtr(marking)));
  Value goods;
  QString error;
  EXPECT_FALSE(получитьданныепоштрихкоду_вар(TheWorkplace(), u"4600000000017"_s, goods, error));
  const Json state = Steer(u"state"_s);
  EXPECT_EQ(state["requests"].back()["target"], "/ds/v2/goods/by-barcode/4600000000017?markId=shoes");
}

// A scanned barcode and the marking type travel percent-encoded, and the signature is over that
// encoded form, which is what the stand checks; "https" in the path does not turn TLS on.
TEST_F(DataService, OutsideTextIsEncodedAndSignedAsSent) {
  AttachTo(Address(u"/https/v2"_s));
  const auto marking = std::make_shared<onec::Overrides>(NewObject(u"Структура"));
  marking->Add(u"типмаркировки"_s, [](Args) { return Variant(u"sh&oes"_s); });
  stand_->ShareObject(u"МЛ.Маркировка"_s, Variant(ObjectPtr(marking)));
  Value goods;
  QString error;
  // Each of these characters would change the address if sent raw: "?" would begin the query early
  // and "#" would cut off the rest. The space becomes %20, "/" %2F, "?" %3F and "#" %23, while the
  // error text keeps the barcode as scanned.
  EXPECT_FALSE(получитьданныепоштрихкоду_вар(TheWorkplace(), u"46 00/1?#"_s, goods, error));
  EXPECT_EQ(error, u"Товар с штрихкодом 46 00/1?# не найден"_s) << "the stand took the signature";
  const Json state = Steer(u"state"_s);
  EXPECT_EQ(state["requests"].back()["target"],
            "/https/v2/goods/by-barcode/46%2000%2F1%3F%23?markId=sh%26oes");
}

// For the link check an answer of 200 is enough, even when it brings no goods. A lookup treats the
// same answer as a failure.
TEST_F(DataService, TheLinkCheckSucceedsWithAnUnknownBarcode) {
  // The address argument wins over the settings: they hold the path /ds/v2, yet the target seen by
  // the stand starts right at /goods.
  const Value checked = проверитьсвязь_вар(TheWorkplace(), true, Address(u"/"_s), u"0000000000000"_s);
  EXPECT_EQ(At(checked, u"Результат"_s), true) << Error(checked);
  EXPECT_EQ(At(checked, u"КодСостояния"_s), 200);
  const Json state = Steer(u"state"_s);
  EXPECT_EQ(state["requests"].back()["target"], "/goods/by-barcode/0000000000000");

  AttachTo(Address(), false);
  EXPECT_EQ(At(проверитьсвязь_вар(TheWorkplace(), false, Address(), u"4600000000017"_s), u"Результат"_s),
            true)
      << "through the Windows HTTP object";
  // With no WinHTTP object to create, the failure comes back as an error text in the result.
  Attach({}, {{"winhttp", false}});
  EXPECT_EQ(Error(проверитьсвязь_вар(TheWorkplace(), true, Address(), u"1"_s)),
            u"Не удалось инициализировать объект WinHTTP"_s);
}

// Every failure here, from a refused signature to a dead port, must come back as a result with a
// text and must not throw.
TEST_F(DataService, FailuresAreResults) {
  const Value refused =
      получитьмассивтоваровпоштрихкоду_вар(TheWorkplace(u"ffff"_s), u"4600000000017"_s, QString());
  EXPECT_EQ(At(refused, u"КодСостояния"_s), 401);
  EXPECT_EQ(Error(refused), u"Ошибка HTTP 401 с текстом (Неверная подпись запроса)"_s)
      << "the stand checked the MAC";

  // A prepared answer serves one request, so each call below is preceded by its own: a server
  // error, broken JSON, and valid JSON without the goods.
  Steer(u"next"_s, {{"status", 500}, {"body", "Internal failure"}});
  EXPECT_EQ(Error(получитьмассивтоваровпоштрихкоду_вар(TheWorkplace(), u"1"_s, QString())),
            u"Ошибка HTTP 500 с текстом (Internal failure)"_s);
  Steer(u"next"_s, {{"status", 200}, {"body", "{goods"}});
  EXPECT_THAT(Error(получитьмассивтоваровпоштрихкоду_вар(TheWorkplace(), u"1"_s, QString())),
              HasText(u"Не удалось прочитать ответ сервера: "_s));
  Steer(u"next"_s, {{"status", 200}, {"body", {{"items", Json::array()}}}});
  EXPECT_EQ(Error(получитьмассивтоваровпоштрихкоду_вар(TheWorkplace(), u"1"_s, QString())),
            u"Не удалось получить товары по штрихкоду: {\"items\": []}"_s);

  // The address has no slash after the port, so it is refused as malformed. The next one differs
  // only by that slash and gets as far as sending.
  AttachTo(u"https://127.0.0.1:1"_s);
  EXPECT_EQ(Error(получитьмассивтоваровпоштрихкоду_вар(TheWorkplace(), u"1"_s, QString())),
            u"Указан адрес сервера неверного формата"_s);
  AttachTo(u"https://127.0.0.1:1/"_s);
  // Nothing is expected to listen on that port. Without an HTTP answer there is no status, so the
  // code stays 0.
  const Value silent = получитьмассивтоваровпоштрихкоду_вар(TheWorkplace(), u"1"_s, QString());
  EXPECT_EQ(At(silent, u"КодСостояния"_s), 0);
  EXPECT_THAT(Error(silent), HasText(u"Произошла ошибка при отправке запроса: "_s));
}

TEST_F(DataService, TheRegisteredMethodSignsWithTheWorkplaceOfTheSettings) {
  const tallix::MethodRow* row = tallix::FindMethodRow(u"ds20_получитьданныепоштрихкоду");
  ASSERT_NE(row, nullptr);
  // The barcode goes in; the goods and the error text come back in the second and third places of
  // this same array.
  std::vector<Variant> params{Variant(u"4600000000017"_s), Variant(), Variant(QString())};
  EXPECT_EQ(tallix::ArrayForm::Run(*row, params), Variant(false));
  EXPECT_EQ(params[2], Variant(u"Ошибка HTTP 401 с текстом (Неизвестное рабочее место)"_s))
      << "without the settings the workplace is nobody";

  // The method takes no workplace parameter, so number and key come from the registry. They are
  // the pair the stand was started with, and the same call now succeeds.
  UpdateRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5\\Cloud", [](RegistryKey& key) {
    key.SetText(u"WorkplaceId", u"100200");
    key.SetText(u"WorkplaceKey", QString::fromLatin1(kKey));
  });
  EXPECT_EQ(tallix::ArrayForm::Run(*row, params), Variant(true));
  EXPECT_EQ(params[1].Get(u"Наименование"), Variant(u"Молоко 3,2%"_s));
  // The array still held the error of the first run, so an empty text proves that success clears
  // it.
  EXPECT_EQ(params[2], Variant(QString()));
}

TEST(ExchangeMethods, TheEnglishNamesReachTheSameRows) {
  // Each pair is a transliterated name and the Russian name it stands for, where the soft sign is
  // spelled "mz".
  const std::pair<QStringView, QStringView> names[] = {
      {u"_ehdolite_poluchitmzstatusdokumenta", u"эдоlite_получитьстатусдокумента"},
      {u"_ehdolite_otpravitmzzaprosnautverzhdenie", u"эдоlite_отправитьзапроснаутверждение"},
      {u"_ehdolite_proveritmznalichieraskhozhdenijjvdokumente",
       u"эдоlite_проверитьналичиерасхожденийвдокументе"},
      {u"_gismt_poluchitmzstatusymestosushhestvlenijadejatelmznosti",
       u"гисмт_получитьстатусыместосуществлениядеятельности"},
      {u"_udalitmz_gismt_poluchitmzstatusykodovmarkirovki", u"удалить_гисмт_получитьстатусыкодовмаркировки"},
      {u"_ds20_proveritmzsvjazmz", u"ds20_проверитьсвязь"},
      {u"_sformirovatmzzagolovokavtorizaciihmac", u"сформироватьзаголовокавторизацииhmac"},
  };
  for (const auto& [english, russian] : names) {
    const tallix::MethodRow* row = tallix::FindMethodRow(english);
    // Stops the test at a missing name, since the row is dereferenced below.
    ASSERT_NE(row, nullptr) << english;
    // Compares pointers: both names must lead to one and the same row, not to two equal ones.
    EXPECT_EQ(row, tallix::FindMethodRow(russian)) << english;
    EXPECT_NE(row->procedure, nullptr) << russian;
  }
}

// Two calls with equal arguments must differ, so a header cannot be cached and used again. The
// workplace number is expected in both uin and sn.
TEST_F(DataService, TheHeaderCarriesTheWorkplaceAndAFreshNonce) {
  const QString first = gethmacauthorization_стр(TheWorkplace(), u"h"_s, u"/p"_s, u"GET"_s, {}, {}, true);
  const QString second = gethmacauthorization_стр(TheWorkplace(), u"h"_s, u"/p"_s, u"GET"_s, {}, {}, true);
  EXPECT_TRUE(first.startsWith(u"pavox-hmac-sha256 uin=\"100200\",sn=\"100200\",nonce=\"")) << first;
  EXPECT_THAT(first, HasText(u"\",mac=\""_s));
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace tillon::cashier
