// What 1C does with a native add-in: it loads the library, asks it for an object of one of its
// classes and reaches the object's methods and properties by index. "AddIn.Tcplet.Korvel" is class
// Korvel of the library Tcplet beside the modules.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "platform/automation/addin.h"
#include "platform/automation/native_api.h"
#include "platform/io/library.h"

namespace tillon::host {

// The platform's side of one object. Events may come from any thread; they wait in a queue of the
// depth that the add-in asked for until the host's thread hands them on between two requests, as 1C
// handles them between two calls.
class NativeConnection final : public native::IAddInDefBaseEx {
 public:
  bool SetEventBufferDepth(long depth) override;
  long GetEventBufferDepth() override;
  bool ExternalEvent(native::WChar* source, native::WChar* message, native::WChar* data) override;

  // On the host's thread; an event is dropped when there is nobody to take it.
  void Deliver(IAsyncEvent* events);

 private:
  struct Event {
    QString source, message, data;
  };
  std::mutex mutex_;
  long depth_ = 1;
  std::deque<Event> queue_;
};

class NativeMemory final : public native::IMemoryManager {
 public:
  bool AllocMemory(void** block, unsigned long size) override;
  void FreeMemory(void** block) override;
};

// The library's class, when `prog_id` names one: "AddIn.<library>.<class>". Raises AutomationError
// when the library is there but does not offer the class.
struct NativeClass {
  SharedLibrary library;
  QString class_name;
};
std::optional<NativeClass> FindNativeClass(QStringView prog_id);

// The object, reached by name. Methods and properties are those of the add-in's lists; a call that
// the add-in answers with false fails.
class NativeAddIn final : public Dispatch {
 public:
  // Creates the object and hands it the memory manager and the connection. Raises AutomationError.
  explicit NativeAddIn(const NativeClass& native_class);
  // Calls Done and destroys the object.
  ~NativeAddIn() override;

  std::optional<DispId> FindMember(QStringView name) override;
  const std::shared_ptr<NativeConnection>& Connection() const { return connection_; }

 private:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;
  Variant Take(native::tVariant& value);

  std::shared_ptr<NativeConnection> connection_ = std::make_shared<NativeConnection>();
  NativeMemory memory_;
  native::DestroyObjectFunction* destroy_ = nullptr;
  native::IComponentBase* object_ = nullptr;
};

}  // namespace tillon::host
