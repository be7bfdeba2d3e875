// What every 1C adapter does around an operation: pick the device by 1C's DeviceID, run the
// work, and turn whatever it raises into the last error that 1C reads with GetLastError. Device
// errors never become COM errors.
#pragma once

#include <QString>
#include <exception>

#include "driver/common/logger.h"

namespace tillon::driver::onec {

class AdapterCore {
 public:
  explicit AdapterCore(QString class_name) : FLogger(std::move(class_name)) {}

  int32_t FResultCode = 0;
  QString FResultDescription = QStringLiteral(u"Ошибок нет");
  TLogger FLogger;
  // Interfaces 1.0 to 2.2 write the code's hexadecimal digits in upper case.
  bool FUpperCaseCode = false;

  void ClearError();
  // The driver error's code, else -8; the message; logged.
  void HandleException(const std::exception& error);
  // "%.2xh, %s": the code in at least two hexadecimal digits (a negative one as eight), then the
  // message.
  QString ErrorText() const;
  // 1C's DeviceID as a number; -9 "Некорректное значение параметра "DeviceID"" otherwise.
  static int ParseDeviceID(const QString& device_id);

  // Runs `work`; false and the last error when it raises.
  template <class Work>
  bool Guarded(Work&& work, QStringView error_line = {}) {
    try {
      work();
      return true;
    } catch (const std::exception& error) {
      if (!error_line.isEmpty()) FLogger.Error(error_line);
      HandleException(error);
      return false;
    }
  }
};

}  // namespace tillon::driver::onec
