// The manager's own failures: a code and a Russian text. The automation object turns them into
// LastError and LastErrorMsg; a module's failures travel in its records instead.
#pragma once

#include <QString>

#include "payments/interface/payment_module.h"
#include "platform/core/error.h"

namespace tillon::tendora {

class EKorvelException : public Error {
 public:
  // An empty text stands for the table's text of the code.
  EKorvelException(int32_t code, const QString& text = {});
  ~EKorvelException() override;

  int32_t ErrorCode() const { return code_; }

 private:
  int32_t code_;
};

// The table's text of a code; empty for a code that has none.
QString GetErrorDescription(int32_t code);

[[noreturn]] void RaiseError(int32_t code, const QString& text = {});
// A module's error record: its ANSI text, or the table's text of its code when it gave none.
[[noreturn]] void RaiseError(const TErrorStruct& error);

// The manager's codes by name.
namespace code {
inline constexpr int32_t kIniNotFound = 1002;
inline constexpr int32_t kPayTypeUnavailable = 1003;
inline constexpr int32_t kNoPay = 1004;
inline constexpr int32_t kNoCancel = 1005;
inline constexpr int32_t kNoServicePay = 1006;
inline constexpr int32_t kNoCloseDay = 1007;
inline constexpr int32_t kNoCardNumber = 1010;
inline constexpr int32_t kNoAmount = 1012;
inline constexpr int32_t kWrongVersion = 1013;
inline constexpr int32_t kNoVoicePay = 1015;
inline constexpr int32_t kNoGiftCards = 1022;
inline constexpr int32_t kNoDiscountCards = 1025;
inline constexpr int32_t kNoArbitraryNominal = 1026;
inline constexpr int32_t kNotInitialised = 1029;
inline constexpr int32_t kNoPrePay = 1034;
inline constexpr int32_t kUnknown = -99;
}  // namespace code

}  // namespace tillon::tendora
