#include "driver/automation/fiskora.h"

#include "driver/automation/member_rows.h"
#include "driver/common/frame_masking.h"
#include "driver/common/module_files.h"
#include "driver/common/resources.h"
#include "platform/core/format.h"
#include "platform/io/dialog_library.h"

namespace tillon::driver {

FiskoraDialogs& Dialogs() {
  static const int kBeside = 0;
  return LoadDialogs<FiskoraDialogs>(u"FiskoraDialogs", "GetFiskoraDialogs", &kBeside);
}

namespace rows {

Row Zero(DispId id, QStringView name, QStringView russian_name) {
  return Row::Method(id, name, russian_name, [](TFiskora&) { return int32_t{0}; });
}

}  // namespace rows

namespace {

// The known names of fast-payment parameters whose values are no secret.
bool IsOpenSbpName(const QString& name) { return name == u"sbp.Login" || name == u"sbp.INN"; }

// The name of a variant type as the automation headers spell it.
QString VarTypeName(VarType type) {
  static constexpr const char16_t* kNames[] = {
      u"VT_EMPTY",   u"VT_NULL",    u"VT_I2",      u"VT_I4",        u"VT_R4",     u"VT_R8",
      u"VT_CY",      u"VT_DATE",    u"VT_BSTR",    u"VT_DISPATCH",  u"VT_ERROR",  u"VT_BOOL",
      u"VT_VARIANT", u"VT_UNKNOWN", u"VT_DECIMAL", nullptr,         u"VT_I1",     u"VT_UI1",
      u"VT_UI2",     u"VT_UI4",     u"VT_I8",      u"VT_UI8",       u"VT_INT",    u"VT_UINT",
      u"VT_VOID",    u"VT_HRESULT", u"VT_PTR",     u"VT_SAFEARRAY", u"VT_CARRAY", u"VT_USERDEFINED",
      u"VT_LPSTR",   u"VT_LPWSTR"};
  static constexpr const char16_t* kLaterNames[] = {
      u"VT_FILETIME",      u"VT_BLOB",        u"VT_STREAM", u"VT_STORAGE", u"VT_STREAMED_OBJECT",
      u"VT_STORED_OBJECT", u"VT_BLOB_OBJECT", u"VT_CF",     u"VT_CLSID"};
  const auto code = static_cast<uint16_t>(type);
  const uint16_t base = code & 0xFF;
  QString name;
  if (base < std::size(kNames) && kNames[base]) {
    name = QString::fromUtf16(kNames[base]);
  } else if (base >= 64 && base < 64 + std::size(kLaterNames)) {
    name = QString::fromUtf16(kLaterNames[base - 64]);
  } else {
    return Format(u"Unknown type: 0x%.4x", code);
  }
  switch (code & 0xF000) {
    case 0x1000: return u"VT_VECTOR+"_s + name;
    case 0x2000: return u"VT_ARRAY+"_s + name;
    case 0x4000: return u"VT_BYREF+"_s + name;
    case 0x8000: return u"VT_RESERVED+"_s + name;
    default: return name;
  }
}

// "CallAsFunc params (n): TYPE:VALUE, ..." of a 1C call. A value that follows a name holding
// "Password", or any value of a secret member, is masked.
QString ParamsLine(const MemberInfo* method, std::span<const Variant> params) {
  QString line = u"CallAsFunc params (%1):"_s.arg(params.size());
  bool after_password_name = false;
  for (const Variant& param : params) {
    const bool masked = (method && method->secret) || after_password_name;
    line += u" %1:%2,"_s.arg(VarTypeName(param.Type()), masked ? kSecretMask.toString() : param.ToText());
    after_password_name = param.Type() == VarType::kText && param.ToText().contains(u"Password");
  }
  line.chop(1);
  return line;
}

// The value as the log shows it: in the member's own type, in the regional form.
QString ValueText(const Variant& value, VarType type) {
  if (type == VarType::kBool) return Variant(value.ToBool()).ToText();
  return value.ToText();
}

}  // namespace

const MemberTable<TFiskora>& TFiskora::Members() {
  static const MemberTable<TFiskora> table = [] {
    std::vector<rows::Row> all = rows::IFiskoraRows();
    for (auto stretch : {rows::IFiskora2To47Rows, rows::IFiskora48Rows, rows::IFiskora49Rows}) {
      std::vector<rows::Row> more = stretch();
      all.insert(all.end(), more.begin(), more.end());
    }
    return MemberTable<TFiskora>(std::move(all));
  }();
  return table;
}

AddInPolicy TFiskora::Policy() {
  return {
      .extension_name = u"Fiskora",
      .info = u"1000",
      .bad_index = AddInPolicy::BadIndex::kUntouched,
      .no_default = AddInPolicy::NoDefault::kUntouched,
      // The seven methods of IUnknown and IDispatch head the method list, as a dual interface's type
      // information gives them, but a call of one by name is refused.
      .dual_interface_lists = true,
      .reads_plain_numbers = true,
      .passes_description = false,
  };
}

TFiskora::TFiskora() {
  try {
    Engine().UpdateAddinLists(*this);
  } catch (const std::exception& error) {
    FLogger.Error(u"TFiskora.Initialize: ", error);
  }
}

TFiskora::~TFiskora() { FDriver.reset(); }

TFiscalPrinter& TFiskora::Engine() {
  if (!FDriver) {
    auto engine = std::make_unique<TFiscalPrinter>();
    engine->SetOwner(this);  // no reference: the object's clients alone decide its lifetime
    engine->LoadParams(true);
    FDriver = std::move(engine);
  }
  return *FDriver;
}

bool TFiskora::IsMasked(const MemberInfo& member) {
  if (member.secret) return true;
  if (member.tags & kMaskedBySbpName) return !FDriver || !IsOpenSbpName(FDriver->TrovinParamName);
  if (member.tags & kMaskedInPasswordField)
    return !FDriver || IsPasswordField(FDriver->GetTableNumber(), FDriver->GetFieldNumber());
  return false;
}

CallResult TFiskora::DoInvoke(DispId id, InvokeKind kind, Args args) {
  const MemberTable<TFiskora>& members = Members();
  const MemberInfo* member = members.Find(id);
  // Every line of the call is in the file before its result reaches the client.
  const TLogScope log_scope;
  if (!member || !TLogger::Enabled() || (member->tags & kSilent)) {
    return members.Invoke(*this, id, kind, args);
  }
  const QString name = member->is_method          ? member->name.toString()
                       : kind == InvokeKind::kPut ? u"Set_"_s + member->name
                                                  : u"Get_"_s + member->name;
  FLogger.WriteMethodName(name);
  // A put's value is logged as the client passed it, before the member can change it.
  const Variant put_value = kind == InvokeKind::kPut && !args.empty() ? args.back() : Variant();
  CallResult result = members.Invoke(*this, id, kind, args);
  if (Failed(result.status) || (member->tags & kNameOnly)) return result;
  const QString text = IsMasked(*member)
                           ? kSecretMask.toString()
                           : ValueText(kind == InvokeKind::kPut ? put_value : result.value, member->type);
  FLogger.WriteMethodValue(name, text);
  return result;
}

DialogContext TFiskora::Context() {
  return {.driver = Own(),
          .translate = [](QStringView text) { return GetRes(text); },
          .version = GetFileVersionInfoStr(),
          .folder = GetModulePath()};
}

int32_t TFiskora::Showing(const std::function<void()>& show) {
  TFiscalPrinter& engine = Engine();
  try {
    show();
    return engine.ClearResult();
  } catch (const std::exception& error) {
    return engine.HandleException(error);
  }
}

int32_t TFiskora::DoShowAdditionalParams() {
  return Showing([this] { Dialogs().ShowAdditionalParams(Context()); });
}

int32_t TFiskora::DoAboutBox() {
  return Showing([this] {
    TFiscalPrinter& engine = Engine();
    const QString server = engine.Get_ServerConnected() ? engine.GetServerVersion() : u"недоступна"_s;
    Dialogs().ShowAboutBox(
        Context(), u"Драйвер ККТ",
        {Format(u"Версия драйвера: %s", GetFileVersionInfoStr()), Format(u"Версия сервера: %s", server)});
  });
}

int32_t TFiskora::DoShowProperties() {
  TFiscalPrinter& engine = Engine();
  const bool suspended = engine.OFDExchangeSuspended;
  engine.OFDExchangeSuspended = true;
  const int32_t result = Showing([this] { Dialogs().ShowProperties(Context()); });
  engine.OFDExchangeSuspended = suspended;
  return result;
}

int32_t TFiskora::DoShowTablesDlg() {
  std::array<Variant, 0> none;
  Invoke(fiskora::Disconnect.id, InvokeKind::kCall, none);
  return Showing([this] { Dialogs().ShowTablesDlg(Context()); });
}

void TFiskora::Trace(const AddInEvent& event) {
  if (!TLogger::Enabled()) return;
  using Kind = AddInEvent::Kind;
  switch (event.kind) {
    case Kind::kCallAsFunc:
      FLogger.Debug(Format(u"%s(%d)", u"TActiveXControl1C.CallAsFunc", event.index));
      break;
    case Kind::kInvoking: {
      FLogger.Debug(ParamsLine(event.method, event.params));
      FLogger.Debug(Format(u"%s %s %s", u"Invoke ", event.method->name, event.method->russian_name));
      break;
    }
    case Kind::kInvoked: {
      if (event.result) FLogger.Debug(u"RetValue:"_s + event.result->ToText());
      const QString line =
          Format(u"Invoke: 0x%.8x (%s)", static_cast<uint32_t>(event.status), HResultText(event.status));
      if (Failed(event.status)) {
        FLogger.Error(line);
      } else {
        FLogger.Debug(line);
      }
      break;
    }
    case Kind::kCallAsProc:
      FLogger.Debug(Format(u"TActiveXControl1C.CallAsProc(%d)=%d", event.index, event.status));
      break;
    case Kind::kGetNProps:
      FLogger.Debug(u"TActiveXControl1C.GetNProps");
      FLogger.Debug(Format(u"TActiveXControl1C.GetNProps(%d)=%d", event.count, 0));
      break;
    case Kind::kGetNMethods:
      FLogger.Debug(u"TActiveXControl1C.GetNMethods");
      FLogger.Debug(Format(u"TActiveXControl1C.GetNMethods(%d)=%d", event.count, 0));
      break;
    case Kind::kFindProp:
      FLogger.Debug(Format(u"FindProp(%s, %d)=%d", event.name, event.index, event.status));
      break;
    case Kind::kFindMethod:
      FLogger.Debug(Format(u"FindMethod(%s, %d)=%d", event.name, event.index, event.status));
      break;
    case Kind::kGetMethodName:
      FLogger.Debug(Format(u"TActiveXControl1C.GetMethodName(%d,%d,%s)=%d", event.index, event.alias,
                           event.name, event.status));
      break;
    case Kind::kGetNParams:
      FLogger.Debug(u"TActiveXControl1C.GetNParams");
      FLogger.Debug(
          Format(u"TActiveXControl1C.GetNParams(%d, %d)=%d", event.index, event.count, event.status));
      break;
    case Kind::kGetPropName: FLogger.Debug(u"TActiveXControl1C.GetPropName"); break;
    case Kind::kGetPropVal: FLogger.Debug(u"TActiveXControl1C.GetPropVal"); break;
    case Kind::kSetPropVal: FLogger.Debug(u"TActiveXControl1C.SetPropVal"); break;
    case Kind::kIsPropReadable: FLogger.Debug(u"TActiveXControl1C.IsPropReadable"); break;
    case Kind::kIsPropWritable: FLogger.Debug(u"TActiveXControl1C.IsPropWritable"); break;
    case Kind::kGetParamDefValue: FLogger.Debug(u"TActiveXControl1C.GetParamDefValue"); break;
    case Kind::kHasRetVal: FLogger.Debug(u"TActiveXControl1C.HasRetVal"); break;
  }
}

}  // namespace tillon::driver
