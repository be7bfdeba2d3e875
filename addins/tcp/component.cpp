/*
 * Turns the platform's calls by index into work on the TCP client and the event service. A name is
 * looked up for its index, the index gives a copy of the table's row, and invoking that row runs a
 * command, which reads the parameters and calls back into the component. The component's own
 * operations run under safeExec, so a failure there is logged and becomes false or empty text. The
 * memory manager has to be set before a row is fetched and invoked.
 */
#include "addins/tcp/component.h"

#include <stdexcept>

#include "addins/tcp/errors.h"
#include "addins/tcp/method_params.h"

namespace tillon::tcplet {
namespace {

class ConnectCmd final : public BaseMethodCmd {
 public:
  using BaseMethodCmd::BaseMethodCmd;
  // The parameters are read outside safeExec, so what that raises leaves the command, while a
  // failed connect is returned as false.
  void execute(const MethodCallArgs& args) override {
    const std::string host = MethodParams::string(args.params, args.count, 0);
    const int32_t timeout = MethodParams::int32(args.params, args.count, 2);
    const int32_t port = MethodParams::int32(args.params, args.count, 1);
    MethodParams::setBoolean(args.result, _component->connect(host, port, timeout));
  }
};

class SendCmd final : public BaseMethodCmd {
 public:
  using BaseMethodCmd::BaseMethodCmd;
  void execute(const MethodCallArgs& args) override {
    const std::string text = MethodParams::string(args.params, args.count, 0);
    MethodParams::setBoolean(args.result, _component->send(text));
  }
};

class EmulateExternalEventCmd final : public BaseMethodCmd {
 public:
  using BaseMethodCmd::BaseMethodCmd;
  void execute(const MethodCallArgs& args) override {
    const std::string text = MethodParams::string(args.params, args.count, 0);
    MethodParams::setWString(*args.memory, args.result, _component->emulateExternalEvent(text));
  }
};

class VersionCmd final : public BaseMethodCmd {
 public:
  using BaseMethodCmd::BaseMethodCmd;
  void execute(const MethodCallArgs& args) override {
    MethodParams::setString(*args.memory, args.result, safeExec([] { return std::string(kVersion); }));
  }
};

class LogPathCmd final : public BaseMethodCmd {
 public:
  using BaseMethodCmd::BaseMethodCmd;
  void execute(const MethodCallArgs& args) override {
    MethodParams::setString(*args.memory, args.result, safeExec([] { return LogFilePath(); }));
  }
};

}  // namespace

void MethodInfo::invoke(native::tVariant* result, native::tVariant* params, long count) const {
  // Checked for every command, even those that return a boolean, because the ones that return text
  // dereference the pointer unchecked.
  RequireNonZero(_memory, "_memory");
  command->execute({.result = result, .memory = _memory, .params = params, .count = count});
}

Component::Component(std::shared_ptr<IExternalEventService> events, std::shared_ptr<ITcpClient> client)
    : _externalEvents(std::move(events)), _tcpClient(std::move(client)) {
  RequireNonZero(_externalEvents, "_externalEvents");
  RequireNonZero(_tcpClient, "_tcpClient");
  _recvLoop = std::make_unique<RecvLoop>(_tcpClient, _externalEvents);
  // A row starts without a memory manager; setMemoryManager fills it in later.
  const auto row = [&](const char* name, int32_t params, std::shared_ptr<IMethodCommand> command) {
    _methods.push_back({.name = name, .params = params, .command = std::move(command)});
  };
  // The order here is the index the platform uses: Connect is 0 and LogPath is 4. Each command
  // keeps a plain pointer to this component, so a row must not be invoked after the component is
  // gone.
  row("Connect", 3, std::make_shared<ConnectCmd>(this));
  row("Send", 1, std::make_shared<SendCmd>(this));
  row("EmulateExternalEvent", 1, std::make_shared<EmulateExternalEventCmd>(this));
  row("Version", 0, std::make_shared<VersionCmd>(this));
  row("LogPath", 0, std::make_shared<LogPathCmd>(this));
}

Component::~Component() {
  try {
    // The loop is told to stop, then the connection is closed, and the wait comes last: waiting
    // before the close would leave a receive on the open connection with nothing to end it.
    _recvLoop->SetStopped();
    _tcpClient->close();
    _recvLoop->waitForExit();
  } catch (const std::exception&) {
    // An exception that left a destructor would end the process.
    TCPLET_LOG(err, ".dctr failed");
  }
}

bool Component::connect(const std::string& host, int port, int timeout) {
  return safeExec([&] {
    TCPLET_LOG(debug, "host={} port={} timeout={}", host, port, timeout);
    // The mark is cleared first and set again after success, so a failed attempt leaves the loop
    // marked as not connected.
    _recvLoop->ClearConnected();
    _tcpClient->connect(host, port, timeout);
    _recvLoop->SetConnected();
    return true;
  });
}

bool Component::send(const std::string& text) {
  return safeExec([&] {
    if (text.empty()) {
      TCPLET_LOG(err, "Unable to send empty string");
      return false;
    }
    TCPLET_LOG(debug, "SEND: {}", text);
    _tcpClient->send(text);
    return true;
  });
}

std::string Component::emulateExternalEvent(const std::string& text) {
  return safeExec([&] {
    TCPLET_LOG(debug, "EMU_EXT_EV: {}", text);
    // The event's three texts are fixed; the caller's text is just logged and returned, or
    // replaced by empty text if sending raises.
    _externalEvents->send(
        {.source = "ТестовыйИсточник", .name = "ТестовоеНазвание", .data = "ТестовыеДанные"});
    return text;
  });
}

MethodInfo Component::method(long index) const {
  // A negative index has to be refused before the cast, which would turn -1 into a huge number.
  if (index < 0 || index >= methodCount()) throw std::out_of_range("invalid vector subscript");
  return _methods[static_cast<size_t>(index)];
}

long Component::findMethod(const std::string& name) const {
  for (size_t i = 0; i < _methods.size(); ++i) {
    if (_methods[i].name == name) return static_cast<long>(i);
  }
  // Passed on to method(), this raises std::out_of_range.
  return -1;
}

void Component::setMemoryManager(native::IMemoryManager* memory) {
  // Rows that method() returned earlier are copies and keep the pointer they had.
  for (MethodInfo& row : _methods) row._memory = memory;
  _externalEvents->setMemoryManager(memory);
}

}  // namespace tillon::tcplet
