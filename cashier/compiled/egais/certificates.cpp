// Certificates A (form 1) and B (form 2) of format version 2, as EGAIS answers their queries.
#include <vector>

#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

// The column of the parsed tree in which the names of top-level nodes are looked up.
const QString kColumn = u"НаименованиеБезПеремВРег"_s;

// Suffixes of the ten keys that describe one organisation. Each is glued to a prefix:
// "Грузоотправитель_" and "ИНН" give "Грузоотправитель_ИНН". The parsed contractor holds the same
// value under "ИНН_стр".
constexpr QStringView kGroup[] = {u"ВидПроизводителя",
                                  u"ИдентификаторВнутриФайла",
                                  u"ClientRegId",
                                  u"НаименованиеПолное",
                                  u"НаименованиеКраткое",
                                  u"ИНН",
                                  u"КПП",
                                  u"КодСтраны",
                                  u"КодРегиона",
                                  u"АдресПроизвольнойФормы"};
// These keys are copied from the parsed product under the same names and without a prefix, so a
// certificate has room for one product.
constexpr QStringView kProduct[] = {u"НаименованиеПолное",
                                    u"НаименованиеКраткое",
                                    u"ЕмкостьУпаковкиЕГАИС",
                                    u"СодержаниеЭтиловогоСпирта",
                                    u"ТипПродукцииПоСодержаниюСпирта",
                                    u"ТипПродукцииПоУпаковке",
                                    u"КодПродукцииЕГАИС",
                                    u"КодВидаПродукции",
                                    u"ЕстьПроизводитель"};

// Decides how the node found is turned into values: one key for text, date and quantity, a whole
// group of keys for a contractor or a product.
enum class Kind { kText, kDate, kContractor, kProduct, kQuantity };

// One node of a certificate, in the order it is looked up. `key` is the structure's key, or the
// prefix of the contractor group; a required node has the text of its absence.
struct Node {
  QStringView name;
  Kind kind;
  QStringView key;
  // Left empty for an optional node. Contractor, product and quantity nodes must have a text,
  // because their branches use the row without testing whether it was found.
  QStringView missing = {};
};

// The order matters when several required nodes are absent, since the first one in the table gives
// the error text.
constexpr Node kCertificateA[] = {
    {u"FSRAR_ID", Kind::kText, u"FSRAR_ID"},
    {u"INFORMF1REGID", Kind::kText, u"RegID_Формы1", u"не найден узел \"RFA:INFORMAREGID\""},
    {u"ORIGINALCLIENT", Kind::kContractor, u"ПроизводительИмпортерТовараПоСправке_",
     u"не найден узел \"ORIGINALCLIENT\" (производитель/импортер товара)"},
    {u"ORIGINALDOCNUMBER", Kind::kText, u"НомерДокументаОПроизводствеИмпорте",
     u"не найден узел \"ORIGINALDOCNUMBER\" (Номер документа о производстве/импорте продукции)"},
    {u"ORIGINALDOCDATE", Kind::kDate, u"ДатаДокументаОПроизводствеИмпорте",
     u"не найден узел \"ORIGINALDOCDATE\" (Дата документа о производстве/импорте продукции)"},
    {u"PRODUCT", Kind::kProduct, u"ПроизводительТовараИзТовара_",
     u"не найден узел \"PRODUCT\" (Информация о продукции)"},
    {u"BOTTLINGDATE", Kind::kDate, u"ДатаРозливаПродукции"},
    {u"QUANTITY", Kind::kQuantity, u"Количество", u"не найден узел \"QUANTITY\""},
    {u"EGAISNUMBER", Kind::kText, u"НомерФиксации_в_ЕГАИС"},
    {u"EGAISDATE", Kind::kDate, u"ДатаФиксации_в_ЕГАИС"},
    {u"GTDNUMBER", Kind::kText, u"НомерГТД"},
    {u"GTDDATE", Kind::kDate, u"ДатаГТД"},
};

// The same scheme for form 2, with two organisations besides the producer: the shipper and the
// consignee.
constexpr Node kCertificateB[] = {
    {u"FSRAR_ID", Kind::kText, u"FSRAR_ID"},
    {u"INFORMF2REGID", Kind::kText, u"RegID_Формы2", u"не найден узел \"INFORMF2REGID\""},
    {u"TTNNUMBER", Kind::kText, u"НомерТТН", u"не найден узел \"TTNNUMBER\""},
    {u"TTNDATE", Kind::kDate, u"ДатаТТН", u"не найден узел \"TTNDATE\""},
    {u"SHIPPER", Kind::kContractor, u"Грузоотправитель_", u"не найден узел \"SHIPPER\""},
    {u"CONSIGNEE", Kind::kContractor, u"Грузополучатель_", u"не найден узел \"CONSIGNEE\""},
    {u"SHIPPINGDATE", Kind::kDate, u"ДатаОтгрузкиПродукции"},
    {u"PRODUCT", Kind::kProduct, u"ПроизводительТовара_", u"не найден узел \"PRODUCT\""},
    {u"QUANTITY", Kind::kQuantity, u"Количество", u"не найден узел \"QUANTITY\""},
};

// The keys of a certificate in the order of its structure.
std::vector<QString> KeysOf(bool form_a) {
  // The order here is that of the finished structure and is independent of the order in which
  // nodes are read. The producer group of form A, for example, stands after the product keys.
  std::vector<QString> keys;
  const auto group = [&](QStringView prefix) {
    for (const QStringView suffix : kGroup) keys.push_back(prefix.toString() + suffix.toString());
  };
  const auto product = [&] {
    for (const QStringView key : kProduct) keys.push_back(key.toString());
  };
  if (form_a) {
    keys = {u"FSRAR_ID"_s, u"RegID_Формы1"_s, u"НомерДокументаОПроизводствеИмпорте"_s,
            u"ДатаДокументаОПроизводствеИмпорте"_s};
    group(u"ПроизводительИмпортерТовараПоСправке_");
    product();
    group(u"ПроизводительТовараИзТовара_");
    for (const QStringView key : {u"ЕстьИмпортерТовара", u"ДатаРозливаПродукции", u"Количество",
                                  u"НомерФиксации_в_ЕГАИС", u"ДатаФиксации_в_ЕГАИС", u"НомерГТД", u"ДатаГТД"})
      keys.push_back(key.toString());
  } else {
    keys = {u"FSRAR_ID"_s, u"RegID_Формы2"_s, u"НомерТТН"_s, u"ДатаТТН"_s};
    group(u"Грузоотправитель_");
    group(u"Грузополучатель_");
    keys.push_back(u"ДатаОтгрузкиПродукции"_s);
    product();
    group(u"ПроизводительТовара_");
    keys.push_back(u"ЕстьИмпортерТовара"_s);
    keys.push_back(u"Количество"_s);
  }
  // Both forms end with the three keys about stamps.
  for (const QStringView key : {u"ТипМарки", u"ЕстьИнформацияОМарках", u"ТаблДиапазоныМарок"})
    keys.push_back(key.toString());
  return keys;
}

// Reads either form with one loop; the flag picks the table, the key list and the name of the
// result's key. The certificate is built apart from the result and attached at the very end, so a
// failure halfway hands the caller no partly filled certificate.
Value ParseCertificate(const QString& file_name, bool form_a) {
  const QString certificate_key = form_a ? u"СтрСправкаА"_s : u"СтрСправкаБ"_s;
  const Value result = egais::NewResult({{u"ЭтоТикет", false}, {u"КомментарийРезультатаТикета", QString()}});
  egais::Insert(result, certificate_key, Value());
  const Value certificate = NewObject(u"структура");
  // All keys are created empty first, so the structure has the same shape whichever optional nodes
  // the file contains.
  for (const QString& key : KeysOf(form_a)) egais::Insert(certificate, key, Value());
  for (const QStringView key : {u"ЕстьИмпортерТовара", u"ЕстьИнформацияОМарках", u"ЕстьПроизводитель"})
    egais::Put(certificate, key, false);
  if (form_a) egais::Insert(certificate, u"ЕстьИмпортер", false);
  const Value ranges = NewObject(u"таблицазначений");
  for (const QStringView column :
       {u"ИдентификаторДиапазонаВСписке", u"Серия", u"НачальныйНомер", u"КонечныйНомер"})
    ranges.Get(u"колонки").Call(u"добавить", column.toString());
  // These defaults are what the caller sees when the file has no MARKINFO: an empty stamp type, a
  // table without rows and the flag still false.
  egais::Put(certificate, u"ТипМарки", QString());
  egais::Put(certificate, u"ТаблДиапазоныМарок", ranges);
  const QString prefix = u"Ошибка разбора файла \"" + file_name + u"\": ";
  // Puts the file name in front of every reading error and returns the result, so a check can fail
  // and leave the function in one statement.
  const auto fail = [&](const QString& text, int32_t code) {
    egais::Fail(result, code, prefix + text);
    return result;
  };
  const int32_t missing = егс_получитькодошибкипоописанию_инт(u"ВФайлеXML_НеНайденУзел"_s);

  const Value tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(file_name);
  // EGAIS may answer the query with a ticket instead of a certificate. The outcome is then the
  // ticket's own, the certificate key stays empty, and ЭтоТикет tells the caller which of the two
  // arrived. The ticket's comment is passed on only when the ticket was read successfully.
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
  const Value empty_date = AppDispatch().Call(u"получитьпустуюдату");
  // The tables differ in length, so each is wrapped in a span to let one loop serve both.
  for (const Node& node :
       form_a ? std::span<const Node>(kCertificateA) : std::span<const Node>(kCertificateB)) {
    const Value row = найтивстроках_вар(rows, node.name.toString(), kColumn);
    // An absent node is an error only if it has a text; an optional one goes on to its branch with
    // an empty row.
    if (row.IsEmpty() && !node.missing.isEmpty()) return fail(node.missing.toString(), missing);
    switch (node.kind) {
      case Kind::kText:
        egais::Put(certificate, node.key, row.IsEmpty() ? QString() : egais::ValueText(row));
        break;
      case Kind::kDate: {
        QString text = row.IsEmpty() ? QString() : egais::ValueText(row);
        // An absent optional date becomes the platform's empty date and not an empty string, so
        // the key holds a date either way.
        egais::Put(certificate, node.key,
                   row.IsEmpty() ? empty_date : Value(егс_преобразоватьстрокувдату_дат(text)));
        break;
      }
      case Kind::kQuantity: {
        const QString text = получитьчислосзапятой_стр(egais::ValueText(row));
        // The number is parsed with a comma as the decimal mark, so the text has to be brought to
        // that form first.
        const std::optional<Currency> number = Currency::TryParse(text, u',', Rounding::kHalfAway);
        // Text that is not a number throws instead of returning a failed result, so the caller
        // must be ready for an exception as well.
        if (!number) throw Error(u"Преобразование значения к типу Число не может быть выполнено: " + text);
        egais::Put(certificate, node.key, *number);
        break;
      }
      case Kind::kContractor: {
        const Value contractor = егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(row);
        if (!egais::Succeeded(contractor)) return fail(egais::TextOf(contractor), egais::CodeOf(contractor));
        for (const QStringView suffix : kGroup)
          egais::Put(certificate, node.key.toString() + suffix.toString(),
                     contractor.Get(suffix.toString() + u"_стр"));
        break;
      }
      case Kind::kProduct: {
        const Value product =
            егс_получитьструктуруинформацииономенклатурепоузлу_v2_вар(row, u"PRODUCTINFOREPLY_V2"_s);
        if (!egais::Succeeded(product)) return fail(egais::TextOf(product), egais::CodeOf(product));
        for (const QStringView key : kProduct) egais::Put(certificate, key, product.Get(key));
        // Without a producer in the product, the keys of its group keep the empty values they were
        // created with.
        if (GenToBoolean(product.Get(u"ЕстьПроизводитель"))) {
          for (const QStringView suffix : kGroup) {
            // The country is stored under a different name in the parsed product. For form A,
            // ПроизводительТовараИзТовара_КодСтраны is filled from ПроизводительТовара_Страна,
            // while ПроизводительТовараИзТовара_ИНН is filled from ПроизводительТовара_ИНН.
            const QString from = suffix == u"КодСтраны" ? u"ПроизводительТовара_Страна"_s
                                                        : u"ПроизводительТовара_" + suffix.toString();
            egais::Put(certificate, node.key.toString() + suffix.toString(), product.Get(from));
          }
        }
        break;
      }
    }
  }
  const Value marks = найтивстроках_вар(rows, u"MARKINFO"_s, kColumn);
  // Stamp data is optional as a whole, but once MARKINFO is present, both TYPE and RANGES are
  // required.
  if (!marks.IsEmpty()) {
    const Value type = egais::Child(marks, u"TYPE");
    if (type.IsEmpty()) return fail(u"не найден узел \"TYPE\""_s, missing);
    const Value range_rows = egais::Child(marks, u"RANGES");
    if (range_rows.IsEmpty()) return fail(u"не найден узел \"RANGES\""_s, missing);
    for (const Value range : egais::RowsOf(range_rows)) {
      QString values[3];
      constexpr QStringView kParts[] = {u"RANK", u"START", u"LAST"};
      // All three parts are read before a row is added, so an incomplete range ends the parsing
      // without leaving a half-filled row. The order of kParts fixes the columns below: RANK goes
      // to the series, START to the first number and LAST to the last.
      for (int i = 0; i < 3; ++i) {
        const Value part = egais::Child(range, kParts[i]);
        if (part.IsEmpty()) return fail(u"не найден узел \"" + kParts[i].toString() + u"\"", missing);
        values[i] = egais::ValueText(part);
      }
      const Value line = ranges.Call(u"добавить");
      line.Set(u"ИдентификаторДиапазонаВСписке", egais::ChildText(range, u"IDENTITY"));
      line.Set(u"Серия", values[0]);
      line.Set(u"НачальныйНомер", values[1]);
      line.Set(u"КонечныйНомер", values[2]);
    }
    // Set after the loop, so the flag is raised only when every range has been read.
    egais::Put(certificate, u"ЕстьИнформацияОМарках", true);
    egais::Put(certificate, u"ТипМарки", egais::ValueText(type));
  }
  egais::Succeed(result);
  // The only place where the certificate reaches the result, after the last check that could fail.
  egais::Put(result, certificate_key, certificate);
  return result;
}

}  // namespace

Value разобратьфайлсправкиа_v2_вар(const QString& file_name) { return ParseCertificate(file_name, true); }
Value разобратьфайлсправкиб_v2_вар(const QString& file_name) { return ParseCertificate(file_name, false); }

}  // namespace tillon::cashier
