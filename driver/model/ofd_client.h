// Carries one message of the fiscal drive to the fiscal-data operator's server over TCP and brings
// the server's answer back, neither looked into: the drive builds the message and takes the answer.
// One object serves one exchange on one thread; the connection lives only inside SendData.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <stop_token>

#include "driver/common/logger.h"

namespace tillon {
class TcpSocket;
}

namespace tillon::driver {

class TOFDClient {
 public:
  // Asked before every wait and every byte of the answer; true cancels the exchange.
  using CheckCancelProc = std::function<bool()>;

  TOFDClient();
  ~TOFDClient();
  TOFDClient(const TOFDClient&) = delete;
  TOFDClient& operator=(const TOFDClient&) = delete;

  QString Server;
  int32_t Port = 0;
  int32_t Timeout = 0;  // ms: the wait for the first byte of the answer, and for each byte after it
  CheckCancelProc CheckCancel;
  // Ends a wait at once when stop is asked for, as a cancellation does.
  std::stop_token Stop;

  bool Cancel() const { return FCancel; }

  // One connection, the message written, the answer's 30-byte header and the body whose length
  // the header gives at bytes 24 and 25. Raises the connection's errors, "No answer from server"
  // when no byte comes within Timeout, and "TCP transer cancelled" once cancelled.
  QByteArray SendData(const QByteArray& data);
  QByteArray SendData2(const QByteArray& data) { return SendData(data); }

 private:
  void Write(const QByteArray& data);
  QByteArray Read(int count);
  void CheckCancelled();

  bool FCancel = false;
  std::unique_ptr<TcpSocket> FClient;
  QByteArray FPending;  // bytes that arrived while waiting for the first one
  TLogger FLogger{QStringLiteral("TOFDClient")};
};

}  // namespace tillon::driver
