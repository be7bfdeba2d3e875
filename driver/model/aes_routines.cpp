#include "driver/model/aes_routines.h"

#include "driver/common/driver_types.h"
#include "driver/model/installation_settings.h"
#include "platform/core/code_page.h"
#include "platform/core/crypto.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

QByteArray KeyOf(QByteArrayView key) {
  QByteArray result = key.first(std::min<qsizetype>(key.size(), kAesBlockSize)).toByteArray();
  result.append(kAesBlockSize - result.size(), '\0');
  return result;
}

QByteArray Encrypt(QByteArrayView data, QByteArrayView key, QByteArrayView iv) {
  if (data.isEmpty()) return {};
  QByteArray blocks = data.toByteArray();
  const qsizetype rest = blocks.size() % kAesBlockSize;
  if (rest != 0) blocks.append(kAesBlockSize - rest, '\0');
  return AesEncryptCbc(KeyOf(key), iv, blocks);
}

QByteArray Decrypt(QByteArrayView data, QByteArrayView key, QByteArrayView iv) {
  if (data.size() % kAesBlockSize != 0) throw Error(u"Invalid buffer size for decryption"_s);
  if (data.isEmpty()) return {};
  return AesDecryptCbc(KeyOf(key), iv, data);
}

const QByteArray kZeroVector(kAesBlockSize, '\0');

bool IsHexText(QStringView text) {
  for (const QChar c : text) {
    if (c != u' ' && !(c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'))) return false;
  }
  return true;
}

}  // namespace

QByteArray AESEncrypt(QByteArrayView data, QByteArrayView key) { return Encrypt(data, key, kZeroVector); }

QByteArray AESDecrypt(QByteArrayView data, QByteArrayView key) { return Decrypt(data, key, kZeroVector); }

QByteArray AESEncrypt_Korvel(QByteArrayView data, QByteArrayView key) {
  return Encrypt(data, key, FirmwareServerVector());
}

QByteArray AESDecrypt_Korvel(QByteArrayView data, QByteArrayView key) {
  return Decrypt(data, key, FirmwareServerVector());
}

QByteArray PKCS7Padding(QByteArrayView data) {
  const int count = kAesBlockSize - static_cast<int>(data.size() % kAesBlockSize);
  return data.toByteArray() + QByteArray(count, static_cast<char>(count));
}

QString EncryptPass(QStringView text) {
  return QString::fromLatin1(AESEncrypt(ToAnsi(text), SettingsPasswordKey()).toHex().toUpper());
}

QString DecryptPass(QStringView hex) {
  QString digits = hex.toString();
  digits.remove(u' ');
  if (!IsHexText(digits) || digits.size() % 2 != 0) {
    throw ConvertError(u"'%1' is not a valid hexadecimal text"_s.arg(hex));
  }
  QString text = FromAnsi(AESDecrypt(QByteArray::fromHex(digits.toLatin1()), SettingsPasswordKey()));
  while (text.endsWith(QChar(u'\0'))) text.chop(1);
  return text;
}

QString GetAuthKeyFileName() { return JoinPath(JoinPath(GetUserKorvelPath(), u"Bin"), u"ak.dat"); }

void SaveAuthKey(QByteArrayView key) {
  const QString file_name = GetAuthKeyFileName();
  MakeFolders(FolderOf(file_name));
  ReplaceFile(file_name, AESEncrypt(key, AuthKeyFileKey()), FileAccess::kOwnerOnly);
}

QByteArray ReadAuthKey() {
  const std::optional<QByteArray> content = TryReadFile(GetAuthKeyFileName());
  if (!content) return {};
  return AESDecrypt(*content, AuthKeyFileKey());
}

}  // namespace tillon::driver
