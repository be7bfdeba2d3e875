// Operations without a device command of their own: the member lists of the automation object, the
// number forms of the taxpayer, serial and registration numbers, the hex views of byte properties,
// and the operations whose engine side comes with a later part of the driver, which answer -12.
#include "driver/common/bin_utils.h"
#include "driver/common/device_errors.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/common/string_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/automation/dispatch.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {
namespace {

// The decimal number of a text property; -9 naming it when the text is none, or outside the range.
int64_t NumberOf(const QString& text, const QString& name, int64_t max = INT64_MAX) {
  bool ok = false;
  const int64_t value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0 || value > max) InvalidProp(name);
  return value;
}

// Packed BCD, most significant byte first, padded in front with zero bytes to 6.
QByteArray Bcd6(int64_t value) {
  const QByteArray bcd = Int64ToBCDStr2(value);
  return QByteArray(std::max<qsizetype>(0, 6 - bcd.size()), '\0') + bcd.right(6);
}

}  // namespace

void TFiscalPrinter::UpdateAddinLists(Dispatch& Object) {
  FMethods.Clear();
  FProps.Clear();
  const TypeInfo* type = Object.GetTypeInfo();
  if (type == nullptr) return;
  for (const MemberInfo& member : type->Members()) {
    TDispItem item{static_cast<int32_t>(member.id),
                   member.name.toString(),
                   member.russian_name.toString(),
                   member.readable,
                   member.writable,
                   member.type};
    if (member.is_method) {
      FMethods.Add(std::move(item));
    } else if (member.readable || member.writable) {
      FProps.Add(std::move(item));
    }
  }
}

bool TFiscalPrinter::MethodSupported() const { return FMethods.ItemByEngName(MethodName) != nullptr; }
bool TFiscalPrinter::PropertySupported() const { return FProps.ItemByEngName(PropertyName) != nullptr; }

QString TFiscalPrinter::GetFiscalSignAsString() const {
  return QString::number(static_cast<uint64_t>(static_cast<uint32_t>(FiscalSign)));
}

QString TFiscalPrinter::GetSummAsString(int index) const {
  const Currency summs[] = {Summ1, Summ2, Summ3, Summ4};
  return DecimalToString(summs[index - 1]);
}

void TFiscalPrinter::SetTagValueVLN(const QString& Value) {
  TagValueVLN = Value;
  bool ok = false;
  const int64_t number = Value.trimmed().toLongLong(&ok);
  if (!ok) {
    FLogger.Debug(u"Incorrect TagValueVLN value");
    return;
  }
  const QByteArray bytes = IntToBin(static_cast<uint64_t>(number), 8);
  TagValueBin = FromAnsi(bytes);
  if (TLogger::Enabled()) FLogger.Debug(u"TagValueBin: "_s + StrToHex(bytes));
}

QString TFiscalPrinter::GetTLVDataHex() const { return StrToHex(ToAnsi(TLVData)); }

void TFiscalPrinter::SetTLVDataHex(const QString& Value) {
  try {
    TLVData = FromAnsi(HexToStr(Value));
  } catch (const std::exception& error) {
    FLogger.Error(ErrorText(error));
    TLVData.clear();
  }
}

QString TFiscalPrinter::GetTagValueBinHex() const { return StrToHex(ToAnsi(TagValueBin)); }

void TFiscalPrinter::SetTagValueBinHex(const QString& Value) {
  try {
    TagValueBin = FromAnsi(HexToStr(Value));
  } catch (const std::exception& error) {
    FLogger.Error(ErrorText(error));
    TagValueBin.clear();
  }
}

QString TFiscalPrinter::Get_NameCashRegEx() {
  try {
    return GetPrinterModel().GetCashRegNameEx(RegisterNumber);
  } catch (const std::exception&) {
    return u"?"_s;
  }
}

QString TFiscalPrinter::GetUCodePageText() const { return GetLanguageName(UCodePage); }

QString TFiscalPrinter::DeviceCodeDescription() const {
  return GetDeviceCodeDescription(static_cast<uint32_t>(DeviceCode));
}

QString TFiscalPrinter::ECRAdvancedModeDescription() const {
  return GetAdvancedModeDescription(static_cast<uint32_t>(ECRAdvancedMode));
}

QString TFiscalPrinter::ECRModeDescription() const { return GetECRModeDescription(FullECRMode); }

QString TFiscalPrinter::Get_NameCashReg() {
  try {
    return GetPrinterModel().GetCashRegName(RegisterNumber);
  } catch (const std::exception&) {
    return u"?"_s;
  }
}

QString TFiscalPrinter::Get_NameOperationReg() {
  try {
    return GetPrinterModel().GetOperRegName(RegisterNumber);
  } catch (const std::exception&) {
    return u"?"_s;
  }
}

int TFiscalPrinter::ReadErrorDescription() {
  return Guarded([&] {
    CheckIntProp(u"ErrorCode"_s, ErrorCode, 0, 255);
    FReadErrorDescription = true;
    const ScopeGuard clear([&] { FReadErrorDescription = false; });
    return Send(Frame(0x6B).Byte(ErrorCode));
  });
}

QString TFiscalPrinter::GetPollDescription() const { return PollToDescription(Poll1, Poll2); }

int32_t TFiscalPrinter::GetOPRequisiteNumber() const {
  CheckIntProp(u"GetOPRequisiteNumber"_s, OPRequisiteNumber, 0, 255);
  return OPRequisiteNumber;
}

int TFiscalPrinter::TrovinSetParam() {
  return Guarded([&] {
    if (TLogger::Enabled()) {
      // The password's value never reaches the log.
      FLogger.Debug(u"sbp set param: "_s + TrovinParamName +
                    (TrovinParamName == u"sbp.Password" ? QString() : u": "_s + TrovinParamValue));
    }
    if (TrovinParamName == u"sbp.Login") {
      FSbpAuthorize.Login = TrovinParamValue;
    } else if (TrovinParamName == u"sbp.Password") {
      FSbpAuthorize.Password = TrovinParamValue;
      FSbpAuthorize.Sealed.clear();
    } else if (TrovinParamName == u"sbp.INN") {
      FSbpAuthorize.INN = TrovinParamValue;
    } else {
      InvalidProp(u"TrovinParamName");
    }
    return ClearResult();
  });
}

int TFiscalPrinter::DeleteAuthKey() { return ClearResult(); }

int64_t TFiscalPrinter::GetRNM() const { return NumberOf(RNM, u"RNM"_s); }

QByteArray TFiscalPrinter::GetINN() const { return IntToBin(static_cast<uint64_t>(GetINNAsInt64()), 6); }

QString TFiscalPrinter::GetINNAsStr() const {
  GetINNAsInt64();
  return INN.left(12).rightJustified(12, u'0');
}

int32_t TFiscalPrinter::GetINNAsInteger() const { return INN.trimmed().toInt(); }
int32_t TFiscalPrinter::GetSerialNumberAsInteger() const { return SerialNumber.trimmed().toInt(); }
int64_t TFiscalPrinter::GetINNAsInt64() const { return NumberOf(INN, u"INN"_s, 99999999999999); }
int64_t TFiscalPrinter::GetSerialNumberAsInt64() const {
  return NumberOf(SerialNumber, u"SerialNumber"_s, 99999999999999);
}
int64_t TFiscalPrinter::GetRNMAsInt64() const { return NumberOf(RNM, u"RNM"_s, 999999999999); }
QByteArray TFiscalPrinter::GetINNBCD() const { return Bcd6(GetINNAsInt64()); }
QByteArray TFiscalPrinter::GetSerialNumberBCD() const { return Bcd6(GetSerialNumberAsInt64()); }
QByteArray TFiscalPrinter::GetRNMBCD() const { return Bcd6(GetRNMAsInt64()); }
QByteArray TFiscalPrinter::GetRNMBin() const {
  return IntToBin(static_cast<uint64_t>(NumberOf(RNM, u"RNM"_s, 99999999999999)), 6);
}

QByteArray TFiscalPrinter::GetWareCodeStr() const {
  return GetStr2(Format(u"%.4d", GetWareCode()).toLatin1(), 40);
}

QByteArray TFiscalPrinter::GetFieldValue() {
  if (FieldType) return GetStr2(StrToDevice(ValueOfFieldString), FieldSize);
  CheckIntFieldValue();
  return IntToBin(static_cast<uint64_t>(ValueOfFieldInteger), FieldSize);
}

void TFiscalPrinter::CheckIntFieldValue() const {
  const int64_t min = static_cast<uint32_t>(MinValueOfField);
  const int64_t max = static_cast<uint32_t>(MaxValueOfField);
  if (ValueOfFieldInteger < min || ValueOfFieldInteger > max) {
    RaiseError(kInvalidProperty,
               Format(u"%s (%d).\r\n%s %s..%s.", GetRes(u"Неверное значение поля"), ValueOfFieldInteger,
                      GetRes(u"Допустимые значения"), QString::number(min), QString::number(max)));
  }
}

int TFiscalPrinter::NotBuiltYet() { return NotSupported(); }

}  // namespace tillon::driver
