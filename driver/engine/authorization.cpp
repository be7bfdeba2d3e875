// Registers that require authorisation close fiscal documents only for a computer that shares
// their 16-byte key: before such a command the register hands out a challenge (0xFF 0x65), the
// engine answers with the last block of AES-128-CBC over the challenge and the command under the
// key (0xFF 0x66), and only then sends the command. The key is written into the register once
// (0xFE 0xE9), replaced under the old one, and kept on the computer in AuthKey or the key file.
#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/aes_routines.h"
#include "driver/model/installation_settings.h"
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

constexpr qsizetype kKeySize = 16;

}  // namespace

QByteArray TFiscalPrinter::AuthCode(const QByteArray& Challenge, const QByteArray& Data,
                                    const QByteArray& Key) {
  QByteArray message = Challenge;
  message += static_cast<char>(Data.size() & 0xFF);
  message += Data;
  return AESEncrypt(PKCS7Padding(message), Key).right(kKeySize);
}

void TFiscalPrinter::DecodeFF65(const QByteArray& Data) {
  CheckMinLength(Data.size(), kKeySize);
  FRandomSequence = Data.left(kKeySize);
}

int TFiscalPrinter::Authorization(const QByteArray& AuthData) {
  return Guarded([&] { return Send(Frame(0xFF, 0x66).Password().Bytes(AuthData)); });
}

int TFiscalPrinter::SendAuth(const QByteArray& Data) {
  return Guarded([&] {
    if (!Cap(CapAuthorization)) return Send(Data);
    if (const int rc = ReadRandomSequence(); rc != 0) return rc;
    if (const int rc = Authorization(AuthCode(FRandomSequence, Data, GetAuthKey())); rc != 0) return rc;
    return Send(Data);
  });
}

QByteArray TFiscalPrinter::GetAuthKey() {
  if (AuthKeyStorageType != 0) {
    if (SavedAuthKey.isEmpty()) SavedAuthKey = FromAnsi(ReadAuthKey());
    return ToAnsi(SavedAuthKey);
  }
  return HexToStr(AuthKey);
}

QByteArray TFiscalPrinter::CheckedAuthKey() const {
  const QByteArray key = HexToStr(AuthKey);
  if (key.size() != kKeySize) InvalidProp(u"AuthKey");
  return key;
}

uint64_t TFiscalPrinter::ReadUINNumber() {
  const QString text = ReadUIN().trimmed();
  bool ok = false;
  const uint64_t uin = text.toULongLong(&ok);
  if (!ok) RaiseError(kOtherError, u"Некорректный uin"_s);
  return uin;
}

void TFiscalPrinter::KeyWritten(const QByteArray& Key) {
  driver::SaveAuthKey(Key);
  SavedAuthKey.clear();
  FGetDeviceMetrics = false;
  FGetExDeviceMetrics = false;
  FGetPrinterModel = false;
}

int TFiscalPrinter::WriteAuthKey() {
  return Guarded([&] {
    const QByteArray key = CheckedAuthKey();
    const uint64_t uin = ReadUINNumber();
    const int rc =
        Send(Frame(0xFE, 0xE9).Bytes(key).Int(static_cast<int64_t>(uin), 8).Bytes(QByteArray(8, '\0')));
    if (rc == 0) KeyWritten(key);
    return rc;
  });
}

int TFiscalPrinter::RewriteAuthKey() {
  return Guarded([&] {
    const QByteArray key = CheckedAuthKey();
    const uint64_t uin = ReadUINNumber();
    const QByteArray plain = key + ToLittleEndian(uin, 8);
    const QByteArray sealed = AESEncrypt(PKCS7Padding(plain), GetAuthKey());
    const int rc = Send(Frame(0xFE, 0xE9).Bytes(sealed));
    if (rc == 0) KeyWritten(key);
    return rc;
  });
}

int TFiscalPrinter::ResetAuthKey() {
  return Guarded([&] {
    const int rc = Send(Frame(0xFE, 0xE8).Bytes(AuthKeyResetCode()));
    if (rc != 0) return rc;
    FGetDeviceMetrics = false;
    FGetExDeviceMetrics = false;
    FGetPrinterModel = false;
    return ClearResult();
  });
}

int TFiscalPrinter::SaveAuthKey() {
  return Guarded([&] {
    ClearResult();
    // A key of another length would replace the one in the file with one that no register has.
    const QByteArray key = CheckedAuthKey();
    driver::SaveAuthKey(key);
    AuthKey.clear();
    SavedAuthKey.clear();
    GetAuthKey();
    return 0;
  });
}

}  // namespace tillon::driver
