// The registered methods on the UTM: a product query by its EGAIS code, and the links of a reply.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {

Value отправитьзапросегаис_товарпокодуегаис_v2_вар(const Value& settings, const Value& code) {
  const Value request = egais::NewStructure(
      {{u"Хост", settings.Get(u"хост")},
       {u"Порт", settings.Get(u"порт")},
       {u"FSRAR_ID", settings.Get(u"fsrar_id")},
       {u"ТипЗапроса", u"ЗапросНоменклатурыЕГАИС_v2"_s},
       {u"СтруктураПараметрыЗапроса", egais::NewStructure({{u"КОД", GenTrimAll(GenString(code))}})},
       {u"КаталогХраненияФайлов", QString()}});
  const Value result = передатьданные_в_егаис_вар(request);
  egais::Insert(result, u"ИдЗапроса", egais::Succeeded(result) ? result.Get(u"ПолеURLПодписиУТМ") : Value());
  return result;
}

Value обработатьфайлссылок_с_утм_и_получитьссылкипоид_вар(const QString& file_name, const QString& reply_id) {
  const Value links = NewObject(u"списокзначений");
  const Value result = egais::NewResult({{u"Ссылки", links}});
  if (GenIsBlankString(reply_id)) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"НеЗаданИДСсылки"_s),
                u"не задан идентификатор ссылки"_s);
    return result;
  }
  if (GenIsBlankString(file_name)) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"НеЗаданоИмяФайла"_s),
                u"не задано имя файла ссылок"_s);
    return result;
  }
  Value filters;
  const Value found = обработатьфайлссылок_с_утм_и_получить_список_вар(file_name, filters, reply_id, false);
  if (!egais::Succeeded(found)) return egais::FailAs(result, found), result;
  const Value list = found.Get(u"СписокСсылок");
  if (GenToInteger(list.Call(u"количество")) == 0) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"НаУТМ_НеНайденыСсылкиПоИдентификатору"_s),
                u"не найдены ссылки по идентификатору"_s);
    return result;
  }
  egais::Succeed(result);
  egais::Put(result, u"Ссылки", list);
  return result;
}

}  // namespace tillon::cashier
