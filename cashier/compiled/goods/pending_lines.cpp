// Check lines printed on their register while the check is registered, and the lines still pending
// printed before the next line and at closing.

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"

namespace tillon::cashier {

using namespace goods;

namespace {

int32_t PrintEachLine() { return GenToInteger(Setting(u"печататькаждуюстроку")); }

Value NewPrintList() {
  const Value list = NewObject(u"таблицазначений");
  const Value columns = list.Get(u"колонки");
  columns.Call(u"добавить", u"Покупка");
  columns.Call(u"добавить", u"ПечСкидку");
  columns.Call(u"добавить", u"ПечПокупку");
  return list;
}

QString Layout() { return GenString(Setting(u"макетчека")); }

}  // namespace

Register getkkmfromlistforbuy(const Value& line) {
  const Value data = Data();
  if (GenToBoolean(data.Get(u"работаснесколькимиккм")))
    return data.Call(u"получитьккм", line.Get(u"номерлуккм"));
  return data.Call(u"получитьккм", data.Get(u"использоватьккм"));
}

bool printlostbuy(const Value& kkm, const Value& list, const Value& form) {
  if (GenToInteger(list.Call(u"количество")) == 0) return true;
  if (PrintEachLine() == 0) {
    const Value first = GenGetItem(list, 0);
    first.Set(u"ПечПокупку", GenGetItem(first, u"Покупка"_s).Get(u"доступендляизменения"));
  }
  form.Get(u"функциискидки").Call(u"писатьтранзакциипоскидкам", false);
  for (const Value row : list) {
    const Value line = row.Get(u"Покупка");
    if (GenToBoolean(row.Get(u"ПечПокупку"))) {
      line.Set(u"доступендляизменения", false);
      line.Set(u"порядковыйномер", line.Get(u"строкиномер"));
      if (!fr_printbuy_бул(line, kkm, 0, Layout(), form, Value())) return false;
    }
    if (GenToBoolean(row.Get(u"ПечСкидку"))) {
      Currency discount;
      const QString text = getdiscountonbuy_стр(kkm, line, discount, Layout(), form);
      if (!text.isEmpty()) {
        const bool printed = SettingIs(u"каждаяпозициякакотдельнаярегистрация") && discount != Currency()
                                 ? kkm_discountonbuy_бул(kkm, discount, line.Get(u"налоговаягруппа"),
                                                         convertkkmstringtoptintarray(text))
                                 : kkm_printstringblock_бул(kkm, convertkkmstringtoptintarray(text));
        if (!printed) return false;
      }
      vc_printdiscountonbuy(kkm, line, form);
    }
  }
  return true;
}

bool beforeaddbuy(const Value& form) {
  const int32_t each_line = PrintEachLine();
  const Value lines = form.Get(u"составчека");
  if (each_line == 2 || GenToBoolean(form.Get(u"этовозвратпономеру")) ||
      GenToInteger(lines.Call(u"количество")) == 0) {
    return true;
  }
  int32_t index = GenToInteger(lines.Call(u"количество")) - 1;
  bool goods_met = false;
  Value last;
  for (;; --index) {
    last = GenGetItem(lines, index);
    const int32_t type = GenToInteger(last.Get(u"тип"));
    if (type == 0 || type == 1) goods_met = true;
    if ((type != 3 && type != 4) || index == 0) break;
  }
  if (!goods_met || !GenToBoolean(last.Get(u"доступендляскидок"))) return true;
  const Register kkm = getkkmfromlistforbuy(last);
  // A register that has never left a line behind holds no number yet: nothing is pending then.
  const Value left = kkm.value().Get(u"печпредстроки");
  int32_t pending = GenToBoolean(kkm.value().Get(u"ошибкапечати"))
                        ? GenToInteger(lines.Call(u"количество")) - 1
                        : (left.IsEmpty() ? 0 : GenToInteger(left));
  kkm.value().Set(u"печпредстроки", 0);
  const Value list = NewPrintList();
  const Value row = list.Call(u"добавить");
  row.Set(u"Покупка", last);
  row.Set(u"ПечСкидку", each_line == 0);
  row.Set(u"ПечПокупку", each_line == 1 || (pending > 0 && index == 0));
  while (pending > 0 && index > 0) {
    --index;
    const Value earlier = GenGetItem(lines, index);
    if (!isvalidkkm_бул(kkm.value(), earlier)) continue;
    --pending;
    const Value inserted = list.Call(u"вставить", 0);
    inserted.Set(u"Покупка", earlier);
    inserted.Set(u"ПечСкидку", each_line == 0);
    if (each_line != 0) {
      inserted.Set(u"ПечПокупку", true);
    } else {
      GenGetItem(list, 1).Set(u"ПечПокупку", true);
    }
  }
  if (!printlostbuy(kkm.value(), list, form)) return false;
  last.Set(u"доступендляскидок", false);
  return true;
}

bool checklostbuy(const Value& form) {
  const int32_t each_line = PrintEachLine();
  if (each_line == 2) return true;
  const Value lines = form.Get(u"составчека");
  for (const Register kkm : DataModule::Get().Registers()) {
    const Value count = kkm.value().Get(u"печпредстроки");
    if (count.IsEmpty() || GenToInteger(count) == 0) continue;
    int32_t pending = GenToInteger(count);
    kkm.value().Set(u"печпредстроки", 0);
    const Value list = NewPrintList();
    for (int32_t index = GenToInteger(lines.Call(u"количество")) - 1; pending > 0 && index >= 0; --index) {
      const Value line = GenGetItem(lines, index);
      if (!isvalidkkm_бул(kkm.value(), line)) continue;
      --pending;
      const Value inserted = list.Call(u"вставить", 0);
      inserted.Set(u"Покупка", line);
      inserted.Set(u"ПечСкидку", each_line == 0);
      inserted.Set(u"ПечПокупку", true);
    }
    if (!printlostbuy(kkm.value(), list, form)) return false;
  }
  return true;
}

}  // namespace tillon::cashier
