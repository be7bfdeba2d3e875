#include "host/native_addin.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/code_page.h"
#include "platform/core/scope_guard.h"

namespace tillon::host {
namespace {

constexpr DispId kFirstProperty = 0x10000;

QString Text(const native::WChar* text) { return text ? QString::fromUtf16(text) : QString(); }

}  // namespace

bool NativeConnection::SetEventBufferDepth(long depth) {
  if (depth < 1) return false;
  const std::lock_guard lock(mutex_);
  depth_ = depth;
  return true;
}

long NativeConnection::GetEventBufferDepth() {
  const std::lock_guard lock(mutex_);
  return depth_;
}

bool NativeConnection::ExternalEvent(native::WChar* source, native::WChar* message, native::WChar* data) {
  const std::lock_guard lock(mutex_);
  if (static_cast<long>(queue_.size()) >= depth_) return false;
  queue_.push_back({Text(source), Text(message), Text(data)});
  return true;
}

void NativeConnection::Deliver(IAsyncEvent* events) {
  std::deque<Event> taken;
  {
    const std::lock_guard lock(mutex_);
    taken.swap(queue_);
  }
  if (!events) return;
  for (const Event& event : taken) events->ExternalEvent(event.source, event.message, event.data);
}

bool NativeMemory::AllocMemory(void** block, unsigned long size) {
  if (!block) return false;
  *block = std::malloc(size == 0 ? 1 : size);
  return *block != nullptr;
}

void NativeMemory::FreeMemory(void** block) {
  if (!block) return;
  std::free(*block);
  *block = nullptr;
}

std::optional<NativeClass> FindNativeClass(QStringView prog_id) {
  const QList<QStringView> parts = prog_id.split(u'.');
  if (parts.size() != 3 || parts[0].compare(u"AddIn", Qt::CaseInsensitive) != 0) return {};
  if (FindLibraryFile(parts[1].toString()).isEmpty()) return {};
  // Its code runs as the host, root included: loaded as the payment manager loads a module.
  SharedLibrary library = LoadOwnLibrary(parts[1].toString());
  const auto names = library.Find<native::GetClassNamesFunction>("GetClassNames");
  if (!names) return {};
  const QStringList classes = Text(names()).split(u'|');
  if (!classes.contains(parts[2].toString())) {
    throw AutomationError(hr::kBadClassString, u"The add-in has no class " + parts[2].toString());
  }
  return NativeClass{library, parts[2].toString()};
}

NativeAddIn::NativeAddIn(const NativeClass& native_class) {
  const auto create = native_class.library.Require<native::GetClassObjectFunction>("GetClassObject");
  destroy_ = native_class.library.Require<native::DestroyObjectFunction>("DestroyObject");
  if (const auto capabilities =
          native_class.library.Find<native::SetPlatformCapabilitiesFunction>("SetPlatformCapabilities")) {
    capabilities(1);
  }
  const std::u16string name = native_class.class_name.toStdU16String();
  if (create(name.c_str(), &object_) == 0 || !object_) {
    throw AutomationError(hr::kFail,
                          u"The add-in did not make an object of class " + native_class.class_name);
  }
  if (!object_->setMemManager(&memory_) || !object_->Init(connection_.get())) {
    destroy_(&object_);
    throw AutomationError(hr::kFail, u"The add-in refused the platform's connection");
  }
}

NativeAddIn::~NativeAddIn() {
  object_->Done();
  destroy_(&object_);
}

std::optional<DispId> NativeAddIn::FindMember(QStringView name) {
  const std::u16string wide = name.toString().toStdU16String();
  if (const long method = object_->FindMethod(wide.c_str()); method >= 0) return static_cast<DispId>(method);
  if (const long property = object_->FindProp(wide.c_str()); property >= 0) {
    return static_cast<DispId>(kFirstProperty + property);
  }
  return {};
}

Variant NativeAddIn::Take(native::tVariant& value) {
  Variant result;
  switch (value.vt) {
    case native::VTYPE_I4: result = value.lVal; break;
    case native::VTYPE_BOOL: result = value.bVal; break;
    case native::VTYPE_PSTR:
      result = FromAnsi(QByteArrayView(value.pstrVal, value.strLen));
      memory_.FreeMemory(reinterpret_cast<void**>(&value.pstrVal));
      break;
    case native::VTYPE_PWSTR:
      result = QString::fromUtf16(value.pwstrVal, value.wstrLen);
      memory_.FreeMemory(reinterpret_cast<void**>(&value.pwstrVal));
      break;
    default: break;
  }
  value.vt = native::VTYPE_EMPTY;
  return result;
}

CallResult NativeAddIn::DoInvoke(DispId id, InvokeKind kind, Args args) {
  if (id >= kFirstProperty) {
    native::tVariant value{};
    if (kind == InvokeKind::kPut || !object_->GetPropVal(id - kFirstProperty, &value)) {
      return CallResult::Refused(hr::kFail, u"The add-in refused the property"_s);
    }
    return Take(value);
  }
  std::vector<native::tVariant> params(args.size());
  const ScopeGuard release([&] {
    for (native::tVariant& param : params) Take(param);
  });
  for (size_t i = 0; i < args.size(); ++i) {
    const Variant& arg = args[i];
    native::tVariant& param = params[i];
    if (arg.IsBool()) {
      param.vt = native::VTYPE_BOOL;
      param.bVal = arg.ToBool();
    } else if (arg.IsInteger()) {
      param.vt = native::VTYPE_I4;
      param.lVal = arg.ToInt();
    } else if (arg.IsText()) {
      const std::u16string text = arg.ToText().toStdU16String();
      void* block = nullptr;
      if (!memory_.AllocMemory(&block, static_cast<unsigned long>(2 * text.size() + 2))) {
        return CallResult::Refused(hr::kFail, u"The platform has no memory left"_s);
      }
      std::memcpy(block, text.c_str(), 2 * text.size() + 2);
      param.vt = native::VTYPE_PWSTR;
      param.pwstrVal = static_cast<native::WChar*>(block);
      param.wstrLen = static_cast<uint32_t>(text.size());
    } else if (!arg.IsEmpty() && !arg.IsOmitted()) {
      return CallResult::Refused(hr::kTypeMismatch, u"A native add-in takes Booleans, integers and texts"_s);
    }
  }
  const long count = static_cast<long>(params.size());
  native::tVariant result{};
  const bool done = object_->HasRetVal(id) ? object_->CallAsFunc(id, &result, params.data(), count)
                                           : object_->CallAsProc(id, params.data(), count);
  Variant value = Take(result);
  if (!done) return CallResult::Refused(hr::kFail, u"The add-in's method failed"_s);
  return value;
}

}  // namespace tillon::host
