// The register object as interfaces 1.0 and 1.1 drive it: settings from a values array or one by
// one, and receipts built line by line.
#include <cmath>

#include "driver/common/driver_error.h"
#include "driver/equipment1c/device1c.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/registry.h"

namespace tillon::driver::onec {
namespace F = fiskora;

namespace {

constexpr int kReceiptClosed = 2000;
constexpr int kReceiptOpen = 2001;
constexpr int kNotSupported = 0x37;
constexpr int kModelWithoutShiftCommand = 6;
constexpr int kMpFirstDrawLine = 27, kMpCapTillBase = 28, kMpCapCutterPresent = 35, kMpCapFN = 71;
constexpr QStringView kCountersKey = u"\\SOFTWARE\\KorvelT\\Fiskora\\Params1C";
constexpr QStringView kMask = u"******";

// An element of the array; nothing when it cannot be had or converted.
std::optional<Variant> Element(const Variant& values, int index) {
  try {
    return values.Call(u"Get", index);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <class T>
bool Read(const Variant& values, int index, T& out) {
  const std::optional<Variant> element = Element(values, index);
  if (!element) return false;
  try {
    if constexpr (std::is_same_v<T, int>) {
      out = element->ToInt();
    } else if constexpr (std::is_same_v<T, bool>) {
      out = element->ToBool();
    } else if constexpr (std::is_same_v<T, float>) {
      out = static_cast<float>(element->ToDouble());
    } else {
      out = element->ToText();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

[[noreturn]] void RaiseInvalidValue(QStringView name) {
  RaiseError(kInvalidProperty,
             u"Не удается прочитать параметр из массива значений, \""_s + name.toString() + u"\""_s);
}

template <class T>
void Required(const Variant& values, int index, T& out, QStringView name) {
  if (!Read(values, index, out)) RaiseInvalidValue(name);
}

// "<??>" for an element that cannot be read.
const QString kUnreadable = u"<?"_s + u"?>"_s;

QString AsText(const Variant& values, int index, bool password = false) {
  const std::optional<Variant> element = Element(values, index);
  if (!element) return kUnreadable;
  try {
    const QString text = element->ToText();
    return password ? kMask.toString() : text;
  } catch (const std::exception&) {
    return kUnreadable;
  }
}

int CheckGetPassword(const QString& value, QStringView name) {
  bool ok = false;
  const int number = value.trimmed().toInt(&ok);
  if (!ok) {
    RaiseError(kInvalidProperty, u"Некорректное значение в свойстве \""_s + name.toString() + u"\""_s);
  }
  return number;
}

int64_t Round2(double value) { return std::llround(value); }

bool FlagText(const Variant& value) {
  const QString text = value.ToText();
  return text.compare(u"True", Qt::CaseInsensitive) == 0 || text == u"1";
}

}  // namespace

T1CDriverParams ReadValuesArray(const Variant& values) {
  T1CDriverParams p;
  Required(values, 0, p.Port, u"Port");
  Required(values, 1, p.Speed, u"Speed");
  Required(values, 2, p.UserPassword, u"UserPassword");
  Required(values, 3, p.AdminPassword, u"AdminPassword");
  Required(values, 4, p.Timeout, u"Timeout");
  for (int n = 1; n <= 4; ++n)
    Required(values, 5 + n, p.Tax[static_cast<size_t>(n)], u"Tax" + QString::number(n));
  Required(values, 10, p.CloseSession, u"CloseSession");
  Required(values, 11, p.EnableLog, u"EnableLog");
  Required(values, 12, p.PayName1, u"PayName1");
  Required(values, 13, p.PayName2, u"PayName2");
  if (!Read(values, 14, p.PrintLogo)) p.PrintLogo = false;
  if (!Read(values, 15, p.LogoSize)) p.LogoSize = 0;
  if (!Read(values, 16, p.ConnectionType)) p.ConnectionType = 0;
  if (!Read(values, 17, p.ComputerName)) p.ComputerName.clear();
  if (!Read(values, 18, p.IPAddress)) p.IPAddress.clear();
  if (!Read(values, 19, p.TCPPort)) p.TCPPort = 211;
  if (!Read(values, 20, p.ProtocolType)) p.ProtocolType = 0;
  if (!Read(values, 21, p.BufferStrings)) p.BufferStrings = false;
  return p;
}

T1CDriverParams ReadLogoValuesArray(const Variant& values) {
  T1CDriverParams p;
  Required(values, 0, p.Port, u"Port");
  Required(values, 1, p.Speed, u"Speed");
  Required(values, 2, p.UserPassword, u"UserPassword");
  Required(values, 3, p.Timeout, u"Timeout");
  if (!Read(values, 4, p.ConnectionType)) p.ConnectionType = 0;
  if (!Read(values, 5, p.ComputerName)) p.ComputerName.clear();
  if (!Read(values, 6, p.IPAddress)) p.IPAddress.clear();
  if (!Read(values, 7, p.TCPPort)) p.TCPPort = 211;
  if (!Read(values, 8, p.ProtocolType)) p.ProtocolType = 0;
  // The array carries no administrator password, which every command needs: the installation's
  // one stands in.
  p.AdminPassword = QString::number(TDeviceParams17::Defaults().AdminPassword);
  return p;
}

QString ValuesArrayToStr(const Variant& values, bool serial) {
  static const std::pair<QStringView, int> kEntries[] = {{u"Port: ", 0},
                                                         {u"; Speed: ", 1},
                                                         {u"; Userpassword: ", 2},
                                                         {u"; AdminPassword: ", 3},
                                                         {u"; Timeout: ", 4},
                                                         {u"; Tax1: ", 6},
                                                         {u"; Tax2: ", 7},
                                                         {u"; Tax3: ", 8},
                                                         {u"; Tax4: ", 9},
                                                         {u"; CloseSession: ", 10},
                                                         {u"; EnableLog: ", 11},
                                                         {u"; PayName1: ", 12},
                                                         {u"; PayName2: ", 13},
                                                         {u"; PrintLogo: ", 14},
                                                         {u"; LogoSize: ", 15},
                                                         {u"; ConnectionType: ", 16},
                                                         {u"; ComputerName: ", 17},
                                                         {u"; IPAddress: ", 18},
                                                         {u"; TCPPort: ", 19}};
  QString text;
  for (const auto& [label, index] : kEntries) text += label + AsText(values, index, index == 2 || index == 3);
  if (serial) text += u"; SerialNumber: "_s + AsText(values, 5);
  return text;
}

QString LogoValuesArrayToStr(const Variant& values) {
  static const QStringView kLabels[] = {u"Port: ",        u"; Speed: ",          u"; Userpassword: ",
                                        u"; Timeout: ",   u"; ConnectionType: ", u"; ComputerName: ",
                                        u"; IPAddress: ", u"; TCPPort: "};
  QString text;
  for (int index = 0; index < 8; ++index) text += kLabels[index] + AsText(values, index, index == 2);
  return text;
}

std::optional<int> ReadCheckNumber(const QString& serial_number, QString& error) {
  try {
    const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kCurrentUser, kCountersKey);
    if (!key) return 1;
    return key->Integer(serial_number).value_or(1);
  } catch (const std::exception& failure) {
    error = u"Ошибка чтения параметров: "_s + QString::fromUtf8(failure.what());
    GlobalLogger().Error(error);
    return std::nullopt;
  }
}

bool WriteCheckNumber(const QString& serial_number, int number, QString& error) {
  try {
    UpdateRegistry(RegistryRoot::kCurrentUser, kCountersKey,
                   [&](RegistryKey& key) { key.SetInteger(serial_number, number); });
    return true;
  } catch (const std::exception& failure) {
    error = u"Ошибка записи параметров: "_s + QString::fromUtf8(failure.what());
    GlobalLogger().Error(error);
    return false;
  }
}

void TDevice1C::LoadFromReg() {
  if (FUnsavedCheckNumberOf) {
    // The number in memory is newer than the stored one; another register's is stored now if it can.
    if (*FUnsavedCheckNumberOf == FSerialNumber) return;
    QString error;
    WriteCheckNumber(*FUnsavedCheckNumberOf, FNonFiscalCheckNumber, error);
    FUnsavedCheckNumberOf.reset();
  }
  FCheckNumberUnread.clear();
  if (const std::optional<int> number = ReadCheckNumber(FSerialNumber, FCheckNumberUnread)) {
    FNonFiscalCheckNumber = *number;
  }
}

void TDevice1C::SaveToReg() {
  QString error;
  if (WriteCheckNumber(FSerialNumber, FNonFiscalCheckNumber, error)) {
    FUnsavedCheckNumberOf.reset();
  } else {
    FUnsavedCheckNumberOf = FSerialNumber;
  }
}

void TDevice1C::NextNonFiscalNumber() {
  // A document without its title may close while the stored number is unknown: it goes on from the
  // store if that can be read by now, and otherwise stores nothing, so that a guess never overwrites
  // the stored number and a titled document is refused until the store can be read.
  if (!FCheckNumberUnread.isEmpty()) LoadFromReg();
  if (!FCheckNumberUnread.isEmpty()) return;
  FNonFiscalCheckNumber = FNonFiscalCheckNumber >= 9999 ? 1 : FNonFiscalCheckNumber + 1;
  SaveToReg();
}

void TDevice1C::CheckNonFiscalNumber() {
  // The store may have come back since the open.
  if (!FCheckNumberUnread.isEmpty()) LoadFromReg();
  if (!FCheckNumberUnread.isEmpty()) RaiseError(kOtherError, FCheckNumberUnread);
  if (FUnsavedCheckNumberOf) {
    QString error;
    if (!WriteCheckNumber(*FUnsavedCheckNumberOf, FNonFiscalCheckNumber, error))
      RaiseError(kOtherError, error);
    FUnsavedCheckNumberOf.reset();
  }
}

void TDevice1C3::SetParams(const T1CDriverParams& p) {
  if (p.ConnectionType >= -7 && p.ConnectionType <= -1) {
    RaiseError(kInvalidProperty, u"Некорректное значение параметра \"ConnectionType\""_s);
  }
  if (p.TCPPort < 0) RaiseError(kInvalidProperty, u"Некорректное значение параметра \"TCPPort\""_s);
  FParams.Port = p.Port;
  FParams.Baudrate = p.Speed;
  FParams.Timeout = p.Timeout;
  FParams.IPAddress = p.IPAddress;
  FParams.TCPPort = p.TCPPort;
  FParams.LogEnabled = p.EnableLog;
  FUserPassword = CheckGetPassword(p.UserPassword, u"UserPassword");
  FParams.AdminPassword = CheckGetPassword(p.AdminPassword, u"AdminPassword");
  FParams.CloseSession = p.CloseSession;
  FTax = p.Tax;
  FParams.Paynames = {p.PayName1, p.PayName2, QString()};
  FSerialNumber = p.SerialNumber;
  FPrintLogo = p.PrintLogo;
  FLogoSize = p.LogoSize;
  FParams.ConnectionType = p.ConnectionType;
  FParams.ProtocolType = p.ProtocolType;
  FPayProgrammed = false;
  if (FPrintLogo && (FLogoSize < 1 || FLogoSize > 1200)) {
    RaiseError(kInvalidProperty, u"Недопустимое значение размера логотипа"_s);
  }
}

void TDevice1C3::SetParam(const QString& name, const Variant& value) {
  FLogger.Debug(u"SetParam "_s + name + (name.contains(u"Password") ? kMask.toString() : value.ToText()));
  const std::pair<QStringView, int*> integers[] = {{u"ConnectionType", &FParams.ConnectionType},
                                                   {u"ProtocolType", &FParams.ProtocolType},
                                                   {u"Port", &FParams.Port},
                                                   {u"Baudrate", &FParams.Baudrate},
                                                   {u"Timeout", &FParams.Timeout},
                                                   {u"TCPPort", &FParams.TCPPort},
                                                   {u"AdminPassword", &FParams.AdminPassword},
                                                   {u"BarcodeFirstLine", &FParams.BarcodeFirstLine},
                                                   {u"QRCodeHeight", &FParams.QRCodeHeight},
                                                   {u"UserPassword", &FUserPassword}};
  for (const auto& [key, field] : integers) {
    if (name == key) *field = value.ToInt();
  }
  const std::pair<QStringView, QString*> texts[] = {{u"IPAddress", &FParams.IPAddress},
                                                    {u"ComputerName", &FParams.ComputerName},
                                                    {u"PayName1", &FParams.Paynames[0]},
                                                    {u"PayName2", &FParams.Paynames[1]},
                                                    {u"PayName3", &FParams.Paynames[2]}};
  for (const auto& [key, field] : texts) {
    if (name == key) {
      *field = value.ToText();
      FPayProgrammed = false;
    }
  }
  for (int n = 1; n <= 4; ++n) {
    if (name == u"Tax" + QString::number(n))
      FTax[static_cast<size_t>(n)] = static_cast<float>(value.ToDouble());
  }
  if (name == u"EnableLog") FParams.LogEnabled = FlagText(value);
  if (name == u"CloseSession")
    FParams.CloseSession = value.ToText().compare(u"True", Qt::CaseInsensitive) == 0;
  if (name == u"LogFileName") {
    FLogger.Debug(u"LogFName = "_s + value.ToText());
    FParams.LogFileName = value.ToText();
  }
}

void TDevice1C3::Assign(const TDevice1C3& other) {
  FIsFiscalCheck = other.FIsFiscalCheck;
  FIsReturnCheck = other.FIsReturnCheck;
  FPayProgrammed = other.FPayProgrammed;
  FCapOpenCheck = other.FCapOpenCheck;
  FParams.CloseSession = other.FParams.CloseSession;
  FPrintLogo = other.FPrintLogo;
  FIsOpenedCheck = other.FIsOpenedCheck;
  FLineLength = other.FLineLength;
  FNonFiscalCheckNumber = other.FNonFiscalCheckNumber;
  FCheckNumberUnread = other.FCheckNumberUnread;
  FUnsavedCheckNumberOf = other.FUnsavedCheckNumberOf;
  FParams.AdminPassword = other.FParams.AdminPassword;
  FUserPassword = other.FUserPassword;
  FLogoSize = other.FLogoSize;
  FSerialNumber = other.FSerialNumber;
  FParams.Paynames = other.FParams.Paynames;
  FTax = other.FTax;
  FParams.Timeout = other.FParams.Timeout;
  FParams.Port = other.FParams.Port;
  FParams.Baudrate = other.FParams.Baudrate;
  FParams.TCPPort = other.FParams.TCPPort;
  FParams.IPAddress = other.FParams.IPAddress;
  FParams.ConnectionType = other.FParams.ConnectionType;
  FParams.ComputerName = other.FParams.ComputerName;
  FParams.ProtocolType = other.FParams.ProtocolType;
  FParams.BarcodeFirstLine = other.FParams.BarcodeFirstLine;
  FParams.QRCodeHeight = other.FParams.QRCodeHeight;
  FParams.QRCodeDotWidth = other.FParams.QRCodeDotWidth;
}

void TDevice1C3::TakeSettings(const TDevice1C3& other) {
  FParams = other.FParams;
  FUserPassword = other.FUserPassword;
  FTax = other.FTax;
  // A number that could not be stored goes on with its register, so that the next connection neither
  // loses it nor prints the stored one again.
  if (other.FUnsavedCheckNumberOf) {
    FUnsavedCheckNumberOf = other.FUnsavedCheckNumberOf;
    FNonFiscalCheckNumber = other.FNonFiscalCheckNumber;
  }
}

void TDevice1C3::Open(const Variant& values) {
  SetParams(ReadValuesArray(values));
  FLogger.Debug(u"TCPPort: "_s + QString::number(FParams.TCPPort));
  FParams.Paynames[2].clear();  // the array carries two names
  Open2();
  // The register's serial number goes back to 1C in the array.
  try {
    values.Call(u"Set", 5, GetDriver().Get(F::SerialNumber));
  } catch (const std::exception&) {
    RaiseError(kOtherError, u"Не удалось записать в \"МассивЗначений\" значение \"SerialNumber\""_s);
  }
}

void TDevice1C3::Open2() {
  const IFiskora49& driver = GetDriver();
  Check(driver.Call(F::Disconnect));
  ApplyDeviceParams();
  SetAdminPassword();
  const auto port = HoldPort();
  CheckStatus();
  FLineLength = GetLineLength();
  FCapOpenCheck = driver.Get(F::CapOpenCheck);
  FOldKKT = ReadModelParam(kMpCapFN) == 0;
  ProgramPayNames();
  SetAdminPassword();
  Check(driver.Call(F::GetECRStatus));
  FSerialNumber = driver.Get(F::SerialNumber);
  LoadFromReg();
}

void TDevice1C3::DeviceTest(const Variant& values, QString& description) {
  description = u"OK"_s;
  SetParams(ReadValuesArray(values));
  const IFiskora49& driver = GetDriver();
  Check(driver.Call(F::Disconnect));
  ApplyDeviceParams();
  SetAdminPassword();
  const ScopeGuard disconnect([&] { driver.Call(F::Disconnect); });  // after the port goes
  const auto port = HoldPort();
  CheckStatus();
  Check(driver.Call(F::GetDeviceMetrics));
  description = Format(u"%s №", driver.Get(F::UDescription).trimmed());
  Check(driver.Call(F::GetECRStatus));
  description = Format(u"%s %s", description, driver.Get(F::SerialNumber));
  try {
    values.Call(u"Set", 5, driver.Get(F::SerialNumber));
  } catch (const std::exception&) {
    RaiseError(kOtherError, u"Не удалось записать в \"МассивЗначений\" значение \"SerialNumber\""_s);
  }
  SetAdminPassword();
  driver.Set(F::FontType, 1);
  Check(driver.Call(F::GetFontMetrics));
}

void TDevice1C3::ProgramPayNames() {
  if (FPayProgrammed) return;
  SetAdminPassword();
  for (int k = 1; k <= 3; ++k) {
    const QString& name = FParams.Paynames[static_cast<size_t>(k - 1)];
    if (name.isEmpty()) continue;
    if (ReadTableStr(5, k + 1, 1) != name) WriteTableStr(5, k + 1, 1, name);
  }
  FPayProgrammed = true;
}

void TDevice1C3::OpenCheck1x(bool fiscal, bool is_return, bool cancel_open, int32_t& check_number,
                             int32_t& session_number) {
  const auto port = HoldPort();
  if (!fiscal) CheckNonFiscalNumber();
  const IFiskora49& driver = GetDriver();
  SetAdminPassword();
  WaitForPrinting();
  if (cancel_open) CancelAnyCheck();
  CheckReceiptClosed();
  if (IsPrinterRecOpened()) RaiseError(kReceiptOpen, u"Чек открыт - операция невозможна"_s);
  SetAdminPassword();
  if (FPrintLogo) {
    if (FLogoSize < 1 || FLogoSize > 1200)
      RaiseError(kInvalidProperty, u"Недопустимое значение размера логотипа"_s);
    driver.Set(F::FirstLineNumber, ReadModelParam(kMpFirstDrawLine));
    driver.Set(F::LastLineNumber, driver.Get(F::FirstLineNumber) + FLogoSize - 1);
    const int code = driver.Call(F::DrawEx);
    if (code == kNotSupported) {
      RaiseError(-12, u"Печать логотипа не поддерживается данной моделью оборудования"_s);
    }
    Check(code);
  }
  if (fiscal) {
    driver.Set(F::CheckType, is_return ? 2 : 0);
    if (FCapOpenCheck) {
      const int code = driver.Call(F::OpenCheck);
      if (code == kNotSupported) {
        FCapOpenCheck = false;
      } else {
        Check(code);
      }
    }
    WaitForPrinting();
  } else {
    driver.Set(F::DocumentName, u"Нефискальный документ"_s);
    driver.Set(F::DocumentNumber, FNonFiscalCheckNumber);
    PrintAndWait(F::PrintDocumentTitle);
  }
  FIsFiscalCheck = fiscal;
  FIsReturnCheck = is_return;
  FIsOpenedCheck = true;
  Check(driver.Call(F::GetECRStatus));
  check_number = driver.Get(F::OpenDocumentNumber) + 1;
  session_number = driver.Get(F::SessionNumber) + 1;
}

void TDevice1C3::CloseCheck1x(double cash, double card, double credit, double certificate, double discount) {
  const auto port = HoldPort();
  const IFiskora49& driver = GetDriver();
  SetAdminPassword();
  CheckReceiptOpened();
  if (FIsFiscalCheck) {
    if (!IsPrinterRecOpened()) RaiseError(kReceiptClosed, u"Чек закрыт - операция невозможна"_s);
    driver.Set(F::Summ1, Currency::FromDouble(cash));
    driver.Set(F::Summ2, Currency::FromDouble(card));
    driver.Set(F::Summ3, Currency::FromDouble(credit));
    driver.Set(F::Summ4, Currency::FromDouble(certificate));
    driver.Set(F::StringForPrinting, QString());
    driver.Set(F::DiscountOnCheck, discount);
    for (const auto& tax : {F::Tax1, F::Tax2, F::Tax3, F::Tax4}) driver.Set(tax, 0);
    PrintAndWait(F::CloseCheck);
  } else {
    PrintAndWait(F::FinishDocument);
    NextNonFiscalNumber();
  }
  FIsOpenedCheck = false;
}

void TDevice1C3::CancelCheck1x() {
  const auto port = HoldPort();
  CancelAnyCheck();
}

void TDevice1C3::CancelAnyCheck() {
  SetAdminPassword();
  if (!FIsOpenedCheck || FIsFiscalCheck) {
    CancelReceipt();
  } else {
    const IFiskora49& driver = GetDriver();
    Check(driver.Call(F::GetECRStatus));
    if (driver.Get(F::ECRMode) == 8 && driver.Get(F::ECRMode8Status) == 4) {
      CancelReceipt();
    } else {
      driver.Set(F::UseReceiptRibbon, true);
      driver.Set(F::UseJournalRibbon, true);
      driver.Set(F::StringForPrinting, u"Чек аннулирован"_s);
      if (driver.Get(F::FontType) == 0) driver.Set(F::FontType, 1);
      PrintAndWait(F::PrintStringWithFont);
      FeedAndCut();
      Check(driver.Call(F::GetShortECRStatus));
    }
  }
  FIsOpenedCheck = false;
}

void TDevice1C3::CancelReceipt() {
  if (!IsPrinterRecOpened()) return;
  SetAdminPassword();
  Check(GetDriver().Call(F::SysAdminCancelCheck));
  WaitForPrinting();
}

int TDevice1C3::CheckTaxOld(float tax) {
  FLogger.Debug(u"CheckTaxOld");
  const int64_t rate = Round2(static_cast<double>(tax) * 100);
  FLogger.Debug(u"ATax = "_s + QString::number(rate));
  if (rate == 0) return 0;
  for (int n = 1; n <= 4; ++n) {
    const int64_t value = Round2(static_cast<double>(FTax[static_cast<size_t>(n)]) * 100);
    FLogger.Debug(u"FTax["_s + QString::number(n) + u"] "_s + QString::number(value));
    if (value == rate) return n;
  }
  RaiseError(kInvalidProperty,
             Format(u"%s (%.2f%%)", u"Неверная налоговая ставка"_s, static_cast<double>(tax)));
}

void TDevice1C3::SellLine(const QString& name, double quantity, double price, double amount, int department,
                          const std::array<int, 4>& taxes) {
  CheckReceiptOpened();
  const auto port = HoldPort();
  SetAdminPassword();
  const int64_t q = Round2(std::abs(quantity * 1000));
  const int64_t p = Round2(std::abs(price * 100));
  const int64_t a = Round2(std::abs(amount * 100));
  const int64_t s = Round2(static_cast<double>(p * q) / 1000);
  const int64_t d = a - s;
  if (!FIsFiscalCheck) RaiseError(kReceiptOpen, u"Открыт нефискальный чек - операция невозможна"_s);
  const IFiskora49& driver = GetDriver();
  const fiskora::Property<int32_t> groups[] = {F::Tax1, F::Tax2, F::Tax3, F::Tax4};
  for (size_t i = 0; i < 4; ++i) driver.Set(groups[i], taxes[i]);
  driver.Set(F::StringForPrinting, name);
  driver.Set(F::Price, Currency::FromDouble(static_cast<double>(p) / 100));
  driver.Set(F::Quantity, static_cast<double>(q) / 1000);
  driver.Set(F::Department, department);
  PrintAndWait(FIsReturnCheck ? F::ReturnSale : F::Sale);
  FLogger.Debug(Format(u"Summ = %d", static_cast<int>(d)));
  if (d != 0) {
    SetAdminPassword();
    driver.Set(F::Summ1, Currency::FromDouble(static_cast<double>(std::abs(d)) / 100));
    for (size_t i = 0; i < 4; ++i) driver.Set(groups[i], taxes[i]);
    driver.Set(F::StringForPrinting, QString());
    PrintAndWait(d < 0 ? F::Discount : F::Charge);
  }
}

void TDevice1C3::PrintFiscalString(const QString& name, double quantity, double price, double amount,
                                   int department, float tax) {
  CheckReceiptOpened();
  // The rate is checked before anything is sent, so a wrong one registers nothing.
  SellLine(name, quantity, price, amount, department, {CheckTaxOld(tax), 0, 0, 0});
}

void TDevice1C3::PrintFiscalString2(const QString& name, double quantity, double price, double amount,
                                    int department, int tax1, int tax2, int tax3, int tax4) {
  SellLine(name, quantity, price, amount, department, {tax1, tax2, tax3, tax4});
}

bool TDevice1C3::PrintDiscountOrCharge(const QString& text) {
  const bool discount = text.startsWith(u"&discount;");
  const bool charge = text.startsWith(u"&charge;");
  if (!discount && !charge) return false;
  const QStringList fields = text.mid(discount ? 10 : 8).split(u';');
  const auto number = [&](int index, bool decimal) -> double {
    if (index >= fields.size()) return 0;
    bool ok = false;
    const double value = decimal ? fields[index].trimmed().toDouble(&ok) : fields[index].trimmed().toInt(&ok);
    if (!ok) throw Error(u"'"_s + fields[index] + u"' is not a valid number"_s);
    return value;
  };
  const IFiskora49& driver = GetDriver();
  driver.Set(F::Summ1, Currency::FromDouble(number(0, true)));
  const fiskora::Property<int32_t> groups[] = {F::Tax1, F::Tax2, F::Tax3, F::Tax4};
  for (int i = 0; i < 4; ++i) driver.Set(groups[i], static_cast<int>(number(i + 1, false)));
  driver.Set(F::StringForPrinting, fields.size() > 5 ? fields[5] : QString());
  PrintAndWait(discount ? F::Discount : F::Charge);
  return true;
}

void TDevice1C3::PrintText(const QString& text, bool wrap) {
  if (PrintDiscountOrCharge(text)) return;
  QString plain = text;
  plain.replace(QChar(0x00A0), u' ');
  const IFiskora49& driver = GetDriver();
  driver.Set(F::CarryStrings, false);
  driver.Set(F::DelayedPrint, false);
  driver.Set(F::UseReceiptRibbon, true);
  driver.Set(F::UseJournalRibbon, true);
  plain.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
  const int width = FLineLength > 0 ? FLineLength : 40;
  for (const QString& line : plain.split(u'\n')) {
    PrintStringWithWrap(wrap ? line : line.left(width));
  }
}

void TDevice1C3::PrintStringWithWrap(QString text) {
  if (text.isEmpty()) text = u" "_s;
  // A device never opened has no line length; printing needs one.
  const int width = FLineLength > 0 ? FLineLength : 40;
  const IFiskora49& driver = GetDriver();
  while (!text.isEmpty()) {
    driver.Set(F::StringForPrinting, text.left(width));
    driver.Set(F::FontType, FParams.CheckFontNumber > 0 ? FParams.CheckFontNumber : 1);
    PrintAndWait(F::PrintStringWithFont);
    text.remove(0, width);
  }
}

void TDevice1C3::PrintXReport1x() {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT PrintXReport");
  if (IsCloud()) return FLogger.Debug(u"Orange data PrintXReport");
  FLogger.Debug(u"PrintXReport");
  CheckReceiptClosed();
  const auto port = HoldPort();
  SetAdminPassword();
  PrintAndWait(F::PrintReportWithoutCleaning);
}

void TDevice1C3::PrintZReport1x() {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT PrintZReport");
  if (IsCloud()) return FLogger.Debug(u"Orange data PrintZReport");
  FLogger.Debug(u"PrintZReport");
  CheckReceiptClosed();
  const auto port = HoldPort();
  SetAdminPassword();
  PrintAndWait(F::PrintReportWithCleaning);
}

void TDevice1C3::CheckPrintingStatus() {
  const auto port = HoldPort();
  SetAdminPassword();
  Check(GetDriver().Call(F::GetShortECRStatus));
  const int submode = GetDriver().Get(F::ECRAdvancedMode);
  if (submode == 1 || submode == 2) RaiseError(107, u"Нет бумаги"_s);
  if (submode == 3) RaiseError(107, u"Печать предыдущего документа не завершена"_s);
}

void TDevice1C3::ContinuePrinting() {
  const auto port = HoldPort();
  SetAdminPassword();
  Check(GetDriver().Call(F::GetShortECRStatus));
  if (GetDriver().Get(F::ECRAdvancedMode) == 3) {
    Check(GetDriver().Call(F::ContinuePrint));
    WaitForPrinting();
  }
}

void TDevice1C3::OpenCashDrawer1x(int drawer) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT OpenCashDrawer");
  if (IsCloud()) return FLogger.Debug(u"Orange data OpenCashDrawer");
  const auto port = HoldPort();
  SetAdminPassword();
  GetDriver().Set(F::DrawerNumber, drawer);
  Check(GetDriver().Call(F::OpenDrawer));
}

void TDevice1C3::OpenSession() {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT OpenSession");
  if (IsCloud()) return FLogger.Debug(u"Orange data OpenSession");
  const auto port = HoldPort();
  SetAdminPassword();
  if (GetModelID() != kModelWithoutShiftCommand) Check(GetDriver().Call(F::OpenSession));
}

void TDevice1C3::OpenShift1x() {
  CheckReceiptClosed();
  const auto port = HoldPort();
  SetAdminPassword();
  if (GetModelID() != kModelWithoutShiftCommand) PrintAndWait(F::OpenSession);
}

void TDevice1C3::DeviceControl(const QString& tx, QString& rx) {
  const auto port = HoldPort();
  rx.clear();
  GetDriver().Set(F::TransferBytes, tx);
  Check(GetDriver().Call(F::ExchangeBytes));
  rx = GetDriver().Get(F::TransferBytes);
}

void TDevice1C3::PrintBarCode1x(const QString& type, const QString& barcode) {
  const auto port = HoldPort();
  const IFiskora49& driver = GetDriver();
  if (type == u"EAN13") {
    driver.Set(F::BarCode, barcode);
    const int code = driver.Call(F::PrintBarCode);
    if (code != kNotSupported) Check(code);
  } else if (type == u"QR") {
    FLogger.Debug(u"QRCodeDotWidth: "_s + QString::number(FParams.QRCodeDotWidth));
    if (FParams.QRCodeDotWidth < 3 || FParams.QRCodeDotWidth > 8) FParams.QRCodeDotWidth = 5;
    driver.Set(F::BarcodeFirstLine, 1);
    driver.Set(F::LineNumber, 200);
    driver.Set(F::BarcodeType, 3);
    driver.Set(F::BarCode, barcode);
    driver.Set(F::BarcodeParameter1, 0);
    driver.Set(F::BarcodeParameter2, 0);
    driver.Set(F::BarcodeParameter3, FParams.QRCodeDotWidth);
    driver.Set(F::BarcodeParameter4, 0);
    driver.Set(F::BarcodeParameter5, 0);
    driver.Set(F::DelayedPrint, false);
    Check(driver.Call(F::LoadAndPrint2DBarcode));
    Sleep(300ms);
  } else {
    driver.Set(F::StringForPrinting, u"Ошибка печати штрихкода"_s);
    driver.Set(F::FontType, FParams.CheckFontNumber > 0 ? FParams.CheckFontNumber : 1);
    Check(driver.Call(F::PrintString));
    WaitForPrinting();
  }
}

void TDevice1C3::LoadLogo(const Variant& values, const QString& file_name, bool center, int32_t& size,
                          QString& description) {
  description = u"Загрузка выполнена успешно"_s;
  SetParams(ReadLogoValuesArray(values));
  const IFiskora49& driver = GetDriver();
  Check(driver.Call(F::Disconnect));
  ApplyDeviceParams();
  SetAdminPassword();
  const ScopeGuard disconnect([&] { driver.Call(F::Disconnect); });  // after the port goes
  const auto port = HoldPort();
  driver.Set(F::FileName, file_name);
  driver.Set(F::CenterImage, center);
  Check(driver.Call(F::LoadImage));
  size = driver.Get(F::LastLineNumber) - driver.Get(F::FirstLineNumber) + 1;
}

int TDevice1C3::GetLineLength1x() {
  if (IsKg() || IsCloud()) return 40;
  const auto port = HoldPort();
  SetAdminPassword();
  return GetLineLength();
}

}  // namespace tillon::driver::onec
