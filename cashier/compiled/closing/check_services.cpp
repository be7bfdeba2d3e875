// Services of the closing around the payments: a register's credit paid with pay types that the
// registers count as credit, the step before the check is printed, and the drawer test before a
// sale is returned in cash, and the seller of a line or of the check.
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/video_control.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }
Value Data() { return DataModule::Get().value(); }
bool Same(const Value& a, const Value& b) {
  return GenToBoolean(Global().Call(u"СравнитьДваЗначения", a, b));
}

// The payment number under which a register records a sale on credit.
constexpr int32_t kCreditPayNumber = 15;
// Type of the temporary transactions that hold a register's credit; dowriteadditionaltrans deletes
// and rewrites them as a set.
constexpr int32_t kCreditType = 500;

QString Money(Currency amount) { return GenString(Global().Call(u"глФормат", amount, u"ЧДЦ=2; ЧН=; ЧГ=")); }

}  // namespace

// Reads the credit from the registers' own pay rows, not from the form's, so the payment has to be
// spread over the registers first. Outside a sale in check mode 0 or 4 it returns before touching
// the credit transactions already there.
void dowriteadditionaltrans(const Value& form) {
  const Value mode = form.Get(u"текущийрежимчека");
  if (!(Same(mode, 0) || Same(mode, 4)) || !GenToBoolean(form.Get(u"типчека_продажа"))) return;
  const Value data = Data();
  const Value credits = NewObject(u"таблицазначений");
  for (const QStringView column : {u"НомерККМ", u"Сумма"}) credits.Get(u"колонки").Call(u"добавить", column);
  // The old credits go before the new ones are collected, so a second run does not double them,
  // and none is left behind when the pay types no longer include credit.
  for (const Value t : data.Call(u"получитьвремтранзакциипотипу", kCreditType))
    data.Call(u"удалитьвремтранзакцию", t.Get(u"код"));
  for (const Register kkm : DataModule::Get().Registers()) {
    const Value pays = kkm.value().Get(u"видыоплаты");
    if (pays.IsEmpty()) continue;
    for (const Value row : pays) {
      if (GenToFloat(row.Get(u"сумма")) <= Currency(0)) continue;
      const Value cache = row.Get(u"строкаво").Get(u"строкакэш");
      if (cache.IsEmpty() || GenToInteger(cache.Get(u"номероплатывккм")) != kCreditPayNumber) continue;
      const Value added = credits.Call(u"добавить");
      added.Set(u"номерккм", kkm.Number());
      added.Set(u"сумма", row.Get(u"сумма"));
    }
  }
  if (GenToInteger(credits.Call(u"количество")) == 0) return;
  // Leaves one row a register: rows of 300 and 200 on register 1 and 50 on register 2 become 500
  // and 50. Each register therefore gets a single transaction and a single identifier.
  credits.Call(u"свернуть", u"НомерККМ", u"Сумма");
  for (const Value row : credits) {
    const QString identifier = GenString(NewObject(u"уникальныйидентификатор"));
    const int32_t number = GenToInteger(row.Get(u"номерккм"));
    // Register numbers start at 1 and the list's indexes at 0. The identifier set on the register
    // below is also written into its transaction, so the two can be matched.
    const Value kkm = GenGetItem(data.Get(u"списокккм"), number - 1);
    kkm.Set(u"суммагашениякредита", 0);
    kkm.Set(u"остатоккредита", row.Get(u"сумма"));
    kkm.Set(u"идентификаторкредита", identifier);
    data.Call(u"писатьвремтранзакцию", 0, kCreditType, Value(), 0, identifier, row.Get(u"сумма"),
              row.Get(u"сумма"), row.Get(u"сумма"), number, QString());
  }
}

bool beforeprintcheque_бул(int32_t& mode, const Value& form) {
  Value mode_ref = mode;
  Value context = form;
  const HookName hook{u"ProtectedModules.BeforePrintCheque_бул.ПредОбработка"};
  const std::optional<Value> taken =
      PreProcessWithResult(FindHook(hook, ByRef(context)), true, ByRef(mode_ref), ByRef(context));
  // Copied back before the hook's answer is looked at, so a mode changed by the hook reaches the
  // caller even when the hook leaves the rest of the work to this procedure.
  mode = GenToInteger(mode_ref);
  if (taken) return GenToBoolean(*taken);
  const Value data = Data();
  if (!GenString(data.Get(u"использоватьвидеонаблюдение")).isEmpty()) {
    const Value total = form.Get(u"промежуточныйитог");
    // The client's sum is the total of the form's pay rows, and the change is what exceeds the
    // subtotal: 1000 paid on 850 reports 150.
    const Currency client = GenToFloat(form.Get(u"видыоплаты").Call(u"итог", u"Сумма"));
    const Value event = NewObject(u"соответствие");
    event.Call(u"вставить", u"Итог", total);
    event.Call(u"вставить", u"СуммаКлиента", client);
    event.Call(u"вставить", u"Сдача", client - GenToFloat(total));
    vc_sendevent(u"ПередНачаломПечати"_s, event);
  }
  return true;
}

namespace {

// The seller the cashier picks: from the list of sellers (one is taken without asking) or by the
// code in the form's main field; empty when none.
QString ChooseSeller(const Value& form) {
  const Value data = Data();
  switch (GenToInteger(data.Get(u"способвыборапродавца"))) {
    case 0: {
      const Value sellers = data.Get(u"получитьпродавцов");
      const int32_t count = GenToInteger(sellers.Call(u"количество"));
      if (count == 0) return {};
      if (count == 1) return GenString(GenGetItem(sellers, 0).Get(u"код"));
      const Value list = NewObject(u"списокзначений");
      for (const Value seller : sellers)
        list.Call(u"добавить", seller.Get(u"код"), seller.Get(u"наименование"));
      const Value choice =
          Global().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.ФормаВыбораНомер1");
      choice.Set(u"списокчеков", list);
      choice.Set(u"типформы", 1);
      const Value chosen = choice.Call(u"выполнитьоткрытиемодально");
      // A dialog closed without a choice gives an empty code, which setassistant takes as leaving
      // the seller unchanged.
      return chosen.IsEmpty() ? QString() : GenString(chosen.Get(u"значение"));
    }
    case 1: {
      const Value found = form.Call(u"получитьэлементспрповведенномукоду", u"Продавцы");
      return found.IsEmpty() ? QString() : GenString(found.Get(u"код"));
    }
    default: return {};
  }
}

}  // namespace

// With выбиратьпродавца at 1 the seller goes to the current line and its transaction; with 0 or 2
// it goes to the whole check, and no transaction is written here. A check opened for viewing is
// never changed.
void setassistant(const Value& form) {
  if (GenToBoolean(form.Get(u"просмотрчека"))) return;
  const Value data = Data();
  const int32_t mode = GenToInteger(data.Get(u"выбиратьпродавца"));
  const Value line = form.Get(u"элтсоставчека").Get(u"текущаястрока");
  if (mode == 1 && line.IsEmpty()) return;
  const QString seller = GenTrimAll(ChooseSeller(form));
  if (seller.isEmpty()) return;
  if (mode == 1) {
    if (Same(line.Get(u"продавец"), seller)) return;
    line.Set(u"продавец", seller);
    Value key = GenToInteger(line.Get(u"номерстроки")) * 100 + 2;
    Value code = seller;
    const Value t = data.Call(u"получитьвремтранзакцию", key);
    // A line without a seller transaction gets a new one of type 90. An existing one is changed in
    // place, and only when its seller differs, so the line never gathers two.
    if (GenToBoolean(t.Call(u"пустая")))
      data.Call(u"писатьвремтранзакцию", ByRef(key), 90, kOmitted, line.Get(u"секция"), ByRef(code), 0, 0, 0,
                line.Get(u"номерлуккм"), QString());
    else if (!Same(t.Get(u"кодтовара"), seller))
      data.Call(u"изменитьвремтранзакцию", key, kOmitted, kOmitted, line.Get(u"секция"), seller);
    form.Set(u"продавец", seller);
    return;
  }
  if (mode != 0 && mode != 2) return;
  if (Same(form.Get(u"продавецчека"), seller)) return;
  form.Set(u"продавецчека", seller);
  form.Set(u"продавец", seller);
}

// Passes at once unless the setting is on and the check is a return in mode 0 that is not partly
// closed. The first register that fails ends the test, so the cashier sees one message.
bool проверитьсуммуналичныхвккм_бул(const Value& form) {
  const Value data = Data();
  if (!GenToBoolean(data.Get(u"проверятьсуммувдяпередвозвратом")) ||
      !Same(form.Get(u"текущийрежимчека"), 0) || GenToBoolean(form.Get(u"типчека_продажа")) ||
      GenToBoolean(form.Call(u"чекчастичнозакрыт", false)))
    return true;
  for (const Register kkm : DataModule::Get().Registers()) {
    const Value k = kkm.value();
    const Value pays = k.Get(u"видыоплаты");
    if (GenToFloat(k.Get(u"сумма")) == Currency(0) || pays.IsEmpty()) continue;
    // Only the row of pay type 1 counts as cash. A register with no such row, or with zero in it,
    // is passed over without asking the device for its drawer sum.
    const Value cash_row = pays.Call(u"найти", 1, u"ВидОплаты");
    const Currency cash = cash_row.IsEmpty() ? Currency(0) : GenToFloat(cash_row.Get(u"сумма"));
    if (cash == Currency(0)) continue;
    const Currency in_drawer = kkm_getcashindrawer_дрб(kkm, false);
    // A drawer sum of zero or less is reported as one that could not be obtained, and the return
    // stops. With 500 in the drawer, a cash part of 500 passes and one of 700 is refused with both
    // sums shown.
    if (in_drawer > Currency(0)) {
      if (in_drawer >= cash) continue;
      QString text = GenToBoolean(data.Get(u"работаснесколькимиккм"))
                         ? u"В ККМ \"" + GenString(k.Get(u"имяустройства")) +
                               u"\" недостаточно наличных в денежном ящике!"
                         : u"Недостаточно наличных в денежном ящике!"_s;
      text += u"\nВ ДЯ: " + Money(in_drawer) + u"\nСумма возврата: " + Money(cash);
      Global().Call(u"интерфошибка", text);
      return false;
    }
    Global().Call(u"интерфошибка", u"Не удалось получить сумму в денежном ящике",
                  u"Проверка перед возвратом продажи");
    return false;
  }
  return true;
}

}  // namespace tillon::cashier
