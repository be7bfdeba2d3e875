#include "driver/plugins/cash_control/pos_control.h"

#include "driver/common/bin_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/state_snapshot.h"
#include "driver/plugins/common/device_queries.h"
#include "driver/plugins/common/receipt_text.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

struct Title {
  const char16_t* text;
  int32_t register_number;  // the operation register of the kind's last receipt number
};
constexpr Title kTitles[] = {
    {u"ПРОДАЖА", 148}, {u"ПОКУПКА", 149}, {u"ВОЗВРАТ ПРОДАЖИ", 150}, {u"ВОЗВРАТ ПОКУПКИ", 151}};

// An INN of all 48 low bits set is the register's mark of none.
constexpr int64_t kNoINN = 281474976710655;

}  // namespace

int32_t TPosControlProtocol::Width() const { return GetDefaultPrintWidth(Driver.FUModel); }

void TPosControlProtocol::AddLine(const QString& Text) {
  const int32_t width = Width();
  Packets.push_back(ToAnsi(Text.size() > width ? Text.right(width) : Text));
}

void TPosControlProtocol::Line(const QString& Left, const QString& Right) {
  AddLine(FormatStr(Left, Right, Width()));
}

QString TPosControlProtocol::QuantityText() const {
  return Format(u"%s X %s", QuantityToStr(Driver.Quantity), AmountToStr(Driver.Price));
}

int32_t TPosControlProtocol::ReadOperationReg(int32_t Number) {
  Driver.RegisterNumber = Number;
  return Driver.GetOperationReg() == 0 ? Driver.FContentsOfOperationRegister : 0;
}

void TPosControlProtocol::BeforeCommand(int32_t Code) {
  switch (Code) {
    case 0x50: FDocNumber = ReadOperationReg(155) + 1; return;
    case 0x51: FDocNumber = ReadOperationReg(156) + 1; return;
    case 0x85:
      FRecSumm = 0;
      if (Driver.CheckSubTotal() == 0) FRecSumm = Driver.Summ1.ToDouble();
      return;
    default: return;
  }
}

void TPosControlProtocol::AfterCommand(int32_t Code) {
  TCashProtocol::AfterCommand(Code);
  if (Driver.ResultCode != 0) return;
  const auto item_amount = [&] { return Summ2Str(Driver.Quantity * Driver.Price); };
  const auto department = [&] { return Format(u"%.2d", Driver.Department); };
  switch (Code) {
    case 0x12:
    case 0x17:
    case 0x2F: return AddLine(Driver.StringForPrinting);
    case 0x50:
    case 0x51:
      PrintStamp();
      Line(Code == 0x50 ? u"ВНЕСЕНИЕ"_s : u"ВЫПЛАТА"_s, Format(u"№%.4d", FDocNumber));
      return Line({}, Summ2Str(Driver.Summ1.ToDouble()));
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
      OpenReceipt(Code - 0x80);
      AddLine(Driver.StringForPrinting);
      Line({}, QuantityText());
      return Line(department(), item_amount() + GetTaxData(Driver));
    case 0x84:
      AddLine(Driver.StringForPrinting);
      Line(u"СТОРНО"_s, QuantityText());
      return Line(department(), item_amount());
    case 0x85: {
      FReceiptOpened = false;
      double total = FRecSumm;
      AddLine(Driver.StringForPrinting);
      if (Driver.DiscountOnCheck >= 0.005) {
        Line(u"ВСЕГО"_s, Summ2Str(total));
        const double discount = static_cast<double>(Round2(total * Driver.DiscountOnCheck)) / 100;
        Line(u"СКИДКА "_s + AmountToStr(Driver.DiscountOnCheck) + u" %"_s,
             Summ2Str(discount) + GetTaxData(Driver));
        total -= discount;
      }
      Line(u"ИТОГ"_s, Summ2Str(total));
      const struct {
        Currency value;
        const char16_t* label;
      } payments[] = {{Driver.Summ1, u"НАЛИЧНЫМИ"},
                      {Driver.Summ2, u"КРЕДИТОМ"},
                      {Driver.Summ3, u"ТАРОЙ"},
                      {Driver.Summ4, u"ПЛАТ. КАРТОЙ"},
                      {Driver.Change, u"СДАЧА"}};
      for (const auto& payment : payments) {
        if (payment.value > 0) Line(QString::fromUtf16(payment.label), Summ2Str(payment.value.ToDouble()));
      }
      return;
    }
    case 0x86:
    case 0x87:
    case 0x8A:
    case 0x8B: {
      static const std::map<int32_t, const char16_t*> labels = {
          {0x86, u"СКИДКА"}, {0x87, u"НАДБАВКА"}, {0x8A, u"СТОРНО СКИДКИ"}, {0x8B, u"СТОРНО НАДБАВКИ"}};
      AddLine(Driver.StringForPrinting);
      return Line(QString::fromUtf16(labels.at(Code)), Summ2Str(Driver.Summ1.ToDouble()));
    }
    case 0x88: FReceiptOpened = false; return AddLine(u"ЧЕК АННУЛИРОВАН"_s);
    case 0x8D: {
      // The kind of the open document, from the status's document kind.
      const int32_t kind = Driver.FECRMode8Status;
      return OpenReceipt(kind <= 3 ? kind : 4);
    }
    default: return;
  }
}

void TPosControlProtocol::PrintStamp() {
  // A snapshot of its own: the client's SaveState slot stays the client's.
  const TStateSnapshot snapshot(Driver);
  AddLine({});
  if (!Params.PosControlReceiptSeparator.isEmpty()) AddLine(Params.PosControlReceiptSeparator);
  Driver.GetECRStatus();
  bool ok = false;
  const int64_t serial = Driver.SerialNumber.toLongLong(&ok);
  const QString serial_text = ok && serial == -1 ? u"????????"_s : Format(u"%.8d", ok ? serial : 0);
  const int64_t inn = Driver.INN.toLongLong(&ok);
  int digits = 12;
  try {
    digits = Driver.GetPrinterModel().GetParamValue(InnDigitCount).To<int32_t>();
  } catch (const std::exception&) {
    // A catalogue without the count: the length of a company's and a person's number.
  }
  const QString inn_text =
      ok && inn == kNoINN ? u"????????????"_s : QString::number(ok ? inn : 0).rightJustified(digits, u'0');
  AddLine(Format(u"ККМ %s ИНН %s  #%.4d", serial_text, inn_text, Driver.DocumentNumber + 1));
  Line(DateTime::FromDays(Driver.FECRDate + Driver.FECRTime).Format(u"dd.mm.yy hh:nn"), GetOperatorName());
}

void TPosControlProtocol::OpenReceipt(int32_t Kind) {
  if (FReceiptOpened) return;
  PrintStamp();
  if (Kind >= 0 && Kind < 4) {
    Line(QString::fromUtf16(kTitles[Kind].text),
         Format(u"№%.4d", ReadOperationReg(kTitles[Kind].register_number) + 1));
  } else {
    Line({}, Format(u"№%.4d", 1));
  }
  FReceiptOpened = true;
}

}  // namespace tillon::driver
