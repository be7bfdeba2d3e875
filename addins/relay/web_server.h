// The HTTP server of the relay: files of a folder for GET, and every other request of a connected
// client handed to 1C, whose answer goes back to the waiting client. Clients connect and disconnect
// by their address with the bodies "CONNECT" and "DISCONNECT" (JSON strings).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/io/tcp.h"

namespace tillon::relayon {

// The event to 1C: source, message (the client's address) and data (the body). Called on a
// connection's thread.
using EventSink = std::function<void(const QString& source, const QString& message, const QString& data)>;

// The host calls Start, Stop, Postresponse and the readers on its thread; each connection has a
// thread of its own.
class RelayonServer {
 public:
  explicit RelayonServer(EventSink sink);
  // Stops, so that a request waiting for 1C is answered.
  ~RelayonServer();

  // True when serving afterwards; a listener that cannot start leaves its message in LastError.
  bool Start(const QString& folder, const QString& document);
  // Answers the request that waits for 1C and ends every connection. True when stopped afterwards.
  bool Stop();
  void Postresponse(int code, const QString& content_type, const QString& body);

  QString Connections() const;
  QString LastError() const;
  bool Active() const;

 private:
  struct Answer {
    int status = 200;
    QByteArray content_type = "application/json";
    QByteArray content_encoding;
    QByteArray body;
  };

  void Listen(std::stop_token stop);
  void Serve(std::unique_ptr<TcpSocket> socket, std::stop_token stop);
  Answer Relay(const QString& client, const QString& body);
  Answer File(const QByteArray& target) const;
  void Compress(Answer& answer, const QByteArray& accept_encoding) const;

  const EventSink sink_;

  mutable std::mutex mutex_;  // guards what follows
  std::unique_ptr<TcpListener> listener_;
  QString root_, document_;
  QStringList clients_;
  QString connections_, last_error_;
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Worker> connections_threads_;  // finished ones go at the next connection

  std::mutex relay_;  // one request with 1C at a time
  std::mutex answer_mutex_;
  std::condition_variable answer_ready_;
  std::optional<Answer> answer_;
  bool stopping_ = false;

  std::jthread listen_thread_;
};

// The port and interface of the listener: $TILLON_RELAYON_PORT, else 80; $TILLON_RELAYON_INTERFACE
// "loopback" for this machine only, else every interface.
uint16_t ListenPort();
Interface ListenInterface();

}  // namespace tillon::relayon
