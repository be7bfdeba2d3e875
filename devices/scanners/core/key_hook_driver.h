// The keyboard hook driver: takes the keys of the keyboards that keyboard-wedge devices are bound
// to from the application, collects them in one key list, lets each device look for barcodes in
// it and gives back every key that was not part of one, in its order. It also raises the POS
// keyboard's key events (models 7 and 8) for chosen keys, blocks the keys of its block list, and
// keeps the list of keyboards to which the devices are bound.
//
// The keys come from the process's KeyboardSource on the window thread; the passes run every
// 20 ms on the core's key-control thread. One key lock guards the key list, the device list and
// the bindings. One driver per core.
#pragma once

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "devices/scanners/core/events.h"
#include "devices/scanners/core/keyboard_device.h"
#include "platform/io/keyboard_input.h"

namespace tillon::scanners {

struct TBlockedKey {
  int32_t VirtualCode = 0, ControlState = 0, AltState = 0, ShiftState = 0, TransitionState = 0;
};

class TKvKeyHookDriver final : public KeyHandler {
 public:
  // The process's key source is taken when the first keyboard device joins, on the thread of the
  // process's windows; without one no key reaches the driver.
  TKvKeyHookDriver();
  ~TKvKeyHookDriver() override;
  TKvKeyHookDriver(const TKvKeyHookDriver&) = delete;
  TKvKeyHookDriver& operator=(const TKvKeyHookDriver&) = delete;

  // The driver of this module's core, or null.
  static TKvKeyHookDriver* Current();

  // Takes the process's key source, once; the first keyboard device and the shells' key-event
  // and block settings call it, on the thread of the process's windows.
  void Listen();
  // Whether the driver hears the process's keys. StopListening lets them go, and the next Listen
  // takes them again.
  bool Listening() const;
  void StopListening();

  // The key events; they run under the key lock.
  TScanerDataEvent OnData;
  std::atomic<int> MinKeyNum = -1, MaxKeyNum = -1, KeyUp = -1, OutKey = -1;

  TBlockedKey Edited;  // the block entry being composed
  // Appends it, clears its four states and answers the count.
  int Add_IK();
  int Clear_IK();
  QString GetTextIKList() const;

  bool LogEnable() const;
  void SetLogEnable(bool on);
  QString LogFileDir;

  void InsertDevice(TKvKeyboardDevice& device);
  void RemoveDevice(TKvKeyboardDevice& device);
  int GetDevicesCount() const;

  // The keyboard list: "All Keyboards" first, then every keyboard the source names.
  int UpdateHardwareList();
  int GetKBDevicesCount() const;
  QString GetKBDeviceUniqueId(int index) const;
  std::shared_ptr<const TKeyboardRec> GetKBRecord(int index) const;
  QString GetKeyboardData(uint32_t handle) const;
  int SetKBParametersInDevices();
  // Rebuilds the list; each device whose keyboard is still listed is bound to its new entry and
  // named by it. Answers the number of devices.
  int UpadtateKBParametersInDevices();
  // Every device binds again from its DeviceUniqueId.
  void RefrashHardwareOnDevices();

  // The device search's hook: while one is set, every key of every keyboard goes to it with the
  // unique id of its keyboard (empty when the system named none) and on to the application at
  // once; no device, key event or block entry sees it, and no log line tells of it. It runs on the
  // thread of the process's windows, under the key lock, so that once it is set to null no call
  // into the one before is running.
  using TKeyboardKeysDataEvent = std::function<void(const TKeyRecord& key, const QString& keyboard)>;
  void SetOnDataFind(TKeyboardKeysDataEvent handler);

  // One pass: every enabled device marks the key list, then the keys given back go to the
  // application and decided records leave the list.
  void ProcessingList();
  size_t KeyListSize() const;

  bool OnKey(const KeyInput& key) override;
  void OnKeyboardsChanged(bool arrival) override;

 private:
  int ProcessingCheckKeyDevice(TKeyRecord& record);
  void ProcessingFindDevice(const TKeyRecord& record);
  TKvKeyboardDevice* FramingDevice(const TKeyRecord& record) const;
  bool ProcessingNonDevicesKeys(const TKeyRecord& record);
  bool KeyEventProcessing(const TKeyRecord& record);
  bool IsBlockedKey(const TKeyRecord& record) const;
  void SendKey(const TKeyRecord& record);
  void BindDevice(TKvKeyboardDevice& device, const QString& unique_id);
  // The position of the keyboard listed with `hardware_id` whose unique id is `unique_id`, else of
  // the first with that hardware id: one device of the system may be listed as several keyboards
  // of the same ids (its keys, its media keys), and the one named is the one that types. -1 when
  // none has the id.
  int FindKeyboard(const QString& hardware_id, const QString& unique_id) const;
  void CheckArrival(uint32_t now);
  void WriteDriverLog(const QString& text) const;
  int CountNonExclusiveDevices() const;

  KeyboardSource* source_ = nullptr;
  bool source_sought_ = false;
  mutable std::recursive_mutex key_lock_;
  std::vector<TKvKeyboardDevice*> devices_;
  std::vector<std::shared_ptr<const TKeyboardRec>> keyboards_;
  TKeyList keys_;
  TKeyboardKeysDataEvent on_data_find_;
  int64_t key_counter_ = std::numeric_limits<int64_t>::min();
  uint32_t max_valid_time_ = 1700;
  std::vector<TBlockedKey> blocked_;
  bool log_enable_ = false;
  std::optional<uint32_t> last_arrival_;
  bool check_arrival_[3] = {false, false, false};
};

// The hardware id in a device's unique id "name (id)": the text between the last ")" and the
// nearest "(" before it, else the whole text. A device binds to the keyboard listed with that
// hardware id and that whole unique id, else to the first with that hardware id, else to the first
// with it as its name, as a binding stored when the keyboard was known by its name alone has it.
QString ExtractHardwareId(const QString& unique_id);

}  // namespace tillon::scanners
