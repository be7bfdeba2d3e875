// Unix times, the dotted version numbers of the update download, and the version rule of Init.
#pragma once

#include <QString>

#include "platform/core/date_time.h"

namespace tillon::tallix {

// Neither shifts for the time zone.
DateTime UnixToDateTime(uint32_t seconds);
int64_t DateTimeToUnixTime(DateTime value);

// "a.b.c.d" as b × 1000000 + c × 1000 + d; the leading part is ignored, and anything after d.
// Fewer than four parts, or a part that is no number, give 0.
uint32_t VersionToNumber(QStringView text);
// The inverse under the product's major version 5: 35001 gives "5.0.35.1". 0 gives the empty text.
QString NumberToVersion(uint32_t number);

// The configuration version that a component of `file_version` serves: "5." and the file version
// without its last part, so 1.7.19.9 serves 5.1.7.19.
QString ServedConfigVersion(QStringView file_version);
// Whether the configuration's version text matches; only the text after its first blank counts.
bool ConfigVersionMatches(QStringView config_version, QStringView file_version);

struct Timing {
  uint32_t ticks;        // milliseconds of the monotonic clock, as 32 bits
  int64_t unix_seconds;  // the local time
  int milliseconds;      // its part below the second
};
Timing GetTiming();

}  // namespace tillon::tallix
