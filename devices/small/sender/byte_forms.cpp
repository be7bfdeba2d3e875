/*
 * Turns a text into the bytes a destination receives, by way of the Windows-1251 and DOS code
 * pages or as UTF-16 laid out by hand.
 */
#include "devices/small/sender/byte_forms.h"

#include "platform/core/code_page.h"

namespace tillon::sender {
namespace {

QByteArray Utf16Le(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (const QChar character : text) {
    bytes.append(static_cast<char>(character.unicode() & 0xff));
    bytes.append(static_cast<char>(character.unicode() >> 8));
  }
  return bytes;
}

}  // namespace

// The first pass through Windows-1251 reduces the text to what that page holds, before the DOS
// page sees it.
QString DosCharacters(QStringView text) { return FromAnsi(ToOem(FromAnsi(ToAnsi(text)))); }

QByteArray ByteForm(QStringView text, bool convert, bool dos) {
  if (convert) return dos ? ToOem(FromAnsi(ToAnsi(text))) : ToAnsi(text);
  return Utf16Le(dos ? QStringView(DosCharacters(text)) : text);
}

QByteArray BytesOfHexDigits(QStringView text) {
  QString digits;
  for (const QChar character : text) {
    const char16_t code = character.unicode();
    if ((code >= u'0' && code <= u'9') || (code >= u'a' && code <= u'f') || (code >= u'A' && code <= u'F')) {
      digits.append(character);
    }
  }
  QByteArray bytes;
  // Digits "1B400df" give pairs at 0, 2 and 4, so 1b 40 0d, and the f is left.
  for (qsizetype at = 0; at + 1 < digits.size(); at += 2) {
    bytes.append(static_cast<char>(digits.mid(at, 2).toInt(nullptr, 16)));
  }
  return bytes;
}

}  // namespace tillon::sender
