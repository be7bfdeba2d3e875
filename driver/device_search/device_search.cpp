#include "driver/device_search/device_search.h"

#include "driver/automation/fiskora49.h"
#include "driver/automation/fiskora49_members.h"
#include "driver/common/driver_error.h"
#include "driver/common/resources.h"
#include "driver/link/baud_rates.h"
#include "driver/model/installation_settings.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

namespace F = fiskora;

std::atomic<int> last_port_id{0};

// Ends a port's search before its next baud rate, with the text it shows.
class SearchAborted : public Error {
 public:
  SearchAborted() : Error(GetRes(u"не найдено")) {}
};

// A result other than 0 as an exception: "code, text".
void CheckResult(const IFiskora49& driver, int32_t rc) {
  if (rc != 0) throw Error(QString::number(rc) + u", " + driver.Get(F::ResultCodeDescription));
}

}  // namespace

TSearchPort::TSearchPort(TSearchPorts* owner) : FID(++last_port_id), FOwner(owner) {}

TSearchPort::~TSearchPort() {
  Stop();
  FThread.reset();
}

void TSearchPort::SetData(const TSearchPortRec& value) {
  const std::lock_guard lock(FOwner->Lock());
  FData = value;
}
TSearchPortRec TSearchPort::GetData() const {
  const std::lock_guard lock(FOwner->Lock());
  return FData;
}
QString TSearchPort::GetRes() const {
  const std::lock_guard lock(FOwner->Lock());
  return FText;
}
void TSearchPort::SetText(const QString& value) {
  const std::lock_guard lock(FOwner->Lock());
  FText = value;
}
QString TSearchPort::GetBaudRateText() const {
  const std::lock_guard lock(FOwner->Lock());
  return FBaudRateText;
}
void TSearchPort::SetBaudRateText(const QString& value) {
  const std::lock_guard lock(FOwner->Lock());
  FBaudRateText = value;
}
QString TSearchPort::GetSerialNumber() const {
  const std::lock_guard lock(FOwner->Lock());
  return FSerialNumber;
}

void TSearchPort::ClearState() {
  SetText({});
  SetBaudRateText({});
  FCompleted = false;
  FDeviceFound = false;
  FDefSysPassword = FactorySysAdminPassword();
}

void TSearchPort::Start() {
  FThread.reset();  // waits for the previous search
  FStopFlag = false;
  ClearState();
  FThread = std::make_unique<TNotifyThread>([this](TNotifyThread&, std::stop_token) { ThreadProc(); });
  FThread->Start();
}

void TSearchPort::ThreadProc() {
  try {
    SearchDevice();
  } catch (const std::exception& error) {
    FLogger.Error(u"Thread. exception: "_s + ErrorText(error));
    SetText(ErrorText(error));
  }
  FCompleted = true;
}

void TSearchPort::SearchDevice() {
  if (!FSelected) return;
  const IFiskora49 driver = Fiskora_create();
  driver.Set(F::OFDExchangeSuspended, true);
  driver.Set(F::UpdateFirmwareSuspended, true);
  driver.Set(F::PluginsEnabled, false);
  if (const int32_t rc = driver.Call(F::ServerConnect); rc != 0) {
    RaiseError(rc, driver.Get(F::ResultCodeDescription));
  }
  driver.Set(F::ComNumber, static_cast<int32_t>(GetData().PortNumber));
  driver.Set(F::ConnectionType, FConnectionType);
  if (driver.Call(F::LockPort) != 0) {
    SetText(driver.Get(F::ResultCodeDescription));
    return;
  }
  SetText(driver::GetRes(u"идет поиск..."));
  struct Unlock {
    const IFiskora49& driver;
    ~Unlock() {
      try {
        driver.Call(F::UnlockPort);
      } catch (const std::exception&) {
      }
    }
  } unlock{driver};
  SearchByBaudRates(driver);
}

void TSearchPort::SearchByBaudRates(const IFiskora49& driver) {
  FDeviceFound = false;
  int32_t rc = -1;
  for (size_t i = 1; i <= kSearchBaudRates.size(); ++i) {
    if (FStopFlag || (FShortSearch && i == 3) || (FNoBaudrate && i == 2)) throw SearchAborted();
    const int32_t rate = kSearchBaudRates[i - 1];
    driver.Set(F::BaudRate, rate);
    FBaudRate = rate;
    SetBaudRateText(QString::number(BaudRateOfIndex(rate)));
    driver.Call(F::Disconnect);
    driver.Set(F::Timeout, driver.Get(F::SearchTimeout));
    rc = driver.Call(F::GetDeviceMetrics);
    if (rc == -1) continue;
    if (rc != 0) {
      FLogger.Debug(u"SearchByBaudRates.err"_s);
      SetText(Format(u"%d: %s", rc, driver.Get(F::ResultCodeDescription)));
      return;
    }
    {
      const std::lock_guard lock(FOwner->Lock());
      FSerialNumber.clear();
    }
    FLogger.Debug(u"DoTechReset"_s + (FDoTechReset ? u"1"_s : u"0"_s));
    if (FDoTechReset) {
      try {
        TechReset(driver);
      } catch (const std::exception& error) {
        FLogger.Error(u"Error: "_s + ErrorText(error));
      }
      const std::lock_guard lock(FOwner->Lock());
      FSerialNumber = driver.Get(F::SerialNumber);
    }
    driver.Set(F::ModelParamNumber, int32_t{37});
    driver.Call(F::ReadModelParamValue);
    FLogger.Debug(u"SearchByBaudRates.found"_s);
    SetText(driver.Get(F::UDescription));
    try {
      FDefSysPassword = driver.Get(F::ModelParamValue).ToInt();
    } catch (const std::exception&) {
      // A model without the parameter keeps the factory password.
    }
    // Last, so that whoever sees the register found sees its name and password too.
    FDeviceFound = true;
    return;
  }
  SetText(driver::GetRes(u"не найдено"));
}

void TSearchPort::TechReset(const IFiskora49& driver) {
  driver.Set(F::Timeout, int32_t{5000});
  const int32_t rc = driver.Call(F::ReadSerialNumber);
  if (rc != 0x74 && rc != 0x79 && rc != 0x78) {
    CheckResult(driver, rc);
    return;
  }
  int32_t reset = driver.Call(F::ResetSettings);
  if (reset == 0x93) reset = driver.Call(F::ResetSettings);
  CheckResult(driver, reset);
  const DateTime today = Now().Date();
  driver.Set(F::Date, today);
  CheckResult(driver, driver.Call(F::SetDate));
  driver.Set(F::Date, today);
  CheckResult(driver, driver.Call(F::ConfirmDate));
  driver.Set(F::Time, Now().Time());
  CheckResult(driver, driver.Call(F::SetTime));
  CheckResult(driver, driver.Call(F::ReadSerialNumber));
}

TSearchPort* TSearchPorts::ItemByID(int id) {
  for (const auto& port : FList) {
    if (port->FID == id) return port.get();
  }
  return nullptr;
}

void TSearchPorts::Clear() {
  std::vector<std::unique_ptr<TSearchPort>> ports;
  {
    const std::lock_guard lock(FLock);
    ports.swap(FList);
  }
  for (const auto& port : ports) port->Stop();
}

TSearchPort& TSearchPorts::Add() {
  const std::lock_guard lock(FLock);
  return *FList.emplace_back(std::make_unique<TSearchPort>(this));
}

void TSearchPorts::ClearState() {
  for (const auto& port : FList) port->ClearState();
}

bool TSearchPorts::Completed() const {
  return std::all_of(FList.begin(), FList.end(), [](const auto& port) { return port->FCompleted.load(); });
}

TDeviceSearch::TDeviceSearch(bool do_tech_reset, bool short_search)
    : FDoTechReset(do_tech_reset), FShortSearch(short_search) {
  UpdatePorts();
}

void TDeviceSearch::UpdatePorts() {
  const IFiskora49 driver = Fiskora_create();
  driver.Set(F::ConnectionType, int32_t{0});
  FPorts.Clear();
  const std::lock_guard lock(FPorts.Lock());
  for (const QString& line : driver.Call(F::GetPortNames).split(u"\r\n"_s, Qt::SkipEmptyParts)) {
    bool ok = false;
    const uint32_t number = line.mid(3, 10).toUInt(&ok);
    if (!ok) throw Error(u"'"_s + line.mid(3, 10) + u"' is not a valid integer value");
    TSearchPort& port = FPorts.Add();
    port.FDoTechReset = FDoTechReset;
    port.FShortSearch = FShortSearch;
    port.SetData({line, number});
    port.FSelected = true;
  }
}

void TDeviceSearch::Start() {
  Stop();
  for (int i = 0; i < FPorts.GetCount(); ++i) FPorts.GetItem(i).Start();
}

void TDeviceSearch::Stop() {
  for (int i = 0; i < FPorts.GetCount(); ++i) FPorts.GetItem(i).Stop();
}

}  // namespace tillon::driver
