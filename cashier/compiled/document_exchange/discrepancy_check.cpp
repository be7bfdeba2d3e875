// Whether the goods counted on arrival differ from the lines of the received document.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

const QString kLf = u"\n"_s;
const QString kCodeIndent = u"       - "_s;

// The marking codes of the goods that have these values of Сверен and ПолученОтПоставщика, one line
// each, after the title; "" when there is none.
QString CodeList(const Value& codes, const QString& goods_id, bool scanned, std::optional<bool> from_supplier,
                 const QString& title) {
  const Value filter = NewObject(u"структура");
  filter.Call(u"вставить", u"ИдентификаторТовара"_s, goods_id);
  filter.Call(u"вставить", u"Сверен"_s, scanned);
  if (from_supplier) filter.Call(u"вставить", u"ПолученОтПоставщика"_s, *from_supplier);
  const Value rows = codes.Call(u"найтистроки", filter);
  if (GenToInteger(rows.Call(u"количество")) == 0) return {};
  QString list = title;
  for (const Value row : rows) list += kLf + kCodeIndent + GenString(row.Get(u"кодмаркировки"));
  return list;
}

}  // namespace

Value проверитьналичиерасхожденийвдокументе_вар(const Value& document) {
  const Value result = NewObject(u"соответствие");
  result.Call(u"вставить", u"ЕстьРасхождения"_s, false);
  result.Call(u"вставить", u"СообщениеОРасхождении"_s, QString());
  if (EdoLog().ВестиПодробныйЛогЭДО)
    сделатьзаписьвлог(u"-> вызываю (ПроверитьНаличиеРасхожденийВДокументе)"_s);
  const Value codes = document.Get(u"всекодымаркировки");
  QString message;
  bool found = false;
  for (const Value line : document.Get(u"товары")) {
    const Currency quantity = GenToFloat(line.Get(u"количество"));
    if (quantity == Currency(0)) continue;
    const QString header = u"Товар \""_s + GenString(line.Get(u"наименованиетовара")) + u"\":"_s;
    const Currency real = GenToFloat(line.Get(u"количествореально"));
    const QString id = GenString(line.Get(u"идентификатортовара"));
    bool line_flag = false;
    if (real != quantity) {
      found = true;
      line_flag = true;
      message += header;
      if (real == Currency(0)) {
        message += kLf + u"• фактическое количество равно нулю"_s + kLf + kLf;
        continue;
      }
      message +=
          kLf + u"• количество по УПД: "_s + GenString(quantity) + u", фактически: "_s + GenString(real);
      const QString missing =
          CodeList(codes, id, false, std::nullopt, u"• не отсканированы следующие коды маркировки: "_s);
      if (!missing.isEmpty()) message += kLf + missing;
      const QString extra =
          CodeList(codes, id, true, false,
                   u"• отсканированы, но отсутствуют в документе следующие коды маркировки: "_s);
      if (!extra.isEmpty()) message += kLf + extra;
    } else {
      const QString differing = CodeList(
          codes, id, false, std::nullopt,
          u"• при одинаковом количестве полученные от поставщика и отсканированные марки различаются. Не отсканированы: "_s);
      if (!differing.isEmpty()) {
        found = true;
        message += header + kLf + differing;
        line_flag = true;
      }
    }
    const Currency price = GenToFloat(line.Get(u"приходнаяцена"));
    const Currency real_price = GenToFloat(line.Get(u"приходнаяценареально"));
    if (real_price != price) {
      found = true;
      if (!line_flag) {
        message += header;
        line_flag = true;
      }
      message +=
          kLf + u"• прих. цена по УПД: "_s + GenString(price) + u", фактически: "_s + GenString(real_price);
    }
    if (line_flag) message += kLf + kLf;
  }
  if (found) {
    result.Call(u"вставить", u"ЕстьРасхождения"_s, true);
    result.Call(u"вставить", u"СообщениеОРасхождении"_s, GenTrimRight(message));
  }
  if (EdoLog().ВестиПодробныйЛогЭДО)
    сделатьзаписьвлог(u"<- вызов (ПроверитьНаличиеРасхожденийВДокументе) окончен"_s);
  return result;
}

}  // namespace tillon::cashier
