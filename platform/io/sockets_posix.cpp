/*
 * Turns host names, ports and options into IPv4 socket calls and raises their failures as
 * exceptions. Resolve first tries the host as a dotted address; otherwise AskResolverWithin runs
 * AskResolver on a second thread and waits for it under the caller's limit, with one mutex-guarded
 * answer shared between the two. Ports are in host byte order outside a sockaddr_in and in network
 * order inside it.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/text.h"
#include "platform/io/sockets.h"

namespace tillon {
namespace {

sockaddr_in SocketAddress(in_addr host, uint16_t port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = host, .sin_zero = {}};
}

std::vector<in_addr> AskResolver(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type the resolver would list the same host once per type, and Resolve would
  // return duplicates.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return {};
  std::vector<in_addr> hosts;
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    hosts.push_back(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr);
  }
  freeaddrinfo(list);
  return hosts;
}

// The resolver can be neither hurried nor interrupted, so it is asked on a thread of its own, which
// is left to finish alone when the limit comes first.
std::optional<std::vector<in_addr>> AskResolverWithin(const std::string& name, const WaitLimit& limit) {
  // Owned by both threads through the shared_ptr, so it outlives a wait that gave up. An empty
  // optional means no answer yet; an empty vector means that the resolver found nothing.
  struct Answer {
    std::mutex mutex;
    std::condition_variable_any given;
    std::optional<std::vector<in_addr>> hosts;
  };
  const auto answer = std::make_shared<Answer>();
  // Both captures are copies: after a detach the caller's string may be gone while the lookup
  // still runs.
  std::jthread asker([answer, name] {
    auto hosts = AskResolver(name);
    const std::lock_guard lock(answer->mutex);
    answer->hosts = std::move(hosts);
    answer->given.notify_one();
  });

  std::unique_lock lock(answer->mutex);
  const auto answered = [&] { return answer->hosts.has_value(); };
  if (const auto remaining = limit.Remaining()) {
    answer->given.wait_for(lock, limit.Stop(), *remaining, answered);
  } else {
    answer->given.wait(lock, limit.Stop(), answered);
  }
  // A jthread that is not detached joins in its destructor, which would hold the caller until the
  // lookup ends. With an answer the join is short, and the lock, declared later, is released
  // before it.
  if (!answered()) asker.detach();
  return answer->hosts;
}

}  // namespace

Descriptor OpenSocket(Transport transport) {
  const int type = transport == Transport::kTcp ? SOCK_STREAM : SOCK_DGRAM;
  Descriptor made(socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!made) throw SystemError(u"Ошибка создания сокета", errno);
  return made;
}

void SetSocketSwitch(const Descriptor& socket, int level, int option, bool on) {
  const int value = on;
  if (setsockopt(socket.Number(), level, option, &value, sizeof value) != 0) {
    throw SystemError(u"Ошибка настройки сокета", errno);
  }
}

uint16_t BindSocket(const Descriptor& socket, uint16_t port, Interface where) {
  sockaddr_in address = SocketAddress({htonl(where == Interface::kAny ? INADDR_ANY : INADDR_LOOPBACK)}, port);
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  // getsockname overwrites the address with what was bound, so a request for port 0 returns the
  // port that the system picked.
  if (bind(socket.Number(), generic, size) != 0 || getsockname(socket.Number(), generic, &size) != 0) {
    const int code = errno;
    throw SystemError(u"Порт TCP " + QString::number(port) + u" недоступен", code);
  }
  return ntohs(address.sin_port);
}

std::vector<sockaddr_in> Resolve(const Endpoint& endpoint, const WaitLimit& limit) {
  const std::string name = endpoint.host.toStdString();
  if (in_addr host{}; inet_pton(AF_INET, name.c_str(), &host) == 1)
    return {SocketAddress(host, endpoint.port)};

  const auto hosts = AskResolverWithin(name, limit);
  if (!hosts) limit.RaiseReached(u"поиска хоста " + endpoint.host);
  if (hosts->empty()) throw ResolveError(u"Нет связи с " + endpoint.host + u": хост не найден");
  std::vector<sockaddr_in> addresses;
  for (const in_addr host : *hosts) addresses.push_back(SocketAddress(host, endpoint.port));
  return addresses;
}

Endpoint EndpointOf(const sockaddr_in& address) {
  std::array<char, INET_ADDRSTRLEN> host{};
  inet_ntop(AF_INET, &address.sin_addr, host.data(), host.size());
  return {QString::fromLatin1(host.data()), ntohs(address.sin_port)};
}

}  // namespace tillon
