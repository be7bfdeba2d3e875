// The typical values, the conversions and the exchange log.
#include "cashier/compiled/document_exchange/tests/exchange_fixture.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

class TypicalValues : public ExchangeTest {
 protected:
  TypicalValues() { Attach(); }
};

TEST_F(TypicalValues, DocumentTypesAndStatuses) {
  const std::pair<int, int> types[] = {{500, 1}, {801, 1}, {502, 2}, {805, 3}, {401, 4},
                                       {402, 5}, {204, 6}, {203, 0}, {0, 0},   {999, 0}};
  for (const auto& [code, typical] : types)
    EXPECT_EQ(получитьтиповоезначениетипадокумента_эдоlite_инт(code), typical) << code;
  const std::pair<int, int> statuses[] = {{0, 0}, {81, 1}, {12, 2}, {13, 3},  {63, 4}, {15, 5},
                                          {7, 7}, {14, 8}, {9, 9},  {44, 10}, {6, -1}, {55, -1}};
  for (const auto& [code, typical] : statuses)
    EXPECT_EQ(получитьтиповоезначениестатусадокумента_эдоlite_инт(code), typical) << code;
  EXPECT_EQ(получитьтиповоезначениестатусадокумента_эдоlite_инт(Value()), -1);

  EXPECT_EQ(получитьтиповоезначениестатусадокумента_гисмт_инт(u"checked_ok"_s), 1) << "upper-cased first";
  EXPECT_EQ(получитьтиповоезначениестатусадокумента_гисмт_инт(u" CHECKED_OK"_s), -1) << "not trimmed";
  EXPECT_EQ(получитьтиповоезначениестатусадокумента_гисмт_инт(u"WAIT_FOR_CONTINUATION"_s), 0);
  EXPECT_EQ(получитьтиповоезначениестатусадокумента_гисмт_инт(u"PARSE_ERROR"_s), 2);
  EXPECT_EQ(получитьтиповоезначениестатусадокумента_гисмт_инт(QString()), -1);
}

TEST_F(TypicalValues, RecordsAreFreshCorrespondences) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  EXPECT_THAT(Keys(result),
              ElementsAre(u"Результат", u"КодСостояния", u"ОписаниеОшибки", u"ПолноеОписаниеОшибки"));
  EXPECT_TRUE(At(result, u"Результат"_s).IsEmpty());
  EXPECT_EQ(At(result, u"КодСостояния"_s), 0);
  EXPECT_EQ(At(result, u"ОписаниеОшибки"_s), QString());
  EXPECT_NE(result.ToObject(), получитьбазовыйвозвратфункции_вар().ToObject());
  const Value product = получитьпустыеданныепродукта_вар();
  EXPECT_EQ(Keys(product).size(), 11);
  EXPECT_EQ(Keys(product).front(), u"КодТовара");
  EXPECT_EQ(Keys(product).back(), u"СуммаНДС");
  EXPECT_TRUE(At(product, u"Цена"_s).IsEmpty());
}

TEST_F(TypicalValues, Conversions) {
  EXPECT_EQ(получитьхостсерверабезпротокола_стр(u"https://edo.example:8443/api/"_s),
            u"edo.example:8443/api/");
  EXPECT_EQ(получитьхостсерверабезпротокола_стр(u"HTTPS://edo.example"_s), u"HTTPS://edo.example");
  EXPECT_EQ(привестистрокуbase64кформатированномузначению_стр(u"QUJD\r\nREVG\r\nR0g="_s), u"QUJDREVGR0g=");
  EXPECT_EQ(привестикодидентификатораупаковкикsscc_стр(u"123456789012345678"_s), u"00123456789012345678");
  EXPECT_EQ(привестикодидентификатораупаковкикsscc_стр(u"12345678901234567890"_s), u"12345678901234567890");

  const Value number = 5;
  EXPECT_EQ(получитьзначениесвойствапродукцииукд_вар(number), 5);
  const Value both = NewObject(u"Соответствие");
  both.Call(u"Вставить", u"previous"_s, 2);
  EXPECT_EQ(получитьзначениесвойствапродукцииукд_вар(both), 2) << "previous when there is no current";
  both.Call(u"Вставить", u"current"_s, 3);
  EXPECT_EQ(получитьзначениесвойствапродукцииукд_вар(both), 3);
  EXPECT_TRUE(получитьзначениесвойствапродукцииукд_вар(NewObject(u"Соответствие")).IsEmpty());
}

TEST_F(TypicalValues, OddDatesOfTheMarkingSystem) {
  const std::pair<const char16_t*, std::optional<DateTime>> cases[] = {
      {u"2023-05-12T10:20:30.123Z", DateTime::Make(2023, 5, 12, 10, 20, 30)},
      {u"2023-05-12T10:20:30+03:00", DateTime::Make(2023, 5, 12, 10, 20, 30)},
      {u"2023-05-12", DateTime::Make(2023, 5, 12)},
      {u"12.05.2023", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& [text, date] : cases) {
    const Value read = преобразоватьстрокустранногоформатавдату(QString::fromUtf16(text));
    if (date) {
      EXPECT_EQ(read, *date) << QString::fromUtf16(text);
    } else {
      EXPECT_TRUE(read.IsEmpty()) << QString::fromUtf16(text);
    }
  }
}

TEST_F(TypicalValues, TableRowsBecomeCorrespondences) {
  const Value table = NewObject(u"ТаблицаЗначений");
  table.Get(u"Колонки").Call(u"Добавить", u"Код"_s);
  table.Get(u"Колонки").Call(u"Добавить", u"Имя"_s);
  for (int i = 1; i <= 2; ++i) {
    const Value row = table.Call(u"Добавить");
    row.Set(u"Код", i);
    row.Set(u"Имя", u"Товар "_s + QString::number(i));
  }
  const Value array = преобразоватьстрокитаблицывсоответствия_вар(table);
  ASSERT_EQ(GenToInteger(array.Call(u"Количество")), 2);
  const Value second = array.Call(u"Получить", 1);
  EXPECT_THAT(Keys(second), ElementsAre(u"Код", u"Имя"));
  EXPECT_EQ(At(second, u"Имя"_s), u"Товар 2"_s);
  EXPECT_EQ(
      GenToInteger(
          преобразоватьстрокитаблицывсоответствия_вар(NewObject(u"ТаблицаЗначений")).Call(u"Количество")),
      0);
}

TEST_F(TypicalValues, TheLogGoesToTheComponentsFolderByDefault) {
  сделатьзаписьвлог(u"  первая строка  "_s);
  сделатьзаписьвлог(u"запрос\nс телом"_s);
  EXPECT_THAT(LogLines(TestPath(u"addins/EDM_logs"_s)),
              ElementsAre(u"первая строка", u"запрос", u"  с телом"))
      << "trimmed after the tab; a line feed of the entry becomes a line of the file";
}

class ExchangeLog : public ExchangeTest {};

TEST_F(ExchangeLog, ASettingNamesTheFolderOrAFileWhoseNameIsTheFolder) {
  Attach({{"путьклогамэдо", TestPath(u"logs/edo"_s).toStdString()}});
  сделатьзаписьвлог(u"в каталог"_s);
  EXPECT_THAT(LogLines(TestPath(u"logs/edo"_s)), ElementsAre(u"в каталог"));

  QDir().mkpath(TestPath(u"other"_s));
  QFile file(TestPath(u"other/edo.txt"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  Attach({{"путьклогамэдо", TestPath(u"other/edo.txt"_s).toStdString()}});
  сделатьзаписьвлог(u"рядом с файлом"_s);
  EXPECT_THAT(LogLines(TestPath(u"other/edo"_s)), ElementsAre(u"рядом с файлом"));
}

TEST_F(ExchangeLog, FlagsFollowTheConfigurationsLevel) {
  for (const auto& [level, calls, detailed] :
       {std::tuple{0, false, false}, {1, true, false}, {2, true, true}}) {
    Attach({{"типведениялогаэдо", level}});
    УстановитьФлагиЛогаЭДО();
    EXPECT_EQ(EdoLog().ВестиЛогЭДО, calls) << level;
    EXPECT_EQ(EdoLog().ВестиПодробныйЛогЭДО, detailed) << level;
  }
  edofunctions_initglobalvar();
  EXPECT_FALSE(EdoLog().ВестиЛогЭДО);
}

}  // namespace
}  // namespace tillon::cashier
