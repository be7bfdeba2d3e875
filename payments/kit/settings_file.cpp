/*
 * Cuts a raw value out of settings text and parses integers from such values; both steps report
 * failure as an empty optional, so a caller can keep its old value.
 */
#include "payments/kit/settings_file.h"

#include <limits>

namespace tillon::payments {

std::optional<QByteArray> FindSettingValue(QByteArrayView text, QByteArrayView key) {
  const QByteArray needle = key.toByteArray() + '=';
  const qsizetype at = text.indexOf(needle);
  if (at < 0) return std::nullopt;
  const qsizetype start = at + needle.size();
  qsizetype end = text.indexOf('\n', start);
  if (end < 0) end = text.size();
  QByteArrayView value = text.sliced(start, end - start);
  if (value.endsWith('\r')) value.chop(1);
  return value.toByteArray();
}

std::optional<int32_t> ReadSettingInteger(QByteArrayView value, int longest) {
  // Blanks and the sign count towards the limit too.
  value = value.first(std::min<qsizetype>(value.size(), longest));
  qsizetype at = 0;
  while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
  bool negative = false;
  if (at < value.size() && (value[at] == '-' || value[at] == '+')) negative = value[at++] == '-';
  int64_t number = 0;
  const qsizetype digits_from = at;
  for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
    number = number * 10 + (value[at] - '0');
    // Checking after each digit keeps the 64-bit sum from overflowing. One past the maximum is let
    // through so that "-2147483648" parses; without the minus the final range check rejects it.
    if (number > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  // An empty value or a lone "-" ends here, while "12abc" gives 12.
  if (at == digits_from) return std::nullopt;
  if (negative) number = -number;
  if (number > std::numeric_limits<int32_t>::max() || number < std::numeric_limits<int32_t>::min()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(number);
}

}  // namespace tillon::payments
