// A prepared multipart file handed to the UTM, and the query file with named parameters.
#include "cashier/compiled/egais/frame.h"
#include "cashier/compiled/egais/outgoing.h"

namespace tillon::cashier {

Value егс_отправитьфайлвутм_вар(const QString& file_name, const QString& answer_name, const QString& folder,
                                const QString& resource, const QString& boundary, const QString& host,
                                int32_t port) {
  const Value result = egais::NewResult({{u"ИмяФайлаОтвета", QString()}});
  Value error = u"Неизвестная ошибка"_s;
  int32_t code = 0;
  QString directory;
  if (GenIsBlankString(folder)) {
    const Value exchange = получитькаталогфайловдляобменаданными_вар();
    if (!egais::Succeeded(exchange)) {
      egais::Fail(result, egais::CodeOf(exchange),
                  u"Ошибка отправки акта \"" + file_name +
                      u"\" в УТМ. Не удалось записать файл ответа с сервера. " + egais::TextOf(exchange));
      return result;
    }
    directory = GenString(exchange.Get(u"КаталогФайлов"));
  } else {
    directory = егс_обработатькаталогфайлов_стр(folder);
  }
  Value body = тиллон_получитьтекстфайла(file_name);
  const QString answer_file = directory + answer_name + u".xml";
  const Value module = egais::LogicModule();
  if (module.IsEmpty()) return egais::Put(result, u"ОписаниеОшибки", egais::kNoModule), result;
  Value boundary_value = boundary, host_value = host, port_value = port, resource_value = resource;
  const QString answer =
      GenString(module.Call(u"отправитьфайлвутм", ByRef(body), ByRef(boundary_value), ByRef(host_value),
                            ByRef(port_value), ByRef(resource_value), ByRef(error)));
  if (!answer.isEmpty()) {
    if (!egais::Succeeded(тиллон_записатьстрокувфайл(answer, answer_file))) {
      code = -100;
      error = u"Ошибка при записи в файл " + answer_file;
    }
  } else {
    code = 777;
    error = u"Ошибка при отправке запроса в УТМ:" + GenChar(10) + GenString(error);
  }
  if (code != 0) {
    egais::Fail(result, code, GenString(error));
    egais::Log(code, GenString(error), u"ОшибкаПолученияОтветаПоHTTP_Запросу"_s);
    return result;
  }
  egais::Succeed(result);
  egais::Put(result, u"ИмяФайлаОтвета", answer_file);
  return result;
}

Value егс_сформироватьфайлзапросапараметровизегаис_вар(const QString& fsrar_id, const Value& parameters,
                                                       const QString& query, const QString& file_name,
                                                       const QString& folder, const QString& boundary) {
  const Value result = egais::NewResult({{u"ПолноеИмяФайла", QString()}});
  const QString head = egais::MultipartHead(boundary, u"doc.xml");
  const QString tail = egais::MultipartTail(boundary);
  QString directory;
  if (GenIsBlankString(folder)) {
    const Value exchange = получитькаталогфайловдляобменаданными_вар();
    if (!egais::Succeeded(exchange)) return egais::FailAs(result, exchange), result;
    directory = GenString(exchange.Get(u"КаталогФайлов"));
  } else {
    directory = егс_обработатькаталогфайлов_стр(folder);
  }
  const QString full_name = GenTrimAll(directory) + GenTrimAll(file_name);
  QStringList lines = {
      u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"_s,
      u"<ns:Documents Version=\"1.0\""_s,
      egais::NamespaceLine(u"xsi", {}),
      egais::NamespaceLine(u"ns", u"/WEGAIS/WB_DOC_SINGLE_01"),
      egais::NamespaceLine(u"qp", u"/WEGAIS/QueryParameters") + u">",
      u"<ns:Owner>"_s,
      u"<ns:FSRAR_ID>" + egais::XmlText(fsrar_id) + u"</ns:FSRAR_ID>",
      u"</ns:Owner>"_s,
      u"<ns:Document>"_s,
      u"<ns:" + query + u">",
  };
  if (GenToInteger(parameters.Call(u"количество")) > 0) {
    lines << u"<qp:Parameters>"_s;
    for (const Value item : parameters) {
      lines << u"<qp:Parameter>"_s
            << u"<qp:Name>" + egais::XmlText(GenTrimAll(GenString(item.Get(u"ключ")))) + u"</qp:Name>"
            << u"<qp:Value>" + egais::XmlText(GenTrimAll(GenString(item.Get(u"значение")))) + u"</qp:Value>"
            << u"</qp:Parameter>"_s;
    }
    lines << u"</qp:Parameters>"_s;
  }
  lines << u"</ns:" + query + u">" << u"</ns:Document>"_s << u"</ns:Documents>"_s;
  const QString text = head + lines.join(u"\r\n"_s) + tail;
  const Value written = тиллон_записатьстрокувфайл(text, full_name);
  if (egais::Succeeded(written)) {
    egais::Succeed(result);
    egais::Put(result, u"ПолноеИмяФайла", full_name);
    egais::Insert(result, u"ТекстФайла",
                  GenStrReplace(GenStrReplace(text, head, QString()), tail, QString()));
  } else {
    egais::Fail(result, egais::CodeOf(written),
                u"Ошибка формирования акта ТТН. Не удалось записать файл \"" + full_name +
                    u"\". Проверьте доступность для записи каталога \"" + directory + u"\"");
    egais::Insert(result, u"ТекстФайла", QString());
  }
  return result;
}

}  // namespace tillon::cashier
