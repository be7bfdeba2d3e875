// Weight barcodes: an in-store prefix, the goods code, the weight or the price, and a check digit
// that is not verified. The configuration's kinds decide how a barcode reads.

#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {

using namespace goods;

namespace {

// Which field holds what, by the kind's вескод.
enum class Field { kWeight, kCode, kPrice };
struct Arrangement {
  Field first;
  Field second;
};
constexpr Arrangement kArrangements[] = {
    {Field::kWeight, Field::kCode},  {Field::kCode, Field::kWeight}, {Field::kWeight, Field::kPrice},
    {Field::kPrice, Field::kWeight}, {Field::kCode, Field::kPrice},  {Field::kPrice, Field::kCode},
};

Currency FourDecimals(const Value& number) { return GenToFloat(number); }

}  // namespace

Value extractweightbarcode(const QString& scanned) {
  if (GenStrLen(GenTrimAll(scanned)) > 13) return {};
  const QString barcode = GenRight(scanned, 13);
  const Value global = AppDispatch();
  for (const Value kind : Data().Call(u"получитьвесовыештрихкода")) {
    const int32_t n = GenToInteger(kind.Get(u"числознаковкода"));
    const Currency weight_factor = FourDecimals(kind.Get(u"коэффициентвеса"));
    const Currency price_factor = FourDecimals(kind.Get(u"коэффициентцены"));
    const QString prefix = GenTrimAll(GenString(kind.Get(u"код")));
    const int32_t l = GenStrLen(prefix);
    if (GenLeft(barcode, l) != prefix) continue;
    Currency quantity(1);
    int32_t code = -1;
    Currency price(-1);
    QString code_text;
    QString search;
    const int32_t arrangement = GenToInteger(kind.Get(u"вескод"));
    const int32_t second_length = 12 - l - n;
    try {
      if (arrangement >= 0 && arrangement <= 5) {
        const auto read = [&](Field field, const QString& text) {
          const int32_t value = GenToInteger(text);
          switch (field) {
            case Field::kWeight: quantity = Currency(value).Times(weight_factor, Rounding::kHalfEven); break;
            case Field::kCode: code = value; break;
            case Field::kPrice: price = Currency(value).Times(price_factor, Rounding::kHalfEven); break;
          }
        };
        read(kArrangements[arrangement].first, GenMid(barcode, l + 1, n));
        read(kArrangements[arrangement].second, GenMid(barcode, l + n + 1, second_length));
      }
    } catch (const Error&) {
      return {};
    }
    const bool code_first = arrangement == 1 || arrangement == 4;
    const bool code_second = arrangement == 0 || arrangement == 5;
    if (code_first || code_second) {
      Value printed = global.Call(u"глФормат", code, u"ЧДЦ=0; ЧН=0; ЧГ=");
      code_text = GenString(
          global.Call(u"дополнитьстрокуслева", ByRef(printed), code_first ? n : second_length, u"0"));
      search = code_first ? prefix + code_text + QString(second_length, u'0')
                          : prefix + QString(n, u'0') + code_text;
    }
    const Value copy = NewObject(u"структура");
    copy.Call(u"вставить", u"Код", kind.Get(u"код"));
    copy.Call(u"вставить", u"ВесКод", kind.Get(u"вескод"));
    copy.Call(u"вставить", u"ПоискПоШК", kind.Get(u"поискпошк"));
    copy.Call(u"вставить", u"ДополнятьДоEAN13", kind.Get(u"дополнятьдоean13"));
    copy.Call(u"вставить", u"ЧислоЗнаковКода", kind.Get(u"числознаковкода"));
    copy.Call(u"вставить", u"КоэффициентВеса", kind.Get(u"коэффициентвеса"));
    copy.Call(u"вставить", u"КоэффициентЦены", kind.Get(u"коэффициентцены"));
    copy.Call(u"вставить", u"ОтключитьКонтрольДробногоКоличества",
              kind.Get(u"отключитьконтрольдробногоколичества"));
    const Value result = NewObject(u"структура", u"Код,Штрихкод,Цена,Количество,ВесовойШК", code, QString(),
                                   price, quantity, copy);
    if (code != -1) {
      if (!code_text.isEmpty() && GenToBoolean(kind.Get(u"поискпошк"))) {
        QString barcode_of_goods;
        if (GenToBoolean(kind.Get(u"дополнятьдоean13"))) {
          barcode_of_goods = getbarcodewithcs(search);
        } else if (GenToBoolean(kind.Get(u"добавлятьпрефикскштрихкоду"))) {
          barcode_of_goods = prefix + code_text;
        } else {
          barcode_of_goods = code_text;
        }
        result.Set(u"Штрихкод", barcode_of_goods);
      }
      return result;
    }
    if (price == Currency(-1) || quantity == Currency() || price == Currency()) return {};
    return result;
  }
  return {};
}

Value selectweightbarcode(Value& parsed, Value form) {
  if (parsed.IsEmpty()) return {};
  if (const auto handler = FindHook({u"ProtectedModules.SelectWeightBarcode.ПредОбработка"}, ByRef(form))) {
    handler->SetResult(parsed);
    parsed = handler->Run(ByRef(parsed), ByRef(form));
    if (handler->Refused()) return parsed;
  }
  if (!parsed.IsEmpty() && GenToFloat(parsed.Get(u"Количество")) == Currency()) {
    parsed = Value();
    ShowError(u"Некорректный штрихкод. Не указано количество."_s);
  }
  return parsed;
}

bool addbyweightbarcode(const Value& form, const QString& barcode, bool& line_added, Currency factor,
                        bool by_scanner, int32_t section) {
  Value parsed = extractweightbarcode(barcode);
  if (parsed.IsEmpty()) return true;
  parsed = selectweightbarcode(parsed, form);
  if (parsed.IsEmpty()) return false;
  Value quantity_value;
  parsed.Call(u"свойство", u"Количество", ByRef(quantity_value));
  const Currency quantity = GenToFloat(quantity_value);
  const Value kind = parsed.Get(u"ВесовойШК");
  const Currency price = GenToFloat(parsed.Get(u"Цена"));
  if (GenToInteger(parsed.Get(u"Код")) != -1) {
    form.Set(u"ручноедобавлениетовара", false);
    GoodsModule().безконтролядробногоколичества =
        GenToBoolean(kind.Get(u"ОтключитьКонтрольДробногоКоличества"));
    form.Set(u"количество", quantity.Times(factor, Rounding::kHalfEven));
    const QString search = GenString(parsed.Get(u"Штрихкод"));
    if (!search.isEmpty() && GenToBoolean(kind.Get(u"ПоискПоШК"))) {
      line_added = addbybarcode(search, price, false, !GenToBoolean(kind.Get(u"ДополнятьДоEAN13")), form,
                                by_scanner, section);
    } else {
      line_added = addbycode(parsed.Get(u"Код"), u"Код"_s, QString(), price, false, form, section, QString());
    }
    if (line_added) addgoodwithgroup(GoodsModule().последняягруппасвязанныхтоваров, form);
    clearformandshowmessage(0, QString(), form);
    return false;
  }
  if (price != Currency(-1)) {
    form.Set(u"ручноедобавлениетовара", false);
    form.Set(u"количество", quantity);
    line_added = addtosection(false, price, form);
    clearformandshowmessage(0, QString(), form);
    return false;
  }
  return true;
}

}  // namespace tillon::cashier
