// The operations of a check and a shift, and the register's accumulated figures that the closing,
// the cash income and the Z report keep in the data module.

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/unfiscal_delegation.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

// The data module's record of a register's figures: under its номер for the cash income and the
// reports, under its place in the list for the check closing.
Value Figures(const Value& key) {
  return DataModule::Get().value().Call(u"получитьструктурунакопительныхпараметровккм", key);
}
void StoreFigures(const Value& key, const Value& figures) {
  DataModule::Get().value().Call(u"записатьструктурунакопительныхпараметровккм", key, figures);
}

// The figures' part for a check type, by "ТипЧека".
constexpr QStringView kCheckTypeParts[] = {u"продажа", u"покупка", u"возвратпродажи", u"возвратпокупки"};

// A count of a part, 0 when it has none.
int32_t CountOf(const Value& part) {
  Value count;
  if (!GenToBoolean(part.Call(u"свойство", u"Количество", ByRef(count)))) return 0;
  return GenToInteger(count);
}

// A fiscal check adds one to its type's count and each payment to its kind; cash counts net of the
// change.
void AddCheckToFigures(int32_t position, int32_t type, Currency check_sum, const Value& rows) {
  const Value figures = Figures(position);
  if (figures.IsEmpty()) return;
  const Value part = figures.Get(kCheckTypeParts[type]);
  part.Call(u"вставить", u"Количество", CountOf(part) + 1);
  const Currency total = GenToFloat(rows.Call(u"итог", u"Сумма"));
  const Value kinds = part.Get(u"видыоплат");
  for (const Value row : rows) {
    const Value kind = row.Get(u"видоплатывккм");
    const Currency sum = GenToFloat(row.Get(u"сумма"));
    const Currency amount = GenToInteger(kind) == 1 ? sum + check_sum - total : sum;
    const Value current = GenGetItem(kinds, kind);
    kinds.Call(u"вставить", kind, current.IsEmpty() ? amount : GenToFloat(current) + amount);
  }
  StoreFigures(position, figures);
}

// The figures of the next shift: the counts and sums from zero, the grand total carried over, the
// shift number advanced.
void StartNextShift(const Value& number, const Value& figures) {
  figures.Set(u"необнуляемаясумма", figures.Get(u"необнуляемаясумманаконецдня"));
  for (const QStringView part : kCheckTypeParts)
    figures.Set(part, NewObject(u"структура", u"Количество,ВидыОплат", 0, NewObject(u"соответствие")));
  for (const QStringView part : {u"внесение", u"выплата"})
    figures.Set(part, NewObject(u"структура", u"Количество,Сумма", 0, 0));
  figures.Set(u"закрытаясмена", 1);
  figures.Set(u"номерсмены", GenToInteger(figures.Get(u"номерсмены")) + 1);
  StoreFigures(number, figures);
}

// The check closing of a non-fiscal register, after its printer closed the check: the register's
// own device totals take the payments.
bool CloseOnUnfiscal(const DeviceCall& device, Currency check_sum, const Value& rows) {
  try {
    const Value processing = device.Processing();
    const Value number = device.Device().DeviceNumber();
    const Value params = processing.Call(u"получитьпараметрыустройства", number);
    const Currency total = GenToFloat(rows.Call(u"итог", u"Сумма"));
    for (const Value row : rows) {
      const Value kind = row.Get(u"видоплатывккм");
      const Currency sum = GenToFloat(row.Get(u"сумма"));
      if (GenToInteger(kind) != 1) {
        const Value non_cash = params.Get(u"неналичные");
        const Value previous = non_cash.Call(u"получить", kind);
        non_cash.Call(u"вставить", kind, (previous.IsEmpty() ? Currency() : GenToFloat(previous)) + sum);
      } else {
        params.Set(u"наличные", GenToFloat(params.Get(u"наличные")) + sum + check_sum - total);
      }
    }
    processing.Call(u"увеличитьномерчека", number, params);
    processing.Call(u"сохранитьпараметрыустройства", number, params);
    processing.Call(u"сброситьпараметры", number);
    return true;
  } catch (const Error& error) {
    ReportProcessingError(device.Device().value().Get(u"номер"), u"ЗакрытьЧек", error.Message());
    return false;
  }
}

// The debug dialog of check closing: true when the developer chose "Не закрыт".
bool ChosenNotToClose(const Register& kkm) {
  if (!GenToBoolean(AppDispatch().Get(u"параметрысеанса").Get(u"режимотладки"))) return false;
  const Value form =
      AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.ФормаВыбораНомер1");
  const Value list = form.Get(u"списокчеков");
  list.Call(u"очистить");
  list.Call(u"добавить", 0, u"Успешно закрыт");
  list.Call(u"добавить", 1, u"Не закрыт");
  form.Set(u"типформы", 999);
  form.Set(u"заголовокформы", u"ККМ №" + GenString(kkm.value().Get(u"номер")));
  const Value choice = form.Call(u"выполнитьоткрытиемодально");
  return !choice.IsEmpty() && GenToInteger(choice.Get(u"значение")) == 1;
}

// Calls a processing method whose false answer shows the error text when asked to.
bool ShowingCall(const DeviceCall& device, bool show, QStringView method, QStringView method_text,
                 auto&&... arguments) {
  const std::optional<bool> answer = device.Call<bool>(method, method_text, arguments...);
  if (answer && !*answer && show) kkm_geterrortext_стр(device.Device(), true);
  return answer.value_or(false);
}

// The report's arguments as the hooks and the processing get them, all but the flag by reference.
struct ReportValues {
  Value item;
  Value value;
  Value integer1;
  Value integer2;
  Value sum1;
  Value sum2;

  ReportValues(const Register& kkm, const ReportArguments& report)
      : item(kkm.value()),
        value(report.value),
        integer1(report.integer1),
        integer2(report.integer2),
        sum1(report.sum1),
        sum2(report.sum2) {}
  void TakeBack(ReportArguments& report) const {
    report.value = value;
    report.integer1 = GenToInteger(integer1);
    report.integer2 = GenToInteger(integer2);
    report.sum1 = GenToFloat(sum1);
    report.sum2 = GenToFloat(sum2);
  }
  template <class F>
  auto WithHookArguments(bool flag, F&& run) {
    return run(ByRef(item), flag, ByRef(value), ByRef(integer1), ByRef(integer2), ByRef(sum1), ByRef(sum2));
  }
  template <class R>
  std::optional<R> OnProcessing(const DeviceCall& device, QStringView method, QStringView method_text,
                                bool flag) {
    return device.Call<R>(method, method_text, flag, ByRef(value), ByRef(integer1), ByRef(integer2),
                          ByRef(sum1), ByRef(sum2));
  }
};

// A non-fiscal register's report: its printer's report with the flag set, so that the printer's
// own figures stay, and this register's figures as the value. False when it has no figures.
template <class Report>
bool ReportOnPrinter(const DeviceCall& device, const Printer& printer, ReportValues& values,
                     Report&& report) {
  const Value figures = Figures(device.Device().value().Get(u"номер"));
  if (figures.IsEmpty()) return false;
  ReportArguments on_printer;
  values.TakeBack(on_printer);
  on_printer.value = figures;
  const bool done =
      OnPrinter(device, printer, false, [&](const Register& to) { return report(to, on_printer); });
  values.integer1 = on_printer.integer1;
  values.integer2 = on_printer.integer2;
  values.sum1 = on_printer.sum1;
  values.sum2 = on_printer.sum2;
  return done;
}

// A report between the configuration's hooks before and after it, which get the report's
// arguments: a before hook that answers takes the report's place, and the after hook has the last
// word. `make` makes the report itself.
template <class Make>
bool HookedReport(const Register& kkm, bool flag, ReportArguments& report, QStringView before,
                  QStringView after, Make&& make) {
  ReportValues values(kkm, report);
  const auto taken = values.WithHookArguments(
      flag, [&](auto&&... arguments) { return PreProcess(FindHook(HookName{before}), arguments...); });
  if (taken) {
    values.TakeBack(report);
    return GenToBoolean(*taken);
  }
  bool result = make(values);
  result = values.WithHookArguments(flag, [&](auto&&... arguments) {
    return PostProcess(FindHook(HookName{after}), result, arguments...);
  });
  values.TakeBack(report);
  return result;
}

}  // namespace

bool kkm_beginprint_бул(const Register& kkm, bool fiscal, int32_t check_type) {
  Value item = kkm.value();
  Value type = check_type;
  const HookName before{u"Контекст.KKM_BeginPrint_бул.ПредОбработка"};
  if (auto taken = PreProcess(FindHook(before), ByRef(item), fiscal, ByRef(type)))
    return GenToBoolean(*taken);
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
    const bool begun = OnPrinter(*device, printer, false, [&](const Register& to) {
      return kkm_beginprint_бул(to, false, check_type);
    });
    if (begun) {
      kkm_setparam(kkm, u"ЧекНачалПечататься"_s, true);
      kkm_setparam(kkm, u"Фискальный"_s, fiscal);
      kkm_setparam(kkm, u"ТипЧека"_s, check_type);
    }
    return begun;
  }
  int32_t type_copy = check_type;
  return device->Call<bool>(u"началопечати", u"НачалоПечати", fiscal, ByRef(type_copy)).value_or(false);
}

bool kkm_finishprint_бул(const Register& kkm, bool flag) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal)
    return OnPrinter(*device, printer, false,
                     [&](const Register& to) { return kkm_finishprint_бул(to, flag); });
  return device->Call<bool>(u"окончаниепечати", u"ОкончаниеПечати", flag).value_or(false);
}

bool kkm_opencheck_бул(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal)
    return OnPrinter(*device, printer, false, [&](const Register& to) { return kkm_opencheck_бул(to); });
  return device->Call<bool>(u"открытьчек", u"ОткрытьЧек").value_or(false);
}

bool kkm_registersale_бул(const Register& kkm, const Value& block, Currency price, Currency quantity,
                          int32_t section, const Value& taxes, int32_t& error_code_out,
                          const Value& additional_data) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
    return OnPrinter(*device, printer, false, [&](const Register& to) {
      return kkm_registersale_бул(to, block, price, quantity, section, taxes, error_code_out,
                                  additional_data);
    });
  }
  const bool with_data = GenValueIsFilled(additional_data);
  if (with_data && GenToBoolean(additional_data.Call(u"свойство", u"КоличествоИзУпаковки"))) {
    price = price.Times(quantity, Rounding::kHalfEven, 4);
    quantity = Currency::FromScaled(1, 0);
  }
  Value taxes_sent = kkm_getintparam_инт(kkm, u"БезНДС"_s, 0) == 1 ? Value() : taxes;
  Value block_copy = block;
  Value data_copy = additional_data;
  const auto sale = [&](auto&&... last) {
    return device->Call<bool>(u"регистрацияпродажи", u"РегистрацияПродажи", ByRef(block_copy), ByRef(price),
                              ByRef(quantity), ByRef(section), ByRef(taxes_sent), ByRef(error_code_out),
                              last...);
  };
  return (with_data ? sale(ByRef(data_copy)) : sale()).value_or(false);
}

bool kkm_discountoncheck_бул(const Register& kkm, Currency sum, const Value& block, const Value& taxes,
                             bool show) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
    return OnPrinter(*device, printer, false, [&](const Register& to) {
      return kkm_discountoncheck_бул(to, sum, block, taxes, false);
    });
  }
  Value block_copy = block;
  Value taxes_copy = taxes;
  return ShowingCall(*device, show, u"скидканачек", u"СкидкаНаЧек", ByRef(sum), ByRef(block_copy),
                     ByRef(taxes_copy));
}

bool kkm_discountonbuy_бул(const Register& kkm, Currency sum, const Value& taxes, const Value& block) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
    return OnPrinter(*device, printer, false,
                     [&](const Register& to) { return kkm_discountonbuy_бул(to, sum, taxes, block); });
  }
  Value taxes_copy = taxes;
  Value block_copy = block;
  return device
      ->Call<bool>(u"скидканапокупку", u"СкидкаНаПокупку", ByRef(sum), ByRef(taxes_copy), ByRef(block_copy))
      .value_or(false);
}

bool kkm_stornodiscountonbuy_бул(const Register& kkm, Currency sum, const Value& value1,
                                 const Value& value2) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
    return OnPrinter(*device, printer, false, [&](const Register& to) {
      return kkm_stornodiscountonbuy_бул(to, sum, value1, value2);
    });
  }
  Value first = value1;
  Value second = value2;
  return device
      ->Call<bool>(u"сторноскидкинапокупку", u"СторноСкидкиНаПокупку", ByRef(sum), ByRef(first),
                   ByRef(second))
      .value_or(false);
}

bool kkm_storno_бул(const Register& kkm, const Value& block, Currency price, Currency quantity,
                    int32_t section, const Value& taxes, bool show) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
    return OnPrinter(*device, printer, false, [&](const Register& to) {
      return kkm_storno_бул(to, block, price, quantity, section, taxes, false);
    });
  }
  Value block_copy = block;
  Value taxes_copy = taxes;
  return ShowingCall(*device, show, u"сторно", u"Сторно", ByRef(block_copy), ByRef(price), ByRef(quantity),
                     ByRef(section), ByRef(taxes_copy));
}

bool kkm_closecheck_бул(const Register& kkm, Currency check_sum, const Value& payments, bool flag,
                        DateTime date, int32_t& error_code_out) {
  if (ChosenNotToClose(kkm)) return false;
  const int32_t position = kkm_getintparam_инт(kkm, u"НомерВСписке"_s, 0);
  if (position == 0) return false;
  const int32_t type = kkm_getintparam_инт(kkm, u"ТипЧека"_s, -1);
  if (type < 0 || type > 3) return false;
  const bool fiscal = kkm_getboolparam_бул(kkm, u"Фискальный"_s, false);
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  const Value rows = payments.IsEmpty() ? NewObject(u"таблицазначений") : payments.Call(u"скопировать");

  bool closed = false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
    closed = OnPrinter(*device, printer, false, [&](const Register& to) {
      return kkm_closecheck_бул(to, check_sum, payments, flag, date, error_code_out);
    });
    if (closed && !CloseOnUnfiscal(*device, check_sum, rows)) return false;
  } else {
    Value payments_copy = payments;
    const std::optional<bool> answer =
        device->Call<bool>(u"закрытьчек", u"ЗакрытьЧек", ByRef(check_sum), ByRef(payments_copy), flag,
                           ByRef(date), ByRef(error_code_out));
    if (!answer) return false;
    closed = *answer;
  }
  if (closed && fiscal) AddCheckToFigures(position, type, check_sum, rows);
  return closed;
}

bool kkm_cancelcheck_бул(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
    const bool cancelled =
        OnPrinter(*device, printer, false, [&](const Register& to) { return kkm_cancelcheck_бул(to); });
    // The non-fiscal register's own marks go too: its print error, or every later line would start
    // the check over, and the start that it was given when printing began, or no later check would.
    if (cancelled) {
      kkm.SetPrintError(false);
      kkm_setparam(kkm, u"ЧекНачалПечататься"_s, false);
    }
    return cancelled;
  }
  const bool cancelled = device->Call<bool>(u"отменитьчек", u"ОтменитьЧек").value_or(false);
  if (cancelled) kkm.SetPrintError(false);
  return cancelled;
}

bool kkm_correctioncheck_бул(const Register& kkm, const Value& data) {
  if (kkm_getintparam_инт(kkm, u"НомерВСписке"_s, 0) == 0) return false;
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  Value copy = data;
  return device->Call<bool>(u"чеккоррекции", u"ЧекКоррекции", ByRef(copy)).value_or(false);
}

Value kkm_correctioncheck_1_2(const Register& kkm, const Value& data) {
  const Value result = NewObject(u"структура", u"Результат, ТекстОшибки", false, u"Неизвестная ошибка"_s);
  const auto device = DeviceCall::Find(kkm);
  if (!device) {
    result.Set(u"текстошибки", u"Не найдена форма обработки ККМ"_s);
  } else if (is_kkm_unfiscalex_бул(kkm)) {
    result.Set(u"текстошибки", u"Функция не поддерживается для нефискальных ККМ"_s);
  } else if (GenString(kkm_getparam(kkm, u"ФФД"_s)) != u"1.2") {
    result.Set(u"текстошибки", u"Требуется ФФД 1.2"_s);
  } else {
    Value copy = data;
    try {
      return device->Processing().Call(u"чеккоррекции_1_2", kkm.DeviceNumber(), ByRef(copy));
    } catch (const Error& error) {
      result.Set(u"текстошибки", error.Message());
    }
  }
  return result;
}

Currency kkm_getcashindrawer_дрб(const Register& kkm, bool show) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return {};
  const std::optional<Currency> cash =
      device->Call<Currency>(u"получитьсуммуденегвккм", u"ПолучитьСуммуДенегВККМ");
  if (cash && *cash < Currency() && show) kkm_geterrortext_стр(kkm, true);
  return cash.value_or(Currency());
}

bool kkm_opendrawer_бул(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  return device->Call<bool>(u"открытьящик", u"ОткрытьЯщик").value_or(false);
}

bool kkm_cashincome_бул(const Register& kkm, Currency sum, bool flag, bool show) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  Currency sum_copy = sum;
  const std::optional<bool> answer =
      device->Call<bool>(u"внесениеденегвккм", u"ВнесениеДенегВККМ", ByRef(sum_copy), flag);
  if (!answer) return false;
  if (!*answer && show) kkm_geterrortext_стр(kkm, true);
  if (flag || !*answer) return *answer;
  const Value number = kkm.value().Get(u"номер");
  const Value figures = Figures(number);
  if (figures.IsEmpty()) return true;
  const Value part = figures.Get(sum > Currency() ? u"внесение" : u"выплата");
  part.Call(u"вставить", u"Количество", CountOf(part) + 1);
  part.Call(u"вставить", u"Сумма",
            GenToFloat(part.Get(u"сумма")) + GenToFloat(AppDispatch().Call(u"абс", sum)));
  StoreFigures(number, figures);
  return true;
}

bool kkm_xreport_бул(const Register& kkm, bool flag, ReportArguments& report) {
  return HookedReport(kkm, flag, report, u"Контекст.KKM_XReport_бул.ПредОбработка",
                      u"Контекст.KKM_XReport_бул.ПостОбработка", [&](ReportValues& values) {
                        const auto device = DeviceCall::Find(kkm);
                        if (!device) return false;
                        if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
                          return ReportOnPrinter(*device, printer, values,
                                                 [](const Register& to, ReportArguments& on_printer) {
                                                   return kkm_xreport_бул(to, true, on_printer);
                                                 });
                        }
                        return values.OnProcessing<bool>(*device, u"xотчет", u"XОтчет", flag).value_or(false);
                      });
}

bool kkm_zreport_бул(const Register& kkm, bool flag, ReportArguments& report) {
  return HookedReport(kkm, flag, report, u"Контекст.KKM_ZReport_бул.ПредОбработка",
                      u"Контекст.KKM_ZReport_бул.ПостОбработка", [&](ReportValues& values) {
                        const auto device = DeviceCall::Find(kkm);
                        if (!device) return false;
                        bool result = false;
                        int32_t number_from_register = 0;
                        if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
                          result = ReportOnPrinter(*device, printer, values,
                                                   [](const Register& to, ReportArguments& on_printer) {
                                                     return kkm_zreport_бул(to, true, on_printer);
                                                   });
                          if (result) values.integer1 = 1;
                        } else {
                          number_from_register = kkm_getintparam_инт(kkm, u"ПолучатьНомерСменыИзФР"_s, 0);
                          result =
                              values.OnProcessing<bool>(*device, u"zотчет", u"ZОтчет", flag).value_or(false);
                          if (result) kkm_setparam(kkm, u"СтатусСмены"_s, 1);
                        }
                        if (!flag && result) {
                          const Value number = kkm.value().Get(u"номер");
                          const Value figures = Figures(number);
                          // A register whose module keeps no figures has nothing to start over; the report
                          // stands.
                          if (!figures.IsEmpty()) {
                            StartNextShift(number, figures);
                            if (number_from_register == 0) values.integer2 = figures.Get(u"номерсмены");
                          }
                        }
                        return result;
                      });
}

bool kkm_calculationstatereport_бул(const Register& kkm) {
  Value item = kkm.value();
  const HookName before{u"Контекст.KKM_CalculationStateReport_бул.ПредОбработка"};
  if (auto taken = PreProcess(FindHook(before), ByRef(item))) return GenToBoolean(*taken);
  bool result = false;
  if (const auto device = DeviceCall::Find(kkm)) {
    result = is_kkm_unfiscalex_бул(kkm) ||
             device->Call<bool>(u"отчетотекущемсостояниирасчетов", u"ОтчетаТекущемСостоянииРасчетов")
                 .value_or(false);
  }
  const HookName after{u"Контекст.KKM_CalculationStateReport_бул.ПостОбработка"};
  return PostProcess(FindHook(after), result, ByRef(item));
}

bool kkm_opensession_бул(const Register& kkm, Value& shift_parameters) {
  const auto device = DeviceCall::Find(kkm);
  bool result = device.has_value();
  if (device) {
    if (is_kkm_unfiscalex_бул(kkm)) {
      shift_parameters =
          DataModule::Get().value().Call(u"открытьсменупорегиструккм", kkm.value().Get(u"номер"));
    } else {
      const Value previous = setprintmode_fiscalreports(u"OpenSession"_s);
      result = device->Call<bool>(u"открытьсмену", u"ОткрытьСмену", ByRef(shift_parameters)).value_or(false);
      if (result) kkm_setparam(kkm, u"СтатусСмены"_s, 2);
      if (!previous.IsEmpty()) setprintmode(previous);
    }
  }
  Value item = kkm.value();
  const HookName after{u"Контекст.KKM_OpenSession_бул.ПостОбработка"};
  return PostProcess(FindHook(after), result, ByRef(item), ByRef(shift_parameters));
}

bool kkm_sessionisclosed_бул(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (is_kkm_unfiscalex_бул(kkm)) {
    return GenToBoolean(DataModule::Get().value().Call(u"сменазакрытапорегиструккм",
                                                       kkm_getintparam_инт(kkm, u"НомерВСписке"_s, 0)));
  }
  return device->CallSilently<bool>(u"требуетсяоткрытиесмены").value_or(false);
}

int32_t kkm_getchecknumber_инт(const Register& kkm, int32_t number) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return 0;
  return device->Call<int32_t>(u"получитьномерчека", u"ПолучитьНомерЧека", ByRef(number)).value_or(0);
}

Value kkm_gettax(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return {};
  int32_t type = kkm_getintparam_инт(kkm, u"ТипЧека"_s, 0);
  return device->Call<Value>(u"получитьналогивчеке", u"ПолучитьНалогиВЧеке", ByRef(type)).value_or(Value());
}

bool kkm_setsno_бул(const Register& kkm, int32_t tax_system) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  return device->Call<bool>(u"установитьсно", u"УстановитьСНО", ByRef(tax_system)).value_or(false);
}

Value kkm_geteklzparam(const Register& kkm, int32_t number, const Value& value, Value& error_flag_out) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return {};
  error_flag_out = 0;
  Value value_copy = value;
  const std::optional<Value> answer =
      device->Call<Value>(u"получитьпараметрэклз", u"ПолучитьПараметрЭКЛЗ", ByRef(number), ByRef(value_copy),
                          ByRef(error_flag_out));
  if (!answer) error_flag_out = 1;
  return answer.value_or(Value());
}

void kkm_beep(const Register& kkm) {
  if (const auto device = DeviceCall::Find(kkm)) device->CallSilently<Ignored>(u"звуковойсигнал");
}

bool mainmodule_beforeprintcheck_бул(const Register&, bool& refusal_out) {
  refusal_out = false;
  return true;
}

Value setprintmode(const Value& mode) {
  Value previous;
  bool read = false;
  for (const Register kkm : DataModule::Get().Registers()) {
    if (!kkm_isinited_бул(kkm)) continue;
    if (!read) {
      previous = kkm_getparam(kkm, u"РежимПечатиНаЧековойЛенте"_s);
      read = true;
    }
    if (!mode.IsEmpty()) kkm_setparam(kkm, u"РежимПечатиНаЧековойЛенте"_s, mode);
  }
  return previous;
}

Value setprintmode_fiscalreports(const QString& report) {
  const int32_t setting = GenToInteger(DataModule::Get().value().Get(u"отключениепечати_фискальныеотчеты"));
  const bool z = report == u"Z";
  const bool x = report == u"X";
  const bool opening = report == u"OpenSession";
  bool tape_off = false;
  switch (setting) {
    case 0: tape_off = true; break;
    case 1: tape_off = false; break;
    case 2: tape_off = z; break;
    case 3: tape_off = x; break;
    case 4: tape_off = z || x; break;
    case 5: tape_off = z || opening; break;
    default: return {};
  }
  return setprintmode(tape_off ? 0 : 1);
}

}  // namespace tillon::cashier
