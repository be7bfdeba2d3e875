// A return by the number of the sold check starts from the sold check's pay-type sums. The bonus
// processing's pay type takes what the payment manager allows on the check; the other pay types
// take up the difference, and certificates tied to a pay type fall with its sum.
#include "cashier/compiled/closing/closing.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }
Value Data() { return DataModule::Get().value(); }
Currency Sum(const Value& row) { return GenToFloat(row.Get(u"сумма")); }

Value Manager() { return Global().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МенеджерОплат"); }

Value CheckRegister(const Value& form) {
  return Data().Call(u"получитьккм", GenGetItem(form.Get(u"составчека"), 0).Get(u"номерлуккм"));
}

Currency NetTotal(const Value& kkm) {
  return GenToFloat(kkm.Get(u"суммабезскидки")) - GenToFloat(kkm.Get(u"суммаскидкипокупок")) -
         GenToFloat(kkm.Get(u"суммаскидки"));
}

// Whether the pay row is the bonus processing's and its module answers the maximum-amount query.
bool AsksProcessing(const Value& row, const Value& manager) {
  const Value processing = Data().Get(u"дисконтнобонусныйпроцессинг");
  if (!GenToBoolean(Global().Call(u"СравнитьДваЗначения",
                                  row.Get(u"строкаво").Get(u"строкакэш").Get(u"номербанковскойоплаты"),
                                  processing)))
    return false;
  return GenToInteger(
             manager.Call(u"getmaxpayamountoncheckallow", manager.Call(u"getpaytypeindex", processing))) == 1;
}

void SetBoth(const Value& row, const Value& sum) {
  row.Set(u"сумма", sum);
  row.Get(u"строкаво").Set(u"сумма", sum);
}

}  // namespace

bool требуетсяперерастпределитьсуммыво(const Value& form) {
  if (!GenToBoolean(form.Get(u"этовозвратпономеру")) ||
      GenToInteger(form.Get(u"составчека").Call(u"количество")) == 0 ||
      GenToInteger(Data().Get(u"дисконтнобонусныйпроцессинг")) == 0)
    return false;
  const Value manager = Manager();
  for (const Value row : CheckRegister(form).Get(u"видыоплаты"))
    if (AsksProcessing(row, manager)) return true;
  return false;
}

bool перераспределитьсуммыво(const Value& form) {
  const Value data = Data();
  const Value manager = Manager();
  const Value kkm = CheckRegister(form);
  const Currency amount = NetTotal(kkm);
  struct Bonus {
    Value row;
    Currency sum;
  };
  std::vector<Bonus> bonuses;
  std::vector<Value> others;
  for (const Value row : kkm.Get(u"видыоплаты")) {
    const Value former = row.Get(u"сумма");
    SetBoth(row, row.Get(u"строкаво").Get(u"оригсуммавозврата"));
    if (!AsksProcessing(row, manager)) {
      others.insert(others.begin(), row);
      continue;
    }
    const Value processing = data.Get(u"дисконтнобонусныйпроцессинг");
    manager.Set(u"paytype", manager.Call(u"getpaytypeindex", processing));
    const Value card = form.Get(u"дисконтнобонусныйпроцессинг_кодкарты");
    if (!card.IsEmpty()) {
      manager.Set(u"cardnumber", card.Get(u"трэк2"));
      manager.Set(u"cardinputtype", card.Get(u"способввода"));
    }
    const int32_t sign = GenToBoolean(form.Get(u"типчека_продажа")) ? 1 : -1;
    manager.Set(u"amount", NetTotal(kkm) * sign * 100);
    manager.Set(u"cashnumber", data.Get(u"получитьпостерминал").Get(u"код"));
    manager.Set(u"checknumber", data.Get(u"номерчека"));
    const Value bonus_card = kkm.Get(u"дисконтнобонуснаякарта");
    manager.Set(u"rrn", bonus_card.Get(u"rrn"));
    manager.Set(u"authcode", bonus_card.Get(u"authcode"));
    form.Call(u"добавитьпокупкивменеджероплат");
    manager.Call(u"clearpays");
    if (GenToInteger(manager.Call(u"getmaxpayamountoncheck")) == 0) {
      form.Call(u"сообщениеобошибкеменеджераоплат");
      return false;
    }
    const Currency answered = GenToFloat(manager.Get(u"amount"));
    if ((answered == Currency(0) && GenToInteger(manager.Get(u"discountamount")) == -1) ||
        GenToBoolean(Global().Get(u"параметрысеанса").Get(u"режимотладки")))
      SetBoth(row, former);
    else
      bonuses.push_back({row, -answered.DividedBy(Currency(100), Rounding::kHalfEven)});
  }
  Currency excess = GenToFloat(kkm.Get(u"видыоплаты").Call(u"итог", u"Сумма")) - amount;
  for (const Bonus& bonus : bonuses) {
    excess = excess - Sum(bonus.row) + bonus.sum;
    SetBoth(bonus.row, bonus.sum);
  }
  for (const Value& row : others) {
    if (Sum(row) == Currency(0)) continue;
    if (Sum(row) >= excess) {
      SetBoth(row, Sum(row) - excess);
      excess = Currency(0);
    } else {
      excess = excess - Sum(row);
      SetBoth(row, 0);
    }
  }
  const Value pays = kkm.Get(u"видыоплаты");
  for (const Value row : form.Get(u"видыоплаты"))
    row.Set(u"сумма", GenGetItem(pays, form.Get(u"видыоплаты").Call(u"индекс", row)).Get(u"сумма"));
  return true;
}

bool корректироватьсуммыоплатысертификатами(const Value& form) {
  for (const Value row : form.Get(u"видыоплаты")) {
    Currency excess = GenToFloat(row.Get(u"оригсуммавозврата")) - Sum(row);
    for (const Value certificate :
         form.Get(u"сертификаты").Call(u"найтистроки", NewObject(u"структура", u"СтрокаВидаОплаты", row))) {
      if (excess <= Currency(0)) break;
      if (Sum(certificate) > excess) {
        certificate.Set(u"сумма", Sum(certificate) - excess);
        excess = Currency(0);
      } else {
        excess = excess - Sum(certificate);
        certificate.Set(u"сумма", 0);
      }
    }
  }
  return true;
}

}  // namespace tillon::cashier
