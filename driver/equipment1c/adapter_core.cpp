/*
 * Holds an adapter's last error as a code and a message. Guarded hands whatever its work raises to
 * HandleException, which fills both fields; ErrorText joins them, and ClearError puts both back to
 * the no-error state. Nothing here clears an old error by itself.
 */
#include "driver/equipment1c/adapter_core.h"

#include "driver/common/driver_error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {

void AdapterCore::ClearError() {
  FResultCode = 0;
  FResultDescription = u"Ошибок нет"_s;
}

void AdapterCore::HandleException(const std::exception& error) {
  if (const auto* driver_error = dynamic_cast<const EDriverError*>(&error)) {
    FResultCode = driver_error->ErrorCode();
    FResultDescription = driver_error->WideMessage();
  } else {
    FResultCode = kOtherError;
    const auto* plain = dynamic_cast<const Error*>(&error);
    FResultDescription = plain ? plain->Message() : QString::fromUtf8(error.what());
  }
  FLogger.Error(u"HandleException: "_s + QString::number(FResultCode) + u", "_s + FResultDescription);
}

QString AdapterCore::ErrorText() const {
  // The unsigned cast gives -8 as fffffff8h, and the padding gives 5 as 05h.
  QString hex = QString::number(static_cast<uint32_t>(FResultCode), 16);
  if (FUpperCaseCode) hex = hex.toUpper();
  return (hex.size() < 2 ? u"0"_s + hex : hex) + u"h, "_s + FResultDescription;
}

// toInt fails on empty text too, so an empty DeviceID raises instead of becoming 0.
int AdapterCore::ParseDeviceID(const QString& device_id) {
  bool ok = false;
  const int id = device_id.trimmed().toInt(&ok);
  if (!ok) RaiseError(kInvalidProperty, u"Некорректное значение параметра \"DeviceID\""_s);
  return id;
}

}  // namespace tillon::driver::onec
