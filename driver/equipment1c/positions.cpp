/*
 * Turns the XML of a 1C receipt or non-fiscal document into a package of parameters, lines and
 * payments. ReadFromXML walks the root's children and passes each to its loader; lines land in one
 * list in document order, as fiscal, text or barcode variants. Optional blocks carry an Enabled
 * flag, which tells later code whether to use them. An unknown tax rate or malformed Base64 throws
 * and stops the load midway, leaving what was read before it. The stored item codes are
 * interpreted only on request, when GetItemCodeData picks one and splits a GS1 code into GTIN and
 * serial.
 */
#include "driver/equipment1c/positions.h"

#include "driver/common/log_file.h"
#include "driver/equipment1c/xml_values.h"
#include "driver/model/gs1_barcode.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace {

bool AnyAttribute(const pugi::xml_node& node, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (HasAttribute(node, name)) return true;
  }
  return false;
}

// Serves both the receipt's parameters and its single lines. Lines pass needs_attribute, so that
// an element without attributes is dropped at once. Either way, the result is enabled only if some
// field holds text.
TAgentData LoadAgentData(const pugi::xml_node& parent, bool needs_attribute) {
  TAgentData data;
  const pugi::xml_node node = parent.child("AgentData");
  if (!node || (needs_attribute && !node.first_attribute())) return data;
  data.AgentOperation = LoadString(node, "AgentOperation", false);
  data.AgentPhone = LoadString(node, "AgentPhone", false);
  data.PaymentProcessorPhone = LoadString(node, "PaymentProcessorPhone", false);
  data.AcquirerOperatorPhone = LoadString(node, "AcquirerOperatorPhone", false);
  data.AcquirerOperatorName = LoadString(node, "AcquirerOperatorName", false);
  data.AcquirerOperatorAddress = LoadString(node, "AcquirerOperatorAddress", false);
  data.AcquirerOperatorINN = LoadString(node, "AcquirerOperatorINN", false);
  // One filled field is enough: AgentPhone alone enables the block, while an element with seven
  // empty strings leaves it disabled.
  for (const QString* text :
       {&data.AgentOperation, &data.AgentPhone, &data.PaymentProcessorPhone, &data.AcquirerOperatorPhone,
        &data.AcquirerOperatorName, &data.AcquirerOperatorAddress, &data.AcquirerOperatorINN}) {
    if (!text->isEmpty()) data.Enabled = true;
  }
  return data;
}

// Follows the same rule as LoadAgentData, with three fields: a VendorName alone enables the
// result.
TVendorData LoadVendorData(const pugi::xml_node& parent, bool needs_attribute) {
  TVendorData data;
  const pugi::xml_node node = parent.child("VendorData");
  if (!node || (needs_attribute && !node.first_attribute())) return data;
  data.VendorPhone = LoadString(node, "VendorPhone", false);
  data.VendorName = LoadString(node, "VendorName", false);
  data.VendorINN = LoadString(node, "VendorINN", false);
  data.Enabled = !(data.VendorPhone.isEmpty() && data.VendorName.isEmpty() && data.VendorINN.isEmpty());
  return data;
}

// Shared by the receipt and its lines. An element with none of the four attributes gives the same
// disabled result as a missing one.
TIndustryAttribute LoadIndustryAttribute(const pugi::xml_node& parent) {
  TIndustryAttribute data;
  const pugi::xml_node node = parent.child("IndustryAttribute");
  if (!node || !AnyAttribute(node, {"IdentifierFOIV", "DocumentDate", "DocumentNumber", "AttributeValue"})) {
    return data;
  }
  data.IdentifierFOIV = LoadString(node, "IdentifierFOIV", false);
  data.DocumentDate = LoadString(node, "DocumentDate", false);
  data.DocumentNumber = LoadString(node, "DocumentNumber", false);
  data.AttributeValue = LoadString(node, "AttributeValue", false);
  // The date takes no part in this test: a number, an identifier or a value enables the block, a
  // date alone does not.
  data.Enabled =
      !(data.IdentifierFOIV.isEmpty() && data.DocumentNumber.isEmpty() && data.AttributeValue.isEmpty());
  return data;
}

// Each optional block is replaced or reset before it is read, so a package that is loaded again
// keeps no correction, customer or agent data from the earlier document.
void LoadParameters(TPositions1C3& package, const pugi::xml_node& node) {
  package.FCashierName = LoadString(node, "CashierName", true);
  package.FCashierINN = LoadString(node, "CashierINN", false);
  package.FOperationType = LoadInteger(node, "OperationType", true);
  package.FTaxationSystem = LoadInteger(node, "TaxationSystem", true);
  package.FCustomerInfo = LoadString(node, "CustomerInfo", false);
  package.FCustomerINN = LoadString(node, "CustomerINN", false);
  package.FCustomerEmail = LoadString(node, "CustomerEmail", false);
  package.FCustomerPhone = LoadString(node, "CustomerPhone", false);
  package.FSenderEmail = LoadString(node, "SenderEmail", false);
  package.FSaleAddress = LoadString(node, "SaleAddress", false);
  package.FSaleLocation = LoadString(node, "SaleLocation", false);
  package.FAgentType = LoadString(node, "AgentType", false);
  package.FAdditionalAttribute = LoadString(node, "AdditionalAttribute", false);

  package.FCorrectionData = {};
  // Here the element's presence alone enables the block, with no test of its content.
  if (const pugi::xml_node block = node.child("CorrectionData")) {
    package.FCorrectionData.Enabled = true;
    package.FCorrectionData.AType = LoadInteger(block, "Type", false);
    package.FCorrectionData.Description = LoadString(block, "Description", false);
    package.FCorrectionData.Date = LoadDateTime(block, "Date", false);
    package.FCorrectionData.Number = LoadString(block, "Number", false);
  }
  package.FAgentData = LoadAgentData(node, false);
  package.FVendorData = LoadVendorData(node, false);
  package.FUserAttribute = {};
  // Enabled when at least one of the two texts is non-empty.
  if (const pugi::xml_node block = node.child("UserAttribute")) {
    package.FUserAttribute.Name = LoadString(block, "Name", true);
    package.FUserAttribute.Value = LoadString(block, "Value", true);
    package.FUserAttribute.Enabled =
        !(package.FUserAttribute.Name.isEmpty() && package.FUserAttribute.Value.isEmpty());
  }
  package.FCustomerDetail = {};
  // An element with none of these attributes leaves the detail reset and disabled.
  if (const pugi::xml_node block = node.child("CustomerDetail");
      block && AnyAttribute(block, {"Info", "INN", "DateOfBirth", "Citizenship", "DocumentTypeCode",
                                    "DocumentData", "Address"})) {
    TCustomerDetail& detail = package.FCustomerDetail;
    detail.Enabled = true;
    detail.Info = LoadString(block, "Info", false);
    detail.INN = LoadString(block, "INN", false);
    // The separate flags for the date and the document type record whether the attribute was
    // given, since the loaded value alone need not tell an absent one from a real one.
    detail.DateOfBirthEnabled = HasAttribute(block, "DateOfBirth");
    detail.DateOfBirth = LoadDateTime(block, "DateOfBirth", false);
    detail.Citizenship = LoadString(block, "Citizenship", false);
    detail.DocumentTypeCodeEnabled = HasAttribute(block, "DocumentTypeCode");
    detail.DocumentTypeCode = LoadInteger(block, "DocumentTypeCode", false);
    detail.DocumentData = LoadString(block, "DocumentData", false);
    detail.Address = LoadString(block, "Address", false);
  }
  package.FOperationalAttribute = {};
  // As with CustomerDetail, one listed attribute is enough to enable the block, even if its value
  // is empty or zero.
  if (const pugi::xml_node block = node.child("OperationalAttribute");
      block && AnyAttribute(block, {"DateTime", "OperationID", "OperationData"})) {
    package.FOperationalAttribute.Enabled = true;
    package.FOperationalAttribute.DateTime_ = LoadDateTime(block, "DateTime", false);
    package.FOperationalAttribute.OperationID = LoadInteger(block, "OperationID", false);
    package.FOperationalAttribute.OperationData = LoadString(block, "OperationData", false);
  }
  package.FIndustryAttribute = LoadIndustryAttribute(node);
  package.FAutomatNumber = LoadString(node, "AutomatNumber", false);
}

QByteArray Ansi(const QString& text) { return ToAnsi(text); }

// Enabled follows from the element being there, even when each code in it is empty.
void LoadGoodCodeData(TFiscalString32& line, const pugi::xml_node& node) {
  TGoodCodeData& data = line.FGoodCodeData;
  data.Enabled = true;
  // Ties each attribute name to the field it fills, with pointers straight into the line. A new
  // kind of code needs a row here and an entry in Codes(), and one in GetItemCodeData if it is to
  // serve as an item code.
  const std::pair<const char*, QByteArray*> codes[] = {{"NotIdentified", &data.NotIdentified},
                                                       {"EAN8", &data.EAN8},
                                                       {"EAN13", &data.EAN13},
                                                       {"ITF14", &data.ITF14},
                                                       {"GS1.0", &data.GS1_0},
                                                       {"GS1.M", &data.GS1_M},
                                                       {"KMK", &data.KMK},
                                                       {"EGAIS20", &data.EGAIS20},
                                                       {"EGAIS30", &data.EGAIS30},
                                                       {"F1", &data.F1},
                                                       {"F2", &data.F2},
                                                       {"F3", &data.F3},
                                                       {"F4", &data.F4},
                                                       {"F5", &data.F5},
                                                       {"F6", &data.F6}};
  for (const auto& [name, field] : codes) *field = DecodeBase64(LoadString(node, name, false));
  // MI arrives as plain text, not Base64, and is therefore only converted to the ANSI code page.
  data.MI = Ansi(LoadString(node, "MI", false));
}

// Reads one fiscal line. It takes the package for its name limit, so FItemNameLength has to be set
// before the XML is read.
TFiscalString32 LoadFiscalString32(const TPositions1C3& package, const pugi::xml_node& node) {
  TFiscalString32 line;
  line.FName = LoadString(node, "Name", true);
  // Zero or less means no limit. With a limit of 5, "Молоко" becomes "Молок".
  if (package.FItemNameLength > 0) line.FName = line.FName.left(package.FItemNameLength);
  line.FQuantity = LoadDouble(node, "Quantity", true);
  line.FPriceWithDiscount = LoadDouble(node, "PriceWithDiscount", true);
  line.FSumWithDiscount = LoadDouble(node, "AmountWithDiscount", true);
  line.FDiscountSum = LoadDouble(node, "DiscountAmount", true);
  line.FSignMethodCalculation = LoadInteger(node, "PaymentMethod", false, 4);
  line.FSignCalculationObject = LoadInteger(node, "CalculationSubject", false, 1);
  // An unknown rate throws here, so no line enters the list with a guessed tax.
  line.FTax = TaxToInt(LoadString(node, "VATRate", true));
  line.FTaxSumm = LoadDouble(node, "VATAmount", false);
  line.FDepartment = LoadInteger(node, "Department", false, 0);
  line.FAgentType = LoadString(node, "CalculationAgent", false);
  line.FExciseAmount = LoadString(node, "ExciseAmount", false);
  line.FCountryOfOfigin = LoadString(node, "CountryOfOrigin", false);
  line.FCustomsDeclaration = LoadString(node, "CustomsDeclaration", false);
  line.FAdditionalAttribute = LoadString(node, "AdditionalAttribute", false);
  line.FMeasurementUnit = LoadString(node, "MeasurementUnit", false);
  line.FIndustryAttribute = LoadIndustryAttribute(node);
  line.FMeasureOfQuantity = LoadInteger(node, "MeasureOfQuantity", false, 0);
  if (const pugi::xml_node block = node.child("FractionalQuantity")) {
    line.FFractionalQuantity.Enabled = true;
    line.FFractionalQuantity.Numerator = LoadInteger(block, "Numerator", false);
    line.FFractionalQuantity.Denominator = LoadInteger(block, "Denominator", false);
  }
  const pugi::xml_node goods = node.child("GoodCodeData");
  if (goods) LoadGoodCodeData(line, goods);
  // The line may carry a MarkingCode of its own and another inside GoodCodeData. They go to
  // separate fields, FMarkingCode and FMarking, and the second also keeps its Base64 text in
  // FMarkingRaw.
  line.FMarkingCode = DecodeBase64(LoadString(node, "MarkingCode", false));
  if (goods) {
    line.FMarkingRaw = LoadString(goods, "MarkingCode", false);
    line.FMarking = DecodeBase64(line.FMarkingRaw);
  }
  line.FAgentData = LoadAgentData(node, true);
  line.FVendorData = LoadVendorData(node, true);
  return line;
}

// When both attributes are present ValueBase64 wins, as it is assigned last. It keeps the bytes
// exactly, whereas Value passes through the ANSI code page.
TBarcode32 LoadBarcode32(const pugi::xml_node& node) {
  TBarcode32 barcode;
  barcode.BarcodeType = LoadString(node, "Type", true);
  if (HasAttribute(node, "Value")) barcode.Barcode = Ansi(LoadString(node, "Value", false));
  if (HasAttribute(node, "ValueBase64"))
    barcode.Barcode = DecodeBase64(LoadString(node, "ValueBase64", false));
  return barcode;
}

void LoadPayments(TPayments& payments, const pugi::xml_node& node) {
  payments.Cash = LoadDecimal(node, "Cash", false);
  payments.ElectronicPayment = LoadDecimal(node, "ElectronicPayment", true);
  payments.PrePayment = LoadDecimal(node, "PrePayment", true);
  payments.PostPayment = LoadDecimal(node, "PostPayment", true);
  payments.Barter = LoadDecimal(node, "Barter", true);
}

}  // namespace

// Gives the length of the data that follows a two-digit identifier, without the identifier itself:
// "01" gives 14. Zero means the identifier is not in the table, which DecodeGS1_full treats as an
// error. The serial, "21", has no fixed length and is handled there.
int GetAILength(QByteArrayView ai) {
  static const std::pair<std::string_view, int> kLengths[] = {
      {"00", 18}, {"01", 14}, {"02", 14}, {"03", 14}, {"04", 16}, {"11", 6}, {"12", 6}, {"13", 6},
      {"14", 6},  {"15", 6},  {"16", 6},  {"17", 6},  {"18", 6},  {"19", 6}, {"20", 2}, {"30", 8}};
  for (const auto& [id, length] : kLengths) {
    if (ai == QByteArrayView(id.data(), static_cast<qsizetype>(id.size()))) return length;
  }
  return 0;
}

// Splits a code into GTIN and serial, clearing both first. An empty code leaves them empty without
// an error. A code that starts with a bracket goes to DecodeGS1, and any other is walked field by
// field, throwing if either part is not found.
void DecodeGS1_full(const QByteArray& code, QByteArray& gtin, QByteArray& serial) {
  gtin.clear();
  serial.clear();
  if (code.isEmpty()) return;
  const auto fail = [&] { throw Error(u"Can't parse GS code: "_s + FromAnsi(code)); };
  if (code.startsWith('(')) {
    const TGS1Barcode decoded = DecodeGS1(FromAnsi(code));
    gtin = ToAnsi(decoded.GTIN);
    serial = ToAnsi(decoded.Serial);
    return;
  }
  qsizetype position = 0;
  // For "01", 14 digits, "21" and a serial, the GTIN is read from position 2, the next identifier
  // from 16 and the serial from 18. Reading stops at the serial, so the GTIN has to come before
  // it.
  while (position < code.size() && (gtin.isEmpty() || serial.isEmpty())) {
    const QByteArray ai = code.mid(position, 2);
    position += 2;
    if (ai == "21") {
      // The serial ends at the group separator, which belongs to no field and stays out of it.
      const qsizetype end = code.indexOf('\x1D', position);
      // Without a separator the length is -1, which makes mid() take the rest of the code.
      serial = code.mid(position, end < 0 ? -1 : end - position);
      break;
    }
    const int length = GetAILength(ai);
    // Without a known length the start of the next field cannot be found, so the walk cannot go
    // on. fail() throws, and nothing below runs.
    if (length == 0) fail();
    if (ai == "01") gtin = code.mid(position, length);
    position += length;
  }
  // Catches a code that ran out before both parts were found, or whose serial came first or was
  // empty.
  if (gtin.isEmpty() || serial.isEmpty()) fail();
}

// Returns the first non-empty code in table order, so the order of rows is the priority: with both
// EAN13 and GS1_M filled, EAN13 is used with type 0x450D. KMK and NotIdentified come last and have
// type 0.
TItemCodeData TGoodCodeData::GetItemCodeData() const {
  TItemCodeData data;
  const std::pair<const QByteArray*, int> kinds[] = {
      {&EAN8, 0x4508},    {&EAN13, 0x450D},   {&ITF14, 0x490E}, {&GS1_M, 0x444D},   {&MI, 0x5246},
      {&EGAIS20, 0xC514}, {&EGAIS30, 0xC51E}, {&KMK, 0},        {&NotIdentified, 0}};
  for (const auto& [code, type] : kinds) {
    if (code->isEmpty()) continue;
    data.MarkingType = type;
    // Compares addresses, not contents, to recognise the GS1_M row. Only this kind is split into
    // GTIN and serial, and a malformed one throws out of this method; the others go into Barcode
    // unchanged.
    if (code == &GS1_M) {
      DecodeGS1_full(GS1_M, data.GTIN, data.SerialNumber);
    } else {
      data.Barcode = *code;
    }
    return data;
  }
  // Reached when no listed code is filled. GS1_0 and F1 to F6 are not in the table, so a line with
  // only those also gets the default result.
  return data;
}

// Empty codes are included, so each kind keeps a fixed place in the list. Callers have to skip the
// empty ones themselves.
std::vector<QByteArray> TGoodCodeData::Codes() const {
  return {NotIdentified, EAN8, EAN13, ITF14, GS1_0, GS1_M, KMK, MI, EGAIS20, EGAIS30, F1, F2, F3, F4, F5, F6};
}

// Lines are appended to FList without clearing it, so a second document read into the same package
// adds to the first.
void TPositions1C3::ReadFromXML(const QString& xml, bool non_fiscal) {
  GlobalLogger().Debug(u"TPositions1C3.ReadFromXML");
  GlobalLogger().Debug(u"ANonFiscal = "_s + (non_fiscal ? u"True"_s : u"False"_s));
  pugi::xml_document document;
  ParseXml(document, xml);
  // If the expected root is absent, pugixml gives a null node with no children: the loop does not
  // run and nothing is loaded.
  const pugi::xml_node root = document.child(non_fiscal ? "Document" : "CheckPackage");
  for (const pugi::xml_node& child : root.children()) {
    const std::string_view name = child.name();
    if (name == "Parameters") {
      LoadParameters(*this, child);
    } else if (name == "Positions") {
      for (const pugi::xml_node& item : child.children()) {
        const std::string_view kind = item.name();
        // In a non-fiscal document a FiscalString is skipped, as are elements with unknown names.
        // Text and barcodes are taken in both kinds of document.
        if (kind == "FiscalString" && !non_fiscal) {
          FList.emplace_back(LoadFiscalString32(*this, item));
        } else if (kind == "TextString") {
          FList.emplace_back(TNonFiscalString32{LoadString(item, "Text", true)});
        } else if (kind == "Barcode") {
          FList.emplace_back(LoadBarcode32(item));
        }
      }
    } else if (name == "Payments") {
      LoadPayments(FPayments, child);
    }
  }
}

// Text and barcode entries hold no tax, and get_if returns null for them. Each amount is converted
// before it is added, so the sum builds up in Currency, not in double.
Currency TPositions1C3::TotalTaxSum() const {
  Currency total;
  for (const TPosition1C3& item : FList) {
    if (const auto* line = std::get_if<TFiscalString32>(&item)) total += Currency::FromDouble(line->FTaxSumm);
  }
  return total;
}

// Returns the index of the tax rate; the match is exact, so "20%" or an empty text throws. Rates
// 18 and 20 share index 1, and 18/118 and 20/120 share 5.
int TaxToInt(const QString& text) {
  static const std::pair<QStringView, int> kRates[] = {{u"18", 1},     {u"20", 1},    {u"10", 2},
                                                       {u"0", 3},      {u"none", 4},  {u"18/118", 5},
                                                       {u"20/120", 5}, {u"10/110", 6}};
  for (const auto& [rate, index] : kRates) {
    if (text == rate) return index;
  }
  throw Error(u"Invalid Tax Value: "_s + text);
}

// Empty text gives an empty array, which lets callers pass an absent attribute straight in.
QByteArray DecodeBase64(const QString& text) {
  if (text.isEmpty()) return {};
  // The option makes a bad character an error, where the default would skip it and return altered
  // data. toLatin1 turns characters outside Latin-1 into "?", which is not Base64 and so is
  // refused as well.
  auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!result) throw Error(u"Invalid Base64 text: "_s + text);
  return *result;
}

}  // namespace tillon::driver::onec
