// Properties of the driver object that show an engine value in another form: dates kept as device
// bytes, byte strings as hex or decimal text, and the process-wide limits of the log file. Each
// get is a function of the engine, each put a function of the engine and the client's value.
#pragma once

#include "driver/engine/fiscal_printer.h"

namespace tillon::driver::views {

// Day, month and year - 2000, one byte each; 0 (30 December 1899) when they make no valid date. A
// put keeps the day, the month and the low 8 bits of year - 2000, and drops the time of day.
double FirstSessionDate(const TDriverState& state);
void SetFirstSessionDate(TDriverState& state, double date);
double LastSessionDate(const TDriverState& state);
void SetLastSessionDate(TDriverState& state, double date);
double LastKPKDate(const TDriverState& state);
double LastKPKTime(const TDriverState& state);  // hour and minute, 0 seconds
QString LastKPKDateStr(const TDriverState& state);
QString LastKPKTimeStr(const TDriverState& state);

// The parts of the IBM session date-time, as stored.
template <uint8_t TDateTimeRec::*kPart>
int32_t IBMSessionPart(const TDriverState& state) {
  return state.FIBMSessionDate.*kPart;
}

// Each byte as two upper-case hexadecimal digits, separated by one blank. A put reads numbers of
// one or two characters, a blank ending one, and stops at the first that isn't hexadecimal,
// keeping the bytes before it.
QString LineDataHex(const TDriverState& state);
void SetLineDataHex(TDriverState& state, const QString& text);
QString BarcodeHex(const TDriverState& state);
void SetBarcodeHex(TDriverState& state, const QString& text);
// The bytes as decimal numbers separated by ";", and read back from that form.
QString LineData2(const TDriverState& state);
void SetLineData2(TDriverState& state, const QString& text);

// Time as "hh:mm:ss"; a put takes "h:mm:ss" or "h:mm" and raises on any other text.
QString TimeStr(const TDriverState& state);
void SetTimeStr(TDriverState& state, const QString& text);

// The limits of the process's one log file.
int32_t LogMaxFileSize(const TDriverState& state);
void SetLogMaxFileSize(TDriverState& state, int32_t value);
int32_t LogMaxFileCount(const TDriverState& state);
void SetLogMaxFileCount(TDriverState& state, int32_t value);

}  // namespace tillon::driver::views
