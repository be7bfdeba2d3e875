/*
 * Makes TCP connections from either side and hands both kinds to the same private constructor.
 * Connect resolves the server and runs TryConnect on one address after another under a single
 * limit; TcpListener binds and listens once, then waits in Accept. The sockets are non-blocking,
 * so the waiting happens in Await, where the deadline and the stop token apply.
 */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/core/text.h"
#include "platform/io/sockets.h"
#include "platform/io/tcp.h"

namespace tillon {
namespace {

// Returns 0 or the system's error code; running into the limit counts as ETIMEDOUT.
int TryConnect(const Descriptor& socket, const sockaddr_in& address, const WaitLimit& limit) {
  if (connect(socket.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  if (!socket.Await(Descriptor::Direction::kWrite, limit)) return ETIMEDOUT;
  // Becoming writable means that the attempt ended, not that it succeeded; SO_ERROR holds the
  // outcome, 0 for a connection.
  int code = 0;
  socklen_t size = sizeof code;
  return getsockopt(socket.Number(), SOL_SOCKET, SO_ERROR, &code, &size) == 0 ? code : errno;
}

}  // namespace

ConnectionRefusedError::~ConnectionRefusedError() = default;

// Carries a finished connection to the private constructor, since the base class needs the
// descriptor before the constructor's body runs.
struct TcpSocket::Connection {
  Descriptor socket;
  Endpoint peer;
};

TcpSocket::Connection TcpSocket::Connect(const Endpoint& server, const WaitLimit& limit) {
  // Keeps the failure of the latest address tried: refused and then no route ends as a plain
  // SystemError, not as ConnectionRefusedError.
  int code = 0;
  for (const sockaddr_in& address : Resolve(server, limit)) {
    Descriptor socket = OpenSocket(Transport::kTcp);
    code = TryConnect(socket, address, limit);
    if (code == 0) return {std::move(socket), EndpointOf(address)};
    if (limit.Reached()) break;
  }
  if (code == ETIMEDOUT) limit.RaiseReached(u"подключения к " + server.ToString());
  const QString action = u"Нет связи с " + server.ToString();
  if (code == ECONNREFUSED) throw ConnectionRefusedError(action, code);
  throw SystemError(action, code);
}

TcpSocket::TcpSocket(const QString& host, uint16_t port, Deadline deadline, std::stop_token stop)
    : TcpSocket(Connect({host, port}, WaitLimit(deadline, std::move(stop)))) {}

TcpSocket::TcpSocket(Connection connection)
    : DescriptorStream(std::move(connection.socket), Kind::kSocket), peer_(std::move(connection.peer)) {
  SetNoDelay(true);
}

void TcpSocket::SetNoDelay(bool on) { SetSocketSwitch(Handle(), IPPROTO_TCP, TCP_NODELAY, on); }

void TcpSocket::FinishWriting() { shutdown(Handle().Number(), SHUT_WR); }

void EndConnection(int socket) { shutdown(socket, SHUT_RDWR); }

TcpListener::TcpListener(uint16_t port, Interface where) : socket_(OpenSocket(Transport::kTcp)) {
  // Lets a restarted server take its port back while its old connections linger.
  SetSocketSwitch(socket_, SOL_SOCKET, SO_REUSEADDR, true);
  port_ = BindSocket(socket_, port, where);
  if (listen(socket_.Number(), SOMAXCONN) != 0) throw SystemError(u"Ошибка приёма соединений", errno);
}

std::unique_ptr<TcpSocket> TcpListener::Accept(Deadline deadline, std::stop_token stop) {
  const WaitLimit limit(deadline, std::move(stop));
  while (socket_.Await(Descriptor::Direction::kRead, limit)) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    Descriptor socket(
        accept4(socket_.Number(), reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC));
    // make_unique cannot reach the private constructor, hence the plain new.
    if (socket) return std::unique_ptr<TcpSocket>(new TcpSocket({std::move(socket), EndpointOf(peer)}));
    // A connection may vanish between the wait and accept4; the loop then waits again under the
    // same limit, so the deadline does not move.
    if (errno != EAGAIN && errno != ECONNABORTED) throw SystemError(u"Ошибка приёма соединения", errno);
  }
  return nullptr;
}

}  // namespace tillon
