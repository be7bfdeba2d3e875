// The remote driver server as the driver meets it: an object served by name over TCP that owns the
// COM ports of its machine, each with a register behind it, and lets several clients share a port by
// locking it. It speaks the remote-object wire form (4-byte big-endian length, UTF-8 JSON) with a
// reader and writer of its own. Each client connection runs on a thread of its own; the registers
// are reached under their stands' locks.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/clock.h"

namespace tillon {
class TcpListener;
class TcpSocket;
}  // namespace tillon

namespace tillon::stand {

class RegisterStand;

inline constexpr char kRemoteServerClassId[] = "{D8C75119-EDB4-48B0-B8C0-67D54986573E}";

// Its result codes: 0, -18 when another client holds the port, -2 for a port it does not have,
// -3 for a port that is not open for the caller, and texts that name the fault.
class RemoteServerStand {
 public:
  RemoteServerStand();
  ~RemoteServerStand();

  // The register of COM`com_number`; the stand must outlive the server.
  void AddPort(int com_number, RegisterStand& device);
  // Listens on loopback (`port` 0 takes a free one) and returns the port.
  uint16_t Serve(uint16_t port = 0);
  // The server dies: it stops listening and drops every client.
  void Stop();

  // From now on the answer to SendData omits its by-reference result, as a server out of form
  // would; the command still reaches the register.
  void OmitSendDataResult() {
    std::lock_guard lock(mutex_);
    omit_send_data_result_ = true;
  }

  // Clients that called Connect, and the commands sent to the registers.
  int Connections() const;
  // The application name of each Connect, in their order.
  QStringList Applications() const;
  int Commands() const;
  // The clock's ticks at each LockPort request, in their order.
  std::vector<Milliseconds> LockRequests() const;

 private:
  struct Client;
  struct Port {
    RegisterStand* device = nullptr;
    int locked_by = 0;  // a client's number, or 0
  };

  void Accept(std::stop_token stop);
  void Talk(std::shared_ptr<Client> client, std::stop_token stop);

  mutable std::mutex mutex_;
  std::map<int, Port> ports_;
  int next_client_ = 1;
  int connections_ = 0;
  QStringList applications_;
  int commands_ = 0;
  std::vector<Milliseconds> lock_requests_;
  bool omit_send_data_result_ = false;
  std::unique_ptr<TcpListener> listener_;
  std::vector<std::shared_ptr<Client>> clients_;
  std::jthread acceptor_;
  std::vector<std::jthread> talkers_;
};

}  // namespace tillon::stand
