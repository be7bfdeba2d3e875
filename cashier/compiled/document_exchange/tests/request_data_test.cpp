// The HTTP requests that the request types become.
#include "cashier/compiled/document_exchange/tests/exchange_fixture.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

class RequestData : public ExchangeTest {
 protected:
  RequestData() { Attach({}, {{"session_offset", 3 * 3600}}); }
  static Value Map(std::initializer_list<std::pair<QString, Value>> items) {
    const Value map = NewObject(u"Соответствие");
    for (const auto& [key, value] : items) map.Call(u"Вставить", key, value);
    return map;
  }
  Value Settings(const QString& format) {
    return Map({{u"ФорматАПИ"_s, format}, {u"РазмерПолучаемогоПакета"_s, 200}});
  }
  // Method, address and body, or the error texts of a refused type.
  QStringList Described(const Value& request, const QString& format = u"ЭДОLite"_s) {
    headers_ = NewObject(u"Соответствие");
    const Value result = обработатьданныезапроса_вар(request, Settings(format), headers_);
    if (At(result, u"Результат"_s).IsEmpty())
      return {At(result, u"ОписаниеОшибки"_s).ToText(), At(result, u"ПолноеОписаниеОшибки"_s).ToText()};
    return {At(result, u"ТипHTTPЗапроса"_s).ToText(), At(result, u"АдресРесурса"_s).ToText(),
            At(result, u"ТелоЗапроса"_s).ToText(), At(result, u"ОписаниеОшибки"_s).ToText()};
  }
  Value headers_;
};

TEST_F(RequestData, DocumentLists) {
  EXPECT_THAT(
      Described(Map({{u"ТипЗапроса"_s, u"ПолучениеДокументовПоФильтру"_s}})),
      ElementsAre(u"GET", u"/api/v1/incoming-documents?&sortBy=created_at&folder=0&asc=true&limit=200", u"",
                  u"Ошибка получения документов"));
  const Value filter = NewObject(u"Структура", u"ДатаОт, ПолучитьВходящие, ИННОтправителя"_s,
                                 DateTime::Make(2024, 3, 5, 3, 0, 0), false, u"7701234567"_s);
  EXPECT_EQ(
      Described(Map({{u"ТипЗапроса"_s, u"ПолучениеДокументовПоФильтру"_s},
                     {u"Фильтр"_s, filter},
                     {u"Отступ"_s, 1200}}))
          .value(1),
      u"/api/v1/outgoing-documents?&sortBy=created_at&folder=0&asc=true&limit=200&created_from=1709596800"
      u"&partner_inn=7701234567&offset=1200")
      << "session time 03:00 is midnight in universal time; a false flag means outgoing";
  EXPECT_THAT(
      Described(Map({{u"ТипЗапроса"_s, u"ПолучениеДокументовПоФильтру"_s}, {u"Отступ"_s, 0}})).value(1),
      testing::Not(HasText(u"offset"_s)));
}

TEST_F(RequestData, SingleDocumentsAndEvents) {
  EXPECT_EQ(Described(Map({{u"ТипЗапроса"_s, u"ПолучениеДокументаПоНомеру"_s},
                           {u"НомерДокумента"_s, u"a b/1"_s},
                           {u"ПолучитьВходящие"_s, false}}))
                .value(1),
            u"/api/v1/incoming-documents/a%20b%2F1")
      << "encoded; only ПолучатьВходящие chooses outgoing";
  EXPECT_EQ(Described(Map({{u"ТипЗапроса"_s, u"ПолучениеДокументаПоНомеру"_s},
                           {u"НомерДокумента"_s, u"7"_s},
                           {u"ПолучатьВходящие"_s, false}}))
                .value(1),
            u"/api/v1/outgoing-documents/7");
  EXPECT_THAT(Described(Map({{u"ТипЗапроса"_s, u"УточнениеДанных"_s},
                             {u"Идентификатор"_s, u"doc-1"_s},
                             {u"ТекстУточнения"_s, u"Пересорт"_s}})),
              ElementsAre(u"POST", u"api/v1/incoming-documents/doc-1/events",
                          u"{\"status\":8,\"content\":{\"comment\":\"Пересорт\"}}",
                          u"Ошибка запроса формирования уведомления об уточнении"));
  EXPECT_EQ(GenGetItem(headers_, u"Content-Type"_s), u"application/json"_s);
  EXPECT_THAT(Described(Map({{u"ТипЗапроса"_s, u"ПодписаниеКвитанции"_s},
                             {u"Идентификатор"_s, u"doc-1"_s},
                             {u"ИдентификаторСобытия"_s, u"e-2"_s},
                             {u"ОткрепленнаяПодпись"_s, u"TUlJ"_s}})),
              ElementsAre(u"POST", u"api/v1/incoming-documents/doc-1/events/e-2/signature", u"TUlJ",
                          u"Ошибка подписания квитанции"));
  EXPECT_THAT(Keys(headers_), ElementsAre(u"Content-Encoding", u"Content-Type"));
}

TEST_F(RequestData, BuyersTitle) {
  EXPECT_THAT(
      Described(Map({{u"ТипЗапроса"_s, u"СозданиеФайлаПокупателя"_s}, {u"Идентификатор"_s, u"d"_s}})),
      ElementsAre(u"В запрос \"СозданиеФайлаПокупателя\" не был передан параметр \"ДанныеДляПодписи\"",
                  u"В запрос \"СозданиеФайлаПокупателя\" не был передан параметр \"ДанныеДляПодписи\""));
  const Value acceptance = NewObject(u"Структура", u"АвторПриемки, ДатаПриемки"_s,
                                     NewObject(u"Структура", u"Фамилия, Имя, Отчество, Должность"_s,
                                               u"Иванова"_s, u"Анна"_s, u"Петровна"_s, u"Кладовщик"_s),
                                     DateTime::Make(2024, 3, 5, 3, 0, 0));
  const Value data = NewObject(u"Структура", u"Приемка"_s, acceptance);
  EXPECT_EQ(Described(Map({{u"ТипЗапроса"_s, u"СозданиеФайлаПокупателя"_s},
                           {u"Идентификатор"_s, u"d"_s},
                           {u"ДанныеДляПодписи"_s, data}}))
                .value(2),
            u"{\"status\":4,\"content\":{\"signer\":{},\"author\":{},\"acceptance\":{\"date\":1709596800,"
            u"\"employee\":{\"surname\":\"Иванова\",\"name\":\"Анна\",\"patronymic\":\"Петровна\","
            u"\"position\":\"Кладовщик\",\"authority\":\"\"},\"content_code\":{}}}}")
      << "without a signer: an empty object and an empty authority";
}

TEST_F(RequestData, MarkingSystemAndUnknownTypes) {
  EXPECT_THAT(
      Described(Map({{u"ТипЗапроса"_s, u"СозданиеДокумента"_s},
                     {u"ФорматДокумента"_s, u"MANUAL"_s},
                     {u"ТелоДокументаBase64"_s, u"e30="_s},
                     {u"ОткрепленнаяПодпись"_s, u"TUlJ"_s},
                     {u"ТипДокумента"_s, u"LK_RECEIPT"_s}}),
                u"ГИСМТ"_s),
      ElementsAre(u"POST", u"/api/v3/true-api/lk/documents/create?pg=",
                  u"{\"document_format\":\"MANUAL\",\"product_document\":\"e30=\",\"signature\":\"TUlJ\","
                  u"\"type\":\"LK_RECEIPT\"}",
                  u"Ошибка создания документа "));
  EXPECT_EQ(Described(Map({{u"ТипЗапроса"_s, u"ПолучениеДокументаПоНомеру"_s},
                           {u"НомерДокумента"_s, u"n-1"_s},
                           {u"ИдентификаторТоварнойГруппы"_s, u"milk"_s}}),
                      u"ГИСМТ"_s)
                .value(1),
            u"/api/v3/true-api/doc/n-1/info?pg=milk");
  EXPECT_THAT(
      Described(Map({{u"ТипЗапроса"_s, u"получениедокументапономеру"_s}})),
      ElementsAre(u"В формате АПИ нет обработчика для запроса",
                  u"В формате АПИ нет обработчика для запроса с типом \"получениедокументапономеру\""));
  EXPECT_THAT(Described(Map({{u"ТипЗапроса"_s, u"УточнениеДанных"_s}}), u"ГИСМТ"_s),
              ElementsAre(u"В формате АПИ ГИСМТ нет обработчика для запроса",
                          u"В формате АПИ ГИСМТ нет обработчика для запроса с типом \"УточнениеДанных\""));
}

}  // namespace
}  // namespace tillon::cashier
