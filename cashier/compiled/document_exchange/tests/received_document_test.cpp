// Reading a received EDO Lite document into the tables of the configuration's document.
#include "cashier/compiled/document_exchange/tests/exchange_fixture.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

class ReceivedDocument : public ExchangeTest {
 protected:
  ReceivedDocument() { Attach({}, {{"session_offset", 3 * 3600}}); }
  // The content as a configuration that reads JSON objects into correspondences gives it.
  static Value Read(const Json& json) {
    if (json.is_object()) {
      const Value map = NewObject(u"Соответствие");
      for (const auto& [key, value] : json.items())
        map.Call(u"Вставить", QString::fromStdString(key), Read(value));
      return map;
    }
    if (json.is_array()) {
      const Value array = NewObject(u"Массив");
      for (const Json& item : json) array.Call(u"Добавить", Read(item));
      return array;
    }
    if (json.is_string()) return QString::fromStdString(json.get<std::string>());
    if (json.is_number()) return json.get<int>();
    return {};
  }
  static Value Fetched(int type, const Json& content) {
    const Value fetched = NewObject(u"Соответствие");
    fetched.Call(u"Вставить", u"ТелоДокумента"_s, Read(content));
    fetched.Call(u"Вставить", u"ТекстДокумента"_s, u"{}"_s);
    fetched.Call(u"Вставить", u"СтатусДокумента"_s, 1);
    fetched.Call(u"Вставить", u"ВходящийНомер"_s, u"УПД-17"_s);
    fetched.Call(u"Вставить", u"ТипДокумента"_s, type);
    return fetched;
  }
  // The rows of a table, each as "column=value" joined by "; " over the columns given.
  static QStringList Rows(const Value& table, std::initializer_list<QStringView> columns) {
    QStringList rows;
    for (const Value row : table) {
      QStringList cells;
      for (const QStringView column : columns) cells << GenString(row.Get(column));
      rows << cells.join(u"; "_s);
    }
    return rows;
  }
};

TEST_F(ReceivedDocument, GoodsCodesAndSumsOfATransferDocument) {
  const Json content = {{"date", 1709629200},
                        {"total_price", 2400},
                        {"total_price_without_vat", 2000},
                        {"products",
                         {{{"code", "101"},
                           {"name", "Обувь"},
                           {"price_per_unit", 600},
                           {"quantity", 2},
                           {"price", 1200},
                           {"vat_amount", 200},
                           {"unit", {{"id", "796"}, {"name", "шт"}}},
                           {"vat_rate", "без ндс"},
                           {"good_identification_numbers",
                            {{{"id", "123456789012345678"},
                              {"cis", {"0104600000000017ABC", "short"}},
                              {"pack_num", {"0104600000000024XYZ"}}},
                             {{"cis", {"0104600000000031QQQ"}}}}}},
                          {{"code", "102"},
                           {"name", "Шнурки"},
                           {"price_per_unit", 50},
                           {"quantity", 1},
                           {"price", 60},
                           {"price_without_vat", 50},
                           {"vat_amount", 10},
                           {"vat_rate", "10 %"}}}}};
  const Value read = прочитатьполученныйдокумент_эдоlite_вар(Fetched(800, content));
  const Value document = At(read, u"Результат"_s);
  ASSERT_FALSE(document.IsEmpty()) << At(read, u"ПолноеОписаниеОшибки"_s).ToText();
  EXPECT_THAT(Keys(document),
              ElementsAre(u"ТекстДокумента", u"СтатусДокумента", u"ДатаДокумента", u"НомерДокумента",
                          u"Сумма", u"СуммаБезНДС", u"Товары", u"КодыМаркировки", u"Суммы"));
  EXPECT_EQ(At(document, u"ДатаДокумента"_s), DateTime::Make(2024, 3, 5, 12, 0, 0))
      << "09:00 universal, session +3";
  EXPECT_THAT(Rows(At(document, u"Товары"_s), {u"ИдентификаторСтрокиТовара", u"КодТовара",
                                               u"ЕдиницаИзмерения", u"Сумма", u"СтавкаНДС", u"СуммаНДС"}),
              ElementsAre(u"1; 101; 796; 1000; БезНДС; 200", u"2; 102; ; 50; 20; 10"))
      << "the sum less VAT without price_without_vat; a rate of \"10 %\" is 20";
  EXPECT_THAT(Rows(At(document, u"КодыМаркировки"_s), {u"ИдентификаторСтрокиТовара", u"КодИдентификации",
                                                       u"КодИдентификацииРодитель", u"КоличествоУпаковок"}),
              ElementsAre(u"1; 0104600000000017ABC; 00123456789012345678; 1",
                          u"1; 0104600000000024XYZ; 00123456789012345678; 1", u"1; 00123456789012345678; ; 2",
                          u"1; 0104600000000031QQQ; ; 1"))
      << "short codes are dropped; the package row follows its codes";
  EXPECT_THAT(Rows(At(document, u"Суммы"_s), {u"СтавкаНДС", u"СуммаБезНДС", u"СуммаНДС"}),
              ElementsAre(u"БезНДС; 0; 200"))
      << "only the product with codes, with its own sum without VAT";
}

TEST_F(ReceivedDocument, CorrectionsTakeTheCurrentValues) {
  const Json content = {{"date", 1709629200},
                        {"products",
                         {{{"code", {{"previous", "7"}}},
                           {"name", {{"current", "Новое"}, {"previous", "Старое"}}},
                           {"quantity", {{"current", 3}, {"previous", 5}}},
                           {"price_without_vat", 90},
                           {"vat_rate", {{"current", "0%"}}}}}}};
  const Value document = At(прочитатьполученныйдокумент_эдоlite_вар(Fetched(400, content)), u"Результат"_s);
  EXPECT_THAT(
      Rows(At(document, u"Товары"_s), {u"КодТовара", u"НаименованиеТовара", u"Количество", u"СтавкаНДС"}),
      ElementsAre(u"7; Новое; 3; 0"));
}

TEST_F(ReceivedDocument, DocumentsWithoutContentOrProducts) {
  EXPECT_EQ(At(прочитатьполученныйдокумент_эдоlite_вар(Fetched(500, nullptr)), u"ПолноеОписаниеОшибки"_s),
            u"Не удалось прочитать документ ЭДО. В документе отсутствует свойство \"content\""_s);
  EXPECT_EQ(
      At(прочитатьполученныйдокумент_эдоlite_вар(Fetched(500, {{"date", 1}})), u"ПолноеОписаниеОшибки"_s),
      u"Не удалось прочитать документ ЭДО. В документе ЭДО не указана продукция"_s);
  const Value empty =
      At(прочитатьполученныйдокумент_эдоlite_вар(Fetched(500, {{"date", 1}, {"products", Json::array()}})),
         u"Результат"_s);
  EXPECT_EQ(GenToInteger(At(empty, u"Товары"_s).Call(u"Количество")), 0);
}

}  // namespace
}  // namespace tillon::cashier
