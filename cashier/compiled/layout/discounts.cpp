// The discount, markup, gift and bonus texts of a line or of the check, read from the pairs of
// transactions that the configuration records: a discount transaction with the amount, then a
// description transaction with its kind.
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/compiled/layout/template_sections.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

// A discount entry: one a discount transaction or a goods gift.
struct DiscountEntry {
  // Type and sign both come from the last digit of the transaction type; kind, value and text come
  // later, from the description transaction.
  QString type;  // "" an amount, "%" a percent
  QString sign;  // "-" a discount, "+" a markup
  Value value = 0;
  // Held without a sign; whether it lowers or raises the price is told by `sign`.
  Currency sum;
  QString text;
  Value kind = 0;
  // Set for an automatic discount with a positive add-price code; such an entry prints even when
  // its sum is zero.
  bool add_price = false;
  Value good_code;
  bool round_total = false;
  // Marks a goods gift, which has no sum and would otherwise be skipped as a zero entry.
  bool present = false;
};

// A bonus entry: one a bonus description with a value.
struct BonusEntry {
  Currency sum;
  QString text;
  QString discount_text;  // of the automatic discount described last before it
  // Both flags are the same for the whole call and are filled in just before the tags are
  // replaced.
  QString return_flag;
  QString purchase_flag;
};

// Each row pairs a tag with the getter of its value and, where given, the 1C format for it;
// FillTags puts the values into the template block.
constexpr TagRow<DiscountEntry> kDiscountTags[] = {
    {u"<ТекстДляЧека>", [](const DiscountEntry& e) { return Value(e.text); }},
    {u"<ЗнакСкидки>", [](const DiscountEntry& e) { return Value(e.sign); }},
    {u"<ЗначениеСкидки>", [](const DiscountEntry& e) { return e.value; }, u"ЧРД=.; ЧН=0; ЧГ="},
    {u"<СуммаСкидки>", [](const DiscountEntry& e) { return Value(e.sum); }, kMoneyFormat},
    {u"<ВидСкидки>", [](const DiscountEntry& e) { return Value(e.type); }},
    {u"<ТипСкидки>", [](const DiscountEntry& e) { return e.kind; }, kCodeFormat},
    {u"<ЭтоДопЦена>", [](const DiscountEntry& e) { return Value(e.add_price); }, kFlagFormat},
    {u"<ЭтоОкруглениеИтогаЧека>", [](const DiscountEntry& e) { return Value(e.round_total); }, kFlagFormat},
    {u"<ЭтоПодарок>", [](const DiscountEntry& e) { return Value(e.present); }, kFlagFormat},
};

constexpr TagRow<BonusEntry> kBonusTags[] = {
    {u"<ТекстДляЧека>", [](const BonusEntry& e) { return Value(e.text); }},
    {u"<СуммаБонуса>", [](const BonusEntry& e) { return Value(e.sum); }, kMoneyFormat},
    {u"<ЭтоВозврат>", [](const BonusEntry& e) { return Value(e.return_flag); }},
    {u"<ЭтоРежимПокупки>", [](const BonusEntry& e) { return Value(e.purchase_flag); }},
    {u"<ТекстДляЧекаИзСкидки>", [](const BonusEntry& e) { return Value(e.discount_text); }},
};

// One payment of the register and the description of its kind.
struct Payment {
  Value pay;
  Value kind;
};

// The payment has no payment number on the register and its kind is marked to count as a discount.
// getdiscountpay_стр adds up the unmarked payments with number 0, so the two tests must stay in
// step.
bool CountsAsDiscount(const Value& kind) {
  return GenToInteger(kind.Get(u"номероплатывккм")) == 0 && GenToBoolean(kind.Get(u"учитыватькакскидку"));
}

constexpr TagRow<Payment> kPaymentTags[] = {
    {u"<ТекстДляЧека>", [](const Payment& p) { return p.kind.Get(u"текстдлячека"); }},
    {u"<НазваниеВидаОплаты>", [](const Payment& p) { return p.kind.Get(u"наименование"); }},
    {u"<НомерВидаОплаты>", [](const Payment& p) { return p.kind.Get(u"видоплаты"); }, kCodeFormat},
    {u"<НомерОплатыВККМ>", [](const Payment& p) { return p.kind.Get(u"номероплатывккм"); }, kCodeFormat},
    {u"<ТипКарты>", [](const Payment& p) { return p.pay.Get(u"cardtype"); }},
    {u"<НомерКарты>", [](const Payment& p) { return p.pay.Get(u"cardnumber"); }},
    {u"<RRN>", [](const Payment& p) { return Value(GenTrimAll(GenString(p.pay.Get(u"rrn")))); }},
    {u"<AuthCode>", [](const Payment& p) { return Value(GenTrimAll(GenString(p.pay.Get(u"authcode")))); }},
    {u"<УчитыватьКакСкидку>", [](const Payment& p) { return Value(FlagText(CountsAsDiscount(p.kind))); }},
    {u"<СуммаВидаОплаты>", [](const Payment& p) { return p.pay.Get(u"сумма"); }, kMoneyFormat},
    {u"<НомерЗаказаСберПлатиQR>",
     [](const Payment& p) {
       // The reference number is given for this one web payment system; for another, or for none,
       // the tag gets an empty text.
       const QString system = GenString(p.kind.Get(u"названиеплатежнойсистемывеб"));
       return !GenIsBlankString(system) && system == u"SberPayQR" ? p.pay.Get(u"rrn") : Value(QString());
     }},
};

Currency Abs1C(const Value& number) { return GenToFloat(AppDispatch().Call(u"абс", number)); }
Value CommonNumber(const Value& value) { return AppDispatch().Call(u"общчисло", value, 0); }
Currency RoundSum(Currency sum) { return GenToFloat(AppDispatch().Call(u"округлитьсумму", sum)); }

// The text of the discount card of a transaction: the check's own card when the codes agree.
QString CardText(const Value& form, const Value& transaction) {
  // The card held by the form spares a lookup in the data module. Codes are compared as trimmed
  // texts, so padding does not make them differ.
  const Value card = form.Get(u"дисконтнаякарта");
  const Value code = transaction.Get(u"кодтовара");
  if (!card.IsEmpty() && GenTrimAll(GenString(card.Get(u"код"))) == GenTrimAll(GenString(code)))
    return GenString(card.Get(u"текстдлячека"));
  return GenString(DataModule::Get().value().Call(u"получитьдисконтнуюкарту", code).Get(u"текстдлячека"));
}

// The text of discount `code` within the automatic scheme `scheme`; empty when the cache knows none.
// `add_price` is set when the discount is found.
QString AutomaticDiscountText(const Value& cache, const Value& scheme, const Value& code, bool* add_price) {
  // The lookup has two steps, the scheme by its code and then the discount among that scheme's
  // discounts.
  const Value automatic = cache.Get(u"автскидки").Call(u"найти", CommonNumber(scheme), u"Код");
  if (automatic.IsEmpty()) return {};
  const Value discount = automatic.Get(u"скидки").Call(u"найти", code, u"Код");
  // Cleared once the scheme is found, so a missing discount leaves false; when the scheme itself
  // is missing, the caller's value stays as it was.
  if (add_price) *add_price = false;
  if (discount.IsEmpty()) return {};
  if (add_price) *add_price = GenToFloat(discount.Get(u"коддопцены")) > Currency(0);
  return GenString(discount.Get(u"текстдлячека"));
}

// Whether the goods receipt of this register prints the whole check on one register.
bool PrintsOnOneRegister(const Register& kkm) {
  // A register without these parameters gives no object, which counts as "no".
  const Value parameters = kkm_getparam(kkm, u"ПараметрыТоварногоЧека"_s);
  if (!parameters.IsObject()) return false;
  Value print_on_one;
  // The order matters: the property is read in the last test, after the middle one has found that
  // the structure has it.
  return GenToBoolean(parameters.Get(u"этотоварныйчек")) &&
         GenToBoolean(parameters.Call(u"свойство", u"ПечатьНаОдномККМ", ByRef(print_on_one))) &&
         GenToBoolean(parameters.Get(u"печатьнаодномккм"));
}

// An empty value counts as zero and is not converted.
bool IsZero(const Value& number) { return number.IsEmpty() || GenToFloat(number) == Currency(0); }

}  // namespace

// Gives the part of `amount` that falls to one fiscal-data row of a check line, in proportion to
// price times quantity. The first row takes what the others leave, so the parts add up to the
// amount. With 10.00 over three rows of equal worth and rounding to 0.01, the others get 3.33 each
// and the first 3.34.
Currency распределитьсуммунарегистрацию(Currency amount, const Register& kkm, const Value& ofd_row) {
  // The rows of one check line share its line number.
  const Value filter = NewObject(u"структура", u"НомерСтроки", ofd_row.Get(u"номерстроки"));
  const Value rows = kkm.value().Get(u"составчекаофд").Call(u"найтистроки", filter);
  std::vector<std::pair<Value, Currency>> worth;
  Currency base;
  for (const Value row : rows) {
    const Currency price = GenToFloat(row.Get(u"цена"));
    const Currency quantity = GenToFloat(row.Get(u"количество"));
    worth.emplace_back(row, RoundSum(price.Times(quantity, Rounding::kHalfEven)));
    base += worth.back().second;
  }
  // Without rows for this line there is nothing to divide by, and the amount is returned whole.
  if (worth.empty()) return amount;
  Value row_ref = ofd_row;
  // The configuration compares the given row with the first one found; the result decides who
  // carries the rounding remainder.
  const bool first =
      GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", worth.front().first, ByRef(row_ref)));
  // A line whose rows are all worth nothing has no base: all of it goes to its first row.
  if (base == Currency(0)) return first ? amount : Currency(0);
  const auto share = [&](Currency row_worth) {
    return RoundSum(amount.MulDiv(row_worth, base, Rounding::kHalfEven));
  };
  if (!first) {
    // The worth is computed and rounded just as in the loop above. If the two differed, the shares
    // returned here would not match those the first row subtracts.
    const Currency row_worth = RoundSum(
        GenToFloat(ofd_row.Get(u"цена")).Times(GenToFloat(ofd_row.Get(u"количество")), Rounding::kHalfEven));
    return share(row_worth);
  }
  // Starts at index 1: the first row's own share is never computed, it is the remainder.
  Currency rest = amount;
  for (size_t i = 1; i < worth.size(); ++i) rest -= share(worth[i].second);
  return rest;
}

// Common reader behind the functions below. `line_number` is 0 for the whole check, otherwise it
// selects lines. `mode` picks the result: 1 gives discount texts, 2 bonus texts, 3 the formatted
// sum of bonuses. `total` is set in each mode: discounts add to it and markups subtract.
QString _getdiscount_стр(const Register& kkm, const QString& block_name, int32_t line_number, Currency& total,
                         int32_t mode, const QString& model, const Value& form, const Value& discount_table,
                         const Value& composition_quantity, const Value& ofd_row) {
  const bool for_check = line_number == 0;
  // The check and its lines have separate ranges of four types with matching last digits, so one
  // decoding of the digit below serves both.
  const int32_t first_type = for_check ? 35 : 15;
  const int32_t last_type = for_check ? 38 : 18;
  const int32_t description_type = for_check ? 71 : 70;
  const bool fills_table = for_check && !discount_table.IsEmpty();
  // The caller's table is emptied and its columns are rebuilt before the early return below, so it
  // never keeps rows of an earlier call.
  if (fills_table) {
    discount_table.Call(u"очистить");
    const Value columns = discount_table.Get(u"колонки");
    columns.Call(u"очистить");
    columns.Call(u"добавить", u"КодТовара");
    columns.Call(u"добавить", u"СуммаСкидки");
  }
  // Reset before the returns below, so a check without transactions gives 0 and not the caller's
  // old value.
  total = Currency(0);

  const QString return_flag = FormatValue1C(!GenToBoolean(form.Get(u"типчека_продажа")), kFlagFormat);
  const QString purchase_flag = FormatValue1C(GenToInteger(form.Get(u"текущийрежимчека")) == 1, kFlagFormat);
  // A blank block does not end the call here, because the caller still needs `total`.
  const QString block = gettxtmodelpath(model, block_name, kkm.value(), form);

  const DataModule data = DataModule::Get();
  Value line_ref = line_number;
  // A form without a window identifier supplies its own transactions; otherwise the data module
  // selects them.
  Value transactions = form.Get(u"ид_окна").IsEmpty()
                           ? form.Call(u"получитьтаблицутранзакций", ByRef(line_ref))
                           : data.value().Call(u"получитьвыборкускидок", ByRef(line_ref));
  // Gifts are not transactions, so a check with gifts alone must still go on.
  const Value gifts = form.Get(u"подаркитоварныхскидок");
  if (GenToInteger(transactions.Call(u"количество")) == 0 && GenToInteger(gifts.Call(u"количество")) == 0)
    return {};

  // Rows are merged in two cases: a check of closing type 2 with several registers, or a register
  // that prints the whole check alone.
  bool folds = GenToInteger(form.Get(u"типзакрываемогочека")) == 2 && data.SeveralRegisters();
  if (!folds) folds = PrintsOnOneRegister(kkm);
  if (folds) {
    // Folding joins rows equal in the five named columns and adds up their sums: 5.00 and 7.00
    // become one row of 12.00. Columns not named are lost.
    transactions.Call(u"свернуть", u"ТипТранзакции,Секция,Количество,Цена,КодТовара", u"Сумма");
    // The register number did not survive the fold. The column is added again and filled with this
    // register's number before the rows go to isvalidkkm_бул.
    transactions.Get(u"колонки").Call(u"добавить", u"НомерЛУККМ");
    transactions.Call(u"заполнитьзначения", kkm.value().Get(u"номер"), u"НомерЛУККМ");
  }

  // Amounts are divided among fiscal-data rows when the caller gives both a row and a composition
  // quantity other than zero; otherwise they are taken whole.
  const bool spread = !IsZero(composition_quantity) && !ofd_row.IsEmpty();
  const auto amount = [&](Currency value) {
    return spread ? распределитьсуммунарегистрацию(value, kkm, ofd_row) : value;
  };
  std::vector<DiscountEntry> discounts;
  std::vector<BonusEntry> bonuses;
  // Keeps the discount row itself, since the rounding case below needs its price, which the entry
  // does not hold.
  Value last_discount;
  // Text of the latest automatic discount, waiting for the next bonus with a value.
  QString pending_text;
  for (const Value row : transactions) {
    if (!isvalidkkm_бул(kkm.value(), row)) continue;
    const int32_t type = GenToInteger(row.Get(u"типтранзакции"));
    if (type >= first_type && type <= last_type) {
      last_discount = row;
      DiscountEntry& entry = discounts.emplace_back();
      entry.good_code = row.Get(u"кодтовара");
      const QString digits = FormatValue1C(type, kCodeFormat);
      // The last digit decides: 5 is a discount by amount, 6 a markup by amount, 7 a discount by
      // percent, 8 a markup by percent. So 15 and 35 read alike.
      const int32_t k = GenToInteger(digits.right(1));
      entry.sign = k == 5 || k == 7 ? u"-"_s : u"+"_s;
      entry.type = k == 5 || k == 6 ? QString() : u"%"_s;
      entry.sum = amount(Abs1C(row.Get(u"сумма")));
      // A type 15 row of 50.00 brings the total to 50.00; a type 16 row of 20.00 after it brings
      // it down to 30.00.
      total = entry.sign == u"-" ? total + entry.sum : total - entry.sum;
    } else if (type == description_type && !discounts.empty()) {
      // A description completes the entry added last, so it depends on the order of the rows; with
      // no entry to complete it is passed over.
      DiscountEntry& entry = discounts.back();
      entry.kind = row.Get(u"секция");
      entry.value = row.Get(u"количество");
      // The section tells the kind of discount, and with it what the code and price columns of the
      // description row mean.
      switch (GenToInteger(entry.kind)) {
        case 1: {
          const Value cache = data.value().Get(u"получитьглобальныйкэшскидок");
          // For a fixed discount the price column carries the discount's code.
          const Value fixed = cache.Get(u"фиксскидки").Call(u"найти", row.Get(u"цена"), u"Код");
          entry.text = fixed.IsEmpty() ? QString() : GenString(fixed.Get(u"текстдлячека"));
          break;
        }
        case 2: {
          const Value cache = data.value().Get(u"получитьглобальныйкэшскидок");
          // For an automatic discount the goods code column carries the scheme and the price
          // column the discount within it.
          entry.text =
              AutomaticDiscountText(cache, row.Get(u"кодтовара"), row.Get(u"цена"), &entry.add_price);
          pending_text = entry.text;
          // The table takes amounts, not percents, and needs a goods code. A discount goes in as
          // positive and a markup as negative.
          if (fills_table && entry.type.isEmpty() && !GenIsBlankString(GenString(entry.good_code))) {
            const Value added = discount_table.Call(u"добавить");
            added.Set(u"КодТовара", CommonNumber(entry.good_code));
            added.Set(u"СуммаСкидки", entry.sign == u"-" ? entry.sum : -entry.sum);
          }
          break;
        }
        case 3:
          // A card discount of zero is dropped here; having no sum, it has not changed the total.
          if (entry.sum == Currency(0)) {
            discounts.pop_back();
          } else {
            entry.text = CardText(form, row);
          }
          break;
        case 0:
          // A description of section 0 marks the rounding of the check total when its discount row
          // has the price 2.
          if (!last_discount.IsEmpty() && GenToFloat(last_discount.Get(u"цена")) == Currency(2))
            entry.round_total = true;
          break;
        case 4: {
          // A bonus prints no discount line; its amount stays in the total.
          discounts.pop_back();
          const Value bonus_value = row.Get(u"количество");
          if (!IsZero(bonus_value)) {
            BonusEntry& bonus = bonuses.emplace_back();
            // The text is handed to one bonus and cleared, so the next bonus does not repeat it. A
            // bonus of zero value leaves it waiting.
            bonus.discount_text = pending_text;
            pending_text.clear();
            bonus.sum = amount(GenToFloat(bonus_value));
            bonus.text = CardText(form, row);
          }
          break;
        }
        default: break;
      }
    }
  }

  // Gifts belong to the check as a whole and are left out when single lines are read.
  if (for_check) {
    for (const Value gift : gifts) {
      DiscountEntry& entry = discounts.emplace_back();
      entry.good_code = 0;
      entry.present = true;
      // Gifts are described by automatic schemes, so they carry the same kind as section 2 above.
      entry.kind = 2;
      const Value cache = data.value().Get(u"получитьглобальныйкэшскидок");
      entry.text = AutomaticDiscountText(cache, gift.Get(u"кодсхемы"), gift.Get(u"кодскидки"), nullptr);
    }
  }

  // Tested this late so that the total and the discount table are complete even when the template
  // has no such block.
  if (GenTrimAll(block).isEmpty()) return {};
  QString result;
  switch (mode) {
    case 1:
      for (const DiscountEntry& entry : discounts) {
        // An entry without a sum prints when it is an add-price or a gift.
        if (entry.sum == Currency(0) && !entry.add_price && !entry.present) continue;
        result += FillTags(block, kDiscountTags, entry);
      }
      break;
    case 2:
      for (BonusEntry& bonus : bonuses) {
        bonus.return_flag = return_flag;
        bonus.purchase_flag = purchase_flag;
        result += FillTags(block, kBonusTags, bonus);
      }
      break;
    case 3: {
      // The block is not filled in this mode, but a blank one has already ended the call with an
      // empty text.
      Currency sum;
      for (const BonusEntry& bonus : bonuses) sum += bonus.sum;
      result = FormatValue1C(sum, kMoneyFormat);
      break;
    }
    default: break;
  }
  return result;
}

QString getdiscountoncheck_стр(const Register& kkm, Currency& total, const QString& model,
                               const Value& form) {
  return _getdiscount_стр(kkm, u"discountoncheck"_s, 0, total, 1, model, form, {}, 0, {});
}

QString getbonusoncheck_стр(const Register& kkm, const QString& model, const Value& form) {
  Currency discarded;
  return _getdiscount_стр(kkm, u"bonusoncheck"_s, 0, discarded, 2, model, form, {}, 0, {});
}

// The line number must not be 0, which would read the bonuses of the whole check.
QString getbonusonbuy_стр(const Register& kkm, const Value& line, const QString& model, const Value& form) {
  Currency discarded;
  return _getdiscount_стр(kkm, u"bonusonbuy"_s, GenToInteger(line.Get(u"номерстроки")), discarded, 2, model,
                          form, {}, 0, {});
}

QString getbonusonbuyofd_стр(const Register& kkm, const Value& line, const Value& ofd_row,
                             const QString& model, const Value& form) {
  Currency discarded;
  return _getdiscount_стр(kkm, u"bonusonbuy"_s, GenToInteger(line.Get(u"номерстроки")), discarded, 2, model,
                          form, {}, line.Get(u"количествосостава"), ofd_row);
}

// The number -1 is not 0, so line transactions are read and not those of the check. The result is
// a bare formatted sum.
QString getbonusonbuyall_стр(const Register& kkm, const QString& model, const Value& form) {
  Currency discarded;
  return _getdiscount_стр(kkm, u"buttom_block"_s, -1, discarded, 3, model, form, {}, 0, {});
}

QString getdiscountonbuy_стр(const Register& kkm, const Value& line, Currency& total, const QString& model,
                             const Value& form) {
  return _getdiscount_стр(kkm, u"discountonbuy"_s, GenToInteger(line.Get(u"номерстроки")), total, 1, model,
                          form, {}, 0, {});
}

// The composition quantity and the row together turn on the division of amounts, so `total` is
// this row's part and not the whole line's.
QString getdiscountonbuyofd_стр(const Register& kkm, const Value& line, const Value& ofd_row, Currency& total,
                                const QString& model, const Value& form) {
  return _getdiscount_стр(kkm, u"discountonbuy"_s, GenToInteger(line.Get(u"номерстроки")), total, 1, model,
                          form, {}, line.Get(u"количествосостава"), ofd_row);
}

// Returns the texts of the payments and sets `paid_outside` to the sum of those with register
// payment number 0 that do not count as a discount.
QString getdiscountpay_стр(const Register& kkm, Currency& paid_outside, const QString& model,
                           const Value& form) {
  paid_outside = Currency(0);
  const QString block = gettxtmodelpath(model, u"bonuses"_s, kkm.value(), form);
  QString result;
  const Value payments = kkm.value().Get(u"видыоплаты");
  if (!payments.IsEmpty()) {
    for (const Value pay : payments) {
      const Payment payment{pay, pay.Get(u"строкаво").Get(u"строкакэш")};
      const Currency sum = GenToFloat(pay.Get(u"сумма"));
      if (sum == Currency(0)) continue;
      if (GenToInteger(payment.kind.Get(u"номероплатывккм")) == 0 &&
          !GenToBoolean(payment.kind.Get(u"учитыватькакскидку")))
        paid_outside += sum;
      // The sum is already counted here, so a template without the block loses the text but not
      // the amount.
      if (GenTrimAll(block).isEmpty()) continue;
      result += FillTags(block, kPaymentTags, payment);
    }
  }
  // What was paid outside is capped at what is due after discounts. With a sum of 100.00,
  // discounts of 10.00 and 95.00 paid outside, the result is 90.00. A due amount of zero or less
  // sets no cap.
  const Currency rest = GenToFloat(kkm.value().Get(u"сумма")) - GenToFloat(kkm.value().Get(u"суммаскидки"));
  if (rest > Currency(0) && rest < paid_outside) paid_outside = rest;
  return result;
}

}  // namespace tillon::cashier
