// Protocol number 2, "Cash Control 2.11".
#include <map>

#include "driver/engine/fiscal_printer.h"
#include "driver/plugins/cash_control/frame_protocols.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {
namespace {

using Frame = TCashControlProtocol211::TCashFrame211;

// Reports each finished driver command as one or more frames appended to Packets. AfterCommand
// chooses the frame type from the command code, Header fills the fields shared by the frames, and
// SendFrame writes them out in the order that kHeader and Layouts give, with AddField turning an F
// value into text. Filling a frame may query the driver, and such a query passes through
// AfterCommand too, which is how the cached model, serial and shift values arrive. A closing needs
// BeforeCommand first, because CloseCheck uses the subtotal saved there.
enum class F {
  Mark,
  Version,
  Event,
  Maker,
  ModelID,
  Blank,
  CashRegisterID,
  Moment,
  CashierID,
  CashierName,
  CashierType,
  ShiftNumber,
  DocumentType,
  FiscalDeviceID,
  MinusOne,
  GoodsName,
  GoodsPrice,
  GoodsQuant,
  GoodsAmount,
  CurrencyCode,
  Amount,
  Zero,
  ZeroAmount,
  DiscountAmount,
  PayType,
  Payment,
  One,
  FiscalDocNumber,
  Text,
};

// These eleven fields take positions 0 to 10, so the event is field 2, the cashier ID is field 8,
// and a layout from Layouts begins at field 11.
constexpr std::initializer_list<F> kHeader = {F::Mark,      F::Version,     F::Event,          F::Maker,
                                              F::ModelID,   F::Blank,       F::CashRegisterID, F::Moment,
                                              F::CashierID, F::CashierName, F::CashierType};

// The fields between the header and the error code, by frame type; 9001 has no cashier fields.
const std::map<int32_t, std::vector<F>>& Layouts() {
  using enum F;
  // The document's identifiers: type, then the empty document ID and fiscal operator number.
#define DOC DocumentType, Blank, Blank
  // Receivers find a field by its position alone, so adding or moving an entry shifts all that
  // follow it. In 2024, DOC takes 11 to 13, CurrencyCode 14, PayType 17 and Payment 24. An empty
  // list means that the error code comes straight after the header. 9001 spells out its own
  // opening fields because SendFrame leaves kHeader out for it.
  static const std::map<int32_t, std::vector<F>> layouts = {
      {1001, {}},
      {1003, {}},
      {1007, {ShiftNumber}},
      {2000, {DOC, FiscalDeviceID, ShiftNumber, Blank}},
      {2001, {DOC, FiscalDeviceID, ShiftNumber, Blank}},
      {2002,
       {DOC, MinusOne, Blank, Blank, GoodsName, GoodsPrice, GoodsQuant, GoodsAmount, CurrencyCode, Amount,
        Zero, Zero, Blank, ZeroAmount, DiscountAmount}},
      {2006,
       {DOC, MinusOne, Blank, Blank, GoodsName, GoodsQuant, GoodsAmount, CurrencyCode, Amount, Zero, Blank,
        ZeroAmount, DiscountAmount}},
      {2015, {DOC, Amount, DiscountAmount}},
      {2018, {DOC, CurrencyCode, Amount, DiscountAmount}},
      {2022, {DOC, CurrencyCode, Amount, DiscountAmount}},
      {2024,
       {DOC, CurrencyCode, Amount, DiscountAmount, PayType, Zero, Blank, Blank, Zero, Blank, Blank, Payment}},
      {2025, {DOC, One, Blank}},
      {2027, {DOC, CurrencyCode, Amount, Zero, Blank, DiscountAmount}},
      {3000, {DOC, FiscalDeviceID}},
      {3001, {DOC, FiscalDeviceID, FiscalDocNumber, One, CurrencyCode, Amount}},
      {3002, {DOC, FiscalDeviceID, FiscalDocNumber, One, CurrencyCode, Amount}},
      {9001, {Mark, Version, Event, Maker, ModelID, Blank, CashRegisterID, Moment, Text}},
  };
#undef DOC
  return layouts;
}

// Writes exactly one field per call, which keeps the positions in Layouts true. The switch has a
// case for each enumerator and no default, so a new F value needs its own case or its field goes
// missing.
void AddField(TCashControlFrame& out, F field, const Frame& frame) {
  switch (field) {
    case F::Mark: return out.Add(u"#CREP"_s);
    case F::Version: return out.AddInt(211);
    case F::Event: return out.AddInt(frame.EventID);
    case F::Maker: return out.AddStr(u"КОРВЕЛ-Т"_s);
    case F::ModelID: return out.Add(frame.ModelID);
    // An empty field still takes its place between two separators.
    case F::Blank: return out.Add({});
    case F::CashRegisterID: return out.Add(frame.CashRegisterID);
    case F::Moment: return out.AddDate(frame.DateTime_);
    case F::CashierID: return out.Add(frame.CashierID);
    case F::CashierName: return out.Add(frame.CashierName);
    case F::CashierType: return out.AddInt(frame.CashierType);
    case F::ShiftNumber: return out.AddInt(frame.ShiftNumber);
    case F::DocumentType: return out.AddInt(frame.DocumentType);
    case F::FiscalDeviceID: return out.Add(frame.FiscalDeviceID);
    case F::MinusOne: return out.AddInt(-1);
    case F::GoodsName: return out.Add(frame.GoodsName);
    case F::GoodsPrice: return out.AddSumm(frame.GoodsPrice);
    case F::GoodsQuant: return out.AddQuantity(frame.GoodsQuant);
    case F::GoodsAmount: return out.AddSumm(frame.GoodsAmount);
    case F::CurrencyCode: return out.AddInt(810);
    case F::Amount: return out.AddSumm(frame.Amount);
    case F::Zero: return out.AddInt(0);
    // Unlike Zero, which gives "0", this goes through AddSumm and gives "0.00".
    case F::ZeroAmount: return out.AddSumm(0);
    case F::DiscountAmount: return out.AddSumm(frame.DiscountAmount);
    case F::PayType: return out.AddInt(frame.PayType);
    case F::Payment: return out.AddSumm(frame.Payment);
    case F::One: return out.AddInt(1);
    case F::FiscalDocNumber: return out.AddInt(frame.FiscalDocNumber);
    case F::Text: return out.Add(frame.Text);
  }
}

}  // namespace

// Builds a frame with the values common to the types; callers add the rest and the error code.
// Totals are copied as they stand now, so a caller that changes the receipt must do it before
// calling this if the frame is to show the change.
TCashControlProtocol211::TCashFrame211 TCashControlProtocol211::Header(int32_t Event,
                                                                       std::optional<int32_t> Cashier) {
  Frame frame;
  frame.EventID = Event;
  frame.ModelID = GetModelID();
  frame.CashRegisterID = GetCashRegisterID();
  frame.DateTime_ = FTracker.GetDateTime();
  // A printed line carries no cashier, so a 9001 frame does not look the operator up and cannot
  // set off a logout or login.
  if (Event != 9001) {
    // Without a given cashier, GetOperatorNumber may first queue 1003 and 1001, which puts them
    // ahead of the frame being built. Those two frames pass their cashier in, otherwise the two
    // methods would call each other without end.
    const int32_t cashier = Cashier ? *Cashier : GetOperatorNumber();
    frame.CashierID = QString::number(cashier);
    frame.CashierName = GetOperatorName();
    frame.CashierType = TReceiptTracker::OperatorType(cashier);
  }
  frame.DocumentType = GetDocumentType();
  frame.Amount = FTracker.Receipt.FTotal;
  frame.DiscountAmount = FTracker.Receipt.FDiscountAmount;
  return frame;
}

// Encodes the frame and queues it. The last field is FCommandResult when that is not 0; the
// ErrorCode set by the caller shows only when the command itself succeeded.
void TCashControlProtocol211::SendFrame(TCashFrame211 Frame) {
  const auto layout = Layouts().find(Frame.EventID);
  // The type is checked before anything is written, so an unknown one throws and leaves Packets as
  // it was.
  if (layout == Layouts().end()) throw Error(u"Неизвестный тип кадра"_s);
  TCashControlFrame out;
  if (Frame.EventID != 9001) {
    for (const F field : kHeader) AddField(out, field, Frame);
  }
  for (const F field : layout->second) AddField(out, field, Frame);
  // A refused command is never reported as done because a query of the protocol succeeded since.
  out.AddInt(FCommandResult != 0 ? FCommandResult : Frame.ErrorCode);
  Packets.push_back(out.Encode());
}

// Returns the driver's operator and, when it differs from the tracked one, queues the change
// first. Going from operator 1 to 2 gives 1003 with cashier 1, then 1001 with cashier 2. A tracked
// number of 0 means that nobody has logged in yet, so only 1001 goes out.
int32_t TCashControlProtocol211::GetOperatorNumber() {
  const int32_t number = Driver.OperatorNumber;
  if (number == FTracker.OperatorNumber) return number;
  if (FTracker.OperatorNumber != 0) {
    TCashFrame211 logout = Header(1003, FTracker.OperatorNumber);
    logout.ErrorCode = Driver.ResultCode;
    SendFrame(logout);
  }
  // Stored before the login frame is built, so that later calls see equal numbers and send no
  // second login.
  FTracker.OperatorNumber = number;
  TCashFrame211 login = Header(1001, number);
  login.ErrorCode = Driver.ResultCode;
  SendFrame(login);
  return number;
}

// If the query brings no model, the cache stays empty, the field goes out empty, and the next
// frame asks again.
QString TCashControlProtocol211::GetModelID() {
  if (FModelID.isEmpty()) Driver.GetDeviceMetrics();  // its own hook fills the cache
  return FModelID;
}

// The answer is stored by the 0x11 case of AfterCommand, which fills the fiscal device ID and the
// shift number from the same reply.
QString TCashControlProtocol211::GetCashRegisterID() {
  if (FCashRegisterID.isEmpty()) Driver.GetECRStatus();
  return FCashRegisterID;
}

QString TCashControlProtocol211::GetFiscalDeviceID() {
  if (FFiscalDeviceID.isEmpty()) Driver.GetECRStatus();
  return FFiscalDeviceID;
}

// Zero stands for "not known yet", so a register that reports 0 is asked again at each call.
int32_t TCashControlProtocol211::GetShiftNumber() {
  if (FDayNumber == 0) Driver.GetECRStatus();
  return FDayNumber;
}

void TCashControlProtocol211::BeforeCommand(int32_t Code) {
  // The same three codes lead to CloseCheck in AfterCommand; a closing code added there needs
  // adding here, or its total would fall back to the cash sum.
  if (Code != 0x85 && Code != 0x8E && Code != 0xFF45) return;
  // Asked before the closing, while the receipt is still open; its frame goes out after the
  // closing, where the protocol puts it.
  FAskingSubtotal = true;
  const int rc = Driver.CheckSubTotal();
  FAskingSubtotal = false;
  // Kept for the 2018 frame, since Driver.ResultCode will hold the result of the closing by the
  // time that frame is built.
  FClosingSubtotalResult = Driver.ResultCode;
  // Cleared before the new value is known, so a failed query cannot leave the total of an earlier
  // receipt behind.
  FClosingSubtotal.reset();
  if (rc == 0) FClosingSubtotal = Driver.Summ1.ToDouble();
}

// Runs after a command and sends the frames that belong to its code; codes not listed send
// nothing.
void TCashControlProtocol211::AfterCommand(int32_t Code) {
  // The queries made below re-enter with results of their own.
  const int32_t outer_result = FCommandResult;
  // Held for the whole call so that SendFrame still knows the outcome of this command. If a sale
  // is refused and a status query then succeeds, Driver.ResultCode may read 0, yet the frame
  // carries the refusal.
  FCommandResult = Driver.ResultCode;
  // Puts the outer command's result back on every way out, a throw included.
  const ScopeGuard restore([&] { FCommandResult = outer_result; });
  switch (Code) {
    case 0x11:
      if (Driver.ResultCode < 0) return;
      // A missing serial number or INN is stored as question marks, not as an empty string,
      // because an empty cache would make each later frame query the register again.
      FCashRegisterID = Driver.SerialNumber.isEmpty() ? u"????????"_s : Driver.SerialNumber;
      FFiscalDeviceID = Driver.INN.isEmpty() ? u"????????????"_s : Driver.INN;
      FDayNumber = Driver.SessionNumber;
      return;
    case 0xFC:
      if (Driver.ResultCode >= 0) FModelID = QString::number(Driver.FUModel);
      return;
    case 0x12:
    case 0x17:
    case 0x2F: {
      FTracker.AddPrintedLine(Driver.StringForPrinting);
      TCashFrame211 frame = Header(9001, std::nullopt);
      frame.Text = Driver.StringForPrinting;
      frame.ErrorCode = Driver.ResultCode;
      return SendFrame(frame);
    }
    case 0x28: {
      TCashFrame211 frame = Header(3000, std::nullopt);
      frame.FiscalDeviceID = GetFiscalDeviceID();
      frame.ErrorCode = Driver.ResultCode;
      return SendFrame(frame);
    }
    case 0x41: {
      TCashFrame211 frame = Header(1007, std::nullopt);
      frame.ShiftNumber = GetShiftNumber();
      frame.ErrorCode = Driver.ResultCode;
      return SendFrame(frame);
    }
    case 0x50:
    case 0x51: {
      TCashFrame211 frame = Header(Code == 0x50 ? 3002 : 3001, std::nullopt);
      frame.FiscalDeviceID = GetFiscalDeviceID();
      frame.FiscalDocNumber = Driver.DocumentNumber + 1;
      // Replaces the receipt total that Header put there with the sum of this cash operation.
      frame.Amount = Driver.Summ1.ToDouble();
      frame.ErrorCode = Driver.ResultCode;
      SendFrame(frame);
      FTracker.PrintedLines.clear();
      return;
    }
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0xFF46: return AddWare();
    case 0x84: {
      // Goes first so that 2000 precedes the 2006 frame when this command begins the receipt.
      OpenReceipt();
      TCashFrame211 frame = Header(2006, std::nullopt);
      frame.GoodsName = Driver.StringForPrinting;
      frame.GoodsQuant = QuantityOf(Driver);
      // Money is counted in ten-thousandths here, hence the division. The product is rounded to a
      // whole unit before GetFRSumm takes it.
      frame.GoodsAmount = static_cast<double>(GetFRSumm(
                              Driver, static_cast<int64_t>(std::nearbyint(
                                          frame.GoodsQuant * static_cast<double>(PriceOf(Driver)))))) /
                          10000;
      frame.ErrorCode = Driver.ResultCode;
      return SendFrame(frame);
    }
    case 0x85:
    case 0x8E:
    case 0xFF45: return CloseCheck();
    case 0x86:
    case 0x8B:
    case 0x87:
    case 0x8A: {
      const double amount = Driver.Summ1.ToDouble();
      // The receipt is changed before Header copies its totals, so the 2027 frame shows the new
      // discount. Codes 0x86 and 0x8B pass the sum as it is and the other two pass it negated: 5
      // becomes 5 or -5.
      if (Driver.ResultCode == 0) FTracker.Receipt.Discount(Code == 0x86 || Code == 0x8B ? amount : -amount);
      TCashFrame211 frame = Header(2027, std::nullopt);
      frame.ErrorCode = Driver.ResultCode;
      return SendFrame(frame);
    }
    case 0x88: {
      // The frame is built while the receipt is still open, because Header reads its totals.
      TCashFrame211 frame = Header(2015, std::nullopt);
      frame.ErrorCode = Driver.ResultCode;
      SendFrame(frame);
      FTracker.Receipt.Close();
      FTracker.PrintedLines.clear();
      return;
    }
    case 0x89: {
      // This is the query made by BeforeCommand. CloseCheck sends the 2018 frame for it, so one
      // sent here would be a duplicate.
      if (FAskingSubtotal) return;
      TCashFrame211 frame = Header(2018, std::nullopt);
      frame.ErrorCode = Driver.ResultCode;
      return SendFrame(frame);
    }
    case 0x8D: return OpenReceipt();
    default: return;
  }
}

// Sends 2000 once per receipt. It may be called for every item: it does nothing if the command
// failed or the receipt is already open.
void TCashControlProtocol211::OpenReceipt() {
  if (Driver.ResultCode != 0 || FTracker.Receipt.FOpened) return;
  FTracker.PCBeginTime = Now();
  FTracker.ECRBeginTime = DateTime::FromDays(Driver.FECRDate + Driver.FECRTime);
  TCashFrame211 frame = Header(2000, std::nullopt);
  frame.FiscalDeviceID = GetFiscalDeviceID();
  frame.ShiftNumber = GetShiftNumber();
  frame.ErrorCode = Driver.ResultCode;
  SendFrame(frame);
  // Marked open only after the frame is queued, so if SendFrame throws, the next item tries again.
  FTracker.Receipt.Open();
}

void TCashControlProtocol211::AddWare() {
  // Read before OpenReceipt and Header, which may query the driver. Without a name line from the
  // tracker, the text of the command itself is used.
  const QString name = FTracker.WareNameLine(Params).value_or(Driver.StringForPrinting);
  OpenReceipt();
  TCashFrame211 frame = Header(2002, std::nullopt);
  frame.GoodsName = name;
  // A price of 45.50 is 455000 in ten-thousandths. Two pieces give 910000, sent as 91.00.
  const int64_t price = GetFRSumm(Driver, PriceOf(Driver));
  frame.GoodsPrice = static_cast<double>(price) / 10000;
  frame.GoodsQuant = QuantityOf(Driver);
  frame.GoodsAmount =
      static_cast<double>(GetFRSumm(
          Driver, static_cast<int64_t>(std::nearbyint(frame.GoodsQuant * static_cast<double>(price))))) /
      10000;
  frame.ErrorCode = Driver.ResultCode;
  SendFrame(frame);
  FTracker.PrintedLines.clear();
}

// A successful closing sends 2018, 2027 if there is a discount, 2022, one 2024 per payment, 2025
// and then 2001. A failed one sends just 2001 with its error and leaves the tracked receipt open.
void TCashControlProtocol211::CloseCheck() {
  if (Driver.ResultCode == 0) {
    const double cash = Driver.Summ1.ToDouble();
    // Kept aside, as the queries that Header may make can change Driver.ResultCode.
    const int32_t result = Driver.ResultCode;
    TCashFrame211 subtotal = Header(2018, std::nullopt);
    subtotal.ErrorCode = FClosingSubtotal ? 0 : FClosingSubtotalResult;
    SendFrame(subtotal);
    // Set after the 2018 frame is built, so that frame carries the earlier total, while 2022 and
    // 2024 carry this one. The cash sum is only a fallback: for a subtotal of 91 paid with 100,
    // the total is 91.
    FTracker.Receipt.FTotal = FClosingSubtotal.value_or(cash);
    if (Driver.DiscountOnCheck > 0) {
      // Needs FTotal, so it must follow the line that sets it.
      FTracker.Receipt.PercentDiscount(Driver.DiscountOnCheck);
      TCashFrame211 frame = Header(2027, std::nullopt);
      frame.ErrorCode = result;
      SendFrame(frame);
    }
    TCashFrame211 total = Header(2022, std::nullopt);
    total.ErrorCode = result;
    SendFrame(total);
    const Currency payments[] = {Driver.Summ1, Driver.Summ2, Driver.Summ3, Driver.Summ4};
    for (int i = 0; i < 4; ++i) {
      // Unused payment slots send nothing, but the others keep their number: a receipt paid by
      // Summ2 alone gives a single 2024 with type 2.
      if (payments[i] == 0) continue;
      TCashFrame211 payment = Header(2024, std::nullopt);
      payment.PayType = i + 1;
      payment.Payment = payments[i].ToDouble();
      payment.ErrorCode = result;
      SendFrame(payment);
    }
    TCashFrame211 printed = Header(2025, std::nullopt);
    printed.ErrorCode = result;
    SendFrame(printed);
    // Closed after the frames that report its totals, which lets the next sale send a new 2000.
    FTracker.Receipt.Close();
  }
  // Dropped after a failed closing as well, so no later receipt can pick it up.
  FClosingSubtotal.reset();
  TCashFrame211 end = Header(2001, std::nullopt);
  end.FiscalDeviceID = GetFiscalDeviceID();
  end.ShiftNumber = GetShiftNumber();
  end.ErrorCode = Driver.ResultCode;
  SendFrame(end);
  FTracker.PrintedLines.clear();
}

}  // namespace tillon::driver
