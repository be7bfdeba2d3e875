/*
 * Carries out the base operations of a register and keeps the list of opened devices. Nearly every
 * operation sets properties of the driver object, calls a command and hands its code to Check,
 * which raises on anything but 0. All devices of a list share that one object, so properties have
 * to be set right before their command and results read before the next one. Open3 brings a
 * register to a known state: settings, port lock, connection, readiness, no open receipt, then the
 * names and numbers read from it. FIsOpenedCheck is this side's record of an open receipt, and it
 * also decides whether the port lock is given up.
 */
#include "driver/equipment1c/device1c.h"

#include <algorithm>

#include "driver/common/driver_error.h"
#include "driver/common/log_file.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

namespace {

// Raised from FIsOpenedCheck alone, without asking the register: 2000 when an operation needs an
// open receipt, 2001 when it needs a closed one.
constexpr int kReceiptClosed = 2000;
constexpr int kReceiptOpen = 2001;
// How many times a busy register is asked again before its busy code is raised.
constexpr int kBusyRetries = 300;
// With 300 attempts the pauses add up to 30 seconds, and the time of the calls themselves comes on
// top.
constexpr Milliseconds kBusyPause = 100ms;

// The driver's code is the position in the table: 9600 gives 2 and 115200 gives 6. A speed that is
// not listed also gives 6, so it works as 115200.
int BaudRateCode(int bits_per_second) {
  static constexpr int kRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
  const auto* found = std::find(std::begin(kRates), std::end(kRates), bits_per_second);
  return found == std::end(kRates) ? 6 : static_cast<int>(found - std::begin(kRates));
}

}  // namespace

// The switch has no default, so a number cast into the enumeration from outside its values ends at
// the raise below it.
DriverCheckType ToDriverCheckType(OperationType1C type) {
  switch (type) {
    case OperationType1C::kSale: return DriverCheckType::kSale;
    case OperationType1C::kSaleReturn: return DriverCheckType::kSaleReturn;
    case OperationType1C::kPurchase: return DriverCheckType::kPurchase;
    case OperationType1C::kPurchaseReturn: return DriverCheckType::kPurchaseReturn;
  }
  RaiseError(kInvalidProperty, u"Invalid OperationType value"_s);
}

OperationType1C ToOperationType(int value) {
  // The range is tested before the cast because the cast itself would take any number without
  // complaint.
  if (value < 1 || value > 4) {
    RaiseError(kInvalidProperty,
               u"Некорректное значение параметра \"OperationType\": "_s + QString::number(value));
  }
  return static_cast<OperationType1C>(value);
}

TDevice1C::TDevice1C(TDevices1C& owner, int id) : FID(id), FOwner(owner), FLogger(u"TDevice1C3"_s) {}

TDevice1C::~TDevice1C() = default;

const IFiskora49& TDevice1C::GetDriver() const { return FOwner.FDriver; }

void TDevice1C::Check(int code, QStringView prefix) const {
  if (code == 0) return;
  CheckCustom(code, GetResultCodeDescription(code), prefix);
}

// The driver's text is fetched first, because the status requests below are commands with results
// of their own. When such a request fails, the plain text is kept without the mode in brackets.
QString TDevice1C::GetResultCodeDescription(int code) const {
  const IFiskora49& driver = GetDriver();
  QString text = driver.Get(F::ResultCodeDescription);
  switch (code) {
    // Every command goes with the administrator's password.
    case 0x4F: return u"Неверный пароль администратора"_s;
    case 0x72:
      if (driver.Call(F::GetShortECRStatus) == 0) {
        text = Format(u"%s (%s)", text, driver.Get(F::ECRAdvancedModeDescription));
      }
      break;
    case 0x73:
    case 0xC7:
      if (driver.Call(F::GetShortECRStatus) == 0)
        text = Format(u"%s (%s)", text, driver.Get(F::ECRModeDescription));
      break;
    case -34: return u"Нет бумаги"_s;
    default: break;
  }
  return text;
}

void TDevice1C::CheckCustom(int code, const QString& text, QStringView prefix) const {
  if (code == 0) return;
  RaiseError(code, prefix.isEmpty() ? text : prefix.toString() + u": "_s + text);
}

// Only sets the property; nothing is sent. The driver object may still hold another device's
// password, so this comes before the commands that need one.
void TDevice1C::SetAdminPassword() const { GetDriver().Set(F::Password, FParams.AdminPassword); }

// The name goes to a register table, so the administrator's password has to be set beforehand. An
// empty name is written as one space, which replaces the name of the cashier before.
void TDevice1C::SetCashierPassword(const QString& name) const {
  FLogger.Debug(u"SetCashierPassword "_s + name);
  WriteTableStr(2, 30, 2, name.isEmpty() ? u" "_s : name);
}

void TDevice1C::SetCashierVATIN(const QString& inn) const {
  if (inn.isEmpty()) return;
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, 1203);
  driver.Set(F::TagType, kTagString);
  driver.Set(F::TagValueStr, inn);
  Check(driver.Call(F::FNSendTag), u"Ошибка передачи тега 1203");
}

void TDevice1C::SetSenderEmail(const QString& email) const {
  // An empty address is refused by the drive and would fail the receipt: it is left out.
  if (email.isEmpty()) return;
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, 1117);
  driver.Set(F::TagType, kTagString);
  driver.Set(F::TagValueStr, email);
  Check(driver.Call(F::FNSendTag), u"Ошибка передачи тега 1117");
}

// SendStrTag, AddStrTag and SendStrTagOperation prepare the same three properties and differ in
// the driver command they call. In each of them an empty text sends nothing and counts as success.
void TDevice1C::SendStrTag(int tag, const QString& text) const {
  if (text.isEmpty()) return;
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, tag);
  driver.Set(F::TagType, kTagString);
  driver.Set(F::TagValueStr, text);
  Check(driver.Call(F::FNSendTag), u"Ошибка передачи тега "_s + QString::number(tag));
}

void TDevice1C::SendAgentTags(const std::array<QString, 7>& texts) const {
  static constexpr int kTags[] = {1044, 1073, 1074, 1075, 1026, 1005, 1016};
  // The arrays are paired by index: texts[0] goes as 1044 and texts[6] as 1016. A refused tag
  // raises at once, so those after it are not sent.
  for (size_t i = 0; i < texts.size(); ++i) SendStrTag(kTags[i], texts[i]);
}

// There is no test for a missing value as with the text tags, since 0 is a value of its own; a
// caller with nothing to send must not call this.
void TDevice1C::SendByteTag(int tag, int value) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, tag);
  driver.Set(F::TagType, kTagByte);
  driver.Set(F::TagValueInt, value);
  Check(driver.Call(F::FNSendTag));
}

void TDevice1C::AddStrTag(int tag, const QString& text) const {
  if (text.isEmpty()) return;
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, tag);
  driver.Set(F::TagType, kTagString);
  driver.Set(F::TagValueStr, text);
  Check(driver.Call(F::FNAddTag), u"Ошибка передачи тега "_s + QString::number(tag));
}

void TDevice1C::SendStrTagOperation(int tag, const QString& text) const {
  if (text.isEmpty()) return;
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, tag);
  driver.Set(F::TagType, kTagString);
  driver.Set(F::TagValueStr, text);
  Check(driver.Call(F::FNSendTagOperation),
        u"Ошибка передачи тега "_s + QString::number(tag) + u" в операции"_s);
}

void TDevice1C::LockPort() const {
  FLogger.Debug(u"LockPort");
  FLogger.Debug(Format(u"LockTimeout=%d", GetDriver().Get(F::LockTimeout)));
  // A lock that is not obtained raises here, before HoldPort has built its guard, so nothing is
  // released that was never taken.
  Check(GetDriver().Call(F::LockPortTimeout));
}

void TDevice1C::UnlockPort() const {
  // While a receipt is open the lock is kept, so that it spans the separate calls that make up the
  // receipt. The first call after FIsOpenedCheck is cleared releases it.
  if (FIsOpenedCheck) return;
  GetDriver().Call(F::UnlockPort);
}

// Runs after a command that the register has already accepted, which is why a failure here must
// not look like a failure of that command. Missing paper (-34) is waited for like code 107. If the
// code is still there after the last attempt, Check raises it and the handler below logs it.
void TDevice1C::WaitForPrinting() const {
  FLogger.Debug(u"WaitForPrinting");
  try {
    int code = 0;
    for (int attempt = 0; attempt < kBusyRetries; ++attempt) {
      code = GetDriver().Call(F::WaitForPrinting);
      if (code != 107 && code != -34) break;
      Sleep(kBusyPause);
    }
    Check(code);
  } catch (const std::exception& error) {
    FLogger.Error(u"Wait for printing error, ignore: "_s + QString::fromUtf8(error.what()));
  }
}

// Only codes 80 and 75 lead to a repeat; any other code, success included, ends the loop, so an
// accepted command is not sent twice. A register still busy after the last attempt raises its busy
// code.
void TDevice1C::PrintAndWait(const fiskora::Function<int32_t>& command) const {
  int code = 0;
  for (int attempt = 0; attempt < kBusyRetries; ++attempt) {
    code = GetDriver().Call(command);
    if (code != 80 && code != 75) break;
    Sleep(kBusyPause);
  }
  Check(code);
  WaitForPrinting();
}

void TDevice1C::CheckReceiptOpened() const {
  if (!FIsOpenedCheck) RaiseError(kReceiptClosed, u"Чек закрыт - операция невозможна"_s);
}

void TDevice1C::CheckReceiptClosed() const {
  if (FIsOpenedCheck) RaiseError(kReceiptOpen, u"Чек открыт - операция невозможна"_s);
}

// Asks the register itself, where the two checks above look only at FIsOpenedCheck. It can
// therefore find a receipt that this object did not open. Mode 8 is the open receipt.
bool TDevice1C::IsPrinterRecOpened() const {
  Check(GetDriver().Call(F::GetECRStatus));
  return GetDriver().Get(F::ECRMode) == 8;
}

// Each pass reads the status afresh, deals with one obstacle and goes round again, since clearing
// one state can reveal another. The register's mode matters only while the advanced mode is 0. A
// receipt left open counts as ready here; callers test for it with IsPrinterRecOpened. The 30
// seconds are tested between passes, so a call in progress is not cut short.
void TDevice1C::CheckStatus() const {
  const IFiskora49& driver = GetDriver();
  const Deadline deadline = Deadline::After(30s);
  for (;;) {
    if (deadline.Passed()) RaiseError(kOtherError, u"Таймаут ожидания готовности ФР"_s);
    Check(driver.Call(F::GetECRStatus));
    switch (driver.Get(F::ECRAdvancedMode)) {
      case 0:
        switch (driver.Get(F::ECRMode)) {
          // This continue, like the others in both switches, goes on with the outer loop and so
          // reads the status again.
          case 1: Check(driver.Call(F::InterruptDataStream)); continue;
          case 5:
            // RaiseError does not return, so this case cannot run into the next one.
            RaiseError(5, u"Принтер заблокирован после ввода неправильного пароля налогового инспектора"_s);
          case 9: RaiseError(9, u"Принтер находится в режиме технологического обнуления"_s);
          case 10: Check(driver.Call(F::InterruptTest)); continue;
          case 11:
          case 12: Sleep(1000ms); continue;
          default: return;
        }
      case 3: Check(driver.Call(F::ContinuePrint)); continue;
      case 4:
      case 5: Sleep(1000ms); continue;
      default: return;  // no paper among them: the operation that follows says so
    }
  }
}

// Tries at least once, because the deadline is looked at only after a failed attempt. Each attempt
// starts from a closed link. Once 25 seconds have passed, the code is known to be other than 0, so
// Check raises it and the loop ends.
void TDevice1C::WaitForConnect() const {
  const Deadline deadline = Deadline::After(25s);
  for (;;) {
    GetDriver().Call(F::Disconnect);
    const int code = GetDriver().Call(F::Connect);
    if (code == 0) return;
    if (deadline.Passed()) Check(code);
    Sleep(20ms);
  }
}

void TDevice1C::OpenCheckFN(const QString& cashier, OperationType1C type, bool correction, bool cancel_open) {
  // With this flag set, nothing is sent and the receipt type and flags stay as they are.
  if (FSessionRegOpened) return;
  SetAdminPassword();
  SetCashierPassword(cashier);
  // A receipt that is still open in the register would stand in the way of the new one, so it is
  // cancelled first when the caller allows it.
  if (cancel_open && IsPrinterRecOpened()) {
    Check(GetDriver().Call(F::SysAdminCancelCheck));
    SetAdminPassword();
  }
  const IFiskora49& driver = GetDriver();
  driver.Set(F::CheckType, static_cast<int>(ToDriverCheckType(type)));
  Check(driver.Call(correction ? F::FNOpenCheckCorrection : F::OpenCheck));
  // The state is recorded only after the register has accepted the opening; a refusal raises above
  // and leaves these fields unchanged.
  fRecType = type;
  FIsOpenedCheck = true;
  FIsFiscalCheck = true;
}

void TDevice1C::OpenCheck(bool fiscal, bool is_return, bool cancel_open) {
  (void)is_return;
  if (cancel_open && IsPrinterRecOpened()) Check(GetDriver().Call(F::SysAdminCancelCheck));
  SetAdminPassword();
  if (FParams.EnableNonFiscalHeader) {
    // Comes before the title so that a document whose number is unknown or cannot be stored is
    // refused before anything is printed.
    CheckNonFiscalNumber();
    GetDriver().Set(F::DocumentName, u"Нефискальный документ"_s);
    GetDriver().Set(F::DocumentNumber, FNonFiscalCheckNumber);
    Check(GetDriver().Call(F::PrintDocumentTitle));
  }
  // With the header switched off, no opening command goes to the register, and these flags are all
  // that marks the document as open.
  FIsOpenedCheck = true;
  FIsFiscalCheck = fiscal;
}

// The order matters: if the feed or the cut raises, the number does not move on and the document
// still counts as open.
void TDevice1C::CloseCheck() {
  FeedAndCut();
  NextNonFiscalNumber();
  FIsOpenedCheck = false;
}

void TDevice1C::PrintNonFiscalString(const QString& text) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::StringForPrinting, text);
  driver.Set(F::UseReceiptRibbon, true);
  driver.Set(F::UseJournalRibbon, false);
  Check(driver.Call(F::PrintString));
}

void TDevice1C::PrintBarCode(const QString& type, const QByteArray& value) const {
  (void)type;
  const IFiskora49& driver = GetDriver();
  driver.Set(F::BarCode, FromAnsi(value));
  Check(driver.Call(F::PrintBarCode));
}

void TDevice1C::PrintPair(const QString& left, const QString& right) const {
  const int width = FLineLength > 0 ? FLineLength : 40;
  // On a width of 40, texts of 5 and 6 characters get 29 spaces between them. Texts of 30 and 10
  // leave a gap of 0, so they are joined by a single space and the line comes to 41 characters,
  // more than the width.
  const qsizetype gap = width - left.size() - right.size();
  PrintNonFiscalString(gap > 0 ? left + QString(gap, u' ') + right : left + u' ' + right);
}

void TDevice1C::FeedAndCut() const {
  const IFiskora49& driver = GetDriver();
  if (FParams.EnableNonFiscalFooter) {
    driver.Set(F::StringQuantity, 4);
    Check(driver.Call(F::FeedDocument));
  }
  driver.Set(F::CutType, true);
  // A register without a cutter leaves the tape whole.
  const int code = driver.Call(F::CutCheck);
  if (code != 0x37) Check(code);
}

int TDevice1C::CorrectTableNumber(int table) const {
  // The fiscal drive's and the data operator's tables have numbers of their own on each model.
  if (table == 18) return ReadModelParam(72);
  if (table == 19) return ReadModelParam(73);
  return table;
}

void TDevice1C::WriteTableInt(int table, int row, int value, int field) const {
  const IFiskora49& driver = GetDriver();
  // For tables 18 and 19 the correction is a driver call of its own, which can raise before the
  // table number is set.
  driver.Set(F::TableNumber, CorrectTableNumber(table));
  driver.Set(F::RowNumber, row);
  driver.Set(F::FieldNumber, field);
  // The field's structure tells whether it holds text or a number. The table, row and field set
  // above serve this request and the write below.
  Check(driver.Call(F::GetFieldStruct));
  // A text field takes the number as its decimal text.
  if (driver.Get(F::FieldType)) {
    driver.Set(F::ValueOfFieldString, QString::number(value));
  } else {
    driver.Set(F::ValueOfFieldInteger, value);
  }
  Check(driver.Call(F::WriteTable));
}

// The number is taken literally: 18 here is table 18, while ReadTableStr turns 18 into the fiscal
// drive's table. A caller that means the drive's table has to pass the result of
// CorrectTableNumber.
void TDevice1C::WriteTableStr(int table, int row, int field, const QString& value) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TableNumber, table);
  driver.Set(F::RowNumber, row);
  driver.Set(F::FieldNumber, field);
  driver.Set(F::ValueOfFieldString, value);
  Check(driver.Call(F::WriteTable));
}

QString TDevice1C::ReadTableStr(int table, int row, int field) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TableNumber, CorrectTableNumber(table));
  driver.Set(F::RowNumber, row);
  driver.Set(F::FieldNumber, field);
  Check(driver.Call(F::ReadTable));
  return driver.Get(F::ValueOfFieldString);
}

// The field's type is not asked for, so the caller must know that the field is numeric and use
// ReadTableStr for a text field.
int TDevice1C::ReadTableInt(int table, int row, int field) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TableNumber, CorrectTableNumber(table));
  driver.Set(F::RowNumber, row);
  driver.Set(F::FieldNumber, field);
  Check(driver.Call(F::ReadTable));
  return driver.Get(F::ValueOfFieldInteger);
}

int TDevice1C::ReadModelParam(int number) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::ModelParamNumber, number);
  Check(driver.Call(F::ReadModelParamValue));
  return driver.Get(F::ModelParamValue).ToInt();
}

int TDevice1C::GetModelID() const { return ReadModelParam(32); }

// Models 16, 19 to 21, 27 to 30, 32 to 42, 45 and 46 belong to this kind; 31, for example, does
// not. GetFFDVersion chooses its table by the answer, so a wrong entry here makes it read a
// different setting.
bool TDevice1C::IsModelType2() const {
  const int model = GetModelID();
  return model == 16 || (model >= 19 && model <= 21) || (model >= 27 && model <= 30) ||
         (model >= 32 && model <= 42) || model == 45 || model == 46;
}

// Models of type 2 keep the format's code in table 10, in field 4 on model 19 and field 29 on the
// rest; other models keep it in table 17. FFFDVersion takes the register's code and the caller
// gets its text: code 3 is "1.1". Code 2 and any code not listed read as "1.0.5", while
// FFFDVersion keeps the number, so 5 stays 5.
QString TDevice1C::GetFFDVersion() {
  int code = 0;
  if (IsModelType2()) {
    code = ReadTableInt(10, 1, GetModelID() == 19 ? 4 : 29);
  } else {
    code = ReadTableInt(17, 1, 17);
  }
  FFFDVersion = code;
  switch (code) {
    case 0:
    case 1: return u"1.0"_s;
    case 3: return u"1.1"_s;
    case 4: return u"1.2"_s;
    default: FFFDVersion = code == 2 ? 2 : code; return u"1.0.5"_s;
  }
}

// Only properties are set, and they take effect with the next Connect. They have to be applied
// again whenever another device has used the driver object. The one Timeout setting serves both
// the exchange and the connection, and a filled IPAddress is what switches the driver to using it.
void TDevice1C::ApplyDeviceParams() const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::ConnectionType, FParams.ConnectionType);
  driver.Set(F::ProtocolType, FParams.ProtocolType);
  driver.Set(F::ComNumber, FParams.Port);
  driver.Set(F::BaudRate, BaudRateCode(FParams.Baudrate));
  driver.Set(F::Timeout, FParams.Timeout);
  driver.Set(F::IPAddress, FParams.IPAddress);
  driver.Set(F::TCPPort, FParams.TCPPort);
  driver.Set(F::ConnectionTimeout, FParams.Timeout);
  driver.Set(F::UseIPAddress, !FParams.IPAddress.isEmpty());
  driver.Set(F::ComputerName, FParams.ComputerName);
  // The password goes with the device: a device selected after another works with its own.
  SetAdminPassword();
}

void TDevice1C::Open3() {
  if (IsKg()) RefuseOutsideRegister(u"Kg KKT Open");
  if (IsCloud()) return FLogger.Debug(u"Orange data Open");
  // The shared driver object may still be connected with the settings of another device, so the
  // link is dropped before they are replaced.
  Disconnect();
  ApplyDeviceParams();
  // The lock is taken on the port of this device's settings, which are applied by now.
  const auto port = HoldPort();
  Check(GetDriver().Call(F::Connect));
  // Has to come before the test for an open receipt: it ends or waits out the states, such as a
  // data stream or a test run, in which the register is not ready.
  CheckStatus();
  if (IsPrinterRecOpened()) {
    SetAdminPassword();
    Check(GetDriver().Call(F::SysAdminCancelCheck));
  }
  // By now the register has no open receipt, so the flag agrees with it. It also has to be false
  // for the port guard to release the lock at the end of this method.
  FIsOpenedCheck = false;
  FLineLength = GetLineLength();
  // A register of the old kind names four taxes.
  for (int row = 1; row <= (FOldKKT ? 4 : 6); ++row)
    FTaxNames[static_cast<size_t>(row)] = ReadTableStr(6, row, 2);
  // Rows are numbered from 1, as are the entries used in both arrays; entry 0 stays empty.
  for (int row = 1; row <= 16; ++row) FDepartments[static_cast<size_t>(row)] = ReadTableStr(7, row, 1);
  // The serial number came with the status.
  FSerialNumber = GetDriver().Get(F::SerialNumber);
  FLogger.Debug(u"SerialNumber "_s + FSerialNumber);
  // The register's own sender address goes with a receipt sent to a buyer whose package names none.
  FSenderEmail = ReadTableStr(18, 1, 15);
  GetFFDVersion();
  // Comes after the serial number is read, since the number of the next non-fiscal document is
  // stored under it.
  LoadFromReg();
}

void TDevice1C::Close() {
  if (IsKg() || IsCloud()) {
    FLogger.Debug(u"Close");
    return;
  }
  SetAdminPassword();
  // The code is not checked: a link that is already gone does not make closing fail.
  GetDriver().Call(F::Disconnect);
}

void TDevice1C::Disconnect() const {
  if (IsKg() || IsCloud()) return;
  GetDriver().Call(F::Disconnect);
}

void TDevice1C::RefuseOutsideRegister(QStringView line) const {
  if (!line.isEmpty()) FLogger.Debug(line);
  RaiseError(kNotSupported, u"Не поддерживается в данной версии драйвера"_s);
}

// A cloud device answers "OK" without contacting anything. A register has to connect and give its
// status, which supplies the model and serial number: model "ABC" with serial number 0012 gives
// "ABC № 0012".
QString TDevice1C::DeviceTest2() {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT DeviceTest2");
  if (IsCloud()) {
    FLogger.Debug(u"Orange data DeviceTest2");
    return u"OK"_s;
  }
  Disconnect();
  ApplyDeviceParams();
  Check(GetDriver().Call(F::Connect));
  Check(GetDriver().Call(F::GetECRStatus));
  const QString model = GetDriver().Get(F::UDescription).trimmed();
  return Format(u"%s %s", Format(u"%s №", model), GetDriver().Get(F::SerialNumber));
}

// Characters of font 1 that fit the print width, rounded down: a width of 576 with characters 12
// wide gives 48. A character width of 0 is never divided by; it gives 40, as does a quotient of 0.
int TDevice1C::GetLineLength() const {
  const IFiskora49& driver = GetDriver();
  Check(driver.Call(F::GetDeviceMetrics));
  driver.Set(F::FontType, 1);
  Check(driver.Call(F::GetFontMetrics));
  const int length = driver.Get(F::CharWidth) > 0 ? driver.Get(F::PrintWidth) / driver.Get(F::CharWidth) : 0;
  return length > 0 ? length : 40;
}

void TDevice1C::OpenCashDrawer(int drawer) const {
  const IFiskora49& driver = GetDriver();
  SetAdminPassword();
  driver.Set(F::DrawerNumber, drawer);
  Check(driver.Call(F::OpenDrawer));
}

// A refused report raises, but once the register has accepted it, trouble while waiting for the
// print is only logged.
void TDevice1C::PrintTaxReport() {
  SetAdminPassword();
  Check(GetDriver().Call(F::PrintTaxReport));
  WaitForPrinting();
}

void TDevice1C::PrintDepartmentReport() {
  SetAdminPassword();
  Check(GetDriver().Call(F::PrintDepartmentReport));
  WaitForPrinting();
}

TDevices1C::~TDevices1C() = default;

// The list keeps ownership; the pointer is valid until the device is removed.
TDevice1C3* TDevices1C::ItemByID(int id) const {
  for (const auto& device : FList) {
    if (device->FID == id) return device.get();
  }
  return nullptr;
}

TDevice1C3& TDevices1C::Add() {
  // With 1 and 3 in use the new device gets 2, and the next one 4. The identifier of a removed
  // device is therefore given out again.
  int id = 1;
  while (ItemByID(id)) ++id;
  // The list holds pointers, so a device stays at its address when the list grows and references
  // to it remain valid.
  FList.push_back(std::make_unique<TDevice1C3>(*this, id));
  return *FList.back();
}

// The disconnect acts on the driver object that all devices share, even if another device used it
// last. The device is found by address and destroyed here, so the caller's reference must not be
// used afterwards.
void TDevices1C::Remove(TDevice1C3& device) {
  try {
    FDriver.Call(F::Disconnect);
  } catch (const std::exception&) {
    // A device that leaves must leave whatever the link says.
  }
  std::erase_if(FList, [&](const auto& item) { return item.get() == &device; });
}

}  // namespace tillon::driver::onec
