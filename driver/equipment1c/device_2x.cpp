// Receipts and shifts of interfaces 2.x and 2.2 on the register object: the package of those
// interfaces, printed line by line, with the close and the recovery that 3.x uses.
#include <cmath>
#include <pugixml.hpp>

#include "driver/common/driver_error.h"
#include "driver/equipment1c/cloud_path_22.h"
#include "driver/equipment1c/device1c.h"
#include "driver/equipment1c/xml_values.h"
#include "platform/core/decimal.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

namespace {

// Rounds to a multiple of `step`, halves away from zero.
double ExRound(double value, double step) { return std::round(value / step) * step; }
// R2 brings money to whole kopecks and R6 brings quantities to millionths. Both results are still
// doubles, which is why later comparisons carry a margin of 1e-8.
double R2(double value) { return ExRound(value, 0.01); }
double R6(double value) { return ExRound(value, 0.000001); }

// Signs count from 1, so the table is read at sign - 1: 4 gives "ПОЛНЫЙ РАСЧЕТ". A number outside
// 1 to 7 gives "НЕИЗВ." instead of reading past the table.
QString PaymentTypeSignToStr(int sign) {
  static const QStringView texts[] = {
      u"ПРЕДОПЛАТА 100%",           u"ПРЕДОПЛАТА",        u"АВАНС",         u"ПОЛНЫЙ РАСЧЕТ",
      u"ЧАСТИЧНЫЙ РАСЧЕТ И КРЕДИТ", u"ПЕРЕДАЧА В КРЕДИТ", u"ОПЛАТА КРЕДИТА"};
  return sign >= 1 && sign <= 7 ? texts[sign - 1].toString() : u"НЕИЗВ."_s;
}

// Works as PaymentTypeSignToStr does, for the signs 1 to 19. A new text must go in at its own
// number and the upper bound below must grow with the table.
QString PaymentItemSignToStr(int sign) {
  static const QStringView texts[] = {u"ТОВАР",
                                      u"АТ",
                                      u"РАБОТА",
                                      u"УСЛУГА",
                                      u"СТАВКА ИГРЫ",
                                      u"ВЫИГРЫШ АИ",
                                      u"СТАВКА ЛОТЕРЕИ",
                                      u"ВЫИГРЫШ ЛОТЕРЕИ",
                                      u"РИД",
                                      u"ПЛАТЕЖ",
                                      u"АВ",
                                      u"СПР",
                                      u"ИПР",
                                      u"ИМУЩЕСТВЕННОЕ ПРАВО",
                                      u"ВНЕРЕЛЕАЛИЗАЦИОННЫЙ ДОХОД",
                                      u"СТРАХОВЫЕ ВЗНОСЫ",
                                      u"ТОРГОВЫЙ СБОР",
                                      u"КУРОРТНЫЙ СБОР",
                                      u"ЗАЛОГ"};
  return sign >= 1 && sign <= 19 ? texts[sign - 1].toString() : u"НЕИЗВ."_s;
}

// The general float form: 15 significant digits, no trailing zeros, "." as separator.
QString QuantityToStr(double quantity) { return QString::number(quantity, 'g', 15); }

// 1 shifted left by the trimmed decimal value modulo 32, cut to a byte.
int SignByte(const QString& text) {
  // "3" gives 8 and "6" gives 64. "8" gives 256, which the cut to a byte turns into 0, so only the
  // values 0 to 7 modulo 32 leave a bit set. Empty text is not a number and throws.
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) throw Error(u"'"_s + text + u"' is not a valid integer value"_s);
  return static_cast<int>((1u << (static_cast<unsigned>(value) % 32u)) & 0xFFu);
}

// Turns a variant number into a mask with one bit set: 0 gives 1, 2 gives 4, 6 gives 64. A variant
// outside 0 to 6 gives an empty mask and no error.
uint8_t TaxToBin(int tax_variant) {
  return tax_variant >= 0 && tax_variant <= 6 ? static_cast<uint8_t>(1u << tax_variant) : 0;
}

// One line of a 2.x package before 2.2, as PrintFiscalLineFN takes it.
struct PrintedLine {
  // The total is kept beside quantity and price because it may differ from their product by a
  // kopeck. A negative discount stands for a surcharge.
  double quantity, price, total, discount;
};

}  // namespace

// Registers one receipt package and fills the output. The package is checked first, then
// doProcessCheck2x does the work under RegisterWithRecovery, and the output is read from the
// document that comes back.
void TDevice1C3::ProcessCheck2x(const QString& cashier, bool electronically, const QString& package,
                                TCheckOutput2x& output) {
  if (IsKg()) RefuseOutsideRegister(u"Kg KKT Process check");
  // The cloud path takes everything from the package: the cashier argument and the electronic flag
  // are not used, and no register call is made here.
  if (IsCloud()) {
    const TCloudCheckResult22 result = ProcessCheckOD(FParams, FFFDVersion, FOwner.FBPOVersion, package);
    output = {result.CheckNumber, result.SessionNumber, result.FiscalSign, result.AddressSiteInspections};
    return;
  }
  // The package is read before anything reaches the register: a malformed one opens nothing.
  {
    // The probe and the converted operation type are dropped. They exist for the exceptions they
    // can raise, and doProcessCheck2x reads the package again for itself.
    pugi::xml_document document;
    ParseXml(document, package);
    if (!document.child("CheckPackage")) throw Error(u"Wrong XML CheckPackage"_s);
    TPositions1C probe;
    probe.FBPOVersion = FOwner.FBPOVersion;
    probe.FFFDVersion = FFFDVersion;
    probe.ReadFromXML(package, false);
    ToOperationType(probe.FPaymentType);
  }
  // The receipt of an open marking-code session stays: its lines go into it.
  const int document_before = FSessionRegOpened ? LastFiscalDocument() : LastFiscalDocumentAfterCancelling();
  // The last document number has to be taken before the attempt, since registering the receipt
  // moves it on.
  const int document =
      RegisterWithRecovery([&] { doProcessCheck2x(cashier, electronically, package); }, document_before);
  // The output comes from the registered document and not from anything doProcessCheck2x leaves
  // behind, so the fields are filled the same way however RegisterWithRecovery arrived at the
  // number.
  const TDocumentOutputParametersRec registered = RegisteredOutput(document);
  output.CheckNumber = registered.CheckNumber;
  output.FiscalSign = registered.FiscalSign;
  output.SessionNumber = registered.ShiftNumber;
  output.AddressSiteInspections = registered.AddressSiteInspections;
  FLogger.Debug(u"Fd FS "_s + QString::number(output.CheckNumber) + u" "_s + output.FiscalSign);
}

// Carries one receipt from opening to closing while the port is held: customer and sender
// contacts, receipt tags, the items in package order, then the payments. It returns nothing; the
// caller looks the result up by document number.
void TDevice1C3::doProcessCheck2x(const QString& cashier, bool electronically, const QString& xml) {
  FLogger.Debug(u"ProcessCheck( Cashier "_s + cashier + u")"_s);
  FLogger.Debug(u"CheckPackage: "_s + xml);
  const auto port = HoldPort();
  // Runs on success and on an exception alike, so a marking-code session serves one receipt at
  // most. The flag must stay set until then, because LineTags2x binds marks only while it is true.
  // Locals are destroyed in reverse order, so this guard has to stay below the port.
  const ScopeGuard closed([&] { FSessionRegOpened = false; });  // before the port goes
  SetAdminPassword();
  // Written before the receipt is opened. On type 2 models the electronic flag changes nothing in
  // this method.
  if (electronically && !IsModelType2()) WriteTableInt(17, 1, 1, 7);
  TPositions1C package;
  package.FFFDVersion = FFFDVersion;
  package.FBPOVersion = FOwner.FBPOVersion;
  package.FItemNameLength = FParams.ItemNameLength;
  package.ReadFromXML(xml, false);
  const bool v22 = FOwner.FBPOVersion == 22;
  // Interface 2.2 brings the cashier's name inside the package, earlier ones as an argument. The
  // call stands outside the try block, so a receipt that fails to open is not sent to
  // CancelAfterFailure here.
  OpenCheckFN(v22 ? package.FCashierName : cashier, ToOperationType(package.FPaymentType), false, true);
  try {
    const IFiskora49& driver = GetDriver();
    // The phone and the e-mail travel through the same property and the same call. With both
    // filled in, two calls are made, the phone first.
    if (!package.FCustomerPhone.isEmpty()) {
      driver.Set(F::CustomerEmail, package.FCustomerPhone);
      Check(driver.Call(F::FNSendCustomerEmail));
    }
    if (!package.FCustomerEmail.isEmpty()) {
      driver.Set(F::CustomerEmail, package.FCustomerEmail);
      Check(driver.Call(F::FNSendCustomerEmail));
    }
    // The sender address of the package wins. The configured one is used only when the customer
    // gave a phone or an e-mail; with neither, no sender address is set.
    if (!package.FSenderEmail.isEmpty()) {
      SetSenderEmail(package.FSenderEmail);
    } else if (!package.FCustomerPhone.isEmpty() || !package.FCustomerEmail.isEmpty()) {
      SetSenderEmail(FSenderEmail);
    }
    SendTags2x(package);
    if (FOwner.FBPOVersion > 21) SetCashierVATIN(package.FCashierVATIN);
    for (const TPosition1C& item : package.FList) {
      // Each item holds one alternative of the variant. A plain 2.x line goes through
      // PrintFiscalStringFN2, which may split it before it reaches PrintFiscalLineFN; a 2.2 line
      // goes there directly.
      if (const auto* line = std::get_if<TFiscalString>(&item)) {
        PrintFiscalStringFN2(*line);
      } else if (const auto* line22 = std::get_if<TFiscalString22>(&item)) {
        PrintFiscalLineFN(*line22);
      } else if (const auto* text = std::get_if<TNonFiscalString>(&item)) {
        PrintNonFiscalString(text->FText);
      } else if (const auto* barcode = std::get_if<TBarcode>(&item)) {
        PrintBarCode(barcode->FBarcodeType, barcode->FBarcode.toLatin1());
      }
    }
  } catch (const std::exception&) {
    // Covers contacts, tags and lines, while the receipt is still open. The close below is left
    // outside on purpose of order: once it has been sent the document may already be registered,
    // so its failure goes to RegisterWithRecovery without a cancel from here.
    FLogger.Debug(u"Cancelling check");
    CancelAfterFailure();
    throw;
  }
  // The index is the number of the payment slot, so element 0 is not filled. Interface 2.2 uses
  // slots 1, 2 and 14 to 16, earlier ones use 1 to 4, and the rest keep their initial value.
  std::array<Currency, 17> summs{};
  summs[1] = package.FCash;
  if (v22) {
    FLogger.Debug(u"!!! CloseCheckFN22");
    FLogger.Debug(FormatInvariant(u"!!! Cash %.2f", package.FCash.ToDouble()));
    FLogger.Debug(FormatInvariant(u"!!! ElectronicPayment %.2f", package.FElectronicPayment.ToDouble()));
    summs[2] = package.FElectronicPayment;
    summs[14] = package.FAdvancePayment;
    summs[15] = package.FCredit;
    summs[16] = package.FCashProvision;
  } else {
    summs[2] = package.FPayment1;
    summs[3] = package.FPayment2;
    summs[4] = package.FPayment3;
  }
  CloseFiscalCheck(summs, false, TaxToBin(package.FTaxVariant));
}

// Sends the tags that belong to the whole receipt. It runs once, after the receipt is opened and
// before its first line; an exception here makes the caller cancel the receipt.
void TDevice1C3::SendTags2x(const TPositions1C& package) {
  const IFiskora49& driver = GetDriver();
  SendStrTag(1192, package.FAdditionalAttribute);
  if (!package.FAdditionalAttribute.isEmpty()) PrintPair(u"ДОП.РЕКВ."_s, package.FAdditionalAttribute);
  if (const TAgentData22& agent = package.FAgentData; agent.Enabled) {
    SendAgentTags({agent.PayingAgentOperation, agent.PayingAgentPhone, agent.ReceivePaymentsOperatorPhone,
                   agent.MoneyTransferOperatorPhone, agent.MoneyTransferOperatorName,
                   agent.MoneyTransferOperatorAddress, agent.MoneyTransferOperatorVATIN});
  }
  // Only the supplier's phone is sent for the receipt as a whole. The name and the VATIN go with
  // the single lines, in LineTags2x.
  if (package.FPurveyorData.Enabled) SendStrTag(1171, package.FPurveyorData.PurveyorPhone);
  if (!package.FAgentSign.isEmpty()) SendByteTag(1057, SignByte(package.FAgentSign));
  if (package.FUserAttribute.Enabled) {
    // Tag 1084 is a container: it is begun, filled with the name and the value, then sent. Its
    // number is set again before sending because the nested tags were added under numbers of their
    // own. The texts are cut to 64 and 255 characters.
    BeginSTLVTag(1084);
    AddTagStr(1085, package.FUserAttribute.Name.left(64));
    AddTagStr(1086, package.FUserAttribute.Value.left(255));
    driver.Set(F::TagNumber, 1084);
    Check(driver.Call(F::FNSendSTLVTag));
  }
  if (!package.FCustomerInfo.isEmpty()) SendStrTag(1227, package.FCustomerInfo);
  if (!package.FCustomerINN.isEmpty()) SendStrTag(1228, package.FCustomerINN);
}

// Turns a 2.x line, given as a unit price before discount and a total after it, into one or two
// lines whose price times quantity fits that total, then hands them to PrintFiscalLineFN.
void TDevice1C3::PrintFiscalStringFN2(const TFiscalString& line) {
  CheckReceiptOpened();
  SetAdminPassword();
  if (!FIsFiscalCheck) RaiseError(2001, u"Открыт нефискальный чек - операция невозможна"_s);
  std::vector<PrintedLine> lines;
  // A quantity of 0 is taken as 1, which also keeps the division below away from zero. A price of
  // 100 with an amount of 90 becomes 1 x 90.00 with a discount of 10.00.
  if (line.FQuantity == 0 || line.FQuantity == 1) {
    lines.push_back({1, R2(line.FAmount), R2(line.FAmount), R2(line.FPrice - line.FAmount)});
  } else {
    // The unit price is derived from the total and rounded, so multiplying it back may miss. An
    // amount of 100 for 3 pieces gives 33.33, a product of 99.99 and a difference of -0.01.
    const double price = R2(line.FAmount / line.FQuantity);
    const double amount = R2(line.FQuantity * price);
    const double diff = amount - line.FAmount;
    FLogger.Debug(FormatInvariant(u"Calc price %.2f", price));
    FLogger.Debug(FormatInvariant(u"New amount %.2f", amount));
    FLogger.Debug(FormatInvariant(u"Diff %.2f", diff));
    const double discount = R2(line.FPrice * line.FQuantity - line.FAmount);
    // A miss of one kopeck is accepted: the line above stays whole as 3 x 33.33 with a total of
    // 100.00. The extra 1e-8 lets a difference of exactly one kopeck pass despite binary rounding.
    if (diff >= -0.01 - 1e-8 && diff <= 0.01 + 1e-8) {
      lines.push_back({R6(line.FQuantity), price, R2(line.FAmount), discount});
    } else {
      // One kopeck is moved on n pieces, n being the miss in kopecks. An amount of 100 for 7
      // pieces gives 14.29, a product of 100.03 and n = 3, so the lines are 4 x 14.29 = 57.16 and
      // 3 x 14.28 = 42.84, together 100.00. The whole discount goes on the second line, so that it
      // is printed once.
      const double n = std::abs(R6(diff / 0.01));
      const double price2 = price - R2(diff / n);
      lines.push_back({line.FQuantity - n, price, R2((line.FQuantity - n) * price), 0});
      lines.push_back({n, price2, R2(n * price2), discount});
    }
  }
  for (const PrintedLine& part : lines) {
    TFiscalString22 full;
    full.FName = line.FName;
    full.FQuantity = part.quantity;
    full.FPriceWithDiscount = part.price;
    full.FSumWithDiscount = part.total;
    full.FDiscountSum = part.discount;
    full.FDepartment = line.FDepartment;
    full.FTax = line.FTax;
    // A 2.x line carries no signs of its own, so these are fixed: 4 is "ПОЛНЫЙ РАСЧЕТ" and 1 is
    // "ТОВАР" in the tables above.
    full.FSignMethodCalculation = 4;
    full.FSignCalculationObject = 1;
    PrintFiscalLineFN(full);
  }
}

// Prints the visible text of a line and then registers it through LineOperation2x and LineTags2x.
// The text comes first, so an exception can leave part of a line on paper; doProcessCheck2x then
// cancels the receipt.
void TDevice1C3::PrintFiscalLineFN(const TFiscalString22& line) {
  CheckReceiptOpened();
  SetAdminPassword();
  if (!FIsFiscalCheck) RaiseError(2001, u"Открыт нефискальный чек - операция невозможна"_s);
  // The fallback matters beyond layout: with a width of 0 the loop over the name would never
  // advance.
  const int width = FLineLength > 0 ? FLineLength : 40;
  const int item_sign = line.FSignCalculationObject;
  // For signs 15 and 16 nothing of this block is printed, and LineOperation2x passes the bare
  // name. For other signs the name is printed here and passed on with "//" in front.
  if (item_sign != 15 && item_sign != 16) {
    // The name is printed as text: a name that reads like a print command stays a name.
    for (qsizetype from = 0; from < line.FName.size(); from += width) {
      PrintNonFiscalString(line.FName.mid(from, width));
    }
    PrintPair(QString(), QuantityToStr(line.FQuantity) + u" \u000B "_s +
                             FormatInvariant(u"%.2f", line.FPriceWithDiscount));
    // The register names 16 departments; a line of another fails here, its name and quantity
    // printed, and the receipt is cancelled.
    if (line.FDepartment < 0 || line.FDepartment > 16) throw Error(u"Invalid Department value"_s);
    // Department 0 prints a blank in place of a name.
    const QString department =
        line.FDepartment == 0 ? u" "_s : FDepartments[static_cast<size_t>(line.FDepartment)];
    PrintPair(department, u"\u001F"_s + FormatInvariant(u"%.2f", line.FSumWithDiscount));
    // The mark sign needs both the stamp type and the GTIN; one of them alone prints nothing.
    if (!line.FItemCodeData.StampType.isEmpty() && !line.FItemCodeData.GTIN.isEmpty()) {
      PrintPair(QString(), u"[M]"_s);
    }
    // Full payment, sign 4, leaves the left side empty, and the item sign is still printed. Sign 1
    // with item 1 prints "ПРЕДОПЛАТА 100%" against "ТОВАР".
    if (FFFDVersion == 2 && FParams.EnablePaymentSignPrint) {
      PrintPair(
          line.FSignMethodCalculation == 4 ? QString() : PaymentTypeSignToStr(line.FSignMethodCalculation),
          PaymentItemSignToStr(item_sign));
    }
  }
  // The register names six taxes.
  if (line.FTax < 1 || line.FTax > 6) throw Error(u"Invalid Tax type"_s);
  PrintNonFiscalString(FTaxNames[static_cast<size_t>(line.FTax)].left(width));
  // The discount is printed only. The sum that LineOperation2x sends already has it taken off, so
  // it must not be subtracted again. A negative value is shown as a surcharge with its sign
  // turned.
  if (line.FDiscountSum > 1e-8) {
    PrintPair(u"СКИДКА"_s, FormatInvariant(u"%.2f", line.FDiscountSum));
  } else if (line.FDiscountSum < -1e-8) {
    PrintPair(u"НАДБАВКА"_s, FormatInvariant(u"%.2f", -line.FDiscountSum));
  }
  // Type 2 models take the tags of a line before its operation, the others after it. Swapping the
  // calls would attach tags to the wrong line or to none.
  if (IsModelType2()) {
    LineTags2x(line);
    LineOperation2x(line);
  } else {
    LineOperation2x(line);
    LineTags2x(line);
  }
}

// Registers one line from its ready values. The properties stay set on the shared driver object,
// so the unused taxes and the discount name are cleared here and not left over from an earlier
// call.
void TDevice1C3::LineOperation2x(const TFiscalString22& line) {
  const IFiskora49& driver = GetDriver();
  const int item_sign = line.FSignCalculationObject;
  driver.Set(F::Tax1, line.FTax);
  driver.Set(F::Tax2, 0);
  driver.Set(F::Tax3, 0);
  driver.Set(F::Tax4, 0);
  driver.Set(F::StringForPrinting, item_sign == 15 || item_sign == 16 ? line.FName : u"//"_s + line.FName);
  driver.Set(F::Price, Currency::FromDouble(line.FPriceWithDiscount));
  driver.Set(F::Quantity, line.FQuantity);
  // The total is sent explicitly, so that it need not equal price times quantity: 3 x 33.33 can be
  // registered as 100.00.
  driver.Set(F::Summ1Enabled, true);
  driver.Set(F::Summ1, Currency::FromDouble(line.FSumWithDiscount));
  driver.Set(F::Department, line.FDepartment);
  driver.Set(F::BarCode, u"0"_s);
  driver.Set(F::DiscountName, QString());
  driver.Set(F::TaxValueEnabled, false);
  driver.Set(F::PaymentTypeSign, line.FSignMethodCalculation);
  driver.Set(F::PaymentItemSign, item_sign);
  driver.Set(F::CheckType, static_cast<int>(fRecType));
  Check(driver.Call(F::FNOperation), u"Ошибка FNOperation");
}

// Sends what belongs to a single line: the mark, the item code, text tags, the excise and the
// agent data. Its place before or after LineOperation2x is chosen by PrintFiscalLineFN.
void TDevice1C3::LineTags2x(const TFiscalString22& line) {
  const IFiskora49& driver = GetDriver();
  const TItemCodeData22& code = line.FItemCodeData;
  // A mark is bound only inside a session begun by OpenSessionRegistrationKM22. Without one, the
  // code data below is still sent.
  if (!code.MarkingCode.isEmpty() && FSessionRegOpened && !IsModelType2()) {
    driver.Set(F::BarCode, code.MarkingCode);
    Check(driver.Call(F::FNBindMarkingItem));
  }
  FLogger.Debug(u"M StampType = "_s + code.StampType);
  FLogger.Debug(u"M Stamp = "_s + code.Stamp);
  FLogger.Debug(u"M SerialNumber = "_s + code.SerialNumber);
  FLogger.Debug(u"M GTIN = "_s + code.GTIN);
  if (!code.StampType.isEmpty()) {
    bool ok = false;
    const int stamp_type = code.StampType.trimmed().toInt(&ok);
    if (!ok) throw Error(u"Invalid Stamp Type value "_s + code.StampType);
    // The type arrives as decimal text but 1520 is meant as hexadecimal digits, so it becomes
    // 0x1520, which is 5408. Other types pass unchanged.
    driver.Set(F::MarkingType, stamp_type == 1520 ? 0x1520 : stamp_type);
    // Type 2 carries its stamp in the serial number property. The type is read back from the
    // driver, so it must be set first.
    driver.Set(F::SerialNumber, driver.Get(F::MarkingType) == 2 ? code.Stamp : code.SerialNumber);
    driver.Set(F::GTIN, code.GTIN);
    Check(driver.Call(F::FNSendItemCodeData));
  }
  SendStrTagOperation(1230, line.FCountryOfOfigin);
  SendStrTagOperation(1231, line.FCustomsDeclaration);
  SendStrTagOperation(1191, line.FAdditionalAttribute);
  SendStrTagOperation(1197, line.FMeasurementUnit);
  if (!line.FExciseAmount.isEmpty()) {
    // A bad excise amount or a refused tag is logged and the receipt goes on without it, unlike
    // the other tags of the line.
    try {
      // Read as an exact decimal, then cut to kopecks: 19.99 is 1999, never 1998.
      const std::optional<Decimal> value = Decimal::TryParse(line.FExciseAmount.trimmed(), u'.');
      const std::optional<Currency> amount = value ? value->ToCurrency(Rounding::kTruncate) : std::nullopt;
      if (!amount) throw Error(u"'"_s + line.FExciseAmount + u"' is not a valid floating point value"_s);
      driver.Set(F::TagNumber, 1229);
      driver.Set(F::TagType, kTagVLN);
      // The raw value counts ten-thousandths: 19.99 is held as 199900, and dividing by 100 gives
      // 1999 kopecks.
      driver.Set(F::TagValueVLN, QString::number(amount->Raw() / 100));
      Check(driver.Call(F::FNSendTagOperation));
    } catch (const std::exception& error) {
      FLogger.Error(u"ExciseAmount"_s, error);
    }
  }
  const TAgentData22& agent = line.FAgentData;
  const TPurveyorData& purveyor = line.FPurveyorData;
  SendAgentDataOperation(
      {agent.Enabled, agent.PayingAgentOperation, agent.PayingAgentPhone, agent.ReceivePaymentsOperatorPhone,
       agent.MoneyTransferOperatorPhone, agent.MoneyTransferOperatorName, agent.MoneyTransferOperatorAddress,
       agent.MoneyTransferOperatorVATIN},
      {purveyor.Enabled, purveyor.PurveyorPhone, purveyor.PurveyorName, purveyor.PurveyorVATIN},
      line.FAgentSign, SignByte);
}

// Opens a shift and reports its number and the number of the opening document. Both are read after
// printing has ended.
void TDevice1C3::OpenShiftFN(const QString& cashier, int32_t& session, int32_t& document) {
  const auto port = HoldPort();
  const IFiskora49& driver = GetDriver();
  SetCashierPassword(cashier);
  Check(driver.Call(F::OpenSession));
  WaitForPrinting();
  Check(driver.Call(F::GetECRStatus));
  // The status still counts the shift before the one just opened, hence the 1 added. CloseShiftFN
  // reads the same property after closing and takes it as it is.
  session = driver.Get(F::SessionNumber) + 1;
  Check(driver.Call(F::FNGetStatus));
  document = driver.Get(F::DocumentNumber);
}

// Closes the shift with the cleaning report, then reads the shift number and the document number
// in the same order as OpenShiftFN.
void TDevice1C3::CloseShiftFN(const QString& cashier, int32_t& session, int32_t& document) {
  const auto port = HoldPort();
  const IFiskora49& driver = GetDriver();
  SetCashierPassword(cashier);
  Check(driver.Call(F::PrintReportWithCleaning));
  WaitForPrinting();
  Check(driver.Call(F::GetECRStatus));
  session = driver.Get(F::SessionNumber);
  Check(driver.Call(F::FNGetStatus));
  document = driver.Get(F::DocumentNumber);
}

namespace {

QString OpenSessionOutput22(bool ofd_timeout) {
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("OutputParameters").append_child("Parameters");
  SetAttribute(node, "OFDtimeout", To1Cbool(ofd_timeout));
  return XmlText(document);
}

// Filled in steps around a report and then written out by CloseSessionOutput. The default values
// serve as the whole answer on the cloud path.
struct CloseSessionCounters {
  int checks = 0, documents = 0, backlog = 0;
  DateTime backlog_first;
  bool ofd_timeout = false;
};

// The answer has one shape for closing a shift and for the report on settlements, so a change here
// reaches both.
QString CloseSessionOutput(const CloseSessionCounters& counters) {
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("OutputParameters").append_child("Parameters");
  SetAttribute(node, "NumberOfChecks", QString::number(counters.checks));
  SetAttribute(node, "NumberOfDocuments", QString::number(counters.documents));
  SetAttribute(node, "BacklogDocumentsCounter", QString::number(counters.backlog));
  SetAttribute(node, "BacklogDocumentFirstDateTime", DateTimeToXML(counters.backlog_first));
  SetAttribute(node, "OFDtimeout", To1Cbool(counters.ofd_timeout));
  return XmlText(document);
}

// Tests one bit of the warning flags. The callers run FNGetStatus just before, so that the flags
// are fresh.
bool OfdTimeout(const IFiskora49& driver) { return (driver.Get(F::FNWarningFlags) & 0x08) != 0; }

}  // namespace

void TDevice1C3::OpenShiftFN22(const QString& input, QString& output, int32_t& session, int32_t& document) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT OpenShiftFN22");
  if (IsCloud()) {
    FLogger.Debug(u"Orange data OpenShiftFN22");
    // The cloud path opens no shift; it answers with fixed numbers and no timeout.
    session = document = 1;
    output = OpenSessionOutput22(false);
    return;
  }
  // The input is read first: a malformed one starts nothing.
  const TInputParametersRec rec = ParseInputParameters(input);
  const auto port = HoldPort();
  const IFiskora49& driver = GetDriver();
  Check(driver.Call(F::GetECRStatus));
  const int mode = driver.Get(F::ECRMode);
  // Refused before FNBeginOpenSession, so a shift that is already open is left untouched.
  if (mode == 2 || mode == 3 || mode == 8) throw Error(u"Смена уже открыта"_s);
  FLogger.Debug(u"OpenSession input params: "_s + input);
  SetCashierPassword(rec.CashierName);
  // The cashier's VATIN belongs to the opening document, so it is sent after the document is begun
  // and before OpenSession completes it.
  Check(driver.Call(F::FNBeginOpenSession));
  SetCashierVATIN(rec.CashierVATIN);
  Check(driver.Call(F::OpenSession));
  WaitForPrinting();
  Check(driver.Call(F::FNGetStatus));
  output = OpenSessionOutput22(OfdTimeout(driver));
  // Taken before the next driver call. The shift number then comes from the current shift
  // parameters and, unlike in OpenShiftFN, needs nothing added.
  document = driver.Get(F::DocumentNumber);
  Check(driver.Call(F::FNGetCurrentSessionParams));
  session = driver.Get(F::SessionNumber);
}

// Closes the shift and returns its counters as XML. The counters are gathered on both sides of the
// closing, so the order of the driver calls is part of the result.
void TDevice1C3::CloseShiftFN22(const QString& input, QString& output, int32_t& session, int32_t& document) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT CloseShiftFN22");
  if (IsCloud()) {
    FLogger.Debug(u"Orange data CloseShiftFN22");
    session = document = 1;
    output = CloseSessionOutput({});
    return;
  }
  const TInputParametersRec rec = ParseInputParameters(input);
  const auto port = HoldPort();
  const IFiskora49& driver = GetDriver();
  SetCashierPassword(rec.CashierName);
  CloseSessionCounters counters;
  // The shift number and the receipt count are read while the shift is still open.
  Check(driver.Call(F::FNGetCurrentSessionParams));
  session = driver.Get(F::SessionNumber);
  counters.checks = driver.Get(F::ReceiptNumber);
  // One document is added to the receipts: 12 receipts are reported as 13 documents.
  counters.documents = counters.checks + 1;
  // The backlog is read before the closing, so the closing document itself is not counted in it.
  Check(driver.Call(F::FNGetInfoExchangeStatus));
  counters.backlog = driver.Get(F::MessageCount);
  counters.backlog_first = driver.Get(F::Date).At(driver.Get(F::Time));
  Check(driver.Call(F::FNBeginCloseSession));
  SetCashierVATIN(rec.CashierVATIN);
  Check(driver.Call(F::PrintReportWithCleaning));
  WaitForPrinting();
  Check(driver.Call(F::FNGetStatus));
  // Read after the closing report, so it shows the state the shift was left in.
  counters.ofd_timeout = OfdTimeout(driver);
  document = driver.Get(F::DocumentNumber);
  Check(driver.Call(F::FNGetCurrentSessionParams));
  output = CloseSessionOutput(counters);
}

// The plain form of the report runs under the administrator password and returns no counters.
void TDevice1C3::ReportCurrentStatusOfSettelements() {
  const auto port = HoldPort();
  FLogger.Debug(u"ReportCurrentStatusOfSettelements");
  SetAdminPassword();
  PrintAndWait(F::FNBuildCalculationStateReport);
  WaitForPrinting();
}

// Gathers the same counters as CloseShiftFN22, but prints the report on settlements and does not
// close the shift.
void TDevice1C3::ReportCurrentStatusOfSettelements22(const QString& input, QString& output) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT ReportCurrentStatusOfSettelements22");
  if (IsCloud()) {
    FLogger.Debug(u"Orange data ReportCurrentStatusOfSettelements22");
    output = CloseSessionOutput({});
    return;
  }
  const TInputParametersRec rec = ParseInputParameters(input);
  const auto port = HoldPort();
  const IFiskora49& driver = GetDriver();
  SetCashierPassword(rec.CashierName);
  CloseSessionCounters counters;
  Check(driver.Call(F::FNGetCurrentSessionParams));
  counters.checks = driver.Get(F::ReceiptNumber);
  counters.documents = counters.checks + 1;
  Check(driver.Call(F::FNGetInfoExchangeStatus));
  counters.backlog = driver.Get(F::MessageCount);
  counters.backlog_first = driver.Get(F::Date).At(driver.Get(F::Time));
  Check(driver.Call(F::FNBuildCalculationStateReport));
  WaitForPrinting();
  Check(driver.Call(F::FNGetStatus));
  counters.ofd_timeout = OfdTimeout(driver);
  output = CloseSessionOutput(counters);
}

// The sign of the amount picks the operation and the register gets its absolute value: -500 is
// sent as 500 with CashOutcome. Zero counts as income.
void TDevice1C3::CashInOutcome2x(const QString& cashier, double amount) {
  if (IsKg())
    RefuseOutsideRegister(FOwner.FBPOVersion == 22 ? u"KgKKT data CashInOutcome" : u"KgKKT CashInOutcome");
  if (IsCloud()) return FLogger.Debug(u"Orange data CashInOutcome");
  SetAdminPassword();
  const auto port = HoldPort();
  // Earlier printing must end before the receipt state is tested.
  WaitForPrinting();
  CheckReceiptClosed();
  if (!cashier.isEmpty()) SetCashierPassword(cashier);
  SetAdminPassword();
  GetDriver().Set(F::Summ1, Currency::FromDouble(std::abs(amount)));
  PrintAndWait(amount >= 0 ? F::CashIncome : F::CashOutcome);
  WaitForPrinting();
}

// The report without cleaning leaves the shift open, while PrintReportWithCleaning in CloseShiftFN
// closes it.
void TDevice1C3::PrintXReport2x() {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT PrintXReport");
  if (IsCloud()) return FLogger.Debug(u"Orange data PrintXReport");
  SetAdminPassword();
  Check(GetDriver().Call(F::PrintReportWithoutCleaning));
  WaitForPrinting();
}

// Opens the receipt in advance so that marks can be checked and later bound to its lines. The flag
// is dropped first and raised only after the receipt has opened, so a failure leaves no session
// behind. While it is raised, ProcessCheck2x does not cancel the open receipt.
void TDevice1C3::OpenSessionRegistrationKM22(const QString& parameters) {
  FSessionRegOpened = false;
  pugi::xml_document document;
  ParseXml(document, parameters);
  const pugi::xml_node root = document.child("SessionRegistrationParameters");
  if (!root) throw Error(u"Error XML SessionRegistrationParameters node "_s);
  const pugi::xml_node node = root.child("Parameters");
  if (!node) throw Error(u"Error XML Parameters node "_s);
  const QString cashier = LoadString(node, "CashierName", true);
  const OperationType1C type = ToOperationType(LoadInteger(node, "PaymentType", true));
  OpenCheckFN(cashier, type, false, true);
  FSessionRegOpened = true;
}

// Checks each mark with the register, accepts or declines it, and returns one record per mark,
// tied to the request by its GUID.
void TDevice1C3::ExecuteCheckKM(const QString& marks, QString& results) {
  struct Mark {
    QString GUID, MarkingCode;
    int State = 0;
  };
  // The list is read in full before the first mark is sent, so a malformed record stops the call
  // with nothing checked.
  std::vector<Mark> list;
  {
    pugi::xml_document document;
    ParseXml(document, marks);
    const pugi::xml_node root = document.child("ControlMarks");
    if (!root) throw Error(u"Error XML ControlMarks node "_s);
    for (const pugi::xml_node& node : root.children()) {
      // Elements are taken as marks whatever their name; text between them is skipped.
      if (node.type() != pugi::node_element) continue;
      Mark mark;
      mark.GUID = LoadString(node, "GUID", true);
      // The GS separators come escaped as the text "\x1d".
      mark.MarkingCode = LoadString(node, "MarkingCode", true).replace(u"\\x1d"_s, QString(QChar(0x1D)));
      mark.State = LoadInteger(node, "State", true);
      list.push_back(mark);
    }
  }
  const IFiskora49& driver = GetDriver();
  pugi::xml_document answer;
  pugi::xml_node root = answer.append_child("CheckResults");
  for (const Mark& mark : list) {
    driver.Set(F::CheckItemMode, 0);
    driver.Set(F::ItemStatus, mark.State);
    driver.Set(F::BarCode, mark.MarkingCode);
    Check(driver.Call(F::FNCheckItemBarcode));
    // The property is used both ways: it carried the requested state in and now holds the state to
    // report.
    const int state = driver.Get(F::ItemStatus);
    const int server_error = driver.Get(F::KMServerErrorCode);
    // A sale is allowed only when both codes are 0. A server error is reported in the record but
    // does not change this decision by itself.
    const bool allowed = driver.Get(F::ProcessingCode) == 0 && driver.Get(F::ItemSaleServerAllowed) == 0;
    pugi::xml_node record = root.append_child("Record");
    SetAttribute(record, "GUID", mark.GUID);
    SetAttribute(record, "SaleEnable", allowed ? u"True"_s : u"False"_s);
    SetAttribute(record, "State", QString::number(state));
    SetAttribute(record, "Error", server_error != 0 ? u"True"_s : u"False"_s);
    SetAttribute(record, "TextError", QString::number(server_error));
    // The verdict is given right after its own check, before the next mark is sent. If a call
    // fails, the exception leaves the results unassigned, although earlier marks have already been
    // accepted or declined.
    Check(driver.Call(allowed ? F::FNAcceptMakringCode : F::FNDeclineMarkingCode));
  }
  results = XmlText(answer);
}

}  // namespace tillon::driver::onec
