// The parallel search for registers behind the device search dialog: one search a serial port, each
// on a thread of its own through a private driver object of its own, trying the baud rates in the
// search order. The dialog polls each port's texts and flags while the threads run.
#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/common/logger.h"
#include "driver/link/notify_thread.h"

namespace tillon::driver {

class IFiskora49;
class TSearchPorts;

struct TSearchPortRec {
  QString PortName;  // as the port list gives it, "COM12"
  uint32_t PortNumber = 0;
};

class TSearchPort {
 public:
  explicit TSearchPort(TSearchPorts* owner);
  // Stops the search and waits for its thread.
  ~TSearchPort();
  TSearchPort(const TSearchPort&) = delete;
  TSearchPort& operator=(const TSearchPort&) = delete;

  int FID = 0;  // unique in the process, from 1
  std::atomic<bool> FSelected = false;
  std::atomic<bool> FDeviceFound = false;
  std::atomic<bool> FCompleted = false;
  std::atomic<int32_t> FBaudRate = 0;
  std::atomic<int32_t> FDefSysPassword = 0;
  bool FDoTechReset = false;
  bool FShortSearch = false;  // the first two baud rates only
  bool FNoBaudrate = false;   // the first baud rate only
  int32_t FConnectionType = 0;

  void SetData(const TSearchPortRec& value);
  TSearchPortRec GetData() const;
  // The progress or result text, and the text of the baud rate being tried; under the list's lock.
  QString GetRes() const;
  void SetText(const QString& value);
  QString GetBaudRateText() const;
  void SetBaudRateText(const QString& value);
  QString GetSerialNumber() const;

  void ClearState();
  // Waits for the previous search to end, then clears the stop flag and starts a new one, so that
  // a Stop made before this Start never reaches the new search.
  void Start();
  // Asks the running search to end before its next baud rate; does not wait.
  void Stop() { FStopFlag = true; }

 private:
  void ThreadProc();
  void SearchDevice();
  void SearchByBaudRates(const IFiskora49& driver);
  void TechReset(const IFiskora49& driver);

  TSearchPorts* FOwner;
  TSearchPortRec FData;
  QString FText, FBaudRateText, FSerialNumber;
  std::atomic<bool> FStopFlag = false;
  std::unique_ptr<TNotifyThread> FThread;
  TLogger FLogger{u"TSearchPort"_s};
};

class TSearchPorts {
 public:
  ~TSearchPorts() { Clear(); }

  int GetCount() const { return static_cast<int>(FList.size()); }
  TSearchPort& GetItem(int index) { return *FList.at(static_cast<size_t>(index)); }
  TSearchPort* ItemByID(int id);
  bool ValidIndex(int index) const { return index >= 0 && index < GetCount(); }
  TSearchPort* ItemByIndex(int index) {
    return ValidIndex(index) ? FList[static_cast<size_t>(index)].get() : nullptr;
  }
  TSearchPort& Add();
  // Stops every port and waits for its search, outside the lock, which the searches take.
  void Clear();
  void ClearState();
  // Every port's search has ended; true for no ports.
  bool Completed() const;

  // Guards the texts of every port.
  std::recursive_mutex& Lock() const { return FLock; }

 private:
  std::vector<std::unique_ptr<TSearchPort>> FList;
  mutable std::recursive_mutex FLock;
};

class TDeviceSearch {
 public:
  TDeviceSearch(bool do_tech_reset, bool short_search);

  // The ports of the machine, each selected.
  void UpdatePorts();
  void Start();
  void Stop();
  bool GetCompleted() const { return FPorts.Completed(); }
  TSearchPorts& Ports() { return FPorts; }

 private:
  TSearchPorts FPorts;
  bool FDoTechReset, FShortSearch;
};

}  // namespace tillon::driver
