// Every outgoing EGAIS query and document through one call: the request type chooses the writer,
// the file, the UTM resource and the answer.
#include <functional>

#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

// Carries one EGAIS request from its parameters to the UTM's signature. A request type is first
// resolved into a writer, a file name, a UTM resource and an answer name; then the chosen writer
// makes the file, the file is posted, and the answer is parsed for the signature. Each step needs
// the previous one to succeed, and the first failure is copied into the common result and ends the
// call.
enum class Writer { kParameters, kDocument, kMarks, kCertificate };

// Everything that differs between request types once the type is known. The file field is a whole
// name for the kParameters and kCertificate writers and a prefix for kDocument and kMarks.
struct Request {
  Writer writer;
  QString file;  // the whole name, or the prefix of a document's name
  QString resource;
  QString answer;
  QString query = {};  // the query element of a parameter or certificate query
};

// The request of a type, or nothing for a type that is not one.
// The document is read only for the types whose request depends on it.
std::optional<Request> RequestOf(const QString& type, const std::function<Value()>& document) {
  const auto version = [&] { return GenString(document().Get(u"версияформатаобмена")); };
  if (type == u"ЗапросНоменклатурыЕГАИС_v2")
    return Request{Writer::kParameters, u"QueryAPSingle_v2.xml"_s, u"/opt/in/QueryAP_v2"_s, u"Ans_AP_v2"_s,
                   u"QueryAP_v2"_s};
  if (type == u"ЗапросРасходТовара") {
    const QString v = version();
    // V1 and V2 are matched exactly, unlike the V4 name below.
    if (v == u"V1") return Request{Writer::kDocument, u"TTNOut"_s, u"/opt/in/WayBill"_s, u"Ans_WayBill"_s};
    if (v == u"V2")
      return Request{Writer::kDocument, u"TTNOut_v2"_s, u"/opt/in/WayBill_v2"_s, u"Ans_WayBill_v2"_s};
    // Case-blind, as the document file chooses its layout: body and resource must agree.
    if (v.toUpper() == u"WAYBILL_V4")
      return Request{Writer::kDocument, u"TTNOut_v4"_s, u"/opt/in/WayBill_v4"_s, u"Ans_WayBill_v4"_s};
    // Any other version, an empty one included, is sent as v3. The document file falls back to v3
    // in the same way, and the two choices must stay in step.
    return Request{Writer::kDocument, u"TTNOut_v3"_s, u"/opt/in/WayBill_v3"_s, u"Ans_WayBill_v3"_s};
  }
  if (type == u"ЗапросСписаниеТовара") {
    // The same flag picks the act's layout in the document file, so the resource chosen here
    // matches the body written there.
    if (GenToBoolean(document().Get(u"торговыйзалегаис")))
      return Request{Writer::kDocument, u"ActWriteOffShop_v2"_s, u"/opt/in/ActWriteOffShop_v2"_s,
                     u"Ans_ActWriteOffShop_v2"_s};
    return Request{Writer::kDocument, u"ActWriteOff_v3"_s, u"/opt/in/ActWriteOff_v3"_s,
                   u"Ans_ActWriteOff_v3"_s};
  }
  // The columns are request type, file prefix, UTM resource and answer name. These types need
  // nothing from the document to choose their request.
  constexpr std::array<std::array<QStringView, 4>, 6> kDocuments = {{
      {u"ОтправитьАктПостановкиНаБаланс", u"ActChargeOnShop_v2", u"/opt/in/ActChargeOnShop_v2",
       u"Ans_ActChargeOnShop_v2"},
      {u"ОтправитьПеремещение_в_ТорговыйЗал", u"TransferToShop", u"/opt/in/TransferToShop",
       u"Ans_TransferToShop"},
      {u"ОтправитьПеремещение_из_ТорговогоЗала", u"TransferFromShop", u"/opt/in/TransferFromShop",
       u"Ans_TransferToShop"},
      {u"ЗапросНаОтменуПриходнойТТН", u"RequestRepealWB", u"/opt/in/RequestRepealWB", u"Ans_RequestRepealWB"},
      {u"ОтправитьАктФиксацииМарок", u"ActFixBarCode", u"/opt/in/ActFixBarCode", u"Ans_ActFixBarCode"},
      {u"ОтправитьАктОтменыФиксацииМарок", u"ActUnFixBarCode", u"/opt/in/ActUnFixBarCode",
       u"Ans_ActUnFixBarCode"},
  }};
  for (const auto& row : kDocuments) {
    if (type == row[0])
      return Request{Writer::kDocument, row[1].toString(), row[2].toString(), row[3].toString()};
  }
  if (type == u"ЗапросАкцизныхМарок")
    return Request{Writer::kMarks, u"QueryBarcode"_s, u"/opt/in/QueryBarcode"_s, u"QueryBarcode"_s};
  if (type == u"ЗапросСправкиА")
    return Request{Writer::kCertificate, u"QueryFormF1.xml"_s, u"/opt/in/QueryFormF1"_s, u"Ans_FormF1"_s,
                   u"QueryFormF1"_s};
  if (type == u"ЗапросСправкиБ")
    return Request{Writer::kCertificate, u"QueryFormF2.xml"_s, u"/opt/in/QueryFormF2"_s, u"Ans_FormF2"_s,
                   u"QueryFormF2"_s};
  return std::nullopt;
}

// prefix + date + "_" + number + ".xml".
QString DocumentFile(const QString& prefix, const Value& date, const Value& number) {
  // The date is written as year to second and the number keeps only its letters and digits, so
  // separators in it cannot alter the path. With prefix TTNOut_v4, 5 March 2024 14:07:09 and
  // number "15/7" the name is TTNOut_v4_20240305140709_157.xml.
  return prefix + GenString(AppDispatch().Call(u"глформат", date, u"ДФ = ггггММддЧЧммсс"_s)) + u"_" +
         получитьстрокудляименифайла_стр(GenString(number)) + u".xml";
}

}  // namespace

Value передатьданные_в_егаис_вар(const Value& parameters) {
  // The result starts as an unknown failure, and Выполнено turns true only at the very end.
  const Value result = egais::NewStructure({{u"Выполнено", false},
                                            {u"КодОшибки", -1},
                                            {u"ОписаниеОшибки", u"Неизвестная ошибка"_s},
                                            {u"ПолеSignПодписиУТМ", QString()},
                                            {u"ПолеURLПодписиУТМ", QString()},
                                            {u"ТекстФайла", QString()}});
  const QString host = GenString(parameters.Get(u"Хост"));
  const int32_t port = GenToInteger(parameters.Get(u"Порт"));
  const QString fsrar_id = GenString(parameters.Get(u"FSRAR_ID"));
  const QString type = GenString(parameters.Get(u"ТипЗапроса"));
  const Value request_parameters = parameters.Get(u"СтруктураПараметрыЗапроса");
  const QString folder = GenString(parameters.Get(u"КаталогХраненияФайлов"));
  // The link is fetched on call, so request types that have no document never ask for one.
  const auto document = [&] { return request_parameters.Get(u"документссылка"); };
  const std::optional<Request> request = RequestOf(type, document);
  // The type is checked before the host and FSRAR_ID, so a call with several mistakes reports the
  // type first.
  if (!request) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"НеправильныйТипЗапросаВЕГАИС"_s),
                u"Неправильный тип запроса"_s);
    return result;
  }
  // For parameter and certificate queries this name is final and the same on every call.
  QString file = request->file;
  if (request->writer == Writer::kDocument)
    file = DocumentFile(file, document().Get(u"дата"), document().Get(u"номер"));
  // A stamp query takes its date and number from the query parameters and not from a document
  // link.
  if (request->writer == Writer::kMarks)
    file = DocumentFile(file, request_parameters.Get(u"датадокумента"),
                        request_parameters.Get(u"номердокумента"));
  if (GenIsBlankString(host)) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"НеЗаданХост"_s),
                u"Не задано имя сервера, на котором расположен УТМ (Универсальный Транспортный Модуль)"_s);
    return result;
  }
  if (GenIsBlankString(fsrar_id)) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"НеЗаполненFSRAR_ID"_s),
                u"Не заполнен FSRAR_ID"_s);
    return result;
  }
  // One boundary serves the whole call: the writer puts it into the upload body and the sender
  // receives the same value, so it must not be generated again between them.
  const QString boundary = получитьboundary_стр();
  Value written;
  switch (request->writer) {
    case Writer::kParameters:
      written = егс_сформироватьфайлзапросапараметровизегаис_вар(fsrar_id, request_parameters, request->query,
                                                                 file, folder, boundary);
      break;
    case Writer::kCertificate:
      written = егс_сформироватьфайлзапросасправок_v2_вар(fsrar_id, request_parameters, request->query, file,
                                                          folder, boundary);
      break;
    case Writer::kMarks:
      written =
          егс_сформироватьфайлзапросаакцизныхмарок_вар(fsrar_id, request_parameters, file, folder, boundary);
      break;
    // This writer is not given fsrar_id: the document file reads the identifier from the document
    // itself, and the check above covers only the one in the parameters.
    case Writer::kDocument:
      written =
          егс_сформироватьфайлдокументаегаис_вар(document(), file, folder, boundary, request_parameters);
      break;
  }
  // A file that could not be written ends the call before anything is sent.
  if (!egais::Succeeded(written)) return egais::FailAs(result, written), result;
  // The path comes from the writer's result, because file is only a name without its directory.
  const Value sent = егс_отправитьфайлвутм_вар(GenString(written.Get(u"ПолноеИмяФайла")), request->answer,
                                               folder, request->resource, boundary, host, port);
  if (!egais::Succeeded(sent)) return egais::FailAs(result, sent), result;
  // A failure from here on concerns reading the answer; by then the sending step has already
  // succeeded.
  const Value signature = егс_разобратьфайлподписи_вар(GenString(sent.Get(u"ИмяФайлаОтвета")));
  if (!egais::Succeeded(signature)) return egais::FailAs(result, signature), result;
  egais::Succeed(result);
  egais::Put(result, u"ПолеSignПодписиУТМ", signature.Get(u"SIGN"));
  egais::Put(result, u"ПолеURLПодписиУТМ", signature.Get(u"URL"));
  return result;
}

}  // namespace tillon::cashier
