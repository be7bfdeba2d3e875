// The firmware updaters: a new firmware file goes into the register in a worker thread of its own,
// over DFU or XModem, on an engine object of the worker's own, so that the caller's engine stays
// free to report progress. Around the write the updater prints its notices, saves and restores the
// device tables, finds the register again after its reboot (on another port or speed, if need be)
// and re-registers it on format 1.2 when the new firmware allows it.
//
// Threads: the owner (the caller's engine) calls Start, Stop, and reads Status and StatusMessage;
// the worker writes them. The worker's engine is made, used and freed in the worker alone.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "driver/common/logger.h"
#include "driver/link/connection_params.h"
#include "driver/link/notify_thread.h"

namespace tillon::driver {

class TFiscalPrinter;

// The re-registration wanted after an update, from the engine's FWUpdateFFDParams bits.
struct TFFDUpdateParams {
  bool Enabled = false;
  bool Marking = false;
  bool Pawnshop = false;
  bool Insurance = false;
  int32_t WaitForDocumentSendingCompleteMin = 0;

  static TFFDUpdateParams FromBits(int32_t Bits, int32_t WaitMinutes) {
    return {.Enabled = (Bits & 1) != 0,
            .Marking = (Bits & 2) != 0,
            .Pawnshop = (Bits & 4) != 0,
            .Insurance = (Bits & 8) != 0,
            .WaitForDocumentSendingCompleteMin = WaitMinutes};
  }
};

// What the worker's engine takes over from the caller's for one run: its timings, its notices
// switch and its administrator's password.
struct TFWUpdateSettings {
  int32_t DelayBeforeWrite = 3000;
  int32_t WriteTimeout = 20000;
  int32_t DelayBeforeSearch = 30000;
  int32_t DelayAfterReboot = 10000;
  bool PrintStatus = true;
  int32_t SysAdminPassword = 0;  // the caller's, always handed in
};

// The steps of one re-registration on format 1.2, shared by the engine's own change when a session
// opens and the updater's after an update: the two differ in how they feed, print, report and stop.
struct TFFDChangeSteps {
  std::function<void(int Lines)> Feed;
  std::function<void(const QString& Text)> Print;
  std::function<void(const QString& Text)> Status;  // may be empty
  std::function<void()> CheckStop;                  // may be empty
  std::function<void(int Milliseconds)> Pause;
  int WarningFeedLines = 12;  // the feed after the notice of unsent documents
};

// Waits until the fiscal drive has sent every document to the operator, asking at least once; past
// `WaitMinutes` it prints the notice and raises "Перерегистрация на ФФД 1.2 не может быть
// произведена. Есть неотправленные в ОФД документы".
void WaitForSentDocuments(TFiscalPrinter& Driver, int32_t WaitMinutes, const TFFDChangeSteps& Steps);
// The re-registration itself, from the first notice to the last; a failed device step raises.
void ReregisterOnFFD12(TFiscalPrinter& Driver, const TFFDUpdateParams& Params, const TFFDChangeSteps& Steps);
// The marking-code server of the operator with taxpayer number `INN` (blanks around it ignored),
// from the file "OFDServers.csv" beside the driver's module (or `File`): lines "INN;host;port". False, with
// host empty and port 0, when no line matches or there is no file.
bool GetServerKMParams(const QString& INN, QString& Host, int32_t& Port, const QString& File = {});
// The serial number comes from the device and names the table backup: raises unless it is a plain
// file name.
void CheckBackupName(const QString& Serial);
// "ФФД 1.05" for 2, "ФФД 1.2" for 4, else empty.
QString FFDToStr(int32_t Code);

class TFWUpdater {
 public:
  enum TStatus { kIdle = 0, kRunning = 1, kFailed = 2 };
  using EngineMaker = std::function<std::unique_ptr<TFiscalPrinter>()>;

  explicit TFWUpdater(QString Name);
  virtual ~TFWUpdater();
  TFWUpdater(const TFWUpdater&) = delete;
  TFWUpdater& operator=(const TFWUpdater&) = delete;

  // Starts a run and returns at once; nothing while one runs. Status is running before the worker
  // starts, so that a run that fails at once is never seen as finished.
  void Start(const QString& AFileName, int32_t AConnectionType, const TFFDUpdateParams& AFFDUpdateParams,
             bool ASaveTables, const TConnectionParams& AConnectionParams,
             const TFWUpdateSettings& ASettings);
  // Sets the stop flag and waits for the worker, which ends at its next check with "Update aborted".
  void Stop();

  bool GetStarted() const { return FStatus == kRunning; }
  int32_t GetStatus() const { return FStatus; }
  bool GetError() const { return FError; }
  QString GetStatusMessage() const;
  // Where the register was found at the end of the last successful run.
  TConnectionParams GetConnectionParams() const;
  int32_t GetConnectionType() const { return FConnectionType; }

  // Called on the worker thread once a run has ended and Status is final.
  std::function<void(TFWUpdater& Sender)> OnFinish;
  // Makes the worker's engine; a plain engine unless a test hands in one of its own.
  EngineMaker MakeEngine;
  // Where the DFU kind finds its tool; the driver's own folder unless set.
  QString DFUToolPath;

 protected:
  // Refuses a run before its engine is made.
  virtual void CheckStart() {}
  virtual void Execute(TFiscalPrinter& Driver) = 0;

  void SetStatusMessage(const QString& Text);
  bool Stopping() const { return FStopFlag; }
  void CheckStopFlag() const;
  void Delay(int64_t Ms) const;
  void Check(TFiscalPrinter& Driver, int Code) const;
  void Feed(TFiscalPrinter& Driver, int Lines) const;
  void PrintText(TFiscalPrinter& Driver, const QString& Text) const;
  void PrintWarning(TFiscalPrinter& Driver) const;
  void ParamsToDrv(TFiscalPrinter& Driver) const;
  void DrvToParams(TFiscalPrinter& Driver);
  int32_t GetModelID(TFiscalPrinter& Driver) const;
  int ReadFFDVersion(TFiscalPrinter& Driver) const;
  int ReadSerial(TFiscalPrinter& Driver, QString& Serial) const;
  void SetBaudrate(TFiscalPrinter& Driver, int32_t Index) const;
  void DiscoverDevice(TFiscalPrinter& Driver, const QString& Serial) const;
  // The search of every serial port of the machine at once, a thread a port, with the short search
  // and the technological reset that a register fresh from new firmware may want. True, with the
  // port and speed set on `Driver`, when a port's register has the serial number `Serial`.
  bool FindOnSerialPorts(TFiscalPrinter& Driver, const QString& Serial) const;
  // The table backup of the register `Serial`, written beside the last one and put in its place
  // only when the export succeeded.
  QString ExportTables(TFiscalPrinter& Driver, const QString& Serial);
  void ImportTables(TFiscalPrinter& Driver);
  void PrintDone(TFiscalPrinter& Driver);
  // The re-registration after the update.
  int NeedUpdateFFD(TFiscalPrinter& Driver);
  void ChangeFFD(TFiscalPrinter& Driver, int Mode);
  void CheckAndChangeFFD(TFiscalPrinter& Driver) { ChangeFFD(Driver, NeedUpdateFFD(Driver)); }

  TLogger FLogger;
  QString FFileName;
  QString FBackupFile;
  bool FSaveTables = false;
  int32_t FConnectionType = 0;
  int32_t FFFDVersionBeforeUpdate = 0;
  TFFDUpdateParams FFFDUpdateParams;
  TFWUpdateSettings FSettings;
  TConnectionParams FConnectionParams;

 private:
  void Run();

  mutable std::mutex FTextLock;  // StatusMessage and the connection settings
  QString FStatusMessage;
  std::atomic<int32_t> FStatus{kIdle};
  std::atomic<bool> FError{false};
  std::atomic<bool> FStopFlag{false};
  std::unique_ptr<TNotifyThread> FThread;
};

class TFWUpdateDFU final : public TFWUpdater {
 public:
  TFWUpdateDFU() : TFWUpdater(u"TFWUpdateDFU"_s) {}
  ~TFWUpdateDFU() override;

 protected:
  void Execute(TFiscalPrinter& Driver) override;

 private:
  void DFU(int32_t Timeout);
};

class TFWUpdateXModem final : public TFWUpdater {
 public:
  TFWUpdateXModem() : TFWUpdater(u"TFWUpdateXModem"_s) {}
  ~TFWUpdateXModem() override;

 protected:
  void CheckStart() override;
  void Execute(TFiscalPrinter& Driver) override;
};

}  // namespace tillon::driver
