#include "driver/model/installation_settings.h"

#include <algorithm>

#include <cstdlib>

#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

QString Setting(const char* name, const QString& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? QString::fromUtf8(value) : fallback;
}

// A key of the installation: it has no value of its own, so a missing one is an error.
QByteArray Block(const char* name) {
  const QString text = Setting(name, {});
  if (text.isEmpty()) {
    throw Error(QString::fromLatin1(name) + u" не задан: здесь нужен ключ этой установки"_s);
  }
  const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
  if (bytes.size() != 16 || bytes.toHex() != text.toLower().toLatin1()) {
    throw Error(QString::fromLatin1(name) + u" должен состоять из 32 шестнадцатеричных цифр"_s);
  }
  return bytes;
}

int32_t Number(const char* name, const QString& fallback) {
  const QString text = Setting(name, fallback);
  bool ok = false;
  const int32_t value = text.toInt(&ok);
  if (!ok) throw Error(QString::fromLatin1(name) + u" не является числом: "_s + text);
  return value;
}

}  // namespace

int32_t FactorySysAdminPassword() { return Number("TILLON_FISKORA_SYSADMIN_PASSWORD", u"30"_s); }

int32_t FactoryOperatorPassword() { return Number("TILLON_FISKORA_OPERATOR_PASSWORD", u"1"_s); }

int32_t FactoryTaxPassword() { return Number("TILLON_FISKORA_TAX_PASSWORD", u"0"_s); }

QString DefaultDeviceAddress() { return Setting("TILLON_FISKORA_DEVICE_ADDRESS", u"192.168.137.111"_s); }

QString DefaultOFDServer() { return Setting("TILLON_FISKORA_OFD_SERVER", {}); }

QString DefaultTrovinServerURL() { return Setting("TILLON_FISKORA_SBP_URL", {}); }
QString DefaultSlipServiceHost() { return Setting("TILLON_FISKORA_SLIP_HOST", {}); }

QByteArray SettingsPasswordKey() { return Block("TILLON_FISKORA_PASSWORD_KEY"); }

QByteArray AuthKeyFileKey() { return Block("TILLON_FISKORA_AUTH_FILE_KEY"); }

QByteArray FirmwareServerVector() { return Block("TILLON_FISKORA_FW_SERVER_IV"); }

QString FirmwareServerHost() {
  const char* name = "TILLON_FISKORA_FW_SERVER_HOST";
  const QString host = Setting(name, {});
  if (host.isEmpty()) throw Error(QString::fromLatin1(name) + u" не задан: здесь нужен сервер прошивок"_s);
  return host;
}

QByteArray FirmwareServerMasterKey() {
  const char* name = "TILLON_FISKORA_FW_SERVER_KEY";
  const QByteArray key = Setting(name, {}).toLatin1();
  const bool printable = std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (key.size() != 16 || !printable)
    throw Error(QString::fromLatin1(name) +
                u" должен состоять из 16 печатных знаков: это ключ сервера прошивок"_s);
  return key;
}

QByteArray AuthKeyResetCode() {
  const char* name = "TILLON_FISKORA_AUTH_RESET_CODE";
  const QString text = Setting(name, {});
  if (text.isEmpty()) throw Error(QString::fromLatin1(name) + u" не задан: здесь нужен код сброса ККТ"_s);
  const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
  if (bytes.size() != 4 || bytes.toHex() != text.toLower().toLatin1()) {
    throw Error(QString::fromLatin1(name) + u" должен состоять из 8 шестнадцатеричных цифр"_s);
  }
  return bytes;
}

}  // namespace tillon::driver
