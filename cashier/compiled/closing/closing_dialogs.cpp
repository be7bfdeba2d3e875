// The dialogs of a closing: the last checks on the check, the payment form and its change, the
// pay card, the discount card's messages and the change that goes to service payments.
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/closing/customer_data.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/runtime/library.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }
Value Global() { return AppDispatch(); }
bool Same(const Value& a, const Value& b) {
  // Equality is left to the configuration's own comparison, so a Value can be held against a plain
  // number, as in the checks of the mode and of the register in use.
  return GenToBoolean(Global().Call(u"СравнитьДваЗначения", a, b));
}
bool Setting(QStringView name) { return GenToBoolean(Data().Get(name)); }
Currency Sum(const Value& row) { return GenToFloat(row.Get(u"сумма")); }
// The number sits on the cash-desk row behind the pay row, not on the pay row itself. Callers read
// 1 as cash and 2 to 13 as counted by the register; TakeExcessChange looks for discount pay types
// only among rows with 0.
int32_t RegisterPayNumber(const Value& row) {
  return GenToInteger(row.Get(u"строкакэш").Get(u"номероплатывккм"));
}

// Lowers the bank and register-counted pay rows, the last first, by the amount the subtotal fell;
// a cash row with a sum leaves them all as they are.
void ReducePayments(const Value& pays, Currency difference) {
  std::vector<Value> rows;
  for (const Value row : pays) {
    // This test stands before the cash test, so a cash row with no money in it does not block the
    // reduction.
    if (Sum(row) == Currency(0)) continue;
    const int32_t number = RegisterPayNumber(row);
    if (number == 1) {
      // Rows collected before the cash row was met are dropped too, so the result does not depend
      // on where cash stands in the table.
      rows.clear();
      break;
    }
    if (GenToInteger(row.Get(u"строкакэш").Get(u"номербанковскойоплаты")) != 0 || (number > 1 && number < 14))
      rows.push_back(row);
  }
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const Currency sum = Sum(*it);
    if (sum >= difference) {
      it->Set(u"сумма", sum - difference);
      // сумма_0 is kept equal to the new sum here and in the loop's other branch; changing one
      // without the other would part the two fields.
      it->Set(u"сумма_0", it->Get(u"сумма"));
      return;
    }
    difference = difference - sum;
    it->Set(u"сумма", 0);
    it->Set(u"сумма_0", 0);
  }
}

// Change above the cash rows is taken back from the pay types that count as a discount, the last
// of them in the table first.
void TakeExcessChange(const Value& pays, Currency& change) {
  Currency remainder = change;
  std::vector<Value> discounts;
  for (const Value row : pays) {
    const int32_t number = RegisterPayNumber(row);
    if (number == 1) remainder = remainder - Sum(row);
    // Inserting at the front reverses the table order, which is what makes the last row give
    // first.
    if (number == 0 && row.Get(u"строкакэш").Get(u"учитыватькакскидку") == Value(true))
      discounts.insert(discounts.begin(), row);
  }
  // Cash alone covers the change, so neither the rows nor the change are touched.
  if (remainder <= Currency(0)) return;
  for (const Value& row : discounts) {
    const Currency sum = Sum(row);
    if (sum >= remainder) {
      change = change - remainder;
      row.Set(u"сумма", sum - remainder);
      return;
    }
    change = change - sum;
    remainder = remainder - sum;
    row.Set(u"сумма", 0);
    if (remainder == Currency(0)) return;
  }
}

// Returns false only when verification is refused; with no card, or with no message that fits, the
// closing goes on. The text for the check is written only when a message matches, so the caller
// must have cleared it beforehand.
bool VerifyAndTellDiscountCard(QString& text_for_check, Currency subtotal, const Value& form) {
  const Value card = form.Get(u"дисконтнаякарта");
  if (card.IsEmpty()) return true;
  if (Setting(u"верифицироватьприснятиибонусов")) {
    bool bonuses = false;
    // Verification is asked for only if a pay type marked for automatic use really carries a
    // positive sum; merely having the card on the check is not enough.
    for (const Value row : form.Get(u"видыоплаты"))
      bonuses = bonuses || (GenToInteger(row.Get(u"строкакэш").Get(u"автоматическоеиспользование")) == 1 &&
                            Sum(row) > Currency(0));
    if (bonuses) {
      const Value objects = Global().Get(u"менеджеробъектов");
      Value verification = objects.Call(u"получитьобщийобъект", u"ОбщаяФорма.ФормаВерификации");
      // The verification form is shared: it is created the first time it is needed and found again
      // by its name afterwards.
      if (verification.IsEmpty())
        verification = objects.Call(u"создатьобщуюформу", u"ОбщаяФорма.ФормаВерификации", u"MAIN");
      if (!GenToBoolean(verification.Call(u"провестиверификацию", card))) {
        clearformandshowmessage(0, QString(), form);
        return false;
      }
    }
  }
  const Value messages = card.Get(u"сообщения");
  if (GenToInteger(messages.Call(u"количество")) == 0) return true;
  const Currency accumulated = GenToFloat(card.Get(u"накопление"));
  const int32_t checks = GenToInteger(card.Get(u"количествочеков"));
  const Currency after = accumulated + subtotal;
  for (const Value message : messages) {
    const Currency sum = GenToFloat(message.Get(u"сумма"));
    const int32_t count = GenToInteger(message.Get(u"количествочеков"));
    // A sum threshold matches only on the check that crosses it. With 900 accumulated and a
    // subtotal of 200, a threshold of 1000 or 1100 matches, while 900 was reached earlier and does
    // not. The count must equal this check's own number, one more than those already on the card.
    // A zero in either field switches that condition off, and both must hold.
    if (((accumulated < sum && sum <= after) || sum == Currency(0)) && (count == checks + 1 || count == 0)) {
      Global().Call(u"интерфошибка", message.Get(u"текстдляэкрана"),
                    Global().Call(u"получитьязыковуюстроку", 153));
      text_for_check = GenString(message.Get(u"текстдлячека"));
      // Only the first matching message is shown and printed, so the order of the card's messages
      // matters.
      break;
    }
  }
  return true;
}

// A copy of the register list whose registers have no pay rows.
Value EmptiedRegisterCopy() {
  const Value copy = Data().Get(u"списокккм").Call(u"скопировать");
  // Only the columns are copied, so the spread fills an empty table of the same shape while the
  // live registers keep their paid rows for the comparison.
  for (const Value row : copy) row.Set(u"видыоплаты", row.Get(u"видыоплаты").Call(u"скопироватьколонки"));
  return copy;
}

bool PaidOrAwaited(const Value& pay) {
  return (GenToBoolean(pay.Get(u"естьоплата")) && GenToInteger(pay.Get(u"подтверждение")) == 0) ||
         GenToBoolean(pay.Get(u"естьожиданиеоплаты"));
}

// A payment made on a register moves to the new spread as it is; a pay row paid for more than the
// new spread gives it, or that the new spread lacks, is a changed payment to be cancelled. A new
// row larger than what was paid keeps the paid part and the excess goes to a row of its own.
void CompareWithPaid(const Value& copy, const Value& changed, const Value& form) {
  const Value data = Data();
  const Value added = NewObject(u"соответствие");
  for (const Value kkm : data.Get(u"списокккм")) {
    const int32_t number = GenToInteger(kkm.Get(u"номер"));
    // The copy is addressed by register number, which counts from 1, so registers must stand in
    // the list in the order of their numbers.
    const Value own = GenGetItem(copy, number - 1);
    // This comes before the filter below, so registers that are not in use receive their client
    // sum as well.
    kkm.Set(u"суммаклиента", own.Get(u"суммаклиента"));
    if (!Setting(u"работаснесколькимиккм") && !Same(data.Get(u"использоватьккм"), number)) continue;
    const Value pays = kkm.Get(u"видыоплаты");
    const Value new_pays = own.Get(u"видыоплаты");
    // The count is taken before the loop because splitting appends rows to the same table. Read
    // afresh each time, it would let a later paid row be paired with a split-off row instead of
    // being noted as lacking.
    const int32_t known = GenToInteger(new_pays.Call(u"количество"));
    for (int32_t i = 0; i < GenToInteger(pays.Call(u"количество")); ++i) {
      const Value paid = GenGetItem(pays, i);
      if (!PaidOrAwaited(paid)) continue;
      const auto note_changed = [&] {
        const Value row = changed.Call(u"добавить");
        row.Set(u"строкаккм", kkm);
        row.Set(u"строкаво", paid);
      };
      if (i >= known) {
        note_changed();
        continue;
      }
      // Old and new rows are paired by position alone, so the spread has to list the pay types in
      // the same order as before.
      const Value fresh = GenGetItem(new_pays, i);
      if (Sum(fresh) < Sum(paid)) note_changed();
      // If 60 was paid and the new spread gives 100, the excess is 40. The fresh row goes back to
      // 60, a new register row takes 40, and the check's pay row behind it loses 40 to a new check
      // row, so the totals of both tables stay the same.
      if (Sum(fresh) > Sum(paid)) {
        const Currency excess = Sum(fresh) - Sum(paid);
        const Value source = fresh.Get(u"строкаво");
        // One check row can be spread over several registers. The map from source row to added row
        // makes all their excesses gather in a single new check row.
        Value check_row = added.Call(u"получить", source);
        if (check_row.IsEmpty()) {
          check_row = form.Get(u"видыоплаты").Call(u"добавить");
          Global().Call(u"заполнитьзначениясвойств", check_row, source);
          // The properties copied from the source include its sum, which must be zeroed before
          // excesses are added up.
          check_row.Set(u"сумма", 0);
          added.Call(u"вставить", source, check_row);
        }
        check_row.Set(u"сумма", Sum(check_row) + excess);
        check_row.Set(u"сумма_0", check_row.Get(u"сумма"));
        check_row.Set(u"сдача_0", 0);
        const Value split = new_pays.Call(u"добавить");
        Global().Call(u"заполнитьзначениясвойств", split, fresh);
        split.Set(u"сумма", excess);
        split.Set(u"строкаво", check_row);
        fresh.Set(u"сумма", Sum(fresh) - excess);
        source.Set(u"сумма", Sum(source) - excess);
        source.Set(u"сумма_0", source.Get(u"сумма"));
      }
      // After a split the two sums are equal, so this covers split rows too. The state of the
      // payment is carried over to the new row, except СтрокаВО, which must go on pointing at the
      // check row the new spread chose.
      if (Sum(fresh) >= Sum(paid))
        Global().Call(u"заполнитьзначениясвойств", fresh, paid, kOmitted, u"СтрокаВО");
    }
  }
}

int32_t StillPaid(const Value& changed) {
  int32_t count = 0;
  for (const Value row : changed) {
    const Value pay = row.Get(u"строкаво");
    if (GenToBoolean(pay.Get(u"естьоплата")) || GenToBoolean(pay.Get(u"естьожиданиеоплаты"))) ++count;
  }
  return count;
}

// Cancels the changed payments, pass after pass, until none is left paid; a pass that cancels
// nothing ends it with false, so that a cancellation that keeps failing cannot hold the till.
bool CancelChangedPayments(const Value& changed, const Value& form) {
  if (GenToBoolean(form.Call(u"безоплатыпобанку"))) {
    Global().Call(u"интерфошибка",
                  u"Запрещено уменьшать суммы банковских оплат, если операции по ним уже зафиксированы");
    return false;
  }
  if (GenString(Global().Call(u"интерфвопросданет",
                              u"Изменены суммы оплаченных видов оплат! Выполнить отмену банк. "
                              u"оплат перед повторным закрытием чека?")) != u"Да")
    return false;
  // The number still paid must fall on every pass. If 3 go to 2 and the next pass leaves 2, the
  // loop stops with false.
  for (int32_t left = StillPaid(changed); left > 0;) {
    // Each pass goes over all the changed rows and tries every cancellation method on each,
    // without first choosing by the kind of payment.
    for (const Value row : changed) {
      Value pay = row.Get(u"строкаво");
      Value kkm = row.Get(u"строкаккм");
      for (const QStringView method :
           {u"отменаоплаты", u"отменаоплатыбпо", u"отменаоплатывмо", u"отменаоплатыips"})
        form.Call(method, ByRef(pay), ByRef(kkm));
      if (GenTrimAll(GenString(kkm.Get(u"текстдлябанковскойкарты"))).isEmpty()) continue;
      if (form.Call(u"выполняетсяадминистративноезакрытиечека", ByRef(kkm)) == Value(true)) {
        kkm.Set(u"текстдлябанковскойкарты", QString());
        kkm.Set(u"таблицаслипов", Value());
      }
      form.Call(u"выполнитьпечатьслипапоккм", ByRef(kkm), 0);
    }
    const int32_t now = StillPaid(changed);
    if (now >= left) return false;
    left = now;
  }
  return true;
}

// A check paid in part is spread over the registers anew; the payments already made keep their
// sums where the new spread allows, and those it changes are cancelled first with the cashier's
// consent. Without a new spread the pay tables go back to the copies the configuration made.
bool RespreadPartlyPaid(Currency change, const Value& form) {
  // Nothing in the registers' pay tables is replaced until a spread has been found and any changed
  // payments are cancelled.
  const Value data = Data();
  bool result = true;
  Value copy = EmptiedRegisterCopy();
  const Currency total = GenToFloat(form.Get(u"промежуточныйитог"));
  if (!domapsumonkkm_бул(form.Get(u"видыоплаты"), copy, total, form, 4)) {
    // The second attempt, with 1 in place of 4 as the last argument, starts from a new copy so
    // that rows placed by the failed attempt cannot be counted twice.
    copy = EmptiedRegisterCopy();
    if (!domapsumonkkm_бул(form.Get(u"видыоплаты"), copy, total, form, 1)) {
      Global().Call(u"интерфошибка", u"Не удалось распределить суммы видов оплаты по ККМ!");
      result = false;
    }
  }
  if (result) {
    Value changed = NewObject(u"таблицазначений");
    for (const QStringView column : {u"СтрокаККМ", u"СтрокаВО"})
      changed.Get(u"колонки").Call(u"добавить", column);
    // This already rewrites the form's pay rows when it splits one, so if cancellation is then
    // refused, putting back the form's copy is what undoes it.
    CompareWithPaid(copy, changed, form);
    if (GenToInteger(changed.Call(u"количество")) > 0) result = CancelChangedPayments(changed, form);
  }
  if (result) {
    // The order matters: the deletion runs while the registers still hold the old tables, and the
    // writing only after they hold the new ones.
    dodeletepaytypestrans();
    for (const Value kkm : data.Get(u"списокккм"))
      kkm.Set(u"видыоплаты", GenGetItem(copy, GenToInteger(kkm.Get(u"номер")) - 1).Get(u"видыоплаты"));
    dowritepaytypestrans(form, change);
    return true;
  }
  // Only the copies that exist are put back: a missing one leaves its table as it is.
  const Value pays_copy = form.Get(u"видыоплатыкопия");
  if (!pays_copy.IsEmpty()) form.Set(u"видыоплаты", pays_copy);
  const Value registers_copy = form.Get(u"списокккмкопия");
  if (!registers_copy.IsEmpty()) {
    const int32_t copied = GenToInteger(registers_copy.Call(u"количество"));
    for (const Value kkm : data.Get(u"списокккм")) {
      const int32_t number = GenToInteger(kkm.Get(u"номер"));
      // A register numbered beyond the end of the copied list has nothing to be restored from and
      // keeps its current table.
      if (number > copied) continue;
      const Value pays = GenGetItem(registers_copy, number - 1).Get(u"видыоплаты");
      if (!pays.IsEmpty()) kkm.Set(u"видыоплаты", pays);
    }
  }
  // The copies are now the live tables, so the form lets go of them; kept, they would change along
  // with the tables and be useless for a later restore.
  form.Set(u"видыоплатыкопия", Value());
  form.Set(u"списокккмкопия", Value());
  return false;
}

// A return by number's payments as the shop returns them (способвозвратавидовоплаты): 1, the
// original pay rows' sums spread over what is returned, less what was paid by goods; 2 and 3, the
// cashier's sums, recounted, a single pay row taking the whole for 2. True when the payments are
// to be recounted.
bool SetReturnedPayments(const Value& data, const Value& form) {
  const int32_t way = GenToInteger(data.Get(u"способвозвратавидовоплаты"));
  if (way == 1) {
    const Value total = form.Get(u"промежуточныйитог");
    const Value first_sum = form.Get(u"видыоплаты").Call(u"итог", u"ОригСуммаВозврата");
    Value rows = NewObject(u"массив");
    Currency by_goods;
    // When the original sums already add up to what is returned, the pay rows are left as they
    // are.
    if (!Same(total, first_sum)) {
      // The register of the check's first row supplies the pay rows for the whole return.
      const Value kkm = data.Call(u"получитьккм", GenGetItem(form.Get(u"составчека"), 0).Get(u"номерлуккм"));
      for (const Value row : kkm.Get(u"видыоплаты")) {
        // Rows paid by goods keep their sums and are only added up. With 500 to return and 100 by
        // goods, the remaining rows are fitted to 400.
        if (row.Get(u"потоварам").IsEmpty()) {
          row.Set(u"сумма", row.Get(u"строкаво").Get(u"оригсуммавозврата"));
          rows.Call(u"добавить", row);
        } else {
          by_goods = by_goods + Sum(row);
        }
      }
      form.Get(u"функциискидки")
          .Call(u"номализоватьсуммывколлкции", GenToFloat(total) - by_goods, ByRef(rows), u"Сумма");
      // The fitted sums were set on the register's rows, so they are copied to the check's pay
      // rows behind them to keep both levels equal.
      for (const Value row : rows) row.Get(u"строкаво").Set(u"сумма", row.Get(u"сумма"));
    }
  } else if (way == 2 || way == 3) {
    const Value pays = form.Get(u"видыоплаты");
    if (GenToInteger(pays.Call(u"количество")) == 1 && way != 3)
      GenGetItem(pays, 0).Set(u"сумма", form.Get(u"промежуточныйитог"));
  }
  return way == 2 || way == 3;
}

}  // namespace

// True lets the closing go on. The three results are reset first, so a refusal before the payment
// form leaves them empty and zero.
bool dodialogsonclosecheck(QString& text_for_check, Currency& service_change, Currency& change,
                           const Value& form) {
  const Value data = Data();
  text_for_check.clear();
  service_change = Currency(0);
  change = Currency(0);
  if (!getcustomerdata_бул(form)) return false;
  // A check already closed in part skips every dialog below, and its change stays zero.
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", false))) return true;
  Currency subtotal = GenToFloat(form.Get(u"промежуточныйитог"));
  const Currency pay_total = GenToFloat(form.Get(u"итогоплат"));
  bool recount = false;

  if (subtotal == Currency(0) && Setting(u"запретитьзакрытиенулевогочека")) {
    Global().Call(u"интерфошибка", 146);
    return false;
  }
  const Currency pay_sum = GenToFloat(form.Get(u"видыоплаты").Call(u"итог", u"Сумма"));
  // Only a sale with something to pay is held back here; returns and zero checks may pass without
  // an entered sum.
  if (Setting(u"запретитьоплатубезвводасуммы") && pay_sum == Currency(0) &&
      GenToBoolean(form.Get(u"типчека_продажа")) && subtotal > Currency(0)) {
    clearformandshowmessage(147, QString(), form);
    return false;
  }
  if (!GenToBoolean(form.Call(u"выполнитьконтрольостаткапризакрытиичека"))) {
    clearformandshowmessage(0, QString(), form);
    return false;
  }
  // Only an empty text counts as a seller not yet chosen. A dismissed choice stops the closing if
  // the seller is obligatory and the selection mode is 2; otherwise an empty text is stored.
  if (GenString(form.Get(u"продавецчека")).isEmpty() && form.Get(u"продавецчека").IsText()) {
    const Value seller = form.Call(u"выборпродавца", 0);
    if (seller.IsEmpty() && Setting(u"обязательныйвыборпродавца") &&
        GenToInteger(data.Get(u"выбиратьпродавца")) == 2) {
      clearformandshowmessage(148, QString(), form);
      return false;
    }
    form.Set(u"продавецчека", seller.IsEmpty() ? QString() : GenTrimAll(GenString(seller.Get(u"код"))));
  }
  if (!Same(form.Get(u"текущийрежимчека"), 2)) {
    const int32_t before = GenToInteger(form.Get(u"составчека").Call(u"количество"));
    form.Call(u"объединитьпозициичека");
    const int32_t after = GenToInteger(form.Get(u"составчека").Call(u"количество"));
    // Merging positions can shift the total. The recount flag then makes the loop below fit the
    // payments to the new subtotal; the message differs by whether the number of rows changed.
    if (!двадробныхравны_бул(GenToFloat(form.Get(u"промежуточныйитог")), subtotal)) {
      recount = true;
      Global().Call(u"интерфошибка", before == after ? 324 : 310);
    }
  }
  if (GenToBoolean(form.Get(u"этовозвратпономеру")) && SetReturnedPayments(data, form)) recount = true;

  Value given;
  // Discounts may depend on how the check is paid, so payment and discount are repeated until the
  // subtotal settles. If 1000 is paid by card and the discount then lowers the check to 950, the
  // next pass takes 50 off the card row and opens the form again.
  for (;;) {
    const Currency difference = subtotal - GenToFloat(form.Get(u"промежуточныйитог"));
    subtotal = GenToFloat(form.Get(u"промежуточныйитог"));
    form.Get(u"функциискидки").Call(u"добавитьгруппудляскидок", 2, kOmitted, true);
    Value pays = form.Get(u"видыоплаты");
    Value certificates = form.Get(u"сертификаты");
    // On the first pass the difference can only come from the steps above, such as merging; on
    // later passes it is the effect of the discount just recalculated.
    if (recount && difference != Currency(0)) ReducePayments(pays, difference);
    Value context = form;
    given = Global()
                .Get(u"менеджеробъектов")
                .Call(u"получитьобщийобъект", u"Регистрация.ФормаРасчета")
                .Call(u"получитьсдачу", ByRef(pays), ByRef(certificates), recount, Value(), ByRef(context));
    if (given.IsEmpty()) {
      clearformandshowmessage(0, QString(), form);
      // The discounts are calculated again because the pay types were offered to them before the
      // form was abandoned.
      form.Call(u"рассчетскидки");
      return false;
    }
    // The payment form may hand back other tables through the references, so both are stored
    // before anything reads the form's pay rows again.
    form.Set(u"видыоплаты", pays);
    form.Set(u"сертификаты", certificates);
    // For way 0 the sums just entered become the original return sums, which way 1 would otherwise
    // work from.
    if (GenToBoolean(form.Get(u"этовозвратпономеру")) &&
        GenToInteger(data.Get(u"способвозвратавидовоплаты")) == 0)
      for (const Value row : form.Get(u"видыоплаты")) row.Set(u"оригсуммавозврата", row.Get(u"сумма"));
    for (const Value row : form.Get(u"видыоплаты"))
      if (Sum(row) != Currency(0))
        form.Get(u"функциискидки").Call(u"добавитьгруппудляскидок", 2, row.Get(u"строкакэш"));
    if (Same(form.Get(u"текущийрежимчека"), 0) || Same(form.Get(u"текущийрежимчека"), 1))
      form.Call(u"рассчетскидки");
    recount = true;
    if (двадробныхравны_бул(GenToFloat(form.Get(u"промежуточныйитог")), subtotal)) break;
    Global().Call(u"интерфошибка", 324);
  }
  change = GenToFloat(given);
  // This must run before the change is offered to services or shown, as it can lower it.
  if (change != Currency(0)) TakeExcessChange(form.Get(u"видыоплаты"), change);

  if (GenToInteger(data.Get(u"выбиратькредитнуюкарту")) != 0) {
    const int32_t card = selectpaycard(form);
    // Three outcomes: a positive number must pass the card's limits, -1 drops the pay card and
    // stops the closing, and 0 goes on without a card check.
    if (card > 0 && !GenToBoolean(form.Call(u"контрольограниченийоплатыкредитнойкартой", Value(), true)))
      return false;
    if (card == -1) {
      form.Set(u"платкарта", Value());
      clearformandshowmessage(149, QString(), form);
      return false;
    }
  }
  // The subtotal passed here is the settled one, so the card's thresholds are judged after
  // discounts.
  if (!VerifyAndTellDiscountCard(text_for_check, subtotal, form)) return false;

  if (change > Currency(0)) {
    bool unpaid_service = false;
    const Value services = form.Get(u"оплатыуслуг");
    if (!services.IsEmpty())
      for (const Value row : services) unpaid_service = unpaid_service || Sum(row) == Currency(0);
    // One service row without a sum is enough for the whole change to move to services; the
    // customer's change then becomes zero.
    if (unpaid_service) {
      service_change = change;
      change = Currency(0);
    }
  }
  const Currency shown = subtotal + pay_total;
  // The change goes by reference: what the form leaves in it is the change from here on.
  const auto show_change = [&] {
    form.Set(u"режим", 0);
    // The form writes into a Value, so the sum is passed through a local one and read back;
    // passing the change directly would lose what the form put there.
    Value field = change;
    form.Call(u"установитьглавноеполеввода", ByRef(field));
    change = GenToFloat(field);
  };
  if (Setting(u"выводитьнулевуюсдачу")) {
    show_change();
  } else if (change == Currency(0) && service_change == Currency(0)) {
    form.Set(u"режим", shown > Currency(0) ? 1 : 13);
    form.Call(u"установитьглавноеполеввода", Global().Call(u"абс", shown));
  } else if (service_change != Currency(0)) {
    form.Set(u"режим", 1);
    // The service change is shown as part of the amount: 480 for the check and 20 for services
    // give 500.
    form.Call(u"установитьглавноеполеввода", shown + service_change);
  } else {
    show_change();
  }
  // The spread over registers comes last because it needs the final pay rows and the change as the
  // form left it.
  if (!CheckIsPartlyPaid(form)) return true;
  return RespreadPartlyPaid(change, form);
}

}  // namespace tillon::cashier
