/*
 * Converts passwords between clear text and the text kept in the settings. Sealing has one output
 * form, while opening tries the seal first, then the hexadecimal RC4 form, and otherwise returns
 * the text as it stands. The two legacy functions share one key derivation and one cipher, so with
 * the same phrase each undoes the other, up to kLegacyUnits.
 */
#include "launcher/stored_passwords.h"

#include <QByteArray>
#include <array>
#include <cstdlib>

#include "platform/core/crypto.h"
#include "platform/core/text.h"
#include "platform/storage/secrets.h"

namespace tillon::posgate {

namespace {

// Earlier installations kept their phrase in the installation; this one takes it from the
// environment, and only to read what they wrote.
constexpr char kPhraseVariable[] = "TILLON_POSGATE_PASSPHRASE";
constexpr int kLegacyUnits = 31;  // the longest text that earlier installations deciphered

// The base provider's 40-bit RC4 key: five bytes of the phrase's MD5 and eleven bytes of zero salt.
QByteArray LegacyKey(const QString& phrase) {
  const QByteArray bytes(reinterpret_cast<const char*>(phrase.utf16()), phrase.size() * 2);
  QByteArray key = Digest(DigestKind::kMd5, bytes).left(5);
  // The zeros change the cipher stream although they add no secret: Rc4 cycles through all 16 key
  // bytes, so the five digest bytes alone would give other output.
  key.append(11, '\0');
  return key;
}

QByteArray Rc4(QByteArrayView key, QByteArrayView data) {
  std::array<uint8_t, 256> box;
  for (int i = 0; i < 256; ++i) box[i] = static_cast<uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + box[i] + static_cast<uint8_t>(key[i % key.size()])) & 0xFF;
    std::swap(box[i], box[j]);
  }
  QByteArray out(data.size(), '\0');
  for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 0xFF;
    j = (j + box[i]) & 0xFF;
    std::swap(box[i], box[j]);
    // Data is only XORed with the key stream, so this same function both enciphers and deciphers.
    out[n] = static_cast<char>(static_cast<uint8_t>(data[n]) ^ box[(box[i] + box[j]) & 0xFF]);
  }
  return out;
}

bool LooksLegacy(const QString& stored) {
  if (stored.isEmpty() || stored.size() % 4 != 0) return false;
  for (QChar c : stored) {
    // Capital digits do not match, since LegacyEncipher writes lower case only.
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

}  // namespace

QString SealPassword(const QString& plain) {
  if (plain.isEmpty()) return {};
  return QString::fromLatin1(SealSetting(plain.toUtf8()));
}

QString OpenPassword(const QString& stored) {
  if (stored.isEmpty()) return {};
  const QByteArray opened = UnsealSetting(stored.toUtf8());
  // An unchanged result is taken to mean that the value was never sealed.
  if (opened != stored.toUtf8()) return QString::fromUtf8(opened);
  const char* phrase = std::getenv(kPhraseVariable);
  if (phrase && *phrase && LooksLegacy(stored)) return LegacyDecipher(stored, QString::fromUtf8(phrase));
  return stored;  // written in clear by an earlier version
}

QString LegacyEncipher(const QString& plain, const QString& phrase) {
  const QByteArray bytes(reinterpret_cast<const char*>(plain.utf16()), plain.size() * 2);
  const QByteArray cipher = Rc4(LegacyKey(phrase), bytes);
  QString stored;
  for (qsizetype i = 0; i + 1 < cipher.size(); i += 2) {
    // The low byte comes first: cipher bytes 34 12 become the unit 0x1234 and the text "1234".
    // Padding keeps 0x000a as "000a", because deciphering cuts the text into groups of four.
    const auto unit =
        static_cast<uint16_t>(static_cast<uint8_t>(cipher[i]) | static_cast<uint8_t>(cipher[i + 1]) << 8);
    stored += QString::number(unit, 16).rightJustified(4, u'0');
  }
  return stored;
}

QString LegacyDecipher(const QString& stored, const QString& phrase) {
  QByteArray cipher;
  // Stops after 31 units (62 bytes) and ignores an incomplete last group, so longer text comes
  // back cut.
  for (qsizetype i = 0; i + 4 <= stored.size() && cipher.size() < kLegacyUnits * 2; i += 4) {
    const uint16_t unit = stored.mid(i, 4).toUShort(nullptr, 16);
    cipher.append(static_cast<char>(unit & 0xFF));
    cipher.append(static_cast<char>(unit >> 8));
  }
  const QByteArray plain = Rc4(LegacyKey(phrase), cipher);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(plain.constData()), plain.size() / 2);
}

}  // namespace tillon::posgate
