/*
 * Translates the platform's calls into calls on one Component, with safeExec around each body.
 * Init and setMemManager keep the platform's pointers and pass them on; the method calls fetch a
 * row from the component by index and read or invoke it. RegisterExtensionAs and GetMethodName
 * allocate their texts, so setMemManager has to succeed before them.
 */
#include "addins/tcp/native_component.h"

#include "addins/tcp/errors.h"
#include "addins/tcp/strings_1c.h"

namespace tillon::tcplet {

// Raises while no memory manager is set, so call it only inside safeExec.
native::IMemoryManager& NativeApiComponent::Memory() {
  RequireNonZero(_memory, "_memory");
  return *_memory;
}

bool NativeApiComponent::Init(void* connection) {
  return safeExec([&] {
    _connection = static_cast<native::IAddInDefBaseEx*>(connection);
    // A null connection fails Init before the event service is touched, which keeps whatever
    // connection it had.
    if (!_connection) {
      TCPLET_LOG(err, "Failed to initialize IAddInDefBaseEx connection!");
      return false;
    }
    _component->events().setConnection1C(_connection);
    TCPLET_LOG(info, "Component inited");
    return true;
  });
}

bool NativeApiComponent::setMemManager(void* memory) {
  return safeExec([&] {
    _memory = static_cast<native::IMemoryManager*>(memory);
    if (!_memory) {
      TCPLET_LOG(err, "Failed to initialize IMemoryManager!");
      return false;
    }
    _component->setMemoryManager(_memory);
    TCPLET_LOG(info, "IMemoryManager is successfully set");
    return true;
  });
}

bool NativeApiComponent::RegisterExtensionAs(native::WChar** name) {
  return safeExec([&] {
    // Checked before the allocation, so no block is taken from the platform without a place to
    // store its address.
    RequireNonZero(name, "name");
    *name = Strings1C::allocateExportWStr(Memory(), "Tcplet");
    TCPLET_LOG(debug, "extensionName={}", "Tcplet");
    return true;
  });
}

long NativeApiComponent::GetNMethods() {
  return safeExec([&] { return _component->methodCount(); });
}

long NativeApiComponent::FindMethod(const native::WChar* name) {
  return safeExec([&] {
    // The lambda's return type is deduced, so both returns must have the same type: the L is
    // needed to match the long of findMethod.
    if (!name) return -1L;
    return _component->findMethod(Utf16ToUtf8(std::u16string_view(name)));
  });
}

const native::WChar* NativeApiComponent::GetMethodName(long index, long) {
  return safeExec([&]() -> const native::WChar* {
    // Each call allocates a new block, and this side keeps no pointer to it.
    return Strings1C::allocateExportWStr(Memory(), _component->method(index).name);
  });
}

long NativeApiComponent::GetNParams(long index) {
  return safeExec([&] { return static_cast<long>(_component->method(index).params); });
}

bool NativeApiComponent::GetParamDefValue(long index, long param, native::tVariant* value) {
  return safeExec([&] {
    const MethodInfo row = _component->method(index);
    // With two defaults in the row, params 0 and 1 are answered; param 2, a negative one or a null
    // `value` goes on to the log line and false.
    if (param >= 0 && static_cast<size_t>(param) < row.defaults.size() && value) {
      *value = row.defaults[static_cast<size_t>(param)];
      return true;
    }
    TCPLET_LOG(err, "Default value not set for method={}, paramNum={}", row.name, param);
    return false;
  });
}

bool NativeApiComponent::HasRetVal(long index) {
  return safeExec([&] { return _component->method(index).has_result; });
}

bool NativeApiComponent::CallAsProc(long index, native::tVariant* params, long count) {
  return safeExec([&] {
    // A procedure call has no place for a result. The MethodParams writers raise on null, so a
    // method called this way must not use them on its result.
    _component->method(index).invoke(nullptr, params, count);
    return true;
  });
}

bool NativeApiComponent::CallAsFunc(long index, native::tVariant* result, native::tVariant* params,
                                    long count) {
  return safeExec([&] {
    _component->method(index).invoke(result, params, count);
    return true;
  });
}

bool StartProcess() {
  // Initialised once, and threads that arrive together wait for the first. StartLog keeps standard
  // exceptions to itself, so a log that cannot be opened still counts as started.
  static const bool started = [] {
    StartLog();
    return true;
  }();
  return started;
}

}  // namespace tillon::tcplet
