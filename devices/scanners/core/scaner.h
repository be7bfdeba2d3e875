// The scanner core: one object per process that owns the logical devices, the event queue with
// its delivery thread and the driver-wide settings. The shells (the COM object, the 1C add-in, the
// settings page) attach through a TScanerLink, and every device property they expose is a property
// of the core that reads or writes the current logical device.
//
// The shells call on their own thread; device threads only queue events; the delivery thread
// calls the first link's OnDataEvent. The device list is guarded, since the re-binding of COM
// ports after a USB arrival runs on the key-control thread.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "devices/scanners/core/events.h"
#include "devices/scanners/core/key_control.h"
#include "devices/scanners/core/key_hook_driver.h"
#include "devices/scanners/core/scaner_build.h"
#include "devices/scanners/core/scanner_devices.h"
#include "devices/scanners/core/thread_logger.h"
#include "platform/storage/registry.h"

namespace tillon {
class RegistryKey;
}

namespace tillon::scanners {

class TScaner;

// One shell's attachment. The shell owns it and sets OnDataEvent, which runs on the delivery thread.
class TScanerLink {
 public:
  TScanerLink() = default;
  ~TScanerLink();
  TScanerLink(const TScanerLink&) = delete;
  TScanerLink& operator=(const TScanerLink&) = delete;

  TScaner* ScanerObj() const { return scaner_; }
  // Detaches from the old core and joins the end of the new one's links; the same core does nothing.
  void SetScanerObj(TScaner* scaner);

  TScanerDataEvent OnDataEvent;

 private:
  friend class TScaner;
  TScaner* scaner_ = nullptr;
};

class TScaner {
 public:
  // Loads the devices and the driver-wide settings of the build and starts delivery.
  explicit TScaner(const TScanerBuild& build = kFirstBuild);
  // Detaches the links, saves everything (unless the stored settings could not be read, which then
  // stay as they are) and joins every thread the core started; on the delivery thread, after a
  // delivery (see AfterDelivery), that thread ends by itself.
  ~TScaner();
  TScaner(const TScaner&) = delete;
  TScaner& operator=(const TScaner&) = delete;

  bool OldVersion = true;
  bool PropertyPageEnabled = true;

  const TScanerBuild& Build() const { return build_; }
  // Why the stored settings, there but unreadable, gave way to the defaults; empty when they were
  // read, or were not there. Set at creation, and logged then.
  const QString& SettingsRefused() const { return settings_refused_; }
  // Raises -199 with that reason while there is one.
  void CheckSettingsRead() const;
  TScanerDevice& Device() const;
  TScanerDevices& ScanerDevices() { return devices_; }

  int DeviceCount() const;
  int CurrentDeviceIndex() const;
  void SetCurrentDeviceIndex(int index);
  int CurrentDeviceNumber() const;
  void SetCurrentDeviceNumber(int number);
  QString CurrentDeviceName() const;
  void SetCurrentDeviceName(const QString& name);
  QString DeviceDescription() const;

  int Model() const;
  void SetModel(int code);
  int PortNumber() const;
  void SetPortNumber(int number);
  int BaudRate() const;
  void SetBaudRate(int code);
  int Parity() const;
  void SetParity(int code);
  int DataBits() const;
  void SetDataBits(int code);
  int StopBits() const;
  void SetStopBits(int code);
  int StopFlag() const;
  void SetStopFlag(int code);
  int StartFlag() const;
  void SetStartFlag(int code);
  int TrackCount() const;
  void SetTrackCount(int count);
  QString StopFlagText() const;
  void SetStopFlagText(const QString& text);
  QString StartFlagText() const;
  void SetStartFlagText(const QString& text);
  bool DeviceEnabled() const;
  void SetDeviceEnabled(bool enabled);
  bool ExclusiveAccess() const;
  void SetExclusiveAccess(bool on);
  int ValidTime() const;
  void SetValidTime(int ms);
  int TimeDU() const;
  void SetTimeDU(int ms);
  int TimeDC() const;
  void SetTimeDC(int ms);
  int TimeDelta() const;
  void SetTimeDelta(int ms);
  int MinBarcodeLength() const;
  void SetMinBarcodeLength(int length);
  bool ReadTrack(int track) const;
  void SetReadTrack(int track, bool on);
  bool SendSentinel() const;
  void SetSendSentinel(bool on);
  bool ParseTracks() const;
  void SetParseTracks(bool on);
  bool ConvertFromUTF8() const;
  void SetConvertFromUTF8(bool on);
  QString IPAddress() const;
  void SetIPAddress(const QString& address);
  QString TrackStartText(int track) const;
  void SetTrackStartText(int track, const QString& text);
  QString TrackStopText(int track) const;
  void SetTrackStopText(int track, const QString& text);
  int RTSEnabled() const;
  void SetRTSEnabled(int value);
  int DTREnabled() const;
  void SetDTREnabled(int value);
  QString DeviceUniqueId() const;
  void SetDeviceUniqueId(const QString& id);

  // Every setting of the current device; writing may change its model and renames the device.
  QString ParamsString();
  void SetParamsString(const QString& text);

  int LockDevices = 0;
  QString PortData;
  std::atomic<TScanerMode> ScanerMode = 0;  // the callers' threads set it, the delivery reads it
  bool ModeRDP = false;
  std::atomic<bool> ComAutoRecovery = false;

  int DataCount() const { return events_.Count(); }
  // The queue as the delivery thread has left it, for whoever must know what it handed on.
  std::vector<TScanerEvent> QueuedEvents() const { return events_.Snapshot(); }
  bool DataEventEnabled() const { return manager_->Enabled(); }
  void SetDataEventEnabled(bool on) { manager_->SetEnabled(on); }
  bool AutoDisable() const { return manager_->AutoDisable(); }
  void SetAutoDisable(bool on) { manager_->SetAutoDisable(on); }

  // The selected event: writing selects a queued one (-6 when none has the number) and makes its
  // device current (-9 when that device is gone), unless it belongs to none. It stays queued.
  int EventNumber() const { return Current().EventID; }
  void SetEventNumber(int number);
  const TEventRec& DataEvent() const { return Current(); }
  QString ScanData() const { return Current().ScanData; }
  QString Track1() const { return Current().Track1; }
  QString Track2() const { return Current().Track2; }
  QString Track3() const { return Current().Track3; }
  QString EventSource() const;
  QString EventType() const;
  QString EventData() const { return Current().ScanData; }

  // While one lives, the delivery thread that made it reads the event being delivered as the
  // selected one, and DeleteEvent there removes that event: a sink's handler reads its event
  // without changing the event that the callers' thread has selected.
  class TDeliveredEvent {
   public:
    explicit TDeliveredEvent(const TEventRec& event) : previous_(std::exchange(delivered_, &event)) {}
    ~TDeliveredEvent() { delivered_ = previous_; }
    TDeliveredEvent(const TDeliveredEvent&) = delete;
    TDeliveredEvent& operator=(const TDeliveredEvent&) = delete;

   private:
    const TEventRec* previous_;
  };

  // The check-active mode closes the ports while another program has the foreground. This build
  // has no foreground window to watch: switching it on is refused; switching it off opens every
  // device meant to be open that is not.
  bool CheckActive() const { return check_active_; }
  void SetCheckActive(bool on);

  QString Version() const { return kCoreVersion.toString(); }

  // The second build's log: the process-wide switches of the thread logger, its folder and the
  // days its files are kept. They act at once for the whole process.
  bool DriverLogEnabled() const { return LogSwitches().driver_log; }
  void SetDriverLogEnabled(bool on) { LogSwitches().driver_log = on; }
  bool DriverLogDetailed() const { return LogSwitches().detailed; }
  void SetDriverLogDetailed(bool on) { LogSwitches().detailed = on; }
  bool KeyboardLogEnabled() const { return LogSwitches().keyboard; }
  void SetKeyboardLogEnabled(bool on) { LogSwitches().keyboard = on; }
  bool LogPropMeth() const { return LogSwitches().methods; }
  void SetLogPropMeth(bool on) { LogSwitches().methods = on; }
  QString LogDir() const;
  void SetLogDir(const QString& folder);
  int LogDayCount() const { return log_day_count_; }
  void SetLogDayCount(int days);
  // Into the thread logger, which drops it while its switches say so.
  void AddToLog(const QString& text, bool detailed = false) const { ThreadLog(text, detailed); }

  // -7 at 99 devices.
  void AddDevice();
  // -8 for the only device; the device's queued events go with it.
  void DeleteDevice();
  void ClearDevices();
  // The selected event; -6 when it is no longer queued.
  void DeleteEvent();
  // The queued event of that number, whichever is selected; -6 when there is none.
  void RemoveEvent(int number) { events_.DeleteEvent(number); }
  void ClearOutput() { events_.Clear(); }
  bool IsEventNumberValid() const { return events_.Contains(data_event_.EventID); }
  void WritePortData();
  void TestConnection();

  // On a delivery thread inside a delivery, runs `action` once the delivery has returned and no
  // part of it touches the core any more; on any other thread, at once. A handler may let go of
  // the object that it is delivered to, and with it the core: what their owners free goes here.
  static void AfterDelivery(std::function<void()> action);

  // Queues a copy, wakes delivery and returns its number. Any thread.
  int DeviceDataEvent2(const TEventRec& event);
  void DeviceDataEvent(const TEventRec& event) { DeviceDataEvent2(event); }

  // Raises, with the settings saved before left whole, when the registry cannot be written.
  // Stores every setting as the core has it, and forgets what KeepOutOfRegistry kept out.
  void SaveAllToReg();
  // What SaveAllToReg would store now.
  RegistryKey SettingsImage() const;
  // A settings page closed without applying: what it changed from `before` to `after` stays in the
  // running core, and the save at the core's end stores the values of `before` for it, so that the
  // next start reads what was stored. A value changed again since (by a client) is stored as it is.
  void KeepOutOfRegistry(RegistryKey before, RegistryKey after);
  // A client set `property` (its automation name): the save at the core's end stores the value
  // the core has for it then, even where a page closed without applying had set the same value.
  // A client's setting on a device that such a page added keeps that device.
  void KeepClientSetting(QStringView property);

  // The COM port re-binding: each serial barcode scanner is reconnected, on the port where its
  // hardware id now is when ComAutoRecovery allows and its own port is empty. False when there is
  // no device or no port with a hardware id.
  bool CheckComPortDevices();
  // Whether a serial barcode scanner other than the one at `without_index` uses the port.
  bool FindComDeviceWithPortNumber(int port_number, int without_index) const;
  // What an arrival of a USB device calls: the re-binding follows once arrivals have settled.
  void UsbArrival() { key_control_->UpdateDeviceEnabledReconnectComPort(); }
  bool UsbArrivalPending() { return key_control_->ArrivalPending(); }

  // The keyboard hook driver of this core's keyboard-wedge devices and key events.
  TKvKeyHookDriver& KeyHookDriver() { return *key_driver_; }

 private:
  friend class TScanerLink;
  void Attach(TScanerLink& link);
  void Detach(TScanerLink& link);
  void ScanerDataEvent(const TEventRec& event);
  void LoadParams();
  void RefuseSettings(const std::exception& error);
  void LoadSecondBuildParams(const RegistryKey& key);
  void SaveParams(RegistryKey& key) const;
  // Writes `image` over the stored settings.
  void Store(const RegistryKey& image);
  // The save at the core's end: every setting, but the registry's values for what a page closed
  // without applying changed.
  void SaveAtEnd();
  // Closes the devices while another process's window is in front and opens them again when one
  // of this process's is.
  void CheckActiveTimer();
  TSerialDevice& Kind() const { return Device().Kind(); }
  const TEventRec& Current() const { return delivered_ ? *delivered_ : data_event_; }

  static thread_local const TEventRec* delivered_;

  const TScanerBuild& build_;
  // The second build's core lines go to the thread logger while the core lives; first, so that it
  // goes last.
  std::unique_ptr<TCoreLogScope> core_log_;
  mutable std::recursive_mutex devices_lock_;  // the device list and the selected event
  std::recursive_mutex links_lock_;
  std::vector<TScanerLink*> links_;
  // The link whose handler runs, which Detach waits for.
  std::mutex delivery_lock_;
  std::condition_variable delivery_done_;
  TScanerLink* delivering_ = nullptr;
  std::thread::id delivery_thread_;
  TScanerEvents events_;
  TScanerDevices devices_;
  TEventRec data_event_;
  std::atomic<bool> check_active_ = false;
  // The keyboard-hook driver's log switch and folder, kept for it across saves.
  bool driver_log_enabled_ = false;
  QString driver_log_dir_;
  int log_day_count_ = 0;  // the second build's
  QString settings_refused_;
  // The changes of settings pages closed without applying, as (before, after), oldest first.
  std::vector<std::pair<RegistryKey, RegistryKey>> unapplied_;
  std::unique_ptr<TEventManager> manager_;
  std::unique_ptr<TKvKeyHookDriver> key_driver_;
  std::unique_ptr<TThKvKeyControl> key_control_;
  // Ticks every 100 ms while check-active is on; stopped before the devices go.
  std::jthread check_active_timer_;
};

}  // namespace tillon::scanners
