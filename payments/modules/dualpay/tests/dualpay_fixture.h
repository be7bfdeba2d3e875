// Drives the built Dualpay module through its exports, against the connector stand, as the payment
// manager would: records it owns, texts it sends, answers it copies.
#pragma once

#include <deque>

#include "payments/interface/payment_module.h"
#include "platform/automation/class_registry.h"
#include "platform/core/clock.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::dualpay {

// What the manager would send in a pay record; texts are kept here for the call.
struct PayRequest {
  int32_t amount = 0;
  std::optional<QByteArray> card_number = QByteArray("4276380012345678=2512101");
  int32_t kkm_number = 1;
  int32_t check_number = 7;
  std::optional<QByteArray> auth_code, rrn, qr_code;
};

// What the manager copies out of the record after the call.
struct PayAnswer {
  int32_t result = -1;
  int32_t error = 0;
  std::optional<QByteArray> error_message, slip, auth_code, rrn, card_number, card_type;
};

class DualpayTest : public testing::Test {
 public:
  static std::vector<std::pair<int32_t, QByteArray>>& LogLines();

 protected:
  using PayFunction = int32_t(TPayStructure12*);

  DualpayTest();
  ~DualpayTest() override;

  // Writes the settings file, unless `settings` is empty, and calls Init with the module's path.
  void Start(const QByteArray& settings = {});
  QString Folder() const { return TestPath("pos") + u"/"_s; }
  QByteArray Journal() const {
    return TryReadFile(ModuleDataPath(Folder(), u"InpasDualConnectorTrans.txt")).value_or("<none>");
  }

  PayAnswer Call(PayFunction* function, const PayRequest& request, const char* slip_in_front = nullptr);
  PayAnswer Pay(const PayRequest& request) { return Call(pay_, request); }
  PayAnswer CloseDay() { return Call(close_day_, {.card_number = std::nullopt}); }
  PayAnswer PrintReport() { return Call(print_report_, {.card_number = std::nullopt}); }
  PayAnswer PrintCheckCopy() { return Call(print_check_copy_, {.card_number = std::nullopt}); }

  // The stand's world, as JSON text parsed.
  QString StandState() const { return desk_.Get(u"State").ToText(); }

  ManualClock clock_{DateTime::Make(2024, 3, 15, 10, 4, 5), ManualClock::Sleepers::kAllMoveTime};
  SharedLibrary library_{u"Dualpay"_s};
  Variant desk_ = Variant(CreateObject(u"TillonStand.ConnectorDesk"));
  ui::DialogDriver user_;

  TGetInfoFn get_info_ = library_.Require<TGetInfoFn>("GetInfo");
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  TSetLogFn set_log_ = library_.Require<TSetLogFn>("SetLog");
  TShowPropertiesFn show_properties_ = library_.Require<TShowPropertiesFn>("ShowProperties");
  PayFunction* pay_ = library_.Require<PayFunction>("Pay");
  PayFunction* close_day_ = library_.Require<PayFunction>("CloseDay");
  PayFunction* print_report_ = library_.Require<PayFunction>("PrintReport");
  PayFunction* print_check_copy_ = library_.Require<PayFunction>("PrintCheckCopy");
};

// The Windows-1251 bytes of a text.
QByteArray Ansi(QStringView text);

}  // namespace tillon::dualpay
