// The buy block of a goods line, of a fiscal-data row, and a set's composition.
#include "cashier/compiled/layout/block_tags.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"

namespace tillon::cashier {
namespace {

constexpr QStringView kF0 = u"ЧДЦ=0; ЧН=0; ЧГ=";
// Neither format groups digits, and both spell out zero: 0 prints as 0.00 here and as 0 with kF0.
constexpr QStringView kF2 = u"ЧДЦ=2; ЧРД=.; ЧН=0.00; ЧГ=";

Currency Number(const Value& value) { return GenToFloat(value); }
QString ZeroEmpty(Currency value) {
  return value == Currency() ? u"ЧН=; ЧГ=; ЧРД=."_s : u"ЧН=; ЧГ=; ЧРД=.; ЧДЦ=2"_s;
}
Currency RoundSum(Currency amount) { return Number(AppDispatch().Call(u"округлитьсумму", amount)); }

// What the registered rows of a line give its block: the discounted price and sum, the marking
// sign of its first row with a code, and the list of its codes.
struct Registered {
  // Minus one means that the registered rows gave no amount. getbuyblock tests for a negative
  // figure and then works from the line's own sums, which keeps zero free as a real result.
  Currency price = Currency(-1);
  Currency sum = Currency(-1);
  bool sign_found = false;
  QString sign;
  QString list;
};

Registered ReadRegistered(const Value& line, const Register& kkm, bool has_list) {
  Registered result;
  if (GenToInteger(kkm.value().Get(u"протоколрегистрации")) <= 0) return result;
  const bool by_ofd_number = GenToInteger(line.Get(u"номерстрокиофд")) > 0;
  // A line with its own fiscal row number is looked up by that number, and its rows then supply
  // just the sign and the codes: price and sum stay at minus one. Otherwise the check line number
  // is the key and the amounts are added up too.
  const Value key = by_ofd_number ? line.Get(u"номерстрокиофд") : line.Get(u"номерстроки");
  const Value rows =
      kkm.value().Get(u"составчекаофд").Call(u"найтистроки", NewObject(u"структура", u"НомерСтроки"_s, key));
  if (GenToInteger(rows.Call(u"количество")) < 1) return result;
  // Summing starts from zero once a row is found. Rows of 100 and 80, one piece each, make 180,
  // and a line quantity of 2 then gives a price of 90, provided rounding leaves such amounts
  // unchanged.
  if (!by_ofd_number) result.price = result.sum = Currency();
  bool first_code = true;
  for (const Value row : rows) {
    // The amount is added before the skip below, so rows after the first code still count towards
    // the sum when no code list is wanted.
    if (!by_ofd_number)
      result.sum +=
          RoundSum(Number(row.Get(u"цена")).Times(Number(row.Get(u"количество")), Rounding::kHalfEven));
    if (result.sign_found && !has_list) continue;
    const QString code = GenTrimAll(GenString(row.Get(u"кодмарки")));
    const bool has_code = !code.isEmpty();
    if (!result.sign_found && has_code) {
      result.sign = getmarkingtagbyvalidationstatus_стр(row.Get(u"статуспроверкикм"));
      result.sign_found = true;
    }
    if (has_list && has_code) {
      // Character 182 stands in for a line feed and goes between codes, not before the first.
      // Character 29, the group separator within a code, becomes a space.
      if (!first_code) result.list += GenChar(182);
      result.list += GenStrReplace(code, GenChar(29), u" "_s);
      first_code = false;
    }
  }
  if (!by_ofd_number) {
    const Currency quantity = Number(line.Get(u"количествосостава"));
    result.price =
        quantity == Currency() ? Currency() : RoundSum(result.sum.DividedBy(quantity, Rounding::kHalfEven));
  }
  return result;
}

}  // namespace

Value getbuyblock(const Value& line, const Register& kkm, const QString& model, const Value& form) {
  // The empty second argument means there is no fiscal row, which makes the shared tag functions
  // read the goods line itself.
  QString block = replacecommonbuytags_стр(line, Value(), kkm, model, form);
  if (block.isEmpty()) return {};
  replaceofdtags_стр(line, Value(), kkm, block, model, form);
  PutTag(block, u"<СтрокиНомер>", line.Get(u"строкиномер"), kF0);
  PutTag(block, u"<ПорядковыйНомер>", line.Get(u"порядковыйномер"), kF0);

  Registered registered = ReadRegistered(line, kkm, GenStrFind(block, u"<СписокКМ>"_s) > 0);
  if (registered.sign_found) {
    const Value marking =
        AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МЛ.Маркировка"_s);
    // The signed names must go in before the plain ones further down, which address the same two
    // tags and serve lines without a sign or with another print setting.
    if (!marking.IsEmpty() && GenToInteger(marking.Get(u"способпечатипризнакамаркировки")) == 0) {
      PutTag(block, u"<Наименование>", GenString(line.Get(u"наименование")) + u" " + registered.sign);
      PutTag(block, u"<НаименованиеДляКассы>",
             GenString(line.Get(u"наименованиедлякассы")) + u" " + registered.sign);
    }
  }
  const QString& sign = registered.sign;
  PutTag(block, u"<ПризнакМаркировки>", registered.sign_found ? sign : QString());
  PutTag(block, u"<ПризнакМаркировкиЛевПробел>", registered.sign_found ? u" " + sign : QString());
  PutTag(block, u"<ПризнакМаркировкиПравПробел>", registered.sign_found ? sign + u" " : QString());
  PutOutside(block, u"<СписокКМ>", registered.sign_found ? Value(registered.list) : Value(QString()));

  const Currency line_sum = Number(line.Get(u"суммапокупкисостава"));
  const Currency line_discount = Number(line.Get(u"суммаскидки"));
  const Currency quantity = Number(line.Get(u"количествосостава"));
  // No usable amount came from the rows, so the line supplies it: a sum of 300 less a discount of
  // 30 gives 270, and a quantity of 3 gives a price of 90. A zero quantity gives a zero price
  // instead of a division.
  if (registered.sum < Currency() || registered.price < Currency()) {
    registered.sum = line_sum - line_discount;
    registered.price = quantity == Currency()
                           ? Currency()
                           : RoundSum(registered.sum.DividedBy(quantity, Rounding::kHalfEven));
  }
  PutTag(block, u"<ЦенаСоСкидкой>", registered.price, kF2);
  PutTag(block, u"<СуммаСоСкидкой>", registered.sum, kF2);
  PutTag(block, u"<Наименование>", GenString(line.Get(u"наименование")));
  PutTag(block, u"<НаименованиеДляКассы>", GenString(line.Get(u"наименованиедлякассы")));

  const Value data = DataModule::Get().value();
  const Value goods = line.Get(u"товар");
  // Decimals are dropped when both settings are on and the goods do not permit fractions: 2 prints
  // as 2 rather than 2.000. A line without goods keeps three decimals.
  const bool whole = GenToBoolean(data.Get(u"контрольдробногоколичества")) &&
                     GenToBoolean(data.Get(u"невыводитьдробнуючастьколичестватовара")) && !goods.IsEmpty() &&
                     !GenToBoolean(goods.Get(u"разрешитьдробноеколичество"));
  PutTag(block, u"<КоличествоСостава>", line.Get(u"количествосостава"),
         whole ? kF0 : u"ЧДЦ=3; ЧРД=.; ЧН=0.000; ЧГ="_s);
  PutTag(block, u"<СуммаПокупкиСостава>", line_sum - line_discount, kF2);
  PutTag(block, u"<СуммаПокупкиСоставаБезСкидки>", line_sum, kF2);
  PutTag(block, u"<СуммаСкидки>", line_discount, kF2);
  const bool each_line = GenToBoolean(data.Get(u"печататькаждуюстроку"));
  Currency unused;
  PutTag(block, u"<DC>", each_line ? getdiscountonbuy_стр(kkm, line, unused, model, form) : QString());
  PutTag(block, u"<BON+>", each_line ? getbonusonbuy_стр(kkm, line, model, form) : QString());

  const Currency extra = Number(line.Get(u"допцена"));
  const Currency original = Number(line.Get(u"оригцена"));
  Currency discount, percent;
  // Original and quantity must be non-zero because their product is the divisor below. With an
  // original price of 100, an extra price of 80, a quantity of 2 and a line sum of 160, the
  // discount is 40 and the percent is (1 - 160/200) * 100 = 20.
  if (extra != Currency() && line_sum != Currency() && original != Currency() && quantity != Currency()) {
    discount = (original - extra).Times(quantity, Rounding::kHalfEven);
    percent =
        (Currency(1) - line_sum.DividedBy(original.Times(quantity, Rounding::kHalfEven), Rounding::kHalfEven))
            .Times(Currency(100), Rounding::kHalfEven, 2);
  }
  const Currency full_price_sum = original.Times(quantity, Rounding::kHalfEven);
  PutTag(block, u"<ЦенаБезДопЦены>", original, ZeroEmpty(original));
  PutTag(block, u"<СуммаБезДопЦены>", full_price_sum, ZeroEmpty(full_price_sum));
  PutTag(block, u"<СкидкаДопЦенойСумма>", discount, ZeroEmpty(discount));
  PutTag(block, u"<СкидкаДопЦенойПроцент>", percent, ZeroEmpty(percent));
  PutTag(block, u"<ИтоговаяСкидка>", discount + line_discount, u"ЧН=; ЧГ=; ЧРД=.; ЧДЦ=2");
  PutTag(block, u"<СоставНабора>", getgoodset_стр(line, kkm, model, form));
  PutTag(block, u"<ЭтоНабор>", FlagText(!line.Get(u"составнабора").IsEmpty()));
  PutTag(block, u"<ЭтоСоставНабора>", FlagText(false));
  // Conditions are resolved after the last tag is filled, so they are judged on values and not on
  // tag names.
  return convertkkmstringtoptintarray(findcondition(block));
}

// Gives text rather than a print array, because getbuyblock inserts it into the set's own block
// before converting the whole. A line that is not a set gives an empty string.
QString getgoodset_стр(const Value& line, const Register& kkm, const QString& model, const Value& form) {
  if (line.Get(u"составнабора").IsEmpty()) return {};
  Value rows;
  if (GenToInteger(kkm.value().Get(u"протоколрегистрации")) > 0 &&
      !kkm.value().Get(u"составчекаофд").IsEmpty()) {
    rows = kkm.value()
               .Get(u"составчекаофд")
               .Call(u"найтистроки", NewObject(u"структура", u"НомерСтроки"_s, line.Get(u"номерстроки")));
  } else {
    // Before registration there are no fiscal rows; an empty array lets the loop below run zero
    // times and yield empty text.
    rows = NewObject(u"массив");
  }
  const int32_t count = GenToInteger(rows.Call(u"количество"));
  QString text;
  for (int32_t i = 0; i < count; ++i)
    text += getbuyblockofdstring_стр(line, GenGetItem(rows, i), kkm, model, form) + GenChar(182);
  return text;
}

Value getbuyblockofd(const Value& line, const Value& ofd_row, const Register& kkm, const QString& model,
                     const Value& form) {
  return convertkkmstringtoptintarray(getbuyblockofdstring_стр(line, ofd_row, kkm, model, form));
}

}  // namespace tillon::cashier
