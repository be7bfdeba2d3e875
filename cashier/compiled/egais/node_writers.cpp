// The product, organisation and address nodes of outgoing documents, version 2 of the references.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/writing.h"

namespace tillon::cashier {
namespace {

using egais::Trimmed;
using egais::WriteXml;

// `before` "name" `after`, with the member's text untrimmed.
QString Around(QStringView before, const Value& object, QStringView member, QStringView after) {
  // The quotes and the blanks around the name are added here, so callers pass plain phrases: "у
  // номенклатуры ЕГАИС", the name X and "не указан вид продукции" give: у номенклатуры ЕГАИС "X"
  // не указан вид продукции.
  return before.toString() + u" \"" + GenString(object.Get(member)) + u"\" " + after.toString();
}

// Fails `result` with the code for НеЗаданРеквизит and hands it back, so that a check can fail and
// return in one statement.
Value Missing(const Value& result, const QString& text) {
  egais::Fail(result, получитькодошибкипоописанию_инт(u"НеЗаданРеквизит"_s), text);
  return result;
}

}  // namespace

// Writes only the children of the product node; the caller starts and ends the element around
// them. The first three checks run before any output, so those failures write nothing. A producer
// failure comes later and leaves elements already written, so a caller has to test the result
// before using the output.
Value егс_записатьноменклатуруегаиспоузлу_productinfo_v2_вар(const Value& product, const Value& writer) {
  const Value result = egais::NewResult();
  const auto product_text = [&](QStringView after) {
    return Around(u"у номенклатуры ЕГАИС", product, u"наименованиеполное", after);
  };
  if (Trimmed(product, u"кодпродукцииегаис").isEmpty())
    return Missing(result, product_text(u"не задан код продукции по базе ЕГАИС"));
  if (Trimmed(product, u"кодвидапродукции").isEmpty())
    return Missing(result, product_text(u"не указан вид продукции"));
  if (Trimmed(product, u"наименованиеполное").isEmpty())
    return Missing(result, product_text(u"не указано полное наименование"));

  WriteXml(writer, u"pref:UnitType",
           AppDispatch().Call(u"титульныйрегистрслова", product.Get(u"типпродукциипоупаковке")));
  // The type goes out in upper case, and a blank one becomes АП.
  const QString type = Trimmed(product, u"типпродукциипосодержаниюспирта").toUpper();
  WriteXml(writer, u"pref:Type", type.isEmpty() ? u"АП"_s : type);
  WriteXml(writer, u"pref:FullName", Trimmed(product, u"наименованиеполное"));
  egais::WriteFilled(writer, u"pref:ShortName", product, u"наименованиекраткое");
  WriteXml(writer, u"pref:AlcCode", Trimmed(product, u"кодпродукцииегаис"));
  // Zero or negative capacity and strength are left out rather than written as 0.
  const Currency capacity = GenToFloat(product.Get(u"емкостьупаковкиегаис"));
  if (capacity > Currency()) WriteXml(writer, u"pref:Capacity", форматдробногочисла_стр(capacity, 4));
  const Currency volume = GenToFloat(product.Get(u"содержаниеэтиловогоспирта"));
  if (volume > Currency()) WriteXml(writer, u"pref:AlcVolume", форматдробногочисла_стр(volume, 3));
  const Value producer = product.Get(u"производительегаис");
  // The producer is mandatory here, unlike in WriteProductV1, which skips an empty one.
  if (GenToBoolean(producer.Call(u"пустая")))
    return Missing(result, product_text(u"не указан производитель ЕГАИС/импортер ЕГАИС"));
  egais::Start(writer, u"pref:Producer");
  // The organisation writer opens its own element inside pref:Producer. If it fails, its code is
  // kept and its text follows the name of the product, so the message tells which product has the
  // bad producer.
  const Value written = егс_записатьорганизациюегаиспоузлу_orginfo_v2_вар(producer, writer);
  if (!egais::Succeeded(written)) {
    egais::Fail(result, egais::CodeOf(written),
                product_text(u"произошла ошибка записи производителя:") + u" " + egais::TextOf(written));
    return result;
  }
  egais::End(writer);
  WriteXml(writer, u"pref:ProductVCode", Trimmed(product, u"кодвидапродукции"));
  egais::Succeed(result);
  return result;
}

// The kind of organisation decides the element name, the tax fields and the address type.
// Upper-casing comes first, so "ul" is accepted and yields oref:UL; a blank or unknown kind fails
// before anything is written.
Value егс_записатьорганизациюегаиспоузлу_orginfo_v2_вар(const Value& organisation, const Value& writer) {
  const Value result = egais::NewResult();
  const QString kind = Trimmed(organisation, u"видорганизации").toUpper();
  if (kind != u"UL" && kind != u"FL" && kind != u"FO" && kind != u"TS")
    return Missing(result,
                   Around(u"У организации", organisation, u"наименование", u"некорректный вид организации"));
  // This element and oref:address are closed by the two End calls near the bottom. The failure
  // returns in between skip them, and the callers in turn stop without ending their own elements.
  egais::Start(writer, u"oref:" + kind);
  if (Trimmed(organisation, u"кодегаис").isEmpty())
    return Missing(result, Around(u"У клиента", organisation, u"наименование", u"не указан код ЕГАИС"));
  WriteXml(writer, u"oref:ClientRegId", Trimmed(organisation, u"кодегаис"));
  WriteXml(writer, u"oref:FullName", Trimmed(organisation, u"наименованиеполное"));
  egais::WriteFilled(writer, u"oref:ShortName", organisation, u"наименованиекраткое");
  // UL gets INN and KPP, FL only INN. TS sends the same member инн as oref:TSNUM, and FO gets none
  // of the three.
  const bool russian = kind == u"UL" || kind == u"FL";
  if (russian) WriteXml(writer, u"oref:INN", Trimmed(organisation, u"инн"));
  if (kind == u"UL") WriteXml(writer, u"oref:KPP", Trimmed(organisation, u"кпп"));
  if (kind == u"TS") egais::WriteFilled(writer, u"oref:TSNUM", organisation, u"инн");
  egais::Start(writer, u"oref:address");
  const Value address = егс_записатьадресорганизацииегаис_вар(
      organisation, writer, russian ? u"OrgAddressTypeULFL"_s : u"OrgAddressTypeFOTS"_s);
  // The comma expression first records the address failure in `result`, then returns `result`.
  if (!egais::Succeeded(address)) return egais::FailAs(result, address), result;
  egais::End(writer);
  egais::End(writer);
  egais::Succeed(result);
  return result;
}

// Only the exact text OrgAddressTypeULFL selects the Russian rules; any other type is handled as a
// foreign address.
Value егс_записатьадресорганизацииегаис_вар(const Value& organisation, const Value& writer,
                                            const QString& address_type) {
  const Value result = egais::NewResult();
  const bool russian = address_type == u"OrgAddressTypeULFL";
  const QString country = Trimmed(organisation, u"страна");
  const QString description = Trimmed(organisation, u"адреспроизвольнойформы");
  const QString region = Trimmed(organisation, u"кодрегиона");
  // A foreign address must name its country. A Russian one may leave it blank, because the next
  // statement then supplies 643.
  if (country.isEmpty() && !russian)
    return Missing(result, Around(u"У организации", organisation, u"наименование", u"не указана страна"));
  WriteXml(writer, u"oref:Country", country.isEmpty() ? u"643"_s : country);
  if (russian) {
    // The region code is required for Russian addresses and is not written for others, even when
    // the member is filled.
    if (region.isEmpty())
      return Missing(result,
                     Around(u"У организации", organisation, u"наименование", u"не указан код региона"));
    WriteXml(writer, u"oref:RegionCode", region);
  }
  WriteXml(writer, u"oref:description", description);
  egais::Succeed(result);
  return result;
}

}  // namespace tillon::cashier
