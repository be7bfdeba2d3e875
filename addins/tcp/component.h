// One component object: its TCP client, receive loop and event service, and the method table that
// the platform calls by index. Names are exact and have no second language.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addins/tcp/event_service.h"
#include "addins/tcp/log.h"
#include "addins/tcp/recv_loop.h"
#include "addins/tcp/tcp_client.h"

namespace tillon::tcplet {

class Component;

struct MethodCallArgs {
  native::tVariant* result = nullptr;  // null for a procedure call
  native::IMemoryManager* memory = nullptr;
  native::tVariant* params = nullptr;
  long count = 0;
};

class IMethodCommand {
 public:
  virtual ~IMethodCommand() = default;
  virtual void execute(const MethodCallArgs& args) = 0;
};

class BaseMethodCmd : public IMethodCommand {
 public:
  explicit BaseMethodCmd(Component* component) : _component(component) {}

 protected:
  Component* _component;
};

struct MethodInfo {
  std::string name;
  int32_t params = 0;
  bool has_result = true;
  std::vector<native::tVariant> defaults;
  std::shared_ptr<IMethodCommand> command;
  native::IMemoryManager* _memory = nullptr;

  // Raises ZeroValueEx before the memory manager is set, and what the command raises.
  void invoke(native::tVariant* result, native::tVariant* params, long count) const;
};

class Component {
 public:
  Component(std::shared_ptr<IExternalEventService> events, std::shared_ptr<ITcpClient> client);
  // Stops and joins the receive thread; the connection closes.
  ~Component();

  bool connect(const std::string& host, int port, int timeout);
  bool send(const std::string& text);
  std::string emulateExternalEvent(const std::string& text);

  // Raises std::out_of_range("invalid vector subscript") outside the table.
  MethodInfo method(long index) const;
  long methodCount() const { return static_cast<long>(_methods.size()); }
  long findMethod(const std::string& name) const;
  void setMemoryManager(native::IMemoryManager* memory);

  IExternalEventService& events() { return *_externalEvents; }

 private:
  std::shared_ptr<IExternalEventService> _externalEvents;
  std::shared_ptr<ITcpClient> _tcpClient;
  std::unique_ptr<RecvLoop> _recvLoop;
  std::vector<MethodInfo> _methods;
};

template <class T>
T EmptyOf() {
  return T{};
}

// Runs `callable` and returns its value; what it raises is logged and gives the empty value.
template <class Callable>
auto safeExec(Callable callable, const char* function = "safeExec()") -> decltype(callable()) {
  using T = decltype(callable());
  try {
    return callable();
  } catch (const std::exception& error) {
    Log::get()->error("{}   <---{}", error.what(), function);
  } catch (...) {
    // Ending the process would take the cashier's 1C client with it.
    Log::get()->critical("Unknown exception!   <---{}", function);
  }
  return EmptyOf<T>();
}

}  // namespace tillon::tcplet
