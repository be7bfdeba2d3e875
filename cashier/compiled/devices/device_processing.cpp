#include "cashier/compiled/devices/device_processing.h"

namespace tillon::cashier {
namespace {

ProcessingCache& CacheOf(const DeviceKind& kind) { return Modules().*kind.cache; }

}  // namespace

Value FindProcessing(const DeviceKind& kind, const Value& key, int32_t number) {
  if (kind.cache == &ModuleVariants::kkmprocessings && number < 0 &&
      GenToBoolean(AppDispatch().Get(u"параметрысеанса").Get(u"linux")))
    number = 1;
  const ProcessingCache& cache = CacheOf(kind);
  if (!cache) return {};
  const auto entry = cache->find(GenString(key));
  if (entry == cache->end()) return {};
  if (number != 0 && !entry->second.counter.contains(number)) return {};
  return entry->second.object;
}

void AddProcessing(const DeviceKind& kind, const QString& key, const Value& processing, int32_t number) {
  ProcessingCache& cache = CacheOf(kind);
  if (!cache) cache.emplace();
  ProcessingEntry& entry = (*cache)[key];
  if (entry.object.IsEmpty()) entry.object = processing;
  entry.counter.insert(number);
}

void ReleaseProcessing(const DeviceKind& kind, const QString& key, int32_t number) {
  ProcessingCache& cache = CacheOf(kind);
  if (!cache) return;
  const auto entry = cache->find(key);
  if (entry != cache->end()) {
    entry->second.counter.erase(number);
    if (entry->second.counter.empty()) cache->erase(entry);
  }
  if (cache->empty()) cache.reset();
}

void RemoveProcessing(const DeviceKind& kind, const QString& key) {
  ProcessingCache& cache = CacheOf(kind);
  if (cache) cache->erase(key);
}

bool HasProcessingCache(const DeviceKind& kind) { return CacheOf(kind).has_value(); }

Value DoneDevice(const DeviceKind& kind, QStringView list_name, QStringView number_member, int32_t position,
                 const Value& list_argument) {
  if (!HasProcessingCache(kind)) return {};
  const Value list = list_argument.IsNull() ? DataModule::Get().value().Get(list_name) : list_argument;
  if (position < 1 || position > GenToInteger(list.Call(u"количество"))) return {};
  const Value item = GenGetItem(list, position - 1);
  const Register device(item);
  const Value processing = FindProcessing(kind, device.Key(), position);
  if (!processing.IsEmpty()) {
    try {
      processing.Call(u"деинициализация", item.Get(number_member));
    } catch (const Error&) {
    }
    ReleaseProcessing(kind, GenString(device.Key()), position);
  }
  ProcessingCache& cache = CacheOf(kind);
  if (cache && cache->empty()) cache.reset();
  return item;
}

QString ProcessingPath(QStringView folder, const QString& file_name) {
  const Value global = AppDispatch();
  const QString path = DataModule::Get().AddInFolder() + folder + file_name;
  return GenString(
      global.Get(u"альтернативныефункциинасервере").Call(u"адаптироватьописаниепутиподтекос", path));
}

Value CreateProcessing(const QString& path, const Value& uniqueness) {
  const Value global = AppDispatch();
  const Value processings = global.Get(u"внешниеобработки");
  if (GenToBoolean(global.Get(u"параметрысеанса").Get(u"тиллон5управляемыеформы")))
    return processings.Call(u"создать", path, false);
  if (uniqueness.IsOmitted()) return processings.Call(u"получитьформу", path);
  return processings.Call(u"получитьформу", path, Value(), Value(), uniqueness);
}

Value OpenProcessingForm(const QString& path) {
  return AppDispatch().Get(u"внешниеобработки").Call(u"получитьформу", path);
}

Value OpenDataModuleForm(const QString& path, bool for_settings, const QString& key) {
  const Value data = DataModule::Get().value();
  if (for_settings) return data.Call(u"получитьформувнешнейобработки", path, true);
  return data.Call(u"получитьформувнешнейобработки", path, false, QString(), key);
}

Value SettingsForm(const DeviceKind& kind, const QString& file_name) {
  Value form;
  if (HasProcessingCache(kind)) form = FindProcessing(kind, file_name, 0);
  if (form.IsEmpty()) {
    const QString path = ProcessingPath(kind.folder, file_name);
    form = OpenDataModuleForm(path, true);
    if (form.IsEmpty()) ShowLanguageMessage(225, path, kOmitted, kOmitted, u"Настройка"_s);
  }
  return form;
}

std::optional<ListedDevice> ListDevice(const DeviceKind& kind, QStringView list_name, QStringView table_name,
                                       int32_t row_number, const Value& list_argument,
                                       const Value& table_argument, bool logical_number) {
  const Value data = DataModule::Get().value();
  ListedDevice device;
  device.list = list_argument.IsNull() ? data.Get(list_name) : list_argument;
  const Value table = table_argument.IsNull() ? data.Get(table_name) : table_argument;
  if (row_number < 1 || row_number > GenToInteger(table.Call(u"количество"))) return std::nullopt;
  device.row = GenGetItem(table, row_number - 1);
  device.key = GenString(NewObject(u"УникальныйИдентификатор"));
  device.file_name = GenString(device.row.Get(u"имяобработки"));
  device.form = OpenDataModuleForm(ProcessingPath(kind.folder, device.file_name), false, device.key);
  if (device.form.IsEmpty()) {
    ShowLanguageMessage(176, device.file_name + u": " + GenString(device.row.Get(u"имяустройства")), kOmitted,
                        kOmitted, u"Ошибка"_s);
    return std::nullopt;
  }
  device.item = device.list.Call(u"добавить");
  device.item.Set(u"форма", device.key);
  device.item.Set(u"номер", device.row.Get(u"номерстроки"));
  device.item.Set(u"типустройства", device.row.Get(u"имяобработки"));
  if (logical_number) device.item.Set(u"номерлу", device.row.Get(u"лу"));
  device.item.Set(u"имяустройства", device.row.Get(u"имяустройства"));
  AddProcessing(kind, device.key, device.form, Register(device.item).Number());
  return device;
}

void ShowLanguageMessage(int32_t number, const Value& p1, const Value& p2, const Value& p3,
                         const QString& title) {
  const Value values = !p3.IsOmitted()   ? NewObject(u"структура", u"п1,п2,п3", p1, p2, p3)
                       : !p2.IsOmitted() ? NewObject(u"структура", u"п1,п2", p1, p2)
                                         : NewObject(u"структура", u"п1", p1);
  const Value global = AppDispatch();
  const Value text = global.Call(u"получитьязыковуюстроку", number, values);
  if (title.isEmpty()) {
    global.Call(u"интерфошибка", text);
  } else {
    global.Call(u"интерфошибка", text, title);
  }
}

void ReportProcessingError(const Value& number, QStringView method_text, const QString& message,
                           const DeviceKind& kind) {
  if (kind.report) return kind.report(number, method_text, message);
  ShowLanguageMessage(kind.error_message, number, method_text.toString(), message);
}

std::optional<DeviceCall> DeviceCall::Find(const Register& device, const DeviceKind& kind) {
  Value processing = FindProcessing(kind, device.Key(), device.Number());
  if (processing.IsEmpty()) return std::nullopt;
  return DeviceCall(kind, device, std::move(processing));
}

}  // namespace tillon::cashier
