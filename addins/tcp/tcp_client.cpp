/*
 * Keeps one TCP connection and exchanges frames over it: four length bytes, lowest first, then
 * that many bytes of text. send() and receive() work on a copy of the link, so the mutex is not
 * held during I/O and the socket lives until the last copy is gone. close() takes the link out and
 * requests a stop, which a receive() blocked in another thread reports as StoppedError.
 */
#include "addins/tcp/tcp_client.h"

#include "addins/tcp/errors.h"
#include "addins/tcp/log.h"

namespace tillon::tcplet {
namespace {

// A peer's length may be anything up to 2 GiB: the payload grows as its bytes come, not ahead.
constexpr qsizetype kLargestRead = 64 * 1024;

std::string Text(const std::exception& error) { return ErrorText(error).toStdString(); }

}  // namespace

WinTcpClient::~WinTcpClient() { close(); }

WinTcpClient::Link WinTcpClient::Current() {
  const std::lock_guard lock(mutex_);
  return link_;
}

void WinTcpClient::connect(const std::string& host, int port, int timeout) {
  // The old connection goes first, so after a failed connect there is none, and send() raises.
  close();
  {
    const std::lock_guard lock(mutex_);
    host_ = host;
    port_ = port;
  }
  std::shared_ptr<TcpSocket> socket;
  // Tested before the cast to uint16_t, which would turn 65536 into port 0.
  if (port < 0 || port > 65535) {
    Throw<InvalidStateEx>("getaddrinfo() failed: port " + std::to_string(port), "result == 0");
  }
  try {
    socket = std::make_shared<TcpSocket>(QString::fromStdString(host), static_cast<uint16_t>(port),
                                         Deadline::After(std::chrono::seconds(std::max(timeout, 0))));
  } catch (const ResolveError& error) {
    Throw<InvalidStateEx>("getaddrinfo() failed: " + Text(error), "result == 0");
  } catch (const TimeoutError&) {
    TCPLET_LOG(err, "timeout={}", timeout);
  } catch (const ConnectionRefusedError& error) {
    TCPLET_LOG(err, "getsockopt(SO_ERROR): {}", error.Code());
  } catch (const std::exception&) {
  }
  // A timeout, a refusal and other failures arrive here with a null socket and share this message;
  // a name that does not resolve has already raised its own.
  if (!socket) Throw<InvalidStateEx>("Unable to connect to: " + host + ":" + std::to_string(port), {});
  {
    const std::lock_guard lock(mutex_);
    // The new link needs its own stop source, because one that was asked to stop stays stopped.
    link_ = {std::move(socket), {}};
  }
  TCPLET_LOG(debug, "Connected successfully!");
}

void WinTcpClient::close() {
  Link closing;
  {
    const std::lock_guard lock(mutex_);
    // Without a connection there is nothing to do, so the destructor may call this after an
    // explicit close.
    if (!link_.socket) return;
    closing = std::exchange(link_, {});
    TCPLET_LOG(debug, "Closing socket: {}:{}", host_, port_);
  }
  // Stop callbacks run on the calling thread inside request_stop, so the mutex is released first.
  closing.stop.request_stop();
}

void WinTcpClient::send(const std::string& text) {
  // One copy serves both writes, so header and text go to the same connection even if connect()
  // replaces it in between.
  const Link link = Current();
  if (!link.socket) Throw<InvalidStateEx>("Unable to send string: INVALID_SOCKET", "_socket != (SOCKET)(~0)");
  const uint32_t length = static_cast<uint32_t>(text.size());
  // The length counts bytes, not characters: 300 is 0x12C and goes out as 2C 01 00 00.
  const std::string header{static_cast<char>(length & 0xff), static_cast<char>((length >> 8) & 0xff),
                           static_cast<char>((length >> 16) & 0xff), static_cast<char>(length >> 24)};
  sendString(link, header);
  sendString(link, text);
}

void WinTcpClient::sendString(const Link& link, const std::string& bytes) {
  try {
    link.socket->Write(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), Deadline::Never(),
                       link.stop.get_token());
  } catch (const std::exception& error) {
    Throw<InvalidStateEx>("Unable to send string: SOCKET_ERROR, " + Text(error), "nSent != (-1)");
  }
}

std::string WinTcpClient::receive() {
  const Link link = Current();
  // Having no connection counts as closed by this side, which RecvLoop answers by waiting and not
  // with an event.
  if (!link.socket) throw StoppedError();
  const std::string header = receiveString(link, 4);
  // The casts to unsigned char keep a byte such as C8 from being sign-extended over the higher
  // bytes where char is signed.
  const int32_t len =
      static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(header[0])) |
                           static_cast<uint32_t>(static_cast<unsigned char>(header[1])) << 8 |
                           static_cast<uint32_t>(static_cast<unsigned char>(header[2])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(header[3])) << 24);
  // The length is signed, so FF FF FF FF reads as -1 and is refused. A zero length is refused as
  // well, so an empty frame raises here.
  if (len <= 0) Throw<InvalidStateEx>("String length <= 0 received: " + std::to_string(len), "len > 0");
  return receiveString(link, len);
}

std::string WinTcpClient::receiveString(const Link& link, int64_t count) {
  std::string bytes;
  while (static_cast<int64_t>(bytes.size()) < count) {
    QByteArray part;
    try {
      // A read may bring less than was asked, hence the loop. For a count of 100000 the first read
      // asks for 65536; if all of it comes, the next asks for 34464.
      part = link.socket->ReadSome(std::min<int64_t>(count - bytes.size(), kLargestRead), Deadline::Never(),
                                   link.stop.get_token());
    } catch (const std::exception& error) {
      // Tested before the kind of error: once close() has requested the stop, whatever the read
      // raised is reported as this side's own doing.
      if (link.stop.stop_requested()) throw StoppedError();
      if (dynamic_cast<const StreamClosedError*>(&error))
        Throw<InvalidStateEx>("recv() returned 0", "nReceived != 0");
      Throw<InvalidStateEx>("recv() failed: " + Text(error), "nReceived != (-1)");
    }
    if (part.isEmpty()) throw StoppedError();
    bytes.append(part.constData(), static_cast<size_t>(part.size()));
  }
  return bytes;
}

}  // namespace tillon::tcplet
