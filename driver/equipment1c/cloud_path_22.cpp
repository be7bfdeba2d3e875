/*
 * Sends a receipt or a correction of interface 2.2 and reduces the service's status to four values
 * for 1C. Both entry points first turn the package into a record, then have a client made for that
 * one request send it and fill a TODDocStatus2, which ResultOf converts. A correction is read by
 * the 3.x reader and copied into the 2.2 record. Nothing is kept between calls.
 */
#include "driver/equipment1c/cloud_path_22.h"

#include "driver/common/log_file.h"
#include "driver/equipment1c/cloud_documents.h"

namespace tillon::driver::onec {
namespace {

// Spaces around the number are allowed, so " 15 " gives 15. Empty text, "12a" and a number too
// large for an int give 1, while "0" stays 0.
int NumberOr1(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : 1;
}

// The braces fill the result by position, so the order must follow the fields of
// TCloudCheckResult22; two swapped numbers would still compile.
TCloudCheckResult22 ResultOf(const TODDocStatus2& status) {
  return {NumberOr1(status.shiftNumber), NumberOr1(status.documentNumber), status.fp, status.fnsWebsite};
}

}  // namespace

TCheckCorrectionParamsRec22 ParseCheckCorrection22(const QString& package) {
  // The settlement address and place of the 3.x record are not carried over.
  const TCheckCorrectionParamsRec3 r = ParseCheckCorrection3(package);
  TCheckCorrectionParamsRec22 rec;
  rec.Id = r.Id;
  rec.CashierName = r.CashierName;
  rec.CashierVATIN = r.CashierVATIN;
  rec.CorrectionType = r.CorrectionType;
  rec.TaxVariant = r.TaxVariant;
  rec.PaymentType = r.PaymentType;
  rec.CorrectionBaseName = r.CorrectionBaseName;
  rec.CorrectionBaseDate = r.CorrectionBaseDate;
  rec.CorrectionBaseNumber = r.CorrectionBaseNumber;
  rec.Sum = r.Sum;
  rec.SumTAX18 = r.SumTAX18;
  rec.SumTAX10 = r.SumTAX10;
  rec.SumTAX0 = r.SumTAX0;
  rec.SumTAXNone = r.SumTAXNone;
  rec.SumTAX110 = r.SumTAX110;
  rec.SumTAX118 = r.SumTAX118;
  rec.Cash = r.Cash;
  rec.ElectronicPayment = r.ElectronicPayment;
  rec.AdvancePayment = r.AdvancePayment;
  rec.Credit = r.Credit;
  rec.CashProvision = r.CashProvision;
  return rec;
}

TODClient ODClient(const TDeviceParams17& params) {
  TODClient client;
  client.Configure(params);
  return client;
}

TCloudCheckResult22 ProcessCheckOD(const TDeviceParams17& params, int ffd_version, int bpo_version,
                                   const QString& package) {
  GlobalLogger().Debug(u"ProcessCheck (OD): "_s + package);
  TPositions1C positions;
  positions.FFFDVersion = ffd_version;
  positions.FBPOVersion = bpo_version;
  positions.FItemNameLength = params.ItemNameLength;
  positions.ReadFromXML(package, false);
  TODDocStatus2 status;
  ODClient(params).SendDocument1C(positions, status);
  return ResultOf(status);
}

TCloudCheckResult22 ProcessCheckCorrectionOD(const TDeviceParams17& params, const QString& package) {
  GlobalLogger().Debug(u"ProcessCheckCorrection (OD): "_s + package);
  // The package is read before a client exists, so one that the reader refuses raises with nothing
  // sent.
  const TCheckCorrectionParamsRec22 correction = ParseCheckCorrection22(package);
  TODDocStatus2 status;
  ODClient(params).SendCorrection1C(correction, status);
  return ResultOf(status);
}

}  // namespace tillon::driver::onec
