// The price asked of the cashier for goods without one, and the sum a section already sells at
// free prices.
#include "cashier/compiled/goods/neighbours.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

bool Same(const Value& a, const Value& b) {
  return GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", a, b));
}

}  // namespace

Value запроситьценутовара(Value& code, const Value& form) {
  Value form_ref = form;
  // A handler's answer is returned as it stands: the dialog isn't opened and no price is saved.
  if (const auto taken = PreProcess(
          FindHook(HookName{u"ProtectedModules.ЗапроситьЦенуТовара.ПредОбработка"}, ByRef(form_ref)),
          kOmitted))
    return *taken;
  const Value objects = AppDispatch().Get(u"менеджеробъектов");
  Value dialog = objects.Call(u"получитьобщийобъект", u"Регистрация.ФормаЗапросКоличества"_s);
  // The shared dialog is created only when there is none to reuse.
  if (dialog.IsEmpty())
    dialog = objects.Call(u"создатьобщуюформу", u"Регистрация.ФормаЗапросКоличества"_s, u"MAIN"_s);
  dialog.Set(u"типзапроса", 3);
  Value price = dialog.Call(u"выполнитьоткрытиемодально", kOmitted);
  // A closed dialog and a price of zero both come back as an empty value, so the caller has one
  // case to test for "no price".
  if (price.IsEmpty() || (price.IsNumber() && GenToFloat(price) == Currency())) return Value();
  const Value data = DataModule::Get().value();
  // With the setting on, the entered price is also written to the goods; otherwise it serves only
  // this call.
  if (GenToBoolean(data.Get(u"сохранятьвведеннуюцену")))
    data.Call(u"изменитьценуилиостатоктовара", ByRef(code), QString(), Value(), Value(), ByRef(price));
  return price;
}

// Adds up the section's lines whose goods code is 0. Lines of 100.00 and 50.00 with code 0 and one
// of 30.00 with code 12 give 150.00.
Currency получитьсуммупосекции(const Value& section, const Value& lines, const Value& skipped) {
  Currency sum;
  for (const Value line : lines) {
    // Lets the caller leave one line out of the sum; an empty value leaves out none.
    if (!skipped.IsEmpty() && Same(skipped, line)) continue;
    if (GenToInteger(line.Get(u"Тип")) == 2) continue;
    if (GenToInteger(line.Get(u"Товар").Get(u"Код")) != 0) continue;
    if (Same(line.Get(u"Секция"), section)) sum += GenToFloat(line.Get(u"СуммаПокупки"));
  }
  return sum;
}

}  // namespace tillon::cashier
