// The operations on electronic documents that the configuration calls: a document's status, a
// request for clarification, an acceptance, a new marking-system document and the documents of a
// filter. Each one checks the platform, finds the certificate and the server, and hands its request
// data to the transport or the signing.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

constexpr QStringView kEdoLite = u"ЭДОLite";
const QString kPlatformForEdo =
    u"Для работы функциональности \"ЭДО\" требуется версия платформы 1С 8.2.19 или новее"_s;

Value Item(const Value& collection, const QString& key) { return GenGetItem(collection, key); }
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
bool Failed(const Value& result) { return Item(result, u"Результат"_s).IsEmpty(); }
Value DataAccess() { return AppDispatch().Get(u"тиллон5_dataaccess"); }

// One operation's frame: its log name, its log lines and its failures.
class Operation {
 public:
  explicit Operation(QString name) : name_(std::move(name)), result_(получитьбазовыйвозвратфункции_вар()) {
    УстановитьФлагиЛогаЭДО();
    if (EdoLog().ВестиЛогЭДО) сделатьзаписьвлог(u"-> вызываю ("_s + name_ + u")"_s);
  }

  Value& Result() { return result_; }

  // Fails with `text` in both descriptions.
  Value Fail(const QString& text) {
    Put(result_, u"ОписаниеОшибки"_s, text);
    Put(result_, u"ПолноеОписаниеОшибки"_s, text);
    return ErrorEnd(text);
  }
  // Fails with the descriptions of another result.
  Value FailAs(const Value& other) {
    Put(result_, u"ОписаниеОшибки"_s, Item(other, u"ОписаниеОшибки"_s));
    Put(result_, u"ПолноеОписаниеОшибки"_s, Item(other, u"ПолноеОписаниеОшибки"_s));
    return ErrorEnd(GenString(Item(other, u"ПолноеОписаниеОшибки"_s)));
  }
  // The final log line of the correspondence that the operation returns.
  Value Finish(const Value& returned) {
    if (Failed(returned)) return ErrorEnd(GenString(Item(returned, u"ПолноеОписаниеОшибки"_s)), returned);
    if (EdoLog().ВестиЛогЭДО) сделатьзаписьвлог(u"<- вызов ("_s + name_ + u") окончен"_s);
    return returned;
  }

  // Whether the platform is new enough.
  static bool PlatformOld() {
    const Value global = AppDispatch();
    return GenToInteger(global.Call(u"сравнитьверсииконфигураций",
                                    global.Call(u"получитьверсиюплатформынаклиенте"), u"8.2.19"_s)) < 0;
  }
  // The certificate of a register, or Empty.
  static Value CertificateOf(int32_t register_number) {
    Value number = register_number;
    return DataAccess().Call(u"эдо_получитьсертификат", ByRef(number));
  }
  // The connection settings, or Empty after failing for want of a server address.
  std::optional<Value> Settings(const Value& certificate, const QString& api_format) {
    const Value settings = получитьнастройкиподключения_вар(certificate, api_format);
    if (!GenValueIsFilled(Item(settings, u"АдресСервера"_s))) {
      Fail(api_format == kEdoLite ? u"Не заполнен адрес API"_s : u"Не заполнен адрес True API"_s);
      return std::nullopt;
    }
    return settings;
  }
  Value NoCertificate(int32_t register_number) {
    return Fail(u"Не удалось найти сертификат для ККМ "_s +
                GenString(AppDispatch().Call(u"глформат", register_number, u"ЧН=; ЧГ="_s)));
  }

 private:
  Value ErrorEnd(const QString& text, const Value& returned = {}) {
    if (EdoLog().ВестиЛогЭДО)
      сделатьзаписьвлог(u"<- вызов ("_s + name_ + u") окончен с ошибкой ("_s + text + u")"_s);
    return returned.IsEmpty() ? result_ : returned;
  }

  QString name_;
  Value result_;
};

Value NewRequest(std::initializer_list<std::pair<QString, Value>> items) {
  const Value request = NewObject(u"соответствие");
  for (const auto& [key, value] : items) Put(request, key, value);
  return request;
}

}  // namespace

Value получитьстатусдокумента_вар(const QString& number, int32_t register_number, const QString& api_format,
                                  const QString& product_group) {
  Operation operation(u"ПолучитьСтатусДокумента"_s);
  const bool edo_lite = api_format == kEdoLite;
  if (Operation::PlatformOld())
    return operation.Fail(
        edo_lite ? kPlatformForEdo
                 : u"Для получения статуса документа ГИСМТ требуется версия платформы 1С 8.2.19 или новее"_s);
  const Value certificate = Operation::CertificateOf(register_number);
  if (certificate.IsEmpty()) return operation.NoCertificate(register_number);
  const std::optional<Value> settings = operation.Settings(certificate, api_format);
  if (!settings) return operation.Result();
  const Value request = NewRequest({{u"НомерДокумента"_s, number},
                                    {u"ИдентификаторТоварнойГруппы"_s, product_group},
                                    {u"ТипЗапроса"_s, u"ПолучениеДокументаПоНомеру"_s}});
  Value& result = operation.Result();
  const Value answer = передатьданныенасервер_вар(request, *settings, false);
  Put(result, u"КодСостояния"_s, Item(answer, u"КодСостояния"_s));
  if (Failed(answer)) return operation.FailAs(answer);
  const Value read =
      обработатьhttpответ_получениедокументапономеру_вар(Item(answer, u"Результат"_s), *settings);
  if (Failed(read)) return operation.FailAs(read);
  int32_t status;
  if (!edo_lite) {
    status =
        получитьтиповоезначениестатусадокумента_гисмт_инт(GenString(Item(read, u"СтатусДокументаСтрокой"_s)));
    const Value errors = Item(read, u"МассивОшибок"_s);
    if (!errors.IsEmpty()) {
      QStringList texts;
      if (ЭтоТипа(errors, u"Массив"))
        for (const Value error : errors) texts << GenString(error);
      Put(result, u"ОписаниеОшибки"_s, texts.join(u"; "_s));
      Put(result, u"ПолноеОписаниеОшибки"_s, texts.join(u"; "_s));
    }
  } else {
    status = получитьтиповоезначениестатусадокумента_эдоlite_инт(Item(read, u"СтатусДокумента"_s));
  }
  Put(result, u"Результат"_s, status);
  return operation.Finish(result);
}

Value отправитьзапроснауточнение_вар(const QString& text, const QString& id, int32_t register_number) {
  Operation operation(u"ОтправитьЗапросНаУточнение"_s);
  if (Operation::PlatformOld()) return operation.Fail(kPlatformForEdo);
  const Value certificate = Operation::CertificateOf(register_number);
  if (certificate.IsEmpty()) return operation.NoCertificate(register_number);
  const std::optional<Value> settings = operation.Settings(certificate, kEdoLite.toString());
  if (!settings) return operation.Result();
  const Value request = NewRequest(
      {{u"ТекстУточнения"_s, text}, {u"Идентификатор"_s, id}, {u"ТипЗапроса"_s, u"УточнениеДанных"_s}});
  return operation.Finish(передатьданныенасервер_вар(request, *settings, false));
}

Value отправитьзапроснаутверждение_вар(const QString& id, const Value& acceptance_date,
                                       const QString& event_id, const QString& receipt, bool silent,
                                       bool form_argument, const Value& form, int32_t register_number) {
  Operation operation(u"ОтправитьЗапросНаУтверждение"_s);
  if (Operation::PlatformOld()) return operation.Fail(kPlatformForEdo);
  const Value certificate = Operation::CertificateOf(register_number);
  if (certificate.IsEmpty()) return operation.NoCertificate(register_number);
  const std::optional<Value> settings = operation.Settings(certificate, kEdoLite.toString());
  if (!settings) return operation.Result();
  const Value request = NewRequest({{u"Идентификатор"_s, id},
                                    {u"ДатаПриемки"_s, acceptance_date},
                                    {u"ИдентификаторСобытия"_s, event_id},
                                    {u"КвитанцияДляПодписи"_s, receipt},
                                    {u"ТипЗапроса"_s, u"СозданиеФайлаПокупателя"_s}});
  if (GenIsBlankString(event_id)) {
    const Value parameters = NewObject(u"соответствие");
    Put(parameters, u"ДатаПриемки"_s, acceptance_date);
    Put(parameters, u"Сертификат"_s, certificate);
    form.Set(u"параметры", parameters);
    const Value data =
        silent ? form.Call(u"получитьданныедляподписи", form_argument) : form.Call(u"открытьмодально");
    if (data.IsEmpty()) return operation.Fail(u"Операция отменена пользователем"_s);
    Put(request, u"ДанныеДляПодписи"_s, data);
  }
  return operation.Finish(подписатьдокумент_эдоlite_вар(request, *settings));
}

Value создатьдокумент_вар(const QString& body, const QString& type, const QString& format,
                          const QString& product_group, const Value& certificate) {
  Operation operation(u"СоздатьДокумент"_s);
  if (Operation::PlatformOld())
    return operation.Fail(u"Для создания документа ГИСМТ требуется версия платформы 1С 8.2.19 или новее"_s);
  const std::optional<Value> settings = operation.Settings(certificate, u"ГИСМТ"_s);
  if (!settings) return operation.Result();
  const Value request = NewRequest({{u"ТелоДокумента"_s, body},
                                    {u"ТипДокумента"_s, type},
                                    {u"ФорматДокумента"_s, format},
                                    {u"ИдентификаторТоварнойГруппы"_s, product_group}});
  Value& result = operation.Result();
  const Value answer = подписатьдокумент_гисмт_вар(request, *settings);
  Put(result, u"КодСостояния"_s, Item(answer, u"КодСостояния"_s));
  if (Failed(answer)) return operation.FailAs(answer);
  return operation.Finish(обработатьhttpответ_создатьдокумент_вар(Item(answer, u"Результат"_s), *settings));
}

Value получитьдокументыпофильтру_вар(const Value& filter, const Value& certificate) {
  Operation operation(u"ПолучитьДокументыПоФильтру"_s);
  if (Operation::PlatformOld()) return operation.Fail(kPlatformForEdo);
  const std::optional<Value> settings = operation.Settings(certificate, kEdoLite.toString());
  if (!settings) return operation.Result();
  const Value request =
      NewRequest({{u"Фильтр"_s, filter}, {u"ТипЗапроса"_s, u"ПолучениеДокументовПоФильтру"_s}});
  Value& result = operation.Result();
  const Value answer = передатьданныенасервер_вар(request, *settings, false);
  Put(result, u"КодСостояния"_s, Item(answer, u"КодСостояния"_s));
  if (Failed(answer)) return operation.FailAs(answer);
  return operation.Finish(
      обработатьhttpответ_получитьдокументыпофильтру_вар(Item(answer, u"Результат"_s), request, *settings));
}

}  // namespace tillon::cashier
