// The control of a return by number once the sold check is loaded: a prepayment only while nothing
// was shipped against it, a credit payment by the amount of its credit transaction, an ordinary
// sale with its discounts recalculated for the return, and the advances refreshed in every case.
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/returns/returns.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// Routes a loaded return by the form's current check mode: 2 goes to the prepayment control, 3 to
// the credit payment control, other modes to the sale control. The entry function first collects
// the codes of the type 600 and 500 rows from the check's temporary transactions, because the
// controls work from them. The controls may then rewrite those rows, the form's subtotal and the
// sums on the first line's register. Advances are refreshed last, after a pass. A false result
// comes with `error` filled, and what was written before it is not undone here.
Value Data() { return DataModule::Get().value(); }

// The configuration's interface text `number`, from its global function.
QString LanguageString(int32_t number, const Value& values = kOmitted) {
  return GenString(AppDispatch().Call(u"получитьязыковуюстроку", number, values));
}

bool Same(const Value& a, const Value& b) {
  return GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", a, b));
}

// One read of the shared base, asked again while it answers -1; `error` is set when it failed.
template <class Read>
bool ReadSharedBase(Read read, QString& error) {
  const Value data = Data();
  // Set once before the loop: a retry repeats the read and the question about its result, not this
  // setting.
  data.Call(u"отт_установитьнастройкубд", u"РаботатьВОбщейБазе"_s, true);
  for (;;) {
    read();
    // The result is judged by a separate call after the read, so what `read` stored may be used
    // only once this answers 0.
    const int32_t answer =
        GenToInteger(AppDispatch().Call(u"отт_обработатьрезультатвыполнения", data, false, false));
    if (answer == 0) return true;
    if (answer != -1) {
      error = LanguageString(402);
      return false;
    }
  }
}

bool HasElements(const Value& collection) {
  // Empty is tested first, so the count is asked only of a real collection.
  return !collection.IsEmpty() && GenToInteger(collection.Call(u"количество")) > 0;
}
Value LastSum(const Value& collection) {
  // Takes the row at count - 1, so of three rows the one at index 2. The collection must have a
  // row, which is why callers test HasElements first.
  return GenGetItem(collection, GenToInteger(collection.Call(u"количество")) - 1).Get(u"сумма");
}

void StoreTransaction(const Value& t) { Data().Call(u"изменитьвремтранзакциюпоструктуре", t); }

// Sums that belong to the whole check are kept on the register of its first line, so the check
// must have at least one line here.
Register FirstLineRegister(const Value& form) {
  return Register(Data().Call(u"получитьккм", GenGetItem(form.Get(u"составчека"), 0).Get(u"номерлуккм")));
}

// A prepayment or a credit payment that a return check was already made against is not returned
// again.
bool NotReturnedBefore(const Value& last, const Value& pos, int32_t number, QString& error) {
  Value links;
  if (!ReadSharedBase([&] { links = Data().Call(u"отт_получить80транзакции", last, pos); }, error))
    return false;
  // One link is enough to refuse, whatever amount it gave back. The sale control does not ask
  // this, so a sale can be returned in parts.
  if (GenToInteger(links.Call(u"количество")) > 0) {
    error = LanguageString(273, NewObject(u"структура", u"п1"_s, number));
    return false;
  }
  return true;
}

bool ControlPrepayment(const Value& form, const QString& prepayment, int32_t number, const Value& last,
                       const Value& pos, Value& table, QString& error) {
  const Value data = Data();
  // Both refusals that depend on the shared base come before the first write to the form or the
  // register.
  if (!NotReturnedBefore(last, pos, number, error)) return false;
  Value read;
  if (!ReadSharedBase([&] { read = data.Call(u"получитьтранзакциипредоплаты", prepayment); }, error))
    return false;
  // Stays zero when the base has no rows for the prepayment, and that zero is then written to the
  // register and the subtotal.
  Currency balance;
  if (HasElements(read)) {
    const Currency first_sum = GenToFloat(GenGetItem(read, 0).Get(u"сумма"));
    balance = GenToFloat(LastSum(read));
    // The first row's sum is compared with the last one's: 1000 then 700 means 300 was used and
    // the return is refused, while 1000 and 1000 passes.
    if (balance < first_sum) {
      error = u"Возврат предоплаты по номеру чека возможен только без отгруженных товаров"_s;
      return false;
    }
    const Value temporary = data.Get(u"получитьвремтранзакциичека");
    const Value own = temporary.Call(u"найти", 600, u"ТипТранзакции");
    if (!own.IsEmpty()) {
      own.Set(u"дататранзакции", AppDispatch().Call(u"текущаядата"));
      // Quantity and sum carry opposite signs: a balance of 1000 is stored as quantity -1000 and
      // sum 1000.
      own.Set(u"количество", -balance);
      own.Set(u"сумма", balance);
      StoreTransaction(own);
    }
  }
  FirstLineRegister(form).value().Set(u"суммапредоплаты", balance);
  // The subtotal has to be in place before the recalculation, which receives nothing but the form.
  form.Set(u"промежуточныйитог", balance);
  пересчитатьсуммыпорежимучека(form);
  form.Get(u"функциискидки").Call(u"расчетскидки_возвратиличастичнаяотгрузка", prepayment, 600, ByRef(table));
  return true;
}

bool ControlCreditPayment(const Value& form, const QString& credit, const Value& credit_transaction,
                          int32_t number, const Value& last, const Value& pos, Value& table, QString& error) {
  const Value data = Data();
  if (!NotReturnedBefore(last, pos, number, error)) return false;
  // Stays Empty when the temporary transactions held no row of type 500.
  if (credit_transaction.IsEmpty()) {
    error = u"Не найдена транзакция идентификатор погашения кредита"_s;
    return false;
  }
  // The sign is dropped, so a stored quantity of -250 gives 250 paid; a zero amount is refused
  // below.
  const Currency paid = GenToFloat(credit_transaction.Get(u"количество")).Abs();
  if (paid == Currency()) {
    error = u"Сумма чека равно нулю"_s;
    return false;
  }
  Value read;
  if (!ReadSharedBase([&] { read = data.Call(u"получитьтранзакциидляоплатыкредита", credit); }, error))
    return false;
  const Value kkm = FirstLineRegister(form).value();
  // Without rows the transaction and the remaining credit keep their values, but the paid amount
  // still goes to the register and the form.
  if (HasElements(read)) {
    const Value balance = LastSum(read);
    kkm.Set(u"остатоккредита", balance);
    credit_transaction.Set(u"дататранзакции", AppDispatch().Call(u"текущаядата"));
    // With 250 paid and a last balance of 750, the row gets quantity 250 and sum 750, and the
    // register shows 750 as remaining credit.
    credit_transaction.Set(u"количество", paid);
    credit_transaction.Set(u"сумма", balance);
    StoreTransaction(credit_transaction);
  }
  kkm.Set(u"суммагашениякредита", paid);
  form.Set(u"промежуточныйитог", paid);
  пересчитатьсуммыпорежимучека(form);
  form.Get(u"функциискидки").Call(u"расчетскидки_возвратиличастичнаяотгрузка", credit, 500, ByRef(table));
  return true;
}

bool ControlSale(const Value& form, const QString& prepayment, const QString& credit,
                 const Value& credit_transaction, const Value& last, const Value& pos, Value& table,
                 QString& error) {
  const Value data = Data();
  const Value mode = form.Get(u"текущийрежимчека");
  // A check with a prepayment or credit code passes untouched unless its mode is 4 or 0. With
  // neither code, the recalculation below runs in any mode that reaches this function.
  if (!(prepayment.isEmpty() && credit.isEmpty()) && !Same(mode, 4) && !Same(mode, 0)) return true;
  Value last_ref = last;
  // A check sold on another POS goes through the discount functions, which are also given that
  // POS; one sold on this POS is recalculated by the form. The codes are passed as local copies,
  // whereas `table` is the caller's own.
  if (!Same(pos, data.Get(u"получитьпостерминал").Get(u"код"))) {
    Value pos_ref = pos;
    form.Get(u"функциискидки")
        .Call(u"расчетскидки_возвратиличастичнаяотгрузка", ByRef(last_ref), 80, ByRef(table), ByRef(pos_ref));
    form.Call(u"составчекаприактивизациистроки", form.Get(u"элтсоставчека"));
  } else {
    form.Call(u"возвратпономеру_рассчетскидки", ByRef(last_ref), ByRef(table));
  }
  // Mode 4 updates the date and sum of the prepayment row and leaves its quantity alone, unlike
  // the prepayment control.
  if (Same(mode, 4)) {
    Value read;
    if (!ReadSharedBase([&] { read = data.Call(u"получитьтранзакциипредоплаты", prepayment); }, error))
      return false;
    if (HasElements(read)) {
      const Value temporary = data.Get(u"получитьвремтранзакциичека");
      const Value own = temporary.Call(u"найти", 600, u"ТипТранзакции");
      if (!own.IsEmpty()) {
        own.Set(u"дататранзакции", AppDispatch().Call(u"текущаядата"));
        own.Set(u"сумма", LastSum(read));
        StoreTransaction(own);
      }
    }
  }
  if (!credit_transaction.IsEmpty()) {
    Value read;
    if (!ReadSharedBase([&] { read = data.Call(u"получитьтранзакциидляоплатыкредита", credit); }, error))
      return false;
    // Falls back on the row's own sum when the base has no rows. It must be read before that sum
    // is set to zero below.
    const Value amount = HasElements(read) ? LastSum(read) : credit_transaction.Get(u"сумма");
    credit_transaction.Set(u"дататранзакции", AppDispatch().Call(u"текущаядата"));
    // An amount of 900 becomes quantity -900 with sum 0 and section 0, and both credit sums on the
    // register are cleared to match.
    credit_transaction.Set(u"количество", -GenToFloat(amount));
    credit_transaction.Set(u"сумма", Currency());
    credit_transaction.Set(u"секция", 0);
    StoreTransaction(credit_transaction);
    const Value kkm = FirstLineRegister(form).value();
    kkm.Set(u"суммагашениякредита", Currency());
    kkm.Set(u"остатоккредита", Currency());
  }
  return true;
}

// The advances that the return uses, with their names and balances as the shared base has them now.
bool RefreshAdvances(const Value& form, QString& error) {
  const Value data = Data();
  for (const Value advance : form.Call(u"получитьавансовыеплатежи")) {
    const int32_t source = GenToInteger(advance.Get(u"источникаванса"));
    // Only sources 1 and 2 have a read below; an advance of another source keeps its name and
    // balance.
    if (source != 1 && source != 2) continue;
    const Value id = advance.Get(u"идентификаторпредоплаты");
    Value read;
    if (!ReadSharedBase(
            [&] {
              read = data.Call(
                  source == 1 ? u"получитьтранзакцииавансовогоплатежа" : u"получитьтранзакциипредоплаты", id);
            },
            error))
      return false;
    if (!HasElements(read)) continue;
    // The name is built from the first row and the balance taken from the last. An advance without
    // rows was skipped above.
    const Value name = form.Call(u"сформироватьнаименованиеаванса", GenGetItem(read, 0), Value());
    form.Call(u"изменитьавансовыйплатеж", id, name, u"Наименование"_s);
    form.Call(u"изменитьавансовыйплатеж", id, LastSum(read), u"Остаток"_s);
  }
  return true;
}

}  // namespace

bool контрольвозвратапономеручека_бул(const Value& form, int32_t number, const Value&, const Value& last,
                                      const Value& pos, Value& table, QString& error) {
  const Value data = Data();
  QString prepayment;
  QString credit;
  Value credit_transaction;
  // The credit transaction is a row of this table, which is kept for as long as the row is used.
  const Value temporary = data.Get(u"получитьвремтранзакциичека");
  for (const Value t : temporary) {
    // Every row gets the current date, whatever its type; the argument before the date is left
    // out.
    data.Call(u"изменитьвремтранзакцию", t.Get(u"код"), kOmitted, AppDispatch().Call(u"текущаядата"));
    const int32_t type = GenToInteger(t.Get(u"типтранзакции"));
    if (type == 600) {
      // The code is trimmed because the controls test it for being empty. If several rows share a
      // type, the last one wins.
      prepayment = GenTrimAll(GenString(t.Get(u"кодтовара")));
    } else if (type == 500) {
      credit = GenTrimAll(GenString(t.Get(u"кодтовара")));
      credit_transaction = t;
    }
  }
  const Value mode = form.Get(u"текущийрежимчека");
  bool passed;
  if (Same(mode, 2)) {
    passed = ControlPrepayment(form, prepayment, number, last, pos, table, error);
  } else if (Same(mode, 3)) {
    passed = ControlCreditPayment(form, credit, credit_transaction, number, last, pos, table, error);
  } else {
    passed = ControlSale(form, prepayment, credit, credit_transaction, last, pos, table, error);
  }
  // The advances are not touched after a refusal, and a failed read there turns a passed control
  // into a refusal.
  return passed && RefreshAdvances(form, error);
}

}  // namespace tillon::cashier
