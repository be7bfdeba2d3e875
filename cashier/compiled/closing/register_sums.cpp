// The client's payment split into the pay rows of each register that carries part of the check, so
// that each register closes its own receipt with its own sums by pay type.
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }
Value Data() { return DataModule::Get().value(); }
bool Same(const Value& a, const Value& b) {
  return GenToBoolean(Global().Call(u"СравнитьДваЗначения", a, b));
}
Currency Sum(const Value& row) { return GenToFloat(row.Get(u"сумма")); }
int32_t Count(const Value& collection) { return GenToInteger(collection.Call(u"количество")); }
// Rounds to 0 decimals through the platform's own function. Shares of a pay type are cut to whole
// units here, so their total can miss the pay type's sum; SecondPass hands the difference to
// PutRemainder.
Currency Whole(Currency amount) { return GenToFloat(Global().Call(u"округлить", amount, 0)); }

Value NewTable(std::initializer_list<QStringView> columns) {
  const Value table = NewObject(u"таблицазначений");
  for (const QStringView column : columns) table.Get(u"колонки").Call(u"добавить", column);
  return table;
}

// The pay type's number on the registers, read from its cached row. 0 takes the type off the
// register, and 1 marks the rows that change may be taken from.
int32_t PayNumber(const Value& row) { return GenToInteger(row.Get(u"строкакэш").Get(u"номероплатывккм")); }

// A pay type that the registers do not record as a payment.
bool OffRegister(const Value& row) {
  return PayNumber(row) == 0 || GenToBoolean(row.Get(u"строкакэш").Get(u"учитыватькакскидку"));
}

// What the register's receipt is to be paid with.
Currency RegisterCheckSum(const Value& kkm, bool prepayment) {
  // A prepayment check is paid to its prepayment sum; the register's discount is subtracted only
  // in the other modes.
  if (prepayment) return GenToFloat(kkm.Get(u"суммапредоплаты"));
  return GenToFloat(kkm.Get(u"сумма")) - GenToFloat(kkm.Get(u"суммаскидки"));
}

// Resets a pay row to a payment not yet made: both payment flags off, bank fields blank. It leaves
// the sum alone, so the second pass can call it again on rows that the first pass has already
// given a sum.
void SetFixedFields(const Value& pay, const Value& row) {
  pay.Set(u"видоплаты", row.Get(u"видоплаты"));
  pay.Set(u"естьоплата", false);
  pay.Set(u"естьожиданиеоплаты", false);
  pay.Set(u"способоплаты", row.Get(u"способоплаты"));
  pay.Set(u"rrn", QString());
  pay.Set(u"authcode", QString());
  pay.Set(u"track2", Value());
  pay.Set(u"подтверждение", 0);
}

// The most a pay type limited to certain goods may pay of each line, when the limit counts.
struct GoodsLimit {
  Value table;
  Currency total;
};

std::optional<GoodsLimit> GoodsLimitOf(const Value& row, const Value& form) {
  const Value cache = row.Get(u"строкакэш");
  const Value active =
      form.Call(u"получитьтаблицуактивныхприменимостей", cache.Get(u"схемаприменимости"), cache);
  if (active.IsEmpty() || !GenToBoolean(active.Get(u"естьприменимостьктоварам"))) return std::nullopt;
  const Value table = active.Get(u"таблицаприменимостиктоварам");
  const Currency total = GenToFloat(table.Call(u"итог", u"МаксСуммаПоВидуОплаты"));
  // A total of 0 or less counts as no limit, which also keeps SplitOverGoods from dividing by 0.
  if (total <= Currency(0)) return std::nullopt;
  return GoodsLimit{table, total};
}

// Spreads `amount` over the lines in proportion to their limits; the first line takes what the
// rounding leaves.
void SplitOverGoods(Currency amount, const GoodsLimit& limit, const Value& goods, bool by_register) {
  // With an amount of 100 and three lines limited to 30 each, the ratio is 100 / 90. If each share
  // rounds to 33.33, the rest is 0.01 and the first line ends at 33.34, so the lines add up to
  // exactly 100.
  const Currency ratio = amount.DividedBy(limit.total, Rounding::kHalfEven);
  Currency rest = amount;
  Value first;
  for (const Value line : limit.table) {
    const Currency most = GenToFloat(line.Get(u"макссуммаповидуоплаты"));
    if (most <= Currency(0)) continue;
    const Value added = goods.Call(u"добавить");
    // Line numbers count from 1 and refer to positions in the limit table, so they still point at
    // the right line after lines without a limit have been passed over.
    added.Set(u"строкиномер", GenToInteger(limit.table.Call(u"индекс", line)) + 1);
    if (by_register) added.Set(u"номерккм", line.Get(u"номерккм"));
    added.Set(u"сумма", GenToFloat(Global().Call(u"округлитьсумму", ratio.Times(most, Rounding::kHalfEven))));
    if (first.IsEmpty()) first = added;
    rest = rest - Sum(added);
  }
  if (!first.IsEmpty() && rest != Currency(0)) first.Set(u"сумма", Sum(first) + rest);
}

// The whole payment, change included, goes to one register, with each pay type's sum unchanged.
// Rows are appended, so the register's pay rows must be empty beforehand; mapsumonkkm clears them.
void SplitOnOneRegister(const Value& pays, const Value& copy, const Value& main, Currency paid,
                        const Value& form) {
  main.Set(u"суммаклиента", paid);
  int32_t index = 0;
  for (const Value row : copy) {
    const Value pay = main.Get(u"видыоплаты").Call(u"добавить");
    // The link goes to the row of the caller's table, not to the copy, so the copy must keep the
    // same order as that table.
    pay.Set(u"строкаво", GenGetItem(pays, index++));
    pay.Set(u"сумма", row.Get(u"сумма"));
    SetFixedFields(pay, row);
    if (const std::optional<GoodsLimit> limit = GoodsLimitOf(row, form)) {
      const Value goods = NewTable({u"СтрокиНомер", u"Сумма"});
      pay.Set(u"потоварам", goods);
      SplitOverGoods(Sum(row), *limit, goods, false);
    }
  }
}

// The split over several registers. The steps share the copy of the pay types, whose sums they
// use up, and the registers' rows, which the first pass adds one a pay type in the copy's order.
class MultiRegisterSplit {
 public:
  MultiRegisterSplit(const Value& pays, const Value& list, Currency client_sum, const Value& form,
                     int32_t mode, const Value& copy, const Value& main, Currency paid)
      : pays_(pays),
        list_(list),
        client_sum_(client_sum),
        form_(form),
        mode_(mode),
        copy_(copy),
        main_(main),
        paid_(paid),
        workplace_(Data().Get(u"списокккм")),
        prepayment_(Same(form.Get(u"текущийрежимчека"), 2)) {}

  // The order matters. The first two steps may refuse, and they do so before any register row is
  // added. The first pass uses up sums that the second then divides, balancing needs both passes
  // done, and the change returns last so that it is not counted while the receipts are brought to
  // their sums.
  bool Run() {
    change_ = paid_ - client_sum_;
    // The client has tendered less than the sum to be split, so there is nothing valid to divide.
    if (change_ < Currency(0)) return false;
    if (!SplitLimitedPayType()) return false;
    FindHeadroom();
    FirstPass();
    SecondPass();
    Balance();
    GiveChangeBack();
    for (const Value kkm : list_) kkm.Set(u"суммаклиента", kkm.Get(u"видыоплаты").Call(u"итог", u"Сумма"));
    // In mode 4 the split counts as done only when the registers together hold exactly what the
    // pay types hold.
    if (mode_ == 4) return Same(list_.Call(u"итог", u"СуммаКлиента"), pays_.Call(u"итог", u"Сумма"));
    return true;
  }

 private:
  Currency CheckSum(const Value& kkm) const { return RegisterCheckSum(kkm, prepayment_); }
  // The row at `position` of the workplace's own register `number`, when it has one.
  Value WorkplacePay(int32_t number, int32_t position) const {
    // Registers are numbered from 1 by their place in the workplace's list, so register 2 is read
    // at index 1.
    const Value pays = GenGetItem(workplace_, number - 1).Get(u"видыоплаты");
    if (Count(pays) < position + 1) return Value();
    return GenGetItem(pays, position);
  }
  // A payment already made on the register of this pay type, at the same place.
  bool AlreadyPaid(const Value& paid, const Value& row) const {
    return !paid.IsEmpty() && Same(paid.Get(u"видоплаты"), row.Get(u"видоплаты")) &&
           GenToBoolean(paid.Get(u"естьоплата"));
  }
  Value MainPays() const { return main_.Get(u"видыоплаты"); }

  // Only the first pay type with a goods limit is divided by its goods lines; the loop ends there,
  // and a later one is shared out like an ordinary pay type. Its whole sum leaves client_sum_,
  // since its shares do not depend on the registers' free sums.
  bool SplitLimitedPayType() {
    int32_t index = 0;
    for (const Value row : copy_) {
      const int32_t at = index++;
      const std::optional<GoodsLimit> limit = GoodsLimitOf(row, form_);
      if (!limit) continue;
      limited_ = row.Get(u"видоплаты");
      goods_ = NewTable({u"СтрокиНомер", u"НомерККМ", u"Сумма"});
      client_sum_ = client_sum_ - Sum(row);
      SplitOverGoods(Sum(row), *limit, goods_, true);
      if (mode_ == 4 && !MatchPaidOnGoods(row, at)) return false;
      break;
    }
    return true;
  }

  // Fits the goods split to payments already made. If the pay type holds 100 and register 1 has
  // already taken 40 of it, register 1's lines are set against 40 and the remaining 60 goes to the
  // lines of the registers still in the table. Only goods_ is changed here.
  bool MatchPaidOnGoods(const Value& row, int32_t at) {
    const Value registers = goods_.Call(u"скопировать", kOmitted, u"НомерККМ");
    registers.Call(u"свернуть", u"НомерККМ");
    Currency matched;
    // Runs from the end because matched registers are deleted on the way, which would shift the
    // indexes still to be visited.
    for (int32_t k = Count(registers) - 1; k >= 0; --k) {
      const Value number = GenGetItem(registers, k).Get(u"номерккм");
      const Value paid = WorkplacePay(GenToInteger(number), at);
      // A payment is matched only if it fits in what earlier matches have left of the pay type, so
      // a match cannot push the remainder below 0.
      if (!AlreadyPaid(paid, row) || Sum(paid) > Sum(row) || Sum(paid) > Sum(row) - matched) continue;
      Value rows = goods_.Call(u"найтистроки", NewObject(u"структура", u"НомерККМ", number));
      form_.Get(u"функциискидки").Call(u"номализоватьсуммывколлкции", Sum(paid), ByRef(rows), u"Сумма");
      matched = matched + Sum(paid);
      registers.Call(u"удалить", k);
    }
    const Currency left = Sum(row) - matched;
    if (left < Currency(0)) return false;
    Value rest = NewObject(u"массив");
    for (const Value goods_row : goods_)
      if (!registers.Call(u"найти", goods_row.Get(u"номерккм"), u"НомерККМ").IsEmpty())
        rest.Call(u"добавить", goods_row);
    form_.Get(u"функциискидки").Call(u"номализоватьсуммывколлкции", left, ByRef(rest), u"Сумма");
    for (const Value empty : goods_.Call(u"найтистроки", NewObject(u"структура", u"Сумма", 0)))
      goods_.Call(u"удалить", empty);
    return true;
  }

  // Pay types off the register lower what is left to be paid on a receipt, so each register can
  // take only so much of them: its receipt's sum less the smallest check it may have, in whole
  // units and not below 0. Receipts of 100 and 300 with a minimum of 1 each give 99 and 299, in
  // total 398.
  void FindHeadroom() {
    for (const Value row : copy_) {
      if (OffRegister(row) && Sum(row) > Currency(0)) {
        headroom_flag_ = true;
        break;
      }
    }
    if (!headroom_flag_) return;
    Currency minimums;
    for (const Value kkm : list_) {
      const int32_t number = GenToInteger(kkm.Get(u"номер"));
      const Currency least = GenToFloat(form_.Call(u"получитьминимальнуюсуммучека", number));
      Currency room = (CheckSum(kkm) - least).Round(0, Rounding::kHalfEven);
      if (room <= Currency(0)) room = Currency(0);
      headroom_[number] = room;
      total_headroom_ = total_headroom_ + room;
      minimums = minimums + least;
    }
    // With no minimum on any register there is nothing to protect: the first pass then skips these
    // pay types and the second divides them like the others.
    if (minimums == Currency(0)) headroom_flag_ = false;
  }

  // Adds a row for each pay type to each register, even where its sum stays 0, so that one index
  // means the same pay type on every register. The later steps address rows by that index and need
  // the registers' rows to have been empty at the start. Sums are set here only for payments
  // already made and for pay types off the register.
  void FirstPass() {
    int32_t index = 0;
    for (const Value row : copy_) {
      const int32_t at = index++;
      // Taken before the loop lowers the row's sum, so that each register's share is measured
      // against the whole pay type and not against what earlier registers left.
      const Currency base = Sum(row);
      for (const Value kkm : list_) {
        const Value pay = kkm.Get(u"видыоплаты").Call(u"добавить");
        pay.Set(u"строкаво", GenGetItem(pays_, at));
        SetFixedFields(pay, row);
        pay.Set(u"сумма", 0);
        const int32_t number = GenToInteger(kkm.Get(u"номер"));
        const Currency already = given_[number];
        const bool off = OffRegister(row) && Sum(row) > Currency(0);
        // These rows stay at 0 for now and get their sums in the second pass: ordinary pay types
        // outside mode 4, those off the register when no minimum applies, and the goods-limited
        // one.
        if ((off && !headroom_flag_) || (!off && mode_ != 4) || Same(row.Get(u"видоплаты"), limited_))
          continue;
        const Value paid = WorkplacePay(number, Count(kkm.Get(u"видыоплаты")) - 1);
        // A payment already made is kept only if both the rest of the pay type and the rest of the
        // register's receipt can hold it.
        if (AlreadyPaid(paid, row) && Sum(paid) <= Sum(row) &&
            CheckSum(kkm) - already - Sum(paid) >= Currency(0))
          pay.Set(u"сумма", paid.Get(u"сумма"));
        // With headrooms of 99 and 299, a payment of 50 gives 50 * 99 / 398 = 12.4, so 12, and 50
        // * 299 / 398 = 37.6, so 38. A total of 0 cannot be divided by, since then no register has
        // headroom above 0.
        if (Sum(pay) == Currency(0) && off && headroom_flag_ && headroom_[number] > Currency(0))
          pay.Set(u"сумма", Whole(base.MulDiv(headroom_[number], total_headroom_, Rounding::kHalfEven)));
        // What is placed here leaves the pay type, the register's free sum and the sum still to be
        // split, so the second pass does not give it out twice.
        row.Set(u"сумма", Sum(row) - Sum(pay));
        given_[number] = already + Sum(pay);
        client_sum_ = client_sum_ - Sum(pay);
      }
    }
    // At 0 the second pass computes no proportional shares, and what remains of each ordinary pay
    // type goes to the main register as its remainder.
    if (client_sum_ < Currency(0)) client_sum_ = Currency(0);
  }

  // The change leaves the cash-like pay types once in all, none below 0; each is given back what
  // was taken from it.
  Currency TakeChange(const Value& row, Currency& change_left) {
    if (PayNumber(row) != 1 || change_left <= Currency(0)) return Currency(0);
    // With change of 30 and two such rows of 20 and 50, the first gives 20 and the second 10.
    const Currency taken = std::min(change_left, std::max(Sum(row), Currency(0)));
    change_left = change_left - taken;
    return taken;
  }

  // Divides what the first pass left of each pay type, without the change, by the registers' free
  // sums. For receipts of 100 and 300 and a card payment of 133.50, the shares are 33.375 and
  // 100.125, cut to 33 and 100, and the remaining 0.50 goes to the main register.
  void SecondPass() {
    Currency change_left = change_;
    int32_t index = 0;
    for (const Value row : copy_) {
      const int32_t at = index++;
      const Currency taken = TakeChange(row, change_left);
      change_taken_.push_back(taken);
      Currency rest = Sum(row) - taken;
      const Currency base = rest;
      for (const Value kkm : list_) {
        const Value pay = GenGetItem(kkm.Get(u"видыоплаты"), at);
        SetFixedFields(pay, row);
        Currency share;
        const int32_t number = GenToInteger(kkm.Get(u"номер"));
        // The limited pay type's share is the sum of its goods lines on this register, and those
        // lines are copied to the pay row, so the row and its lines agree.
        if (Same(limited_, row.Get(u"видоплаты"))) {
          const Value goods = NewTable({u"СтрокиНомер", u"Сумма"});
          pay.Set(u"потоварам", goods);
          for (const Value line : goods_) {
            if (!Same(line.Get(u"номерккм"), number)) continue;
            const Value added = goods.Call(u"добавить");
            added.Set(u"строкиномер", line.Get(u"строкиномер"));
            added.Set(u"сумма", line.Get(u"сумма"));
            share = share + Sum(line);
          }
        } else if (client_sum_ > Currency(0)) {
          // Neither given_ nor client_sum_ changes during this pass, so each ordinary pay type is
          // divided in the same proportions. The limited pay type's part is taken off because its
          // row fills that much of the receipt.
          Currency free = CheckSum(kkm) - given_[number] - LimitedOn(number);
          if (free < Currency(0)) free = Currency(0);
          share = Whole(base.MulDiv(free, client_sum_, Rounding::kHalfEven));
        }
        // Added to the sum from the first pass, not put in its place.
        pay.Set(u"сумма", Sum(pay) + share);
        rest = rest - share;
      }
      if (rest != Currency(0)) PutRemainder(at, rest);
    }
  }

  Currency LimitedOn(int32_t number) const {
    Currency sum;
    if (goods_.IsEmpty()) return sum;
    for (const Value line : goods_)
      if (Same(line.Get(u"номерккм"), number)) sum = sum + Sum(line);
    return sum;
  }

  // What the whole-unit shares of a pay type leave goes to that pay type's own row of the main
  // register; a negative rest that would take it below 0 comes off the pay type on the others.
  void PutRemainder(int32_t at, Currency rest) {
    // If the own row holds 10 and the rest is -12, the row becomes 0 and the missing 2 is taken
    // from this pay type on the other registers. The loop also meets the main register, whose row
    // is 0 by then and gives nothing.
    const Value own = GenGetItem(MainPays(), at);
    const Currency sum = Sum(own) + rest;
    if (sum >= Currency(0)) {
      own.Set(u"сумма", sum);
      return;
    }
    own.Set(u"сумма", 0);
    Currency owed = -sum;
    for (const Value kkm : list_) {
      if (owed == Currency(0)) break;
      const Value pay = GenGetItem(kkm.Get(u"видыоплаты"), at);
      const Currency taken = std::min(owed, std::max(Sum(pay), Currency(0)));
      pay.Set(u"сумма", Sum(pay) - taken);
      owed = owed - taken;
    }
  }

  // Each register but the main one is brought to its receipt's sum against the main register,
  // pay type by pay type, so that each pay type keeps its sum over the registers: first through
  // the register's last paid row, then, where that would take a row below 0 or the register has no
  // paid row, through its other rows from the last.
  void Balance() {
    for (const Value kkm : list_) {
      const Currency due = CheckSum(kkm);
      // The main register is not balanced itself; it is the other side of each move and keeps what
      // the others leave.
      if (due == Currency(0) || Same(kkm, main_)) continue;
      const Value rows = kkm.Get(u"видыоплаты");
      Currency total;
      int32_t last = -1;
      std::vector<int32_t> order;
      for (int32_t at = 0; at < Count(rows); ++at) {
        const Value pay = GenGetItem(rows, at);
        total = total + Sum(pay);
        // The limited pay type counts in the total but is not moved, because its sum is tied to
        // goods lines.
        if (Same(limited_, pay.Get(u"видоплаты"))) continue;
        // Inserting at the front makes the order run from the last row to the first; the last paid
        // row is then moved ahead of all.
        order.insert(order.begin(), at);
        if (Sum(pay) != Currency(0)) last = at;
      }
      if (last >= 0) {
        std::erase(order, last);
        order.insert(order.begin(), last);
      }
      Currency owed = due - total;
      for (const int32_t at : order) {
        if (owed == Currency(0)) break;
        const Value pay = GenGetItem(rows, at);
        const Value on_main = GenGetItem(MainPays(), at);
        // A positive move comes from the main register, a negative one goes back to it, each
        // capped by what the giving row holds. If 5 is owed and the main register has 3 of this
        // pay type, 3 moves and the other 2 is sought in the next row.
        const Currency moved = owed > Currency(0) ? std::min(owed, std::max(Sum(on_main), Currency(0)))
                                                  : -std::min(-owed, std::max(Sum(pay), Currency(0)));
        pay.Set(u"сумма", Sum(pay) + moved);
        on_main.Set(u"сумма", Sum(on_main) - moved);
        owed = owed - moved;
      }
    }
  }

  void GiveChangeBack() {
    // Change that no cash-like row could give stayed in the shares, and the balancing put it on
    // the main register's receipt.
    for (size_t at = 0; at < change_taken_.size(); ++at) {
      if (change_taken_[at] == Currency(0)) continue;
      // Entries were pushed once per pay type in the copy's order, so the position here is also
      // the row's index on the main register. Its payment thus exceeds its receipt by the change.
      const Value own = GenGetItem(MainPays(), static_cast<int32_t>(at));
      own.Set(u"сумма", Sum(own) + change_taken_[at]);
    }
  }

  const Value pays_;
  const Value list_;
  // Starts as the sum the client owes, falls by the limited pay type and by what the first pass
  // places, and is the divisor in the second pass.
  Currency client_sum_;
  const Value form_;
  const int32_t mode_;
  const Value copy_;
  const Value main_;
  const Currency paid_;
  const Value workplace_;
  const bool prepayment_;
  Currency change_;
  // Stays 0 when no pay type has a goods limit that counts.
  Value limited_ = 0;
  Value goods_;
  bool headroom_flag_ = false;
  std::map<int32_t, Currency> headroom_;
  Currency total_headroom_;
  // What the first pass put on each register, by register number.
  std::map<int32_t, Currency> given_;
  std::vector<Currency> change_taken_;
};

}  // namespace

// A payment still awaited counts the same as one made. The registers are searched as well as the
// form, because their pay rows carry these flags themselves.
bool CheckIsPartlyPaid(const Value& form) {
  if (GenToBoolean(form.Call(u"чекчастичнооплачен", false))) return true;
  for (const Register kkm : DataModule::Get().Registers()) {
    const Value pays = kkm.value().Get(u"видыоплаты");
    if (pays.IsEmpty() || !pays.IsObject()) continue;
    for (const Value pay : pays)
      if (GenToBoolean(pay.Get(u"естьоплата")) || GenToBoolean(pay.Get(u"естьожиданиеоплаты"))) return true;
  }
  return false;
}

// A new split clears the registers' pay rows and resets their payment flags, so it is refused once
// something has been paid or closed, and for a return by number.
bool требуетсяраспределитьсуммыпоккм_бул(const Value& form) {
  if (GenToBoolean(form.Get(u"этовозвратпономеру"))) return false;
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", false))) return false;
  return !CheckIsPartlyPaid(form);
}

void mapsumonkkm(const Value& form) {
  if (!требуетсяраспределитьсуммыпоккм_бул(form)) return;
  const Value pays = form.Get(u"видыоплаты");
  const Currency amount = GenToFloat(form.Get(u"промежуточныйитог"));
  const Value list = Data().Get(u"списокккм");
  // The split appends rows and finds them by index, so old rows would shift every pay type.
  for (const Register kkm : DataModule::Get().Registers())
    if (kkm_isinited_бул(kkm)) kkm.value().Get(u"видыоплаты").Call(u"очистить");
  domapsumonkkm_бул(pays, list, amount, form, 2);
}

// A hook may take over the whole split, and its answer is then the result. True also covers the
// case where no register has a sum and nothing is written.
bool domapsumonkkm_бул(Value pays, Value list, Currency client_sum, Value form, int32_t mode) {
  const HookName hook{u"ProtectedModules.DoMapSumOnKKM_бул.ПредОбработка"};
  Value sum_ref = client_sum;
  Value mode_ref = mode;
  if (auto taken = PreProcess(FindHook(hook, ByRef(form)), ByRef(pays), ByRef(list), ByRef(sum_ref),
                              ByRef(form), ByRef(mode_ref)))
    return GenToBoolean(*taken);
  // The hook receives the sum and the mode by reference, so both are read back before use.
  client_sum = GenToFloat(sum_ref);
  mode = GenToInteger(mode_ref);

  const Value data = Data();
  const int32_t in_use = GenToInteger(data.Get(u"использоватьккм"));
  if (in_use == 0 || in_use > Count(list)) return false;
  int32_t count = 0;
  Value main;
  if (GenToBoolean(data.Get(u"работаснесколькимиккм"))) {
    // Running from the end leaves the first register with a sum as the main one, unless the
    // register in use has a sum too. With sums 0, 50 and 70, register 2 is the main one when
    // register 1 is in use, and register 3 when register 3 is.
    for (int32_t i = Count(list) - 1; i >= 0; --i) {
      const Value kkm = GenGetItem(list, i);
      if (GenToFloat(kkm.Get(u"сумма")) == Currency(0)) continue;
      ++count;
      main = kkm;
    }
    const Value used = GenGetItem(list, in_use - 1);
    if (GenToFloat(used.Get(u"сумма")) != Currency(0)) main = used;
  } else {
    count = 1;
    main = GenGetItem(list, in_use - 1);
    if (GenToFloat(main.Get(u"сумма")) == Currency(0)) return true;
  }
  if (count == 0) return true;
  // The split over several registers uses up the sums of the copy; the caller's pay types keep
  // theirs, which the final comparison in mode 4 relies on.
  const Value copy = pays.Call(u"скопировать");
  const Currency paid = GenToFloat(copy.Call(u"итог", u"Сумма"));
  if (count == 1) {
    SplitOnOneRegister(pays, copy, main, paid, form);
    return true;
  }
  return MultiRegisterSplit(pays, list, client_sum, form, mode, copy, main, paid).Run();
}

}  // namespace tillon::cashier
