// Every answer with result 0 comes here with its command code. One decoder per code checks the
// answer's length first, so that a short answer changes nothing, then cuts its fields into the
// output properties. The data handed to a decoder is the answer without the code and error byte.
//
// This file holds the table that picks the decoder, made from the rows of answer_decoder_rows.inc,
// and the answers of the document operations: the operator's number, the document's number, the
// change and the subtotal, and a ware read back. The other decoders are grouped by the kind of
// answer: status_answers.cpp, report_answers.cpp, table_answers.cpp and fiscal_drive_answers.cpp,
// and beside their commands where a file of operations decodes its own (fiscal_drive.cpp,
// fn_documents.cpp, marking_codes.cpp, authorization.cpp, fast_payments.cpp).
#include <algorithm>
#include <array>
#include <initializer_list>

#include "driver/common/driver_error.h"
#include "driver/engine/answer_fields.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/code_page.h"

namespace tillon::driver {

using namespace answer_fields;

TFiscalPrinter::Decoder TFiscalPrinter::DecoderOf(uint16_t Code) {
  struct Row {
    uint16_t code;
    Decoder decoder;
  };
  static constexpr size_t kRows = 0
#define TILLON_ANSWER_DECODER(name, ...) +std::initializer_list<uint16_t>{__VA_ARGS__}.size()
#include "driver/engine/answer_decoder_rows.inc"
#undef TILLON_ANSWER_DECODER
      ;
  static constexpr std::array<Row, kRows> kTable = [] {
    std::array<Row, kRows> rows{};
    size_t next = 0;
#define TILLON_ANSWER_DECODER(name, ...) \
  for (const uint16_t code : {__VA_ARGS__}) rows[next++] = {code, &TFiscalPrinter::name};
#include "driver/engine/answer_decoder_rows.inc"
#undef TILLON_ANSWER_DECODER
    std::ranges::sort(rows, {}, &Row::code);
    return rows;
  }();
  static_assert(std::ranges::adjacent_find(kTable, {}, &Row::code) == kTable.end(),
                "a command code is given two decoders");
  const auto found = std::ranges::lower_bound(kTable, Code, {}, &Row::code);
  return found != kTable.end() && found->code == Code ? found->decoder : nullptr;
}

void TFiscalPrinter::DecodeAnswer(uint16_t Code, const QByteArray& Data) {
  if (const Decoder decoder = DecoderOf(Code)) (this->*decoder)(Data);
}

void TFiscalPrinter::Decode00(const QByteArray& Data) {
  if (!Data.isEmpty()) OperatorNumber = At(Data, 0);
}

void TFiscalPrinter::DecodeOperatorOnly(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  OperatorNumber = At(Data, 0);
}

void TFiscalPrinter::DecodeDocumentNumber(const QByteArray& Data) {
  CheckMinLength(Data.size(), 3);
  OperatorNumber = At(Data, 0);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 1, 2));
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

void TFiscalPrinter::DecodeCC(const QByteArray& Data) {
  CheckMinLength(Data.size(), 7);
  OperatorNumber = At(Data, 0);
  Change = BinToAmount(Data, 1, 5);
  KPKStr = FromAnsi(CutAtZero(Data.mid(6, 16)));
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

}  // namespace tillon::driver
