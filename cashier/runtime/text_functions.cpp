#include "cashier/runtime/library.h"
#include "platform/core/text.h"

namespace tillon::cashier {

int32_t GenStrLen(const QString& text) { return static_cast<int32_t>(text.size()); }

// The search runs on the UTF-8 forms, and the position is the count of characters up to the end of
// the match less the pattern's own; for well-formed texts that is the UTF-16 position.
int32_t GenStrFind(const QString& text, const QString& pattern) {
  if (pattern.isEmpty()) return 0;
  const QByteArray haystack = text.toUtf8();
  const QByteArray needle = pattern.toUtf8();
  const qsizetype at = haystack.indexOf(needle);
  if (at < 0) return 0;
  const qsizetype through_match = QString::fromUtf8(haystack.left(at + needle.size())).size();
  const qsizetype pattern_length = pattern.size();
  if (through_match < pattern_length) return 0;
  return static_cast<int32_t>(through_match - (pattern_length - 1));
}

QString GenStrReplace(const QString& text, const QString& pattern, const QString& replacement) {
  if (pattern.isEmpty()) return text;
  return QString::fromUtf8(text.toUtf8().replace(pattern.toUtf8(), replacement.toUtf8()));
}

int32_t GenStrOccurrenceCount(const QString& text, const QString& pattern) {
  if (text.isEmpty() || pattern.isEmpty()) return 0;
  const qsizetype removed = text.size() - QString(text).remove(pattern, Qt::CaseSensitive).size();
  return static_cast<int32_t>(removed / pattern.size());
}

int32_t GenStrLineCount(const QString& text) { return static_cast<int32_t>(text.count(u'\n') + 1); }

QString GenStrGetLine(const QString& text, int32_t n) {
  if (n < 1) return {};
  qsizetype start = 0;
  for (int32_t line = 1; line < n; ++line) {
    const qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) return {};
    start = end + 1;
  }
  const qsizetype end = text.indexOf(u'\n', start);
  return text.mid(start, end < 0 ? -1 : end - start);
}

QString GenMid(const QString& text, int32_t start, int32_t count) {
  const int64_t from = std::max<int64_t>(start, 1);
  const int64_t length = text.size();
  if (length < from) return {};
  const int64_t remaining = length - from + 1;
  const int64_t taken = count < 0 ? remaining : std::min<int64_t>(count, remaining);
  return text.mid(from - 1, taken);
}

QString GenLeft(const QString& text, int32_t count) { return count <= 0 ? QString() : text.left(count); }

QString GenRight(const QString& text, int32_t count) { return count <= 0 ? QString() : text.right(count); }

QString GenTrimAll(const QString& text) { return Trim(text); }
QString GenTrimLeft(const QString& text) { return TrimLeft(text); }
QString GenTrimRight(const QString& text) { return TrimRight(text); }

bool GenIsBlankString(const QString& text) { return Trim(text).isEmpty(); }

QString GenChar(int32_t code) { return QString(QChar(static_cast<char16_t>(code))); }

}  // namespace tillon::cashier
