/*
 * Carries out one firmware update from start to end on a worker thread. Start copies the caller's
 * parameters and launches Run, which makes a fresh engine, lets the DFU or XModem Execute drive
 * it, and turns the outcome into a status, a message and a call of OnFinish. Both sequences
 * identify the register by its serial number, write the firmware, search for that serial again,
 * since speed or link may have changed, and then put back what was saved. The status text and the
 * connection parameters are shared with callers under FTextLock. Stopping is cooperative: Stop
 * raises FStopFlag, which the worker polls between steps and while waiting.
 */
#include "driver/engine/firmware_updater.h"

#include <optional>

#include "driver/common/driver_error.h"
#include "driver/common/driver_types.h"
#include "driver/device_search/device_search.h"
#include "driver/engine/firmware_transfer.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/installation_settings.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/io/serial_port.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

// Indexes as ConnectionParams().BaudRate holds them, not bits per second. TXModem takes the plain
// number, so the same speed is 6 for the engine and 115200 there.
constexpr int32_t kSpeed115200 = 6;
constexpr int32_t kSpeed4800 = 1;
constexpr int32_t kUsbNetworkPort = 7778;
constexpr int64_t kSearchPollMs = 20;

// Widens the engine's own test by 152. ReadFFDVersion therefore has to single out 152 before it
// asks this function, or that model would be read at (10, 1, 29) instead of (17, 1, 17).
bool IsModelType2(int32_t id) { return id == 152 || TFiscalPrinter::IsModelType2(id); }

}  // namespace

// The serial number comes from the register and becomes a file name, so it must not be able to
// lead out of the backup folder. "00012345" passes; an empty text, "../x", "a/b" and "C:x" raise
// an error.
void CheckBackupName(const QString& Serial) {
  if (Serial.isEmpty() || Serial.startsWith(u'.') || Serial.contains(u'/') || Serial.contains(u'\\') ||
      Serial.contains(u':'))
    throw Error(u"The serial number \"" + Serial + u"\" cannot name a table backup");
}

// Run calls this factory on the worker's thread, so the engine is created, used and destroyed
// there and is not shared with the caller's engine.
TFWUpdater::TFWUpdater(QString Name) : FLogger(std::move(Name)) {
  MakeEngine = [] { return std::make_unique<TFiscalPrinter>(); };
}

TFWUpdater::~TFWUpdater() {
  Stop();
  FThread.reset();
}

// Each derived class stops the worker itself, while its Execute and its own members still exist.
// By the time the base destructor runs they are gone, and a worker still inside Execute would be
// using a destroyed object.
TFWUpdateDFU::~TFWUpdateDFU() { Stop(); }
TFWUpdateXModem::~TFWUpdateXModem() { Stop(); }

// A call during a running update returns without a word and changes nothing. Otherwise all fields
// are filled before the thread exists, so the worker sees a complete set.
void TFWUpdater::Start(const QString& AFileName, int32_t AConnectionType,
                       const TFFDUpdateParams& AFFDUpdateParams, bool ASaveTables,
                       const TConnectionParams& AConnectionParams, const TFWUpdateSettings& ASettings) {
  if (GetStarted()) return;
  FThread.reset();  // the last run's worker has ended; this joins it
  FFileName = AFileName;
  FSaveTables = ASaveTables;
  FFFDUpdateParams = AFFDUpdateParams;
  // A flag left over from an earlier Stop would abort the new run at its first check.
  FStopFlag = false;
  FConnectionType = AConnectionType;
  FSettings = ASettings;
  {
    const std::lock_guard lock(FTextLock);
    FConnectionParams.Assign(AConnectionParams);
    FStatusMessage = u"Идет обновление прошивки"_s;
  }
  FError = false;
  // Set before the thread starts: set afterwards, it could overwrite the final status of a worker
  // that fails at once.
  FStatus = kRunning;
  // The worker holds a bare `this`, so the object must outlive it; the destructors see to that.
  // The stop token is ignored, as stopping goes through FStopFlag.
  FThread = TNotifyThread::AsyncAwait([this](TNotifyThread&, std::stop_token) { Run(); }, {});
}

// Blocks until the worker has ended. The flag is not looked at while the DFU tool or a single
// engine command runs, so those are waited out. A run that notices the flag ends as failed, with
// the abort text as its message.
void TFWUpdater::Stop() {
  if (!FThread) return;
  FStopFlag = true;
  FThread->WaitFor();
}

QString TFWUpdater::GetStatusMessage() const {
  const std::lock_guard lock(FTextLock);
  return FStatusMessage;
}

// Returns a copy made under the lock, so a reader cannot meet a set that DrvToParams has half
// rewritten.
TConnectionParams TFWUpdater::GetConnectionParams() const {
  const std::lock_guard lock(FTextLock);
  return FConnectionParams;
}

void TFWUpdater::SetStatusMessage(const QString& Text) {
  const std::lock_guard lock(FTextLock);
  FStatusMessage = Text;
}

// The inner block gives up the connection on failure before the outer one reports it; `driver` is
// still null there when CheckStart or MakeEngine threw.
void TFWUpdater::Run() {
  try {
    std::unique_ptr<TFiscalPrinter> driver;
    try {
      CheckStart();
      driver = MakeEngine();
      Execute(*driver);
    } catch (...) {
      if (driver) driver->Disconnect();
      throw;
    }
    driver->Disconnect();
    // Idle is published after the disconnect, so a caller who sees it does not find the worker
    // still connected.
    FStatus = kIdle;
  } catch (const std::exception& error) {
    QString text = ErrorText(error);
    // An engine error keeps its number in the text: code 80 with message "X" becomes "80, X".
    // Other exceptions give just their text.
    if (const auto* driver_error = dynamic_cast<const EDriverError*>(&error))
      text = Format(u"%d, %s", driver_error->ErrorCode(), driver_error->WideMessage());
    FError = true;
    // The text goes in before the failed status, so that whoever polls the status and then asks
    // for the message gets the one that belongs to it.
    SetStatusMessage(u"Ошибка обновления: " + text);
    FLogger.Error(text);
    FStatus = kFailed;
  }
  // Reached after success and failure alike, still on the worker's thread, so a handler must not
  // touch state that belongs to the caller's thread.
  if (OnFinish) OnFinish(*this);
}

// Throws instead of returning a flag: the exception unwinds Execute from any depth and lands in
// Run.
void TFWUpdater::CheckStopFlag() const {
  if (FStopFlag) throw Error(u"Update aborted"_s);
}

// Sleeps in slices of at most 20 ms so that a stop is noticed quickly: 50 ms become about 20, 20
// and 10. Zero or less still checks the flag once, then returns.
void TFWUpdater::Delay(int64_t Ms) const {
  const Milliseconds start = Ticks();
  for (;;) {
    CheckStopFlag();
    const Milliseconds passed = Ticks() - start;
    if (passed >= Milliseconds(Ms)) return;
    Sleep(std::min(20ms, Milliseconds(Ms) - passed));
  }
}

void TFWUpdater::Check(TFiscalPrinter& Driver, int Code) const { Driver.Check(Code); }

// Repeats the feed up to five times, 50 ms apart, while the answer is 0x50 or 0x75. Any other code
// ends it, errors included, and none is reported: a failed feed does not stop the update.
void TFWUpdater::Feed(TFiscalPrinter& Driver, int Lines) const {
  if (!FSettings.PrintStatus) return;
  Driver.UseReceiptRibbon = true;
  Driver.StringQuantity = Lines;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int rc = Driver.FeedDocument();
    if (rc != 0x50 && rc != 0x75) return;
    Sleep(50ms);
  }
}

void TFWUpdater::PrintText(TFiscalPrinter& Driver, const QString& Text) const {
  if (!FSettings.PrintStatus) return;
  Driver.UseReceiptRibbon = true;
  Driver.StringForPrinting = Text;
  // The result is dropped on purpose of the flow: a line that cannot be printed leaves the update
  // running.
  Driver.PrintStringWithWrap();
}

void TFWUpdater::PrintWarning(TFiscalPrinter& Driver) const {
  Feed(Driver, 2);
  for (const char16_t* line :
       {u"ВНИМАНИЕ!", u"ИДЕТ ОБНОВЛЕНИЕ ПРОШИВКИ", u"НЕ ОТКЛЮЧАЙТЕ ПИТАНИЕ КАССЫ И КОМПЬЮТЕРА",
        u"ДОЖДИТЕСЬ СООБЩЕНИЯ О ЗАВЕРШЕНИИ ОБНОВЛЕНИЯ"})
    PrintText(Driver, QString::fromUtf16(line));
  Feed(Driver, 14);
}

// Copies from the updater's set to the engine. It is called again after a reboot, to drop the link
// and speed that DiscoverDevice and SetBaudrate left in the engine and begin the search from the
// stored ones.
void TFWUpdater::ParamsToDrv(TFiscalPrinter& Driver) const {
  const TConnectionParams params = GetConnectionParams();
  TConnectionParams& target = Driver.ConnectionParams();
  Driver.ConnectionType = FConnectionType;
  target.ComNumber = params.ComNumber;
  target.BaudRate = params.BaudRate;
  target.Timeout = params.Timeout;
  target.ProtocolType = params.ProtocolType;
  target.ComputerName = params.ComputerName;
  target.IPAddress = params.IPAddress;
  target.UseIPAddress = params.UseIPAddress;
  target.TCPPort = params.TCPPort;
}

// The opposite direction, used once the register has been found for the last time:
// GetConnectionParams then tells where it answers now.
void TFWUpdater::DrvToParams(TFiscalPrinter& Driver) {
  const TConnectionParams& source = Driver.ConnectionParams();
  const std::lock_guard lock(FTextLock);
  FConnectionType = Driver.ConnectionType;
  FConnectionParams.ComNumber = source.ComNumber;
  FConnectionParams.BaudRate = source.BaudRate;
  FConnectionParams.Timeout = source.Timeout;
  FConnectionParams.ProtocolType = source.ProtocolType;
  FConnectionParams.ComputerName = source.ComputerName;
  FConnectionParams.IPAddress = source.IPAddress;
  FConnectionParams.UseIPAddress = source.UseIPAddress;
  FConnectionParams.TCPPort = source.TCPPort;
}

int32_t TFWUpdater::GetModelID(TFiscalPrinter& Driver) const {
  Driver.ModelParamNumber = 32;
  Check(Driver, Driver.ReadModelParamValue());
  return Driver.ModelParamValue.To<int32_t>();
}

// Where the version is kept depends on the model: 152 and models outside type 2 use (17, 1, 17),
// model 19 uses (10, 1, 4), the remaining type 2 models (10, 1, 29).
int TFWUpdater::ReadFFDVersion(TFiscalPrinter& Driver) const {
  const int32_t id = GetModelID(Driver);
  FLogger.Debug(u"IsModelType2 " + QString::number(id));
  if (id == 152 || (id != 19 && !IsModelType2(id))) return static_cast<int>(Driver.ReadTableInt(17, 1, 17));
  if (id == 19) return static_cast<int>(Driver.ReadTableInt(10, 1, 4));
  return static_cast<int>(Driver.ReadTableInt(10, 1, 29));
}

// Returns a result code rather than throwing, so that DiscoverDevice can go on to the next place.
// `Serial` is written only when the result is 0.
int TFWUpdater::ReadSerial(TFiscalPrinter& Driver, QString& Serial) const {
  int rc = Driver.ReadSerialNumber();
  if (rc == 0) {
    Serial = Driver.SerialNumber;
    return 0;
  }
  // The answers of a register whose program has just been replaced: it wants its settings reset
  // and its date and time before it tells anything.
  if (rc != 116 && rc != 120 && rc != 121) return rc;
  rc = Driver.ResetSettings();
  // 147 earns the reset one second try; a further failure is returned to the caller.
  if (rc == 147) rc = Driver.ResetSettings();
  if (rc != 0) return rc;
  Driver.FECRDate = Now().ToDays();
  rc = Driver.SetDate();
  if (rc != 0) return rc;
  Driver.FECRDate = Now().ToDays();
  rc = Driver.ConfirmDate();
  if (rc != 0) return rc;
  Driver.FECRTime = Now().ToDays();
  rc = Driver.SetTime();
  if (rc != 0) return rc;
  // The first reading failed, so the number has to be asked for again once settings, date and time
  // are in place.
  rc = Driver.ReadSerialNumber();
  if (rc == 0) Serial = Driver.SerialNumber;
  return rc;
}

// Asks the register to change speed over the present link, then drops the link so that the next
// command connects at the new speed. If the register cannot be reached, nothing is changed and no
// error is raised; callers go on with the speed they have.
void TFWUpdater::SetBaudrate(TFiscalPrinter& Driver, int32_t Index) const {
  FLogger.Debug(u"Set baudrate " + QString::number(Index));
  if (Driver.Connect() != 0) return;
  TConnectionParams& params = Driver.ConnectionParams();
  const int32_t baud_rate = params.BaudRate;
  const int32_t timeout = params.Timeout;
  try {
    Driver.PortNumber = 0;
    Driver.ConnectionParams().Timeout = 10000;
    params.BaudRate = Index;
    // Refused: the register still listens at the old speed, so the engine must return to it. Going
    // from 1 to 6, a refusal puts 1 back.
    if (Driver.SetExchangeParam() != 0) params.BaudRate = baud_rate;
    Driver.Disconnect();
  } catch (...) {
    params.Timeout = timeout;
    throw;
  }
  // The 10-second time-out is meant for this exchange alone and is taken back here as well as on
  // an exception.
  params.Timeout = timeout;
}

// Tries places from the likeliest to the slowest to reach: the present parameters, the local link
// at 4800, all serial ports, then the USB network address. On return the engine holds the
// parameters that worked; if none did, an error ends the update.
void TFWUpdater::DiscoverDevice(TFiscalPrinter& Driver, const QString& Serial) const {
  FLogger.Debug(u"DiscoverDevice " + Serial);
  TConnectionParams& params = Driver.ConnectionParams();
  params.Timeout = 3000;
  const auto found_here = [&] {
    QString serial;
    // An answer alone is not enough: another register may be on the same port or address, so the
    // serial number must match too.
    return ReadSerial(Driver, serial) == 0 && serial == Serial;
  };
  FLogger.Debug(u"Try to find at same params");
  if (found_here()) return;
  Driver.Disconnect();
  FLogger.Debug(u"DiscoverDevice. 1");
  FLogger.Debug(u"Try to find at speed 4800");
  // Skipped for a link that is not local, and for one already at 4800, where it would repeat the
  // attempt just made.
  if (Driver.ConnectionType == 0 && params.BaudRate != kSpeed4800) {
    params.BaudRate = kSpeed4800;
    if (found_here()) return;
  }
  Driver.Disconnect();
  FLogger.Debug(u"Try to find on COM ports");
  Driver.ConnectionType = 0;
  if (FindOnSerialPorts(Driver, Serial)) return;
  Driver.Disconnect();
  const QString address = DefaultDeviceAddress();  // where a register answers on its USB network link
  FLogger.Debug(Format(u"Try to find at %s:%d", address, kUsbNetworkPort));
  Driver.ConnectionType = 6;
  params.IPAddress = address;
  params.TCPPort = kUsbNetworkPort;
  params.UseIPAddress = true;
  if (found_here()) return;
  throw Error(u"Device " + Serial + u" not found");
}

// Searches the ports in the background and polls the results. Returns false, with the engine's
// parameters untouched, when the search has completed without a match.
bool TFWUpdater::FindOnSerialPorts(TFiscalPrinter& Driver, const QString& Serial) const {
  TDeviceSearch search(true, true);
  search.Start();
  for (;;) {
    // Read before the ports, so that a port that ends between the two is still looked at.
    const bool completed = search.GetCompleted();
    // Copied out as plain numbers, so that nothing refers to a port once the lock is released and
    // the search is stopped.
    std::optional<std::pair<int32_t, int32_t>> found;  // port number and speed
    {
      TSearchPorts& ports = search.Ports();
      const std::lock_guard lock(ports.Lock());
      for (int i = 0; i < ports.GetCount() && !found; ++i) {
        TSearchPort& port = ports.GetItem(i);
        if (port.GetSerialNumber() == Serial)
          found.emplace(static_cast<int32_t>(port.GetData().PortNumber), port.FBaudRate.load());
      }
    }
    if (found) {
      Driver.ConnectionType = 0;
      Driver.ConnectionParams().ComNumber = found->first;
      Driver.ConnectionParams().BaudRate = found->second;
      // Leaving the scope waits for every port's search, and so for the found port to be free.
      search.Stop();
      return true;
    }
    if (completed) return false;
    // Also the way out on a stop: Delay throws, and the search object is destroyed on the way up.
    Delay(kSearchPollMs);
  }
}

// Leaves the path in FBackupFile for ImportTables. For serial 00012345 the export goes to
// "00012345.csv.new" and is then renamed to "00012345.csv".
QString TFWUpdater::ExportTables(TFiscalPrinter& Driver, const QString& Serial) {
  SetStatusMessage(u"Обновление прошивки: Сохранение таблиц"_s);
  CheckBackupName(Serial);
  const QString folder = GetBackupTablesPath();
  MakeFolders(folder);
  FBackupFile = folder + u'/' + Serial + u".csv";
  // The last good backup stays in place until the new one is whole: an export that fails halfway
  // must not leave the register with no copy of its tables.
  const QString fresh = FBackupFile + u".new";
  // An earlier export that broke off may have left its partial file under this name.
  RemoveFile(fresh);
  Driver.FileName = fresh;
  Check(Driver, Driver.ExportTables());
  RenameFile(fresh, FBackupFile);  // in one step: a crash leaves the old backup or the new
  return FBackupFile;
}

// Relies on ExportTables having run earlier in the same update; otherwise FBackupFile is empty or
// names the backup of a previous run.
void TFWUpdater::ImportTables(TFiscalPrinter& Driver) {
  SetStatusMessage(u"Обновление прошивки: Восстановление таблиц"_s);
  Driver.FileName = FBackupFile;
  Check(Driver, Driver.ImportTables());
}

void TFWUpdater::PrintDone(TFiscalPrinter& Driver) {
  // Refreshes the version and date fields printed below, which must be those of the new firmware.
  Driver.GetECRStatus();
  PrintText(Driver, u"ОБНОВЛЕНИЕ ПРОШИВКИ ПРОШЛО УСПЕШНО"_s);
  PrintText(Driver, u"ТЕКУЩАЯ ВЕРСИЯ: " + DateTime::FromDays(Driver.FECRSoftDate).DateText() + u' ' +
                        Driver.FECRSoftVersion);
  Feed(Driver, 14);
  // Comes before the success text, so that an exception from here is not preceded by a report of
  // success.
  CheckAndChangeFFD(Driver);
  SetStatusMessage(u"Обновление прошло успешно"_s);
}

// The common start of both kinds, on the worker's fresh engine.
static void PrepareEngine(TFiscalPrinter& Driver, const TFWUpdateSettings& Settings) {
  Driver.SetOFDExchangeSuspended(true);
  // With this set, UpdateFirmware on the worker's engine returns 0 before starting anything, so an
  // update cannot start another from within.
  Driver.UpdateFirmwareSuspended = true;
  Driver.PluginsEnabled = false;
  Driver.SysAdminPassword = Settings.SysAdminPassword;
  Driver.Set_Password(Settings.SysAdminPassword);
  Driver.FWUpdPrintStatus = Settings.PrintStatus;
}

void TFWUpdateDFU::Execute(TFiscalPrinter& Driver) {
  PrepareEngine(Driver, FSettings);
  ParamsToDrv(Driver);
  // Has to be read now: after the write the register runs the new firmware and the earlier value
  // can no longer be asked for.
  FFFDVersionBeforeUpdate = ReadFFDVersion(Driver);
  const TConnectionParams saved = GetConnectionParams();

  FLogger.Debug(u"TFWUpdateDFU: Check loader version");
  Check(Driver, Driver.ReadLoaderVersion());
  Check(Driver, Driver.ReadSerialNumber());
  // Names the backup file and is what both later searches look for.
  const QString serial = Driver.SerialNumber;
  CheckStopFlag();
  PrintWarning(Driver);
  // Done in each DFU run, without asking FSaveTables, and ImportTables below depends on it. It
  // precedes the switch to DFU mode, so a failed export leaves the firmware untouched.
  ExportTables(Driver, serial);

  CheckStopFlag();
  SetStatusMessage(u"Обновление прошивки: Переход в режим DFU"_s);
  Check(Driver, Driver.SetDFUMode());
  // The register has left its usual link for the loader, so the old connection is of no more use.
  Driver.Disconnect();
  FLogger.Debug(u"TFWUpdateDFU: Delay before dfu: " + QString::number(FSettings.DelayBeforeWrite));
  Delay(FSettings.DelayBeforeWrite);

  SetStatusMessage(u"Обновление прошивки: Запись прошивки"_s);
  FLogger.Debug(u"TFWUpdateDFU: dfu: " + QString::number(FSettings.WriteTimeout));
  DFU(FSettings.WriteTimeout);

  FLogger.Debug(u"TFWUpdateDFU: Delay after dfu, before search: " +
                QString::number(FSettings.DelayBeforeSearch));
  SetStatusMessage(u"Обновление прошивки: Перезагрузка"_s);
  Delay(FSettings.DelayBeforeSearch);

  SetStatusMessage(u"Обновление прошивки: Поиск устройства"_s);
  FLogger.Debug(u"TFWUpdateDFU: Discower device");
  DiscoverDevice(Driver, serial);

  if (Driver.ConnectionType == 0 && FConnectionType == 0) {
    SetStatusMessage(u"Обновление прошивки: Установка скорости обмена"_s);
    // Found at the saved speed, the register is asked for 115200; found at another, it is asked
    // for the saved one. With 3 saved, found at 3 gives 6 and found at 1 gives 3.
    SetBaudrate(Driver, Driver.ConnectionParams().BaudRate == saved.BaudRate ? kSpeed115200 : saved.BaudRate);
  }
  CheckStopFlag();
  ImportTables(Driver);

  CheckStopFlag();
  SetStatusMessage(u"Обновление прошивки: Перезагрузка"_s);
  Check(Driver, Driver.RebootKKT());
  Driver.Disconnect();
  FLogger.Debug(u"TFWUpdateDFU: Delay after reboot: " + QString::number(FSettings.DelayAfterReboot));
  Delay(FSettings.DelayAfterReboot);

  ParamsToDrv(Driver);
  CheckStopFlag();
  SetStatusMessage(u"Обновление прошивки: Поиск устройства"_s);
  DiscoverDevice(Driver, serial);
  DrvToParams(Driver);
  PrintDone(Driver);
}

// Makes up to ten tries, with nine pauses between them. `Timeout` does not limit the tool's run;
// it sets the pause, so 100 means 10 seconds. Errors other than EDFUException, such as a tool that
// cannot be started, end the update at once.
void TFWUpdateDFU::DFU(int32_t Timeout) {
  const QString tool = DFUToolPath.isEmpty() ? GetDFUUtilPath() : DFUToolPath;
  for (int attempt = 1;; ++attempt) {
    CheckStopFlag();
    try {
      DFUUtil(tool, FFileName);
      return;
    } catch (const EDFUException&) {
      if (attempt >= 10) throw;
      // A hundred times the time-out, as installed drivers have always waited between tries.
      FLogger.Error(u"TFWUpdateDFU: DFU error. Try DFU again");
      // Widened before multiplying: 30,000,000 times 100 would not fit in 32 bits.
      Delay(static_cast<int64_t>(Timeout) * 100);
    }
  }
}

// Run calls this before it makes an engine, so a wrong connection type is refused without touching
// the register.
void TFWUpdateXModem::CheckStart() {
  if (FConnectionType != 0) throw Error(u"Для прошивки по XModem необходим тип подключения \"Локально\""_s);
}

void TFWUpdateXModem::Execute(TFiscalPrinter& Driver) {
  PrepareEngine(Driver, FSettings);
  ParamsToDrv(Driver);
  FFFDVersionBeforeUpdate = ReadFFDVersion(Driver);
  const TConnectionParams saved = GetConnectionParams();

  Check(Driver, Driver.ReadLoaderVersion());
  // TXModem opens the port at 115200 and talks to the running firmware first, to reboot it into
  // the loader, so the register must already be at that speed.
  if (Driver.ConnectionParams().BaudRate != kSpeed115200) SetBaudrate(Driver, kSpeed115200);
  // SetBaudrate may have disconnected; this also shows that the register answers at the speed now
  // set.
  Check(Driver, Driver.Connect());
  Check(Driver, Driver.ReadSerialNumber());
  const QString serial = Driver.SerialNumber;
  CheckStopFlag();
  PrintWarning(Driver);
  if (FSaveTables) ExportTables(Driver, serial);

  CheckStopFlag();
  // TXModem opens the same COM port itself, so the engine has to let go of it first.
  Driver.Disconnect();
  SetStatusMessage(u"Обновление прошивки: Запись прошивки по XMODEM"_s);
  FLogger.Debug(u"WriteFirmware " + FFileName);
  {
    TXModem xmodem;
    xmodem.PortNumber = saved.ComNumber;
    xmodem.Baudrate = 115200;
    xmodem.Timeout = 3000;
    // Called on this worker's thread during the transfer. True makes TXModem throw, which ends the
    // run like any other failure.
    xmodem.OnCancel = [this] { return Stopping(); };
    xmodem.OnPercent = [this](const TXModem& sender) {
      SetStatusMessage(u"Обновление прошивки по XMODEM: " + QString::number(sender.Percent) + u'%');
    };
    xmodem.SendFile(FFileName);
  }

  SetStatusMessage(u"Обновление прошивки: Перезагрузка"_s);
  Delay(30000);
  SetStatusMessage(u"Обновление прошивки: Поиск устройства"_s);
  DiscoverDevice(Driver, serial);
  // The register may have been found at 4800 or another speed; the table import below then runs at
  // 115200.
  if (Driver.ConnectionParams().BaudRate != kSpeed115200) SetBaudrate(Driver, kSpeed115200);
  CheckStopFlag();

  if (FSaveTables) {
    ImportTables(Driver);
    CheckStopFlag();
    if (Driver.ConnectionType == 0 && FConnectionType == 0) {
      SetStatusMessage(u"Обновление прошивки: Установка скорости обмена"_s);
      // The caller's own speed is restored after the import and before the reboot, so the search
      // that follows can succeed at its first place.
      if (Driver.ConnectionParams().BaudRate != saved.BaudRate) SetBaudrate(Driver, saved.BaudRate);
    }
    SetStatusMessage(u"Обновление прошивки: Перезагрузка"_s);
    Check(Driver, Driver.RebootKKT());
    Driver.Disconnect();
    Delay(10000);
    ParamsToDrv(Driver);
    CheckStopFlag();
    SetStatusMessage(u"Обновление прошивки: Поиск устройства"_s);
    DiscoverDevice(Driver, serial);
  }
  DrvToParams(Driver);
  PrintDone(Driver);
}

}  // namespace tillon::driver
