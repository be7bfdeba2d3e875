// A check package from 1C becomes one fiscal receipt: open, tags, lines, close, and the answer.
#include <algorithm>
#include <pugixml.hpp>

#include "driver/common/driver_error.h"
#include "driver/equipment1c/cloud_client.h"
#include "driver/equipment1c/cloud_documents.h"
#include "driver/equipment1c/device1c.h"
#include "driver/equipment1c/xml_values.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

namespace {

constexpr int kDeviceRestarted = 0x2F;

QString Amount(double value) { return FormatInvariant(u"%.2f", value); }
QString Amount(Currency value) { return Amount(value.ToDouble()); }

}  // namespace

QString DocumentOutputParametersToXML(const TDocumentOutputParametersRec& rec) {
  pugi::xml_document document;
  pugi::xml_node parameters = document.append_child("DocumentOutputParameters").append_child("Parameters");
  SetAttribute(parameters, "ShiftNumber", QString::number(rec.ShiftNumber));
  SetAttribute(parameters, "CheckNumber", QString::number(rec.CheckNumber));
  SetAttribute(parameters, "ShiftClosingCheckNumber", QString::number(rec.ShiftClosingCheckNumber));
  SetAttribute(parameters, "AddressSiteInspections", rec.AddressSiteInspections);
  SetAttribute(parameters, "FiscalSign", rec.FiscalSign);
  SetAttribute(parameters, "DateTime", DateTimeToXML(rec.DateTime_));
  return XmlText(document);
}

// Asks the drive through FNGetStatus first. DocumentNumber is a shared driver property that
// NewestReceiptAfter and RegisteredOutput also set, so without the call it could hold a number
// they looked for.
int TDevice1C3::LastFiscalDocument() const {
  Check(GetDriver().Call(F::FNGetStatus));
  return GetDriver().Get(F::DocumentNumber);
}

// The cloud path returns early, as the client's Submit has its own way to avoid a double
// registration. The register path keeps a fixed order: parse, note the drive's last document,
// attempt, recover, read back. output is assigned only after a success and stays as it was when a
// step raises.
void TDevice1C3::ProcessCheck32(bool electronically, const QString& package, bool correction,
                                QString& output) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT ProcessCheck32");
  if (IsCloud()) {
    output = ProcessCheckOD2(package, correction);
    FLogger.Debug(u"DocumentOutputParameters: "_s + output);
    return;
  }

  // The package is read before anything reaches the register: a malformed one opens nothing.
  {
    // The probe is thrown away: each attempt parses the text again and so starts from a fresh
    // package.
    TPositions1C3 probe;
    probe.FItemNameLength = FParams.ItemNameLength;
    probe.ReadFromXML(package, false);
    ToOperationType(probe.FOperationType);
  }
  // The drive's last document before the attempt: after a restart of the register, only a newer
  // one shows that the receipt was registered.
  const int document_before = LastFiscalDocumentAfterCancelling();
  // A correction in format 1.0.5 is built by the drive's correction commands, also when repeated.
  const bool old_correction = correction && GetFFDVersion() == u"1.0.5";
  const auto attempt = [&] {
    if (old_correction) {
      doProcessCheckCorrectionOld(package);
    } else {
      doProcessCheck32(electronically, package, correction);
    }
  };
  const int document = RegisterWithRecovery(attempt, document_before);
  output = DocumentOutputParametersToXML(RegisteredOutput(document));
  FLogger.Debug(u"DocumentOutputParameters: "_s + output);
}

// CancelCheckIfOpened runs first and may supply the number itself; the drive is asked only when it
// returns nothing.
int TDevice1C3::LastFiscalDocumentAfterCancelling() {
  if (const std::optional<int> document = CancelCheckIfOpened()) return *document;
  return LastFiscalDocument();
}

// Walks back from the newest document and stops at the first receipt, passing over documents of
// other types. With document_before 100 and a last document 102 it looks at 102, then 101, and not
// at 100. 0 means that no receipt was found; a failed read raises instead, so it is not mistaken
// for that.
int TDevice1C3::NewestReceiptAfter(int document_before) const {
  // Drive document types of a receipt, a strict-form document and their corrections.
  static constexpr int kReceiptTypes[] = {3, 4, 31, 41};
  const IFiskora49& driver = GetDriver();
  for (int number = LastFiscalDocument(); number > document_before; --number) {
    driver.Set(F::DocumentNumber, number);
    Check(driver.Call(F::FNFindDocument));
    if (std::ranges::find(kReceiptTypes, driver.Get(F::DocumentType)) != std::end(kReceiptTypes))
      return number;
  }
  return 0;
}

// Returns the number of the registered document. After a driver error the drive's contents decide,
// not the error: a receipt newer than document_before counts as success. Only the restart code
// leads to a reboot and perhaps a second attempt. Exceptions other than EDriverError pass straight
// through.
int TDevice1C3::RegisterWithRecovery(const std::function<void()>& attempt, int document_before) {
  try {
    attempt();
    return GetDriver().Get(F::DocumentNumber);
  } catch (const EDriverError& error) {
    if (error.ErrorCode() != kDeviceRestarted) {
      // A register can answer an error after it registered the receipt: then the drive holds it,
      // and 1C must hear of a registered receipt, or its retry registers the sale again.
      int receipt = 0;
      // A failed lookup is only logged: receipt stays 0, and the bare throw below passes on the
      // register's own error, not the lookup's.
      try {
        receipt = NewestReceiptAfter(document_before);
      } catch (const std::exception& read) {
        FLogger.Error(u"Whether the drive holds the receipt could not be read: "_s +
                      QString::fromUtf8(read.what()));
      }
      if (receipt == 0) throw;
      FLogger.Error(u"The receipt is registered as drive document "_s + QString::number(receipt) +
                    u" although the register answered: "_s + QString::fromUtf8(error.what()));
      FIsOpenedCheck = false;
      return receipt;
    }
  }
  FLogger.Debug(u"2F error handling");
  // The order matters: the register must answer again before its state is read, and a receipt
  // still open must be cancelled before the repeat opens a new one.
  Check(GetDriver().Call(F::RebootKKT));
  FLogger.Debug(u"2F error handling - Waiting for connect");
  WaitForConnect();
  FLogger.Debug(u"2F error handling - Checking state");
  CheckStatus();
  FIsOpenedCheck = false;
  if (IsPrinterRecOpened()) {
    FLogger.Debug(u"2F error handling - Cancelling receipt");
    SetAdminPassword();
    Check(GetDriver().Call(F::SysAdminCancelCheck));
  }
  // The drive holds the receipt: it was registered before the register went down.
  if (const int receipt = NewestReceiptAfter(document_before); receipt != 0) return receipt;
  FLogger.Debug(u"2F error handling - repeat receipt");
  // Reached only when the drive holds no receipt newer than document_before. An error of this
  // second attempt goes to the caller.
  attempt();
  return GetDriver().Get(F::DocumentNumber);
}

// Gives the cloud's status in the same XML as a register's answer. The client fills status only
// once the service has confirmed the document; until then the send raises and no answer is built.
QString TDevice1C3::ProcessCheckOD2(const QString& package, bool correction) {
  const TODClient2 client = ODClient2(FParams);
  TODDocStatus2 status;
  if (correction) {
    FLogger.Debug(u"ProcessCheckCorrection (OD): "_s + package);
    client.SendCorrection1C(ParseCheckCorrection3(package), status);
  } else {
    FLogger.Debug(u"ProcessCheck (OD) ffd v."_s + QString::number(FParams.ODFFDVersion) + u": "_s + package);
    TPositions1C3 positions;
    positions.FFFDVersion = FParams.ODFFDVersion;
    positions.FBPOVersion = FOwner.FBPOVersion;
    positions.FDeliveryRetail = FParams.ODKKTRetailDelivery;
    positions.FItemNameLength = FParams.ItemNameLength;
    positions.ReadFromXML(package, false);
    // Only a proposal: Submit uses the earlier id instead when the same document is still
    // unconfirmed.
    positions.FId = NewCloudId();
    client.SendDocument1C(positions, status);
  }
  return DocumentOutputParametersToXML(DocStatusToDocumentOutputParameters(status));
}

// Registers a receipt with its lines. A failure between opening and the last line is cancelled in
// the catch block; a failed close is cancelled inside CloseFiscalCheck, so CloseCheckFN32 stands
// outside the try.
void TDevice1C3::doProcessCheck32(bool electronically, const QString& xml, bool correction) {
  FLogger.Debug(u"CheckPackage: "_s + xml);
  const auto port = HoldPort();
  const ScopeGuard closed([&] { FSessionRegOpened = false; });  // before the port goes
  SetAdminPassword();
  GetFFDVersion();
  TPositions1C3 package;
  package.FFFDVersion = FFFDVersion;
  package.FBPOVersion = FOwner.FBPOVersion;
  package.FItemNameLength = FParams.ItemNameLength;
  package.FDeliveryRetail = FParams.ODKKTRetailDelivery;
  package.ReadFromXML(xml, false);
  const OperationType1C type = ToOperationType(package.FOperationType);

  const Currency total_tax = package.TotalTaxSum();
  // One decision for the whole receipt: it goes to the register's table, to each fiscal line and
  // to the close, which must agree. With a total of zero CloseFiscalCheck sends zero tax sums.
  const bool use_tax_sum = total_tax > Currency();
  FLogger.Debug(u"Positions.TotalTaxSum = "_s + Amount(total_tax));
  FLogger.Debug(u"set Check Taxation type "_s + (use_tax_sum ? u"1"_s : u"0"_s));
  const bool second_family = IsModelType2();
  WriteTableInt(1, 1, use_tax_sum ? 1 : 0, second_family ? 6 : 14);
  // TaxValues outlives the receipt and is read by CloseFiscalCheck, so sums of an earlier receipt
  // or a failed attempt must not remain.
  TaxValues.fill(Currency());
  if (electronically && !second_family) WriteTableInt(17, 1, 1, 7);

  OpenCheckFN(package.FCashierName, type, correction, true);
  Currency running_total;
  try {
    const IFiskora49& driver = GetDriver();
    // Phone and email both travel in CustomerEmail, so the first has to be sent before the
    // property is set again.
    if (!package.FCustomerPhone.isEmpty()) {
      driver.Set(F::CustomerEmail, package.FCustomerPhone);
      Check(driver.Call(F::FNSendCustomerEmail), u"Ошибка передачи CustomerPhone");
    }
    if (!package.FCustomerEmail.isEmpty()) {
      driver.Set(F::CustomerEmail, package.FCustomerEmail);
      Check(driver.Call(F::FNSendCustomerEmail), u"Ошибка передачи CustomerEmail");
    }
    // The package's sender address wins. Without one, FSenderEmail is used, but only when the
    // package names a customer phone or email.
    if (!package.FSenderEmail.isEmpty()) {
      SetSenderEmail(package.FSenderEmail);
    } else if (!package.FCustomerPhone.isEmpty() || !package.FCustomerEmail.isEmpty()) {
      SetSenderEmail(FSenderEmail);
    }
    SendTags32(package, correction);
    SetCashierVATIN(package.FCashierINN);
    for (const TPosition1C3& item : package.FList) {
      if (const auto* line = std::get_if<TFiscalString32>(&item)) {
        running_total += Currency::FromDouble(line->FSumWithDiscount);
        PrintFiscalString32(*line, use_tax_sum);
      } else if (const auto* text = std::get_if<TNonFiscalString32>(&item)) {
        PrintNonFiscalString(text->Text);
      } else if (const auto* barcode = std::get_if<TBarcode32>(&item)) {
        PrintBarCode(barcode->BarcodeType, barcode->Barcode);
      }
    }
  } catch (const std::exception&) {
    FLogger.Debug(u"Cancelling check");
    CancelAfterFailure();
    throw;
  }
  const int taxation = package.FTaxationSystem;
  // The tax system becomes a single bit: 0 gives 1, 2 gives 4 and 6 gives 64. A value outside 0 to
  // 6 gives 0, no bit at all.
  const uint8_t tax_type = taxation >= 0 && taxation <= 6 ? static_cast<uint8_t>(1u << taxation) : 0;
  CloseCheckFN32(tax_type, use_tax_sum, package.FPayments, running_total);
}

// A failed cancel is logged and swallowed, so the caller's throw passes on the error that spoiled
// the receipt. FIsOpenedCheck is cleared only if the cancel went through or no receipt was open.
void TDevice1C3::CancelAfterFailure() {
  try {
    if (IsPrinterRecOpened()) {
      Check(GetDriver().Call(F::CancelCheck));
      WaitForPrinting();
    }
    FIsOpenedCheck = false;
  } catch (const std::exception& error) {
    FLogger.Debug(u"Error cancelling check: "_s + QString::fromUtf8(error.what()));
  }
}

void TDevice1C3::CloseCheckFN32(uint8_t tax_type, bool use_tax_sum, const TPayments& payments,
                                Currency total) {
  FLogger.Debug(FormatInvariant(
      u"CloseCheckFN32: Cash=%.2f, ElectronicPayment=%.2f, AdvancePayment=%.2f, Credit=%.2f, "
      u"CashProvision=%.2f, ATaxType=%d, TotalSumm=%.2f, TaxValues[1]=%.2f, TaxValues[2]=%.2f, "
      u"TaxValues[3]=%.2f, TaxValues[4]=%.2f, TaxValues[5]=%.2f, TaxValues[6]=%.2f, UseTaxSum = %s",
      payments.Cash.ToDouble(), payments.ElectronicPayment.ToDouble(), payments.PrePayment.ToDouble(),
      payments.PostPayment.ToDouble(), payments.Barter.ToDouble(), int(tax_type), total.ToDouble(),
      TaxValues[1].ToDouble(), TaxValues[2].ToDouble(), TaxValues[3].ToDouble(), TaxValues[4].ToDouble(),
      TaxValues[5].ToDouble(), TaxValues[6].ToDouble(), use_tax_sum ? u"True"_s : u"False"_s));
  // The index equals the number of the driver's Summ property, so element 0 stays unused.
  // CheckClose sends the same numbers 1, 2, 14, 15 and 16 to the cloud as payment types.
  std::array<Currency, 17> summs{};
  summs[1] = payments.Cash;
  summs[2] = payments.ElectronicPayment;
  summs[14] = payments.PrePayment;
  summs[15] = payments.PostPayment;
  summs[16] = payments.Barter;
  CloseFiscalCheck(summs, use_tax_sum, tax_type);
}

// A non-fiscal document is only fed, cut and counted. FIsOpenedCheck ends false on both paths;
// after a failed close it does so only if the cancel succeeded.
void TDevice1C3::CloseFiscalCheck(const std::array<Currency, 17>& summs, bool use_tax_sum, uint8_t tax_type) {
  SetAdminPassword();
  CheckReceiptOpened();
  if (FIsFiscalCheck) {
    const IFiskora49& driver = GetDriver();
    driver.Set(F::RoundingSumm, 0);
    const fiskora::Property<Currency> slots[] = {
        F::Summ1, F::Summ2,  F::Summ3,  F::Summ4,  F::Summ5,  F::Summ6,  F::Summ7,  F::Summ8,
        F::Summ9, F::Summ10, F::Summ11, F::Summ12, F::Summ13, F::Summ14, F::Summ15, F::Summ16};
    // All sixteen are written, zeros included, because a property left out could still hold an
    // earlier value: doProcessCheckCorrectionOld puts other sums into Summ1 to Summ12.
    for (size_t index = 1; index <= 16; ++index) driver.Set(slots[index - 1], summs[index]);
    const fiskora::Property<Currency> taxes[] = {F::TaxValue1, F::TaxValue2, F::TaxValue3,
                                                 F::TaxValue4, F::TaxValue5, F::TaxValue6};
    for (int index = 1; index <= 6; ++index) {
      driver.Set(taxes[index - 1], use_tax_sum ? TaxValues[static_cast<size_t>(index)] : Currency());
    }
    driver.Set(F::TaxType, int(tax_type));
    driver.Set(F::StringForPrinting, QString());
    driver.Set(F::DiscountOnCheck, 0.0);
    for (const auto& tax : {F::Tax1, F::Tax2, F::Tax3, F::Tax4}) driver.Set(tax, 0);
    const int code = driver.Call(F::FNCloseCheckEx);
    if (code != 0) {
      // Read before CancelCheck, whose own outcome could replace the text.
      const QString description = driver.Get(F::ResultCodeDescription);
      if (driver.Call(F::CancelCheck) == 0) FIsOpenedCheck = false;
      RaiseError(code, u"Ошибка закрытия чека: "_s + description);
    }
    WaitForPrinting();
  } else {
    FeedAndCut();
    NextNonFiscalNumber();
  }
  FIsOpenedCheck = false;
}

// Prints no receipt lines: the fiscal lines serve only to add up the tax sums. The document lives
// between FNBeginCorrectionReceipt and FNBuildCorrectionReceipt2, and a failure on the way ends in
// FNCancelDocument.
void TDevice1C3::doProcessCheckCorrectionOld(const QString& xml) {
  const auto port = HoldPort();
  FLogger.Debug(u"ProcessCheckCorrectionOld: "_s + xml);
  const IFiskora49& driver = GetDriver();
  try {
    TPositions1C3 package;
    package.FFFDVersion = FFFDVersion;
    package.FBPOVersion = FOwner.FBPOVersion;
    package.FItemNameLength = FParams.ItemNameLength;
    package.ReadFromXML(xml, false);
    // The VAT sums by tax number; the 0 % and untaxed rates carry the lines' amounts, as a receipt's
    // closing does.
    std::array<Currency, 7> sums{};
    for (const TPosition1C3& item : package.FList) {
      const auto* line = std::get_if<TFiscalString32>(&item);
      // Text, barcodes and tax numbers outside 1 to 6 add to no sum; the range test also keeps the
      // index inside the array.
      if (!line || line->FTax < 1 || line->FTax > 6) continue;
      const bool amount = line->FTax == 3 || line->FTax == 4;
      // A line of 120.00 with a tax sum of 20.00 adds 20.00 under tax 1, but 120.00 under tax 3 or
      // 4.
      sums[static_cast<size_t>(line->FTax)] +=
          Currency::FromDouble(amount ? line->FSumWithDiscount : line->FTaxSumm);
    }
    SetCashierPassword(package.FCashierName);
    Check(driver.Call(F::FNBeginCorrectionReceipt));
    SetCashierVATIN(package.FCashierINN);
    FLogger.Debug(u"Correction description: "_s + package.FCorrectionData.Description);
    SendStrTag(1177, package.FCorrectionData.Description);
    SendStrTag(1179, package.FCorrectionData.Number);
    if (package.FCorrectionData.Enabled) {
      driver.Set(F::TagNumber, 1178);
      driver.Set(F::TagType, kTagUnixTime);
      driver.Set(F::TagValueDateTime, package.FCorrectionData.Date.Date());
      Check(driver.Call(F::FNSendTag), u"Ошибка передачи тега 1178");
    }
    driver.Set(F::CorrectionType, package.FCorrectionData.AType);
    driver.Set(F::CalculationSign, package.FOperationType);
    const TPayments& paid = package.FPayments;
    // Here Summ1 is the total, Summ2 to Summ6 are the payments it consists of, and Summ7 to Summ12
    // take taxes 1 to 6. CloseFiscalCheck gives the same properties another meaning.
    driver.Set(F::Summ1,
               paid.Cash + paid.ElectronicPayment + paid.PrePayment + paid.PostPayment + paid.Barter);
    driver.Set(F::Summ2, paid.Cash);
    driver.Set(F::Summ3, paid.ElectronicPayment);
    driver.Set(F::Summ4, paid.PrePayment);
    driver.Set(F::Summ5, paid.PostPayment);
    driver.Set(F::Summ6, paid.Barter);
    const fiskora::Property<Currency> taxes[] = {F::Summ7,  F::Summ8,  F::Summ9,
                                                 F::Summ10, F::Summ11, F::Summ12};
    for (size_t index = 1; index <= 6; ++index) driver.Set(taxes[index - 1], sums[index]);
    const int taxation = package.FTaxationSystem;
    driver.Set(F::TaxType, taxation >= 0 && taxation <= 6 ? 1 << taxation : 0);
    Check(driver.Call(F::FNBuildCorrectionReceipt2));
  } catch (const std::exception&) {
    // The result is ignored, so a failed cancel does not hide the original error.
    driver.Call(F::FNCancelDocument);
    throw;
  }
  WaitForPrinting();
}

// A failed read costs only the fields it would have filled; the registered receipt is still
// reported.
void TDevice1C3::ReadBack(QStringView what, const std::function<void()>& read) const {
  try {
    read();
  } catch (const std::exception& error) {
    FLogger.Error(u"The receipt is registered; reading "_s + what + u" back failed: "_s +
                  QString::fromUtf8(error.what()));
  }
}

// Starts with values at hand, the driver's current fiscal sign and the clock's time, and replaces
// them once the drive's document is found. The three reads are separate, so a failed shift read
// does not keep the document from being read.
TDocumentOutputParametersRec TDevice1C3::RegisteredOutput(int document_number) {
  const IFiskora49& driver = GetDriver();
  TDocumentOutputParametersRec rec;
  rec.CheckNumber = document_number;
  rec.FiscalSign = driver.Get(F::FiscalSignAsString);
  rec.DateTime_ = Now();
  ReadBack(u"the inspections' site",
           [&] { rec.AddressSiteInspections = ReadTableStr(ReadModelParam(72), 1, 13); });
  ReadBack(u"the shift", [&] {
    Check(driver.Call(F::FNGetCurrentSessionParams));
    rec.ShiftNumber = driver.Get(F::SessionNumber);
    rec.ShiftClosingCheckNumber = driver.Get(F::ReceiptNumber);
  });
  ReadBack(u"the drive's document", [&] {
    driver.Set(F::DocumentNumber, document_number);
    Check(driver.Call(F::FNFindDocument));
    rec.DateTime_ = driver.Get(F::Date).At(driver.Get(F::Time));
    rec.FiscalSign = driver.Get(F::FiscalSignAsString);
  });
  return rec;
}

}  // namespace tillon::driver::onec
