// The logical devices: up to 99, each with a number, a name, a model and the kind object of that
// model, and the registry layout that keeps them between runs. The list and its devices belong to
// the shells' thread; only the data they raise crosses to other threads.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>
#include "platform/core/text.h"

#include "devices/scanners/core/device_log.h"
#include "devices/scanners/core/events.h"
#include "devices/scanners/core/scaner_build.h"
#include "devices/scanners/core/serial_device.h"

namespace tillon {
class RegistryKey;
}

namespace tillon::scanners {

inline constexpr int kMostDevices = 99;
inline constexpr int kLongestDeviceName = 20;

class TScanerDevices;

class TScanerDevice {
 public:
  explicit TScanerDevice(TScanerDevices& owner);
  ~TScanerDevice();
  TScanerDevice(const TScanerDevice&) = delete;
  TScanerDevice& operator=(const TScanerDevice&) = delete;

  int DeviceNumber() const { return number_; }
  // 1 to 99, else -6. Numbers are not tested for uniqueness.
  void SetDeviceNumber(int number);
  const QString& DeviceName() const { return name_; }
  // At most 20 characters, else -6.
  void SetDeviceName(const QString& name);

  TSerialDevice& Kind() const { return *kind_; }
  TModel Model() const { return kind_->Model(); }
  // Replaces the kind object by the model's, keeping the port settings, and reopens it when the
  // old one was open.
  void SetModel(TModel model);

  // Any failure to read it is -6 "Недопустимый формат строки"; the model follows the string.
  void SetParamsString(const QString& text);

  bool LogEnabled = false, LogMethods = false, LogKeybEvents = false, LogDetailed = false;
  QString LogFileName;
  TLogFile& Log() { return log_; }
  // The log object takes the log settings.
  void ApplyLogSettings();

  void LoadFromRegistry(const RegistryKey& key);
  void SaveToRegistry(RegistryKey& key) const;

 private:
  void BindKind(TSerialDevice& kind);

  TScanerDevices& owner_;
  int number_ = 1;
  QString name_ = u"Без названия"_s;
  TLogFile log_;
  std::unique_ptr<TSerialDevice> kind_;
};

class TScanerDevices {
 public:
  explicit TScanerDevices(const TScanerBuild& build = kFirstBuild) : build_(build) {}
  ~TScanerDevices();

  const TScanerBuild& Build() const { return build_; }

  // Set by the core: every record of every device, stamped with its model and number.
  TScanerDataEvent OnData;

  int Count() const { return static_cast<int>(devices_.size()); }
  TScanerDevice& Device(int index) const { return *devices_.at(static_cast<size_t>(index)); }
  TScanerDevice* CurrentDevice() const { return current_; }

  // A device with the smallest free number, which becomes current; the list stays sorted.
  TScanerDevice& AddDevice();
  // Frees the current device; the one now at its index, or the last, becomes current.
  void DeleteDevice();
  void Clear();
  void SortDevices();
  int FreeDeviceNumber() const;

  // -1 with no device.
  int CurrentDeviceIndex() const;
  // 0 to 98, else -6; past the end, -9.
  void SetCurrentDeviceIndex(int index);
  int CurrentDeviceNumber() const;
  // 1 to 99, else -6; a number no device has, -9.
  void SetCurrentDeviceNumber(int number);

  // From the first key that yields a device; one default device when none does. Settings that are
  // there but cannot be read end the search and raise SystemError, the default device added.
  void LoadFromRegistry();
  // Into the build's first key, which the core has cleared first.
  void SaveToRegistry(RegistryKey& root) const;

 private:
  friend class TScanerDevice;
  // False when the key yielded no device.
  bool LoadKey(QStringView path);

  const TScanerBuild& build_;
  std::vector<std::unique_ptr<TScanerDevice>> devices_;
  TScanerDevice* current_ = nullptr;
};

}  // namespace tillon::scanners
