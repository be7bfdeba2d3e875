// How the cash control's packets reach the receiver: a TCP connection with a queue that bridges the
// time while it is not up, or one UDP datagram a packet. Nothing is ever read from the receiver,
// and no network failure reaches the caller: a write never waits on the network.
#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/io/network.h"

namespace tillon {
class TcpSocket;
class UdpSocket;
}  // namespace tillon

namespace tillon::driver {

class IOutputStream {
 public:
  virtual ~IOutputStream();
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Sends exactly `Data`.
  virtual void Write(const QByteArray& Data) = 0;
};

// The receiver's port: a decimal number from 1 to 65535, or the name of a service that the
// system's services database knows over `transport`; anything else raises a conversion error.
uint16_t CashControlPortNumber(const QString& Port, Transport transport);

// Called on the engine's command thread; the connection is made on a thread of its own, so that
// Open returns at once. Until it is up, packets wait in the queue, at most kQueueLimit of them,
// the oldest dropped first; a failed or lost connection is tried again by a later write.
class TTCPOutputStream final : public IOutputStream {
 public:
  static constexpr size_t kQueueLimit = 1000;

  TTCPOutputStream(const QString& Host, const QString& Port);
  ~TTCPOutputStream() override;

  void Open() override;
  // Ends the connection, reading what the peer still sends for about a second; the queue stays.
  void Close() override;
  void Write(const QByteArray& Data) override;

  size_t QueuedCount();
  bool Connected();

 private:
  enum class State { kClosed, kConnecting, kConnected };
  void Connect(std::stop_token stop, uint16_t port);
  void Drop();

  const QString FHost;
  const QString FPort;
  std::mutex FMutex;  // between the command thread and the connecting one
  State FState = State::kClosed;
  std::unique_ptr<TcpSocket> FConnection;
  std::deque<QByteArray> FBuffer;
  std::jthread FConnector;
};

class TUDPOutputStream final : public IOutputStream {
 public:
  TUDPOutputStream(const QString& Host, const QString& Port);
  ~TUDPOutputStream() override;

  void Open() override;
  void Close() override;
  void Write(const QByteArray& Data) override;

 private:
  const QString FHost;
  const QString FPort;
  std::unique_ptr<UdpSocket> FConnection;
};

}  // namespace tillon::driver
