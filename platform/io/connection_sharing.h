// The machine's shared internet connection: the connection through which the machine goes out to the
// internet (the public side) and the connection whose network it shares that way (the private side,
// where a device such as a register sits and takes its address from the machine).
#pragma once

#include <QString>
#include <vector>

namespace tillon {

struct SharedConnection {
  enum class Side { kPublic, kPrivate };
  Side side = Side::kPublic;
  QString name;    // the connection's name, as the network settings show it
  QString device;  // the interface it runs on, "eth1"; empty when it runs on none
  // Where the network manager keeps it: its stored settings and its device.
  QString settings_path;
  QString device_path;
};

struct ConnectionSharing {
  // The first connection found of each side, in the order the network manager lists its running
  // connections.
  std::vector<SharedConnection> found;

  const SharedConnection* Find(SharedConnection::Side side) const {
    for (const SharedConnection& connection : found)
      if (connection.side == side) return &connection;
    return nullptr;
  }
};

// The running connections that take part in sharing. A connection that is being taken down takes
// part in nothing, and so does one whose settings the manager keeps from this account. With no
// network manager running on the system bus (one that the bus could start is not started), or no
// system bus, nothing is shared and the answer is empty. Raises BusError when the manager refuses
// or fails a question, SystemError when the bus is there and cannot be used.
ConnectionSharing FindConnectionSharing();

// Turns the sharing that `sharing` found off and on again, which needs both its sides. Here the
// private side's connection holds the sharing: it is taken down and brought up again on its device
// in one request, which drops and rebuilds the sharing's address, its address service and its
// address translation, while the public side is left as it is. Raises BusError with the manager's
// answer when the request is refused, which leaves the sharing running as it was, and Error when a
// side is missing.
void RestartConnectionSharing(const ConnectionSharing& sharing);

}  // namespace tillon
