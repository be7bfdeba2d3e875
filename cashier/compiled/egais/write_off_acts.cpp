// Write-off acts: ActWriteOffShop_v2 for goods of the shop register, ActWriteOff_v3 for goods known
// by their certificates B.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/writing.h"

namespace tillon::cashier {
namespace {

using egais::Trimmed;
using egais::WriteXml;

// Two builders write a write-off act into an XML writer supplied by the caller. Both start with
// WriteHead, which leaves the root element open, then walk the goods rows inside awr:Content and
// finish by closing Content and the root. The shop act describes the product of a row through a
// shared routine and stops if that fails, while the version 3 act refers to goods by a
// registration number. Sale sums are written when the write-off reason equals this text exactly.
constexpr QStringView kSale = u"Реализация";

// Closes the header but not the root, so the caller owes one more End after its content. A blank
// identity drops awr:Identity, whereas number, date and reason are written whatever they hold.
void WriteHead(const Value& writer, const Value& document, QStringView root) {
  egais::Start(writer, root);
  egais::WriteFilled(writer, u"awr:Identity", document, u"идентификаторнакладной");
  egais::Start(writer, u"awr:Header");
  WriteXml(writer, u"awr:ActNumber", Trimmed(document, u"номер"));
  WriteXml(writer, u"awr:ActDate", egais::Formatted(document.Get(u"дата"), u"ДФ = гггг-ММ-дд"_s));
  WriteXml(writer, u"awr:TypeWriteOff", GenString(document.Get(u"основаниесписания")));
  egais::End(writer);
}

// The row's marks from the document's table, each under `element`, inside awr:MarkCodeInfo.
void WriteMarks(const Value& writer, const Value& document, const Value& row, QStringView element) {
  const Value filter = egais::NewStructure(
      {{u"ИдентификаторПозицииВнутриНакладной", row.Get(u"идентификаторпозициивнутринакладной")}});
  // The container opens at the first mark that has text, so a row without marks gets no empty
  // awr:MarkCodeInfo. Three rows found with the second blank give one container with two elements.
  bool started = false;
  for (const Value mark : document.Get(u"акцизныемарки").Call(u"найтистроки", filter)) {
    const QString text = Trimmed(mark, u"акцизнаямарка");
    if (text.isEmpty()) continue;
    if (!started) egais::Start(writer, u"awr:MarkCodeInfo"), started = true;
    WriteXml(writer, element, text);
  }
  if (started) egais::End(writer);
}

// Price × quantity kept to four decimals, written with two.
QString SaleSum(const Value& row) {
  // The product is rounded here, before formatting: 1.2345 × 0.5 = 0.61725 is kept as 0.6173,
  // since halves go away from zero.
  const Currency sum =
      GenToFloat(row.Get(u"цена")).Times(GenToFloat(row.Get(u"количество")), Rounding::kHalfAway);
  return форматдробногочисла_стр(sum, 2);
}

}  // namespace

Value егс_сформироватьактсписанияxml_v2_вар(const Value& writer, const Value& document) {
  const Value result = egais::NewResult();
  WriteHead(writer, document, u"ns:ActWriteOffShop_v2");
  const bool sale = GenString(document.Get(u"основаниесписания")) == kSale;
  egais::Start(writer, u"awr:Content");
  for (const Value row : document.Get(u"товарыегаис")) {
    // Tested before awr:Position opens, so a row with zero quantity leaves no trace in the act.
    if (GenToFloat(row.Get(u"количество")) == Currency()) continue;
    const QString prefix = egais::RowPrefix(row);
    egais::Start(writer, u"awr:Position");
    WriteXml(writer, u"awr:Identity", GenString(row.Get(u"идентификаторпозициивнутринакладной")));
    egais::Start(writer, u"awr:Product");
    const Value written =
        егс_записатьноменклатуруегаиспоузлу_productinfo_v2_вар(row.Get(u"номенклатураегаис"), writer);
    // One failed product ends the whole act. The return skips Succeed and the remaining End calls,
    // so the writer then holds an incomplete document, and the prefix tells the user which row
    // stopped it.
    if (!egais::Succeeded(written)) {
      egais::Put(result, u"КодОшибки", egais::CodeOf(written));
      egais::Put(result, u"ОписаниеОшибки", prefix + egais::TextOf(written));
      return result;
    }
    egais::End(writer);
    WriteXml(writer, u"awr:Quantity", форматдробногочисла_стр(row.Get(u"количество"), 3));
    // A sale row priced at 0 gets no awr:SumSale here.
    if (sale && GenToFloat(row.Get(u"цена")) > Currency()) WriteXml(writer, u"awr:SumSale", SaleSum(row));
    WriteMarks(writer, document, row, u"MarkCode");
    egais::End(writer);
  }
  egais::End(writer);
  egais::End(writer);
  egais::Succeed(result);
  return result;
}

Value егс_сформироватьактсписанияxml_v3_вар(const Value& writer, const Value& document, bool) {
  const Value result = egais::NewResult();
  WriteHead(writer, document, u"ns:ActWriteOff_v3");
  const bool sale = GenString(document.Get(u"основаниесписания")) == kSale;
  egais::Start(writer, u"awr:Content");
  for (const Value row : document.Get(u"товарыегаис")) {
    if (GenToFloat(row.Get(u"количество")) == Currency()) continue;
    egais::Start(writer, u"awr:Position");
    WriteXml(writer, u"awr:Identity", GenString(row.Get(u"идентификаторпозициивнутринакладной")));
    WriteXml(writer, u"awr:Quantity", форматдробногочисла_стр(row.Get(u"количество"), 3));
    if (sale) WriteXml(writer, u"awr:SumSale", SaleSum(row));
    egais::Start(writer, u"awr:InformF1F2");
    egais::Start(writer, u"awr:InformF2");
    WriteXml(writer, u"pref:F2RegId", Trimmed(row, u"разделбрегистрационныйномер"));
    // Closes awr:InformF2, and the next call closes awr:InformF1F2, so the marks land directly
    // under awr:Position.
    egais::End(writer);
    egais::End(writer);
    WriteMarks(writer, document, row, u"cev:amc");
    egais::End(writer);
  }
  egais::End(writer);
  egais::End(writer);
  egais::Succeed(result);
  return result;
}

}  // namespace tillon::cashier
