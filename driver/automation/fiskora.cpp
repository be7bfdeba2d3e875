#include "driver/automation/fiskora.h"

#include "driver/automation/member_rows.h"

namespace tillon::driver {

namespace rows {

Row Later(DispId id, QStringView name, QStringView russian_name) {
  return Row::Method(id, name, russian_name, [](TFiskora& self) { return self.Engine().NotBuiltYet(); });
}

Row Zero(DispId id, QStringView name, QStringView russian_name) {
  return Row::Method(id, name, russian_name, [](TFiskora&) { return int32_t{0}; });
}

void RaiseNotBuilt(TFiskora& self) {
  E& engine = self.Engine();
  engine.NotBuiltYet();
  throw EDriverError(engine.ResultCode, engine.ResultCodeDescription);
}

}  // namespace rows

namespace {

// The known names of fast-payment parameters whose values are no secret.
bool IsOpenSbpName(const QString& name) { return name == u"sbp.Login" || name == u"sbp.INN"; }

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
    engine->LoadParams(true);
    FDriver = std::move(engine);
  }
  return *FDriver;
}

bool TFiskora::IsMasked(const MemberInfo& member) {
  if (member.secret) return true;
  if (member.tags & kMaskedBySbpName) return !FDriver || !IsOpenSbpName(FDriver->TrovinParamName);
  return false;
}

CallResult TFiskora::DoInvoke(DispId id, InvokeKind kind, Args args) {
  const MemberTable<TFiskora>& members = Members();
  const MemberInfo* member = members.Find(id);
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

int32_t TFiskora::DoShowProperties() {
  TFiscalPrinter& engine = Engine();
  const bool suspended = engine.OFDExchangeSuspended;
  engine.OFDExchangeSuspended = true;
  // The property frame comes with the driver's dialogs; until then it is reported as not built.
  const int32_t result = engine.NotBuiltYet();
  engine.OFDExchangeSuspended = suspended;
  return result;
}

int32_t TFiskora::DoShowTablesDlg() {
  std::array<Variant, 0> none;
  Invoke(Members().Find(u"Disconnect")->id, InvokeKind::kCall, none);
  // The device-table dialog comes with the driver's dialogs.
  return Engine().NotBuiltYet();
}

void TFiskora::Trace(const AddInEvent& event) {
  if (!TLogger::Enabled()) return;
  using Kind = AddInEvent::Kind;
  switch (event.kind) {
    case Kind::kCallAsFunc: FLogger.Debug(u"TActiveXControl1C.CallAsFunc(%1)"_s.arg(event.index)); break;
    case Kind::kInvoking: {
      QString line = u"CallAsFunc params (%1):"_s.arg(event.params.size());
      for (const Variant& param : event.params) {
        const bool secret = event.method && event.method->secret;
        line += u" %1:%2,"_s.arg(static_cast<int>(param.Type()))
                    .arg(secret ? kSecretMask.toString() : param.ToText());
      }
      if (line.endsWith(u',')) line.chop(1);
      FLogger.Debug(line);
      FLogger.Debug(u"Invoke  %1 %2"_s.arg(event.method->name, event.method->russian_name));
      break;
    }
    case Kind::kInvoked:
      if (event.result) FLogger.Debug(u"RetValue:"_s + event.result->ToText());
      if (Failed(event.status)) {
        FLogger.Error(u"Invoke: 0x%1"_s.arg(static_cast<uint32_t>(event.status), 8, 16, QChar(u'0')));
      } else {
        FLogger.Debug(
            u"Invoke: 0x%1 (%2)"_s.arg(static_cast<uint32_t>(event.status), 8, 16, QChar(u'0')).arg(u"OK"_s));
      }
      break;
    case Kind::kCallAsProc:
      FLogger.Debug(u"TActiveXControl1C.CallAsProc(%1)=%2"_s.arg(event.index).arg(event.status));
      break;
    case Kind::kGetNProps: FLogger.Debug(u"TActiveXControl1C.GetNProps(%1)=0"_s.arg(event.count)); break;
    case Kind::kGetNMethods: FLogger.Debug(u"TActiveXControl1C.GetNMethods(%1)=0"_s.arg(event.count)); break;
    case Kind::kFindProp:
      FLogger.Debug(u"FindProp(%1, %2)=%3"_s.arg(event.name).arg(event.index).arg(event.status));
      break;
    case Kind::kFindMethod:
      FLogger.Debug(u"FindMethod(%1, %2)=%3"_s.arg(event.name).arg(event.index).arg(event.status));
      break;
    default: break;
  }
}

}  // namespace tillon::driver
