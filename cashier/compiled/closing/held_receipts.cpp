#include "cashier/compiled/closing/held_receipts.h"

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// Everything that decides what the fiscal close registers for the register: its sums, its pay rows
// (a pay type that counts as a discount lowers the sum), the check's lines on it and its
// fiscal-data rows. Two parts with the same text register the same sales.
QString PartOfCheck(const Register& kkm, const Value& form) {
  const Value k = kkm.value();
  QStringList part;
  const auto add = [&](const Value& object, std::initializer_list<QStringView> names) {
    for (const QStringView name : names) part << GenString(object.Get(name));
  };
  add(k, {u"сумма", u"суммаскидки", u"протоколрегистрации"});
  for (const Value pay : k.Get(u"видыоплаты")) add(pay, {u"видоплаты", u"сумма"});
  for (const Value line : form.Get(u"составчека")) {
    if (!isvalidkkm_бул(k, line)) continue;
    add(line, {u"номерстроки", u"тип", u"секция", u"суммапокупки", u"суммаскидки", u"количествосостава"});
  }
  if (GenToInteger(kkm.RegistrationProtocol()) != 0) {
    add(k, {u"суммаскидкиначекофд", u"передачасуммырегистрацииофд"});
    for (const Value row : k.Get(u"составчекаофд"))
      add(row, {u"номерстроки", u"цена", u"количество", u"сумма"});
  }
  return part.join(u'|');
}

auto& Held() { return Modules().registers_holding_sales; }

}  // namespace

HeldReceipt HeldReceiptOf(const Register& kkm, const Value& form) {
  const auto held = Held().find(kkm.Number());
  if (held == Held().end()) return HeldReceipt::kNone;
  if (!GenToBoolean(kkm.value().Get(u"ошибкапечати")) ||
      !kkm_getboolparam_бул(kkm, u"ЧекНачалПечататься"_s, false)) {
    Held().erase(held);
    return HeldReceipt::kNone;
  }
  return held->second.complete && held->second.check == PartOfCheck(kkm, form) ? HeldReceipt::kSame
                                                                               : HeldReceipt::kChanged;
}

Currency HeldReceiptSum(const Register& kkm) { return GenToFloat(Held().at(kkm.Number()).to_pay); }

void NoteRegistrationBegun(const Register& kkm, const Value& form) {
  Held()[kkm.Number()] = {.check = PartOfCheck(kkm, form)};
}

void NoteRegistered(const Register& kkm, Currency to_pay) {
  HeldSale& held = Held()[kkm.Number()];
  held.complete = true;
  held.to_pay = to_pay;
}

void ForgetHeldReceipt(const Register& kkm) { Held().erase(kkm.Number()); }

}  // namespace tillon::cashier
