// Goods by code, by article or picked in a list, with the choice of a unit or a characteristic;
// and the related goods offered after a line.

#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {

using namespace goods;

namespace {

constexpr QStringView kNoStockLeft = u"Товар не может быть продан. Превышение остатка товара";

// The form and its table are shared between searches, which is why each user clears the table
// before filling it.
Value UnitChoiceForm() { return SharedForm(u"Регистрация.ФормаВыбораЕдиницыТовара"_s); }

// The choice form's answer: the single row without the form, else what the cashier picked.
Value ChooseRow(const Value& choice_form, const Value& table) {
  if (GenToInteger(table.Call(u"количество")) == 1) return GenGetItem(table, 0);
  return choice_form.Call(u"открытьмодально");
}

// The goods of an article: the cashier picks among several. Empty when refused (shown already).
std::optional<Value> GoodsByArticle(const Value& article, bool hide, const Value& form) {
  const Value data = Data();
  const Value choice_form = UnitChoiceForm();
  choice_form.Set(u"типзапроса", 1);
  const Value table = choice_form.Get(u"единицы");
  table.Call(u"очистить");
  const Value list = data.Call(u"получитьтоварыпоартиулу", article);
  list.Call(u"сортировать", u"Наименование");
  bool hidden = false;
  // Filled in step with the table, so that a row's position leads straight to its goods.
  std::vector<Value> shown;  // the goods behind each row of the table
  for (const Value item : list) {
    const Value stock = item.Get(u"остаток");
    if (hide && GenToFloat(stock) <= Currency()) {
      hidden = true;
      continue;
    }
    const Value row = table.Call(u"добавить");
    row.Set(u"Штрихкод", article);
    row.Set(u"Наименование", item.Get(u"наименование"));
    row.Set(u"Цена", item.Get(u"цена"));
    // In this list the coefficient column carries the remaining stock, not a unit's coefficient.
    row.Set(u"Коэффициент", stock);
    shown.push_back(item);
  }
  if (shown.empty()) {
    if (hidden) {
      ShowError(kNoStockLeft.toString());
      return std::nullopt;
    }
    // Nothing was found and nothing was hidden, so this is no refusal yet: addbycode tests the
    // goods it gets for emptiness and can still offer to create them.
    return data.Call(u"получитьтовар", u"0", u"Код");
  }
  // The goods of the row chosen, or of the only row left: with goods hidden, neither the article
  // nor the place in the unfiltered list names it.
  int32_t place = 0;
  if (shown.size() > 1) {
    const Value chosen = choice_form.Call(u"открытьмодально");
    if (chosen.IsEmpty()) {
      Refuse(form, 134);
      return std::nullopt;
    }
    place = GenToInteger(table.Call(u"индекс", chosen));
    // The position comes from the form's table, so it is checked against `shown` before it is used
    // as an index.
    if (place < 0 || place >= static_cast<int32_t>(shown.size())) return Refuse(form), std::nullopt;
  }
  return data.Call(u"получитьтовар", shown[place].Get(u"код"), u"Код");
}

// What the unit choice settled.
struct UnitChoice {
  Value unit;
  // Set for a unit only. When the cashier picks the goods themselves or a cut, it stays false and
  // the coefficient in addbycode is 1.
  bool chosen = false;
  // Tells addbycode that a cut was already asked for, so that the cashier does not get the same
  // question twice.
  bool characteristics_offered = false;
};

// The cashier's choice of a unit of the goods, of the goods themselves or of a cut of their
// characteristics, in the unit choice form, with the input devices off meanwhile; the choice goes
// into `choice`, `price`, `barcode` and `cut_code`. False, refused to the cashier, when nothing was
// to be offered (all out of stock, counted as `hidden`, when `hide`) or nothing was chosen.
bool OfferUnits(const Value& global, const Value& form, const Value& goods, bool by_characteristics,
                bool hide, bool& hidden, UnitChoice& choice, Currency& price, QString& barcode,
                QString& cut_code) {
  // The call gives back the previous state of the devices, and every way out below restores it. A
  // new return in this method has to do the same.
  const Value devices = global.Call(u"активироватьманипуляторы", false);
  const Value choice_form = UnitChoiceForm();
  const Value table = choice_form.Get(u"единицы");
  table.Call(u"очистить");
  std::vector<std::pair<Value, QString>> kinds;  // the row and what it stands for
  Value base_barcode = QString();
  bool base_noted = false;
  if (!by_characteristics) {
    for (Value unit : goods.Get(u"штрихкода")) {
      if (!GenToBoolean(unit.Get(u"этоединица"))) {
        // Only the first barcode that is not a unit's is kept, for the row of the goods
        // themselves.
        if (!base_noted) base_barcode = unit.Get(u"штрихкод");
        base_noted = true;
        continue;
      }
      const Currency stock = GenToFloat(getgoodstock(goods, unit));
      if (hide && stock <= Currency()) {
        hidden = true;
        continue;
      }
      Value row = table.Call(u"добавить");
      Value context = form;
      добавитьединицуквыборуприрегистрации(row, unit, context);
      row.Set(u"Остаток", stock);
      kinds.emplace_back(row, u"Единица"_s);
    }
  }
  if (by_characteristics) {
    добавитьразрезыхарактеристикктаблицевыбора(goods, table, hide, hidden);
    choice.characteristics_offered = true;
  } else {
    // The goods' own row goes on top and is not tested for stock. The table can therefore be empty
    // below only when cuts were offered.
    const Value row = table.Call(u"вставить", 0);
    row.Set(u"Штрихкод", base_barcode);
    row.Set(u"Наименование", goods.Get(u"наименование"));
    row.Set(u"Цена", goods.Get(u"цена"));
    row.Set(u"Остаток", goods.Get(u"остаток"));
    row.Set(u"Коэффициент", 1);
    row.Set(u"Объект", goods);
    kinds.emplace_back(row, u"Товар"_s);
  }
  if (GenToInteger(table.Call(u"количество")) == 0) {
    global.Call(u"активироватьманипуляторы", devices);
    return Refuse(form, 0,
                  hidden ? kNoStockLeft.toString() : GenString(global.Call(u"получитьязыковуюстроку", 126)));
  }
  const Value row = ChooseRow(choice_form, table);
  if (row.IsEmpty()) {
    table.Call(u"очистить");
    global.Call(u"активироватьманипуляторы", devices);
    return Refuse(form);
  }
  QString kind;
  // Rows of cuts are not noted in `kinds`, so a kind that stays empty means that a cut was picked.
  for (const auto& [candidate, candidate_kind] : kinds) {
    if (Same(candidate, row)) kind = candidate_kind;
  }
  // For the goods' own row neither branch applies: price and barcode are left alone, and addbycode
  // takes them from the goods.
  if (kind == u"Единица") {
    choice.unit = goods.Get(u"штрихкода").Call(u"найти", row.Get(u"Штрихкод"));
    price = GenToFloat(choice.unit.Get(u"цена"));
    barcode = GenTrimRight(GenString(row.Get(u"Штрихкод")));
    choice.chosen = true;
  } else if (kind.isEmpty()) {
    price = GenToFloat(row.Get(u"Цена"));
    barcode = GenString(row.Get(u"Штрихкод"));
    cut_code = GenString(row.Get(u"Объект").Get(u"код"));
  }
  table.Call(u"очистить");
  global.Call(u"активироватьманипуляторы", devices);
  return true;
}

}  // namespace

// Gives the stock in the measure of the unit, or in the base measure when there is no unit.
// Results are cut off and not rounded up, so that no more units are promised than the stock
// covers: with 10 in stock and a coefficient of 4, goods sold in fractions give 2.5 and others 2.
Value getgoodstock(const Value& goods, const Value& unit) {
  const Currency stock = GenToFloat(goods.Get(u"остаток"));
  if (unit.IsEmpty() || !GenToBoolean(unit.Get(u"этоединица"))) return stock;
  const bool fractional = GenToBoolean(goods.Get(u"разрешитьдробноеколичество"));
  const Currency coefficient = GenToFloat(unit.Get(u"коэффициент"));
  // A coefficient of zero cannot be divided by, so the stock of the goods stands in, without its
  // fraction unless fractions are allowed.
  if (coefficient == Currency()) return fractional ? stock : stock.Round(0, Rounding::kTruncate);
  if (fractional) return RoundSum(stock.DividedBy(coefficient, Rounding::kTruncate), 3);
  return stock.DividedBy(coefficient, Rounding::kTruncate, 0);
}

// The result is true even if no row was added; the callers look at the number of rows and at
// `hidden` to see what happened.
bool добавитьразрезыхарактеристикктаблицевыбора(const Value& goods, const Value& table, bool hide,
                                                bool& hidden) {
  for (const Value cut : goods.Get(u"разрезыхарактеристик")) {
    const Value stock = cut.Get(u"остаток");
    if (hide && GenToFloat(stock) <= Currency()) {
      hidden = true;
      continue;
    }
    const Value row = table.Call(u"добавить");
    row.Set(u"Наименование", cut.Get(u"наименование"));
    row.Set(u"Цена", cut.Get(u"цена"));
    row.Set(u"Остаток", stock);
    row.Set(u"Штрихкод", cut.Get(u"штрихкод"));
    // The cut travels with its row, because its code is read from there once the cashier has
    // picked.
    row.Set(u"Объект", cut);
  }
  return true;
}

// With a blank `cut_code` the cashier picks a cut, otherwise the given code is looked up and its
// stock is not tested. The three outputs are written only on success. `hidden` lets the caller
// tell a lack of stock from other failures.
bool выбратьдопхарактеристикутовара(const Value& goods, Currency& price, QString& barcode, QString& cut_code,
                                    bool hide, bool& hidden) {
  const Value cuts = goods.Get(u"разрезыхарактеристик");
  if (cuts.IsEmpty() || GenToInteger(cuts.Call(u"количество")) == 0) return false;
  if (GenIsBlankString(cut_code)) {
    const Value choice_form = UnitChoiceForm();
    const Value table = choice_form.Get(u"единицы");
    table.Call(u"очистить");
    добавитьразрезыхарактеристикктаблицевыбора(goods, table, hide, hidden);
    // `hidden` is left as it is here, so that addbycode can say that the stock is used up.
    if (GenToInteger(table.Call(u"количество")) == 0) return false;
    // Some cuts can be offered after all; without the reset, closing the form would be reported as
    // a lack of stock.
    hidden = false;
    const Value row = ChooseRow(choice_form, table);
    if (row.IsEmpty()) return false;
    price = GenToFloat(row.Get(u"Цена"));
    barcode = GenString(row.Get(u"Штрихкод"));
    cut_code = GenString(row.Get(u"Объект").Get(u"код"));
    return true;
  }
  const Value cut = cuts.Call(u"найти", cut_code, u"Код");
  if (cut.IsEmpty()) return false;
  price = GenToFloat(cut.Get(u"цена"));
  barcode = GenString(cut.Get(u"штрихкод"));
  return true;
}

// Finds the goods by the way named in `search_kind`, settles unit or cut, price, barcode and
// section in that order, and adds the line. A negative `given_price` means that no price was
// given, and a section of 0 lets the form determine it. On success the goods' related group is
// kept for addgoodwithgroup.
bool addbycode(Value code, const QString& search_kind, const QString& unit_barcode, Currency given_price,
               bool check_rights, const Value& form, int32_t section, QString cut_code) {
  GoodsModuleState& module = GoodsModule();
  // The flag holds for one call: it is read and cleared at once, so that an early refusal does not
  // carry it over to the next goods.
  const bool no_fraction_control = std::exchange(module.безконтролядробногоколичества, false);
  // Cleared before anything can fail, so that after a refusal no related goods are offered for an
  // earlier line.
  module.последняягруппасвязанныхтоваров = 0;
  const Value data = Data();
  const Value global = AppDispatch();
  if (GenToBoolean(form.Get(u"просмотрчека"))) return Refuse(form);
  const Currency quantity = GenToFloat(form.Get(u"количество"));
  if (GenToBoolean(form.Get(u"этовозвратпономеру"))) return Refuse(form, 122);
  const bool hide = SettingIs(u"скрыватьтоварыбезостаткапривыбореединицы") &&
                    GenToBoolean(form.Get(u"текущийрежимчека_продажа")) &&
                    GenToBoolean(form.Get(u"типчека_продажа"));
  const QString code_text = GenString(code);
  const auto too_long = [&](QStringView parameter) {
    return GenStrLen(code_text) >
           GenToInteger(GenGetItem(data.Get(u"параметрысправочников"), parameter.toString()));
  };
  Value goods;
  if (search_kind == u"Код") {
    if (check_rights && !Right(RightByMode(form, u"РегистрацияПоКоду"_s, u"АннулированиеВозвратПоКоду"_s,
                                           u"РегистрацияПокупкиПоКоду"_s, u"ВозвратПокупкиПоКоду"_s))) {
      // The video control gets 3 for an attempt without the right, and further down 4 for goods
      // that were not found.
      vc_addbuy(0, quantity, 0, 0, u"0", 3);
      return Refuse(form);
    }
    if (code_text.isEmpty()) return Refuse(form, 124);
    if (too_long(u"Товар_ДлинаКода")) return Refuse(form, 123);
    goods = data.Call(u"получитьтовар", code, u"Код");
  } else if (search_kind == u"Артикул") {
    if (check_rights &&
        !Right(RightByMode(form, u"РегистрацияПоАртикулу"_s, u"АннулированиеВозвратПоАртикулу"_s,
                           u"РегистрацияПокупкиПоАртикулу"_s, u"ВозвратПокупкиПоАртикулу"_s))) {
      vc_addbuy(2, quantity, 0, 0, u"0", 3);
      return Refuse(form);
    }
    if (too_long(u"Товар_ДлинаАртикула")) return Refuse(form, 123);
    const auto found = GoodsByArticle(code, hide, form);
    // The message, if any was due, has been shown inside, so a second refusal here would be too
    // much.
    if (!found) return false;
    goods = *found;
  } else if (search_kind == u"Подбор") {
    // For a pick from a list `code` holds the goods themselves, so neither a lookup nor a length
    // check is needed.
    goods = code;
  } else {
    return Refuse(form);
  }

  bool price_asked = false;
  if (IsEmptyObject(goods) && !good_createifno(goods, code, code_text, price_asked, search_kind, form))
    return Refuse(form);
  // A group of goods cannot be sold and is refused like goods that were not found.
  if (IsEmptyObject(goods) || GenToBoolean(goods.Get(u"этогруппа"))) {
    vc_addbuy(0, quantity, 0, 0, u"0", 4);
    QString message;
    if (search_kind == u"Артикул") {
      message = GenString(
          global.Call(u"получитьязыковуюстроку", 127, NewObject(u"структура", u"п1", GenTrimAll(code_text))));
    } else if (search_kind == u"Код") {
      message =
          GenString(global.Call(u"получитьязыковуюстроку", 128, NewObject(u"структура", u"п1", code_text)));
    } else {
      message = GenString(global.Call(u"получитьязыковуюстроку", 126));
    }
    return Refuse(form, 0, message);
  }
  if (GenToBoolean(form.Get(u"просмотр"))) {
    vewgood(goods, form);
    return true;
  }

  QString barcode;
  Currency price;
  UnitChoice choice;
  const bool by_characteristics = GenToBoolean(goods.Get(u"учётподопхарактеристикам"));
  if (!GenIsBlankString(GenTrimAll(unit_barcode)) && !by_characteristics) {
    const Value row = goods.Get(u"штрихкода").Call(u"найти", unit_barcode, u"Штрихкод");
    // The barcode is kept for the line even when it is not that of a unit; the price then comes
    // from the goods further down.
    barcode = unit_barcode;
    if (!row.IsEmpty() && GenToBoolean(row.Get(u"этоединица"))) {
      choice.unit = row;
      choice.chosen = true;
      price = GenToFloat(row.Get(u"цена"));
    }
  }
  bool offer = false;
  // The question about the unit is asked only if neither a price nor a cut was given, as either
  // one means that the choice has been made elsewhere.
  if (given_price < Currency() && GenIsBlankString(cut_code)) {
    if (search_kind == u"Подбор") {
      const Value filter = data.Get(u"параметрыотбора");
      offer = !(GenValueIsFilled(filter) && GenGetItem(filter, u"вн_НеВыбиратьЕдиницу"_s) == Value(true));
    } else {
      offer = SettingIs(u"выбиратьединицуприрегистрациипокоду");
    }
  }
  bool hidden = false;
  if (offer && !choice.chosen &&
      !OfferUnits(global, form, goods, by_characteristics, hide, hidden, choice, price, barcode, cut_code))
    return false;
  // Skipped once a unit was chosen or a cut was offered, because price and barcode are then
  // settled. After a pick of the goods' own row it does run and reads their price.
  if (!choice.chosen && !choice.characteristics_offered) {
    if (by_characteristics) {
      if (!выбратьдопхарактеристикутовара(goods, price, barcode, cut_code, hide, hidden))
        return hidden ? Refuse(form, 0, kNoStockLeft.toString()) : Refuse(form);
    } else {
      price = GenToFloat(goods.Get(u"цена"));
      if (GenIsBlankString(barcode)) {
        for (const Value row : goods.Get(u"штрихкода")) {
          if (GenToBoolean(row.Get(u"этоединица"))) continue;
          barcode = GenString(row.Get(u"штрихкод"));
          break;
        }
      }
    }
  }
  if (section == 0) {
    // The form receives the cut code by reference and may change it, so it is read back after the
    // call.
    Value cut_ref = cut_code;
    section = GenToInteger(form.Call(u"определитьсекцию", goods, ByRef(cut_ref)));
    cut_code = GenString(cut_ref);
  }
  // Zero counts as a given price and replaces the one found; only a negative value, such as the -1
  // from addgoodwithgroup, leaves it alone.
  if (given_price >= Currency()) price = given_price;
  const Currency coefficient = choice.chosen ? GenToFloat(choice.unit.Get(u"коэффициент")) : Currency(1);
  // Lifts the ban on fractions on the goods object before the line is added, and only when the
  // one-time flag was set.
  if (no_fraction_control) goods.Set(u"разрешитьдробноеколичество", no_fraction_control);
  Value line;
  bool added;
  {
    // Holds the form's flag while the line is added; the braces end it before the form is cleared
    // below.
    FormFlag not_refreshing(form, u"необновлятьформу");
    added = _addbuyincheck(line, goods, barcode, choice.unit, coefficient, quantity, price, section,
                           price_asked, search_kind, form, cut_code);
  }
  if (!added) return Refuse(form);
  // Remembered only after the line is in the check, so that related goods are offered for what was
  // really sold.
  module.последняягруппасвязанныхтоваров = goods.Get(u"группасвязанныхтоваров");
  clearformandshowmessage(0, QString(), form);
  PrintAtOnce(line, form);
  return true;
}

bool addgoodwithgroup(Value group, Value form) {
  // Without a group from the caller, the one left by the last successful addbycode is used; it is
  // 0 after a refused one.
  if (!GenValueIsFilled(group)) group = GoodsModule().последняягруппасвязанныхтоваров;
  const auto handler = FindHook(
      {u"ProtectedModules.AddGoodWithGroup.ПредОбработка", u"protectedmodules_addrelatedgood_предобработка"},
      ByRef(form));
  // Runs after the group was filled in, so a handler sees the group in effect and can replace it
  // through the reference.
  if (auto taken = PreProcess(handler, ByRef(group), ByRef(form))) return GenToBoolean(*taken);
  if (!GenValueIsFilled(group)) return false;
  const Value related = Data().Call(u"получитьтоварысгруппой", group);
  const int32_t count = related.IsEmpty() ? 0 : GenToInteger(related.Call(u"количество"));
  if (count == 0) return false;
  Value code = 0;
  // A single related item is added without asking; the form opens only for two or more.
  if (count == 1) {
    code = GenGetItem(related, 0).Get(u"код");
  } else {
    const Value choice_form =
        AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.ФормаВыбораНомер1");
    const Value list = choice_form.Get(u"списокчеков");
    list.Call(u"очистить");
    for (const Value item : related) {
      const QString name = GenTrimAll(GenString(item.Get(u"наименование")));
      // The code is the value of the entry and comes back as the answer; it also serves as the
      // text when the name is blank.
      list.Call(u"добавить", item.Get(u"код"), name.isEmpty() ? GenString(item.Get(u"код")) : name);
    }
    choice_form.Set(u"типформы", 0);
    const Value chosen = choice_form.Call(u"выполнитьоткрытиемодально");
    if (!chosen.IsEmpty()) code = chosen.Get(u"значение");
  }
  // The code is still 0 when the cashier closed the form without a choice, and then nothing is
  // added.
  if (Same(code, 0)) return false;
  form.Set(u"количество", 1);
  // The rights for entry by code are not checked, no price is imposed, and section and cut are
  // left open. A successful call stores the new goods' own group, so related goods can be offered
  // again after this line.
  return addbycode(code, u"Код"_s, QString(), Currency(-1), false, form, 0, QString());
}

}  // namespace tillon::cashier
