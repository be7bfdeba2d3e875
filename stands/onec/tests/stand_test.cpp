/*
 * Runs a stand built from a small JSON shop and drives it as a 1C client would, through late-bound
 * calls by name on the global context. The fixture makes a new stand for each test, so what one
 * test writes to the journal, the messages or the settings is not seen by the next. Most checks
 * read results back through the same calls; a few look straight into the stand's shop and message
 * log. Refusals are checked as exceptions, from tables of named lambdas. The last test does
 * without the fixture because it has to end the stand while a client still holds the global
 * context.
 */
#include "stands/onec/stand.h"
#include "platform/automation/class_registry.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "stands/onec/shop.h"

namespace tillon::onec {
namespace {

// Made so that the tests can tell neighbours apart: section 3 belongs to the second register
// alone, one right is granted and one denied, and text 7 has both %п1 and %п10, where the first
// name is the beginning of the second.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"Версия": "Касса 5.1.7.19", "ВыключатьКомпьютер": false},
  "rights": {"ПравоВозврата": true, "ПравоСкидки": false},
  "registers": [{"номер": 1, "секции": [1, 2]}, {"номер": 2, "секции": [3]}],
  "language": {"163": "База %п1, файл %п2", "7": "%п1 и %п10"},
  "handlers": {"ProtectedModules.Sale.ПредОбработка": {"refuse": true, "answer": 7}}
})";

class StandTest : public testing::Test {
 protected:
  Variant New(QStringView type, auto&&... args) { return global_.Call(u"NewObject", type, args...); }
  Variant Data() { return global_.Get(u"тиллон5_dataaccess"); }

  // The order matters: the connection comes from the stand, and the global context from the
  // connection.
  std::shared_ptr<Stand> stand_ = Stand::FromJson(kShop);
  Variant connection_ = stand_->Connection();
  Variant global_ = connection_.Get(u"AppDispatch");
};

TEST_F(StandTest, RefusesWhat1CRefuses) {
  const Variant structure = New(u"Структура", u"Цена", 10);
  // A case passes on any automation error, whatever its text, so each lambda should have a single
  // reason to be refused. The last letter is doubled in Количествоо and ТаблицаЗначенийй to make
  // names that are close to real ones but unknown.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"unknown member", [&] { global_.Call(u"НетТакогоМетода"); }},
      {"unknown key", [&] { structure.Get(u"Количествоо"); }},
      {"too many arguments", [&] { structure.Call(u"Количество", 1); }},
      {"too few arguments", [&] { structure.Call(u"Вставить"); }},
      {"wrong type", [&] { New(u"Массив").Call(u"Вставить", u"первый", 1); }},
      {"unknown type", [&] { New(u"ТаблицаЗначенийй"); }},
      {"bad structure key", [&] { structure.Call(u"Вставить", u"1 ключ", 1); }},
      {"index out of range", [&] { New(u"Массив", 2).Call(u"Получить", 2); }},
      {"unknown right", [&] { Data().Call(u"праводоступно", u"ПравоНаВсё"); }},
      {"question with no answer", [&] { global_.Call(u"интерфвопросданет", u"Продолжить?"); }},
      {"unknown format parameter", [&] { global_.Call(u"глФормат", 1, u"ЧДЦ=2; ЧЖ=1"); }},
      {"a change ended that was not begun",
       [&] { Data().Call(u"закончитьизменениевременныхтранзакций", true); }},
  };
  for (const auto& [name, action] : cases) EXPECT_THROW(action(), AutomationError) << name;
  // A temporary transaction written outside a change is a change of its own.
  Data().Call(u"писатьвремтранзакцию", 100, 11, kOmitted, 1, u"1", 1, 1, 1, 1, u"");
  // One row is there although no change was begun, and the refused end of a change in the table
  // above did not get in its way.
  EXPECT_EQ(Data().Call(u"получитьвремтранзакциичека").Call(u"Количество"), 1);
  EXPECT_EQ(RaisedText([&] { New(u"Фигня"); }), u"Тип не определен (Фигня)");
}

TEST_F(StandTest, StructureAndMapKeepTheirItems) {
  // Two keys but one value: the second key exists and is empty, which differs from a key that is
  // absent.
  const Variant structure = New(u"Структура", u"Код, Цена", u"001");
  EXPECT_EQ(structure.Get(u"код"), u"001");
  EXPECT_TRUE(structure.Get(u"Цена").IsEmpty());
  structure.Set(u"Цена", 10.5_cur);
  Variant found;
  // The answer says whether the key exists, and the value comes back through the reference.
  EXPECT_TRUE(structure.Call(u"Свойство", u"цена", ByRef(found)).ToBool());
  EXPECT_EQ(found, 10.5_cur);
  EXPECT_FALSE(structure.Call(u"Свойство", u"Нет", ByRef(found)).ToBool());
  QStringList keys;
  for (const Variant& item : structure) keys.append(item.Get(u"Ключ").ToText());
  // Enumeration follows the order of insertion and gives the keys as they were first spelled,
  // though they were read and written in other cases.
  EXPECT_EQ(keys, QStringList({u"Код"_s, u"Цена"_s}));

  // A key named as one of the structure's methods reads as the key; with arguments the name is the
  // method again.
  const Variant line = New(u"Структура", u"Количество, Удалить", 2.5_cur, u"да");
  EXPECT_EQ(line.Get(u"количество"), 2.5_cur);
  EXPECT_EQ(line.Call(u"Количество"), 2.5_cur);
  line.Set(u"Количество", 3);
  EXPECT_EQ(line.Get(u"Количество"), 3);
  // The first name is the method, since an argument is passed; the second is the key to delete. A
  // call with no argument would have read the key's value instead.
  line.Call(u"Удалить", u"Удалить");
  EXPECT_FALSE(line.Call(u"Свойство", u"Удалить").ToBool());
  // This structure has no key of that name, so the same call reaches the method and counts Код and
  // Цена.
  EXPECT_EQ(structure.Call(u"Количество"), 2);

  const Variant map = New(u"Соответствие");
  map.Call(u"Вставить", 1, u"один");
  // 1 and 1.0 are one key, so this replaces the value and the count below is 2, not 3.
  map.Call(u"Вставить", 1.0, u"снова один");
  map.Call(u"Вставить", structure, u"объект");
  EXPECT_EQ(map.Call(u"Количество"), 2);
  EXPECT_EQ(map.Call(u"Получить", 1), u"снова один");
  EXPECT_EQ(map.Call(u"Получить", structure), u"объект");
  // Another structure as the key finds nothing, and a missing key gives an empty value, not a
  // refusal.
  EXPECT_TRUE(map.Call(u"Получить", New(u"Структура")).IsEmpty());
}

TEST_F(StandTest, ValueTableRowsAreLiveAndKnowTheirIndex) {
  const Variant table = New(u"ТаблицаЗначений");
  const Variant columns = table.Get(u"Колонки");
  columns.Call(u"Добавить", u"Код");
  columns.Call(u"Добавить", u"Сумма");
  std::vector<Variant> rows;
  // Row i holds the number i in both columns, so the expected places and sums below can be worked
  // out from the index.
  for (int i = 0; i < 1000; ++i) {
    rows.push_back(table.Call(u"Добавить"));
    rows.back().Set(u"Код", i);
    rows.back().Set(u"сумма", Currency(i));
  }
  table.Call(u"Удалить", 0);
  // With row 0 gone every later row moves up by one, so row 500 is at 499. The deleted row is
  // still held in rows[0] but belongs to no table, hence -1.
  EXPECT_EQ(table.Call(u"Индекс", rows[500]), 499);
  EXPECT_EQ(table.Call(u"Индекс", rows[0]), -1);
  const Variant inserted = table.Call(u"Вставить", 10);
  // The insertion at 10 moves row 500 back to 500; rows before place 10 stay where the deletion
  // put them.
  EXPECT_EQ(table.Call(u"Индекс", rows[500]), 500);
  EXPECT_EQ(table.Call(u"Индекс", inserted), 10);

  rows[7].Set(u"Сумма", 100);
  // Row 7 is at 6 after the deletion. The change made through the held row shows here, so the
  // table hands out the row itself and not a copy.
  EXPECT_EQ(table.Call(u"Получить", 6).Get(u"Сумма"), 100);
  // 0 to 999 add up to 499500; row 7 now counts 100 in place of 7, which gives 499593. The deleted
  // row held 0, and the inserted row's empty value is no number, so neither changes the sum.
  EXPECT_EQ(table.Call(u"Итог", u"Сумма"), Currency(999 * 1000 / 2 - 7 + 100));
  EXPECT_EQ(table.Call(u"Найти", 42, u"Код"), rows[42]);
  EXPECT_EQ(columns.Call(u"Индекс", columns.Call(u"Найти", u"сумма")), 1);
  // By index, column 1 is Сумма.
  EXPECT_EQ(rows[3].Call(u"Получить", 1), Currency(3));
  EXPECT_EQ(rows[3].Call(u"Владелец"), table);
  EXPECT_THROW(rows[3].Get(u"Цена"), AutomationError);
}

TEST_F(StandTest, ArrayAndValueList) {
  const Variant array = New(u"Массив");
  array.Call(u"Добавить", 1);
  array.Call(u"Вставить", 0, u"a");
  // The upper bound is the last index, not the count: two items give 1.
  EXPECT_EQ(array.Call(u"ВГраница"), 1);
  EXPECT_EQ(array.Call(u"Найти", 1), 1);
  // A value that is not found gives an empty value here, unlike the -1 of a value table's Индекс.
  EXPECT_TRUE(array.Call(u"Найти", 2).IsEmpty());

  const Variant list = New(u"СписокЗначений");
  list.Call(u"Добавить", 5, u"пять");
  const Variant item = list.Call(u"Добавить", 6);
  EXPECT_EQ(list.Call(u"НайтиПоЗначению", 6), item);
  EXPECT_EQ(list.Call(u"Индекс", item), 1);
  // The item is presented by the text it was added with, not by its value 5.
  EXPECT_EQ(global_.Call(u"глПредставлениеОбъекта", list.Call(u"Получить", 0)), u"пять");
  int sum = 0;
  for (const Variant& element : list) sum += element.Get(u"Значение").ToInt();
  EXPECT_EQ(sum, 11);
}

TEST_F(StandTest, TextDocumentFileAndUuid) {
  const QString path = TestPath(u"doc.txt"_s);
  const Variant document = New(u"ТекстовыйДокумент");
  document.Call(u"ДобавитьСтроку", u"Чек №1");
  document.Call(u"ДобавитьСтроку", u"Итог");
  document.Call(u"Записать", path, u"ANSI");
  // ANSI means one byte for a Cyrillic letter, and CRLF follows each line, the last one included.
  EXPECT_EQ(ReadFile(path), QByteArray("\xD7\xE5\xEA \xB9\x31\r\n\xC8\xF2\xEE\xE3\r\n"));
  const Variant read = New(u"ТекстовыйДокумент");
  read.Call(u"Прочитать", path, u"ANSI");
  // Lines are counted from 1, so the second is the last and asking for a third is refused.
  EXPECT_EQ(read.Call(u"ПолучитьСтроку", 2), u"Итог");
  EXPECT_THROW(read.Call(u"ПолучитьСтроку", 3), AutomationError);

  const Variant file = New(u"Файл", path);
  EXPECT_TRUE(file.Call(u"Существует").ToBool());
  EXPECT_EQ(file.Get(u"Расширение"), u".txt");
  // Making the object for a missing file is no error; its absence shows in the answer.
  EXPECT_FALSE(New(u"Файл", TestPath(u"нет.txt"_s)).Call(u"Существует").ToBool());

  const QString text = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
  const Variant id = New(u"УникальныйИдентификатор", text);
  EXPECT_EQ(global_.Call(u"глПредставлениеОбъекта", id), text);
  EXPECT_TRUE(global_.Call(u"СравнитьДваЗначения", id, New(u"УникальныйИдентификатор", text)).ToBool());
  // Without a text the constructor makes a new identifier, which must differ from the fixed one.
  EXPECT_FALSE(global_.Call(u"СравнитьДваЗначения", id, New(u"УникальныйИдентификатор")).ToBool());
  EXPECT_THROW(New(u"УникальныйИдентификатор", u"нет"), AutomationError);
}

TEST_F(StandTest, FormatLikeThePlatform) {
  const DateTime moment = DateTime::Make(2018, 5, 25, 9, 3, 7);
  // The rows come in groups. Digits are grouped by a no-break space unless ЧГ is empty or 0, and
  // ЧДЦ rounds, so -5.5 with no decimals is -6. ЧЦ=5 with ЧВН pads 7 to five digits, still
  // grouped. Zero gives an empty text unless ЧН names one. A date of 1 January of year 1 counts as
  // empty and takes the text of ДП. A text passes through unchanged.
  const std::tuple<Variant, const char16_t*, const char16_t*> cases[] = {
      {1234567.891, u"ЧДЦ=2", u"1\u00A0234\u00A0567,89"},
      {1234567.891, u"ЧДЦ=2; ЧГ=", u"1234567,89"},
      {1234567.891, u"ЧДЦ=2; ЧГ=0", u"1234567,89"},
      {-5.5_cur, u"ЧДЦ=0", u"-6"},
      {2.5_cur, u"ЧДЦ=3; ЧРД=.", u"2.500"},
      {7, u"ЧЦ=5; ЧВН=", u"00\u00A0007"},
      {0, u"ЧДЦ=2", u""},
      {0, u"ЧН=", u""},
      {0, u"ЧДЦ=0; ЧН=0; ЧГ=", u"0"},
      {moment, u"ДФ=dd.MM.yyyy", u"25.05.2018"},
      {moment, u"ДФ='yyyyMMddHHmmss'", u"20180525090307"},
      {moment, u"ДФ=\"гггг-ММ-дд ЧЧ:мм:сс\"", u"2018-05-25 09:03:07"},
      {moment, u"ДЛФ=В", u"9:03:07"},
      {moment, u"ДЛФ=ДД", u"25 мая 2018 г."},
      {DateTime::Make(1, 1, 1), u"ДП=нет даты", u"нет даты"},
      {true, u"БИ=да; БЛ=нет", u"да"},
      {u"текст"_s, u"ЧДЦ=2", u"текст"},
  };
  for (const auto& [value, format, text] : cases) {
    EXPECT_EQ(global_.Call(u"глФормат", value, format), QString::fromUtf16(text))
        << value << " " << QString::fromUtf16(format);
  }
}

TEST_F(StandTest, RoundsAsThePlatform) {
  // Mode 1 takes a half away from zero (2.5 to 3, -2.5 to -3), mode 0 takes it down (2.5 to 2).
  // The double 1.005 is stored slightly below its decimal text, so it rounds to 1.0. 12.3449 must
  // be rounded in one step: going through 12.345 would give 12.35. A negative digit count rounds
  // to tens.
  const std::tuple<Variant, int, int, Variant> cases[] = {
      {2.5_cur, 0, 1, 3_cur}, {2.5_cur, 0, 0, 2_cur},         {-2.5_cur, 0, 1, -3_cur},
      {1.005, 2, 1, 1.0},     {12.3449_cur, 2, 1, 12.34_cur}, {155, -1, 1, 160_cur},
  };
  for (const auto& [number, digits, mode, rounded] : cases) {
    EXPECT_EQ(global_.Call(u"Окр", number, digits, mode), rounded) << number << " " << digits << " " << mode;
  }
  // Left out, the digits are 0 and a half goes up.
  EXPECT_EQ(global_.Call(u"Окр", 2.5_cur), 3_cur);
}

TEST_F(StandTest, ShopAnswersAndKeepsState) {
  const Variant data = Data();
  EXPECT_EQ(global_.Call(u"Метаданные").Call(u"Имя"), u"Касса");
  EXPECT_EQ(data.Call(u"Версия"), u"Касса 5.1.7.19");
  EXPECT_TRUE(data.Call(u"праводоступно", u"правовозврата").ToBool());
  EXPECT_FALSE(data.Call(u"праводоступно", u"ПравоСкидки").ToBool());
  EXPECT_EQ(data.Call(u"получитьккм", 2).Get(u"номер"), 2);
  // Read as a property, with no number, the name gives the first register.
  EXPECT_EQ(data.Get(u"получитьккм").Get(u"номер"), 1);
  Variant section = 3;
  EXPECT_EQ(data.Call(u"получитьккмпосекции", ByRef(section)).Get(u"номер"), 2);
  section = 9;
  // A section of no register gives an empty value, not a refusal.
  EXPECT_TRUE(data.Call(u"получитьккмпосекции", ByRef(section)).IsEmpty());

  data.Call(u"начатьизменениевременныхтранзакций");
  data.Call(u"писатьвремтранзакцию", 100, 11, kOmitted, 1, u"00001", 54.9, 2, 109.8, 1, u"");
  data.Call(u"писатьвремтранзакцию", 102, 90, kOmitted, 1, u"07", 0, 0, 0, 1, u"");
  data.Call(u"закончитьизменениевременныхтранзакций");
  // Deleting works after the change has ended, and leaves the row of type 11 as the single one.
  data.Call(u"удалитьвремтранзакцию", 102);
  const Variant transactions = data.Call(u"получитьвремтранзакциичека");
  ASSERT_EQ(transactions.Call(u"Количество"), 1);
  EXPECT_EQ(transactions.Call(u"Найти", 11, u"ТипТранзакции").Get(u"Сумма"), 109.8);

  Variant rows = New(u"ТаблицаЗначений");
  for (const char16_t* column : {u"ТипТранзакции", u"Сумма"}) rows.Get(u"Колонки").Call(u"Добавить", column);
  for (int type : {11, 125}) rows.Call(u"Добавить").Set(u"ТипТранзакции", type);
  EXPECT_EQ(data.Call(u"записатьтранзакции", ByRef(rows)), 1);
  // The answer is the code given to the first row of the batch: two rows take codes 1 and 2, so
  // the same table written again starts at 3 and its last row has code 4.
  EXPECT_EQ(data.Call(u"записатьтранзакции", ByRef(rows)), 3);
  const auto& journal = stand_->GetShop().journal;
  ASSERT_EQ(journal->Count(), 4);
  EXPECT_EQ((*journal->Rows()[3])[u"ТипТранзакции"], 125);
  EXPECT_EQ((*journal->Rows()[3])[u"КодТранзакции"], 4);
  rows.Get(u"Колонки").Call(u"Добавить", u"Лишняя");
  // A column that the journal does not have refuses the write.
  EXPECT_THROW(data.Call(u"записатьтранзакции", ByRef(rows)), AutomationError);

  // Assigning the text logs it, which the list of messages at the end of the test shows.
  data.Set(u"ЯзыковаяПоддержка",
           data.Call(u"ПолучитьЯзыковуюСтроку", 163, New(u"Структура", u"п1,п2", u"5.0", u"5.1")));
  // %п10 must be read as one name. Replacing %п1 first, without looking further, would give "а и
  // а0".
  EXPECT_EQ(global_.Call(u"получитьязыковуюстроку", 7, New(u"Структура", u"п1,п10", u"а", u"б")), u"а и б");
  EXPECT_EQ(global_.Call(u"получитьязыковуюстроку", 7, New(u"Структура", u"п1,п10", 1234.5_cur, false)),
            u"1\u00A0234,5 и Нет");
  EXPECT_THROW(global_.Call(u"получитьязыковуюстроку", 8), AutomationError);
  global_.Call(u"Сообщить", u"Привет");
  // The answer has to be queued before the question is asked; the table of refusals shows what a
  // question without one does.
  stand_->AnswerNext(u"Да");
  EXPECT_EQ(global_.Call(u"интерфвопросданет", u"Продолжить?"), u"Да");
  EXPECT_EQ(stand_->Messages(), QStringList({u"ЯзыковаяПоддержка: База 5.0, файл 5.1"_s,
                                             u"Сообщить: Привет"_s, u"Вопрос: Продолжить?"_s}));
}

TEST_F(StandTest, HooksAndSharedObjects) {
  const Variant manager = global_.Get(u"менеджеробъектов");
  const Variant modules = manager.Call(u"получитьобщийобъект", u"LogicalModules");
  Variant context;
  // A hook that the shop does not set up gives an empty value.
  EXPECT_TRUE(
      modules.Call(u"получитьобработчик", u"ProtectedModules.Other.ПредОбработка", ByRef(context)).IsEmpty());
  const Variant handler =
      modules.Call(u"получитьобработчик", u"ProtectedModules.Sale.ПредОбработка", ByRef(context));
  EXPECT_TRUE(handler.Get(u"_отказ").ToBool());
  // The method's name is the hook's name in lower case with underscores for dots; 7 is the answer
  // from the shop's JSON.
  EXPECT_EQ(handler.Call(u"protectedmodules_sale_предобработка", 1, u"два"), 7);
  // The handler records its calls: call 0, argument 1.
  EXPECT_EQ(handler.Get(u"Вызовы").Call(u"Получить", 0).Call(u"Получить", 1), u"два");
  EXPECT_THROW(handler.Call(u"protectedmodules_other_предобработка"), AutomationError);

  EXPECT_TRUE(manager.Call(u"получитьобщийобъект", u"МенеджерОплат").IsEmpty());
  int made = 0;
  const LocalClass thing(u"Test.Thing", [&] {
    ++made;
    return ObjectPtr(Structure::Make());
  });
  const Variant created = manager.Call(u"СоздатьОбщийОбъект", u"Test.Thing", u"MAIN");
  // The shared name decides, not the class: a second creation under MAIN gives the first object,
  // so the counter stays at 1.
  EXPECT_EQ(manager.Call(u"СоздатьОбщийОбъект", u"Test.Thing", u"MAIN"), created);
  EXPECT_EQ(manager.Call(u"получитьобщийобъект", u"main"), created);
  EXPECT_EQ(made, 1);
  EXPECT_THROW(manager.Call(u"СоздатьОбщийОбъект", u"No.Such", u"Other"), AutomationError);
  // The registration form is there without being created, and its receipt starts with no rows.
  EXPECT_EQ(manager.Call(u"получитьобщийобъект", u"Регистрация.Форма").Get(u"составчека").Call(u"Количество"),
            0);
}

TEST_F(StandTest, TheConfigurationsNumberTextAndTypeFunctions) {
  // Spaces around the number are dropped, and both comma and point mark decimals. What reads as no
  // number gives 0, and so does an empty value. The last row is beyond 32 bits.
  const std::pair<Variant, Variant> numbers[] = {
      {u"5"_s, 5},
      {u" 7 "_s, 7},
      {u"-12,5"_s, -12.5_cur},
      {u"0.25"_s, 0.25_cur},
      {u"1E3"_s, 1000},
      {u"abc"_s, 0},
      {u""_s, 0},
      {Variant(), 0},
      {true, 1},
      {3.5_cur, 3.5_cur},
      {u"12345678901234"_s, int64_t{12345678901234}},
  };
  for (const auto& [value, number] : numbers) {
    // The call takes its argument by reference, and the table's values are const, so it gets a
    // copy.
    Variant given = value;
    EXPECT_EQ(global_.Call(u"общчисло", ByRef(given)), number) << PresentationOf(value).toStdString();
  }
  Variant letters = u"ABC"_s;
  EXPECT_EQ(global_.Call(u"ОбщЧисло", ByRef(letters), -1), -1) << "the default where no number reads";

  Variant code = u"46017"_s;
  // Five characters padded to eight take three zeros.
  EXPECT_EQ(global_.Call(u"дополнитьстрокуслева", ByRef(code), 8, u"0"), u"00046017");
  EXPECT_EQ(code, u"46017") << "the text itself stays";
  // A text longer than the width is not cut.
  EXPECT_EQ(global_.Call(u"дополнитьстрокуслева", u"123456", 4, u"0"), u"123456");

  // Types are compared through the stand itself, the value's own type against the type looked up
  // by name.
  const auto same_type = [&](const Variant& value, QStringView name) {
    return global_
        .Call(u"СравнитьДваЗначения", global_.Call(u"получитьтипзначенияпеременной", value),
              global_.Call(u"получитьтиппоимени", name))
        .ToBool();
  };
  EXPECT_TRUE(same_type(New(u"Массив"), u"массив"));
  EXPECT_TRUE(same_type(New(u"Соответствие"), u"Соответствие"));
  EXPECT_TRUE(same_type(DateTime::Make(2026, 1, 5), u"Дата"));
  EXPECT_TRUE(same_type(u"текст"_s, u"Строка"));
  EXPECT_TRUE(same_type(New(u"УникальныйИдентификатор"), u"УникальныйИдентификатор"));
  EXPECT_FALSE(same_type(New(u"Структура"), u"Форма"));
  EXPECT_FALSE(same_type(1, u"Строка"));

  const Variant info = global_.Call(u"получитьструктуруинформацииодрайвере");
  EXPECT_EQ(info.Get(u"epf"), u"");
  EXPECT_NE(info.ToObject(), global_.Call(u"получитьструктуруинформацииодрайвере").ToObject())
      << "a new one each time";

  Variant disk;
  // The empty value is filled in by the call; leaving the argument out altogether is refused
  // below.
  global_.Call(u"сброситьбуфердиска", ByRef(disk));
  EXPECT_EQ(disk, u"/") << "the disk of the information base, written back";
  EXPECT_EQ(stand_->Messages().back(), u"СброситьБуферДиска: /");

  const std::pair<const char*, std::function<void()>> refused[] = {
      {"unknown type name", [&] { global_.Call(u"получитьтиппоимени", u"Фигня"); }},
      {"padding a number", [&] { global_.Call(u"дополнитьстрокуслева", 12, 8, u"0"); }},
      {"no filler", [&] { global_.Call(u"дополнитьстрокуслева", u"1", 8, u""); }},
      {"flushing disk 1", [&] { global_.Call(u"сброситьбуфердиска", 1); }},
      {"flushing with no disk", [&] { global_.Call(u"сброситьбуфердиска"); }},
      {"a number of nothing", [&] { global_.Call(u"общчисло"); }},
      {"driver info of something", [&] { global_.Call(u"получитьструктуруинформацииодрайвере", 1); }},
      {"a base setting without its value",
       [&] { Data().Call(u"отт_установитьнастройкубд", u"КодОперации"); }},
  };
  for (const auto& [name, action] : refused) EXPECT_THROW(action(), AutomationError) << name;
}

TEST_F(StandTest, TheDataModuleKeepsLanguagePacksAndBaseSettings) {
  Data().Call(u"загрузитьязыковойпакет", u"FPrinters/Fiscal.epf");
  EXPECT_EQ(stand_->GetShop().language_packs, QStringList{u"FPrinters/Fiscal.epf"_s});
  Data().Call(u"отт_установитьнастройкубд", u"РаботатьВОбщейБазе", true);
  Data().Call(u"ОТТ_УстановитьНастройкуБД", u"КодОперации", 6);
  // The second write replaces 6. The method's name is spelled in two ways to show that both reach
  // the same settings.
  Data().Call(u"отт_установитьнастройкубд", u"КодОперации", 7);
  EXPECT_EQ(Variant(stand_->GetShop().base_settings).Get(u"КодОперации"), 7);
  EXPECT_EQ(Variant(stand_->GetShop().base_settings).Get(u"работатьвобщейбазе"), true);
}

TEST(StandLifetime, WhatTheShopHoldsDoesNotKeepItAlive) {
  std::weak_ptr<Stand> ended;
  Variant global;
  {
    const auto stand = Stand::FromJson(kShop);
    ended = stand;
    global = stand->Global();
    const Variant form = global.Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.Форма");
    // The form's row now holds the data module, and the stand's shop holds the form. If the data
    // module held the stand strongly in turn, the three would keep each other alive.
    form.Get(u"составчека").Call(u"Добавить").Set(u"товар", global.Get(u"тиллон5_dataaccess"));
  }
  // The block's strong reference is gone, so an unexpired pointer would mean that something inside
  // the shop still owns the stand.
  EXPECT_TRUE(ended.expired());
  // The global context outlives the stand and must refuse with a text of its own instead of
  // reaching into what is gone.
  EXPECT_EQ(RaisedText([&] { global.Get(u"тиллон5_dataaccess"); }), u"Сеанс 1С завершен");
}

}  // namespace
}  // namespace tillon::onec
