/*
 * Answers bus calls under NetworkManager's name from tables of stored connections, devices and
 * running connections kept in memory. The constructor fills the tables and only then starts the
 * bus. Each call enters through Answer, which finds the object at the called path and passes the
 * call on to the property reads, the settings, or activation and deactivation. Those last two
 * change the running list and note a command text, which a test reads back through Commands;
 * Refuse makes them fail instead.
 */
#include "stands/network_manager/network_manager_stand.h"

#include <mutex>
#include <optional>
#include <set>

#include "platform/testing/bus_stand.h"

namespace tillon::stand {

namespace {

const QString kName = u"org.freedesktop.NetworkManager"_s;
const QString kManagerPath = u"/org/freedesktop/NetworkManager"_s;
const QString kManager = u"org.freedesktop.NetworkManager"_s;
const QString kActive = u"org.freedesktop.NetworkManager.Connection.Active"_s;
const QString kDevice = u"org.freedesktop.NetworkManager.Device"_s;
const QString kSettings = u"org.freedesktop.NetworkManager.Settings.Connection"_s;
const QString kProperties = u"org.freedesktop.DBus.Properties"_s;
// The path that stands for no object: no primary connection, no active connection on a device, or
// no device chosen by the caller.
const QString kNone = u"/"_s;
const QString kSettingsPermissionDenied = u"org.freedesktop.NetworkManager.Settings.PermissionDenied"_s;

// NMActiveConnectionState: a connection that is brought up comes up at once here.
constexpr uint32_t kActivated = 2;

// A property of an object: its name, signature and value.
struct PropertyValue {
  QString name;
  // The D-Bus type of the value, such as "s" for text or "ao" for a list of object paths. It is
  // sent along with the value inside a variant, so the two must agree.
  QString signature;
  BusValue value;
};

// Each path is wrapped as a BusPath, so that it travels as an object path and not as plain text.
// An empty list gives an empty array.
BusValue Paths(const std::vector<QString>& paths) {
  BusValue::Items items;
  for (const QString& path : paths) items.emplace_back(BusPath{path});
  return items;
}

// One dictionary entry, as a pair of key and value; the dictionaries below are lists of these.
BusValue Entry(const QString& key, BusValue value) { return BusValue::Items{key, std::move(value)}; }

// The manager's bus library answers so for an object that is not there as well: a running connection
// that went away between two questions.
BusReply UnknownMethod(const BusCall& call) {
  return BusReply::Error(
      u"org.freedesktop.DBus.Error.UnknownMethod"_s,
      u"No such interface \u201c"_s + call.interface + u"\u201d on object at path "_s + call.path);
}

}  // namespace

struct NetworkManagerStand::State {
  struct Stored {
    Connection connection;
    QString path;  // its settings object
    QString uuid;
    QString device_path;  // the device that its interface names
  };
  struct Running {
    QString path;
    // An index into State::stored, not a pointer. It stays right because stored only grows, and
    // only in the constructor; removing or reordering entries would make running connections point
    // at the wrong one.
    size_t stored = 0;
    uint32_t state = kActivated;
  };

  mutable std::mutex lock;  // over everything below; the bus thread answers while the test asks
  std::vector<Stored> stored;
  std::vector<std::pair<QString, QString>> devices;  // path and interface
  std::vector<Running> running;
  // Only ever goes up, so a path is not used twice. Reactivating the connection at
  // ActiveConnection/1 gives it a new path, and a call to the old one is answered as to an object
  // that is not there.
  int next_active = 1;
  // Manager methods to be refused, by member name.
  std::set<QString> refused;
  std::vector<QString> commands;
  // Declared last and so destroyed first, since its callback reads the members above.
  std::unique_ptr<BusStand> bus;

  // Takes no lock: the caller either holds it already, as Answer does, or runs before the bus
  // exists, as the constructor does.
  QString Activate(size_t index, uint32_t state = kActivated) {
    // A connection that is active already is taken down first, as the manager does.
    std::erase_if(running, [&](const Running& item) { return item.stored == index; });
    Running item{.path = kManagerPath + u"/ActiveConnection/"_s + QString::number(next_active++),
                 .stored = index,
                 .state = state};
    running.push_back(item);
    return item.path;
  }

  // The first running connection marked primary, so the answer changes as connections go up and
  // down; "/" when none is.
  QString PrimaryPath() const {
    for (const Running& item : running)
      if (stored[item.stored].connection.primary) return item.path;
    return kNone;
  }

  // The interface and the properties of the object at `path`; nullopt when there is none.
  std::optional<std::pair<QString, std::vector<PropertyValue>>> Object(const QString& path) const {
    if (path == kManagerPath) {
      std::vector<QString> active, all_devices;
      for (const Running& item : running) active.push_back(item.path);
      for (const auto& device : devices) all_devices.push_back(device.first);
      return std::pair{kManager,
                       std::vector<PropertyValue>{{u"ActiveConnections"_s, u"ao"_s, Paths(active)},
                                                  {u"PrimaryConnection"_s, u"o"_s, BusPath{PrimaryPath()}},
                                                  {u"Devices"_s, u"ao"_s, Paths(all_devices)}}};
    }
    for (const Running& item : running) {
      if (item.path != path) continue;
      const Stored& from = stored[item.stored];
      return std::pair{kActive,
                       std::vector<PropertyValue>{
                           {u"Id"_s, u"s"_s, from.connection.id},
                           {u"Uuid"_s, u"s"_s, from.uuid},
                           {u"Type"_s, u"s"_s, from.connection.type},
                           {u"Connection"_s, u"o"_s, BusPath{from.path}},
                           {u"Devices"_s, u"ao"_s,
                            Paths(from.device_path.isEmpty() ? std::vector<QString>{}
                                                             : std::vector<QString>{from.device_path})},
                           {u"State"_s, u"u"_s, item.state},
                           {u"Default"_s, u"b"_s, from.connection.primary},
                       }};
    }
    for (const auto& [device_path, interface] : devices) {
      if (device_path != path) continue;
      // Stays "/" when nothing runs on this device. The loop does not stop at a match, so of
      // several the one latest in running is reported.
      QString active = kNone;
      for (const Running& item : running)
        if (stored[item.stored].device_path == path) active = item.path;
      return std::pair{kDevice, std::vector<PropertyValue>{{u"Interface"_s, u"s"_s, interface},
                                                           {u"ActiveConnection"_s, u"o"_s, BusPath{active}}}};
    }
    // A stored connection has no properties here, but it must still be found, or GetSettings on
    // its path would be answered as for a missing object.
    for (const Stored& item : stored)
      if (item.path == path) return std::pair{kSettings, std::vector<PropertyValue>{}};
    return std::nullopt;
  }

  std::optional<BusReply> Properties(const BusCall& call, const QString& interface,
                                     const std::vector<PropertyValue>& properties) {
    // The first argument names the interface whose properties are wanted. Each object here has
    // just one, and any other name is an error.
    const QString asked = call.arguments.at(0).Text();
    if (asked != interface) {
      return BusReply::Error(u"org.freedesktop.DBus.Error.InvalidArgs"_s,
                             u"No such interface \u201c"_s + asked + u"\u201d"_s);
    }
    if (call.member == u"GetAll"_s) {
      BusValue::Items all;
      for (const PropertyValue& property : properties)
        all.push_back(Entry(property.name, BusValue::Variant(property.signature, property.value)));
      return BusReply{.signature = u"a{sv}"_s, .values = {BusValue(all)}};
    }
    if (call.member == u"Get"_s) {
      const QString name = call.arguments.at(1).Text();
      for (const PropertyValue& property : properties) {
        if (property.name == name)
          return BusReply{.signature = u"v"_s,
                          .values = {BusValue::Variant(property.signature, property.value)}};
      }
      return BusReply::Error(u"org.freedesktop.DBus.Error.InvalidArgs"_s,
                             u"No such property \u201c"_s + name + u"\u201d"_s);
    }
    // Whatever is neither GetAll nor Get, such as Set, ends here, so no property can be changed
    // over the bus. The name is only for the message and may be absent.
    const QString name = call.arguments.size() > 1 ? call.arguments[1].Text() : QString();
    return BusReply::Error(u"org.freedesktop.DBus.Error.InvalidArgs"_s,
                           u"Property \u201c"_s + name + u"\u201d is not writable"_s);
  }

  BusReply Settings(const Stored& item) const {
    // Another user's connection can still be found and its properties read; only its settings are
    // withheld.
    if (item.connection.another_users) return NotPermitted(kSettingsPermissionDenied);
    BusValue::Items connection{
        Entry(u"id"_s, BusValue::Variant(u"s"_s, item.connection.id)),
        Entry(u"uuid"_s, BusValue::Variant(u"s"_s, item.uuid)),
        Entry(u"type"_s, BusValue::Variant(u"s"_s, item.connection.type)),
    };
    // The key is left out, not sent empty, for a connection tied to no interface; the ipv4 section
    // below is treated the same way.
    if (!item.connection.interface.isEmpty())
      connection.push_back(Entry(u"interface-name"_s, BusValue::Variant(u"s"_s, item.connection.interface)));
    BusValue::Items settings{Entry(u"connection"_s, std::move(connection))};
    if (!item.connection.method.isEmpty()) {
      settings.push_back(Entry(
          u"ipv4"_s, BusValue::Items{Entry(u"method"_s, BusValue::Variant(u"s"_s, item.connection.method))}));
    }
    return BusReply{.signature = u"a{sa{sv}}"_s, .values = {BusValue(settings)}};
  }

  // What the manager answers an account that a connection's permissions leave out.
  static BusReply NotPermitted(const QString& name) {
    return BusReply::Error(name, u"user 'cashier' has no permission to perform this operation"_s);
  }

  BusReply Deactivate(const QString& path) {
    // Tested before the path, so a refused call changes nothing, notes no command and gives the
    // same error for any path.
    if (refused.contains(u"DeactivateConnection"_s)) {
      return BusReply::Error(u"org.freedesktop.NetworkManager.PermissionDenied"_s,
                             u"Not authorized to deactivate connections"_s);
    }
    const auto found =
        std::find_if(running.begin(), running.end(), [&](const Running& item) { return item.path == path; });
    if (found == running.end()) {
      return BusReply::Error(u"org.freedesktop.NetworkManager.ConnectionNotActive"_s,
                             u"The connection was not active."_s);
    }
    // The id has to be read before the erase, which makes found invalid.
    commands.push_back(u"deactivate "_s + stored[found->stored].connection.id);
    running.erase(found);
    return BusReply{};
  }

  BusReply Activate(const QString& connection, const QString& device) {
    if (refused.contains(u"ActivateConnection"_s)) {
      return BusReply::Error(u"org.freedesktop.NetworkManager.PermissionDenied"_s,
                             u"Not authorized to control networking."_s);
    }
    const auto found = std::find_if(stored.begin(), stored.end(),
                                    [&](const Stored& item) { return item.path == connection; });
    if (found == stored.end()) {
      return BusReply::Error(u"org.freedesktop.NetworkManager.UnknownConnection"_s,
                             u"Connection could not be found."_s);
    }
    // Permission is checked before the device, so another user's connection gives this error
    // whatever device is asked for.
    if (found->connection.another_users)
      return NotPermitted(u"org.freedesktop.NetworkManager.PermissionDenied"_s);
    // "/" lets the manager take the device that the connection's interface names.
    if (device != kNone && device != found->device_path) {
      // Two errors are told apart: a path that is no device at all, and a real device that belongs
      // to another interface, such as the one of wlan0 for a connection bound to eth0.
      const bool known =
          std::any_of(devices.begin(), devices.end(), [&](const auto& item) { return item.first == device; });
      if (!known) {
        return BusReply::Error(u"org.freedesktop.NetworkManager.UnknownDevice"_s,
                               u"Can not activate an unknown device."_s);
      }
      return BusReply::Error(u"org.freedesktop.NetworkManager.UnknownConnection"_s,
                             u"Connection '"_s + found->connection.id + u"' is not available on device "_s +
                                 InterfaceOf(device) + u" at this time."_s);
    }
    const auto index = static_cast<size_t>(found - stored.begin());
    // Must be worked out before Activate runs, since that drops the old entry and adds a new one,
    // after which the connection would look active every time.
    const bool was_active = std::any_of(running.begin(), running.end(),
                                        [&](const Running& item) { return item.stored == index; });
    const QString& interface = found->connection.interface;
    // A connection "Office" bound to eth0 gives "activate Office on eth0", or "reactivate Office
    // on eth0" if it was running; without an interface the text ends after the id. Only accepted
    // calls get this far.
    commands.push_back((was_active ? u"reactivate "_s : u"activate "_s) + found->connection.id +
                       (interface.isEmpty() ? QString() : u" on "_s + interface));
    const QString path = Activate(index);
    return BusReply{.signature = u"o"_s, .values = {BusPath{path}}};
  }

  // Empty for an unknown path; the caller above has already made sure that the device is known.
  QString InterfaceOf(const QString& device) const {
    for (const auto& [path, interface] : devices)
      if (path == device) return interface;
    return {};
  }

  std::optional<BusReply> Answer(const BusCall& call) {
    // Held for the whole answer, so a test never sees a half-made change. The helpers called from
    // here must not lock again, because std::mutex is not recursive.
    const std::lock_guard guard(lock);
    // A copy of the object's data, so the methods called below may change the running list while
    // it is in use.
    const auto object = Object(call.path);
    if (!object) return UnknownMethod(call);
    const auto& [interface, properties] = *object;
    if (call.interface == kProperties) return Properties(call, interface, properties);
    // Apart from property reads, a call must name the object's own interface.
    if (call.interface != interface) return UnknownMethod(call);
    if (interface == kManager && call.member == u"DeactivateConnection"_s)
      return Deactivate(call.arguments.at(0).Text());
    if (interface == kManager && call.member == u"ActivateConnection"_s)
      return Activate(call.arguments.at(0).Text(), call.arguments.at(1).Text());
    if (interface == kSettings && call.member == u"GetSettings"_s) {
      // Looked up again by path, because Object gives back only the interface and properties, not
      // the stored entry.
      for (const Stored& item : stored)
        if (item.path == call.path) return Settings(item);
    }
    // The object and interface are right but the method is not one handled here, so the text names
    // the method, unlike UnknownMethod.
    return BusReply::Error(u"org.freedesktop.DBus.Error.UnknownMethod"_s,
                           u"No such method \u201c"_s + call.member + u"\u201d"_s);
  }
};

NetworkManagerStand::NetworkManagerStand(std::vector<Connection> connections)
    : state_(std::make_unique<State>()) {
  for (Connection& connection : connections) {
    const size_t index = state_->stored.size();
    // Numbers start at 1: the first connection gets Settings/1 and a uuid ending in 000000000001,
    // padded to twelve digits.
    State::Stored item{.connection = std::move(connection),
                       .path = kManagerPath + u"/Settings/"_s + QString::number(index + 1),
                       .uuid = u"5f0c3a8e-0000-4000-8000-%1"_s.arg(index + 1, 12, 10, QChar(u'0'))};
    // Connections that name the same interface share a device: eth0, wlan0, eth0 get Devices/1,
    // Devices/2 and Devices/1. One without an interface matches nothing and keeps an empty device
    // path.
    for (const auto& [path, interface] : state_->devices)
      if (interface == item.connection.interface) item.device_path = path;
    if (item.device_path.isEmpty() && !item.connection.interface.isEmpty()) {
      item.device_path = kManagerPath + u"/Devices/"_s + QString::number(state_->devices.size() + 1);
      state_->devices.emplace_back(item.device_path, item.connection.interface);
    }
    // Both values are read before item is moved into the list.
    const bool running = item.connection.running;
    const uint32_t state = item.connection.state;
    state_->stored.push_back(std::move(item));
    // Called directly, so a connection that runs from the start leaves no command behind. Passing
    // the state lets it begin in one other than activated.
    if (running) state_->Activate(index, state);
  }
  // Started last, because calls may arrive on the bus thread from now on and the filling above
  // takes no lock. The callback keeps a bare pointer to the state, which must outlive the bus.
  state_->bus = std::make_unique<BusStand>(
      kName, [state = state_.get()](const BusCall& call) { return state->Answer(call); });
}

// The bus goes first, while the tables that its callback reads are still there.
NetworkManagerStand::~NetworkManagerStand() { state_->bus.reset(); }

// Only "ActivateConnection" and "DeactivateConnection" are ever looked up, so another name has no
// effect. A refusal lasts as long as the stand.
void NetworkManagerStand::Refuse(const QString& member) {
  const std::lock_guard guard(state_->lock);
  state_->refused.insert(member);
}

// Returns a copy made under the lock, so the test can read it while the bus goes on answering.
std::vector<QString> NetworkManagerStand::Commands() const {
  const std::lock_guard guard(state_->lock);
  return state_->commands;
}

// Looks at presence in the running list, not at the state, so a connection set up in another state
// than activated counts too. If several share the id, one running is enough.
bool NetworkManagerStand::Running(const QString& id) const {
  const std::lock_guard guard(state_->lock);
  return std::any_of(state_->running.begin(), state_->running.end(), [&](const State::Running& item) {
    return state_->stored[item.stored].connection.id == id;
  });
}

}  // namespace tillon::stand
