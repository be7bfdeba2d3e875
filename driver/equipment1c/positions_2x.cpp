/*
 * Turns the XML receipt or text document of interfaces 1.x and 2.x into a TPositions1C.
 * ReadFromXML parses the text, walks the top element's children and hands each section to a
 * loader: parameters and payments go into the package's own fields, and each accepted position
 * becomes one entry of FList, in document order. The caller must set FBPOVersion and
 * FItemNameLength first, since the loaders choose the 2.2 layout by the one and cut names by the
 * other. An error from a loader passes straight through, so a package whose read raised may be
 * only part filled.
 */
#include "driver/equipment1c/positions_2x.h"

#include <pugixml.hpp>

#include "driver/equipment1c/positions.h"
#include "driver/equipment1c/xml_values.h"

namespace tillon::driver::onec {
namespace {

void LoadAgentData(TAgentData22& data, const pugi::xml_node& node) {
  data.PayingAgentOperation = LoadString(node, "PayingAgentOperation", false);
  data.PayingAgentPhone = LoadString(node, "PayingAgentPhone", false);
  data.ReceivePaymentsOperatorPhone = LoadString(node, "ReceivePaymentsOperatorPhone", false);
  data.MoneyTransferOperatorPhone = LoadString(node, "MoneyTransferOperatorPhone", false);
  data.MoneyTransferOperatorName = LoadString(node, "MoneyTransferOperatorName", false);
  data.MoneyTransferOperatorAddress = LoadString(node, "MoneyTransferOperatorAddress", false);
  data.MoneyTransferOperatorVATIN = LoadString(node, "MoneyTransferOperatorVATIN", false);
}

void LoadPurveyorData(TPurveyorData& data, const pugi::xml_node& node) {
  data.PurveyorPhone = LoadString(node, "PurveyorPhone", false);
  data.PurveyorName = LoadString(node, "PurveyorName", false);
  data.PurveyorVATIN = LoadString(node, "PurveyorVATIN", false);
}

// The fallback also for an empty value.
int LoadIntegerDef(const pugi::xml_node& node, const char* name, int fallback) {
  // LoadInteger is asked only when there is text, so an empty SignMethodCalculation gives 4 just
  // as a missing one does.
  if (LoadString(node, name, false).isEmpty()) return fallback;
  return LoadInteger(node, name, false, fallback);
}

// Reads what both layouts share, then stops unless the version is 22. PaymentType and TaxVariant
// must be there in both; CashierName is required only with 2.2.
void LoadParameters(TPositions1C& p, const pugi::xml_node& node) {
  const bool v22 = p.FBPOVersion == 22;
  p.FPaymentType = LoadInteger(node, "PaymentType", true);
  p.FCustomerEmail = LoadString(node, "CustomerEmail", false);
  p.FCustomerPhone = LoadString(node, "CustomerPhone", false);
  p.FTaxVariant = LoadInteger(node, "TaxVariant", true);
  p.FAgentPhone = LoadString(node, "AgentPhone", false);
  p.FAgentSign = LoadString(node, "AgentSign", false);
  p.FCustomerInfo = LoadString(node, "CustomerInfo", false);
  p.FCustomerINN = LoadString(node, "CustomerINN", false);
  if (!v22) return;
  p.FSenderEmail = LoadString(node, "SenderEmail", false);
  p.FCashierName = LoadString(node, "CashierName", true);
  p.FCashierVATIN = LoadString(node, "CashierVATIN", false);
  p.FAdditionalAttribute = LoadString(node, "AdditionalAttribute", false);
  // The blocks are emptied first, so a second read cannot keep the Enabled flag or the texts of an
  // earlier package.
  p.FAgentData = {};
  p.FPurveyorData = {};
  p.FUserAttribute = {};
  // Here the element's presence alone enables the block, even without attributes;
  // LoadFiscalString22 asks for at least one attribute.
  if (const pugi::xml_node agent = node.child("AgentData")) {
    p.FAgentData.Enabled = true;
    LoadAgentData(p.FAgentData, agent);
  }
  if (const pugi::xml_node purveyor = node.child("PurveyorData")) {
    p.FPurveyorData.Enabled = true;
    LoadPurveyorData(p.FPurveyorData, purveyor);
  }
  if (const pugi::xml_node attribute = node.child("UserAttribute")) {
    p.FUserAttribute.Enabled = true;
    p.FUserAttribute.Name = LoadString(attribute, "Name", true);
    p.FUserAttribute.Value = LoadString(attribute, "Value", true);
  }
}

QString LoadName(const TPositions1C& p, const pugi::xml_node& node) {
  const QString name = LoadString(node, "Name", true);
  // Zero or a negative limit leaves the name whole. With a limit of 5, "Milk 1 l" becomes "Milk ";
  // the length counts UTF-16 units, as QString does.
  return p.FItemNameLength > 0 ? name.left(p.FItemNameLength) : name;
}

TFiscalString LoadFiscalString(const TPositions1C& p, const pugi::xml_node& node) {
  TFiscalString line;
  line.FName = LoadName(p, node);
  line.FBarcode = LoadString(node, "Barcode", false);
  line.FQuantity = LoadDouble(node, "Quantity", true);
  line.FPrice = LoadDouble(node, "Price", true);
  line.FAmount = LoadDouble(node, "Amount", true);
  // The tax text becomes a code of 1 to 6, so "20" gives 1 and "10/110" gives 6; an unknown rate
  // raises and ends the read of the whole package.
  line.FTax = TaxToInt(LoadString(node, "Tax", true));
  line.FDepartment = LoadInteger(node, "Department", false);
  return line;
}

TFiscalString22 LoadFiscalString22(const TPositions1C& p, const pugi::xml_node& node) {
  TFiscalString22 line;
  line.FName = LoadName(p, node);
  line.FQuantity = LoadDouble(node, "Quantity", true);
  line.FPriceWithDiscount = LoadDouble(node, "PriceWithDiscount", true);
  line.FSumWithDiscount = LoadDouble(node, "SumWithDiscount", true);
  // Must be there, but may be empty.
  LoadString(node, "DiscountSum", true);
  line.FDiscountSum = LoadDouble(node, "DiscountSum", true);
  // 4 and 1 replace a missing or empty sign and are also the defaults of the 3.x line; this struct
  // itself starts at 0.
  line.FSignMethodCalculation = LoadIntegerDef(node, "SignMethodCalculation", 4);
  line.FSignCalculationObject = LoadIntegerDef(node, "SignCalculationObject", 1);
  line.FTax = TaxToInt(LoadString(node, "Tax", true));
  line.FDepartment = LoadIntegerDef(node, "Department", 0);
  line.FAgentSign = LoadString(node, "SignSubjectCalculationAgent", false);
  line.FExciseAmount = LoadString(node, "ExciseAmount", false);
  line.FCountryOfOfigin = LoadString(node, "CountryOfOrigin", false);
  line.FCustomsDeclaration = LoadString(node, "CustomsDeclaration", false);
  line.FAdditionalAttribute = LoadString(node, "AdditionalAttribute", false);
  line.FMeasurementUnit = LoadString(node, "MeasurementUnit", false);
  if (const pugi::xml_node code = node.child("GoodCodeData")) {
    TItemCodeData22& data = line.FItemCodeData;
    data.StampType = LoadString(code, "StampType", false);
    data.Stamp = LoadString(code, "Stamp", false);
    data.GTIN = LoadString(code, "GTIN", false);
    data.SerialNumber = LoadString(code, "SerialNumber", false);
    data.MarkingCode = LoadString(code, "MarkingCode", false);
    data.State = LoadInteger(code, "State", false);
  }
  // A line's block counts only when it carries something.
  if (const pugi::xml_node agent = node.child("AgentData"); agent && agent.first_attribute()) {
    line.FAgentData.Enabled = true;
    LoadAgentData(line.FAgentData, agent);
  }
  if (const pugi::xml_node purveyor = node.child("PurveyorData"); purveyor && purveyor.first_attribute()) {
    line.FPurveyorData.Enabled = true;
    LoadPurveyorData(line.FPurveyorData, purveyor);
  }
  return line;
}

void LoadPayments(TPositions1C& p, const pugi::xml_node& node) {
  p.FCash = LoadDecimal(node, "Cash", false);
  // With 2.2 only Cash may be missing, and the other four sums are required even when they are
  // zero. The older layout has three cashless sums, all optional.
  if (p.FBPOVersion == 22) {
    p.FElectronicPayment = LoadDecimal(node, "ElectronicPayment", true);
    p.FAdvancePayment = LoadDecimal(node, "AdvancePayment", true);
    p.FCredit = LoadDecimal(node, "Credit", true);
    p.FCashProvision = LoadDecimal(node, "CashProvision", true);
  } else {
    p.FPayment1 = LoadDecimal(node, "CashLessType1", false);
    p.FPayment2 = LoadDecimal(node, "CashLessType2", false);
    p.FPayment3 = LoadDecimal(node, "CashLessType3", false);
  }
}

}  // namespace

void TPositions1C::ReadFromXML(const QString& xml, bool non_fiscal) {
  pugi::xml_document document;
  ParseXml(document, xml);
  // pugixml gives a null node for a missing top element, and a null node has no children, so the
  // loop then does nothing and no error is raised.
  const pugi::xml_node root = document.child(non_fiscal ? "Document" : "CheckPackage");
  // The sections may come in any order, because no loader uses a value that another one read.
  // Elements with other names are passed over.
  for (const pugi::xml_node& child : root.children()) {
    const std::string_view name = child.name();
    if (name == "Parameters") {
      LoadParameters(*this, child);
    } else if (name == "Positions") {
      for (const pugi::xml_node& item : child.children()) {
        const std::string_view kind = item.name();
        // A fiscal line inside a text document is skipped, not refused.
        if (kind == "FiscalString" && !non_fiscal) {
          if (FBPOVersion == 22) {
            FList.emplace_back(LoadFiscalString22(*this, item));
          } else {
            FList.emplace_back(LoadFiscalString(*this, item));
          }
        } else if (kind == "TextString") {
          FList.emplace_back(TNonFiscalString{LoadString(item, "Text", true)});
        } else if (kind == "Barcode") {
          TBarcode barcode;
          barcode.FBarcodeType = LoadString(item, "BarcodeType", true);
          barcode.FBarcode = LoadString(item, "Barcode", true);
          FList.emplace_back(barcode);
        }
      }
    } else if (name == "Payments") {
      LoadPayments(*this, child);
    }
  }
}

}  // namespace tillon::driver::onec
