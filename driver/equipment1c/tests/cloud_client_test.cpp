/*
 * Runs TODClient, TODClient2 and the interface 2.2 functions against a CloudStand on loopback,
 * then checks what the stand recorded and what came back to the caller. A typical test builds a
 * package with Receipt or Receipt22, gets a configured client from ClientFor, sends it and
 * compares stand.Posts() with the expected JSON and signature. TILLON_CA_FILE in the process
 * environment names the authority the client trusts, and some tests change it. Waits between
 * status requests run on the fixture's manual clock, so their length is checked exactly. The
 * CloudJson tests use no server and call the JSON builder and the parsers directly.
 */
#include "driver/equipment1c/cloud_client.h"

#include "driver/equipment1c/cloud_path_22.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/equipment1c/tests/cloud_stand.h"
#include "platform/core/clock.h"
#include "platform/io/http.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/testing/planted_names.h"

namespace tillon::driver::onec::testing {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

// Quotes, backslashes, control characters, Cyrillic and a character outside the basic plane.
const QString kHostileName = u"Сыр \"Российский\" \\ 45%\t\n\x01 конец 😀"_s;

// The amounts agree with one another: 2 × 19.99 = 39.98, which Receipt pays in full in cash.
// Change the price or the quantity here and the payment there and the expected JSON must follow.
TFiscalString32 Line(const QString& name) {
  TFiscalString32 line;
  line.FName = name;
  line.FQuantity = 2;
  line.FPriceWithDiscount = 19.99;
  line.FSumWithDiscount = 39.98;
  line.FTax = 2;
  line.FTaxSumm = 3.63;
  return line;
}

// The second entry of FList is a text line, not a sale, so a posted receipt is expected to hold
// one position out of the two entries. The id is fixed: a test that needs another document must
// set FId itself.
TPositions1C3 Receipt() {
  TPositions1C3 receipt;
  receipt.FId = u"{0B1C2D3E-0000-4000-8000-000000000001}"_s;
  receipt.FFFDVersion = 4;
  receipt.FOperationType = 1;
  receipt.FCashierName = u"Иванова"_s;
  receipt.FPayments.Cash = Currency::FromDouble(39.98);
  receipt.FList.push_back(Line(kHostileName));
  receipt.FList.push_back(TNonFiscalString32{u"Спасибо"_s});
  return receipt;
}

// RetryCount and RetryTimeout set the timing the tests rely on: at most three status requests with
// 5 s before each, so 15 s when no result comes. The client type is a parameter because both
// clients take the same settings; ClientFor<TODClient> gives the first one.
template <typename Client = TODClient2>
Client ClientFor(const CloudStand& stand) {
  Client client;
  client.SetServer(stand.ServerUrl());
  client.CertFileName = stand.Certificates().client_file;
  client.KeyFileName = stand.Certificates().client_key_file;
  client.SignKeyFileName = stand.SignKey();
  client.Inn = QString::fromUtf16(kCloudInn);
  client.Group = u"main"_s;
  client.RetryCount = 3;
  client.RetryTimeout = 5;
  return client;
}

// SetUp sets TILLON_CA_FILE again before each test, because tests here point it elsewhere and an
// environment variable outlives the test that changed it.
class CloudClientTest : public ::testing::Test {
 protected:
  // The authority of every stand made with the default certificates.
  void SetUp() override { qputenv("TILLON_CA_FILE", TestPath(u"certificates/ca.pem"_s).toUtf8()); }
  // A sleep on this clock moves its time forward instead of costing real time, which is why the
  // tests can compare elapsed Ticks() for equality and not within a tolerance.
  ManualClock clock_{DateTime::Make(2024, 3, 5, 12), ManualClock::Sleepers::kAllMoveTime};
};

// The stand answers 202 twice before it confirms, so the third and last permitted status request
// brings the result. The second half of the test reads the recorded post back and checks address,
// signature and content.
TEST_F(CloudClientTest, AReceiptGoesSignedOverMutualTlsAndItsStatusIsRead) {
  const CloudStand stand({u"--pending"_s, u"2"_s});
  TODDocStatus2 status;
  const Milliseconds before = Ticks();
  ClientFor(stand).SendDocument1C(Receipt(), status);
  EXPECT_EQ(Ticks() - before, 10s);  // two waits after two 202 answers
  EXPECT_EQ(status.fp, u"1000000001");
  EXPECT_EQ(status.documentNumber, u"1");
  EXPECT_EQ(status.shiftNumber, u"7");
  EXPECT_EQ(status.fnsWebsite, u"www.nalog.gov.ru");
  EXPECT_EQ(status.processedAt, u"2024-03-05T14:08:09");

  const std::vector<CloudPost> posts = stand.Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].path, u"/api/v2/documents/");
  EXPECT_TRUE(stand.SignatureVerifies(posts[0]));
  // Shows that the signature check really depends on the body. The two names have the same length
  // in UTF-8, so nothing but the changed letters can make the verification fail.
  CloudPost tampered = posts[0];
  tampered.body.replace("Иванова", "Петрова");
  EXPECT_FALSE(stand.SignatureVerifies(tampered));

  // This client writes the operation type and the tax as strings, "1" and "2", but the price as a
  // number. No "key" member appears because ClientFor leaves KeyName unset; the corrections test
  // sets it and expects the member.
  const Json json = posts[0].Json();
  EXPECT_EQ(json["id"], "{0B1C2D3E-0000-4000-8000-000000000001}");
  EXPECT_FALSE(json.contains("key"));
  const Json& content = json["content"];
  EXPECT_EQ(content["type"], "1");
  ASSERT_EQ(content["positions"].size(), 1u);
  EXPECT_EQ(QString::fromStdString(content["positions"][0]["text"].get<std::string>()), kHostileName);
  EXPECT_EQ(content["positions"][0]["tax"], "2");
  EXPECT_EQ(content["positions"][0]["price"], 19.99);
  EXPECT_EQ(content["cashier"], "Иванова");
  // Comparing the dumped text fixes the order of the payment types too, and shows that types with
  // nothing paid are still sent, with 0.0.
  EXPECT_EQ(content["checkClose"]["payments"].dump(),
            R"([{"type":1,"amount":39.98},{"type":2,"amount":0.0},{"type":14,"amount":0.0},)"
            R"({"type":15,"amount":0.0},{"type":16,"amount":0.0}])");
}

// Nothing of a document may reach a server that cannot prove who it is, and a server that does
// not know the till refuses it.
TEST_F(CloudClientTest, NothingReachesAServerOfAWrongNameOrCertificate) {
  // Stays alive to the end of the test: its authority is the one trusted in the second case, and
  // the client without a certificate is tried against it after the loop.
  const CloudStand reference;  // trusted by the fixture, as the till's authority
  // Its certificate is issued for cloud.invalid while the client connects to the stand's loopback
  // address. The till trusts this authority in the first case, so the name alone is what has to
  // stop the connection.
  const TestCertificates misnamed(u"misnamed"_s, u"DNS:cloud.invalid"_s);
  const TestCertificates stranger(u"stranger"_s);
  // `server` is a reference, so the certificates it names must be declared before the table and
  // outlive it.
  struct Case {
    const char* name;
    const TestCertificates& server;
    QString trusted;  // the authority the till trusts
  };
  // In each case the client's own certificate is one the server accepts: only the server fails.
  const Case cases[] = {
      {"a name other than its address", misnamed, misnamed.ca_file},
      {"an authority the till does not trust", stranger, reference.Certificates().ca_file},
  };
  // Each case has a stand of its own, so its Posts() cannot contain anything from the other.
  // ADD_FAILURE records an unexpected success without leaving the test, and the remaining checks
  // still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("TILLON_CA_FILE", c.trusted.toUtf8());
    const CloudStand stand({}, c.server);
    TODDocStatus2 status;
    try {
      ClientFor(stand).SendDocument1C(Receipt(), status);
      ADD_FAILURE() << "sent";
    } catch (const HttpError& error) {
      // Stage and reach are checked together: a failure during the TLS handshake comes before any
      // request is sent, so the error must not suggest that the service may hold the document.
      EXPECT_EQ(error.Stage(), HttpStage::kTls);
      EXPECT_FALSE(error.MayHaveReachedServer());
    }
    EXPECT_TRUE(stand.Posts().empty());
  }
  // Without this the authority of the last case would still be set. The next send has to get past
  // the check of the server and fail for its own missing certificate.
  qputenv("TILLON_CA_FILE", reference.Certificates().ca_file.toUtf8());
  TODClient2 anonymous = ClientFor(reference);
  anonymous.CertFileName.clear();
  anonymous.KeyFileName.clear();
  TODDocStatus2 status;
  // Under TLS 1.3 the refusal of a missing certificate comes after the request went out: for the
  // client the result is unknown, never a plain failure.
  EXPECT_THAT([&] { anonymous.SendDocument1C(Receipt(), status); },
              ::testing::ThrowsMessage<Error>(HasSubstr("has not confirmed document")));
  EXPECT_TRUE(reference.Posts().empty());
}

// Run as root with the files that the settings name in another account's folder: whatever that
// account puts at one of the names fails the receipt and the correction at once, before anything
// reaches the service, and is read no further than such a file may hold; files of that account's
// own are still taken.
TEST_F(CloudClientTest, AFileThatAnotherAccountPutsAtASettingsNameFailsAtOnce) {
  // Giving files to another account needs root, so without it the test fails here and does not
  // pass with nothing checked.
  ASSERT_TRUE(RunsAsRoot());
  const CloudStand stand;
  struct Role {
    const char* name;
    QString TODClientBase::*setting;  // null: the authorities' file of $TILLON_CA_FILE
    QString ours;                     // root's own file of the role, which a link at the name leads to
  };
  // `ours` is a working file for its role. Were a planted link to it followed, the client would
  // have all it needs and the receipt would go out, so the expected failures also show that the
  // link is not taken.
  const Role roles[] = {
      {"ODCertFileName", &TODClientBase::CertFileName, stand.Certificates().client_file},
      {"ODKeyFileName", &TODClientBase::KeyFileName, stand.Certificates().client_key_file},
      {"ODSignKeyFileName", &TODClientBase::SignKeyFileName, stand.SignKey()},
      {"TILLON_CA_FILE", nullptr, stand.Certificates().ca_file},
  };
  // Starts from a fresh working client, so exactly one name leads to the planted file and a
  // failure can be put down to that role. The environment variable is set on each call, also for
  // the roles that are client settings, so that a value left by an earlier call is replaced.
  const auto client_with = [&](const Role& role, const QString& path) {
    TODClient2 client = ClientFor(stand);
    if (role.setting) client.*role.setting = path;
    qputenv("TILLON_CA_FILE", (role.setting ? stand.Certificates().ca_file : path).toUtf8());
    return client;
  };
  TCheckCorrectionParamsRec3 correction;
  correction.Id = u"{0B1C2D3E-0000-4000-8000-0000000000C1}"_s;
  for (const Role& role : roles) {
    SCOPED_TRACE(role.name);
    for (const Planted what : kPlanted) {
      SCOPED_TRACE(Name(what));
      OthersFolder folder(TestPath(u"others"_s));
      Plant(folder, u"file.pem", what, role.ours);
      const TODClient2 client = client_with(role, folder.PathOf(u"file.pem"));
      TODDocStatus2 status;
      int raised = 0;
      // Opening some kinds of name can block for ever, a pipe without a writer for example, so the
      // sends run under a time limit and Unjam is passed along to release them. Receipt and
      // correction have separate try blocks: the correction is still attempted after the receipt
      // has raised, and `raised` must reach 2.
      EXPECT_TRUE(FinishesWithin(
          10,
          [&] {
            try {
              client.SendDocument1C(Receipt(), status);
            } catch (const Error&) {
              ++raised;
            }
            try {
              client.SendCorrection1C(correction, status);
            } catch (const Error&) {
              ++raised;
            }
          },
          [&] { folder.Unjam(); }));
      EXPECT_EQ(raised, 2);
      EXPECT_TRUE(stand.Posts().empty());
      HeldFolder::Open(folder.Path()).Remove(u"file.pem"_s);  // what Damage would read
      EXPECT_EQ(folder.Damage(), "");
    }
  }
  // The opposite case: ordinary files with the right content, all four in the other account's
  // folder at once. The send must succeed, so ownership by another account is not by itself a
  // reason to refuse.
  OthersFolder folder(TestPath(u"others"_s));
  const HeldFolder held = HeldFolder::Open(folder.Path());
  TODClient2 client = ClientFor(stand);
  for (const Role& role : roles) {
    const QString name = QString::fromLatin1(role.name);
    HeldFile own = held.CreateFile(name, 0644);
    own.Write(ReadFile(role.ours));
    // The content is written before the file is handed over. The test runs as root, so account
    // 65534 is a different owner.
    own.GiveTo({.account = 65534, .group = 65534});
    if (role.setting) client.*role.setting = folder.PathOf(name);
  }
  qputenv("TILLON_CA_FILE", folder.PathOf(u"TILLON_CA_FILE").toUtf8());
  TODDocStatus2 status;
  client.SendDocument1C(Receipt(), status);
  EXPECT_EQ(status.fp, u"1000000001");
  // One post in total: this receipt. The stand is the same one the loop used, so the count also
  // confirms again that no send with a planted file got through.
  ASSERT_EQ(stand.Posts().size(), 1u);
  EXPECT_TRUE(stand.SignatureVerifies(stand.Posts()[0]));
  // The peak covers the life of the process, so it includes the reads of planted files above. A
  // file read without a limit would show here even though its memory has been released since. The
  // shift by 20 turns bytes into megabytes for the report; the bound starts from 200 × 1048576 =
  // 209715200 bytes.
  const int64_t peak = PeakMemoryOf(static_cast<int>(CurrentProcessId()));
  RecordProperty("peak memory, MB", std::to_string(peak >> 20));
  EXPECT_LT(peak, MemoryBound(int64_t{200} << 20));
}

// The steps share one stand and depend on their order: a refusal that leaves no post, a receipt
// left without a result, the same receipt under a new id, then the same receipt once more after
// confirmation. The counts of posts are totals since the start of the test.
TEST_F(CloudClientTest, RefusalsAndUnconfirmedDocumentsRaise) {
  const CloudStand stand({u"--pending"_s, u"3"_s});
  TODDocStatus2 status;
  TPositions1C3 receipt = Receipt();

  TODClient2 client = ClientFor(stand);
  // An INN other than the one the stand serves. The same send is made twice because each matcher
  // looks for one part of the message: the HTTP status line, then the service's own explanation.
  // Neither attempt adds to Posts().
  client.Inn = u"7799999999"_s;
  EXPECT_THAT([&] { client.SendDocument1C(receipt, status); },
              ::testing::ThrowsMessage<Error>(HasSubstr("Ошибка отправки документа: HTTP/1.1 400")));
  EXPECT_THAT([&] { client.SendDocument1C(receipt, status); },
              ::testing::ThrowsMessage<Error>(HasSubstr("ИНН не обслуживается")));

  // A new client brings back the right INN. The stand has three 202 answers to give and the client
  // makes three status requests, so this send uses them up and ends without a result.
  client = ClientFor(stand);
  const Milliseconds before = Ticks();
  EXPECT_THAT(
      [&] { client.SendDocument1C(receipt, status); },
      ::testing::ThrowsMessage<Error>(HasSubstr("Ошибка отправки документа: the service has not "
                                                "confirmed document {0B1C2D3E-0000-4000-8000-000000000001} "
                                                "(still in process after 3 status requests)")));
  EXPECT_EQ(Ticks() - before, 15s);  // three waits, the last one too

  // 1C sends the same receipt again under a new id: the service's document is taken, not a second.
  receipt.FId = u"{0B1C2D3E-0000-4000-8000-000000000002}"_s;
  // No 202 answers are left, so the document is now confirmed. The status carries the id ending in
  // 1 although the receipt was sent with the one ending in 2, and the number of posts stays at
  // one.
  client.SendDocument1C(receipt, status);
  EXPECT_EQ(status.id, u"{0B1C2D3E-0000-4000-8000-000000000001}");
  EXPECT_EQ(status.fp, u"1000000001");
  ASSERT_EQ(stand.Posts().size(), 1u);

  // Once confirmed, the same receipt again is another sale.
  receipt.FId = u"{0B1C2D3E-0000-4000-8000-000000000003}"_s;
  // With no status requests allowed the post still goes out, hence the second one counted below,
  // but the client has no confirmation and must raise. An error from a send therefore does not
  // mean that the service received nothing.
  client.RetryCount = 0;
  EXPECT_THAT([&] { client.SendDocument1C(receipt, status); },
              ::testing::ThrowsMessage<Error>(HasSubstr("no status request was made")));
  EXPECT_EQ(stand.Posts().size(), 2u);

  // A client with none of its settings filled in raises Error on the first send.
  TODClient2 unset;
  EXPECT_THROW(unset.SendDocument1C(receipt, status), Error);
}

TEST_F(CloudClientTest, CorrectionsAndMarkingCodeChecks) {
  const CloudStand stand;
  TODClient2 client = ClientFor(stand);
  client.KeyName = u"stand-key"_s;
  TCheckCorrectionParamsRec3 correction;
  correction.Id = u"{C0C0C0C0-0000-4000-8000-000000000001}"_s;
  correction.PaymentType = 1;
  correction.CorrectionBaseName = u"Ошибка кассира"_s;
  correction.CorrectionBaseDate = DateTime::Make(2024, 3, 5, 14, 7, 9);
  // The sum of 300 is made up of 100 in advance and 200 on credit. These come back below as
  // prepaymentSum 100 and postpaymentSum 200, so a swap of the two would be noticed.
  correction.Sum = Currency::FromDouble(300);
  correction.AdvancePayment = Currency::FromDouble(100);
  correction.Credit = Currency::FromDouble(200);
  TODDocStatus2 status;
  client.SendCorrection1C(correction, status);
  EXPECT_EQ(status.fp, u"1000000001");

  TPositions1C3 receipt_form = Receipt();  // a correction of format 1.2 goes as a receipt
  client.SendCorrection1C_ffd12(receipt_form, status);
  EXPECT_EQ(status.fp, u"1000000002");

  TKMCheckQueryRec query{.id = u"{1D1D1D1D-0000-4000-8000-000000000001}"_s,
                         .GUID = u"{1c-guid}"_s,
                         .plannedStatus = 2,
                         .ItemCode =
                             "010460000000000021ABC\x1d"
                             "91EE06",
                         .quantityMeasurementUnit = 0,
                         .quantity = 1.5};
  TKMCheckDocStatus answer;
  client.SendKMCheck(query, answer);
  // The answer carries the GUID of the query, which is not part of the posted content compared at
  // the end of the test.
  EXPECT_EQ(answer.GUID, u"{1c-guid}");
  EXPECT_EQ(answer.fsCheckStatus, 3);
  // oismResponse is optional, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(answer.oismResponse);
  EXPECT_EQ(answer.oismResponse->resultCode, 0);
  EXPECT_EQ(answer.oismResponse->itemId, u"item");

  const std::vector<CloudPost> posts = stand.Posts();
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].path, u"/api/v2/corrections/");
  EXPECT_EQ(posts[1].path, u"/api/v2/corrections/");
  // The 1.2 correction is built from Receipt(), whose text line is dropped here as well: one
  // position from two entries. It shares its address with the older form of correction.
  EXPECT_EQ(posts[1].Json()["content"]["positions"].size(), 1u);
  EXPECT_EQ(posts[2].path, u"/api/v2/itemcode/");
  for (const CloudPost& post : posts) EXPECT_TRUE(stand.SignatureVerifies(post));
  const Json sent = posts[0].Json();
  EXPECT_EQ(sent["key"], "stand-key");
  EXPECT_EQ(sent["content"]["causeDocumentDate"], "2024-03-05T14:07:09");
  EXPECT_EQ(sent["content"]["prepaymentSum"], 100.0);
  EXPECT_EQ(sent["content"]["postpaymentSum"], 200.0);
  EXPECT_EQ(
      posts[2].Json()["content"].dump(),
      R"({"plannedStatus":2,"itemCode":"010460000000000021ABC\u001d91EE06","quantityMeasurementUnit":0,)"
      R"("quantity":1.5})");
}

// The price has a third decimal on purpose: the JSON must carry 79.99 for 79.993. The payments
// match the line, since 1.5 × 79.993 = 119.9895, or 119.99 when rounded, and 100 + 19.99 is the
// same.
TPositions1C Receipt22(const QString& name) {
  TPositions1C receipt;
  receipt.FID = u"{22222222-0000-4000-8000-000000000001}"_s;
  receipt.FPaymentType = 1;
  receipt.FTaxVariant = 0;
  receipt.FCash = Currency::FromDouble(100);
  receipt.FCredit = Currency::FromDouble(19.99);
  TFiscalString22 line;
  line.FName = name;
  line.FQuantity = 1.5;
  line.FPriceWithDiscount = 79.993;
  line.FTax = 3;
  line.FSignMethodCalculation = 4;
  line.FSignCalculationObject = 1;
  receipt.FList = {line, TNonFiscalString{u"Спасибо"_s}};
  return receipt;
}

// The first client writes its JSON by hand in its own layout; its texts are still escaped.
TEST_F(CloudClientTest, TheFirstClientPostsItsOwnLayoutSignedAndReadsTheStatus) {
  // One 202 answer means one wait, hence the 5 s checked below.
  const CloudStand stand({u"--pending"_s, u"1"_s});
  const TODClient client = ClientFor<TODClient>(stand);
  TODDocStatus2 status;
  const Milliseconds before = Ticks();
  client.SendDocument1C(Receipt22(kHostileName), status);
  EXPECT_EQ(Ticks() - before, 5s);
  EXPECT_EQ(status.fp, u"1000000001");
  EXPECT_EQ(status.shiftNumber, u"7");
  EXPECT_TRUE(status.processedAt.isEmpty());  // not the first client's to read

  TCheckCorrectionParamsRec22 correction;
  correction.Id = u"{22222222-0000-4000-8000-000000000002}"_s;
  correction.CorrectionBaseName = u"Ошибка \"кассира\""_s;
  correction.CorrectionBaseDate = DateTime::Make(2024, 3, 5, 14, 7, 9);
  correction.Sum = correction.AdvancePayment = Currency::FromDouble(5);
  client.SendCorrection1C(correction, status);
  EXPECT_EQ(status.documentNumber, u"2");

  const std::vector<CloudPost> posts = stand.Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].path, u"/api/v2/documents/");
  EXPECT_EQ(posts[1].path, u"/api/v2/corrections/");
  for (const CloudPost& post : posts) EXPECT_TRUE(stand.SignatureVerifies(post));
  // The whole body is compared as text, so spaces, member order and number formats are all fixed:
  // six decimals for the quantity, two for money. FTax 3 goes out as tax 5, and the credit of
  // 19.99 lands in payment type 15. The expected name is escaped by the JSON library, and the next
  // check parses it back to the original.
  EXPECT_EQ(
      QString::fromUtf8(posts[0].body),
      uR"({"id": "{22222222-0000-4000-8000-000000000001}","inn": "7700000000","group": "main","content": )"
      uR"({"type": 1,"positions": [{"quantity": 1.500000,"price": 79.99,"tax": 5,"text": )"_s +
          QString::fromStdString(Json(kHostileName.toStdString()).dump()) +
          uR"(,"paymentMethodType": 4,"paymentSubjectType": 1}],"checkClose": {"payments": [)"
          uR"({"type": 1,"amount": 100.00},{"type": 2,"amount": 0.00},{"type": 14,"amount": 0.00},)"
          uR"({"type": 15,"amount": 19.99},{"type": 16,"amount": 0.00}],"taxationSystem": 0}}})"_s);
  EXPECT_EQ(QString::fromStdString(posts[0].Json()["content"]["positions"][0]["text"].get<std::string>()),
            kHostileName);
  // A tax sum that the correction never set is still sent, as 0.
  const Json sent = posts[1].Json()["content"];
  EXPECT_EQ(sent["description"], "Ошибка \"кассира\"");
  EXPECT_EQ(sent["causeDocumentDate"], "2024-03-05T14:07:09");
  EXPECT_EQ(sent["prepaymentSum"], 5.0);
  EXPECT_EQ(sent["tax6Sum"], 0.0);

  // Has the id of the first receipt but another content, which the stand answers with 409. StrEq
  // requires the whole message to match, so this client reports the HTTP status line and nothing
  // after it.
  TPositions1C again = Receipt22(u"Хлеб"_s);
  EXPECT_THAT(
      [&] { client.SendDocument1C(again, status); },
      ::testing::ThrowsMessage<Error>(::testing::StrEq("Ошибка отправки документа: HTTP/1.1 409 Conflict")));
}

// A service that takes a post and never answers it, or that never finishes a document: each send
// ends in a clear error within the request's time-out, and the retry of the same receipt takes the
// document the service holds: one sale, one fiscal document.
TEST_F(CloudClientTest, ALostAnswerIsSettledByTheStatusAndNeverFiscalisesTwice) {
  // Keeps the wait for an unanswered post short; the sends below run into this time-out.
  qputenv("TILLON_FISKORA_OD_TIMEOUT", "1");
  {
    // The stand records the post and withholds the answer. From the client's side that looks the
    // same as a post that never arrived, and the status request is what tells the two apart.
    const CloudStand stand({u"--hang-posts"_s, u"1"_s});
    TODClient2 client = ClientFor(stand);
    TODDocStatus2 status;
    client.SendDocument1C(Receipt(), status);  // the post times out; the status confirms it
    EXPECT_EQ(status.fp, u"1000000001");
    EXPECT_EQ(stand.Posts().size(), 1u);
  }
  {
    // The answer is lost and the status stays open past the tries: 1C is told the result is
    // unknown, and its retries, each with a new id, end on the one document.
    const CloudStand stand({u"--hang-posts"_s, u"1"_s, u"--pending"_s, u"3"_s});
    TODClient2 client = ClientFor(stand);
    // Two tries cannot outlast three 202 answers, so the first send must end without a result, and
    // the retry finds the document still open.
    client.RetryCount = 2;
    TPositions1C3 receipt = Receipt();
    TODDocStatus2 status;
    EXPECT_THAT([&] { client.SendDocument1C(receipt, status); },
                ::testing::ThrowsMessage<Error>(HasSubstr("has not confirmed document")));
    receipt.FId = u"{0B1C2D3E-0000-4000-8000-0000000000AA}"_s;
    client.SendDocument1C(receipt, status);
    EXPECT_EQ(status.id, u"{0B1C2D3E-0000-4000-8000-000000000001}");
    EXPECT_EQ(stand.Posts().size(), 1u);
  }
  {
    // The first client and the corrections path keep their ids the same way, and a document that
    // stays 202 for ever is never reported as done.
    const CloudStand stand({u"--pending"_s, u"forever"_s});
    TODClient client = ClientFor<TODClient>(stand);
    TCheckCorrectionParamsRec22 correction;
    correction.Id = u"{22222222-0000-4000-8000-000000000009}"_s;
    correction.Sum = correction.Cash = Currency::FromDouble(10);
    TODDocStatus2 status;
    // Each attempt replaces the last digit of the id: chop(2) removes the digit and the closing
    // brace, then the attempt number and a new brace are added, giving ids that end in 0, 1 and 2.
    // Three sends under three ids must leave a single post.
    for (int attempt = 0; attempt < 3; ++attempt) {
      correction.Id.chop(2);
      correction.Id += QString::number(attempt) + u'}';
      EXPECT_THAT([&] { client.SendCorrection1C(correction, status); },
                  ::testing::ThrowsMessage<Error>(HasSubstr("still in process after 3 status requests")));
    }
    // The same status object went through the three failed sends, so an empty fp shows that none
    // of them filled in a fiscal sign.
    EXPECT_TRUE(status.fp.isEmpty());
    EXPECT_EQ(stand.Posts().size(), 1u);
  }
}

// Interface 2.2 reads its package and hands 1C the service's numbers.
TEST_F(CloudClientTest, TheInterface22PathSendsItsPackagesAndReportsTheNumbers) {
  const CloudStand stand;
  TDeviceParams17 params;
  params.ODServerURL = stand.ServerUrl();
  params.ODINN = QString::fromUtf16(kCloudInn);
  params.ODGroup = u"main"_s;
  params.ODCertFileName = stand.Certificates().client_file;
  params.ODKeyFileName = stand.Certificates().client_key_file;
  params.ODSignKeyFileName = stand.SignKey();
  // Cuts item names to four characters: "Хлебный" must arrive as "Хлеб".
  params.ItemNameLength = 4;
  // The empty DiscountSum is deliberate: an empty attribute is accepted, whereas the text "x" in a
  // numeric one, tried at the end of the test, raises. Tax "10" in the package becomes tax 2 in
  // the JSON.
  const TCloudCheckResult22 sale = ProcessCheckOD(params, 2, 22,
                                                  uR"(<CheckPackage>
      <Parameters PaymentType="1" TaxVariant="0" CashierName="Иванова"/>
      <Positions><FiscalString Name="Хлебный" Quantity="1" PriceWithDiscount="50" SumWithDiscount="50"
          DiscountSum="" Tax="10"/></Positions>
      <Payments Cash="50" ElectronicPayment="0" AdvancePayment="0" Credit="0" CashProvision="0"/>
    </CheckPackage>)"_s);
  // The service gives shift and document number as text, and this path hands them on as integers:
  // "7" becomes 7.
  EXPECT_EQ(sale.SessionNumber, 7);
  EXPECT_EQ(sale.CheckNumber, 1);
  EXPECT_EQ(sale.FiscalSign, u"1000000001");
  EXPECT_EQ(sale.AddressSiteInspections, u"www.nalog.gov.ru");
  const TCloudCheckResult22 correction = ProcessCheckCorrectionOD(params,
                                                                  uR"(<CheckCorrectionPackage>
      <Parameters CashierName="Иванова" CorrectionType="0" TaxVariant="0" PaymentType="1" Sum="10" SumTAX20="10"/>
      <Payments Cash="10" ElectronicPayment="0" AdvancePayment="0" Credit="0" CashProvision="0"/>
    </CheckCorrectionPackage>)"_s);
  EXPECT_EQ(correction.CheckNumber, 2);
  const std::vector<CloudPost> posts = stand.Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].Json()["content"]["positions"][0]["text"], "Хлеб");
  EXPECT_EQ(posts[0].Json()["content"]["positions"][0]["tax"], 2);
  EXPECT_EQ(posts[1].path, u"/api/v2/corrections/");
  // SumTAX20 of the package ends up in tax1Sum.
  EXPECT_EQ(posts[1].Json()["content"]["tax1Sum"], 10.0);
  EXPECT_THROW(
      ProcessCheckOD(params, 2, 22, uR"(<CheckPackage><Parameters PaymentType="x"/></CheckPackage>)"_s),
      Error);
  EXPECT_EQ(stand.Posts().size(), 2u);  // a malformed package sends nothing
}

// The receipt's members that depend on its data, read back from the JSON that would be posted.
TEST(CloudJson, ReceiptMembersFollowThePackage) {
  TPositions1C3 receipt = Receipt();
  TFiscalString32 line = Line(u"Молоко"_s);
  line.FMeasurementUnit = u"шт"_s;
  line.FMeasureOfQuantity = 0;
  line.FExciseAmount = u"19.99"_s;
  line.FGoodCodeData.Enabled = true;
  line.FGoodCodeData.KMK = "KMK-CODE";
  line.FGoodCodeData.EAN13 = "4600000000000";
  // The counterpart of the first line: its unit is the numeric text "11", which is sent as the
  // code itself, and its item code comes from FMarkingCode instead of FGoodCodeData. Here
  // plannedStatus is expected, while the first line must not have it.
  TFiscalString32 counted = Line(u"Гвозди"_s);
  counted.FMeasurementUnit = u"11"_s;
  counted.FMarking = "x";
  counted.FMarkingRaw = u"RAW"_s;
  counted.FMarkingCode = "0104600000000000215abc";
  receipt.FList = {line, counted};
  receipt.FAgentData.Enabled = true;
  receipt.FAgentData.AcquirerOperatorPhone = u"+70000000001"_s;
  receipt.FVendorData.Enabled = true;
  receipt.FVendorData.VendorPhone = u"+70000000002"_s;
  receipt.FCustomerPhone = u"+70000000003"_s;

  // The text is parsed back instead of compared, so these checks do not depend on the order of the
  // members.
  Json json = Json::parse(GetJsonODCheck(receipt, u"7700000000"_s, u"main"_s, {}).toStdString());
  const Json& content = json["content"];
  EXPECT_EQ(content["paymentOperatorPhoneNumbers"], Json::array({"+70000000001"}));
  EXPECT_EQ(content["supplierPhoneNumbers"], Json::array({"+70000000002"}));
  EXPECT_EQ(content["customerContact"], "+70000000003");
  const Json& first = content["positions"][0];
  EXPECT_EQ(first["quantityMeasurementUnit"], 0);  // "шт" is no code: its measure is sent
  EXPECT_EQ(first["unitOfMeasurement"], "шт");
  EXPECT_EQ(first["excise"], 19.99);
  EXPECT_EQ(first["itemCode"], "KMK-CODE");
  EXPECT_FALSE(first.contains("plannedStatus"));
  EXPECT_EQ(first["barcodes"].dump(), R"({"ean13":"4600000000000"})");
  const Json& second = content["positions"][1];
  EXPECT_EQ(second["quantityMeasurementUnit"], 11);
  EXPECT_EQ(second["itemCode"], "0104600000000000215abc");
  EXPECT_EQ(second["plannedStatus"], 1);
  EXPECT_EQ(second["nomenclatureCode"], "RAW");

  receipt.FFFDVersion = 2;  // format 1.05 carries no item codes
  json = Json::parse(GetJsonODCheck(receipt, u"7700000000"_s, u"main"_s, {}).toStdString());
  for (const Json& position : json["content"]["positions"]) {
    EXPECT_FALSE(position.contains("itemCode"));
    EXPECT_FALSE(position.contains("quantityMeasurementUnit"));
  }

  // A decimal comma is refused with an error, not read as 19 or left out. FFFDVersion is still 2
  // at this point, so the excise amount is checked in that format too.
  std::get<TFiscalString32>(receipt.FList[0]).FExciseAmount = u"19,99"_s;
  EXPECT_THROW(GetJsonODCheck(receipt, u"7700000000"_s, u"main"_s, {}), Error);
}

// A damaged or incomplete answer must raise and not yield a status with empty fields, which a
// caller could take for a result. The rows cover no body at all, a missing field, valid JSON that
// is not an object, and JSON that breaks off.
TEST(CloudJson, StatusAnswersAreReadStrictly) {
  const std::pair<QByteArray, const char*> bad[] = {
      {"", "Empty answer"},
      {R"({"id":"1"})", "Json parse error: no field fnsWebsite"},
      {"[1]", "Json parse error"},
      {"{", "Json parse error"},
  };
  for (const auto& [body, error] : bad) {
    EXPECT_THAT([&] { ParseDocStatus(body); }, ::testing::ThrowsMessage<Error>(HasSubstr(error)))
        << body.data();
  }
  EXPECT_THAT([] { ParseKMCheckDocStatus(R"({"id":"1"})"); },
              ::testing::ThrowsMessage<Error>(HasSubstr("no field checkResult")));
  // An answer without the oismResponse part is valid: the optional stays empty, and the negative
  // result code is kept as it is.
  const TKMCheckDocStatus bare = ParseKMCheckDocStatus(
      R"({"id":"1","checkResult":{"fsCheckStatus":1,"fsCheckStatusCause":0,"fsItemCodeType":5,)"
      R"("checkResult":0,"oismCheckResultCode":-1}})");
  EXPECT_EQ(bare.oismCheckResultCode, -1);
  EXPECT_FALSE(bare.oismResponse);
}

}  // namespace
}  // namespace tillon::driver::onec::testing
