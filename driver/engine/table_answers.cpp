// The answers about the device's settings tables and fonts, the print and report buffers read line
// by line, and the service commands of the 0xFE family.
#include <algorithm>

#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/engine/answer_fields.h"
#include "driver/engine/fiscal_printer.h"

namespace tillon::driver {

using namespace answer_fields;

void TFiscalPrinter::Decode1F(const QByteArray& Data) {
  if (FieldType) {
    const int size = Cap(CapTillBase) ? 246 : FieldSize;
    ValueOfFieldString = DeviceToStr(CutAtZero(Data.left(size)));
  } else {
    CheckMinLength(Data.size(), FieldSize);
    ValueOfFieldString = QString::number(static_cast<uint32_t>(Bin(Data, 0, std::min(FieldSize, 8))));
  }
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

void TFiscalPrinter::Decode26(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  FPrintWidth = static_cast<uint16_t>(Bin(Data, 0, 2));
  FCharWidth = At(Data, 2);
  FCharHeight = At(Data, 3);
  FFontCount = At(Data, 4);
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

// The service commands share one code; the sub-code sent last tells their answers apart.
void TFiscalPrinter::DecodeFE(const QByteArray& Data) {
  if (FECode == 9) {
    CheckMinLength(Data.size(), 32);
    FontHashHex = StrToHex(Data);
  }
  DecodeFEService(Data);
  DecodeMarkingService(Data);
}

}  // namespace tillon::driver
