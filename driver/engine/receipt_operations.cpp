// Receipt operations: lines, discounts and charges, the closing variants, cash in and out, wares kept
// in the device, and the shift. Each reads its input properties left to right as the frame carries
// them; a bad one is -9 and nothing is sent.
#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {

QByteArray TFiscalPrinter::GetPrintString() { return StrToDevice(StringForPrinting); }

QByteArray TFiscalPrinter::GetStringForPrinting(int HeadLength) {
  QByteArray text = GetPrintString();
  if (text.size() > 40) text.truncate(GetModel() == 1 ? 40 : 253 - HeadLength);
  if (text.size() < 40) text.append(QByteArray(40 - text.size(), '\0'));
  return text;
}

QByteArray TFiscalPrinter::GetTaxes() const {
  QByteArray taxes;
  for (int i = 1; i <= 4; ++i) taxes += static_cast<char>(GetTax(i));
  return taxes;
}

void TFiscalPrinter::UpdateStringForPrinting() {
  if (ItemNameLength > 0) StringForPrinting.truncate(ItemNameLength);
}

int TFiscalPrinter::SafeOpenSession() {
  if (TestMode || !AutoOpenSession) return 0;
  if (const int rc = GetShortECRStatus(); rc != 0) return rc;
  if (FECRMode != 4) return 0;
  FLogger.Debug(u"Автоматическое открытие смены по настройке");
  int rc = OpenSession();
  if (rc == 0x37) rc = 0;
  if (rc != 0) return rc;
  return WaitForPrinting();
}

int TFiscalPrinter::SendLine(uint8_t Code, int HeadLength, bool AutoSession, bool OpenMark) {
  return Guarded([&] {
    if (AutoSession) {
      if (const int rc = SafeOpenSession(); rc != 0) return rc;
    }
    if (Cap(CapTillBase) && UseWareCode) return SendWareLine(Code, OpenMark);
    UpdateStringForPrinting();
    const int rc = Send(Frame(Code)
                            .Password()
                            .Bytes(GetQuantity())
                            .Bytes(GetPrice())
                            .Byte(GetDepartment())
                            .Bytes(GetTaxes())
                            .Bytes(GetStringForPrinting(HeadLength)));
    if (OpenMark) DrvOpenCheck();
    return rc;
  });
}

int TFiscalPrinter::SendWareLine(uint8_t Code, bool OpenMark) {
  return Guarded([&] {
    const int rc = Send(Frame(Code)
                            .Password()
                            .Bytes(GetQuantity())
                            .Bytes(GetPrice())
                            .Byte(0xFF)
                            .Bytes(GetTaxes())
                            .Bytes(GetWareCodeStr()));
    if (OpenMark) DrvOpenCheck();
    return rc;
  });
}

int TFiscalPrinter::Sale() {
  return Guarded([&] {
    if (MobilePayEnabled && Department == PayDepartment) return PayMobile();
    if (const int rc = SafeOpenSession(); rc != 0) return rc;
    if (const int rc = CheckStatus(); rc != 0) return rc;
    return Sale2();
  });
}

// Fast payment by phone comes with the payment services and is refused until then.
int TFiscalPrinter::PayMobile() { return NotBuiltYet(); }

int TFiscalPrinter::Sale2() { return SendLine(0x80, 20, false, true); }
// The purchase's head length is 24 although its head is 20 bytes: its text is cut at 229.
int TFiscalPrinter::Buy() { return SendLine(0x81, 24, true, true); }
int TFiscalPrinter::ReturnSale() { return SendLine(0x82, 20, true, true); }
int TFiscalPrinter::ReturnBuy() { return SendLine(0x83, 20, true, true); }
int TFiscalPrinter::Storno() { return SendLine(0x84, 20, false, false); }
int TFiscalPrinter::Sale2ByWare_TillBase() { return SendWareLine(0x80, true); }
int TFiscalPrinter::BuyByWare_TillBase() { return SendWareLine(0x81, true); }
int TFiscalPrinter::ReturnSaleByWare_TillBase() { return SendWareLine(0x82, true); }
int TFiscalPrinter::ReturnBuyByWare_TillBase() { return SendWareLine(0x83, true); }
int TFiscalPrinter::StornoByWare_TillBase() { return SendWareLine(0x84, false); }

int TFiscalPrinter::SendLineEx(const std::function<int()>& Line, bool OpenMark) {
  if (const int rc = StoreParams(); rc != 0) return rc;
  const int rc = Line();
  RestoreParams();
  if (OpenMark) DrvOpenCheck();
  return rc;
}

int TFiscalPrinter::SaleEx() {
  return SendLineEx([&] { return Sale(); }, true);
}
int TFiscalPrinter::BuyEx() {
  return SendLineEx([&] { return Buy(); }, true);
}
int TFiscalPrinter::ReturnSaleEx() {
  return SendLineEx([&] { return ReturnSale(); }, true);
}
int TFiscalPrinter::ReturnBuyEx() {
  return SendLineEx([&] { return ReturnBuy(); }, true);
}
int TFiscalPrinter::StornoEx() {
  return SendLineEx([&] { return Storno(); }, false);
}

int TFiscalPrinter::StoreParams() {
  return Guarded([&] {
    int32_t width = 0;
    if (TestMode) {
      width = ModelToDataSize(ModelID);
    } else {
      // The characters per line belong to the logical device, which learns them from the device once.
      if (const int rc = GetCharLineLength(); rc != 0) return rc;
      width = GetDevices().LD.LDCharLineLength;
    }
    const int32_t factor = GetSummFactor();
    const QString multiplication = QString::number(Quantity, 'f', 6).trimmed() + u" X "_s +
                                   QString::number(Price, 'f', factor == 100 ? 2 : 0).trimmed();
    const auto m = static_cast<int32_t>(multiplication.size());
    const int32_t room = std::max(width - m - 1, 0);
    // The name stays in the caller's characters here: it reaches the device code page once, when
    // the line is sent.
    const QString name = StringForPrinting.left(room);
    const QString text = name + QString(room - name.size(), u' ') + u' ' + multiplication;
    OldPrice = Price;
    OldString = StringForPrinting;
    OldQuantity = Quantity;
    StringForPrinting = text;
    Quantity = 1;
    const double q6 = static_cast<double>(Round2(OldQuantity * 1000000)) / 1000000;
    const double p = static_cast<double>(Round2(factor * OldPrice));
    Price = static_cast<double>(Round2(p * q6)) / factor;
    return 0;
  });
}

void TFiscalPrinter::RestoreParams() {
  Price = OldPrice;
  StringForPrinting = OldString;
  Quantity = OldQuantity;
}

int TFiscalPrinter::OpenCheck() {
  return Guarded([&] {
    if (const int rc = SafeOpenSession(); rc != 0) return rc;
    const int rc = Send(Frame(0x8D).Password().Byte(GetCheckType()));
    DrvOpenCheck();
    return rc;
  });
}

int TFiscalPrinter::SendSumLine(uint8_t Code) {
  return Guarded([&] {
    return Send(Frame(Code).Password().Bytes(GetSumm(1)).Bytes(GetTaxes()).Bytes(GetStringForPrinting(14)));
  });
}

int TFiscalPrinter::Discount() { return SendSumLine(0x86); }
int TFiscalPrinter::Charge() { return SendSumLine(0x87); }
int TFiscalPrinter::StornoDiscount() { return SendSumLine(0x8A); }
int TFiscalPrinter::StornoCharge() { return SendSumLine(0x8B); }
int TFiscalPrinter::SendClose(uint8_t Code, int SumCount, int HeadLength, bool Auth) {
  return Guarded([&] {
    TFrame frame = Frame(Code).Password();
    for (int i = 1; i <= SumCount; ++i) frame.Bytes(GetSumm(i));
    frame.Bytes(GetDiscountOnCheck()).Bytes(GetTaxes()).Bytes(GetStringForPrinting(HeadLength));
    const int rc = Auth ? SendAuth(frame.Data()) : Send(frame);
    DrvCloseCheck();
    return rc;
  });
}

int TFiscalPrinter::CloseCheck() { return SendClose(0x85, 4, 31, true); }
int TFiscalPrinter::CloseCheckWithKPK() { return SendClose(0xCC, 4, 31, false); }
int TFiscalPrinter::CloseCheckEx() { return SendClose(0x8E, 16, 91, true); }
int TFiscalPrinter::CashIncome() {
  return Guarded([&] { return Send(Frame(0x50).Password().Bytes(GetSumm(1))); });
}
int TFiscalPrinter::CashOutcome() {
  return Guarded([&] { return Send(Frame(0x51).Password().Bytes(GetSumm(1))); });
}
int TFiscalPrinter::OpenDrawer() {
  return Guarded([&] { return Send(Frame(0x28).Password().Byte(GetDrawerNumber())); });
}

int TFiscalPrinter::ExcisableOperation() {
  return Guarded([&] {
    if (!((OperationType >= 0 && OperationType <= 3) || (OperationType >= 16 && OperationType <= 19))) {
      InvalidProp(u"OperationType");
    }
    const QByteArray barcode = ToAnsi(BarCode.left(73));
    UpdateStringForPrinting();
    TFrame frame = Frame(0x8F).Password().Byte(OperationType).Byte(GetExciseCode()).Byte(GetDepartment());
    frame.Bytes(GetPrice()).Bytes(GetTaxes());
    // The head is 17 bytes and the barcode follows the text: the text keeps to what a frame of 255
    // data bytes leaves after them.
    QByteArray text = GetStringForPrinting(40);
    const qsizetype room = 255 - 17 - barcode.size();
    if (text.size() > room) text.truncate(std::max<qsizetype>(room, 0));
    const int rc = Send(frame.Bytes(text).Bytes(barcode));
    DrvOpenCheck();
    return rc;
  });
}

int TFiscalPrinter::JournalOperation() {
  return Guarded([&] {
    CheckIntProp(u"OperationType"_s, OperationType, 0, 1);
    return Send(Frame(0xDF).Password().Byte(OperationType));
  });
}

int TFiscalPrinter::UpdateWare() {
  return Guarded([&] {
    return Send(Frame(0x4A)
                    .Password()
                    .Word(GetWareCode())
                    .Bytes(GetPrice())
                    .Byte(GetDepartment())
                    .Bytes(GetTaxes())
                    .Bytes(GetPrintString()));
  });
}
int TFiscalPrinter::ReadWare() {
  return Guarded([&] { return Send(Frame(0x4B).Password().Word(GetWareCode())); });
}
int TFiscalPrinter::RemoveWare() {
  return Guarded([&] { return Send(Frame(0x4C).Password().Word(GetWareCode())); });
}

int TFiscalPrinter::OpenSession() {
  return Guarded([&] {
    if (NeedToChangeToFFD12()) ChangeToFFD12();
    // The move to the newer document format joins this step with the format change itself.
    if (!IsModelType2(ModelID)) {
      TableNumber = 25;
      RowNumber = 1;
      FieldNumber = 1;
      const QString version = Format(u"%d.%d.%d.%d", FFileVersionMS >> 16, FFileVersionMS & 0xFFFF,
                                     FFileVersionLS >> 16, FFileVersionLS & 0xFFFF);
      ValueOfFieldString = Format(u"fiskora %s %s", version, NowUtc().Format(u"yyyy-mm-dd'T'hh:nn:ss"));
      // The driver's mark in table 25; its result is ignored, so a register without it still opens
      // the shift.
      WriteTable();
    }
    return SendAuth(Frame(0xE0).Password().Data());
  });
}

int TFiscalPrinter::SysAdminCancelCheck() {
  return Guarded([&] {
    const int rc = CancelCheck();
    if (rc != 0x59) return rc;
    // The receipt belongs to another operator: each operator's password is read from table 2 with
    // the caller's password, and the cancel is tried with it while the device still says so.
    const int32_t password = FPassword;
    const ScopeGuard restore([&] { Set_Password(password); });
    TableNumber = 2;
    FieldNumber = 1;
    int result = rc;
    for (int row = 1; row <= 29 && result == 0x59; ++row) {
      RowNumber = row;
      Set_Password(password);
      result = ReadTable();
      if (result != 0) break;
      Set_Password(static_cast<int32_t>(GetValueOfFieldInteger64()));
      result = CancelCheck();
    }
    return result;
  });
}

int TFiscalPrinter::CardPayProperties() { return ClearResult(); }

}  // namespace tillon::driver
