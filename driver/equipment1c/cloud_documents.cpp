#include "driver/equipment1c/cloud_documents.h"

#include <QUuid>
#include <pugixml.hpp>

#include "driver/equipment1c/xml_values.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace {

int StrToInt(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) throw Error(u"'"_s + text + u"' is not a valid integer value"_s);
  return value;
}

}  // namespace

TCheckCorrectionParamsRec3 ParseCheckCorrection3(const QString& package) {
  pugi::xml_document document;
  ParseXml(document, package);
  const pugi::xml_node root = document.child("CheckCorrectionPackage");
  if (!root) throw Error(u"Error XML CheckCorrectionPackage node "_s);
  const pugi::xml_node parameters = root.child("Parameters");
  if (!parameters) throw Error(u"Error XML Parameters node "_s);
  TCheckCorrectionParamsRec3 rec;
  rec.CashierName = LoadString(parameters, "CashierName", true);
  rec.CashierVATIN = LoadString(parameters, "CashierVATIN", false);
  rec.CorrectionType = LoadInteger(parameters, "CorrectionType", true);
  rec.TaxVariant = LoadInteger(parameters, "TaxVariant", true);
  rec.PaymentType = LoadInteger(parameters, "PaymentType", true);
  rec.CorrectionBaseName = LoadString(parameters, "CorrectionBaseName", false);
  rec.CorrectionBaseNumber = LoadString(parameters, "CorrectionBaseNumber", false);
  rec.CorrectionBaseDate = LoadDateTime(parameters, "CorrectionBaseDate", false);
  rec.Sum = LoadDecimal(parameters, "Sum", true);
  const Currency s18 = LoadDecimal(parameters, "SumTAX18", false);
  const Currency s20 = LoadDecimal(parameters, "SumTAX20", false);
  const Currency s118 = LoadDecimal(parameters, "SumTAX118", false);
  const Currency s120 = LoadDecimal(parameters, "SumTAX120", false);
  rec.SumTAX10 = LoadDecimal(parameters, "SumTAX10", false);
  rec.SumTAX0 = LoadDecimal(parameters, "SumTAX0", false);
  rec.SumTAXNone = LoadDecimal(parameters, "SumTAXNone", false);
  rec.SumTAX110 = LoadDecimal(parameters, "SumTAX110", false);
  const Currency zero;
  if ((s18 != zero && s20 != zero) || (s118 != zero && s120 != zero)) throw Error(u"Error in tax sums"_s);
  rec.SumTAX18 = s20 != zero ? s20 : s18;
  rec.SumTAX118 = s120 != zero ? s120 : s118;
  const pugi::xml_node payments = root.child("Payments");
  if (!payments) throw Error(u"Error XML Payments node "_s);
  rec.Cash = LoadDecimal(payments, "Cash", true);
  rec.ElectronicPayment = LoadDecimal(payments, "ElectronicPayment", true);
  rec.AdvancePayment = LoadDecimal(payments, "AdvancePayment", true);
  rec.Credit = LoadDecimal(payments, "Credit", true);
  rec.CashProvision = LoadDecimal(payments, "CashProvision", true);
  rec.Id = NewCloudId();
  return rec;
}

QString NewCloudId() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

DateTime JSToDateTime(const QString& text) {
  const auto part = [&](int from, int length, int fallback) {
    bool ok = false;
    const int value = text.mid(from - 1, length).toInt(&ok);
    return ok && text.mid(from - 1, length).size() == length ? value : fallback;
  };
  const auto moment = DateTime::TryMake({.year = part(1, 4, 1900),
                                         .month = part(6, 2, 1),
                                         .day = part(9, 2, 1),
                                         .hour = part(12, 2, 1),
                                         .minute = part(15, 2, 1),
                                         .second = part(18, 2, 1)});
  if (!moment) throw Error(u"'"_s + text + u"' is not a valid date and time"_s);
  return *moment;
}

TDocumentOutputParametersRec DocStatusToDocumentOutputParameters(const TODDocStatus2& status) {
  TDocumentOutputParametersRec rec;
  rec.ShiftNumber = StrToInt(status.shiftNumber);
  rec.CheckNumber = StrToInt(status.documentNumber);
  rec.ShiftClosingCheckNumber = StrToInt(status.documentIndex);
  rec.AddressSiteInspections = status.fnsWebsite;
  rec.FiscalSign = status.fp;
  rec.DateTime_ = JSToDateTime(status.processedAt);
  return rec;
}

}  // namespace tillon::driver::onec
