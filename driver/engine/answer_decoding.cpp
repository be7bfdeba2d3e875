// Every answer with result 0 comes here with its command code. One decoder per code checks the
// answer's length first, so that a short answer changes nothing, then cuts its fields into the
// output properties. The data handed to a decoder is the answer without the code and error byte.
//
// This file holds the table that picks the decoder and the answers of the document operations:
// the operator's number, the document's number, the change and the subtotal, and a ware read back.
// The other decoders are grouped by the kind of answer: status_answers.cpp, report_answers.cpp,
// table_answers.cpp and fiscal_drive_answers.cpp, and beside their commands where a file of
// operations decodes its own (fiscal_drive.cpp, fn_documents.cpp, marking_codes.cpp,
// authorization.cpp, fast_payments.cpp).
#include "driver/common/driver_error.h"
#include "driver/engine/answer_fields.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/code_page.h"

namespace tillon::driver {

using namespace answer_fields;

namespace {

// The answers that hold the operator's number alone, and the one rule for them. The commands of
// the first list may answer with their error byte only: such an answer leaves the number as it was
// and is no fault (Decode00). Those of the second always carry the number, and an answer without
// it fails with -7 as any answer shorter than its layout does (DecodeOperatorOnly). Which list a
// command is on is the device's, command by command; a new command whose answer is the operator's
// number goes on the list that its documentation gives.
constexpr std::pair<uint16_t, uint16_t> kOperatorNumberIfAny[] = {
    {0x12, 0x13}, {0x17, 0x17}, {0x19, 0x19}, {0x25, 0x25}, {0x29, 0x2C}, {0x2F, 0x2F}, {0x40, 0x46},
    {0x4A, 0x4A}, {0x4C, 0x4E}, {0x55, 0x56}, {0x72, 0x75}, {0x78, 0x7E}, {0x80, 0x84}, {0x86, 0x88},
    {0x8A, 0x8D}, {0x8F, 0x8F}, {0xB0, 0xB0}, {0xC0, 0xC5}, {0xCB, 0xCB}, {0xDC, 0xE4}, {0xE7, 0xE7}};
constexpr uint16_t kOperatorNumberAlways[] = {0x05, 0x28, 0x4F, 0xD5, 0xD8, 0xD9, 0xF0, 0xF1};

}  // namespace

const std::map<uint16_t, TFiscalPrinter::Decoder>& TFiscalPrinter::Decoders() {
  static const std::map<uint16_t, Decoder> decoders = [] {
    std::map<uint16_t, Decoder> table{{0x01, &TFiscalPrinter::Decode01},
                                      {0x02, &TFiscalPrinter::Decode02},
                                      {0x04, &TFiscalPrinter::Decode04},
                                      {0x0D, &TFiscalPrinter::Decode0D},
                                      {0x0F, &TFiscalPrinter::Decode0F},
                                      {0x10, &TFiscalPrinter::Decode10},
                                      {0x11, &TFiscalPrinter::Decode11},
                                      {0x15, &TFiscalPrinter::Decode15},
                                      {0x18, &TFiscalPrinter::DecodeDocumentNumber},
                                      {0x1A, &TFiscalPrinter::Decode1A},
                                      {0x1B, &TFiscalPrinter::Decode1B},
                                      {0x1F, &TFiscalPrinter::Decode1F},
                                      {0x26, &TFiscalPrinter::Decode26},
                                      {0x2D, &TFiscalPrinter::Decode2D},
                                      {0x2E, &TFiscalPrinter::Decode2E},
                                      {0x4B, &TFiscalPrinter::Decode4B},
                                      {0x50, &TFiscalPrinter::DecodeDocumentNumber},
                                      {0x51, &TFiscalPrinter::DecodeDocumentNumber},
                                      {0x62, &TFiscalPrinter::Decode62},
                                      {0x63, &TFiscalPrinter::Decode63},
                                      {0x64, &TFiscalPrinter::Decode64},
                                      {0x65, &TFiscalPrinter::Decode0D},
                                      {0x66, &TFiscalPrinter::Decode64},
                                      {0x67, &TFiscalPrinter::Decode64},
                                      {0x69, &TFiscalPrinter::Decode69},
                                      {0x6A, &TFiscalPrinter::Decode6A},
                                      {0x6B, &TFiscalPrinter::Decode6B},
                                      {0x70, &TFiscalPrinter::DecodeDocumentNumber},
                                      {0x71, &TFiscalPrinter::DecodeDocumentNumber},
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
                                      {0xD6, &TFiscalPrinter::DecodeD6},
                                      {0xD7, &TFiscalPrinter::DecodeD7},
                                      {0xDA, &TFiscalPrinter::DecodeD7},
                                      {0xE5, &TFiscalPrinter::DecodeE5},
                                      {0xE6, &TFiscalPrinter::DecodeE6},
                                      {0xEA, &TFiscalPrinter::DecodeEA},
                                      {0xEC, &TFiscalPrinter::DecodeEC},
                                      {0xED, &TFiscalPrinter::DecodeED},
                                      {0xEF, &TFiscalPrinter::DecodeEF},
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
    for (const auto& [first, last] : kOperatorNumberIfAny) {
      for (uint16_t code = first; code <= last; ++code) table[code] = &TFiscalPrinter::Decode00;
    }
    for (const uint16_t code : kOperatorNumberAlways) table[code] = &TFiscalPrinter::DecodeOperatorOnly;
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
