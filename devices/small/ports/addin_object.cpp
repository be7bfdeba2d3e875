#include "devices/small/ports/addin_object.h"

#include "devices/small/ports/commutator.h"
#include "devices/small/ports/directory_monitor.h"
#include "devices/small/ports/log.h"
#include "devices/small/ports/port_workers.h"
#include "devices/small/ports/printers.h"
#include "devices/small/ports/utilities.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"

namespace tillon::portavo {
namespace {

using Self = TAddInObject;

enum Id : DispId {
  kOutT = 1,
  kVersion,
  kZeroChar,
  kSetComParam = 10,
  kSendToCOM,
  kSendByteToCOM,
  kSetLPTParam,
  kSendToLPT,
  kSendByteToLPT,
  kSendToTCP,
  kAnsiToOem,
  kReadByteFromCOM,
  kReadByteFromLPT,
  kGetBytesFromCOM,
  kSetDefaultPrinter,
  kGetDefaultPrinter,
  kPrinterProperties,
  kGetPrinterList,
  kGetRegValue,
  kSetRegValue,
  kStrFontWidth,
  kMD5,
  kWaitForPrinter,
  kLocalize,
  kReadBinaryFile,
  kStartCatalogMonitoring,
  kStopCatalogMonitoring,
  kHexConversion,
  kInitKE1,
  kSetKE1ShannelState,
};

// A value as the log writes it.
QString LogText(const Variant& value) {
  switch (value.Type()) {
    case VarType::kEmpty: return u"Unassigned"_s;
    case VarType::kNull: return u"Null"_s;
    case VarType::kObject:
    case VarType::kArray:
    case VarType::kBytes: return u"Object"_s;
    default: return value.ToText();
  }
}

QString MethodLogger(const MemberInfo& method) { return u"Method "_s + method.russian_name + u"()"; }
QString PropertyLogger(const MemberInfo& property) {
  return u"Property[\""_s + property.russian_name + u"\"]";
}

Variant TcpResult(const TcpAnswer& answer) {
  if (answer.text.isEmpty()) return answer.code;
  return answer.text;
}

// The objects between Init and Done. When the last one is done, the monitors and the commutator,
// which report through the connections of those objects, are stopped and joined.
int& Attached() {
  static int count = 0;
  return count;
}

}  // namespace

QString ModuleVersion() {
  return ModuleFileVersion(ModulePathOf(reinterpret_cast<const void*>(&ModuleVersion)));
}

void TAddInObject::OnInit(const ObjectPtr& connection) {
  const std::shared_ptr<IAsyncEvent> events = Query<IAsyncEvent>(connection);
  if (events) events->SetEventBufferDepth(3000);
  events_ = std::make_shared<TEventsOutlet>(events);
  profile_ = Query<IPropertyProfile>(connection);
  if (profile_) profile_->RegisterProfileAs(u"Korvel-T Exchange Manager Library");
  LogInfo(kAddInLogger, u"Module started. Version: " + ModuleVersion() + u".");
  ++Attached();
}

void TAddInObject::OnDone() {
  profile_.reset();
  if (--Attached() == 0) {
    StopAllMonitors();
    StopKE1();
    ClosePorts();
  }
  // The monitors and the commutator that this object started live on for the other objects, and
  // raise nowhere from here on.
  if (events_) events_->Close();
  events_.reset();
}

std::optional<Variant> TAddInObject::ParamDefault(const MemberInfo& method, int param) {
  if (method.id == kSendToCOM && param == 1) return 3;
  if (method.id == kSendToTCP && param == 3) return 0;
  if (method.id == kReadBinaryFile && param == 1) return 0;
  if (method.id == kReadBinaryFile && param == 2) return -1;
  return std::nullopt;
}

HResult TAddInObject::Refuse(QStringView logger, QStringView line, QStringView error) {
  LogError(logger, line);
  refusal_ = error.toString();
  return hr::kFail;
}

QString TAddInObject::LastErrorDescription() {
  return refusal_.isEmpty() ? AddIn::LastErrorDescription() : refusal_;
}

HResult TAddInObject::GetPropVal(int index, Variant& value) {
  refusal_.clear();
  const MemberInfo* property = Class().properties.At(index);
  if (!property) return AddIn::GetPropVal(index, value);
  const QString logger = PropertyLogger(*property);
  if (!property->readable) return Refuse(logger, u"Get failed: Not readable.", u"Property is not readable");
  const HResult status = AddIn::GetPropVal(index, value);
  if (status == hr::kOk) LogInfo(logger, u"Get: " + LogText(value));
  return status;
}

HResult TAddInObject::SetPropVal(int index, const Variant& value) {
  refusal_.clear();
  const MemberInfo* property = Class().properties.At(index);
  if (!property) return AddIn::SetPropVal(index, value);
  const QString logger = PropertyLogger(*property);
  LogInfo(logger, u"Set: " + LogText(value));
  if (!property->writable) return Refuse(logger, u"Set failed: Not writable.", u"Property is not writable");
  const HResult status = AddIn::SetPropVal(index, value);
  if (status == hr::kOk) LogInfo(logger, u"OK");
  return status;
}

void TAddInObject::LogParams(QStringView logger, QStringView title, std::span<const Variant> params) {
  LogInfo(logger, title);
  for (size_t k = 0; k < params.size(); ++k) {
    LogInfo(logger, u"\t\t" + QString::number(k) + u": " + LogText(params[k]));
  }
}

HResult TAddInObject::CallAsProc(int index, Args params) {
  refusal_.clear();
  const MemberInfo* method = Class().methods.At(index);
  if (!method) return AddIn::CallAsProc(index, params);
  const QString logger = MethodLogger(*method);
  LogParams(logger, u"Call proc, params:", params);
  // The frame's procedure call runs through CallAsFunc, which must not log the call again.
  in_procedure_ = true;
  const HResult status = AddIn::CallAsProc(index, params);
  in_procedure_ = false;
  if (status == hr::kOk) LogInfo(logger, u"finished.");
  return status;
}

HResult TAddInObject::CallAsFunc(int index, Variant& result, Args params) {
  refusal_.clear();
  const MemberInfo* method = Class().methods.At(index);
  if (!method || in_procedure_) return AddIn::CallAsFunc(index, result, params);
  const QString logger = MethodLogger(*method);
  LogParams(logger, u"Call meth, params:", params);
  const HResult status = AddIn::CallAsFunc(index, result, params);
  if (status == hr::kOk) LogInfo(logger, u"finished, result = " + LogText(result));
  return status;
}

const MemberTable<TAddInObject>& TAddInObject::Members() {
  using Row = Member<TAddInObject>;
  static const MemberTable<TAddInObject> table{
      Row::ReadOnly(kOutT, u"OutT", u"OutT", [](Self&) { return QString(); }).WriteOnly(),
      Row::ReadOnly(kVersion, u"Версия", u"Version", [](Self&) { return ModuleVersion(); }),
      Row::Property(
          kZeroChar, u"НулевойСимвол", u"ZeroChar", [](Self&) { return QString(); },
          [](Self&, const Variant&) {}),

      Row::Method(kSetComParam, u"УстПарамПорт", u"SetComParam",
                  [](Self&, int port, int speed, int parity, int data_bits, int stop_bits) {
                    SetComParam(port, speed, parity, data_bits, stop_bits);
                  }),
      Row::Method(kSendToCOM, u"ПослатьВПорт", u"SendToCOM",
                  [](Self&, const QString& text, int mode) { return SendToCOM(text, mode); }),
      Row::Method(kSendByteToCOM, u"ПослатьБайтВПорт", u"SendByteToCOM",
                  [](Self&, int byte) { return SendByteToCOM(byte); }),
      Row::Method(kSetLPTParam, u"УстПортПринтера", u"SetLPTParam",
                  [](Self&, int number) { SetLPTParam(number); }),
      Row::Method(kSendToLPT, u"ПослатьВПортПринтера", u"SendToLPT",
                  [](Self&, const QString& text) { return SendToLPT(text); }),
      Row::Method(kSendByteToLPT, u"ПослатьБайтВПортПринтера", u"SendByteToLPT",
                  [](Self&, int byte) { return SendByteToLPT(byte); }),
      Row::Method(kSendToTCP, u"ПослатьВСеть", u"SendToTCP",
                  [](Self&, const QString& address, int port, const QString& text, int timeout) {
                    return TcpResult(SendToTCP(address, port, text, timeout));
                  }),
      Row::Method(kAnsiToOem, u"AnsiToOem", u"AnsiToOem",
                  [](Self&, const QString& text) { return FromAnsi(ToOem(text)); }),
      Row::Method(kReadByteFromCOM, u"ПолучитьБайтИзПорта", u"ReadByteFromCOM",
                  [](Self&) { return ReadByteFromCOM(); }),
      Row::Method(kReadByteFromLPT, u"ПолучитьБайтИзПортаПринтера", u"ReadByteFromLPT",
                  [](Self&) { return ReadByteFromLPT(); }),
      Row::Method(kGetBytesFromCOM, u"ПолучитьБайтыИзПорта", u"GetBytesFromCOM",
                  [](Self&, int count) { return GetBytesFromCOM(count); }),
      Row::Method(kSetDefaultPrinter, u"SetDefaultPrinter", u"УстановитьОсновнойПринтер",
                  [](Self&, const QString& name) { return SetDefaultPrinter(name); }),
      Row::Method(kGetDefaultPrinter, u"GetDefaultPrinter", u"ПолучитьОсновнойПринтер",
                  [](Self&) { return GetDefaultPrinter(); }),
      Row::Method(kPrinterProperties, u"PrinterProperties", u"ОткрытьСвойстваПринтера",
                  [](Self&, const QString& name) { return PrinterProperties(name); }),
      Row::Method(kGetPrinterList, u"GetPrinterList", u"ПолучитьСписокПринтеров",
                  [](Self&) { return GetPrinterList(); }),
      Row::Method(kGetRegValue, u"GetRegValue", u"GetRegValue",
                  [](Self&, const QString& path, const QString& name) { return GetRegValue(path, name); }),
      Row::Method(kSetRegValue, u"SetRegValue", u"SetRegValue",
                  [](Self&, const QString& path, const QString& name, const QString& text) {
                    return SetRegValue(path, name, text);
                  }),
      Row::Method(kStrFontWidth, u"StrFontWidth", u"ШиринаСимволов",
                  [](Self&, const QString& printer, const QString& text, const Variant& font) {
                    return StrFontWidth(printer, text, font);
                  }),
      Row::Method(kMD5, u"MD5", u"MD5", [](Self&, const QString& file) { return Md5OfFile(file); }),
      Row::Method(kWaitForPrinter, u"WaitForPrinter", u"ОжиданиеПринтера",
                  [](Self&, const QString& name) { WaitForPrinter(name); }),
      Row::Method(kLocalize, u"Localize", u"Перевод",
                  [](Self&, const QString& file, const QString& path, const Variant& form) {
                    Localize(file, path, form);
                  }),
      Row::Method(kReadBinaryFile, u"ReadBinaryFile", u"ПрочитатьБинарныйФайл",
                  [](Self&, const QString& file, int offset, int count) {
                    return ReadBinaryFile(file, offset, count);
                  }),
      Row::Method(kStartCatalogMonitoring, u"StartCatalogMonitoring", u"ЗапуститьМониторингКаталога",
                  [](Self& self, const QString& path) { StartCatalogMonitoring(path, self.Events()); }),
      Row::Method(kStopCatalogMonitoring, u"StopCatalogMonitoring", u"ОстановитьМониторингКаталога",
                  [](Self&, const QString& path) { StopCatalogMonitoring(path); }),
      Row::Method(
          kHexConversion, u"HexConversion", u"ШестнадцатиричноеПреобразование",
          [](Self&, int mode, const QString& text, int digits) { return HexConversion(mode, text, digits); }),
      Row::Method(kInitKE1, u"InitKE1", u"ЗапуститьКЕ1",
                  [](Self& self, int port, int channels, int interval) {
                    return InitKE1(port, channels, interval, self.Events());
                  }),
      Row::Method(kSetKE1ShannelState, u"SetKE1ShannelState", u"УстановитьСостояниеКаналаКЕ1",
                  [](Self&, int channel, int state) { return SetKE1ShannelState(channel, state); }),
  };
  return table;
}

}  // namespace tillon::portavo
