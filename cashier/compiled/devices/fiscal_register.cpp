// The register lifecycle and the small operations every other part uses.

#include "cashier/compiled/devices/fiscal_register.h"

#include "cashier/compiled/devices/unfiscal_delegation.h"

namespace tillon::cashier {

// One list for the whole process, handed out by reference, so what one caller adds the next one
// sees. It has no lock and relies on everything running on the same thread.
std::vector<QString>& DelegatingRegisters() {
  static std::vector<QString> chain;
  return chain;
}

// Has three outcomes: a default Printer for a register that does its own printing, a non-fiscal
// one with its printer, and a non-fiscal one without a printer when reading it raised. Callers
// therefore test `unfiscal` first; a missing printer must not be taken for a register that prints
// itself.
Printer PrinterOf(const DeviceCall& device) {
  if (!is_kkm_unfiscalex_бул(device.Device())) return {};
  try {
    return {true, Register(device.Processing().Get(u"строкаккмпринтера"))};
  } catch (const Error& error) {
    ReportProcessingError(device.Device().value().Get(u"номер"), u"СтрокаККМПринтера", error.Message());
    return {true, std::nullopt};
  }
}

Value getkkmform(const Value& key, const Value& number) {
  return FindProcessing(kFiscalRegisters, key, GenToInteger(number));
}

bool is_kkm_unfiscalex_бул(const Register& kkm) {
  const QString extension = GenString(AppDispatch().Get(u"параметрысеанса").Get(u"расширениеобработок"));
  // The comparison is case-sensitive and covers the whole name: with the extension epf only
  // UnfiscalEx.epf matches.
  return kkm.DeviceType() == u"UnfiscalEx." + extension;
}

bool kkm_settings_бул(const QString& file_name, int32_t number, QString& settings) {
  if (file_name.isEmpty()) return false;
  Value processing;
  if (HasProcessingCache(kFiscalRegisters)) processing = FindProcessing(kFiscalRegisters, file_name, 0);
  // No cached processing was found, so one is created just for the dialog; it is not added to the
  // cache.
  if (processing.IsEmpty()) {
    const QString path = ProcessingPath(kFiscalRegisters.folder, file_name);
    try {
      processing = CreateProcessing(path);
    } catch (const Error&) {
      ShowLanguageMessage(225, path, kOmitted, kOmitted, u"Настройка"_s);
      return false;
    }
  }
  // The dialog works on copies. `settings` is overwritten only after a true answer, so a cancelled
  // or failed dialog leaves the caller's text as it was.
  Value number_value = number;
  Value value = settings;
  bool answer = false;
  try {
    answer = GenToBoolean(processing.Call(u"настройка", ByRef(number_value), ByRef(value)));
  } catch (const Error& error) {
    ReportProcessingError(number, u"Настройка", error.Message());
    return false;
  }
  if (answer) settings = GenString(value);
  return answer;
}

Value kkm_init(int32_t row_number, const Value& list_argument, const Value& table_argument) {
  const DataModule data = DataModule::Get();
  const Value list = list_argument.IsNull() ? data.value().Get(u"списокккм") : list_argument;
  const Value table = table_argument.IsNull() ? data.value().Get(u"таблицанастроекккм") : table_argument;
  const Value global = AppDispatch();
  // Decides which kind the register belongs to, and with it the folder its processing is loaded
  // from and the cache it is entered in.
  const bool common = GenToBoolean(global.Call(u"СравнитьДваЗначения", list, data.value().Get(u"списокккм")));
  if (row_number < 1 || row_number > GenToInteger(table.Call(u"количество"))) return {};
  // Row numbers start at 1 and the table's items at 0, so row 1 reads item 0. The check above
  // keeps the index inside the table.
  const Value row = GenGetItem(table, row_number - 1);
  const QString key = GenString(NewObject(u"УникальныйИдентификатор"));
  const DeviceKind& kind = common ? kFiscalRegisters : kSecondaryRegisters;
  const QString file_name = GenString(row.Get(u"имяобработки"));

  Value processing;
  try {
    // Created before anything is added to the list, so a failure here needs no clean-up.
    processing = CreateProcessing(ProcessingPath(kind.folder, file_name), key);
  } catch (const Error&) {
    ShowLanguageMessage(176, file_name + u": " + GenString(row.Get(u"имяустройства")), kOmitted, kOmitted,
                        u"Ошибка"_s);
    return {};
  }

  const Value item = list.Call(u"добавить");
  // The key is what ties the register object to its processing: the same one is given to
  // AddProcessing below.
  item.Set(u"форма", key);
  item.Set(u"номер", row.Get(u"номерстроки"));
  item.Set(u"типустройства", row.Get(u"имяобработки"));
  item.Set(u"номерлу", row.Get(u"лу"));
  item.Set(u"имяустройства", row.Get(u"имяустройства"));
  const Register kkm(item);
  ProcessingCache& cache = Modules().kkmprocessings;
  if (!cache) cache.emplace();
  if (processing.IsEmpty()) return item;

  // Has to come before the initialisation, because after a failure kkm_geterrortext_стр finds the
  // processing by looking up the register.
  AddProcessing(kind, key, processing, kkm.Number());
  bool ready = false;
  try {
    // An exception leaves `ready` false, so it is handled like a refusal.
    ready = GenToBoolean(processing.Call(u"инициализация", kkm.DeviceNumber(), row.Get(u"параметры")));
  } catch (const Error&) {
  }
  if (!ready) {
    // The error text is read while the processing is still registered; after the removal below
    // there would be nothing to ask. The cache entry and the list item are then both taken back,
    // so a failed register leaves no trace in either.
    ShowLanguageMessage(177, file_name + u": " + kkm_geterrortext_стр(kkm, false), kOmitted, kOmitted,
                        u"Ошибка"_s);
    RemoveProcessing(kind, key);
    list.Call(u"удалить", item);
    return {};
  }
  // The new item was appended last, so the list's count is its position: the third register gets
  // 3.
  processing.Call(u"установитьпараметр", kkm.DeviceNumber(), u"НомерВСписке"_s, list.Call(u"количество"));
  return item;
}

Value kkm_done(int32_t position, const Value& list_argument) {
  return DoneDevice(kFiscalRegisters, u"списокккм", u"номерлу", position, list_argument);
}

// Tells only that a processing is found for the register. The device itself is not asked;
// kkm_isready_бул does that.
bool kkm_isinited_бул(const Register& kkm) { return DeviceCall::Find(kkm).has_value(); }

bool kkm_isready_бул(const Register& kkm, bool flag) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal) {
    // Clears the open-check mark on the non-fiscal register itself, before the question goes to
    // its printer. With `flag` set the mark stays.
    if (!flag && kkm_getboolparam_бул(kkm, u"ЧекОткрыт"_s, false)) kkm_setparam(kkm, u"ЧекОткрыт"_s, false);
    return OnPrinter(*device, printer, false, [&](const Register& to) { return kkm_isready_бул(to, flag); });
  }
  return device->Call<bool>(u"проверитьготовность", u"ПроверитьГотовность", flag).value_or(false);
}

bool kkm_getboolparam_бул(const Register& kkm, const QString& name, bool default_value) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return default_value;
  // The processing takes the name by reference, so it gets a copy and the caller's constant cannot
  // change. The default stands in when there is no processing and when the call gives no value.
  QString by_reference = name;
  return device->Call<bool>(u"получитьпараметр", u"ПолучитьПараметр", ByRef(by_reference))
      .value_or(default_value);
}

int32_t kkm_getintparam_инт(const Register& kkm, const QString& name, int32_t default_value) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return default_value;
  QString by_reference = name;
  return device->Call<int32_t>(u"получитьпараметр", u"ПолучитьПараметр", ByRef(by_reference))
      .value_or(default_value);
}

Value kkm_getparam(const Register& kkm, const QString& name) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return {};
  QString by_reference = name;
  return device->Call<Value>(u"получитьпараметр", u"ПолучитьПараметр", ByRef(by_reference)).value_or(Value());
}

void kkm_setparam(const Register& kkm, const QString& name, const Value& value) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return;
  QString name_copy = name;
  Value value_copy = value;
  // The answer is dropped, so the caller does not learn whether the parameter was set.
  device->Call<Ignored>(u"установитьпараметр", u"УстановитьПараметр", ByRef(name_copy), ByRef(value_copy));
}

void kkm_resetparam(const Register& kkm) {
  if (const auto device = DeviceCall::Find(kkm))
    device->Call<Ignored>(u"сброситьпараметры", u"СброситьПараметры");
}

bool kkm_printstringblock_бул(const Register& kkm, const Value& block) {
  // Tested before the processing is looked up, so an empty block succeeds even on a register that
  // has none.
  if (block.IsEmpty()) return true;
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  if (const Printer printer = PrinterOf(*device); printer.unfiscal)
    return OnPrinter(*device, printer, false,
                     [&](const Register& to) { return kkm_printstringblock_бул(to, block); });
  Value copy = block;
  return device->Call<bool>(u"печатьблокастрок", u"ПечатьБлокаСтрок", ByRef(copy)).value_or(false);
}

QString kkm_geterrortext_стр(const Register& kkm, bool show) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return {};
  try {
    const QString text = GenString(device->Processing().Call(u"получитьописаниеошибки"));
    if (show) ShowLanguageMessage(31, GenIsBlankString(text) ? u"Операция не выполнена"_s : text);
    return text;
  } catch (const Error& error) {
    ReportProcessingError(kkm.value().Get(u"номер"), u"ПолучитьОписаниеОшибки", error.Message());
    return {};
  }
}

DateTime kkm_getdate_дат(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return GenTextToDate(u"00010101"_s);
  // The first of January of year 1 is 1C's empty date. It is the answer both without a processing
  // and after a failed call, so callers can test for that one value.
  return device->Call<DateTime>(u"датаккм", u"ДатаККМ").value_or(GenTextToDate(u"00010101"_s));
}

bool kkm_setdate_бул(const Register& kkm, DateTime date) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  return device->Call<bool>(u"установитьдатуккм", u"УстановитьДатуККМ", ByRef(date)).value_or(false);
}

namespace {

// Connecting and disconnecting: a false answer shows the processing's error text when asked to.
bool LinkOperation(const Register& kkm, bool show, QStringView method, QStringView method_text) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  const std::optional<bool> answer = device->Call<bool>(method, method_text);
  // Only an explicit false asks for the error text. A call that gave no answer is left alone here
  // and simply returns false.
  if (answer && !*answer && show) kkm_geterrortext_стр(kkm, true);
  return answer.value_or(false);
}

}  // namespace

bool kkm_connect_бул(const Register& kkm, bool show) {
  return LinkOperation(kkm, show, u"подключиться", u"Подключиться");
}

bool kkm_disconnect_бул(const Register& kkm, bool show) {
  return LinkOperation(kkm, show, u"отключиться", u"Отключиться");
}

}  // namespace tillon::cashier
