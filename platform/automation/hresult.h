// Status codes of automation calls, with COM's values.
#pragma once

#include <cstdint>

#include "platform/core/error.h"

namespace tillon {

using HResult = int32_t;

namespace hr {
inline constexpr HResult kOk = 0;
// Positive, so Failed() counts it as a success although it differs from kOk. Comparing with kOk is
// therefore a stricter test than Failed().
inline constexpr HResult kFalse = 1;
// The literal does not fit a signed 32-bit integer, so the cast wraps it to a negative number:
// 0x80004001 becomes -2147467263. The failure codes below rely on the same wrap.
inline constexpr HResult kNotImplemented = HResult(0x80004001);
inline constexpr HResult kNoInterface = HResult(0x80004002);
inline constexpr HResult kPointer = HResult(0x80004003);
inline constexpr HResult kFail = HResult(0x80004005);
inline constexpr HResult kUnexpected = HResult(0x8000FFFF);
// Member tables answer this both for an unknown DISPID and for a member that does not allow the
// requested kind of access, such as a put to a read-only row.
inline constexpr HResult kMemberNotFound = HResult(0x80020003);
inline constexpr HResult kParamNotFound = HResult(0x80020004);
inline constexpr HResult kTypeMismatch = HResult(0x80020005);
inline constexpr HResult kUnknownName = HResult(0x80020006);
inline constexpr HResult kException = HResult(0x80020009);
inline constexpr HResult kOverflow = HResult(0x8002000A);
inline constexpr HResult kBadIndex = HResult(0x8002000B);
inline constexpr HResult kBadParamCount = HResult(0x8002000E);
inline constexpr HResult kParamNotOptional = HResult(0x8002000F);
inline constexpr HResult kDivideByZero = HResult(0x80020012);
inline constexpr HResult kClassNotAvailable = HResult(0x80040111);
inline constexpr HResult kClassNotRegistered = HResult(0x80040154);
inline constexpr HResult kBadClassString = HResult(0x800401F3);
inline constexpr HResult kModuleNotFound = HResult(0x8007007E);
inline constexpr HResult kAccessDenied = HResult(0x80070005);
inline constexpr HResult kInvalidArgument = HResult(0x80070057);
inline constexpr HResult kServerUnavailable = HResult(0x800706BA);
}  // namespace hr

// The top bit of a code marks failure, which in a signed type is the sign.
constexpr bool Failed(HResult status) { return status < 0; }

// The platform's message for a status code.
QString HResultText(HResult status);

// A failed automation call or conversion: what COM's users know as an OLE error.
class AutomationError : public Error {
 public:
  explicit AutomationError(HResult code);
  AutomationError(HResult code, QStringView message);
  ~AutomationError() override;

  // Shape::Run passes this code on when an argument cannot be converted, so the caller sees the
  // conversion's own status in the refusal.
  HResult Code() const { return code_; }

 private:
  HResult code_;
};

}  // namespace tillon
