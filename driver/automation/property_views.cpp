/*
 * Converts engine fields to and from the forms in which clients see them, through free functions
 * that the row templates can take as getter and setter. Nothing is cached: a get computes its
 * answer from the current state, and a put overwrites the stored field, so LineDataHex and
 * LineData2 are two views of the same LineData. The date and hex views share the helpers below.
 * Malformed hex or decimal lists are cut at the first bad number, whereas a malformed time raises
 * an error. The log limits bypass the state and go to the global logger.
 */
#include "driver/automation/property_views.h"

#include <QTime>

#include "driver/common/log_file.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"

namespace tillon::driver::views {
namespace {

// Bytes 5, 3, 24 give 5 March 2024. Unset bytes such as day 0 or month 0 make no date, and the
// result is then 0 instead of an error.
double DateOf(uint8_t day, uint8_t month, uint8_t year) {
  const std::optional<DateTime> date = DateTime::TryMake({.year = 2000 + year, .month = month, .day = day});
  return date ? date->ToDays() : 0;
}

// The year byte holds 0 to 255, so years 2000 to 2255 survive a put and a get; 2024 is stored as
// 24. An earlier year wraps: 1999 gives -1, stored as 255.
void PutDate(double date, uint8_t& day, uint8_t& month, uint8_t& year) {
  const DateTimeFields fields = DateTime::FromDays(date).Fields();
  day = static_cast<uint8_t>(fields.day);
  month = static_cast<uint8_t>(fields.month);
  year = static_cast<uint8_t>(fields.year - 2000);
}

QString ToHex(const QByteArray& bytes) {
  QStringList parts;
  // The cast to unsigned keeps bytes from 0x80 up from turning negative where char is signed.
  // Bytes 10 and 255 give "0A FF", and an empty array gives an empty string.
  for (const char byte : bytes)
    parts << u"%1"_s.arg(static_cast<uint8_t>(byte), 2, 16, QChar(u'0')).toUpper();
  return parts.join(u' ');
}

// Blanks are optional between full pairs: "1B40" and "1B 40" both give the bytes 0x1B and 0x40.
QByteArray FromHex(const QString& text) {
  QByteArray bytes;
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] == u' ') {
      ++i;
      continue;
    }
    // Takes two characters unless the text ends or a blank follows, so "ABC" is read as AB and
    // then C, giving 0xAB and 0x0C. With two digits at most, the value always fits one byte.
    const qsizetype length = i + 1 < text.size() && text[i + 1] != u' ' ? 2 : 1;
    bool ok = false;
    const uint value = text.mid(i, length).toUInt(&ok, 16);
    // A pair with one bad character is dropped whole: "1B 4G 40" yields just 0x1B.
    if (!ok) break;
    bytes.append(static_cast<char>(value));
    i += length;
  }
  return bytes;
}

}  // namespace

double FirstSessionDate(const TDriverState& s) {
  return DateOf(s.FFirstSessionDay, s.FFirstSessionMonth, s.FFirstSessionYear);
}
void SetFirstSessionDate(TDriverState& s, double date) {
  PutDate(date, s.FFirstSessionDay, s.FFirstSessionMonth, s.FFirstSessionYear);
}
double LastSessionDate(const TDriverState& s) {
  return DateOf(s.FLastSessionDay, s.FLastSessionMonth, s.FLastSessionYear);
}
void SetLastSessionDate(TDriverState& s, double date) {
  PutDate(date, s.FLastSessionDay, s.FLastSessionMonth, s.FLastSessionYear);
}
double LastKPKDate(const TDriverState& s) { return DateOf(s.FLastKPKDay, s.FLastKPKMonth, s.FLastKPKYear); }
// Hour and minute bytes that make no valid time, such as hour 25, give 0 instead of an error.
double LastKPKTime(const TDriverState& s) {
  const std::optional<DateTime> time = DateTime::TryMake({.hour = s.FLastKPKHour, .minute = s.FLastKPKMin});
  return time ? time->ToDays() : 0;
}
// Prints the stored bytes without checking them, so three zero bytes read "00.00.2000" while
// LastKPKDate gives 0 for them.
QString LastKPKDateStr(const TDriverState& s) {
  return Format(u"%.2d.%.2d.%.4d", s.FLastKPKDay, s.FLastKPKMonth, 2000 + s.FLastKPKYear);
}
QString LastKPKTimeStr(const TDriverState& s) {
  return Format(u"%.2d:%.2d:00", s.FLastKPKHour, s.FLastKPKMin);
}

QString LineDataHex(const TDriverState& s) { return ToHex(s.LineData); }
void SetLineDataHex(TDriverState& s, const QString& text) { s.LineData = FromHex(text); }
// BarCode is kept as text, so both directions pass through the ANSI code page: the hex shows its
// ANSI bytes, not its UTF-16 units, and "A" reads as "41".
QString BarcodeHex(const TDriverState& s) { return ToHex(ToAnsi(s.BarCode)); }
void SetBarcodeHex(TDriverState& s, const QString& text) { s.BarCode = FromAnsi(FromHex(text)); }

QString LineData2(const TDriverState& s) {
  QStringList numbers;
  for (const char byte : s.LineData) numbers << QString::number(static_cast<uint8_t>(byte));
  return numbers.join(u';');
}
// Empty entries are skipped and blanks around a number ignored, so "27;; 64;" gives 27 and 64.
void SetLineData2(TDriverState& s, const QString& text) {
  QByteArray bytes;
  for (const QString& number : text.split(u';', Qt::SkipEmptyParts)) {
    bool ok = false;
    // A negative or non-decimal entry ends the list. A number above 255 is accepted and keeps its
    // low 8 bits, so 300 is stored as 44.
    const uint value = number.trimmed().toUInt(&ok);
    if (!ok) break;
    bytes.append(static_cast<char>(value));
  }
  // Replaces the whole of LineData even after an early stop; if the first entry is bad, it becomes
  // empty.
  s.LineData = bytes;
}

QString TimeStr(const TDriverState& s) {
  const DateTimeFields time = DateTime::FromDays(s.FECRTime).Fields();
  return Format(u"%.2d:%.2d:%.2d", time.hour, time.minute, time.second);
}
// The field is assigned after parsing has succeeded, so a put that raises leaves the earlier time
// in place.
void SetTimeStr(TDriverState& s, const QString& text) {
  QTime time = QTime::fromString(text.trimmed(), u"H:mm:ss"_s);
  // The form without seconds is tried second, and "9:05" is stored as 09:05:00.
  if (!time.isValid()) time = QTime::fromString(text.trimmed(), u"H:mm"_s);
  if (!time.isValid()) throw Error(Format(u"'%s' is not a valid time", text));
  s.FECRTime = DateTime::MakeTime(time.hour(), time.minute(), time.second()).ToDays();
}

// The state argument is unused but gives these functions the shape that the property rows call. A
// limit set through one driver object therefore applies to every other one in the process.
int32_t LogMaxFileSize(const TDriverState&) { return GlobalLogger().MaxFileSize(); }
void SetLogMaxFileSize(TDriverState&, int32_t value) { GlobalLogger().SetMaxFileSize(value); }
int32_t LogMaxFileCount(const TDriverState&) { return GlobalLogger().MaxFileCount(); }
void SetLogMaxFileCount(TDriverState&, int32_t value) { GlobalLogger().SetMaxFileCount(value); }

}  // namespace tillon::driver::views
