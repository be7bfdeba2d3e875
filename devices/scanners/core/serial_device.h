// The device kinds: the object behind each logical device that owns its link and turns what the
// device sends into event records. TSerialDevice holds the settings, the parameter string, the
// flags and the card-track extraction; TCommDevice frames what a serial port receives.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include "platform/core/text.h"

#include "devices/scanners/core/comm.h"
#include "devices/scanners/core/device_log.h"
#include "devices/scanners/core/events.h"
#include "devices/scanners/core/scaner_build.h"
#include "devices/scanners/core/vocabulary.h"

namespace tillon::scanners {

// The delimited text of the parameter string: ";" between items, an item with a blank, a quote
// or a ";" in double quotes with its quotes doubled.
QString DelimitedText(const QStringList& items);
QStringList SplitDelimited(QStringView text);

class TSerialDevice {
 public:
  TSerialDevice();
  virtual ~TSerialDevice();
  TSerialDevice(const TSerialDevice&) = delete;
  TSerialDevice& operator=(const TSerialDevice&) = delete;

  virtual TModel Model() const = 0;

  TLogFile* Log = nullptr;                   // the logical device's, not owned
  const TScanerBuild* Build = &kFirstBuild;  // the core's, set with Log
  TScanerDataEvent OnData;

  // Settings stored as they are. Those that the port's and the framing's threads read are atomic,
  // so that a shell may change them while the device is open.
  int TrackCount = 1;
  std::atomic<uint32_t> ValidTime;  // ms that received text waits for more; 0 keeps it for ever
  bool ExclusiveAccess = false;
  bool ReadTrack1 = true, ReadTrack2 = true, ReadTrack3 = true;
  uint32_t TimeDU = 100, TimeDC = 0, TimeDelta = 100;
  std::atomic<int> MinBarcodeLength = 4;
  bool SendSentinel = true;
  QString IPAddress;
  bool ParseTracks = true;
  std::atomic<bool> ConvertFromUTF8 = false;
  QString CurrentDeviceName;  // the logical device's name, carried by the parameter string

  int Parity() const { return parity_; }
  int StopBits() const { return stop_bits_; }
  int DataBits() const { return data_bits_; }
  int BaudRate() const { return baud_rate_; }
  int PortNumber() const { return port_number_; }
  int RTSEnabled() const { return rts_enabled_; }
  int DTREnabled() const { return dtr_enabled_; }
  virtual void SetParity(int code);
  virtual void SetBaudRate(int code);
  virtual void SetDataBits(int code);
  virtual void SetStopBits(int code);
  virtual void SetPortNumber(int number);
  virtual void SetRTSEnabled(int value);
  virtual void SetDTREnabled(int value);
  const QString& DeviceUniqueId() const { return device_unique_id_; }
  virtual void SetDeviceUniqueId(const QString& id) { device_unique_id_ = id; }

  int StartFlag() const { return static_cast<int>(start_flag_); }
  int StopFlag() const { return static_cast<int>(stop_flag_); }
  void SetStartFlag(int code);
  void SetStopFlag(int code);
  const QString& StartFlagText() const { return start_flag_text_; }
  const QString& StopFlagText() const { return stop_flag_text_; }
  const QString& StartFlagBin() const { return start_flag_bin_; }
  const QString& StopFlagBin() const { return stop_flag_bin_; }
  void SetStartFlagText(const QString& text);
  void SetStopFlagText(const QString& text);

  // The track sentinels, in the "#" notation; the characters follow.
  QString TrackStartText(int track) const { return tracks_[track - 1].start_text; }
  QString TrackStopText(int track) const { return tracks_[track - 1].stop_text; }
  QString TrackStartBin(int track) const { return tracks_[track - 1].start_bin; }
  void SetTrackStartText(int track, const QString& text);
  void SetTrackStopText(int track, const QString& text);

  // Whether the device is open, and whether it was last asked to be.
  bool DeviceEnabled() const { return device_enabled_; }
  bool DoubleDevEnabled = false;
  // Opens or closes; a failure raises the kind's error (-3 for a serial port that cannot be
  // opened) and leaves DeviceEnabled as it was.
  void SetDeviceEnabled(bool enabled);
  // The same for loading, model changes and reconnections, where a failure shows only in
  // DeviceEnabled. True when the device ended as asked.
  bool SetDeviceEnabledQuietly(bool enabled);

  bool ClosedOnCheckActive() const { return closed_on_check_active_; }
  void OpenOnCheckActive() { closed_on_check_active_ = false; }
  void CloseOnCheckActive() { closed_on_check_active_ = true; }

  // Text received and not yet cut into frames.
  QString ScanData() const;

  virtual void OpenDevice() = 0;
  virtual void CloseDevice() = 0;
  virtual bool DeviceOpened() const = 0;
  // -52 unless the kind can test its link.
  virtual void TestConnection();
  virtual void WritePortData(const QString& data);
  // Closes, takes the port number when above 0, and reopens when the device is meant to be open.
  virtual void Reconnect(int port_number);

  // Port settings, flags and the track count from the kind that a model change replaces.
  void Assign(const TSerialDevice& source);

  // The 22 items of the parameter string; 16 in the second build.
  QString ParamsString() const;
  // Reads a parameter string in two steps on the same object: the first finds the model and
  // keeps the rest, the second applies it and then the enabled state it named (off when none).
  void PrepareParamString(const QString& value);
  TModel DeviceModel() const { return device_model_; }
  void SetParamsString();

  // Finishes a record (the model, the tracks of a card reader, the flags taken off) and hands it
  // to OnData.
  void DataEvent(const TEventRec& event);

 protected:
  void ClearScanData();
  // What a reconnection found, without a new opening.
  void SetOpenState(bool open) { device_enabled_ = open; }
  // Under the data lock.
  mutable std::mutex data_lock_;
  QString scan_data_;
  QByteArray held_lead_byte_;  // a UTF-8 lead byte held back between two receptions

 private:
  struct Track {
    QString start_text, stop_text, start_bin, stop_bin;
  };

  void SetParamValue(const QString& key, const QString& value);

  int parity_ = 0, stop_bits_ = 0, baud_rate_ = 7, data_bits_ = 4, port_number_ = 1;
  int rts_enabled_ = 0, dtr_enabled_ = 0;
  QString device_unique_id_;
  TStartStopFlag start_flag_ = TStartStopFlag::flNone, stop_flag_ = TStartStopFlag::flCR;
  QString start_flag_text_, start_flag_bin_, stop_flag_text_, stop_flag_bin_;
  Track tracks_[3];
  bool device_enabled_ = false;
  bool closed_on_check_active_ = false;
  TModel device_model_ = TModel::mScaner;
  bool pending_enabled_ = false;
  std::vector<std::pair<QString, QString>> pending_;
};

// A serial port scanner, card reader or POS keypad. Received bytes are appended on the port's
// event thread; a 100 ms framing pass, started when the device opens, cuts frames between the
// start and stop flags and raises one event for each.
class TCommDevice : public TSerialDevice {
 public:
  TCommDevice();
  ~TCommDevice() override;

  void SetPortNumber(int number) override;
  void OpenDevice() override;
  void CloseDevice() override;
  bool DeviceOpened() const override;
  // ANSI bytes to the port; -11 when it is closed.
  void WritePortData(const QString& data) override;
  void Reconnect(int port_number) override;

  // One reception and one framing pass; the port's thread and the timer call them.
  void AddPortData(const QByteArray& bytes);
  void CheckFrames();

 protected:
  // Ends the framing pass and the port's event thread and waits for both.
  void StopThreads();

 private:
  void DoDataEvent(const QString& frame);
  void StartTimer();
  void StopTimer();

  TComm comm_;
  std::atomic<int> event_port_ = 1;  // the port that events name, read on the framing thread
  int64_t last_time_char_ = -1;      // ticks of the last reception; -1 before the first
  std::jthread timer_;
};

// One serial kind. The port's and the framing's threads reach Model(), so the kind stops them
// first in its destructor, before any part of it is gone.
template <TModel kModel>
class TCommKind final : public TCommDevice {
 public:
  ~TCommKind() override { StopThreads(); }
  TModel Model() const override { return kModel; }
};

using TBarCodeScaner = TCommKind<TModel::mScaner>;
using TMSR = TCommKind<TModel::mMSR>;
using TKeyBoard = TCommKind<TModel::mKeyBoard>;

// The kind object of a model; the key event models and any model without a kind of its own are
// served by a serial barcode scanner.
std::unique_ptr<TSerialDevice> MakeDeviceKind(TModel model);

}  // namespace tillon::scanners
