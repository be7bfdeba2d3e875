#include "devices/scanners/shell/strobel_object.h"

#include "devices/scanners/core/dialogs.h"
#include "devices/scanners/core/thread_logger.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::scanners {
namespace {

const ScannerFlavour kFlavour{
    .build = &kSecondBuild,
    .events_interface = u"IStrobelEvents",
    .events_interface_id = u"{BA169E93-3A3D-4C47-A14B-DCCB07092DAD}",
    .data_event = 201,
    .init_sets_only_1c = true,
    .do1c_start = u"Do1CEvent.Start(EventID=%d) %s",
    .do1c_end = u"Do1CEvent.End(EventID=%d)",
    .trace_data = true,
    .page = PageBuild::kSecond,
    .page_text_hook = true,
};

using Row = Member<TStrobel>;

template <auto kGet>
Row Get(DispId id, QStringView name, QStringView russian, uint32_t tags = 0) {
  return Row::ReadOnly(id, name, russian, CoreGet<kGet>).Tagged(tags);
}
template <auto kGet, auto kSet>
Row Both(DispId id, QStringView name, QStringView russian, uint32_t tags = 0) {
  return Row::Property(id, name, russian, CoreGet<kGet>, CoreSet<kSet>).Tagged(tags);
}
template <auto kField>
Row Field(DispId id, QStringView name, QStringView russian, uint32_t tags = 0) {
  return Row::Property(id, name, russian, FieldGet<kField>, FieldSet<kField>).Tagged(tags);
}
// A process-wide log setting: kept, failed and never logged itself.
template <auto kGet, auto kSet>
Row LogSetting(DispId id, QStringView name) {
  return Both<kGet, kSet>(id, name, {}, kKept | kFailed | kSilent);
}
// A method of the core whose value is the result code.
template <auto kCall>
Row CodeMethod(DispId id, QStringView name, QStringView russian) {
  return Row::Method(id, name, russian,
                     [](TStrobel& self) {
                       (self.Core().*kCall)();
                       return 0;
                     })
      .Tagged(kCode | kSilent);
}

QString AsStored(const QString& russian) { return QString::fromLatin1(russian.toUtf8()); }

}  // namespace

TStrobel::TStrobel() {
  StartThreadLog(kSecondDriverName.toString());
  TScaner& core = Core();
  core.ScanerMode = static_cast<TScanerMode>(core.ScanerMode | mOLE);
}

TStrobel::~TStrobel() {
  StopDeliveries();
  StopThreadLog();
}

AddInPolicy TStrobel::Policy() {
  return {.extension_name = kStrobelName, .info = u"2000", .reads_plain_numbers = true};
}

const ScannerFlavour& TStrobel::Flavour() const { return kFlavour; }

// The same hexadecimal digits as the Init and page lines of the log give for the tick count.
QString TStrobel::Version() const {
  return GetFileVersionText() + Format(u" %x", static_cast<int64_t>(temp_id_));
}

bool TStrobel::KeyboardHookEnabled() const {
  return const_cast<TStrobel&>(*this).Core().KeyHookDriver().Listening();
}

void TStrobel::SetKeyboardHookEnabled(bool on) {
  // Setting it again takes the keys afresh: whatever held them before lets them go first.
  TKvKeyHookDriver& driver = Core().KeyHookDriver();
  driver.StopListening();
  if (on) driver.Listen();
}

void TStrobel::AboutBox() {
  ShowAboutBox(u"Драйвер сканера штрихкода"_s, {u"Версия драйвера: " + GetFileVersionText()});
  ClearResult();
}

int32_t TStrobel::ShowProperties() {
  ThreadLog(u"ShowProperties"_s);
  try {
    return TScannerObject::ShowProperties();
  } catch (const std::exception& error) {
    ThreadLog(Format(u"ShowProperties EXCEPTION: %s", ErrorText(error)));
    throw;
  }
}

void TStrobel::ShowPropertyPage() {
  LogMethodName(u"ShowPropertyPage"_s);
  // The object's one page, as its page list names it.
  LogTrace(Format(u"-->GetPages %x", static_cast<int64_t>(temp_id_)));
  LogTrace(u"GetPages-->"_s);
  LogTrace(Format(u"ShowPropertyPage cElems=%d", 1));
  // A page that could not be shown is the caller's error, not a success.
  try {
    TScannerObject::ShowPropertyPage();
  } catch (const std::exception& error) {
    LogTrace(Format(u"ShowPropertyPage Exception=%s", ErrorText(error)));
    LogTrace(u"ShowPropertyPage END"_s);
    throw;
  }
  LogTrace(u"ShowPropertyPage END"_s);
}

void TStrobel::PageInit(PageEvents events) {
  TScannerObject::PageInit(std::move(events));
  LogTrace(Format(u"PageInit: %X   Succeeded=%d", 0, -1));
}

void TStrobel::PageDone() {
  TScannerObject::PageDone();
  LogTrace(u"PageDone "_s);
}

void TStrobel::PageLog(const QString& text, TCoreLine line) { ThreadLogLine(text, line); }

HResult TStrobel::GetPropName(int index, int alias, QString& name) {
  const HResult status = TScannerObject::GetPropName(index, alias, name);
  if (alias != 0) name = AsStored(name);
  return status;
}

HResult TStrobel::GetMethodName(int index, int alias, QString& name) {
  const HResult status = TScannerObject::GetMethodName(index, alias, name);
  if (alias != 0) name = AsStored(name);
  return status;
}

void TStrobel::OnInit(const ObjectPtr& connection) {
  StartThreadLog(kSecondDriverName.toString());
  temp_id_ = static_cast<uint32_t>(Ticks().count());
  TScaner& core = Core();
  core.AddToLog(Format(u"TStrobel.Init %x", static_cast<int64_t>(temp_id_)));
  error_log_ = Query<IErrorLog>(connection);
  TScannerObject::OnInit(connection);
  profile_ = Query<IPropertyProfile>(connection);
  if (profile_ && Failed(profile_->RegisterProfileAs(kStrobelName))) {
    throw Error(u"1C refused the profile name"_s);
  }
}

void TStrobel::OnDone() {
  Core().AddToLog(u"TStrobel.DONE"_s);
  StopThreadLog();
  TScannerObject::OnDone();
  error_log_.reset();
  profile_.reset();
}

void TStrobel::LogMethodName(const QString& name) {
  if (LogSwitches().methods) ThreadLog(u"METHOD NAME: " + name);
}

void TStrobel::LogMethodValue(const QString& name, const QVariant& value) {
  if (!LogSwitches().methods) return;
  const QString text =
      value.typeId() == QMetaType::Bool ? (value.toBool() ? u"True"_s : u"False"_s) : value.toString();
  ThreadLog(name + u": RET VALUE: " + text);
}

void TStrobel::LogTrace(const QString& text) {
  if (LogSwitches().detailed) ThreadLog(u"TRACE: " + text, true);
}

void TStrobel::LogError(const QString& text) { ThreadLog(u"ERROR: " + text); }

void TStrobel::LogDo1CEvent(const TEventRec& event) {
  ThreadLog(event.Event1CSource.isEmpty() ? u"TStrobel.Do1CEvent with ScanData: " + event.ScanData
                                          : u"TStrobel.Do1CEvent with Event1CData  : " + event.Event1CData);
}

void TStrobel::LogSinkEvent(const TEventRec& event) {
  const ModelRow& names = ModelInfo(event.Model);
  LogTrace(Format(u"DataEvent.Port=%s", event.Port));
  LogTrace(Format(u"DataEvent.Model=%s", names.source.toString()));
  LogTrace(Format(u"DataEvent.DataEvent.ScanData=%s", event.ScanData));
  LogTrace(Format(u"DataEvent.DataEvent.EventID=%d", event.EventID));
  LogTrace(Format(u"DataEvent.DataEvent.DeviceNumber=%d", event.DeviceNumber));
  LogTrace(Format(u"DataEvent.DataEvent.EventSource=%s", event.Event1CSource));
  LogTrace(Format(u"DataEvent.DataEvent.EventType=%s", event.Event1CEvent));
  LogTrace(Format(u"DataEvent.DataEvent.EventData=%s", event.Event1CData));
}

const MemberTable<TStrobel>& TStrobel::Members() {
  using S = TScaner;
  using O = TScannerObject;
  using T = TStrobel;
  static const MemberTable<TStrobel> table{
      Row::ReadOnly(201, u"ResultCode", u"Результат", &O::ResultCode).Tagged(kKept | kFailed),
      Row::ReadOnly(202, u"ResultDescription", u"ОписаниеРезультата", &O::ResultDescription)
          .Tagged(kKept | kFailed),
      Row::ReadOnly(203, u"Version", u"Версия", &T::Version).Tagged(kFailed),
      Both<&S::CurrentDeviceIndex, &S::SetCurrentDeviceIndex>(204, u"CurrentDeviceIndex",
                                                              u"ИндексТекущегоУстройства"),
      Both<&S::CurrentDeviceNumber, &S::SetCurrentDeviceNumber>(205, u"CurrentDeviceNumber",
                                                                u"НомерТекущегоУстройства"),
      Both<&S::CurrentDeviceName, &S::SetCurrentDeviceName>(206, u"CurrentDeviceName",
                                                            u"ИмяТекущегоУстройства"),
      Row::Property(207, u"DeviceCount", u"КоличествоУстройств", CoreGet<&S::DeviceCount>, [](T&, int32_t) {})
          .Tagged(kPutKept | kSilentPut),
      Row::Property(208, u"ApplicationHandle", u"ДескрипторОкна", &T::ApplicationHandle).Tagged(kFailed),
      Row::Method(209, u"ShowProperties", u"СтраницаСвойств", &T::ShowProperties).Tagged(kCode | kSilent),
      CodeMethod<&S::DeleteDevice>(210, u"DeleteDevice", u"УдалитьУстройство"),
      Both<&S::PortNumber, &S::SetPortNumber>(211, u"PortNumber", u"НомерПорта"),
      Both<&S::BaudRate, &S::SetBaudRate>(212, u"BaudRate", u"СкоростьОбмена"),
      Both<&S::Parity, &S::SetParity>(213, u"Parity", u"Четность"),
      Both<&S::DataBits, &S::SetDataBits>(214, u"DataBits", u"БитыДанных"),
      Both<&S::StopBits, &S::SetStopBits>(215, u"StopBits", u"СтопБиты"),
      Both<&S::StopFlag, &S::SetStopFlag>(216, u"StopFlag", u"СтопФлаг"),
      // Its help string is the put's, so 1C knows it by no Russian name.
      Field<&S::LockDevices>(217, u"LockDevices", {}),
      Both<&S::DeviceEnabled, &S::SetDeviceEnabled>(219, u"DeviceEnabled", u"УстройствоВключено"),
      Both<&S::Model, &S::SetModel>(220, u"Model", u"Модель"),
      Both<&S::AutoDisable, &S::SetAutoDisable>(221, u"AutoDisable", u"АвтоВыключение"),
      Row::Property(222, u"DataCount", {}, CoreGet<&S::DataCount>, [](T&, int32_t) {})
          .Tagged(kPutKept | kSilentPut),
      Both<&S::DataEventEnabled, &S::SetDataEventEnabled>(223, u"DataEventEnabled", u"ПосылкаДанных"),
      Both<&S::EventNumber, &S::SetEventNumber>(224, u"EventNumber", u"НомерСообщения"),
      Both<&S::CheckActive, &S::SetCheckActive>(225, u"CheckActive", {}, kFailed),
      Get<&S::ScanData>(226, u"ScanData", u"Данные", kKept),
      CodeMethod<&S::DeleteEvent>(227, u"DeleteEvent", u"УдалитьСобытие"),
      Row::Method(228, u"AboutBox", u"ОПрограмме", &T::AboutBox).Tagged(kSilent),
      Both<&S::StopFlagText, &S::SetStopFlagText>(229, u"StopFlagText", u"ТекстСтопФлага"),
      Row::Method(231, u"ClearOutput", u"УдалитьВсеСобытия", &O::ClearOutput).Tagged(kFailed | kSilent),
      Row::Method(232, u"SendEvent", {}, &O::SendEvent).Tagged(kKept | kFailed | kSilent),
      Field<&S::PropertyPageEnabled>(233, u"PropertyPageEnabled", u"PropertyPageEnabled",
                                     kKept | kFailed | kSilentGet),
      Both<&S::StartFlagText, &S::SetStartFlagText>(234, u"StartFlagText", u"ТекстСтартФлага"),
      Both<&S::StartFlag, &S::SetStartFlag>(235, u"StartFlag", u"СтартФлаг"),
      Both<&S::TimeDC, &S::SetTimeDC>(236, u"TimeDC", u"ВремяДЦ", kGetKept),
      Both<&S::TimeDU, &S::SetTimeDU>(237, u"TimeDU", u"ВремяДУ", kGetKept),
      Both<&S::TimeDelta, &S::SetTimeDelta>(238, u"TimeDelta", u"ВремяДельта", kGetKept),
      Both<&S::MinBarcodeLength, &S::SetMinBarcodeLength>(239, u"MinBarcodeLength", u"МинимальнаяДлинаКода",
                                                          kGetKept),
      Both<&S::ParamsString, &S::SetParamsString>(240, u"ParamsString", u"СтрокаПараметров"),
      Both<&S::DTREnabled, &S::SetDTREnabled>(241, u"DTREnabled", {}),
      Both<&S::RTSEnabled, &S::SetRTSEnabled>(242, u"RTSEnabled", {}),
      Get<&S::EventSource>(243, u"EventSource", {}),
      Get<&S::EventType>(244, u"EventType", {}),
      Get<&S::EventData>(245, u"EventData", {}),
      Both<&S::DeviceUniqueId, &S::SetDeviceUniqueId>(246, u"DeviceUniqueId", {}),
      Both<&S::ConvertFromUTF8, &S::SetConvertFromUTF8>(247, u"ConvertFromUtf8", {}),
      Row::Property(
          248, u"ComAutoRecovery", {}, [](T& self) { return self.Core().ComAutoRecovery.load(); },
          [](T& self, bool on) { self.Core().ComAutoRecovery = on; }),
      CodeMethod<&S::AddDevice>(249, u"AddDevice", u"ДобавитьУстройство"),
      Get<&S::DeviceDescription>(218, u"DeviceDescription", u"ОписаниеУстройства"),
      Both<&S::ValidTime, &S::SetValidTime>(230, u"ValidTime", u"ВремяХранения", kKept | kFailed),
      LogSetting<&S::DriverLogEnabled, &S::SetDriverLogEnabled>(250, u"LogDrvEnable"),
      LogSetting<&S::DriverLogDetailed, &S::SetDriverLogDetailed>(251, u"LogDrvDetailed"),
      LogSetting<&S::LogDir, &S::SetLogDir>(252, u"LogDrvDir"),
      LogSetting<&S::KeyboardLogEnabled, &S::SetKeyboardLogEnabled>(253, u"LogKbrdEnable"),
      LogSetting<&S::LogPropMeth, &S::SetLogPropMeth>(254, u"LogMethProp"),
      LogSetting<&S::LogDayCount, &S::SetLogDayCount>(255, u"LogDayCount"),
      Row::Property(256, u"KeyboardHookEnabled", u"KeyboardHookEnabled", &T::KeyboardHookEnabled,
                    &T::SetKeyboardHookEnabled)
          .Tagged(kKept | kFailed | kSilent),
  };
  return table;
}

}  // namespace tillon::scanners
