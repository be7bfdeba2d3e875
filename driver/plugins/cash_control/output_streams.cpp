#include "driver/plugins/cash_control/output_streams.h"

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/tcp.h"
#include "platform/io/udp.h"

namespace tillon::driver {
namespace {

// How long a connection may take to come up, and a write into a connection to be taken: the
// receiver is on the shop's own network.
constexpr Milliseconds kConnectTimeout = 3000ms;
constexpr Milliseconds kWriteTimeout = 200ms;
constexpr Milliseconds kCloseTimeout = 1000ms;

}  // namespace

IOutputStream::~IOutputStream() = default;

uint16_t CashControlPortNumber(const QString& Port, Transport transport) {
  bool ok = false;
  const uint32_t number = Port.trimmed().toUInt(&ok);
  if (ok && number > 0 && number <= 65535) return static_cast<uint16_t>(number);
  if (!ok) {
    if (const std::optional<uint16_t> service = ServicePort(Port.trimmed(), transport);
        service && *service != 0)
      return *service;
  }
  throw Error(u"'"_s + Port + u"' is not a valid integer value"_s);
}

TTCPOutputStream::TTCPOutputStream(const QString& Host, const QString& Port) : FHost(Host), FPort(Port) {}

TTCPOutputStream::~TTCPOutputStream() {
  FConnector = {};  // stops and joins an attempt under way
}

void TTCPOutputStream::Open() {
  const uint16_t port = CashControlPortNumber(FPort, Transport::kTcp);
  const std::lock_guard lock(FMutex);
  if (FState != State::kClosed) return;
  FState = State::kConnecting;
  FConnector = {};  // the attempt before has ended: its state says so
  FConnector = std::jthread([this, port](std::stop_token stop) { Connect(stop, port); });
}

void TTCPOutputStream::Connect(std::stop_token stop, uint16_t port) {
  std::unique_ptr<TcpSocket> connection;
  try {
    connection = std::make_unique<TcpSocket>(FHost, port, Deadline::After(kConnectTimeout), stop);
  } catch (const std::exception&) {
    // Refused, unreachable or stopped: the next write tries again.
  }
  const std::lock_guard lock(FMutex);
  FConnection = std::move(connection);
  FState = FConnection ? State::kConnected : State::kClosed;
}

void TTCPOutputStream::Drop() {
  if (FConnection) FConnection->Close();
  FConnection.reset();
  FState = State::kClosed;
}

void TTCPOutputStream::Close() {
  FConnector = {};
  std::unique_ptr<TcpSocket> connection;
  {
    const std::lock_guard lock(FMutex);
    connection = std::move(FConnection);
    FState = State::kClosed;
  }
  if (!connection) return;
  try {
    connection->FinishWriting();
    const Deadline deadline = Deadline::After(kCloseTimeout);
    while (!deadline.Passed()) connection->ReadSome(4096, deadline);
  } catch (const std::exception&) {
    // The peer has closed its side too.
  }
  connection->Close();
}

void TTCPOutputStream::Write(const QByteArray& Data) {
  {
    const std::lock_guard lock(FMutex);
    // A connection that the peer closed goes back to closed; this write starts a new attempt.
    if (FState == State::kConnected && !FConnection->IsOpen()) Drop();
  }
  Open();
  const std::lock_guard lock(FMutex);
  if (FState == State::kConnected) {
    try {
      while (!FBuffer.empty()) {
        FConnection->Write(FBuffer.front(), Deadline::After(kWriteTimeout));
        FBuffer.pop_front();
      }
      FConnection->Write(Data, Deadline::After(kWriteTimeout));
      return;
    } catch (const std::exception&) {
      // What went into the broken connection is lost; this packet waits for the next one.
      Drop();
    }
  }
  if (FBuffer.size() >= kQueueLimit) FBuffer.pop_front();
  FBuffer.push_back(Data);
}

size_t TTCPOutputStream::QueuedCount() {
  const std::lock_guard lock(FMutex);
  return FBuffer.size();
}

bool TTCPOutputStream::Connected() {
  const std::lock_guard lock(FMutex);
  return FState == State::kConnected;
}

TUDPOutputStream::TUDPOutputStream(const QString& Host, const QString& Port) : FHost(Host), FPort(Port) {}

TUDPOutputStream::~TUDPOutputStream() = default;

void TUDPOutputStream::Open() {
  CashControlPortNumber(FPort, Transport::kUdp);
  if (!FConnection) FConnection = std::make_unique<UdpSocket>(0, Interface::kAny);
}

void TUDPOutputStream::Close() { FConnection.reset(); }

void TUDPOutputStream::Write(const QByteArray& Data) {
  Open();
  try {
    FConnection->SendTo(Endpoint{FHost, CashControlPortNumber(FPort, Transport::kUdp)}, Data,
                        Deadline::After(kWriteTimeout));
  } catch (const std::exception&) {
    // A datagram that cannot go is lost.
  }
}

}  // namespace tillon::driver
