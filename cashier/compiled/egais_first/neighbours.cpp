// The routines of the module's second part that this part calls, as that part describes them to
// its neighbours: the version-2 organisation element, the UTM's signature answer and two number
// routines. The writers of query and document files belong to the second part alone.
#include "cashier/compiled/egais_first/frame.h"

namespace tillon::cashier {

Value егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(const Value& row) {
  constexpr QStringView kTexts[] = {u"ИдентификаторВнутриФайла_стр",
                                    u"ВидПроизводителя_стр",
                                    u"ClientRegId_стр",
                                    u"НаименованиеПолное_стр",
                                    u"НаименованиеКраткое_стр",
                                    u"ИНН_стр",
                                    u"КПП_стр",
                                    u"КодСтраны_стр",
                                    u"КодРегиона_стр",
                                    u"АдресПроизвольнойФормы_стр"};
  const Value result =
      egais::NewStructure({{u"Выполнено", false}, {u"КодОшибки", -1}, {u"ОписаниеОшибки", QString()}});
  for (const QStringView key : kTexts) egais::Insert(result, key, QString());
  Value organisation;
  QString kind;
  for (const QStringView name : {u"UL", u"FL", u"FO", u"TS"}) {
    organisation = egais::Child(row, name);
    if (!organisation.IsEmpty()) {
      kind = name.toString();
      break;
    }
  }
  if (organisation.IsEmpty()) {
    egais::Put(result, u"КодОшибки", получитькодошибкипоописанию_инт(u"ВФайлеXML_НеНайденУзел"_s));
    egais::Put(result, u"ОписаниеОшибки", u"не найден узел вида продукции"_s);
    return result;
  }
  const QString full_name = egais::ChildText(organisation, u"FULLNAME");
  if (egais::Child(organisation, u"CLIENTREGID").IsEmpty()) {
    egais::Put(result, u"КодОшибки", получитькодошибкипоописанию_инт(u"ОшибкаРазбораУзлаКонтрагента"_s));
    egais::Put(
        result, u"ОписаниеОшибки",
        u"Для организации \"" + full_name + u"\" не найден узел \"CLIENTREGID\" (идентификатор организации)");
    return result;
  }
  const Value address = egais::Child(organisation, u"ADDRESS");
  const auto in_address = [&](QStringView name) {
    return address.IsEmpty() ? QString() : egais::ChildText(address, name);
  };
  egais::Put(result, u"ИдентификаторВнутриФайла_стр", egais::ChildText(organisation, u"IDENTITY"));
  egais::Put(result, u"ВидПроизводителя_стр", kind);
  egais::Put(result, u"ClientRegId_стр", egais::ChildText(organisation, u"CLIENTREGID"));
  egais::Put(result, u"НаименованиеПолное_стр", full_name);
  egais::Put(result, u"НаименованиеКраткое_стр", egais::ChildText(organisation, u"SHORTNAME"));
  egais::Put(result, u"ИНН_стр", egais::ChildText(organisation, u"INN"));
  egais::Put(result, u"КПП_стр", egais::ChildText(organisation, u"KPP"));
  egais::Put(result, u"КодСтраны_стр", in_address(u"COUNTRY"));
  egais::Put(result, u"КодРегиона_стр", in_address(u"REGIONCODE"));
  egais::Put(result, u"АдресПроизвольнойФормы_стр", in_address(u"DESCRIPTION"));
  egais::Succeed(result);
  return result;
}

Value егс_разобратьфайлподписи_вар(const QString& file_name) {
  const Value result = egais::NewResult({{u"URL", QString()}, {u"SIGN", QString()}});
  const auto fail = [&](QStringView name, const QString& text) {
    const int32_t code = получитькодошибкипоописанию_инт(name.toString());
    egais::Fail(result, code, text);
    egais::Log(code, text, name.toString());
    return result;
  };
  Value tree;
  try {
    tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(file_name);
  } catch (const Error& error) {
    return fail(u"ОшибкаФормированияДереваЗначенийФайлаПодписи",
                u"Ошибка разбора файла подписи \"" + file_name + u"\": " + error.Message());
  }
  const Value answer = найтивстроках_вар(egais::RowsOf(tree), u"A"_s, u"НаименованиеБезПеремВРег"_s);
  const Value url = answer.IsEmpty() ? Value() : egais::Child(answer, u"URL");
  const Value sign = answer.IsEmpty() ? Value() : egais::Child(answer, u"SIGN");
  if (url.IsEmpty() || sign.IsEmpty())
    return fail(u"ВФайлеПодписи_НеНайденУзел",
                u"В файле подписи \"" + file_name + u"\" не найден узел A/URL/SIGN");
  if (egais::ValueText(url).isEmpty())
    return fail(u"ВФайлеПодписиПолеURL_Пустое", u"В файле подписи \"" + file_name + u"\" пустое поле URL");
  if (egais::ValueText(sign).isEmpty())
    return fail(u"ВФайлеПодписиПолеSIGN_Пустое", u"В файле подписи \"" + file_name + u"\" пустое поле SIGN");
  egais::Succeed(result);
  egais::Put(result, u"URL", egais::ValueText(url));
  egais::Put(result, u"SIGN", egais::ValueText(sign));
  return result;
}

int32_t егс_получитьпорядковыйномерссылки_инт(const QString& link) {
  QString text = link;
  if (text.endsWith(u'/') || text.endsWith(u'\\')) text.chop(1);
  const qsizetype slash = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
  bool number = false;
  const int32_t value = text.mid(slash + 1).toInt(&number);
  return number ? value : -1;
}

int32_t егс_получитьмодульчисла_инт(int32_t number) { return number < 0 ? -number : number; }

namespace {

[[noreturn]] void NotAvailable(QStringView procedure) {
  throw Error(u"The procedure " + procedure.toString() + u" is not available in this build");
}

}  // namespace

Value егс_сформироватьфайлзапросаакцизныхмарок_вар(const QString&, const Value&, const QString&,
                                                   const QString&, const QString&) {
  NotAvailable(u"егс_сформироватьфайлзапросаакцизныхмарок_вар");
}

Value егс_сформироватьфайлзапросасправок_v2_вар(const QString&, const Value&, const QString&, const QString&,
                                                const QString&, const QString&) {
  NotAvailable(u"егс_сформироватьфайлзапросасправок_v2_вар");
}

Value егс_сформироватьфайлдокументаегаис_вар(const Value&, const QString&, const QString&, const QString&,
                                             const Value&) {
  NotAvailable(u"егс_сформироватьфайлдокументаегаис_вар");
}

}  // namespace tillon::cashier
