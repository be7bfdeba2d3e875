/*
 * Converts between bytes and hexadecimal text and computes SHA-256 digests over data given in that
 * text form. The digest functions trim the text, decode it with the lenient HexToByteArray, hash
 * the bytes and write the result in lower case. HexToBytes is the strict decoder, which raises on
 * a bad pair.
 */
#include "cashier/frame/hex_digests.h"
#include "platform/core/text.h"

#include "platform/core/crypto.h"
#include "platform/core/error.h"
#include "platform/core/format.h"

namespace tillon::tallix {
namespace {

// Accepts both cases and returns -1 for any other character, which both decoders test before
// combining a pair.
int DigitValue(QChar digit) {
  const char16_t c = digit.unicode();
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The trim of the digest methods: blanks and control characters at both ends.
QStringView TrimControls(QStringView text) {
  while (!text.isEmpty() && text.front().unicode() <= u' ') text = text.sliced(1);
  while (!text.isEmpty() && text.back().unicode() <= u' ') text.chop(1);
  return text;
}

}  // namespace

QString BytesToHex(QByteArrayView bytes) {
  return QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
}

// For 0AFF7 it returns the bytes 0A and FF, and the lone 7 is dropped.
QByteArray HexToBytes(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size() / 2);
  for (qsizetype at = 0; at + 1 < text.size(); at += 2) {
    const int high = DigitValue(text[at]);
    const int low = DigitValue(text[at + 1]);
    if (high < 0 || low < 0) {
      // The message quotes the failing pair: 0G is reported as '$0G'.
      throw ConvertError(Format(u"'%s' is not a valid integer value", u"$" + text.sliced(at, 2).toString()));
    }
    bytes.append(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

QByteArray HexToByteArray(QStringView text) {
  // The full length is set in advance, so 01zz02 gives 01 00 00: the bad pair stops the loop and
  // the last pair is not read. The length matters, because the zero bytes are hashed too.
  QByteArray bytes(text.size() / 2, '\0');
  for (qsizetype at = 0; at + 1 < text.size(); at += 2) {
    const int high = DigitValue(text[at]);
    const int low = DigitValue(text[at + 1]);
    if (high < 0 || low < 0) break;
    bytes[at / 2] = static_cast<char>(high * 16 + low);
  }
  return bytes;
}

QString DigestToHex(QByteArrayView digest) { return QString::fromLatin1(digest.toByteArray().toHex()); }

QString Sha256OfHex(QStringView data) {
  // Trimming comes before pairing: a leading blank would shift the digits into wrong pairs and
  // stop the decoding at once.
  return DigestToHex(Digest(DigestKind::kSha256, HexToByteArray(TrimControls(data))));
}

QString HmacSha256OfHex(QStringView key, QStringView message) {
  return DigestToHex(HmacSha256(HexToByteArray(TrimControls(key)), HexToByteArray(TrimControls(message))));
}

}  // namespace tillon::tallix
