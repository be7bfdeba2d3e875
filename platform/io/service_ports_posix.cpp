#include <netdb.h>
#include <netinet/in.h>

#include <array>

#include "platform/io/network.h"

namespace tillon {

std::optional<uint16_t> ServicePort(QStringView name, Transport transport) {
  const QByteArray service = name.toUtf8();
  if (service.isEmpty() || service.contains('\0')) return std::nullopt;
  servent entry{};
  servent* found = nullptr;
  std::array<char, 4096> buffer{};
  const char* protocol = transport == Transport::kTcp ? "tcp" : "udp";
  if (getservbyname_r(service.constData(), protocol, &entry, buffer.data(), buffer.size(), &found) != 0 ||
      !found)
    return std::nullopt;
  return ntohs(static_cast<uint16_t>(found->s_port));
}

}  // namespace tillon
