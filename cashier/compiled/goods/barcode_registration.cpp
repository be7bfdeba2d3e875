// Registration by barcode: marking codes first, then weight barcodes, then the search; and the
// details that GS1 DataBar codes carry (quantity, shelf life).

#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"
#include "cashier/compiled/marking/gs1.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {

using namespace goods;

namespace {

Value Row(const Value& parsed, QStringView ai) { return parsed.Call(u"найти", ai, u"ai"); }

// The gift card sold on `line`: its pre-activation slip, its row and its price. False when the
// line was cancelled.
bool SellGiftCard(const Value& line, const Value& found, const QString& code, const Value& form) {
  const Value data = Data();
  const Value kind = found.Get(u"SertificateType");
  const Value nominal_row = found.Get(u"Sertificate");
  Value nominal =
      GenToFloat(found.Get(u"SertNominal")) != Currency() ? found.Get(u"SertNominal") : line.Get(u"оригцена");
  const auto cancel = [&] {
    Storno(line, form, false);
    return Refuse(form);
  };
  if (GenToBoolean(nominal_row.Get(u"печатьпреактивационныйслип"))) {
    Value slip = QString();
    if (!getpreactivationslip(kind, nominal_row, slip, code, nominal)) return cancel();
    if (!GenString(slip).isEmpty()) {
      if (!fr_printeasystrings_бул(data.Call(u"получитьккм"), GenString(slip), true)) return cancel();
      if (GenString(AppDispatch().Call(u"интерфвопросданет", u"Добавить карту?")) != u"Да") return cancel();
    }
  }
  const Value card = form.Get(u"подарочныекарты").Call(u"добавить");
  card.Set(u"номерстрокисоставачека", line.Get(u"номерстроки"));
  card.Set(u"track2", code);
  card.Set(u"номинал", nominal);
  card.Set(u"видпк", kind);
  card.Set(u"строкапк", nominal_row);
  card.Set(u"активирован", false);
  card.Set(u"произвольныйноминал", !GenToBoolean(found.Get(u"FixNominal")));
  const Currency price = GenToFloat(nominal) + GenToFloat(card.Get(u"строкапк").Get(u"суммакомиссии"));
  line.Set(u"оригцена", price);
  for (const QStringView member : {u"ценасостава", u"цена", u"суммапокупки", u"суммапокупкисостава"})
    line.Set(member, price);
  line.Set(u"доступендляизменения", false);
  form.Call(u"рассчетскидки");
  return true;
}

}  // namespace

bool addbybarcode(QString barcode, Currency price, bool check_rights, bool try_weight, Value form,
                  bool by_scanner, int32_t section) {
  GoodsModuleState& module = GoodsModule();
  const bool no_fraction_control = std::exchange(module.безконтролядробногоколичества, false);
  module.последняягруппасвязанныхтоваров = 0;
  {
    Value barcode_ref = barcode;
    Value price_ref = price;
    Value section_ref = section;
    const auto handler = FindHook({u"ProtectedModules.AddByBarcode.ПредОбработка"}, ByRef(form));
    if (auto taken = PreProcess(handler, ByRef(barcode_ref), ByRef(price_ref), check_rights, try_weight,
                                ByRef(form), by_scanner, ByRef(section_ref))) {
      return GenToBoolean(*taken);
    }
    barcode = GenString(barcode_ref);
    price = GenToFloat(price_ref);
    section = GenToInteger(section_ref);
  }
  const Value data = Data();
  const Value global = AppDispatch();
  const Currency quantity = GenToFloat(form.Get(u"количество"));
  if (GenToBoolean(form.Get(u"просмотрчека"))) return Refuse(form);
  if (GenToBoolean(form.Get(u"этовозвратпономеру"))) return Refuse(form, 122);
  if (barcode.isEmpty()) return Refuse(form);
  const int32_t source_code = by_scanner ? 3 : 1;
  if (check_rights) {
    const QString right =
        by_scanner
            ? RightByMode(form, u"РегистрацияПоШтрихКодуСканером"_s,
                          u"АннулированиеВозвратПоШтрихКодуСканером"_s,
                          u"РегистрацияПокупкиПоШтрихКодуСканером"_s, u"ВозвратПокупкиПоШтрихКодуСканером"_s)
            : RightByMode(form, u"РегистрацияПоШтрихКодуВручную"_s,
                          u"АннулированиеВозвратПоШтрихКодуВручную"_s,
                          u"РегистрацияПокупкиПоШтрихКодуВручную"_s, u"ВозвратПокупкиПоШтрихКодуВручную"_s);
    if (!Right(right)) {
      vc_addbuy(source_code, quantity, 0, 0, barcode, 3);
      return Refuse(form);
    }
  }
  if (by_scanner) {
    bool added = false;
    if (processmarkingcode(barcode, form, added, quantity)) return added;
  }
  if (try_weight) {
    bool added = false;
    if (!addbyweightbarcode(form, barcode, added, quantity, by_scanner, section)) return added;
  }
  QString code = barcode;
  if (GenToBoolean(data.Get(u"дополнятьштрихкод")) && GenStrLen(code) < 13) {
    Value text = code;
    code = GenString(global.Call(u"дополнитьстрокуслева", ByRef(text), 13, u"0"));
  }
  const bool keep_settings = GenToBoolean(data.Get(u"отт_устанавливатьсохранениенастроек"));
  if (keep_settings) data.Call(u"отт_установитьнастройкубд", u"СохранятьНастройкиУспешнойОперацииБД", true);
  data.Call(u"создатькэштоваровдляпоиска");
  Value found;
  Value status;
  const bool is_found = selectgoodbybarcode(code, found, status, form, by_scanner);
  data.Call(u"очиститькэштоваровдляпоиска");
  if (keep_settings) data.Call(u"отт_сброситьнастройкибд");
  if (!is_found) {
    if (!Same(status, 0)) {
      const Value counter = global.Get(u"менеджеробъектов")
                                .Call(u"получитьобщийобъект", u"МенеджерОбъектов.МенеджерСостоянияПОС");
      if (!counter.IsEmpty() && GenToBoolean(counter.Get(u"инициализирован"))) {
        counter.Call(u"изменитьсчетчикдоппараметра",
                     counter.Get(u"коддоппараметра_количествоненайденныхтоваров"), 1);
      }
      vc_addbuy(source_code, quantity, 0, 0, barcode, status);
    }
    return false;
  }
  const int32_t type = GenToInteger(found.Get(u"BarcodeType"));
  if (type == 3) {
    clearformandshowmessage(0, QString(), form);
    return true;
  }
  const Value goods = found.Get(u"Good");
  if (!goods.IsEmpty() && no_fraction_control) goods.Set(u"разрешитьдробноеколичество", no_fraction_control);
  const Value feature = found.Get(u"GoodFeature");
  QString feature_code;
  if (!feature.IsEmpty()) {
    feature_code = GenString(feature.Get(u"код"));
    code = GenString(feature.Get(u"штрихкод"));
  }
  if (section == 0) {
    Value feature_ref = feature_code;
    section = GenToInteger(form.Call(u"определитьсекцию", goods, ByRef(feature_ref)));
    feature_code = GenString(feature_ref);
  }
  if (GenToBoolean(form.Get(u"просмотр"))) {
    vewgood(goods, form);
    return true;
  }
  const Currency line_price = price >= Currency() ? price : GenToFloat(found.Get(u"Price"));
  const Value unit = found.Get(u"Ed");
  if (!unit.IsEmpty()) code = GenString(unit.Get(u"штрихкод"));
  Value line;
  bool added;
  {
    FormFlag not_refreshing(form, u"необновлятьформу");
    added = _addbuyincheck(line, goods, code, unit, GenToFloat(found.Get(u"Coef")), quantity, line_price,
                           section, false, by_scanner ? u"СканерШК"_s : u"ШК"_s, form, feature_code);
  }
  if (!added) return Refuse(form);
  if (type == 1) {
    const Value sold = form.Get(u"сертификатыпроданные").Call(u"добавить");
    sold.Set(u"номерстрокисоставачека", line.Get(u"номерстроки"));
    sold.Set(u"штрихкод", code);
    sold.Set(u"номинал", GenToFloat(found.Get(u"SertNominal")) != Currency() ? found.Get(u"SertNominal")
                                                                             : line.Get(u"оригцена"));
    sold.Set(u"видсертификата", found.Get(u"SertificateType"));
    sold.Set(u"сертификат", found.Get(u"Sertificate"));
    TransactionBracket bracket(false);
    Value line_section = line.Get(u"секция");
    data.Call(u"писатьвремтранзакцию", LineNumber(line) * 100 + 6, 72, kOmitted, ByRef(line_section),
              sold.Get(u"штрихкод"), sold.Get(u"номинал"), found.Get(u"SertificateType").Get(u"код"), 0,
              line.Get(u"номерлуккм"), QString());
    bracket.End();
  } else if (type == 0) {
    module.последняягруппасвязанныхтоваров = goods.Get(u"группасвязанныхтоваров");
  } else if (type == 2) {
    if (!SellGiftCard(line, found, code, form)) return false;
  }
  clearformandshowmessage(0, QString(), form);
  PrintAtOnce(line, form);
  return true;
}

bool processmarkingcode(const QString& barcode, const Value& form, bool& added, Currency quantity) {
  added = false;
  const Value data = Data();
  Value parsed;
  bool parsed_yet = false;
  bool databar_applied = false;
  if (GenToBoolean(data.Get(u"databar_обрабатыватьколичество")) ||
      GenToBoolean(data.Get(u"databar_обрабатыватьсрокгодности"))) {
    parsed = parsegs1(barcode);
    parsed_yet = true;
    QString error;
    if (!получитьиобработатьреквизитыдатабар(parsed, form, added, error)) {
      if (!GenIsBlankString(error)) clearformandshowmessage(0, error, form);
      return true;
    }
    databar_applied = true;
  }
  const Value marking = AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МЛ.Маркировка");
  if (marking.IsEmpty() || GenToBoolean(marking.Get(u"отключитьмодуль"))) return false;
  if (databar_applied && parsed.IsEmpty()) return false;
  if (!parsed_yet) parsed = parsegs1(barcode);
  if (parsed.IsEmpty()) return false;
  const Value gtin_row = Row(parsed, u"01");
  if (gtin_row.IsEmpty()) return false;
  Value gtin = AppDispatch().Call(u"глФормат", gtin_row.Get(u"value"), u"ЧГ=");
  const Value serial_row = Row(parsed, u"21");
  Value serial = serial_row.IsEmpty() ? Value(QString()) : serial_row.Get(u"value");
  const Value price_row = Row(parsed, u"8005");
  Value price = price_row.IsEmpty() ? Value(0) : price_row.Get(u"value");
  Value found = false;
  Value answer;
  Value code = barcode;
  Value quantity_ref = quantity;
  const Value check = marking.Call(u"контрольтоварапокм", ByRef(code), form.Get(u"типчека_продажа"),
                                   ByRef(answer), ByRef(quantity_ref));
  if (GenToInteger(check.Get(u"статус")) != 0) {
    ShowError(check.Get(u"описаниеошибки"), u"Ошибка контроля кода маркировки"_s);
    added = false;
    return true;
  }
  Value check_ref = check;
  added = GenToBoolean(answer.IsEmpty()
                           ? marking.Call(u"подобратьтоварпомарке", ByRef(code), ByRef(gtin), ByRef(serial),
                                          ByRef(price), ByRef(found))
                           : marking.Call(u"подобратьтоварподаннымвебсервиса", ByRef(code), ByRef(gtin),
                                          ByRef(price), ByRef(check_ref), ByRef(found)));
  return GenToBoolean(found);
}

bool получитьиобработатьреквизитыдатабар(const Value& parsed, Value form, bool& added, QString& error_text) {
  {
    Value parsed_ref = parsed;
    Value error_ref = error_text;
    const auto handler =
        FindHook({u"ProtectedModules.ПолучитьИОбработатьРеквизитыДатаБар.ПредОбработка"}, ByRef(form));
    const auto taken = PreProcess(handler, ByRef(parsed_ref), ByRef(form), added, ByRef(error_ref));
    error_text = GenString(error_ref);
    if (taken) return GenToBoolean(*taken);
  }
  const Value details = получитьосновныереквизитыштрихкода_вар(parsed);
  if (details.IsEmpty()) return true;
  const Value data = Data();
  const Value expiry = details.Get(u"СрокГодности");
  if (GenToBoolean(data.Get(u"databar_обрабатыватьсрокгодности")) && GenValueIsFilled(expiry)) {
    const int64_t hours = GenToInteger(data.Get(u"databar_количествочасовдоокончаниясрокагодности"));
    const DateTime limit = expiry.ToDate() - std::chrono::hours(hours);
    if (!(AppDispatch().Call(u"ТекущаяДата").ToDate() < limit)) {
      error_text = u"Превышен срок годности товара! Продажа запрещена!"_s;
      return false;
    }
  }
  const Value quantity = details.Get(u"Количество");
  if (GenValueIsFilled(quantity) &&
      (GenToBoolean(details.Get(u"ЭтоКМ")) || GenToBoolean(data.Get(u"databar_обрабатыватьколичество")))) {
    form.Set(u"количество", quantity);
    form.Set(u"ручноедобавлениетовара", false);
  }
  return true;
}

Value получитьосновныереквизитыштрихкода_вар(const Value& parsed) {
  if (parsed.IsEmpty()) return {};
  const Value details = NewObject(u"структура", u"ЭтоКМ, Количество, СрокГодности", false, Value(), Value());
  details.Set(u"ЭтоКМ", !Row(parsed, u"21").IsEmpty());
  const Value weight = Row(parsed, u"310");
  if (!weight.IsEmpty() && GenValueIsFilled(weight.Get(u"value"))) {
    Value result;
    GenSetItem(u"Количество"_s, details, weight.Get(u"value"), result);
  }
  const Value global = AppDispatch();
  const Value moment = Row(parsed, u"7003");
  if (!moment.IsEmpty() && GenValueIsFilled(moment.Get(u"value"))) {
    Value value = moment.Get(u"value");
    Value date_type_name = u"Дата"_s;
    const bool is_date =
        GenToBoolean(global.Call(u"СравнитьДваЗначения", global.Call(u"получитьтипзначенияпеременной", value),
                                 global.Call(u"получитьтиппоимени", date_type_name)));
    const Value date = is_date ? value : convertvalueai(GenString(moment.Get(u"value_raw")), 2, 0);
    if (date.IsDate() && date.ToDate() > EmptyDate1C()) details.Set(u"СрокГодности", date);
  }
  if (details.Get(u"СрокГодности").IsEmpty()) {
    const Value best_before = Row(parsed, u"15");
    if (!best_before.IsEmpty() && GenValueIsFilled(best_before.Get(u"value")))
      details.Set(u"СрокГодности", best_before.Get(u"value"));
    const Value expiry = Row(parsed, u"17");
    if (!expiry.IsEmpty() && GenValueIsFilled(expiry.Get(u"value"))) {
      const Value current = details.Get(u"СрокГодности");
      if (current.IsEmpty() || current.ToDate() > expiry.Get(u"value").ToDate())
        details.Set(u"СрокГодности", expiry.Get(u"value"));
    }
  }
  return details;
}

}  // namespace tillon::cashier
