#include "devices/terminals/terminal_object.h"

#include "devices/terminals/dialogs.h"
#include "devices/terminals/driver_state.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

TTerminals& State() { return Terminals(); }
TProtocolTerminals& Link() { return Terminals().Protocol(); }
const TFormSlot& CurrentSlot() { return Link().slots[Link().form_number]; }

// The driver state's operations that only read a value: they reset the result code first.
template <class Value>
Value Reading(Value value) {
  State().result_code = 0;
  return value;
}

// Result codes of the protocol that the property setters take over.
template <class Value>
Value FromLink(Value value) {
  State().result_code = Link().last_result;
  return value;
}

// The settings form on the driver state as saved now; what the form did not save is dropped
// afterwards, and the current device goes back to the port however the form ended.
int ShowProperties() {
  TTerminals& state = State();
  state.SaveDevicesOrLog();
  struct Restore {
    TTerminals& state;
    ~Restore() {
      state.LoadDevices();
      state.ApplyCurrentDevice();
    }
  } restore{state};
  ShowSettingsForm(state);
  return state.result_code;
}

// A 1C name for a member of the interface.
struct AddInName {
  DispId id;
  QStringView name;
  QStringView russian_name;
};

constexpr AddInName kProperties[] = {
    {6, u"BaudRate", u"СкоростьОбмена"},
    {10, u"Databits", u"БитыДанных"},
    {11, u"Parity", u"Четность"},
    {12, u"PortNumber", u"НомерПорта"},
    {7, u"Stopbits", u"СтопБиты"},
    {13, u"ResultCode", u"Результат"},
    {14, u"ResultDescription", u"ОписаниеРезультата"},
    {16, u"Version", u"Версия"},
    {17, u"FormNumber", u"НомерФормы"},
    {18, u"DeviceEnabled", u"УстройствоВключено"},
    {66, u"Field1", u"Поле1"},
    {67, u"Field2", u"Поле2"},
    {68, u"Field3", u"Поле3"},
    {69, u"Field4", u"Поле4"},
    {70, u"Field5", u"Поле5"},
    {71, u"Field6", u"Поле6"},
    {72, u"Field7", u"Поле7"},
    {73, u"Field8", u"Поле8"},
    {74, u"Field9", u"Поле9"},
    {75, u"Field10", u"Поле10"},
    {76, u"Field11", u"Поле11"},
    {77, u"Field12", u"Поле12"},
    {78, u"Field13", u"Поле13"},
    {79, u"Field14", u"Поле14"},
    {80, u"Field15", u"Поле15"},
    {81, u"Field16", u"Поле16"},
    {8, u"ShowProgress", u"ПоказатьПрогресс"},
    {41, u"DeviceCount", u"КоличествоУстройств"},
    {42, u"CurrentDeviceName", u"ИмяТекущегоУстройства"},
    {43, u"CurrentDeviceNumber", u"НомерТекущегоУстройства"},
    {44, u"CurrentDeviceIndex", u"ИндексТекущегоУстройства"},
    {45, u"LockDevices", u"БлокироватьУстройства"},
    {39, u"ServerVersion", u"ВерсияСервера"},
    {46, u"MachineName", u"ИмяКомпьютера"},
    {9, u"DeviceDescription", u"ОписаниеУстройства"},
    {40, u"Timeout", u"Таймаут"},
    {28, u"FormsCol", u"КоличествоФорм"},
    {30, u"FieldCount", u"КоличествоПолей"},
    {31, u"RecordCount", u"КоличествоЗаписей"},
    {32, u"FormName", u"ИмяФормы"},
    {34, u"SearchFieldNumber", u"НомерПоляПоиска"},
    {33, u"KeySearch", u"КлючПоиска"},
    {48, u"MinRecNumber", u"МинНомерЗаписи"},
    {49, u"MaxRecNumber", u"МаксНомерЗаписи"},
    {50, u"ReportRecCount", u"КолЗапОтчета"},
    {59, u"HelpFile", u"Справка"},
    {61, u"UpFieldCol", u"КолПолейЗагр"},
    {60, u"DownFieldCol", u"КолПолейВыгр"},
    {82, u"ResultDiscription", u"КодОшибки"},
};

constexpr AddInName kMethods[] = {
    {36, u"GetNameForm", u"ПолучитьИмяФормы"},
    {3, u"BeginReport", u"НачалоОтчета"},
    {4, u"EndReport", u"КонецОтчета"},
    {5, u"GetRecord", u"ПолучитьЗапись"},
    {35, u"Clear", u"Очистить"},
    {1, u"GetFieldCount", u"ПолучитьКоличествоПолей"},
    {15, u"GetRecordCount", u"ПолучитьКоличествоЗаписей"},
    {37, u"AddDevice", u"ДобавитьУстройство"},
    {38, u"DeleteDevice", u"УдалитьУстройство"},
    {19, u"BeginDownLoadTable", u"НачатьЗагрузкуТаблицы"},
    {25, u"SaveToFile", u"ЗаписатьВФайл"},
    {24, u"LoadFromFile", u"ЗагрузитьИзФайла"},
    {23, u"GetHeader", u"ПолучитьЗаголовок"},
    {22, u"DownLoadTable", u"ЗагрузитьТаблицу"},
    {21, u"AddInTable", u"ДобавитьВТаблицу"},
    {20, u"ClearTableBuffer", u"ОчиститьБуферТаблицы"},
    {26, u"LoadTask", u"ЗагрузитьЗадачу"},
    {27, u"LoadFormFromFile", u"ЗагрузитьФормуИзФайла"},
    {29, u"AddFields", u"ДобавитьПоля"},
    {51, u"DeleteFormSetting", u"УдалитьФорму"},
    {52, u"UploadFile", u"ЗагрузитьФайл"},
    {53, u"DownloadFile", u"ВыгрузитьФайл"},
    {54, u"EraseFile", u"УдалитьФайл"},
    {55, u"GetField", u"ПолучитьПоле"},
    {57, u"BeginReportLimit", u"НачалоОтчетаВПредел"},
    {56, u"BeginReportKey", u"НачалоОтчетаПоКлючу"},
    {58, u"AddToTable", u"ДогрузитьВТаблицу"},
    {62, u"SetTime", u"УстановитьВремя"},
    {63, u"SetDate", u"УстановитьДату"},
    {64, u"GetTime", u"ПолучитьВремя"},
    {65, u"GetDate", u"ПолучитьДату"},
};

std::vector<MemberInfo> AddInMembers() {
  std::vector<MemberInfo> members;
  for (const std::span<const AddInName> list :
       {std::span<const AddInName>(kProperties), std::span<const AddInName>(kMethods)}) {
    for (const AddInName& entry : list) {
      MemberInfo member = *TTerminal::Members().Find(entry.id);
      member.name = entry.name;
      member.russian_name = entry.russian_name;
      members.push_back(member);
    }
  }
  return members;
}

template <int N>
QString FieldValue(TTerminal&) {
  return State().Field(N);
}

}  // namespace

const AddInClass& TTerminal::Class() {
  static const TypeInfo names(AddInMembers());
  static const AddInClass shared(names, {.extension_name = u"Terminals",
                                         .bad_index = AddInPolicy::BadIndex::kUntouched,
                                         .no_default = AddInPolicy::NoDefault::kEmpty,
                                         .exact_names = true});
  return shared;
}

namespace {
int live_objects = 0;  // on the one thread of the objects
}  // namespace

TTerminal::TTerminal() {
  ++live_objects;
  Terminals();
}

TTerminal::~TTerminal() {
  if (--live_objects == 0) Terminals().SaveDevicesOrLog();
}

HResult TTerminal::CallAsProc(int, Args) { return hr::kFalse; }

void TTerminal::OnInit(const ObjectPtr& connection) {
  error_log_ = Query<IErrorLog>(connection);
  events_ = Query<IAsyncEvent>(connection);
  profile_ = Query<IPropertyProfile>(connection);
  status_line_ = Query<IStatusLine>(connection);
  if (profile_) {
    if (const HResult status = profile_->RegisterProfileAs(u"Terminals_A1.Dll Profile Name");
        Failed(status)) {
      throw Error(u"The property profile was not registered"_s);
    }
  }
}

void TTerminal::OnDone() {
  error_log_.reset();
  events_.reset();
  profile_.reset();
  status_line_.reset();
}

const MemberTable<TTerminal>& TTerminal::Members() {
  using Row = Member<TTerminal>;
  using Self = TTerminal;
  static const MemberTable<TTerminal> table{
      Row::Method(2, u"ShowProperties", u"ShowProperties", [](Self&) { return ShowProperties(); }),
      Row::Method(3, u"BeginReport", u"НачалоОтчета",
                  [](Self&) { return State().BeginReport(ReportKind::kAll); }),
      Row::Method(4, u"EndReport", u"КонецОтчета", [](Self&) { return State().EndReport(); }),
      Row::Method(5, u"GetRecord", u"ПолучитьЗапись", [](Self&) { return State().GetRecord(); }),
      Row::Property(
          6, u"BaudRate", u"СкоростьОбмена", [](Self&) { return State().BaudRate(); },
          [](Self&, int code) { State().SetBaudRate(code); }),
      Row::Property(
          10, u"DataBits", u"БитыДанных", [](Self&) { return State().DataBits(); },
          [](Self&, int code) { State().SetDataBits(code); }),
      Row::Property(
          11, u"Parity", u"Четность", [](Self&) { return State().Parity(); },
          [](Self&, int code) { State().SetParity(code); }),
      Row::Property(
          12, u"PortNumber", u"НомерПорта", [](Self&) { return State().PortNumber(); },
          [](Self&, int number) { State().SetPortNumber(number); }),
      Row::Property(
          7, u"StopBits", u"СтопБиты", [](Self&) { return State().StopBits(); },
          [](Self&, int code) { State().SetStopBits(code); }),
      Row::ReadOnly(13, u"ResultCode", u"Результат", [](Self&) { return State().result_code; }),
      Row::ReadOnly(14, u"ResultDescription", u"ОписаниеРезультата",
                    [](Self&) { return State().ResultDescription(); }),
      Row::ReadOnly(16, u"Version", u"Версия", [](Self&) { return u"A3.0"_s; }),
      Row::Property(
          17, u"FormNumber", u"НомерФормы", [](Self&) { return Link().form_number; },
          [](Self&, int number) { State().SetFormNumber(number); }),
      Row::Property(
          18, u"DeviceEnabled", u"УстройствоВключено", [](Self&) { return State().DeviceEnabled() ? 1 : 0; },
          [](Self&, int enabled) { State().SetDeviceEnabled(enabled != 0); }),
      Row::Method(35, u"Clear", u"Очистить", [](Self&) { return State().Clear(); }),
      Row::Property(
          8, u"ShowProgress", u"ПоказатьПрогресс", [](Self&) { return Reading(Link().show_progress); },
          [](Self&, bool show) { Reading(Link().show_progress = show); }),
      Row::Method(1, u"GetFieldCount", u"ПолучитьКоличествоПолей",
                  [](Self&) { return State().GetFieldCount(); }),
      Row::Method(15, u"GetRecordCount", u"ПолучитьКоличествоЗаписей",
                  [](Self&) { return State().GetRecordCount(); }),
      Row::Method(36, u"GetFormName", u"ПолучитьИмяФормы", [](Self&) { return State().GetNameForm(); }),
      Row::Method(37, u"AddDevice", u"ДобавитьУстройство", [](Self&) { return State().AddDevice(); }),
      Row::Method(38, u"DeleteDevice", u"УдалитьУстройство", [](Self&) { return State().DeleteDevice(); }),
      Row::ReadOnly(41, u"DeviceCount", u"КоличествоУстройств", [](Self&) { return State().DeviceCount(); }),
      Row::Property(
          42, u"CurrentDeviceName", u"ИмяТекущегоУстройства",
          [](Self&) { return State().CurrentDeviceName(); },
          [](Self&, const QString& name) { State().SetCurrentDeviceName(name); }),
      Row::Property(
          43, u"CurrentDeviceNumber", u"НомерТекущегоУстройства",
          [](Self&) { return State().CurrentDeviceNumber(); },
          [](Self&, int number) { State().SetCurrentDeviceNumber(number); }),
      Row::Property(
          44, u"CurrentDeviceIndex", u"ИндексТекущегоУстройства",
          [](Self&) { return State().CurrentDeviceIndex(); },
          [](Self&, int index) { State().SetCurrentDeviceIndex(index); }),
      Row::Property(
          45, u"LockDevices", u"БлокироватьУстройства", [](Self&) { return Reading(State().lock_devices); },
          [](Self&, bool lock) { Reading(State().lock_devices = lock); }),
      Row::ReadOnly(39, u"ServerVersion", u"ВерсияСервера", [](Self&) { return QString(); }),
      Row::Property(
          46, u"MachineName", u"ИмяКомпьютера", [](Self&) { return State().machine_name; },
          [](Self&, const QString& name) { State().machine_name = name; }),
      Row::Property(
          47, u"ApplicationHandle", u"ApplicationHandle", [](Self&) { return State().application_handle; },
          [](Self&, int handle) { State().application_handle = handle; }),
      Row::ReadOnly(9, u"DeviceDescription", u"ОписаниеУстройства",
                    [](Self&) { return State().DeviceDescription(); }),
      Row::Property(
          40, u"Timeout", u"Таймаут", [](Self&) { return State().Timeout(); },
          [](Self&, int milliseconds) { State().SetTimeout(milliseconds); }),
      Row::ReadOnly(66, u"Field1", u"Поле1", FieldValue<1>),
      Row::ReadOnly(67, u"Field2", u"Поле2", FieldValue<2>),
      Row::ReadOnly(68, u"Field3", u"Поле3", FieldValue<3>),
      Row::ReadOnly(69, u"Field4", u"Поле4", FieldValue<4>),
      Row::ReadOnly(70, u"Field5", u"Поле5", FieldValue<5>),
      Row::ReadOnly(71, u"Field6", u"Поле6", FieldValue<6>),
      Row::ReadOnly(72, u"Field7", u"Поле7", FieldValue<7>),
      Row::ReadOnly(73, u"Field8", u"Поле8", FieldValue<8>),
      Row::ReadOnly(74, u"Field9", u"Поле9", FieldValue<9>),
      Row::ReadOnly(75, u"Field10", u"Поле10", FieldValue<10>),
      Row::ReadOnly(76, u"Field11", u"Поле11", FieldValue<11>),
      Row::ReadOnly(77, u"Field12", u"Поле12", FieldValue<12>),
      Row::ReadOnly(78, u"Field13", u"Поле13", FieldValue<13>),
      Row::ReadOnly(79, u"Field14", u"Поле14", FieldValue<14>),
      Row::ReadOnly(80, u"Field15", u"Поле15", FieldValue<15>),
      Row::ReadOnly(81, u"Field16", u"Поле16", FieldValue<16>),
      Row::Method(19, u"BeginDownLoadTable", u"НачатьЗагрузкуТаблицы",
                  [](Self&) { return State().BeginDownLoadTable(); }),
      Row::Method(20, u"ClearTableBuffer", u"ОчиститьБуферТаблицы",
                  [](Self&) { return State().ClearTableBuffer(); }),
      Row::Method(21, u"AddInTable", u"ДобавитьВТаблицу",
                  [](Self&, const QString& value) { return State().AddInTable(value); }),
      Row::Method(22, u"DownLoadTable", u"ЗагрузитьТаблицу",
                  [](Self&) { return State().DownLoadTable(false); }),
      Row::Method(23, u"GetHeader", u"ПолучитьЗаголовок", [](Self&) { return FromAnsi(Link().header); }),
      Row::Method(24, u"LoadFromFile", u"ЗагрузитьИзФайла",
                  [](Self&, const QString& path) { return State().LoadFromFile(path); }),
      Row::Method(25, u"SaveToFile", u"ЗаписатьВФайл",
                  [](Self&, const QString& path) { return State().SaveToFile(path); }),
      Row::Method(26, u"LoadTask", u"ЗагрузитьЗадачу",
                  [](Self&, const QString& path) { return State().LoadTask(path); }),
      Row::Method(27, u"LoadFormFromFile", u"ЗагрузитьФормуИзФайла",
                  [](Self&, const QString& path) { return State().LoadFormFromFile(path); }),
      Row::ReadOnly(28, u"FormsCol", u"КоличествоФорм", [](Self&) { return Reading(Link().form_count); }),
      Row::Method(29, u"AddFields", u"ДобавитьПоля", [](Self&) { return 0; }),
      Row::ReadOnly(30, u"FieldCount", u"КоличествоПолей",
                    [](Self&) { return Reading(CurrentSlot().field_count); }),
      Row::ReadOnly(31, u"RecordCount", u"КоличествоЗаписей",
                    [](Self&) { return Reading(CurrentSlot().record_count); }),
      Row::ReadOnly(32, u"FormName", u"ИмяФормы",
                    [](Self&) { return Reading(FromAnsi(CurrentSlot().name)); }),
      Row::Property(
          33, u"KeySearch", u"КлючПоиска", [](Self&) { return FromLink(FromAnsi(Link().search_key)); },
          [](Self&, const QString& key) { State().SetKeySearch(key); }),
      Row::Property(
          34, u"SearchFieldNumber", u"НомерПоляПоиска",
          [](Self&) { return FromLink(Link().search_field_number); },
          [](Self&, int number) { State().SetSearchFieldNumber(number); }),
      Row::Property(
          48, u"MinRecNumber", u"МинНомерЗаписи", [](Self&) { return FromLink(Link().min_record); },
          [](Self&, int number) { State().SetMinRecNumber(number); }),
      Row::Property(
          49, u"MaxRecNumber", u"МаксНомерЗаписи", [](Self&) { return FromLink(Link().max_record); },
          [](Self&, int number) { State().SetMaxRecNumber(number); }),
      Row::ReadOnly(50, u"ReportRecCount", u"КолЗапОтчета",
                    [](Self&) { return FromLink(Link().report_record_count); }),
      Row::Method(51, u"DeleteFormSetting", u"УдалитьФорму",
                  [](Self&) { return State().DeleteFormSetting(); }),
      Row::Method(52, u"UploadFile", u"ЗагрузитьФайл",
                  [](Self&, const QString& path) { return State().UploadFile(path); }),
      Row::Method(
          53, u"DownloadFile", u"ВыгрузитьФайл",
          [](Self&, const QString& name, const QString& path) { return State().DownloadFile(name, path); }),
      Row::Method(54, u"EraseFile", u"УдалитьФайл",
                  [](Self&, const QString& name) { return State().EraseFile(name); }),
      Row::Method(55, u"GetField", u"ПолучитьПоле", [](Self&, int number) { return State().Field(number); }),
      Row::Method(56, u"BeginReportKey", u"НачалоОтчетаПоКлючу",
                  [](Self&) { return State().BeginReport(ReportKind::kByKey); }),
      Row::Method(57, u"BeginReportLimit", u"НачалоОтчетаВПредел",
                  [](Self&) { return State().BeginReport(ReportKind::kByRange); }),
      Row::Method(58, u"AddToTable", u"ДогрузитьВТаблицу", [](Self&) { return State().DownLoadTable(true); }),
      Row::ReadOnly(59, u"HelpFile", u"Справка", [](Self&) { return Link().help_file; }),
      Row::ReadOnly(60, u"DownFieldCol", u"КолПолейВыгр",
                    [](Self&) { return Reading(CurrentSlot().unload_field_count); }),
      Row::ReadOnly(61, u"UpFieldCol", u"КолПолейЗагр",
                    [](Self&) { return Reading(CurrentSlot().load_field_count); }),
      Row::Method(62, u"SetTime", u"УстановитьВремя",
                  [](Self&, const QString& text) { return State().SetClock(ClockPart::kTime, text); }),
      Row::Method(63, u"SetDate", u"УстановитьДату",
                  [](Self&, const QString& text) { return State().SetClock(ClockPart::kDate, text); }),
      Row::Method(64, u"GetTime", u"ПолучитьВремя", [](Self&) { return State().GetClock(ClockPart::kTime); }),
      Row::Method(65, u"GetDate", u"ПолучитьДату", [](Self&) { return State().GetClock(ClockPart::kDate); }),
      Row::ReadOnly(82, u"ResultDiscription", u"КодОшибки",
                    [](Self&) { return State().ResultDescription(); }),
  };
  return table;
}

}  // namespace tillon::terminals
