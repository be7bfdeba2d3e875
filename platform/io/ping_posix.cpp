#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/io/descriptor.h"
#include "platform/io/ping.h"

namespace tillon {
namespace {

constexpr int kDataBytes = 32;

std::optional<in_addr> FirstAddress(const QString& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &list) != 0 || !list) return std::nullopt;
  const in_addr address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
  freeaddrinfo(list);
  return address;
}

uint16_t Checksum(const unsigned char* data, size_t size) {
  uint32_t sum = 0;
  for (size_t at = 0; at + 1 < size; at += 2) sum += (data[at] << 8) | data[at + 1];
  if (size % 2) sum += data[size - 1] << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

}  // namespace

bool Ping(QStringView host, Milliseconds timeout) {
  if (host.isEmpty()) return false;
  const std::optional<in_addr> address = FirstAddress(host.toString());
  if (!address) return false;

  bool raw = false;
  Descriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  if (!socket) {
    socket = Descriptor(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    raw = true;
  }
  if (!socket) return false;

  const uint16_t identifier = static_cast<uint16_t>(getpid());
  const uint16_t sequence = 1;
  unsigned char request[sizeof(icmphdr) + kDataBytes] = {};
  icmphdr header{};
  header.type = ICMP_ECHO;
  header.un.echo.id = htons(identifier);  // a datagram socket puts its own
  header.un.echo.sequence = htons(sequence);
  std::memcpy(request, &header, sizeof header);
  for (int at = 0; at < kDataBytes; ++at)
    request[sizeof header + at] = static_cast<unsigned char>('a' + at % 23);
  const uint16_t checksum = htons(Checksum(request, sizeof request));
  std::memcpy(request + offsetof(icmphdr, checksum), &checksum, sizeof checksum);

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr = *address;
  if (sendto(socket.Number(), request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&target),
             sizeof target) != static_cast<ssize_t>(sizeof request)) {
    return false;
  }

  const Deadline deadline = Deadline::After(timeout);
  while (true) {
    pollfd wait{.fd = socket.Number(), .events = POLLIN, .revents = 0};
    const int ready = poll(&wait, 1, static_cast<int>(deadline.Remaining().count()));
    if (ready <= 0) return false;
    unsigned char reply[1024];
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    const ssize_t size =
        recvfrom(socket.Number(), reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
    if (size < 0) return false;
    size_t offset = 0;
    if (raw) {
      if (size < static_cast<ssize_t>(sizeof(iphdr))) continue;
      offset = (reply[0] & 0x0F) * 4u;  // past the IP header, which a raw socket keeps
    }
    if (size < static_cast<ssize_t>(offset + sizeof(icmphdr))) continue;
    icmphdr answer;
    std::memcpy(&answer, reply + offset, sizeof answer);
    if (from.sin_addr.s_addr != address->s_addr || answer.type != ICMP_ECHOREPLY) continue;
    if (raw && ntohs(answer.un.echo.id) != identifier) continue;
    if (ntohs(answer.un.echo.sequence) == sequence) return true;
  }
}

}  // namespace tillon
