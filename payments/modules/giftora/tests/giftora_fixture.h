// Drives the built Giftora module through its exports, as the payment manager would, against the
// gift-card gateway stand over TLS.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "payments/interface/payment_module.h"
#include "platform/io/library.h"
#include "platform/io/tcp.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/testing.h"

namespace tillon::giftora {

using Json = nlohmann::ordered_json;

// Two cards of the stand: one of fixed nominal, one refillable; both numbers longer than a journal
// record holds.
inline constexpr char kPrepaidCard[] = "6006491200000000017";
// The key of the stored gateway password in the tests' settings.
inline constexpr char kPasswordKey[] = "GIFT_CARD_GATEWAY_PASSWORD_KEY";
inline constexpr char kRefillCard[] = "6006491300000000028";

// Nothing listens on port 1: a connection there is refused before any request goes out.
inline constexpr int kNobodyListens = 1;

// A network that goes away between two requests: the first `connections` to its port, one after the
// other, are passed on to the gateway's, and then nothing listens there any more.
class RelayThatGoesAway {
 public:
  RelayThatGoesAway(uint16_t gateway_port, int connections);
  uint16_t Port() const { return port_; }

 private:
  std::unique_ptr<TcpListener> listener_ = std::make_unique<TcpListener>();
  const uint16_t port_ = listener_->Port();
  std::jthread relay_;
};

struct PayRequest {
  int32_t amount = 0;
  std::optional<QByteArray> card_number = QByteArray(kPrepaidCard);
  int32_t check_number = 57;
  int32_t commission = 0;
};

struct PayAnswer {
  int32_t result = -1;
  int32_t error = 0;
  QByteArray error_message, print, buy;
  int32_t amount = 0;  // of a gift-card record
};

struct GatewayOptions {
  QByteArray host = "127.0.0.1";
  int port = 0;  // 0: the stand's
  QByteArray login = "kassa", password = "secret";
  int32_t minimal = 500, maximal = 15000;
  int32_t width = 36;
};

class GiftoraTest : public testing::Test {
 protected:
  using PayFunction = int32_t(TPayStructure5*);
  using CardFunction = int32_t(TGiftCardStructure2*);

  // `gateway_arguments` go to the gateway stand after its certificates.
  explicit GiftoraTest(const QStringList& gateway_arguments = {});
  ~GiftoraTest() override;

  // Writes Properties.xml for the stand and calls Init with the module's path.
  void Start(const GatewayOptions& options = {});
  QString Folder() const { return TestPath("pos") + u"/"_s; }
  QByteArray Journal() const;

  PayAnswer Call(PayFunction* function, const PayRequest& request);
  PayAnswer Nominal(const QByteArray& card = kPrepaidCard);
  PayAnswer Activate(const PayRequest& request) { return Call(activate_, request); }
  PayAnswer Refill(const PayRequest& request) { return Call(activate_arbitrary_, request); }
  PayAnswer Confirmation(const PayRequest& request) { return Call(pre_activation_slip_, request); }
  PayAnswer CloseDay() { return Call(close_day_, {.card_number = std::nullopt, .check_number = 0}); }

  // A command of the stand (see stands/giftgateway), its state after it.
  uint16_t GatewayPort() const { return gateway_.Port(); }
  Json Steer(const QString& command, const Json& value = Json::object());
  void Mode(const Json& mode = Json::object()) { Steer(u"mode"_s, mode); }
  void AddCards();

  TestCertificates certificates_;
  PythonPeer gateway_;
  SharedLibrary library_{"Giftora"};
  TGetInfoFn get_info_ = library_.Require<TGetInfoFn>("GetInfo");
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  TShowPropertiesFn show_properties_ = library_.Require<TShowPropertiesFn>("ShowProperties");
  PayFunction* close_day_ = library_.Require<PayFunction>("CloseDay");
  CardFunction* nominal_ = library_.Require<CardFunction>("GetGiftCardNominal");
  PayFunction* pre_activation_slip_ = library_.Require<PayFunction>("GiftCardPreActivationSlip");
  PayFunction* activate_ = library_.Require<PayFunction>("ActivateGiftCard");
  PayFunction* activate_arbitrary_ = library_.Require<PayFunction>("ActivateGiftCardArbitraryNominal");
};

QByteArray Ansi(QStringView text);

}  // namespace tillon::giftora
