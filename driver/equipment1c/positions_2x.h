// The receipt package of interfaces 1.x and 2.x and the correction record of interface 2.2.
#pragma once

#include <QString>
#include <QUuid>
#include <variant>
#include <vector>

#include "driver/equipment1c/positions.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace tillon::driver::onec {

struct TAgentData22 {
  bool Enabled = false;
  QString PayingAgentOperation, PayingAgentPhone, ReceivePaymentsOperatorPhone, MoneyTransferOperatorPhone,
      MoneyTransferOperatorName, MoneyTransferOperatorAddress, MoneyTransferOperatorVATIN;
};
struct TPurveyorData {
  bool Enabled = false;
  QString PurveyorPhone, PurveyorName, PurveyorVATIN;
};
struct TItemCodeData22 {
  QString StampType, Stamp, SerialNumber, GTIN;
  QString MarkingCode;
  int State = 0;
};

// A line of interfaces 1.x and 2.x before 2.2.
struct TFiscalString {
  double FAmount = 0, FQuantity = 0;
  int FTax = 0;  // 1 to 6, as TaxToInt gives it
  double FPrice = 0;
  QString FName, FBarcode;
  int FDepartment = 0;
};
// A line of interface 2.2.
struct TFiscalString22 {
  QString FName;
  double FQuantity = 0, FPriceWithDiscount = 0, FSumWithDiscount = 0, FDiscountSum = 0;
  int FDepartment = 0, FTax = 0, FSignMethodCalculation = 0, FSignCalculationObject = 0;
  TItemCodeData22 FItemCodeData;
  TAgentData22 FAgentData;
  TPurveyorData FPurveyorData;
  QString FAgentSign, FCountryOfOfigin, FCustomsDeclaration, FExciseAmount, FAdditionalAttribute,
      FMeasurementUnit;
};
struct TNonFiscalString {
  QString FText;
};
struct TBarcode {
  QString FBarcode, FBarcodeType;
};
using TPosition1C = std::variant<TFiscalString, TFiscalString22, TNonFiscalString, TBarcode>;

struct TPositions1C {
  // Fills the package from 1C's "CheckPackage" (a text document's "Document" when `non_fiscal`);
  // FBPOVersion 22 selects the layout of interface 2.2. Raises the readers' errors; without the top
  // element the package stays empty.
  void ReadFromXML(const QString& xml, bool non_fiscal);

  // The document's id at the cloud service, fixed when the package is made.
  QString FID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
  int FBPOVersion = 0;
  std::vector<TPosition1C> FList;
  Currency FPayment1, FCash, FPayment3, FPayment2;
  int FPaymentType = 0;
  QString FSenderEmail, FCustomerEmail, FCustomerPhone, FCustomerInfo, FCustomerINN;
  TAgentData22 FAgentData;
  TPurveyorData FPurveyorData;
  TUserAttribute FUserAttribute;
  QString FAgentPhone, FCashierVATIN, FAdditionalAttribute, FCashierName;
  int FTaxVariant = 0;
  int FFFDVersion = 0;
  Currency FCashProvision, FAdvancePayment, FElectronicPayment, FCredit;
  int FItemNameLength = 0;
  QString FAgentSign;
};

struct TCheckCorrectionParamsRec22 {
  QString Id;
  QString CashierName, CashierVATIN;
  int CorrectionType = 0, TaxVariant = 0, PaymentType = 0;
  QString CorrectionBaseName;
  DateTime CorrectionBaseDate;
  QString CorrectionBaseNumber;
  Currency Sum, SumTAX18, SumTAX10, SumTAX0, SumTAXNone, SumTAX110, SumTAX118;
  Currency Cash, ElectronicPayment, AdvancePayment, Credit, CashProvision;
};

}  // namespace tillon::driver::onec
