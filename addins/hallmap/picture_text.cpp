/*
 * Cuts out the base64 between the two marks and decodes it; Qt's default decoding skips characters
 * outside the alphabet, such as line breaks.
 */
#include "addins/hallmap/picture_text.h"

namespace tillon::hallmap {

QByteArray PictureData(const QString& text) {
  constexpr QStringView kMark = u"#base64:";
  const qsizetype start = text.indexOf(kMark);
  if (start < 0) return {};
  const qsizetype end = text.indexOf(u'}', start + kMark.size());
  if (end < 0) return {};
  return QByteArray::fromBase64(text.mid(start + kMark.size(), end - start - kMark.size()).toLatin1());
}

}  // namespace tillon::hallmap
