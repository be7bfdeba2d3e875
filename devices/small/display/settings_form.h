// The settings window of the customer display, which `ShowVisual` opens over the device list. Its
// widgets live in the GlintelDialogs module, loaded on first use; the window reaches the devices
// only through DisplaySettingsModel, whose code stays in the driver.
#pragma once

#include <QStringList>

#include "devices/small/display/device_list.h"

namespace tillon::glintel {

// What the window edits of the current device. Serial values are 1-based list positions.
struct DisplayValues {
  int model = 0, conversion = 0, x_size = 20, y_size = 2, is_answer = 0;
  bool enabled = false;
  int port = 1, speed = 7, stop_bits = 1, parity = 1, data_bits = 4;
  int connection = 0;
  QString hid_name;
  bool hid_send_len = false;
  QString android_ip;
  bool android_by_ip = false;
  bool kt_set = false, kt_protocol = false, kt_screen_size = false;
  bool send_code_table = false;
  QString start_command;
};

class DisplaySettingsModel {
 public:
  virtual ~DisplaySettingsModel() = default;

  virtual QString Version() = 0;
  // "№<number> <name>" of each device, in the list's order.
  virtual QStringList Devices() = 0;
  virtual int CurrentIndex() = 0;
  virtual void Select(int index) = 0;
  virtual bool DevicesUnlocked() = 0;
  virtual DisplayValues Current() = 0;
  // Switches the device off, sets the values, then switches it on or off by `enabled`.
  virtual void Apply(const DisplayValues& values) = 0;
  virtual void Save() = 0;
  virtual void Reload() = 0;
  virtual int AddDevice(const QString& name) = 0;
  virtual int DeleteDevice() = 0;
  virtual QString Name() = 0;
  virtual void Rename(const QString& name) = 0;
  // Switches a device that is off on for the test and off again.
  virtual int Test() = 0;
  // The display's speed by position 1..8; the port follows on success.
  virtual int SetDisplaySpeed(int position) = 0;
  virtual QStringList HidDevices() = 0;
};

class GlintelDialogs {
 public:
  virtual ~GlintelDialogs() = default;
  // Shows the settings window modally. Raises NoDisplayError when there is no display.
  virtual void ShowSettings(DisplaySettingsModel& model) = 0;
};

// Saves nothing itself: the window saves on "Применить" and "OK", and the caller reloads.
void ShowDisplaySettings(TLogDevList& list);

}  // namespace tillon::glintel
