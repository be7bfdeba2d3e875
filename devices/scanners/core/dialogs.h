// The core's windows, which live in the ScannerDialogs module so that a till without a display
// never loads widgets: the device list and the about box. The device list works on the driver
// only through its automation members, so it sees exactly what a client sees. Only the calling
// thread may use them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/core/text.h"

#include "platform/automation/variant.h"

namespace tillon::scanners {

// What the device search found, in the texts that the settings page takes over; "-1" is none.
struct FindResult {
  QString keyboard_name, time_dc = u"-1"_s, time_du = u"-1"_s, time_delta = u"-1"_s, stop_flag_text,
                         start_flag_text;
};

class ScannerDialogs {
 public:
  virtual ~ScannerDialogs() = default;

  // Adds, deletes, selects and renames the logical devices through `driver`'s ResultCode,
  // ResultDescription, CurrentDeviceIndex, CurrentDeviceNumber, CurrentDeviceName, DeviceCount,
  // AddDevice and DeleteDevice. True when anything was changed, a click on a device included.
  virtual bool ShowDeviceDialog(const Variant& driver) = 0;
  // "Поиск оборудования": the logical devices are switched off while COM1 to COM32 are watched
  // with the current device's line settings; on OK the chosen line settings go to the current
  // device and the flags read off the data come back. The devices' states are restored in every
  // case. Nothing when cancelled.
  virtual std::optional<FindResult> ShowFindDialog(const Variant& driver, int model) = 0;
  // "О драйвере": the title, the lines, then "Логгирование:  " and `log_folder`.
  virtual void ShowAboutBox(const QString& title, const QStringList& lines, const QString& log_folder) = 0;
};

// The same through the module, loaded on first use. Raise ui::NoDisplayError without a display.
bool ShowDeviceDialog(const Variant& driver);
std::optional<FindResult> ShowFindDialog(const Variant& driver, int model);
void ShowAboutBox(const QString& title, const QStringList& lines, const QString& log_folder);

}  // namespace tillon::scanners
