/*
 * Turns a pay record into an operation, the operation into a request text, the terminal's JSON
 * answer back into the operation, and a completed operation into a slip. One `KaspiOperationData`
 * carries the data through all these steps. Answers are read by tables that tie JSON names to
 * members, so one generic routine fills the top level and both nested objects. Loading, or reading
 * an answer without `edit`, first resets the whole record; reading with `edit` adds to what is
 * there.
 */
#include "payments/modules/kazpay/kaspi_data.h"

#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/io/http.h"

namespace tillon::kazpay {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using payments::PmLog;

// One field of a record as an answer fills it: a text, a Boolean or a 32-bit integer.
template <class Record>
struct Field {
  const char16_t* name;
  // The pointer's type selects the conversion in `FillRecord`, so a new answer field of one of
  // these types needs only a member and a table row.
  std::variant<QString Record::*, bool Record::*, int32_t Record::*> member;
};

// The nested objects are not listed, so `FillRecord` passes over them here and `ReadAnswer`
// handles them separately.
const std::vector<Field<KaspiDoc>> kDocFields = {
    {u"processId", &KaspiDoc::processId},
    {u"status", &KaspiDoc::status},
    {u"_Message", &KaspiDoc::_Message},
    {u"TransactionId", &KaspiDoc::TransactionId},
};

const std::vector<Field<DocAddInfo>> kAddInfoFields = {
    {u"IsOffer", &DocAddInfo::IsOffer},
    {u"ProductType", &DocAddInfo::ProductType},
    {u"LoanTerm", &DocAddInfo::LoanTerm},
    {u"LoanOfferName", &DocAddInfo::LoanOfferName},
};

const std::vector<Field<ChequeInfo>> kChequeFields = {
    {u"address", &ChequeInfo::address},
    {u"amount", &ChequeInfo::amount},
    {u"authorizationCode", &ChequeInfo::authorizationCode},
    {u"bin", &ChequeInfo::bin},
    {u"cardMask", &ChequeInfo::cardMask},
    {u"city", &ChequeInfo::city},
    {u"date", &ChequeInfo::date},
    {u"hostResponseCode", &ChequeInfo::hostResponseCode},
    {u"icc", &ChequeInfo::icc},
    {u"pinEntered", &ChequeInfo::pinEntered},
    {u"rrn", &ChequeInfo::rrn},
    {u"status", &ChequeInfo::status},
    {u"storeName", &ChequeInfo::storeName},
    {u"terminalId", &ChequeInfo::terminalId},
    {u"orderNumber", &ChequeInfo::orderNumber},
};

// A value as text: a string's own text, a number's digits, "true", "false" or "null".
QString ValueText(const Json& value) {
  // An object or array comes out as its JSON text.
  return value.is_string() ? QString::fromStdString(value.get<std::string>())
                           : QString::fromStdString(value.dump());
}

// The field that `key` names, blind to ASCII case, else the one that "_" and the key name.
template <class Record>
const Field<Record>* FindField(const std::vector<Field<Record>>& fields, const QString& key) {
  // The plain name is tried on all fields before the underscored one: "message" matches nothing at
  // first, then finds `_Message`.
  for (const QString& name : {key, u"_"_s + key}) {
    for (const Field<Record>& field : fields) {
      if (QStringView(field.name).compare(name, Qt::CaseInsensitive) == 0) return &field;
    }
  }
  return nullptr;
}

// A 32-bit integer as the text gives it whole, 0 when it is none.
int32_t ToInt32(const QString& text) {
  bool ok = false;
  // The conversion fails on a fraction or on overflow, so "12" gives 12, but "12.5" and
  // "99999999999" give 0.
  const int32_t value = text.toInt(&ok);
  return ok ? value : 0;
}

// Fills the record's fields that the object's keys name; a null leaves its field as it was.
template <class Record>
void FillRecord(const Json& object, const std::vector<Field<Record>>& fields, Record& record) {
  // Keys are visited in the answer's order, so if two differ only in case, the later one wins.
  for (const auto& [key, value] : object.items()) {
    const QString text = ValueText(value);
    // The comparison is made on the text, so a string "NULL" also counts as null and leaves the
    // field alone.
    if (text.compare(u"null", Qt::CaseInsensitive) == 0) continue;
    const Field<Record>* field = FindField(fields, QString::fromStdString(key));
    if (!field) continue;
    std::visit(
        [&](auto member) {
          using Member = std::remove_reference_t<decltype(record.*member)>;
          if constexpr (std::is_same_v<Member, QString>) {
            record.*member = text;
          } else if constexpr (std::is_same_v<Member, bool>) {
            // Only the word counts, in any case and with blanks around it: "True " is true, the
            // number 1 is false.
            record.*member = text.trimmed().toLower() == u"true";
          } else {
            record.*member = ToInt32(text);
          }
        },
        field->member);
  }
}

QString Encoded(const QString& value) { return PercentEncode(value.toUtf8()); }

}  // namespace

void KaspiOperationData::LoadFromPayInfo(const TPayStructure7& record) {
  Clean();
  oper.oper_method = OperMethod::kCard;
  kkm_number = record.KKMNumber;
  if (record.Amount >= 0) {
    oper.oper_type = OperType::kPay;
    // Integer division drops the kopecks: 150050 becomes "1500".
    doc.chequeInfo.amount = QString::number(record.Amount / 100);
    return;
  }
  // Dividing by -100 also removes the sign, so the request carries a positive amount: -150050
  // becomes "1500".
  doc.chequeInfo.amount = QString::number(static_cast<int64_t>(record.Amount) / -100);
  doc.TransactionId = record.RRN ? FromAnsi(record.RRN) : QString();
  oper.oper_type = OperType::kRefund;
  // A code of nothing but blanks counts as empty too. The method is tested only for refunds; a
  // payment keeps the card method set above.
  if (!record.AuthCode || QByteArray(record.AuthCode).trimmed().isEmpty()) oper.oper_method = OperMethod::kQr;
}

QString KaspiInterpreter::RequestText(const KaspiOperationData& data) const {
  const QString own = owncheque_ ? u"&owncheque=true"_s : QString();
  QString text;
  switch (data.oper.oper_type) {
    case OperType::kPay:
      // For 1500 tenge with the cheque wanted this gives "payment/?amount=1500&owncheque=true".
      text = u"payment/?amount="_s + Encoded(data.doc.chequeInfo.amount.trimmed()) + own;
      break;
    case OperType::kRefund:
      text = u"refund/?amount="_s + Encoded(data.doc.chequeInfo.amount.trimmed()) + u"&method="_s +
             (data.oper.oper_method == OperMethod::kQr ? u"qr"_s : u"card"_s) + u"&transactionId="_s +
             Encoded(data.doc.TransactionId) + own;
      break;
    case OperType::kStatus: text = u"status/?processId="_s + Encoded(data.doc.processId); break;
    // An unknown type is logged and yields an empty text, not an exception.
    default:
      PmLog(4, u"DataInterpreter.Operstring: Неизвестный тип операции "_s +
                   QString::number(static_cast<int>(data.oper.oper_type)));
  }
  PmLog(7, u"DataInterpreter.Operstring: "_s + text);
  return text;
}

bool KaspiInterpreter::ReadAnswer(KaspiOperationData& data, const QByteArray& answer, bool edit) const {
  PmLog(7, Format(u"DataInterpreter.OperData : EditMode=%d  %s", edit ? 1 : 0, QString::fromUtf8(answer)));
  // This also wipes the operation type, the method and the register number, so a caller that still
  // needs them must pass `edit`.
  if (!edit) data.Clean();
  // With exceptions switched off, malformed JSON gives a discarded value. That is no object
  // either, so the next test rejects it together with arrays and bare values.
  const Json object = Json::parse(answer.begin(), answer.end(), nullptr, false);
  if (!object.is_object()) return false;
  // The top-level fields are filled before the nested objects are checked, so they keep the new
  // values even when the method then returns false.
  FillRecord(object, kDocFields, data.doc);
  try {
    for (const auto& [key, value] : object.items()) {
      const QString name = QString::fromStdString(key);
      // Tested before the type, so a null "chequeInfo" or "addInfo" is accepted and leaves the
      // nested record as it was.
      if (ValueText(value).compare(u"null", Qt::CaseInsensitive) == 0) continue;
      const bool cheque = name.compare(u"chequeInfo", Qt::CaseInsensitive) == 0;
      if (!cheque && name.compare(u"addInfo", Qt::CaseInsensitive) != 0) continue;
      if (!value.is_object()) throw std::runtime_error("\"" + key + "\" is not an object");
      if (cheque) {
        FillRecord(value, kChequeFields, data.doc.chequeInfo);
      } else {
        FillRecord(value, kAddInfoFields, data.doc.AddInfo);
      }
    }
  } catch (const std::exception& error) {
    PmLog(4, u"DataInterpreter.OperData EXCEPTION: "_s + QString::fromUtf8(error.what()));
    return false;
  }
  return true;
}

QString ReceiptText(KaspiOperationData& data, bool owncheque, int print_width) {
  // Reading an answer never sets the state, so the caller must mark the operation complete before
  // it asks for a slip.
  if (data.oper.state != OperationState::kComplete || !owncheque) return {};
  ChequeInfo& cheque = data.doc.chequeInfo;
  if (const qsizetype sign = cheque.amount.indexOf(u'₸'); sign >= 0) cheque.amount[sign] = u'T';
  QString text;
  const auto plain = [&](const QString& value) { text += value + u"\r\n"_s; };
  const auto padded = [&](QStringView label, const QString& value) {
    text += payments::FormatPrintLine(label, value, print_width) + u"\r\n"_s;
  };
  plain(cheque.storeName);
  plain(cheque.city);
  plain(cheque.address);
  plain(cheque.status);
  padded(u"Сумма:", cheque.amount);
  padded(u"Дaтa:", cheque.date);  // the two "a" are Latin letters, as the slips have always shown
  // A QR slip ends with the order number and has no card, RRN, authorisation or PIN lines.
  if (data.oper.oper_method == OperMethod::kQr) {
    padded(u"БИН:", cheque.bin);
    padded(u"Терминал:", cheque.terminalId);
    padded(u"№ заказа:", cheque.orderNumber);
    return text;
  }
  padded(u"Карта:", cheque.cardMask);
  padded(u"ICC:", cheque.icc);
  padded(u"БИН:", cheque.bin);
  padded(u"Терминал:", cheque.terminalId);
  padded(u"RRN:", cheque.rrn);
  padded(u"Код Авторизации:", cheque.authorizationCode);
  padded(u"Код ответа:", cheque.hostResponseCode);
  // The field is text: anything but "true" in some letter case, an empty value included, prints as
  // PIN not entered.
  plain(cheque.pinEntered.toLower() == u"true" ? u"ПИН ВВЕДЕН"_s : u"ПИН НЕ ВВЕДЕН"_s);
  return text;
}

}  // namespace tillon::kazpay
