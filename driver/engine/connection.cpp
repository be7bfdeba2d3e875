// Getting and dropping the connection driver, connecting to the device, the port operations under
// the engine lock, the start-of-log block, and the connection properties.
#include "driver/common/driver_error.h"
#include "driver/common/log_file.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/link/connection_drivers.h"
#include "driver/link/ppp_link.h"
#include "driver/link/remote_driver.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {

// The driver object is built on first use from ConnectionType, handed a pointer to
// FConnectionParams, and thrown away by ServerDisconnect, so a changed connection type takes
// effect after a disconnect. Connect drops what an earlier session left, then reads the device
// metrics and status; FConnected becomes true when both succeed, while GetConnected asks the
// driver whether its port is open. Commands and the poll thread share FLock, which must be
// re-entrant because methods that hold it call GetDriver. ChangeProtocol relies on this rebuild to
// move a live link to another protocol.
PrinterDriverPtr TFiscalPrinter::CreateDriver() {
  if (TLogger::Enabled()) FLogger.Debug(u"CreateDriver: "_s + QString::number(ConnectionType));
  FConnectionParams.UseTCP = false;
  PrinterDriverPtr driver;
  if (FDriverFactory) {
    // UseTCP was reset above, so a value left by an earlier type cannot survive. It is set before
    // the driver is made, in this branch as in the switch below.
    FConnectionParams.UseTCP = ConnectionType == 6 || ConnectionType == 7;
    driver = FDriverFactory(ConnectionType, &FConnectionParams);
  } else {
    switch (static_cast<uint32_t>(ConnectionType)) {
      case 1: driver = MakeRemoteTCPDriver(&FConnectionParams); break;
      case 2: driver = MakeRemoteDCOMDriver(&FConnectionParams); break;
      case 7:
        FConnectionParams.UseTCP = true;
        driver = MakePPPDriver(&FConnectionParams);
        break;
      case 3:
      case 4:
      // The throw comes before FDriver is assigned, so GetDriver stays without a driver and the
      // next call tries again with the ConnectionType of that moment.
      case 5: throw Error(u"Не  поддерживается"_s);
      case 6:
        FConnectionParams.UseTCP = true;
        driver = MakeTCPSocketDriver(&FConnectionParams);
        break;
      // Type 0 and any number above 7 end here, and so does a negative type, which the cast has
      // turned into a large unsigned number.
      default: driver = MakeLocalDriver(&FConnectionParams);
    }
  }
  // Remembers the protocol this driver was made with. ProtocolType may be set to another value
  // later, and ChangeProtocol needs the old one to reach the register.
  FCurrentProtocolType = FConnectionParams.ProtocolType;
  return driver;
}

// The lock covers the creation but is released on return. A caller that goes on to use the driver
// holds FLock itself, or ServerDisconnect on another thread could destroy the object under the
// reference.
IPrinterDriver& TFiscalPrinter::GetDriver() {
  const std::lock_guard lock(FLock);
  if (!FDriver) FDriver = CreateDriver();
  return *FDriver;
}

int TFiscalPrinter::Connect() {
  return Guarded([&] {
    ClearResult();
    TakeOFDLinkLoss();
    // A second Connect on a live session sends nothing. Otherwise Disconnect clears the cached
    // state first, so nothing read from an earlier register is reused.
    if (FConnected) return 0;
    Disconnect();
    return DoConnect();
  });
}

// A negative result closes the port. A positive one leaves it open, so GetConnected can be true
// while FConnected is false. Plugins are told after FConnected is set, and a failed connect never
// reaches them.
int TFiscalPrinter::DoConnect() {
  int rc = GetDeviceMetrics();
  if (rc == 0) rc = GetECRStatus();
  if (rc < 0) ClosePort();
  FConnected = rc == 0;
  if (rc != 0) return rc;
  FLogger.Debug(u"Connected");
  if (PluginsEnabled) GetPlugins().Connect();
  return 0;
}

// Retries on -1 alone; any other result ends the wait. The clock is read between tries, so one try
// is made even with a time-out of 0, and the last may overrun: with 5000 ms and tries of 2000 ms,
// checks at 2000 and 4000 go on, and the third try ends at 6000.
int TFiscalPrinter::WaitConnection() {
  const Milliseconds start = Ticks();
  int rc = 0;
  do {
    Disconnect();
    rc = Connect();
  } while (rc == -1 && Ticks() - start < Milliseconds(ConnectionTimeout));
  return rc;
}

int TFiscalPrinter::Connect2() {
  return Guarded([&] {
    OpenPort();
    return ClearResult();
  });
}

// HasDriver comes first so that asking does not create a driver, as GetDriver would.
bool TFiscalPrinter::GetConnected() { return HasDriver() && FDriver->GetPortOpened(); }

void TFiscalPrinter::SetConnected2(bool Value) {
  if (Value) {
    Connect();
  } else {
    Disconnect();
  }
}

// With neither flag set the device metrics are the test. CheckFMConnection asks the short status
// instead, and CheckEJConnection adds the journal query, which is reached with rc 0. With
// CheckEJConnection alone the journal query is the whole test.
int TFiscalPrinter::CheckConnection() {
  int rc = 0;
  if (!CheckFMConnection && !CheckEJConnection) rc = GetDeviceMetrics();
  if (CheckFMConnection) rc = GetShortECRStatus();
  if (rc != 0 || !CheckEJConnection) return rc;
  // Only the link to the journal is asked after: its answer leaves the last control code's
  // properties as they were.
  const auto checking = ScopedValue(FCheckEJConnStatus, true);
  return GetEKLZCode1Status();
}

int TFiscalPrinter::ChangeProtocol() {
  // The caller has already stored the new protocol in ProtocolType. It is kept here because the
  // commands that tell the register about it must still go out in the old one.
  const int32_t wanted = FConnectionParams.ProtocolType;
  const int32_t timeout = FConnectionParams.Timeout;
  const int32_t tcp_port = FConnectionParams.TCPPort;
  // The poll thread's commands between ours read the link's settings.
  const auto restore_link = [&] {
    const std::lock_guard lock(FLock);
    FConnectionParams.Timeout = timeout;
    FConnectionParams.TCPPort = tcp_port;
  };
  {
    const std::lock_guard lock(FLock);
    FConnectionParams.ProtocolType = FCurrentProtocolType;
  }
  int rc = GetECRStatus();
  if (rc != 0) return rc;
  rc = GetExchangeParam();
  if (rc == 0) rc = SetExchangeParam();
  if (rc == 0) {
    {
      // From here the register is expected to speak the new protocol. Disconnect destroys the old
      // driver, and GetDeviceMetrics below proves the link through a new one. If SetExchangeParam
      // fails, this is skipped and ProtocolType keeps the value of the live driver.
      const std::lock_guard lock(FLock);
      FConnectionParams.ProtocolType = wanted;
    }
    rc = Disconnect();
    if (rc == 0) {
      // Must precede GetDeviceMetrics, so that the new driver works with the caller's time-out and
      // TCP port.
      restore_link();
      return GetDeviceMetrics();
    }
  }
  restore_link();
  return rc;
}

int TFiscalPrinter::Ping() {
  return Guarded([&] { return Send(Frame(0xFE, 0xF2).Bytes(URL.toLatin1())); });
}

void TFiscalPrinter::DriverConnect() {
  FLogger.Debug(u"DriverConnect");
  // Held over both the lookup and the call, so the driver cannot be replaced between them.
  const std::lock_guard lock(FLock);
  GetDriver().Connect();
}

int TFiscalPrinter::ServerConnect() {
  return Guarded([&] {
    // A driver attached to the former computer is detached first, or DriverConnect would run on a
    // link made for the old name.
    if (FComputerNameChanged && HasDriver()) FDriver->Disconnect();
    DriverConnect();
    return ClearResult();
  });
}

int TFiscalPrinter::Disconnect() {
  return Guarded([&] {
    FLogger.Debug(u"Disconnect");
    // Worked out before anything is reset, because the two flags it reads are cleared below. The
    // pause itself comes last, once the driver is gone.
    const bool pause = FGetExDeviceMetrics && FGetDeviceMetrics && IsModelType2(FPrinterModel.ModelID());
    FConnected = false;
    UpdateOFDWanted();
    ServerDisconnect();
    ECRInput.clear();
    ECROutput.clear();
    // From here to FCashControlINN, what was learned from this register is forgotten, since the
    // next connection may reach a different one.
    FSummFactor = 0;
    QuantityFactor = 0;
    FPrintStringWidth = 0;
    FDefaultFont = 0;
    FECRFlagsValid = false;
    FGetDeviceMetrics = false;
    FGetExDeviceMetrics = false;
    FGetPrinterModel = false;
    FIsStructKnown = false;
    FCashControlINN.clear();
    if (pause) Sleep(Milliseconds(DelayOnDisconnect));
    return ClearResult();
  });
}

int TFiscalPrinter::ServerDisconnect() {
  FLogger.Debug(u"ServerDisconnect");
  StopPollAfterUnlock();
  const std::lock_guard lock(FLock);
  // Destroys the driver; the next GetDriver builds another from the current settings.
  FDriver.reset();
  return ClearResult();
}

// Goes through GetDriver, so it creates a driver when there is none. A caller that does not want
// that asks HasDriver first, as FindDeviceOn does.
void TFiscalPrinter::ClosePort() {
  FLogger.Debug(u"ClosePort");
  const std::lock_guard lock(FLock);
  GetDriver().ClosePort();
}

int TFiscalPrinter::LockPort() {
  return Guarded([&] {
    FLogger.Debug(u"LockPort");
    const std::lock_guard lock(FLock);
    GetDriver().LockPort();
    return ClearResult();
  });
}

int TFiscalPrinter::UnlockPort() {
  return Guarded([&] {
    FLogger.Debug(u"UnlockPort");
    const std::lock_guard lock(FLock);
    GetDriver().UnlockPort();
    return ClearResult();
  });
}

int TFiscalPrinter::AdminUnlockPort() {
  return Guarded([&] {
    const std::lock_guard lock(FLock);
    GetDriver().AdminUnlockPort(FConnectionParams.ComNumber);
    return ClearResult();
  });
}

int TFiscalPrinter::AdminUnlockPorts() {
  return Guarded([&] {
    const std::lock_guard lock(FLock);
    GetDriver().AdminUnlockPorts();
    return ClearResult();
  });
}

// While another client holds the port, each new try waits 20 ms and reads the clock first; the try
// made once the clock shows the deadline gone by is the last, whatever it answers.
int TFiscalPrinter::LockPortTimeout() {
  const Milliseconds start = Ticks();
  Milliseconds checked = start;
  int rc = LockPort();
  // Only -18 is retried. With LockTimeout 50 and tries that take no time, they fall at 0, 20, 40
  // and 60 ms. With LockTimeout 0 there are still two, since 0 <= 0 lets the loop run once.
  while (rc == -18 && checked - start <= Milliseconds(LockTimeout)) {
    Sleep(20ms);
    checked = Ticks();
    rc = LockPort();
  }
  return rc;
}

bool TFiscalPrinter::GetPortLocked() {
  const std::lock_guard lock(FLock);
  return GetDriver().GetPortLocked();
}

// The return value has no room for an error code, so a failure is handed to HandleException and
// gives an empty string. GetServerVersion has no such catch and lets the exception reach its
// caller.
QString TFiscalPrinter::GetPortNames() {
  try {
    const QString names = GetDriver().GetPortNames();
    ClearResult();
    return names;
  } catch (const std::exception& error) {
    HandleException(error);
    return {};
  }
}

QString TFiscalPrinter::GetServerVersion() {
  FLogger.Debug(u"GetServerVersion");
  const std::lock_guard lock(FLock);
  return GetDriver().ServerVersion();
}

void TFiscalPrinter::DrvOpenCheck() {
  FLogger.Debug(u"DrvOpenCheck");
  // Depends on the ResultCode of the command just run, so it must be called before anything else
  // resets that code. After a failed command the driver is not told of an opened receipt;
  // DrvCloseCheck follows the same rule.
  if (ResultCode != 0) return;
  const std::lock_guard lock(FLock);
  GetDriver().OpenCheck(FConnectionParams.ComNumber, FPassword);
}

void TFiscalPrinter::DrvCloseCheck() {
  FLogger.Debug(u"DrvCloseCheck");
  if (ResultCode != 0) return;
  const std::lock_guard lock(FLock);
  GetDriver().CloseCheck(FConnectionParams.ComNumber);
}

int TFiscalPrinter::PlainTransferEnable() {
  return Guarded([&] { return Send(Frame(0xFE, 0x05)); });
}

int TFiscalPrinter::PlainTransferDisable() {
  return Guarded([&] { return Send(Frame(0xFE, 0x06)); });
}

// Made on first use and kept for the engine's life, so GlobalLock and GlobalUnlock work on the
// same object.
TMutex& TFiscalPrinter::GetMutex() {
  if (!FMutex) FMutex = std::make_unique<TMutex>(QString::fromUtf16(kRegistryLockName));
  return *FMutex;
}

// Waits without a time limit, so each call needs its GlobalUnlock on every path out, including an
// exception.
void TFiscalPrinter::GlobalLock() { GetMutex().Lock(TMutex::kInfinite); }

void TFiscalPrinter::GlobalUnlock() { GetMutex().Unlock(); }

void TFiscalPrinter::WriteLogStart() {
  if (!TLogger::Enabled()) return;
  TLogFile& log = GlobalLogger();
  log.Debug(QString(60, u'-'));
  log.Debug(u"LOG START");
  log.Debug(u"Zedovav IZ. КОРВЕЛ-Т. Версия файла: "_s + FDriverVersion);
  log.Debug(QString(60, u'-'));
  WriteLogParameters();
}

void TFiscalPrinter::WriteLogParameters() {
  if (!TLogger::Enabled()) return;
  const TConnectionParams& p = FConnectionParams;
  TLogFile& log = GlobalLogger();
  // The values are gathered before the first line is written, and the rows appear in the log in
  // this order.
  const std::pair<const char16_t*, Variant> values[] = {
      {u"CommandRetryCount", p.CommandRetryCount},
      {u"ComLogFile", GetComLogFile()},
      {u"LogOn", GetLogOn()},
      {u"BaudRate", p.BaudRate},
      {u"ComNumber", p.ComNumber},
      {u"Timeout", p.Timeout},
      {u"PlainTransferMOde", p.PlainTransferMode},
      {u"ConnectionTimeout", ConnectionTimeout},
      {u"TCPConnectionTimeout", p.TCPConnectionTimeout},
      {u"SyncTimeout", p.SyncTimeout},
      {u"ComputerName", p.ComputerName},
      {u"LDIndex", 0},
      {u"LockTimeout", LockTimeout},
      {u"TCPPort", p.TCPPort},
      {u"IPAddress", p.IPAddress},
      {u"UseIPAddress", p.UseIPAddress},
      {u"ConnectionType", ConnectionType},
      {u"EscapeIP", EscapeIP},
      {u"EscapePort", EscapePort},
      {u"EscapeTimeout", EscapeTimeout},
      {u"CardPayType", CardPayType},
      {u"CardPayEnabled", CardPayEnabled},
      {u"LogCommands", LogCommands},
      {u"LogMethods", LogMethods},
      {u"SaleError", SaleError},
      {u"MobilePayEnabled", MobilePayEnabled},
      {u"PayDepartment", PayDepartment},
      {u"ParamsPageIndex", ParamsPageIndex},
      {u"RealPayDepartment", RealPayDepartment},
      {u"WaitForPrintingDelay", WaitForPrintingDelay},
      {u"BufferingType", p.BufferingType},
      {u"FeedAfterCut", FeedAfterCut},
      {u"FeedLineCount", FeedLineCount},
      {u"StatusCommand", StatusCommand},
      {u"MaxAnsCount", p.MaxAnsCount},
      {u"LogMaxFileSize", log.MaxFileSize()},
      {u"LogMaxFileCount", log.MaxFileCount()},
      {u"CodePage", CodePage},
      {u"PrintJournalBeforeZReport", PrintJournalBeforeZReport},
      {u"TranslationEnabled", TranslationEnabled},
      {u"AdjustRITimeout", p.AdjustRITimeout},
      {u"ReconnectPort", p.ReconnectPort},
      {u"DoNotSendENQ", p.DoNotSendENQ}};
  for (const auto& [name, value] : values) log.Debug(name, value);
}

// The rate is a code from 0 to 9, not bits per second. The check is made on reading, so a bad
// value written straight into FConnectionParams raises here.
int32_t TFiscalPrinter::GetBaudRate() const {
  const int32_t value = FConnectionParams.BaudRate;
  if (value < 0 || value > 9)
    RaiseError(kInvalidProperty, Format(u"Неверное значение свойства %s.", u"BaudRate"));
  return value;
}

// 0 selects link protocol 1, and 1 selects protocol 2. A live driver's protocol stays recorded in
// FCurrentProtocolType; ChangeProtocol carries the new value to the register.
void TFiscalPrinter::SetProtocolType(int32_t Value) {
  if (Value == FConnectionParams.ProtocolType) return;
  if (Value < 0 || Value > 1) {
    RaiseError(kInvalidProperty, Format(u"Неверное значение свойства %s.", u"ProtocolType"));
  }
  const std::lock_guard lock(FLock);
  FConnectionParams.ProtocolType = Value;
}

void TFiscalPrinter::Set_ComputerName(const QString& Name) {
  const std::lock_guard lock(FLock);
  if (FConnectionParams.ComputerName == Name) return;
  FConnectionParams.ComputerName = Name;
  // Raised only by a real change of name; ServerConnect reads it to decide whether to detach the
  // driver first.
  FComputerNameChanged = true;
}

// These accessors hold nothing in the engine. They act on GlobalLogger() directly, so the settings
// belong to the logger and not to one engine.
QString TFiscalPrinter::GetComLogFile() const { return GlobalLogger().FileName(); }
void TFiscalPrinter::SetComLogFile(const QString& Value) { GlobalLogger().SetFileName(Value); }
bool TFiscalPrinter::GetLogOn() const { return GlobalLogger().Enabled(); }
void TFiscalPrinter::SetLogOn(bool Value) { GlobalLogger().SetEnabled(Value); }
int32_t TFiscalPrinter::GetLogMaxFileCount() const { return GlobalLogger().MaxFileCount(); }
void TFiscalPrinter::SetLogMaxFileCount(int32_t Value) { GlobalLogger().SetMaxFileCount(Value); }
int32_t TFiscalPrinter::GetLogMaxFileSize() const { return GlobalLogger().MaxFileSize(); }
void TFiscalPrinter::SetLogMaxFileSize(int32_t Value) { GlobalLogger().SetMaxFileSize(Value); }

}  // namespace tillon::driver
