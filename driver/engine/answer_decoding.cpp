// Every answer with result 0 comes here with its command code. One decoder per code checks the
// answer's length first, so that a short answer changes nothing, then cuts its fields into the
// output properties. The data handed to a decoder is the answer without the code and error byte.
#include <cmath>

#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

// An unsigned little-endian field; bytes past the end of the answer read 0.
uint64_t Bin(const QByteArray& data, qsizetype offset, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    const qsizetype at = offset + i;
    value = (value << 8) | (at < data.size() ? static_cast<uint8_t>(data[at]) : 0);
  }
  return value;
}

uint8_t At(const QByteArray& data, qsizetype offset) {
  return offset < data.size() ? static_cast<uint8_t>(data[offset]) : 0;
}

bool AllFF(const QByteArray& data, qsizetype offset, int size) {
  const QByteArray bytes = data.mid(offset, size);
  return bytes.size() == size && bytes.count(static_cast<char>(0xFF)) == size;
}

int Bcd(uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

uint64_t BcdNumber(const QByteArray& data, qsizetype offset, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value * 100 + static_cast<uint64_t>(Bcd(At(data, offset + i)));
  return value;
}

// Day, month, year - 2000; an impossible date gives 0.
double Date3(int day, int month, int year) {
  const auto date = DateTime::TryMake({.year = 2000 + year, .month = month, .day = day});
  return date ? date->ToDays() : 0;
}

double Time3(int hour, int minute, int second) {
  const auto time = DateTime::TryMake({.hour = hour, .minute = minute, .second = second});
  return time ? time->ToDays() : 0;
}

// Year - 2000, month, day, then hour and minute: 1970-01-01 and 00:00 when impossible.
double Ymd(const QByteArray& data, qsizetype offset) {
  const auto date = DateTime::TryMake(
      {.year = 2000 + At(data, offset), .month = At(data, offset + 1), .day = At(data, offset + 2)});
  return date ? date->ToDays() : DateTime::Make(1970, 1, 1).ToDays();
}

QByteArray CutAtZero(QByteArray bytes) {
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0) bytes.truncate(zero);
  return bytes;
}

// Removes blanks, control characters and zero bytes at both ends, or only at the end.
QString TrimText(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start] <= u' ') ++start;
  while (end > start && text[end - 1] <= u' ') --end;
  return text.mid(start, end - start);
}

QByteArray TrimRightBytes(QByteArray bytes) {
  while (!bytes.isEmpty() && static_cast<uint8_t>(bytes.back()) <= 0x20) bytes.chop(1);
  return bytes;
}

}  // namespace

const std::map<uint16_t, TFiscalPrinter::Decoder>& TFiscalPrinter::Decoders() {
  static const std::map<uint16_t, Decoder> decoders = [] {
    std::map<uint16_t, Decoder> table{{0x01, &TFiscalPrinter::Decode01},
                                      {0x02, &TFiscalPrinter::Decode02},
                                      {0x04, &TFiscalPrinter::Decode04},
                                      {0x05, &TFiscalPrinter::Decode05},
                                      {0x0D, &TFiscalPrinter::Decode0D},
                                      {0x0F, &TFiscalPrinter::Decode0F},
                                      {0x10, &TFiscalPrinter::Decode10},
                                      {0x11, &TFiscalPrinter::Decode11},
                                      {0x15, &TFiscalPrinter::Decode15},
                                      {0x18, &TFiscalPrinter::Decode18},
                                      {0x1A, &TFiscalPrinter::Decode1A},
                                      {0x1B, &TFiscalPrinter::Decode1B},
                                      {0x1F, &TFiscalPrinter::Decode1F},
                                      {0x26, &TFiscalPrinter::Decode26},
                                      {0x28, &TFiscalPrinter::DecodeOperatorOnly},
                                      {0x2D, &TFiscalPrinter::Decode2D},
                                      {0x2E, &TFiscalPrinter::Decode2E},
                                      {0x4B, &TFiscalPrinter::Decode4B},
                                      {0x4F, &TFiscalPrinter::DecodeOperatorOnly},
                                      {0x50, &TFiscalPrinter::Decode18},
                                      {0x51, &TFiscalPrinter::Decode18},
                                      {0x62, &TFiscalPrinter::Decode62},
                                      {0x63, &TFiscalPrinter::Decode63},
                                      {0x64, &TFiscalPrinter::Decode64},
                                      {0x65, &TFiscalPrinter::Decode0D},
                                      {0x66, &TFiscalPrinter::Decode64},
                                      {0x67, &TFiscalPrinter::Decode64},
                                      {0x69, &TFiscalPrinter::Decode69},
                                      {0x6A, &TFiscalPrinter::Decode6A},
                                      {0x6B, &TFiscalPrinter::Decode6B},
                                      {0x70, &TFiscalPrinter::Decode18},
                                      {0x71, &TFiscalPrinter::Decode18},
                                      {0x89, &TFiscalPrinter::Decode89},
                                      {0xAB, &TFiscalPrinter::DecodeAB},
                                      {0xB1, &TFiscalPrinter::DecodeB1},
                                      {0xB3, &TFiscalPrinter::DecodeB3},
                                      {0xC8, &TFiscalPrinter::DecodeC8},
                                      {0xC9, &TFiscalPrinter::DecodeC9},
                                      {0xDB, &TFiscalPrinter::DecodeDB},
                                      {0xCC, &TFiscalPrinter::DecodeCC},
                                      {0xCD, &TFiscalPrinter::DecodeCD},
                                      {0xD0, &TFiscalPrinter::DecodeD0},
                                      {0xD1, &TFiscalPrinter::DecodeD1},
                                      {0xD2, &TFiscalPrinter::DecodeD2},
                                      {0xD3, &TFiscalPrinter::DecodeD2},
                                      {0xD4, &TFiscalPrinter::DecodeD4},
                                      {0xD5, &TFiscalPrinter::DecodeOperatorOnly},
                                      {0xD6, &TFiscalPrinter::DecodeD6},
                                      {0xD7, &TFiscalPrinter::DecodeD7},
                                      {0xD8, &TFiscalPrinter::DecodeOperatorOnly},
                                      {0xD9, &TFiscalPrinter::DecodeOperatorOnly},
                                      {0xDA, &TFiscalPrinter::DecodeD7},
                                      {0xE5, &TFiscalPrinter::DecodeE5},
                                      {0xE6, &TFiscalPrinter::DecodeE6},
                                      {0xEA, &TFiscalPrinter::DecodeEA},
                                      {0xEC, &TFiscalPrinter::DecodeEC},
                                      {0xED, &TFiscalPrinter::DecodeED},
                                      {0xEF, &TFiscalPrinter::DecodeEF},
                                      {0xF0, &TFiscalPrinter::DecodeF0},
                                      {0xF1, &TFiscalPrinter::DecodeF0},
                                      {0xF7, &TFiscalPrinter::DecodeF7},
                                      {0xF9, &TFiscalPrinter::DecodeF9},
                                      {0xFC, &TFiscalPrinter::DecodeFC},
                                      {0xFD, &TFiscalPrinter::DecodeFD},
                                      {0xFF01, &TFiscalPrinter::DecodeFF01},
                                      {0xFF04, &TFiscalPrinter::DecodeFF04},
                                      {0xFF06, &TFiscalPrinter::DecodeFNDocumentSign},
                                      {0xFF0B, &TFiscalPrinter::DecodeFNSessionSign},
                                      {0xFF1A, &TFiscalPrinter::DecodeFF1A},
                                      {0xAD, &TFiscalPrinter::DecodeAD},
                                      {0xAE, &TFiscalPrinter::DecodeAE},
                                      {0xBD, &TFiscalPrinter::DecodeBD},
                                      {0xEB, &TFiscalPrinter::DecodeEB},
                                      {0xEE, &TFiscalPrinter::DecodeEB},
                                      {0xFF09, &TFiscalPrinter::DecodeFF09},
                                      {0xFF4C, &TFiscalPrinter::DecodeFF4C},
                                      {0xFF0A, &TFiscalPrinter::DecodeFF0A},
                                      {0xFE, &TFiscalPrinter::DecodeFE},
                                      {0xFF51, &TFiscalPrinter::DecodeFF51},
                                      {0xFF52, &TFiscalPrinter::DecodeFF52},
                                      {0xFF53, &TFiscalPrinter::DecodeFF53}};
    for (const uint16_t change : {0x57, 0x76, 0x77, 0x85, 0x8E}) table[change] = &TFiscalPrinter::Decode85;
    // Commands whose answer holds only the operator's number.
    const std::pair<uint16_t, uint16_t> generic[] = {
        {0x12, 0x13}, {0x17, 0x17}, {0x19, 0x19}, {0x25, 0x25}, {0x29, 0x2C}, {0x2F, 0x2F}, {0x40, 0x46},
        {0x4A, 0x4A}, {0x4C, 0x4E}, {0x55, 0x56}, {0x72, 0x75}, {0x78, 0x7E}, {0x80, 0x84}, {0x86, 0x88},
        {0x8A, 0x8D}, {0x8F, 0x8F}, {0xB0, 0xB0}, {0xC0, 0xC5}, {0xCB, 0xCB}, {0xDC, 0xE4}, {0xE7, 0xE7}};
    for (const auto& [first, last] : generic) {
      for (uint16_t code = first; code <= last; ++code) table[code] = &TFiscalPrinter::Decode00;
    }
    for (uint16_t code = 0xB4; code <= 0xBB; ++code) table[code] = &TFiscalPrinter::DecodeB4;
    AddFiscalDriveDecoders(table);
    // Marking codes and authorisation.
    table.insert({{0xFF61, &TFiscalPrinter::DecodeFF61},
                  {0xFF65, &TFiscalPrinter::DecodeFF65},
                  {0xFF67, &TFiscalPrinter::DecodeFF67},
                  {0xFF68, &TFiscalPrinter::DecodeFF68},
                  {0xFF69, &TFiscalPrinter::DecodeFF69},
                  {0xFF70, &TFiscalPrinter::DecodeFF70}});
    return table;
  }();
  return decoders;
}

void TFiscalPrinter::DecodeAnswer(uint16_t Code, const QByteArray& Data) {
  const auto& decoders = Decoders();
  const auto found = decoders.find(Code);
  if (found != decoders.end()) (this->*found->second)(Data);
}

void TFiscalPrinter::SetECRFlags(uint16_t V) {
  FECRFlags = V;
  FECRFlagsValid = true;
  const auto bit = [&](int n) { return ((V >> n) & 1) != 0; };
  FJournalRibbonIsPresent = bit(0);
  FReceiptRibbonIsPresent = bit(1);
  FSlipDocumentIsMoving = bit(2);
  FSlipDocumentIsPresent = bit(3);
  PointPosition = bit(4);
  FEKLZIsPresent = bit(5);
  FJournalRibbonOpticalSensor = bit(6);
  FReceiptRibbonOpticalSensor = bit(7);
  FJournalRibbonLever = bit(8);
  FReceiptRibbonLever = bit(9);
  FLidPositionSensor = bit(10);
  FIsDrawerOpen = bit(11);
  FIsPrinterRightSensorFailure = PresenterIn = bit(12);
  FIsPrinterLeftSensorFailure = PresenterOut = bit(13);
  FIsEKLZOverflow = bit(14);
  FQuantityPointPosition = bit(15);
  if (AutoSensorValues) {
    if (!Cap(CapJrnSensor)) FJournalRibbonIsPresent = true;
    if (!Cap(CapRecSensor)) FReceiptRibbonIsPresent = true;
    if (!Cap(CapSlpDocumentHiSensor)) FSlipDocumentIsMoving = true;
    if (!Cap(CapSlpDocumentLoSensor)) FSlipDocumentIsPresent = true;
    if (!Cap(CapJrnOpticalSensor)) FJournalRibbonOpticalSensor = true;
    if (!Cap(CapRecOpticalSensor)) FReceiptRibbonOpticalSensor = true;
    if (!Cap(CapJrnLeverSensor)) FJournalRibbonLever = true;
    if (!Cap(CapRecLeverSensor)) FReceiptRibbonLever = true;
    if (!Cap(CapCoverSensor)) FLidPositionSensor = false;
    if (!Cap(CapEKLZOverflowSensor)) FIsEKLZOverflow = false;
  }
  if (Cap(CapCashDrawerAsPresenter)) {
    PresenterIn = !FIsDrawerOpen;
    FIsDrawerOpen = false;
  }
}

void TFiscalPrinter::SetFMFlags(uint8_t V) {
  FFMFlags = V;
  FFM1IsPresent = V & 0x01;
  FFM2IsPresent = V & 0x02;
  FFMOverflow = V & 0x08;
  FIsBatteryLow = FBatteryCondition = V & 0x10;
  FIsLastFMRecordCorrupted = V & 0x20;
  FIsFMSessionOpen = V & 0x40;
  FIsFM24HoursOver = V & 0x80;
}

void TFiscalPrinter::SetFMFlagsEx(uint8_t V) {
  FFMFlagsEx = V;
  FIsASPDMode = V & 0x02;
  FIsBlockedByWrongTaxPassword = V & 0x04;
  FIsCorruptedFMRecords = V & 0x10;
  FISCorruptedFiscalizationInfo = V & 0x20;
  FLastFMRecordType = (V & 0x80) ? 1 : 0;
}

void TFiscalPrinter::SetECRMode(uint8_t V) {
  FullECRMode = V;
  FECRMode = V & 0x0F;
  FECRModeStatus = FECRMode8Status = V >> 4;
}

QString TFiscalPrinter::IntToINN(int64_t Value) {
  if ((static_cast<uint64_t>(Value) & 0xFFFFFFFFFFFF) == 0xFFFFFFFFFFFF) return {};
  QString text = QString::number(Value);
  if (Cap(CapInnLeadingZeros)) {
    const int digits = FPrinterModel.GetIntParamValue(InnDigitCount);
    if (text.size() < digits) text = QString(digits - text.size(), u'0') + text;
  }
  return text;
}

void TFiscalPrinter::Decode00(const QByteArray& Data) {
  if (!Data.isEmpty()) OperatorNumber = At(Data, 0);
}

void TFiscalPrinter::DecodeOperatorOnly(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  OperatorNumber = At(Data, 0);
}

void TFiscalPrinter::Decode01(const QByteArray& Data) {
  CheckMinLength(Data.size(), 2);
  DataBlockNumber = static_cast<uint16_t>(Bin(Data, 0, 2));
}

void TFiscalPrinter::Decode02(const QByteArray& Data) {
  CheckMinLength(Data.size(), 4);
  DeviceCode = At(Data, 0);
  DataBlockNumber = static_cast<uint16_t>(Bin(Data, 1, 2));
  DataBlock = Data.mid(3, DeviceCode == 134 ? 248 : 32);
  BlockDataHex = ToHex(DataBlock, ' ');
}

void TFiscalPrinter::Decode04(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  OperatorNumber = At(Data, 0);
  ParameterValue = Data.mid(1);
}

void TFiscalPrinter::Decode05(const QByteArray& Data) { DecodeOperatorOnly(Data); }

void TFiscalPrinter::Decode0D(const QByteArray& Data) {
  CheckMinLength(Data.size(), 7);
  RegistrationNumber = At(Data, 0);
  FreeRegistration = At(Data, 1);
  SessionNumber = static_cast<uint16_t>(Bin(Data, 2, 2));
  FECRDate = Date3(At(Data, 4), At(Data, 5), At(Data, 6));
}

void TFiscalPrinter::Decode0F(const QByteArray& Data) { RNM = TrimText(FromAnsi(Data)); }

void TFiscalPrinter::Decode10(const QByteArray& Data) {
  const bool last_print = Cap(CapLastPrintResult);
  CheckMinLength(Data.size(), last_print ? 15 : 14);
  OperatorNumber = At(Data, 0);
  SetECRFlags(static_cast<uint16_t>(Bin(Data, 1, 2)));
  SetECRMode(At(Data, 3));
  ECRAdvancedMode = At(Data, 4);
  QuantityOfOperations = static_cast<uint16_t>(At(Data, 5) | (At(Data, 10) << 8));
  FBatteryVoltage = std::round(At(Data, 6) / 255.0 * 500) / 100;
  FXState = At(Data, 7);
  FPowerSourceVoltage = std::round(At(Data, 7) * 24.0 / 216.0 * 100) / 100;
  FMResultCode = At(Data, 8);
  EKLZResultCode = UpdateKeysResultCode = At(Data, 9);
  PrinterHeadTemperature = At(Data, 11);
  PreviousECRMode = At(Data, 12);
  UpdateKeysStatus = At(Data, 13);
  LastPrintResult = last_print ? At(Data, 14) : 0;
}

void TFiscalPrinter::Decode11(const QByteArray& Data) {
  const bool till_base = Cap(CapTillBase);
  const bool skno = Cap(CapSKNO);
  const int long_serial_digits = FPrinterModel.GetIntParamValue(LongSerialDigitCount);
  const bool long_serial =
      long_serial_digits > 0 &&
      (UMajorProtocolVersion > 1 || (UMajorProtocolVersion == 1 && UMinorProtocolVersion > 12));
  CheckMinLength(Data.size(), 46 + (till_base ? 2 : 0) + (skno ? 2 : 0) + (long_serial ? 2 : 0));
  OperatorNumber = At(Data, 0);
  FECRSoftVersion = QString(QChar(At(Data, 1))) + u'.' + QChar(At(Data, 2));
  ECRBuild = static_cast<uint16_t>(Bin(Data, 3, 2));
  FECRSoftDate = Date3(At(Data, 5), At(Data, 6), At(Data, 7));
  ECRSoftDateInt = {At(Data, 5), At(Data, 6), At(Data, 7)};
  FLogicalNumber = At(Data, 8);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 9, 2));
  SetECRFlags(static_cast<uint16_t>(Bin(Data, 11, 2)));
  SetECRMode(At(Data, 13));
  ECRAdvancedMode = At(Data, 14);
  PortNumber = At(Data, 15);
  FFMSoftVersion = QString(QChar(At(Data, 16))) + u'.' + QChar(At(Data, 17));
  FFMBuild = static_cast<uint16_t>(Bin(Data, 18, 2));
  FFMSoftDate = Date3(At(Data, 20), At(Data, 21), At(Data, 22));
  FECRDate = Date3(At(Data, 23), At(Data, 24), At(Data, 25));
  FECRTime = Time3(At(Data, 26), At(Data, 27), At(Data, 28));
  SetFMFlags(At(Data, 29));
  ECRSerial = static_cast<uint32_t>(Bin(Data, 30, 4));
  if (AllFF(Data, 30, 4)) {
    SerialNumber.clear();
  } else {
    SerialNumber = QString::number(ECRSerial).rightJustified(8, u'0');
    if (Cap(CapFN)) SerialNumber = SerialNumber.right(6);
  }
  SessionNumber = static_cast<uint16_t>(Bin(Data, 34, 2));
  FFreeRecordInFM = static_cast<uint16_t>(Bin(Data, 36, 2));
  RegistrationNumber = At(Data, 38);
  FreeRegistration = At(Data, 39);
  ECRINN = static_cast<int64_t>(Bin(Data, 40, 6));
  INN = IntToINN(ECRINN);
  FFMMode = 0;
  FFMFlagsEx = 0;
  qsizetype next = 46;
  if (till_base) {
    SetFMFlagsEx(At(Data, 46));
    FFMMode = At(Data, 47);
    next += 2;
  }
  if (long_serial) {
    const auto high = static_cast<uint16_t>(Bin(Data, next, 2));
    if (high == 0xFFFF && AllFF(Data, 30, 4)) {
      SerialNumber.clear();
    } else {
      // The two parts written one after the other make the number; its digits can pass 32 bits.
      SerialNumber =
          (QString::number(high) + QString::number(ECRSerial)).rightJustified(long_serial_digits, u'0');
    }
    next += 2;
  }
  if (skno) SKNOStatus = static_cast<int32_t>(Bin(Data, next, 2));
  FGetECRStatus = true;
}

void TFiscalPrinter::Decode15(const QByteArray& Data) {
  CheckMinLength(Data.size(), 2);
  if (Cap(CapTillBase)) {
    FConnectionParams.TCPPort = static_cast<int32_t>(DecodeTCPPort(At(Data, 0)));
  } else {
    FConnectionParams.BaudRate = At(Data, 0);
  }
  FConnectionParams.Timeout = static_cast<int32_t>(ByteToTimeout(At(Data, 1)));
}

void TFiscalPrinter::Decode18(const QByteArray& Data) {
  CheckMinLength(Data.size(), 3);
  OperatorNumber = At(Data, 0);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 1, 2));
}

void TFiscalPrinter::Decode1A(const QByteArray& Data) {
  static constexpr int32_t kHundredfold[] = {4228, 4229, 4230, 4243, 4256, 4269, 4282, 4283, 4285,
                                             4287, 4289, 4291, 4292, 4293, 4306, 4319, 4332, 4345,
                                             4346, 4348, 4350, 4352, 4354, 4355, 4357, 4359, 4361};
  CheckMinLength(Data.size(), 7);
  OperatorNumber = At(Data, 0);
  ContentsOfCashRegister = BinToAmount(Data, 1, 6);
  if (std::binary_search(std::begin(kHundredfold), std::end(kHundredfold), RegisterNumber)) {
    ContentsOfCashRegister *= 100;
  }
}

void TFiscalPrinter::Decode1B(const QByteArray& Data) {
  CheckMinLength(Data.size(), 3);
  OperatorNumber = At(Data, 0);
  FContentsOfOperationRegister = static_cast<uint16_t>(Bin(Data, 1, 2));
}

void TFiscalPrinter::Decode1F(const QByteArray& Data) {
  if (FieldType) {
    const int size = Cap(CapTillBase) ? 246 : FieldSize;
    ValueOfFieldString = DeviceToStr(CutAtZero(Data.left(size)));
  } else {
    CheckMinLength(Data.size(), FieldSize);
    ValueOfFieldString = QString::number(static_cast<uint32_t>(Bin(Data, 0, std::min(FieldSize, 8))));
  }
}

void TFiscalPrinter::Decode26(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  FPrintWidth = static_cast<uint16_t>(Bin(Data, 0, 2));
  FCharWidth = At(Data, 2);
  FCharHeight = At(Data, 3);
  FFontCount = At(Data, 4);
}

// The service commands share one code; the sub-code sent last tells their answers apart.
void TFiscalPrinter::DecodeFE(const QByteArray& Data) {
  if (FECode == 9) {
    CheckMinLength(Data.size(), 32);
    FontHashHex = StrToHex(Data);
  }
  DecodeFEService(Data);
  DecodeMarkingService(Data);
}

void TFiscalPrinter::Decode2D(const QByteArray& Data) {
  CheckMinLength(Data.size(), 43);
  TableName = Translate(DeviceToStr(TrimRightBytes(Data.left(40))));
  RowNumber = static_cast<int32_t>(Bin(Data, 40, 2));
  FieldNumber = At(Data, 42);
}

void TFiscalPrinter::Decode2E(const QByteArray& Data) {
  CheckMinLength(Data.size(), 42);
  FieldName = Translate(DeviceToStr(TrimRightBytes(Data.left(40))));
  FieldType = At(Data, 40) != 0;
  FieldSize = At(Data, 41);
  if (!FieldType) {
    MinValueOfField = 0;
    MaxValueOfField = 0;
    const int size = std::min(FieldSize, 8);
    MinValueOfField = static_cast<int32_t>(static_cast<uint32_t>(Bin(Data, 42, size)));
    MaxValueOfField = static_cast<int32_t>(static_cast<uint32_t>(Bin(Data, 42 + FieldSize, size)));
  }
  FIsStructKnown = true;
  XTableNumber = TableNumber;
  XFieldNumber = FieldNumber;
}

void TFiscalPrinter::Decode62(const QByteArray& Data) {
  CheckMinLength(Data.size(), 27);
  OperatorNumber = At(Data, 0);
  Summ1 = BinToAmount(Data, 1, 8);
  Summ2 = BinToAmount(Data, 9, 6);
  Summ3 = BinToAmount(Data, 15, 6);
  Summ4 = BinToAmount(Data, 21, 6);
}

void TFiscalPrinter::Decode63(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  OperatorNumber = At(Data, 0);
  FTypeOfLastEntryFMEx = At(Data, 1);
  FTypeOfLastEntryFM = At(Data, 1) != 0;
  FECRDate = Date3(At(Data, 2), At(Data, 3), At(Data, 4));
}

void TFiscalPrinter::Decode64(const QByteArray& Data) {
  CheckMinLength(Data.size(), 10);
  FFirstSessionDay = At(Data, 0);
  FFirstSessionMonth = At(Data, 1);
  FFirstSessionYear = At(Data, 2);
  FLastSessionDay = At(Data, 3);
  FLastSessionMonth = At(Data, 4);
  FLastSessionYear = At(Data, 5);
  FirstSessionNumber = static_cast<int32_t>(Bin(Data, 6, 2));
  LastSessionNumber = static_cast<int32_t>(Bin(Data, 8, 2));
}

void TFiscalPrinter::Decode69(const QByteArray& Data) {
  CheckMinLength(Data.size(), 20);
  const bool skno = Cap(CapSKNO);
  if (skno) {
    NewPasswordTI = static_cast<uint32_t>(Bin(Data, 0, 4));
  } else {
    Set_Password(static_cast<int32_t>(Bin(Data, 0, 4)));
  }
  if (AllFF(Data, 4, 5)) {
    RNM.clear();
  } else {
    RNM = QString::number(Bin(Data, 4, 5));
    if (Cap(CapRnmLeadingZeros))
      RNM = RNM.rightJustified(FPrinterModel.GetIntParamValue(RnmDigitCount), u'0');
  }
  INN = IntToINN(static_cast<int64_t>(Bin(Data, 9, 6)));
  SessionNumber = static_cast<uint16_t>(Bin(Data, 15, 2));
  FECRDate = Date3(At(Data, 17), At(Data, 18), At(Data, 19));
  if (skno) KSAInfo = ToAnsi(TrimText(FromAnsi(Data.mid(20, 20))));
}

void TFiscalPrinter::Decode6A(const QByteArray& Data) {
  CheckMinLength(Data.size(), 3);
  OperatorNumber = At(Data, 0);
  RecordCount = static_cast<uint16_t>(Bin(Data, 1, 2));
}

void TFiscalPrinter::Decode6B(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  ResultCodeDescription.clear();
  if (Data.size() > 1) {
    const QString text = DeviceToStr(CutAtZero(Data));
    if (FReadErrorDescription) {
      ErrorDescription = text;
    } else {
      ResultCodeDescription = text;
    }
  }
}

void TFiscalPrinter::Decode85(const QByteArray& Data) {
  CheckMinLength(Data.size(), 6);
  OperatorNumber = At(Data, 0);
  Change = BinToAmount(Data, 1, 5);
}

void TFiscalPrinter::Decode89(const QByteArray& Data) {
  CheckMinLength(Data.size(), 6);
  OperatorNumber = At(Data, 0);
  Summ1 = BinToAmount(Data, 1, 5);
}

void TFiscalPrinter::Decode4B(const QByteArray& Data) {
  CheckMinLength(Data.size(), 65);
  OperatorNumber = At(Data, 0);
  Price = BinToAmount(Data, 1, 5).ToDouble();
  Department = At(Data, 6);
  Tax1 = At(Data, 7);
  Tax2 = At(Data, 8);
  Tax3 = At(Data, 9);
  Tax4 = At(Data, 10);
  StringForPrinting = DeviceToStr(CutAtZero(Data.mid(11, 54)));
}

void TFiscalPrinter::DecodeAB(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  FEKLZNumber = QString::number(Bin(Data, 0, 5));
}

void TFiscalPrinter::DecodeB1(const QByteArray& Data) {
  CheckMinLength(Data.size(), 18);
  FEKLZVersion = FromAnsi(CutAtZero(Data));
}

void TFiscalPrinter::DecodeB3(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  EKLZData = StrToDevice(DeviceToStr(Data));
}

void TFiscalPrinter::DecodeB4(const QByteArray& Data) {
  CheckMinLength(Data.size(), 16);
  UDescription = FromAnsi(CutAtZero(Data));
}

void TFiscalPrinter::DecodeC8(const QByteArray& Data) {
  CheckMinLength(Data.size(), 4);
  FPrintBufferLineNumber = static_cast<uint16_t>(Bin(Data, 0, 2));
  LineNumber = static_cast<int32_t>(Bin(Data, 2, 2));
}

// A line of the print buffer, through the filter that PrintBufferFormat names.
void TFiscalPrinter::DecodeC9(const QByteArray& Data) {
  StringForPrinting = FilterString(Data, PrintBufferFormat);
}

void TFiscalPrinter::DecodeDB(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  OperatorNumber = At(Data, 0);
  StringForPrinting = FilterReportString(Data.mid(1), PrintBufferFormat);
}

void TFiscalPrinter::DecodeCC(const QByteArray& Data) {
  CheckMinLength(Data.size(), 7);
  OperatorNumber = At(Data, 0);
  Change = BinToAmount(Data, 1, 5);
  KPKStr = FromAnsi(CutAtZero(Data.mid(6, 16)));
}

void TFiscalPrinter::DecodeCD(const QByteArray& Data) {
  CheckMinLength(Data.size(), 10);
  FECRDate = Date3(At(Data, 0), At(Data, 1), At(Data, 2));
  FEKLZNumber = QString::number(Bin(Data, 3, 5));
  SessionNumber = static_cast<uint16_t>(Bin(Data, 8, 2));
}

void TFiscalPrinter::DecodeD0(const QByteArray& Data) {
  CheckMinLength(Data.size(), 42);
  OperatorNumber = At(Data, 0);
  FECRDate = Date3(At(Data, 1), At(Data, 2), At(Data, 3));
  FECRTime = Time3(At(Data, 4), At(Data, 5), At(Data, 6));
  SessionNumber = static_cast<uint16_t>(Bin(Data, 7, 2));
  FIBMDocumentNumber = static_cast<uint32_t>(Bin(Data, 9, 4));
  FIBMLastSaleReceiptNumber = static_cast<uint16_t>(Bin(Data, 13, 2));
  FIBMLastBuyReceiptNumber = static_cast<uint16_t>(Bin(Data, 15, 2));
  FIBMLastReturnSaleReceiptNumber = static_cast<uint16_t>(Bin(Data, 17, 2));
  FIBMLastReturnBuyReceiptNumber = static_cast<uint16_t>(Bin(Data, 19, 2));
  FIBMSessionDate = {At(Data, 21), At(Data, 22), At(Data, 23), At(Data, 24), At(Data, 25), At(Data, 26)};
  Summ1 = BinToAmount(Data, 27, 6);
  uint8_t* bytes[] = {&FIBMStatusByte1, &FIBMStatusByte2, &FIBMStatusByte3, &FIBMStatusByte4,
                      &FIBMStatusByte5, &FIBMStatusByte6, &FIBMStatusByte7, &FIBMStatusByte8};
  for (int i = 0; i < 8; ++i) *bytes[i] = At(Data, 33 + i);
  FIBMFlags = At(Data, 41);
  LogIBMStatusBytes(false);
}

void TFiscalPrinter::DecodeD1(const QByteArray& Data) {
  CheckMinLength(Data.size(), 10);
  OperatorNumber = At(Data, 0);
  uint8_t* bytes[] = {&FIBMStatusByte1, &FIBMStatusByte2, &FIBMStatusByte3, &FIBMStatusByte4,
                      &FIBMStatusByte5, &FIBMStatusByte6, &FIBMStatusByte7, &FIBMStatusByte8};
  for (int i = 0; i < 8; ++i) *bytes[i] = At(Data, 1 + i);
  FIBMFlags = At(Data, 9);
  LogIBMStatusBytes(true);
}

void TFiscalPrinter::DecodeD2(const QByteArray& Data) {
  CheckMinLength(Data.size(), 36);
  FirstSessionNumber = static_cast<int32_t>(Bin(Data, 0, 2));
  LastSessionNumber = static_cast<int32_t>(Bin(Data, 2, 2));
  FFirstSessionDay = At(Data, 4);
  FFirstSessionMonth = At(Data, 5);
  FFirstSessionYear = At(Data, 6);
  FLastSessionDay = At(Data, 7);
  FLastSessionMonth = At(Data, 8);
  FLastSessionYear = At(Data, 9);
  Summ1 = BinToAmount(Data, 10, 8);
  Summ2 = BinToAmount(Data, 18, 6);
  Summ3 = BinToAmount(Data, 24, 6);
  Summ4 = BinToAmount(Data, 30, 6);
}

void TFiscalPrinter::DecodeD4(const QByteArray& Data) {
  CheckMinLength(Data.size(), 2);
  MFPStatus = At(Data, 0);
  ActivizationStatus = At(Data, 1);
}

void TFiscalPrinter::DecodeD6(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  OperatorNumber = At(Data, 0);
  LineData = Data.mid(1);
}

void TFiscalPrinter::DecodeD7(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  OperatorNumber = At(Data, 0);
  KPKNumber = static_cast<int32_t>(Bin(Data, 1, 4));
}

void TFiscalPrinter::DecodeE5(const QByteArray& Data) {
  CheckMinLength(Data.size(), 4);
  OperatorNumber = At(Data, 0);
  CashAcceptorPollingMode = At(Data, 1);
  Poll1 = At(Data, 2);
  Poll2 = At(Data, 3);
}

void TFiscalPrinter::DecodeE6(const QByteArray& Data) {
  CheckMinLength(Data.size(), 98);
  OperatorNumber = At(Data, 0);
  RegisterNumber = At(Data, 1);
  for (int i = 0; i < 24; ++i)
    Banknotes[static_cast<size_t>(i)] = static_cast<int32_t>(Bin(Data, 2 + 4 * i, 4));
}

void TFiscalPrinter::DecodeEA(const QByteArray& Data) {
  CheckMinLength(Data.size(), 3);
  PermitActivizationCode = static_cast<int32_t>(BcdNumber(Data, 0, 3));
}

void TFiscalPrinter::DecodeEC(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  AnswerCode = At(Data, 0);
}

void TFiscalPrinter::DecodeED(const QByteArray& Data) {
  CheckMinLength(Data.size(), 40);
  KPKStr = FromAnsi(Data.left(40));
}

void TFiscalPrinter::DecodeEF(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  CustomerCode = At(Data, 0);
}

void TFiscalPrinter::DecodeF0(const QByteArray& Data) { DecodeOperatorOnly(Data); }

void TFiscalPrinter::DecodeF7(const QByteArray& Data) {
  if (OperationType == 1) {
    DecodeF7_1(Data);
  } else if (OperationType == 16) {
    if (RequestType == 0) {
      CheckMinLength(Data.size(), 1);
      LineNumber = At(Data, 0);
    } else if (RequestType == 2 || RequestType == 3) {
      LineData = Data;
    }
  }
}

void TFiscalPrinter::DecodeF7_1(const QByteArray& Data) {
  CheckMinLength(Data.size(), 28);
  static constexpr ModelParamId kBits[7][8] = {
      {CapJrnSensor, CapRecSensor, CapJrnOpticalSensor, CapRecOpticalSensor, CapCoverSensor,
       CapJrnLeverSensor, CapRecLeverSensor, CapSlpDocumentHiSensor},
      {CapSlpDocumentLoSensor, CapPresenter, CapPresenterCommands, CapEKLZOverflowSensor, CapEJournal,
       CapCutterPresent, CapCashDrawerAsPresenter, CapCashDrawerSensor},
      {CapPrsPaperInSensor, CapPrsPaperOutSensor, CapBillAcceptor, CapTaxKeyboard, CapJournal, CapSlip,
       CapNonfiscalDocument, CapTillBase},
      {CapInnLeadingZeros, CapRnmLeadingZeros, SwapLineBytes, CapTaxPasswordLock, CapAltProtocol,
       CapWrapNonFiscalString, CapWrapWithFontNonFiscapString, CapWrapFiscalString},
      {CapWrapWithFontFiscalString, CapChiefCashier, CapLastPrintResult, CapLoadBlockGraphics,
       CapErrorDescription, CapPrintFlagsGraphics, CapSKNO, CapMFP},
      {CapEJ5, CapDrawScale, CapGraphics512, CapFN, CapEoD, CapTagAutoPrint, Cap2DBarcodeFooter, CapFN11},
      {CapCorrectionAsRec, CapExtendedErrorCode, CapFDExtendedAnswer, CapAuthorization},
  };
  for (int byte = 0; byte < 7; ++byte) {
    for (int bit = 0; bit < (byte == 6 ? 4 : 8); ++bit) {
      FPrinterModel.SetParamValue(kBits[byte][bit], Variant(((At(Data, byte) >> bit) & 1) != 0));
    }
  }
  FEODEnabled = ((At(Data, 5) >> 4) & 1) != 0;
  struct Number {
    qsizetype offset;
    int size;
    ModelParamId id;
  };
  static constexpr Number kNumbers[] = {{8, 1, Font1Width},
                                        {9, 1, Font2Width},
                                        {10, 1, FirstDrawLine},
                                        {11, 1, InnDigitCount},
                                        {12, 1, RnmDigitCount},
                                        {13, 1, LongRnmDigitCount},
                                        {14, 1, LongSerialDigitCount},
                                        {15, 4, DefaultTaxPassword},
                                        {19, 4, DefaultSysPassword},
                                        {23, 1, BluetoothTableNumber},
                                        {24, 1, TaxCalcField},
                                        {25, 2, MaxCmdLength},
                                        {27, 1, MaxLineWidth},
                                        {28, 1, MaxLineWidth512},
                                        {29, 2, MaxLineCount512}};
  for (const Number& number : kNumbers) {
    FPrinterModel.SetParamValue(number.id,
                                Variant(static_cast<int64_t>(Bin(Data, number.offset, number.size))));
  }
  static constexpr std::pair<qsizetype, ModelParamId> kTables[] = {{31, FSTableNumber},
                                                                   {32, OFDTableNumber},
                                                                   {33, EmbeddedTableNumber},
                                                                   {34, FFDVersionTableNumber},
                                                                   {35, FFDVersionFieldNumber}};
  for (const auto& [offset, id] : kTables) {
    if (Data.size() > offset)
      FPrinterModel.SetParamValue(id, Variant(static_cast<int32_t>(At(Data, offset))));
  }
}

void TFiscalPrinter::DecodeF9(const QByteArray& Data) {
  CheckMinLength(Data.size(), 2);
  OperatorNumber = At(Data, 0);
  FPrinterStatus = At(Data, 1);
}

void TFiscalPrinter::DecodeFC(const QByteArray& Data) {
  CheckMinLength(Data.size(), 6);
  UMajorType = At(Data, 0);
  UMinorType = At(Data, 1);
  UMajorProtocolVersion = At(Data, 2);
  UMinorProtocolVersion = At(Data, 3);
  FUModel = At(Data, 4);
  UCodePage = At(Data, 5);
  UDescription = Translate(DeviceToStr(CutAtZero(Data.mid(6, 255))));
  FModel = MetricsToModel(FUModel, UMajorType, UMinorType, UMinorProtocolVersion, UMajorProtocolVersion);
  QuantityFactor = 1000;
}

void TFiscalPrinter::DecodeFD(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  ReadByte = At(Data, 0);
}

void TFiscalPrinter::DecodeFF01(const QByteArray& Data) {
  CheckMinLength(Data.size(), 30);
  FNLifeState = At(Data, 0);
  FNCurrentDocument = At(Data, 1);
  FNDocumentData = At(Data, 2);
  FNSessionState = At(Data, 3);
  FNWarningFlags = At(Data, 4);
  FECRDate = Ymd(Data, 5);
  const auto time = DateTime::TryMake({.hour = At(Data, 8), .minute = At(Data, 9)});
  FECRTime = time ? time->ToDays() : DateTime::MakeTime(3, 0).ToDays();
  SerialNumber = FromAnsi(Data.mid(10, 16));
  DocumentNumber = static_cast<int32_t>(Bin(Data, 26, 4));
}

void TFiscalPrinter::DecodeFF04(const QByteArray& Data) {
  CheckMinLength(Data.size(), 17);
  FNSoftVersion = TrimText(FromAnsi(Data.left(16)));
  FNSoftType = At(Data, 16);
}

void TFiscalPrinter::DecodeFF1A(const QByteArray& Data) {
  CheckMinLength(Data.size(), 49);
  OperatorNumber = At(Data, 0);
  Currency* registers[] = {&RegSaleRec,     &RegBuyRec,     &RegSaleReturnRec,     &RegBuyReturnRec,
                           &RegSaleSession, &RegBuySession, &RegSaleReturnSession, &RegBuyReturnSession};
  for (int i = 0; i < 8; ++i) *registers[i] = BinToAmount(Data, 1 + 6 * i, 6);
}

void TFiscalPrinter::DecodeAD(const QByteArray& Data) {
  if (Cap(CapSKNO)) {
    CheckMinLength(Data.size(), 3);
    SKNOStatus = static_cast<int32_t>(Bin(Data, 0, 2));
    SKNOError = At(Data, 2);
    return;
  }
  CheckMinLength(Data.size(), 20);
  if (FCheckEJConnStatus) return;
  FLastKPKDocumentResult = BinToAmount(Data, 0, 5);
  FLastKPKYear = At(Data, 5);
  FLastKPKMonth = At(Data, 6);
  FLastKPKDay = At(Data, 7);
  FLastKPKHour = At(Data, 8);
  FLastKPKMin = At(Data, 9);
  FLastKPKNumber = static_cast<uint32_t>(Bin(Data, 10, 4));
  FEKLZNumber = QString::number(Bin(Data, 14, 5));
  FEKLZFlags = At(Data, 19);
}

void TFiscalPrinter::DecodeAE(const QByteArray& Data) {
  if (Cap(CapSKNO)) {
    CheckMinLength(Data.size(), 8);
    // An impossible date or time is the command's failure here.
    const double date = DateTime::Make(2000 + At(Data, 2), At(Data, 3), At(Data, 4)).ToDays();
    const double time = DateTime::MakeTime(At(Data, 5), At(Data, 6), At(Data, 7)).ToDays();
    SKNOStatus = static_cast<int32_t>(Bin(Data, 0, 2));
    FECRDate = date;
    FECRTime = time;
    return;
  }
  CheckMinLength(Data.size(), 26);
  SessionNumber = static_cast<uint16_t>(Bin(Data, 0, 2));
  const Currency summs[] = {BinToAmount(Data, 2, 6), BinToAmount(Data, 8, 6), BinToAmount(Data, 14, 6),
                            BinToAmount(Data, 20, 6)};
  Summ1 = summs[0], Summ2 = summs[1], Summ3 = summs[2], Summ4 = summs[3];
}

void TFiscalPrinter::DecodeBD(const QByteArray& Data) {
  if (Cap(CapSKNO)) {
    CheckMinLength(Data.size(), 14);
    SKNOStatus = static_cast<int32_t>(Bin(Data, 0, 2));
    SKNOIdentifier = QString::fromLatin1(Data.mid(2));
    return;
  }
  CheckMinLength(Data.size(), 11);
  TransmitStatus = At(Data, 0);
  TransmitQueueSize = static_cast<int64_t>(Bin(Data, 1, 4));
  TransmitSessionNumber = static_cast<int64_t>(Bin(Data, 5, 2));
  TransmitDocumentNumber = static_cast<int64_t>(Bin(Data, 7, 4));
}

void TFiscalPrinter::DecodeEB(const QByteArray& Data) {
  CheckMinLength(Data.size(), 46);
  FECRDate = Date3(Bcd(At(Data, 0)), Bcd(At(Data, 1)), Bcd(At(Data, 2)));
  FECRTime = Time3(Bcd(At(Data, 3)), Bcd(At(Data, 4)), Bcd(At(Data, 5)));
  SerialNumber = TrimText(FromAnsi(Data.mid(6, 12)));
  ECRINN = static_cast<int64_t>(BcdNumber(Data, 18, 6));
  INN = IntToINN(ECRINN);
  SessionNumber = static_cast<uint16_t>(Bin(Data, 30, 2));
  MFPNumber = QString::number(BcdNumber(Data, 32, 5));
  KPKNumber = static_cast<int32_t>(BcdNumber(Data, 37, 4));
  KPKValue = static_cast<int32_t>(BcdNumber(Data, 41, 3));
  ActivizationControlByte = At(Data, 44);
  PrepareActivizationRemainCount = At(Data, 45);
}

void TFiscalPrinter::DecodeDataTime(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  FECRDate = Ymd(Data, 0);
  const auto time = DateTime::TryMake({.hour = At(Data, 3), .minute = At(Data, 4)});
  FECRTime = time ? time->ToDays() : 0;
}

void TFiscalPrinter::DecodeFF09(const QByteArray& Data) {
  if (Data.size() > 48) return DecodeFF09_11(Data);
  CheckMinLength(Data.size(), 48);
  DecodeDataTime(Data);
  INN = TrimText(FromAnsi(Data.mid(5, 12)));
  KKTRegistrationNumber = FromAnsi(Data.mid(17, 20));
  TaxType = At(Data, 37);
  WorkMode = At(Data, 38);
  RegistrationReasonCode = At(Data, 39);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 40, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 44, 4));
  WorkModeEx = 0;
  RegistrationReasonCodeEx = 0;
  INNOFD.clear();
}

void TFiscalPrinter::DecodeFF09_11(const QByteArray& Data) {
  CheckMinLength(Data.size(), 64);
  DecodeDataTime(Data);
  INN = TrimText(FromAnsi(Data.mid(5, 12)));
  KKTRegistrationNumber = FromAnsi(Data.mid(17, 20));
  TaxType = At(Data, 37);
  WorkMode = At(Data, 38);
  WorkModeEx = At(Data, 39);
  INNOFD = TrimText(FromAnsi(Data.mid(40, 12)));
  RegistrationReasonCode = 0;
  RegistrationReasonCodeEx = static_cast<int32_t>(Bin(Data, 52, 4));
  DocumentNumber = static_cast<int32_t>(Bin(Data, 56, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 60, 4));
}

void TFiscalPrinter::DecodeFF4C(const QByteArray& Data) {
  if (Data.size() > 48) return DecodeFF09_11(Data);
  CheckMinLength(Data.size(), 47);
  DecodeDataTime(Data);
  INN = FromAnsi(Data.mid(5, 12));
  KKTRegistrationNumber = FromAnsi(Data.mid(17, 20));
  TaxType = At(Data, 37);
  WorkMode = At(Data, 38);
  WorkModeEx = 0;
  RegistrationReasonCodeEx = 0;
  INNOFD.clear();
  if (Data.size() == 48) {
    RegistrationReasonCode = At(Data, 39);
    DocumentNumber = static_cast<int32_t>(Bin(Data, 40, 4));
    FiscalSign = static_cast<int32_t>(Bin(Data, 44, 4));
  } else {
    DocumentNumber = static_cast<int32_t>(Bin(Data, 39, 4));
    FiscalSign = static_cast<int32_t>(Bin(Data, 43, 4));
  }
}

void TFiscalPrinter::DecodeFF0A(const QByteArray& Data) {
  CheckMinLength(Data.size(), 2);
  const QByteArray document = Data.mid(2);
  DocumentType = At(Data, 0);
  OFDTicketReceived = At(Data, 1) != 0;
  DocumentData = FromAnsi(document);
  switch (DocumentType) {
    case 1: DecodeDocType1(document); break;
    case 2:
    case 5: DecodeDocType2(document); break;
    case 3:
    case 4:
    case 31: DecodeDocType3(document); break;
    case 6: DecodeDocType6(document); break;
    case 11: DecodeDocType11(document); break;
    case 21: DecodeDocType21(document); break;
  }
}

void TFiscalPrinter::DecodeDocumentHead(const QByteArray& Data, int min_length) {
  CheckMinLength(Data.size(), std::max(min_length, 5));
  DecodeDataTime(Data);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 5, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 9, 4));
}

void TFiscalPrinter::DecodeDocType1(const QByteArray& Data) {
  // The long form's length is checked before anything is set, so that a short answer changes nothing.
  DecodeDocumentHead(Data, Data.size() < 48 ? 47 : 60);
  INN = FromAnsi(Data.mid(13, 12));
  KKTRegistrationNumber = FromAnsi(Data.mid(25, 20));
  TaxType = At(Data, 45);
  WorkMode = At(Data, 46);
  if (Data.size() < 48) {
    WorkModeEx = 0;
    INNOFD.clear();
    return;
  }
  WorkModeEx = At(Data, 47);
  INNOFD = FromAnsi(Data.mid(48, 12));
}

void TFiscalPrinter::DecodeDocType2(const QByteArray& Data) {
  DecodeDocumentHead(Data, 15);
  SessionNumber = static_cast<uint16_t>(Bin(Data, 13, 2));
}

void TFiscalPrinter::DecodeDocType3(const QByteArray& Data) {
  DecodeDocumentHead(Data, 19);
  OperationType = At(Data, 13);
  Summ1 = BinToAmount(Data, 14, 5);
}

void TFiscalPrinter::DecodeDocType6(const QByteArray& Data) {
  DecodeDocumentHead(Data, 45);
  INN = FromAnsi(Data.mid(13, 12));
  KKTRegistrationNumber = FromAnsi(Data.mid(25, 20));
}

void TFiscalPrinter::DecodeDocType11(const QByteArray& Data) {
  if (Data.size() > 48) {
    DecodeDocumentHead(Data, 64);
    INN = FromAnsi(Data.mid(13, 12));
    KKTRegistrationNumber = FromAnsi(Data.mid(25, 20));
    TaxType = At(Data, 45);
    WorkMode = At(Data, 46);
    WorkModeEx = At(Data, 47);
    INNOFD = TrimText(FromAnsi(Data.mid(48, 12)));
    RegistrationReasonCodeEx = static_cast<int32_t>(Bin(Data, 60, 4));
    RegistrationReasonCode = 0;
    return;
  }
  DecodeDocumentHead(Data, 48);
  INN = FromAnsi(Data.mid(13, 12));
  KKTRegistrationNumber = FromAnsi(Data.mid(25, 20));
  TaxType = At(Data, 45);
  WorkMode = At(Data, 46);
  RegistrationReasonCode = At(Data, 47);
  RegistrationReasonCodeEx = 0;
  WorkModeEx = 0;
  INNOFD.clear();
}

void TFiscalPrinter::DecodeDocType21(const QByteArray& Data) {
  DecodeDocumentHead(Data, 20);
  DocumentCount = static_cast<int32_t>(Bin(Data, 13, 4));
  Date2 = Ymd(Data, 17);
  Time2 = 0;
}

}  // namespace tillon::driver
