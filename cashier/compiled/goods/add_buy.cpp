// Adding a buy line to the check: every way of putting goods into the open check ends here.
//
// _addbuyincheckex runs as named phases in the order the configuration sees its calls: the
// admission tests (each a refusal before the check is touched), the price, the search for an equal
// line and its merge, and the write of a new line with its transactions, discounts and events.

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {

using namespace goods;

namespace {

// The text must match exactly, case included; anything else gives 0. Подбор gives 5. The code goes
// into the vc_addbuy calls.
int32_t SourceCode(const QString& source) {
  static const std::pair<QStringView, int32_t> kCodes[] = {
      {u"ШК", 1}, {u"Артикул", 2}, {u"СканерШК", 3}, {u"Секция", 4}, {u"Подбор", 5}};
  for (const auto& [text, code] : kCodes) {
    if (source == text) return code;
  }
  return 0;
}

// What one call of _addbuyincheckex works on.
struct BuyLine {
  // The reference members alias the arguments of _addbuyincheckex: a coefficient set from 0 to 1,
  // a rounded price or the new row reaches the caller, and through it the post-processing hook.
  Value& line;
  Value& new_line;
  Value& goods;
  QString& barcode;
  Value& unit;
  Currency& coefficient;
  Currency& quantity;
  Currency& price;
  int32_t& section;
  bool no_price_request;
  QString& source;
  Value& form;
  QString& cut_code;

  // The quantity in base units, set by Admit; the stock test, the check's total and the
  // transaction use it.
  Currency base_quantity;
  // A price entered in the quantity form; zero means none. It prevents a merge and is applied to
  // the row after it has been written.
  Currency requested_price;
  Currency sum;
  int32_t source_code = 0;
  // Set by processgoodset_бул; true forces a separate line.
  bool goods_set = false;
  // This and kkm are filled by AdmitNewLine and read by WriteNewLine, so the second may run only
  // after the first has succeeded.
  Value seller_code;
  Register kkm;
};

// The first line of a check: the QR code on the display and the cash in the drawer.
bool AdmitFirstLine(BuyLine& buy) {
  const Value data = Data();
  // Both the display and the drawer test belong to the start of a check; from the second line on
  // this admits at once.
  if (GenToInteger(buy.form.Get(u"количествостроквчеке")) != 0) return true;
  if (GenToInteger(data.Get(u"выводитьqrкодчека")) > 0) sendtosaledisplay(25, Value());
  // A maximum of zero switches the cash test off.
  if (GenToFloat(data.Get(u"сумманалвкассемаксдопустимое")) == Currency()) return true;
  Value section = buy.section;
  Value kkm = data.Call(u"получитьккмпосекции", section, false);
  // The section's own register counts only when several registers are in use. Otherwise the chosen
  // one is taken by its number, which starts at 1: number 1 is item 0 of the list.
  if (kkm.IsEmpty() || data.Get(u"работаснесколькимиккм") == Value(false)) {
    kkm = GenGetItem(data.Get(u"списокккм"), GenToInteger(data.Get(u"использоватьккм")) - 1);
  }
  const Value cash = buy.form.Call(u"получитьсуммувящикеккм", kkm);
  // An unknown sum is written to the log and is no refusal in itself; the comparison below still
  // decides.
  if (cash.IsEmpty()) {
    const Value global = AppDispatch();
    global.Call(u"записьжурналарегистрации", u"Регистрация.КонтрольНаличностиВДЯ.Ошибка",
                global.Get(u"уровеньжурналарегистрации").Get(u"ошибка"), kOmitted, kOmitted,
                u"Не удалось получить сумму наличности в одном из активных ФР!");
  }
  // Reaching the maximum already refuses: with 5000 allowed, 5000 in the drawer stops the sale and
  // 4999.99 does not.
  if (GenToFloat(cash) >= GenToFloat(data.Get(u"сумманалвкассемаксдопустимое"))) {
    ShowError(327);
    return false;
  }
  return true;
}

// Steps that decide whether the goods may be sold now; each refusal leaves the check as it was.
bool Admit(BuyLine& buy) {
  const Value data = Data();
  const Value& form = buy.form;
  if (buy.goods.Get(u"запретпродажи") == Value(true))
    return Refuse(form, 0, u"На товар установлен запрет продажи!"_s);
  if (!GenToBoolean(form.Call(u"проверитьдоступностьизменениясоставачека"))) {
    ShowError(AppDispatch().Call(u"получитьязыковуюстроку", 353));
    return false;
  }
  if (GenToBoolean(form.Get(u"просмотрчека"))) clearformandshowmessage(0, QString(), form);
  if (buy.section == 0 && GenToInteger(data.Get(u"выборсекции")) == 4)
    return Refuse(form, 0, u"Товару не задана секция. Продажа запрещена."_s);
  if (GenToBoolean(data.Get(u"работаснесколькимиккм")) &&
      GenToBoolean(data.Get(u"запретитьпродажувсекциюбезпривязкиккм"))) {
    // A copy as Value, so the call cannot alter the section of the line.
    Value section = buy.section;
    if (data.Call(u"получитьккмпосекции", section, false).IsEmpty())
      return Refuse(form, 0, u"Секции не указана ККМ. Продажа запрещена."_s);
  }
  if (!AdmitFirstLine(buy)) return false;
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", true))) return Refuse(form);
  if (!GenToBoolean(form.Call(u"открытьсменуфр", 0, 4))) return Refuse(form);
  // Must come before the product below, and it also keeps the divisions by the coefficient in
  // WriteNewLine away from zero.
  if (buy.coefficient == Currency()) buy.coefficient = Currency(1);
  // Three decimals: a quantity of 1.5 with a coefficient of 0.3335 gives 0.500.
  buy.base_quantity = RoundSum(buy.quantity.Times(buy.coefficient, Rounding::kHalfEven), 3);
  // Set before the tests that follow, because their refusals report it to vc_addbuy.
  buy.source_code = SourceCode(buy.source);
  if (!testfractionalquatity_бул(buy.goods, GenToFloat(form.Get(u"количество")))) {
    vc_addbuy(buy.source_code, buy.quantity, 0, 0, u"0", 6);
    return Refuse(form, 137);
  }
  if (StockControlApplies(form, buy.goods)) {
    const Currency stock = AvailableStock(form, buy.goods, buy.cut_code);
    // Compared in base units: 2 packs of 6 need a stock of 12, so a stock of 10 refuses them.
    if (stock < buy.base_quantity) {
      vc_addbuy(buy.source_code, buy.quantity, 0, 0, u"0", 6);
      // A positive remainder is shown to the cashier with its amount; at zero or below there is
      // nothing to offer and the standard refusal is used.
      if (stock > Currency()) {
        ShowError(u"Превышение остатка товара\nОстаток: "_s +
                      GenString(AppDispatch().Call(u"глФормат", stock, u"ЧДЦ=3; ЧРД=.; ЧН=0.00; ЧГ=")),
                  u"Внимание! Отрицательные остатки"_s);
        return false;
      }
      return Refuse(form, 129);
    }
  }
  return true;
}

// The price request, the quantity form's price, the zero-price ban, rounding and the minimum price.
bool SettlePrice(BuyLine& buy) {
  const Value data = Data();
  buy.requested_price = Currency();
  if (buy.price == Currency() && !buy.no_price_request) {
    if (Right(u"ВводЦены"_s, false, false)) {
      // The code passes through a local variable and is written back, so a change made to it
      // during the request reaches the goods.
      Value code = buy.goods.Get(u"код");
      const Value answer = запроситьценутовара(code, buy.form);
      buy.goods.Set(u"код", code);
      // An empty or zero answer leaves the price at zero, and the ban below then decides whether
      // the sale goes on.
      if (!answer.IsEmpty() && GenToFloat(answer) != Currency()) buy.price = GenToFloat(answer);
    }
  } else if (buy.coefficient == Currency(1) && buy.line.IsEmpty()) {
    const Value row = buy.goods.Get(u"допреквизиты").Call(u"найти", 28, u"Код");
    const QString flag = row.IsEmpty() ? QString() : GenTrimAll(GenString(row.Get(u"значение"))).toLower();
    // Attribute 28 of the goods switches the request on; its text is trimmed and compared in lower
    // case, so case does not matter.
    if (flag == u"истина" || flag == u"1") {
      Value price = buy.price;
      const Value answer = AppDispatch()
                               .Get(u"менеджеробъектов")
                               .Call(u"получитьобщийобъект", u"Регистрация.ФормаЗапросКоличества")
                               .Call(u"получитьцену", ByRef(price));
      // Kept apart from buy.price: the row is first written at the ordinary price and changed
      // afterwards. A change the form makes to its price argument stays in the local variable.
      if (!answer.IsEmpty() && GenToFloat(answer) > Currency()) buy.requested_price = GenToFloat(answer);
    }
  }
  if (buy.price == Currency() && SettingIs(u"запретитьпродажипонулевойцене")) {
    vc_addbuy(buy.source_code, buy.quantity, 0, 0, u"0", 5);
    return Refuse(buy.form, 130);
  }
  buy.price = RoundPrice(buy.price);
  // With a unit, the unit's own minimum applies and that of the goods is not looked at. Zero means
  // no minimum, and a price equal to it passes.
  const Currency minimum = GenToFloat((buy.unit.IsEmpty() ? buy.goods : buy.unit).Get(u"мрц"));
  if (minimum > Currency() && buy.price < minimum) return Refuse(buy.form, 390);
  QString error;
  if (!processgoodset_бул(buy.goods, buy.form, error, buy.goods_set)) return Refuse(buy.form, 0, error);
  // Quantity and price both refer to the unit sold, so the coefficient has no place here: 3 packs
  // at 20 make 60 whatever a pack contains. The rounding step comes from the settings.
  buy.sum = GenToFloat(AppDispatch().Call(u"округлить", buy.quantity.Times(buy.price, Rounding::kHalfEven),
                                          data.Get(u"коэффокругленияцены")));
  return true;
}

// The equal line already in the check, if any; `line` keeps what the caller gave when none is.
void FindEqualLine(BuyLine& buy) {
  const Value data = Data();
  // These goods need a line of their own: a price was entered for them, their fractional
  // quantities are not to be joined, or they form a set. Even a line given by the caller is
  // dropped.
  if (buy.requested_price > Currency() ||
      (GenToBoolean(buy.goods.Get(u"разрешитьдробноеколичество")) &&
       (GenToBoolean(data.Get(u"необъединятьдробныетовары")) ||
        GenToBoolean(data.Get(u"databar_обрабатыватьколичество")))) ||
      buy.goods_set) {
    buy.line = Value();
  } else {
    // A unit is matched by barcode and coefficient as well, so packs of different size stay apart.
    // Without a unit, ЭтоЕдиница is false and the characteristic code must agree, which keeps
    // single pieces out of pack lines.
    const Value filter =
        buy.unit.IsEmpty()
            ? NewObject(u"структура", u"Код,Секция,Тип,ЭтоЕдиница,КодРазрезаХарактеристики",
                        buy.goods.Get(u"код"), buy.section, 0, false, buy.cut_code)
            : NewObject(u"структура", u"Код,Секция,Штрихкод,Тип,ОригКоэф", buy.goods.Get(u"код"), buy.section,
                        GenTrimAll(buy.barcode), 0, buy.coefficient);
    for (const Value row : buy.form.Get(u"составчека").Call(u"найтистроки", filter)) {
      if (GenToInteger(row.Get(u"тип")) != 0 || GenValueIsFilled(row.Get(u"маркированнаяединица"))) continue;
      // Where допцена is set, the original price is compared: a line with оригцена 100 and цена 90
      // still matches goods offered at 100.
      const Value compared =
          GenToFloat(row.Get(u"допцена")) != Currency() ? row.Get(u"оригцена") : row.Get(u"цена");
      if (GenToFloat(compared) == buy.price) {
        buy.line = row;
        break;
      }
    }
  }
  if (buy.line.IsEmpty()) return;
  const Value number = buy.line.Get(u"номерстроки");
  // A line tied to a sold certificate or a gift card cannot take more quantity, so it is dropped,
  // and this holds for a line given by the caller too.
  if (!buy.form.Get(u"сертификатыпроданные").Call(u"найти", number, u"НомерСтрокиСоставаЧека").IsEmpty() ||
      !buy.form.Get(u"подарочныекарты").Call(u"найти", number, u"НомерСтрокиСоставаЧека").IsEmpty()) {
    buy.line = Value();
  }
}

// A quantity equal to the maximum passes, and a maximum of zero means no limit. The right to
// ignore limits is asked for only once the quantity is over.
bool OverOneBuyMaximum(Currency quantity) {
  const Currency maximum = GenToFloat(Setting(u"максимальноеколичествооднойпокупки"));
  return quantity > maximum && maximum != Currency() &&
         !Right(u"ИгнорироватьОграниченияМаксЗначений"_s, true, false);
}

// The merge into an equal line; nothing when the line may not take more.
std::optional<bool> Merge(BuyLine& buy) {
  if (buy.line.IsEmpty() || !SettingIs(u"объединятьпозиции") ||
      !GenToBoolean(buy.line.Get(u"доступендляизменения"))) {
    return std::nullopt;
  }
  const Value line_goods = buy.line.Get(u"товар");
  // Prescription goods and marking type 0013 get a line for each purchase.
  if (GenToBoolean(line_goods.Get(u"рецептурный")) || GenString(line_goods.Get(u"типмаркировки")) == u"0013")
    return std::nullopt;
  // The limit is tested on the joint quantity: 3 in the line and 2 more make 5, refused by a
  // maximum of 4. A new line is not tried instead.
  const Currency quantity = GenToFloat(buy.line.Get(u"количествосостава")) + buy.quantity;
  if (OverOneBuyMaximum(quantity)) {
    ShowError(123);
    return false;
  }
  // editbuy receives the joint quantity, not the increment.
  if (!editbuy(buy.line, quantity, 0, 0, true, buy.form, false)) return false;
  // Tells the caller and the post-processing hook that no row was added.
  buy.new_line = false;
  buy.form.Get(u"элтсоставчека").Set(u"текущаястрока", buy.line);
  return true;
}

// The tests that come after the search: the one-buy maximum, the tax system, the seller, the
// pending lines and the supplier.
bool AdmitNewLine(BuyLine& buy) {
  const Value data = Data();
  if (OverOneBuyMaximum(buy.quantity)) {
    ShowError(123);
    return false;
  }
  Value section = buy.section;
  buy.kkm = data.Call(u"получитьккмпосекции", section);
  // Under this setting and tax system 1 there are two grounds for refusal: the register itself is
  // set to sell without VAT, or the goods have no tax group in this section.
  if (SettingIs(u"запретитьпродажубезналогапоосн") &&
      Same(kkm_getparam(buy.kkm, u"СистемаНалогообложения"_s), 1)) {
    const QString first = u"Запрещено продавать товар без налога по ККМ с системой налогообложения ОСН"_s;
    if (kkm_getintparam_инт(buy.kkm, u"БезНДС"_s, 0) == 1) {
      ShowError(first + u"\nВ настройках ККМ установлена продажа без НДС"_s,
                u"Продажа товара без налога по ОСН"_s);
      return false;
    }
    Value tax_section = buy.section;
    if (GenToInteger(data.Call(u"получитьналоговуюгруппу", buy.goods, tax_section).Call(u"количество")) ==
        0) {
      ShowError(first + u"\nКод товара: "_s +
                    GenString(AppDispatch().Call(u"глФормат", buy.goods.Get(u"код"), u"ЧГ=;ЧН=")),
                u"Продажа товара без налога по ОСН"_s);
      return false;
    }
  }
  // The seller's code comes back through the first argument; it may be empty, and the line then
  // gets no seller transaction.
  if (!getassistantcode(buy.seller_code, buy.form)) return false;
  if (!beforeaddbuy(buy.form)) return Refuse(buy.form);
  return реквизитыпоставщиказаполненыверно(buy.goods);
}

// Empty goods mean a sale by section alone; the line is then named after the section number.
bool FreeSale(const BuyLine& buy) { return IsEmptyObject(buy.goods); }

// Check mode 1 is tested first, so it outranks a free sale. A sale of goods in another mode gives
// 11 and its return 13; a free sale gives 1 or 3, and mode 1 gives 31 or 33.
int32_t LineType(const BuyLine& buy) {
  const bool sale = GenToBoolean(buy.form.Get(u"типчека_продажа"));
  if (InCheckMode(buy.form, 1)) return sale ? 31 : 33;
  if (FreeSale(buy)) return sale ? 1 : 3;
  return sale ? 11 : 13;
}

// The write of a new line: the row, the totals, the transactions, the discounts, the tax row and
// the events, inside the transaction bracket.
void WriteNewLine(BuyLine& buy) {
  const Value data = Data();
  const Value global = AppDispatch();
  const Value& form = buy.form;
  form.Set(u"суммабезскидки", GenToFloat(form.Get(u"суммабезскидки")) + buy.sum);
  // Raised before the row is filled, because строкиномер is taken from it: the first line gets 1.
  // AdmitFirstLine relies on the same counter to recognise a new check.
  form.Set(u"количествостроквчеке", GenToInteger(form.Get(u"количествостроквчеке")) + 1);
  form.Set(u"количествотоваравчеке", GenToFloat(form.Get(u"количествотоваравчеке")) + buy.base_quantity);

  Value name;
  Value cash_name;
  Value cut;
  const int32_t type = LineType(buy);
  if (FreeSale(buy)) {
    name = u"Секция №"_s + GenString(global.Call(u"глФормат", buy.section, u"ЧДЦ=0; ЧН=0; ЧГ="));
    cash_name = name;
  } else {
    if (!GenIsBlankString(buy.cut_code) && GenToBoolean(buy.goods.Get(u"учётподопхарактеристикам"))) {
      const Value cuts = buy.goods.Get(u"разрезыхарактеристик");
      // If the code is not among the characteristics, cut stays empty and the line is named and
      // written without one.
      if (GenToInteger(cuts.Call(u"количество")) > 0) cut = cuts.Call(u"найти", buy.cut_code, u"Код");
    }
    if (buy.unit.IsEmpty()) {
      name = global.Call(u"сформироватьнаименованиетовара", buy.goods, cut);
      cash_name = global.Call(u"сформироватьнаименованиетовара", buy.goods, cut, true);
    } else {
      name = buy.unit.Get(u"наименование");
      cash_name = buy.unit.Get(u"наименованиедлякассы");
    }
    bool keep_names = false;
    // In check mode 2, goods with sign 10 whose attribute 36 has the value 3 keep the names built
    // above; otherwise both names are rewritten by reference for the current mode.
    if (InCheckMode(form, 2) && GenToInteger(buy.goods.Get(u"признакпредметарасчета")) == 10) {
      const Value attribute = buy.goods.Get(u"допреквизиты").Call(u"найти", 36, u"Код");
      Value value = attribute.IsEmpty() ? Value() : attribute.Get(u"значение");
      keep_names = !attribute.IsEmpty() && GenToInteger(global.Call(u"общчисло", ByRef(value))) == 3;
    }
    if (!keep_names) {
      const Value mode = form.Get(u"текущийрежимчека");
      global.Call(u"преобразованиенаименованиятоварапорежимучека", ByRef(name), mode);
      global.Call(u"преобразованиенаименованиятоварапорежимучека", ByRef(cash_name), mode);
    }
  }

  TransactionBracket bracket(true);
  const Value lines = form.Get(u"составчека");
  // Done before the first row exists, so discounts cached earlier cannot enter this check.
  if (GenToInteger(lines.Call(u"количество")) == 0) data.Call(u"очиститьглобальныйкэшскидок");
  const Value row = lines.Call(u"добавить");
  // buy.line refers to the caller's variable, so this is how the new row gets back to it.
  buy.line = row;
  row.Set(u"номерлуккм", buy.kkm.value().Get(u"номер"));
  // Counted after the row was added, so the first row has number 1.
  row.Set(u"номерстроки", lines.Call(u"количество"));
  row.Set(u"товар", buy.goods);
  if (!cut.IsEmpty()) row.Set(u"разрезхарактеристики", cut);
  row.Set(u"код", buy.goods.Get(u"код"));
  // Read back from the row rather than from cut; has_cut then decides the code, the stock, the
  // transaction at offset 4 and the discount group.
  const Value line_cut = row.Get(u"разрезхарактеристики");
  const bool has_cut = GenValueIsFilled(line_cut);
  row.Set(u"кодразрезахарактеристики", has_cut ? line_cut.Get(u"код") : Value(QString()));
  row.Set(u"остаток", (has_cut ? line_cut : buy.goods).Get(u"остаток"));
  row.Set(u"количествосостава", buy.quantity);
  row.Set(u"количествосостава_коэф", buy.base_quantity);
  row.Set(u"наименование", name);
  row.Set(u"артикул", buy.goods.Get(u"артикул"));
  row.Set(u"наименованиедлякассы", cash_name);
  row.Set(u"продавец", buy.seller_code);
  row.Set(u"секция", buy.section);
  row.Set(u"суммапокупки", buy.sum);
  row.Set(u"цена", buy.price);
  row.Set(u"штрихкод", buy.barcode);
  row.Set(u"тип", 0);
  row.Set(u"строкиномер", form.Get(u"количествостроквчеке"));
  // Merge accepts only a line with this flag, so the setting also affects whether later equal
  // goods can join this row.
  row.Set(u"доступендляизменения", GenToInteger(data.Get(u"печататькаждуюстроку")) != 0);
  row.Set(u"доступендляскидок", true);
  Value tax_section = buy.section;
  row.Set(u"налоговаягруппа", data.Call(u"получитьналоговуюгруппу", buy.goods, tax_section));
  row.Set(u"этоединица", !buy.unit.IsEmpty());
  // Kept beside the current price because FindEqualLine compares оригцена once допцена is set, and
  // uses ОригКоэф to tell units apart.
  row.Set(u"оригцена", buy.price);
  row.Set(u"оригкоэф", buy.coefficient);
  // The row itself is the argument, so the call stands after the goods, the coefficient and the
  // unit flag have been set.
  row.Set(u"единицаизмерения", form.Call(u"получитьтекстреквизита_единицаизмерения", row));
  if (SettingIs(u"работаскомиссионнымитоварами")) {
    const Value attribute = buy.goods.Get(u"допреквизиты").Call(u"найти", 39, u"Код");
    // The default supplier serves only goods without attribute 39; an attribute that is present
    // but blank leaves the row without a supplier.
    const Value supplier_code =
        attribute.IsEmpty() ? data.Get(u"кодпоставщикатоварапоумолчанию") : attribute.Get(u"значение");
    if (!GenIsBlankString(GenString(supplier_code))) {
      const Value supplier = data.Call(u"получитьорганизацию", supplier_code);
      if (!IsEmptyObject(supplier)) {
        row.Set(u"поставщик", supplier);
        // With the tax group emptied, the tax step further down finds no entries and writes no tax
        // row.
        if (!SettingIs(u"передаватьндскомиссионноготовара")) row.Get(u"налоговаягруппа").Call(u"очистить");
      }
    }
  }
  form.Get(u"элтсоставчека")
      .Set(u"текущаястрока", GenGetItem(lines, GenToInteger(lines.Call(u"количество")) - 1));

  const int32_t number = LineNumber(row) * 100;
  const Currency sign = GenToFloat(form.Call(u"получитьзнаксуммычека"));
  const Value kkm_number = row.Get(u"номерлуккм");
  Value section = buy.section;
  // The price of one base unit: a pack at 60 with a coefficient of 6 gives 10.00, and 100 with 3
  // gives 33.33. The latter times 3 is not 100, so the sum is written separately.
  const Currency unit_price = RoundSum(buy.price.ToDouble() / buy.coefficient.ToDouble(), 2);
  // The check's sign is applied to quantity and sum, while the price stays unsigned.
  data.Call(u"писатьвремтранзакцию", number, type, kOmitted, ByRef(section), row.Get(u"код"), unit_price,
            sign.Times(buy.base_quantity, Rounding::kHalfEven), sign.Times(buy.sum, Rounding::kHalfEven),
            kkm_number, QString());
  if (GenString(buy.seller_code) != u"") {
    data.Call(u"писатьвремтранзакцию", number + 2, 90, kOmitted, ByRef(section), buy.seller_code, 0, 0, 0,
              kkm_number, QString());
  }
  if (!buy.unit.IsEmpty()) {
    data.Call(u"писатьвремтранзакцию", number + 1, 24, kOmitted, ByRef(section), buy.barcode, 0,
              buy.coefficient, 0, kkm_number, QString());
  }
  if (has_cut) {
    data.Call(u"писатьвремтранзакцию", number + 4, 20, kOmitted, ByRef(section),
              row.Get(u"кодразрезахарактеристики"), 0, 0, 0, kkm_number, QString());
  }

  // The discount groups are added before the calculation, and all of it precedes the tax, whose
  // base takes off суммаскидки.
  form.Call(u"автоматическаяскидканапокупку", row);
  const Value discounts = form.Get(u"функциискидки");
  discounts.Call(u"добавитьгруппудляскидок", 0, buy.goods, false);
  if (has_cut) discounts.Call(u"добавитьгруппудляскидок", 3, line_cut, false);
  form.Call(u"рассчетскидки");

  const Value taxes = row.Get(u"налоговаягруппа");
  // A tax row is written only in check mode 6, and only from the first entry of the tax group.
  if (InCheckMode(form, 6) && GenToInteger(taxes.Call(u"количество")) > 0) {
    const Value group = GenGetItem(taxes, 0);
    const Currency by_mode = GenToFloat(row.Get(u"суммапорежимучека"));
    // A positive sum for the mode takes precedence; otherwise the discount is taken off, so 140
    // less 20 gives a base of 120.
    const Currency base = by_mode > Currency()
                              ? by_mode
                              : GenToFloat(row.Get(u"суммапокупки")) - GenToFloat(row.Get(u"суммаскидки"));
    // An empty tax table is replaced by one with the columns of the check's own taxes, so the
    // members set below have somewhere to go.
    if (GenToInteger(row.Get(u"налоги").Call(u"количество")) == 0)
      row.Set(u"налоги", form.Get(u"налогивчеке").Call(u"выгрузитьколонки"));
    const Value tax = row.Get(u"налоги").Call(u"добавить");
    tax.Set(u"секция", 0);
    for (const QStringView member : {u"кодналога", u"кодналоговойгруппы", u"ставка", u"налогвккм",
                                     u"наименованиеналога", u"текстдлячека"}) {
      tax.Set(member, group.Get(member));
    }
    tax.Set(u"сумма", base);
    const Currency rate = GenToFloat(tax.Get(u"ставка"));
    // The tax is contained in the base, not added to it: at rate 20 a base of 120 gives 120 * 20 /
    // 120 = 20.00.
    tax.Set(u"сумманалога", RoundSum(base.MulDiv(rate, rate + Currency(100), Rounding::kHalfEven), 2));
  }

  // Quantity and price are reported per base unit, the sum as it is: 2 packs of 6 at 60 become 12
  // at 10 with a sum of 120.
  vc_addbuy(buy.source_code, buy.quantity.Times(buy.coefficient, Rounding::kHalfEven),
            buy.price.DividedBy(buy.coefficient, Rounding::kHalfEven), buy.sum, buy.barcode, 0);
  sendtosaledisplay(
      3, NewObject(u"структура", u"ПромежуточныйИтог,Покупка", form.Get(u"промежуточныйитог"), row));
  // Comes last because editbuy needs the finished row; it is skipped when the entered price equals
  // the one already written.
  if (buy.requested_price > Currency() && buy.requested_price != buy.price)
    editbuy(row, 0, buy.requested_price, 0, true, form, false);
  // Closed after the price change, so that change lies within the same bracket as the row's
  // transactions.
  bracket.End();
}

}  // namespace

// Truncates and compares: 1.5 becomes 1 and fails, 2 stays 2 and passes. Empty goods, goods that
// allow fractions and a control that is switched off pass with any quantity.
bool testfractionalquatity_бул(const Value& goods, Currency quantity) {
  if (IsEmptyObject(goods) || GenToBoolean(goods.Get(u"разрешитьдробноеколичество")) ||
      !SettingIs(u"контрольдробногоколичества")) {
    return true;
  }
  return quantity.Round(0, Rounding::kTruncate) == quantity;
}

// quantity is expected in base units, as the lines are counted. rest and maximum are written only
// once the goods turn out to have the attribute, so the caller must initialise them.
bool условиемаксимальногоколичестватоваравчекесоблюдено(const Value& goods, const Value& quantity,
                                                        const Value& form, Value& rest, Value& maximum) {
  if (goods.IsEmpty() || !SettingIs(u"проверятьограничениемаксимальногоколичестватоваравчеке") ||
      !(form.Get(u"текущийрежимчека") == Value(0)) || !GenToBoolean(form.Get(u"типчека_продажа"))) {
    return true;
  }
  const Value attribute = goods.Get(u"допреквизиты").Call(u"найти", 43, u"Код");
  if (attribute.IsEmpty()) return true;
  Value value = attribute.Get(u"значение");
  maximum = AppDispatch().Call(u"общчисло", ByRef(value));
  // A maximum of zero means no limit; rest then keeps the caller's value.
  if (maximum == Value(0)) return true;
  rest = maximum;
  for (const Value line : form.Get(u"составчека")) {
    const Value line_goods = line.Get(u"товар");
    if (line_goods.IsEmpty() || !(line.Get(u"тип") == Value(0))) continue;
    if (!Same(line_goods.Get(u"код"), goods.Get(u"код"))) continue;
    // With a maximum of 5 and lines of 2 and 1, rest ends at 2: a further 2 is admitted and 3 is
    // refused.
    rest = rest - line.Get(u"количествосостава_коэф");
  }
  // The check already holds more than allowed; rest goes into the cashier's message, so it is
  // raised to zero rather than shown negative.
  if (rest < Value(0)) {
    rest = 0;
    return false;
  }
  return !(rest < quantity);
}

// Returns false as soon as a phase refuses. new_line stays true unless Merge finds a place for the
// quantity, so on a refusal it does not mean that a row exists.
bool _addbuyincheckex(Value& line, Value& new_line, Value& goods, QString& barcode, Value& unit,
                      Currency& coefficient, Currency& quantity, Currency& price, int32_t& section,
                      bool no_price_request, QString& source, Value& form, QString& cut_code) {
  new_line = true;
  // Positional initialisation: the order of these names must follow the members of BuyLine from
  // line to cut_code.
  BuyLine buy{line,    new_line,         goods,  barcode, unit,    coefficient, quantity, price,
              section, no_price_request, source, form,    cut_code};
  if (!Admit(buy) || !SettlePrice(buy)) return false;
  FindEqualLine(buy);
  // Asked before the check's date, its opening event or any row is touched; every answer but Да
  // ends the purchase.
  if (!buy.line.IsEmpty() && SettingIs(u"запроснаповторныйтовар") &&
      GenString(AppDispatch().Call(u"интерфвопросданет", 131)) != u"Да") {
    return false;
  }
  form.Set(u"датачека", AppDispatch().Call(u"ТекущаяДата"));
  // Reported while the check has no rows, so the opening event precedes the vc_addbuy of its first
  // line.
  if (GenToInteger(form.Get(u"составчека").Call(u"количество")) == 0)
    vc_opencheck(form.Get(u"типчека_продажа"), Setting(u"номерчека"), 0, 0, false);
  if (const auto merged = Merge(buy)) return *merged;
  if (!AdmitNewLine(buy)) return false;
  WriteNewLine(buy);
  return true;
}

// Wraps _addbuyincheckex with the hooks, the scale and the per-check limit. All but line and the
// two texts come by value, so hooks and later steps work on local copies of them.
bool _addbuyincheck(Value& line, Value goods, QString barcode, Value unit, Currency coefficient,
                    Currency quantity, Currency price, int32_t section, bool no_price_request,
                    const QString& source_text, Value form, const QString& cut_code_text) {
  QString source = source_text;
  QString cut_code = cut_code_text;
  const Value data = Data();
  if (!GenString(goods.Get(u"типмаркировки")).isEmpty()) {
    const Value group = data.Call(u"получитьтоварнуюгруппуизкэша", goods);
    // Marking is dropped when the goods have no group or its accounting starts later than now.
    // This comes first, so the hook and the merge test for type 0013 see the cleared type.
    if (GenToBoolean(group.Call(u"пустая")) ||
        AppDispatch().Call(u"ТекущаяДата").ToDate() < group.Get(u"датаначалаучетакм").ToDate()) {
      goods.Set(u"типмаркировки", QString());
    }
  }
  // The advance payment is handled by the form's own function; false tells the caller that no line
  // was added.
  if (form.Get(u"ручноедобавлениетовара") == Value(true) && GenToInteger(goods.Get(u"код")) != 0 &&
      Same(goods.Get(u"код"), data.Get(u"кодтовараавансовыйплатеж"))) {
    form.Call(u"функцияформырегистрации_приемаванса");
    return false;
  }
  {
    // Hooks work on Value references, so the typed arguments are mirrored here and read back
    // below; without the reading back, a hook's changes would be lost.
    Value barcode_ref = barcode;
    Value coefficient_ref = coefficient;
    Value quantity_ref = quantity;
    Value price_ref = price;
    Value section_ref = section;
    Value source_ref = source;
    Value cut_ref = cut_code;
    const auto handler = FindHook({u"ProtectedModules.AddBuyInCheck.ПредОбработка"}, ByRef(form));
    const auto taken =
        PreProcess(handler, ByRef(line), ByRef(goods), ByRef(barcode_ref), ByRef(unit),
                   ByRef(coefficient_ref), ByRef(quantity_ref), ByRef(price_ref), ByRef(section_ref),
                   no_price_request, ByRef(source_ref), ByRef(form), ByRef(cut_ref));
    // A value from the hook replaces the whole operation: neither the purchase nor the
    // post-processing hook runs.
    if (taken) return GenToBoolean(*taken);
    barcode = GenString(barcode_ref);
    coefficient = GenToFloat(coefficient_ref);
    quantity = GenToFloat(quantity_ref);
    price = GenToFloat(price_ref);
    section = GenToInteger(section_ref);
    source = GenString(source_ref);
    cut_code = GenString(cut_ref);
  }
  QString error;
  // Precedes the limit test because it receives coefficient and quantity, which that test
  // multiplies. A failure without an error text refuses silently.
  bool result = getweightfromscale(form, goods, cut_code, coefficient, quantity, error);
  if (!result && !GenIsBlankString(error)) ShowError(error);
  if (result) {
    // A coefficient of 0 counts as 1 here as everywhere, or the limit would see no quantity.
    const Currency factor = coefficient == Currency() ? Currency(1) : coefficient;
    Value rest = 0;
    Value maximum = 0;
    if (!условиемаксимальногоколичестватоваравчекесоблюдено(
            goods, quantity.Times(factor, Rounding::kHalfEven), form, rest, maximum)) {
      ShowError(LimitMessage(rest));
      result = false;
    }
  }
  Value new_line = true;
  if (result) {
    result = _addbuyincheckex(line, new_line, goods, barcode, unit, coefficient, quantity, price, section,
                              no_price_request, source, form, cut_code);
  }
  // Looked up and run after a refusal too, with the outcome passed as result; the value
  // PostProcess returns is the final answer.
  const auto handler = FindHook({u"ProtectedModules.AddBuyInCheck.ПостОбработка"}, ByRef(form));
  if (!handler) return result;
  // Mirrored afresh, since _addbuyincheckex may have changed the price, the coefficient or other
  // arguments since the first hook.
  Value barcode_ref = barcode;
  Value coefficient_ref = coefficient;
  Value quantity_ref = quantity;
  Value price_ref = price;
  Value section_ref = section;
  Value source_ref = source;
  Value cut_ref = cut_code;
  return PostProcess(handler, result, ByRef(line), ByRef(new_line), ByRef(goods), ByRef(barcode_ref),
                     ByRef(unit), ByRef(coefficient_ref), ByRef(quantity_ref), ByRef(price_ref),
                     ByRef(section_ref), no_price_request, ByRef(source_ref), ByRef(form), ByRef(cut_ref));
}

}  // namespace tillon::cashier
