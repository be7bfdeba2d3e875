// The core's windows, which live in the ScannerDialogs module so that a till without a display
// never loads widgets: the device list and the about box. The device list works on the driver
// only through its automation members, so it sees exactly what a client sees. Only the calling
// thread may use them.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/automation/variant.h"

namespace tillon::scanners {

class ScannerDialogs {
 public:
  virtual ~ScannerDialogs() = default;

  // Adds, deletes, selects and renames the logical devices through `driver`'s ResultCode,
  // ResultDescription, CurrentDeviceIndex, CurrentDeviceNumber, CurrentDeviceName, DeviceCount,
  // AddDevice and DeleteDevice. True when anything was changed, a click on a device included.
  virtual bool ShowDeviceDialog(const Variant& driver) = 0;
  // "О драйвере": the title, the lines, then "Логгирование:  " and `log_folder`.
  virtual void ShowAboutBox(const QString& title, const QStringList& lines, const QString& log_folder) = 0;
};

// The same through the module, loaded on first use. Raise ui::NoDisplayError without a display.
bool ShowDeviceDialog(const Variant& driver);
void ShowAboutBox(const QString& title, const QStringList& lines, const QString& log_folder);

}  // namespace tillon::scanners
