// The object that the platform holds: its component interfaces over one Component. Every member
// runs on the platform's thread and never raises.
#pragma once

#include <memory>

#include "addins/tcp/component.h"

namespace tillon::tcplet {

class NativeApiComponent final : public native::IComponentBase {
 public:
  explicit NativeApiComponent(std::shared_ptr<Component> component) : _component(std::move(component)) {}

  bool Init(void* connection) override;
  bool setMemManager(void* memory) override;
  long GetInfo() override { return 2000; }
  // No event reaches the platform once Done has returned.
  void Done() override { _component->events().close(); }

  bool RegisterExtensionAs(native::WChar** name) override;
  long GetNProps() override { return 0; }
  long FindProp(const native::WChar*) override { return -1; }
  const native::WChar* GetPropName(long, long) override { return nullptr; }
  bool GetPropVal(long, native::tVariant*) override { return false; }
  bool SetPropVal(long, native::tVariant*) override { return false; }
  bool IsPropReadable(long) override { return false; }
  bool IsPropWritable(long) override { return false; }
  long GetNMethods() override;
  long FindMethod(const native::WChar* name) override;
  const native::WChar* GetMethodName(long index, long alias) override;
  long GetNParams(long index) override;
  bool GetParamDefValue(long index, long param, native::tVariant* value) override;
  bool HasRetVal(long index) override;
  bool CallAsProc(long index, native::tVariant* params, long count) override;
  bool CallAsFunc(long index, native::tVariant* result, native::tVariant* params, long count) override;

  void SetLocale(const native::WChar*) override {}

 private:
  native::IMemoryManager& Memory();

  std::shared_ptr<Component> _component;
  native::IAddInDefBaseEx* _connection = nullptr;
  native::IMemoryManager* _memory = nullptr;
};

// The process-wide start-up, once: the settings, the log. False for good when it failed.
bool StartProcess();

}  // namespace tillon::tcplet
