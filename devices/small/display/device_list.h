// The process-wide list of logical displays, kept sorted by number, with a current device, and
// each display's settings under HKEY_CURRENT_USER\software\KorvelT\Drivers\CustomersDisplay, one
// subkey "Device<n>" a display. The list is used on the client's thread only.
#pragma once

#include <memory>
#include <vector>

#include "devices/small/display/customer_display.h"
#include "platform/storage/registry.h"

namespace tillon::glintel {

inline constexpr char16_t kSettingsKey[] = u"software\\KorvelT\\Drivers\\CustomersDisplay";
inline constexpr int kMostDevices = 99;

class TLogDevList {
 public:
  // Made at first use, which loads the devices and switches on those saved as enabled.
  static TLogDevList& Get();
  ~TLogDevList();

  // Frees every device and reads them all again.
  void Load();
  // Replaces the whole key with the list.
  void Save();

  int AddDevice(const QString& name = u"Без Названия"_s);
  int DeleteDevice();
  int SelectNumber(int number);

  int Count() const { return static_cast<int>(devices_.size()); }
  TCustomerDisplay& At(int index) { return *devices_.at(static_cast<size_t>(index)); }
  // Raises Error while the index is outside the list.
  TCustomerDisplay& Current();
  int CurrentDeviceIndex = 0;
  int LockDevices = 1;

  // The list's own code when it is not 0, else the current device's.
  int ResultCode();
  void ClearResult() { result_ = kOk; }

 private:
  TLogDevList();
  std::unique_ptr<TCustomerDisplay> LoadDevice(const QString& key_name, const RegistryKey& key);
  void Sort();

  std::vector<std::unique_ptr<TCustomerDisplay>> devices_;
  int result_ = kOk;
};

}  // namespace tillon::glintel
