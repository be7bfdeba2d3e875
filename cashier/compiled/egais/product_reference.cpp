// The alcohol product reference of format version 2, as EGAIS answers a product query.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

// The tree column searched for node names, which are given in upper case, such as PRODUCTS.
constexpr QStringView kColumn = u"НаименованиеБезПеремВРег";

// The producer's keys of the product structure, and the contractor's keys they come from.
constexpr QStringView kProducer[][2] = {
    {u"ПроизводительТовара_ВидПроизводителя", u"ВидПроизводителя_стр"},
    {u"ПроизводительТовара_ИдентификаторВнутриФайла", u"ИдентификаторВнутриФайла_стр"},
    {u"ПроизводительТовара_ClientRegId", u"ClientRegId_стр"},
    {u"ПроизводительТовара_НаименованиеПолное", u"НаименованиеПолное_стр"},
    {u"ПроизводительТовара_НаименованиеКраткое", u"НаименованиеКраткое_стр"},
    {u"ПроизводительТовара_ИНН", u"ИНН_стр"},
    {u"ПроизводительТовара_КПП", u"КПП_стр"},
    {u"ПроизводительТовара_Страна", u"КодСтраны_стр"},
    {u"ПроизводительТовара_КодРегиона", u"КодРегиона_стр"},
    {u"ПроизводительТовара_АдресПроизвольнойФормы", u"АдресПроизвольнойФормы_стр"},
};

// These names serve as columns of the goods table and as keys read from the product structure, so
// a name added here must also be put into that structure.
constexpr QStringView kGoods[] = {u"ИдентификаторВнутриФайла", u"ТипПродукцииПоСодержаниюСпирта",
                                  u"ТипПродукцииПоУпаковке",   u"НаименованиеПолное",
                                  u"НаименованиеКраткое",      u"КодПродукцииЕГАИС",
                                  u"ЕмкостьУпаковкиЕГАИС",     u"СодержаниеЭтиловогоСпирта",
                                  u"КодВидаПродукции",         u"ЕстьПроизводитель"};

// A number with four decimals from a text with the point or the comma; nothing when it is none.
std::optional<Currency> Number(const QString& text) {
  // The point is turned into a comma first because the parser is told to expect a comma. "0.5"
  // becomes "0,5" and reads as 0.5; "12.34565" rounds to 12.3457. Blank text returns nothing,
  // which lets callers tell it from a real zero.
  const QString comma = GenTrimAll(получитьчислосзапятой_стр(text));
  if (comma.isEmpty()) return std::nullopt;
  return Currency::TryParse(comma, u',', Rounding::kHalfAway);
}

}  // namespace

// Turns one product node into a flat structure. All keys exist with defaults before the first
// check, so a caller can read any of them even after a failure. Only a missing ALCCODE fails the
// product; other defects are collected as messages and the product still succeeds.
Value егс_получитьструктуруинформацииономенклатурепоузлу_productinforeply_v2_вар(const Value& row) {
  const Value result = egais::NewStructure({{u"Выполнено", false},
                                            {u"КодОшибки", -1},
                                            {u"ОписаниеОшибки", QString()},
                                            {u"ИдентификаторВнутриФайла", QString()},
                                            {u"НаименованиеПолное", QString()},
                                            {u"НаименованиеКраткое", QString()},
                                            {u"ЕмкостьУпаковкиЕГАИС", 0},
                                            {u"СодержаниеЭтиловогоСпирта", 0},
                                            {u"ТипПродукцииПоСодержаниюСпирта", u"АлкогольнаяПродукция"_s},
                                            {u"ТипПродукцииПоУпаковке", Value()},
                                            {u"КодПродукцииЕГАИС", QString()},
                                            {u"КодВидаПродукции", QString()},
                                            {u"ЕстьПроизводитель", false}});
  for (const auto& [key, from] : kProducer) egais::Insert(result, key, QString());
  egais::Insert(result, u"ЕстьИмпортер", false);

  // The name is read before the code check because the messages, including the one for a missing
  // code, quote it.
  const QString full_name = egais::ChildText(row, u"FULLNAME");
  const QString about = u"\"для товара \"" + full_name + u"\"";
  const Value code_node = egais::Child(row, u"ALCCODE");
  // The test is for the node, not its text: an ALCCODE node with blank text passes.
  if (code_node.IsEmpty()) {
    egais::Put(result, u"КодОшибки", егс_получитькодошибкипоописанию_инт(u"ВФайлеXML_НеНайденУзел"_s));
    egais::Put(result, u"ОписаниеОшибки", about + u" не задан код продукции ЕГАИС.");
    return result;
  }
  const QString code = egais::ValueText(code_node);
  const QString with_code = about + u" (код продукции в ЕГАИС: " + code + u") ";
  QStringList messages;
  const QString type = egais::ChildText(row, u"PRODUCTTYPE").toUpper();
  egais::Put(result, u"ИдентификаторВнутриФайла", egais::ChildText(row, u"IDENTITY"));
  egais::Put(result, u"ТипПродукцииПоУпаковке", egais::ChildText(row, u"UNITTYPE"));
  // Replaces the initial АлкогольнаяПродукция in every case, so that default is seen only when the
  // code was missing. A blank type becomes АП.
  egais::Put(result, u"ТипПродукцииПоСодержаниюСпирта", type.isEmpty() ? u"АП"_s : type);
  egais::Put(result, u"НаименованиеПолное", full_name);
  egais::Put(result, u"НаименованиеКраткое", egais::ChildText(row, u"SHORTNAME"));
  egais::Put(result, u"КодПродукцииЕГАИС", code);
  // A missing or unreadable capacity becomes 0 without a message, unlike the strength below.
  egais::Put(result, u"ЕмкостьУпаковкиЕГАИС",
             Number(egais::ChildText(row, u"CAPACITY")).value_or(Currency()));
  const Value volume = egais::Child(row, u"ALCVOLUME");
  if (!volume.IsEmpty()) {
    const QString text = egais::ValueText(volume);
    // The percent sign is dropped before parsing, so "40%" reads as 40. Text that still is no
    // number adds a message and is stored as 0; a missing node adds none and leaves the initial 0.
    const std::optional<Currency> number = Number(GenStrReplace(text, u"%"_s, QString()));
    if (!number) {
      messages << with_code + u"не удалость выполнить преобразование содержания этилого спирта (" + text +
                      u") в число";
    }
    egais::Put(result, u"СодержаниеЭтиловогоСпирта", number.value_or(Currency()));
  }
  const Value kind = egais::Child(row, u"PRODUCTVCODE");
  if (kind.IsEmpty())
    messages << with_code + u"не задан код вида продукции";
  else
    egais::Put(result, u"КодВидаПродукции", egais::ValueText(kind));
  const Value producer = egais::Child(row, u"PRODUCER");
  // No producer node is not an error: the flag stays false and the producer keys stay empty. If
  // the node is there but cannot be read, the outcome is the same plus a message.
  if (!producer.IsEmpty()) {
    const Value contractor = егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(producer);
    if (egais::Succeeded(contractor)) {
      egais::Put(result, u"ЕстьПроизводитель", true);
      for (const auto& [key, from] : kProducer) egais::Put(result, key, contractor.Get(from));
    } else {
      messages << with_code + u"произошла ошибка получения информации о производителе: " +
                      egais::TextOf(contractor);
    }
  }
  // Success does not mean that nothing was wrong: the description may hold messages, one per line.
  // It is empty when there were none.
  egais::Put(result, u"Выполнено", true);
  egais::Put(result, u"КодОшибки", 0);
  egais::Put(result, u"ОписаниеОшибки", messages.join(GenChar(10)));
  return result;
}

// Reads the file into a tree and then takes one of two paths: a ticket is passed to its own
// parser, anything else is searched for products. The header and the goods table are part of the
// result from the start, so they can be read, if empty, after any failure.
Value разобратьфайлсправочникаалкогольнойпродукции_v2_вар(const QString& file_name) {
  const Value header = egais::NewStructure({{u"FSRAR_ID", QString()}});
  const Value goods = NewObject(u"таблицазначений");
  for (const QStringView column : kGoods) goods.Get(u"колонки").Call(u"добавить", column.toString());
  for (const auto& [key, from] : kProducer) goods.Get(u"колонки").Call(u"добавить", key.toString());
  const Value result = egais::NewResult({{u"ЭтоТикет", false},
                                         {u"КомментарийРезультатаТикета", QString()},
                                         {u"СтрШапка", header},
                                         {u"ТаблТовары", goods}});
  Value tree;
  // Only an Error from reading the file becomes a failed result; exceptions of other types, or
  // from later steps, reach the caller.
  try {
    tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(file_name);
  } catch (const Error&) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"ОшибкаФормированияДереваЗначений"_s),
                u"Ошибка разбора файла \"" + file_name + u"\"");
    return result;
  }
  // This comes before the search for PRODUCTS, so a ticket is not reported as a file lacking that
  // node. ЭтоТикет is set even if the ticket did not succeed, the ticket's code and text are
  // handed on, and the goods table stays empty.
  if (этотикет_бул(tree)) {
    const Value ticket = разобратьфайлтикет_вар(tree, file_name);
    const bool done = egais::Succeeded(ticket);
    egais::Put(result, u"КодОшибки", ticket.Get(u"КодОшибки"));
    egais::Put(result, u"ОписаниеОшибки", ticket.Get(u"ОписаниеОшибки"));
    egais::Put(result, u"ЭтоТикет", true);
    egais::Put(result, u"Выполнено", done);
    egais::Put(result, u"КомментарийРезультатаТикета",
               done ? ticket.Get(u"КомментарийРезультата") : Value(QString()));
    return result;
  }
  const Value rows = egais::RowsOf(tree);
  const Value owner = найтивстроках_вар(rows, u"FSRAR_ID"_s, kColumn.toString());
  // A missing owner is tolerated and leaves the header's id blank, whereas a missing PRODUCTS node
  // fails the file.
  if (!owner.IsEmpty()) egais::Put(header, u"FSRAR_ID", egais::ValueText(owner));
  const Value products = найтивстроках_вар(rows, u"PRODUCTS"_s, kColumn.toString());
  if (products.IsEmpty()) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"ВФайлеXML_НеНайденУзел"_s),
                u"Ошибка разбора файла \"" + file_name + u"\". Не найден узел \"PRODUCTS\"");
    return result;
  }
  for (const Value node : egais::RowsOf(products)) {
    const Value product = егс_получитьструктуруинформацииономенклатурепоузлу_productinforeply_v2_вар(node);
    // A product without its code adds no row and does not stop the others.
    if (!egais::Succeeded(product)) continue;
    const Value row = goods.Call(u"добавить");
    for (const QStringView column : kGoods) row.Set(column, product.Get(column));
    // Without a producer these columns are not assigned and keep what a new row holds.
    if (GenToBoolean(product.Get(u"ЕстьПроизводитель"))) {
      for (const auto& [key, from] : kProducer) row.Set(key, product.Get(key));
    }
  }
  // Reached also when PRODUCTS had no usable product, so success can come with an empty table.
  egais::Succeed(result);
  return result;
}

}  // namespace tillon::cashier
