// One outgoing EGAIS document as the file posted to the UTM: the envelope, the namespaces and the
// body writer of the document's kind, inside the upload body.
#include <functional>
#include <vector>

#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/outgoing.h"
#include "cashier/compiled/egais/writing.h"
#include "cashier/runtime/module_variables.h"

namespace tillon::cashier {
namespace {

using Body = std::function<Value(const Value& writer, const Value& document)>;

// Builds the upload file of one outgoing document. The document's type, and for some types its
// version or a flag, selects a set of XML namespaces and a body writer; the common code writes the
// envelope around that body, wraps the XML in the multipart head and tail, and saves it. The XML
// stays in memory until it is complete, so a failure while building it leaves no file written. The
// choice made here has to agree with the resource that the sending code picks for the same
// document.
struct Kind {
  // Pairs of a prefix and the path of its namespace. The prefixes are declared on the root
  // element, so a body writer can use them without declaring them again.
  std::vector<std::pair<QStringView, QStringView>> namespaces;
  Body body;
};

// The kind of a document, tested in the order of the module; nothing for a type it does not know.
std::optional<Kind> KindOf(const Value& document) {
  const Value type = document.Get(u"типдокумента");
  const ModuleVariants& kinds = Modules();
  const auto is = [&](const Value& kind) { return egais::SameValues(type, kind); };
  if (is(kinds.ТипДокументаАктСписания)) {
    // The shop register has its own act in the v2 layout; every other write-off goes out as v3.
    if (GenToBoolean(document.Get(u"торговыйзалегаис")))
      return Kind{{{u"pref", u"/WEGAIS/ProductRef_v2"},
                   {u"oref", u"/WEGAIS/ClientRef_v2"},
                   {u"awr", u"/WEGAIS/ActWriteOffShop_v2"}},
                  &егс_сформироватьактсписанияxml_v2_вар};
    return Kind{{{u"pref", u"/WEGAIS/ProductRef_v2"},
                 {u"cev", u"/WEGAIS/CommonV3"},
                 {u"awr", u"/WEGAIS/ActWriteOff_v3"}},
                [](const Value& writer, const Value& document) {
                  // The lambda fits a writer with three arguments to the two of Body and fixes the
                  // last one as false.
                  return егс_сформироватьактсписанияxml_v3_вар(writer, document, false);
                }};
  }
  if (is(kinds.ТипДокументаАктПостановкиНаБаланс))
    return Kind{{{u"oref", u"/WEGAIS/ClientRef_v2"},
                 {u"pref", u"/WEGAIS/ProductRef_v2"},
                 {u"ain", u"/WEGAIS/ActChargeOnShop_v2"},
                 {u"iab", u"/WEGAIS/ActInventoryF1F2Info"}},
                &егс_сформироватьактпостановкинабалансxml_v2_вар};
  // Both transfer directions share one body writer; here they differ only in the namespace bound
  // to the prefix tr.
  if (is(kinds.ТипДокументаПеремещениеВТорговыйЗал))
    return Kind{{{u"pref", u"/WEGAIS/ProductRef_v2"}, {u"tr", u"/WEGAIS/TransferToShop"}},
                &егс_сформироватьперемещение_вар};
  if (is(kinds.ТипДокументаПеремещениеИзТорговогоЗала))
    return Kind{{{u"pref", u"/WEGAIS/ProductRef_v2"}, {u"tr", u"/WEGAIS/TransferFromShop"}},
                &егс_сформироватьперемещение_вар};
  if (is(kinds.ТипДокументаЗапросНаОтменуПроведения))
    return Kind{{{u"rr", u"/WEGAIS/RequestRepealWB"}},
                &егс_сформироватьфайлзапросанаотменупроведениядокумента_вар};
  if (is(kinds.ТипДокументаТТН)) {
    const QString version = GenString(document.Get(u"версияформатаобмена"));
    if (version == u"V1")
      return Kind{
          {{u"oref", u"/WEGAIS/ClientRef"}, {u"pref", u"/WEGAIS/ProductRef"}, {u"wb", u"/WEGAIS/TTNSingle"}},
          &егс_сформироватьттнрасходаxml_вар};
    if (version == u"V2")
      return Kind{{{u"oref", u"/WEGAIS/ClientRef_v2"},
                   {u"pref", u"/WEGAIS/ProductRef_v2"},
                   {u"wb", u"/WEGAIS/TTNSingle_v2"}},
                  &егс_сформироватьттнрасходаxml_v2_вар};
    // The name is compared in upper case, so "WayBill_v4" selects v4 too. Whatever is not V1, V2
    // or this name gets the v3 layout, an empty version included.
    const bool v4 = version.toUpper() == u"WAYBILL_V4";
    return Kind{
        {{u"cev", u"/WEGAIS/CommonV3"},
         {u"oref", u"/WEGAIS/ClientRef_v2"},
         {u"pref", u"/WEGAIS/ProductRef_v2"},
         {u"wb", v4 ? u"/WEGAIS/TTNSingle_v4" : u"/WEGAIS/TTNSingle_v3"}},
        v4 ? Body(&егс_сформироватьттнрасходаxml_v4_вар) : Body(&егс_сформироватьттнрасходаxml_v3_вар)};
  }
  if (is(kinds.ТипДокументаАктФиксацииМарок)) {
    // Any act type other than this one is treated as unfixing.
    const bool fixing = GenString(document.Get(u"типакта")) == u"АктФиксацииАкцизныхМарок";
    return Kind{{{u"cev", u"/WEGAIS/CommonV3"},
                 {u"awr", fixing ? u"/WEGAIS/ActFixBarCode" : u"/WEGAIS/ActUnFixBarCode"}},
                [fixing](const Value& writer, const Value& document) {
                  // The writer's last parameter means unfix, hence the negation. The flag is
                  // captured by value because the lambda is called after KindOf has returned.
                  return егс_сформироватьактфиксациимарок_в_егаис_вар(writer, document, !fixing);
                }};
  }
  return std::nullopt;
}

}  // namespace

Value егс_сформироватьфайлдокументаегаис_вар(const Value& document, const QString& file_name,
                                             const QString& folder, const QString& boundary, const Value&) {
  const Value result = egais::NewResult({{u"ПолноеИмяФайла", QString()}, {u"ТекстФайла", QString()}});
  // Opens the messages about a wrong type or a missing FSRAR_ID, so that the reader can tell which
  // document failed.
  const QString prefix =
      u"Документ №" + GenString(document.Get(u"номер")) + u" от " + GenString(document.Get(u"дата")) + u": ";
  const QString head = egais::MultipartHead(boundary, u"doc.xml");
  const QString tail = egais::MultipartTail(boundary);
  const std::optional<QString> directory = egais::FolderOrExchange(folder, result);
  // No directory means no file: the call returns the result that was handed to FolderOrExchange.
  if (!directory) return result;
  // The parts are joined as they are, so the directory must already end with a separator.
  const QString full_name = GenTrimAll(*directory) + GenTrimAll(file_name);

  const Value writer = NewObject(u"записьxml");
  // The writer collects its output in a string; the text becomes available when it is closed.
  writer.Call(u"установитьстроку", u"UTF-8"_s);
  writer.Call(u"записатьобъявлениеxml");
  egais::Start(writer, u"ns:Documents");
  writer.Call(u"записатьатрибут", u"Version"_s, u"1.0"_s);
  // These four are declared for every document. The entry xsi has no path of its own and passes an
  // empty one to NamespaceUri.
  std::vector<std::pair<QStringView, QStringView>> namespaces = {{u"xsi", {}},
                                                                 {u"ns", u"/WEGAIS/WB_DOC_SINGLE_01"},
                                                                 {u"c", u"/WEGAIS/Common"},
                                                                 {u"ce", u"/WEGAIS/CommonEnum"}};
  const std::optional<Kind> kind = KindOf(document);
  if (kind) namespaces.insert(namespaces.end(), kind->namespaces.begin(), kind->namespaces.end());
  // The mappings belong to the root's start tag, so they must be written before its first child
  // element.
  for (const auto& [name, path] : namespaces)
    writer.Call(u"записатьсоответствиепространстваимен", name.toString(), egais::NamespaceUri(name, path));
  // This return comes after the root was started, but the unfinished XML exists only in the
  // writer.
  if (!kind) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"ОшибочныйТипДокумента"_s),
                prefix + u"для передачи в УТМ передан ошибочный тип документа");
    return result;
  }
  // The owner's identifier is taken from the document, and a blank one stops the build before the
  // Owner element.
  const QString fsrar_id = GenString(document.Get(u"fsrar_id"));
  if (GenIsBlankString(fsrar_id)) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"НеЗаполненFSRAR_ID"_s),
                prefix + u" не указан FSRAR_ID");
    return result;
  }
  egais::Start(writer, u"ns:Owner");
  egais::WriteXml(writer, u"ns:FSRAR_ID", GenTrimAll(fsrar_id));
  egais::End(writer);
  egais::Start(writer, u"ns:Document");
  const Value body = kind->body(writer, document);
  // The body writer adds its elements inside ns:Document. If it fails, its error becomes the
  // result and the open elements are abandoned with the writer.
  if (!egais::Succeeded(body)) return egais::FailAs(result, body), result;
  // The two ends close ns:Document and then ns:Documents, so a body writer must close every
  // element it opens itself.
  egais::End(writer);
  egais::End(writer);
  const QString xml = GenString(writer.Call(u"закрыть"));

  // The file on disk holds the XML between the multipart head and tail, ready to be posted.
  const Value written = тиллон_записатьстрокувфайл(head + xml + tail, full_name);
  if (!egais::Succeeded(written)) {
    // The code of the write failure is kept, while its text is wrapped in a message that names the
    // file and the directory.
    egais::Fail(result, egais::CodeOf(written),
                u"Ошибка формирования файла расхода. Не удалось записать файл \"" + full_name +
                    u"\". Проверьте доступность для записи каталога \"" + GenTrimAll(*directory) +
                    u"\" . (описание ошибки 1С: " + egais::TextOf(written) + u")");
    return result;
  }
  egais::Succeed(result);
  egais::Put(result, u"ПолноеИмяФайла", full_name);
  // The caller gets the bare XML here, without the multipart wrapping that the file has.
  egais::Put(result, u"ТекстФайла", xml);
  return result;
}

}  // namespace tillon::cashier
