/*
 * Strict checks on addresses, digit strings, text files and driver values, which refuse a near
 * miss instead of repairing it. The first three report a refusal through their result, while the
 * value converters throw Error with the caller's name for the value in front of the reason.
 */
#include "stands/label_scales/label_scale.h"

#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/storage/files.h"

namespace tillon::scales_stand {

bool CanonicalAddress(const QString& address) {
  const QStringList parts = address.split(u'.');
  if (parts.size() != 4) return false;
  for (const QString& part : parts) {
    bool ok = false;
    const int number = part.toInt(&ok);
    // Printing the number back catches spellings that toInt accepts: "007" parses to 7, and "7"
    // differs from "007".
    if (!ok || number < 0 || number > 255 || QString::number(number) != part) return false;
  }
  return true;
}

bool Digits(const QString& text, int most) {
  if (text.isEmpty() || text.size() > most) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

std::optional<QStringList> ReadLines(const QString& path, CodePage code_page) {
  const std::optional<QByteArray> bytes = TryReadFile(path);
  if (!bytes) return std::nullopt;
  QStringList lines;
  if (bytes->isEmpty()) return lines;
  if (!bytes->endsWith("\r\n")) return std::nullopt;
  // Dropping the final CR LF first keeps split from yielding an extra empty line. "a\r\nb\r\n"
  // gives "a\r" and "b", so a CR must remain on each part but the last.
  const QList<QByteArray> parts = bytes->chopped(2).split('\n');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (last ? parts[i].contains('\r') : !parts[i].endsWith('\r')) return std::nullopt;
    const QByteArray bare = last ? parts[i] : parts[i].chopped(1);
    lines.append(code_page == CodePage::kOem ? FromOem(bare) : FromAnsi(bare));
  }
  return lines;
}

int WholeNumber(const Variant& value, QStringView what) {
  if (!value.IsNumber()) throw Error(Format(u"%s: ожидается число", what));
  const Currency number = value.ToCurrency();
  // 2.5 rounds to 3 and is refused; 2.0 equals its own rounding and passes.
  if (number.Round(0, Rounding::kHalfAway) != number) throw Error(Format(u"%s: ожидается целое число", what));
  return static_cast<int>(value.ToInt64());
}

Currency Amount(const Variant& value, QStringView what) {
  if (!value.IsNumber()) throw Error(Format(u"%s: ожидается число", what));
  const Currency number = value.ToCurrency();
  if (number < Currency()) throw Error(Format(u"%s: отрицательное значение", what));
  return number;
}

QString TextOf(const Variant& value, QStringView what) {
  if (!value.IsText()) throw Error(Format(u"%s: ожидается строка", what));
  return value.ToText();
}

}  // namespace tillon::scales_stand
