// The discrepancy check of a received document against the counted goods.
#include "cashier/compiled/document_exchange/tests/exchange_fixture.h"

namespace tillon::cashier {
namespace {

// One row of goods: quantity and price are the document's, real and real_price what was counted.
// The id ties the row to its codes.
struct Line {
  QString name, id;
  Currency quantity, real, price, real_price;
};
// The two flags decide how a code is reported. From the supplier but not scanned means missing,
// scanned but not from the supplier means surplus, and a code with both is in order.
struct Code {
  QString id, code;
  bool scanned, from_supplier;
};

// Builds documents out of Line and Code lists and compares the complete message, so wording, order
// and line ends are all under test.
class Discrepancy : public ExchangeTest {
 protected:
  Discrepancy() { Attach(); }
  static Value Table(std::initializer_list<QStringView> columns) {
    const Value table = NewObject(u"ТаблицаЗначений");
    for (const QStringView column : columns) table.Get(u"Колонки").Call(u"Добавить", column.toString());
    return table;
  }
  // Makes the structure that the check reads, with a table of goods and one of marking codes.
  // Without codes the second table still exists, with its columns and no rows.
  static Value Document(std::initializer_list<Line> lines, std::initializer_list<Code> codes = {}) {
    const Value goods = Table({u"количество", u"наименованиетовара", u"количествореально",
                               u"идентификатортовара", u"приходнаяцена", u"приходнаяценареально"});
    for (const Line& line : lines) {
      const Value row = goods.Call(u"Добавить");
      row.Set(u"количество", line.quantity);
      row.Set(u"наименованиетовара", line.name);
      row.Set(u"количествореально", line.real);
      row.Set(u"идентификатортовара", line.id);
      row.Set(u"приходнаяцена", line.price);
      row.Set(u"приходнаяценареально", line.real_price);
    }
    const Value all = Table({u"ИдентификаторТовара", u"Сверен", u"ПолученОтПоставщика", u"кодмаркировки"});
    for (const Code& code : codes) {
      const Value row = all.Call(u"Добавить");
      row.Set(u"ИдентификаторТовара", code.id);
      row.Set(u"Сверен", code.scanned);
      row.Set(u"ПолученОтПоставщика", code.from_supplier);
      row.Set(u"кодмаркировки", code.code);
    }
    return NewObject(u"Структура", u"товары, всекодымаркировки"_s, goods, all);
  }
  // Besides returning the text it verifies on each call that the flag and the text agree:
  // discrepancies are flagged exactly when there is a message.
  static QString Message(const Value& document) {
    const Value result = проверитьналичиерасхожденийвдокументе_вар(document);
    const QString message = GenString(At(result, u"СообщениеОРасхождении"_s));
    EXPECT_EQ(GenToBoolean(At(result, u"ЕстьРасхождения"_s)), !message.isEmpty());
    return message;
  }
  // Parsing from text keeps a value such as 1.00001 exact, where a double would bring binary
  // rounding into the comparison.
  static Currency N(const char* text) { return Currency::Parse(QString::fromLatin1(text), u'.'); }
};

// Code 0103 has both flags and is not mentioned. Bread was counted as 0, so only that is told,
// although its price also differs, 40 against 45. Cheese agrees in quantity and is listed for its
// price alone.
TEST_F(Discrepancy, QuantitiesCodesAndPrices) {
  const QString message = Message(Document(
      {{u"Молоко"_s, u"1"_s, N("3"), N("2"), N("50"), N("50")},
       {u"Сыр"_s, u"2"_s, N("1"), N("1"), N("300"), N("310.5")},
       {u"Хлеб"_s, u"3"_s, N("2"), N("0"), N("40"), N("45")},
       {u"Пустая строка"_s, u"4"_s, N("0"), N("5"), N("1"), N("2")}},
      {{u"1"_s, u"0101"_s, false, true}, {u"1"_s, u"0102"_s, true, false}, {u"1"_s, u"0103"_s, true, true}}));
  EXPECT_EQ(message,
            u"Товар \"Молоко\":\n"
            u"• количество по УПД: 3, фактически: 2\n"
            u"• не отсканированы следующие коды маркировки: \n"
            u"       - 0101\n"
            u"• отсканированы, но отсутствуют в документе следующие коды маркировки: \n"
            u"       - 0102\n\n"
            u"Товар \"Сыр\":\n"
            u"• прих. цена по УПД: 300, фактически: 310,5\n\n"
            u"Товар \"Хлеб\":\n"
            u"• фактическое количество равно нулю"_s)
      << "a line of quantity 0 is skipped; the message never ends with a line end";
}

// Quantities agree at 1 and 1, but the supplier's code was not scanned, which has a wording of its
// own.
TEST_F(Discrepancy, EqualQuantitiesWithDifferentCodesAndNothingToTell) {
  EXPECT_EQ(Message(Document({{u"Обувь"_s, u"7"_s, N("1"), N("1"), N("10"), N("10")}},
                             {{u"7"_s, u"КМ1"_s, false, true}})),
            u"Товар \"Обувь\":\n• при одинаковом количестве полученные от поставщика и отсканированные марки "
            u"различаются. Не отсканированы: \n       - КМ1"_s);
  // At four places both quantities are 1.0000, so the difference of 0.00001 is no discrepancy.
  EXPECT_EQ(Message(Document({{u"Обувь"_s, u"7"_s, N("1.00001"), N("1.00002"), N("10"), N("10")}},
                             {{u"7"_s, u"КМ1"_s, true, true}})),
            QString())
      << "four decimal places";
}

}  // namespace
}  // namespace tillon::cashier
