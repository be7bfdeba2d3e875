// The register's shift and receipts: it keeps the open receipt, the cash in the drawer and the
// shift's takings, refuses what a register refuses, and prints each document on its tape.
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "stands/register/fiscal_register.h"
#include "stands/register/register_request.h"

namespace tillon::stand {
namespace {

// In characters; PrintPair fits its lines to it and the closing rules are drawn with it.
constexpr int kTapeWidth = 36;

// Indexed by receipt type, in the same order as shift_totals_, so a type must be known to lie in 0
// to 3 before it gets here.
const QString kReceiptTitles[] = {u"ПРОДАЖА"_s, u"ПОКУПКА"_s, u"ВОЗВРАТ ПРОДАЖИ"_s, u"ВОЗВРАТ ПОКУПКИ"_s};

// The sign is written apart from the digits: -5 divided by 100 is 0 and would lose its minus,
// while this gives "-0.05".
QString Money(int64_t kopecks) {
  const int64_t whole = std::abs(kopecks);
  return (kopecks < 0 ? u"-"_s : QString()) + QString::number(whole / 100) + u'.' +
         QString::number(whole % 100).rightJustified(2, u'0');
}

// Three decimals, padded with zeros: 1005 gives "1.005", 1500 gives "1.500".
QString Quantity(uint64_t thousandths) {
  return QString::number(thousandths / 1000) + u'.' +
         QString::number(thousandths % 1000).rightJustified(3, u'0');
}

// Cuts at the first zero byte, so the padding of a fixed field does not reach the tape. A field of
// nothing but padding gives an empty string, which the callers take as no text to print.
QString Text(const QByteArray& bytes) { return FromAnsi(bytes).section(QChar(0), 0, 0).trimmed(); }

}  // namespace

// True only in mode 2, an open shift without a receipt. While a receipt is open the mode is 8, so
// a receipt begun in time can still be closed after the 24 hours have passed.
bool FiscalRegister::ShiftOver24Hours() const {
  return mode_ == 2 && Now().ToDays() - shift_opened_.ToDays() > 1.0;
}

// Mode 3 is worked out when asked for while mode_ stays 2, so nothing has to watch the clock. Code
// that tests mode_ directly must ask ShiftOver24Hours as well.
uint8_t FiscalRegister::Mode() const { return ShiftOver24Hours() ? 3 : mode_; }

// The right part keeps its full length and the left is padded or cut to what remains: "=123.45"
// takes 7 characters and leaves 29. The left gets at least one character, so a very long right
// part can overrun the tape's width.
void FiscalRegister::PrintPair(const QString& left, const QString& right) {
  const int room = std::max<int>(kTapeWidth - static_cast<int>(right.size()), 1);
  Print(left.leftJustified(room, u' ', true) + right);
}

// Serves both reports and only reads the counters, so ZReport must call it before clearing them.
// session_number_ counts the closed shifts, hence the + 1 for the current one.
void FiscalRegister::PrintTotals(const QString& title) {
  Print(title);
  Print(u"СМЕНА "_s + QString::number(session_number_ + 1));
  for (int type = 0; type < 4; ++type) PrintPair(kReceiptTitles[type], u"="_s + Money(shift_totals_[type]));
  PrintPair(u"ЧЕКОВ"_s, QString::number(shift_receipts_));
  PrintPair(u"НАЛИЧНОСТЬ В КАССЕ"_s, u"="_s + Money(cash_));
}

// Opens the shift by its own command, only from mode 4. StartReceipt refuses a receipt in that
// mode for the second family, so there this has to come first.
uint8_t FiscalRegister::OpenShift(Request& request) {
  if (mode_ != 4 || drive_closed_) return kWrongMode;
  shift_opened_ = Now();
  opening_begun_ = false;
  mode_ = 2;
  ++document_number_;
  SealDocument(2, 0);
  Print(u"СМЕНА "_s + QString::number(session_number_ + 1) + u" ОТКРЫТА"_s);
  OpenShiftDocument();
  request.Put(request.operator_number, 1);
  return kOk;
}

// Joins the open receipt or opens a new one. With a receipt open, the same operator and type get
// kOk and nothing changes, which is how each further sale line passes through; another operator is
// refused before the type is looked at.
uint8_t FiscalRegister::StartReceipt(int type, uint8_t operator_number) {
  if (receipt_) {
    if (receipt_->operator_number != operator_number) return kOtherOperator;
    return receipt_->type == type ? kOk : kWrongMode;
  }
  if (drive_closed_) return kWrongMode;  // a closed drive only keeps its archive
  if (mode_ == 4) {
    // A register of the second family keeps its shift in the fiscal drive, which must open it first;
    // the classic one opens the shift with its first receipt.
    if (family_ == ModelFamily::kSecond) return kShiftClosed;
    // The opening time is set before the 24-hour test below, which therefore passes for a shift
    // just opened.
    shift_opened_ = Now();
    mode_ = 2;
    Print(u"СМЕНА "_s + QString::number(session_number_ + 1) + u" ОТКРЫТА"_s);
    OpenShiftDocument();
  }
  // Must come before the test of mode_: in an overdue shift mode_ is still 2 and that test alone
  // would let the receipt through.
  if (ShiftOver24Hours()) return kShiftOver24Hours;
  if (mode_ != 2) return kWrongMode;
  receipt_ = Receipt{type, operator_number, 0};
  StartDocument();
  mode_ = 8;
  Print(u"ЧЕК "_s + QString::number(document_number_));
  Print(kReceiptTitles[type]);
  return kOk;
}

uint8_t FiscalRegister::OpenReceipt(Request& request) {
  // Bit 7 opens the receipt as a correction of the drive's records.
  const auto byte = static_cast<int>(request.Take(1));
  // For example 0x82 is type 2, a return of a sale, opened as a correction.
  const int type = byte & 0x7F;
  if (type > 3) return kBadLength;
  // Tested here because StartReceipt would accept a second opening of the same type by the same
  // operator.
  if (receipt_) return kReceiptOpen;
  if (const uint8_t error = StartReceipt(type, request.operator_number); error != kOk) return error;
  // Set only now, since StartReceipt is what creates receipt_.
  receipt_->correction = (byte & 0x80) != 0;
  request.Put(request.operator_number, 1);
  return kOk;
}

// The command code carries the type: 0x80 is a sale, 0x83 a return of a purchase. The fields are
// read strictly in order, because the name is whatever remains after them.
uint8_t FiscalRegister::RegisterLine(Request& request) {
  const int type = static_cast<uint8_t>(request.data[0]) - 0x80;
  const uint64_t quantity = request.Take(5);
  const uint64_t price = request.Take(5);
  request.Take(1 + 4);  // department and taxes
  const QString name = Text(request.Rest());
  if (const uint8_t error = RegisterSaleLine(type, request.operator_number, quantity, price, name);
      error != kOk) {
    return error;
  }
  request.Put(request.operator_number, 1);
  return kOk;
}

// Shared by the plain and the slip commands. It opens the receipt when none is open, so the first
// line is enough to start one. Zero quantity is refused before that, so a bad line does not leave
// an empty receipt behind.
uint8_t FiscalRegister::RegisterSaleLine(int type, uint8_t operator_number, uint64_t quantity, uint64_t price,
                                         const QString& name, std::optional<int64_t> given_sum) {
  if (quantity == 0) return kBadLength;
  if (const uint8_t error = StartReceipt(type, operator_number); error != kOk) return error;
  // Thousandths times kopecks, rounded half up to a kopeck: 1.500 at 3.33 is 1500 * 333 = 499500,
  // plus 500, over 1000, so 500 kopecks. A sum given by the caller is taken as it is.
  const auto sum = given_sum.value_or(static_cast<int64_t>((quantity * price + 500) / 1000));
  receipt_->total += sum;
  OnLineRegistered(name, quantity, price, sum);
  if (!name.isEmpty()) Print(name);
  PrintPair(u"  "_s + Quantity(quantity) + u" X "_s + Money(static_cast<int64_t>(price)),
            u"="_s + Money(sum));
  // back() needs at least one line in open_.lines.
  if (!open_.lines.back().marking_code.isEmpty()) Print(u"  [М] товар с кодом маркировки"_s);
  return kOk;
}

// Takes a line back by its amount, not by looking up the line. The rounding is the same as in
// RegisterSaleLine, so a storno with the same quantity and price cancels a calculated sum to the
// kopeck.
uint8_t FiscalRegister::StornoLine(Request& request) {
  const uint64_t quantity = request.Take(5);
  const uint64_t price = request.Take(5);
  if (!receipt_) return kWrongMode;
  if (receipt_->operator_number != request.operator_number) return kOtherOperator;
  const auto sum = static_cast<int64_t>((quantity * price + 500) / 1000);
  // A storno of the whole total is allowed and leaves zero; one kopeck more is refused, which
  // keeps the total from going negative here.
  if (sum > receipt_->total) return kBadLength;
  receipt_->total -= sum;
  PrintPair(u"СТОРНО"_s, u"=-"_s + Money(sum));
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::DiscountOrCharge(Request& request) {
  // 0x86 is the discount; any other code that is routed here counts as a charge.
  const bool discount = static_cast<uint8_t>(request.data[0]) == 0x86;
  const auto sum = static_cast<int64_t>(request.Take(5));
  request.Skip(4);
  const QString text = Text(request.Rest());
  if (const uint8_t error = ApplyDiscountOrCharge(discount, request.operator_number, sum, text);
      error != kOk) {
    return error;
  }
  request.Put(request.operator_number, 1);
  return kOk;
}

// Shared with the slip commands. Unlike RegisterSaleLine it does not open a receipt. A discount
// may take the total down to zero but not below: from 1000 kopecks, 1000 passes and 1001 is
// refused. A charge has no upper limit.
uint8_t FiscalRegister::ApplyDiscountOrCharge(bool discount, uint8_t operator_number, int64_t sum,
                                              const QString& text) {
  if (!receipt_) return kWrongMode;
  if (receipt_->operator_number != operator_number) return kOtherOperator;
  if (discount && sum > receipt_->total) return kBadLength;
  receipt_->total += discount ? -sum : sum;
  if (!text.isEmpty()) Print(text);
  PrintPair(discount ? u"СКИДКА"_s : u"НАДБАВКА"_s, (discount ? u"=-"_s : u"="_s) + Money(sum));
  return kOk;
}

// Changes nothing. The sum is the one before the discount on the whole receipt, which is only
// worked out when the receipt is closed.
uint8_t FiscalRegister::SubTotal(Request& request) {
  if (!receipt_) return kWrongMode;
  request.Put(request.operator_number, 1);
  request.Put(static_cast<uint64_t>(receipt_->total), 5);
  return kOk;
}

uint8_t FiscalRegister::CloseReceipt(Request& request) {
  std::array<int64_t, 4> paid{};
  for (int64_t& sum : paid) sum = static_cast<int64_t>(request.Take(5));
  // Read as signed: 500 is a discount of five per cent, and 0xFF9C becomes -100, which adds one
  // per cent.
  const auto discount_percent = static_cast<int16_t>(request.Take(2));  // hundredths of a per cent
  request.Skip(4);
  const QString text = Text(request.Rest());
  // FinishReceipt uses receipt_ without testing it and does not compare operators, so both checks
  // belong to its callers.
  if (!receipt_) return kWrongMode;
  if (receipt_->operator_number != request.operator_number) return kOtherOperator;
  int64_t change = 0;
  if (const uint8_t error = FinishReceipt(paid, discount_percent, text, change); error != kOk) return error;
  request.Put(request.operator_number, 1);
  request.Put(static_cast<uint64_t>(change), 5);
  return kOk;
}

// Needs an open receipt. Every refusal comes before the first change of state, so a refused
// closing leaves the receipt, the cash and the totals as they were and the client can try again
// with other sums. `change` means something only when the result is kOk.
uint8_t FiscalRegister::FinishReceipt(const std::array<int64_t, 4>& paid, int16_t discount_percent,
                                      const QString& text, int64_t& change) {
  int64_t total = receipt_->total;
  // Integer division cuts towards zero, so the half that rounds takes the sign of the percentage.
  // A total of 1999 at 500 is (999500 + 5000) / 10000 = 100 off, leaving 1899; at -500 it is -100,
  // giving 2099.
  const int64_t discount = (total * discount_percent + (discount_percent >= 0 ? 5000 : -5000)) / 10000;
  total -= discount;
  const int64_t non_cash = paid[1] + paid[2] + paid[3];
  if (paid[0] + non_cash < total) return kPaidTooLittle;
  // Change is given from the cash alone. This limit keeps it no larger than paid[0], so `cash`
  // below cannot be negative.
  if (non_cash > total) return kNonCashTooMuch;
  change = paid[0] + non_cash - total;
  // For a total of 1899 paid with 1000 in cash and 1000 by another type, the change is 101 and 899
  // stays in the drawer.
  const int64_t cash = paid[0] - change;  // what stays in, or leaves, the drawer
  // A purchase and a return of a sale hand money to the customer, so the drawer must already hold
  // their cash part.
  const bool pays_out = receipt_->type == 1 || receipt_->type == 2;
  if (pays_out && cash > cash_) return kCashShort;
  cash_ += pays_out ? -cash : cash;
  shift_totals_[static_cast<size_t>(receipt_->type)] += total;
  ++shift_receipts_;
  ++document_number_;
  // The drive signs the receipt with the tags the client added, then lets the open document go.
  const DriveDocument& document =
      AddDocument(receipt_->correction ? 31 : 3, ReceiptTags(receipt_->type, total, paid),
                  OperationOf(receipt_->type), total);
  SealDocument(3, total);
  if (discount != 0) PrintPair(u"СКИДКА НА ЧЕК"_s, u"=-"_s + Money(discount));
  if (!text.isEmpty()) Print(text);
  PrintPair(u"ИТОГ"_s, u"="_s + Money(total));
  const QString payments[] = {u"НАЛИЧНЫМИ"_s, u"ТИП ОПЛАТЫ 2"_s, u"ТИП ОПЛАТЫ 3"_s, u"ТИП ОПЛАТЫ 4"_s};
  for (int i = 0; i < 4; ++i) {
    if (paid[i] != 0) PrintPair(payments[i], u"="_s + Money(paid[i]));
  }
  PrintPair(u"СДАЧА"_s, u"="_s + Money(change));
  PrintPair(u"ФД"_s, QString::number(document.number));
  PrintPair(u"ФП"_s, QString::number(document.sign));
  Print(QString(kTapeWidth, u'-'));
  // Must follow AddDocument and the totals, which still read receipt_. The mode goes back to 2,
  // since the shift outlives the receipt.
  receipt_.reset();
  mode_ = 2;
  return kOk;
}

// Sales reach the cash and the shift's totals only in FinishReceipt, so there is nothing to take
// back here. The cancelled receipt still uses up a document number, and a shift that it opened
// stays open.
uint8_t FiscalRegister::CancelReceipt(Request& request) {
  if (!receipt_) return kWrongMode;
  if (receipt_->operator_number != request.operator_number) return kOtherOperator;
  receipt_.reset();
  pending_code_.reset();  // a code bound to the receipt goes with it
  StartDocument();
  mode_ = 2;
  ++document_number_;
  Print(u"ЧЕК АННУЛИРОВАН"_s);
  Print(QString(kTapeWidth, u'-'));
  request.Put(request.operator_number, 1);
  return kOk;
}

// A closed shift does not refuse it, because ShiftOver24Hours is false outside mode 2. The number
// in the answer is the one after the increment.
uint8_t FiscalRegister::CashIn(Request& request) {
  const auto sum = static_cast<int64_t>(request.Take(5));
  if (receipt_) return kReceiptOpen;
  if (ShiftOver24Hours()) return kShiftOver24Hours;
  cash_ += sum;
  ++document_number_;
  PrintPair(u"ВНЕСЕНИЕ"_s, u"="_s + Money(sum));
  request.Put(request.operator_number, 1);
  request.Put(document_number_, 2);
  return kOk;
}

uint8_t FiscalRegister::CashOut(Request& request) {
  const auto sum = static_cast<int64_t>(request.Take(5));
  if (receipt_) return kReceiptOpen;
  if (ShiftOver24Hours()) return kShiftOver24Hours;
  // The drawer may be emptied to zero but not overdrawn.
  if (sum > cash_) return kCashShort;
  cash_ -= sum;
  ++document_number_;
  PrintPair(u"ВЫПЛАТА"_s, u"="_s + Money(sum));
  request.Put(request.operator_number, 1);
  request.Put(document_number_, 2);
  return kOk;
}

// Clears nothing and has no 24-hour test, so it can still be taken in an overdue shift.
uint8_t FiscalRegister::XReport(Request& request) {
  if (receipt_) return kReceiptOpen;
  ++document_number_;
  PrintTotals(u"ОТЧЕТ БЕЗ ГАШЕНИЯ"_s);
  Print(QString(kTapeWidth, u'-'));
  request.Put(request.operator_number, 1);
  return kOk;
}

// Has no 24-hour test, as closing is the way out of an overdue shift. The totals, the shift's
// number and its document come first and the counters are cleared after, otherwise the report
// would show zeros.
uint8_t FiscalRegister::ZReport(Request& request) {
  if (receipt_) return kReceiptOpen;
  // Only the administrator and the system administrator close the shift.
  if (request.operator_number < 29) return kWrongPassword;
  if (mode_ == 4) return kShiftClosed;
  closing_begun_ = false;
  ++document_number_;
  SealDocument(5, 0);
  PrintTotals(u"ОТЧЕТ С ГАШЕНИЕМ"_s);
  Print(u"СМЕНА "_s + QString::number(session_number_ + 1) + u" ЗАКРЫТА"_s);
  const DriveDocument& document = AddDocument(5, ShiftTags());
  PrintPair(u"ФД"_s, QString::number(document.number));
  PrintPair(u"ФП"_s, QString::number(document.sign));
  Print(QString(kTapeWidth, u'-'));
  // Moved on only after the printing: with 4 closed shifts the report says 5, and the next opening
  // then says 6.
  ++session_number_;
  receipts_in_shift_ = 0;
  shift_totals_ = {};
  shift_receipts_ = 0;
  // Table 1, field 1: the cash is cleared with the shift.
  if (tables_[1].cells[0][0].value.at(0) == 1) cash_ = 0;
  mode_ = 4;
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::PrintWideString(Request& request) {
  request.Skip(1);
  Print(Text(request.Rest()));
  request.Put(request.operator_number, 1);
  return kOk;
}

// font_lines_ keeps the bytes exactly as sent together with the font, while the tape gets the text
// up to the first zero byte. It is not trimmed, so leading spaces survive.
uint8_t FiscalRegister::PrintStringWithFont(Request& request) {
  request.Take(1);  // tapes
  const auto font = static_cast<int>(request.Take(1));
  const QByteArray text = request.Rest();
  font_lines_.push_back({font, text});
  Print(FromAnsi(text).section(QChar(0), 0, 0));
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::FeedDocument(Request& request) {
  request.Take(1);  // tapes
  const auto lines = static_cast<int>(request.Take(1));
  // Blank lines go through Print like any text; a count of 0 feeds nothing and still succeeds.
  for (int i = 0; i < lines; ++i) Print({});
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::OpenDrawer(Request& request) {
  const auto drawer = static_cast<size_t>(request.Take(1));
  // Guards the index into drawer_openings_, which counts the openings of each drawer separately.
  if (drawer >= drawer_openings_.size()) return kBadLength;
  ++drawer_openings_[drawer];
  drawer_open_ = true;
  request.Put(request.operator_number, 1);
  return kOk;
}

// The cut byte: 0 a full cut, 1 a partial one; the classic register's firmware (build 4766 of
// 30.01.2006) reads it the other way round.
uint8_t FiscalRegister::CutTape(Request& request) {
  const auto cut = request.Take(1);
  if (cut > 1) return kBadLength;
  const bool inverted = family_ == ModelFamily::kClassic;
  // The second field is true for a partial cut: byte 1 normally, byte 0 on the classic family,
  // where the comparison turns the meaning round. tape_.size() places the cut after the lines
  // printed so far.
  cuts_.push_back({tape_.size(), (cut == 1) != inverted});
  request.Put(request.operator_number, 1);
  return kOk;
}

// A symbol of the user font: its code, width in dots and height in lines, then its dots, a line of
// ceil(width / 8) bytes at a time.
uint8_t FiscalRegister::LoadFontSymbol(Request& request) {
  // The fixed fields take 1 + 2 + 2 bytes and must be there before Take reads them.
  if (request.Left() < 5) return kBadLength;
  const auto code = static_cast<int>(request.Take(1));
  const auto width = static_cast<int>(request.Take(2));
  const auto height = static_cast<int>(request.Take(2));
  const QByteArray dots = request.Rest();
  // A width that is not a multiple of 8 is padded to whole bytes: 10 dots by 16 lines is 2 * 16 =
  // 32 bytes. Loading a code again replaces its symbol.
  if (width < 1 || height < 1 || dots.size() != (width + 7) / 8 * height) return kBadLength;
  user_font_[code] = {width, height, dots};
  return kOk;
}

// The end of a printed document: a rule, with the trailer when the mode asks for it.
uint8_t FiscalRegister::FinishDocument(Request& request) {
  // Only prints: an open receipt and the mode stay as they are, so this does not stand in for
  // CloseReceipt.
  const auto mode = request.Take(1);
  if (mode > 1) return kBadLength;
  if (mode == 1) Print(u"СПАСИБО ЗА ПОКУПКУ"_s);
  Print(QString(kTapeWidth, u'-'));
  request.Put(request.operator_number, 1);
  return kOk;
}

}  // namespace tillon::stand
