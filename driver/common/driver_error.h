// The exception that carries a driver result code up to the engine, which keeps its code and text
// as the result of the operation. Below the engine every failure is an exception; the engine's send
// path turns each into a code.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/core/error.h"

namespace tillon::driver {

// Result codes that the link raises. Device errors are the device's error byte, 1 to 255.
inline constexpr int32_t kNoHardware = -1;       // the device does not answer
inline constexpr int32_t kPortUnavailable = -2;  // the serial port cannot be opened
inline constexpr int32_t kPortBusy = -3;         // another program holds the serial port
inline constexpr int32_t kBadAnswerLength = -7;  // the answer is shorter than its fields
inline constexpr int32_t kOtherError = -8;       // any other exception, with its message
inline constexpr int32_t kInvalidProperty = -9;  // an input property out of range
inline constexpr int32_t kNotSupported = -12;    // not built in this version of the driver
inline constexpr int32_t kConnectionError = -16;

// The texts that go with them. The first letter of the two port texts is the Cyrillic Es.
inline constexpr char16_t kNoHardwareText[] = u"Нет связи";
inline constexpr char16_t kPortUnavailableText[] = u"СOM порт недоступен";
inline constexpr char16_t kPortBusyText[] = u"СOM порт занят другим приложением";
inline constexpr char16_t kBadAnswerLengthText[] = u"Неверная длина ответа";
inline constexpr char16_t kNoErrorText[] = u"Ошибок нет";

class EDriverError : public Error {
 public:
  EDriverError(int32_t code, const QString& message)
      : Error(message), FErrorCode(code), FWideMessage(message) {}
  ~EDriverError() override = default;

  int32_t ErrorCode() const { return FErrorCode; }
  const QString& WideMessage() const { return FWideMessage; }

 private:
  int32_t FErrorCode;
  QString FWideMessage;
};

[[noreturn]] inline void RaiseError(int32_t code, const QString& message) {
  throw EDriverError(code, message);
}

// -1 "Нет связи": the device did not answer, or not as the protocol says.
[[noreturn]] inline void NoHardwareError() { RaiseError(kNoHardware, QString::fromUtf16(kNoHardwareText)); }

// -7 "Неверная длина ответа" when `size` is below `min_length`.
inline void CheckMinLength(qsizetype size, qsizetype min_length) {
  if (size < min_length) RaiseError(kBadAnswerLength, QString::fromUtf16(kBadAnswerLengthText));
}

}  // namespace tillon::driver
