// The four exports through which the platform reaches the add-in. No exception leaves them.
#include "addins/tcp/native_component.h"
#include "platform/core/export.h"

using tillon::native::IComponentBase;
using tillon::native::WChar;
using namespace tillon::tcplet;

// Creates and deletes the object that the platform drives, and turns exceptions into return
// values. GetClassObject runs the one-time start-up, refuses a null `out` or one that already
// holds an object, and otherwise builds the event service, the client and the component and stores
// a NativeApiComponent over them. DestroyObject deletes that object and nulls the caller's
// pointer.
TILLON_EXPORT long GetClassObject(const WChar* /*name*/, IComponentBase** out) {
  try {
    if (!StartProcess()) {
      TCPLET_LOG(err, "### Failed to init component!");
      return 0;
    }
    if (!out) return 0;
    if (*out) {
      TCPLET_LOG(err, "### Component creation failed! Was already created.");
      return 0;
    }
    auto events = std::make_shared<ExternalEventService>();
    auto client = std::make_shared<WinTcpClient>();
    auto component = std::make_shared<Component>(std::move(events), std::move(client));
    *out = new NativeApiComponent(std::move(component));
    TCPLET_LOG(info, "### Component successfully created");
    return static_cast<long>(reinterpret_cast<intptr_t>(*out));
  } catch (const std::exception& error) {
    TCPLET_LOG(err, "### Component creation failed! {}", error.what());
  } catch (...) {
    TCPLET_LOG(err, "### Component creation failed!");
  }
  return 0;
}

TILLON_EXPORT long DestroyObject(IComponentBase** object) {
  try {
    // A second call with the same pointer ends here with -1, because the first one left it null.
    if (!object || !*object) {
      TCPLET_LOG(debug, "Failed to delete component because IComponentBase is null.");
      return -1;
    }
    delete *object;
    *object = nullptr;
    TCPLET_LOG(info, "@@@ Component destroyed");
    return 0;
  } catch (...) {
    return -1;
  }
}

TILLON_EXPORT const WChar* GetClassNames() { return u"Korvel"; }

TILLON_EXPORT int SetPlatformCapabilities(int /*capabilities*/) { return 1; }
