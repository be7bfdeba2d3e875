#include "driver/model/trovin_client.h"

#include <QRandomGenerator>
#include <QUuid>
#include <nlohmann/json.hpp>

#include "driver/model/installation_settings.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/http.h"

namespace tillon::driver {
namespace {

using Json = nlohmann::ordered_json;

std::string Utf8(const QString& text) { return text.toStdString(); }

QString FromJsonText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// The field readers: a missing key or null leaves the field empty.
void Read(const Json& object, const char* key, std::optional<QString>& field) {
  field.reset();
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  field = FromJsonText(*it);
}

void Read(const Json& object, const char* key, std::optional<int32_t>& field) {
  field.reset();
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  if (it->is_number()) {
    field = static_cast<int32_t>(it->get<double>());
  } else if (it->is_boolean()) {
    field = it->get<bool>() ? 1 : 0;
  } else {
    bool ok = false;
    const int32_t value = FromJsonText(*it).trimmed().toInt(&ok);
    if (!ok) throw Error(u"'%1' is not a valid integer value"_s.arg(FromJsonText(*it)));
    field = value;
  }
}

void Read(const Json& object, const char* key, std::optional<bool>& field) {
  field.reset();
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  if (it->is_boolean()) {
    field = it->get<bool>();
  } else if (it->is_number()) {
    field = it->get<double>() != 0;
  } else {
    const QString text = FromJsonText(*it).trimmed();
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0) {
      field = true;
    } else if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0) {
      field = false;
    } else {
      throw Error(u"'%1' is not a valid boolean value"_s.arg(text));
    }
  }
}

template <class T, class Parse>
void ReadArray(const Json& object, const char* key, std::optional<std::vector<T>>& field, Parse parse) {
  field.reset();
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  std::vector<T> items;
  if (it->is_array()) {
    for (const Json& element : *it) items.push_back(parse(element));
  }
  field = std::move(items);
}

const Json kEmpty = Json::object();

Json ParseObject(const QByteArray& text) {
  Json json = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
  return json.is_object() ? json : Json();
}

void Parse(const Json& j, TSbpAuthorizeResp& r) {
  Read(j, "token", r.token);
  Read(j, "tokenExpirationDate", r.tokenExpirationDate);
  Read(j, "errorCode", r.errorCode);
  Read(j, "errorMessage", r.errorMessage);
  Read(j, "processingResponse", r.processingResponse);
}

void Parse(const Json& j, TSbpCreatePayDataResp& r) {
  Read(j, "responseId", r.responseId);
  Read(j, "requestId", r.requestId);
  Read(j, "payData", r.payData);
  Read(j, "processingPaymentId", r.processingPaymentId);
  Read(j, "serverPaymentId", r.serverPaymentId);
  Read(j, "errorCode", r.errorCode);
  Read(j, "errorMessage", r.errorMessage);
  Read(j, "processingResponse", r.processingResponse);
}

void Parse(const Json& j, TSbpGetPayStatusResp& r) {
  Read(j, "errorCode", r.errorCode);
  Read(j, "errorMessage", r.errorMessage);
  Read(j, "processingPaymentId", r.processingPaymentId);
  Read(j, "serverPaymentId", r.serverPaymentId);
  Read(j, "status", r.status);
  Read(j, "isStatusFinal", r.isStatusFinal);
  Read(j, "processingResponse", r.processingResponse);
  Read(j, "payerId", r.payerId);
  Read(j, "paymentType", r.paymentType);
  Read(j, "amount", r.amount);
  ReadArray(j, "additionalProcessingInfo", r.additionalProcessingInfo, [](const Json& e) {
    TValueRec rec;
    if (e.is_object()) {
      std::optional<QString> name, value;
      Read(e, "name", name);
      Read(e, "value", value);
      rec.name = name.value_or(QString());
      rec.value = value.value_or(QString());
    }
    return rec;
  });
}

void Parse(const Json& j, TSbpCancelResp& r) {
  Read(j, "errorCode", r.errorCode);
  Read(j, "errorMessage", r.errorMessage);
  Read(j, "processingResponse", r.processingResponse);
  Read(j, "processingCancelPaymentId", r.processingCancelPaymentId);
  Read(j, "status", r.status);
}

void Parse(const Json& j, TSbpRefundResp& r) {
  Read(j, "errorCode", r.errorCode);
  Read(j, "errorMessage", r.errorMessage);
  Read(j, "processingResponse", r.processingResponse);
  Read(j, "processingRefundPaymentId", r.processingRefundPaymentId);
  Read(j, "status", r.status);
  Read(j, "isStatusFinal", r.isStatusFinal);
  Read(j, "additionalProcessingInfo", r.additionalProcessingInfo);
  Read(j, "processingRefundStatusResponse", r.processingRefundStatusResponse);
}

void Parse(const Json& j, TSbpCreateCashRegisterCodeResp& r) {
  Read(j, "responseId", r.responseId);
  Read(j, "requestId", r.requestId);
  Read(j, "payData", r.payData);
  Read(j, "processingPaymentId", r.processingPaymentId);
  Read(j, "additionalProcessingPaymentId", r.additionalProcessingPaymentId);
  Read(j, "errorCode", r.errorCode);
  Read(j, "errorMessage", r.errorMessage);
  Read(j, "processingResponse", r.processingResponse);
}

TSbpProcessingSetting ParseSetting(const Json& j) {
  TSbpProcessingSetting s;
  const Json& o = j.is_object() ? j : kEmpty;
  Read(o, "name", s.name);
  Read(o, "description", s.description);
  Read(o, "settingTypeEnum", s.settingTypeEnum);
  Read(o, "isRequired", s.isRequired);
  ReadArray(o, "options", s.options, [](const Json& e) { return FromJsonText(e); });
  return s;
}

TSbpProcessingInfo ParseInfo(const Json& j) {
  TSbpProcessingInfo p;
  const Json& o = j.is_object() ? j : kEmpty;
  Read(o, "processingId", p.processingId);
  Read(o, "name", p.name);
  Read(o, "description", p.description);
  Read(o, "useCreatePayData", p.useCreatePayData);
  Read(o, "usePay", p.usePay);
  Read(o, "useGetPayStatus", p.useGetPayStatus);
  Read(o, "useCancel", p.useCancel);
  Read(o, "useRefund", p.useRefund);
  Read(o, "useCreateCashRegisterCode", p.useCreateCashRegisterCode);
  Read(o, "refundTimeoutSec", p.refundTimeoutSec);
  Read(o, "registrationInfo", p.registrationInfo);
  Read(o, "isSBP", p.isSBP);
  ReadArray(o, "settings", p.settings, ParseSetting);
  return p;
}

void Parse(const Json& j, TSbpGetProcessingInfos& r) {
  Read(j, "errorCode", r.errorCode);
  Read(j, "errorMessage", r.errorMessage);
  Read(j, "processingResponse", r.processingResponse);
  ReadArray(j, "processingInfos", r.processingInfos, ParseInfo);
}

// Reads the answer of a POST operation labelled `label`: a status other than 200, an answer that is
// no JSON object and a non-zero `errorCode` all raise.
template <class Record, class Reply>
Record CheckedAnswer(const QString& label, const Reply& answer, bool crlf = false) {
  const auto& [status, reason, body] = answer;
  if (status != 200) {
    throw Error(label + u" error:"_s + QString::number(status) + u", "_s + reason + u"; "_s +
                QString::fromUtf8(body));
  }
  const Json json = ParseObject(body);
  if (json.is_null())
    throw Error(label + u" error: the answer is no JSON object"_s + (crlf ? u"\r\n"_s : QString()));
  Record record;
  Parse(json, record);
  if (record.errorCode.has_value() && *record.errorCode != 0) {
    QString text = label + u" error: "_s + QString::number(*record.errorCode);
    if (record.errorMessage.has_value()) text += u", "_s + *record.errorMessage;
    if (crlf) text += u"\r\n"_s;
    throw Error(text);
  }
  return record;
}

// The fields that open every request after the authorization, in this order.
Json RequestBody(const QString& processing_name, const QString& request_id, const QString& token) {
  Json body = Json::object();
  body["processingName"] = Utf8(processing_name);
  body["requestId"] = Utf8(request_id);
  body["token"] = Utf8(token);
  return body;
}

QByteArray Dump(const Json& body) { return QByteArray::fromStdString(body.dump()); }

void MaskSecrets(Json& json) {
  if (json.is_object()) {
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it.key() == "Login" || it.key() == "Password" || it.key() == "token") {
        if (!it.value().is_null()) it.value() = "****";
      } else {
        MaskSecrets(it.value());
      }
    }
  } else if (json.is_array()) {
    for (Json& element : json) MaskSecrets(element);
  }
}

}  // namespace

QString SbpStatusText(int32_t status) {
  static const char16_t* const kTexts[] = {u"новый",
                                           u"создан в процессинге",
                                           u"в процессе выполнения в процессинге",
                                           u"успешно выполнен",
                                           u"ошибка",
                                           u"отменен",
                                           u"частично возвращен",
                                           u"возвращен полностью",
                                           u"в процессе возврата"};
  if (status < 1 || status > 9) return u"Неизвестный"_s;
  return QString::fromUtf16(kTexts[status - 1]);
}

QString TSbpGetPayStatusResp::StatusDesc() const {
  return status.has_value() ? SbpStatusText(*status) : QString();
}

QString TSbpProcessingSetting::SettingTypeAsString() const {
  switch (settingTypeEnum.value_or(0)) {
    case 1: return u"строка"_s;
    case 2: return u"целое число"_s;
    case 3: return u"дробное число"_s;
    case 4: return u"выбор"_s;
    case 5: return u"булево"_s;
    case 6: return u"Base64"_s;
    default: return u"Неизвестный тип"_s;
  }
}

TTrovinClient::TTrovinClient() : FBaseUrl(DefaultTrovinServerURL()) {}

QString TTrovinClient::GetBaseUrl() const { return FBaseUrl.endsWith(u'/') ? FBaseUrl : FBaseUrl + u'/'; }

QString TTrovinClient::GetToken() const { return FAuthorizeResult.token.value_or(QString()); }

void TTrovinClient::AuthorizeSbp(const QString& Login, const QString& Password, const QString& INN) {
  FLogger.Debug(u"AuthorizeSbp");
  Authorize(Login, Password, INN);
}

void TTrovinClient::Authorize(const QString& Login, const QString& Password, const QString& INN) {
  FAuthorizeResult.token.reset();
  Json body = Json::object();
  body["processingName"] = "NSPK_SBP_Login";
  body["Login"] = Utf8(Login);
  body["Password"] = Utf8(Password);
  body["INN"] = Utf8(INN);
  const Answer answer = Post(u"api/v1/AuthorizeByLogin"_s, Dump(body));
  FAuthorizeResult = CheckedAnswer<TSbpAuthorizeResp>(u"Authorize"_s, answer);
}

TSbpCreatePayDataResp TTrovinClient::CreatePayData(const QString& RequestId, const QString& ClientPaymentId,
                                                   uint64_t Amount, const QString& CashLink,
                                                   const QString& PaymentPurpose) {
  const QString qrc_id = CashLink.isEmpty() ? QString() : ExtractCashLinkCode(CashLink);
  Json body = RequestBody(FProcessingName, RequestId, GetToken());
  body["clientPaymentId"] = Utf8(ClientPaymentId);
  body["amount"] = Amount;
  if (!qrc_id.isEmpty()) {
    body["qrcId"] = Utf8(qrc_id);
    body["useStaticCode"] = true;
  }
  if (!PaymentPurpose.isEmpty()) body["paymentPurpose"] = Utf8(PaymentPurpose);
  const Answer answer = Post(u"api/v1/CreatePayData"_s, Dump(body));
  return CheckedAnswer<TSbpCreatePayDataResp>(u"CreatePayData"_s, answer);
}

TSbpGetPayStatusResp TTrovinClient::GetPayStatus(const QString& RequestId, const QString& ClientPaymentId) {
  Json body = RequestBody(FProcessingName, RequestId, GetToken());
  body["clientPaymentId"] = Utf8(ClientPaymentId);
  const Answer answer = Post(u"api/v1/GetPayStatus"_s, Dump(body));
  TSbpGetPayStatusResp record = CheckedAnswer<TSbpGetPayStatusResp>(u"GetPayStatus"_s, answer);
  record.rawData = QString::fromUtf8(answer.body);
  return record;
}

TSbpCancelResp TTrovinClient::Cancel(const QString& RequestId, const QString& ClientPaymentId,
                                     const QString& CancelClientPaymentId) {
  FLogger.Debug(u"Cancel(requestId: "_s + RequestId + u"; clientPaymentId: "_s + ClientPaymentId +
                u"; cancelClientPaymentId: "_s + CancelClientPaymentId + u")"_s);
  Json body = RequestBody(FProcessingName, RequestId, GetToken());
  body["clientPaymentId"] = Utf8(ClientPaymentId);
  body["cancelClientPaymentId"] = Utf8(CancelClientPaymentId);
  const Answer answer = Post(u"api/v1/Cancel"_s, Dump(body));
  return CheckedAnswer<TSbpCancelResp>(u"Cancel"_s, answer, true);
}

TSbpRefundResp TTrovinClient::Refund(const QString& RequestId, const QString& ServerPaymentId,
                                     uint64_t AmountToRefund, const QString& RefundPaymentClientId) {
  FLogger.Debug(u"Refund(requestId: "_s + RequestId + u"; serverPaymentId: "_s + ServerPaymentId +
                u"; refundPaymentClientId: "_s + RefundPaymentClientId + u"; AmountToRefund: "_s +
                QString::number(AmountToRefund) + u")"_s);
  Json body = RequestBody(FProcessingName, RequestId, GetToken());
  body["serverPaymentId"] = Utf8(ServerPaymentId);
  body["refundPaymentClientId"] = Utf8(RefundPaymentClientId);
  body["amountToRefund"] = AmountToRefund;
  const Answer answer = Post(u"api/v1/Refund"_s, Dump(body));
  return CheckedAnswer<TSbpRefundResp>(u"Refund"_s, answer, true);
}

TSbpCreateCashRegisterCodeResp TTrovinClient::CreateCashRegisterCode(const QString& RequestId) {
  FLogger.Debug(u"CreateCashRegisterCode(requestId: "_s + RequestId + u")"_s);
  Json body = RequestBody(FProcessingName, RequestId, GetToken());
  const Answer answer = Post(u"api/v1/CreateCashRegisterCode"_s, Dump(body));
  return CheckedAnswer<TSbpCreateCashRegisterCodeResp>(u"CreateCashRegisterCode"_s, answer);
}

TSbpGetProcessingInfos TTrovinClient::GetProcessingInfos() {
  const Answer answer = Get(u"api/v1/GetProcessingInfos"_s);
  TSbpGetProcessingInfos record;
  Parse(ParseObject(answer.body).is_null() ? kEmpty : ParseObject(answer.body), record);
  return record;
}

void TTrovinClient::TestRun(const QString& ProcessingPaymentId) {
  Get(u"nspk/test/run/?testNum=10001&userQR="_s + PercentEncode(ProcessingPaymentId.toUtf8()));
}

QString TTrovinClient::CreateGUID() {
  QString digits;
  for (const QChar c : QUuid::createUuid().toString(QUuid::WithBraces).toUpper()) {
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) digits += c;
  }
  return digits;
}

QString TTrovinClient::FormatUniqueID(int Random, int64_t Milliseconds) {
  return QString::number(Random).rightJustified(3, u'0') +
         QString::number(Milliseconds).rightJustified(13, u'0');
}

QString TTrovinClient::CreateUniqueID() {
  const int r = static_cast<int>(QRandomGenerator::global()->bounded(999));
  const int64_t m = (Now() - DateTime::Make(2000, 1, 1)).count();
  return FormatUniqueID(r, m);
}

QString TTrovinClient::ExtractCashLinkCode(const QString& Link) {
  const QString path = Link.section(u'?', 0, 0);
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) throw Error(u"Некорректный формат кассовой ссылки"_s);
  return path.mid(slash + 1);
}

QString TTrovinClient::MaskForLog(const QByteArray& Json_) {
  Json json = Json::parse(Json_.constData(), Json_.constData() + Json_.size(), nullptr, false);
  if (json.is_discarded()) return QString::fromUtf8(Json_);
  MaskSecrets(json);
  return QString::fromStdString(json.dump());
}

TTrovinClient::Answer TTrovinClient::Post(const QString& Path, const QByteArray& Body) {
  return Exchange("POST", GetBaseUrl() + Path, Body);
}

TTrovinClient::Answer TTrovinClient::Get(const QString& Path) {
  return Exchange("GET", GetBaseUrl() + Path, {});
}

TTrovinClient::Answer TTrovinClient::Exchange(const QByteArray& Method, const QString& Url,
                                              const QByteArray& Body) {
  const bool post = Method == "POST";
  FSenderLogger.Debug((post ? u"POST: "_s : u"GET: "_s) + Url);
  if (post) FSenderLogger.Debug(u"POST: "_s + MaskForLog(Body));
  HttpRequest request;
  request.method = Method;
  request.url = Url;
  request.headers.push_back({"User-Agent", "KORVEL-T CLIENT/1.0"});
  if (post) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = Body;
  }
  request.connect_timeout = 15s;
  request.total_timeout = 60s;
  const HttpResponse response = SendHttp(request);
  FSenderLogger.Debug(u"Resp status code: "_s + QString::number(response.status));
  FSenderLogger.Debug(u"Resp status text: "_s + response.reason);
  FSenderLogger.Debug(u"Resp JSON: "_s + MaskForLog(response.body));
  return {response.status, response.reason, response.body};
}

}  // namespace tillon::driver
