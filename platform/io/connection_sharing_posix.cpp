// Connection sharing as the system's network manager keeps it, asked over the system bus. A
// connection whose IPv4 method is "shared" is the private side: while it runs, the manager gives the
// machine its address on that network, serves addresses and names to the devices there, and
// translates the addresses of their traffic on its way out through whatever route leads out. The
// connection that carries the default route (the manager's primary connection) is the public side
// through which that traffic leaves. The sharing and its address translation belong to the shared
// connection alone, so restarting the sharing restarts that connection; taking the public one down
// would only cut the way out and rebuild nothing of the sharing.
#include <cerrno>
#include <optional>

#include "platform/core/text.h"
#include "platform/io/connection_sharing.h"
#include "platform/io/message_bus.h"

namespace tillon {

namespace {

const QString kService = u"org.freedesktop.NetworkManager"_s;
const QString kManagerPath = u"/org/freedesktop/NetworkManager"_s;
const QString kManager = u"org.freedesktop.NetworkManager"_s;
const QString kActiveConnection = u"org.freedesktop.NetworkManager.Connection.Active"_s;
const QString kDevice = u"org.freedesktop.NetworkManager.Device"_s;
const QString kSettingsConnection = u"org.freedesktop.NetworkManager.Settings.Connection"_s;
const QString kNoObject = u"/"_s;  // the manager's "none" for an object path

// A question about the manager's objects answers at once; turning a connection off or on may wait
// for the system's authorisation first.
constexpr Milliseconds kQuestionTime = 10s;
constexpr Milliseconds kCommandTime = 25s;

// The states of a running connection in which it is on its way down.
constexpr int64_t kDeactivating = 3;
constexpr int64_t kDeactivated = 4;

bool IsNoManager(const BusError& error) {
  return error.Name() == u"org.freedesktop.DBus.Error.ServiceUnknown"_s ||
         error.Name() == u"org.freedesktop.DBus.Error.NameHasNoOwner"_s;
}

class NetworkManager {
 public:
  NetworkManager() : bus_(MessageBus::System()) {}

  // Whether the manager runs now. A question to a name that nobody holds would make the bus start
  // the manager that its service file names: one that was stopped would be started behind the
  // administrator's back, and one that is installed but not enabled would answer an error of the
  // service manager instead of "not there".
  bool Running() {
    const std::vector<BusValue> answer =
        bus_.Call(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
                  u"NameHasOwner"_s, {{u"s"_s, kService}}, kQuestionTime);
    return !answer.empty() && answer[0].Bool();
  }

  BusValue Property(const QString& path, const QString& interface, const QString& name) {
    return bus_.Property(kService, path, interface, name, kQuestionTime);
  }

  // The stored IPv4 method; empty for a connection without one, and for one whose permissions leave
  // this account out: the manager shows it running but keeps its settings, and this account could
  // not bring it up either.
  QString Ipv4Method(const QString& settings_path) {
    std::vector<BusValue> answer;
    try {
      answer = bus_.Call(kService, settings_path, kSettingsConnection, u"GetSettings"_s, {}, kQuestionTime);
    } catch (const BusError& error) {
      if (error.Name() == u"org.freedesktop.NetworkManager.Settings.PermissionDenied"_s) return {};
      throw;
    }
    if (answer.size() != 1) throw Error(u"Менеджер сети не вернул настроек "_s + settings_path);
    const BusValue* ipv4 = answer[0].Find(u"ipv4");
    const BusValue* method = ipv4 ? ipv4->Find(u"method") : nullptr;
    return method ? method->Text() : QString();
  }

  void Command(const QString& member, const std::vector<BusArgument>& arguments) {
    bus_.Call(kService, kManagerPath, kManager, member, arguments, kCommandTime);
  }

 private:
  MessageBus bus_;
};

}  // namespace

ConnectionSharing FindConnectionSharing() {
  std::optional<NetworkManager> connected;
  BusValue running;
  try {
    connected.emplace();
    if (!connected->Running()) return {};
    running = connected->Property(kManagerPath, kManager, u"ActiveConnections"_s);
  } catch (const BusError& error) {
    if (IsNoManager(error)) return {};
    throw;
  } catch (const SystemError& error) {
    // No system bus at all (no socket, or no one listening on it) runs no network manager either.
    if (error.Code() == ENOENT || error.Code() == ECONNREFUSED) return {};
    throw;
  }
  NetworkManager& manager = *connected;
  const QString primary = manager.Property(kManagerPath, kManager, u"PrimaryConnection"_s).Text();
  ConnectionSharing sharing;
  for (const BusValue& item : running.List()) {
    const QString path = item.Text();
    const int64_t state = manager.Property(path, kActiveConnection, u"State"_s).Int();
    if (state == kDeactivating || state == kDeactivated) continue;
    const QString settings = manager.Property(path, kActiveConnection, u"Connection"_s).Text();
    const bool is_public = path == primary && !sharing.Find(SharedConnection::Side::kPublic);
    const bool is_private =
        !sharing.Find(SharedConnection::Side::kPrivate) && manager.Ipv4Method(settings) == u"shared"_s;
    if (!is_public && !is_private) continue;
    SharedConnection connection{.name = manager.Property(path, kActiveConnection, u"Id"_s).Text(),
                                .settings_path = settings};
    const BusValue devices = manager.Property(path, kActiveConnection, u"Devices"_s);
    if (!devices.List().empty()) {
      connection.device_path = devices.List().front().Text();
      connection.device = manager.Property(connection.device_path, kDevice, u"Interface"_s).Text();
    }
    if (is_public) {
      connection.side = SharedConnection::Side::kPublic;
      sharing.found.push_back(connection);
    }
    if (is_private) {
      connection.side = SharedConnection::Side::kPrivate;
      sharing.found.push_back(connection);
    }
  }
  return sharing;
}

void RestartConnectionSharing(const ConnectionSharing& sharing) {
  const SharedConnection* shared = sharing.Find(SharedConnection::Side::kPrivate);
  if (!shared || !sharing.Find(SharedConnection::Side::kPublic))
    throw Error(u"У общего подключения нет внешней или внутренней стороны"_s);
  // Activating the running connection again makes the manager take it down and bring it up. The
  // system authorises the whole before anything is taken down, whereas a separate deactivation may
  // be allowed where the activation is not (sharing a Wi-Fi network needs a right of its own).
  NetworkManager manager;
  manager.Command(u"ActivateConnection"_s,
                  {{u"o"_s, BusPath{shared->settings_path}},
                   {u"o"_s, BusPath{shared->device_path.isEmpty() ? kNoObject : shared->device_path}},
                   {u"o"_s, BusPath{kNoObject}}});
}

}  // namespace tillon
