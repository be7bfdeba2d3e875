// Editing the quantity and price of a check line. Every refusal comes before the line, the form's
// totals or the transactions change, so a refused edit leaves the check as it was and no bracket
// open.

#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"

namespace tillon::cashier {

using namespace goods;

namespace {

Value PriceTransaction(const Value& line) {
  return Data().Call(u"получитьвремтранзакцию", LineNumber(line) * 100 + 3);
}

// An additional-price discount on the line fixes its price.
bool PriceFixedByDiscount(const Value& form, const Value& line) {
  // ByRef needs a variable it may write to, and the line is const, so a local copy of the handle
  // is passed.
  Value line_ref = line;
  for (const Value entry : form.Get(u"функциискидки").Call(u"получитькэшскидокнапокупку", ByRef(line_ref))) {
    const int32_t type = GenToInteger(entry.Get(u"тип"));
    if ((type == 2 || type == 3) && GenToInteger(entry.Get(u"коддопцены")) != 0) return true;
  }
  return false;
}

// Drops the additional-price discounts of the line from its discount cache.
void DropAdditionalPrices(const Value& form, const Value& line) {
  Value line_ref = line;
  const Value cache = form.Get(u"функциискидки").Call(u"получитькэшскидокнапокупку", ByRef(line_ref));
  // Both loops run from the end, because deleting a row moves the later ones down and a forward
  // pass would skip the next one.
  for (int32_t i = GenToInteger(cache.Call(u"количество")) - 1; i >= 0; --i) {
    const Value entry = GenGetItem(cache, i);
    if (GenToInteger(entry.Get(u"тип")) != 2) continue;
    const Value discounts = entry.Get(u"скидки");
    for (int32_t j = GenToInteger(discounts.Call(u"количество")) - 1; j >= 0; --j) {
      if (GenToInteger(GenGetItem(discounts, j).Get(u"скидка").Get(u"коддопцены")) != 0)
        discounts.Call(u"удалить", j);
    }
    // An entry left with no discounts goes as well, including one that had none to begin with.
    if (GenToInteger(discounts.Call(u"количество")) == 0) cache.Call(u"удалить", i);
  }
}

// The minimal retail price of the line's goods, or of its unit when the line sells a unit.
Currency MinimumPrice(const Value& line, const Value& goods) {
  if (!GenToBoolean(line.Get(u"этоединица"))) return GenToFloat(goods.Get(u"мрц"));
  const Value row =
      goods.Get(u"штрихкода").Call(u"найти", GenTrimRight(GenString(line.Get(u"штрихкод"))), u"Штрихкод");
  // A barcode that is not found gives zero, which the caller reads as no minimum.
  return row.IsEmpty() ? Currency() : GenToFloat(row.Get(u"мрц"));
}

// Whether the free-price line at `quantity` and the higher of its price and `new_price` would take
// its section (`section`, else its own) past the shop's maximal sum for a section.
bool OverSectionMaximum(const Value& data, const Value& form, const Value& line, const Value& section,
                        Currency quantity, Currency new_price) {
  Value limit_section = section.IsEmpty() ? line.Get(u"секция") : section;
  const Currency price = std::max(GenToFloat(line.Get(u"цена")), new_price);
  const Currency maximum = GenToFloat(data.Get(u"максимальнаясуммавсекцию"));
  // A zero maximum means no limit. The comparison is strict: with 900 in the section, 2 at 50 and
  // a maximum of 1000, the total is exactly 1000 and passes.
  return maximum != Currency() &&
         RoundSum(получитьсуммупосекции(limit_section, form.Get(u"составчека"), line) +
                      quantity.Times(price, Rounding::kHalfEven),
                  2) > maximum;
}

// The line's new price, with the temporary transaction of its price change written, changed or
// dropped; a price changed by hand keeps additional prices off the line from then on.
void SetPrice(const Value& data, const Value& global, const Value& form, const Value& line, int32_t key,
              Currency new_price, Currency old_price, const Value& price_transaction) {
  bool price_changed = false;
  Value price_ref = new_price;
  // With no price transaction yet, one is written only if the price really differs from the
  // original: 90 against an original 100 is written, 100 against 100 is not. These branches read
  // the original price, so they must come before it is overwritten further down.
  if (IsEmptyObject(price_transaction)) {
    if (!двадробныхравны_бул(new_price, GenToFloat(line.Get(u"оригцена")))) {
      price_changed = true;
      data.Call(u"писатьвремтранзакцию", key + 3, 30, kOmitted, line.Get(u"секция"), line.Get(u"код"),
                line.Get(u"оригцена"), 0, ByRef(price_ref), line.Get(u"номерлуккм"), QString());
    }
  } else if (GenToFloat(price_transaction.Get(u"количество")) != Currency()) {
    // A price transaction with a nonzero quantity is kept, and only its date, old price and new
    // price are renewed.
    price_changed = true;
    Value old_ref = old_price;
    data.Call(u"изменитьвремтранзакцию", key + 3, kOmitted, global.Call(u"ТекущаяДата"), kOmitted, kOmitted,
              ByRef(old_ref), kOmitted, ByRef(price_ref));
  } else if (new_price == GenToFloat(line.Get(u"оригцена"))) {
    // The price is back at the original, so the transaction has nothing to record. price_changed
    // stays false, and additional prices are not barred from the line by this edit.
    data.Call(u"удалитьвремтранзакцию", key + 3);
  } else {
    price_changed = true;
    data.Call(u"изменитьвремтранзакцию", key + 3, 30, kOmitted, line.Get(u"секция"), line.Get(u"код"),
              line.Get(u"оригцена"), 0, ByRef(price_ref), line.Get(u"номерлуккм"));
  }
  line.Set(u"ценасостава", new_price);
  line.Set(u"цена", new_price);
  // The line's price was set just above, so this compares the new price with the additional one.
  // If they match, the original price is kept, unless it is zero, which the next line replaces in
  // either case.
  if (!Same(line.Get(u"цена"), line.Get(u"допцена"))) line.Set(u"оригцена", new_price);
  if (GenToFloat(line.Get(u"оригцена")) == Currency()) line.Set(u"оригцена", new_price);
  // Once the flag is set, later edits skip this block, so the discount cache is cleaned only when
  // the flag is first raised.
  if (!GenToBoolean(line.Get(u"запретитьприменениедопцен")) && price_changed) {
    line.Set(u"запретитьприменениедопцен", true);
    DropAdditionalPrices(form, line);
  }
}

// A return by number whose line's quantity changed: the discounts' correction into
// `discount_correction`, and the part of the first pay type that paid the line by goods taken off
// it and the check's payment; that part is returned.
Currency CorrectReturnedLine(const Value& data, const Value& form, const Value& line, Currency old_quantity,
                             Currency quantity_used, Value& discount_correction) {
  Currency payment_correction;
  Value line_ref = line;
  Value old_ref = old_quantity;
  form.Get(u"функциискидки")
      .Call(u"возвратпономеру_редактированиеколичества", ByRef(line_ref), ByRef(old_ref),
            ByRef(discount_correction));
  // The register is taken from the check's first line, not from the line being edited.
  const Value first = GenGetItem(form.Get(u"составчека"), 0);
  const Value kkm = data.Call(u"получитьккм", first.Get(u"номерлуккм"));
  for (const Value kind : kkm.Get(u"видыоплаты")) {
    const Value by_goods = kind.Get(u"потоварам");
    // Pay types without a table by goods are passed over. The first one that has such a table
    // decides the outcome: the loop ends there even if this line has no row in it or an original
    // sum of zero.
    if (!GenValueIsFilled(by_goods)) continue;
    const Value row = by_goods.Call(u"найти", line.Get(u"номерстроки"), u"СтрокиНомер");
    if (row.IsEmpty() || GenToFloat(row.Get(u"оригсумма")) <= Currency()) break;
    const Currency row_sum = GenToFloat(row.Get(u"сумма"));
    const Currency original = GenToFloat(row.Get(u"оригсумма"));
    if (quantity_used == Currency()) {
      payment_correction = row_sum;
      row.Set(u"сумма", Currency());
    } else if (quantity_used == GenToFloat(row.Get(u"оригколичество"))) {
      // At the original quantity the original sum is put back as it was, not computed, so rounding
      // from earlier edits does not remain. If 100.00 had shrunk to 33.34, the correction is
      // -66.66 and the row returns to 100.00.
      payment_correction = row_sum - original;
      row.Set(u"сумма", original);
    } else {
      // The correction is the share of the original sum that falls on the quantity taken off. For
      // 3 pieces paid with 100.00, going from 3 to 2 gives 1 × 100 / 3 = 33.33 and leaves 66.67. A
      // quantity that grows gives a negative correction, which adds to the row.
      payment_correction =
          RoundSum((old_quantity - quantity_used)
                       .MulDiv(original, GenToFloat(row.Get(u"оригколичество")), Rounding::kHalfEven),
                   2);
      row.Set(u"сумма", row_sum - payment_correction);
    }
    // The same correction goes to the register's pay type and, if the form lists that type, to the
    // form's row, so that the two stay in step.
    kind.Set(u"сумма", GenToFloat(kind.Get(u"сумма")) - payment_correction);
    const Value paid = form.Get(u"видыоплаты").Call(u"найти", kind.Get(u"видоплаты"), u"ВидОплаты");
    if (!paid.IsEmpty()) paid.Set(u"сумма", GenToFloat(paid.Get(u"сумма")) - payment_correction);
    break;
  }
  return payment_correction;
}

// The line's one tax figured again on the sum the line is paid with, its rate included in it.
void TaxWholeLine(const Value& line) {
  // A positive sum by accounting mode takes precedence; otherwise the purchase sum less its
  // discount is taxed.
  const Currency by_mode = GenToFloat(line.Get(u"суммапорежимучека"));
  const Currency taxed = by_mode > Currency()
                             ? by_mode
                             : GenToFloat(line.Get(u"суммапокупки")) - GenToFloat(line.Get(u"суммаскидки"));
  // The first tax is read without a check, so the caller must make sure the line has one.
  const Value tax = GenGetItem(line.Get(u"налоги"), 0);
  const Currency rate = GenToFloat(tax.Get(u"ставка"));
  tax.Set(u"сумма", taxed);
  // The tax is taken out of a sum that already includes it: 120 at a rate of 20 gives 120 × 20 /
  // 120 = 20.00. A zero rate gives zero.
  tax.Set(u"сумманалога", RoundSum(taxed.MulDiv(rate, rate + Currency(100), Rounding::kHalfEven), 2));
}

}  // namespace

bool editbuy(const Value& line, const Value& quantity_value, const Value& price_value, const Value& section,
             const Value&, const Value& form, bool check_rights) {
  const Value data = Data();
  const Value global = AppDispatch();
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", true))) return false;
  const Currency new_price = RoundPrice(GenToFloat(price_value));
  // Rounding comes before the tests for zero, so a quantity of 0.0004 becomes 0 and counts as no
  // change of quantity.
  Currency new_quantity = RoundSum(GenToFloat(quantity_value), 3);
  if (new_price == Currency() && new_quantity == Currency()) return Refuse(form);
  if (line.IsEmpty() || GenToInteger(line.Get(u"тип")) == 2) return Refuse(form);
  // The quantity of a line listed among the sold certificates cannot be edited, but a change of
  // price alone passes this test.
  if (new_quantity != Currency() && !form.Get(u"сертификатыпроданные")
                                         .Call(u"найти", line.Get(u"номерстроки"), u"НомерСтрокиСоставаЧека")
                                         .IsEmpty()) {
    return Refuse(form);
  }
  {
    Value line_ref = line;
    Value quantity_ref = new_quantity;
    if (!GenToBoolean(form.Get(u"функциискидки")
                          .Call(u"проверитьвозможностьизмененияколичества", ByRef(line_ref),
                                ByRef(quantity_ref), form.Get(u"текущийрежимчека"),
                                form.Get(u"этовозвратпономеру"), form.Get(u"типчека_продажа")))) {
      return Refuse(form);
    }
  }
  const Value goods = line.Get(u"товар");
  if (new_price > Currency()) {
    const Currency minimum = MinimumPrice(line, goods);
    if (minimum > Currency() && minimum > new_price) return Refuse(form, 390);
  }
  const Currency old_quantity = GenToFloat(line.Get(u"количествосостава"));
  // The goods limit is tested only when the quantity does not fall. What is tested is the increase
  // in base units: with a coefficient of 10, going from 2 to 3 gives 30 - 20 = 10.
  if (new_quantity > Currency() && new_quantity >= old_quantity) {
    const Currency added = new_quantity.Times(GenToFloat(line.Get(u"оригкоэф")), Rounding::kHalfEven) -
                           GenToFloat(line.Get(u"количествосостава_коэф"));
    Value rest = 0;
    Value maximum = 0;
    if (!условиемаксимальногоколичестватоваравчекесоблюдено(goods, added, form, rest, maximum)) {
      ShowError(LimitMessage(rest));
      return false;
    }
  }
  const bool free_price = GenToInteger(goods.Get(u"код")) == 0;
  // A free-price line whose quantity and price do not rise and whose section is not being changed
  // skips the maximum, so a section already over it can still be brought down.
  if (free_price &&
      !(new_quantity <= old_quantity && new_price <= GenToFloat(line.Get(u"цена")) && section.IsEmpty()) &&
      OverSectionMaximum(data, form, line, section, std::max(old_quantity, new_quantity), new_price)) {
    return Refuse(form, 136);
  }
  const int32_t each_line = GenToInteger(data.Get(u"печататькаждуюстроку"));
  Currency new_base;
  if (new_quantity != Currency()) {
    // check_rights turns off only the tests of the cashier's rights, here and for the price; the
    // other refusals still apply.
    if (check_rights && !Right(u"РедактироватьКоличество"_s)) {
      vc_editquantofbuy(line, 3);
      return Refuse(form);
    }
    if (each_line == 0) {
      vc_editquantofbuy(line, 3);
      return Refuse(form, 138);
    }
    if (!testfractionalquatity_бул(goods, new_quantity)) {
      vc_editquantofbuy(line, 6);
      return Refuse(form, 137);
    }
    const Value unit = getaddedofgood(goods, line.Get(u"штрихкод"));
    Currency coefficient = unit.IsEmpty() ? Currency(1) : GenToFloat(unit.Get(u"коэффициент"));
    // A zero coefficient counts as 1; otherwise the base quantity would come out as zero.
    if (coefficient == Currency()) coefficient = Currency(1);
    new_base = new_quantity.Times(coefficient, Rounding::kHalfEven);
    // Stock has to cover only the increase, since the line already holds its present quantity:
    // from 5 to 8 base units needs 3 available, and a decrease gives a negative need.
    if (StockControlApplies(form, goods) &&
        AvailableStock(form, goods, line.Get(u"кодразрезахарактеристики")) <
            new_base - GenToFloat(line.Get(u"количествосостава_коэф"))) {
      vc_editquantofbuy(line, 6);
      return Refuse(form, 129);
    }
  }
  Value price_transaction;
  if (new_price != Currency()) {
    if (check_rights && !Right(u"РедактироватьЦену"_s)) {
      vc_editpriceofbuy(line, 3);
      return Refuse(form);
    }
    if (each_line == 0) {
      vc_editpriceofbuy(line, 3);
      return Refuse(form, 139);
    }
    price_transaction = PriceTransaction(line);
    // The refusal needs all three: a price transaction, a nonzero quantity in it, and a discount
    // that fixes the price.
    if (!IsEmptyObject(price_transaction) && GenToFloat(price_transaction.Get(u"количество")) != Currency() &&
        PriceFixedByDiscount(form, line)) {
      vc_editpriceofbuy(line, 3);
      return Refuse(form, 140);
    }
  }

  // The changes begin here, and no refusal follows. The old price and the old net sum are read
  // first, because the steps below overwrite the values they come from.
  form.Set(u"просмотр", false);
  const Currency old_price = GenToFloat(line.Get(u"ценасостава"));
  const Currency old_sum = GenToFloat(line.Get(u"суммапокупки")) - GenToFloat(line.Get(u"суммаскидки"));
  const Value slot3 = PriceTransaction(line);
  // The price used when only the quantity is edited: the sum of the price transaction if there is
  // one, else the line's original price. An edit of the price replaces it below.
  Currency price_basis =
      IsEmptyObject(slot3) ? GenToFloat(line.Get(u"оригцена")) : GenToFloat(slot3.Get(u"сумма"));
  Currency quantity_used = old_quantity;
  if (new_quantity != Currency()) {
    // The line's old base quantity must leave the total before the line is changed, and the new
    // one is added after: with 12 in the check and a line going from 5 to 8, 12 - 5 + 8 = 15.
    form.Set(u"количествотоваравчеке", GenToFloat(form.Get(u"количествотоваравчеке")) -
                                           GenToFloat(line.Get(u"количествосостава_коэф")));
    line.Set(u"количествосостава", new_quantity);
    line.Set(u"количествосостава_коэф", RoundSum(new_base, 3));
    form.Set(u"количествотоваравчеке", GenToFloat(form.Get(u"количествотоваравчеке")) +
                                           GenToFloat(line.Get(u"количествосостава_коэф")));
    quantity_used = new_quantity;
  }

  TransactionBracket bracket(false);
  const int32_t key = LineNumber(line) * 100;
  if (new_price != Currency()) {
    price_basis = new_price;
    SetPrice(data, global, form, line, key, new_price, old_price, price_transaction);
  }
  const Currency product = quantity_used.Times(price_basis, Rounding::kHalfEven);
  {
    Value product_ref = product;
    line.Set(u"суммапокупки",
             global.Call(u"округлить", ByRef(product_ref), data.Get(u"коэффокругленияцены")));
  }
  const Currency sign = GenToFloat(form.Call(u"получитьзнаксуммычека"));
  const Currency base = GenToFloat(line.Get(u"количествосостава_коэф"));
  // The transaction keeps its price per base unit: 2 packs of 10 at 50 make 100, and 100 / 20 = 5.
  // A zero base quantity gives a zero price instead of a division by zero. Quantity and sum carry
  // the sign of the check.
  data.Call(u"изменитьвремтранзакцию", key, kOmitted, kOmitted, kOmitted, kOmitted,
            base == Currency() ? Currency() : product.DividedBy(base, Rounding::kHalfEven),
            sign.Times(base, Rounding::kHalfEven),
            sign.Times(GenToFloat(line.Get(u"суммапокупки")), Rounding::kHalfEven));

  if (GenToBoolean(form.Get(u"этовозвратпономеру")) || InCheckMode(form, 4)) {
    Value discount_correction = Currency();
    Currency payment_correction;
    if (!Same(quantity_used, old_quantity))
      payment_correction =
          CorrectReturnedLine(data, form, line, old_quantity, quantity_used, discount_correction);
    // The change is the old net sum less the new one, so a positive value means the check got
    // smaller. Going from 300 to 200 with a discount of 30 gives 270 - 200 + 30 = 100. What
    // CorrectReturnedLine has already taken off the pay types is subtracted, or it would be taken
    // off twice.
    correctvosum(old_sum - GenToFloat(line.Get(u"суммапокупки")) + GenToFloat(line.Get(u"суммаскидки")) +
                     GenToFloat(discount_correction) - payment_correction,
                 form);
  }
  form.Call(u"рассчетскидки");
  // The tax follows the discounts because TaxWholeLine reads the line's discount sum.
  if (InCheckMode(form, 6) && GenToInteger(line.Get(u"налоги").Call(u"количество")) > 0) TaxWholeLine(line);
  bracket.End();
  // If both quantity and price were edited, only the change of quantity is reported and sent to
  // the display.
  if (new_quantity != Currency()) {
    vc_editquantofbuy(line, 0);
    sendtosaledisplay(
        14, NewObject(u"структура", u"Покупка,СтароеКоличество,НовоеКоличество,ПромежуточныйИтог", line,
                      old_quantity, new_quantity, form.Get(u"промежуточныйитог")));
  } else {
    vc_editpriceofbuy(line, 0);
    sendtosaledisplay(15, NewObject(u"структура", u"Покупка,СтараяЦена,НоваяЦена,ПромежуточныйИтог", line,
                                    old_price, new_price, form.Get(u"промежуточныйитог")));
  }
  clearformandshowmessage(0, QString(), form);
  return true;
}

void correctvosum(Value change, const Value& form) {
  Currency d = GenToFloat(change);
  if (d == Currency()) return;
  const Value data = Data();
  const Value global = AppDispatch();
  // Gives the check's total after the change, before and after rounding. The rounding discount is
  // added back first, so that an already rounded subtotal is not rounded a second time.
  const auto rounded_total = [&](Currency delta) {
    const Currency total =
        GenToFloat(form.Get(u"промежуточныйитог")) + GenToFloat(form.Get(u"скидкаокруглением")) - delta +
        GenToFloat(form.Get(u"функциискидки").Call(u"получитьокруглениепопредыдущимвозвратам"));
    Value total_ref = total;
    return std::pair{
        total, GenToFloat(global.Call(u"округлить", ByRef(total_ref), data.Get(u"коэфокругленияитогачека"),
                                      data.Get(u"способокругленияитогачека")))};
  };
  // With a step of 0.01 or finer, the rounding of the total does not alter the change.
  const bool rounding = GenToFloat(data.Get(u"коэфокругленияитогачека")).Abs() > Currency::FromScaled(1, 2);
  const Currency subtotal = GenToFloat(form.Get(u"промежуточныйитог"));
  if (InCheckMode(form, 4)) {
    if (SettingIs(u"непересчитыватьсуммуавансаприредактированииколичества")) return;
    if (rounding) {
      const auto [total, rounded] = rounded_total(d);
      // The change becomes what the rounded total really moves by. With no other corrections, a
      // subtotal of 100 less 7.30 is 92.70; rounded to 93, it makes the change 7.
      if (total != rounded) d = subtotal - rounded;
    }
    // Tested before the zero change below, because the advance must be emptied even if rounding
    // has brought the change to zero.
    if (subtotal == Currency()) {
      form.Set(u"аванс", 0);
      return;
    }
    if (d == Currency()) return;
    // The prepayment transaction is a row of this table, which is held while the row is changed.
    const Value temporary = data.Get(u"получитьвремтранзакциичека");
    const Value advance = temporary.Call(u"найти", 600, u"ТипТранзакции");
    if (advance.IsEmpty()) return;
    const Currency row_sum = GenToFloat(advance.Get(u"сумма"));
    // The advance takes its proportional share of the change: with a row sum of 300, a price of
    // 1000 and a change of 100, the part is 100 × 300 / 1000 = 30.
    const Currency part =
        RoundSum(d.MulDiv(row_sum, GenToFloat(advance.Get(u"цена")), Rounding::kHalfEven).Abs(), 2);
    Currency sum = GenToFloat(form.Get(u"аванс"));
    // The advance stays within bounds: it grows no higher than the row's sum and falls no lower
    // than zero.
    sum = d < Currency() ? std::min(sum + part, row_sum) : std::max(sum - part, Currency());
    form.Set(u"аванс", sum);
    // The row holds the advance as a negative quantity. It is redated and written back only if the
    // advance really differs.
    if (-GenToFloat(advance.Get(u"количество")) != sum) {
      advance.Set(u"дататранзакции", global.Call(u"ТекущаяДата"));
      advance.Set(u"количество", -sum);
      data.Call(u"изменитьвремтранзакциюпоструктуре", advance);
    }
    return;
  }
  if (!GenToBoolean(form.Get(u"этовозвратпономеру")) ||
      GenToInteger(data.Get(u"способвозвратавидовоплаты")) != 0)
    return;
  const Value first = GenGetItem(form.Get(u"составчека"), 0);
  const Value register_kinds = data.Call(u"получитьккм", first.Get(u"номерлуккм")).Get(u"видыоплаты");
  if (rounding) d = RoundSum(subtotal - rounded_total(d).second, 2);
  const Value kinds = form.Get(u"видыоплаты");
  const auto copy_to_register = [&](const Value& kind) {
    const Value paired = register_kinds.Call(u"найти", kind, u"СтрокаВО");
    if (!paired.IsEmpty()) paired.Set(u"сумма", kind.Get(u"сумма"));
  };
  if (d > Currency()) {
    // A smaller check takes money off the pay types from the first one on: 50 and 80 less 70
    // become 0 and 60. Whatever the types cannot cover is dropped when the loop ends.
    for (const Value kind : kinds) {
      const Currency sum = GenToFloat(kind.Get(u"сумма"));
      if (sum == Currency()) continue;
      if (sum >= d) {
        kind.Set(u"сумма", sum - d);
        copy_to_register(kind);
        return;
      }
      d -= sum;
      kind.Set(u"сумма", Currency());
      copy_to_register(kind);
    }
    return;
  }
  d = -d;
  // A larger check fills the types from the last one back, each up to its original return sum.
  // This undoes the pass above: 0 and 60, with originals 50 and 80, take 70 as 20 into the last
  // and 50 into the first.
  for (int32_t i = GenToInteger(kinds.Call(u"количество")) - 1; i >= 0; --i) {
    const Value kind = GenGetItem(kinds, i);
    const Currency sum = GenToFloat(kind.Get(u"сумма"));
    const Currency original = GenToFloat(kind.Get(u"оригсуммавозврата"));
    if (двадробныхравны_бул(sum, original)) continue;
    const Currency room = original - sum;
    if (room >= d) {
      kind.Set(u"сумма", sum + d);
      copy_to_register(kind);
      return;
    }
    d -= room;
    kind.Set(u"сумма", original);
    copy_to_register(kind);
  }
}

}  // namespace tillon::cashier
