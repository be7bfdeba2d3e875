// The system's network manager on the tests' message bus (org.freedesktop.NetworkManager): its
// running connections with their devices and stored settings, the primary connection that carries
// the default route, and the two commands that take a running connection down and bring a stored one
// up. It answers with the manager's names, signatures, state numbers and errors, and records each
// command it carried out.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/text.h"

namespace tillon::stand {

class NetworkManagerStand {
 public:
  struct Connection {
    QString id;            // connection.id, the name the settings show
    QString method;        // ipv4.method: "auto", "manual", "shared", "disabled"; empty: no IPv4
                           // setting at all, as a bridge's port has none
    QString interface;     // the device it runs on; empty: it runs on none
    bool primary = false;  // it carries the default route
    bool running = true;   // it is active; a stored one that is not waits to be activated
    uint32_t state = 2;    // a running one's state: 1 activating, 2 activated, 3 deactivating
    QString type = u"802-3-ethernet"_s;
    // Its permissions name another user: the manager shows it running, but neither gives its
    // settings to the tests' account nor lets that account bring it up.
    bool another_users = false;
  };

  // Takes the manager's name on the tests' bus (PrivateSystemBus) for as long as it lives, with
  // `connections` stored and the running ones active in this order. Raises Error when the name
  // cannot be taken.
  explicit NetworkManagerStand(std::vector<Connection> connections);
  ~NetworkManagerStand();
  NetworkManagerStand(const NetworkManagerStand&) = delete;
  NetworkManagerStand& operator=(const NetworkManagerStand&) = delete;

  // Refuses every later call of `member` ("ActivateConnection", "DeactivateConnection") as the
  // system's authorisation does for a caller that it does not allow to control networking.
  void Refuse(const QString& member);
  // What was carried out, in order: "deactivate Register LAN", "activate Register LAN on eth1",
  // and "reactivate Register LAN on eth1" for one that was active, which the manager takes down and
  // brings up again.
  std::vector<QString> Commands() const;
  // Whether the connection of that id is active now.
  bool Running(const QString& id) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tillon::stand
