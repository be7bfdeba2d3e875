// The engine's saved settings: one registry value a setting under "\SOFTWARE\KorvelT\Fiskora\Param"
// of the root that the storage type chooses, the logical devices beside them, and the logical
// device operations of the clients.
#include <functional>
#include <vector>

#include "driver/common/driver_error.h"
#include "driver/common/driver_types.h"
#include "driver/common/log_file.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/aes_routines.h"
#include "driver/model/storage_type.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

constexpr char16_t kParamKey[] = u"\\SOFTWARE\\KorvelT\\Fiskora\\Param";

// One stored setting: its value name, how it is written and how a stored value is taken.
struct Setting {
  const char16_t* name;
  std::function<std::optional<RegistryValue>()> get;  // nothing: the stored value stays
  std::function<void(const RegistryValue&)> set;
  // A secret that cannot be sealed or opened without the installation's key costs no other
  // setting: it is passed over and named in the answer. A plain value of the wrong type stops the
  // load where it stands.
  bool sealed = false;
};

// Runs every step of a load or a save whatever the steps before it did, so that one failure costs
// no other setting; the first failure is raised once all have run.
class Steps {
 public:
  void Run(const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& error) {
      if (first_.isEmpty()) first_ = ErrorText(error);
    }
  }
  void Fail(const QString& text) {
    if (first_.isEmpty()) first_ = text;
  }
  void Finish() const {
    if (!first_.isEmpty()) throw Error(first_);
  }

 private:
  QString first_;
};

int32_t AsInt(const RegistryValue& value, const char16_t* name) {
  if (const auto* v = std::get_if<int32_t>(&value)) return *v;
  throw Error(u"Invalid data type for '"_s + QString::fromUtf16(name) + u"'"_s);
}

QString AsText(const RegistryValue& value, const char16_t* name) {
  if (const auto* v = std::get_if<QString>(&value)) return *v;
  throw Error(u"Invalid data type for '"_s + QString::fromUtf16(name) + u"'"_s);
}

template <class T>
Setting Int(const char16_t* name, T& field) {
  return {name, [&field] { return RegistryValue(static_cast<int32_t>(field)); },
          [&field, name](const RegistryValue& v) { field = static_cast<T>(AsInt(v, name)); }};
}

// Written as 0 or 1; any other stored value reads as true. A two-byte Boolean is all bits set.
template <class T>
Setting Bool(const char16_t* name, T& field) {
  return {name, [&field] { return RegistryValue(int32_t{field != 0 ? 1 : 0}); },
          [&field, name](const RegistryValue& v) {
            const bool on = AsInt(v, name) != 0;
            if constexpr (std::is_same_v<T, bool>) {
              field = on;
            } else {
              field = static_cast<T>(on ? -1 : 0);
            }
          }};
}

Setting Text(const char16_t* name, QString& field) {
  return {name, [&field] { return RegistryValue(field); },
          [&field, name](const RegistryValue& v) { field = AsText(v, name); }};
}

Setting IntBy(const char16_t* name, std::function<int32_t()> get, std::function<void(int32_t)> set) {
  return {name, [get] { return RegistryValue(get()); },
          [set, name](const RegistryValue& v) { set(AsInt(v, name)); }};
}

Setting TextBy(const char16_t* name, std::function<QString()> get, std::function<void(const QString&)> set) {
  return {name, [get] { return RegistryValue(get()); },
          [set, name](const RegistryValue& v) { set(AsText(v, name)); }};
}

}  // namespace

QString TFiscalPrinter::TransferRegParams(const RegistryKey* Load, RegistryKey* Save) {
  TConnectionParams& p = FConnectionParams;
  TLogicDevices& devices = GetDevices();
  const std::vector<Setting> settings = {
      TextBy(
          u"ComLogFile", [this] { return GetComLogFile(); }, [this](const QString& v) { SetComLogFile(v); }),
      IntBy(
          u"LogOn", [this] { return GetLogOn() ? 1 : 0; }, [this](int32_t v) { SetLogOn(v != 0); }),
      Int(u"BaudRate", p.BaudRate),
      Int(u"ComNumber", p.ComNumber),
      IntBy(
          u"ProtocolType", [&p] { return p.ProtocolType; }, [this](int32_t v) { SetProtocolType(v); }),
      Int(u"Timeout", p.Timeout),
      Int(u"PlainTransferMode", p.PlainTransferMode),
      Int(u"ConnectionTimeout", ConnectionTimeout),
      Int(u"TCPConnectionTimeout", p.TCPConnectionTimeout),
      Int(u"SyncTimeout", p.SyncTimeout),
      TextBy(
          u"ComputerName", [&p] { return p.ComputerName; },
          [this](const QString& v) { Set_ComputerName(v); }),
      Int(u"CurrentDevice", devices.LDIndex),
      Int(u"LockTimeout", LockTimeout),
      Int(u"TCPPort", p.TCPPort),
      Text(u"IPAddress", p.IPAddress),
      Bool(u"UseIPAddress", p.UseIPAddress),
      Int(u"ConnectionType", ConnectionType),
      Text(u"EscapeIP", EscapeIP),
      Int(u"EscapePort", EscapePort),
      Int(u"EscapeTimeout", EscapeTimeout),
      // Sealed as the logical devices keep it; without the key the stored value stays, and only a
      // changed password is answered.
      Setting{u"SysAdminPassword",
              [this]() -> std::optional<RegistryValue> {
                QString unsaved;
                std::optional<RegistryValue> stored =
                    SaveSealedPassword(SysAdminPassword, FSysAdminSealed, unsaved);
                if (!unsaved.isEmpty()) throw Error(unsaved);
                return stored;
              },
              [this](const RegistryValue& v) {
                const QString reason =
                    LoadSealedPassword(v, u"SysAdminPassword", SysAdminPassword, FSysAdminSealed);
                if (!reason.isEmpty()) FLogger.Debug(u"SysAdminPassword: "_s + reason);
              },
              true},
      Int(u"CardPayType", CardPayType),
      Bool(u"CardPayEnabled", CardPayEnabled),
      Bool(u"LogCommands", LogCommands),
      Bool(u"LogMethods", LogMethods),
      Bool(u"SaleError", SaleError),
      Bool(u"MobilePayEnabled", MobilePayEnabled),
      Int(u"PayDepartment", PayDepartment),
      Int(u"ParamsPageIndex", ParamsPageIndex),
      Int(u"RealPayDepartment", RealPayDepartment),
      Int(u"WaitForPrintingDelay", WaitForPrintingDelay),
      Int(u"BufferingType", p.BufferingType),
      IntBy(
          u"CommandRetryCount", [&p] { return p.CommandRetryCount; },
          [this](int32_t v) { SetCommandRetryCount(v); }),
      Bool(u"FeedAfterCut", FeedAfterCut),
      Int(u"FeedLineCount", FeedLineCount),
      Int(u"StatusCommand", StatusCommand),
      IntBy(
          u"MaxAnsCount", [&p] { return p.MaxAnsCount; }, [this](int32_t v) { SetMaxAnsCount(v); }),
      IntBy(
          u"LogMaxFileSize", [this] { return GetLogMaxFileSize(); },
          [this](int32_t v) { SetLogMaxFileSize(v); }),
      IntBy(
          u"LogMaxFileCount", [this] { return GetLogMaxFileCount(); },
          [this](int32_t v) { SetLogMaxFileCount(v); }),
      Int(u"CodePage", CodePage),
      Bool(u"PrintJournalBeforeZReport", PrintJournalBeforeZReport),
      Bool(u"TranslationEnabled", TranslationEnabled),
      Int(u"ModelIndex", ModelIndex),
      Bool(u"AdjustRITimeout", p.AdjustRITimeout),
      Bool(u"ReconnectPort", p.ReconnectPort),
      Bool(u"DoNotSendENQ", p.DoNotSendENQ),
      Int(u"SwapBytesMode", SwapBytesMode),
      Int(u"BarcodeFirstLine", BarcodeFirstLine),
      Bool(u"AutoSensorValues", AutoSensorValues),
      Bool(u"AutoStartSearch", AutoStartSearch),
      Int(u"SearchTimeout", SearchTimeout),
      IntBy(
          u"MaxCmdCount", [&p] { return p.MaxCmdCount; }, [this](int32_t v) { SetMaxCmdCount(v); }),
      Bool(u"RequestErrorDescription", RequestErrorDescription),
      Bool(u"OFDEnabled", OFDEnabled),
      Bool(u"AutoOFDExchange", AutoOFDExchange),
      Int(u"OFDPollPeriod", OFDPollPeriod),
      Int(u"OFDPort", OFDPort),
      Text(u"OFDServer", OFDServer),
      Bool(u"AutoOpenSession", AutoOpenSession),
      Bool(u"ICSEnabled", FICSEnabled),
      Int(u"ICSPollPeriod", FICSPollPeriod),
      Int(u"OFDReadTimeout", OFDReadTimeout),
      Int(u"DelayOnDisconnect", DelayOnDisconnect),
      Bool(u"WrapStrings", WrapStrings),
      Int(u"AuthKeyStorageType", AuthKeyStorageType),
      Int(u"ItemNameLength", ItemNameLength),
      Int(u"FWUpdateFFDParams", FWUpdateFFDParams),
      Int(u"FWUpdateFFDWaitInterval", FWUpdateFFDWaitInterval),
      Int(u"FWUpdateSearchTimeout", FWUpdateSearchTimeout),
      Int(u"FWUpdDelayAfterReboot", FWUpdDelayAfterReboot),
      Int(u"FWUpdDelayBeforeSearch", FWUpdDelayBeforeSearch),
      Int(u"FWUpdDelayBeforeWrite", FWUpdDelayBeforeWrite),
      Int(u"FWUpdWriteTimeout", FWUpdWriteTimeout),
      Bool(u"FWUpdPrintStatus", FWUpdPrintStatus),
      Bool(u"MCScannerAutoSendMCStatus", MCScannerAutoSendMCStatus),
      Int(u"MCScannerComNumber", MCScannerComNumber),
      Text(u"TrovinServerURL", TrovinServerURL),
      Bool(u"TrovinUseQRDisplay", TrovinUseQRDisplay),
      Int(u"QRDisplayPortNumber", QRDisplayPortNumber),
      Text(u"QRDisplayText", QRDisplayText),
      Text(u"TrovinCashRegisterCode", TrovinCashRegisterCode),
      Text(u"Trovin_Sbp_Login", FSbpAuthorize.Login),
      // Kept only as the hexadecimal text of its encryption under the installation's key. A stored
      // text that could not be opened is written back as it was until a password is set anew.
      Setting{u"Trovin_Sbp_Password",
              [this] {
                if (FSbpAuthorize.Password.isEmpty()) return RegistryValue(FSbpAuthorize.Sealed);
                return RegistryValue(EncryptPass(FSbpAuthorize.Password));
              },
              [this](const RegistryValue& v) {
                const QString text = AsText(v, u"Trovin_Sbp_Password");
                FSbpAuthorize.Password.clear();
                FSbpAuthorize.Sealed = text;
                if (!text.isEmpty()) FSbpAuthorize.Password = DecryptPass(text);
                FSbpAuthorize.Sealed.clear();
              },
              true},
      Text(u"Trovin_Sbp_INN", FSbpAuthorize.INN),
  };
  QString failed;
  for (const Setting& s : settings) {
    try {
      if (Save != nullptr) {
        if (std::optional<RegistryValue> value = s.get()) Save->SetValue(s.name, std::move(*value));
      } else if (const RegistryValue* value = Load->Value(s.name)) {
        s.set(*value);
      }
    } catch (const std::exception& error) {
      if (Load != nullptr && !s.sealed) throw;
      if (failed.isEmpty()) failed = QString::fromUtf16(s.name) + u": "_s + ErrorText(error);
    }
  }
  return failed;
}

QString TFiscalPrinter::LoadRegParams(const RegistryKey& Key) { return TransferRegParams(&Key, nullptr); }

QString TFiscalPrinter::SaveRegParams(RegistryKey& Key) { return TransferRegParams(nullptr, &Key); }

// Each step logs its failure under the step's text and raises it with that text before it.
namespace {

void Logged(const TLogger& logger, QStringView text, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& error) {
    logger.Error(text, error);
    throw Error(text.toString() + u' ' + ErrorText(error));
  }
}

}  // namespace

void TFiscalPrinter::LoadDrvParams() {
  Logged(FLogger, u"Ошибка чтения параметров:", [&] {
    // The link's settings among them are read by the poll thread's commands as they are loaded.
    const std::lock_guard lock(FLock);
    SetDefParams();
    FSbpAuthorize.Sealed.clear();
    FSysAdminSealed = {std::nullopt, SysAdminPassword};
    Steps steps;
    const std::optional<RegistryKey> key =
        ReadRegistry(GetRegRootKey(GetStorageType()), QString::fromUtf16(kParamKey));
    if (key) steps.Fail(LoadRegParams(*key));
    FCashParams.SetFolder(FModelsFolder);
    steps.Run([&] { FCashParams.Load(); });
    steps.Finish();
  });
}

void TFiscalPrinter::SaveDrvParams() {
  Logged(FLogger, u"Ошибка записи параметров:", [&] {
    Steps steps;
    // Every other setting is written in the one update; one that cannot be stored keeps its value.
    steps.Run([&] {
      QString unsaved;
      UpdateRegistry(GetRegRootKey(GetStorageType()), QString::fromUtf16(kParamKey),
                     [&](RegistryKey& key) { unsaved = SaveRegParams(key); });
      steps.Fail(unsaved);
    });
    FCashParams.SetFolder(FModelsFolder);
    steps.Run([&] { FCashParams.Save(); });
    steps.Finish();
  });
}

void TFiscalPrinter::LoadDevices() {
  Logged(FLogger, u"Ошибка чтения устройств из реестра:", [&] { GetDevices().Load(GetStorageType()); });
}

void TFiscalPrinter::SaveDevices() {
  Logged(FLogger, u"Ошибка записи устройств в реестр:", [&] { GetDevices().Save(GetStorageType()); });
}

int TFiscalPrinter::LoadParams(bool ALoadDevices) {
  if (TestMode) return ClearResult();
  return Guarded([&] {
    GlobalLock();
    struct Unlock {
      TFiscalPrinter& e;
      ~Unlock() { e.GlobalUnlock(); }
    } unlock{*this};
    Steps steps;
    steps.Run([&] { LoadDrvParams(); });
    if (ALoadDevices) steps.Run([&] { LoadDevices(); });
    WriteLogStart();
    if (!FTranslation) FTranslation = std::make_unique<TTranslation>();
    FTranslation->Load();
    steps.Finish();
    return ClearResult();
  });
}

int TFiscalPrinter::ReadParams() {
  return Guarded([&] {
    GlobalLock();
    struct Unlock {
      TFiscalPrinter& e;
      ~Unlock() { e.GlobalUnlock(); }
    } unlock{*this};
    Steps steps;
    steps.Run([&] { LoadDrvParams(); });
    steps.Run([&] { LoadDevices(); });
    steps.Finish();
    return ClearResult();
  });
}

int TFiscalPrinter::SaveParams(bool ASaveDevices) {
  if (TestMode) return ClearResult();
  return Guarded([&] {
    Steps steps;
    {
      GlobalLock();
      struct Unlock {
        TFiscalPrinter& e;
        ~Unlock() { e.GlobalUnlock(); }
      } unlock{*this};
      steps.Run([&] { SaveDrvParams(); });
      if (ASaveDevices) steps.Run([&] { SaveDevices(); });
      WriteLogParameters();
      GetPlugins().SaveParams();
    }
    if (FTranslation) FTranslation->Save();
    steps.Finish();
    return ClearResult();
  });
}

int32_t TFiscalPrinter::GetSaveSettingsType() { return GetStorageType(); }

void TFiscalPrinter::SetSaveSettingsType(int32_t Value) { SetStorageType(Value); }

TLogicDevices& TFiscalPrinter::GetDevices() {
  if (!FDevices) FDevices = std::make_unique<TLogicDevices>();
  return *FDevices;
}

int32_t TFiscalPrinter::GetEnteredTaxPassword() { return GetDevices().LD.LDTaxPassword; }
void TFiscalPrinter::SetEnteredTaxPassword(int32_t Value) { GetDevices().LD.LDTaxPassword = Value; }

int TFiscalPrinter::AddLD() {
  return Guarded([&] {
    GetDevices().AddLD();
    return ClearResult();
  });
}

int TFiscalPrinter::DeleteLD() {
  return Guarded([&] {
    GetDevices().DeleteLD();
    return ClearResult();
  });
}

int TFiscalPrinter::EnumLD() {
  return Guarded([&] {
    GetDevices().EnumLD();
    return ClearResult();
  });
}

int TFiscalPrinter::GetActiveLD() {
  return Guarded([&] {
    GetDevices().GetActiveLD();
    return ClearResult();
  });
}

int TFiscalPrinter::GetParamLD() {
  return Guarded([&] {
    GetDevices().GetParamLD();
    return ClearResult();
  });
}

int TFiscalPrinter::SetParamLD() {
  return Guarded([&] {
    GetDevices().SetParamLD();
    return ClearResult();
  });
}

int TFiscalPrinter::SetActiveLD() {
  TLogicDevices& devices = GetDevices();
  FLogger.Debug(u"SetActive LD "_s + QString::number(devices.LD.LDNumber));
  FLogger.Debug(u"Current LD "_s + QString::number(devices.ActiveLDNumber));
  TLogicDevice* device = devices.ItemByNumber(devices.LD.LDNumber);
  if (device == nullptr) return InvalidParam(u"LDNumber"_s);
  return Guarded([&] {
    if (devices.ActiveLDNumber != devices.LD.LDNumber) Disconnect();
    devices.ActiveLDNumber = devices.LD.LDNumber;
    DeviceToParams(*device);
    return ClearResult();
  });
}

void TFiscalPrinter::DeviceToParams(const TLogicDevice& Device) {
  FLogger.Debug(u"Apply LD params");
  FLogger.Debug(u"Set COM "_s + QString::number(Device.LDComNumber));
  FLogger.Debug(u"Set Baudrate "_s + QString::number(Device.LDBaudRate));
  FLogger.Debug(u"Set ConnectionType "_s + QString::number(Device.LDConnectionType));
  FLogger.Debug(u"Set ProtocolType "_s + QString::number(Device.LDProtocolType));
  FLogger.Debug(u"Set SysAdminPassword");
  FLogger.Debug(u"Set IPAddress "_s + Device.LDIPAddress);
  FLogger.Debug(u"Set ComputerName"_s + Device.LDComputerName);
  FLogger.Debug(u"Set UseIPAddress"_s + (Device.LDUseIPAddress ? u"1"_s : u"0"_s));
  FLogger.Debug(u"Set Timeout"_s + QString::number(Device.LDTimeout));
  TConnectionParams& p = FConnectionParams;
  p.Timeout = Device.LDTimeout;
  p.BaudRate = Device.LDBaudRate;
  p.ComNumber = Device.LDComNumber;
  Set_ComputerName(Device.LDComputerName);
  p.TCPPort = Device.LDTCPPort;
  p.IPAddress = Device.LDIPAddress;
  p.UseIPAddress = Device.LDUseIPAddress;
  ConnectionType = Device.LDConnectionType;
  EscapeIP = Device.LDEscapeIP;
  EscapePort = Device.LDEscapePort;
  EscapeTimeout = Device.LDEscapeTimeout;
  SysAdminPassword = Device.LDSysAdminPassword;
  SetProtocolType(Device.LDProtocolType);
}

int TFiscalPrinter::GetCharLineLength() {
  TLogicDevices& devices = GetDevices();
  if (devices.LD.LDCharLineLength != 0) return ClearResult();
  const int32_t password = FPassword;
  struct Restore {
    TFiscalPrinter& e;
    int32_t password;
    ~Restore() { e.Set_Password(password); }
  } restore{*this, password};
  Set_Password(SysAdminPassword);
  FontType = 1;
  const int result = GetFontMetrics();
  if (result != 0) return result;
  devices.LD.LDCharLineLength = FCharWidth != 0 ? FPrintWidth / FCharWidth : 40;
  return SetParamLD();
}

}  // namespace tillon::driver
