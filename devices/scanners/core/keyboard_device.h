// The keyboard-wedge scanner (model 5) and card reader (model 6): devices that type their data as
// keys. A pass of the hook driver over its key list tells their keys from a person's by timing
// alone: a pair counts as typed by the device when it was released within TimeDU, pressed within
// TimeDelta of the one before and is younger than ValidTime. The keys of an accepted barcode are
// swallowed, those of one that may still grow are held, all others are given back.
#pragma once

#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "devices/scanners/core/key_texts.h"
#include "devices/scanners/core/serial_device.h"

namespace tillon::scanners {

// One keyboard of the driver's list. Handle 1 is "All Keyboards", 0 none.
struct TKeyboardRec {
  QString FriendlyName;
  uint32_t DevHandle = 0;
  QString StHardwareID;
  QString RawHardwareID;
};

// One key press and release of the device's keyboard in the current pass. LockPair: 0 pressed and
// not yet released, 1 given back, 2 released and undecided, 3 part of an accepted barcode.
struct TCashDevKey {
  uint32_t sCode = 0;
  int32_t vCode = 0;
  int IndDown = -1, IndUp = -1;
  uint32_t TickDown = 0, TickUp = 0;
  bool CheckTimeDU = false, CheckTimeDelta = true, CheckValidTime = true;
  uint8_t LockPair = 0;
  bool KeyHookCheckPoint = false;
  std::array<uint8_t, 256> KeyboardStateDown{};
  uint8_t ShiftState = 0;
};

struct TCashFindBarcode {
  int PsStartFlag = 0, PsStopFlag = 0;
  int TecBeginBarcodePs = -1, TecFinBarcodePs = -1;
  QString TecBarcode;
  int TecState = 0;  // 0 looking, 1 start flag, 2 reading, 3 stop flag, 4 complete, 5 complete, key recent
  int NotUpKeyPos = -1;
};

using TKeyList = std::vector<TKeyRecord>;

class TKvKeyHookDriver;

class TKvKeyboardDevice : public TSerialDevice {
 public:
  TKvKeyboardDevice();
  ~TKvKeyboardDevice() override;

  virtual bool IsCardReader() const = 0;

  // A keyboard device has no link: it never reads as opened, and DeviceEnabled alone decides
  // whether its pass runs.
  void OpenDevice() override { started_ = false; }
  void CloseDevice() override { started_ = false; }
  bool DeviceOpened() const override { return started_; }
  // Stores the id and binds the keyboard that it names.
  void SetDeviceUniqueId(const QString& id) override;
  void RunOnSetUniqueID();

  // The bound keyboard; handle 0 when none. Set by the hook driver under its key lock.
  std::shared_ptr<const TKeyboardRec> HardwareKeyboardRec = std::make_shared<TKeyboardRec>();
  std::function<void(TKvKeyboardDevice&, const QString&)> OnSetUniqueID;
  // The driver whose list holds the device; it leaves the list when it is freed.
  TKvKeyHookDriver* Driver = nullptr;
  QString FullHardwareName() const;

  bool LogDirEnabled = false;
  QString LogDrvDir;

  // One pass over the driver's key list, under its key lock: marks the records 2 (hold) or 3
  // (swallow) and raises one data event for each barcode found, whose number it returns.
  int ProcessingKeyList(TKeyList& keys);

  // The second build's framing: each key of the device's keyboard is taken at once, and the code is
  // the text between the start and stop markers as the keys arrive; a gap above TimeDelta or more
  // than 1000 characters starts it afresh. Releases are ignored. Under the driver's key lock.
  bool FramesByMarkers = false;
  void AddKey(const TKeyRecord& record);

  // The pass's lists, for tests.
  int test_SetStartCash(const TKeyList& keys);
  const std::vector<TCashDevKey>& test_CashList() const { return cash_list_; }
  const QStringList& test_ScanDataList() const { return scan_data_list_; }

 private:
  void FillCashList(const TKeyList& keys);
  void AddDataToCashList(const TKeyRecord& record, int position, bool is_last);
  int FindBarcodes(TKeyList& keys);
  bool CheckFlagSymbol(const QString& c, const QString& flag, int& matched) const;
  void AcceptBarcode(const TKeyList& keys);
  void RejectBarcode(int position);
  void UnlockCashKeys(int position);
  void ClearSearch();
  void LockKeysEx(TKeyList& keys);
  int LockUpDownKey(TKeyList& keys, int position, bool to_end, uint8_t type);
  bool Matches(const TKeyRecord& record) const;
  void WriteDeviceLog(const QString& text) const;

  bool started_ = false;
  std::vector<TCashDevKey> cash_list_;
  TCashFindBarcode find_;
  QStringList scan_data_list_;
  uint32_t last_tick_keys_ = 0;
  uint32_t control_time_ = 0;
  QString marker_buffer_;  // the second build's collected text
  uint32_t last_key_tick_ = 0;
};

class TKvKeyScanner final : public TKvKeyboardDevice {
 public:
  TModel Model() const override { return TModel::mKeyScaner; }
  bool IsCardReader() const override { return false; }
};

class TKvKeyReader final : public TKvKeyboardDevice {
 public:
  TModel Model() const override { return TModel::mKeyReader; }
  bool IsCardReader() const override { return true; }
};

// The tick of the key records: the clock's milliseconds, as 32 bits.
inline uint32_t KeyTicks() { return static_cast<uint32_t>(Ticks().count()); }

}  // namespace tillon::scanners
