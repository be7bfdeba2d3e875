// The normal road of a closing before any register closes: the dialogs, the sums spread over the
// registers, the pay-type transactions, the checks of the lines, the drawer, certificates, bank
// payments and slips, and the table of registers the check is closed in.
#include "cashier/compiled/closing/closing_run.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }

// The register of the check's first line takes the check's pay sums when its own add up to
// another total; a pay type that the check lacks keeps the register's sum.
void TakeCheckPaySums(const Value& form) {
  const Value first = GenGetItem(form.Get(u"составчека"), 0);
  const Register kkm = getkkmfromlistforbuy(first);
  const Value check_pays = form.Get(u"видыоплаты");
  if (GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения",
                                      kkm.value().Get(u"видыоплаты").Call(u"итог", u"Сумма"),
                                      check_pays.Call(u"итог", u"Сумма"))))
    return;
  for (const Value row : getkkmfromlistforbuy(first).value().Get(u"видыоплаты")) {
    const Value found = check_pays.Call(u"найти", row.Get(u"видоплаты"), u"ВидОплаты");
    if (!found.IsEmpty()) row.Set(u"сумма", found.Get(u"сумма"));
  }
}

void OpenDrawerForFirstPay(const Value& form) {
  const Value data = Data();
  if (GenToInteger(data.Get(u"использоватьккм")) == 0 ||
      !GenToBoolean(data.Get(u"открыватьящикприначалепечатичека")))
    return;
  for (const Value row : form.Get(u"видыоплаты")) {
    if (GenToFloat(row.Get(u"сумма")) > Currency(0) &&
        !GenToBoolean(row.Get(u"строкакэш").Get(u"неоткрыватьящик"))) {
      doopendrawer();
      return;
    }
  }
}

// The amount that a return not on the day of sale pays out past the registers: the check's total
// less its pay types 2, 3 and 4.
Currency ReturnPayOut(Currency total, const Value& form) {
  const Value pays = form.Get(u"видыоплаты");
  for (const int32_t type : {2, 3, 4}) {
    const Value found = pays.Call(u"найти", type, u"ВидОплаты");
    if (!found.IsEmpty()) total = total - GenToFloat(found.Get(u"сумма"));
  }
  return total;
}

}  // namespace

void NotifyRedemptions(const Value& form) {
  if (!GenToBoolean(form.Get(u"типчека_продажа"))) return;
  for (const Value row : form.Get(u"сертификаты")) {
    const Currency sum = GenToFloat(row.Get(u"сумма"));
    const Value kind = row.Get(u"видсертификата");
    const Value certificate = row.Get(u"сертификат");
    if (sum == Currency(0) || GenToBoolean(kind.Get(u"негасимый")) || certificate.IsEmpty()) continue;
    const bool in_full = GenToFloat(certificate.Get(u"остаток")) <= sum ||
                         !GenToBoolean(kind.Get(u"возможнонеполноесписывание"));
    if (!in_full || !(kind.Get(u"сообщатьпригашении") == Value(true))) continue;
    QString text = u"Сертификат"_s;
    const QString name = GenString(certificate.Get(u"наименование"));
    if (!GenIsBlankString(name)) text += u" \"" + name + u'"';
    text += u" с номером " + GenTrimAll(GenString(row.Get(u"кодсертификата"))) + u" будет погашен.";
    AppDispatch().Call(u"интерфошибка", text, u"Погашение сертификата");
  }
}

bool ClosingRun::PayBeforeClose() {
  const Value data = Data();
  if (!dodialogsonclosecheck(text_for_check, service_change, change, form)) return false;
  const bool by_number = GenToBoolean(form.Get(u"этовозвратпономеру"));
  if (by_number) {
    if (требуетсяперерастпределитьсуммыво(form) && !перераспределитьсуммыво(form)) return false;
    if (GenToInteger(data.Get(u"способвозвратавидовоплаты")) != 0)
      корректироватьсуммыоплатысертификатами(form);
    TakeCheckPaySums(form);
  }
  rewrite_payments = false;
  if (требуетсяраспределитьсуммыпоккм_бул(form)) {
    const Value pays = form.Get(u"видыоплаты");
    const Currency amount = GenToFloat(form.Get(u"промежуточныйитог"));
    const Value list = data.Get(u"списокккм");
    for (const Register kkm : DataModule::Get().Registers())
      if (kkm_isinited_бул(kkm)) kkm.value().Get(u"видыоплаты").Call(u"очистить");
    if (!domapsumonkkm_бул(pays, list, amount, form, 0)) {
      AppDispatch().Call(u"интерфошибка", u"Не удалось распределить суммы видов оплаты по ККМ!");
      return false;
    }
    rewrite_payments = true;
  } else {
    rewrite_payments = form.Get(u"этовозвратпономеру") == Value(true);
  }
  if (!проверитьсуммуналичныхвккм_бул(form)) return false;
  rewritebonustranspayonbuy(data.Get(u"списокккм"), form.Get(u"составчека"),
                            !GenToBoolean(form.Get(u"типчека_продажа")));
  payments_before_close = GenToInteger(data.Get(u"алгоритмзакрытиячека")) == 0;
  if (rewrite_payments && payments_before_close) {
    dodeletepaytypestrans();
    dowritepaytypestrans(form, change);
  }
  dowriteadditionaltrans(form);
  if (!beforeaddbuy(form) || !checklostbuy(form) || !beforeprintcheque_бул(mode, form)) return false;
  if (!doservicepayonchange(change, service_change, form)) return false;
  пересчитатьсуммыпорежимучека(form);
  form.Get(u"функциискидки").Call(u"писатьтранзакциипоскидкам", true);
  form.Call(u"обновитьэлементыформырегистрации");
  OpenDrawerForFirstPay(form);
  if (!GenToBoolean(form.Call(u"активироватьподарочныекарты"))) return false;
  NotifyRedemptions(form);
  if (!closecheck_bankpay(form)) {
    docancelallbankpay(form, false);
    return false;
  }
  printing_started = false;
  if (GenToInteger(data.Get(u"печататькаждуюстроку")) == 2 || by_number) {
    for (const Register kkm : DataModule::Get().Registers()) {
      Value k = kkm.value();
      form.Call(u"выполнитьпечатьслипапоккм", ByRef(k), 0);
      if (kkm_getparam(kkm, u"ЧекНачалПечататься"_s) == Value(true)) printing_started = true;
    }
  }
  return_same_day = checkreturnincurrentday(form);
  if (!return_same_day) {
    const Currency amount = ReturnPayOut(total, form);
    const Value payer = form.Get(u"во_возвратыневденьпродажи");
    try {
      if (!payer.IsEmpty()) {
        if (GenToBoolean(data.Get(u"выдаватьденьгиизящикакассы")))
          payer.Call(u"печатьрко", amount);
        else
          payer.Call(u"печатьнефискальногочекавозврата", amount);
      }
    } catch (const std::exception& error) {
      AppDispatch().Call(u"интерфошибка", AppDispatch().Call(u"получитьязыковуюстроку", 43),
                         NewObject(u"структура", u"п1", ErrorText(error)));
      docancelallbankpay(form, false);
      return false;
    }
  }
  closecheck_dovideo(change, form);
  sign = GenToInteger(form.Call(u"получитьзнаксуммычека"));
  const bool by_registers = return_same_day && !GenToBoolean(data.Call(u"режимобучения"));
  kkm_table = form.Call(u"получитьсортированнуютаблицуккмдлязакрытиячека", by_registers);
  if (kkm_table.IsEmpty()) {
    docancelallbankpay(form, false);
    return false;
  }
  gettaxesbysection(form);
  form.Set(u"датачека", AppDispatch().Call(u"ТекущаяДата"));
  return true;
}

}  // namespace tillon::cashier
