#include "devices/scanners/shell/lazora_object.h"

#include "devices/scanners/core/dialogs.h"
#include "devices/scanners/shell/key_hook.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/paths.h"

namespace tillon::scanners {
namespace {

std::mutex title_lock;
QString application_title;

QString ModuleFolder() {
  static const int here = 0;
  return FolderOf(ModulePathOf(&here));
}

const ScannerFlavour kFlavour{
    .events_interface = u"IScanerEvents",
    .events_interface_id = u"{691870D6-592F-11D3-B029-0000E8DBEDCE}",
    .data_event = 1,
    .trace_steps = true,
};

using Row = Member<TLazora>;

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
// A switch of the current device's log, mirrored into its log file.
template <bool TScanerDevice::*kSwitch>
Row LogSwitch(DispId id, QStringView name, QStringView russian) {
  return Row::Property(
             id, name, russian, [](TLazora& self) { return self.Core().Device().*kSwitch; },
             [](TLazora& self, bool on) {
               TScanerDevice& device = self.Core().Device();
               device.*kSwitch = on;
               device.ApplyLogSettings();
             })
      .Tagged(kKept | kFailed);
}

}  // namespace

TLazora::TLazora() {
  Logging([&] {
    Core().Device().Log().AddMethodName(u"Library initialize"_s);
    Core().ScanerMode = static_cast<TScanerMode>(Core().ScanerMode | mOLE);
    Core().Device().Log().AddMethodValue(u"Version " + Core().Version());
  });
}

TLazora::~TLazora() { StopDeliveries(); }

AddInPolicy TLazora::Policy() {
  return {.extension_name = u"Lazora45", .info = u"1000", .reads_plain_numbers = true};
}

const ScannerFlavour& TLazora::Flavour() const { return kFlavour; }

QString TLazora::ApplicationTitle() const {
  const std::lock_guard guard(title_lock);
  return application_title;
}

void TLazora::SetApplicationTitle(const QString& title) {
  const std::lock_guard guard(title_lock);
  application_title = title;
}

bool TLazora::ToBlockHook() const { return TKeyHookSettings::Get().Hooked(); }

void TLazora::SetToBlockHook(bool on) {
  if (on) {
    TKeyHookSettings::Get().SetHook(ModuleFolder());
  } else {
    TKeyHookSettings::Get().RemoveHook();
  }
}

void TLazora::AboutBox() { ShowAboutBox(u"Сканер штрих-кода"_s, {u"Версия драйвера: " + Core().Version()}); }

template <class Action>
void TLazora::Logging(Action action) {
  // A log never changes the outcome of the call it records.
  try {
    action();
  } catch (const std::exception&) {
  }
}

void TLazora::LogMethodName(const QString& name) {
  Logging([&] { Core().Device().Log().AddMethodName(name); });
}
void TLazora::OnInit(const ObjectPtr& connection) {
  LogMethodName(u"Library init"_s);
  TScannerObject::OnInit(connection);
  LogMethodValue({}, u"Version " + Core().Version());
}

void TLazora::LogMethodValue(const QString&, const QVariant& value) {
  Logging([&] { Core().Device().Log().AddMethodValue(value); });
}
void TLazora::LogTrace(const QString& text) {
  Logging([&] { Core().Device().Log().AddTrace(text); });
}
void TLazora::LogError(const QString& text) {
  Logging([&] { Core().Device().Log().AddData(u"При вызове метода произошла ошибка: " + text); });
}

const MemberTable<TLazora>& TLazora::Members() {
  using S = TScaner;
  using O = TScannerObject;
  static const MemberTable<TLazora> table{
      // IScaner50
      Row::ReadOnly(1, u"ResultCode", u"Результат", &O::ResultCode).Tagged(kKept | kFailed),
      Row::ReadOnly(2, u"ResultDescription", u"ОписаниеРезультата", &O::ResultDescription)
          .Tagged(kKept | kFailed),
      Get<&S::Version>(3, u"Version", u"Версия", kFailed),
      Both<&S::CurrentDeviceIndex, &S::SetCurrentDeviceIndex>(4, u"CurrentDeviceIndex",
                                                              u"ИндексТекущего\nУстройства"),
      Both<&S::CurrentDeviceNumber, &S::SetCurrentDeviceNumber>(5, u"CurrentDeviceNumber",
                                                                u"НомерТекущего\nУстройства"),
      Both<&S::CurrentDeviceName, &S::SetCurrentDeviceName>(6, u"CurrentDeviceName",
                                                            u"ИмяТекущего\nУстройства"),
      Get<&S::DeviceCount>(7, u"DeviceCount", u"КоличествоУстройств"),
      Row::Property(8, u"ApplicationHandle", u"ДескрипторОкна", &TLazora::ApplicationHandle).Tagged(kFailed),
      Row::Method(9, u"ShowProperties", u"СтраницаСвойств", &O::ShowProperties).Tagged(kCode | kSilent),
      Row::Method(10, u"AddDevice", u"ДобавитьУстройство",
                  [](TLazora& self) {
                    self.Core().AddDevice();
                    return 0;
                  })
          .Tagged(kCode | kSilent),
      Row::Method(11, u"DeleteDevice", u"УдалитьУстройство",
                  [](TLazora& self) {
                    self.Core().DeleteDevice();
                    return 0;
                  })
          .Tagged(kCode | kSilent),
      Both<&S::PortNumber, &S::SetPortNumber>(12, u"PortNumber", u"НомерПорта"),
      Both<&S::BaudRate, &S::SetBaudRate>(13, u"BaudRate", u"СкоростьОбмена"),
      Both<&S::Parity, &S::SetParity>(14, u"Parity", u"Четность"),
      Both<&S::DataBits, &S::SetDataBits>(15, u"DataBits", u"БитыДанных"),
      Both<&S::StopBits, &S::SetStopBits>(16, u"StopBits", u"СтопБиты"),
      Both<&S::StopFlag, &S::SetStopFlag>(17, u"StopFlag", u"СтопФлаг"),
      Field<&S::LockDevices>(18, u"LockDevices", u"Блокировка"),
      Get<&S::DeviceDescription>(19, u"DeviceDescription", u"ОписаниеУстройства"),
      Both<&S::DeviceEnabled, &S::SetDeviceEnabled>(20, u"DeviceEnabled", u"УстройствоВключено"),
      Both<&S::Model, &S::SetModel>(21, u"Model", u"Модель"),
      Both<&S::AutoDisable, &S::SetAutoDisable>(22, u"AutoDisable", u"АвтоВыключение"),
      Get<&S::DataCount>(23, u"DataCount", u"ЧислоДанныхВОчереди"),
      Both<&S::DataEventEnabled, &S::SetDataEventEnabled>(24, u"DataEventEnabled", u"ПосылкаДанных"),
      Both<&S::EventNumber, &S::SetEventNumber>(25, u"EventNumber", u"НомерСообщения"),
      Get<&S::ScanData>(26, u"ScanData", u"Данные", kKept),
      Get<&S::Track1>(27, u"Track1", u"Трэк1", kMaskedValue),
      Get<&S::Track2>(28, u"Track2", u"Трэк2", kMaskedValue),
      Get<&S::Track3>(29, u"Track3", u"Трэк3", kMaskedValue),
      Row::ReadOnly(30, u"ClientType", u"ТипКлиента", &O::ClientType).Tagged(kFailed),
      Row::Method(31, u"DeleteEvent", u"УдалитьСообщение",
                  [](TLazora& self) {
                    self.Core().DeleteEvent();
                    return 0;
                  })
          .Tagged(kCode | kSilent),
      Field<&S::OldVersion>(32, u"OldVersion", u"СтараяВерсия", kFailed),
      Row::Method(-552, u"AboutBox", u"ОПрограмме", &TLazora::AboutBox).Tagged(kSilent),
      Row::Property(33, u"ApplicationTitle", u"ЗаголовокПриложения", &TLazora::ApplicationTitle,
                    &TLazora::SetApplicationTitle)
          .Tagged(kKept | kFailed),
      Both<&S::CheckActive, &S::SetCheckActive>(34, u"CheckActive", u"ОтслеживатьАктивность", kFailed),
      Both<&S::StopFlagText, &S::SetStopFlagText>(35, u"StopFlagText", u"ТекстСтопФлага"),
      Both<&S::TrackCount, &S::SetTrackCount>(36, u"TrackCount", u"КоличествоТреков", kKept | kFailed),
      Row::Method(37, u"WritePortData", u"ПередатьДанные",
                  [](TLazora& self) {
                    self.Core().WritePortData();
                    return 0;
                  })
          .Tagged(kCode | kSilent),
      Field<&S::PortData>(38, u"PortData", u"ДанныеПорта", kKept | kFailed),
      Both<&S::ValidTime, &S::SetValidTime>(39, u"ValidTime", u"ВремяХранения", kKept | kFailed),
      Row::Method(40, u"ClearOutput", u"УдалитьВсеСобытия", &O::ClearOutput).Tagged(kFailed | kSilent),
      Row::Method(42, u"SendEvent", u"ОтправитьСобытие", &O::SendEvent).Tagged(kKept | kFailed | kSilent),
      // IScaner54
      Field<&S::PropertyPageEnabled>(65, u"PropertyPageEnabled", u"СтраницаСвойствДоступна",
                                     kKept | kFailed | kSilentGet),
      // IScaner72
      Both<&S::StartFlagText, &S::SetStartFlagText>(41, u"StartFlagText", u"ТекстСтартФлага"),
      Row::Property(45, u"ReadTrack1", u"ЧитатьТрэк1", ReadTrackGet<1>, ReadTrackSet<1>).Tagged(kGetKept),
      Row::Property(46, u"ReadTrack2", u"ЧитатьТрэк2", ReadTrackGet<2>, ReadTrackSet<2>).Tagged(kGetKept),
      Row::Property(47, u"ReadTrack3", u"ЧитатьТрэк3", ReadTrackGet<3>, ReadTrackSet<3>).Tagged(kGetKept),
      Both<&S::TimeDU, &S::SetTimeDU>(48, u"TimeDU", u"ВремяДУ", kGetKept),
      Both<&S::TimeDC, &S::SetTimeDC>(49, u"TimeDC", u"ВремяДЦ", kGetKept),
      Both<&S::MinBarcodeLength, &S::SetMinBarcodeLength>(50, u"MinBarcodeLength", u"МинимальнаяДлинаКода",
                                                          kGetKept),
      Both<&S::StartFlag, &S::SetStartFlag>(43, u"StartFlag", u"СтартФлаг"),
      Both<&S::TimeDelta, &S::SetTimeDelta>(44, u"TimeDelta", u"ВремяДельта", kGetKept),
      Both<&S::SendSentinel, &S::SetSendSentinel>(51, u"SendSentinel", u"ОтправлятьРазделители", kGetKept),
      Row::Property(
          52, u"MaxKeyNum", u"МаксКодСимвола",
          [](TLazora& self) { return self.Core().KeyHookDriver().MaxKeyNum.load(); },
          [](TLazora& self, int32_t v) {
            self.Core().KeyHookDriver().MaxKeyNum = v;
            self.Core().KeyHookDriver().Listen();
          }),
      Row::Property(
          53, u"MinKeyNum", u"МинКодСимвола",
          [](TLazora& self) { return self.Core().KeyHookDriver().MinKeyNum.load(); },
          [](TLazora& self, int32_t v) {
            self.Core().KeyHookDriver().MinKeyNum = v;
            self.Core().KeyHookDriver().Listen();
          }),
      Row::Property(
          54, u"KeyUp", u"КодСимволаОтжатия",
          [](TLazora& self) { return self.Core().KeyHookDriver().KeyUp.load(); },
          [](TLazora& self, int32_t v) {
            self.Core().KeyHookDriver().KeyUp = v;
            self.Core().KeyHookDriver().Listen();
          }),
      Row::Property(
          55, u"OutKey", u"ИгнорироватьСимвол",
          [](TLazora& self) { return self.Core().KeyHookDriver().OutKey.load(); },
          [](TLazora& self, int32_t v) {
            self.Core().KeyHookDriver().OutKey = v;
            self.Core().KeyHookDriver().Listen();
          }),
      LogSwitch<&TScanerDevice::LogEnabled>(401, u"LogEnabled", u"ЛогВключен"),
      LogSwitch<&TScanerDevice::LogMethods>(402, u"LogMethods", u"ЛогМетодов"),
      LogSwitch<&TScanerDevice::LogKeybEvents>(403, u"LogKeybEvents", u"ЛогКлавиатурныхСобытий"),
      LogSwitch<&TScanerDevice::LogDetailed>(405, u"LogDetailed", u"ПодробныйЛог"),
      Row::Property(
          404, u"LogFileName", u"ИмяФайлаЛога",
          [](TLazora& self) { return self.Core().Device().LogFileName; },
          [](TLazora& self, const QString& name) {
            TScanerDevice& device = self.Core().Device();
            device.LogFileName = name;
            device.ApplyLogSettings();
          })
          .Tagged(kKept | kFailed),
      // IScaner73
      Both<&S::IPAddress, &S::SetIPAddress>(501, u"IPAddress", u"СетевойАдрес", kNameOnly),
      Row::Method(502, u"TestConnection", u"ПроверкаСвязи",
                  [](TLazora& self) {
                    self.Core().TestConnection();
                    return 0;
                  })
          .Tagged(kCode | kSilent),
      // IScaner74
      Both<&S::ParamsString, &S::SetParamsString>(601, u"ParamsString", u"СтрокаПараметров", kNameOnly),
      // IScaner75
      Both<&S::ParseTracks, &S::SetParseTracks>(201, u"ParseTracks", {}),
      Row::Property(202, u"Track1StartText", {}, TrackStartGet<1>, TrackStartSet<1>),
      Row::Property(203, u"Track1StopText", {}, TrackStopGet<1>, TrackStopSet<1>),
      Row::Property(204, u"Track2StartText", {}, TrackStartGet<2>, TrackStartSet<2>),
      Row::Property(205, u"Track2StopText", {}, TrackStopGet<2>, TrackStopSet<2>),
      Row::Property(206, u"Track3StartText", {}, TrackStartGet<3>, TrackStartSet<3>),
      Row::Property(207, u"Track3StopText", {}, TrackStopGet<3>, TrackStopSet<3>),
      // IScaner76
      Row::Property(
          801, u"IK_VirtualCode", {},
          [](TLazora& self) { return self.Core().KeyHookDriver().Edited.VirtualCode; },
          [](TLazora& self, int32_t v) { self.Core().KeyHookDriver().Edited.VirtualCode = v; })
          .Tagged(kNameOnly),
      Row::Property(
          802, u"IK_ControlState", {},
          [](TLazora& self) { return self.Core().KeyHookDriver().Edited.ControlState; },
          [](TLazora& self, int32_t v) { self.Core().KeyHookDriver().Edited.ControlState = v; }),
      Row::Property(
          803, u"IK_AltState", {}, [](TLazora& self) { return self.Core().KeyHookDriver().Edited.AltState; },
          [](TLazora& self, int32_t v) { self.Core().KeyHookDriver().Edited.AltState = v; }),
      Row::Property(
          804, u"IK_ShiftState", {},
          [](TLazora& self) { return self.Core().KeyHookDriver().Edited.ShiftState; },
          [](TLazora& self, int32_t v) { self.Core().KeyHookDriver().Edited.ShiftState = v; }),
      Row::Property(
          807, u"IK_TransitionState", {},
          [](TLazora& self) { return self.Core().KeyHookDriver().Edited.TransitionState; },
          [](TLazora& self, int32_t v) { self.Core().KeyHookDriver().Edited.TransitionState = v; }),
      Row::Method(805, u"IK_Add", {},
                  [](TLazora& self) {
                    self.Core().KeyHookDriver().Add_IK();
                    self.Core().KeyHookDriver().Listen();
                  })
          .Tagged(kBareName),
      Row::Method(806, u"IK_Clear", {}, [](TLazora& self) { self.Core().KeyHookDriver().Clear_IK(); })
          .Tagged(kBareName),
      Row::Method(808, u"IK_Delete", {}, [](TLazora&) {}).Tagged(kBareName),
      // IScaner711
      Row::Property(901, u"ToBlockHook", u"ОтключитьХук", &TLazora::ToBlockHook, &TLazora::SetToBlockHook),
      Row::Method(902, u"ReinstallHook", {},
                  [](TLazora& self) {
                    TKeyHookSettings::Get().RemoveHook();
                    self.SetToBlockHook(true);
                  })
          .Tagged(kBareName),
      // IScaner713
      Both<&S::DTREnabled, &S::SetDTREnabled>(1001, u"DTREnabled", {}),
      Both<&S::RTSEnabled, &S::SetRTSEnabled>(1002, u"RTSEnabled", {}),
      // IScaner714
      Get<&S::EventSource>(2001, u"EventSource", {}),
      Get<&S::EventType>(2002, u"EventType", {}),
      Get<&S::EventData>(2003, u"EventData", {}),
      Both<&S::DeviceUniqueId, &S::SetDeviceUniqueId>(1101, u"DeviceUniqueId", {}),
      Both<&S::ExclusiveAccess, &S::SetExclusiveAccess>(1102, u"ExclusiveAccess", {}),
      Both<&S::ConvertFromUTF8, &S::SetConvertFromUTF8>(1103, u"ConvertFromUtf8", {}),
      Row::Property(
          1104, u"ComAutoRecovery", {}, [](TLazora& self) { return self.Core().ComAutoRecovery.load(); },
          [](TLazora& self, bool on) { self.Core().ComAutoRecovery = on; }),
      Field<&S::ModeRDP>(1105, u"ModeRDP", {}),
  };
  return table;
}

}  // namespace tillon::scanners
