/*
 * Passes goods calls to the compiled registration procedures, rearranging arguments and supplying
 * the fixed ones. Adding by code is the longest path: a configured handler may first change the
 * arguments or refuse the call, and only then is the line added. After a successful addition by
 * code or barcode with the price -1, or after a repeat, related goods are offered through
 * OfferRelatedGoods.
 */
#include "cashier/frame/goods_methods.h"

#include "cashier/compiled/goods/goods.h"
#include "cashier/runtime/hooks.h"

namespace tillon::tallix {
namespace {

// Related goods after a line was added: offered for the price -1 only where a price is passed.
void OfferRelatedGoods(const Variant& added, const Variant& context) {
  // The answer is compared with true, not merely tested for being filled, so another kind of
  // answer from a compiled procedure offers nothing.
  if (added == Variant(true)) cashier::addgoodwithgroup(cashier::Value(), context);
}

}  // namespace

// Lets the handler, if one is found, run before the addition. The addition then reads its
// arguments from the call again, so it works with whatever the handler left there.
void AddByCodeMethod(ArrayForm& call) {
  cashier::Value context = call.Incoming(4);
  const cashier::HookName hook{u"Контекст.ДобавитьПозициюПоКодуАртикулу.ПредОбработка"};
  if (const auto handler = cashier::FindHook(hook, ByRef(context))) {
    // The code is a reference into the call, so the handler's change lands there at once. The
    // arguments below are local copies, since the handler takes each by reference as a general
    // value, and they need the write-back after it.
    Variant& code = call.Value(0);
    cashier::Value kind = call.Text(1);
    cashier::Value barcode = call.Text(2);
    cashier::Value price = call.Fixed(3);
    cashier::Value form = call.Value(4);
    cashier::Value section = call.Integer(5);
    cashier::Value cut = call.Text(6);
    const cashier::Value answer = handler->Run(ByRef(context), ByRef(code), ByRef(kind), ByRef(barcode),
                                               ByRef(price), ByRef(form), ByRef(section), ByRef(cut));
    // The write-back comes before the refusal check, so the changed arguments are in the call even
    // when the handler refuses.
    call.Text(1) = cashier::GenString(kind);
    call.Text(2) = cashier::GenString(barcode);
    call.Fixed(3) = cashier::GenToFloat(price);
    call.Value(4) = form;
    call.Integer(5) = cashier::GenToInteger(section);
    call.Text(6) = cashier::GenString(cut);
    // On refusal the handler's answer becomes the result, and neither the addition nor the related
    // goods follow.
    if (handler->Refused()) {
      call.Result() = answer;
      return;
    }
  }
  const bool added = cashier::addbycode(call.Value(0), call.Text(1), call.Text(2), call.Fixed(3), false,
                                        call.Value(4), call.Integer(5), call.Text(6));
  call.Result() = added;
  // The price is read after the handler ran: if it replaced -1 with a real price, no related goods
  // are offered.
  if (call.Fixed(3) == Currency(-1)) OfferRelatedGoods(call.Result(), call.Value(4));
}

// The compiled procedure wants another order than the call: the flag at 4 goes before the value at
// 2 and the flag at 3.
void AddByBarcodeMethod(ArrayForm& call) {
  call.Result() = cashier::addbybarcode(call.Text(0), call.Fixed(1), call.Boolean(4), true, call.Value(2),
                                        call.Boolean(3), call.Integer(5));
  if (call.Fixed(1) == Currency(-1)) OfferRelatedGoods(call.Result(), call.Value(2));
}

// The last two values passed are locals that are not read afterwards; the caller gets the list
// alone.
void GoodsListByBarcodeMethod(ArrayForm& call) {
  bool hidden = false;
  QString message;
  call.Result() = cashier::getgoodslistbybarcode(call.Value(0), false, hidden, message);
}

void BarcodeDetailsMethod(ArrayForm& call) {
  call.Result() = cashier::получитьосновныереквизитыштрихкода_вар(call.Value(0));
}

void AddToSectionMethod(ArrayForm& call) {
  call.Result() = cashier::addtosection(false, call.Fixed(0), call.Value(1));
}

// There is no price among the arguments, so the offer depends only on the repeat having answered
// true.
void RepeatBuyMethod(ArrayForm& call) {
  call.Result() = cashier::repeatbuy(call.Value(0), call.Value(1));
  OfferRelatedGoods(call.Result(), call.Value(1));
}

void EditBuyMethod(ArrayForm& call) {
  for (const int index : {1, 2}) {
    // Empty values at 1 and 2 are replaced by 0 in the call itself, so editbuy gets a number
    // there.
    if (call.Value(index).IsEmpty()) call.Value(index) = 0;
  }
  call.Result() =
      cashier::editbuy(call.Value(0), call.Value(1), call.Value(2), call.Value(3), true, call.Value(4), true);
}

void EditSectionMethod(ArrayForm& call) {
  call.Result() = cashier::editsection(call.Value(0), call.Value(1), call.Value(2));
}

void WeightBarcodeMethod(ArrayForm& call) { call.Result() = cashier::extractweightbarcode(call.Text(0)); }

void BoxInfoMethod(ArrayForm& call) {
  call.Result() = cashier::getboxinfobybarcode(cashier::GenString(call.Value(0)));
}

void BarcodeWithCheckDigitMethod(ArrayForm& call) { call.Result() = cashier::getbarcodewithcs(call.Text(0)); }

void CustomerDisplayMethod(ArrayForm& call) { cashier::sendtosaledisplay(call.Value(0), call.Value(1)); }

}  // namespace tillon::tallix
