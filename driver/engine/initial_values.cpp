// The engine's birth and death, the initial values of its properties and the defaults of its
// settings, and the operations that touch no device command of their own.
#include "driver/common/driver_error.h"
#include "driver/common/driver_types.h"
#include "driver/common/driver_utils.h"
#include "driver/common/log_file.h"
#include "driver/common/module_files.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/installation_settings.h"
#include "platform/core/date_time.h"

namespace tillon::driver {
namespace {

// The engines alive in the process: the last one to go ends the log's writer thread.
std::atomic<int> engine_count{0};

}  // namespace

// The order matters: InitializeProps sets SysAdminPassword, which the device is built with, and
// the device shares the command sender, so the sender must exist first. The sender is given a
// pointer to this engine.
TFiscalPrinter::TFiscalPrinter() {
  EnablePlugins(true);
  InitializeProps();
  TestMode = false;
  ModelsLoaded = false;
  SetDefParams();
  LoadCommandParams();
  FCommandSender = std::make_shared<TCommandSender>(this);
  FPrinterDevice = std::make_unique<TPrinterDevice>(FCommandSender, SysAdminPassword);
  FLastOFDDocNumber = -1;  // no unsent document remembered yet
  // Counted near the end: if an earlier step throws, the destructor does not run, and the count
  // stays balanced.
  ++engine_count;
  FLogger.Debug(u"Create");
}

TFiscalPrinter::~TFiscalPrinter() {
  // A running update is stopped and its worker joined before the engine it reports to goes.
  FUpdaterDFU.reset();
  FUpdaterXModem.reset();
  Disconnect();
  // The decrement and the test are one atomic step, so when several engines go at once exactly one
  // of them sees zero.
  if (--engine_count == 0) GlobalLogger().Stop();
}

// Gives the properties their values for a new engine. The constructor runs it before SetDefParams,
// so where both set a property, the value from SetDefParams stands.
void TFiscalPrinter::InitializeProps() {
  const TVersionInfo version = GetFileVersionInfo();
  FDriverVersion = GetFileVersionInfoStr();
  FDriverMajorVersion = version.MajorVersion;
  FDriverMinorVersion = version.MinorVersion;
  FDriverRelease = version.Release;
  FDriverBuild = version.Build;
  // Two 16-bit halves in one number: version 5.17 becomes 5 * 65536 + 17 = 327697. The mask keeps
  // the lower part from spilling into the upper one.
  FFileVersionMS = (FDriverMajorVersion << 16) | (FDriverMinorVersion & 0xFFFF);
  FFileVersionLS = (FDriverRelease << 16) | (FDriverBuild & 0xFFFF);
  SetProtocolType(0);
  FCurrentProtocolType = 0;
  StringQuantity = 12;
  FTypeOfLastEntryFM = true;
  FTypeOfLastEntryFMEx = 1;
  FFirstSessionDay = 1, FFirstSessionMonth = 10, FFirstSessionYear = 1;
  FLastSessionDay = 1, FLastSessionMonth = 10, FLastSessionYear = 10;
  FirstSessionNumber = LastSessionNumber = 1;
  ReportType = true;
  TypeOfSumOfEntriesFM = true;
  DeviceCode = 6;
  FirstLineNumber = LastLineNumber = 1;
  FEKLZNumber.clear();
  FLastKPKDay = 1, FLastKPKMonth = 10, FLastKPKYear = 1;
  LockTimeout = 10000;
  DocumentNumber = 0;
  SessionNumber = 0;
  EscapeIP = u"127.0.0.1"_s;
  EscapePort = 1000;
  EscapeTimeout = 1000;
  // This must precede the next two lines, which copy the password into the sealed pair and make it
  // the current one.
  SysAdminPassword = FactorySysAdminPassword();
  FSysAdminSealed = {std::nullopt, SysAdminPassword};
  Set_Password(SysAdminPassword);
  Set_SlipStringInterval(24);
  INN = u"0"_s;
  FFMSoftVersion = u"0.0"_s;
  SerialNumber.clear();
  BarCode = u"0"_s;
  FECRSoftVersion = u"0.0"_s;
  UseReceiptRibbon = UseJournalRibbon = true;
  UseSlipCheck = false;
  IntervalValue = 24;
  IntervalNumber = 1;
  RunningPeriod = 1;
  TableNumber = RowNumber = FieldNumber = 1;
  FLogicalNumber = 1;
  SetFMFlags(1);
  // Marks the flags as unknown, so that the first GetFlagsFR asks the register instead of
  // returning the stored value.
  FECRFlagsValid = false;
  SetECRMode(0);
  CenterImage = true;
  PortNumber = 0;
  OFDExchangeSuspended = false;
  AutoOFDExchange = true;
  DelayOnDisconnect = 300;
  WrapStrings = true;
  RequestDocumentType = 0;
  UpdateFirmwareMethod = 0;
  MeasureUnit = 0;
  DivisionalQuantity = false;
  FPrintStringWidth = 0;
  FDefaultFont = 0;
  FCashControlINN.clear();
  FWUpdateSaveTables = true;
  FWUpdateFFDParams = 2;
  FWUpdateFFDWaitInterval = 3;
  MCScannerAutoSendMCStatus = false;
  MCScannerComNumber = 1;
  TrovinServerURL = DefaultTrovinServerURL();
  TrovinUseQRDisplay = 0;
  QRDisplayPortNumber = 1;
  TrovinProcessingId = 1;
  // Comes last so that a new engine starts with a clear result, whatever the setters above left in
  // it.
  ClearResult();
}

// The defaults of the settings, part of them in FConnectionParams and part in the engine's own
// properties. Logging starts switched off, and the log's name and limits are set here too.
void TFiscalPrinter::SetDefParams() {
  TConnectionParams& p = FConnectionParams;
  p.AdjustRITimeout = p.ReconnectPort = p.DoNotSendENQ = false;
  TranslationEnabled = false;
  p.Timeout = 10000;
  ConnectionTimeout = 0;
  p.TCPConnectionTimeout = 10000;
  p.SyncTimeout = 0;
  p.BaudRate = 1;
  p.ComNumber = 1;
  p.TCPPort = 7778;
  ConnectionType = 0;
  GlobalLogger().SetFileName(GetDefaultLogFileName());
  GlobalLogger().SetEnabled(false);
  LogCommands = LogMethods = false;
  CardPayType = 2;
  CardPayEnabled = false;
  PayDepartment = 15;
  ParamsPageIndex = 0;
  RealPayDepartment = 1;
  MobilePayEnabled = false;
  WaitForPrintingDelay = 1000;
  RequestErrorDescription = true;
  FCashParams.SetDefaults();
  SetCommandRetryCount(3);
  FeedAfterCut = false;
  FeedLineCount = 3;
  StatusCommand = 0;
  GlobalLogger().SetMaxFileCount(10);
  GlobalLogger().SetMaxFileSize(10);
  CodePage = 1;
  PrintJournalBeforeZReport = false;
  // 3 is none of the explicit modes of IsSwapBytes, so the model's SwapLineBytes capability
  // decides.
  SwapBytesMode = 3;
  CheckFMConnection = true;
  CheckEJConnection = false;
  AutoSensorValues = true;
  AutoStartSearch = false;
  SearchTimeout = 200;
  OFDEnabled = 0;
  FICSEnabled = false;
  OFDPollPeriod = 30;
  FICSPollPeriod = 60;
  OFDServer = DefaultOFDServer();
  OFDPort = 19082;
  AutoOpenSession = true;
  OFDReadTimeout = 10000;
  UpdateFirmwareSuspended = false;
  p.ComputerName = GetCompName();
  AuthKeyStorageType = 0;
  ItemNameLength = 0;
  FWUpdateSearchTimeout = 30000;
  FWUpdDelayAfterReboot = 10000;
  FWUpdDelayBeforeSearch = 30000;
  FWUpdDelayBeforeWrite = 3000;
  FWUpdWriteTimeout = 20000;
  // InitializeProps sets this and the next value as well. Change both places together.
  FWUpdateFFDParams = 2;
  FWUpdateFFDWaitInterval = 3;
  p.IPAddress = DefaultDeviceAddress();
  p.UseIPAddress = true;
  FWUpdPrintStatus = true;
}

// There is one saved state and no stack: a second call replaces what the first one kept.
// RestoreState can be called repeatedly with the same state.
int TFiscalPrinter::SaveState() {
  FState.Assign(*this);
  return 0;
}

int TFiscalPrinter::RestoreState() {
  Assign(FState);
  // The restored field structure may be another field's than the one the cache names.
  DropFieldStructCache();
  return 0;
}

// If the addressed cell is table 2, row 30, field 1, the password that the engine works with
// becomes the value in ValueOfFieldInteger. Any other cell leaves it alone.
void TFiscalPrinter::UpdatePassword() {
  if (TableNumber == 2 && RowNumber == 30 && FieldNumber == 1)
    Set_Password(static_cast<int32_t>(ValueOfFieldInteger));
}

// The stored year counts from 2000, so 24 means 2024. Fields that form no real date, such as month
// 0, give 0 instead of an error.
double TFiscalPrinter::IBMSessionDateTime() const {
  const TDateTimeRec& s = FIBMSessionDate;
  const auto moment = DateTime::TryMake({.year = 2000 + s.Year,
                                         .month = s.Month,
                                         .day = s.Day,
                                         .hour = s.Hour,
                                         .minute = s.Min,
                                         .second = s.Sec});
  return moment ? moment->ToDays() : 0;
}

}  // namespace tillon::driver
