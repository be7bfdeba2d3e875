// The pay card of a check paid partly on credit: chosen, shown and checked against its credit
// while the check is closed.
#include "cashier/compiled/closing/closing.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }
Value Data() { return DataModule::Get().value(); }
bool InMode(const Value& form, int32_t mode) {
  return GenToBoolean(Global().Call(u"СравнитьДваЗначения", form.Get(u"текущийрежимчека"), mode));
}
Value SharedForm(QStringView name) {
  return Global().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", name);
}
Value CreditRow(const Value& form) {
  return form.Get(u"видыоплаты").Call(u"найти", Data().Get(u"выбиратькредитнуюкарту"), u"ВидОплаты");
}
bool ChosenBefore(const Value& card) { return card.Get(u"предварительныйвыбор") == Value(true); }

void ChooseCard(const Value& form) {
  const Value data = Data();
  if (GenToInteger(data.Get(u"способвыбораплатежнойкарты")) == 1) {
    form.Set(u"платкарта", form.Call(u"получитьэлементспрповведенномукоду", u"КредитныеКарты"));
    return;
  }
  const Value choice = SharedForm(u"Регистрация.ФормаВыбораНомер1");
  const Value list = choice.Get(u"списокчеков");
  list.Call(u"очистить");
  for (const Value card : data.Get(u"получитькредитныекарты")) {
    const Value name = card.Get(u"наименование");
    list.Call(u"добавить", card.Get(u"код"),
              GenIsBlankString(GenString(name)) ? Value(GenTrimAll(GenString(card.Get(u"код")))) : name);
  }
  if (GenToInteger(list.Call(u"количество")) == 0) {
    Global().Call(u"интерфошибка", 150);
    return;
  }
  choice.Set(u"типформы", 11);
  const Value chosen = choice.Call(u"выполнитьоткрытиемодально");
  if (!chosen.IsEmpty())
    form.Set(u"платкарта", data.Call(u"получитькредитнуюкарту", chosen.Get(u"значение")));
}

}  // namespace

int32_t selectpaycard(const Value& form) {
  const Value data = Data();
  if (GenToBoolean(form.Get(u"этовозвратпономеру"))) {
    if (!form.Get(u"платкарта").IsEmpty()) return 1;
    if (InMode(form, 3)) return 0;
    if (CreditRow(form).IsEmpty()) return 0;
  }
  Currency credit_sum;
  if (!InMode(form, 3)) {
    const Value row = CreditRow(form);
    if (row.IsEmpty()) return 0;
    credit_sum = GenToFloat(row.Get(u"сумма"));
    if (credit_sum == Currency(0)) return 0;
  }
  if (form.Get(u"платкарта").IsEmpty() || !ChosenBefore(form.Get(u"платкарта"))) ChooseCard(form);
  const Value card = form.Get(u"платкарта");
  if (card.IsEmpty() || GenToBoolean(card.Call(u"пустая"))) {
    form.Set(u"платкарта", Value());
    return InMode(form, 3) && !GenToBoolean(data.Get(u"запретитьоплатукредитабезплатежнойкарты")) ? 0 : -1;
  }
  if (GenToBoolean(data.Get(u"показыватьреквизитыкарты")) && !ChosenBefore(card)) {
    const Value view = SharedForm(u"ОбщаяФорма.ПросмотрКредитнойКарты");
    view.Set(u"режимотображения", GenToBoolean(card.Get(u"картазапрещена")) ? 1 : 0);
    view.Set(u"карта", card);
    if (GenString(view.Call(u"открытьмодально")) != u"Да") return -1;
  }
  if (GenToBoolean(card.Get(u"картазапрещена"))) return -1;
  if (InMode(form, 0) && GenToBoolean(form.Get(u"типчека_продажа")) &&
      GenToBoolean(data.Get(u"вестиучеткредитапокартам")) && GenToBoolean(data.Get(u"контролькредита")) &&
      GenToFloat(card.Get(u"кредит")) < credit_sum) {
    Global().Call(u"интерфошибка", 152);
    return -1;
  }
  return 1;
}

}  // namespace tillon::cashier
