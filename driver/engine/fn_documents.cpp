// The documents the fiscal drive makes: the shift's opening and closing, receipt lines, discounts and
// the closing of a receipt in the drive's command set, correction receipts, registration reports,
// the report on the state of settlements and the closing of the fiscal mode; beside them the service
// commands of the 0xFE family, the commands of the devices for Belarus and Tajikistan, and a few
// small table readers.
#include <optional>

#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/answer_fields.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"

namespace tillon::driver {

using namespace answer_fields;

namespace {

// The most that a file for the register's card may hold.
constexpr qsizetype kMostCardFile = 64 * 1024 * 1024;

// A text blank-padded or cut to `size` bytes of the ANSI code page.
QByteArray Blanked(const QString& text, int size) {
  QByteArray bytes = ToAnsi(text).left(size);
  bytes.append(size - bytes.size(), ' ');
  return bytes;
}

constexpr int64_t kMaxNumber14 = 99999999999999;

// A 14-digit decimal number; anything else is -9 naming the property.
int64_t CheckedNumber14(const QString& name, const QString& text) {
  bool ok = false;
  const int64_t value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0 || value > kMaxNumber14) InvalidProp(name);
  return value;
}

}  // namespace

uint8_t TFiscalPrinter::GetTaxBits() const {
  CheckIntProp(u"Tax1"_s, Tax1, 0, 255);
  // Seven and above name no tax the drive knows and set no bit.
  return Tax1 >= 1 && Tax1 <= 6 ? static_cast<uint8_t>(1 << (Tax1 - 1)) : 0;
}

QByteArray TFiscalPrinter::GetBarcodeInt() const {
  bool ok = false;
  const qulonglong value = BarCode.trimmed().toULongLong(&ok);
  if (!ok && !BarCode.trimmed().isEmpty()) InvalidProp(u"Barcode");
  return IntToBin(value, 5);
}

QByteArray TFiscalPrinter::GetPrintText(int Length) { return GetPrintString().left(Length); }

QByteArray TFiscalPrinter::GetSummRB(int index) {
  const Currency summs[] = {Summ1, Summ2, Summ3, Summ4};
  return AmountToBin(6, summs[index - 1], u"Summ"_s + QString::number(index));
}

int TFiscalPrinter::FNSend(uint8_t SubCode, const std::function<void(TFrame&)>& Fields, bool Auth) {
  return Guarded([&] {
    TFrame frame = FNFrame(SubCode);
    if (Fields) Fields(frame);
    return Auth ? SendAuth(frame.Data()) : Send(frame);
  });
}

int TFiscalPrinter::FNBeginRegistrationReport() {
  return FNSend(0x05, [&](TFrame& f) { f.Byte(ReportTypeInt); });
}

int TFiscalPrinter::FNBuildRegistrationReport() {
  return FNSend(
      0x06,
      [&](TFrame& f) {
        CheckedNumber14(u"INN"_s, INN);
        f.Bytes(Blanked(INN, 12)).Bytes(Blanked(KKTRegistrationNumber, 20)).Byte(TaxType).Byte(WorkMode);
      },
      true);
}

int TFiscalPrinter::FNBuildReregistrationReport() {
  return FNSend(
      0x34,
      [&](TFrame& f) {
        CheckedNumber14(u"INN"_s, INN);
        f.Bytes(Blanked(INN, 12)).Bytes(Blanked(KKTRegistrationNumber, 20)).Byte(TaxType).Byte(WorkMode);
        f.Byte(RegistrationReasonCode);
      },
      true);
}

int TFiscalPrinter::FNResetState() {
  return FNSend(0x07, [&](TFrame& f) { f.Byte(RequestType); });
}
int TFiscalPrinter::FNCancelDocument() { return FNSend(0x08, {}); }

int TFiscalPrinter::FNDiscountOperation() {
  return Guarded([&] {
    if (const int rc = SafeOpenSession(); rc != 0) return rc;
    UpdateStringForPrinting();
    CheckIntProp(u"CheckType"_s, CheckType, 0, 255);
    return Send(FNFrame(0x0D)
                    .Byte(CheckType)
                    .Bytes(GetQuantity())
                    .Bytes(GetPrice())
                    .Bytes(GetDiscountValue())
                    .Bytes(GetChargeValue())
                    .Byte(GetDepartment())
                    .Byte(GetTaxBits())
                    .Bytes(GetBarcodeInt())
                    .Bytes(GetPrintString())
                    .Byte(0)
                    .Bytes(ToAnsi(DiscountName))
                    .Byte(0));
  });
}

int TFiscalPrinter::FNDiscountTaxOperation() {
  return Guarded([&] {
    if (const int rc = SafeOpenSession(); rc != 0) return rc;
    CheckIntProp(u"CheckType"_s, CheckType, 0, 255);
    return Send(FNFrame(0x44)
                    .Byte(CheckType)
                    .Bytes(GetQuantity())
                    .Bytes(GetPrice())
                    .Bytes(GetDiscountValue())
                    .Bytes(GetChargeValue())
                    .Bytes(GetTaxValue())
                    .Byte(GetDepartment())
                    .Byte(GetTaxBits())
                    .Bytes(GetBarcodeInt())
                    .Bytes(GetStringForPrinting(215)));
  });
}

int TFiscalPrinter::FNBeginCorrectionReceipt() {
  return Guarded([&] {
    if (const int rc = SafeOpenSession(); rc != 0) return rc;
    return Send(FNFrame(0x35));
  });
}

int TFiscalPrinter::FNBuildCorrectionReceipt() {
  return Guarded([&] {
    if (const int rc = SafeOpenSession(); rc != 0) return rc;
    CheckIntProp(u"CheckType"_s, CheckType, 0, 255);
    return SendAuth(FNFrame(0x36).Bytes(GetSumm(1)).Byte(CheckType).Data());
  });
}

int TFiscalPrinter::FNBuildCorrectionReceipt2() {
  return Guarded([&] {
    if (const int rc = SafeOpenSession(); rc != 0) return rc;
    TFrame frame = FNFrame(0x4A).Byte(CorrectionType).Byte(CalculationSign);
    for (int i = 1; i <= 12; ++i) frame.Bytes(GetSumm(i));
    return SendAuth(frame.Byte(TaxType).Data());
  });
}

int TFiscalPrinter::FNBeginCalculationStateReport() { return FNSend(0x37, {}); }
int TFiscalPrinter::FNBuildCalculationStateReport() { return FNSend(0x38, {}); }
int TFiscalPrinter::FNBeginCloseFiscalMode() { return FNSend(0x3D, {}); }
int TFiscalPrinter::FNCloseFiscalMode() { return FNSend(0x3E, {}, true); }
int TFiscalPrinter::FNBeginOpenSession() { return FNSend(0x41, {}); }
int TFiscalPrinter::FNBeginCloseSession() { return FNSend(0x42, {}); }

int TFiscalPrinter::FNCloseCheckEx() {
  return Guarded([&] {
    TFrame frame = FNFrame(0x45);
    for (int i = 1; i <= 16; ++i) frame.Bytes(GetSumm(i));
    frame.Byte(RoundingSumm);
    for (int i = 1; i <= 6; ++i) frame.Bytes(GetTaxValueN(i));
    frame.Byte(TaxType).Bytes(GetPrintText(64));
    const int rc = SendAuth(frame.Data());
    DrvCloseCheck();
    return rc;
  });
}

int TFiscalPrinter::FNOperation() {
  return Guarded([&] {
    if (const int rc = SafeOpenSession(); rc != 0) return rc;
    const uint8_t taxes = GetTaxBits();
    UpdateStringForPrinting();
    CheckIntProp(u"CheckType"_s, CheckType, 0, 255);
    int rc = Send(FNFrame(0x46)
                      .Byte(CheckType)
                      .Bytes(GetQuantity6())
                      .Bytes(GetPrice())
                      .Bytes(GetSumm1_())
                      .Bytes(GetTaxValue_())
                      .Byte(taxes)
                      .Byte(GetDepartment())
                      .Byte(PaymentTypeSign)
                      .Byte(PaymentItemSign)
                      .Bytes(GetPrintText(128)));
    if (rc == 0 && MeasureUnit != 0) {
      TagNumber = 2108;
      TagType = ttByte;
      TagValueInt = MeasureUnit;
      rc = FNSendTagOperation();
    }
    if (rc == 0 && DivisionalQuantity) {
      TagNumber = 1293;
      TagType = ttVLN;
      SetTagValueVLN(Numerator);
      rc = FNSendTagOperation();
      if (rc == 0) {
        TagNumber = 1294;
        TagType = ttVLN;
        SetTagValueVLN(Denominator);
        rc = FNSendTagOperation();
      }
    }
    return rc;
  });
}

int TFiscalPrinter::FNDiscountChargeVD() {
  return Guarded([&] {
    return Send(FNFrame(0x4B)
                    .Bytes(GetDiscountValue())
                    .Bytes(GetChargeValue())
                    .Byte(GetTaxBits())
                    .Bytes(GetPrintText(128)));
  });
}

int TFiscalPrinter::LoadBlockOnSDCard() {
  return Guarded([&] {
    return Send(FNFrame(0x4E).Byte(FileType).Word(BlockNumber).Bytes(ToAnsi(BlockData.left(128))));
  });
}

int TFiscalPrinter::FNOpenCheckCorrection() {
  return Guarded([&] {
    CheckIntProp(u"CheckType"_s, CheckType, 0, 255);
    const int type = CheckType | 0x80;
    if (const int rc = SafeOpenSession(); rc != 0) return rc;
    const int rc = Send(Frame(0x8D).Password().Byte(type));
    DrvOpenCheck();
    return rc;
  });
}

int TFiscalPrinter::FiscalizationWithLongRNM() {
  return Guarded([&] {
    const int64_t rnm = CheckedNumber14(u"RNM"_s, RNM);
    const int64_t inn = CheckedNumber14(u"INN"_s, INN);
    return Send(Frame(0x0D).Password().Int(NewPasswordTI, 4).Int(rnm, 7).Int(inn, 6));
  });
}

int TFiscalPrinter::WriteRNMTj() {
  return Guarded([&] {
    QByteArray rnm = ToAnsi(RNM).left(16);
    rnm.append(16 - rnm.size(), '\0');
    return Send(Frame(0x0E).Password().Bytes(rnm));
  });
}

int TFiscalPrinter::Annulment() {
  return Guarded([&] {
    return Send(Frame(0x55).Password().Int(static_cast<uint32_t>(DocumentNumber), 4).Bytes(GetSummRB(1)));
  });
}

int TFiscalPrinter::AnnulmentRB() {
  return Guarded([&] {
    TFrame frame = Frame(0x56).Password().Int(static_cast<uint32_t>(DocumentNumber), 4);
    for (int i = 1; i <= 4; ++i) frame.Bytes(GetSummRB(i));
    return Send(frame);
  });
}

int TFiscalPrinter::CloseCheckBel() {
  return Guarded([&] {
    TFrame frame = Frame(0x57).Password();
    for (int i = 1; i <= 4; ++i) frame.Bytes(GetSumm(i));
    frame.Bytes(GetDiscountValue()).Bytes(GetChargeValue()).Bytes(GetDiscountOnCheck());
    if (UseTaxDiscountBel) {
      const Currency discounts[] = {Discount1, Discount2, Discount3, Discount4};
      for (int i = 0; i < 4; ++i)
        frame.Bytes(AmountToBin(5, discounts[i], u"Discount"_s + QString::number(i + 1)));
    }
    const int rc = Send(frame);
    DrvCloseCheck();
    return rc;
  });
}

int TFiscalPrinter::SendService(int32_t Code, const QByteArray& Data) {
  return Guarded([&] {
    FECode = Code;
    return Send(Data);
  });
}

int TFiscalPrinter::ReadLoaderVersion() { return SendService(0xEC, QByteArray::fromHex("feec00000000")); }
int TFiscalPrinter::RebootKKT() { return SendService(0xF3, QByteArray::fromHex("fef300000000")); }
int TFiscalPrinter::FNGetNonClearableSumm() { return SendService(0xF4, QByteArray::fromHex("fef400000000")); }

int TFiscalPrinter::FNGetNonClearableSummEx() {
  return Guarded([&] {
    CheckIntProp(u"CheckType"_s, CheckType, 0, 5);
    QByteArray data = QByteArray::fromHex("fef4");
    data += static_cast<char>(CheckType);
    data += QByteArray(3, '\0');
    return SendService(0xF4FF, data);
  });
}

int TFiscalPrinter::FNOpenSession() { return OpenSession(); }
int TFiscalPrinter::FNCloseSession() { return PrintReportWithCleaning(); }

// A line with the user's attribute (tag 1191) and its marking code; each step only after the last
// one succeeded.
int TFiscalPrinter::FNOperationMdlp() {
  return Guarded([&] {
    if (const int rc = FNOperation(); rc != 0) return rc;
    TagNumber = 1191;
    TagType = ttString;
    TagValueStr = UserAttributeValue.left(64);
    if (const int rc = FNSendTagOperation(); rc != 0) return rc;
    return FNSendItemBarcode();
  });
}

int TFiscalPrinter::FNCloseCheckMdlp() {
  return Guarded([&] {
    if (const int rc = FNSendUserAttribute(); rc != 0) return rc;
    return FNCloseCheckEx();
  });
}

int TFiscalPrinter::LoadFileOnSDCard() {
  return Guarded([&] {
    // Read as the platform reads a file that a caller names: a regular file only, reached through no
    // link that another account put on the way, so that neither a file of root's goes to the card
    // nor a pipe at the name holds the driver.
    std::optional<QByteArray> read;
    try {
      read = TryReadFile(FileName, kMostCardFile);
    } catch (const std::exception&) {
      read.reset();
    }
    if (!read) RaiseError(kOtherError, GetRes(u"Файл не найден") + u": "_s + FileName);
    const QByteArray data = *read;
    const qsizetype minimum = FileType == 0 ? 0x7000 : FileType == 1 ? 0x78000 : 0;
    if (data.size() < minimum) RaiseError(kOtherError, u"Invalid file size"_s);
    BlockNumber = 0;
    int rc = 0;
    for (qsizetype at = 0; at < data.size(); at += 128) {
      rc = LoadBlockOnSDCardBytes(data.mid(at, 128));
      if (rc != 0) return rc;
      ++BlockNumber;
    }
    if (data.size() > minimum && (FileType == 0 || FileType == 1)) {
      rc = LoadBlockOnSDCardBytes({});
    }
    return rc;
  });
}

// The block as bytes: a file's bytes need not survive the text property.
int TFiscalPrinter::LoadBlockOnSDCardBytes(const QByteArray& Block) {
  return Guarded([&] { return Send(FNFrame(0x4E).Byte(FileType).Word(BlockNumber).Bytes(Block)); });
}

int TFiscalPrinter::ReadSerialNumber() {
  return Guarded([&] {
    if (!Cap(CapFN)) return GetECRStatus();
    TableNumber = static_cast<int32_t>(GetPrinterModel().GetParamValue(FSTableNumber).ToInt());
    RowNumber = 1;
    FieldNumber = 1;
    const int rc = ReadTable();
    if (rc == 0) SerialNumber = ValueOfFieldString;
    return rc;
  });
}

QString TFiscalPrinter::ReadUIN() { return ReadTableStr(23, 1, 11); }

int TFiscalPrinter::ReadPrintUserRequisite(int32_t& Value) {
  return Guarded([&] {
    Value = 0;
    if (IsModelType2(ModelID)) return 0;
    const int32_t password = FPassword;
    const ScopeGuard restore([&] { Set_Password(password); });
    Set_Password(SysAdminPassword);
    TableNumber = 17;
    RowNumber = 1;
    FieldNumber = 12;
    const int rc = ReadTable();
    if (rc == 0) Value = GetValueOfFieldInteger();
    return rc;
  });
}

int TFiscalPrinter::PrintText(const QString& Text, bool Wrap) {
  const QString kept = StringForPrinting;
  const ScopeGuard restore([&] { StringForPrinting = kept; });
  StringForPrinting = Text;
  return Wrap ? PrintStringWithWrap() : PrintString();
}

QByteArray TFiscalPrinter::GetSysAdminPassword() const {
  return IntToBin(static_cast<uint32_t>(SysAdminPassword), 4);
}

// Decoders.

// Document number and fiscal sign.
void TFiscalPrinter::DecodeFNDocumentSign(const QByteArray& Data) {
  CheckMinLength(Data.size(), 8);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 0, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 4, 4));
}

// The correction receipt's number, then the document number and fiscal sign.
void TFiscalPrinter::DecodeFNReceiptSign(const QByteArray& Data) {
  CheckMinLength(Data.size(), 10);
  ReceiptNumber = static_cast<int32_t>(Bin(Data, 0, 2));
  DocumentNumber = static_cast<int32_t>(Bin(Data, 2, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 6, 4));
}

// A shift's opening or closing: its number, the document number and fiscal sign.
void TFiscalPrinter::DecodeFNSessionSign(const QByteArray& Data) {
  CheckMinLength(Data.size(), 10);
  SessionNumber = static_cast<uint16_t>(Bin(Data, 0, 2));
  DocumentNumber = static_cast<int32_t>(Bin(Data, 2, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 6, 4));
}

void TFiscalPrinter::DecodeFF38(const QByteArray& Data) {
  CheckMinLength(Data.size(), 15);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 0, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 4, 4));
  DocumentCount = static_cast<int32_t>(Bin(Data, 8, 4));
  FECRDate = Ymd(Data, 12);
}

void TFiscalPrinter::DecodeFF45(const QByteArray& Data) {
  CheckMinLength(Data.size(), 13);
  Change = BinToAmount(Data, 0, 5);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 5, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 9, 4));
}

void TFiscalPrinter::DecodeFEService(const QByteArray& Data) {
  const auto summs = [&](int count) {
    Currency* targets[] = {&Summ1, &Summ2,  &Summ3,  &Summ4,  &Summ5,  &Summ6,  &Summ7,  &Summ8,
                           &Summ9, &Summ10, &Summ11, &Summ12, &Summ13, &Summ14, &Summ15, &Summ16};
    for (int i = 0; i < count; ++i) *targets[i] = BinToAmount(Data, i * 8, 8);
  };
  switch (FECode) {
    case 0xEC:
      CheckMinLength(Data.size(), 4);
      LoaderVersion = QString::number(Bin(Data, 0, 4));
      break;
    case 0xF4:
      CheckMinLength(Data.size(), 32);
      summs(4);
      break;
    case 0xF4FF:
      CheckMinLength(Data.size(), CheckType == 5 ? 32 : 128);
      summs(CheckType == 5 ? 4 : 16);
      break;
    default: break;
  }
}

}  // namespace tillon::driver
