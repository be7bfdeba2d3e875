// Slip documents: a sheet in the slip printer on which the device prints a fiscal receipt, or free
// text, at the places the driver gives. Each fiscal command has a full form, which carries the
// layout of every printed element, and a standard form, which leaves it to the device.
#include "driver/common/driver_error.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

QByteArray Layout(std::initializer_list<uint8_t> bytes) {
  QByteArray block;
  for (const uint8_t byte : bytes) block += static_cast<char>(byte);
  return block;
}

}  // namespace

QByteArray TFiscalPrinter::GetDocArg() const {
  return Layout({CopyType, NumberOfCopies, CopyOffset1, CopyOffset2, CopyOffset3, CopyOffset4, CopyOffset5});
}

QByteArray TFiscalPrinter::GetDocArgEx() const {
  return Layout({ClicheFont, HeaderFont, EKLZFont, KPKFont, ClicheStringNumber, HeaderStringNumber,
                 EKLZStringNumber, FMStringNumber, ClicheOffset, HeaderOffset, EKLZOffset, KPKOffset,
                 FMOffset});
}

QByteArray TFiscalPrinter::GetRegSlipDocEx() const {
  return Layout({QuantityFormat,
                 StringQuantityInOperation,
                 textStringNumber,
                 QuantityStringNumber,
                 SummStringNumber,
                 DepartmentStringNumber,
                 textFont,
                 QuantityFont,
                 MultiplicationFont,
                 PriceFont,
                 SummFont,
                 DepartmentFont,
                 textSymbolNumber,
                 QuantitySymbolNumber,
                 PriceSymbolNumber,
                 SummSymbolNumber,
                 DepartmentSymbolNumber,
                 TextOffset,
                 QuantityOffset,
                 SummOffset,
                 DepartmentOffset});
}

QByteArray TFiscalPrinter::GetDiscountChargeEx() const {
  return Layout({StringQuantityInOperation, textStringNumber, operationNameStringNumber, SummStringNumber,
                 textFont, operationNameFont, SummFont, textSymbolNumber, SummSymbolNumber, TextOffset,
                 OperationNameOffset, SummOffset});
}

QByteArray TFiscalPrinter::GetCloseCheckEx() const {
  QByteArray block = Layout({StringQuantityInOperation});
  // Line numbers.
  block +=
      Layout({TotalStringNumber, textStringNumber, Summ1StringNumber, Summ2StringNumber, Summ3StringNumber,
              Summ4StringNumber, ChangeStringNumber, Tax1TurnOverStringNumber, Tax2TurnOverStringNumber,
              Tax3TurnOverStringNumber, Tax4TurnOverStringNumber, Tax1SumStringNumber, Tax2SumStringNumber,
              Tax3SumStringNumber, Tax4SumStringNumber, SubTotalStringNumber, DiscountOnCheckStringNumber});
  // Fonts.
  block +=
      Layout({textFont,        TotalFont,           TotalSumFont,          Summ1NameFont,    Summ1Font,
              Summ2NameFont,   Summ2Font,           Summ3NameFont,         Summ3Font,        Summ4NameFont,
              Summ4Font,       ChangeFont,          ChangeSumFont,         Tax1NameFont,     tax1TurnOverFont,
              Tax1rateFont,    Tax1SumFont,         Tax2NameFont,          tax2TurnOverFont, Tax2rateFont,
              Tax2SumFont,     Tax3NameFont,        tax3TurnOverFont,      Tax3rateFont,     Tax3SumFont,
              Tax4NameFont,    tax4TurnOverFont,    Tax4rateFont,          Tax4SumFont,      SubTotalFont,
              SubTotalSumFont, DiscountOnCheckFont, DiscountOnCheckSumFont});
  // Character counts.
  block += Layout({textSymbolNumber,
                   TotalSymbolNumber,
                   Summ1SymbolNumber,
                   Summ2SymbolNumber,
                   Summ3SymbolNumber,
                   Summ4SymbolNumber,
                   ChangeSymbolNumber,
                   Tax1NameSymbolNumber,
                   tax1TurnOverSymbolNumber,
                   Tax1rateSymbolNumber,
                   Tax1SumSymbolNumber,
                   Tax2NameSymbolNumber,
                   tax2TurnOverSymbolNumber,
                   Tax2rateSymbolNumber,
                   Tax2SumSymbolNumber,
                   Tax3NameSymbolNumber,
                   tax3TurnOverSymbolNumber,
                   Tax3rateSymbolNumber,
                   Tax3SumSymbolNumber,
                   Tax4NameSymbolNumber,
                   tax4TurnOverSymbolNumber,
                   Tax4rateSymbolNumber,
                   Tax4SumSymbolNumber,
                   SubTotalSymbolNumber,
                   DiscountOnCheckSymbolNumber,
                   DiscountOnCheckSumSymbolNumber});
  // Offsets.
  block += Layout({TextOffset,         TotalOffset,           TotalSumOffset,
                   Summ1NameOffset,    Summ1Offset,           Summ2NameOffset,
                   Summ2Offset,        Summ3NameOffset,       Summ3Offset,
                   Summ4NameOffset,    Summ4Offset,           ChangeOffset,
                   ChangeSumOffset,    Tax1NameOffset,        tax1TurnOverOffset,
                   Tax1rateOffset,     Tax1SumOffset,         Tax2NameOffset,
                   tax2TurnOverOffset, Tax2rateOffset,        Tax2SumOffset,
                   Tax3NameOffset,     tax3TurnOverOffset,    Tax3rateOffset,
                   Tax3SumOffset,      Tax4NameOffset,        tax4TurnOverOffset,
                   Tax4rateOffset,     Tax4SumOffset,         SubTotalOffset,
                   SubTotalSumOffset,  DiscountOnCheckOffset, DiscountOnCheckSumOffset});
  return block;
}

QByteArray TFiscalPrinter::GetSlipstringIntervals() const {
  QByteArray intervals(199, '\0');
  const QByteArray kept = GetSlipStringIntervals();
  for (qsizetype i = 0; i < std::min<qsizetype>(kept.size(), 199); ++i) intervals[i] = kept[i];
  return intervals;
}

int TFiscalPrinter::SendSlip(uint8_t Code, const std::function<void(TFrame&)>& Fields) {
  return Guarded([&] {
    TFrame frame = Frame(Code).Password();
    if (Fields) Fields(frame);
    return Send(frame);
  });
}

int TFiscalPrinter::OpenFiscalSlipDocument() {
  return SendSlip(0x70, [&](TFrame& f) { f.Byte(GetCheckType()).Bytes(GetDocArg()).Bytes(GetDocArgEx()); });
}

int TFiscalPrinter::OpenStandardFiscalSlipDocument() {
  return SendSlip(0x71, [&](TFrame& f) { f.Byte(GetCheckType()).Bytes(GetDocArg()); });
}

int TFiscalPrinter::RegistrationOnSlipDocument() {
  return SendSlip(0x72, [&](TFrame& f) {
    f.Bytes(GetRegSlipDocEx()).Byte(GetOperationBlockFirstString()).Bytes(GetQuantity()).Bytes(GetPrice());
    f.Byte(GetDepartment()).Bytes(GetTaxes()).Bytes(GetStringForPrinting(42));
  });
}

int TFiscalPrinter::StandardRegistrationOnSlipDocument() {
  return SendSlip(0x73, [&](TFrame& f) {
    f.Byte(GetOperationBlockFirstString()).Bytes(GetQuantity()).Bytes(GetPrice());
    f.Byte(GetDepartment()).Bytes(GetTaxes()).Bytes(GetStringForPrinting(21));
  });
}

int TFiscalPrinter::SlipDiscountOrCharge(uint8_t Kind) {
  return SendSlip(0x74, [&](TFrame& f) {
    f.Bytes(GetDiscountChargeEx()).Byte(Kind).Byte(GetOperationBlockFirstString()).Bytes(GetSumm(1));
    f.Bytes(GetTaxes()).Bytes(GetStringForPrinting(28));
  });
}

int TFiscalPrinter::StandardSlipDiscountOrCharge(uint8_t Kind) {
  return SendSlip(0x75, [&](TFrame& f) {
    f.Byte(Kind).Byte(GetOperationBlockFirstString()).Bytes(GetSumm(1)).Bytes(GetTaxes());
    f.Bytes(GetStringForPrinting(16));
  });
}

int TFiscalPrinter::DiscountOnSlipDocument() { return SlipDiscountOrCharge(0); }
int TFiscalPrinter::ChargeOnSlipDocument() { return SlipDiscountOrCharge(1); }
int TFiscalPrinter::StandardDiscountOnSlipDocument() { return StandardSlipDiscountOrCharge(0); }
int TFiscalPrinter::StandardChargeOnSlipDocument() { return StandardSlipDiscountOrCharge(1); }

int TFiscalPrinter::CloseCheckOnSlipDocument() {
  return SendSlip(0x76, [&](TFrame& f) {
    f.Bytes(GetCloseCheckEx()).Byte(GetOperationBlockFirstString());
    for (int i = 1; i <= 4; ++i) f.Bytes(GetSumm(i));
    // The head is 142 bytes, but the device takes the text as if it were 141.
    f.Bytes(GetDiscountOnCheck()).Bytes(GetTaxes()).Bytes(GetStringForPrinting(141));
  });
}

int TFiscalPrinter::StandardCloseCheckOnSlipDocument() {
  return SendSlip(0x77, [&](TFrame& f) {
    f.Byte(GetOperationBlockFirstString());
    for (int i = 1; i <= 4; ++i) f.Bytes(GetSumm(i));
    f.Bytes(GetDiscountOnCheck()).Bytes(GetTaxes()).Bytes(GetStringForPrinting(32));
  });
}

int TFiscalPrinter::ConfigureSlipDocument() {
  return SendSlip(0x78, [&](TFrame& f) {
    f.Word(GetSlipWidth()).Word(GetSlipLength()).Byte(GetPrintingAlignment()).Bytes(GetSlipstringIntervals());
  });
}

int TFiscalPrinter::ConfigureStandardSlipDocument() { return SendSlip(0x79, {}); }

int TFiscalPrinter::FillSlipDocumentWithUnfiscalInfo() {
  return SendSlip(0x7A, [&](TFrame& f) { f.Byte(GetStringNumber()).Bytes(GetPrintString().left(247)); });
}

int TFiscalPrinter::ClearSlipDocumentBufferString() {
  return SendSlip(0x7B, [&](TFrame& f) { f.Byte(GetStringNumber()); });
}

int TFiscalPrinter::ClearSlipDocumentBuffer() { return SendSlip(0x7C, {}); }

int TFiscalPrinter::PrintSlipDocument() {
  return SendSlip(0x7D, [&](TFrame& f) {
    CheckIntProp(u"InfoType"_s, InfoType, 0, 255);
    f.Byte(IsClearUnfiscalInfo ? 0 : 1).Byte(InfoType);
  });
}

int TFiscalPrinter::ConfigureGeneralSlipDocument() {
  return SendSlip(0x7E, [&](TFrame& f) {
    f.Word(GetSlipWidth()).Word(GetSlipLength()).Byte(GetPrintingAlignment());
    CheckIntProp(u"SlipEqualStringIntervals"_s, SlipEqualStringIntervals, 0, 255);
    f.Byte(SlipEqualStringIntervals);
  });
}

int TFiscalPrinter::EjectSlipDocument() {
  return SendSlip(0x2A, [&](TFrame& f) {
    CheckIntProp(u"EjectDirection"_s, EjectDirection, 0, 255);
    f.Byte(EjectDirection);
  });
}

int TFiscalPrinter::ReprintSlipDocument() { return SendSlip(0xE1, {}); }

}  // namespace tillon::driver
