// The acts of placing goods on the balance and of fixing excise stamps, the transfers between the
// warehouse and the sales floor, and the request to repeal a waybill.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/writing.h"
#include "cashier/runtime/module_variables.h"

namespace tillon::cashier {
namespace {

using egais::Trimmed;
using egais::WriteFilled;
using egais::WriteXml;

// The three document headers below share this form of date. The repeal request calls the same
// function with true instead.
QString XmlDate(const Value& date) { return егс_получитьдатувформатеxml_стр(date, false); }

}  // namespace

// Writes into a writer that the caller owns and that must already declare the ns and ain prefixes.
// An early return leaves elements open, so the text in the writer is usable only when the result
// is successful.
Value егс_сформироватьактпостановкинабалансxml_v2_вар(const Value& writer, const Value& document) {
  const Value result = egais::NewResult();
  egais::Start(writer, u"ns:ActChargeOnShop_v2");
  WriteFilled(writer, u"ain:Identity", document, u"идентификаторнакладной");
  egais::Start(writer, u"ain:Header");
  WriteXml(writer, u"ain:Number", Trimmed(document, u"номер"));
  WriteXml(writer, u"ain:ActDate", XmlDate(document.Get(u"дата")));
  const QString reason = GenString(document.Get(u"причинапостановкинабаланс"));
  // One stored reason is an identifier and is replaced by the phrase with the date in it; any
  // other reason is written as it stands.
  WriteXml(writer, u"ain:TypeChargeOn",
           reason == u"ПродукцияПолученнаяДо_01_01_2016" ? u"Продукция, полученная до 01.01.2016"_s : reason);
  // A charge for mis-sorted goods has to refer to the write-off act it balances, so its
  // registration number is mandatory. For other reasons the number is not even read.
  if (reason == u"Пересортица") {
    const QString act = GenString(document.Get(u"идентификатордокументасписания"));
    if (GenIsBlankString(act)) {
      egais::Fail(result, получитькодошибкипоописанию_инт(u"НеЗаданРеквизит"_s),
                  u"не задан регистрационный номер акта списания"_s);
      return result;
    }
    WriteXml(writer, u"ain:ActWriteOff", act);
  }
  WriteFilled(writer, u"ain:Note", document, u"заметки");
  egais::End(writer);
  egais::Start(writer, u"ain:Content");
  for (const Value row : document.Get(u"товары")) {
    // Rows with a zero quantity are left out before anything else is looked at, so their product
    // data is not checked and cannot fail the act.
    if (GenToFloat(row.Get(u"количество")) == Currency()) continue;
    // Taken before the product is written, so that a failure text can say which row it belongs to.
    const QString prefix = egais::RowPrefix(row);
    egais::Start(writer, u"ain:Position");
    WriteXml(writer, u"ain:Identity", Trimmed(row, u"идентификаторпозициивнутринакладной"));
    egais::Start(writer, u"ain:Product");
    // The product writes its own elements straight into the open ain:Product, which is why the tag
    // is started first and ended only after success.
    const Value product =
        егс_записатьноменклатуруегаиспоузлу_productinfo_v2_вар(row.Get(u"номенклатураегаис"), writer);
    if (!egais::Succeeded(product)) {
      egais::Fail(result, egais::CodeOf(product), prefix + egais::TextOf(product));
      return result;
    }
    egais::End(writer);
    WriteXml(writer, u"ain:Quantity", форматдробногочисла_стр(row.Get(u"количество"), 3));
    egais::End(writer);
  }
  // These two calls close ain:Content and then the root element; the header, product and position
  // were closed where they ended.
  egais::End(writer);
  egais::End(writer);
  egais::Succeed(result);
  return result;
}

// Fixing and unfixing produce the same body; the flag changes only the root element. Nothing in it
// reports a failure, so the result is always successful.
Value егс_сформироватьактфиксациимарок_в_егаис_вар(const Value& writer, const Value& document, bool unfix) {
  const Value result = egais::NewResult();
  egais::Start(writer, unfix ? u"ns:ActUnFixBarCode" : u"ns:ActFixBarCode");
  WriteFilled(writer, u"awr:Identity", document, u"идентификаторнакладной");
  egais::Start(writer, u"awr:Header");
  WriteXml(writer, u"awr:Number", Trimmed(document, u"номер"));
  WriteXml(writer, u"awr:ActDate", XmlDate(document.Get(u"дата")));
  WriteFilled(writer, u"awr:Note", document, u"заметки");
  egais::End(writer);
  egais::Start(writer, u"awr:Content");
  const Value stamps = document.Get(u"акцизныемарки");
  // Certificates and stamps are joined by row number. With certificates on rows 1 and 2 and stamps
  // on rows 1, 1 and 3, one position with two stamps is written: row 2 has no stamps and is
  // skipped, and the stamp of row 3 is written nowhere.
  for (const Value certificate : document.Get(u"справкиб")) {
    // The key of the structure names the column of the stamp table to search, so it must match
    // that column's name.
    const Value filter = egais::NewStructure({{u"НомерСтроки", certificate.Get(u"номерстроки")}});
    const Value selected = stamps.Call(u"найтистроки", filter);
    if (GenToInteger(selected.Call(u"количество")) == 0) continue;
    egais::Start(writer, u"awr:Position");
    WriteXml(writer, u"awr:Identity", Trimmed(certificate, u"номерстроки"));
    WriteXml(writer, u"awr:Inform2RegId", Trimmed(certificate, u"разделб"));
    egais::Start(writer, u"awr:MarkInfo");
    for (const Value stamp : selected) WriteFilled(writer, u"cev:amc", stamp, u"акцизнаямарка");
    egais::End(writer);
    egais::End(writer);
  }
  egais::End(writer);
  egais::End(writer);
  egais::Succeed(result);
  return result;
}

// The direction is settled before the first element is started, so a document without one leaves
// the writer untouched. A missing product code is found later, in the middle of a position, and
// leaves elements open.
Value егс_сформироватьперемещение_вар(const Value& writer, const Value& document) {
  const Value result = egais::NewResult();
  const Value type = document.Get(u"типдокумента");
  QString root;
  // The type is compared with the two values kept in the module variables; one that matches
  // neither leaves the root name empty.
  if (egais::SameValues(type, Modules().ТипДокументаПеремещениеВТорговыйЗал))
    root = u"ns:TransferToShop"_s;
  else if (egais::SameValues(type, Modules().ТипДокументаПеремещениеИзТорговогоЗала))
    root = u"ns:TransferFromShop"_s;
  if (root.isEmpty()) {
    egais::Put(
        result, u"ОписаниеОшибки",
        u"Документ №" + GenString(document.Get(u"номер")) + u" от " + GenString(document.Get(u"дата")) +
            u": не указано направление перемещения номенклатуры (из торгового зала или в торговый зал");
    return result;
  }
  egais::Start(writer, root);
  WriteFilled(writer, u"tr:Identity", document, u"идентификаторнакладной");
  egais::Start(writer, u"tr:Header");
  WriteXml(writer, u"tr:TransferNumber", Trimmed(document, u"номер"));
  WriteXml(writer, u"tr:TransferDate", XmlDate(document.Get(u"дата")));
  WriteFilled(writer, u"tr:Note", document, u"заметки");
  egais::End(writer);
  egais::Start(writer, u"tr:Content");
  for (const Value row : document.Get(u"товары")) {
    // As in the charge act, a zero row is skipped before its product code is checked.
    if (GenToFloat(row.Get(u"количество")) == Currency()) continue;
    egais::Start(writer, u"tr:Position");
    WriteXml(writer, u"tr:Identity", GenString(row.Get(u"идентификаторпозициивнутринакладной")));
    const Value product = row.Get(u"номенклатураегаис");
    // The code is trimmed first, so one made only of spaces counts as missing and stops the
    // document.
    const QString code = Trimmed(product, u"кодпродукцииегаис");
    if (code.isEmpty()) {
      egais::Put(result, u"ОписаниеОшибки",
                 u"У товара ЕГАИС <" + GenString(product.Get(u"наименование")) +
                     u"> не указан код продукции по базе ЕГАИС");
      return result;
    }
    WriteXml(writer, u"tr:ProductCode", code);
    WriteXml(writer, u"tr:Quantity", форматдробногочисла_стр(row.Get(u"количество"), 3));
    // The certificate number sits inside an element with the pref prefix, so the caller's document
    // must declare pref along with ns and tr.
    egais::Start(writer, u"tr:InformF2");
    WriteXml(writer, u"pref:F2RegId", Trimmed(row, u"разделб"));
    egais::End(writer);
    egais::End(writer);
  }
  egais::End(writer);
  egais::End(writer);
  egais::Succeed(result);
  return result;
}

// A flat request without rows. It checks no field, so empty values in the document go into the XML
// as they are.
Value егс_сформироватьфайлзапросанаотменупроведениядокумента_вар(const Value& writer, const Value& document) {
  const Value result = egais::NewResult();
  egais::Start(writer, u"ns:RequestRepealWB");
  WriteXml(writer, u"rr:ClientId", GenString(document.Get(u"fsrar_id")));
  WriteXml(writer, u"rr:RequestNumber", GenString(document.Get(u"номер")));
  // The date is the moment of the request, not the date of the waybill being repealed.
  WriteXml(writer, u"rr:RequestDate", егс_получитьдатувформатеxml_стр(получитьтекущуюдату_дат(), true));
  WriteXml(writer, u"rr:WBRegId", GenString(document.Get(u"идентификаторнакладной_в_егаис")));
  egais::End(writer);
  egais::Succeed(result);
  return result;
}

}  // namespace tillon::cashier
