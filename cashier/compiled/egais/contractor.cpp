// An organisation of a version-2 EGAIS file: the node that holds one child of its kind.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

// Turns an organisation node of a value tree into a flat 1C structure. The entry function finds
// the child that names the organisation's kind, hands it to the parser by kind, and copies the
// parsed fields into its own result. Failures travel in the result as a code and a text. This key
// list drives both the blank structures and the copy, so a new key also needs a value in the
// parser by kind.
constexpr QStringView kFields[] = {u"ИдентификаторВнутриФайла_стр",
                                   u"ClientRegId_стр",
                                   u"НаименованиеПолное_стр",
                                   u"НаименованиеКраткое_стр",
                                   u"ИНН_стр",
                                   u"КПП_стр",
                                   u"КодСтраны_стр",
                                   u"КодРегиона_стр",
                                   u"АдресПроизвольнойФормы_стр"};

// Starts as not done with a blank string under every field, so a caller can read any key even
// after a failure. Only the result of the search by node carries ВидПроизводителя_стр.
Value NewContractor(bool with_kind) {
  const Value result =
      egais::NewStructure({{u"Выполнено", false}, {u"КодОшибки", -1}, {u"ОписаниеОшибки", QString()}});
  if (with_kind) egais::Insert(result, u"ВидПроизводителя_стр", QString());
  for (const QStringView key : kFields) egais::Insert(result, key, QString());
  return result;
}

}  // namespace

Value егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(const Value& row) {
  const Value result = NewContractor(true);
  // The first kind found wins, so a row with both UL and TS children is read as UL.
  for (const QStringView kind : {u"UL", u"FL", u"FO", u"TS"}) {
    const Value node = egais::Child(row, kind);
    if (node.IsEmpty()) continue;
    const Value fields =
        егс_получитьструктуруинформацииоконтрагентеповидуорганизации_вар(node, kind.toString());
    // The comma runs FailAs on result first and then returns that same result. None of the parsed
    // fields are copied on this path.
    if (!egais::Succeeded(fields)) return egais::FailAs(result, fields), result;
    egais::Succeed(result);
    egais::Put(result, u"ВидПроизводителя_стр", kind.toString());
    // Both structures were built from kFields, so each key exists on both sides.
    for (const QStringView key : kFields) egais::Put(result, key, fields.Get(key));
    return result;
  }
  egais::Put(result, u"КодОшибки", егс_получитькодошибкипоописанию_инт(u"ВФайлеXML_НеНайденУзел"_s));
  egais::Put(result, u"ОписаниеОшибки", u"не найден узел вида продукции"_s);
  return result;
}

Value егс_получитьструктуруинформацииоконтрагентеповидуорганизации_вар(const Value& row,
                                                                       const QString& kind) {
  const Value result = NewContractor(false);
  // The registration identifier is the one child whose absence fails the parse.
  const Value client = egais::Child(row, u"CLIENTREGID");
  if (client.IsEmpty()) {
    egais::Put(result, u"КодОшибки", егс_получитькодошибкипоописанию_инт(u"ОшибкаРазбораУзлаКонтрагента"_s));
    egais::Put(result, u"ОписаниеОшибки", u"не найден узел \"CLIENTREGID\" (идентификатор организации)"_s);
    return result;
  }
  // The tax number comes from TSNUM for TS and from INN for UL and FL; for FO it stays empty.
  QString tax_number;
  if (kind == u"TS")
    tax_number = egais::ChildText(row, u"TSNUM");
  else if (kind != u"FO")
    tax_number = egais::ChildText(row, u"INN");
  const Value address = egais::Child(row, u"ADDRESS");
  // Without an ADDRESS node the country, region and description become empty strings and the
  // organisation is still accepted.
  const auto in_address = [&](QStringView name) {
    return address.IsEmpty() ? QString() : egais::ChildText(address, name);
  };
  // The region code is read for UL and FL only; for FO and TS it is left empty even if the address
  // has one.
  const bool with_region = kind == u"UL" || kind == u"FL";
  egais::Succeed(result);
  egais::Put(result, u"ИдентификаторВнутриФайла_стр", egais::ChildText(row, u"IDENTITY"));
  egais::Put(result, u"ClientRegId_стр", egais::ValueText(client));
  egais::Put(result, u"НаименованиеПолное_стр", egais::ChildText(row, u"FULLNAME"));
  egais::Put(result, u"НаименованиеКраткое_стр", egais::ChildText(row, u"SHORTNAME"));
  egais::Put(result, u"ИНН_стр", tax_number);
  egais::Put(result, u"КПП_стр", kind == u"UL" ? egais::ChildText(row, u"KPP") : QString());
  egais::Put(result, u"КодСтраны_стр", in_address(u"COUNTRY"));
  egais::Put(result, u"КодРегиона_стр", with_region ? in_address(u"REGIONCODE") : QString());
  egais::Put(result, u"АдресПроизвольнойФормы_стр", in_address(u"DESCRIPTION"));
  return result;
}

}  // namespace tillon::cashier
