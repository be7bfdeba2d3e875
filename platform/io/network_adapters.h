// The machine's network adapters, as the system lists its interfaces.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tillon {

struct NetworkAdapter {
  QString name;  // the interface's name, "eth0"
  // The name and the kind of its driver, "usb0 (Remote NDIS)" for a device that shares its
  // network over USB.
  QString description;
  QString address;      // its first IPv4 address, dotted; empty when it has none
  QString mask;         // that address's mask
  QByteArray hardware;  // its hardware address; empty for a software interface
};

// In the system's order. Raises SystemError when the list cannot be read.
std::vector<NetworkAdapter> NetworkAdapters();

}  // namespace tillon
