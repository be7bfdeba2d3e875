#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

#include <QFileInfo>
#include <cerrno>
#include <map>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/network_adapters.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

QString Dotted(const sockaddr* address) {
  if (address == nullptr || address->sa_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  return QString::fromLatin1(text);
}

// The kind of the interface's driver, as the system names its module.
QString DriverOf(const QString& name) {
  const QString driver = QFileInfo(u"/sys/class/net/"_s + name + u"/device/driver").symLinkTarget();
  const QString module = FileNameOf(driver);
  if (module == u"rndis_host") return u"Remote NDIS"_s;
  return module;
}

}  // namespace

std::vector<NetworkAdapter> NetworkAdapters() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) throw SystemError(u"getifaddrs", errno);
  std::vector<NetworkAdapter> adapters;
  std::map<QString, size_t> index;
  const auto adapter = [&](const char* raw_name) -> NetworkAdapter& {
    const QString name = QString::fromLocal8Bit(raw_name);
    const auto [at, added] = index.try_emplace(name, adapters.size());
    if (added) {
      const QString driver = DriverOf(name);
      adapters.push_back({name, driver.isEmpty() ? name : name + u" (" + driver + u")", {}, {}, {}});
    }
    return adapters[at->second];
  };
  for (const ifaddrs* item = list; item != nullptr; item = item->ifa_next) {
    if (item->ifa_addr == nullptr) continue;
    NetworkAdapter& entry = adapter(item->ifa_name);
    if (item->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(item->ifa_addr);
      const QByteArray hardware(reinterpret_cast<const char*>(link->sll_addr), link->sll_halen);
      // The loopback's address is all zeros: it has none.
      if (hardware.count('\0') != hardware.size()) entry.hardware = hardware;
    } else if (item->ifa_addr->sa_family == AF_INET && entry.address.isEmpty()) {
      entry.address = Dotted(item->ifa_addr);
      entry.mask = Dotted(item->ifa_netmask);
    }
  }
  freeifaddrs(list);
  return adapters;
}

}  // namespace tillon
