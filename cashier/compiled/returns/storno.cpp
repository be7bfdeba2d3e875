// The storno of one line of the open check.
#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/video_blocks.h"
#include "cashier/compiled/returns/returns.h"
#include "cashier/runtime/check_kinds.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }

void ResetForm(const Value& form) { clearformandshowmessage(0, QString(), form); }

// Drops the row of `table` whose `column` holds the line's number.
void DeleteRowOfLine(const Value& table, QStringView column, const Value& line_number) {
  const Value row = table.Call(u"найти", line_number, column);
  if (!row.IsEmpty()) table.Call(u"удалить", row);
}

// The type of a storno record follows the type of the line's own transaction: 31..: 32, 11..: 12,
// else 2.
int32_t StornoType(int32_t sale_type) {
  if (sale_type > 30) return 32;
  if (sale_type > 10) return 12;
  return 2;
}

// In a return by number the cancelled line's share of a pay type that was paid by goods goes back
// off that pay type: on the line's register and in the check. Only the first pay type that keeps
// sums by goods is looked at.
Currency TakeBackPaidByGoods(const Value& line, const Value& form) {
  const Register kkm(Data().Call(u"получитьккм", line.Get(u"номерлуккм")));
  for (const Value pay : kkm.value().Get(u"видыоплаты")) {
    const Value by_goods = pay.Get(u"потоварам");
    if (by_goods.IsEmpty()) continue;
    const Value row = by_goods.Call(u"найти", line.Get(u"номерстроки"), u"СтрокиНомер");
    if (row.IsEmpty() || GenToFloat(row.Get(u"оригсумма")) <= Currency()) return Currency();
    const Currency paid = GenToFloat(row.Get(u"сумма"));
    row.Set(u"сумма", Currency());
    pay.Set(u"сумма", GenToFloat(pay.Get(u"сумма")) - paid);
    const Value check_pay = form.Get(u"видыоплаты").Call(u"найти", pay.Get(u"видоплаты"), u"ВидОплаты");
    if (!check_pay.IsEmpty()) check_pay.Set(u"сумма", GenToFloat(check_pay.Get(u"сумма")) - paid);
    return paid;
  }
  return Currency();
}

// Takes a goods line off the check's sums and writes its storno record, under the user who
// granted the right when another one did.
void CancelGoodsLine(const Value& line, const Value& form, const Value& granted_by) {
  const Value data = Data();
  const int32_t kind = GenToInteger(line.Get(u"тип"));
  if (kind == static_cast<int32_t>(LineKind::kGoods)) {
    Value product = GenToFloat(line.Get(u"оригцена"))
                        .Times(GenToFloat(line.Get(u"количествосостава")), Rounding::kHalfEven);
    const Currency rounded =
        GenToFloat(AppDispatch().Call(u"округлить", ByRef(product), data.Get(u"коэффокругленияцены")));
    form.Set(u"суммабезскидки", GenToFloat(form.Get(u"суммабезскидки")) - rounded);
  } else if (kind == 1) {
    form.Set(u"суммабезскидки",
             GenToFloat(form.Get(u"суммабезскидки")) + GenToFloat(line.Get(u"суммапокупки")));
  }
  Value returned_discount = Currency();
  Currency paid_by_goods;
  if (GenToBoolean(form.Get(u"этовозвратпономеру"))) {
    Value line_ref = line;
    form.Get(u"функциискидки").Call(u"возвратпономеру_сторно", ByRef(line_ref), ByRef(returned_discount));
    paid_by_goods = TakeBackPaidByGoods(line, form);
  }
  form.Set(u"количествотоваравчеке",
           GenToFloat(form.Get(u"количествотоваравчеке")) - GenToFloat(line.Get(u"количествосостава_коэф")));
  line.Set(u"тип", static_cast<int32_t>(LineKind::kCancelledGoods));
  // What the line gives back of a prepayment changes the prepayment's transaction: a change of its
  // own, as the storno record below.
  data.Call(u"начатьизменениевременныхтранзакций");
  correctvosum(GenToFloat(line.Get(u"суммапокупки")) - GenToFloat(line.Get(u"суммаскидки")) -
                   GenToFloat(returned_discount) - paid_by_goods,
               form);
  data.Call(u"закончитьизменениевременныхтранзакций");

  const int32_t key = GenToInteger(line.Get(u"номерстроки")) * 100;
  const Value sale = data.Call(u"получитьвремтранзакцию", key);
  Value type = StornoType(GenToInteger(sale.Get(u"типтранзакции")));
  // The record is written in a change of its own, so that it is committed with nothing else.
  const auto write = [&] {
    data.Call(u"начатьизменениевременныхтранзакций");
    data.Call(u"писатьвремтранзакцию", key + 7, ByRef(type), kOmitted, sale.Get(u"секция"),
              sale.Get(u"кодтовара"), sale.Get(u"цена"), -GenToFloat(sale.Get(u"количество")),
              -GenToFloat(sale.Get(u"сумма")), line.Get(u"номерлуккм"), QString());
    data.Call(u"закончитьизменениевременныхтранзакций");
  };
  if (granted_by.IsEmpty()) {
    write();
    return;
  }
  const Value own_code = data.Get(u"получитьпользователя").Get(u"код");
  data.Call(u"установитьтекущегопользователя", granted_by);
  try {
    write();
  } catch (...) {
    data.Call(u"установитьтекущегопользователя", own_code);
    throw;
  }
  data.Call(u"установитьтекущегопользователя", own_code);
}

// When the whole check is printed at its close the printed numbers run over the live lines only.
void RenumberLines(const Value& form) {
  int32_t counter = 1;
  for (const Value line : form.Get(u"составчека")) {
    if (GenToInteger(line.Get(u"тип")) == static_cast<int32_t>(LineKind::kCancelledGoods)) {
      line.Set(u"строкиномер", 0);
    } else {
      line.Set(u"строкиномер", counter++);
    }
  }
  form.Set(u"количествостроквчеке", GenToInteger(form.Get(u"количествостроквчеке")) - 1);
}

void RebuildDiscountGroups(const Value& form) {
  const Value discounts = form.Get(u"функциискидки");
  discounts.Call(u"добавитьгруппудляскидок", 0, kOmitted, true);
  discounts.Call(u"добавитьгруппудляскидок", 3, kOmitted, true);
  for (const Value line : form.Get(u"составчека")) {
    const int32_t kind = GenToInteger(line.Get(u"тип"));
    if (kind == static_cast<int32_t>(LineKind::kCancelledGoods) ||
        kind == static_cast<int32_t>(LineKind::kCancelledService))
      continue;
    discounts.Call(u"добавитьгруппудляскидок", 0, line.Get(u"товар"), false);
    const Value cut = line.Get(u"разрезхарактеристики");
    if (!cut.IsEmpty()) discounts.Call(u"добавитьгруппудляскидок", 3, cut, false);
  }
}

}  // namespace

bool storno(const Value& line, const Value& form, bool check_right) {
  const Value data = Data();
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", true))) return false;
  {
    Value line_ref = line;
    Value quantity = 0;
    if (!GenToBoolean(form.Get(u"функциискидки")
                          .Call(u"проверитьвозможностьизмененияколичества", ByRef(line_ref), ByRef(quantity),
                                form.Get(u"текущийрежимчека"), form.Get(u"этовозвратпономеру"),
                                form.Get(u"типчека_продажа"))))
      return false;
  }
  form.Set(u"просмотр", false);
  const int32_t kind = GenToInteger(line.Get(u"тип"));
  if (IsPassedOver(kind)) {
    ResetForm(form);
    return false;
  }

  // The right is asked before any line is touched, a service-payment line's too.
  Value granted_by;
  if (check_right &&
      !GenToBoolean(data.Call(u"праводоступно", u"Сторно"_s, true, true, Value(), ByRef(granted_by)))) {
    vc_storno(line, 3);
    ResetForm(form);
    return false;
  }

  if (kind == static_cast<int32_t>(LineKind::kService)) {
    ResetForm(form);
    line.Set(u"тип", static_cast<int32_t>(LineKind::kCancelledService));
    form.Set(u"суммабезскидки",
             GenToFloat(form.Get(u"суммабезскидки")) - GenToFloat(line.Get(u"суммапокупки")));
    form.Call(u"рассчетскидки");
    DeleteRowOfLine(form.Get(u"оплатыуслуг"), u"НомерСтрокиВСоставеЧека", line.Get(u"номерстроки"));
    return true;
  }

  if (!beforeaddbuy(form)) {
    ResetForm(form);
    return false;
  }
  DeleteRowOfLine(form.Get(u"подарочныекарты"), u"НомерСтрокиСоставаЧека", line.Get(u"номерстроки"));
  DeleteRowOfLine(form.Get(u"сертификатыпроданные"), u"НомерСтрокиСоставаЧека", line.Get(u"номерстроки"));
  if (kind < 10) CancelGoodsLine(line, form, granted_by);

  const bool printed_at_close = GenToInteger(data.Get(u"печататькаждуюстроку")) == 2;
  if (printed_at_close) RenumberLines(form);
  form.Set(u"режим", 11);
  RebuildDiscountGroups(form);
  form.Call(u"рассчетскидки");
  ResetForm(form);
  sendtosaledisplay(
      6, NewObject(u"структура", u"ПромежуточныйИтог,Покупка"_s, form.Get(u"промежуточныйитог"), line));
  vc_storno(line, 0);

  if (!printed_at_close && !GenToBoolean(form.Get(u"этовозвратпономеру"))) {
    const Register kkm = getkkmfromlistforbuy(line);
    line.Set(u"порядковыйномер", line.Get(u"строкиномер"));
    if (!fr_printbuy_бул(line, kkm, false, GenString(data.Get(u"макетчека")), form, Value())) {
      ResetForm(form);
      return false;
    }
    vc_printbuy(kkm, line, form);
  }

  Value line_ref = line;
  Value form_ref = form;
  return PostProcess(FindHook(HookName{u"ProtectedModules.Storno.ПостОбработка"}, ByRef(form_ref)), true,
                     ByRef(line_ref), ByRef(form_ref));
}

}  // namespace tillon::cashier
