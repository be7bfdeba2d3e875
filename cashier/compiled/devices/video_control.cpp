#include "cashier/compiled/devices/video_control.h"

#include "platform/core/format.h"

namespace tillon::cashier {
namespace {

struct EventRow {
  VideoEvent event;
  QStringView method;  // the processing's, also the name logged
  int arity;
  int32_t version;  // the least protocol version that takes it
};

constexpr EventRow kEvents[] = {
    {VideoEvent::kOpenCheck, u"ОткрытьЧек", 5, 1},
    {VideoEvent::kAddBuy, u"ДобавитьПокупку", 6, 1},
    {VideoEvent::kEditQuantOfBuy, u"ИзменитьКоличествоПокупки", 2, 1},
    {VideoEvent::kEditPriceOfBuy, u"ИзменитьЦенуПокупки", 2, 1},
    {VideoEvent::kStorno, u"Сторно", 2, 1},
    {VideoEvent::kReturnBuy, u"ВозвратПокупки", 3, 1},
    {VideoEvent::kDiscountOnBuy, u"СкидкаНаПокупку", 4, 1},
    {VideoEvent::kCalculation, u"Расчет", 0, 1},
    {VideoEvent::kDiscountOnCheck, u"СкидкаНаЧек", 3, 1},
    {VideoEvent::kSubtotal, u"Подитог", 2, 1},
    {VideoEvent::kPay, u"Оплата", 6, 1},
    {VideoEvent::kPrintCheck, u"ПечатьЧека", 2, 1},
    {VideoEvent::kCancelCheck, u"ОтменаЧека", 3, 1},
    {VideoEvent::kOpenDrawer, u"ОткрытьЯщик", 1, 1},
    {VideoEvent::kAutorization, u"Авторизация", 4, 1},
    {VideoEvent::kDiscountCard, u"ДисконтнаяКарта", 3, 1},
    {VideoEvent::kPrincCheckCopy, u"ПечатьКопииЧека", 0, 1},
    {VideoEvent::kCashIncome, u"ВнесениеДенегВКассу", 2, 1},
    {VideoEvent::kTotal, u"ПредварительныйИтог", 2, 1},
    {VideoEvent::kReport, u"Отчет", 3, 1},
    {VideoEvent::kPushCheck, u"ОтложитьЧек", 1, 1},
    {VideoEvent::kPopCheck, u"ПродолжитьОтложенныйЧек", 3, 1},
    {VideoEvent::kScanOutOfCheck, u"СканированиеВнеЧека", 1, 1},
    {VideoEvent::kShutdownPc, u"ВыключениеПК", 1, 1},
    {VideoEvent::kShowSettings, u"ПоказатьНастройкиКассы", 0, 1},
    {VideoEvent::kPrintCommodityCheck, u"ПечатьТоварногоЧека", 0, 1},
    {VideoEvent::kSendEvent, u"ОтправитьСобытие", 2, 2},
};

constexpr const EventRow& RowOf(VideoEvent event) { return kEvents[static_cast<size_t>(event)]; }
static_assert([] {
  for (size_t i = 0; i < std::size(kEvents); ++i)
    if (static_cast<size_t>(kEvents[i].event) != i) return false;
  return true;
}());

// What outlives a clear of the module variables: the processing's name and version, and the
// template it gave.
struct Loaded {
  int32_t version = 0;  // -1 once unloaded
  QString name;
  QString check_template;
};

Loaded& State() {
  static Loaded state;
  return state;
}

Value& Processing() { return Modules().videocontrolprocessing; }
bool IsLoaded() { return !Processing().IsEmpty(); }

void DeleteObject() {
  Processing() = Value();
  State().name.clear();
  State().version = -1;
}

// An answer that does not read as a Boolean is no agreement.
bool ConvertsToTrue(const Value& answer) {
  try {
    return GenToBoolean(answer);
  } catch (const Error&) {
    return false;
  }
}

void ShowCode(int32_t code, const Value& detail = kOmitted) {
  if (detail.IsOmitted()) {
    AppDispatch().Call(u"интерфошибка", code);
  } else {
    AppDispatch().Call(u"интерфошибка", code, detail);
  }
}

void ReportMethodError(QStringView method, const Error& error) {
  ShowLanguageMessage(322, method.toString(), error.Message());
}

void WriteVcError(QStringView method, const QString& text) {
  const Value global = AppDispatch();
  const Value level = global.Get(u"уровеньжурналарегистрации").Get(u"ошибка");
  global.Call(u"записьжурналарегистрации", u"Video control." + method, level, kOmitted, kOmitted, text);
}

QString PathOf(const QString& name) { return ProcessingPath(kVideoControl.folder, name); }

bool TakesPrintBlocks() { return State().version == 0 && IsLoaded(); }

}  // namespace

Value vc_init(const QString& name, const QString& parameters) {
  if (IsLoaded() && State().name == name) return true;
  if (IsLoaded()) vc_done();
  const QString path = PathOf(name);
  try {
    Processing() = CreateProcessing(path);
  } catch (const Error&) {
    ShowCode(225, path);
    return false;
  }
  try {
    State().version = GenToInteger(Processing().Call(u"версияпротокола"));
  } catch (const Error& error) {
    DeleteObject();
    ReportMethodError(u"ВерсияПротокола", error);
  }
  if (State().version < 0 || State().version > 2) {
    DeleteObject();
    ShowCode(241);
    return false;
  }
  Value answer;
  QString text = parameters;
  try {
    answer = Processing().Call(u"инициализация", ByRef(text));
  } catch (const Error& error) {
    DeleteObject();
    ReportMethodError(u"Инициализация", error);
  }
  if (!ConvertsToTrue(answer)) {
    DeleteObject();
    return answer;
  }
  State().name = name;
  if (State().version == 0) {
    try {
      State().check_template = GenString(Processing().Call(u"получитьмакетчека"));
    } catch (const Error& error) {
      WriteVcError(u"ПолучитьМакетЧека", error.Message());
      vc_done();
      return false;
    }
  }
  return answer;
}

Value vc_settings(const Value& name, Value& settings) {
  Value processing = Processing();
  if (processing.IsEmpty()) {
    const QString path = PathOf(GenString(name));
    try {
      processing = OpenProcessingForm(path);
    } catch (const Error&) {
      ShowCode(225, path);
      return false;
    }
  }
  Value copy = settings;
  Value answer;
  try {
    answer = processing.Call(u"настройка", ByRef(copy));
  } catch (const Error& error) {
    ReportMethodError(u"Настройка", error);
  }
  if (ConvertsToTrue(answer)) settings = copy;
  return answer;
}

Value vc_done() {
  if (!IsLoaded()) return true;
  Value answer;
  try {
    answer = Processing().Call(u"деинициализация");
  } catch (const Error& error) {
    ReportMethodError(u"Деинициализация", error);
    return false;
  }
  if (ConvertsToTrue(answer)) DeleteObject();
  return answer;
}

bool vc_isinited() { return IsLoaded(); }

int VideoEventArity(VideoEvent event) { return RowOf(event).arity; }

bool VideoEventTaken(VideoEvent event) { return State().version >= RowOf(event).version && IsLoaded(); }

void SendVideoEvent(VideoEvent event, std::span<const Value> values) {
  const EventRow& row = RowOf(event);
  if (std::ssize(values) != row.arity)
    throw Error(Format(u"The video event %s takes %d values, not %d", row.method, row.arity, values.size()));
  if (!VideoEventTaken(event)) return;
  std::vector<Variant> copies(values.begin(), values.end());
  if (event == VideoEvent::kAddBuy) copies[4] = GenRight(GenString(copies[4]), 13);
  try {
    Processing().CallWith(row.method, copies);
  } catch (const Error& error) {
    const QString text =
        event == VideoEvent::kSendEvent ? GenString(values[0]) + u":" + error.Message() : error.Message();
    WriteVcError(row.method, text);
  }
}

void vc_printstringblock(const Value& print_array) {
  if (!TakesPrintBlocks()) return;
  std::vector<Variant> copies{print_array};
  try {
    Processing().CallWith(u"печатьблокастрок", copies);
  } catch (const Error& error) {
    WriteVcError(u"ПечатьБлокаСтрок", error.Message());
  }
}

bool VideoTakesPrintBlocks() { return TakesPrintBlocks(); }

const QString& VideoCheckTemplate() { return State().check_template; }

}  // namespace tillon::cashier
