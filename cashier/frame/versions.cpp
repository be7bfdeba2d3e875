#include "cashier/frame/versions.h"

#include "cashier/runtime/library.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace tillon::tallix {

DateTime UnixToDateTime(uint32_t seconds) { return DateTime::FromUnix(seconds); }

int64_t DateTimeToUnixTime(DateTime value) { return value.ToUnix(); }

uint32_t VersionToNumber(QStringView text) {
  const QList<QStringView> parts = text.split(u'.');
  if (parts.size() < 4) return 0;
  uint32_t number = 0;
  for (const auto& [part, weight] : {std::pair{parts[1], 1000000u}, {parts[2], 1000u}, {parts[3], 1u}}) {
    const std::optional<int32_t> value = cashier::TryDecimalToInt(part);
    if (!value || *value < 0) return 0;
    number += static_cast<uint32_t>(*value) * weight;
  }
  return number;
}

QString NumberToVersion(uint32_t number) {
  if (number == 0) return {};
  const QString digits = QString::number(number).rightJustified(8, u'0').right(8);
  return u"5." + QString::number(digits.left(2).toInt()) + u"." + QString::number(digits.mid(2, 3).toInt()) +
         u"." + QString::number(digits.mid(5, 3).toInt());
}

QString ServedConfigVersion(QStringView file_version) {
  const qsizetype last_point = file_version.lastIndexOf(u'.');
  return u"5." + (last_point < 0 ? file_version : file_version.first(last_point)).toString();
}

bool ConfigVersionMatches(QStringView config_version, QStringView file_version) {
  const qsizetype blank = config_version.indexOf(u' ');
  const QStringView served = blank < 0 ? config_version : config_version.sliced(blank + 1);
  return served == ServedConfigVersion(file_version);
}

Timing GetTiming() {
  const uint32_t ticks = static_cast<uint32_t>(Ticks().count());
  const DateTime now = Now();
  return {ticks, now.ToUnix(), now.Fields().millisecond};
}

}  // namespace tillon::tallix
