// The EGAIS retail cheque: the structure of a check's goods, Cheque.xml with its marks, and the
// sending through a retail processing of the test's own to the UTM stand, which keeps the marks sold.
#include "cashier/compiled/egais/cheque.h"
#include "cashier/compiled/egais/tests/fixture.h"
#include "platform/io/http.h"
#include "stands/onec/overrides.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Gives a mark of fixed length, 3 + 147 = 150 characters: Mark(1) is 22N, 146 zeros and a 1.
// Different small numbers give different marks, which lets the tests follow a single bottle.
QString Mark(int n) { return u"22N" + QString::number(n).rightJustified(147, u'0'); }

// The configuration's EGAIS retail processing as the cheque needs it: the shop's requisites, the
// marks of the check, the store of the current cheque, and the request to the UTM stand.
class Processing {
 public:
  // Registers a handler for each name the cheque code calls, on top of an empty structure. The
  // handlers capture this, so the instance must stay in place and outlive the use of its object; a
  // copy would still drive the first instance.
  explicit Processing(int32_t port) : port_(port) {
    object_ = std::make_shared<onec::Overrides>(Variant(NewObject(u"структура")));
    // Registers a handler that logs its name before answering. Handlers added directly with Add,
    // such as the requisites, the marks and the demo flag, leave no trace in calls, so a test that
    // expects calls to be empty says nothing about them. Name and function are captured by value
    // because the handler outlives this constructor.
    const auto answer = [&](const QString& name, std::function<Variant(Args)> function) {
      object_->Add(name, [this, name, function](Args args) {
        calls.append(name);
        return function(args);
      });
    };
    // The map is read at the time of the call, so a test can change a requisite after construction
    // and the next document sees it.
    const auto requisite = [&](const QString& name) {
      object_->Add(name, [this, name](Args) { return requisites[name]; });
    };
    for (const QString& name : {u"inn"_s, u"kpp"_s, u"address"_s, u"name"_s, u"kassa"_s, u"host"_s})
      requisite(name);
    // The kpp is two blanks: the document test expects a header without a kpp attribute, and the
    // message about unfilled requisites does not list it either.
    requisites = {{u"inn"_s, u"7702000002"_s}, {u"kpp"_s, u"  "_s},    {u"address"_s, u"Москва"_s},
                  {u"name"_s, u"Магазин"_s},   {u"kassa"_s, u"K-1"_s}, {u"host"_s, u"127.0.0.1"_s}};
    object_->Add(u"деморежим"_s, [this](Args) { return Variant(demo); });
    object_->Add(u"получитьмарки"_s, [this](Args) { return Variant(marks); });
    answer(u"инициализироватьнастройкиккм"_s, [](Args) { return Variant(); });
    answer(u"получитьномерсмены"_s, [](Args) { return Variant(7); });
    answer(u"получитьнастройкиутм"_s, [this](Args) {
      const Value settings = NewObject(u"структура");
      settings.Call(u"вставить", u"host"_s, u"127.0.0.1"_s);
      settings.Call(u"вставить", u"port"_s, QString::number(port_));
      return Variant(settings);
    });
    answer(u"получитьверсиювнешнейобработки"_s, [](Args) { return Variant(u"1.0.2"_s); });
    answer(u"каталоглоговутм"_s, [](Args) { return Variant(u"/logs"_s); });
    answer(u"проверитьподписьчекабезответа"_s, [](Args) { return Variant(true); });
    // The comma operator clears the list first and then makes true the answer.
    answer(u"sqlite_удалитьтекущийчекутм"_s, [this](Args) { return Variant((records.clear(), true)); });
    answer(u"sqlite_записатьтекущийчекутм"_s,
           [this](Args args) { return Variant((records.append(args[1]), true)); });
    // Passes the text to the real substitution function with the return flag false, so a sale sent
    // in these tests has its placeholders filled by the code under test and not by an imitation.
    answer(u"обработатьтекстзапросаутм"_s, [](Args args) {
      return Variant(обработатьтекстзапроса_стр(args[0].ToText(), false, args[2].ToText()));
    });
    answer(u"стронироватьпозициипомассиву"_s, [](Args) { return Variant(); });
    // Keeps the document text handed over with the answer. The cancelling test feeds it back to
    // cancelcheque, as the till would with a stored cheque.
    answer(u"установитьпараметрыответаегаис"_s,
           [this](Args args) { return Variant((kept = args[2].ToText(), true)); });
    answer(u"отправитьфайлвутм"_s, [this](Args args) { return Variant(Upload(args)); });
  }

  // Each call wraps the same shared object, so all the values handed out work on one set of logs
  // and settings.
  Value Object() const { return Value(Variant(ObjectPtr(object_))); }

  std::map<QString, Variant> requisites;
  Value marks = NewObject(u"соответствие");
  bool demo = false;
  // Optional, because an empty body is itself an answer to test: a set but empty value means the
  // UTM returned nothing, an unset one means the stand is really asked.
  std::optional<QByteArray> canned;  // the UTM's answer, when the test gives it
  // Names of the logged handlers in the order they were called.
  QStringList calls;
  QList<Value> records;
  QString kept;
  QByteArray sent;

 private:
  // Stands in for the upload. The arguments are the body, the boundary, the host, the port, the
  // path and, last, a place for the error text. Success returns the response body; a bad status or
  // a failed connection returns an empty string and leaves the reason in args[5].
  QString Upload(Args args) {
    // Stored before the canned answer is looked at, so sent holds the last body whether or not
    // anything goes over the network.
    sent = args[0].ToText().toUtf8();
    if (canned) return QString::fromUtf8(*canned);
    HttpRequest request;
    request.method = "POST";
    request.url = Format(u"http://%s:%d/%s", args[2].ToText(), args[3].ToInt(), args[4].ToText());
    request.headers.push_back({"Content-Type", "multipart/form-data; boundary=" + args[1].ToText().toUtf8()});
    request.body = sent;
    try {
      const HttpResponse response = SendHttp(request);
      if (response.IsSuccess()) return QString::fromUtf8(response.body);
      args[5] = Format(u"УТМ ответил %d", response.status);
    } catch (const Error& error) {
      args[5] = error.Message();
    }
    return {};
  }

  int32_t port_;
  std::shared_ptr<onec::Overrides> object_;
};

class EgaisCheque : public EgaisTest {
 protected:
  // The processing takes its port from the stand, which therefore has to be constructed first.
  EgaisCheque() : processing_(utm_.Port()) {
    goods_ = NewObject(u"таблицазначений");
    for (const QStringView column :
         {u"Код", u"Наименование", u"Цена", u"ЭтоНабор", u"СоставНабора", u"Штрихкода", u"ДопРеквизиты"})
      goods_.Get(u"колонки").Call(u"добавить", column.toString());
    rows_ = NewObject(u"таблицазначений");
    for (const QStringView column :
         {u"Код", u"Товар", u"КоличествоСостава", u"Штрихкод", u"ЭтоЕдиница", u"ОригКоэф", u"Тип", u"Цена"})
      rows_.Get(u"колонки").Call(u"добавить", column.toString());
    kkm_ = NewObject(u"структура");
    // The register's check counter starts at 0, and the tests read back cheque number 1.
    kkm_.Call(u"вставить", u"Номер"_s, 1);
    kkm_.Call(u"вставить", u"НомерЧека"_s, 0);
    const Value settings = Value(Variant(stand_->GetShop().settings));
    // The rounding step for prices is one hundredth; the split price of 133.33 in the set test
    // depends on it.
    settings.Call(u"вставить", u"коэффокругленияцены"_s, Currency::FromDouble(0.01));
    state_ = std::make_shared<onec::Overrides>(Variant(NewObject(u"структура")));
    for (const QString& name :
         {u"сброситькритическуюошибку"_s, u"записатькритическуюошибку"_s, u"записатьошибкусостояния"_s}) {
      // Logs the name and the second argument, or nothing after the colon when fewer than two were
      // passed. That is why the expected entry for a successful sale ends in a colon and a blank.
      state_->Add(name, [this, name](Args args) {
        state_calls_.append(name + u": " + (args.size() > 1 ? args[1].ToText() : QString()));
        return Variant();
      });
    }
    // Added outside the loop, so asking for this code does not show up in state_calls_, whose
    // contents the tests compare exactly.
    state_->Add(u"кодгруппы_утм"_s, [](Args) { return Variant(5); });
    stand_->ShareObject(u"МенеджерОбъектов.МенеджерСостоянияПОС"_s, Variant(ObjectPtr(state_)));
  }

  // Goods of the catalogue: requisites by code, barcodes as (barcode, unit, coefficient, pieces, price).
  struct Barcode {
    QString code;
    bool unit;
    double coefficient;
    // Number of pieces in the pack; a share of the set's price is divided by it.
    int pieces;
    double price;
  };
  // Adds a row to the goods table and returns it wrapped, so later reads such as the price go
  // through the wrapper to that row. Goods given components count as a set; other goods get an
  // empty table in that column, not an empty value.
  Value Goods(int code, const QString& name, double price, std::map<int, Value> requisites,
              std::vector<Barcode> barcodes = {}, Value components = {}) {
    const Value row = goods_.Call(u"добавить");
    row.Set(u"Код", code);
    row.Set(u"Наименование", name);
    row.Set(u"Цена", Currency::FromDouble(price));
    row.Set(u"ЭтоНабор", !components.IsEmpty());
    row.Set(u"СоставНабора", components.IsEmpty() ? NewObject(u"таблицазначений") : components);
    const Value codes = NewObject(u"таблицазначений");
    for (const QStringView column :
         {u"ЭтоЕдиница", u"Штрихкод", u"Коэффициент", u"КоличествоШтукВУпаковке", u"Цена", u"Наименование"})
      codes.Get(u"колонки").Call(u"добавить", column.toString());
    for (const Barcode& b : barcodes) {
      const Value line = codes.Call(u"добавить");
      line.Set(u"ЭтоЕдиница", b.unit);
      line.Set(u"Штрихкод", b.code);
      line.Set(u"Коэффициент", Currency::FromDouble(b.coefficient));
      line.Set(u"КоличествоШтукВУпаковке", b.pieces);
      line.Set(u"Цена", Currency::FromDouble(b.price));
    }
    row.Set(u"Штрихкода", codes);
    const Value extra = NewObject(u"таблицазначений");
    extra.Get(u"колонки").Call(u"добавить", u"Код"_s);
    extra.Get(u"колонки").Call(u"добавить", u"Значение"_s);
    // Requisites become rows of code and value, the form in which the cheque code looks them up.
    for (const auto& [key, value] : requisites) {
      const Value line = extra.Call(u"добавить");
      line.Set(u"Код", key);
      line.Set(u"Значение", value);
    }
    row.Set(u"ДопРеквизиты", extra);
    // The wrapper adds the one method a plain table row lacks here: it answers that the goods item
    // is not empty.
    auto item = std::make_shared<onec::Overrides>(Variant(row));
    item->Add(u"пустая"_s, [](Args) { return Variant(false); });
    return Value(Variant(ObjectPtr(item)));
  }
  // The standard excise item of these tests: code 10, price 500, one barcode. Its requisite 23 of
  // 0.5 comes out in the document as volume 0.5000.
  Value Vodka() {
    return Goods(10, u"Водка"_s, 500, {{22, u"200"_s}, {23, Currency::FromDouble(0.5)}},
                 {{u"4600000000010"_s, false, 1, 1, 500}});
  }
  // Adds a check line priced from the goods. The default barcode is the vodka's, so other goods
  // should be given their own. A return is a negative quantity with type 1.
  void Row(const Value& goods, double quantity, int type = 0, const QString& barcode = u"4600000000010"_s) {
    const Value row = rows_.Call(u"добавить");
    row.Set(u"Код", goods.Get(u"Код"));
    row.Set(u"Товар", goods);
    row.Set(u"КоличествоСостава", Currency::FromDouble(quantity));
    row.Set(u"Штрихкод", barcode);
    row.Set(u"ЭтоЕдиница", false);
    row.Set(u"ОригКоэф", 1);
    row.Set(u"Тип", type);
    row.Set(u"Цена", goods.Get(u"Цена"));
  }
  // Files marks in two levels, goods code and then barcode, with the marks as keys of the
  // innermost map. A repeated mark therefore collapses into one, and a second call for the same
  // code and barcode replaces the earlier list.
  void Marks(int code, const QString& barcode, std::initializer_list<QString> marks) {
    Value of_goods = processing_.marks.Call(u"получить", code);
    // The map of a goods code is created once and then shared by its barcodes; making a new one on
    // every call would drop the marks filed before.
    if (of_goods.IsEmpty()) {
      of_goods = NewObject(u"соответствие");
      processing_.marks.Call(u"вставить", code, of_goods);
    }
    const Value list = NewObject(u"соответствие");
    for (const QString& mark : marks) list.Call(u"вставить", mark, u"скан"_s);
    of_goods.Call(u"вставить", barcode, list);
  }
  // Asks the stand itself which marks it holds as sold, so the checks rest on what reached the UTM
  // and not on the till's own records.
  QByteArray Sold() {
    HttpRequest request;
    request.url = Format(u"http://127.0.0.1:%d/stand/sold", utm_.Port());
    return SendHttp(request).body;
  }
  // Tells the stand to reject this mark from now on. It has to run before the sending it is meant
  // to affect.
  void Refuse(const QString& mark) {
    HttpRequest request;
    request.method = "POST";
    request.url = Format(u"http://127.0.0.1:%d/stand/refuse?mark=%s", utm_.Port(), mark);
    SendHttp(request);
  }
  // Returns the error messages without their prefix, which is 8 characters long with the colon and
  // the blank, and leaves out other messages.
  QStringList Shown() const {
    QStringList shown;
    for (const QString& message : stand_->Messages())
      if (message.startsWith(u"Ошибка: ")) shown << message.mid(8);
    return shown;
  }

  // Must stay declared before processing_: members are constructed in the order of declaration,
  // and the processing needs the port of a stand that already exists.
  UtmStand utm_;
  Processing processing_;
  Value goods_, rows_, kkm_;
  std::shared_ptr<onec::Overrides> state_;
  QStringList state_calls_;
};

// Of the four components only the vodka and the wine may reach the cheque. The juice has no excise
// requisites, and the beer drops out with its requisite 24 set to true, where the wine has false.
TEST_F(EgaisCheque, SetsAreBrokenIntoTheirExciseComponents) {
  const Value vodka = Vodka();
  const Value juice = Goods(11, u"Сок"_s, 50, {});
  const Value wine = Goods(12, u"Вино"_s, 0, {{22, u"400"_s}, {24, u"false"_s}});
  const Value beer = Goods(13, u"Пиво"_s, 90, {{22, u"500"_s}, {24, u"true"_s}});
  const Value components = NewObject(u"таблицазначений");
  for (const QStringView column : {u"Товар", u"Количество", u"ШтрихкодЕдиницы", u"ПроцентСтоимости"})
    components.Get(u"колонки").Call(u"добавить", column.toString());
  for (const Value& item : {vodka, juice, wine, beer}) {
    const Value component = components.Call(u"добавить");
    component.Set(u"Товар", item);
    component.Set(u"Количество", 3);
    component.Set(u"ШтрихкодЕдиницы", u""_s);
    // Only the wine, code 12, takes a share of the set's price; its own price is 0, so the price
    // found below can come from nothing but the share.
    component.Set(u"ПроцентСтоимости", item.Get(u"Код").ToInt() == 12 ? 40 : 0);
  }
  const Value set = Goods(20, u" Набор "_s, 1000, {}, {}, components);
  // Two sets are returned with 3 pieces of each component. The positions must show 6, not -6: the
  // sign is dropped and the type 1 carries the fact that it is a return.
  Row(set, -2, 1, u"4600000000099"_s);
  const Value cheque =
      создатьструктуручека(rows_, kkm_, true, DateTime::Make(2026, 1, 2), 1, processing_.Object());
  const Value header = cheque.Get(u"ШапкаЧека");
  EXPECT_EQ(header.Get(u"НомерСмены").ToText(), u"7");
  EXPECT_EQ(header.Get(u"НомерЧека").ToText(), u"1");
  EXPECT_EQ(header.Get(u"ДатаЧека").ToDate(), DateTime::Make(1, 1, 1)) << "automatic-test mode";
  const Value positions = cheque.Get(u"СоставЧека");
  EXPECT_THAT(Items(positions, u"Код"), ElementsAre(u"10", u"12"));
  EXPECT_THAT(Items(positions, u"КоличествоСостава"), ElementsAre(u"6", u"6"));
  EXPECT_THAT(Items(positions, u"Тип"), ElementsAre(u"1", u"1"));
  // A position takes the barcode of the component, not that of the set it was sold in; the wine
  // has none and stays empty.
  EXPECT_THAT(Items(positions, u"Штрихкод"), ElementsAre(u"4600000000010", u""));
  // 1000 * 40 % = 400, and 400 / 3 = 133.33 after rounding. Dividing by all 6 bottles would give
  // 66.67.
  EXPECT_EQ(positions.Call(u"получить", 1).Get(u"Цена").ToCurrency(), Currency::FromDouble(133.33))
      << "40 % of one set's price over the set's 3 bottles, however many sets were sold";
  EXPECT_EQ(positions.Call(u"получить", 0).Get(u"Товар").Get(u"ДопРеквизиты").Call(u"количество").ToInt(), 2);
  EXPECT_FALSE(этоакцизныйалкогольныйтовар_бул(juice));
  EXPECT_FALSE(этоакцизныйалкогольныйтовар_бул(beer));
  EXPECT_TRUE(этоакцизныйалкогольныйтовар_бул(Goods(14, u"Виски"_s, 1, {{22, u"200"_s}})));
  // Requisite 33 set to true takes the goods out of the excise ones; the draught item of the
  // document test has it false and does get a mark.
  EXPECT_FALSE(этоакцизныйалкогольныйтовар_бул(Goods(15, u"Разливное"_s, 1, {{22, u"500"_s}, {33, true}})));
}

// A set's component priced by its share: a component counted 0 times in the set takes its own price,
// and a unit sold from a pack takes the pack's share once over the pack's pieces, however many of
// the set's barcodes name that pack, and whatever the capacity says.
TEST_F(EgaisCheque, ASharePriceIsSplitOnceOverTheSetAndThePack) {
  const Value components = NewObject(u"таблицазначений");
  for (const QStringView column : {u"Товар", u"Количество", u"ШтрихкодЕдиницы", u"ПроцентСтоимости"})
    components.Get(u"колонки").Call(u"добавить", column.toString());
  const auto component = [&](const Value& item, int quantity, const QString& unit, int share) {
    const Value line = components.Call(u"добавить");
    line.Set(u"Товар", item);
    line.Set(u"Количество", quantity);
    line.Set(u"ШтрихкодЕдиницы", unit);
    line.Set(u"ПроцентСтоимости", share);
  };
  // Both passes expect the same figures, which shows that the capacity, even a zero one, takes no
  // part in the price.
  for (const double capacity : {0.5, 0.0}) {
    // Components and check lines pile up in shared tables, so without clearing them the second
    // pass would find the positions of the first as well.
    components.Call(u"очистить");
    rows_.Call(u"очистить");
    const Value miniature = Goods(30, u"Мини"_s, 45, {{22, u"200"_s}, {23, Currency::FromDouble(capacity)}},
                                  {{u"2900000000011"_s, true, 1, 6, 40}});
    component(miniature, 1, u"2900000000011"_s, 50);
    // With a count of 0 there is nothing to divide the 30 % share by, so the vodka keeps its price
    // of 500 instead of 360 over zero.
    component(Vodka(), 0, u""_s, 30);
    const Value set = Goods(
        31, u"Набор"_s, 1200, {},
        {{u"4600000000301"_s, false, 0.167, 1, 0}, {u"4600000000302"_s, false, 0.167, 1, 0}}, components);
    Row(set, 2, 0, u"4600000000301"_s);
    const Value positions =
        создатьструктуручека(rows_, kkm_, true, {}, 1, processing_.Object()).Get(u"СоставЧека");
    ASSERT_EQ(positions.Call(u"количество").ToInt(), 2) << capacity;
    const Value unit = positions.Call(u"получить", 0);
    EXPECT_EQ(unit.Get(u"Цена").ToCurrency(), Currency(100)) << "half of 1200 over 6 pieces; " << capacity;
    // The set was sold under the barcode ending in 301, but the position carries the second
    // barcode of the set, along with the coefficient 0.167.
    EXPECT_EQ(unit.Get(u"Штрихкод").ToText(), u"4600000000302") << capacity;
    EXPECT_EQ(unit.Get(u"Коэффициент").ToCurrency(), Currency::FromDouble(0.167)) << capacity;
    // 2 sets * 1 pack * 6 pieces = 12.
    EXPECT_EQ(unit.Get(u"КоличествоСостава").ToCurrency(), Currency(12)) << capacity;
    EXPECT_EQ(positions.Call(u"получить", 1).Get(u"Цена").ToCurrency(), Currency(500))
        << "a component counted 0 times keeps its own price; " << capacity;
  }
}

TEST_F(EgaisCheque, TheDocumentWritesEachFreeMarkOnce) {
  const Value vodka = Vodka();
  const Value draught = Goods(16, u"Разливное"_s, 120, {{22, u"500"_s}, {31, u" Unpacked "_s}, {33, false}},
                              {{u"123"_s, false, 1, 1, 120}});
  Row(vodka, 3);
  Row(draught, 1, 0, u"123"_s);
  // Two marks for three bottles, filed under an empty barcode although the line was sold under a
  // real one: the marks must still be found, and the third bottle is not written.
  Marks(10, u""_s, {Mark(1), Mark(2)});
  Marks(16, u""_s, {Mark(3)});
  const Value cheque = создатьструктуручека(rows_, kkm_, true, {}, 1, processing_.Object());
  // The price is changed in the finished structure to check its format: two decimals and no
  // thousands separator, so 1234.5 becomes 1234.50.
  cheque.Get(u"СоставЧека").Call(u"получить", 0).Set(u"Цена", Currency::FromDouble(1234.5));
  const QString text = сформироватьфайлдляотправки(cheque, processing_.Object());
  // The boundary, the sign of the price and the tail of the cheque number stay as placeholders, so
  // one text can serve both the sale and its cancelling. The date is empty because the cheque was
  // built in automatic-test mode.
  EXPECT_TRUE(
      text.startsWith(u"--$BOUNDARY$\r\nContent-Disposition: form-data; name=\"xml_file\"; "
                      u"filename=\"Cheque.xml\"\r\nContent-Type: text/xml\r\n\r\n<?xml version=\"1.0\" "
                      u"encoding=\"UTF-8\"?><Cheque inn=\"7702000002\" address=\"Москва\" name=\"Магазин\" "
                      u"kassa=\"K-1\" shift=\"7\" number=\"1$CHECK_NUMBER$\" datetime=\"\">"))
      << text;
  EXPECT_TRUE(text.endsWith(u"</Cheque>\r\n--$BOUNDARY$--\r\n"));
  EXPECT_EQ(text.count(u"<Bottle "), 3) << "two marks for three bottles, one for the draught";
  EXPECT_THAT(text.toStdString(),
              HasSubstr("<Bottle price=\"$SIGN_P$1234.50\" barcode=\"" + Mark(1).toStdString() +
                        "\" ean=\"4600000000010\" volume=\"0.5000\"/>"));
  EXPECT_THAT(text.toStdString(), HasSubstr("<Bottle price=\"$SIGN_P$120.00\" barcode=\"" +
                                            Mark(3).toStdString() + "\" volume=\"10.0000\"/>"));
  // With the return flag the sign placeholder becomes a minus on both vodka bottles, and the
  // number 1 followed by its placeholder becomes 10.
  EXPECT_EQ(обработатьтекстзапроса_стр(text, true, u"B"_s).count(u"-1234.50"), 2);
  EXPECT_THAT(обработатьтекстзапроса_стр(text, true, u"B"_s).toStdString(), HasSubstr("number=\"10\""));
  EXPECT_THAT(обработатьтекстзапроса_стр(text, false, u"B"_s).toStdString(), HasSubstr("--B--\r\n"));

  // Swapping the whole map works because the handler reads the field on each call. One item
  // without marks is enough to give an empty document, though the draught still has its own.
  processing_.marks = NewObject(u"соответствие");
  Marks(16, u""_s, {Mark(3)});
  EXPECT_EQ(сформироватьфайлдляотправки(cheque, processing_.Object()), u"");
  EXPECT_THAT(Shown(), ElementsAre(u"Не найдены штрихкоды марок для товара с кодом \"10\""));
  // A blank and an empty string both count as unfilled, and the two are named together in a single
  // message.
  processing_.requisites[u"host"_s] = u" "_s;
  processing_.requisites[u"kassa"_s] = u""_s;
  EXPECT_EQ(сформироватьфайлдляотправки(cheque, processing_.Object()), u"");
  EXPECT_EQ(Shown().last(), u"Не заполнены реквизиты для работы с ЕГАИС:\nХост УТМ, Номер ККМ");
  // The requisites are still unfilled here, so the answer DEMO shows that the demo mode takes
  // precedence over that check.
  processing_.demo = true;
  EXPECT_EQ(сформироватьфайлдляотправки(cheque, processing_.Object()), u"DEMO");
}

TEST_F(EgaisCheque, ASaleIsSentKeptAndCancelled) {
  Row(Vodka(), 2);
  Marks(10, u""_s, {Mark(1), Mark(2)});
  ASSERT_TRUE(createandsendcheque(rows_, kkm_, {}, 1, true, processing_.Object()))
      << stand_->Messages().join(u"\n");
  EXPECT_THAT(processing_.sent.toStdString(), HasSubstr("--00000000000000000000000000000000\r\n"));
  EXPECT_THAT(processing_.sent.toStdString(), Not(HasSubstr("$SIGN")));
  EXPECT_EQ(Sold(), ("[\"" + Mark(1) + "\", \"" + Mark(2) + "\"]").toUtf8());
  // Two records for one sale: the first is made before the request goes out and carries its text,
  // the second holds the signature and link from the answer.
  ASSERT_EQ(processing_.records.size(), 2) << "the pre-send record and the answer";
  EXPECT_THAT(Keys(processing_.records[0]), ElementsAre(u"querytext", u"noanswer", u"isreturn", u"senddate"));
  EXPECT_THAT(Keys(processing_.records[1]), ElementsAre(u"sign", u"url", u"noanswer", u"senddate"));
  EXPECT_TRUE(processing_.records[1].Get(u"url").ToText().startsWith(u"https://check.egais.ru?id="));
  EXPECT_EQ(processing_.records[1].Get(u"sign").ToText().size(), 256);
  EXPECT_THAT(state_calls_, ElementsAre(u"сброситькритическуюошибку: "));
  // The kept text still has its sign placeholder, which is what allows the cancelling below to
  // turn 500.00 into -500.00.
  EXPECT_THAT(processing_.kept.toStdString(), HasSubstr("$SIGN_P$500.00"));

  ASSERT_TRUE(cancelcheque(1, 1, processing_.kept, processing_.Object()));
  EXPECT_THAT(processing_.sent.toStdString(), HasSubstr("price=\"-500.00\""));
  EXPECT_THAT(processing_.sent.toStdString(), HasSubstr("number=\"10\""));
  EXPECT_EQ(Sold(), "[]");
  // Repeating the same cancelling must fail: the first one emptied the stand's list of sold marks,
  // so there is nothing left to take back.
  EXPECT_FALSE(cancelcheque(1, 1, processing_.kept, processing_.Object())) << "the marks are no longer sold";
  EXPECT_THAT(Shown().last().toStdString(), HasSubstr("Не удалось выполнить отмену чека в ЕГАИС.\nМарка "));
}

TEST_F(EgaisCheque, ARefusedMarkNamesItsGoods) {
  Row(Vodka(), 1);
  Marks(10, u""_s, {Mark(5)});
  Refuse(Mark(5));
  EXPECT_FALSE(createandsendcheque(rows_, kkm_, {}, 1, true, processing_.Object()));
  ASSERT_EQ(Shown().size(), 2);
  EXPECT_TRUE(
      Shown()[0].startsWith(u"[9] Ошибка при отправке файла в УТМ\nМарка [" + Mark(5) + u"]. не прошла"));
  EXPECT_EQ(Shown()[1], u"У товара \"Водка\" марка не прошла проверку");
  ASSERT_EQ(state_calls_.size(), 1);
  EXPECT_TRUE(state_calls_[0].startsWith(u"записатьошибкусостояния: 1"));
  EXPECT_EQ(Sold(), "[]");
}

TEST_F(EgaisCheque, AnAnswerWithoutALinkOrSignatureFails) {
  struct Case {
    const char* body;
    int code;
    const char16_t* text;
  } cases[] = {
      {"", 1, u"Неизвестная ошибка"},
      {"<A><error>Ошибка</error></A>", 9, u"Ошибка"},
      {"<A><url>u</url><sign>s</sign></A>", 0, u"Неизвестная ошибка"},
      {"<A><url>u</url></A>", 4, u"Получен неверный ответ с ТТ"},
      {"<A><url>", 3, u"Ошибка чтения файла ответа"},
  };
  for (const Case& c : cases) {
    processing_.canned = QByteArray(c.body);
    // The canned answer is returned before a request is built, so the host and port given here are
    // not contacted.
    const Value answer = отправитьфайлвтт(u"text"_s, u"b"_s, u"127.0.0.1"_s, 1, processing_.Object());
    EXPECT_EQ(answer.Call(u"получить", u"КодОшибки"_s).ToInt(), c.code) << c.body;
    EXPECT_EQ(answer.Call(u"получить", u"ТекстОшибки"_s).ToText(), QString::fromUtf16(c.text)) << c.body;
  }
}

TEST_F(EgaisCheque, OtherKindsAndEmptyChecksSendNothing) {
  // For these kinds the function reports success without touching the processing; the same holds
  // for kind 1 while the check has no lines, and for cancelling with kind 2.
  for (const int kind : {0, 2, 100, 200})
    EXPECT_TRUE(createandsendcheque(rows_, kkm_, {}, kind, true, processing_.Object()));
  EXPECT_TRUE(createandsendcheque(rows_, kkm_, {}, 1, true, processing_.Object()));
  EXPECT_TRUE(cancelcheque(2, 1, u"text"_s, processing_.Object()));
  EXPECT_TRUE(processing_.calls.isEmpty()) << processing_.calls.join(u", ");

  Row(Vodka(), 1);
  // The answer has to be queued before the call, since the question comes up while the cheque is
  // being sent. Agreeing leads to the handler that voids positions, yet the sending itself still
  // returns false.
  stand_->AnswerNext(u"Да"_s);
  EXPECT_FALSE(createandsendcheque(rows_, kkm_, {}, 1, true, processing_.Object()));
  EXPECT_THAT(Shown(), ElementsAre(u"Не найдены штрихкоды марок для товара с кодом \"10\"",
                                   u"Не удалось сформировать файл для отправки в ТТ"));
  EXPECT_TRUE(processing_.calls.contains(u"стронироватьпозициипомассиву"));
}

}  // namespace
}  // namespace tillon::cashier
