#include "cashier/runtime/hooks.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/shared_procedures.h"
#include "cashier/runtime/upward_calls.h"
#include "platform/core/crypto.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"ВыключатьКомпьютер": false, "ПерезапуститьПО": false},
  "registers": [{"номер": 1, "секции": [1, 2]}, {"номер": 2, "секции": [3]}]
})";

class RuntimeTest : public testing::Test {
 protected:
  RuntimeTest() { SetConnection(Value(stand_->Connection())); }
  ~RuntimeTest() override { SetConnection({}); }

  template <class... Arguments>
  static Value New(QStringView type, Arguments&&... arguments) {
    return NewObject(type, std::forward<Arguments>(arguments)...);
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
};

TEST_F(RuntimeTest, ValuesCallSetAndPassByReferenceOrLeaveOut) {
  const Value structure = New(u"Структура", u"Код", u"001"_s);
  structure.Call(u"Вставить", u"Цена", kOmitted);
  EXPECT_TRUE(structure.Get(u"Цена").IsEmpty());
  EXPECT_EQ(structure.Call(u"Количество", kOmitted), 2) << "a lone omitted argument is none";
  structure.Set(u"Цена", 54.9_cur);

  QString code;
  Value price;
  EXPECT_TRUE(structure.Call(u"Свойство", u"Код", ByRef(code)).ToBool());
  EXPECT_TRUE(structure.Call(u"Свойство", u"цена", ByRef(price)).ToBool());
  EXPECT_EQ(code, u"001");
  EXPECT_EQ(price, 54.9_cur);
  EXPECT_FALSE(structure.Call(u"Свойство", u"Нет", ByRef(code)).ToBool());
  EXPECT_EQ(code, u"") << "by reference, the variable gets what 1C left in it";

  EXPECT_EQ(RaisedText([&] { structure.Call(u"Вставить"); }),
            HResultText(hr::kBadParamCount) + u" (Вставить)");
  EXPECT_EQ(RaisedText([&] { structure.Get(u"Нет"); }), u"Method 'Нет' not supported by automation object");
  EXPECT_THAT(RaisedText([] { Value().Get(u"Имя"); }), HasText(u"Имя"));
}

TEST_F(RuntimeTest, TextFunctions) {
  EXPECT_EQ(GenStrFind(u"abc"_s, u""_s), 0);
  EXPECT_EQ(GenStrFind(u"abc"_s, u"ab"_s), 1);
  EXPECT_EQ(GenStrFind(u"Чек №5: итог"_s, u"итог"_s), 9);
  EXPECT_EQ(GenStrFind(u"😀x"_s, u"x"_s), 3);
  EXPECT_EQ(GenStrFind(u"abc"_s, u"d"_s), 0);

  const QString text = u"abcdef"_s;
  EXPECT_EQ(GenMid(text, 3, 10), u"cdef");
  EXPECT_EQ(GenMid(text, 0, 2), u"ab");
  EXPECT_EQ(GenMid(text, 7, 1), u"");
  EXPECT_EQ(GenMid(text, 2, -1), u"bcdef");
  EXPECT_EQ(GenMid(text, 2, 0), u"");
  EXPECT_EQ(GenLeft(text, -1), u"");
  EXPECT_EQ(GenLeft(text, 9), text);
  EXPECT_EQ(GenRight(text, 2), u"ef");
  EXPECT_EQ(GenRight(text, 0), u"");

  const QString lines = u"a\r\nb"_s;
  EXPECT_EQ(GenStrGetLine(lines, 1), u"a\r");
  EXPECT_EQ(GenStrGetLine(lines, 2), u"b");
  EXPECT_EQ(GenStrGetLine(lines, 3), u"");
  EXPECT_EQ(GenStrGetLine(lines, 0), u"");
  EXPECT_EQ(GenStrLineCount(u""_s), 1);
  EXPECT_EQ(GenStrLineCount(lines), 2);

  EXPECT_EQ(GenStrOccurrenceCount(u"aaa"_s, u"aa"_s), 1);
  EXPECT_EQ(GenStrOccurrenceCount(u"a;b;c"_s, u";"_s), 2);
  EXPECT_EQ(GenStrOccurrenceCount(u"abc"_s, u""_s), 0);
  EXPECT_EQ(GenStrReplace(u"Аа-аА"_s, u"а"_s, u"б"_s), u"Аб-бА");
  EXPECT_EQ(GenStrReplace(u"aaa"_s, u"aa"_s, u"b"_s), u"ba");
  EXPECT_EQ(GenStrReplace(u"abc"_s, u""_s, u"x"_s), u"abc");

  EXPECT_EQ(GenTrimAll(u"\t a\u00A0 \n"_s), u"a\u00A0");
  EXPECT_EQ(GenTrimLeft(u"  a "_s), u"a ");
  EXPECT_EQ(GenTrimRight(u"  a "_s), u"  a");
  EXPECT_TRUE(GenIsBlankString(u" \r\n"_s));
  EXPECT_FALSE(GenIsBlankString(u"\u00A0"_s));
  EXPECT_EQ(GenChar(0x416), u"Ж");
  EXPECT_EQ(GenStrLen(u"Чек"_s), 3);
}

TEST_F(RuntimeTest, DatesFromLiteralsAndText) {
  const std::pair<const char16_t*, DateTime> cases[] = {
      {u"20180525", DateTime::Make(2018, 5, 25)},
      {u"19900101132343", DateTime::Make(1990, 1, 1, 13, 23, 43)},
      {u"00010101", DateTime::Make(1, 1, 1)},
      {u"00010101010100", DateTime::Make(1, 1, 1, 1, 1)},
      {u"11900101", DateTime::Make(1190, 1, 1)},
      {u"25.05.2018", DateTime::Make(1, 1, 1)},  // cut as yyyy MM dd, it names no day
      {u"ab.c", DateTime::Make(1, 1, 1)},
  };
  for (const auto& [text, moment] : cases)
    EXPECT_EQ(GenTextToDate(QString::fromUtf16(text)), moment) << QString::fromUtf16(text);
  for (const char16_t* text : {u"2018", u"", u"2018052X"}) {
    EXPECT_THROW(GenTextToDate(QString::fromUtf16(text)), ConvertError) << QString::fromUtf16(text);
  }
  EXPECT_EQ(GenDateToText(DateTime::Make(2024, 2, 9, 7, 5, 3)), u"09.02.2024 07:05:03");
}

TEST_F(RuntimeTest, Conversions) {
  EXPECT_EQ(GenString(10.5_cur), u"10,5");
  EXPECT_EQ(GenString(2.25), u"2,25");
  EXPECT_EQ(GenString(true), u"True");
  EXPECT_EQ(GenString(Value()), u"");
  EXPECT_EQ(GenString(kNull), u"");
  EXPECT_EQ(GenString(DateTime::Make(2018, 5, 25)), u"25.05.2018 00:00:00");
  EXPECT_EQ(GenString(New(u"Структура")), u"Структура");

  EXPECT_EQ(GenToInteger(u"12"_s), 12);
  EXPECT_EQ(GenToInteger(12.5), 12);
  EXPECT_EQ(GenToInteger(13.5_cur), 14);
  EXPECT_THAT(RaisedText([] { GenToInteger(u"12а"_s); }), HasText(u"12а"));
  EXPECT_EQ(GenToInteger(u" -12"_s), -12);
  // The configuration's texts are decimal: Pascal's hexadecimal forms are no numbers here.
  for (const QStringView text : {u"$1F", u"0x1F", u"0X10", u"2147483648", u""})
    EXPECT_THAT(RaisedText([&] { GenToInteger(text.toString()); }), HasText(text.toString()))
        << text.toString();
  EXPECT_EQ(GenToInteger(u"-2147483648"_s), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(RaisedText([] { GenToInteger(true); }), u"Невозможно сконвертировать в LongInt значение: True");
  EXPECT_EQ(RaisedText([] { GenToInteger(Value()); }), u"Невозможно сконвертировать в LongInt значение: ");

  EXPECT_EQ(GenToFloat(u"10,25"_s), 10.25_cur);
  EXPECT_EQ(GenToFloat(3), 3_cur);
  EXPECT_EQ(RaisedText([] { GenToFloat(DateTime::Make(2018, 5, 25)); }),
            u"Невозможно сконвертировать во Float значение: 25.05.2018 00:00:00");
  EXPECT_TRUE(GenToBoolean(u"True"_s));
  EXPECT_FALSE(GenToBoolean(0));
  EXPECT_EQ(FromValue<bool>(1), true);
}

TEST_F(RuntimeTest, FilledAndConditional) {
  const Value filled_structure = New(u"Структура", u"а", 1);
  const std::pair<Value, bool> filled[] = {
      {Value(), false},
      {kNull, false},
      {0, false},
      {0.5, true},
      {Currency(), false},
      {u""_s, false},
      {u" "_s, true},
      {EmptyDate1C(), false},
      {FirstDay(), true},
      {false, true},
      {New(u"Структура"), false},
      {filled_structure, true},
      {New(u"Массив", 1), true},
      {New(u"УникальныйИдентификатор"), true},  // answers neither Количество nor Пустая
  };
  for (const auto& [value, expected] : filled) EXPECT_EQ(GenValueIsFilled(value), expected) << value;

  const Value a = u"a"_s, b = u"b"_s;
  const std::pair<Value, Value> iif[] = {
      {1, a},
      {0, b},
      {u"x"_s, a},
      {u""_s, b},
      {true, a},
      {FirstDay(), b},
      {EmptyDate1C(), a},
      {Value(), Value()},
      {kNull, Value()},
      {filled_structure, Value()},
  };
  for (const auto& [condition, expected] : iif) EXPECT_EQ(GenIif(condition, a, b), expected) << condition;
}

TEST_F(RuntimeTest, IndexedAccessToCollections) {
  const Value structure = New(u"Структура", u"Цена", 10);
  EXPECT_EQ(GenGetItem(structure, u"цена"_s), 10);
  EXPECT_TRUE(GenGetItem(structure, u"Нет"_s).IsEmpty());
  Value result = 1;
  GenSetItem(u"Скидка"_s, structure, 2, result);
  EXPECT_EQ(structure.Get(u"скидка"), 2);

  const Value map = New(u"Соответствие");
  GenSetItem(5, map, u"пять"_s, result);
  EXPECT_EQ(GenGetItem(map, 5), u"пять");

  const Value array = New(u"Массив");
  array.Call(u"Добавить", u"a"_s);
  EXPECT_EQ(GenGetItem(array, 0), u"a");
  EXPECT_TRUE(GenGetItem(array, 3).IsEmpty());
  GenSetItem(0, array, u"b"_s, result);
  EXPECT_EQ(array.Call(u"Количество"), 1) << "an item is replaced, not inserted";
  EXPECT_EQ(GenGetItem(array, 0), u"b");

  const Value table = New(u"ТаблицаЗначений");
  table.Get(u"Колонки").Call(u"Добавить", u"Код");
  table.Get(u"Колонки").Call(u"Добавить", u"Сумма");
  const Value row = table.Call(u"Добавить");
  EXPECT_EQ(GenIndexOfKey(row, u"сумма"_s), 1);
  GenSetItem(u"Сумма"_s, row, 7.5_cur, result);
  EXPECT_EQ(row.Get(u"Сумма"), 7.5_cur);
  EXPECT_EQ(GenGetItem(row, u"Сумма"_s), 7.5_cur);
  EXPECT_EQ(GenIndexOfKey(row, u"Нет"_s), -1);
  EXPECT_EQ(GenIndexOfKey(New(u"ТекстовыйДокумент"), u"Код"_s), -1);

  result = 1;
  GenSetItem(u"Код"_s, New(u"ТекстовыйДокумент"), 1, result);
  EXPECT_TRUE(result.IsEmpty());

  Variant params[] = {1, u"два"_s};
  EXPECT_EQ(GenGetParam(params, 1), u"два");
  EXPECT_TRUE(GenGetParam(params, 2).IsEmpty());
  GenPutParam(params, 0, 5);
  GenPutParam(params, 7, 5);
  EXPECT_EQ(params[0], 5);
}

TEST_F(RuntimeTest, ForEachWalksCollectionsAndRefusesOthers) {
  int count = 0;
  for (const Value row : Value(New(u"Массив", 3))) count += row.IsEmpty();
  for (const Value nothing : Value()) count += 100 + nothing.IsEmpty();
  EXPECT_EQ(count, 3);
  EXPECT_EQ(RaisedText([&] {
              for (const Value item : New(u"ТекстовыйДокумент")) count += item.IsEmpty();
            }),
            u"Object does not support enumeration (IEnumVariant)");

  const DataModule data = DataModule::Get();
  QList<int> numbers;
  for (const Register kkm : data.Registers()) numbers.append(kkm.Number());
  EXPECT_EQ(numbers, QList<int>({1, 2}));
  EXPECT_EQ(data.Registers().Count(), 2);
}

// A configuration's handler: it records what it was given, answers `answer`, writes "изменено" into
// a by-reference text and true into a Boolean, and refuses when told.
class Handler : public Automated<Handler> {
 public:
  static const MemberTable<Handler>& Members() {
    using Row = Member<Handler>;
    static const MemberTable<Handler> table{
        Row::Property(1, u"refuse", u"_отказ", &Handler::refuse),
        Row::Property(2, u"result", u"_результатвызова", &Handler::result),
        Row::Method(3, u"pre", u"protectedmodules_sale_предобработка", &Handler::Run),
        Row::Method(4, u"post", u"protectedmodules_sale_постобработка", &Handler::Run),
        Row::Method(5, u"odd", u"protectedmodules_addrelatedgood_предобработка", &Handler::Run),
    };
    return table;
  }

  Variant Run(QString& text, bool& flag) {
    calls.append(text + (flag ? u" да" : u" нет"));
    text = u"изменено"_s;
    flag = true;
    return answer;
  }

  bool refuse = false;
  Variant result;
  Variant answer = 42;
  QStringList calls;
};

// The shape of a compiled function with both hooks.
int32_t Sale_инт(Value& form, QString& text, bool flag, int& body_runs) {
  if (auto taken =
          PreProcess(FindHook({u"ProtectedModules.Sale.ПредОбработка"}, ByRef(form)), ByRef(text), flag))
    return FromValue<int32_t>(*taken);
  ++body_runs;
  const int32_t result = GenStrLen(text);
  return PostProcess(FindHook({u"ProtectedModules.Sale.ПостОбработка"}, ByRef(form)), result, ByRef(text),
                     flag);
}

TEST_F(RuntimeTest, HooksTakeOverOrCorrectAProcedure) {
  Value form;
  QString text = u"чек"_s;
  int runs = 0;
  EXPECT_EQ(Sale_инт(form, text, true, runs), 3);
  EXPECT_EQ(runs, 1);

  const auto handler = std::make_shared<Handler>();
  stand_->SetHandler(u"ProtectedModules.Sale.ПредОбработка"_s, handler);
  handler->refuse = true;
  EXPECT_EQ(Sale_инт(form, text, true, runs), 42);
  EXPECT_EQ(runs, 1) << "a refusal before the body skips it";
  EXPECT_EQ(text, u"изменено");
  EXPECT_EQ(handler->calls, QStringList({u"чек да"_s}));

  handler->refuse = false;
  text = u"чек"_s;
  EXPECT_EQ(Sale_инт(form, text, false, runs), 8) << "the body sees what the handler wrote";
  EXPECT_EQ(runs, 2);

  stand_->SetHandler(u"ProtectedModules.Sale.ПредОбработка"_s, {});
  stand_->SetHandler(u"ProtectedModules.Sale.ПостОбработка"_s, handler);
  text = u"чек"_s;
  EXPECT_EQ(Sale_инт(form, text, true, runs), 3) << "no refusal after the body keeps its result";
  EXPECT_EQ(handler->result, 3);
  EXPECT_EQ(text, u"изменено");
  handler->refuse = true;
  handler->answer = u"17"_s;
  EXPECT_EQ(Sale_инт(form, text, true, runs), 17);
  EXPECT_EQ(runs, 4);

  const HookName odd{u"ProtectedModules.AddGoodWithGroup.ПредОбработка",
                     u"protectedmodules_addrelatedgood_предобработка"};
  stand_->SetHandler(u"ProtectedModules.AddGoodWithGroup.ПредОбработка"_s, handler);
  bool flag = false;
  EXPECT_EQ(PreProcessWithResult(FindHook(odd), Value(), ByRef(text), flag), Value(u"17"_s));
  EXPECT_TRUE(handler->result.IsEmpty());
  EXPECT_FALSE(flag) << "1C passes a Boolean by value";

  stand_->SetHandler(u"ProtectedModules.Sale.ПостОбработка"_s, New(u"Структура"));
  EXPECT_THAT(RaisedText([&] { Sale_инт(form, text, true, runs); }), HasText(u"not supported"))
      << "a broken handler fails the call";

  stand_->ShareObject(u"LogicalModules"_s, Value());
  EXPECT_THAT(RaisedText([&] { Sale_инт(form, text, true, runs); }), HasText(u"получитьобработчик"))
      << "a configuration without LogicalModules fails the call";
  EXPECT_EQ(runs, 5);
}

TEST(HookNameTest, TheMethodIsTheHookInLowerCaseWithUnderscores) {
  const std::pair<HookName, const char16_t*> cases[] = {
      {{u"ProtectedModules.GetWeightFromScale.ПостОбработка"},
       u"protectedmodules_getweightfromscale_постобработка"},
      {{u"Контекст.ДобавитьПозициюПоКодуАртикулу.ПредОбработка"},
       u"контекст_добавитьпозициюпокодуартикулу_предобработка"},
      {{u"_ЗащищеннаяКомпонента.ФункцияФормыCheckOperation_ReturnOneCheckByNumber.ПредОбработка"},
       u"_защищеннаякомпонента_функцияформыcheckoperation_returnonecheckbynumber_предобработка"},
      {{u"ProtectedModules.ЗаполнитьТаблицуРежимов.ПостОбработка",
        u"mainformdesign_заполнитьтаблицурежимов_постобработка"},
       u"mainformdesign_заполнитьтаблицурежимов_постобработка"},
  };
  for (const auto& [name, method] : cases) EXPECT_EQ(name.Method(), QString::fromUtf16(method));
}

TEST_F(RuntimeTest, ClearingTellsHowTheWorkplaceEnds) {
  const std::tuple<bool, bool, int> cases[] = {
      {true, true, 1}, {true, false, 1}, {false, true, 4}, {false, false, 3}};
  const Value data = DataModule::Get().value();
  for (const auto& [shut_down, restart, kind] : cases) {
    Modules().checkoperation = New(u"Структура");
    data.Set(u"ВыключатьКомпьютер", shut_down);
    data.Set(u"ПерезапуститьПО", restart);
    EXPECT_EQ(ClearObjects(), kind) << shut_down << restart;
    EXPECT_TRUE(Modules().checkoperation.IsEmpty());
  }
}

TEST_F(RuntimeTest, SharedProcedures) {
  const DataModule data = DataModule::Get();
  const Register first = data.GetRegister(1);
  const Value line = New(u"Структура", u"номерлуккм", 1);
  EXPECT_TRUE(isvalidkkm_бул(first.value(), line));
  EXPECT_FALSE(isvalidkkm_бул(data.GetRegister(2).value(), line));
  EXPECT_FALSE(isvalidkkm_бул(Value(), line));
  EXPECT_TRUE(isvalidsectionforkkm_бул(first.value(), 2));
  EXPECT_FALSE(isvalidsectionforkkm_бул(first.value(), 3));
  EXPECT_FALSE(isvalidsectionforkkm_бул(first.value(), 9));
  EXPECT_TRUE(двадробныхравны_бул(1.5_cur, 1.5_cur));
  EXPECT_FALSE(двацелыхравны_бул(1, 2));

  const auto right = [](const QString& hex) {
    return QString::fromLatin1(
        Digest(DigestKind::kSha256, QByteArray::fromHex(hex.toLatin1())).toHex().toUpper());
  };
  EXPECT_EQ(testsha256_стр(right), u"");
  EXPECT_EQ(testsha256_стр([](const QString&) { return u" "_s; }), u"Ошибка формирования SHA256");
  EXPECT_EQ(testsha256_стр([](const QString& hex) { return hex; }),
            u"Ошибка в результате формирования SHA256");
}

TEST_F(RuntimeTest, ViewsReadTheShopAfresh) {
  const DataModule data = DataModule::Get();
  data.BeginTransactionChanges();
  Value section = 1;
  data.WriteTransaction(100, 11, kOmitted, ByRef(section), u"00001"_s, 54.9_cur, 2, 109.8_cur, 1, u""_s);
  data.EndTransactionChanges();
  QList<int> codes;
  for (const Transaction transaction : data.CheckTransactions()) {
    codes.append(transaction.Code());
    EXPECT_EQ(transaction.Type(), 11);
    EXPECT_EQ(transaction.Sum(), 109.8_cur);
  }
  EXPECT_EQ(codes, QList<int>({100}));
  data.DeleteTransaction(100);
  EXPECT_EQ(data.CheckTransactions().Count(), 0);

  const Check check = Check::Get();
  const Value line = check.Lines().value().Call(u"Добавить");
  line.Set(u"номерлуккм", 2);
  for (const CheckLine row : check.Lines()) EXPECT_EQ(row.RegisterNumber(), 2);
  EXPECT_EQ(data.GetRegister().Number(), 1);
}

TEST(RuntimeWithoutConnectionTest, ACallBeforeInitSaysSo) {
  EXPECT_EQ(RaisedText([] { AppDispatch(); }), u"The cashier component is not attached to 1C");
}

// A library above that never filled its rows: the call raises, naming the procedure, and does
// nothing else.
TEST(UpwardCalls, ARowNeverFilledRaisesItsName) {
  Value line;
  Value form;
  EXPECT_EQ(RaisedText([&] { Storno(line, form, false); }), u"Процедура storno не подключена");
  int32_t closing = 0;
  int32_t error_code = 0;
  EXPECT_EQ(RaisedText([&] { CancelOnError(Register(Value()), closing, error_code, form); }),
            u"Процедура cancelonerror не подключена");
}

}  // namespace
}  // namespace tillon::cashier
