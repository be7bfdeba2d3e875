// What the device's numbers mean: the error byte of an answer, the mode and submode bytes of its
// status, the unit of a fault report, the bill validator's poll bytes. Each lookup has a text for
// every number, a fallback included, in the interface language.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tillon::driver {

struct TPrinterError {
  // `cap_fn`: the model works with a fiscal drive, which gives some bytes texts of its own.
  static QString GetDescription(int32_t code, bool cap_fn);
};

// Of the whole mode byte; bit 7 marks a correction receipt.
QString GetECRModeDescription(int32_t mode);
QString GetAdvancedModeDescription(uint32_t mode);
QString GetDeviceCodeDescription(uint32_t code);
QString PollToDescription(int32_t poll1, int32_t poll2);

// "2400" for index 0 up to "921600" for 9; empty for any other.
QString BaudRateToStr(int32_t index);
// Two bytes, the low one first.
QByteArray WordToStr(uint16_t value);
// The language byte that the device reports in its metrics.
QString GetLanguageName(uint32_t value);

}  // namespace tillon::driver
