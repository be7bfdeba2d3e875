// Goods registration on the example shop: what the check, its totals and its temporary
// transactions show after each way in, and that a refusal leaves all three as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <map>

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/marking/gs1.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "stands/onec/device_processings.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using testing::HasSubstr;

// A configuration object made of named functions, for the shared objects the shop file lacks.
class Scripted final : public Dispatch {
 public:
  using Function = std::function<Variant(Args)>;
  // Names are stored in lower case and looked up the same way, so callers may spell a member in
  // either case. Registering a name twice replaces the earlier function. Returning the object lets
  // registrations be chained.
  Scripted& On(const QString& name, Function function) {
    functions_[name.toLower()] = std::move(function);
    return *this;
  }
  // An id is the one-based position of the name in the sorted map, so an object with one function
  // answers 1. Adding another function later can shift the positions, so every function should be
  // registered before an id is looked up and kept. An unknown name gives no id, which is how a
  // test makes a call on an object fail.
  std::optional<DispId> FindMember(QStringView name) override {
    const auto it = functions_.find(name.toString().toLower());
    if (it == functions_.end()) return std::nullopt;
    return static_cast<DispId>(std::distance(functions_.begin(), it)) + 1;
  }

 protected:
  // The kind of the call is ignored: reading a property, writing it and calling a method all run
  // the same function. A function standing for a property tells a write from a read by whether it
  // got an argument. The id must come from FindMember, since nothing here checks its range.
  CallResult DoInvoke(DispId id, InvokeKind, Args args) override {
    return std::next(functions_.begin(), id - 1)->second(args);
  }

 private:
  // The ids count along this map's order, so FindMember and DoInvoke have to walk the same ordered
  // container.
  std::map<QString, Function> functions_;
};

// The example shop with one register serving section 1.
Json ExampleShop() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  // This replaces the whole register list of the example file, so the tests know that section 1
  // has a register and section 2 has none.
  shop["registers"] = Json::array({{{"номер", 1}, {"наименование", "ККМ 1"}, {"секции", {1}}}});
  // Lines are printed at closing, and milk is limited to three a check.
  shop["settings"]["ПечататьКаждуюСтроку"] = 2;
  shop["settings"]["ПроверятьОграничениеМаксимальногоКоличестваТовараВЧеке"] = true;
  return shop;
}

// Fixture that gives each test a fresh shop, an empty check and the registration form. Tests act
// through the goods procedures and then read the form, its lines and the shop's transactions. A
// test that needs other settings changes the JSON and calls Open again, or changes the live shop
// through Shop().
class Goods : public testing::Test {
 public:
  // The connection is global, so it is set before the global variables are initialised, and the
  // form is taken from the new stand last. Calling Open again within a test replaces stand,
  // connection and form together. Lines, goods or forms fetched before that belong to the earlier
  // stand and must be fetched anew.
  void Open(const Json& shop = ExampleShop()) {
    stand_ = onec::Stand::FromJson(QByteArray::fromStdString(shop.dump()));
    SetConnection(Value(ObjectPtr(stand_->Connection())));
    checkoperation_goods_initglobalvar();
    form_ = stand_->SharedObject(u"Регистрация.Форма"_s);
  }
  void SetUp() override { Open(); }
  // The connection outlives the fixture unless it is cleared here, and the next test would start
  // with this test's shop still connected.
  void TearDown() override { SetConnection({}); }

  onec::Shop& Shop() { return stand_->GetShop(); }
  // The list is read from the form on each call rather than kept, so the helpers built on it
  // follow form_ when Open replaces it.
  Value Lines() const { return form_.Get(u"составчека"); }
  int LineCount() const { return Lines().Call(u"Количество").ToInt(); }
  Value Line(int index) const { return Lines().Call(u"Получить", index); }
  int TransactionCount() { return Shop().transactions->Count(); }
  // Gives one column of the first transaction with this code. In these tests the first line's sale
  // has code 100 and the second line's 200, with related records numbered just after, such as 101
  // for the unit barcode of line one. A missing transaction gives the text "none", which cannot
  // equal an expected type number.
  Variant Transaction(int code, QStringView column) {
    for (const auto& row : Shop().transactions->Rows()) {
      if ((*row)[u"Код"] == Variant(code)) return (*row)[column];
    }
    return u"none"_s;
  }
  QString Messages() const { return stand_->Messages().join(u" | "_s); }
  // Looks the goods up through the data module, so it answers from whichever shop is connected at
  // the time. The tests also change the goods through the returned value.
  Value GoodsOf(const QString& code) {
    return DataModule::Get().value().Call(u"получитьтовар", code, u"Код");
  }

  // The price of -1 means that none was given, and the goods or the unit supplies it: 54.90 for
  // code 00001, 300 for its package. The quantity is not a parameter here; it comes from the
  // form's own field, which a test sets beforehand when it needs more than one.
  bool ByCode(const QString& code, const QString& unit_barcode = {}) {
    return addbycode(code, u"Код"_s, unit_barcode, Currency(-1), true, form_, 0, QString());
  }

  std::shared_ptr<onec::Stand> stand_;
  // Belongs to the current stand and is replaced along with it in Open.
  Value form_;
};

// The second call types the code without its leading zeros and must still find 00001. Both sales
// land in one line: 2 × 54.90 = 109.80. The sale's transaction is updated in place, so there is
// still one, holding the new quantity and sum but the price of a single loaf.
TEST_F(Goods, EqualGoodsByCodeRaiseOneLineAndTheTotalsAndTransactionsAgree) {
  ASSERT_TRUE(ByCode(u"00001"_s)) << Messages().toStdString();
  ASSERT_TRUE(ByCode(u"1"_s)) << Messages().toStdString();
  ASSERT_EQ(LineCount(), 1);
  const Value line = Line(0);
  EXPECT_EQ(line.Get(u"количествосостава").ToCurrency(), Currency(2));
  EXPECT_EQ(line.Get(u"суммапокупки").ToCurrency(), Currency::Parse(u"109.80", u'.'));
  EXPECT_EQ(line.Get(u"наименование").ToText(), u"Хлеб «Бородинский»");
  EXPECT_EQ(form_.Get(u"количествостроквчеке").ToInt(), 1);
  EXPECT_EQ(form_.Get(u"количествотоваравчеке").ToCurrency(), Currency(2));
  EXPECT_EQ(form_.Get(u"промежуточныйитог").ToCurrency(), Currency::Parse(u"109.80", u'.'));
  EXPECT_EQ(TransactionCount(), 1);
  EXPECT_EQ(Transaction(100, u"ТипТранзакции"), Variant(11));
  EXPECT_EQ(Transaction(100, u"Количество").ToCurrency(), Currency(2));
  EXPECT_EQ(Transaction(100, u"Сумма").ToCurrency(), Currency::Parse(u"109.80", u'.'));
  EXPECT_EQ(Transaction(100, u"Цена").ToCurrency(), Currency::Parse(u"54.90", u'.'));
  // The shop counts the open brackets around transaction changes. Zero after an operation means
  // that each one opened was closed again.
  EXPECT_EQ(Shop().changing_transactions, 0);
}

// The line counts packages while the transaction counts base units. One package at 300 with a
// coefficient of 6 is therefore a line of quantity 1, and a transaction of quantity 6 at 300 / 6 =
// 50. The barcode that was sold goes into a transaction of its own, code 101.
TEST_F(Goods, AUnitBarcodeSellsThePackageWithItsCoefficientAndRecord) {
  ASSERT_TRUE(ByCode(u"00001"_s, u"4600000000116"_s)) << Messages().toStdString();
  const Value line = Line(0);
  EXPECT_EQ(line.Get(u"наименование").ToText(), u"Хлеб «Бородинский», упаковка 6 шт");
  EXPECT_EQ(line.Get(u"цена").ToCurrency(), Currency(300));
  EXPECT_EQ(line.Get(u"количествосостава_коэф").ToCurrency(), Currency(6));
  EXPECT_EQ(line.Get(u"этоединица"), Variant(true));
  EXPECT_EQ(Transaction(100, u"Цена").ToCurrency(), Currency(50)) << "the price of one base unit";
  EXPECT_EQ(Transaction(100, u"Количество").ToCurrency(), Currency(6));
  EXPECT_EQ(Transaction(101, u"ТипТранзакции"), Variant(24));
  EXPECT_EQ(Transaction(101, u"КодТовара"), Variant(u"4600000000116"_s));
  // A single loaf is a line of its own; a second package would pass the stock of twelve.
  ASSERT_TRUE(ByCode(u"00001"_s));
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(Line(1).Get(u"этоединица"), Variant(false));
  // The check's quantity is in base units: 6 from the package and 1 from the loaf. With a stock of
  // 12 that leaves 5, fewer than the 6 of another package, and 5 is the remainder the refusal
  // below reports.
  EXPECT_EQ(form_.Get(u"количествотоваравчеке").ToCurrency(), Currency(7));
  EXPECT_FALSE(ByCode(u"00001"_s, u"4600000000116"_s));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Остаток: 5.000"));
  EXPECT_EQ(Line(0).Get(u"количествосостава").ToCurrency(), Currency(1));
}

// Each case starts from a shop with one loaf in the check, prepares one obstacle, tries a sale
// that must fail, and then compares lines, totals, transactions and the bracket with the state
// before it. A new reason for refusal needs only a new row.
TEST_F(Goods, RefusalsLeaveTheCheckAsItWasWithNoBracketOpen) {
  struct Case {
    const char* what;
    // May be empty when the example shop already refuses the goods as it stands.
    std::function<void(Goods&)> arrange;
    std::function<bool(Goods&)> act;
    // Null where the row checks only that the sale is refused and nothing changed, not what the
    // cashier is told.
    const char16_t* message;
  };
  // Quantities in the rows count the loaf already in the check. Asking for 13 of a stock of 12
  // reports 11 left, because 12 - 1 = 11. The limit row asks for 4 of the milk, one more than the
  // three allowed.
  const Case cases[] = {
      {"ban", {}, [](Goods& t) { return t.ByCode(u"00004"_s); }, u"На товар установлен запрет продажи!"},
      {"stock", {}, [](Goods& t) { return t.ByCode(u"00006"_s); }, u"Ошибка: 129"},
      {"stock left", [](Goods& t) { t.form_.Set(u"количество", 13); },
       [](Goods& t) { return t.ByCode(u"00001"_s); }, u"Превышение остатка товара\nОстаток: 11.000"},
      {"minimum price", {}, [](Goods& t) { return t.ByCode(u"00005"_s); }, u"Ошибка: 390"},
      {"per-check limit", [](Goods& t) { t.form_.Set(u"количество", 4); },
       [](Goods& t) { return t.ByCode(u"00002"_s); },
       u"Превышен лимит количества данного товара на один чек!"},
      {"right", [](Goods& t) { t.Shop().rights[u"регистрацияпокоду"_s] = false; },
       [](Goods& t) { return t.ByCode(u"00002"_s); }, nullptr},
      {"vetoing hook",
       [](Goods& t) {
         // The handler stands for a configuration hook that runs before a line is added. Its
         // function is named after the hook, in lower case and with underscores for the dots, and
         // its answer of false is what stops the sale.
         auto handler = std::make_shared<Scripted>();
         auto refused = std::make_shared<bool>(false);
         handler->On(u"_отказ"_s, [refused](Args args) {
           if (!args.empty()) *refused = args[0].ToBool();
           return Variant(true);
         });
         handler->On(u"_результатвызова"_s, [](Args) { return Variant(); });
         handler->On(u"protectedmodules_addbuyincheck_предобработка"_s, [](Args) { return Variant(false); });
         t.stand_->SetHandler(u"ProtectedModules.AddBuyInCheck.ПредОбработка"_s, Variant(ObjectPtr(handler)));
       },
       [](Goods& t) { return t.ByCode(u"00002"_s); }, nullptr},
      {"fractional quantity", [](Goods& t) { t.form_.Set(u"количество", Currency::Parse(u"1.5", u'.')); },
       [](Goods& t) { return t.ByCode(u"00002"_s); }, u"Ошибка: 137"},
      {"zero price", {}, [](Goods& t) { return addtosection(false, Currency(), t.form_); }, nullptr},
      {"expiry", [](Goods& t) { t.Shop().settings->Insert(u"DataBar_ОбрабатыватьСрокГодности"_s, true); },
       [](Goods& t) {
         // A GS1 code with the GTIN under 01 and the expiry date under 17, where 200101 is 1
         // January 2020. That date has passed, and with the setting above switched on the sale
         // must stop at it.
         return addbybarcode(u"0104600000000015"_s + QChar(29) + u"17200101"_s, Currency(-1), true, true,
                             t.form_, true, 0);
       },
       u"Превышен срок годности товара! Продажа запрещена!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A right taken away, a setting or a hook from one row would otherwise still be in force for
    // the next, so the shop is rebuilt each time.
    Open();
    ASSERT_TRUE(ByCode(u"00001"_s)) << Messages().toStdString();  // a check with one line already
    const Currency subtotal = form_.Get(u"промежуточныйитог").ToCurrency();
    // Remembers how many messages there were, so that the check below looks only at those shown
    // after this point and cannot match one left by the first sale.
    const int messages = stand_->Messages().size();
    if (c.arrange) c.arrange(*this);
    EXPECT_FALSE(c.act(*this));
    EXPECT_EQ(LineCount(), 1);
    EXPECT_EQ(Line(0).Get(u"количествосостава").ToCurrency(), Currency(1));
    EXPECT_EQ(form_.Get(u"промежуточныйитог").ToCurrency(), subtotal);
    EXPECT_EQ(form_.Get(u"количествостроквчеке").ToInt(), 1);
    EXPECT_EQ(TransactionCount(), 1);
    EXPECT_EQ(Shop().changing_transactions, 0);
    if (c.message) {
      EXPECT_THAT(stand_->Messages().mid(messages).join(u'|').toStdString(),
                  HasSubstr(QString::fromUtf16(c.message).toStdString()));
    }
    // Several rows put 13, 4 or 1.5 into the quantity field. A refusal must still bring it back to
    // 1, or the next goods scanned would be sold in the quantity of the failed attempt.
    EXPECT_EQ(form_.Get(u"количество"), Variant(1)) << "the form is back in its entry state";
  }
}

// The fifth argument is the coefficient and is zero here. Multiplied as it is, 4 × 0 would pass
// the limit of three; counted as one, it gives 4 and the sale is refused. The check is empty, so
// the message offers all three.
TEST_F(Goods, AZeroCoefficientCountsAsOneForThePerCheckLimit) {
  Value line;
  EXPECT_FALSE(_addbuyincheck(line, GoodsOf(u"00002"_s), QString(), Value(), Currency(), Currency(4),
                              Currency(89), 1, false, u"Подбор"_s, form_, QString()));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Превышен лимит"));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("можно еще добавить в чек: 3"));
  EXPECT_EQ(LineCount(), 0);
}

// The barcode is the prefix 22, the goods code 00003, the weight 01234 in thousandths and a check
// digit. It reads as 1.234, and with a typed quantity of 2 the line holds 2.468, which at 800 a
// unit comes to 1974.40.
TEST_F(Goods, AWeightBarcodeSellsItsWeightTimesTheTypedQuantity) {
  const QString body = u"22"_s + u"00003"_s + u"01234"_s;
  // The digits in odd places add up to 9 and those in even places to 8, so 9 + 3 × 8 = 33 and the
  // check digit is 7.
  const QString barcode = body + calculatebarcodecs(body);
  form_.Set(u"количество", 2);
  bool added = false;
  // The result and the flag say different things. False means that the barcode was a weight
  // barcode and needs no further search, while `added` tells whether a line came of it.
  EXPECT_FALSE(addbyweightbarcode(form_, barcode, added, Currency(2), true, 0)) << "handled here";
  ASSERT_TRUE(added) << Messages().toStdString();
  const Value line = Line(0);
  EXPECT_EQ(line.Get(u"наименование").ToText(), u"Сыр «Российский» весовой");
  EXPECT_EQ(line.Get(u"количествосостава").ToCurrency(), Currency::Parse(u"2.468", u'.'));
  EXPECT_EQ(line.Get(u"суммапокупки").ToCurrency(), Currency::Parse(u"1974.40", u'.'));
  EXPECT_EQ(Transaction(100, u"Количество").ToCurrency(), Currency::Parse(u"2.468", u'.'));
  // A price-only kind sells into the section at the printed price, ignoring the typed quantity.
  const QString priced = u"23"_s + u"00500"_s + u"01999"_s + u"0"_s;
  form_.Set(u"количество", 3);
  EXPECT_FALSE(addbyweightbarcode(form_, priced, added, Currency(3), true, 0));
  ASSERT_TRUE(added) << Messages().toStdString();
  EXPECT_EQ(Line(1).Get(u"наименование").ToText(), u"Секция №1");
  EXPECT_EQ(Line(1).Get(u"цена").ToCurrency(), Currency::Parse(u"19.99", u'.'));
  EXPECT_EQ(Line(1).Get(u"количествосостава").ToCurrency(), Currency::Parse(u"0.5", u'.'));
  // The sale into a section is the second line, hence code 200, and its type 1 differs from the 11
  // that a sale of goods by code gets.
  EXPECT_EQ(Transaction(200, u"ТипТранзакции"), Variant(1));
  // Not a weight barcode: the caller searches it as an ordinary one.
  EXPECT_TRUE(addbyweightbarcode(form_, u"4600000000017"_s, added, Currency(1), true, 0));
}

// Reads barcodes of one kind, prefix 22 with a five-digit code, under different settings. Only the
// parsing is tested, so nothing is sold and the goods need not exist.
TEST_F(Goods, WeightBarcodesReadByTheirKind) {
  struct Case {
    // With 1 the code comes before the weight, with 0 after it. The same 12345 and 01234 therefore
    // read as code 12345 with weight 1.234, or as weight 12.345 with code 1234.
    int arrangement;
    bool search, complete, prefixed;
    const char16_t* barcode;
    int code;
    // Null marks a barcode that must not be read as a weight barcode at all; the remaining
    // expectations of that row are then skipped.
    const char* quantity;
    // The barcode to search the goods by, empty when the kind does not search that way. It can be
    // the bare code, the prefix and code 2212345, or these filled with zeros to 13 digits,
    // 2212345000005, where 11 + 3 × 8 = 35 gives the final 5. As text it keeps a leading zero,
    // 01234, that the numeric code loses.
    const char16_t* search_barcode;
  };
  // The long barcodes end in 9 although the computed check digit of 221234501234 is 3, so reading
  // must not depend on the last digit. A leading space is ignored, while a fourteenth digit makes
  // the barcode something else.
  const Case cases[] = {
      {1, false, false, false, u"2212345012349", 12345, "1.234", u""},
      {1, true, true, false, u"2212345012349", 12345, "1.234", u"2212345000005"},
      {1, true, false, true, u"2212345012349", 12345, "1.234", u"2212345"},
      {1, true, false, false, u"2212345012349", 12345, "1.234", u"12345"},
      {0, true, false, false, u"2212345012349", 1234, "12.345", u"01234"},
      {1, false, false, false, u" 2212345012349", 12345, "1.234", u""},
      {1, false, false, false, u"22123450123491", 0, nullptr, nullptr},
      {2, false, false, false, u"2200000012349", 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.barcode).toStdString());
    Json shop = ExampleShop();
    // The list is replaced rather than extended, so the kind under test is the only one that can
    // match the prefix.
    shop["weight_barcodes"] = Json::array({{{"Код", "22"},
                                            {"ЧислоЗнаковКода", 5},
                                            {"КоэффициентВеса", {{"currency", "0.001"}}},
                                            {"КоэффициентЦены", {{"currency", "0.01"}}},
                                            {"ВесКод", c.arrangement},
                                            {"ПоискПоШК", c.search},
                                            {"ДополнятьДоEAN13", c.complete},
                                            {"ДобавлятьПрефиксКШтрихкоду", c.prefixed},
                                            {"ОтключитьКонтрольДробногоКоличества", false}}});
    Open(shop);
    const Value parsed = extractweightbarcode(QString::fromUtf16(c.barcode));
    if (!c.quantity) {
      EXPECT_TRUE(parsed.IsEmpty());
      continue;
    }
    ASSERT_FALSE(parsed.IsEmpty());
    EXPECT_EQ(parsed.Get(u"Код"), Variant(c.code));
    EXPECT_EQ(parsed.Get(u"Количество").ToCurrency(), Currency::Parse(QString::fromLatin1(c.quantity), u'.'));
    // A price of -1 says that the barcode carries none, the same value that ByCode passes to have
    // the goods' own price used.
    EXPECT_EQ(parsed.Get(u"Цена"), Variant(Currency(-1)));
    EXPECT_EQ(parsed.Get(u"Штрихкод").ToText(), QString::fromUtf16(c.search_barcode));
  }
}

// The EAN-13 digit: places are weighted 1 and 3 in turn, and the digit fills the sum up to a
// multiple of ten. For 460000000001 that is 4 + 3 × (6 + 1) = 25, hence 5. Only the first twelve
// digits count, so 4600000000017 also gives 5. A sum of zero gives 0 and not 10, and eleven digits
// give an empty text.
TEST_F(Goods, CheckDigitsOfBarcodes) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"460000000001", u"5"}, {u"4600000000017", u"5"}, {u"400638133393", u"1"},
      {u"000000000000", u"0"}, {u"46000000000", u""},    {u"590123412345", u"7"},
  };
  for (const auto& [barcode, digit] : cases) {
    EXPECT_EQ(calculatebarcodecs(QString::fromUtf16(barcode)), QString::fromUtf16(digit))
        << QString::fromUtf16(barcode).toStdString();
  }
  // Thirteen digits in, fourteen out: the digit goes at the end even when the barcode already has
  // its thirteenth, so callers should pass twelve.
  EXPECT_EQ(getbarcodewithcs(u"4600000000017"_s), u"46000000000175") << "it appends, it does not replace";
  EXPECT_THROW(calculatebarcodecs(u"46000000000X"_s), Error);
}

// zint draws the barcode of twelve digits with the check digit it computes itself; the last group
// of digits under the bars ends in it.
QString ZintCheckDigit(const QString& digits) {
  // Twelve digits are passed on purpose, which leaves the thirteenth to zint. The drawing goes to
  // standard output, so no file is left behind.
  const ProcessResult drawn =
      RunProcess(u"zint"_s, {u"-b"_s, u"13"_s, u"-d"_s, digits, u"--direct"_s, u"--filetype=svg"_s});
  // A fatal assertion cannot be used here because it returns without a value, and this function
  // has one to return. The failure is recorded and reading goes on.
  EXPECT_EQ(drawn.exit_code, 0) << drawn.error_output.toStdString();
  const QRegularExpression group(uR"(>\s*([0-9]+)\s*</text>)"_s);
  QString last;
  // Each match overwrites the one before, which leaves the last group. If the output holds no
  // group at all, the result is an empty text, and the comparison with a digit fails.
  for (auto it = group.globalMatch(QString::fromUtf8(drawn.output)); it.hasNext();)
    last = it.next().captured(1);
  return last.right(1);
}

// Compares the computation with an independent one, so a mistake shared by the code and the
// hand-written table above would show here. The zint program has to be installed where the tests
// run.
TEST_F(Goods, CheckDigitsAgreeWithZint) {
  for (const QString& digits : {u"460000000001"_s, u"000000000000"_s, u"400638133393"_s, u"590123412345"_s,
                                u"200000300500"_s, u"012345678901"_s, u"220000301234"_s, u"100000000009"_s}) {
    EXPECT_EQ(calculatebarcodecs(digits), ZintCheckDigit(digits)) << digits.toStdString();
  }
}

// The section line starts as 2 × 150.50, and repeating it adds the same 2 again: 4 × 150.50 = 602.
// The milk goes from 1 to 2 at 89, which is 178. Both repeats raise the existing line, so the
// check keeps two lines and totals 780.
TEST_F(Goods, SectionSalesAndRepeatsRegisterFreePriceLines) {
  form_.Set(u"количество", 2);
  ASSERT_TRUE(addtosection(false, Currency::Parse(u"150.50", u'.'), form_)) << Messages().toStdString();
  ASSERT_TRUE(ByCode(u"00002"_s));
  ASSERT_TRUE(repeatbuy(Line(1), form_)) << Messages().toStdString();
  ASSERT_TRUE(repeatbuy(Line(0), form_)) << Messages().toStdString();
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(Line(0).Get(u"наименование").ToText(), u"Секция №1");
  EXPECT_EQ(Line(0).Get(u"количествосостава").ToCurrency(), Currency(4));
  EXPECT_EQ(Line(1).Get(u"количествосостава").ToCurrency(), Currency(2));
  EXPECT_EQ(Transaction(100, u"ТипТранзакции"), Variant(1));
  EXPECT_EQ(Transaction(100, u"Сумма").ToCurrency(), Currency(602));
  EXPECT_EQ(form_.Get(u"промежуточныйитог").ToCurrency(), Currency(602 + 178));
}

// An error raised while the transactions are written must not leave the shop half-way: the bracket
// is closed and the database's synchronous mode is put back before the error reaches the caller.
TEST_F(Goods, AConfigurationErrorInsideTheWriteClosesTheBracketAndRestoresThePragma) {
  auto store = std::make_shared<Scripted>();
  auto commands = std::make_shared<QStringList>();
  store->On(u"sqlite_выполнитькоманду"_s, [commands](Args args) {
    *commands << args[0].ToText();
    return Variant();
  });
  stand_->ShareObject(u"МЛ.ВнешниеВремТранзакции"_s, Variant(ObjectPtr(store)));
  // A scripted object without functions knows no member, so the first call to it raises. The
  // expectations below show that this happens after the line has been added and the writing has
  // begun.
  form_.Set(u"функциискидки", Variant(ObjectPtr(std::make_shared<Scripted>())));
  EXPECT_THROW(ByCode(u"00001"_s), Error);
  EXPECT_EQ(Shop().changing_transactions, 0);
  EXPECT_EQ(commands->join(u'|'), u"PRAGMA synchronous = OFF|PRAGMA synchronous = NORMAL");
  EXPECT_EQ(LineCount(), 1) << "the line stays in the check";
}

// The edit asks for quantity 2 and price 95 at once while the right to change the price is
// missing. Both parts must be refused together: applying the quantity first would leave 2 in the
// line after a refusal.
TEST_F(Goods, ARefusedPriceEditLeavesTheQuantityAsItWas) {
  ASSERT_TRUE(ByCode(u"00002"_s));
  Shop().rights[u"редактироватьцену"_s] = false;
  EXPECT_FALSE(editbuy(Line(0), 2, 95, Value(), true, form_, true));
  EXPECT_EQ(Line(0).Get(u"количествосостава").ToCurrency(), Currency(1));
  EXPECT_EQ(form_.Get(u"количествотоваравчеке").ToCurrency(), Currency(1));
  EXPECT_EQ(Shop().changing_transactions, 0);
  Shop().rights[u"редактироватьцену"_s] = true;
  // The same edit with the right restored goes through whole: 2 × 95 = 190. The price change is
  // recorded as code 103 beside the sale, and the sale's own transaction takes the new sum.
  EXPECT_TRUE(editbuy(Line(0), 2, 95, Value(), true, form_, true)) << Messages().toStdString();
  EXPECT_EQ(Line(0).Get(u"суммапокупки").ToCurrency(), Currency(190));
  EXPECT_EQ(Transaction(103, u"ТипТранзакции"), Variant(30)) << "the price change";
  EXPECT_EQ(Transaction(100, u"Сумма").ToCurrency(), Currency(190));
  EXPECT_EQ(Shop().changing_transactions, 0);
}

// The mark-control and EGAIS modules of the configuration: one box of six stamps, and the stamps
// that the check holds.
struct EgaisModules {
  // Both lists are held by shared pointers because the scripted functions keep copies of them. The
  // functions and the test then see the same list, even after this object is gone.
  std::shared_ptr<QStringList> in_check = std::make_shared<QStringList>();
  // One entry for each switching of the module: false for off, true for on, in the order of the
  // calls.
  std::shared_ptr<QList<bool>> active = std::make_shared<QList<bool>>();

  // Replaces the two shared objects on the given stand. The box query answers with the same stamps
  // and goods code 7 whatever barcode it is asked about, so a test plays "another box" by changing
  // the stamps held in the check.
  void Share(onec::Stand& stand, const Variant& stamps) {
    auto control = std::make_shared<Scripted>();
    control->On(u"субд"_s, [](Args) { return Variant(u"sqlite"_s); });
    control->On(u"получитьинформациюпоштрихкодукоробки"_s, [stamps](Args) {
      const Variant values[] = {true, 0, QString(), 7, stamps};
      return Variant(
          onec::Structure::Make(u"Выполнено,КодОшибки,ОписаниеОшибки,КодТовара,МассивМарок"_s, values));
    });
    auto egais = std::make_shared<Scripted>();
    egais->On(u"неотправлятьданныевегаис"_s, [](Args) { return Variant(false); });
    egais->On(u"этоалкогольныйтовар"_s, [](Args) { return Variant(1); });
    egais->On(u"маркаестьвчеке"_s,
              [list = in_check](Args args) { return Variant(list->contains(args[0].ToText())); });
    egais->On(u"установитьактивностьмодуля"_s, [list = active](Args args) {
      *list << args[0].ToBool();
      return Variant();
    });
    // Plays the part of the check's stamp list: what is added here is what the membership question
    // above finds on the next scan.
    egais->On(u"добавитьмассивмароквчек"_s, [list = in_check](Args args) {
      for (const Variant& stamp : args[1]) *list << stamp.ToText();
      return Variant();
    });
    stand.ShareObject(u"МЛ.КонтрольМарок"_s, Variant(ObjectPtr(control)));
    stand.ShareObject(u"МодульЛогики.ЕГАИС"_s, Variant(ObjectPtr(egais)));
  }
};

// The six stamps decide the quantity, so one scan sells six bottles as one line. Scanned again,
// all six are found in the check and the box is refused as already added.
TEST_F(Goods, ABoxScannedTwiceIsRefused) {
  EgaisModules modules;
  VariantArray stamps;
  // The format pads to five digits, giving 22N00001 to 22N00006.
  for (int i = 1; i <= 6; ++i) stamps.push_back(Format(u"22N%.5d", i));
  modules.Share(*stand_, Variant(onec::Array::Make(stamps)));
  QString error;
  bool handled = false;
  ASSERT_TRUE(processboxegais_бул(u"012345678901234567"_s, true, form_, error, handled))
      << Messages().toStdString();
  EXPECT_TRUE(handled);
  EXPECT_EQ(Line(0).Get(u"количествосостава").ToCurrency(), Currency(6));
  EXPECT_EQ(Line(0).Get(u"штрихкод").ToText(), u"4600000000079");
  EXPECT_EQ(modules.in_check->size(), 6);
  EXPECT_FALSE(processboxegais_бул(u"012345678901234567"_s, true, form_, error, handled));
  EXPECT_TRUE(handled);
  EXPECT_EQ(error, u"Коробка уже добавлена в чек");
  EXPECT_EQ(LineCount(), 1);
  // Two of the stamps of another box are in the check already.
  modules.in_check->removeLast();
  modules.in_check->removeLast();
  modules.in_check->removeLast();
  modules.in_check->removeLast();
  EXPECT_FALSE(processboxegais_бул(u"012345678901234567"_s, true, form_, error, handled));
  EXPECT_THAT(error.toStdString(), HasSubstr("(2 шт.)"));
  // One pair from the first scan only: the module is switched off while the lines are added and on
  // afterwards, and neither refusal gets as far as switching it.
  EXPECT_EQ(*modules.active, (QList<bool>{false, true}));
}

// The empty discount object makes adding the goods raise while the module is off. The error still
// has to reach the caller, but only after the module is on again; otherwise later scans would run
// without it.
TEST_F(Goods, TheEgaisModuleIsSwitchedOnAgainWhenAddingRaises) {
  EgaisModules modules;
  modules.Share(*stand_, Variant(onec::Array::Make({Variant(u"22N00001"_s)})));
  form_.Set(u"функциискидки", Variant(ObjectPtr(std::make_shared<Scripted>())));
  QString error;
  bool handled = false;
  EXPECT_THROW(processboxegais_бул(u"012345678901234567"_s, false, form_, error, handled), Error);
  EXPECT_EQ(*modules.active, (QList<bool>{false, true}));
}

}  // namespace
}  // namespace tillon::cashier

namespace tillon::cashier {
namespace {

// The same fixture with the whole barcode search as its way in: weight barcodes, marking codes,
// units, certificates and cards all pass through one call.
class Barcodes : public Goods {
 public:
  // Passes -1 so that the price comes from what is found. The flag tells a scanned barcode from a
  // typed one, which matters because a typed marking code is not given to the marking module.
  bool Scan(const QString& barcode, bool by_scanner = true) {
    return addbybarcode(barcode, Currency(-1), true, true, form_, by_scanner, 0);
  }
};

// The package's barcode sells the package at 300 and the goods' own barcode a single loaf at
// 54.90. They are different units of the same goods, so they make two lines.
TEST_F(Barcodes, AUnitBarcodeAndTheGoodsOwnSellTheirUnits) {
  ASSERT_TRUE(Scan(u"4600000000116"_s)) << Messages().toStdString();
  ASSERT_TRUE(Scan(u"4600000000017"_s, false)) << Messages().toStdString();
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(Line(0).Get(u"цена").ToCurrency(), Currency(300));
  EXPECT_EQ(Line(0).Get(u"количествосостава_коэф").ToCurrency(), Currency(6));
  EXPECT_EQ(Line(0).Get(u"штрихкод").ToText(), u"4600000000116");
  EXPECT_EQ(Line(1).Get(u"цена").ToCurrency(), Currency::Parse(u"54.90", u'.'));
  EXPECT_EQ(Transaction(101, u"ТипТранзакции"), Variant(24));
  // A cache left over after the search could answer the next scan from old data.
  EXPECT_FALSE(Shop().search_cache) << "the search cache lives for one search";
  EXPECT_FALSE(Scan(u"4600000000999"_s));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Товар со штрихкодом 4600000000999 не найден"));
  EXPECT_FALSE(Scan(u"4600000000048"_s));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("На товар установлен запрет продажи!"));
  EXPECT_EQ(LineCount(), 2);
}

// One barcode has three meanings, and the answer given before each scan is the row of the choice
// list: 0 the goods, 1 the certificate, 2 the discount card, -1 no choice. An answer has to be set
// before the scan that asks for it.
TEST_F(Barcodes, OneBarcodeOfGoodsCertificateAndDiscountCardDoesWhatTheCashierPicks) {
  const QString barcode = u"2400000000013"_s;
  // The goods.
  stand_->AnswerNext(0);
  ASSERT_TRUE(Scan(barcode)) << Messages().toStdString();
  EXPECT_EQ(Line(0).Get(u"наименование").ToText(), u"Конфеты «Мишка»");
  EXPECT_THAT(Messages().toStdString(),
              HasSubstr("Выбор: Конфеты «Мишка»; Подарочный сертификат 1000; Карта постоянного покупателя"));
  // The certificate: a line at its nominal, a sold certificate and its transaction.
  stand_->AnswerNext(1);
  ASSERT_TRUE(Scan(barcode)) << Messages().toStdString();
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(Line(1).Get(u"наименование").ToText(), u"Подарочный сертификат 1000");
  const Value sold = form_.Get(u"сертификатыпроданные");
  ASSERT_EQ(sold.Call(u"Количество").ToInt(), 1);
  // The line number kept with the sold certificate counts from one, so the line at index 1 is
  // number 2.
  EXPECT_EQ(sold.Call(u"Получить", 0).Get(u"номерстрокисоставачека"), Variant(2));
  EXPECT_EQ(Transaction(206, u"ТипТранзакции"), Variant(72));
  EXPECT_EQ(Transaction(206, u"Цена").ToCurrency(), Currency(1000));
  // The discount card: applied to the check, no line.
  stand_->AnswerNext(2);
  // The card is accepted, yet the result is false: the result tells whether a line was added, not
  // whether the barcode was recognised.
  EXPECT_FALSE(Scan(barcode));
  EXPECT_EQ(LineCount(), 2);
  EXPECT_EQ(form_.Get(u"дисконтнаякарта").Get(u"наименование").ToText(), u"Карта постоянного покупателя");
  EXPECT_EQ(form_.Get(u"дисконтнаякарта").Get(u"способввода"), Variant(1));
  // No choice.
  stand_->AnswerNext(-1);
  EXPECT_FALSE(Scan(barcode));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Ошибка: 134"));
  EXPECT_EQ(LineCount(), 2);
  // Taken after all four scans, this also shows that applying the card and cancelling the choice
  // added no transaction to those of the two lines.
  EXPECT_EQ(TransactionCount(), 3);
  EXPECT_EQ(Shop().changing_transactions, 0);
}

// The middle field 00003 is the goods code and 00500 the weight, 0.5. At 800 a unit that is 400.
// Searched as an ordinary barcode it would have to be stored with exactly this weight.
TEST_F(Barcodes, AWeightBarcodeIsTriedBeforeTheSearch) {
  ASSERT_TRUE(Scan(u"2200003005000"_s)) << Messages().toStdString();
  EXPECT_EQ(Line(0).Get(u"количествосостава").ToCurrency(), Currency::Parse(u"0.5", u'.'));
  EXPECT_EQ(Line(0).Get(u"суммапокупки").ToCurrency(), Currency(400));
}

// The configuration's marking module: its check of the code and its own search by the mark.
struct MarkingModule {
  // The flags may be changed between scans: the shared functions read them at each call.
  bool switched_off = false;
  int status = 0;
  bool found = false;
  QStringList checked;  // the codes its check was asked about
  QStringList picked;   // code, GTIN, serial number and price of each search by the mark

  // The functions refer to this object itself and not to a copy, so it has to stay alive and in
  // place for as long as the stand may call the module.
  void Share(onec::Stand& stand) {
    auto module = std::make_shared<Scripted>();
    module->On(u"отключитьмодуль"_s, [this](Args) { return Variant(switched_off); });
    module->On(u"контрольтоварапокм"_s, [this](Args args) {
      checked << args[0].ToText();
      const Variant values[] = {status, u"Код маркировки не прошёл проверку"_s};
      return Variant(onec::Structure::Make(u"Статус,ОписаниеОшибки"_s, values));
    });
    module->On(u"подобратьтоварпомарке"_s, [this](Args args) {
      // Four entries are added for each search, so the size of the list divided by four is the
      // number of searches.
      picked << args[0].ToText() << args[1].ToText() << args[2].ToText() << args[3].ToText();
      // The module reports its finding twice, in the fifth argument and as its result, and the two
      // have to agree.
      args[4] = found;
      return Variant(found);
    });
    stand.ShareObject(u"МЛ.Маркировка"_s, Variant(ObjectPtr(module)));
  }
};

// Steps through the order of decisions for a marking code: typed or scanned, the module's check,
// its own search, and last the ordinary search. The two lists of the scripted module show how far
// each scan got.
TEST_F(Barcodes, AScannedMarkingCodeGoesToTheMarkingModuleFirst) {
  // The GTIN 04600000000015 under 01, the serial number abc under 21, and a further field under
  // 93. A serial number has no fixed length, so the separator character 0x1d has to end it.
  const QString code = u"0104600000000015"_s + u"21abc"_s + QChar(0x1d) + u"93ab"_s;
  MarkingModule marking;
  marking.Share(*stand_);
  // Typed codes never reach it.
  EXPECT_FALSE(Scan(code, false));
  EXPECT_TRUE(marking.checked.isEmpty());
  // A refused check consumes the code and shows why.
  marking.status = 1;
  EXPECT_FALSE(Scan(code));
  EXPECT_EQ(marking.checked, QStringList{code});
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Код маркировки не прошёл проверку"));
  EXPECT_TRUE(marking.picked.isEmpty());
  // The module found and added the goods: the ordinary search does not run.
  marking.status = 0;
  marking.found = true;
  EXPECT_TRUE(Scan(code));
  // The module receives the whole code, then the GTIN in its thirteen-digit form without the
  // leading zero, the serial number and a price of 0.
  EXPECT_EQ(marking.picked, (QStringList{code, u"4600000000015"_s, u"abc"_s, u"0"_s}));
  EXPECT_EQ(LineCount(), 0) << "the line is the module's own";
  // Not found by the module: the code is searched like any barcode.
  marking.found = false;
  marking.picked.clear();
  EXPECT_FALSE(Scan(code));
  EXPECT_EQ(marking.picked.size(), 4);
  EXPECT_THAT(Messages().toStdString(),
              HasSubstr("Товар со штрихкодом " + code.toStdString() + " не найден"));
  // Switched off, or not a GS1 code with a GTIN: the module is not asked.
  marking.checked.clear();
  marking.switched_off = true;
  EXPECT_FALSE(Scan(code));
  marking.switched_off = false;
  EXPECT_TRUE(Scan(u"4600000000017"_s)) << Messages().toStdString();
  EXPECT_TRUE(marking.checked.isEmpty());
  EXPECT_EQ(LineCount(), 1);
}

// Covers asking the service for goods the shop does not know, with the cashier's consent. The
// settings make it ask first and skip the editing form, and the right to create goods is needed as
// well.
TEST_F(Barcodes, AnUnknownBarcodeIsAskedOfTheDataService) {
  Json shop = ExampleShop();
  shop["settings"]["ЗапрашиватьИСоздаватьНенайденныйТоварDS20"] = true;
  shop["settings"]["ЗадаватьВопросПередСозданиемТовараDS20"] = true;
  shop["settings"]["ОткрыватьФормуРедактированияDS20"] = false;
  shop["rights"]["СозданиеТовара"] = true;
  shop["data_service"] = {{"4607000000017",
                           {{"код", "00077"},
                            {"наименование", "Сок яблочный"},
                            {"наименованиедлякассы", "Сок яблочный"},
                            {"цена", {{"currency", "120.00"}}},
                            {"штрихкод", "4607000000017"},
                            {"остаток", 10},
                            {"секция", 1}}}};
  Open(shop);
  // Stands for the form that asks for a quantity. Its request type is a property here: called with
  // an argument it stores the value, and either way it returns the current one, so the test can
  // read afterwards which request was made.
  auto quantity_form = std::make_shared<Scripted>();
  std::shared_ptr<int> request = std::make_shared<int>(0);
  quantity_form->On(u"типзапроса"_s, [request](Args args) {
    if (!args.empty()) *request = args[0].ToInt();
    return Variant(*request);
  });
  // Answers as if the form had been opened and closed at once with the result 1, so nothing waits
  // for a person.
  quantity_form->On(u"выполнитьоткрытиемодально"_s, [](Args) { return Variant(1); });
  stand_->ShareObject(u"Регистрация.ФормаЗапросКоличества"_s, Variant(ObjectPtr(quantity_form)));

  // Declined: the barcode stays unknown.
  stand_->AnswerNext(u"Нет"_s);
  EXPECT_FALSE(Scan(u"4607000000017"_s));
  EXPECT_THAT(Messages().toStdString(),
              HasSubstr("Товар с штрихкодом 4607000000017 не найден. Получить товар из дата-сервиса?"));
  EXPECT_EQ(LineCount(), 0);
  // Accepted: the service's goods are created and sold.
  stand_->AnswerNext(u"Да"_s);
  ASSERT_TRUE(Scan(u"4607000000017"_s)) << Messages().toStdString();
  EXPECT_EQ(*request, 3);
  ASSERT_EQ(LineCount(), 1);
  EXPECT_EQ(Line(0).Get(u"наименование").ToText(), u"Сок яблочный");
  EXPECT_EQ(Line(0).Get(u"цена").ToCurrency(), Currency(120));
  // Unknown to the service too: its refusal is shown and nothing is sold.
  stand_->AnswerNext(u"Да"_s);
  EXPECT_FALSE(Scan(u"4607000000024"_s));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("не найден в дата-сервисе"));
  EXPECT_EQ(LineCount(), 1);
  // Typed shorter than eight characters, it is not asked.
  EXPECT_FALSE(Scan(u"4607000"_s));
  EXPECT_EQ(LineCount(), 1);
}

// Builds the table of parsed GS1 fields by hand, so the reading of the details is tested apart
// from the parser. The weight text 001500 with three decimals is 1.5. Of the two dates, 30 June
// under 15 and 31 May under 17, the earlier counts as the shelf life.
TEST_F(Barcodes, TheDetailsOfAGs1CodeGiveTheQuantityAndTheEarlierShelfLife) {
  const Value parsed = getemptytablegs1();
  const auto date = [](const char16_t* text) {
    return Value(*DateTime::TryParse(QString::fromUtf16(text), u"yyyy-mm-dd"));
  };
  addrowgs1(parsed, u"01"_s, u"04600000000017"_s, u"GTIN"_s, u"04600000000017"_s, true, 2);
  addrowgs1(parsed, u"310"_s, Currency::Parse(u"1.5", u'.'), u"NET WEIGHT"_s, u"001500"_s, true, 3);
  addrowgs1(parsed, u"15"_s, date(u"2024-06-30"), u"BEST BEFORE"_s, u"240630"_s, true, 2);
  addrowgs1(parsed, u"17"_s, date(u"2024-05-31"), u"USE BY"_s, u"240531"_s, true, 2);
  const Value details = получитьосновныереквизитыштрихкода_вар(parsed);
  // The table has a GTIN but no serial number, and it is not taken for a marking code.
  EXPECT_EQ(details.Get(u"ЭтоКМ"), Variant(false));
  EXPECT_EQ(details.Get(u"Количество").ToCurrency(), Currency::Parse(u"1.5", u'.'));
  EXPECT_EQ(details.Get(u"СрокГодности").ToDate().Format(u"yyyy-mm-dd"), u"2024-05-31");
  EXPECT_TRUE(получитьосновныереквизитыштрихкода_вар(Value()).IsEmpty());
  // Past its shelf life the code is refused; the quantity alone goes on to the form.
  Shop().settings->Insert(u"DataBar_ОбрабатыватьСрокГодности"_s, true);
  bool added = false;
  QString error;
  EXPECT_FALSE(получитьиобработатьреквизитыдатабар(parsed, form_, added, error));
  EXPECT_EQ(error, u"Превышен срок годности товара! Продажа запрещена!");
  // The two settings act separately. With the shelf life ignored and the quantity processed, the
  // same expired code is accepted and its 1.5 goes into the form.
  Shop().settings->Insert(u"DataBar_ОбрабатыватьСрокГодности"_s, false);
  Shop().settings->Insert(u"DataBar_ОбрабатыватьКоличество"_s, true);
  EXPECT_TRUE(получитьиобработатьреквизитыдатабар(parsed, form_, added, error));
  EXPECT_EQ(form_.Get(u"количество").ToCurrency(), Currency::Parse(u"1.5", u'.'));
}

}  // namespace
}  // namespace tillon::cashier

namespace tillon::cashier {
namespace {

// Each case gives the transactions found on a scanned check by their kind, and expects the exact
// list of actions offered, order included. With 13 present the return disappears, while 500, 600
// and 700 each add an action after the view.
TEST_F(Goods, TheActionsOnAScannedCheckFollowItsTransactions) {
  struct Case {
    std::map<int, const char16_t*> codes;
    const char16_t* actions;
  };
  const Case cases[] = {
      {{}, u"Возврат|Просмотр"},
      {{{13, u"00001"}}, u"Просмотр"},
      {{{600, u"00010"}}, u"Возврат|Просмотр|ОтгрузкаПредоплаты"},
      {{{500, u"00011"}, {700, u"00012"}}, u"Возврат|Просмотр|ОплатаКредита|ЗачетАванса"},
  };
  for (const Case& c : cases) {
    Value map = NewObject(u"соответствие");
    // All five keys are put in first with an empty text, and the codes of the case then replace
    // some of them. A kind without a transaction is thus an empty text and not a missing key.
    for (const int key : {13, 33, 500, 600, 700}) map.Call(u"Вставить", key, QString());
    for (const auto& [key, code] : c.codes) map.Call(u"Вставить", key, QString::fromUtf16(code));
    Value list = NewObject(u"СписокЗначений");
    заполнитьсписокдействийнадчеком(form_, map, list);
    QStringList actions;
    for (const Variant& item : list) actions << item.Get(u"Значение").ToText();
    EXPECT_EQ(actions.join(u'|'), QString::fromUtf16(c.actions));
  }
}

}  // namespace
}  // namespace tillon::cashier

namespace tillon::cashier {
namespace {

// Three teas of one article, the first out of stock and first by name, and goods without stock hidden
// from choices.
Json TeaShop() {
  // Adds to the example goods, with codes counted up from 00020: orange 00020 without stock, green
  // 00021 with five, white 00022 with three. The order by code differs from the order by name, so
  // a choice by the wrong order would sell the wrong tea.
  Json shop = ExampleShop();
  shop["settings"]["СкрыватьТоварыБезОстаткаПриВыбореЕдиницы"] = true;
  int code = 20;
  for (const auto& [name, stock] : {std::pair{"Чай апельсиновый", 0}, {"Чай зелёный", 5}, {"Чай белый", 3}}) {
    shop["goods"].push_back({{"код", "000" + std::to_string(code++)},
                             {"наименование", name},
                             {"артикул", "Ч-10"},
                             {"цена", {{"currency", "150.00"}}},
                             {"остаток", stock},
                             {"секция", 1}});
  }
  return shop;
}

// The answer 1 counts among the rows shown, not among all goods of the article. With the orange
// tea hidden, the rows are white and green, so 1 is green; if it were still listed, 1 would be
// white.
TEST_F(Goods, AnArticleSellsTheGoodsOfTheRowChosenAmongThoseInStock) {
  Open(TeaShop());
  // By name the list is orange, white, green; the two rows shown are white and green.
  stand_->AnswerNext(1);
  ASSERT_TRUE(addbycode(u"Ч-10"_s, u"Артикул"_s, QString(), Currency(-1), true, form_, 0, QString()))
      << Messages().toStdString();
  EXPECT_EQ(Line(0).Get(u"наименование").ToText(), u"Чай зелёный");
  // With the green tea sold out as well, the only row left is taken without a choice.
  Open(TeaShop());
  // Changes the stock in the open shop after it was built. Only the white tea is then left, and no
  // answer is prepared because no question may come up.
  GoodsOf(u"00021"_s).Set(u"остаток", 0);
  ASSERT_TRUE(addbycode(u"Ч-10"_s, u"Артикул"_s, QString(), Currency(-1), true, form_, 0, QString()))
      << Messages().toStdString();
  EXPECT_EQ(Line(0).Get(u"наименование").ToText(), u"Чай белый");
  EXPECT_THAT(Messages().toStdString(), testing::Not(HasSubstr("Выбор")));
}

}  // namespace
}  // namespace tillon::cashier

namespace tillon::cashier {
namespace {

// The payment manager as the configuration's shared object "МенеджерОплат": a bank module that
// reads a nominal of 500 kopecks and makes slips, and its properties as the procedures left them.
struct PaymentManager {
  // The functions hold this map by shared pointer, so the test reads exactly the values the
  // procedures left behind, even if the manager object itself is gone.
  std::shared_ptr<std::map<QString, Variant>> properties = std::make_shared<std::map<QString, Variant>>();
  std::shared_ptr<Scripted> object = std::make_shared<Scripted>();

  PaymentManager() {
    // Builds a function that gives the same answer whatever it is called with, for the calls whose
    // arguments do not matter here.
    const auto answer = [](Variant value) { return [value](Args) { return value; }; };
    object->On(u"getpaytypeindex"_s, answer(3))
        .On(u"activategiftcardallow"_s, answer(1))
        .On(u"getgiftcardnominalallow"_s, answer(1))
        .On(u"giftcardpreactivationslipallow"_s, answer(1))
        .On(u"readcardoncash"_s, answer(0))
        .On(u"getpaytype"_s, answer(u"Подарочная карта банка"_s))
        .On(u"lasterror"_s, answer(0));
    // The nominal is returned through the amount property, as 500 kopecks for 5.00, and the call's
    // own result only says that it worked.
    object->On(u"getgiftcardnominal"_s, [props = properties](Args) {
      (*props)[u"amount"_s] = 500;
      return Variant(1);
    });
    object->On(u"giftcardpreactivationslip"_s, [props = properties](Args) {
      (*props)[u"stringforprint"_s] = u"СЛИП"_s;
      return Variant(1);
    });
    // Each name works as a property: an argument is stored, and the current value is returned in
    // either case. A property never written reads as an empty value.
    for (const QString& name : {u"paytype"_s, u"cardnumber"_s, u"cashnumber"_s, u"checknumber"_s, u"amount"_s,
                                u"commission"_s, u"stringforprint"_s}) {
      object->On(name, [props = properties, name](Args args) {
        if (!args.empty()) (*props)[name] = args[0];
        return (*props)[name];
      });
    }
  }
};

// Follows a bank gift card from its catalogue entry to the sale: finding the entry, asking the
// bank for the nominal, making the slip and adding the line.
TEST_F(Goods, GiftCardsByTheirCatalogueAndTheNominalTheBankReads) {
  Json shop = ExampleShop();
  shop["gift_cards"] = Json::array({{{"код", 1},
                                     {"наименование", "Карта банка"},
                                     {"длинакода", 13},
                                     {"префикс", "29"},
                                     {"номербанковскойоплаты", 4},
                                     {"товары",
                                      {{"table",
                                        {{{"Номинал", {{"currency", "5.00"}}},
                                          {"кодтовара", "00009"},
                                          {"суммакомиссии", 1},
                                          {"печатьпреактивационныйслип", false}}}}}}},
                                    {{"код", 2},
                                     {"наименование", "Любая карта"},
                                     {"длинакода", 0},
                                     {"префикс", ""},
                                     {"номербанковскойоплаты", 0}}});
  Open(shop);
  // The first entry wants 13 digits beginning with 29, while the second sets neither length nor
  // prefix and fits any barcode. Thirteen digits therefore match both, and twelve only the second.
  EXPECT_EQ(getgiftcardbybarcode(u"2900000000012"_s).Call(u"Количество"), Variant(2));
  EXPECT_EQ(getgiftcardbybarcode(u"290000000001"_s).Call(u"Количество"), Variant(1));
  // The catalogue's value tables stand for the entries' nominal rows.
  PaymentManager manager;
  stand_->ShareObject(u"МенеджерОплат"_s, Variant(ObjectPtr(manager.object)));
  Value card = getgiftcardbybarcode(u"2900000000012"_s).Call(u"Получить", 0).Get(u"СтрокаПК");
  Value nominals = NewObject(u"таблицазначений");
  for (const QStringView column : {u"Номинал", u"кодтовара", u"суммакомиссии", u"печатьпреактивационныйслип"})
    nominals.Get(u"Колонки").Call(u"Добавить", column);
  const Value nominal_row = nominals.Call(u"Добавить");
  // A nominal of 5 with a commission of 1: the buyer pays 6, while the card itself is worth 5. The
  // expectations below keep the two apart.
  nominal_row.Set(u"Номинал", Currency(5));
  nominal_row.Set(u"кодтовара", u"00009"_s);
  nominal_row.Set(u"суммакомиссии", 1);
  card.Call(u"Вставить", u"товары", nominals);
  auto terminal = std::make_shared<Scripted>();
  terminal->On(u"код"_s, [](Args) { return Variant(u"T1"_s); });
  Shop().settings->Insert(u"получитьпостерминал"_s, Variant(ObjectPtr(terminal)));

  const Value record = NewObject(
      u"структура", u"good, ed, barcodetype, sertnominal, sertificatetype, sertificate, fixnominal");
  ASSERT_TRUE(goodrecbygiftcard(record, card, u"2900000000012"_s)) << Messages().toStdString();
  EXPECT_EQ(record.Get(u"good").Get(u"наименование").ToText(), u"Подарочный сертификат 1000");
  EXPECT_EQ(record.Get(u"barcodetype"), Variant(2));
  EXPECT_EQ(record.Get(u"sertnominal").ToCurrency(), Currency(5));
  EXPECT_EQ(record.Get(u"fixnominal"), Variant(true));
  EXPECT_EQ((*manager.properties)[u"cardnumber"_s], Variant(u""_s)) << "the terminal reads the card itself";
  EXPECT_EQ((*manager.properties)[u"paytype"_s], Variant(3));

  Value slip = QString();
  ASSERT_TRUE(getpreactivationslip(card, nominal_row, slip, u"2900000000012"_s, Currency(5)));
  EXPECT_EQ(slip, Variant(u"СЛИП"_s));
  // The manager counts in kopecks: 5 + 1 = 6.00 makes an amount of 600, of which 100 is the
  // commission.
  EXPECT_EQ((*manager.properties)[u"amount"_s].ToInt64(), 600);
  EXPECT_EQ((*manager.properties)[u"commission"_s].ToInt64(), 100);
  // A card without a bank pay type is nothing to the manager.
  const Value other = getgiftcardbybarcode(u"2900000000012"_s).Call(u"Получить", 1).Get(u"СтрокаПК");
  EXPECT_FALSE(goodrecbygiftcard(record, other, u"2900000000012"_s));

  // Sold by its barcode: a line at the nominal with the commission, closed for editing, and the
  // card waiting for its activation.
  stand_->AnswerNext(0);
  ASSERT_TRUE(addbybarcode(u"2900000000012"_s, Currency(-1), true, true, form_, true, 0))
      << Messages().toStdString();
  ASSERT_EQ(LineCount(), 1);
  EXPECT_EQ(Line(0).Get(u"цена").ToCurrency(), Currency(6));
  EXPECT_EQ(Line(0).Get(u"суммапокупки").ToCurrency(), Currency(6));
  EXPECT_EQ(Line(0).Get(u"доступендляизменения"), Variant(false));
  const Value cards = form_.Get(u"подарочныекарты");
  ASSERT_EQ(cards.Call(u"Количество"), Variant(1));
  EXPECT_EQ(cards.Call(u"Получить", 0).Get(u"Track2"), Variant(u"2900000000012"_s));
  // The card waiting for activation keeps its nominal of 5, without the commission that the line's
  // price of 6 includes.
  EXPECT_EQ(cards.Call(u"Получить", 0).Get(u"Номинал").ToCurrency(), Currency(5));
  EXPECT_EQ(cards.Call(u"Получить", 0).Get(u"Активирован"), Variant(false));
  EXPECT_EQ(cards.Call(u"Получить", 0).Get(u"ПроизвольныйНоминал"), Variant(false));
}

}  // namespace
}  // namespace tillon::cashier

namespace tillon::cashier {
namespace {

// The two calls differ only in the section. Section 2 has no register and is refused; section 1 is
// served by register 1, whose number the new line then carries.
TEST_F(Goods, ASectionWithoutItsRegisterIsRefusedWhenRegistersAreBoundToSections) {
  Shop().settings->Insert(u"РаботаСНесколькимиККМ"_s, true);
  Shop().settings->Insert(u"ЗапретитьПродажуВСекциюБезПривязкиККМ"_s, true);
  Value line;
  EXPECT_FALSE(_addbuyincheck(line, GoodsOf(u"00002"_s), QString(), Value(), Currency(1), Currency(1),
                              Currency(89), 2, false, u"Подбор"_s, form_, QString()));
  EXPECT_THAT(Messages().toStdString(), HasSubstr("Секции не указана ККМ. Продажа запрещена."));
  EXPECT_TRUE(_addbuyincheck(line, GoodsOf(u"00002"_s), QString(), Value(), Currency(1), Currency(1),
                             Currency(89), 1, false, u"Подбор"_s, form_, QString()))
      << Messages().toStdString();
  EXPECT_EQ(Line(0).Get(u"номерлуккм"), Variant(1));
}

}  // namespace
}  // namespace tillon::cashier

namespace tillon::cashier {
namespace {

// The example shop's register working, with its lines printed as `mode` says: 0 each at once, 1 each
// before the next line, 2 all at closing.
class PendingLines : public Goods {
 protected:
  // Opens a shop with a working register: the extra form fields, settings and register columns go
  // into the JSON first, the register is then initialised and filled, and its shift is opened
  // last. A test has to call this before selling, because the SetUp of the base opens a shop
  // without these.
  void Print(int mode) {
    Json shop = ExampleShop();
    shop["settings"]["ПечататьКаждуюСтроку"] = mode;
    shop["settings"]["ИспользоватьККМ"] = 1;
    // ... and the form fields that its check header reads.
    const Json header = Json::parse(R"({
        "ид_окна": 1, "подаркитоварныхскидок": [], "типзакрываемогочека": 0, "скидкасчекавпроцентах": 0,
        "кассир": null, "типдокументаоснования": 0, "режим": 1, "номероригчекапродажи": 0,
        "продавецчека": "", "платкарта": null, "дисконтнобонусныйпроцессинг_кодкарты": null,
        "дисконтнобонусныйпроцессинг_суммабонусовнакарте": 0, "организация": null,
        "получитьданныепокупателя": "", "печатьнаккмотключена": false})");
    for (const auto& [name, value] : header.items()) shop["form"][name] = value;
    // What the receipt layout reads when it prints a line.
    const Json layout = Json::parse(R"({
        "ПечататьЧекиОплатыУслугВОткрытомЧеке": false, "РежимОбучения": false,
        "ОткрыватьЧекПередПечатьюШапки": false, "КаждаяПозицияКакОтдельнаяРегистрация": true,
        "ПечататьМакетПокупкиДляКаждойРегистрации": false, "АлгоритмЗакрытияЧека": 0})");
    for (const auto& [name, value] : layout.items()) shop["settings"][name] = value;
    shop["register_settings"][0]["Параметры"] = {{"БезНДС", 0}, {"ИспользоватьНесколькоСНО", 0}};
    // Merges the columns into the register made by ExampleShop, which keeps its number and its
    // section.
    shop["registers"][0].update(Json::parse(R"({
        "номерчека": 0, "сумма": 0, "суммаскидки": 0, "суммаклиента": 0, "суммабезскидки": 0,
        "суммаскидкипокупок": 0, "суммапредоплаты": 0, "скидкаокруглением": 0,
        "штрихкодотложенногочека": "", "штрихкодчека": "", "причинавнесения": null,
        "идентификаторпредоплаты": "", "идентификаторкредита": "", "остатоккредита": 0,
        "суммагашениякредита": 0, "видыоплаты": null, "составчекаофд": null,
        "передачасуммырегистрацииофд": 0, "признакспособарасчета": 0, "чекзакрыт": false,
        "текстдлябанковскойкарты": ""})"));
    Open(shop);
    const Value list = DataModule::Get().value().Get(u"списокккм");
    const Value model_row = list.Call(u"Получить", 0);
    kkm_ = Register(kkm_init(1, kNull, kNull));
    // The row read from the shop serves as a model: its values are copied to the initialised
    // register, and the row is deleted afterwards. The columns excluded below keep what the
    // initialisation put there, because they tie the register to its form and device.
    for (const Value column : list.Get(u"Колонки")) {
      const QString name = GenString(column.Get(u"Имя"));
      if (name != u"номер" && name != u"форма" && name != u"типустройства" && name != u"номерлу" &&
          name != u"имяустройства")
        kkm_.value().Set(name, model_row.Get(name));
    }
    list.Call(u"Удалить", model_row);
    Value shift;
    ASSERT_TRUE(kkm_opensession_бул(kkm_, shift)) << Messages().toStdString();
  }
  // Found through the register's form on each call, so it shows the device's state at that moment.
  // It needs a register set up by Print.
  onec::RegisterState& State() {
    return *onec::FiscalStateOf(getkkmform(kkm_.Key(), kkm_.value().Get(u"номер")));
  }
  Register kkm_;
};

// Which lines reach the register, and when: a printed line is closed for editing, and the last
// goods line for discounts once the next one comes.
TEST_F(PendingLines, EachModePrintsItsLinesAtItsTime) {
  // The register's check is open once something has been printed, so the flags show the moment of
  // printing. Mode 0 prints the first line at once, mode 1 only when the second arrives, and mode
  // 2 neither, which also leaves the first line open for editing and discounts.
  struct Case {
    int mode;
    bool open_after_first;  // the register's check is open once the first line is in
    bool first_editable;    // the first line after the second came
    bool first_discountable;
    bool open_after_second;
  } const cases[] = {
      {0, true, false, false, true},
      {1, false, false, false, true},
      {2, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Builds a new shop and register for each mode, since a check opened under one mode would
    // spoil the expectation for the next.
    Print(c.mode);
    ASSERT_TRUE(ByCode(u"00001"_s)) << Messages().toStdString();
    EXPECT_EQ(State().check_open, c.open_after_first);
    ASSERT_TRUE(ByCode(u"00002"_s)) << Messages().toStdString();
    ASSERT_EQ(LineCount(), 2);
    EXPECT_EQ(Line(0).Get(u"доступендляизменения").ToBool(), c.first_editable);
    EXPECT_EQ(Line(0).Get(u"доступендляскидок").ToBool(), c.first_discountable);
    EXPECT_EQ(State().check_open, c.open_after_second);
    EXPECT_EQ(Line(1).Get(u"доступендляскидок").ToBool(), true) << "the new line is still open for discounts";
  }
}

// In mode 2 nothing is pending, so the first call succeeds and leaves the register's check closed.
// The test then sets up a pending line by hand.
TEST_F(PendingLines, ClosingPrintsWhatTheRegisterLeftBehind) {
  Print(2);
  ASSERT_TRUE(ByCode(u"00001"_s));
  ASSERT_TRUE(ByCode(u"00002"_s));
  EXPECT_TRUE(checklostbuy(form_)) << "nothing pending, nothing printed";
  EXPECT_FALSE(State().check_open);
  // Says that one line is still to be printed. Together with the setting below this is the state
  // mode 1 leaves after a sale, when the last line waits for the next one.
  kkm_.value().Set(u"печпредстроки", 1);
  Shop().settings->Insert(u"ПечататьКаждуюСтроку"_s, 1);
  ASSERT_TRUE(checklostbuy(form_)) << Messages().toStdString();
  EXPECT_TRUE(State().check_open);
  // The pending count has to return to zero once the line is printed, or the next call would print
  // it again.
  EXPECT_EQ(kkm_.value().Get(u"печпредстроки"), Variant(0));
  EXPECT_EQ(Line(0).Get(u"доступендляизменения").ToBool(), true) << "only the last line was pending";
  EXPECT_EQ(Line(1).Get(u"доступендляизменения").ToBool(), false);
  EXPECT_EQ(Line(1).Get(u"порядковыйномер"), Variant(2));
}

}  // namespace
}  // namespace tillon::cashier
