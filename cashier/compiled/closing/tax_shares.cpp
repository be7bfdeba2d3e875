/*
 * Spreads a register's tax totals over the check's positions, so that each taxed position gets its
 * own table of taxes. The totals come from the register or from the check, and each is divided in
 * proportion to the positions' sums. One pass adds up the bases, a second computes rounded shares
 * and control sums, and a third puts the rounding difference on one share per tax. Only then are
 * the shares written to the positions. The passes depend on this order, and shares are tied to
 * positions by row index, so the rows must not be reordered in between.
 */
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/runtime/check_kinds.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }
Currency RoundSum(Currency sum) { return GenToFloat(Global().Call(u"округлитьсумму", sum)); }
bool Same(const Value& a, const Value& b) {
  return GenToBoolean(Global().Call(u"СравнитьДваЗначения", a, b));
}

// The check's tax totals on the register: as the register counted them, less the check's discount
// on the largest, or as the check counted them.
Value TaxTotals(const Register& kkm, const Value& form) {
  const Value k = kkm.value();
  if (GenToBoolean(kkm_getparam(kkm, u"ПолучитьНалогиИзФР"_s))) {
    const Value totals = kkm_gettax(kkm);
    const Currency discount = GenToFloat(k.Get(u"суммаскидкиначекофд"));
    // The discount is taken off a single row, so the totals are first merged by tax and sorted by
    // descending sum to bring the largest to the front.
    if (discount > Currency(0) && !totals.IsEmpty() && GenToInteger(totals.Call(u"количество")) > 0) {
      totals.Call(u"свернуть", u"НалогВККМ", u"Сумма, СуммаНалога");
      totals.Call(u"сортировать", u"Сумма УБЫВ");
      const Value first = GenGetItem(totals, 0);
      if (GenToFloat(first.Get(u"сумма")) > Currency(0)) {
        const Currency sum = GenToFloat(first.Get(u"сумма")) - discount;
        first.Set(u"сумма", sum);
        // A discount larger than the row leaves zeros, not negative amounts; what exceeds the row
        // is not moved to the next one.
        if (sum < Currency(0)) {
          first.Set(u"сумма", 0);
          first.Set(u"сумманалога", 0);
        }
        const Value rate = form.Get(u"налогивчеке").Call(u"найти", first.Get(u"налогвккм"), u"НалогВККМ");
        if (!rate.IsEmpty() && GenToFloat(rate.Get(u"ставка")) > Currency(0)) {
          const Currency percent = GenToFloat(rate.Get(u"ставка"));
          // The tax is contained in the sum, hence percent / (100 + percent). At 20 percent a
          // discount of 120 holds 20 of tax, so a row of 600 with tax 100 becomes 480 with tax 80.
          const Currency tax =
              GenToFloat(first.Get(u"сумманалога")) -
              RoundSum(discount.MulDiv(percent, percent + Currency(100), Rounding::kHalfEven));
          first.Set(u"сумманалога", tax < Currency(0) ? Currency(0) : tax);
        }
      }
    }
    return totals;
  }
  Value totals;
  // With several registers at work, only the taxes of this register's sections are copied;
  // otherwise the whole tax table is taken. Both ways end in one row per tax, which the lookups by
  // tax below rely on.
  if (GenToBoolean(DataModule::Get().value().Get(u"работаснесколькимиккм"))) {
    totals = Global().Get(u"получитьпустуютаблицуналогов");
    for (const Value tax : form.Get(u"налогивчеке")) {
      if (!isvalidsectionforkkm_бул(k, GenToInteger(tax.Get(u"секция")))) continue;
      const Value row = totals.Call(u"добавить");
      for (const QStringView name : {u"налогвккм", u"сумма", u"сумманалога"}) row.Set(name, tax.Get(name));
    }
  } else {
    totals = form.Get(u"налогивчеке").Call(u"выгрузить", kOmitted, u"НалогВККМ, Сумма, СуммаНалога");
  }
  totals.Call(u"свернуть", u"НалогВККМ", u"Сумма, СуммаНалога");
  return totals;
}

// Both passes must use the same base, or the shares would not add up to the total. Fiscal data
// rows hold a final sum, while the check's rows need their discount subtracted.
Currency Base(const Value& position, bool ofd) {
  if (ofd) return GenToFloat(position.Get(u"сумма"));
  return GenToFloat(position.Get(u"суммапокупки")) - GenToFloat(position.Get(u"суммаскидки"));
}

}  // namespace

bool SplitTaxesOverPositions(const Register& kkm, const Value& form) {
  const Value totals = TaxTotals(kkm, form);
  if (totals.IsEmpty()) {
    Global().Call(u"интерфошибка", u"Не удалось получить суммы налогов из ФР");
    return false;
  }
  // Both column copies are made before the control columns are added to the totals, which keeps
  // those working columns out of the positions' tax tables.
  const Value pattern = totals.Call(u"скопироватьколонки");
  pattern.Get(u"колонки").Call(u"добавить", u"КодНалога");
  const Value shares = totals.Call(u"скопироватьколонки");
  shares.Get(u"колонки").Call(u"добавить", u"ИндексСтроки");
  for (const QStringView name : {u"СуммаПозиций", u"СуммаКонтроль", u"СуммаНалогаКонтроль"})
    totals.Get(u"колонки").Call(u"добавить", name);
  totals.Call(u"заполнитьзначения", 0, u"СуммаПозиций,СуммаКонтроль,СуммаНалогаКонтроль");

  const Value ofd_rows = kkm.value().Get(u"составчекаофд");
  const bool ofd = !ofd_rows.IsEmpty() && GenToInteger(ofd_rows.Call(u"количество")) > 0;
  const Value positions = ofd ? ofd_rows : form.Get(u"составчека");
  std::vector<Value> taxed;
  for (const Value position : positions) {
    if (!isvalidkkm_бул(kkm.value(), position)) continue;
    // Cleared before the skips below, so a cancelled or untaxed position of this register does not
    // keep taxes from an earlier run.
    position.Set(u"налоги", Value());
    if (GenToInteger(position.Get(u"тип")) == static_cast<int32_t>(LineKind::kCancelledGoods) ||
        position.Get(u"налоговаягруппа").IsEmpty())
      continue;
    taxed.push_back(position);
    for (const Value tax : position.Get(u"налоговаягруппа")) {
      const Value total = totals.Call(u"найти", tax.Get(u"налогвккм"), u"НалогВККМ");
      if (!total.IsEmpty())
        total.Set(u"суммапозиций", GenToFloat(total.Get(u"суммапозиций")) + Base(position, ofd));
    }
  }

  for (const Value& position : taxed) {
    const Value index = positions.Call(u"индекс", position);
    for (const Value tax : position.Get(u"налоговаягруппа")) {
      const Value total = totals.Call(u"найти", tax.Get(u"налогвккм"), u"НалогВККМ");
      if (total.IsEmpty()) continue;
      const Currency bases = GenToFloat(total.Get(u"суммапозиций"));
      // Bases that cancel out to zero would make the division below impossible, so such a tax gets
      // no shares.
      if (bases == Currency(0)) continue;
      const Currency base = Base(position, ofd);
      const Value share = shares.Call(u"добавить");
      // A total of 100 over three equal bases, with rounding to hundredths, gives 33.33 each and a
      // control sum of 99.99. The missing 0.01 is added in the next pass.
      const Currency sum = RoundSum(GenToFloat(total.Get(u"сумма")).MulDiv(base, bases, Rounding::kHalfEven));
      const Currency tax_sum =
          RoundSum(GenToFloat(total.Get(u"сумманалога")).MulDiv(base, bases, Rounding::kHalfEven));
      share.Set(u"налогвккм", total.Get(u"налогвккм"));
      share.Set(u"сумма", sum);
      share.Set(u"сумманалога", tax_sum);
      share.Set(u"индексстроки", index);
      total.Set(u"суммаконтроль", GenToFloat(total.Get(u"суммаконтроль")) + sum);
      total.Set(u"сумманалогаконтроль", GenToFloat(total.Get(u"сумманалогаконтроль")) + tax_sum);
    }
  }

  for (const Value total : totals) {
    if (Same(total.Get(u"сумма"), total.Get(u"суммаконтроль")) &&
        Same(total.Get(u"сумманалога"), total.Get(u"сумманалогаконтроль")))
      continue;
    Value largest;
    for (const Value share :
         shares.Call(u"найтистроки", NewObject(u"структура", u"НалогВККМ", total.Get(u"налогвккм")))) {
      // The comparison is strict, so among equal taxes the first share takes the difference. The
      // largest one is chosen because the correction distorts it least.
      if (largest.IsEmpty() ||
          GenToFloat(share.Get(u"сумманалога")) > GenToFloat(largest.Get(u"сумманалога")))
        largest = share;
    }
    if (largest.IsEmpty()) continue;
    // Sum and tax are corrected together on the same share: 33.33 + 100 - 99.99 = 33.34. A tax
    // that matched in both was skipped above.
    largest.Set(u"сумма", GenToFloat(largest.Get(u"сумма")) + GenToFloat(total.Get(u"сумма")) -
                              GenToFloat(total.Get(u"суммаконтроль")));
    largest.Set(u"сумманалога", GenToFloat(largest.Get(u"сумманалога")) +
                                    GenToFloat(total.Get(u"сумманалога")) -
                                    GenToFloat(total.Get(u"сумманалогаконтроль")));
  }

  for (const Value& position : taxed) {
    const Value rows = shares.Call(
        u"найтистроки", NewObject(u"структура", u"ИндексСтроки", positions.Call(u"индекс", position)));
    // A position without shares keeps the empty value set in the first pass, not an empty table.
    if (GenToInteger(rows.Call(u"количество")) == 0) continue;
    const Value taxes = pattern.Call(u"скопироватьколонки");
    for (const Value share : rows) {
      const Value row = taxes.Call(u"добавить");
      for (const QStringView name : {u"налогвккм", u"сумма", u"сумманалога"}) row.Set(name, share.Get(name));
      const Value group_tax =
          position.Get(u"налоговаягруппа").Call(u"найти", share.Get(u"налогвккм"), u"НалогВККМ");
      // The tax code comes from the position's own tax group, since the totals are kept by
      // register tax and do not carry it; 0 stands for a tax not found there.
      row.Set(u"кодналога", group_tax.IsEmpty() ? Value(0) : group_tax.Get(u"кодналога"));
    }
    position.Set(u"налоги", taxes);
  }
  return true;
}

}  // namespace tillon::cashier
