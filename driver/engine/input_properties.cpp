// Money and quantity scales, and the checked getters that turn input properties into frame bytes.
// A bad value raises -9 naming the property before anything is sent.
#include <cmath>

#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/bytes.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

// The largest unsigned number that `bytes` bytes hold.
uint64_t MaxOf(int bytes) { return bytes >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * bytes)) - 1; }

// `scaled` as `size` little-endian bytes; -9 naming `name` when it is negative or does not fit, so
// that no amount is ever cut or wrapped on its way to the device.
QByteArray ScaledToBin(double scaled, int size, const QString& name) {
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with negative numbers.
  if (!(scaled >= 0) || scaled > static_cast<double>(MaxOf(size))) InvalidProp(name);
  const auto units = static_cast<uint64_t>(std::llround(scaled));
  // Checked again after rounding, since rounding up can raise the number.
  if (units > MaxOf(size)) InvalidProp(name);
  return ToLittleEndian(units, size);
}

}  // namespace

// Returns the cached flags while they are valid and otherwise asks the register for its status
// first. GetSummFactor also relies on this query, for PointPosition.
uint16_t TFiscalPrinter::GetFlagsFR() {
  if (FECRFlagsValid) return FECRFlags;
  HiddenQuery([&] { return GetECRStatus(); });
  return FECRFlags;
}

// Units of money per currency unit: 100 if the register works with a decimal point, otherwise 1.
// Zero means not known yet; once found, the factor is kept and not asked for again.
int32_t TFiscalPrinter::GetSummFactor() {
  if (FSummFactor == 0) {
    GetFlagsFR();
    FSummFactor = PointPosition ? 100 : 1;
  }
  return FSummFactor;
}

// Zero means not known yet. GetModel is called for its effect on this field, which is then read
// again.
int32_t TFiscalPrinter::GetQuantityFactor() {
  if (QuantityFactor == 0) GetModel();
  return QuantityFactor;
}

// An amount of 123.45 has a raw value of 1234500; times 100 and divided by 10000 it becomes 12345
// units. An amount that does not fit Length bytes raises an error instead of being cut.
QByteArray TFiscalPrinter::AmountToBin(int Length, Currency Value, const QString& Name) {
  if (Value < 0) InvalidProp(Name);
  // Exact: the amount's ten-thousandths times the factor, rounded half away from zero.
  const int32_t factor = GetSummFactor();
  // The product is formed in 128 bits because a large raw value times 100 can exceed 64.
  const __int128 raw = static_cast<__int128>(Value.Raw()) * factor;
  const __int128 units = (raw + Currency::kScale / 2) / Currency::kScale;
  if (units > static_cast<__int128>(MaxOf(Length))) InvalidProp(Name);
  return ToLittleEndian(static_cast<uint64_t>(units), Length);
}

// The reverse of AmountToBin. A field filled with 0xFF stands for no value and gives an empty
// amount. With a factor of 100, 12345 units times 10000 / 100 give a raw value of 1234500, or
// 123.45.
Currency TFiscalPrinter::BinToAmount(const QByteArray& Data, int Index, int Count) {
  const QByteArray bytes = Data.mid(Index, Count);
  if (bytes.size() == Count && bytes.count(static_cast<char>(0xFF)) == Count) return Currency();
  uint64_t value = 0;
  // The lowest byte comes first in the data, so the loop runs from the last byte down. Bytes 39 30
  // hex give 0x3039, or 12345.
  for (qsizetype i = bytes.size() - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[i]);
  // A failed sum-factor query is the command's failure, never an amount of 0.
  const int32_t factor = GetSummFactor();
  const __int128 raw = static_cast<__int128>(value) * (Currency::kScale / factor);
  if (raw > INT64_MAX) {
    // Eight bytes can hold more than a currency value can.
    FLogger.Error(u"BinToAmount, "_s + Format(u"%s is out of the currency range", QString::number(value)));
    return Currency();
  }
  return Currency::FromRaw(static_cast<int64_t>(raw));
}

// False if all Count bytes of the value are 0xFF, the pattern that BinToAmount also reads as no
// value. For two bytes that is 65535, and -1 as well.
bool TFiscalPrinter::IsValidValue(int Count, int64_t Value) {
  const QByteArray bytes = ToLittleEndian(static_cast<uint64_t>(Value), Count);
  return bytes.count(static_cast<char>(0xFF)) != Count;
}

QByteArray TFiscalPrinter::Int64ToECRS(int Count, int64_t Value) {
  return ToLittleEndian(static_cast<uint64_t>(Value), Count);
}

QString TFiscalPrinter::MakeFiscalQR(const QString& FN, const QString& DocumentNumber,
                                     const QString& FiscalSign, int OperationType, Currency Sum,
                                     DateTime Moment) {
  return FormatInvariant(u"t=%sT%s&s=%.2f&fn=%s&i=%s&fp=%s&n=%d", Moment.Format(u"yyyymmdd"),
                         Moment.Format(u"hhnn"), Sum, FN, DocumentNumber, FiscalSign, OperationType);
}

// Packs the print flags into one byte, a bit for each. The receipt and journal ribbons together
// give 3, and delayed printing adds 128.
int TFiscalPrinter::GetTapeType() const {
  return (UseJournalRibbon ? 1 : 0) | (UseReceiptRibbon ? 2 : 0) | (UseSlipDocument ? 4 : 0) |
         (UseSlipCheck ? 8 : 0) | (CarryStrings ? 64 : 0) | (DelayedPrint ? 128 : 0);
}

void TFiscalPrinter::CheckIntProp(const QString& Name, int64_t Value, int64_t Min, int64_t Max) {
  if (Value < Min || Value > Max) InvalidProp(Name);
}

// Both bounds are inclusive and count characters, not bytes. The message gives the permitted range
// along with the name.
void TFiscalPrinter::CheckStrProp(const QString& Value, int MinLength, int MaxLength, const QString& Name) {
  if (Value.size() < MinLength || Value.size() > MaxLength) {
    RaiseError(kInvalidProperty, Format(GetRes(u"Неверное значение свойства %s. Допустимая длина: %d..%d"),
                                        Name, MinLength, MaxLength));
  }
}

// The comma operator runs the check first and then yields the value, so a bad value raises before
// it is returned. The getters below work the same way.
int32_t TFiscalPrinter::GetRunningPeriod() const {
  return CheckIntProp(u"RunningPeriod"_s, RunningPeriod, 0, 255), RunningPeriod;
}
int32_t TFiscalPrinter::GetRowNumber() const {
  return CheckIntProp(u"RowNumber"_s, RowNumber, 0, 65535), RowNumber;
}
int32_t TFiscalPrinter::GetTableNumber() const {
  return CheckIntProp(u"TableNumber"_s, TableNumber, 0, 255), TableNumber;
}
int32_t TFiscalPrinter::GetFieldNumber() const {
  return CheckIntProp(u"FieldNumber"_s, FieldNumber, 0, 255), FieldNumber;
}
// The upper bound also protects an index: ReadBanknoteCount uses the result to address Banknotes.
int32_t TFiscalPrinter::GetBanknoteType() const {
  return CheckIntProp(u"BanknoteType"_s, BanknoteType, 0, 23), BanknoteType;
}
int32_t TFiscalPrinter::GetRegisterNumber() const {
  return CheckIntProp(u"RegisterNumber"_s, RegisterNumber, 0, 255), RegisterNumber;
}
// The same property as in GetRegisterNumber, but for commands with a two-byte register number. The
// error names RegisterNumber in both cases.
int32_t TFiscalPrinter::GetRegisterNumberEx() const {
  return CheckIntProp(u"RegisterNumber"_s, RegisterNumber, 0, 65535), RegisterNumber;
}
int32_t TFiscalPrinter::GetCARegisterNumber() const {
  return CheckIntProp(u"RegisterNumber"_s, RegisterNumber, 0, 2), RegisterNumber;
}
int32_t TFiscalPrinter::GetWareCode() const {
  return CheckIntProp(u"WareCode"_s, WareCode, 1, 9999), WareCode;
}
int32_t TFiscalPrinter::GetDeviceCode() const {
  return CheckIntProp(u"DeviceCode"_s, DeviceCode, 0, 255), DeviceCode;
}
int32_t TFiscalPrinter::GetDepartment() const {
  return CheckIntProp(u"Department"_s, Department, 0, 255), Department;
}

namespace {

// The check and the value in one expression, for the getters that follow.
int32_t Checked(const QString& name, int32_t value, int64_t min, int64_t max) {
  TFiscalPrinter::CheckIntProp(name, value, min, max);
  return value;
}

}  // namespace

int32_t TFiscalPrinter::GetCheckingType() const { return Checked(u"CheckingType"_s, CheckingType, 0, 4); }
int32_t TFiscalPrinter::GetPrintingAlignment() const {
  return Checked(u"PrintingAlignment"_s, PrintingAlignment, 0, 255);
}
int32_t TFiscalPrinter::GetSlipWidth() const { return Checked(u"SlipWidth"_s, SlipDocumentWidth, 0, 65535); }
int32_t TFiscalPrinter::GetSlipLength() const {
  return Checked(u"SlipLength"_s, SlipDocumentLength, 0, 65535);
}
int32_t TFiscalPrinter::GetStringNumber() const { return Checked(u"StringNumber"_s, StringNumber, 0, 255); }
int32_t TFiscalPrinter::GetOperationBlockFirstString() const {
  return Checked(u"OperationBlockFirstString"_s, OperationBlockFirstString, 0, 255);
}
int32_t TFiscalPrinter::GetExciseCode() const { return Checked(u"ExciseCode"_s, ExciseCode, 0, 255); }
int32_t TFiscalPrinter::GetCustomerCode() const { return Checked(u"CustomerCode"_s, CustomerCode, 0, 255); }
int32_t TFiscalPrinter::GetPermitActivizatonCode() const {
  return Checked(u"PermitActivizationCode"_s, PermitActivizationCode, 0, 999998);
}
int32_t TFiscalPrinter::GetLineNumber() const { return Checked(u"LineNumber"_s, LineNumber, 0, 65535); }
int32_t TFiscalPrinter::GetCheckType() const { return Checked(u"CheckType"_s, CheckType, 0, 255); }
int32_t TFiscalPrinter::GetDrawerNumber() const { return Checked(u"DrawerNumber"_s, DrawerNumber, 0, 255); }
int32_t TFiscalPrinter::GetFirstSessionNumber() const {
  return Checked(u"FirstSessionNumber"_s, FirstSessionNumber, 0, 65535);
}
int32_t TFiscalPrinter::GetLastSessionNumber() const {
  return Checked(u"LastSessionNumber"_s, LastSessionNumber, 0, 65535);
}

QByteArray TFiscalPrinter::GetDiscountValue() { return AmountToBin(5, DiscountValue, u"DiscountValue"_s); }
QByteArray TFiscalPrinter::GetChargeValue() { return AmountToBin(5, ChargeValue, u"ChargeValue"_s); }
QByteArray TFiscalPrinter::GetTaxValue() { return AmountToBin(5, TaxValue, u"TaxValue"_s); }

// Index runs from 1 to 6 and is the caller's duty to keep; it picks the property and also
// completes its name in the error.
QByteArray TFiscalPrinter::GetTaxValueN(int index) {
  const Currency values[] = {TaxValue1, TaxValue2, TaxValue3, TaxValue4, TaxValue5, TaxValue6};
  return AmountToBin(5, values[index - 1], u"TaxValue"_s + QString::number(index));
}

// A disabled value goes as five 0xFF bytes, not as zeros, so that it differs from an amount of 0.
QByteArray TFiscalPrinter::GetTaxValue_() {
  return TaxValueEnabled ? GetTaxValue() : QByteArray(5, static_cast<char>(0xFF));
}

int32_t TFiscalPrinter::GetTax(int index) const {
  const int32_t taxes[] = {Tax1, Tax2, Tax3, Tax4};
  const int32_t value = taxes[index - 1];
  CheckIntProp(u"Tax"_s + QString::number(index), value, 0, 255);
  return value;
}

// Index runs from 1 to 16. The table holds addresses, so only the chosen sum is read.
QByteArray TFiscalPrinter::GetSumm(int index) {
  const Currency* summs[] = {&Summ1, &Summ2,  &Summ3,  &Summ4,  &Summ5,  &Summ6,  &Summ7,  &Summ8,
                             &Summ9, &Summ10, &Summ11, &Summ12, &Summ13, &Summ14, &Summ15, &Summ16};
  return AmountToBin(5, *summs[index - 1], u"Summ"_s + QString::number(index));
}

QByteArray TFiscalPrinter::GetSumm1_() {
  if (!Summ1Enabled) return QByteArray(5, static_cast<char>(0xFF));
  return GetSumm(1);
}

QByteArray TFiscalPrinter::GetPrice() {
  // A negative price would wrap into a huge one.
  return ScaledToBin(Price * GetSummFactor(), 5, u"Price"_s);
}

// The sign is tested before the factor is fetched, so that a bad quantity does not first cause a
// query for the model.
QByteArray TFiscalPrinter::GetQuantity() {
  if (!(Quantity >= 0)) InvalidProp(u"Quantity"_s);
  return ScaledToBin(Quantity * GetQuantityFactor(), 5, u"Quantity"_s);
}

// Six bytes in millionths: 1.5 goes as 1500000. For a divisional quantity the property is ignored
// and exactly 1, or 1000000, is sent.
QByteArray TFiscalPrinter::GetQuantity6() {
  if (!(Quantity >= 0)) InvalidProp(u"Quantity"_s);
  if (DivisionalQuantity) {
    FLogger.Debug(u"DivisionalQuantity = True, set Quantity to \"1\"");
    return ToLittleEndian(1000000, 6);
  }
  return ScaledToBin(Quantity * 1000000, 6, u"Quantity"_s);
}

QByteArray TFiscalPrinter::GetDiscountOnCheck() {
  if (!(DiscountOnCheck >= -100 && DiscountOnCheck <= 100)) InvalidProp(u"DiscountOnCheck"_s);
  return Int64ToECRS(2, std::llround(DiscountOnCheck * 100));
}

// Spaces around the number are allowed. Empty text or text that is not a whole number raises the
// error.
int64_t TFiscalPrinter::GetSerialNumber() const {
  bool ok = false;
  const int64_t value = SerialNumber.trimmed().toLongLong(&ok);
  if (!ok) InvalidProp(u"SerialNumber"_s);
  return value;
}

// Entry 0 of Intervals is not used, so the numbers run from 1 to 199. GetInterval and SetInterval
// call this before they index the array.
int TFiscalPrinter::CheckIntervalNumber() {
  if (IntervalNumber < 1 || IntervalNumber > 199) return InvalidParam(u"IntervalNumber"_s);
  return ClearResult();
}

int TFiscalPrinter::CheckIntervalValue() {
  if (IntervalValue >= 256) return InvalidParam(u"IntervalValue"_s);
  return 0;
}

int TFiscalPrinter::GetInterval() {
  if (const int rc = CheckIntervalNumber(); rc != 0) return rc;
  IntervalValue = Intervals[static_cast<size_t>(IntervalNumber)];
  return 0;
}

int TFiscalPrinter::SetInterval() {
  if (const int rc = CheckIntervalNumber(); rc != 0) return rc;
  if (const int rc = CheckIntervalValue(); rc != 0) return rc;
  Intervals[static_cast<size_t>(IntervalNumber)] = static_cast<uint8_t>(IntervalValue);
  return 0;
}

// Starts at entry 1 and returns 199 bytes, one for each valid interval number.
QByteArray TFiscalPrinter::GetSlipStringIntervals() const {
  return QByteArray(reinterpret_cast<const char*>(Intervals.data() + 1), 199);
}

// A shorter value changes only the first intervals and leaves the rest as they were; bytes beyond
// 199 are ignored. Byte 0 belongs to interval 1.
void TFiscalPrinter::SetSlipStringIntervals(const QByteArray& Value) {
  for (qsizetype i = 0; i < std::min<qsizetype>(Value.size(), 199); ++i) {
    Intervals[static_cast<size_t>(i + 1)] = static_cast<uint8_t>(Value[i]);
  }
}

// GetBanknoteType raises for a type outside 0 to 23, so the array is not touched with a bad index.
int TFiscalPrinter::ReadBanknoteCount() {
  return Guarded([&] {
    BanknoteCount = Banknotes[static_cast<size_t>(GetBanknoteType())];
    return ClearResult();
  });
}

// Modes 0 and 1 fix the answer, mode 2 leaves it to the LineSwapBytes property, and any other mode
// asks the model.
bool TFiscalPrinter::IsSwapBytes() {
  switch (SwapBytesMode) {
    case 0: return true;
    case 1: return false;
    case 2: return LineSwapBytes;
    default: return Cap(SwapLineBytes);
  }
}

// Sends the caller's own bytes as a command and puts the answer in their place. Empty
// TransferBytes only synchronize the link, under the lock. After a failure code the request stays
// in the property.
int TFiscalPrinter::ExchangeBytes() {
  return Guarded([&] {
    FECode = 0;
    if (TransferBytes.isEmpty()) {
      const std::lock_guard lock(FLock);
      GetDriver().Sync();
      return ClearResult();
    }
    const int rc = Send(DecodeString(TransferBytes));
    if (rc == 0) TransferBytes = EncodeString(FRxData);
    return rc;
  });
}

// With BinaryConversion 1 the property holds hex text, otherwise the bytes themselves.
// EncodeString must follow the same rule, so that the answer has the form of the request.
QByteArray TFiscalPrinter::DecodeString(const QByteArray& Data) const {
  return BinaryConversion == 1 ? HexToStr(QString::fromLatin1(Data)) : Data;
}

QByteArray TFiscalPrinter::EncodeString(const QByteArray& Data) const {
  return BinaryConversion == 1 ? StrToHex(Data).toLatin1() : Data;
}

}  // namespace tillon::driver
