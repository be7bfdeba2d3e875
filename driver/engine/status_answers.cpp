// The answers that tell the device's state: the status and its flags, the device's type and model
// parameters, the exchange parameters, the money and operation registers, the IBM printer's and the
// cash acceptor's status, the dump and data streams, and the device's own error texts.
#include <algorithm>
#include <cmath>

#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/answer_fields.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"

namespace tillon::driver {

using namespace answer_fields;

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

void TFiscalPrinter::Decode0F(const QByteArray& Data) { RNM = TrimText(FromAnsi(Data)); }

// The TCP interface (port 128) holds its port's code and a zero byte, which is no time-out; a serial
// one holds a speed code and a time-out. A speed code that the driver has no speed for is refused
// and stored nowhere: every read of BaudRate would raise after it.
void TFiscalPrinter::Decode15(const QByteArray& Data) {
  CheckMinLength(Data.size(), 2);
  if (Cap(CapTillBase)) {
    FConnectionParams.TCPPort = static_cast<int32_t>(DecodeTCPPort(At(Data, 0)));
  } else if (PortNumber == 128) {
    FConnectionParams.TCPPort = static_cast<int32_t>(DecodeTCPPort(At(Data, 0)));
    return;
  } else {
    if (At(Data, 0) > 9) InvalidProp(u"BaudRate");
    FConnectionParams.BaudRate = At(Data, 0);
  }
  FConnectionParams.Timeout = static_cast<int32_t>(ByteToTimeout(At(Data, 1)));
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

void TFiscalPrinter::DecodeF9(const QByteArray& Data) {
  CheckMinLength(Data.size(), 2);
  OperatorNumber = At(Data, 0);
  FPrinterStatus = At(Data, 1);
}

void TFiscalPrinter::DecodeFD(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  ReadByte = At(Data, 0);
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

}  // namespace tillon::driver
