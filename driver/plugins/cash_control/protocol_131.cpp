// Protocol number 0, "Cash Control 1.31".
#include <map>

#include "driver/engine/fiscal_printer.h"
#include "driver/plugins/cash_control/frame_protocols.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {
namespace {

using Frame = TCashControlProtocol_1_31::TCashFrame_1_31;

enum class F {
  Mark,
  Event,
  Maker,
  UModel,
  Blank,
  Serial,
  Moment,
  OperatorNumber,
  OperatorName,
  OperatorType,
  Zero,
  DocumentType,
  DocumentNumber,
  MinusOne,
  One,
  Text,
  TextLength,
  QuotedText,
  Price,
  Quantity,
  GoodsSumm,
  RecSumm,
  DiscSumm,
  PayType,
  PaySumm,
  ChangeSumm,
  Summ,
  Result,
};

constexpr std::initializer_list<F> kHeader = {F::Mark,         F::Event,       F::Maker,  F::UModel,
                                              F::Blank,        F::Serial,      F::Moment, F::OperatorNumber,
                                              F::OperatorName, F::OperatorType};

// The fields after the header, by frame type; 9001 has a short header of its own.
const std::map<int32_t, std::vector<F>>& Layouts() {
  using enum F;
  static const std::map<int32_t, std::vector<F>> layouts = {
      {1001, {Zero}},
      {1003, {Result}},
      {2000, {DocumentType, DocumentNumber, Blank, Result}},
      {2001, {DocumentType, DocumentNumber, QuotedText, Result}},
      {2002,
       {DocumentType, DocumentNumber, MinusOne, Blank, Blank, QuotedText, Price, Quantity, GoodsSumm, RecSumm,
        Blank, Blank, Blank, Blank, DiscSumm, Result}},
      {2006,
       {DocumentType, DocumentNumber, MinusOne, Blank, Blank, QuotedText, Price, Quantity, Blank, RecSumm,
        Blank, Blank, Blank, Blank, DiscSumm, Result}},
      {2015, {DocumentType, DocumentNumber, RecSumm, DiscSumm, Result}},
      {2018, {DocumentType, DocumentNumber, RecSumm, DiscSumm, Result}},
      {2022, {DocumentType, DocumentNumber, One, RecSumm, DiscSumm, Blank, Blank, Blank, Result}},
      {2024,
       {DocumentType, DocumentNumber, RecSumm, DiscSumm, PayType, Blank, Blank, PaySumm, ChangeSumm, Result}},
      {2025, {DocumentType, DocumentNumber, One, Blank, Blank, Result}},
      {2027, {DocumentType, DocumentNumber, RecSumm, Blank, Blank, DiscSumm, Result}},
      {3000, {DocumentType, DocumentNumber, Result}},
      {3001, {DocumentType, DocumentNumber, One, Summ, Result}},
      {3002, {DocumentType, DocumentNumber, One, Summ, Result}},
      {9001, {Mark, Event, Maker, UModel, Blank, Serial, Moment, TextLength, Text, Result}},
  };
  return layouts;
}

double Units(int64_t ten_thousandths) { return static_cast<double>(ten_thousandths) / 10000; }

void AddField(TCashControlFrame& out, F field, const Frame& frame) {
  switch (field) {
    case F::Mark: return out.Add(u"#CREP"_s);
    case F::Event: return out.AddInt(frame.EventID);
    case F::Maker: return out.AddStr(u"КОРВЕЛ-Т"_s);
    case F::UModel: return out.Add(frame.UModel);
    case F::Blank: return out.Add({});
    case F::Serial: return out.Add(frame.Serial);
    case F::Moment: return out.AddDate(frame.ECRDateTime);
    case F::OperatorNumber: return out.AddInt(frame.OperatorNumber);
    case F::OperatorName: return out.AddStr(frame.OperatorName);
    case F::OperatorType: return out.AddInt(TReceiptTracker::OperatorType(frame.OperatorNumber));
    case F::Zero: return out.AddInt(0);
    case F::DocumentType: return out.Add(frame.DocumentType);
    case F::DocumentNumber: return out.Add(frame.DocumentNumber);
    case F::MinusOne: return out.AddInt(-1);
    case F::One: return out.AddInt(1);
    case F::Text: return out.Add(frame.StringForPrinting);
    case F::TextLength: return out.AddInt(frame.StringForPrinting.size());
    case F::QuotedText: return out.AddStr(frame.StringForPrinting);
    case F::Price: return out.AddSumm(Units(frame.Price));
    case F::Quantity: return out.AddQuantity(frame.Quantity);
    case F::GoodsSumm: return out.AddSumm(Units(frame.GoodsSumm));
    case F::RecSumm: return out.AddSumm(Units(frame.RecSumm));
    case F::DiscSumm: return out.AddSumm(Units(frame.DiscSumm));
    case F::PayType: return out.AddInt(frame.PayType);
    case F::PaySumm: return out.AddSumm(frame.PaySumm);
    case F::ChangeSumm: return out.AddSumm(frame.ChangeSumm);
    case F::Summ: return out.AddSumm(frame.Summ);
    case F::Result: return out.AddInt(frame.ResultCode);
  }
}

QByteArray Encode(const Frame& frame) {
  const auto layout = Layouts().find(frame.EventID);
  if (layout == Layouts().end()) throw Error(u"Неизвестный тип кадра"_s);
  TCashControlFrame out;
  if (frame.EventID != 9001) {
    for (const F field : kHeader) AddField(out, field, frame);
  }
  for (const F field : layout->second) AddField(out, field, frame);
  return out.Encode();
}

}  // namespace

void TCashControlProtocol_1_31::BeforeCommand(int32_t Code) {
  if (Code != 0x85 && Code != 0x8E && Code != 0xFF45) return;
  // The closing's first payment is put back after the subtotal request has overwritten it; the
  // request passes through the hooks, so its own frame 2018 goes out ahead of the closing.
  const Currency first_payment = Driver.Summ1;
  const ScopeGuard put_back([&] { Driver.Summ1 = first_payment; });
  Driver.CheckSubTotal();
  FTracker.Receipt.FTotal = Driver.Summ1.ToDouble();
}

void TCashControlProtocol_1_31::AfterCommand(int32_t Code) {
  TCashProtocol::AfterCommand(Code);
  if (Driver.ResultCode != 0) return;
  switch (Code) {
    case 0x12:
    case 0x17:
    case 0x2F: FTracker.AddPrintedLine(Driver.StringForPrinting); return SendFrame(9001);
    case 0x28: return SendFrame(3000);
    case 0x50:
    case 0x51:
      SendFrame(Code == 0x50 ? 3002 : 3001);
      FTracker.PrintedLines.clear();
      return;
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0xFF46: return AddWare();
    case 0x84: OpenReceipt(); return SendFrame(2006);
    case 0x85:
    case 0x8E:
    case 0xFF45: {
      if (Driver.DiscountOnCheck > 0) {
        FTracker.Receipt.PercentDiscount(Driver.DiscountOnCheck);
        SendFrame(2027);
      }
      if (Driver.Summ1 != 0) Payment(1, Driver.Summ1.ToDouble(), Driver.Change.ToDouble());
      const Currency others[] = {Driver.Summ2, Driver.Summ3, Driver.Summ4};
      for (int i = 0; i < 3; ++i) {
        if (others[i] != 0) Payment(i + 2, others[i].ToDouble(), 0);
      }
      SendFrame(2022);
      SendFrame(2025);
      SendFrame(2001);
      FTracker.Receipt.Close();
      FTracker.PrintedLines.clear();
      return;
    }
    case 0x86:
    case 0x8B: FTracker.Receipt.Discount(Driver.Summ1.ToDouble()); return SendFrame(2027);
    case 0x87:
    case 0x8A: FTracker.Receipt.Discount(-Driver.Summ1.ToDouble()); return SendFrame(2027);
    case 0x88:
      SendFrame(2015);
      FTracker.Receipt.Close();
      FTracker.PrintedLines.clear();
      return;
    case 0x89: return SendFrame(2018);
    case 0x8D: return OpenReceipt();
    default: return;
  }
}

void TCashControlProtocol_1_31::Payment(int32_t PayType, double Amount, double Change) {
  FFrame.PayType = PayType;
  FFrame.PaySumm = Amount;
  FFrame.ChangeSumm = Change;
  SendFrame(2024);
}

void TCashControlProtocol_1_31::SendFrame(int32_t Event) {
  const int32_t number = Driver.OperatorNumber;
  if (number != FTracker.OperatorNumber) {
    if (FTracker.OperatorNumber != 0) DoSendFrame(1003);  // still the operator being left
    FTracker.OperatorNumber = number;
    DoSendFrame(1001);
  }
  DoSendFrame(Event);
}

void TCashControlProtocol_1_31::DoSendFrame(int32_t Event) {
  FFrame.Price = GetFRSumm(Driver, PriceOf(Driver));
  FFrame.Quantity = QuantityOf(Driver);
  FFrame.GoodsSumm = GetFRSumm(Driver, static_cast<int64_t>(std::nearbyint(FFrame.Quantity * FFrame.Price)));
  if (FUModel.isEmpty()) {
    Driver.GetDeviceMetrics();
    FUModel = QString::number(Driver.FUModel);
  }
  FFrame.UModel = FUModel;
  if (FSerialNumber.isEmpty() && Driver.GetECRStatus() == 0) FSerialNumber = Driver.SerialNumber;
  FFrame.Serial = FSerialNumber;
  FFrame.RecSumm = static_cast<int64_t>(std::nearbyint(FTracker.Receipt.FTotal * 10000));
  FFrame.DiscSumm = static_cast<int64_t>(std::nearbyint(FTracker.Receipt.FDiscountAmount * 10000));
  FFrame.Summ = Driver.Summ1.ToDouble();
  FFrame.ECRDateTime = FTracker.GetDateTime();
  FFrame.OperatorName = GetOperatorName();
  FFrame.ResultCode = Driver.ResultCode;
  FFrame.OperatorNumber = FTracker.OperatorNumber;
  FFrame.StringForPrinting = Driver.StringForPrinting;
  FFrame.EventID = Event;
  Packets.push_back(Encode(FFrame));
}

void TCashControlProtocol_1_31::OpenReceipt() {
  if (Driver.ResultCode != 0 || FTracker.Receipt.FOpened) return;
  NewDocument();
  FTracker.Receipt.Open();
}

void TCashControlProtocol_1_31::NewDocument() {
  if (Driver.GetECRStatus() == 0) {
    FFrame.DocumentType = QString::number(GetDocumentType());
    FFrame.DocumentNumber = QString::number(Driver.DocumentNumber + 1);
    FTracker.PCBeginTime = Now();
    FTracker.ECRBeginTime = DateTime::FromDays(Driver.FECRDate + Driver.FECRTime);
  } else {
    FFrame.DocumentType.clear();
    FFrame.DocumentNumber.clear();
  }
  SendFrame(2000);
}

void TCashControlProtocol_1_31::AddWare() {
  const QString text = Driver.StringForPrinting;
  const ScopeGuard put_back([&] { Driver.StringForPrinting = text; });
  if (const std::optional<QString> name = FTracker.WareNameLine(Params)) Driver.StringForPrinting = *name;
  OpenReceipt();
  SendFrame(2002);
  FTracker.PrintedLines.clear();
}

}  // namespace tillon::driver
