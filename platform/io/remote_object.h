// Calls by name to an object that another program serves over TCP: what stands in for the late-bound
// dispatch of an automation server reached across the network.
//
// Wire form, both ways: a message is a 4-byte big-endian length and that many bytes of UTF-8 JSON.
// The client's first message asks for the object, {"object": class_id}, and the server answers {}
// or {"error": text}. Each call then is {"call": name, "args": [value...]} (a property written is
// {"put": name, "args": [value]}) and its answer {"result": value, "args": [value...]}, the
// arguments as the server left them (so by-reference ones come back), or {"error": text}. A value
// is null, a JSON integer or a JSON string.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/error.h"

namespace tillon {

class TcpSocket;

using RemoteValue = std::variant<std::monostate, int64_t, QString>;

// The server refused the object or a call; the message is the server's.
class RemoteCallError : public Error {
 public:
  using Error::Error;
  ~RemoteCallError() override;
};

// Used by one thread at a time. A lost or broken connection raises StreamClosedError or
// TimeoutError, and the object is then no longer Connected.
class RemoteObject {
 public:
  // Connects and asks for the object `class_id`; raises as TcpSocket does, or RemoteCallError.
  RemoteObject(const QString& host, uint16_t port, const QString& class_id, Milliseconds timeout);
  ~RemoteObject();

  bool Connected() const { return socket_ != nullptr; }

  // Every argument is sent and comes back as the server left it; one that the answer does not
  // carry comes back null. Each call waits up to `timeout` for its answer.
  RemoteValue Call(const QString& name, std::vector<RemoteValue>& args, Milliseconds timeout);
  RemoteValue Call(const QString& name, Milliseconds timeout) {
    std::vector<RemoteValue> none;
    return Call(name, none, timeout);
  }
  void Put(const QString& name, const RemoteValue& value, Milliseconds timeout);

  void Close();

 private:
  QByteArray Exchange(const QByteArray& message, Milliseconds timeout);

  std::unique_ptr<TcpSocket> socket_;
};

// A value as a number: an integer, or a text of digits. Raises Error otherwise.
int64_t RemoteInteger(const RemoteValue& value);
// A value as a text: a number is written in decimal, null is empty.
QString RemoteText(const RemoteValue& value);

}  // namespace tillon
