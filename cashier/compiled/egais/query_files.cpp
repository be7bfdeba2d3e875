// The query files of excise stamps (QueryBarcode) and of certificates A and B (QueryFormF1/F2).
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/outgoing.h"
#include "cashier/compiled/egais/writing.h"

namespace tillon::cashier {

// Builds the multipart files that ask EGAIS about excise stamps and about A and B certificates.
// Each builder starts from a blank result, settles the directory, puts the XML between a multipart
// head and tail made from one boundary, writes the whole to disk and reports through the same
// result. The stamp query composes its XML with the platform's writer object and takes its type
// codes from the padding helper here, while the certificate query joins ready lines of text.
// Failures handled here come back as a code and a text in the result, so callers check that before
// using the file name.
QString егс_преобразоватькодтипамарки_стр(int32_t code) {
  // Short codes are filled with zeros on the left up to three characters: 7 becomes 007, 42
  // becomes 042, and 150 stays as it is.
  QString text = GenTrimAll(GenString(AppDispatch().Call(u"xmlстрока", code)));
  while (text.size() < 3) text.prepend(u'0');
  return text;
}

Value егс_сформироватьфайлзапросаакцизныхмарок_вар(const QString& fsrar_id, const Value& parameters,
                                                   const QString& file_name, const QString& folder,
                                                   const QString& boundary) {
  const Value result = egais::NewResult({{u"ПолноеИмяФайла", QString()}, {u"ТекстФайла", QString()}});
  const QString head = egais::MultipartHead(boundary, u"doc.xml");
  const QString tail = egais::MultipartTail(boundary);
  // The result goes in along with the folder, and when no directory comes back it is returned as
  // it stands, before anything is written.
  const std::optional<QString> directory = egais::FolderOrExchange(folder, result);
  if (!directory) return result;
  // Nothing is put between the two parts, so the directory has to end in its separator already.
  const QString full_name = GenTrimAll(*directory) + GenTrimAll(file_name);

  const Value writer = NewObject(u"записьxml");
  // The writer collects the document in memory instead of a file, because the multipart head and
  // tail still have to go around it.
  writer.Call(u"установитьстроку", u"UTF-8"_s);
  writer.Call(u"записатьобъявлениеxml");
  egais::Start(writer, u"ns:Documents");
  writer.Call(u"записатьатрибут", u"Version"_s, u"1.0"_s);
  // The prefixes belong to the ns:Documents start tag, so they are written before its first child
  // is opened.
  for (const auto& [name, path] :
       {std::pair{u"xsi", u""}, std::pair{u"ns", u"/WEGAIS/WB_DOC_SINGLE_01"},
        std::pair{u"bk", u"/WEGAIS/QueryBarcode"}, std::pair{u"ce", u"/WEGAIS/CommonEnum"}})
    writer.Call(u"записатьсоответствиепространстваимен", QString::fromUtf16(name),
                egais::NamespaceUri(name, path));
  egais::Start(writer, u"ns:Owner");
  egais::WriteXml(writer, u"ns:FSRAR_ID", GenTrimAll(fsrar_id));
  egais::End(writer);
  egais::Start(writer, u"ns:Document");
  egais::Start(writer, u"ns:QueryBarcode");
  egais::WriteXml(writer, u"bk:QueryNumber", egais::Trimmed(parameters, u"номердокумента"));
  egais::WriteXml(writer, u"bk:Date",
                  егс_получитьдатувформатеxml_стр(parameters.Get(u"датадокумента"), true));
  egais::Start(writer, u"bk:Marks");
  // Each table row gives one bk:Mark; an empty table leaves bk:Marks without children.
  for (const Value row : parameters.Get(u"акцизныемарки")) {
    egais::Start(writer, u"bk:Mark");
    egais::WriteXml(writer, u"bk:Identity", row.Get(u"номерстроки"));
    egais::WriteXml(writer, u"bk:Type",
                    егс_преобразоватькодтипамарки_стр(GenToInteger(row.Get(u"кодтипамарки"))));
    egais::WriteXml(writer, u"bk:Rank", row.Get(u"серия"));
    egais::WriteXml(writer, u"bk:Number", row.Get(u"номер"));
    egais::End(writer);
  }
  // The four calls close bk:Marks, ns:QueryBarcode, ns:Document and ns:Documents, innermost first,
  // and must match the starts above one for one.
  egais::End(writer);
  egais::End(writer);
  egais::End(writer);
  egais::End(writer);
  const QString xml = GenString(writer.Call(u"закрыть"));
  // The bare XML is stored before the disk write, so a failed write still returns the text, while
  // the full name is filled in on success only.
  egais::Put(result, u"ТекстФайла", xml);

  const Value written = тиллон_записатьстрокувфайл(head + xml + tail, full_name);
  if (!egais::Succeeded(written)) {
    // The code of the failed write is passed on unchanged, and its own text is quoted at the end
    // of the message.
    egais::Fail(result, egais::CodeOf(written),
                u"Ошибка формирования файла. Не удалось записать файл \"" + full_name +
                    u"\". Проверьте доступность для записи каталога \"" + GenTrimAll(*directory) +
                    u"\" . (описание ошибки 1С: " + egais::TextOf(written) + u")");
    return result;
  }
  egais::Succeed(result);
  egais::Put(result, u"ПолноеИмяФайла", full_name);
  return result;
}

// One layout serves both certificates: `query` becomes the name of the element around the
// registration number, so it has to be a valid element name.
Value егс_сформироватьфайлзапросасправок_v2_вар(const QString& fsrar_id, const Value& parameters,
                                                const QString& query, const QString& file_name,
                                                const QString& folder, const QString& boundary) {
  const Value result = egais::NewResult({{u"ПолноеИмяФайла", QString()}, {u"ТекстФайла", QString()}});
  const QString number = egais::Trimmed(parameters, u"регномерсправки");
  // The number is trimmed first, so one of spaces alone is refused too, with code 57 and before
  // any directory is looked up.
  if (number.isEmpty()) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"НеЗаданРеквизит"_s),
                u"Не задан регистрационный номер раздела"_s);
    return result;
  }
  const QString head = egais::MultipartHead(boundary, u"doc.xml");
  const QString tail = egais::MultipartTail(boundary);
  const std::optional<QString> directory = egais::FolderOrExchange(folder, result);
  if (!directory) return result;
  const QString full_name = GenTrimAll(*directory) + GenTrimAll(file_name);
  // The start tag of ns:Documents spans several lines and is closed by the bracket added to the qf
  // line, so a further namespace has to go above that one.
  const QStringList lines = {
      u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"_s,
      u"<ns:Documents Version=\"1.0\""_s,
      egais::NamespaceLine(u"xsi", {}),
      egais::NamespaceLine(u"ns", u"/WEGAIS/WB_DOC_SINGLE_01"),
      egais::NamespaceLine(u"qf", u"/WEGAIS/QueryFormF1F2") + u">",
      u"<ns:Owner>"_s,
      u"<ns:FSRAR_ID>" + egais::XmlText(fsrar_id) + u"</ns:FSRAR_ID>",
      u"</ns:Owner>"_s,
      u"<ns:Document>"_s,
      u"<ns:" + query + u">",
      u"<qf:FormRegId>" + egais::XmlText(number) + u"</qf:FormRegId>",
      u"</ns:" + query + u">",
      u"</ns:Document>"_s,
      u"</ns:Documents>"_s,
  };
  // The join puts a line break between the lines and none after the last, so the tail follows the
  // closing tag directly.
  const Value written = тиллон_записатьстрокувфайл(head + lines.join(u"\r\n"_s) + tail, full_name);
  if (!egais::Succeeded(written)) {
    egais::Fail(result, egais::CodeOf(written),
                u"Ошибка формирования файла запроса. Не удалось записать файл \"" + full_name +
                    u"\". Проверьте доступность для записи каталога \"" + GenTrimAll(*directory) + u"\"");
    return result;
  }
  egais::Succeed(result);
  egais::Put(result, u"ПолноеИмяФайла", full_name);
  return result;
}

}  // namespace tillon::cashier
