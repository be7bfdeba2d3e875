// The bank payments of a closing and the service paid from the change. The check context's four
// payment methods make the bank payments; a failure of any cancels every bank payment of the check.
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }
Value Data() { return DataModule::Get().value(); }
Currency Sum(const Value& row) { return GenToFloat(row.Get(u"сумма")); }

// The bank markers of a pay type's settings row, in the order of the bank payment table.
constexpr QStringView kBankMarkers[] = {u"НомерБанковскойОплаты", u"НомерБанковскойОплатыБПО",
                                        u"НазваниеПлатежнойСистемыВеб", u"НомерБанковскойОплатыIPS"};

// Three markers are numbers, where 0 means unset; the payment system's name is text, where blanks
// alone count as unset. One marker that is set is enough.
bool IsBankPayType(const Value& row) {
  const Value cache = row.Get(u"строкакэш");
  return GenToInteger(cache.Get(u"номербанковскойоплаты")) != 0 ||
         GenToInteger(cache.Get(u"номербанковскойоплатыбпо")) != 0 ||
         GenToInteger(cache.Get(u"номербанковскойоплатыips")) != 0 ||
         !GenTrimAll(GenString(cache.Get(u"названиеплатежнойсистемывеб"))).isEmpty();
}

Value NewBankPayTable() {
  const Value table = NewObject(u"таблицазначений");
  const Value columns = table.Get(u"колонки");
  for (const QStringView marker : kBankMarkers) columns.Call(u"добавить", marker);
  for (const QStringView column : {u"ВидОплаты", u"НомерККМ", u"Сумма", u"ИндексВО", u"СпособОплаты"})
    columns.Call(u"добавить", column);
  return table;
}

}  // namespace

// Returns true only when the bank payments and both card corrections went through. A
// pre-processing hook that gives an answer replaces all of this, and its answer is the result.
bool dobankpay(Value table, Value form) {
  const HookName hook{u"ProtectedModules.DoBankPay.ПредОбработка"};
  if (auto taken = PreProcess(FindHook(hook, ByRef(form)), ByRef(table), ByRef(form)))
    return GenToBoolean(*taken);
  if (GenToInteger(table.Call(u"количество")) > 0) {
    bool all = true;
    // The form's method is called before `all` is looked at, so the four methods all run even
    // after one has failed. Swapping the operands of && would skip the later ones.
    for (const QStringView method : {u"оплатить", u"оплатитьбпо", u"оплатитьвмо", u"оплатитьips"})
      all = GenToBoolean(form.Call(method, ByRef(table))) && all;
    if (!all) {
      for (const Register kkm : DataModule::Get().Registers()) {
        Value k = kkm.value();
        form.Call(u"выполнитьпечатьслипапоккм", ByRef(k), 0);
      }
      docancelallbankpay(form, false);
      return false;
    }
  }
  // The card corrections run for an empty table too, so a check without bank payments still passes
  // through here. If the first one fails the second is not tried, and the bank payments already
  // made are cancelled.
  if (!GenToBoolean(form.Call(u"корректироватьдисконтнобонуснуюкарту")) ||
      !GenToBoolean(form.Call(u"корректироватькартувнешнегопроцессинга"))) {
    docancelallbankpay(form, false);
    return false;
  }
  return true;
}

// Builds one table row for each unpaid bank payment of each open register, then lets dobankpay
// carry them out. When the form says that there is no bank payment the table stays empty, but
// dobankpay is still called for its hook and card corrections.
bool closecheck_bankpay(const Value& form) {
  const Value table = NewBankPayTable();
  if (!GenToBoolean(form.Call(u"безоплатыпобанку"))) {
    int32_t counter = 0;
    for (const Value row : form.Get(u"видыоплаты")) {
      // Counted before the rows are skipped, so the index stored below is the row's zero-based
      // place in the form's whole list: a bank row in third place gets 2, whatever the two before
      // it are.
      ++counter;
      if (Sum(row) == Currency(0) || !IsBankPayType(row)) continue;
      for (const Register kkm : DataModule::Get().Registers()) {
        const Value k = kkm.value();
        if (GenToBoolean(k.Get(u"чекзакрыт")) || GenToFloat(k.Get(u"сумма")) == Currency(0)) continue;
        // A register's pay rows point back to the form's row through СтрокаВО. A card row of 500
        // split as 300 and 200 over two registers therefore gives two table rows with the same
        // index.
        for (const Value pay :
             k.Get(u"видыоплаты").Call(u"найтистроки", NewObject(u"структура", u"СтрокаВО", row))) {
          // A row already marked as paid is left out, so closing the check again does not charge
          // it twice.
          if (Sum(pay) == Currency(0) || GenToBoolean(pay.Get(u"естьоплата"))) continue;
          const Value added = table.Call(u"добавить");
          const Value cache = row.Get(u"строкакэш");
          for (const QStringView marker : kBankMarkers) added.Set(marker, cache.Get(marker));
          added.Set(u"видоплаты", row.Get(u"видоплаты"));
          added.Set(u"номерккм", k.Get(u"номер"));
          added.Set(u"сумма", pay.Get(u"сумма"));
          added.Set(u"индексво", counter - 1);
          added.Set(u"способоплаты", row.Get(u"способоплаты"));
        }
      }
    }
  }
  return dobankpay(table, form);
}

// Settles the service that takes its sum from the change, then moves the sums of all services out
// of the check's own payments and records for each service which pay types covered it. Returns
// false only when the service's sum came back larger than the change.
bool doservicepayonchange(Currency&, Currency& service_change, const Value& form) {
  const Value data = Data();
  const Value services = form.Get(u"оплатыуслуг");
  // A service row whose sum is still 0 is the one to be paid from the change.
  Value service = services.Call(u"найти", 0, u"Сумма");
  if (!service.IsEmpty()) {
    const Currency kept = service_change;
    bool paid = false;
    if (service_change > Currency(0)) {
      // The form may alter the amount through the reference, so it is read back into
      // service_change and compared with `kept` further down.
      Value amount = service_change;
      paid = GenToBoolean(form.Call(u"оплатитьуслугу", ByRef(amount), ByRef(service), true, true));
      service_change = GenToFloat(amount);
    }
    // Without change, or when the payment did not go through, the service leaves both the check's
    // lines and the list of services. Clearing `service` then skips the comparison below.
    if (kept <= Currency(0) || !paid) {
      const Value lines = form.Get(u"составчека");
      const Value line = lines.Call(u"найти", service.Get(u"номерстрокивсоставечека"), u"НомерСтроки");
      if (!line.IsEmpty()) lines.Call(u"удалить", line);
      services.Call(u"удалить", service);
      service = Value();
    }
    if (!service.IsEmpty() && service_change > kept) {
      Global().Call(u"интерфошибка", u"Сумма оплаты услуги оказалась больше суммы сдачи");
      return false;
    }
  }
  if (GenToBoolean(data.Get(u"печататьчекиоплатыуслугвоткрытомчеке"))) return true;
  const Currency total = GenToFloat(services.Call(u"итог", u"Сумма"));
  if (total == Currency(0)) return true;
  const Value kkm = ServicePaymentRegister();
  kkm.Set(u"сумма", GenToFloat(kkm.Get(u"сумма")) - total);
  kkm.Set(u"суммабезскидки", GenToFloat(kkm.Get(u"суммабезскидки")) - total);
  form.Set(u"промежуточныйитог", GenToFloat(form.Get(u"промежуточныйитог")) - total);
  std::map<int32_t, Currency> taken_by_type;
  std::vector<int32_t> order;
  Currency remainder = total;
  for (const Value row : form.Get(u"видыоплаты")) {
    if (Sum(row) == Currency(0)) continue;
    // The total is drawn from the pay rows in their order. With 120 to take from rows of 100 and
    // 50, the first gives 100 and becomes 0, the second gives 20 and keeps 30.
    const Currency taken = std::min(Sum(row), remainder);
    row.Set(u"сумма", Sum(row) - taken);
    remainder = remainder - taken;
    const Value own = kkm.Get(u"видыоплаты").Call(u"найти", row.Get(u"видоплаты"), u"ВидОплаты");
    if (!own.IsEmpty()) own.Set(u"сумма", row.Get(u"сумма"));
    // Added up by pay type, since several rows may share one.
    taken_by_type[GenToInteger(row.Get(u"видоплаты"))] += taken;
    if (remainder == Currency(0)) break;
  }
  kkm.Set(u"суммаклиента", kkm.Get(u"видыоплаты").Call(u"итог", u"Сумма"));
  for (const Value service_row : services) {
    Currency to_cover = Sum(service_row);
    if (to_cover == Currency(0)) continue;
    Value pays = NewObject(u"таблицазначений");
    for (const QStringView column : {u"ВидОплаты", u"Сумма"}) pays.Get(u"колонки").Call(u"добавить", column);
    for (const Value row : form.Get(u"видыоплаты")) {
      // A reference, so what one service uses is gone for the next. If types 1 and 2 gave 100 and
      // 20, a service of 70 takes 70 of type 1; one of 50 then takes the remaining 30 and the 20
      // of type 2.
      Currency& taken = taken_by_type[GenToInteger(row.Get(u"видоплаты"))];
      if (taken == Currency(0)) continue;
      const Value added = pays.Call(u"добавить");
      added.Set(u"видоплаты", row.Get(u"видоплаты"));
      if (taken >= to_cover) {
        added.Set(u"сумма", to_cover);
        taken = taken - to_cover;
        break;
      }
      added.Set(u"сумма", taken);
      to_cover = to_cover - taken;
      taken = Currency(0);
    }
    // Rows of the same pay type are merged before the table is stored in the service's row as a
    // string.
    pays.Call(u"свернуть", u"ВидОплаты", u"Сумма");
    service_row.Set(u"видыоплат", Global().Call(u"значениевстрокувнутр", ByRef(pays)));
  }
  return true;
}

}  // namespace tillon::cashier
