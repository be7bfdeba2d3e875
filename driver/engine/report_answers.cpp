// The answers of the reports and the fiscal memory: fiscalisation and its parameters, the sums,
// dates and session ranges of the fiscal memory; the control tape (EKLZ), and the SKNO module of
// the devices for Belarus in its place; the memory module (MFP), its activation and the last
// receipt's lines and MAC.
#include "driver/common/driver_error.h"
#include "driver/engine/answer_fields.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

using namespace answer_fields;

void TFiscalPrinter::Decode0D(const QByteArray& Data) {
  CheckMinLength(Data.size(), 7);
  RegistrationNumber = At(Data, 0);
  FreeRegistration = At(Data, 1);
  SessionNumber = static_cast<uint16_t>(Bin(Data, 2, 2));
  FECRDate = Date3(At(Data, 4), At(Data, 5), At(Data, 6));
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

void TFiscalPrinter::DecodeCD(const QByteArray& Data) {
  CheckMinLength(Data.size(), 10);
  FECRDate = Date3(At(Data, 0), At(Data, 1), At(Data, 2));
  FEKLZNumber = QString::number(Bin(Data, 3, 5));
  SessionNumber = static_cast<uint16_t>(Bin(Data, 8, 2));
}

void TFiscalPrinter::DecodeAB(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  FEKLZNumber = QString::number(Bin(Data, 0, 5));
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

void TFiscalPrinter::DecodeEA(const QByteArray& Data) {
  CheckMinLength(Data.size(), 3);
  PermitActivizationCode = static_cast<int32_t>(BcdNumber(Data, 0, 3));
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

}  // namespace tillon::driver
