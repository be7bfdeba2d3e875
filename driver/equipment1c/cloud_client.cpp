/*
 * Turns receipts, corrections and item code queries into JSON, posts them to the cloud service and
 * reads back their status. Each public send gives Submit a function that builds the JSON for an
 * id; Submit chooses the id, posts, polls the status and hands the confirmed body to a parser. The
 * id of a posted document stays in a file until its confirmation has been read, and the order of
 * these steps keeps a repeat from registering a sale twice. TODClient uses a layout written by
 * hand, TODClient2 one built with the JSON library.
 */
#include "driver/equipment1c/cloud_client.h"

#include <nlohmann/json.hpp>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/crypto.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/http.h"
#include "platform/storage/certificate_files.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::driver::onec {
namespace {

using Json = nlohmann::ordered_json;

std::string Utf8(const QString& text) { return text.toStdString(); }
QString FromJson(const Json& text) { return QString::fromStdString(text.get<std::string>()); }

// An empty value leaves the member out, so the service sees an absent field rather than an empty
// string.
void AddStr(Json& object, const char* name, const QString& value) {
  if (!value.isEmpty()) object[name] = Utf8(value);
}
void AddStr(Json& object, const char* name, const QByteArray& value) {
  AddStr(object, name, FromAnsi(value));
}
// The service wants a list where the package has one value, so the list has one element, or is
// left out when the value is empty.
void AddStrAsList(Json& object, const char* name, const QString& value) {
  if (!value.isEmpty()) object[name] = Json::array({Utf8(value)});
}

// Text that is no number counts as 0 and does not stop the document; Excise does the opposite and
// raises.
int IntOrZero(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : 0;
}

void AddHeader(Json& root, const QString& id, const QString& inn, const QString& group,
               const QString& key_name) {
  root["id"] = Utf8(id);
  root["inn"] = Utf8(inn);
  root["group"] = Utf8(group);
  AddStr(root, "key", key_name);
}

// The service's tax codes, by the package's tax index.
QString TaxToStr(int tax) {
  // Indexed by tax minus 1: 3 gives 5, 4 gives 6, 5 gives 3 and 6 gives 4. Position sends the
  // result as a quoted string, GetJsonDoc1C as a bare number.
  static constexpr const char16_t* kCodes[] = {u"1", u"2", u"5", u"6", u"3", u"4"};
  if (tax < 1 || tax > 6) throw Error(u"Invalid Tax Value: "_s + QString::number(tax));
  return QString::fromUtf16(kCodes[tax - 1]);
}

// Serves both a line, where the members lie in an agentInfo object, and the whole receipt, where
// they lie directly in content.
void AddAgentMembers(Json& object, const TAgentData& agent) {
  AddStrAsList(object, "paymentTransferOperatorPhoneNumbers", agent.PaymentProcessorPhone);
  AddStr(object, "paymentAgentOperation", agent.AgentOperation);
  AddStrAsList(object, "paymentAgentPhoneNumbers", agent.AgentPhone);
  AddStrAsList(object, "paymentOperatorPhoneNumbers", agent.AcquirerOperatorPhone);
  AddStr(object, "paymentOperatorName", agent.AcquirerOperatorName);
  AddStr(object, "paymentOperatorAddress", agent.AcquirerOperatorAddress);
  AddStr(object, "paymentOperatorINN", agent.AcquirerOperatorINN);
}

void AddIndustryAttribute(Json& object, const TIndustryAttribute& attribute) {
  if (!attribute.Enabled) return;
  Json industry = Json::object();
  AddStr(industry, "foivId", attribute.IdentifierFOIV);
  AddStr(industry, "causeDocumentDate", attribute.DocumentDate);
  AddStr(industry, "causeDocumentNumber", attribute.DocumentNumber);
  AddStr(industry, "value", attribute.AttributeValue);
  object["industryAttribute"] = std::move(industry);
}

double Excise(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok) throw Error(u"'"_s + text + u"' is not a valid floating point value"_s);
  return value;
}

// Builds one line of the receipt. TaxToStr and Excise raise on values they cannot read, so one
// such line stops the whole document.
Json Position(const TFiscalString32& line, int ffd_version) {
  Json position;
  position["quantity"] = line.FQuantity;
  position["price"] = line.FPriceWithDiscount;
  position["totalSum"] = line.FSumWithDiscount;
  position["tax"] = Utf8(TaxToStr(line.FTax));
  position["taxSum"] = line.FTaxSumm;
  position["text"] = Utf8(line.FName);
  position["paymentMethodType"] = Utf8(QString::number(line.FSignMethodCalculation));
  position["paymentSubjectType"] = Utf8(QString::number(line.FSignCalculationObject));
  if (!line.FMarking.isEmpty()) AddStr(position, "nomenclatureCode", line.FMarkingRaw);
  if (line.FVendorData.Enabled) {
    AddStr(position, "supplierINN", line.FVendorData.VendorINN);
    Json supplier = Json::object();
    AddStrAsList(supplier, "phoneNumbers", line.FVendorData.VendorPhone);
    AddStr(supplier, "name", line.FVendorData.VendorName);
    position["supplierInfo"] = std::move(supplier);
  }
  if (!line.FAgentType.isEmpty()) position["agentType"] = IntOrZero(line.FAgentType);
  AddStr(position, "additionalAttribute", line.FAdditionalAttribute);
  if (!line.FCountryOfOfigin.isEmpty())
    position["manufacturerCountryCode"] = IntOrZero(line.FCountryOfOfigin);
  AddStr(position, "unitOfMeasurement", line.FMeasurementUnit);
  AddStr(position, "customsDeclarationNumber", line.FCustomsDeclaration);
  // Always with ".": the service reads JSON numbers, whatever the till's regional settings.
  if (!line.FExciseAmount.isEmpty()) position["excise"] = Excise(line.FExciseAmount);
  if (line.FAgentData.Enabled) {
    Json agent = Json::object();
    AddAgentMembers(agent, line.FAgentData);
    position["agentInfo"] = std::move(agent);
  }
  // Everything below is sent only for ffd_version 4 and above. A new field that lower versions
  // need too belongs above this line.
  if (ffd_version < 4) return position;
  // itemCode has one source: the marking code if there is one, else the first filled of
  // NotIdentified, GS1_M and KMK. plannedStatus goes only with the marking code.
  if (!line.FMarkingCode.isEmpty()) {
    AddStr(position, "itemCode", line.FMarkingCode);
    position["plannedStatus"] = 1;
  } else if (line.FGoodCodeData.Enabled) {
    const TGoodCodeData& codes = line.FGoodCodeData;
    for (const QByteArray* code : {&codes.NotIdentified, &codes.GS1_M, &codes.KMK}) {
      if (code->isEmpty()) continue;
      AddStr(position, "itemCode", *code);
      break;
    }
  }
  if (!line.FMeasurementUnit.isEmpty()) {
    // A unit given as a name ("шт") carries its measure code instead.
    bool ok = false;
    const int unit = line.FMeasurementUnit.trimmed().toInt(&ok);
    position["quantityMeasurementUnit"] = ok ? unit : line.FMeasureOfQuantity;
  }
  if (line.FFractionalQuantity.Enabled) {
    // The library makes an object of a braced list when each inner list is a pair that starts with
    // a string.
    position["fractionalQuantity"] = {{"numerator", line.FFractionalQuantity.Numerator},
                                      {"denominator", line.FFractionalQuantity.Denominator}};
  }
  AddIndustryAttribute(position, line.FIndustryAttribute);
  if (line.FGoodCodeData.Enabled) {
    const TGoodCodeData& c = line.FGoodCodeData;
    Json barcodes = Json::object();
    // AddStr drops the empty codes. The barcodes object itself is written whenever the good code
    // data is enabled, even if nothing is left in it.
    for (const auto& [name, code] : {std::pair{"ean8", &c.EAN8},
                                     {"ean13", &c.EAN13},
                                     {"itf14", &c.ITF14},
                                     {"gs1", &c.GS1_0},
                                     {"mi", &c.MI},
                                     {"egais20", &c.EGAIS20},
                                     {"egais30", &c.EGAIS30},
                                     {"f1", &c.F1},
                                     {"f2", &c.F2},
                                     {"f3", &c.F3},
                                     {"f4", &c.F4},
                                     {"f5", &c.F5},
                                     {"f6", &c.F6}}) {
      AddStr(barcodes, name, *code);
    }
    position["barcodes"] = std::move(barcodes);
  }
  return position;
}

// All five payment types are sent, those with a zero amount too.
Json CheckClose(const TPositions1C3& positions) {
  const TPayments& p = positions.FPayments;
  Json payments = Json::array();
  for (const auto& [type, amount] :
       {std::pair{1, p.Cash}, std::pair{2, p.ElectronicPayment}, std::pair{14, p.PrePayment},
        std::pair{15, p.PostPayment}, std::pair{16, p.Barter}}) {
    payments.push_back({{"type", type}, {"amount", amount.ToDouble()}});
  }
  return {{"payments", std::move(payments)}, {"taxationSystem", positions.FTaxationSystem}};
}

Json Parse(const QByteArray& body) {
  if (body.isEmpty()) throw Error(u"Empty answer"_s);
  // The last argument turns parse exceptions off: broken text gives a discarded value, which is no
  // object and so fails the next test.
  Json json = Json::parse(body.begin(), body.end(), nullptr, false);
  if (!json.is_object()) throw Error(u"Json parse error: the answer is no JSON object"_s);
  return json;
}

const Json& Member(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) throw Error(u"Json parse error: no field "_s + QString::fromLatin1(name));
  return *found;
}

// Takes a string as it is and other values as their JSON text, so 15 and "15" both give 15. A
// field that holds null gives the word null; only a missing field raises.
QString Text(const Json& object, const char* name) {
  const Json& value = Member(object, name);
  return value.is_string() ? FromJson(value) : QString::fromStdString(value.dump());
}

// Stricter than Text: 3.0, true and "3" all raise.
int Integer(const Json& object, const char* name) {
  const Json& value = Member(object, name);
  if (!value.is_number_integer()) {
    throw Error(u"Json parse error: field "_s + QString::fromLatin1(name) + u" is no integer"_s);
  }
  return value.get<int>();
}

QString SendError(const QString& text, const QString& body) {
  return u"Ошибка отправки документа: "_s + text + u": "_s + body;
}

std::vector<HttpHeader> Headers() {
  return {{"User-Agent",
           "Mozilla/5.0 (Windows; U; Windows NT 5.1; ru; rv:1.9.0.10) Gecko/2009042316 Firefox/3.0.10"},
          {"Content-Type", "application/json; charset=utf-8"},
          {"Accept", "application/json"},
          {"Accept-Charset", "utf-8"}};
}

// The first client's layout: "name": value, members joined by "," alone.
class HandJson {
 public:
  // The value goes in as it stands, so it must already be valid JSON: a number, or an array or
  // object built by these helpers. Free text belongs in Str.
  HandJson& Bare(const char* name, const QString& value) {
    Member(name);
    text_ += value;
    return *this;
  }
  HandJson& Int(const char* name, int value) { return Bare(name, QString::number(value)); }
  // The library quotes and escapes the text, so a quotation mark or line break in a name cannot
  // break the hand-made JSON.
  HandJson& Str(const char* name, const QString& value) {
    return Bare(name, QString::fromStdString(Json(Utf8(value)).dump()));
  }
  HandJson& Money(const char* name, Currency value) {
    return Bare(name, FormatInvariant(u"%.2f", value.ToDouble()));
  }
  QString Object() const { return u"{"_s + text_ + u"}"_s; }

 private:
  // The comma goes before each member but the first: Int with type 1, then Money with amount 10,
  // gives {"type": 1,"amount": 10.00} from Object.
  void Member(const char* name) {
    if (!text_.isEmpty()) text_ += u',';
    text_ += u'"' + QString::fromLatin1(name) + u"\": "_s;
  }
  QString text_;
};

QString HandArray(const QStringList& objects) { return u"["_s + objects.join(u',') + u"]"_s; }

HandJson HandHeader(const QString& id, const QString& inn, const QString& group, const QString& key_name) {
  HandJson root;
  root.Str("id", id).Str("inn", inn).Str("group", group);
  if (!key_name.isEmpty()) root.Str("key", key_name);
  return root;
}

}  // namespace

// Sends the fiscal lines and skips the rest. Numbers are written with fixed decimals, six for the
// quantity and two for the price, so a quantity of 1.5 goes out as 1.500000. TaxToStr raises on a
// tax outside 1 to 6, which stops the whole document.
QString GetJsonDoc1C(const TPositions1C& p, const QString& inn, const QString& group,
                     const QString& key_name) {
  QStringList positions;
  for (const TPosition1C& item : p.FList) {
    const auto* line = std::get_if<TFiscalString22>(&item);
    if (!line) continue;
    positions << HandJson()
                     .Bare("quantity", FormatInvariant(u"%.6f", line->FQuantity))
                     .Bare("price", FormatInvariant(u"%.2f", line->FPriceWithDiscount))
                     .Bare("tax", TaxToStr(line->FTax))
                     .Str("text", line->FName)
                     .Int("paymentMethodType", line->FSignMethodCalculation)
                     .Int("paymentSubjectType", line->FSignCalculationObject)
                     .Object();
  }
  QStringList payments;
  for (const auto& [type, amount] :
       {std::pair{1, p.FCash}, std::pair{2, p.FElectronicPayment}, std::pair{14, p.FAdvancePayment},
        std::pair{15, p.FCredit}, std::pair{16, p.FCashProvision}}) {
    payments << HandJson().Int("type", type).Money("amount", amount).Object();
  }
  HandJson content;
  content.Int("type", p.FPaymentType)
      .Bare("positions", HandArray(positions))
      .Bare("checkClose",
            HandJson().Bare("payments", HandArray(payments)).Int("taxationSystem", p.FTaxVariant).Object());
  // There is one contact field: the email fills it, the phone only when the email is empty.
  const QString contact = p.FCustomerEmail.isEmpty() ? p.FCustomerPhone : p.FCustomerEmail;
  if (!contact.isEmpty()) content.Str("customerContact", contact);
  return HandHeader(p.FID, inn, group, key_name).Bare("content", content.Object()).Object();
}

// Str writes empty text as well, so description and causeDocumentNumber are present even when
// blank; GetJsonODCorrection leaves them out then.
QString GetJsonCorrection1C(const TCheckCorrectionParamsRec22& c, const QString& inn, const QString& group,
                            const QString& key_name) {
  HandJson content;
  content.Int("correctionType", c.CorrectionType)
      .Int("type", c.PaymentType)
      .Str("description", c.CorrectionBaseName)
      .Str("causeDocumentDate", DateTimeToJson(c.CorrectionBaseDate))
      .Str("causeDocumentNumber", c.CorrectionBaseNumber);
  for (const auto& [name, amount] : {std::pair{"totalSum", c.Sum},
                                     {"cashSum", c.Cash},
                                     {"eCashSum", c.ElectronicPayment},
                                     {"prepaymentSum", c.AdvancePayment},
                                     {"postpaymentSum", c.Credit},
                                     {"otherPaymentTypeSum", c.CashProvision},
                                     {"tax1Sum", c.SumTAX18},
                                     {"tax2Sum", c.SumTAX10},
                                     {"tax3Sum", c.SumTAX0},
                                     {"tax4Sum", c.SumTAXNone},
                                     {"tax5Sum", c.SumTAX118},
                                     {"tax6Sum", c.SumTAX110}}) {
    content.Money(name, amount);
  }
  content.Int("taxationSystem", c.TaxVariant);
  return HandHeader(c.Id, inn, group, key_name).Bare("content", content.Object()).Object();
}

// In this pattern mm is the month and nn the minutes. The T stands in quotes to be copied
// literally, and no time zone is written.
QString DateTimeToJson(DateTime value) { return value.Format(u"yyyy-mm-dd\"T\"hh:nn:ss"); }

// Used for receipts and by SendCorrection1C_ffd12, so a change here reaches both. type is written
// as a string, while GetJsonODCorrection writes it as a number.
QString GetJsonODCheck(const TPositions1C3& positions, const QString& inn, const QString& group,
                       const QString& key_name) {
  const TPositions1C3& p = positions;
  Json root;
  AddHeader(root, p.FId, inn, group, key_name);
  Json content;
  content["type"] = Utf8(QString::number(p.FOperationType));
  content["ffdVersion"] = p.FFFDVersion;
  Json lines = Json::array();
  for (const TPosition1C3& item : p.FList) {
    if (const auto* line = std::get_if<TFiscalString32>(&item))
      lines.push_back(Position(*line, p.FFFDVersion));
  }
  content["positions"] = std::move(lines);
  AddStr(content, "additionalAttribute", p.FAdditionalAttribute);
  AddStr(content, "customer", p.FCustomerInfo);
  AddStr(content, "customerINN", p.FCustomerINN);
  AddStr(content, "cashier", p.FCashierName);
  AddStr(content, "cashierINN", p.FCashierINN);
  AddStr(content, "senderEmail", p.FSenderEmail);
  // Without FDeliveryRetail the sale's address and place are left out, even when the package has
  // them.
  if (p.FDeliveryRetail) {
    AddStr(content, "settlementAddress", p.FSaleAddress);
    AddStr(content, "settlementPlace", p.FSaleLocation);
  }
  AddStr(content, "customerContact", p.FCustomerEmail.isEmpty() ? p.FCustomerPhone : p.FCustomerEmail);
  if (!p.FAgentType.isEmpty()) content["agentType"] = IntOrZero(p.FAgentType);
  if (p.FAgentData.Enabled) AddAgentMembers(content, p.FAgentData);
  // The supplier's phone is the vendor's own, not the payment operator's.
  if (p.FVendorData.Enabled) AddStrAsList(content, "supplierPhoneNumbers", p.FVendorData.VendorPhone);
  if (p.FUserAttribute.Enabled) {
    content["additionalUserAttribute"] = {{"name", Utf8(p.FUserAttribute.Name)},
                                          {"value", Utf8(p.FUserAttribute.Value)}};
  }
  // The same limit as in Position: below version 4 these blocks are left out even when they are
  // enabled.
  if (p.FFFDVersion >= 4) {
    if (const TCustomerDetail& d = p.FCustomerDetail; d.Enabled) {
      Json info = Json::object();
      AddStr(info, "name", d.Info);
      AddStr(info, "inn", d.INN);
      if (d.DateOfBirthEnabled) AddStr(info, "birthDate", d.DateOfBirth.Format(u"dd.mm.yyyy"));
      AddStr(info, "citizenship", d.Citizenship);
      if (d.DocumentTypeCodeEnabled)
        AddStr(info, "identityDocumentCode", QString::number(d.DocumentTypeCode));
      AddStr(info, "identityDocumentData", d.DocumentData);
      AddStr(info, "address", d.Address);
      content["customerInfo"] = std::move(info);
    }
    if (const TOperationalAttribute& o = p.FOperationalAttribute; o.Enabled) {
      Json operational = {{"date", Utf8(DateTimeToJson(o.DateTime_))}, {"id", o.OperationID}};
      AddStr(operational, "value", o.OperationData);
      content["operationalAttribute"] = std::move(operational);
    }
    AddIndustryAttribute(content, p.FIndustryAttribute);
  }
  content["checkClose"] = CheckClose(p);
  root["content"] = std::move(content);
  return QString::fromStdString(root.dump());
}

// The tax sums are named by plain position, not by TaxToStr's codes: tax3Sum takes SumTAX0 and
// tax5Sum takes SumTAX118. Sums are written even when zero; empty texts are left out.
QString GetJsonODCorrection(const TCheckCorrectionParamsRec3& c, const QString& inn, const QString& group,
                            const QString& key_name) {
  Json root;
  AddHeader(root, c.Id, inn, group, key_name);
  Json content;
  content["correctionType"] = c.CorrectionType;
  content["type"] = c.PaymentType;
  AddStr(content, "description", c.CorrectionBaseName);
  content["causeDocumentDate"] = Utf8(DateTimeToJson(c.CorrectionBaseDate));
  AddStr(content, "causeDocumentNumber", c.CorrectionBaseNumber);
  content["totalSum"] = c.Sum.ToDouble();
  AddStr(content, "settlementAddress", c.SettlementsAddress);
  AddStr(content, "settlementPlace", c.SettlementPlace);
  for (const auto& [name, amount] : {std::pair{"cashSum", c.Cash},
                                     {"eCashSum", c.ElectronicPayment},
                                     {"prepaymentSum", c.AdvancePayment},
                                     {"postpaymentSum", c.Credit},
                                     {"otherPaymentTypeSum", c.CashProvision},
                                     {"tax1Sum", c.SumTAX18},
                                     {"tax2Sum", c.SumTAX10},
                                     {"tax3Sum", c.SumTAX0},
                                     {"tax4Sum", c.SumTAXNone},
                                     {"tax5Sum", c.SumTAX118},
                                     {"tax6Sum", c.SumTAX110}}) {
    content[name] = amount.ToDouble();
  }
  content["taxationSystem"] = c.TaxVariant;
  AddStr(content, "cashier", c.CashierName);
  AddStr(content, "cashierINN", c.CashierVATIN);
  root["content"] = std::move(content);
  return QString::fromStdString(root.dump());
}

// The unit, the quantity and the fraction are left out when unset, while a quantity set to 0 is
// still written.
QString TKMCheckQueryRec::ToJSON(const QString& inn, const QString& group, const QString& key_name) const {
  Json root;
  AddHeader(root, id, inn, group, key_name);
  Json content = {{"plannedStatus", plannedStatus}, {"itemCode", Utf8(FromAnsi(ItemCode))}};
  if (quantityMeasurementUnit) content["quantityMeasurementUnit"] = *quantityMeasurementUnit;
  if (quantity) content["quantity"] = *quantity;
  if (fractionalQuantity) {
    content["fractionalQuantity"] = {{"numerator", fractionalQuantity->Numerator},
                                     {"denominator", fractionalQuantity->Denominator}};
  }
  root["content"] = std::move(content);
  return QString::fromStdString(root.dump());
}

// Raises when an expected field is missing. Submit calls it before it forgets the id, so an answer
// that cannot be read leaves the document unconfirmed and the next send asks for its status again.
// With first_client set, documentIndex and processedAt are neither required nor filled.
TODDocStatus2 ParseDocStatus(const QByteArray& body, bool first_client) {
  const Json json = Parse(body);
  TODDocStatus2 status;
  status.id = Text(json, "id");
  status.fnsWebsite = Text(json, "fnsWebsite");
  status.documentNumber = Text(json, "documentNumber");
  status.shiftNumber = Text(json, "shiftNumber");
  if (!first_client) {
    status.documentIndex = Text(json, "documentIndex");
    status.processedAt = Text(json, "processedAt");
  }
  status.fp = Text(json, "fp");
  return status;
}

// The service's own results are required integers. oismResponse may be absent, as may each of its
// members, and a value there that is no object counts as absent. A numeric member that is present
// must still be an integer, or the whole answer is refused.
TKMCheckDocStatus ParseKMCheckDocStatus(const QByteArray& body) {
  const Json json = Parse(body);
  TKMCheckDocStatus status;
  status.id = Text(json, "id");
  const Json& result = Member(json, "checkResult");
  if (!result.is_object()) throw Error(u"Json parse error: no field checkResult"_s);
  status.fsCheckStatus = Integer(result, "fsCheckStatus");
  status.fsCheckStatusCause = Integer(result, "fsCheckStatusCause");
  status.fsItemCodeType = Integer(result, "fsItemCodeType");
  status.checkResult = Integer(result, "checkResult");
  status.oismCheckResultCode = Integer(result, "oismCheckResultCode");
  if (const auto found = result.find("oismResponse"); found != result.end() && found->is_object()) {
    TOIsmResponse response;
    for (const auto& [name, field] : {std::pair{"resultCode", &response.resultCode},
                                      {"itemCodeType", &response.itemCodeType},
                                      {"oismStatus", &response.oismStatus},
                                      {"processingResults", &response.processingResults}}) {
      if (found->contains(name)) *field = Integer(*found, name);
    }
    if (found->contains("itemId")) response.itemId = Text(*found, "itemId");
    status.oismResponse = response;
  }
  return status;
}

// Has to run before a send, which takes the address, the certificates, the JSON header and the
// polling limits from these fields.
void TODClientBase::Configure(const TDeviceParams17& params) {
  SetServer(params.ODServerURL);
  CertFileName = params.ODCertFileName;
  KeyFileName = params.ODKeyFileName;
  SignKeyFileName = params.ODSignKeyFileName;
  KeyName = params.ODKeyName;
  Inn = params.ODINN;
  Group = params.ODGroup;
  RetryCount = params.ODRetryCount;
  RetryTimeout = params.ODRetryTimeout;
}

TODClient2 ODClient2(const TDeviceParams17& params) {
  TODClient2 client;
  client.Configure(params);
  return client;
}

// Paths such as documents/ are appended without a separator, so the address is kept with a closing
// slash.
void TODClientBase::SetServer(const QString& value) { FServer = value.endsWith(u'/') ? value : value + u'/'; }

QString TODClientBase::Url(const QString& path) const {
  if (FServer.isEmpty()) throw Error(u"The cloud service's address (ODServerURL) is not set"_s);
  return FServer + path;
}

namespace {

// TILLON_FISKORA_OD_TIMEOUT: the seconds one request may take, 60 unless set to a positive number.
Milliseconds RequestTimeout() {
  bool ok = false;
  const int seconds = qEnvironmentVariable("TILLON_FISKORA_OD_TIMEOUT").toInt(&ok);
  return std::chrono::seconds(ok && seconds > 0 ? seconds : 60);
}

// The same time limit covers the connection alone and the whole request.
HttpRequest Request(const TODClientBase& client, const QString& url) {
  HttpRequest request{.url = url, .headers = Headers()};
  request.connect_timeout = request.total_timeout = RequestTimeout();
  request.client_certificate = {client.CertFileName, client.KeyFileName};
  request.follow_redirects = true;
  return request;
}

// text is for messages: the body after a success, the status line otherwise. body holds the body
// in both cases.
TODAnswer AnswerOf(const HttpResponse& response) {
  const QString body = QString::fromUtf8(response.body);
  return {response.status, response.IsSuccess() ? body : response.status_line, body};
}

}  // namespace

// Returns the service's answer whatever its code, so a refusal is no exception here. Submit relies
// on that: an HttpError means that the exchange itself failed, a code that the service has
// answered.
TODAnswer TODClientBase::Post(const QString& url, const QString& json, bool log_signature) const {
  FLogger.Debug(u"OD Send: "_s + url);
  FLogger.Debug(u"OD Send -> "_s + json);
  // The signature covers exactly the bytes that are posted.
  const QByteArray body = json.toUtf8();
  // The key is read through the door, never by its name alone: a pipe or a huge file put there
  // would hold the till or fill its memory. With no name set it holds no key.
  const QByteArray key = SignKeyFileName.isEmpty() ? QByteArray() : ReadCertificateFile(SignKeyFileName);
  const QByteArray signature = SignSha256(key, body).toBase64();
  if (log_signature) FLogger.Debug(u"OD Send Signature: "_s + QString::fromLatin1(signature));
  HttpRequest request = Request(*this, url);
  request.method = "POST";
  request.body = body;
  request.headers.push_back({"X-Signature", signature});
  const HttpResponse response = SendHttp(request);
  const TODAnswer answer = AnswerOf(response);
  if (response.IsSuccess()) {
    FLogger.Debug(u"OD Send <- "_s + answer.body);
  } else {
    FLogger.Error(u"OD Send <- "_s + answer.text);
    FLogger.Error(u"OD Send <- "_s + answer.body);
  }
  return answer;
}

// A status request carries the client certificate but no X-Signature.
TODAnswer TODClientBase::Get(const QString& url) const {
  FLogger.Debug(u"OD Read doc status: "_s + url);
  const HttpResponse response = SendHttp(Request(*this, url));
  const TODAnswer answer = AnswerOf(response);
  if (response.IsSuccess()) {
    FLogger.Debug(u"OD Read doc status <- "_s + answer.body);
  } else {
    FLogger.Error(u"OD Read doc status <- "_s + answer.text + u", "_s + answer.body);
  }
  return answer;
}

// Asks until the code is other than 202 or the tries run out. RetryCount 3 allows three requests;
// RetryCount 0 allows none and gives an empty result, unless at_least_once raises it to one. A
// returned 202 means that the document was still in process at the last request.
std::optional<TODAnswer> TODClientBase::Poll(const std::function<TODAnswer()>& ask,
                                             bool at_least_once) const {
  std::optional<TODAnswer> answer;
  for (int attempt = 0; attempt < std::max(RetryCount, at_least_once ? 1 : 0); ++attempt) {
    answer = ask();
    if (answer->code != 202) break;
    FLogger.Debug(u"Wait "_s + QString::number(RetryTimeout) + u"s"_s);
    // The caller waits here: with RetryCount 5 and RetryTimeout 2 the pauses alone can take 10
    // seconds.
    Sleep(std::chrono::seconds(RetryTimeout));
  }
  return answer;
}

namespace {

// The ids of documents posted and not yet confirmed, one file per document named by its digest,
// in the machine's data: a restarted till or another program of it finds them again.
class UnconfirmedSends {
 public:
  explicit UnconfirmedSends(const QByteArray& digest)
      : file_(MachineDataFolder() + u"/Fiskora1C/cloud-unconfirmed/"_s +
              QString::fromLatin1(digest.toHex())) {}

  // An empty file counts as no id, since there would be no document to ask about.
  std::optional<QString> Id() const {
    const std::optional<QByteArray> id = TryReadFile(file_);
    if (!id || id->isEmpty()) return std::nullopt;
    return QString::fromUtf8(*id);
  }
  void Keep(const QString& id) const {
    MakeFolders(file_.left(file_.lastIndexOf(u'/')));
    ReplaceFile(file_, id.toUtf8());
  }
  void Forget() const { RemoveFile(file_); }

 private:
  QString file_;
};

// Of a send that may have reached the service and got no whole answer.
QString UnknownResult(const QString& id, const QString& reason) {
  return u"Ошибка отправки документа: the service has not confirmed document "_s + id + u" ("_s + reason +
         u"); it may hold it: send the same receipt again to take its result, never a new one"_s;
}

}  // namespace

// The one path of all sends. A document kept from an earlier send is asked about first, and it is
// posted only if the service does not know it. The id goes to disk before the post and is removed
// once the answer was taken, the service refused the document or the request cannot have reached
// it. In every other case it stays, and the next send of the same content finds it.
void TODClientBase::Submit(const QString& path, const QString& fresh_id, const JsonFor& json_for,
                           bool log_json, bool log_signature,
                           const std::function<QString(const TODAnswer&)>& send_error,
                           const std::function<void(const QByteArray&)>& take) const {
  const QString url = Url(path);
  // The JSON is digested with an empty id, because the caller may bring a new id each time and
  // only the content can lead back to the kept file. The address with its path and Inn keep equal
  // texts for different targets apart. A price changed from 10.00 to 10.01 makes another document.
  // So does a change to member order or number format in the builders: ids kept before it are no
  // longer found.
  const UnconfirmedSends unconfirmed(
      Digest(DigestKind::kSha256, (url + u'\n' + Inn + u'\n' + json_for(QString())).toUtf8()));
  // Asks the status of a document the service may hold. True once the service confirmed it and
  // its answer was taken; false when the service says it never took it; raises while unknown.
  const auto settle = [&](const QString& id, bool at_least_once) {
    std::optional<TODAnswer> status;
    try {
      status = Poll([&] { return Get(url + Inn + u"/status/"_s + id); }, at_least_once);
    } catch (const HttpError& error) {
      throw Error(UnknownResult(id, QString::fromUtf8(error.what())));
    }
    // Happens with RetryCount 0 after a fresh post: the service accepted the document but its
    // result was not asked for. The id stays kept, and the next send starts with the status.
    if (!status) throw Error(UnknownResult(id, u"no status request was made"_s));
    // Only 404 counts as absent. Codes other than 200 and 404 raise below and leave the id kept.
    if (status->code == 404) return false;
    if (status->code == 202) {
      throw Error(UnknownResult(id, u"still in process after "_s + QString::number(std::max(RetryCount, 1)) +
                                        u" status requests"_s));
    }
    if (status->code != 200) throw Error(UnknownResult(id, status->text + u": "_s + status->body));
    take(status->body.toUtf8());  // kept as unconfirmed while its answer cannot be read
    unconfirmed.Forget();
    return true;
  };

  const std::optional<QString> kept = unconfirmed.Id();
  // The kept id wins over the fresh one, so a repeated post carries the same id and the service
  // can tell that it holds the document already.
  const QString id = kept.value_or(fresh_id);
  if (kept) {
    FLogger.Info(u"OD: an earlier send of this document as "_s + id +
                 u" is not confirmed: its status first"_s);
    // A false result means 404: the document is posted again, under the kept id.
    if (settle(id, true)) return;
  }
  // Built anew with the real id; the text with the empty one served only the digest.
  const QString json = json_for(id);
  if (log_json) FLogger.Debug(u"OD JSON: "_s + json);
  // Must come before the post. If the program ends between the post and its answer, this file is
  // what leads the next run to ask for the status.
  unconfirmed.Keep(id);
  TODAnswer posted;
  try {
    posted = Post(url, json, log_signature);
  } catch (const HttpError& error) {
    // The request cannot have reached the service, so the id is dropped and the next send may
    // start with a new one.
    if (!error.MayHaveReachedServer()) {
      unconfirmed.Forget();
      throw;
    }
    FLogger.Error(u"OD Send: no answer ("_s + QString::fromUtf8(error.what()) + u"): its status decides"_s);
    // The answer was lost, but perhaps not the document: if its status confirms it, the send
    // counts as done.
    if (settle(id, true)) return;
    // Not known yet: the post may still be on its way. The next send posts it again under this id.
    throw Error(UnknownResult(id, QString::fromUtf8(error.what())));
  }
  // A kept id that the service holds already is an earlier post of ours that it took meanwhile; a
  // fresh one is somebody else's document.
  const bool taken_before = kept && posted.code == 409;
  if (taken_before) {
    FLogger.Info(u"OD: the service holds "_s + id + u" already: its status decides"_s);
  } else if (posted.code != 201) {
    unconfirmed.Forget();  // refused: nothing was taken
    throw Error(send_error(posted));
  }
  // A document accepted just now is asked about at most RetryCount times, perhaps not at all; one
  // the service already held is asked about at least once. A 404 here contradicts the service's
  // own acceptance, so the result counts as unknown and the id stays kept.
  if (!settle(id, taken_before)) {
    throw Error(UnknownResult(id, u"the service does not know the document it took"_s));
  }
}

// What the sends of TODClient2 share: the signature is logged, and the message of a refusal
// includes the answer's body.
void TODClient2::Send(const QString& path, const QString& id, const JsonFor& json_for, bool log_json,
                      const std::function<void(const QByteArray&)>& take) const {
  Submit(
      path, id, json_for, log_json, true,
      [](const TODAnswer& answer) { return SendError(answer.text, answer.body); }, take);
}

// The first client's counterpart of Send: the message of a refusal has only the status line, and
// the status is read without documentIndex and processedAt.
void TODClient::SendDocument(const QString& path, const QString& id, const JsonFor& json_for,
                             TODDocStatus2& status) const {
  Submit(
      path, id, json_for, false, false,
      [](const TODAnswer& answer) { return u"Ошибка отправки документа: "_s + answer.text; },
      [&](const QByteArray& body) { status = ParseDocStatus(body, true); });
}

void TODClient::SendDocument1C(const TPositions1C& positions, TODDocStatus2& status) const {
  SendDocument(
      u"documents/"_s, positions.FID,
      [&](const QString& id) {
        // Submit calls this once with an empty id for the digest and again with the real one
        // before a post, so it works on a copy. The result may depend on nothing that changes
        // between calls, such as the current time, or the digest would no longer match.
        TPositions1C sent = positions;
        sent.FID = id;
        return GetJsonDoc1C(sent, Inn, Group, KeyName);
      },
      status);
}

void TODClient::SendCorrection1C(const TCheckCorrectionParamsRec22& correction, TODDocStatus2& status) const {
  SendDocument(
      u"corrections/"_s, correction.Id,
      [&](const QString& id) {
        TCheckCorrectionParamsRec22 sent = correction;
        sent.Id = id;
        return GetJsonCorrection1C(sent, Inn, Group, KeyName);
      },
      status);
}

// status is assigned only after the confirmed body was parsed; when the send raises earlier, the
// caller's record is unchanged.
void TODClient2::SendDocument1C(const TPositions1C3& positions, TODDocStatus2& status) const {
  Send(
      u"documents/"_s, positions.FId,
      [&](const QString& id) {
        TPositions1C3 sent = positions;
        sent.FId = id;
        return GetJsonODCheck(sent, Inn, Group, KeyName);
      },
      true, [&](const QByteArray& body) { status = ParseDocStatus(body); });
}

// log_json is off here, but Post still logs the body it sends.
void TODClient2::SendCorrection1C(const TCheckCorrectionParamsRec3& correction, TODDocStatus2& status) const {
  Send(
      u"corrections/"_s, correction.Id,
      [&](const QString& id) {
        TCheckCorrectionParamsRec3 sent = correction;
        sent.Id = id;
        return GetJsonODCorrection(sent, Inn, Group, KeyName);
      },
      false, [&](const QByteArray& body) { status = ParseDocStatus(body); });
}

// Posts to the corrections path with the receipt's layout, lines included, unlike
// SendCorrection1C, which sends only sums.
void TODClient2::SendCorrection1C_ffd12(const TPositions1C3& positions, TODDocStatus2& status) const {
  Send(
      u"corrections/"_s, positions.FId,
      [&](const QString& id) {
        TPositions1C3 sent = positions;
        sent.FId = id;
        return GetJsonODCheck(sent, Inn, Group, KeyName);
      },
      true, [&](const QByteArray& body) { status = ParseDocStatus(body); });
}

// Queries take the same keep, post and poll steps as receipts. Repeating a query whose earlier
// send is unconfirmed therefore first asks for that one's result.
void TODClient2::SendKMCheck(const TKMCheckQueryRec& query, TKMCheckDocStatus& status) const {
  Send(
      u"itemcode/"_s, query.id,
      [&](const QString& id) {
        TKMCheckQueryRec sent = query;
        sent.id = id;
        return sent.ToJSON(Inn, Group, KeyName);
      },
      true,
      [&](const QByteArray& body) {
        status = ParseKMCheckDocStatus(body);
        // Set after the parse, which replaces the whole record. The GUID is not part of the posted
        // JSON and can only come from the query.
        status.GUID = query.GUID;
      });
}

}  // namespace tillon::driver::onec
