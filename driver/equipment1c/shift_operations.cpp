// Shifts, status, reports, cash documents and text documents of the 3.x register.
#include <pugixml.hpp>

#include "driver/common/driver_error.h"
#include "driver/equipment1c/device1c.h"
#include "driver/equipment1c/xml_values.h"
#include "platform/core/clock.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

namespace {

QString OutputParametersToXML(const TOutputParametersRec& rec) {
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("OutputParameters").append_child("Parameters");
  SetAttribute(node, "ShiftNumber", QString::number(rec.ShiftNumber));
  SetAttribute(node, "CheckNumber", QString::number(rec.CheckNumber));
  SetAttribute(node, "ShiftClosingCheckNumber", QString::number(rec.ShiftClosingCheckNumber));
  SetAttribute(node, "DateTime", DateTimeToXML(rec.DateTime_));
  SetAttribute(node, "ShiftState", QString::number(rec.ShiftState));
  SetAttribute(node, "CashBalance", QString::number(rec.CashBalance, 'g', 15));
  SetAttribute(node, "BacklogDocumentsCounter", QString::number(rec.BacklogDocumentsCounter));
  SetAttribute(node, "BacklogDocumentFirstNumber", QString::number(rec.BacklogDocumentFirstNumber));
  SetAttribute(node, "BacklogDocumentFirstDateTime", DateTimeToXML(rec.BacklogDocumentFirstDateTime));
  SetAttribute(node, "FNError", To1Cbool(rec.FNError));
  SetAttribute(node, "FNOverflow", To1Cbool(rec.FNOverflow));
  SetAttribute(node, "FNFail", To1Cbool(rec.FNFail));
  return XmlText(document);
}

}  // namespace

TInputParametersRec TDevice1C::ParseInputParameters(const QString& input) {
  pugi::xml_document document;
  ParseXml(document, input);
  const pugi::xml_node parameters = document.child("InputParameters").child("Parameters");
  if (!parameters) throw Error(u"Wrong XML input parameters Table"_s);
  TInputParametersRec rec;
  rec.CashierName = LoadString(parameters, "CashierName", false);
  rec.CashierVATIN = LoadString(parameters, "CashierVATIN", false);
  return rec;
}

TInputParametersRec TDevice1C3::XMLToInputParameters(const QString& input) const {
  pugi::xml_document document;
  ParseXml(document, input);
  const pugi::xml_node parameters = document.child("InputParameters").child("Parameters");
  if (!parameters) throw Error(u"Wrong XML input parameters Table"_s);
  TInputParametersRec rec;
  rec.CashierName = LoadString(parameters, "CashierName", true);
  rec.CashierVATIN = LoadString(parameters, "CashierINN", false);
  rec.SaleAddress = LoadString(parameters, "SaleAddress", false);
  rec.SaleLocation = LoadString(parameters, "SaleLocation", false);
  return rec;
}

void TDevice1C3::SuppressNextDocumentPrintIfNeeded() const {
  if (FParams.DisablePrintReports && !IsModelType2()) WriteTableInt(17, 1, 1, 7);
}

TOutputParametersRec TDevice1C3::ReadOutputParametersOD() {
  // The cloud service keeps no shift that could be asked: the counters are fixed.
  TOutputParametersRec rec;
  rec.ShiftNumber = rec.CheckNumber = rec.ShiftClosingCheckNumber = 1;
  rec.DateTime_ = rec.BacklogDocumentFirstDateTime = Now();
  rec.ShiftState = 2;
  return rec;
}

void TDevice1C3::CloudOutput(QStringView line, QString& output) const {
  FLogger.Debug(line);
  output = OutputParametersToXML(ReadOutputParametersOD());
}

TOutputParametersRec TDevice1C3::ReadOutputParameters() const {
  const IFiskora49& driver = GetDriver();
  TOutputParametersRec rec;
  SetAdminPassword();
  Check(driver.Call(F::GetECRStatus));
  switch (driver.Get(F::ECRMode)) {
    case 2:
    case 8:
    case 13:
    case 14: rec.ShiftState = 2; break;
    case 3: rec.ShiftState = 3; break;
    default: rec.ShiftState = 1;
  }
  Check(driver.Call(F::FNGetCurrentSessionParams));
  rec.ShiftNumber = driver.Get(F::SessionNumber);
  rec.ShiftClosingCheckNumber = driver.Get(F::ReceiptNumber);
  Check(driver.Call(F::FNGetStatus));
  rec.CheckNumber = driver.Get(F::DocumentNumber);
  Check(driver.Call(F::FNFindDocument));
  rec.DateTime_ = driver.Get(F::Date).At(driver.Get(F::Time));
  Check(driver.Call(F::FNGetInfoExchangeStatus));
  rec.BacklogDocumentsCounter = driver.Get(F::MessageCount);
  rec.BacklogDocumentFirstNumber = driver.Get(F::DocumentNumber);
  rec.BacklogDocumentFirstDateTime = driver.Get(F::Date).At(driver.Get(F::Time));
  driver.Set(F::RegisterNumber, 241);
  Check(driver.Call(F::GetCashReg));
  rec.CashBalance = driver.Get(F::ContentsOfCashRegister).ToDouble();
  return rec;
}

void TDevice1C3::OpenShift32(const QString& input, QString& output) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT OpenSession32");
  if (IsCloud()) return CloudOutput(u"Orange data OpenSession", output);
  FLogger.Debug(u"OpenShift "_s + input);
  const TInputParametersRec rec = XMLToInputParameters(input);
  CancelCheckIfOpened();
  CheckClock();
  SetCashierPassword(rec.CashierName);
  SuppressNextDocumentPrintIfNeeded();
  Check(GetDriver().Call(F::OpenSession));
  WaitForPrinting();
  output = OutputParametersToXML(ReadOutputParameters());
  FLogger.Debug(output);
}

void TDevice1C3::CloseShiftFN32(const QString& input, QString& output) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT CloseShiftFN32");
  if (IsCloud()) return CloudOutput(u"Orange data CloseShiftFN32", output);
  FLogger.Debug(u"CloseShiftFN32 "_s + input);
  const TInputParametersRec rec = XMLToInputParameters(input);
  CancelCheckIfOpened();
  SetCashierPassword(rec.CashierName);
  Check(GetDriver().Call(F::FNBeginCloseSession));
  SetCashierVATIN(rec.CashierVATIN);
  SuppressNextDocumentPrintIfNeeded();
  Check(GetDriver().Call(F::PrintReportWithCleaning));
  WaitForPrinting();
  output = OutputParametersToXML(ReadOutputParameters());
  FLogger.Debug(output);
}

void TDevice1C3::GetCurrentStatus32(const QString& input, QString& output) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT Get current status");
  if (IsCloud()) return CloudOutput(u"Orange data Get current status", output);
  FLogger.Debug(u"GetCurrentStatus32 "_s + input);
  XMLToInputParameters(input);
  output = OutputParametersToXML(ReadOutputParameters());
  FLogger.Debug(output);
}

void TDevice1C3::ReportCurrentStatusOfSettlements32(const QString& input, QString& output) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT ReportCurrentStatusOfSettlements32");
  if (IsCloud()) return CloudOutput(u"Orange data ReportCurrentStatusOfSettlements32", output);
  FLogger.Debug(u"ReportCurrentStatusOfSettlements32 "_s + input);
  CancelCheckIfOpened();
  const TInputParametersRec rec = XMLToInputParameters(input);
  SetCashierPassword(rec.CashierName);
  SuppressNextDocumentPrintIfNeeded();
  Check(GetDriver().Call(F::FNBuildCalculationStateReport));
  WaitForPrinting();
  output = OutputParametersToXML(ReadOutputParameters());
  FLogger.Debug(output);
}

void TDevice1C3::PrintXReport32(const QString& input) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT PrintXReport32");
  if (IsCloud()) return FLogger.Debug(u"Orange data PrintXReport32");
  FLogger.Debug(u"PrintXReport "_s + input);
  const TInputParametersRec rec = XMLToInputParameters(input);
  SetCashierPassword(rec.CashierName);
  Check(GetDriver().Call(F::PrintReportWithoutCleaning));
  WaitForPrinting();
}

void TDevice1C3::PrintTextDocument32(const QString& xml) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT PrintTextDocument");
  if (IsCloud()) return FLogger.Debug(u"Orange data PrintTextDocument");
  FLogger.Debug(u"PrintTextDocument: "_s + xml);
  // The document is read before anything is printed: a malformed one opens nothing.
  TPositions1C3 package;
  package.ReadFromXML(xml, true);
  const auto port = HoldPort();
  SetAdminPassword();
  OpenCheck(false, false, true);
  for (const TPosition1C3& item : package.FList) {
    if (const auto* text = std::get_if<TNonFiscalString32>(&item)) {
      PrintNonFiscalString(text->Text);
    } else if (const auto* barcode = std::get_if<TBarcode32>(&item)) {
      PrintBarCode(barcode->BarcodeType, barcode->Barcode);
    }
  }
  CloseCheck();
}

void TDevice1C3::PrintCheckCopy(const QString& number) {
  FLogger.Debug(u"PrintCheckCopy ("_s + number + u")"_s);
  bool ok = false;
  const int value = number.trimmed().toInt(&ok);
  if (!ok) throw Error(u"'"_s + number + u"' is not a valid integer value"_s);
  const IFiskora49& driver = GetDriver();
  driver.Set(F::DocumentNumber, value);
  driver.Set(F::SerialNumber, QString());
  driver.Set(F::DBFilePath, QString());
  Check(driver.Call(F::DBPrintDocument));
}

std::optional<int> TDevice1C3::CancelCheckIfOpened() {
  const IFiskora49& driver = GetDriver();
  Check(driver.Call(F::GetECRStatus));
  if (driver.Get(F::ECRMode) == 8) {
    SetAdminPassword();
    Check(driver.Call(F::SysAdminCancelCheck));
  }
  FIsOpenedCheck = false;
  Check(driver.Call(F::FNGetStatus));
  const int current = driver.Get(F::FNCurrentDocument);
  if (current != 0 && current != 4) {
    Check(driver.Call(F::FNCancelDocument));
    return std::nullopt;
  }
  return driver.Get(F::DocumentNumber);
}

void TDevice1C3::CheckClock() {
  if (!FParams.CheckClock) return;
  const IFiskora49& driver = GetDriver();
  FLogger.Debug(u"Проверка времени в ККТ");
  Check(driver.Call(F::GetECRStatus));
  const DateTime now = Now();
  const DateTime device = driver.Get(F::ECRDate).At(driver.Get(F::ECRTime));
  FLogger.Debug(u"Текущее время: "_s + now.ToString() + u"; Время в ККТ: "_s + device.ToString());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - device).count();
  if (std::abs(seconds) <= 59) return;
  FLogger.Debug(u"Установка даты и времени");
  driver.Set(F::Date, now.Date());
  Check(driver.Call(F::SetDate));
  driver.Set(F::Date, now.Date());
  Check(driver.Call(F::ConfirmDate));
  driver.Set(F::Time, now.Time());
  Check(driver.Call(F::SetTime));
}

void TDevice1C3::CashInOutcome32(double amount, const QString& input) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT CashInOutcome");
  if (IsCloud()) return FLogger.Debug(u"Orange data CashInOutcome");
  FLogger.Debug(input);
  const TInputParametersRec rec = XMLToInputParameters(input);
  SetAdminPassword();
  const auto port = HoldPort();
  WaitForPrinting();
  CheckReceiptClosed();
  SetCashierPassword(rec.CashierName);
  SetAdminPassword();
  GetDriver().Set(F::Summ1, Currency::FromDouble(std::abs(amount)));
  SuppressNextDocumentPrintIfNeeded();
  PrintAndWait(amount >= 0 ? F::CashIncome : F::CashOutcome);
  WaitForPrinting();
}

}  // namespace tillon::driver::onec
