// The UTM's link files, the documents behind their links, and the removal of a link.
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

// The part of a link from its first "opt/" on; the whole link when it holds none.
QString ResourceOf(const QString& link) {
  const int32_t at = GenStrFind(link, u"opt/"_s);
  return at > 0 ? GenMid(link, at) : link;
}

// The characters after the last "/" or "\".
QString LastSegment(const QString& link) {
  const qsizetype slash = std::max(link.lastIndexOf(u'/'), link.lastIndexOf(u'\\'));
  return link.mid(slash + 1);
}

// Stores the UTM's answer to a GET of `resource` as the file `path`. Without the logic module,
// `result` says so; a UTM that answers nothing (778, with the module's text, `error` when it gives
// none) or a file that cannot be written (-888) fails `result` and is logged. A document that cannot
// be stored is a failure: a success would send the caller to read a file that is not there.
bool StoreAnswer(const Value& result, const QString& resource, const QString& path, const QString& host,
                 int32_t port, Value error) {
  const Value module = egais::LogicModule();
  if (module.IsEmpty()) return egais::Put(result, u"ОписаниеОшибки", egais::kNoModule), false;
  Value host_value = host, port_value = port, resource_value = resource;
  const QString answer = GenString(module.Call(u"выполнитьзапросget", ByRef(host_value), ByRef(port_value),
                                               ByRef(resource_value), ByRef(error)));
  int32_t code = 0;
  if (!answer.isEmpty()) {
    error = QString();
    if (!egais::Succeeded(тиллон_записатьстрокувфайл(answer, path))) {
      code = -888;
      error = u"Ошибка записи файла " + path;
    }
  } else {
    code = 778;
  }
  if (code == 0) return true;
  egais::Fail(result, code, GenString(error));
  egais::Log(code, GenString(error), u"ОшибкаПолученияОтветаПоHTTP_Запросу"_s);
  return false;
}

}  // namespace

Value получитьфайлссылок_с_утм_вар(const QString& resource, const QString& file_name, const QString& folder,
                                   const QString& host, int32_t port) {
  const Value result = egais::NewStructure({{u"Выполнено", false},
                                            {u"ОписаниеОшибки", u"Неизвестная ошибка"_s},
                                            {u"ПутьКФайлуСсылок", QString()},
                                            {u"КодОшибки", -1}});
  const std::optional<QString> directory = egais::FolderOrExchange(folder, result);
  if (!directory) return result;
  const QString path = *directory + GenTrimAll(file_name);
  if (!StoreAnswer(result, resource, path, host, port, QString())) return result;
  egais::Succeed(result);
  egais::Put(result, u"ПутьКФайлуСсылок", path);
  return result;
}

Value обработатьфайлссылок_с_утм_и_получить_список_вар(const QString& file_name, Value& filters,
                                                       const QString& reply_id, bool without_reply_id) {
  const Value result = egais::NewResult({{u"СписокСсылок", Value()}});
  const Value links = NewObject(u"списокзначений");
  if (filters.IsEmpty()) filters = NewObject(u"списокзначений");
  Value reader;
  try {
    reader = NewObject(u"чтениеxml");
    reader.Call(u"открытьфайл", file_name);
    const Value start = egais::NodeType(u"началоэлемента");
    const Value text = egais::NodeType(u"текст");
    const bool filtered = GenToInteger(filters.Call(u"количество")) > 0;
    bool take = true;
    while (GenToBoolean(reader.Call(u"прочитать"))) {
      const Value type = reader.Get(u"типузла");
      if (egais::SameValues(start, type)) {
        take = false;
        if (GenString(reader.Get(u"имя")).toUpper() != u"URL") continue;
        if (GenIsBlankString(reply_id) && !without_reply_id) {
          take = true;
        } else if (GenToInteger(reader.Call(u"количествоатрибутов")) > 0) {
          reader.Call(u"прочитатьатрибут");
          if (GenString(reader.Get(u"имя")).toUpper() == u"REPLYID") {
            take = !without_reply_id && GenTrimAll(GenString(reader.Get(u"значение"))) == reply_id;
          } else {
            take = without_reply_id;
          }
        } else {
          take = without_reply_id;
        }
      } else if (take && egais::SameValues(text, type)) {
        const QString link = GenTrimAll(GenString(reader.Get(u"значение")));
        bool kept = !filtered;
        for (const Value item : filters) {
          if (kept) break;
          kept = GenStrFind(link.toUpper(), GenTrimAll(GenString(item.Get(u"значение"))).toUpper()) > 0;
        }
        if (kept) links.Call(u"добавить", link);
      }
    }
    reader.Call(u"закрыть");
    egais::Succeed(result);
    egais::Put(result, u"СписокСсылок", links);
  } catch (const Error& error) {
    const int32_t code = получитькодошибкипоописанию_инт(u"ОшибкаЧтенияXMLФайла"_s);
    const QString message = u"Ошибка чтения файла ссылок \"" + file_name + u"\": " + error.Message();
    egais::Fail(result, code, message);
    egais::Put(result, u"СписокСсылок", Value());
    egais::Log(code, message, u"ОшибкаЧтенияXMLФайла"_s);
  }
  return result;
}

Value получитьфайлпоссылке_с_утм_вар(const QString& link, const QString& prefix, const QString& folder,
                                     const QString& host, int32_t port) {
  const Value result = egais::NewResult({{u"ИмяПолученногоФайла", QString()}});
  if (GenLeft(link, 5) == u"D:\\!_") {
    egais::Succeed(result);
    egais::Put(result, u"ИмяПолученногоФайла", link);
    return result;
  }
  const std::optional<QString> directory = egais::FolderOrExchange(folder, result);
  if (!directory) return result;
  const QString path = *directory + GenTrimAll(prefix) + егс_обработатьдату_стр(получитьтекущуюдату_дат()) +
                       u"_" + LastSegment(link) + u".xml";
  if (!StoreAnswer(result, ResourceOf(link), path, host, port, u"Неизвестная ошибка"_s)) return result;
  egais::Succeed(result);
  egais::Put(result, u"ИмяПолученногоФайла", path);
  return result;
}

Value получить_с_утм_файлыпоспискуссылок_вар(const Value& links, const QString& prefix, const QString& host,
                                             int32_t port) {
  const Value result = egais::NewResult({{u"ТаблПолученныеФайлы", Value()}});
  const Value files = NewObject(u"таблицазначений");
  files.Get(u"колонки").Call(u"добавить", u"СсылкаНаФайл"_s);
  files.Get(u"колонки").Call(u"добавить", u"ПолноеИмяПолученногоФайла"_s);
  int32_t last_code = 0;
  QString texts;
  for (const Value item : links) {
    const QString link = GenString(item.Get(u"значение"));
    const Value file = получитьфайлпоссылке_с_утм_вар(link, prefix, QString(), host, port);
    if (egais::Succeeded(file)) {
      const Value row = files.Call(u"добавить");
      egais::Put(row, u"СсылкаНаФайл", link);
      egais::Put(row, u"ПолноеИмяПолученногоФайла", file.Get(u"ИмяПолученногоФайла"));
    } else {
      last_code = egais::CodeOf(file);
      texts = texts.isEmpty() ? egais::TextOf(file) : texts + GenChar(10) + egais::TextOf(file);
    }
  }
  egais::Put(result, u"Выполнено", GenToInteger(files.Call(u"количество")) > 0);
  egais::Put(result, u"КодОшибки", last_code);
  egais::Put(result, u"ОписаниеОшибки", texts);
  egais::Put(result, u"ТаблПолученныеФайлы", files);
  return result;
}

Value удалитьссылкунаутм_вар(const QString& link, const QString& host, int32_t port) {
  const Value result = egais::NewResult();
  const Value module = egais::LogicModule();
  if (module.IsEmpty()) return egais::Put(result, u"ОписаниеОшибки", egais::kNoModule), result;
  Value error = QString();
  Value host_value = host, port_value = port, resource_value = ResourceOf(link);
  const QString answer = GenString(module.Call(u"выполнитьзапросdelete", ByRef(host_value), ByRef(port_value),
                                               ByRef(resource_value), ByRef(error)));
  if (!answer.isEmpty()) {
    egais::Succeed(result);
    return result;
  }
  const int32_t code = получитькодошибкипоописанию_инт(u"ОшибкаДоступа_к_УТМ_Серверу"_s);
  egais::Fail(result, code, GenString(error));
  egais::Log(code, GenString(error), u"ОшибкаДоступа_к_УТМ_Серверу"_s);
  return result;
}

Value получитьфайлизутм_по_идентификатору_вар(const QString& reply_id, const QString& host, int32_t port,
                                              bool refresh, const QString& resource, const Value& filters,
                                              const QString& prefix, const QString& folder) {
  const Value result =
      egais::NewResult({{u"ПолноеИмяПолученногоСУТМФайла", QString()}, {u"СсылкаНаФайлНаУТМ", QString()}});
  if (GenIsBlankString(reply_id)) {
    egais::Put(result, u"КодОшибки", получитькодошибкипоописанию_инт(u"ПустойИдентификаторСсылки"_s));
    egais::Put(result, u"ОписаниеОшибки", u"Передан пустой идентификатор ссылки"_s);
    return result;
  }
  const QString asked = refresh ? resource + u"?refresh=true" : resource;
  const Value links_file = получитьфайлссылок_с_утм_вар(asked, u"UTM_Links.xml"_s, folder, host, port);
  if (!egais::Succeeded(links_file)) return egais::FailAs(result, links_file), result;
  Value filter_list = filters;
  const Value selected = обработатьфайлссылок_с_утм_и_получить_список_вар(
      GenString(links_file.Get(u"ПутьКФайлуСсылок")), filter_list, reply_id, false);
  if (!egais::Succeeded(selected)) return egais::FailAs(result, selected), result;
  const Value links = selected.Get(u"СписокСсылок");
  if (GenToInteger(links.Call(u"количество")) == 0) {
    egais::Fail(result, получитькодошибкипоописанию_инт(u"НаУТМ_НеНайденыСсылкиПоИдентификатору"_s),
                u"На УТМ \"" + host + u"\" не найдена ссылка по идентификатору");
    return result;
  }
  const QString link = GenString(links.Call(u"получить", 0).Get(u"значение"));
  const Value file = получитьфайлпоссылке_с_утм_вар(link, prefix, folder, host, port);
  egais::Put(result, u"СсылкаНаФайлНаУТМ", link);
  if (!egais::Succeeded(file)) return egais::FailAs(result, file), result;
  egais::Succeed(result);
  egais::Put(result, u"ПолноеИмяПолученногоСУТМФайла", file.Get(u"ИмяПолученногоФайла"));
  return result;
}

}  // namespace tillon::cashier
