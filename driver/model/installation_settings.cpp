#include "driver/model/installation_settings.h"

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
    throw Error(QString::fromLatin1(name) + u" is not set: the installation's key is needed here"_s);
  }
  const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
  if (bytes.size() != 16 || bytes.toHex() != text.toLower().toLatin1()) {
    throw Error(QString::fromLatin1(name) + u" is not 32 hexadecimal digits"_s);
  }
  return bytes;
}

}  // namespace

int32_t FactorySysAdminPassword() {
  const QString text = Setting("TILLON_FISKORA_SYSADMIN_PASSWORD", u"30"_s);
  bool ok = false;
  const int32_t value = text.toInt(&ok);
  if (!ok) throw Error(u"TILLON_FISKORA_SYSADMIN_PASSWORD is no number: "_s + text);
  return value;
}

QString DefaultDeviceAddress() { return Setting("TILLON_FISKORA_DEVICE_ADDRESS", u"192.168.137.111"_s); }

QString DefaultOFDServer() { return Setting("TILLON_FISKORA_OFD_SERVER", {}); }

QString DefaultTrovinServerURL() { return Setting("TILLON_FISKORA_SBP_URL", {}); }

QByteArray SettingsPasswordKey() { return Block("TILLON_FISKORA_PASSWORD_KEY"); }

QByteArray AuthKeyFileKey() { return Block("TILLON_FISKORA_AUTH_FILE_KEY"); }

QByteArray FirmwareServerVector() { return Block("TILLON_FISKORA_FW_SERVER_IV"); }

}  // namespace tillon::driver
