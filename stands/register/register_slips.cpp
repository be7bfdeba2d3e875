// The register's slip printer: a fiscal receipt printed on an inserted sheet, whose layout the
// register takes and lays aside (the tape shows the receipt as it shows any other), and the sheet's
// free text, kept line by line until it is printed.
#include "platform/core/code_page.h"
#include "stands/register/fiscal_register.h"
#include "stands/register/register_request.h"

namespace tillon::stand {
namespace {

// Cuts at the first zero byte and trims. The function of the same name in register_sales.cpp is in
// an unnamed namespace and cannot be reached from here.
QString Text(const QByteArray& bytes) { return FromAnsi(bytes).section(QChar(0), 0, 0).trimmed(); }

// Lengths in bytes of the layout fields that are passed over. They must be exact, or the sums
// after them would be read from the wrong place.
constexpr int kDocumentBlock = 7, kExtendedDocumentBlock = 13, kRegistrationBlock = 21, kDiscountBlock = 12,
              kClosingBlock = 110;

}  // namespace

uint8_t FiscalRegister::OpenSlip(Request& request) {
  // Code 0x70 carries both layout blocks, 7 + 13 = 20 bytes; the other form has only the first 7.
  const bool full = static_cast<uint8_t>(request.data[0]) == 0x70;
  const auto type = static_cast<int>(request.Take(1));
  request.Skip(kDocumentBlock + (full ? kExtendedDocumentBlock : 0));
  if (type > 3) return kBadLength;
  // StartReceipt would take an opening of the same type as joining the open receipt, so a second
  // slip has to be refused here. The type is checked before it too, as it indexes the titles.
  if (receipt_) return kReceiptOpen;
  if (const uint8_t error = StartReceipt(type, request.operator_number); error != kOk) return error;
  Print(u"ПОДКЛАДНОЙ ДОКУМЕНТ"_s);
  request.Put(request.operator_number, 1);
  request.Put(document_number_, 2);
  return kOk;
}

// Code 0x72 has the layout block in front, after which both forms read alike. The line carries no
// type of its own and takes the receipt's, so the receipt must already be open; RegisterSaleLine
// then checks the operator and registers it like any other line.
uint8_t FiscalRegister::SlipLine(Request& request) {
  if (static_cast<uint8_t>(request.data[0]) == 0x72) request.Skip(kRegistrationBlock);
  request.Take(1);  // the first line of the block
  const uint64_t quantity = request.Take(5);
  const uint64_t price = request.Take(5);
  request.Take(1 + 4);  // department and taxes
  const QString name = Text(request.Rest());
  if (!receipt_) return kWrongMode;
  if (const uint8_t error = RegisterSaleLine(receipt_->type, request.operator_number, quantity, price, name);
      error != kOk) {
    return error;
  }
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::SlipDiscountOrCharge(Request& request) {
  if (static_cast<uint8_t>(request.data[0]) == 0x74) request.Skip(kDiscountBlock);
  // 0 is a discount and 1 a charge. ApplyDiscountOrCharge checks the receipt and the operator.
  const auto kind = request.Take(1);
  request.Skip(1);
  const auto sum = static_cast<int64_t>(request.Take(5));
  request.Skip(4);
  const QString text = Text(request.Rest());
  if (kind > 1) return kBadLength;
  if (const uint8_t error = ApplyDiscountOrCharge(kind == 0, request.operator_number, sum, text);
      error != kOk) {
    return error;
  }
  request.Put(request.operator_number, 1);
  return kOk;
}

// Past the layout block of code 0x76 and one more byte, the fields are those of CloseReceipt, and
// FinishReceipt does the same work for both. It relies on the two checks made here.
uint8_t FiscalRegister::CloseSlip(Request& request) {
  if (static_cast<uint8_t>(request.data[0]) == 0x76) request.Skip(kClosingBlock);
  request.Skip(1);
  std::array<int64_t, 4> paid{};
  for (int64_t& sum : paid) sum = static_cast<int64_t>(request.Take(5));
  // Signed, in hundredths of a per cent; a negative value raises the total.
  const auto discount_percent = static_cast<int16_t>(request.Take(2));
  request.Skip(4);
  const QString text = Text(request.Rest());
  if (!receipt_) return kWrongMode;
  if (receipt_->operator_number != request.operator_number) return kOtherOperator;
  int64_t change = 0;
  if (const uint8_t error = FinishReceipt(paid, discount_percent, text, change); error != kOk) return error;
  request.Put(request.operator_number, 1);
  request.Put(static_cast<uint64_t>(change), 5);
  return kOk;
}

uint8_t FiscalRegister::ConfigureSlip(Request& request) {
  request.Rest();  // the sheet's size, alignment and line intervals
  request.Put(request.operator_number, 1);
  return kOk;
}

// Filling a line again replaces its text; nothing reaches the tape until PrintSlip.
uint8_t FiscalRegister::FillSlip(Request& request) {
  const auto line = static_cast<int>(request.Take(1));
  slip_buffer_[line] = FromAnsi(request.Rest());
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::ClearSlipLine(Request& request) {
  // Clearing a line that holds no text changes nothing and still succeeds.
  slip_buffer_.erase(static_cast<int>(request.Take(1)));
  request.Put(request.operator_number, 1);
  return kOk;
}

// Leaves last_slip_ alone, so the sheet printed last can still be reprinted.
uint8_t FiscalRegister::ClearSlip(Request& request) {
  slip_buffer_.clear();
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::PrintSlip(Request& request) {
  const bool keep = request.Take(1) != 0;  // 0 clears the text once printed
  request.Take(1);                         // what the sheet shows
  // Refused before last_slip_ is cleared, so an empty print does not cost the copy of the previous
  // sheet.
  if (slip_buffer_.empty()) return kWrongMode;
  last_slip_.clear();
  // The copy is taken before the buffer may be cleared, which lets ReprintSlip work whether or not
  // the text was kept.
  for (const auto& [line, text] : slip_buffer_) last_slip_.push_back(text);
  for (const QString& text : last_slip_) Print(text);
  if (!keep) slip_buffer_.clear();
  request.Put(request.operator_number, 1);
  return kOk;
}

// No sheet is modelled, so the command is just confirmed.
uint8_t FiscalRegister::EjectSlip(Request& request) {
  request.Skip(1);
  request.Put(request.operator_number, 1);
  return kOk;
}

// Prints the saved copy, not the buffer, so lines filled or cleared since then do not show.
uint8_t FiscalRegister::ReprintSlip(Request& request) {
  if (last_slip_.empty()) return kWrongMode;
  for (const QString& text : last_slip_) Print(text);
  request.Put(request.operator_number, 1);
  return kOk;
}

}  // namespace tillon::stand
