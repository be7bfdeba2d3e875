/*
 * Rebuilds the register's documents as text and hands them to the enabled outputs. BeforeCommand
 * gathers sums ahead of a report or a closing; AfterCommand, on success only, picks a handler by
 * the command's code, and the handlers append lines to the shared buffer FRecText. The handlers
 * that complete a document also set the record's fields and call WriteDB, which stores the text
 * and empties the buffer. Free text printed outside a receipt waits in the same buffer, and most
 * documents first send it off as a record of its own.
 */
#include "driver/plugins/journal/receipt_journal.h"

#include <algorithm>
#include <map>

#include "driver/common/bin_utils.h"
#include "driver/common/string_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/state_snapshot.h"
#include "driver/plugins/common/device_queries.h"
#include "driver/plugins/common/receipt_text.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

// Indexed by the receipt kind: 0 to 3 are receipts and 4 to 7 are corrections in the same order.
// OpenReceipt derives the document type from the same index, so the order must not change.
const char16_t* const kKindTitles[] = {
    u"КАССОВЫЙ ЧЕК/ПРИХОД",           u"КАССОВЫЙ ЧЕК/РАСХОД",           u"КАССОВЫЙ ЧЕК/ВОЗВРАТ ПРИХОДА",
    u"КАССОВЫЙ ЧЕК/ВОЗВРАТ РАСХОДА",  u"ЧЕК КОРРЕКЦИИ/ПРИХОД",          u"ЧЕК КОРРЕКЦИИ/РАСХОД",
    u"ЧЕК КОРРЕКЦИИ/ВОЗВРАТ ПРИХОДА", u"ЧЕК КОРРЕКЦИИ/ВОЗВРАТ РАСХОДА",
};

// Numbers run from 1 to 9999 and wrap past zero: 9998 gives 9999, and 9999 gives 1.
int32_t GetNextNumber(int32_t Number) { return Number == 9999 ? 1 : Number + 1; }

// A serial number brought to 16 characters: padded on the left with zeros, or cut.
QString SixteenCharacters(const QString& Text) {
  return Text.size() >= 16 ? Text.left(16) : Text.rightJustified(16, u'0');
}

// Both fields are in days, so their sum is one moment; it is only as fresh as the driver's last
// reading of them.
DateTime EcrMoment(const TFiscalPrinter& Driver) {
  return DateTime::FromDays(Driver.FECRDate + Driver.FECRTime);
}

}  // namespace

QString DriveFileNamePart(const QString& Serial) {
  // An empty number is refused as well: FFNSerialNumber is empty until ReadIdentity has filled it,
  // and different drives would then share the name "FS.db".
  if (Serial.isEmpty() || Serial.contains(u'/') || Serial.contains(u'\\') || Serial.contains(u"..")) {
    throw Error(u"The fiscal drive's serial number is no part of a file name: "_s + Serial);
  }
  return Serial;
}

QString TaxSystemToStr(int32_t Value) {
  static const char16_t* const kNames[] = {u"ОСН", u"УСНД", u"УСНДМР", u"ЕНВД", u"ЕСН", u"ПСН"};
  QString text = QString::number(Value);
  // Later bits overwrite earlier ones: 5 has bits 0 and 2 set and ends as "УСНДМР", while 0 and 64
  // set none of the six and stay numbers.
  for (int bit = 0; bit < 6; ++bit) {
    if (Value & (1 << bit)) text = QString::fromUtf16(kNames[bit]);
  }
  return text;
}

QString MeasureUnitToStr(int32_t Code) {
  static const std::map<int32_t, const char16_t*> kUnits = {
      {0, u"шт."},     {10, u"г"},       {11, u"кг"},     {12, u"т"},     {20, u"см"},    {21, u"дм"},
      {22, u"м"},      {30, u"кв. см"},  {31, u"кв. дм"}, {32, u"кв. м"}, {40, u"мл"},    {41, u"л"},
      {42, u"куб. м"}, {50, u"кВт * ч"}, {51, u"Гкал"},   {70, u"сутки"}, {71, u"час"},   {72, u"мин"},
      {73, u"с"},      {80, u"Кбайт"},   {81, u"Мбайт"},  {82, u"Гбайт"}, {83, u"Тбайт"},
  };
  // Zero is a real code, pieces, so an unknown one is told by the empty string.
  const auto found = kUnits.find(Code);
  return found == kUnits.end() ? QString() : QString::fromUtf16(found->second);
}

// Only the settings are read here; the register is first asked in Connect or by a command's hook.
TDBReceiptFilePlugin::TDBReceiptFilePlugin(TFiscalPrinter& Driver) : FDriver(Driver) { FParams.Load(); }

TDBReceiptFilePlugin::~TDBReceiptFilePlugin() = default;

// Replaces the settings alone; the identity texts and the detected width stay as they were read.
void TDBReceiptFilePlugin::SaveParams() { FParams.Load(); }

void TDBReceiptFilePlugin::BeforeCommand(int32_t Code) {
  if (!Enabled()) return;
  // Must stand before the first query, because the queries below overwrite the driver's properties
  // that the client sees.
  const TStateSnapshot snapshot(FDriver);
  if (TLogger::Enabled()) FLogger.Debug(Format(u"BeforeCommand.begin %.2x", Code));
  if (Code == 0x40 || Code == 0x41) {
    // PrintZReport sets no sum itself, so its record relies on this zero.
    FRecSumm = 0;
    ReadXReport();
  } else if (Code == 0x85 || Code == 0x8E || Code == 0xFF45) {
    // The subtotal is asked for while the receipt is still open. Zeroing first means that a failed
    // query leaves 0, not the sum of an earlier document.
    FRecSumm = 0;
    if (FDriver.CheckSubTotal() == 0) FRecSumm = FDriver.Summ1.ToDouble();
  }
  if (TLogger::Enabled()) FLogger.Debug(Format(u"BeforeCommand.end %.2x", Code));
}

void TDBReceiptFilePlugin::AfterCommand(int32_t Code) {
  // The result code is tested before any query of the journal's own can change it. A failed
  // command adds no text, and after a failed closing the receipt still counts as open.
  if (!Enabled() || FDriver.ResultCode != 0) return;
  const TStateSnapshot snapshot(FDriver);
  if (TLogger::Enabled()) FLogger.Debug(Format(u"AfterCommand.begin %.2x", Code));
  Dispatch(Code);
  if (TLogger::Enabled()) FLogger.Debug(Format(u"AfterCommand.end %.2x", Code));
}

void TDBReceiptFilePlugin::Dispatch(int32_t Code) {
  switch (Code) {
    case 0x12:
    case 0x17:
    case 0x2F: return PrintString();
    case 0x40: return PrintXReport();
    case 0x41: return PrintZReport();
    case 0x50:
    case 0x51: return CashDocument(Code == 0x50);
    case 0x80:
    case 0x81:
    case 0x82:
    // The code gives the kind: 0x82 is kind 2, a return, stored as document type 3. OpenReceipt
    // does nothing when a receipt is open, so a second item adds only its own lines.
    case 0x83: OpenReceipt(Code - 0x80); return PrintItem(false);
    case 0x84:
    case 0xFF0E: return DelWare();
    case 0x85:
    case 0x8E: return CloseCheck();
    case 0x86:
    case 0x87:
      return AddLine(
          FormatLine(Code == 0x86 ? u"СКИДКА"_s : u"НАДБАВКА"_s, Summ2Str(FDriver.Summ1.ToDouble())));
    case 0x88:
      // The text is dropped without WriteDB, so a cancelled receipt leaves no record and its lines
      // do not run into the next document.
      FReceiptOpened = false;
      FRecText.clear();
      return;
    case 0x8D: return NewDocument();
    case 0xE0: return OpenSession();
    case 0xFF0D:
    case 0xFF44: return DiscountOperation();
    case 0xFF45: return FNCloseCheckEx();
    case 0xFF46: OpenReceiptByCheckType(); return PrintItem(true);
    default: return;
  }
}

void TDBReceiptFilePlugin::Connect() {
  if (!Enabled()) return;
  const TStateSnapshot snapshot(FDriver);
  ReadIdentity();
}

void TDBReceiptFilePlugin::ReadIdentity() {
  if (!Enabled()) return;
  // The reads below run under the administrator's password; the hook's snapshot puts the client's
  // own back.
  FDriver.Set_Password(FDriver.SysAdminPassword);
  // These texts are read once per connection, the rest of the identity on every call. FConnected
  // is set last, so a read that raises midway makes the next call start over.
  if (!FConnected) {
    QStringList header, trailer;
    for (const int32_t row : {12, 13, 14}) header.append(FDriver.ReadTableStr(4, row, 1));
    for (const int32_t row : {1, 2, 3}) trailer.append(FDriver.ReadTableStr(4, row, 1));
    for (int32_t i = 0; i < 16; ++i) FPaymentNames[i] = FDriver.ReadTableStr(5, i + 1, 1);
    FHeaderLines = header;
    FTrailerLines = trailer;
    FConnected = true;
  }
  FDriver.Check(FDriver.GetECRStatus());
  // A first value only: PrintReceiptHeader replaces it with the number from
  // FNGetCurrentSessionParams, taken without the increment.
  FSessionNumber = FDriver.SessionNumber + 1;
  FDriver.Check(FDriver.FNGetSerial());
  // Both serial numbers arrive in the same property, so this one must be copied out before
  // ReadSerialNumber overwrites it.
  FFNSerialNumber = SixteenCharacters(FDriver.SerialNumber);
  FDriver.Check(FDriver.ReadSerialNumber());
  FSerialNumber = SixteenCharacters(FDriver.SerialNumber);
  FDriver.Check(FDriver.FNGetFiscalizationResult());
  FRNM = FDriver.KKTRegistrationNumber;
  FINN = FDriver.INN;
  FSiteFNS = FDriver.ReadTableStr(18, 1, 13);
  FKKTUserName = FDriver.ReadTableStr(18, 1, 7);
  FKKTAddress = FDriver.ReadTableStr(18, 1, 9);
  FKKTPlace = FDriver.ReadTableStr(18, 1, 14);
  FFFD = ReadFFDVersion(FDriver);
}

int32_t TDBReceiptFilePlugin::GetPrintWidth() {
  // No tape is wider. The page takes a width of its own as typed; one past the widest tape is held
  // there, so that a line of the journal never takes the memory of a till whose register has
  // already printed the receipt.
  constexpr int32_t kWidestTape = 1000;
  // Only the upper end is held: 5000 becomes 1000, but zero or a negative width passes through,
  // and AddLine then writes nothing.
  if (!FParams.AutoPrintWidth) return std::min(FParams.CustomPrintWidth, kWidestTape);
  // Zero stands for not yet detected; a width once found is kept, so later lines cost no query.
  if (FPrintWidth == 0) FPrintWidth = DetectPrintWidth(FDriver);
  return FPrintWidth;
}

void TDBReceiptFilePlugin::AddLine(const QString& Text) {
  const int32_t width = GetPrintWidth();
  // An empty text leaves no blank line, and a width of zero or less would keep the loop below from
  // ever advancing.
  if (Text.isEmpty() || width <= 0) return;
  // At width 48 a text of 100 characters becomes lines of 48, 48 and 4.
  for (qsizetype at = 0; at < Text.size(); at += width) WriteLine(Text.mid(at, width));
}

void TDBReceiptFilePlugin::AddLines(const QString& Left, const QString& Right) {
  const int32_t width = GetPrintWidth();
  // At width 32, parts of 20 and 15 characters do not fit together: the left one gets its own line
  // and the right one follows after 17 spaces. A right part wider than the line gets no padding
  // and is split by AddLine.
  if (Left.size() + Right.size() > width) {
    AddLine(Left);
    AddLine(QString(std::max<qsizetype>(width - Right.size(), 0), u' ') + Right);
  } else {
    // The padding cannot be negative here: at width 32, parts of 20 and 10 leave 2 spaces.
    WriteLine(Left + QString(width - Left.size() - Right.size(), u' ') + Right);
  }
}

void TDBReceiptFilePlugin::AddAmount(const QString& Text, Currency Amount) {
  AddLines(Text, u"="_s + AmountToStr(Amount.ToDouble()));
}

QString TDBReceiptFilePlugin::FormatLine(const QString& Left, const QString& Right) {
  return FormatStr(Left, Right, GetPrintWidth());
}

int32_t TDBReceiptFilePlugin::GetOperationReg(int32_t Number) {
  FDriver.RegisterNumber = Number;
  // A failed query reads as zero, so the document is still written, only with a zero in that
  // place.
  return FDriver.GetOperationReg() == 0 ? FDriver.FContentsOfOperationRegister : 0;
}

Currency TDBReceiptFilePlugin::GetCashReg(int32_t Number) {
  FDriver.RegisterNumber = Number;
  return FDriver.GetCashReg() == 0 ? FDriver.ContentsOfCashRegister : Currency();
}

Currency TDBReceiptFilePlugin::GetCashReg2(int32_t Number) {
  FDriver.RegisterNumber = Number;
  return FDriver.GetCashRegEx() == 0 ? FDriver.ContentsOfCashRegister : Currency();
}

void TDBReceiptFilePlugin::BeginDocument() {
  // The identity comes first because the drive's serial number names the files. The waiting free
  // text must go out before the header's lines enter the same buffer, or the two would become one
  // record.
  ReadIdentity();
  SendNonFiscalRec();
}

void TDBReceiptFilePlugin::PrintHeader(bool Next) {
  for (const QString& line : FHeaderLines) AddLine(line);
  PrintReceiptHeader(Next);
}

void TDBReceiptFilePlugin::PrintReceiptHeader(bool Next) {
  if (TLogger::Enabled()) FLogger.Debug(u"PrintReceiptHeader "_s + BoolToStr(Next));
  FDriver.WaitForPrinting();
  FDriver.GetECRStatus();
  FHeaderDateTime = EcrMoment(FDriver);
  // Taken right after the status query, before the later queries can change the driver's
  // properties.
  const int32_t operator_number = FDriver.OperatorNumber;
  AddLines(Format(u"РН ККТ:%s", FRNM), FHeaderDateTime.Format(u"dd.mm.yy hh:nn"));
  FDriver.FNGetCurrentSessionParams();
  FSessionNumber = FDriver.SessionNumber;
  // The driver's number is that of the receipt before, so the current document takes the following
  // one, whatever Next says.
  FRecInSessionNumber = GetNextNumber(FDriver.ReceiptNumber);
  AddLines(Format(u"ЗН ККТ:%s", FSerialNumber),
           Format(u"СМЕНА:%d ЧЕК %d", FDriver.SessionNumber, FRecInSessionNumber));
  AddLines(Format(u"ИНН:%s", FINN), Format(u"ФН:%s", FFNSerialNumber));
  FOperatorName.clear();
  // Outside 1 to 30, or when the read fails, the name stays empty and the previous document's
  // operator is not carried over.
  if (operator_number >= 1 && operator_number <= 30) {
    FOperatorName = TryReadTableStr(FDriver, 2, operator_number, 2).value_or(QString());
  }
  FRecNumber = GetOperationReg(152);
  // With Next a register value of 41 is printed as #0042 and 9999 as #0001. Reports and cash
  // documents pass false and keep the register's own number.
  if (Next) FRecNumber = GetNextNumber(FRecNumber);
  AddLines(FOperatorName, Format(u"#%.4d", FRecNumber));
  AddLines(u"Сайт ФНС:"_s, FSiteFNS);
  AddLine(FKKTUserName);
  AddLine(FKKTAddress);
  AddLines(u"МЕСТО РАСЧЕТОВ"_s, FKKTPlace);
}

void TDBReceiptFilePlugin::PrintTrailer() {
  for (const QString& line : FTrailerLines) AddLine(line);
}

void TDBReceiptFilePlugin::PrintEndDocument(bool ShowTaxSystem, bool TaxFromTable) {
  FDriver.Set_Password(FDriver.SysAdminPassword);
  // CloseCheck and the older closing commands take the tax system from the register's table,
  // FNCloseCheckEx from the TaxType property, which is read here before the queries below.
  const int32_t tax_system =
      TaxFromTable ? static_cast<int32_t>(FDriver.ReadTableInt(18, 1, 5)) : FDriver.TaxType;
  FTaxType = tax_system;
  FDriver.FNGetStatus();
  FDriver.FNFindDocument();
  // The casts keep large values positive: a property holding -1 is printed as 4294967295.
  const QString right = Format(u"ФД:%s ФП:%s", QString::number(static_cast<uint32_t>(FDriver.DocumentNumber)),
                               QString::number(static_cast<uint32_t>(FDriver.FiscalSign)));
  const QString left = ShowTaxSystem ? Format(u"СНО:%s", TaxSystemToStr(tax_system)) : QString();
  FFDNumber = static_cast<uint32_t>(FDriver.DocumentNumber);
  FFiscalSign = static_cast<uint32_t>(FDriver.FiscalSign);
  FDateTime = EcrMoment(FDriver);
  AddLines(left, right);
}

void TDBReceiptFilePlugin::PrintString() {
  const QString text = FDriver.StringForPrinting;
  // The first free line outside a receipt starts a new text and fixes its time and shift; the
  // lines after it are only appended.
  if (!FReceiptOpened && !FNonFiscalRec) {
    if (FDriver.GetECRStatus() == 0) FDateTime = EcrMoment(FDriver);
    if (FDriver.FNGetCurrentSessionParams() == 0) FSessionNumber = FDriver.SessionNumber;
    FRecText.clear();
  }
  AddLine(text);
  // Inside a receipt the line belongs to that receipt, so nothing is left pending.
  FNonFiscalRec = !FReceiptOpened;
}

void TDBReceiptFilePlugin::SendNonFiscalRec() {
  if (FNonFiscalRec && !FRecText.isEmpty()) {
    // Free text has no sum, tax system or document numbers, so those of the last document are
    // cleared before the record is written. FDateTime stays, as PrintString took it at the first
    // line.
    FRecSumm = 0;
    FFiscalSign = FFDNumber = 0;
    FRecInSessionNumber = FRecNumber = FTaxType = 0;
    FDocType = 14;
    WriteDB();
  }
  FNonFiscalRec = false;
}

void TDBReceiptFilePlugin::OpenReceipt(int32_t Kind) {
  // Lets each item command call this without knowing whether it is the first of its receipt.
  if (FReceiptOpened) return;
  BeginDocument();
  PrintHeader(true);
  if (Kind >= 0 && Kind < 8) AddLine(QString::fromUtf16(kKindTitles[Kind]));
  // Receipts get types 1 to 4 and corrections 101 to 104: kind 2 gives 3 and kind 5 gives 102. A
  // kind outside 0 to 7 gets no title and type 0.
  FDocType = Kind >= 0 && Kind < 4 ? Kind + 1 : Kind >= 4 && Kind < 8 ? Kind - 4 + 101 : 0;
  FReceiptOpened = true;
}

void TDBReceiptFilePlugin::OpenReceiptByCheckType() {
  // CheckType orders the kinds differently from the titles: 2 is the return of a sale, kind 2, and
  // 3 is a purchase, kind 1. A value not listed opens nothing.
  static const std::map<int32_t, int32_t> kKinds = {{1, 0}, {2, 2}, {3, 1}, {4, 3}};
  const auto found = kKinds.find(FDriver.CheckType);
  if (found != kKinds.end()) OpenReceipt(found->second);
}

void TDBReceiptFilePlugin::NewDocument() {
  FDriver.GetECRStatus();
  const int32_t status = FDriver.FECRMode8Status;
  if (TLogger::Enabled()) FLogger.Debug(Format(u"Doctype: %d", status));
  // Statuses 0 to 3 are kinds as they stand, and 8 to 11 move down to the corrections 4 to 7, so 9
  // becomes 5. The rest become 8, a receipt without a title.
  const int32_t kind = status <= 3 ? status : status >= 8 && status <= 11 ? status - 4 : 8;
  OpenReceipt(kind);
}

void TDBReceiptFilePlugin::PrintItem(bool AmountFromSumm1) {
  const TFiscalPrinter& d = FDriver;
  // Such an item is left out with its amount. The receipt's total does not suffer, since it comes
  // from the register's subtotal and not from adding up these lines.
  if (d.StringForPrinting.startsWith(u"//")) return;
  QString name = d.StringForPrinting;
  const bool fractional = FFFD == 4 && d.DivisionalQuantity;
  if (FFFD == 4) {
    name += u", "_s + MeasureUnitToStr(d.MeasureUnit);
    if (d.DivisionalQuantity && d.MeasureUnit == 0) {
      name += Format(u" (ДРОБЬ %d/%d)", d.Numerator.toInt(), d.Denominator.toInt());
    }
  }
  // A fractional item counts as one, its share standing in the name: a third of a pack at 90.00
  // reads "шт. (ДРОБЬ 1/3)" and is charged as 1 X 90.00.
  const double quantity = fractional ? 1 : d.Quantity;
  AddLine(name);
  AddLine(FormatLine({}, Format(u"%s X %s", QuantityToStr(quantity), AmountToStr(d.Price))));
  // The client's own sum wins when the command carries one and it is enabled. Otherwise the
  // product is rounded to a kopeck: 0.333 at 100.10 gives 33.33.
  const double amount =
      AmountFromSumm1 && d.Summ1Enabled ? d.Summ1.ToDouble() : ExRound(quantity * d.Price, 0.01);
  AddLine(FormatLine(Format(u"%.2d", d.Department), Summ2Str(amount) + GetTaxData(d)));
}

void TDBReceiptFilePlugin::DiscountOperation() {
  // This operation may be the first of a receipt, so the header is printed before the test for
  // "//", even if the line itself is then skipped.
  OpenReceiptByCheckType();
  const TFiscalPrinter& d = FDriver;
  if (d.StringForPrinting.startsWith(u"//")) return;
  AddLine(d.StringForPrinting);
  AddLine(FormatLine({}, Format(u"%s X %s", QuantityToStr(d.Quantity), AmountToStr(d.Price))));
  if (d.ChargeValue > 0) AddLine(FormatLine(u"НАДБАВКА"_s, AmountToStr(d.ChargeValue.ToDouble())));
  if (d.DiscountValue > 0) AddLine(FormatLine(u"СКИДКА"_s, AmountToStr(d.DiscountValue.ToDouble())));
  // The amount is quantity by price alone; the charge and the discount stand on their own lines
  // and are not worked into it.
  AddLine(FormatLine(Format(u"%.2d", d.Department),
                     Summ2Str(ExRound(d.Quantity * d.Price, 0.01)) + GetTaxData(d)));
}

void TDBReceiptFilePlugin::DelWare() {
  const TFiscalPrinter& d = FDriver;
  AddLine(d.StringForPrinting);
  AddLine(FormatLine(u"СТОРНО"_s, Format(u"%s X %s", QuantityToStr(d.Quantity), AmountToStr(d.Price))));
  AddLine(FormatLine(Format(u"%.2d", d.Department), Summ2Str(d.Quantity * d.Price)));
}

void TDBReceiptFilePlugin::PrintPayments() {
  const Currency payments[] = {FDriver.Summ1,  FDriver.Summ2,  FDriver.Summ3,  FDriver.Summ4,
                               FDriver.Summ5,  FDriver.Summ6,  FDriver.Summ7,  FDriver.Summ8,
                               FDriver.Summ9,  FDriver.Summ10, FDriver.Summ11, FDriver.Summ12,
                               FDriver.Summ13, FDriver.Summ14, FDriver.Summ15, FDriver.Summ16};
  // Sums and names share the index: payments[0] is Summ1 and its name came from row 1 of the
  // table. Unused payment types are left out.
  for (int i = 0; i < 16; ++i) {
    if (payments[i] > 0) AddLine(FormatLine(FPaymentNames[i], Summ2Str(payments[i].ToDouble())));
  }
  if (FDriver.Change > 0) AddLine(FormatLine(u"СДАЧА"_s, Summ2Str(FDriver.Change.ToDouble())));
}

void TDBReceiptFilePlugin::CloseCheck() {
  FReceiptOpened = false;
  // The subtotal that BeforeCommand took while the receipt was open.
  double total = FRecSumm;
  AddLine(FDriver.StringForPrinting);
  if (FDriver.DiscountOnCheck >= 0.005) {
    AddLine(FormatLine(u"ВСЕГО"_s, Summ2Str(total)));
    // A sum times a percentage is already in kopecks, so it is rounded whole and then divided:
    // 250.00 at 10 % gives 2500, a discount of 25.00 and a total of 225.00.
    const double discount = static_cast<double>(Round2(total * FDriver.DiscountOnCheck)) / 100;
    AddLine(FormatLine(u"СКИДКА "_s + AmountToStr(FDriver.DiscountOnCheck) + u" %"_s,
                       Summ2Str(discount) + GetTaxData(FDriver)));
    total -= discount;
  }
  AddLine(FormatLine(u"ИТОГ"_s, Summ2Str(total)));
  // The payments and the change must be printed before PrintEndDocument, whose queries may
  // overwrite the properties they come from.
  PrintPayments();
  PrintEndDocument(true, true);
  PrintTrailer();
  WriteDB();  // the stored sum is the subtotal before the discount on the check
}

void TDBReceiptFilePlugin::FNCloseCheckEx() {
  FReceiptOpened = false;
  AddLine(FDriver.StringForPrinting);
  if (FDriver.RoundingSumm > 0) {
    AddLine(FormatLine(u"ВСЕГО"_s, Summ2Str(FRecSumm)));
    // The rounding is in kopecks: 100.45 with 45 becomes 100.00. FRecSumm itself changes, so the
    // stored sum is the rounded one.
    FRecSumm = ExRound(FRecSumm - FDriver.RoundingSumm / 100.0, 0.01);
    AddLine(FormatLine(u"ОКРУГЛЕНИЕ"_s, Summ2Str(FDriver.RoundingSumm / 100.0)));
  }
  AddLine(FormatLine(u"ИТОГ"_s, Summ2Str(FRecSumm)));
  PrintPayments();
  PrintEndDocument(true, false);
  PrintTrailer();
  WriteDB();
}

void TDBReceiptFilePlugin::CashDocument(bool In) {
  // Copied first, because BeginDocument queries the register and the property may not outlast
  // that.
  const Currency amount = FDriver.Summ1;
  BeginDocument();
  PrintHeader(false);
  AddLine(In ? u"ВНЕСЕНИЕ"_s : u"ВЫПЛАТА"_s);
  AddLine(FormatLine({}, Summ2Str(amount.ToDouble())));
  PrintTrailer();
  FRecSumm = amount.ToDouble();
  // These fields are set after BeginDocument, which fills the same ones when it writes a waiting
  // free text.
  FFDNumber = FFiscalSign = 0;
  FDocType = In ? 12 : 13;
  FTaxType = 0;
  FDateTime = FHeaderDateTime;  // its own moment, not the last receipt's
  WriteDB();
}

void TDBReceiptFilePlugin::OpenSession() {
  BeginDocument();
  PrintHeader(true);
  AddLine(u"ОТКРЫТИЕ СМЕНЫ"_s);
  PrintEndDocument(false, false);
  AddLine(u"СМЕНА ОТКРЫТА"_s);
  FDocType = 5;
  FRecSumm = 0;
  // Must follow PrintEndDocument, which sets FTaxType even when the tax system is not printed.
  FTaxType = 0;
  WriteDB();
}

void TDBReceiptFilePlugin::PrintXReport() {
  if (TLogger::Enabled()) FLogger.Debug(u"PrintXReport");
  BeginDocument();
  PrintHeader(false);
  AddLine(u"СУТОЧНЫЙ ОТЧЕТ БЕЗ ГАШЕНИЯ"_s);
  PrintXZReport();
  PrintTrailer();
  FRecSumm = 0;
  FFiscalSign = FFDNumber = 0;
  FDocType = 11;
  FTaxType = 0;
  FDateTime = FHeaderDateTime;  // its own moment, not the last receipt's
  WriteDB();
}

void TDBReceiptFilePlugin::PrintZReport() {
  if (TLogger::Enabled()) FLogger.Debug(u"PrintZReport");
  ReadIdentity();  // a pending free text becomes the beginning of the report's document
  FDriver.WaitForPrinting();
  PrintHeader(false);
  AddLine(u"ЗАКРЫТИЕ СМЕНЫ"_s);
  PrintXZReport();
  // Also gives the record its document number, fiscal sign and time, which the X report, having no
  // fiscal document, clears or takes from its header.
  PrintEndDocument(false, false);
  AddLine(u"СМЕНА ЗАКРЫТА"_s);
  PrintTrailer();
  FDocType = 6;
  FTaxType = 0;
  WriteDB();
}

QString TDBReceiptFilePlugin::GetFileNameTxt() {
  if (const std::optional<QString> note = NoteOnOthersFolder(FParams.FilePathTxt)) FLogger.Error(*note);
  // Asking for the name also creates the folder, so the caller can write at once.
  MakeFolders(FParams.FilePathTxt);
  // The day comes from the computer's clock and not the register's, so a shift that passes
  // midnight continues in a second file. Shift 17 ends the name with "_0017.txt".
  return JoinPath(FParams.FilePathTxt, u"FS"_s + DriveFileNamePart(FFNSerialNumber) +
                                           Now().Format(u"_yyyymmdd") + Format(u"_%.4d", FSessionNumber) +
                                           u".txt"_s);
}

QString TDBReceiptFilePlugin::GetFileNameDB() {
  if (const std::optional<QString> note = NoteOnOthersFolder(FParams.FilePathDB)) FLogger.Error(*note);
  MakeFolders(FParams.FilePathDB);
  // Neither day nor shift is in this name: one database gathers all receipts of a fiscal drive.
  return JoinPath(FParams.FilePathDB, u"FS"_s + DriveFileNamePart(FFNSerialNumber) + u".db"_s);
}

void TDBReceiptFilePlugin::WriteDB() {
  if (TLogger::Enabled()) FLogger.Debug(u"WriteDB");
  // Each output has its own try, so a failed text file does not keep the receipt out of the
  // database. The name is declared outside it for the log, and is empty there if building it was
  // what failed.
  if (FParams.EnabledTxt) {
    QString name;
    try {
      name = GetFileNameTxt();
      FTextFile.SetFileName(name);
      FTextFile.Write(FRecText + u"\r\n"_s);  // one receipt, one write: a crash keeps it whole or not at all
    } catch (const std::exception& error) {
      FLogger.Error(u"Error Write Text file "_s + name + u": "_s + ErrorText(error));
    }
  }
  if (FParams.EnabledDB) {
    QString name;
    try {
      name = GetFileNameDB();
      FDB.SetFileName(name);
      // A failure to create the database is only noted, and the receipt is still posted; if that
      // fails too, it is logged as an error.
      try {
        FDB.CreateDBIfMissing();
      } catch (const std::exception& error) {
        FLogger.Debug(u"Error Create DB "_s + name + u": "_s + ErrorText(error));
      }
      TReceiptDBRec rec;
      rec.RecText = FRecText;
      rec.FDNumber = FFDNumber;
      rec.FiscalSign = FFiscalSign;
      rec.RecDateTime = FDateTime;
      rec.SessionNumber = FSessionNumber;
      rec.RecType = FDocType;
      rec.Summ = Currency::FromDouble(FRecSumm);
      rec.Operator = FOperatorName;
      rec.RecNumber = FRecNumber;
      rec.RecInSession = FRecInSessionNumber;
      rec.TaxType = FTaxType;
      // The receipt stands in the fiscal drive; only this copy of it is missing.
      if (!FDB.PostReceipt(rec)) FLogger.Error(u"The receipt is not in "_s + name);
    } catch (const std::exception& error) {
      FLogger.Error(u"Error Write to DB "_s + name + u": "_s + ErrorText(error));
    }
  }
  // Emptied even when an output failed, so that a lost document does not become the beginning of
  // the next one.
  FRecText.clear();
}

}  // namespace tillon::driver
