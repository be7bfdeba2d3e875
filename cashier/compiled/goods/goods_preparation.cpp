// Goods sets, the supplier of commission goods, goods created where a search found none, and the
// rows of the unit choice.

#include "cashier/compiled/goods/steps.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {

using namespace goods;

namespace {

QString Quoted(const QString& text) { return u"\""_s + text + u"\""_s; }

QString GoodsCodeText(const Value& code) {
  return GenString(AppDispatch().Call(u"глФормат", code, u"ЧГ=;ЧН="));
}

bool IsMissing(const Value& goods) { return IsEmptyObject(goods) || GenToBoolean(goods.Get(u"этогруппа")); }

Value UnitChoiceForm() { return SharedForm(u"Регистрация.ФормаВыбораЕдиницыТовара"_s); }

// Opens the quantity form to ask for a price or a count; its answer.
Value AskQuantityForm() {
  const Value form = AppDispatch()
                         .Get(u"менеджеробъектов")
                         .Call(u"получитьобщийобъект", u"Регистрация.ФормаЗапросКоличества");
  form.Set(u"типзапроса", 3);
  return form.Call(u"выполнитьоткрытиемодально");
}

}  // namespace

bool processgoodset_бул(Value& goods, Value& form, QString& error_text, bool& cut_chosen) {
  Value error_ref = error_text;
  const auto handler = FindHook({u"ProtectedModules.ProcessGoodSet_бул.ПредОбработка"}, ByRef(form));
  const auto taken = PreProcess(handler, ByRef(goods), ByRef(form), ByRef(error_ref), cut_chosen);
  error_text = GenString(error_ref);
  if (taken) return GenToBoolean(*taken);

  Value members = goods.Get(u"составнабора");
  if (GenToBoolean(goods.Get(u"этонабор")) && GenToInteger(members.Call(u"количество")) > 0 &&
      IsEmptyObject(GenGetItem(members, 0).Get(u"товар"))) {
    Data().Call(u"заполнитьсоставнаборатовара", goods);
    members = goods.Get(u"составнабора");
  }
  if (members.IsEmpty() || GenToInteger(members.Call(u"количество")) == 0) return true;

  bool choice_needed = false;
  for (const Value member : members) {
    const Value item = member.Get(u"товар");
    const QString code = GoodsCodeText(member.Get(u"кодтовара"));
    if (IsMissing(item)) {
      error_text = u"В составе набора не найден товар с кодом "_s + Quoted(code);
      return false;
    }
    if (item.Get(u"учётподопхарактеристикам") != Value(true)) continue;
    const Value cuts = item.Get(u"разрезыхарактеристик");
    if (GenToInteger(cuts.Call(u"количество")) == 0) {
      error_text =
          u"В составе набора у товара с кодом "_s + Quoted(code) + u" отсутствуют разрезы характеристик"_s;
      return false;
    }
    const QString cut_code = GenString(member.Get(u"кодразрезахарактеристики"));
    if (GenIsBlankString(cut_code)) {
      choice_needed = true;
    } else if (cuts.Call(u"найти", cut_code, u"Код").IsEmpty()) {
      error_text = u"В составе набора не найден разрез хар-ки "_s + Quoted(cut_code) +
                   u" у товара с кодом "_s + Quoted(code);
      return false;
    }
  }
  if (!choice_needed) return true;

  for (const Value member : members) {
    const Value item = member.Get(u"товар");
    if (item.Get(u"учётподопхарактеристикам") != Value(true) ||
        !GenIsBlankString(GenString(member.Get(u"кодразрезахарактеристики")))) {
      continue;
    }
    const Value choice_form = UnitChoiceForm();
    const Value table = choice_form.Get(u"единицы");
    table.Call(u"очистить");
    for (const Value cut : item.Get(u"разрезыхарактеристик")) {
      const Value row = table.Call(u"добавить");
      row.Set(u"штрихкод", cut.Get(u"штрихкод"));
      row.Set(u"наименование", cut.Get(u"наименование"));
      row.Set(u"цена", cut.Get(u"цена"));
      row.Set(u"объект", cut);
    }
    Value choice;
    if (GenToInteger(table.Call(u"количество")) == 1) {
      choice = GenGetItem(table, 0);
    } else {
      ShowError(
          u"Выберите разрез характеристики для товара из набора: \n"_s + GenString(item.Get(u"наименование")),
          u"Выбор разреза характеристики товара из набора"_s);
      choice = choice_form.Call(u"открытьмодально");
    }
    if (choice.IsEmpty()) return false;
    member.Set(u"кодразрезахарактеристики", choice.Get(u"объект").Get(u"код"));
    cut_chosen = true;
  }
  return true;
}

bool реквизитыпоставщиказаполненыверно(const Value& goods) {
  const Value data = Data();
  Value code;
  const Value attribute = goods.Get(u"допреквизиты").Call(u"найти", 39, u"Код");
  code = attribute.IsEmpty() ? data.Get(u"кодпоставщикатоварапоумолчанию") : attribute.Get(u"значение");
  const Value supplier = data.Call(u"получитьорганизацию", code);
  if (IsEmptyObject(supplier)) return true;
  if (!GenIsBlankString(GenString(supplier.Get(u"инн"))) &&
      !GenIsBlankString(GenString(supplier.Get(u"наименование"))) &&
      !GenIsBlankString(GenString(supplier.Get(u"телефон")))) {
    return true;
  }
  const Value global = AppDispatch();
  ShowError(
      u"Невозможна работа с данным комиссионным товаром!\nУ поставщика не заполнены обязательные реквизиты: ИНН, Наименование, Телефон."_s);
  if (data.Get(u"разрешитьзаполнениереквизитовпоставщикапридобавлениитовара") != Value(true) ||
      GenString(global.Call(u"интерфвопросданет", u"Заполнить недостающие реквизиты поставщика?")) != u"Да") {
    ShowError(u"Товар НЕ будет добавлен в состав чека."_s);
    return false;
  }
  const Value input = global.Call(u"получитьобщуюформу", u"ФормаВводаПроизвольныхДанных");
  input.Call(u"очиститьтаблицуполей");
  const auto field = [&](QStringView name, QStringView type, QStringView member, const Value& validation) {
    const Value current = supplier.Get(member);
    const bool blank = GenIsBlankString(GenString(current));
    input.Call(u"добавитьописаниеполя", name, kOmitted, 0, type, kOmitted, kOmitted, kOmitted, current,
               validation, kOmitted, !blank, blank);
  };
  field(u"ИНН", u"ИНН", u"инн", u"Валидация_ИНН"_s);
  field(u"Наименование", u"Строка", u"наименование", kOmitted);
  field(u"Телефон", u"Телефон", u"телефон", kOmitted);
  const Value answer = input.Call(u"получитьданные", u"Введите недостающие реквизиты поставщика товара "_s +
                                                         Quoted(GenString(goods.Get(u"наименование"))));
  if (answer.IsEmpty()) {
    ShowError(u"Данные поставщика не заполнены.\nТовар НЕ будет добавлен в состав чека."_s);
    return false;
  }
  const Value details = NewObject(u"структура", u"ИНН, Телефон, Наименование", supplier.Get(u"инн"),
                                  supplier.Get(u"телефон"), supplier.Get(u"наименование"));
  for (const Value item : answer) {
    const Value key = item.Get(u"ключ");
    if (!GenToBoolean(details.Call(u"свойство", key))) continue;
    Value result;
    GenSetItem(key, details, item.Get(u"значение"), result);
  }
  data.Call(u"изменитьорганизацию", supplier.Get(u"код"), details.Get(u"наименование"), supplier.Get(u"тип"),
            details.Get(u"инн"), details.Get(u"телефон"), supplier.Get(u"коддисконтнойкарты"),
            supplier.Get(u"кпп"));
  return true;
}

bool good_createifno(Value& goods, const Value& searched, const QString& searched_text, bool& price_asked,
                     const QString& search_kind, const Value& form) {
  Value form_ref = form;
  Value searched_ref = searched;
  Value text_ref = searched_text;
  Value kind_ref = search_kind;
  const auto handler = FindHook({u"ProtectedModules.Good_CreateIfNo.ПредОбработка"}, ByRef(form_ref));
  if (auto taken = PreProcess(handler, ByRef(goods), ByRef(searched_ref), ByRef(text_ref), price_asked,
                              ByRef(kind_ref), ByRef(form_ref))) {
    return GenToBoolean(*taken);
  }
  const Value data = Data();
  const Value global = AppDispatch();
  if (search_kind != u"Код" && search_kind != u"Штрихкод") return true;
  if (search_kind == u"Код" && Same(searched, 0)) return true;
  if (search_kind == u"Штрихкод") {
    const int32_t length = GenStrLen(GenTrimAll(searched_text));
    if (GenIsBlankString(searched_text) || !SettingIs(u"запрашиватьисоздаватьненайденныйтоварds20") ||
        length < 8 || length > 13) {
      return true;
    }
  }
  const bool sale_mode = GenToBoolean(form.Get(u"текущийрежимчека_продажа"));
  const Value sale_check = form.Get(u"типчека_продажа");
  if (sale_mode && sale_check == Value(false) && !Right(u"СозданиеТовараПриВозврате"_s, true, false))
    return false;
  if (!sale_mode && sale_check == Value(true) && !Right(u"СозданиеТовараПриПокупке"_s, true, false))
    return false;
  if (!Right(u"СозданиеТовара"_s)) return true;
  const bool adaptive = SettingIs(u"использоватьадаптивныйинтерфейс");
  if (search_kind == u"Штрихкод") {
    if (SettingIs(u"задаватьвопроспередсозданиемтовараds20") &&
        GenString(global.Call(u"интерфвопросданет", u"Товар с штрихкодом "_s + searched_text +
                                                        u" не найден. Получить товар из дата-сервиса?"_s)) !=
            u"Да") {
      return true;
    }
    Value text = searched_text;
    if (SettingIs(u"открыватьформуредактированияds20")) {
      if (adaptive) {
        goods = global.Call(u"ds20_создатьтоварпоштрихкодусредактированием", ByRef(text));
        return true;
      }
      ShowError(u"Для редактирования получаемого товара требуется адаптивный интерфейс"_s);
      return false;
    }
    Value answer = AskQuantityForm();
    Value error = QString();
    goods =
        global.Call(u"ds20_создатьтоварпоштрихкодунепосредственно", ByRef(text), ByRef(answer), ByRef(error));
    if (GenIsBlankString(GenString(error))) return true;
    ShowError(error);
    return false;
  }
  if (GenString(global.Call(u"интерфвопросданет", 125)) != u"Да") return false;
  if (adaptive) {
    goods = data.Call(u"создатьтоварвручную", searched_text);
  } else {
    price_asked = true;
    goods = data.Call(u"создатьтовар", searched_text, AskQuantityForm());
  }
  return true;
}

void добавитьединицуквыборуприрегистрации(Value& row, Value& unit, Value& context) {
  row.Set(u"штрихкод", unit.Get(u"штрихкод"));
  row.Set(u"наименование", unit.Get(u"наименование"));
  row.Set(u"цена", unit.Get(u"цена"));
  row.Set(u"коэффициент", unit.Get(u"коэффициент"));
  row.Set(u"объект", unit);
  const auto handler =
      FindHook({u"ProtectedModules.ДобавитьЕдиницуКВыборуПриРегистрации.ПостОбработка"}, ByRef(context));
  PostProcessProcedure(handler, ByRef(row), ByRef(unit), ByRef(context));
}

Value getaddedofgood(const Value& goods, const Value& barcode) {
  const QString text = GenTrimAll(GenString(barcode));
  if (text.isEmpty() || IsEmptyObject(goods)) return {};
  const Value row = goods.Get(u"штрихкода").Call(u"найти", text, u"Штрихкод");
  if (row.IsEmpty() || !GenToBoolean(row.Get(u"этоединица"))) return {};
  return row;
}

}  // namespace tillon::cashier
