// A module that serves classes. It describes itself once, at global scope in one of its files:
//
//   TILLON_COM_SERVER({
//       .type_library = {.id = u"{...}", .name = u"DrawerLib", .major = 1, .minor = 0},
//       .classes = {{
//           .clsid = u"{...}",
//           .prog_id = u"AddIn.Drawer",
//           .description = u"Cash drawer",
//           .extra_values = {{.key = u"Control"}, {.key = u"MiscStatus\\1", .text = u"132497"}},
//           .create = tillon::MakeObject<Drawer>,
//       }},
//   })
//
// and is built by tillon_module(NAME COM_SERVER). Every text in the description must be a literal.
#pragma once

#include <mutex>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/core/export.h"

namespace tillon {

// A key under a class's own key, with one text value unless both `name` and `text` are empty.
struct RegistrationValue {
  QStringView key = {};
  QStringView name = {};  // empty for the default value
  QStringView text = {};  // "%MODULE%" in it stands for the module's path
};

struct ServerClass {
  QStringView clsid = {};
  QStringView prog_id = {};                      // empty for a class that is created by CLSID only
  QStringView version_independent_prog_id = {};  // leads to `prog_id`
  QStringView description = {};
  QStringView threading_model = u"Apartment";  // empty: none is registered, the main apartment
  std::vector<RegistrationValue> extra_values = {};
  ObjectPtr (*create)() = nullptr;  // any thread may call it, and it may raise
};

struct TypeLibrary {
  QStringView id = {};  // empty when the module has none
  QStringView name = {};
  int major = 1;
  int minor = 0;
  int locale = 0;  // the library's language, as a Windows locale number: 1033 for US English
};

struct ServerDescription {
  TypeLibrary type_library = {};
  std::vector<ServerClass> classes = {};
};

template <class T>
ObjectPtr MakeObject() {
  return std::make_shared<T>();
}

class IClassFactory : public virtual Unknown {
 public:
  // The value is the new object.
  virtual CallResult CreateInstance() noexcept = 0;
  virtual HResult LockServer(bool lock) noexcept = 0;
};

// The five exports, as SharedLibrary::Find takes them.
using DllCanUnloadNowFunction = HResult();
using DllGetClassObjectFunction = HResult(const char16_t* clsid, std::shared_ptr<IClassFactory>* factory);
using DllInstallFunction = HResult(int install, const char16_t* command_line);
using DllRegisterServerFunction = HResult();
using DllUnregisterServerFunction = HResult();

// What stands behind the exports of one module. Any thread may call, and nothing raises.
class ComServer {
 public:
  // `describe` is a function of the module itself, which tells the server its file. Being constant,
  // a server needs no static constructor.
  constexpr explicit ComServer(ServerDescription (*describe)()) : describe_(describe) {}

  // hr::kOk when no object made by a factory is alive and no lock is held, else hr::kFalse.
  HResult CanUnloadNow() noexcept;
  HResult GetClassObject(const char16_t* clsid, std::shared_ptr<IClassFactory>* factory) noexcept;
  // Registers or unregisters every class, all or nothing: for the current user when the command line
  // is "user", else for the machine.
  HResult Install(bool install, const char16_t* command_line) noexcept;

 private:
  class Factory;
  struct State;

  State& GetState();

  ServerDescription (*describe_)();
  std::once_flag made_;
  State* state_ = nullptr;  // never freed: objects may be released while the process exits
};

}  // namespace tillon

#define TILLON_COM_SERVER(...)                                                                       \
  static tillon::ServerDescription DescribeComServer() { return __VA_ARGS__; }                       \
  static constinit tillon::ComServer com_server(DescribeComServer);                                  \
  TILLON_EXPORT tillon::HResult DllCanUnloadNow() { return com_server.CanUnloadNow(); }              \
  TILLON_EXPORT tillon::HResult DllGetClassObject(const char16_t* clsid,                             \
                                                  std::shared_ptr<tillon::IClassFactory>* factory) { \
    return com_server.GetClassObject(clsid, factory);                                                \
  }                                                                                                  \
  TILLON_EXPORT tillon::HResult DllInstall(int install, const char16_t* command_line) {              \
    return com_server.Install(install != 0, command_line);                                           \
  }                                                                                                  \
  TILLON_EXPORT tillon::HResult DllRegisterServer() { return com_server.Install(true, nullptr); }    \
  TILLON_EXPORT tillon::HResult DllUnregisterServer() { return com_server.Install(false, nullptr); }
