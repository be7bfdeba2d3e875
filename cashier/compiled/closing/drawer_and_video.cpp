// The steps of a normal close beside the fiscal one: the cash drawers, the video control's account
// of the closed check, and whether a return by number goes as a fiscal return.
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/video_control.h"
#include "cashier/runtime/check_kinds.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }

// A register takes money when one of its pay rows has a sum and a pay type that opens the drawer.
bool TakesMoney(const Register& kkm) {
  for (const Value pay : kkm.value().Get(u"видыоплаты")) {
    if (GenToFloat(pay.Get(u"сумма")) > Currency() &&
        !GenToBoolean(pay.Get(u"строкаво").Get(u"строкакэш").Get(u"неоткрыватьящик")))
      return true;
  }
  return false;
}

// A cancelled line is told apart by its kind alone, so code that sums or reports the lines of
// составчека has to put them through this test first.
bool IsLive(const Value& line) {
  const int32_t kind = GenToInteger(line.Get(u"тип"));
  return kind != static_cast<int32_t>(LineKind::kCancelledGoods) &&
         kind != static_cast<int32_t>(LineKind::kCancelledService);
}

}  // namespace

void doopendrawer() {
  const Value data = Data();
  // With this setting a register's drawer depends on its own pay rows, so a check spread over two
  // registers may open both drawers, one or neither. Without it, the register from получитьккм is
  // told to open its drawer whatever the pay rows hold.
  if (GenToBoolean(data.Get(u"открыватьящикпосекции"))) {
    bool opened = false;
    for (const Register kkm : ViewList<Register>(data.Get(u"получитьсписокккм"))) {
      if (!TakesMoney(kkm)) continue;
      kkm_opendrawer_бул(kkm);
      opened = true;
    }
    // The video control is told once, however many registers took money, and not at all when none
    // did.
    if (opened) vc_opendrawer(false);
    return;
  }
  kkm_opendrawer_бул(Register(data.Get(u"получитьккм")));
  vc_opendrawer(false);
}

void closecheck_dovideo(Currency change, const Value& form) {
  const Value data = Data();
  const Value subtotal = form.Get(u"промежуточныйитог");
  const Value card = form.Get(u"дисконтнаякарта");
  const QString card_code = card.IsEmpty() ? QString() : GenString(card.Get(u"код"));
  Currency goods_total;
  for (const Value line : form.Get(u"составчека")) {
    if (!IsLive(line)) continue;
    if (GenToFloat(line.Get(u"суммаскидки")) != Currency())
      vc_discountonbuy(line, card_code, false, NewObject(u"структура", u"Тип, Процент, Сумма"_s, 2, 0, 0));
    // The line's discount is not taken off here, so the difference sent with the subtotal includes
    // it: sums of 100 and 50 against a subtotal of 135 give 15.
    goods_total += GenToFloat(line.Get(u"суммапокупки"));
  }
  vc_calculation();
  const Value check_discounts = form.Get(u"функциискидки").Get(u"локкэшскидок");
  if (!check_discounts.IsEmpty()) {
    for (const Value discount : check_discounts) {
      if (!GenToBoolean(discount.Get(u"использование")) ||
          GenToFloat(discount.Get(u"суммаскидки")) == Currency())
        continue;
      // The card's code goes with a discount of type 3; other types are reported with an empty
      // code.
      vc_discountoncheck(subtotal, discount.Get(u"суммаскидки"),
                         GenToInteger(discount.Get(u"тип")) == 3 ? card_code : QString());
    }
  }
  const Currency subtotal_sum = GenToFloat(subtotal);
  vc_subtotal(subtotal, goods_total - subtotal_sum);
  // Measured from the form's own суммабезскидки, not from goods_total; the same figure goes with
  // each reported payment and with the printed check.
  const Currency discount = GenToFloat(form.Get(u"суммабезскидки")) - subtotal_sum;
  const Value pay_card = form.Get(u"платкарта");
  Value pay_card_code;
  for (const Value row : form.Get(u"видыоплаты")) {
    if (!GenToBoolean(row.Get(u"строкакэш").Get(u"доступность")) ||
        GenToFloat(row.Get(u"сумма")) == Currency())
      continue;
    if (!pay_card.IsEmpty() &&
        GenToInteger(row.Get(u"видоплаты")) == GenToInteger(data.Get(u"выбиратькредитнуюкарту")))
      pay_card_code = pay_card.Get(u"код");
    // The change goes with pay type 1: when it is 80, a row of that type reports 80 and rows of
    // other types report 0.
    vc_pay(subtotal, discount, row.Get(u"видоплаты"), row.Get(u"сумма"),
           GenToInteger(row.Get(u"видоплаты")) == 1 ? change : Currency(), pay_card_code);
  }
  if (GenToInteger(data.Get(u"использоватьккм")) > 0) vc_printcheck(subtotal, discount);
}

// Answers true without looking at the sold check when the return is not by number or the setting
// is off. Otherwise an empty sold check gives false, and for a present one the answer comes from
// isтранзакциияизоткрытойсманы.
bool checkreturnincurrentday(const Value& form) {
  const Value data = Data();
  if (!GenToBoolean(form.Get(u"этовозвратпономеру"))) return true;
  if (!GenToBoolean(data.Get(u"запретитьвозвратыневденьпродажипоккм"))) return true;
  if (ЧекПродажиВозврата().IsEmpty()) return false;
  Value code = ЧекПродажиВозврата().Get(u"количество");
  return GenToBoolean(data.Call(u"isтранзакциияизоткрытойсманы", ByRef(code)));
}

}  // namespace tillon::cashier
