#include "platform/automation/com_server.h"

#include <algorithm>

#include "platform/automation/registration.h"
#include "platform/core/text.h"
#include "platform/io/library.h"

namespace tillon {
namespace {

template <class Action>
HResult StatusOf(Action action) noexcept {
  try {
    return action();
  } catch (...) {
    return hr::kFail;
  }
}

}  // namespace

struct ComServer::State {
  explicit State(ServerDescription server) : description(std::move(server)) {}

  void Track(const ObjectPtr& object) {
    const std::lock_guard guard(mutex);
    if (objects.size() == objects.capacity()) ForgetReleased();
    objects.push_back(object);
  }
  void Lock(bool lock) {
    const std::lock_guard guard(mutex);
    locks = std::max(0, locks + (lock ? 1 : -1));
  }
  bool InUse() {
    const std::lock_guard guard(mutex);
    ForgetReleased();
    return locks > 0 || !objects.empty();
  }

  const ServerDescription description;

 private:
  void ForgetReleased() {
    std::erase_if(objects, [](const std::weak_ptr<Unknown>& object) { return object.expired(); });
  }

  std::mutex mutex;
  std::vector<std::weak_ptr<Unknown>> objects;
  int locks = 0;
};

class ComServer::Factory : public IClassFactory {
 public:
  Factory(State& server, const ServerClass& served) : server_(server), served_(served) {}

  CallResult CreateInstance() noexcept override {
    try {
      ObjectPtr object = served_.create();
      if (!object) return CallResult::Refused(hr::kClassNotAvailable);
      if (auto* dispatch = dynamic_cast<Dispatch*>(object.get())) {
        dispatch->SetExceptionSource(served_.prog_id.toString());
      }
      server_.Track(object);
      return Variant(std::move(object));
    } catch (const std::exception& error) {
      return CallResult::Raised(error);
    } catch (...) {
      return CallResult::Refused(hr::kUnexpected);
    }
  }

  HResult LockServer(bool lock) noexcept override {
    server_.Lock(lock);
    return hr::kOk;
  }

 private:
  State& server_;
  const ServerClass& served_;
};

ComServer::State& ComServer::GetState() {
  std::call_once(made_, [this] { state_ = new State(describe_()); });
  return *state_;
}

HResult ComServer::CanUnloadNow() noexcept {
  return StatusOf([&] { return GetState().InUse() ? hr::kFalse : hr::kOk; });
}

HResult ComServer::GetClassObject(const char16_t* clsid, std::shared_ptr<IClassFactory>* factory) noexcept {
  if (!clsid || !factory) return hr::kPointer;
  factory->reset();
  return StatusOf([&] {
    State& state = GetState();
    for (const ServerClass& served : state.description.classes) {
      if (!SameText(served.clsid, clsid)) continue;
      *factory = std::make_shared<Factory>(state, served);
      return hr::kOk;
    }
    return hr::kClassNotAvailable;
  });
}

HResult ComServer::Install(bool install, const char16_t* command_line) noexcept {
  return StatusOf([&] {
    const ServerDescription& server = GetState().description;
    const RegistryRoot root =
        SameText(command_line, u"user") ? RegistryRoot::kCurrentUser : RegistryRoot::kLocalMachine;
    UpdateRegistry(root, u"Software\\Classes", [&](RegistryKey& classes) {
      RemoveRegistration(classes, server);
      if (install) AddRegistration(classes, server, ModulePathOf(reinterpret_cast<const void*>(describe_)));
    });
    return hr::kOk;
  });
}

}  // namespace tillon
