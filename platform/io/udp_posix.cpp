/*
 * Sends and receives whole datagrams under a deadline and a stop token. Each call turns the two
 * into one WaitLimit, so its retries share that limit instead of starting afresh, and a send that
 * cannot proceed at once (EAGAIN) waits in Await and tries again.
 */
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/core/text.h"
#include "platform/io/sockets.h"
#include "platform/io/udp.h"

namespace tillon {
namespace {

// 65535 less a 20-byte IPv4 header and an 8-byte UDP header.
constexpr qsizetype kLargestDatagram = 65507;

}  // namespace

UdpSocket::UdpSocket(uint16_t port, Interface where)
    : socket_(OpenSocket(Transport::kUdp)), port_(BindSocket(socket_, port, where)) {
  SetSocketSwitch(socket_, SOL_SOCKET, SO_BROADCAST, true);
}

void UdpSocket::SendTo(const Endpoint& receiver, QByteArrayView bytes, Deadline deadline,
                       std::stop_token stop) {
  const WaitLimit limit(deadline, std::move(stop));
  const sockaddr_in address = Resolve(receiver, limit).front();
  while (sendto(socket_.Number(), bytes.data(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    // errno is copied first, as building the message may overwrite it.
    if (const int code = errno; code != EAGAIN)
      throw SystemError(u"Ошибка записи данных для " + receiver.ToString(), code);
    if (!socket_.Await(Descriptor::Direction::kWrite, limit)) limit.RaiseReached(u"записи данных");
  }
}

std::optional<Datagram> UdpSocket::Receive(Deadline deadline, std::stop_token stop) {
  const WaitLimit limit(deadline, std::move(stop));
  // Readiness is only a hint: another thread may take the datagram first, and EAGAIN then leads
  // back to this wait.
  while (socket_.Await(Descriptor::Direction::kRead, limit)) {
    QByteArray buffer(kLargestDatagram, Qt::Uninitialized);
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    const ssize_t count = recvfrom(socket_.Number(), buffer.data(), kLargestDatagram, 0,
                                   reinterpret_cast<sockaddr*>(&sender), &size);
    // Zero is an empty datagram, not an end of data.
    if (count >= 0) return Datagram{buffer.first(count), EndpointOf(sender)};
    if (errno != EAGAIN) throw SystemError(u"Ошибка чтения данных", errno);
  }
  return std::nullopt;
}

}  // namespace tillon
