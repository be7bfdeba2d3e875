// The receipt package of interface 3.x ("CheckPackage") and its text document ("Document"), as
// 1C sends them. The reader raises on a malformed package, so that nothing is opened for it.
#pragma once

#include <QByteArray>
#include <QString>
#include <variant>
#include <vector>

#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace tillon::driver::onec {

// 1C's receipt type, which the fiscal drive's operation takes unchanged.
enum class OperationType1C : int { kSale = 1, kSaleReturn = 2, kPurchase = 3, kPurchaseReturn = 4 };

struct TAgentData {
  bool Enabled = false;
  QString AgentOperation, AgentPhone, PaymentProcessorPhone, AcquirerOperatorPhone, AcquirerOperatorName,
      AcquirerOperatorAddress, AcquirerOperatorINN;
};
struct TVendorData {
  bool Enabled = false;
  QString VendorPhone, VendorName, VendorINN;
};
struct TUserAttribute {
  bool Enabled = false;
  QString Name, Value;
};
struct TCorrectionData {
  bool Enabled = false;
  int AType = 0;
  QString Description;
  DateTime Date;
  QString Number;
};
struct TCustomerDetail {
  bool Enabled = false;
  QString Info, INN;
  bool DateOfBirthEnabled = false;
  DateTime DateOfBirth;
  QString Citizenship;
  bool DocumentTypeCodeEnabled = false;
  int DocumentTypeCode = 0;
  QString DocumentData, Address;
};
struct TOperationalAttribute {
  bool Enabled = false;
  DateTime DateTime_;
  int OperationID = 0;
  QString OperationData;
};
struct TIndustryAttribute {
  bool Enabled = false;
  QString IdentifierFOIV, DocumentDate, DocumentNumber, AttributeValue;
};
struct TFractionalQuantity {
  bool Enabled = false;
  int Numerator = 0, Denominator = 0;
};
struct TItemCodeData {
  int MarkingType = -1;
  QByteArray GTIN, SerialNumber, Barcode;
};
struct TGoodCodeData {
  bool Enabled = false;
  QByteArray NotIdentified, EAN8, EAN13, ITF14, GS1_0, GS1_M, KMK, MI, EGAIS20, EGAIS30, F1, F2, F3, F4, F5,
      F6;
  // The product code for the fiscal drive's product-code tag: the first goods code present, by
  // the drive's order of kinds; MarkingType -1 when there is none.
  TItemCodeData GetItemCodeData() const;
  // The sixteen codes in declaration order.
  std::vector<QByteArray> Codes() const;
};
struct TPayments {
  Currency Cash, ElectronicPayment, PrePayment, PostPayment, Barter;
};

struct TFiscalString32 {
  QString FName;
  double FQuantity = 0, FPriceWithDiscount = 0, FSumWithDiscount = 0, FDiscountSum = 0;
  int FDepartment = 0;
  int FTax = 0;  // 1 to 6
  double FTaxSumm = 0;
  int FSignMethodCalculation = 4, FSignCalculationObject = 1;
  QByteArray FMarking;
  QString FMarkingRaw;
  TAgentData FAgentData;
  TVendorData FVendorData;
  QString FAgentType, FCountryOfOfigin, FCustomsDeclaration, FExciseAmount, FAdditionalAttribute,
      FMeasurementUnit;
  TIndustryAttribute FIndustryAttribute;
  TFractionalQuantity FFractionalQuantity;
  TGoodCodeData FGoodCodeData;
  QByteArray FMarkingCode;
  int FMeasureOfQuantity = 0;
};
struct TNonFiscalString32 {
  QString Text;
};
struct TBarcode32 {
  QByteArray Barcode;
  QString BarcodeType;
};
using TPosition1C3 = std::variant<TFiscalString32, TNonFiscalString32, TBarcode32>;

class TPositions1C3 {
 public:
  // Set by the caller before reading.
  int FFFDVersion = 0;
  int FBPOVersion = 0;
  bool FDeliveryRetail = false;
  int FItemNameLength = 0;

  // Raises the reader's error for a text that is no document or a line that does not read.
  // Without the top element ("Document" for a text document, else "CheckPackage") the package
  // stays empty.
  void ReadFromXML(const QString& xml, bool non_fiscal);

  int GetCount() const { return static_cast<int>(FList.size()); }
  const TPosition1C3& GetItem(int index) const { return FList[static_cast<size_t>(index)]; }
  // The sum of the fiscal lines' tax sums.
  Currency TotalTaxSum() const;

  QString FId;  // the document's id at the cloud service: a new GUID in braces, set by the sender
  QString FCashierName, FCashierINN;
  int FOperationType = 0;
  int FTaxationSystem = 0;
  QString FCustomerInfo, FCustomerINN, FCustomerEmail, FCustomerPhone, FSenderEmail, FSaleAddress,
      FSaleLocation, FAgentType, FAdditionalAttribute, FAutomatNumber;
  TCorrectionData FCorrectionData;
  TAgentData FAgentData;
  TVendorData FVendorData;
  TUserAttribute FUserAttribute;
  TCustomerDetail FCustomerDetail;
  TOperationalAttribute FOperationalAttribute;
  TIndustryAttribute FIndustryAttribute;
  TPayments FPayments;
  std::vector<TPosition1C3> FList;
};

// "18" and "20" give 1, "10" 2, "0" 3, "none" 4, "18/118" and "20/120" 5, "10/110" 6; anything
// else raises "Invalid Tax Value: " and the text.
int TaxToInt(const QString& text);
// Splits a GS1 code, raw or in its bracketed form, into its GTIN (01) and serial (21); raises
// "Can't parse GS code: " and the code when either is missing. The serial ends before a group
// separator.
void DecodeGS1_full(const QByteArray& code, QByteArray& gtin, QByteArray& serial);
// Raises for text that is no Base64.
QByteArray DecodeBase64(const QString& text);

}  // namespace tillon::driver::onec
