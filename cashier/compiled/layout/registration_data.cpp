// The registration data of a position for the fiscal-data operator.
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/block_tags.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/marking/gs1.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

// The goods' additional attribute of that code; Empty when they have none.
Value Attribute(const Value& goods, int32_t code) {
  return goods.Get(u"допреквизиты").Call(u"найти", code, u"Код"_s);
}

// 1C's "=": a value of another kind is no number.
bool Is(const Value& value, int32_t number) {
  return value.IsNumber() && GenToFloat(value) == Currency(number);
}

}  // namespace

// The order of the steps matters: вставить on a structure replaces the value of a key it already
// holds, so the last step to write Налоги decides what the register gets.
Value getadditionaldataex_вар(const Value& position, const Register& kkm, const Value& form) {
  const Value global = AppDispatch();
  const Value data = NewObject(u"структура");
  const auto insert = [&](const QString& key, const Value& value) { data.Call(u"вставить", key, value); };

  QString name = GenTrimAll(GenString(position.Get(u"наименованиедлякассы")));
  if (GenIsBlankString(name)) name = GenTrimAll(GenString(position.Get(u"наименование")));
  insert(u"Наименование"_s, name);
  if (Is(kkm.value().Get(u"передачасуммырегистрацииофд"), 1))
    insert(u"СуммаПокупки"_s, position.Get(u"суммапокупки"));
  const Value section = position.Get(u"секция");
  if (GenToFloat(section) > Currency()) insert(u"Секция"_s, section);

  // The position's own sign wins. When it is 0, the goods' attribute 36 is taken, then 3 for a
  // line found among the sold certificates, then the register's default; a number 0 from these
  // becomes 4.
  Value sign = position.Get(u"признакспособарасчета");
  if (GenToFloat(sign) == Currency()) {
    const Value attribute = Attribute(position.Get(u"товар"), 36);
    if (!attribute.IsEmpty()) {
      sign = global.Call(u"общчисло", attribute.Get(u"значение"));
    } else if (!form.Get(u"сертификатыпроданные")
                    .Call(u"найти", position.Get(u"номерстроки"), u"НомерСтрокиСоставаЧека"_s)
                    .IsEmpty()) {
      sign = 3;  // a gift certificate sold
    } else {
      sign = kkm.value().Get(u"признакспособарасчета");
    }
    if (Is(sign, 0)) sign = 4;
  }
  Value object = position.Get(u"товар").Get(u"признакпредметарасчета");
  if (Is(object, 0)) object = 1;
  const int32_t method = GenToInteger(sign);
  // These three methods override the object of the goods, whatever it was.
  if (method == 1 || method == 2 || method == 7) object = 10;
  insert(u"ПризнакСпособаРасчета"_s, sign);
  insert(u"ПризнакПредметаРасчета"_s, object);
  // The key with an Empty value differs from no key at all: the свойство test below finds it and
  // computes no taxes, and gettaxesonbuy_стр prints none.
  if (method == 7) insert(u"Налоги"_s, Value());
  if (method >= 1 && method <= 3) insert(u"РасчетнаяСтавкаНДС"_s, true);

  const bool taxes_per_position = Is(kkm_getparam(kkm, u"ПередачаНДСПозиций"_s), 1);
  if (!taxes_per_position && !GenToBoolean(data.Call(u"свойство", u"Налоги"_s))) {
    const Value taxes = gettaxesonbuy(position);
    // gettaxesonbuy sets the flag to false in its rows; for methods 1 to 3 it is turned to true in
    // all of them, so the rows agree with the structure's own flag.
    if (!taxes.IsEmpty() && GenToBoolean(data.Call(u"свойство", u"РасчетнаяСтавкаНДС"_s)))
      taxes.Call(u"заполнитьзначения", data.Get(u"РасчетнаяСтавкаНДС"), u"РасчетнаяСтавкаНДС"_s);
    insert(u"Налоги"_s, taxes);
  }

  const Value supplier = position.Get(u"поставщик");
  // Supplier data goes in when the configuration works with commission goods or the check is in
  // mode 6.
  if (!supplier.IsEmpty() && (GenToBoolean(DataModule::Get().value().Get(u"работаскомиссионнымитоварами")) ||
                              Is(form.Get(u"текущийрежимчека"), 6))) {
    insert(u"НаименованиеПоставщика"_s, GenTrimAll(GenString(supplier.Get(u"наименование"))));
    insert(u"ИННПоставщика"_s, GenTrimLeft(GenString(supplier.Get(u"инн"))));
    insert(u"ТелефонПоставщика"_s,
           global.Call(u"привестителефонкстандартномувиду", supplier.Get(u"телефон")));
    const Value agent = Attribute(position.Get(u"товар"), 42);
    if (!agent.IsEmpty()) insert(u"ТипАгента"_s, global.Call(u"общчисло", agent.Get(u"значение")));
    // Replaces the taxes computed above by Empty, so this has to come after them.
    if (!taxes_per_position &&
        !GenToBoolean(DataModule::Get().value().Get(u"передаватьндскомиссионноготовара")))
      insert(u"Налоги"_s, Value());
  }
  // Comes after the other writes of Налоги, so with taxes sent per position the position's own
  // value also replaces the Empty put in for method 7.
  if (taxes_per_position) insert(u"Налоги"_s, position.Get(u"налоги"));

  const Value goods = position.Get(u"товар");
  if (!goods.IsEmpty()) {
    if (!form.Get(u"организация").IsEmpty()) {
      const Value declaration = Attribute(goods, 41);
      if (!declaration.IsEmpty()) {
        const QString number = GenString(declaration.Get(u"значение"));
        const Value country = Attribute(goods, 40);
        // The country goes in together with a declaration and not alone; a declaration without a
        // country gets the text "0".
        insert(u"КодСтраныПроисхождения"_s, country.IsEmpty() ? u"0"_s : GenString(country.Get(u"значение")));
        insert(u"ГТД"_s, GenTrimAll(number));
      }
    }
    insert(u"ЕдиницаИзмерения"_s, goods.Get(u"единицаизмерения"));
  }
  const QString barcode = GenString(position.Get(u"штрихкод"));
  // The format parameter is compared as text, so it has to read exactly 1.2 for the barcode to be
  // added.
  if (!GenIsBlankString(barcode) && GenString(kkm_getparam(kkm, u"ФФД"_s)) == u"1.2") {
    insert(u"Штрихкод"_s, GenTrimAll(barcode));
    insert(u"ТипШтрихкода"_s, getbarcodetype_стр(barcode, Value()));
  }
  return data;
}

Value getadditionaldata_вар(const Value& position, const Register& kkm, const Value& form) {
  const Value data = getadditionaldataex_вар(position, kkm, form);
  Value context = form;
  // The hook gets references to these local variables, so assigning another value to an argument
  // does not reach the variables of the caller. What it changes inside the objects is a different
  // matter, since they are the same objects.
  const HookName after{u"ProtectedModules.GetAdditionalData.ПостОбработка"};
  Value p = position;
  Value k = kkm.value();
  return PostProcess<Value>(FindHook(after, context), data, ByRef(p), ByRef(k), ByRef(context));
}

}  // namespace tillon::cashier
