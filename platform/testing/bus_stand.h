// A message bus of the tests' own in place of the system's, and stands that answer on it: the
// peers through which the system's services are reached (its service manager, its network manager)
// are stands there.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/io/message_bus.h"

namespace tillon {

// The bus of this test process, started on first use and ended with the process; each call points
// DBUS_SYSTEM_BUS_ADDRESS at it again, as every test starts from the environment it found. Raises
// Error when the daemon does not come up.
const QString& PrivateSystemBus();
// The folder of the tests' bus from which it starts a service on request, as the system's bus does:
// a file "NAME.service" there ("[D-BUS Service]", "Name=NAME", "Exec=PROGRAM ARGUMENTS") makes a
// call to NAME, while nobody holds it, run PROGRAM.
QString PrivateSystemBusServices();

// A call that reached a stand.
struct BusCall {
  QString path;
  QString interface;
  QString member;
  std::vector<BusValue> arguments;
};

// A stand's answer: values under a signature, or an error with its name and message.
struct BusReply {
  QString signature;
  std::vector<BusValue> values;
  QString error_name;
  QString error_message;

  static BusReply Error(QString name, QString message) {
    return BusReply{.error_name = std::move(name), .error_message = std::move(message)};
  }
};

// Takes a bus name on the tests' bus and answers every call to it with `handler`, in a thread of
// its own, for as long as it lives. The handler answers nothing (nullopt) for an object or method
// it does not have, and the bus library then answers the caller as a service does. The name is
// given back at the end, so a stand of the same name can follow in the next test.
class BusStand {
 public:
  using Handler = std::function<std::optional<BusReply>(const BusCall& call)>;

  // Raises Error when the bus cannot be reached or the name is taken.
  BusStand(const QString& service_name, Handler handler);
  ~BusStand();
  BusStand(const BusStand&) = delete;
  BusStand& operator=(const BusStand&) = delete;

  // Sends a signal from `path`, as a service does when its state changes.
  void Signal(const QString& path, const QString& interface, const QString& member, const QString& signature,
              const std::vector<BusValue>& values);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tillon
