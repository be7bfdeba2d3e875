// Free-price sales into a section, repeating a line, moving a line to another section, and the
// form's fields of the current line.

#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"

namespace tillon::cashier {

using namespace goods;

namespace {

// The section sum limit: true when `added` more would pass it.
bool OverSectionMaximum(const Value& section, const Value& form, Currency added) {
  // A limit of 0 switches the test off. The sum is rounded to 2 digits before the comparison, and
  // a sum equal to the limit passes: with a limit of 100 and 30 already in the section, 70 more is
  // accepted and 70.01 is not.
  const Currency maximum = GenToFloat(Setting(u"максимальнаясуммавсекцию"));
  if (maximum == Currency()) return false;
  return RoundSum(получитьсуммупосекции(section, form.Get(u"составчека"), Value()) + added, 2) > maximum;
}

}  // namespace

// Each exit resets the form, the refusals through Refuse and the success directly, so the quantity
// is copied out of the form first: clearformandshowmessage puts it back to 1.
bool addtosection(bool check_rights, Currency price, const Value& form) {
  if (GenToBoolean(form.Get(u"просмотрчека"))) return Refuse(form);
  const Currency quantity = GenToFloat(form.Get(u"количество"));
  // With `check_rights` false the right is not asked at all. Otherwise the check mode and check
  // type pick one of the four names, and a missing right is passed to vc_addbuy with the quantity
  // before the form is cleared.
  if (check_rights &&
      !Right(RightByMode(form, u"РегистрацияПоСвободнойЦене"_s, u"АннулированиеВозвратПоСвободнойЦене"_s,
                         u"РегистрацияПокупкиПоСвободнойЦене"_s, u"ВозвратПокупкиПоСвободнойЦене"_s))) {
    vc_addbuy(4, quantity, 0, 0, u"0", 3);
    return Refuse(form);
  }
  if (price == Currency()) return Refuse(form);
  const Value section = form.Call(u"определитьсекцию");
  // The product is what the new line would add, so quantity 2 at price 15 tests 30 more. Code 136
  // is above 0 and is therefore shown as the error.
  if (OverSectionMaximum(section, form, quantity.Times(price, Rounding::kHalfEven))) return Refuse(form, 136);
  Value line;
  const Value goods = Data().Call(u"получитьтовар", 0, u"Код");
  if (!_addbuyincheck(line, goods, QString(), Value(), Currency(1), quantity, price, GenToInteger(section),
                      false, u"Секция"_s, form, QString())) {
    return Refuse(form);
  }
  clearformandshowmessage(0, QString(), form);
  PrintAtOnce(line, form);
  return true;
}

// Registers a new line from the values of `source_line`, not from the form, which is cleared
// before anything is read from the line. The linked goods group is set to 0 first, so a refused
// repeat leaves 0 and only a registered one stores the group of its goods.
bool repeatbuy(const Value& source_line, const Value& form) {
  GoodsModule().последняягруппасвязанныхтоваров = 0;
  if (GenToBoolean(form.Get(u"просмотрчека"))) return Refuse(form);
  clearformandshowmessage(0, QString(), form);
  // From here to the registration a refusal is a plain false, because the form has just been
  // cleared and no message is due.
  if (GenToInteger(form.Get(u"составчека").Call(u"количество")) == 0 || !beforeaddbuy(form)) return false;
  const int32_t type = GenToInteger(source_line.Get(u"тип"));
  if (type == 2 || type == 3 || type == 4) return false;
  // A line whose number is found among the sold certificates is not repeated.
  if (!form.Get(u"сертификатыпроданные")
           .Call(u"найти", source_line.Get(u"номерстроки"), u"НомерСтрокиСоставаЧека")
           .IsEmpty()) {
    return false;
  }
  const Value goods = source_line.Get(u"товар");
  const QString barcode = GenString(source_line.Get(u"штрихкод"));
  // The barcode is looked up among the goods' units only when the line was sold as a unit. In the
  // other case, or when the lookup gives nothing, the coefficient is 1.
  const Value unit = GenToBoolean(source_line.Get(u"этоединица"))
                         ? goods.Get(u"штрихкода").Call(u"найти", barcode)
                         : Value();
  const Currency coefficient = unit.IsEmpty() ? Currency(1) : GenToFloat(unit.Get(u"коэффициент"));
  const Value cut = source_line.Get(u"разрезхарактеристики");
  const QString cut_code = GenValueIsFilled(cut) ? GenString(cut.Get(u"код")) : QString();
  Value line = source_line;
  bool added;
  {
    // The flag covers the registration alone. The inner scope ends before Refuse or
    // clearformandshowmessage runs, so their update of the form's elements happens with the flag
    // already false.
    FormFlag not_refreshing(form, u"необновлятьформу");
    added = _addbuyincheck(line, goods, barcode, unit, coefficient,
                           GenToFloat(source_line.Get(u"количествосостава")),
                           GenToFloat(source_line.Get(u"цена")), GenToInteger(source_line.Get(u"секция")),
                           false, QString(), form, cut_code);
  }
  if (!added) return Refuse(form);
  GoodsModule().последняягруппасвязанныхтоваров = goods.Get(u"группасвязанныхтоваров");
  clearformandshowmessage(0, QString(), form);
  PrintAtOnce(line, form);
  return true;
}

// Moves a line in three steps: the checks, the line's own fields, then its temporary transactions.
// The checks come first so that a refusal leaves the line unchanged.
bool editsection(const Value& line, const Value& section_value, const Value& form) {
  if (GenToBoolean(form.Get(u"просмотр")) || GenToBoolean(form.Call(u"чекчастичнозакрыт", true)))
    return false;
  const Value data = Data();
  // Rounded to a whole number with halves away from zero, so 2.5 gives section 3 and 2.4 gives 2.
  // An entry of 0.4 becomes 0 and is refused below.
  const int32_t section =
      GenToFloat(section_value).Round(0, Rounding::kHalfAway).ToScaled(0, Rounding::kTruncate);
  // Print mode 0 is the one in which PrintAtOnce prints a line as it is registered, so a line is
  // moved only in the other modes.
  if (section == 0 || line.IsEmpty() || Same(line.Get(u"секция"), section) ||
      data.Call(u"праводоступно", u"РедактироватьСекцию") != Value(true) ||
      GenToInteger(data.Get(u"печататькаждуюстроку")) == 0 ||
      !GenToBoolean(line.Get(u"доступендляизменения"))) {
    return Refuse(form);
  }
  // The line still stands in its old section here, so its sum is not yet part of the target's and
  // has to be added: 40 moved onto 70 is tested as 110.
  if (OverSectionMaximum(section, form, GenToFloat(line.Get(u"суммапокупки")))) return Refuse(form, 136);
  Value section_ref = section;
  if (GenToBoolean(data.Get(u"работаснесколькимиккм")) &&
      GenToBoolean(data.Get(u"запретитьпродажувсекциюбезпривязкиккм")) &&
      data.Call(u"получитьккмпосекции", ByRef(section_ref), false).IsEmpty()) {
    return Refuse(form, 0, u"Секции не указана ККМ."_s);
  }
  const Value goods = line.Get(u"товар");
  // Only a line without goods takes its name and tax group from the section. A line with goods
  // keeps its own.
  if (IsEmptyObject(goods)) {
    line.Set(u"наименование",
             u"Секция №"_s + GenString(AppDispatch().Call(u"глФормат", section, u"ЧДЦ=0; ЧН=0; ЧГ=")));
    Value tax_section = section;
    line.Set(u"налоговаягруппа", data.Call(u"получитьналоговуюгруппу", goods, ByRef(tax_section)));
  }
  // Section and register number must be on the line before the transactions are changed, since the
  // calls below read both from it.
  line.Set(u"секция", section);
  Value kkm_section = section;
  line.Set(u"номерлуккм", data.Call(u"получитьккмпосекции", kkm_section).Get(u"номер"));
  const Value transactions = data.Get(u"получитьвремтранзакциичека");
  TransactionBracket bracket(false);
  const int32_t key = LineNumber(line) * 100;
  data.Call(u"изменитьвремтранзакцию", key, kOmitted, kOmitted, line.Get(u"секция"), kOmitted, kOmitted,
            kOmitted, kOmitted, line.Get(u"номерлуккм"));
  const Value own = transactions.Call(u"найти", key, u"Код");
  if (!own.IsEmpty()) {
    const int32_t count = GenToInteger(transactions.Call(u"количество"));
    // The walk starts just after the line's own transaction and stops at the first code of the
    // next hundred, so it relies on the rows being in ascending order of code.
    for (int32_t i = GenToInteger(transactions.Call(u"индекс", own)) + 1; i < count; ++i) {
      const Value row = GenGetItem(transactions, i);
      const int32_t code = GenToInteger(row.Get(u"код"));
      if (code >= key + 100) break;
      const int32_t slot = code - key;
      Value row_section = slot >= 1 && slot <= 7 ? line.Get(u"секция") : row.Get(u"секция");
      data.Call(u"изменитьвремтранзакцию", code, kOmitted, kOmitted, ByRef(row_section), kOmitted, kOmitted,
                kOmitted, kOmitted, line.Get(u"номерлуккм"));
    }
  }
  // Discounts are recalculated while the bracket is still open, after the line and its
  // transactions have their new section.
  form.Call(u"рассчетскидки");
  bracket.End(true);
  clearformandshowmessage(0, QString(), form);
  return true;
}

// Runs on every clearformandshowmessage, so after a reset the form shows the current line again,
// or zeros and empty texts when there is none.
void formfieldtocheckstring(const Value& form) {
  const Value lines = form.Get(u"составчека");
  const Value current = form.Get(u"элтсоставчека").Get(u"текущаястрока");
  if (GenToInteger(lines.Call(u"количество")) == 0 || current.IsEmpty()) {
    clearelements(form);
    return;
  }
  // These eleven names are the ones that clearelements resets. A field added to one list needs
  // adding to the other, or it would keep the value of an earlier line.
  for (const QStringView field :
       {u"код", u"количествосостава", u"наименование", u"остаток", u"продавец", u"процентскидки", u"секция",
        u"суммапокупки", u"суммаскидки", u"цена", u"штрихкод"}) {
    form.Set(field, current.Get(field));
  }
}

void clearelements(const Value& form) {
  // Numeric fields get 0 and the text fields below get an empty string, so each keeps its kind of
  // value.
  for (const QStringView field : {u"код", u"количествосостава", u"остаток", u"процентскидки", u"секция",
                                  u"суммапокупки", u"суммаскидки", u"цена"}) {
    form.Set(field, 0);
  }
  for (const QStringView field : {u"наименование", u"продавец", u"штрихкод"}) form.Set(field, QString());
}

}  // namespace tillon::cashier
