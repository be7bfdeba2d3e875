// The taxes that a register must know and the receipt shows. All amounts include their taxes; of
// several taxes in a group each is taken from what the ones before it leave.
#include <algorithm>

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/compiled/layout/template_sections.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

// Rows that agree in all five columns become one row in FoldedOrEmpty; a difference in any of
// them, such as the calculated-rate flag, keeps them apart.
constexpr QStringView kTaxFold = u"КодНалоговойГруппы,КодНалога,Ставка,НалогВККМ,РасчетнаяСтавкаНДС";

// Without `digits` the configuration is called with one argument, so its own default precision
// applies.
Currency RoundSum(Currency sum, std::optional<int32_t> digits = {}) {
  const Value global = AppDispatch();
  return GenToFloat(digits ? global.Call(u"округлитьсумму", sum, *digits)
                           : global.Call(u"округлитьсумму", sum));
}

// A taxed composition line of one register, while the check discount is spread.
struct GroupRow {
  Value group;  // a copy of the line's tax group
  Currency sum;
  Value tax_number;
  Value section;
};

// The folded tax table, or Empty when it has no row.
Value FoldedOrEmpty(const Value& table) {
  // The fold works on the caller's table itself, and the same table is returned.
  table.Call(u"свернуть", kTaxFold, u"Сумма,СуммаНалога");
  return GenToInteger(table.Call(u"количество")) == 0 ? Value() : table;
}

// Tax numbers and sections as a table lookup compares them: numbers by value, else by their text.
bool SameKey(const Value& a, const Value& b) {
  // A number 1 and a text "1" are different keys: they are not both numbers, and their types
  // differ.
  if (a.IsNumber() && b.IsNumber()) return GenToFloat(a) == GenToFloat(b);
  return a.Type() == b.Type() && GenString(a) == GenString(b);
}

// Covers both a missing group and a group without taxes, so the callers may take row 0 after this
// test.
bool IsEmptyGroup(const Value& group) {
  return group.IsEmpty() || GenToInteger(group.Call(u"количество")) == 0;
}

// What both tag lists below read: a tax row, and a flag that the caller works out because it is
// not taken from the row.
struct CheckTax {
  Value row;
  bool calculated;
};
constexpr TagRow<CheckTax> kCheckTaxTags[] = {
    {u"<КодНалога>", [](const CheckTax& t) { return t.row.Get(u"кодналога"); }, kCodeFormat},
    {u"<НазваниеНалога>", [](const CheckTax& t) { return t.row.Get(u"наименованиеналога"); }},
    {u"<СтавкаНалога>", [](const CheckTax& t) { return t.row.Get(u"ставка"); }, kCodeFormat},
    {u"<ТекстДляЧека>", [](const CheckTax& t) { return t.row.Get(u"текстдлячека"); }},
    {u"<СуммаСНалогом>", [](const CheckTax& t) { return t.row.Get(u"сумма"); }, kMoneyFormat},
    {u"<СуммаНалога>", [](const CheckTax& t) { return t.row.Get(u"сумманалога"); }, kMoneyFormat},
    {u"<РасчетнаяСтавкаНДС>", [](const CheckTax& t) { return Value(FlagText(t.calculated)); }},
};

// These rows come straight from the line's tax group, before any amount is worked out, so there
// are no sum tags; one written in the template block would stay in the text as it is.
constexpr TagRow<CheckTax> kLineTaxTags[] = {
    {u"<КодНалога>", [](const CheckTax& t) { return t.row.Get(u"кодналога"); }, kCodeFormat},
    {u"<НазваниеНалога>", [](const CheckTax& t) { return t.row.Get(u"наименованиеналога"); }},
    {u"<СтавкаНалога>", [](const CheckTax& t) { return t.row.Get(u"ставка"); }, kCodeFormat},
    {u"<ТекстДляЧека>", [](const CheckTax& t) { return t.row.Get(u"текстдлячека"); }},
    {u"<РасчетнаяСтавкаНДС>", [](const CheckTax& t) { return Value(FlagText(t.calculated)); }},
};

struct CertificatePay {
  Value row;
  Value form;
};

// `otherwise` is evaluated by the caller beforehand, so the fallback is read even when the row has
// a certificate.
Value CertificateOr(const CertificatePay& c, QStringView member, const Value& otherwise) {
  const Value certificate = c.row.Get(u"сертификат");
  return certificate.IsEmpty() ? otherwise : certificate.Get(member);
}

constexpr TagRow<CertificatePay> kCertificateTags[] = {
    {u"<КодВидаСертификата>",
     [](const CertificatePay& c) { return c.row.Get(u"видсертификата").Get(u"код"); }, kCodeFormat},
    {u"<НазваниеВидаСертификата>",
     [](const CertificatePay& c) { return c.row.Get(u"видсертификата").Get(u"наименование"); }},
    {u"<КодСертификата>", [](const CertificatePay& c) { return c.row.Get(u"кодсертификата"); }},
    {u"<НомерВидаОплатыСертификатом>",
     [](const CertificatePay& c) { return c.row.Get(u"видсертификата").Get(u"номервидаоплаты"); },
     kCodeFormat},
    {u"<НазваниеСертификата>",
     [](const CertificatePay& c) { return CertificateOr(c, u"наименование", QString()); }},
    {u"<ТекстДляЧекаСертификат>",
     [](const CertificatePay& c) {
       return CertificateOr(c, u"текстдлячека", c.row.Get(u"видсертификата").Get(u"текстдлячека"));
     }},
    {u"<СуммаСертификата>", [](const CertificatePay& c) { return c.row.Get(u"сумма"); }, kMoneyFormat},
    {u"<НоминалСертификата>", [](const CertificatePay& c) { return c.row.Get(u"номинал"); }, kMoneyFormat},
    // A row without a certificate has no balance to show.
    {u"<ОстатокСертификата>",
     [](const CertificatePay& c) {
       const Value certificate = c.row.Get(u"сертификат");
       if (certificate.IsEmpty()) return Value(QString());
       const Currency balance = GenToFloat(certificate.Get(u"остаток"));
       const Currency sum = GenToFloat(c.row.Get(u"сумма"));
       const bool sale = GenToBoolean(c.form.Get(u"типчека_продажа"));
       // A sale spends the certificate and any other check gives the sum back: with a balance of
       // 500 and a sum of 200 the text shows 300 for a sale and 700 otherwise. The value is
       // already formatted, hence no format in this row.
       return Value(FormatValue1C(sale ? balance - sum : balance + sum, kMoneyFormat));
     }},
};

}  // namespace

// The tax is inside the amount, so the divisor is 100 plus the rate: 120 at 20 percent gives 120 *
// 20 / 120 = 20. Multiplying before dividing avoids rounding an intermediate quotient. A negative
// amount gives a negative tax, which the discount rows of calculatetaxes rely on.
Currency calculatetaxsum(Currency amount, const Value& rate) {
  const Currency percent = GenToFloat(rate);
  return RoundSum(amount.MulDiv(percent, Currency(100) + percent, Rounding::kHalfEven), 2);
}

// Adds one row per tax of the group and nothing for a group without taxes. `amount` and `discount`
// are copies that shrink from tax to tax: 120 with taxes of 20 and 5 percent gives a row of 120
// with tax 20, then a row of 100 with tax 4.76. The order of the group therefore changes the
// result.
void lcopytable(const Value& target, const Value& group, Currency amount, Currency discount,
                const Value& section) {
  for (const Value tax : group) {
    const Value row = target.Call(u"добавить");
    row.Set(u"кодналога", tax.Get(u"кодналога"));
    row.Set(u"кодналоговойгруппы", tax.Get(u"кодналоговойгруппы"));
    row.Set(u"секция", section);
    row.Set(u"сумма", amount);
    row.Set(u"суммаскидкиначек", discount);
    const Value rate = tax.Get(u"ставка");
    const Currency amount_tax = calculatetaxsum(amount, rate);
    const Currency discount_tax = calculatetaxsum(discount, rate);
    row.Set(u"сумманалога", amount_tax);
    row.Set(u"сумманалогаскидкиначек", discount_tax);
    // Reduced after the row has taken the amount, so the row shows the sum with its own tax and
    // the next tax starts from what is left.
    amount -= amount_tax;
    discount -= discount_tax;
    row.Set(u"наименованиеналога", tax.Get(u"наименованиеналога"));
    row.Set(u"ставка", rate);
    row.Set(u"налогвккм", tax.Get(u"налогвккм"));
    row.Set(u"текстдлячека", tax.Get(u"текстдлячека"));
  }
}

// Appends this register's rows to the form's налогивчеке and neither clears nor folds it, so a
// second call would count the register twice; gettaxesbysection does both around the calls. When
// the register has its own fiscal-data rows, they replace the check's composition and the check
// discount is taken ready from the register; otherwise the discount is worked out and spread over
// the lines here.
void calculatetaxes(const Register& kkm, const Value& form) {
  const Value number = kkm.value().Get(u"номер");
  if (form.Get(u"составчека").Call(u"найти", number, u"НомерЛУККМ").IsEmpty()) return;
  const Value ofd_rows = kkm.value().Get(u"составчекаофд");
  // A table without rows counts as no table, and the check's composition is used.
  const bool ofd_mode = !ofd_rows.IsEmpty() && GenToInteger(ofd_rows.Call(u"количество")) > 0;

  Currency discount;
  Currency paid_as_discount;
  Currency weighted;
  std::vector<GroupRow> groups;
  Value discount_table;
  if (!ofd_mode) {
    discount_table = NewObject(u"таблицазначений");
    // Called for the total in `discount` and the rows in `discount_table`; the returned text is
    // dropped.
    _getdiscount_стр(kkm, {}, 0, discount, 1, {}, form, discount_table, 0, {});
  }
  const int32_t mode = GenToInteger(form.Get(u"текущийрежимчека"));
  if (mode == 2) discount = Currency(0);

  // What payments that count as discount, or that the register has no number for, paid of each
  // line.
  std::map<int32_t, Currency> line_payments;
  if (!ofd_mode) {
    const Value payments = kkm.value().Get(u"видыоплаты");
    if (!payments.IsEmpty()) {
      for (const Value pay : payments) {
        const Value by_goods = pay.Get(u"потоварам");
        // A payment without a breakdown by goods cannot be assigned to lines and is left out.
        if (by_goods.IsEmpty()) continue;
        const Value kind = pay.Get(u"строкаво").Get(u"строкакэш");
        if (!GenToBoolean(kind.Get(u"учитыватькакскидку")) && GenToInteger(kind.Get(u"номероплатывккм")) != 0)
          continue;
        for (const Value part : by_goods)
          line_payments[GenToInteger(part.Get(u"строкиномер"))] += GenToFloat(part.Get(u"сумма"));
      }
    }
  }

  const Value taxes_in_check = form.Get(u"налогивчеке");
  const Value composition = ofd_mode ? ofd_rows : form.Get(u"составчека");
  for (Value line : composition) {
    const Value group = line.Get(u"налоговаягруппа");
    if (group.IsEmpty() || GenToInteger(line.Get(u"тип")) == 2 || !isvalidkkm_бул(kkm.value(), line))
      continue;
    // The influence is used as a factor: -1 makes the line lower the taxed amounts, and 0 leaves
    // it out entirely.
    const int32_t influence = GenToInteger(form.Call(u"влияниепокупкинасуммучека", ByRef(line)));
    if (influence == 0) continue;
    Currency goods_discount;
    if (!ofd_mode) {
      // The discount found for the goods is taken from this line and off the total, so that it is
      // not spread again below. Its row is deleted, so a second line with the same goods code does
      // not get the same discount twice.
      Value found = discount_table.Call(u"найти", line.Get(u"код"), u"КодТовара");
      if (!found.IsEmpty()) {
        goods_discount = GenToFloat(found.Get(u"СуммаСкидки"));
        discount_table.Call(u"удалить", ByRef(found));
        discount -= goods_discount;
      }
    }
    GroupRow& row = groups.emplace_back();
    row.group = group.Call(u"скопировать");
    // The register's number of the group's first tax stands for the whole group when rows are
    // folded below; a group without taxes gets 0.
    row.tax_number = IsEmptyGroup(row.group) ? Value(0) : GenGetItem(row.group, 0).Get(u"налогвккм");
    if (mode != 2) {
      const Currency line_sum = GenToFloat(line.Get(u"суммапокупки")) - GenToFloat(line.Get(u"суммаскидки"));
      Currency paid;
      const auto entry = line_payments.find(GenToInteger(line.Get(u"номерстроки")));
      if (entry != line_payments.end()) {
        paid = entry->second;
        // A line takes no more than its own sum, and the rest waits for a later line with the same
        // number. With 150 paid and a line of 100, 100 is used here and 50 stays in the map; a
        // payment used up is erased.
        if (paid > line_sum) {
          entry->second = paid - line_sum;
          paid = line_sum;
        } else {
          line_payments.erase(entry);
        }
      }
      // A line whose discount exceeds its price counts as 0, not as a negative amount.
      row.sum = std::max(line_sum - paid, Currency(0));
      paid_as_discount += paid;
    } else {
      row.sum = GenToFloat(line.Get(u"суммапорежимучека"));
    }
    row.section = line.Get(u"секция");
    // The signed total of the lines is the divisor when the check discount is spread.
    weighted += row.sum * influence;
    // The table gets the amount less the goods discount, while row.sum keeps the amount before it,
    // as the weight for the spread. A line that comes to 0 adds no rows.
    if (row.sum - goods_discount != Currency(0))
      lcopytable(taxes_in_check, group, (row.sum - goods_discount) * influence, Currency(0), row.section);
  }

  if (ofd_mode) {
    Currency rest = GenToFloat(kkm.value().Get(u"суммаскидкиначекофд"));
    if (rest <= Currency(0) || groups.empty()) return;
    // The register's check discount goes to the largest amounts of a tax and section first.
    struct Folded {
      Value tax_number;
      Value section;
      Currency sum;
      const GroupRow* first;
    };
    // `first` points into `groups`, which must not grow from here on, or the pointers would
    // dangle.
    std::vector<Folded> folded;
    for (const GroupRow& row : groups) {
      const auto same = std::find_if(folded.begin(), folded.end(), [&](const Folded& f) {
        // Lines are joined by tax number and section; the tax group of the first such line serves
        // for all of them.
        return SameKey(f.tax_number, row.tax_number) && SameKey(f.section, row.section);
      });
      if (same == folded.end()) {
        folded.push_back({row.tax_number, row.section, row.sum, &row});
      } else {
        same->sum += row.sum;
      }
    }
    // A stable sort keeps equal sums in the order of the lines, so the same check gives the same
    // distribution.
    std::stable_sort(folded.begin(), folded.end(),
                     [](const Folded& a, const Folded& b) { return a.sum > b.sum; });
    for (const Folded& f : folded) {
      // With a discount of 130 and sums of 100 and 80, the first takes 100 and the second 30. The
      // part goes in as a negative amount, and the separate discount columns get 0 on this path.
      const Currency part = f.sum <= rest ? f.sum : rest;
      lcopytable(taxes_in_check, f.first->group, -part, Currency(0), f.section);
      rest -= part;
      if (rest <= Currency(0)) break;
    }
    return;
  }

  // Payments counted as discount have already lowered the line amounts above, so they come off the
  // total before the rest is spread.
  discount = RoundSum(discount - paid_as_discount);
  // The second test also keeps the division below from having a zero divisor.
  if (discount == Currency(0) || weighted == Currency(0)) return;
  Currency spread;
  for (GroupRow& row : groups) {
    // From here row.sum is no longer the line's amount but its share of the discount. Three lines
    // of 100 and a discount of 10 give 3.33 each.
    row.sum = RoundSum(row.sum.MulDiv(discount, weighted, Rounding::kHalfEven), 2);
    spread += row.sum;
  }
  // The last row takes what rounding leaves, so the shares add up exactly: in that example they
  // make 9.99, and the last one becomes 3.34.
  if (!groups.empty() && spread != discount) groups.back().sum += discount - spread;
  // The share lowers the taxed amount and is also recorded as a positive sum in the discount
  // columns, which gettaxesdiscount reads.
  for (const GroupRow& row : groups) lcopytable(taxes_in_check, row.group, -row.sum, row.sum, row.section);
}

void gettaxesbysection(const Value& form) {
  const Value taxes = form.Get(u"налогивчеке");
  // Cleared before the mode is tested, so a check in mode 3 ends with an empty table and not with
  // the taxes of an earlier calculation.
  taxes.Call(u"очистить");
  if (GenToInteger(form.Get(u"текущийрежимчека")) == 3) return;
  for (const Register kkm : DataModule::Get().Registers()) {
    if (kkm_getintparam_инт(kkm, u"БезНДС"_s, 0) == 1) continue;
    calculatetaxes(kkm, form);
  }
  // Joins the rows of the lines with the negative rows of the discounts: 120 and -20 of the same
  // tax and section become 100. It runs once, after the last register has added its rows.
  taxes.Call(u"свернуть",
             u"КодНалоговойГруппы,КодНалога,Секция,НаименованиеНалога,Ставка,НалогВККМ,ТекстДляЧека",
             u"Сумма,СуммаНалога,СуммаСкидкиНаЧек,СуммаНалогаСкидкиНаЧек");
}

Value gettaxesstruct() {
  const Value table = NewObject(u"таблицазначений");
  const Value columns = table.Get(u"колонки");
  // FoldedOrEmpty names these same columns as keys and sums, so a change here has to be made there
  // too.
  for (const QStringView name : {u"КодНалога", u"КодНалоговойГруппы", u"Ставка", u"НалогВККМ", u"Сумма",
                                 u"СуммаНалога", u"РасчетнаяСтавкаНДС"})
    columns.Call(u"добавить", name);
  return table;
}

Value gettaxesonbuy(const Value& line) {
  const Value group = line.Get(u"налоговаягруппа");
  if (group.IsEmpty()) return {};
  const Value table = gettaxesstruct();
  const Currency by_mode = GenToFloat(line.Get(u"суммапорежимучека"));
  // The sum by calculation mode is used when it is above 0, otherwise the price less the line's
  // discount.
  Currency amount = by_mode > Currency(0)
                        ? by_mode
                        : GenToFloat(line.Get(u"суммапокупки")) - GenToFloat(line.Get(u"суммаскидки"));
  for (const Value tax : group) {
    const Value row = table.Call(u"добавить");
    row.Set(u"кодналога", tax.Get(u"кодналога"));
    row.Set(u"кодналоговойгруппы", tax.Get(u"кодналоговойгруппы"));
    row.Set(u"ставка", tax.Get(u"ставка"));
    row.Set(u"налогвккм", tax.Get(u"налогвккм"));
    row.Set(u"сумма", amount);
    const Currency tax_sum = calculatetaxsum(amount, row.Get(u"ставка"));
    row.Set(u"сумманалога", tax_sum);
    // getadditionaldataex_вар changes this to true when the method of the position asks for it.
    row.Set(u"расчетнаяставкандс", false);
    amount -= tax_sum;
  }
  return FoldedOrEmpty(table);
}

// Reads the table that gettaxesbysection leaves in the form and computes nothing itself, so that
// has to run first.
Value gettaxesdiscount(const Register& kkm, const Value& form) {
  const Value table = gettaxesstruct();
  const DataModule data = DataModule::Get();
  for (const Value tax : form.Get(u"налогивчеке")) {
    Value section = tax.Get(u"секция");
    const Register serving = data.RegisterForSection(section);
    // A row belongs to the register that serves its section; a section that no register serves is
    // left out.
    if (serving.IsEmpty() || !двацелыхравны_бул(serving.Number(), kkm.Number())) continue;
    const Value row = table.Call(u"добавить");
    row.Set(u"кодналога", tax.Get(u"кодналога"));
    row.Set(u"кодналоговойгруппы", tax.Get(u"кодналоговойгруппы"));
    row.Set(u"ставка", tax.Get(u"ставка"));
    row.Set(u"налогвккм", tax.Get(u"налогвккм"));
    row.Set(u"сумма", tax.Get(u"суммаскидкиначек"));
    row.Set(u"сумманалога", tax.Get(u"сумманалогаскидкиначек"));
    row.Set(u"расчетнаяставкандс", false);
  }
  return FoldedOrEmpty(table);
}

// Joins one filled block per tax row of this register's sections; with a blank template block the
// result is empty.
QString gettaxesoncheck_стр(const Register& kkm, const QString& model, const Value& form) {
  const QString block = gettxtmodelpath(model, u"taxesoncheck"_s, kkm.value(), form);
  QString result;
  for (const Value tax : form.Get(u"налогивчеке")) {
    if (!isvalidsectionforkkm_бул(kkm.value(), GenToInteger(tax.Get(u"секция")))) continue;
    if (GenTrimAll(block).isEmpty()) continue;
    // The calculated-rate flag is true for a check in mode 2 and is the same for all its taxes.
    result += FillTags(block, kCheckTaxTags, CheckTax{tax, GenToInteger(form.Get(u"текущийрежимчека")) == 2});
  }
  return result;
}

QString gettaxesonbuy_стр(const Value& line, const QString& model, const Register& kkm, const Value& form,
                          const Value& registration_data) {
  const QString block = gettxtmodelpath(model, u"taxesonbuy"_s, kkm.value(), form);
  if (GenIsBlankString(block)) return {};
  const Value group = line.Get(u"налоговаягруппа");
  if (IsEmptyGroup(group)) return {};
  bool calculated = false;
  if (!registration_data.IsEmpty()) {
    // Taxes that are present but Empty mean that the position is registered without them, so the
    // receipt shows none. Registration data without the key does not stop the printing.
    if (GenToBoolean(registration_data.Call(u"свойство", u"Налоги")) &&
        registration_data.Get(u"налоги").IsEmpty())
      return {};
    if (GenToBoolean(registration_data.Call(u"свойство", u"РасчетнаяСтавкаНДС")))
      calculated = GenToBoolean(registration_data.Get(u"расчетнаяставкандс"));
  }
  QString result;
  for (const Value tax : group) result += FillTags(block, kLineTaxTags, CheckTax{tax, calculated});
  return result;
}

QString getpaysertificates_стр(const Register& kkm, const QString& model, const Value& form) {
  const QString block = gettxtmodelpath(model, u"certificate"_s, kkm.value(), form);
  QString result;
  for (const Value row : form.Get(u"сертификаты")) {
    if (GenTrimAll(block).isEmpty()) continue;
    // The form goes along with the row because the balance tag needs to know whether the check is
    // a sale.
    result += FillTags(block, kCertificateTags, CertificatePay{row, form});
  }
  return result;
}

}  // namespace tillon::cashier
