/*
 * Runs the built module in the test process against a gateway stand started for each test. The
 * constructor prepares the folder and environment, `Start` writes the settings and calls Init, and
 * the wrappers turn each export's record into a `PayAnswer`. `Steer` reaches the stand directly,
 * past the module, to set up cards or read what arrived.
 */
#include "payments/modules/giftora/tests/giftora_fixture.h"

#include "payments/modules/giftora/settings.h"
#include "platform/core/code_page.h"
#include "platform/io/http.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::giftora {
namespace {

QByteArray Copy(const char* text) { return text ? QByteArray(text) : QByteArray(); }

// Copies until either side ends or `stop` is asked.
void Pass(Stream& from, Stream& to, std::stop_token stop) {
  // A throw from either stream ends the copy quietly; one that escaped a thread would terminate
  // the process.
  try {
    while (!stop.stop_requested()) {
      const QByteArray bytes = from.ReadSome(16384, Deadline::Never(), stop);
      if (!bytes.isEmpty()) to.Write(bytes, Deadline::Never(), stop);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

// `relay_` is the last member, so its thread starts once the listener and port exist and is joined
// before they go.
RelayThatGoesAway::RelayThatGoesAway(uint16_t gateway_port, int connections)
    : relay_([this, gateway_port, connections](std::stop_token stop) {
        for (int i = 0; i < connections; ++i) {
          std::unique_ptr<TcpSocket> client = listener_->Accept(Deadline::Never(), stop);
          // Closed on accepting the last client, before serving it: with 2 connections, a third is
          // refused while the second still runs.
          if (i + 1 == connections) listener_.reset();
          if (!client) return;
          TcpSocket gateway(u"127.0.0.1"_s, gateway_port, Deadline::Never(), stop);
          // Declared after both sockets, which it borrows, so it is joined before they are
          // destroyed.
          std::jthread back([&](std::stop_token inner) { Pass(gateway, *client, inner); });
          Pass(*client, gateway, stop);
          back.request_stop();
        }
        // Matters for zero connections, when the loop never runs.
        listener_.reset();
      }) {}

QByteArray Ansi(QStringView text) { return ToAnsi(text); }

GiftoraTest::GiftoraTest(const QStringList& gateway_arguments)
    : gateway_(u"stands/giftgateway/gift_gateway.py"_s, certificates_.ServerArguments() + gateway_arguments) {
  MakeFolders(Folder());
  qputenv("TILLON_CA_FILE", certificates_.ca_file.toLocal8Bit());
  qputenv("TILLON_GIFTORA_PASSWORD_KEY", kPasswordKey);
}

GiftoraTest::~GiftoraTest() {
  // Members outlive this body, so the library is still loaded here.
  EXPECT_EQ(done_(), 1);
  qunsetenv("TILLON_CA_FILE");
  qunsetenv("TILLON_GIFTORA_PASSWORD_KEY");
}

// May be called repeatedly, without Done between. A failed ASSERT leaves only this function, not
// the test.
void GiftoraTest::Start(const GatewayOptions& options) {
  PaySettings settings;
  settings.Host = options.host;
  settings.Port = options.port != 0 ? options.port : gateway_.Port();
  settings.Login = options.login;
  settings.Password = options.password;
  settings.MinimalPrice = options.minimal;
  settings.MaximumPrice = options.maximal;
  settings.Width = options.width;
  ASSERT_EQ(WriteSettings(settings, ModuleDataPath(Folder(), u"Properties.xml")), 0);
  TErrorStruct error{};
  ASSERT_EQ(init_(ToAnsi(Folder() + u"Giftora.so"_s).constData(), &error), 1);
}

QByteArray GiftoraTest::Journal() const {
  // The marker tells a journal that gave no content from one that is empty.
  return TryReadFile(ModuleDataPath(Folder(), u"Transactions.dt")).value_or("<none>");
}

PayAnswer GiftoraTest::Call(PayFunction* function, const PayRequest& request) {
  TPayStructure5 record{};
  record.Amount = request.amount;
  // Borrowed from `request`, which must outlive the call; no card number becomes null.
  record.CardNumber = request.card_number ? request.card_number->constData() : nullptr;
  record.CheckNumber = request.check_number;
  record.ComissionAmount = request.commission;
  PayAnswer answer;
  answer.result = function(&record);
  answer.error = record.Error;
  answer.error_message = Copy(record.ErrorMsg);
  answer.print = Copy(record.StringFoPrint);
  answer.buy = Copy(record.StringForBuy);
  return answer;
}

PayAnswer GiftoraTest::Nominal(const QByteArray& card) {
  TGiftCardStructure2 record{};
  record.CardNumber = card.constData();
  PayAnswer answer;
  answer.result = nominal_(&record);
  answer.error = record.Error;
  answer.error_message = Copy(record.ErrorMsg);
  // In kopecks: a nominal of 1000 roubles comes back as 100000.
  answer.amount = record.Amount;
  return answer;
}

Json GiftoraTest::Steer(const QString& command, const Json& value) {
  const HttpResponse response = SendHttp({.method = "POST",
                                          .url = gateway_.Url(u"/stand/" + command),
                                          .headers = {{"Content-Type", "application/json"}},
                                          .body = QByteArray::fromStdString(value.dump()),
                                          .ca_file = certificates_.ca_file});
  if (response.status != 200) throw Error(u"The stand refused " + command);
  return Json::parse(response.body.toStdString());
}

void GiftoraTest::AddCards() {
  Steer(u"card"_s, {{"number", kPrepaidCard}, {"nominal", 1000}, {"returned", "6006 49** **** 0017"}});
  // The "comm" is in roubles: 50 matches a commission of 5000 kopecks, so 300000 paid refills
  // 2950.
  Steer(u"card"_s,
        {{"number", kRefillCard}, {"refillable", true}, {"comm", "50"}, {"returned", "6006 49** **** 0028"}});
}

}  // namespace tillon::giftora
