// The product and the first-version organisation elements of a value tree as flat structures.
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

// The producer's keys of the product description, and the organisation keys they come from.
constexpr std::pair<QStringView, QStringView> kProducerKeys[] = {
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

// The organisation's keys and the children of its element (of ADDRESS for the address keys).
struct OrganisationKey {
  // `key` is the name in the result and `element` the upper-case name of the tree node that fills
  // it.
  QStringView key, element;
  // True when the element is looked for under ADDRESS, false when it is a direct child of the
  // organisation's own row.
  bool address;
};
// The table both creates the keys and fills them, so a new line here is enough to add a field. For
// example, the ИНН_стр line reads INN of the organisation itself, and the Город_стр line reads
// CITY inside ADDRESS.
constexpr OrganisationKey kOrganisationKeys[] = {
    {u"ИдентификаторВнутриФайла_стр", u"IDENTITY", false},
    {u"ClientRegId_стр", u"CLIENTREGID", false},
    {u"НаименованиеПолное_стр", u"FULLNAME", false},
    {u"НаименованиеКраткое_стр", u"SHORTNAME", false},
    {u"ИНН_стр", u"INN", false},
    {u"КПП_стр", u"KPP", false},
    {u"УНП_стр", u"UNP", false},
    {u"РНН_стр", u"RNN", false},
    {u"КодСтраны_стр", u"COUNTRY", true},
    {u"Индекс_стр", u"INDEX", true},
    {u"КодРегиона_стр", u"REGIONCODE", true},
    {u"Область_стр", u"AREA", true},
    {u"Город_стр", u"CITY", true},
    {u"НаселенныйПункт_стр", u"PLACE", true},
    {u"Улица_стр", u"STREET", true},
    {u"Дом_стр", u"HOUSE", true},
    {u"Строение_стр", u"BUILDING", true},
    {u"Буква_стр", u"LITER", true},
    {u"АдресПроизвольнойФормы_стр", u"DESCRIPTION", true},
    {u"СтатусОрганизации_стр", u"STATE", false},
};

// Joins the warnings with a line feed (character 10) and puts none before the first, so one
// warning stays a single line.
void AddWarning(QString& warnings, const QString& warning) {
  warnings = warnings.isEmpty() ? warning : warnings + GenChar(10) + warning;
}

}  // namespace

// Two things stop the reading: no ALCCODE, or no PRODUCER when `element` is PRODUCTINFO_V2. The
// result then has a code and a text, and its other keys keep their initial values. Lesser troubles
// are gathered as warnings and returned with success, so a filled ОписаниеОшибки does not by
// itself mean failure; Выполнено has to be checked.
Value егс_получитьструктуруинформацииономенклатурепоузлу_v2_вар(const Value& row, const QString& element) {
  using egais::ChildText;
  const Value result = egais::NewStructure({
      {u"Выполнено", false},
      {u"КодОшибки", -1},
      {u"ОписаниеОшибки", QString()},
      {u"ИдентификаторВнутриФайла", QString()},
      {u"НаименованиеПолное", QString()},
      {u"НаименованиеКраткое", QString()},
      {u"ЕмкостьУпаковкиЕГАИС", 0},
      {u"СодержаниеЭтиловогоСпирта", 0},
      {u"ТипПродукцииПоСодержаниюСпирта", u"АП"_s},
      {u"ТипПродукцииПоУпаковке", QString()},
      {u"КодПродукцииЕГАИС", QString()},
      {u"КодВидаПродукции", QString()},
      {u"ЕстьПроизводитель", false},
  });
  // The producer's keys are created empty before any return, so a caller finds them in every
  // outcome, with or without a producer.
  for (const auto& [key, from] : kProducerKeys) egais::Insert(result, key, QString());
  egais::Insert(result, u"ЕстьИмпортер", false);
  QString warnings;
  const QString identity = ChildText(row, u"IDENTITY");
  // The default stands in for an absent node only: UNITTYPE that is present but empty gives an
  // empty text, not PACKED.
  const QString unit_type = ChildText(row, u"UNITTYPE", u"PACKED"_s);
  QString product_type = ChildText(row, u"PRODUCTTYPE").toUpper();
  // Here an empty node is treated like an absent one, and both become "АП".
  if (product_type.isEmpty()) product_type = u"АП"_s;
  const QString full_name = ChildText(row, u"FULLNAME", u"НЕОПРЕДЕЛЕНО"_s);
  const QString short_name = ChildText(row, u"SHORTNAME", u"НЕОПРЕДЕЛЕНО"_s);
  const QString missing_node = u"ВФайлеXML_НеНайденУзел"_s;
  const Value alc_code_row = egais::Child(row, u"ALCCODE");
  // The check is for the node, not its text, so an empty ALCCODE passes and gives an empty product
  // code.
  if (alc_code_row.IsEmpty()) {
    egais::Put(result, u"КодОшибки", получитькодошибкипоописанию_инт(missing_node));
    egais::Put(result, u"ОписаниеОшибки",
               u"\"для товара \"" + full_name + u"\" не задан код продукции ЕГАИС.");
    return result;
  }
  const QString alc_code = egais::ValueText(alc_code_row);
  const QString about = u"\"для товара \"" + full_name + u"\" (код продукции в ЕГАИС: " + alc_code + u")";
  // An absent, empty or unreadable capacity becomes the default Currency without a warning, unlike
  // the alcohol content below.
  const Currency capacity = egais::XmlNumber(ChildText(row, u"CAPACITY")).value_or(Currency());
  Currency volume;
  if (const Value volume_row = egais::Child(row, u"ALCVOLUME"); !volume_row.IsEmpty()) {
    const QString text = egais::ValueText(volume_row);
    // The percent sign is removed before the conversion: "40.5%" becomes "40.5", which XmlNumber
    // reads as 40,5. Text that is no number, an empty one included, leaves the default volume and
    // adds a warning that quotes the original text. An absent ALCVOLUME adds none.
    if (const auto number = egais::XmlNumber(GenStrReplace(text, u"%"_s, QString()))) {
      volume = *number;
    } else {
      AddWarning(warnings, about + u" не удалость выполнить преобразование содержания этилого спирта (" +
                               text + u") в число");
    }
  }
  const Value kind_row = egais::Child(row, u"PRODUCTVCODE");
  // An absent kind code is only a warning; the key then gets an empty text below.
  if (kind_row.IsEmpty()) AddWarning(warnings, about + u" не задан код вида продукции");
  Value producer;
  const Value producer_row = egais::Child(row, u"PRODUCER");
  // This is the only use of `element`. For any other element name a product without a producer is
  // accepted, with ЕстьПроизводитель false.
  if (producer_row.IsEmpty() && element == u"PRODUCTINFO_V2") {
    egais::Put(result, u"КодОшибки", получитькодошибкипоописанию_инт(missing_node));
    egais::Put(result, u"ОписаниеОшибки", u"\"для товара \"" + full_name + u"\" не задан производитель.");
    return result;
  }
  if (!producer_row.IsEmpty()) {
    // A producer that cannot be read does not fail the product. Its error text becomes a warning
    // and `producer` stays Empty, which gives the same flag as having no producer at all.
    const Value details = егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(producer_row);
    if (egais::Succeeded(details)) {
      producer = details;
    } else {
      AddWarning(warnings, about + u" произошла ошибка получения информации о производителе: " +
                               egais::TextOf(details));
    }
  }
  egais::Put(result, u"Выполнено", true);
  egais::Put(result, u"КодОшибки", 0);
  // Success may still carry text here: the collected warnings, or an empty string when there were
  // none.
  egais::Put(result, u"ОписаниеОшибки", warnings);
  egais::Put(result, u"ИдентификаторВнутриФайла", identity);
  egais::Put(result, u"НаименованиеПолное", full_name);
  egais::Put(result, u"НаименованиеКраткое", short_name);
  egais::Put(result, u"ЕмкостьУпаковкиЕГАИС", capacity);
  egais::Put(result, u"СодержаниеЭтиловогоСпирта", volume);
  egais::Put(result, u"ТипПродукцииПоСодержаниюСпирта", product_type);
  egais::Put(result, u"ТипПродукцииПоУпаковке", unit_type);
  egais::Put(result, u"КодПродукцииЕГАИС", alc_code);
  egais::Put(result, u"КодВидаПродукции", kind_row.IsEmpty() ? QString() : egais::ValueText(kind_row));
  egais::Put(result, u"ЕстьПроизводитель", !producer.IsEmpty());
  if (!producer.IsEmpty()) {
    // Copies under new names, for example ИНН_стр of the organisation into
    // ПроизводительТовара_ИНН. Each name in the table's second column therefore has to be a key of
    // the structure that the organisation reader returns.
    for (const auto& [key, from] : kProducerKeys) egais::Put(result, key, producer.Get(from));
  }
  return result;
}

// Reads an organisation by the table above. CLIENTREGID is the one required node; any other that
// is absent gives an empty text.
Value егс_получитьструктуруинформацииоконтрагентепоузлу_вар(const Value& row) {
  const Value result = egais::NewStructure({{u"Выполнено", false},
                                            {u"КодОшибки", -1},
                                            {u"ОписаниеОшибки", QString()},
                                            {u"ПризнакРозничногоПредприятия_бул", Value()}});
  // All the keys exist before the check below, so a failed result has the same shape as a
  // successful one, with empty texts.
  for (const OrganisationKey& key : kOrganisationKeys) egais::Insert(result, key.key, QString());
  // The case of the text does not matter: "true" and "True" both count. Anything else, such as "1"
  // or an absent node, gives false.
  const bool retail = egais::ChildText(row, u"ISRETAIL").toUpper() == u"TRUE";
  const QString full_name = egais::ChildText(row, u"FULLNAME");
  // Checked before the filling loop, so on a failure no organisation field is set and the full
  // name appears only in the error text. The retail flag also stays Empty then, which tells "not
  // read" from a real false.
  if (egais::Child(row, u"CLIENTREGID").IsEmpty()) {
    egais::Put(result, u"КодОшибки", получитькодошибкипоописанию_инт(u"ОшибкаРазбораУзлаКонтрагента"_s));
    egais::Put(
        result, u"ОписаниеОшибки",
        u"Для организации \"" + full_name + u"\" не найден узел \"CLIENTREGID\" (идентификатор организации)");
    return result;
  }
  const Value address = egais::Child(row, u"ADDRESS");
  for (const OrganisationKey& key : kOrganisationKeys) {
    if (key.address) {
      // An organisation without ADDRESS is valid: its address keys become empty texts and no
      // look-up is made on the Empty row.
      egais::Put(result, key.key, address.IsEmpty() ? QString() : egais::ChildText(address, key.element));
    } else {
      egais::Put(result, key.key, egais::ChildText(row, key.element));
    }
  }
  egais::Put(result, u"ПризнакРозничногоПредприятия_бул", retail);
  // ОписаниеОшибки is not written on success, as it has been empty since the structure was made.
  egais::Put(result, u"Выполнено", true);
  egais::Put(result, u"КодОшибки", 0);
  return result;
}

}  // namespace tillon::cashier
