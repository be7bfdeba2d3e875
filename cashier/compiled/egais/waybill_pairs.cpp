// Waybills and their certificates B: links sorted by kind, the certificates' key fields, the pairs
// and the filter over the pairs.
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

// The five values that tie a certificate B to its waybill. They serve as column names of the
// certificate table and as keys of the search structure, so the table built from certificate files
// can be searched with fields read from a waybill file. A key added here also needs its column in
// that table and has to be delivered by the key-field reader for both kinds of file.
constexpr QStringView kKeyFields[] = {u"НомерТТН", u"ДатаТТН", u"ClientID_Поставщика",
                                      u"КоличествоПозицийНоменклатуры", u"Identity"};

Value NewTable(std::initializer_list<QStringView> columns) {
  const Value table = NewObject(u"таблицазначений");
  for (const QStringView column : columns) table.Get(u"колонки").Call(u"добавить", column.toString());
  return table;
}

Value NewPairs() {
  return NewTable({u"СсылкаНаТТН", u"ПолноеИмяФайлаТТН", u"СсылкаНаСправкуБ", u"ПолноеИмяФайлаСправкиБ"});
}

// Joins messages with a line feed and puts none before the first, so `a` and then `b` give two
// lines.
void Append(QString& texts, const QString& text) {
  texts = texts.isEmpty() ? text : texts + GenChar(10) + text;
}

// The comparison is case-sensitive, so the caller passes upper-case text and upper-case parts.
bool ContainsAny(const QString& text, std::initializer_list<QStringView> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](QStringView part) { return GenStrFind(text, part.toString()) > 0; });
}

}  // namespace

// Sorts links by the folder named in their path. The upper-case copy is used for matching alone
// and the lists receive the link as it came. A link of neither kind is dropped, and the result is
// a success even when both lists stay empty.
Value получитьспискиссылокнаттн_и_спрб_вар(const Value& links) {
  const Value result = egais::NewResult({{u"СписокСсылокНаТТН", Value()}, {u"СписокСсылокНаСпрБ", Value()}});
  const Value waybills = NewObject(u"списокзначений");
  const Value certificates = NewObject(u"списокзначений");
  for (const Value item : links) {
    const QString text = GenString(item.Get(u"значение"));
    const QString upper = text.toUpper();
    // The closing slash keeps the kinds apart: `/OUT/WAYBILL/` does not match inside
    // `/OUT/WAYBILL_V3/12`, so each format version needs its own entry.
    if (ContainsAny(upper,
                    {u"/OUT/WAYBILL/", u"/OUT/WAYBILL_V2/", u"/OUT/WAYBILL_V3/", u"/OUT/WAYBILL_V4/"})) {
      waybills.Call(u"добавить", text);
    } else if (ContainsAny(upper, {u"/OUT/FORMBREGINFO/", u"/OUT/FORM2REGINFO/"})) {
      certificates.Call(u"добавить", text);
    }
  }
  egais::Succeed(result);
  egais::Put(result, u"СписокСсылокНаТТН", waybills);
  egais::Put(result, u"СписокСсылокНаСпрБ", certificates);
  return result;
}

// Reads the key fields of each certificate file into one table row. A file that cannot be read
// adds its message and is passed over, so the others still get their rows.
Value получитьтаблпараметровсправокб_вар(const Value& files) {
  const Value result = egais::NewResult({{u"ТаблПараметровСправокБ", Value()}});
  const Value table = NewTable({u"СсылкаНаСправкуБ", u"ПолноеИмяФайлаСправкиБ", u"НомерТТН", u"ДатаТТН",
                                u"ClientID_Поставщика", u"КоличествоПозицийНоменклатуры", u"Identity"});
  int32_t code = 0;
  QString texts;
  for (const Value row : files) {
    const Value file = row.Get(u"ПолноеИмяПолученногоФайла");
    const Value fields = егс_получитьзначенияключевыхполейфайлаxml_вар(GenString(file), u"СправкаБ"_s);
    if (!egais::Succeeded(fields)) {
      code = получитькодошибкипоописанию_инт(u"ОшибкиПолученияПараметровСправокБ"_s);
      Append(texts, egais::TextOf(fields));
      continue;
    }
    const Value added = table.Call(u"добавить");
    egais::Put(added, u"СсылкаНаСправкуБ", row.Get(u"СсылкаНаФайл"));
    egais::Put(added, u"ПолноеИмяФайлаСправкиБ", file);
    for (const QStringView key : kKeyFields) egais::Put(added, key, fields.Get(key));
  }
  // One good row is enough for success. The code and the texts may then still report the files
  // that failed, so a caller has to look at them apart from the success flag.
  egais::Put(result, u"Выполнено", GenToInteger(table.Call(u"количество")) > 0);
  egais::Put(result, u"КодОшибки", code);
  egais::Put(result, u"ОписаниеОшибки", texts);
  egais::Put(result, u"ТаблПараметровСправокБ", table);
  return result;
}

// Gives each waybill the certificate whose five key fields all equal its own. A waybill that
// cannot be read or has no match is reported and skipped. Matched rows are deleted from the
// `certificates` table passed in, so the caller's table shrinks and the order of the waybills
// decides who chooses first.
Value получитьсвязкиттн_и_спрб_вар(const Value& waybill_files, const Value& certificates) {
  const Value result = egais::NewResult({{u"ТаблСвязкиТТН_и_СпрБ", Value()}});
  const Value pairs = NewPairs();
  const Value search = NewObject(u"структура");
  int32_t code = 0;
  QString texts;
  for (const Value row : waybill_files) {
    const QString link = GenString(row.Get(u"СсылкаНаФайл"));
    const Value file = row.Get(u"ПолноеИмяПолученногоФайла");
    const Value fields = егс_получитьзначенияключевыхполейфайлаxml_вар(GenString(file), u"ТТН"_s);
    if (!egais::Succeeded(fields)) {
      code = получитькодошибкипоописанию_инт(u"ОшибкиПолученияПараметровТТН"_s);
      Append(texts, egais::TextOf(fields));
      continue;
    }
    // One structure serves all waybills: inserting an existing key replaces its value, and as all
    // five keys are set each time, nothing remains from the waybill before.
    for (const QStringView key : kKeyFields) search.Call(u"вставить", key.toString(), fields.Get(key));
    const QString number = GenString(fields.Get(u"НомерТТН"));
    const QString date = GenString(fields.Get(u"ДатаТТН"));
    const Value found = certificates.Call(u"найтистроки", search);
    const int32_t count = GenToInteger(found.Call(u"количество"));
    Value chosen;
    if (count == 0) {
      code = получитькодошибкипоописанию_инт(u"ДляТТН_не_найденаСправкаБ"_s);
      Append(texts, u"Справка \"Б\" для ТТН с номером \"" + number + u"\" и датой \"" + date +
                        u"\" (ссылка: " + link + u") не найдена");
      egais::Log(code,
                 u"Справка \"Б\" для ТТН с номером \"" + number + u"\" и датой \"" + date + u" не найдена",
                 u"НеНайденаСправкаБ"_s);
      continue;
    }
    // Several certificates are a note, not a failure: an earlier waybill's failure keeps its code.
    if (count > 1) {
      Append(texts, u"Для ТТН с номером \"" + number + u"\" и датой \"" + date + u"\" (ссылка: " + link +
                        u") найдено несколько справок \"Б\"");
      // Among equal certificates the one with the link number nearest to the waybill's is taken.
      // For waybill 120 and certificates 118 and 121 the distances are 2 and 1, so 121 is chosen.
      const int32_t own = егс_получитьпорядковыйномерссылки_инт(link);
      int32_t best = 9999999;
      for (const Value candidate : found) {
        const int32_t other =
            егс_получитьпорядковыйномерссылки_инт(GenTrimAll(GenString(candidate.Get(u"СсылкаНаСправкуБ"))));
        const int32_t distance = егс_получитьмодульчисла_инт(own - other);
        // The strict comparison keeps the earlier candidate when two are equally near.
        if (distance < best) {
          best = distance;
          chosen = candidate;
        }
      }
      if (chosen.IsEmpty()) continue;
    } else {
      chosen = found.Call(u"получить", 0);
    }
    const QString certificate_link = GenTrimAll(GenString(chosen.Get(u"СсылкаНаСправкуБ")));
    const Value pair = pairs.Call(u"добавить");
    egais::Put(pair, u"СсылкаНаТТН", link);
    egais::Put(pair, u"ПолноеИмяФайлаТТН", file);
    egais::Put(pair, u"СсылкаНаСправкуБ", certificate_link);
    egais::Put(pair, u"ПолноеИмяФайлаСправкиБ", GenTrimAll(GenString(chosen.Get(u"ПолноеИмяФайлаСправкиБ"))));
    // The chosen certificate leaves the table so that the search for the next waybill no longer
    // meets it. This comes last, after the pair has taken its values from the row.
    const Value claimed = certificates.Call(u"найти", certificate_link, u"СсылкаНаСправкуБ"_s);
    if (!claimed.IsEmpty()) certificates.Call(u"удалить", claimed);
  }
  egais::Put(result, u"Выполнено", GenToInteger(pairs.Call(u"количество")) > 0);
  egais::Put(result, u"КодОшибки", code);
  egais::Put(result, u"ОписаниеОшибки", texts);
  egais::Put(result, u"ТаблСвязкиТТН_и_СпрБ", pairs);
  return result;
}

Value отфильтроватьполученныеттн_вар(const Value& filter, const Value& pairs) {
  const Value result = egais::NewResult({{u"ТаблОтфильтрованныеСвязкиТТН_и_СпрБ", Value()}});
  // Without conditions there is nothing to test: the `pairs` value itself is returned, not a new
  // table.
  if (filter.IsEmpty() || GenToInteger(filter.Call(u"количество")) == 0) {
    egais::Succeed(result);
    egais::Put(result, u"ТаблОтфильтрованныеСвязкиТТН_и_СпрБ", pairs);
    return result;
  }
  const Value table = NewPairs();
  int32_t code = 0;
  QString texts;
  // A waybill that merely does not fit the filter has this code and is left out silently. Any
  // other failure of the check is an error that goes into the texts and the log.
  const int32_t mismatch = получитькодошибкипоописанию_инт(u"ФильтрНеПодошел"_s);
  for (const Value pair : pairs) {
    const QString file = GenTrimAll(GenString(pair.Get(u"ПолноеИмяФайлаТТН")));
    const Value checked = егс_проверить_xml_файл_по_фильтру_вар(file, filter);
    if (egais::Succeeded(checked)) {
      const Value row = table.Call(u"добавить");
      egais::Put(row, u"СсылкаНаТТН", pair.Get(u"СсылкаНаТТН"));
      egais::Put(row, u"ПолноеИмяФайлаТТН", file);
      egais::Put(row, u"СсылкаНаСправкуБ", pair.Get(u"СсылкаНаСправкуБ"));
      egais::Put(row, u"ПолноеИмяФайлаСправкиБ", pair.Get(u"ПолноеИмяФайлаСправкиБ"));
    } else if (egais::CodeOf(checked) != mismatch) {
      code = получитькодошибкипоописанию_инт(u"ОшибкиПроверкиXMLФайлаПоФильтру"_s);
      Append(texts, egais::TextOf(checked));
    }
  }
  // The failures are written as one log record after the loop, not one per file.
  if (code != 0) {
    egais::Log(code, u"Не все полученные ТТН обработаны корректно: " + GenChar(10) + texts,
               u"ОшибкиОбработкиФайловТТН"_s);
  }
  // The filter succeeds even when no pair is left or some files could not be checked; the code and
  // the texts carry the latter.
  egais::Put(result, u"Выполнено", true);
  egais::Put(result, u"КодОшибки", code);
  egais::Put(result, u"ОписаниеОшибки", texts);
  egais::Put(result, u"ТаблОтфильтрованныеСвязкиТТН_и_СпрБ", table);
  return result;
}

}  // namespace tillon::cashier
