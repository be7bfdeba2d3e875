// The documents of the cloud path of interface 3.x that need no service to be read or written: the
// cloud correction package, the service's document status turned into 1C's output parameters, and
// the service's date-times.
#pragma once

#include <QString>

#include "driver/equipment1c/device1c.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace tillon::driver::onec {

struct TCheckCorrectionParamsRec3 {
  QString Id;  // a new GUID in braces, one a correction
  QString CashierName, CashierVATIN;
  int CorrectionType = 0, TaxVariant = 0, PaymentType = 0;
  QString CorrectionBaseName;
  DateTime CorrectionBaseDate;
  QString CorrectionBaseNumber;
  // SumTAX18 holds the 18 % or the 20 % rate, SumTAX118 the 18/118 or the 20/120 one.
  Currency Sum, SumTAX18, SumTAX10, SumTAX0, SumTAXNone, SumTAX110, SumTAX118;
  Currency Cash, ElectronicPayment, AdvancePayment, Credit, CashProvision;
  QString SettlementsAddress, SettlementPlace;
};

// The service's status of a processed document, as far as 1C's answer needs it.
struct TODDocStatus2 {
  QString shiftNumber, documentNumber, documentIndex, fnsWebsite, fp, processedAt, id;
};

// A new document id for the service: an upper-case GUID in braces, as the service has always had it.
QString NewCloudId();
// Raises "Error XML CheckCorrectionPackage node ", "Error XML Parameters node ", "Error in tax sums"
// (two rates of one kind both given), "Error XML Payments node " and the readers' errors.
TCheckCorrectionParamsRec3 ParseCheckCorrection3(const QString& package);
// Fixed positions of "yyyy-mm-ddThh:mm:ss"; a part that is no number takes 1900 for the year and 1
// otherwise; anything after the seconds is ignored. An impossible date raises.
DateTime JSToDateTime(const QString& text);
// The output record of 1C's DocumentOutputParameters; a counter that is no number raises.
TDocumentOutputParametersRec DocStatusToDocumentOutputParameters(const TODDocStatus2& status);

}  // namespace tillon::driver::onec
