// HTTP and HTTPS requests. Each one opens a connection of its own and is never repeated: whether a
// payment may be sent again is for the caller to decide.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/error.h"

namespace tillon {

struct HttpHeader {
  QByteArray name;
  QByteArray value;
};

// Bytes, since the peer decides their encoding.
struct HttpCredentials {
  QByteArray user;
  QByteArray password;
};

struct HttpProxy {
  QString host{};  // empty: a direct connection, whatever the environment says
  int port = 0;
  std::optional<HttpCredentials> credentials{};
};

struct ClientCertificate {
  QString file{};      // PEM, or PKCS #12 when named *.p12 or *.pfx; empty: none
  QString key_file{};  // PEM; empty when the key is in `file`
  QString password{};
};

// Bytes of the bodies. A total is 0 while it is unknown.
struct HttpProgress {
  int64_t sent, send_total;
  int64_t received, receive_total;
};

struct HttpRequest {
  QByteArray method = "GET";
  QString url{};  // http or https, already percent-encoded
  std::vector<HttpHeader> headers{};
  QByteArray body{};
  std::optional<HttpCredentials> basic_authentication{};  // sent at once, not after a challenge
  HttpProxy proxy{};
  // Both pass in real time. A total of zero sets no limit.
  Milliseconds connect_timeout = 60s;
  Milliseconds total_timeout = 0ms;
  // The server's certificate and name are always verified: against the system's roots and those of
  // this PEM file, or, when it is empty, of the file that $TILLON_CA_FILE names. This file and those
  // of the client certificate are read as ReadCertificateFile reads them (a regular file, through no
  // link that another account put there, of 1 MiB at most), and only for a request that may speak
  // TLS; one that is refused fails the request before anything is sent.
  QString ca_file{};
  ClientCertificate client_certificate{};
  // Cookies are kept along the way. A request made over https is never led to plain http.
  bool follow_redirects = false;
  // Called on the sending thread, also while nothing moves. What it raises ends the request.
  std::function<void(const HttpProgress&)> on_progress{};
};

struct HttpResponse {
  // The first header of that name, blind to case.
  std::optional<QByteArray> Header(QByteArrayView name) const;
  bool IsSuccess() const { return status >= 200 && status < 300; }

  int status = 0;
  QString status_line;  // "HTTP/1.1 404 Not Found"
  QString reason;       // "Not Found"
  std::vector<HttpHeader> headers;
  QByteArray body;
};

enum class HttpStage {
  kRequest,  // the request itself is unusable: its address, its method or a header
  kResolve,
  kConnect,
  kTls,
  kSend,
  kReceive,
  kTimeout,
  kCancelled,
};

// A request that got no whole answer.
class HttpError : public Error {
 public:
  HttpError(QStringView message, HttpStage stage, bool may_have_reached_server);
  ~HttpError() override;

  HttpStage Stage() const { return stage_; }
  // False only when it is certain that no byte of the request left.
  bool MayHaveReachedServer() const { return may_have_reached_server_; }

 private:
  HttpStage stage_;
  bool may_have_reached_server_;
};

// Returns the answer whatever its status, or raises HttpError. Callable from any thread; `stop`
// interrupts it at once.
HttpResponse SendHttp(const HttpRequest& request, std::stop_token stop = {});

// Every byte but letters, digits and "-._~" as "%XX".
QString PercentEncode(QByteArrayView bytes);
// The reverse. "+" and a "%" without two hexadecimal digits stay as they are.
QByteArray PercentDecode(QByteArrayView text);

}  // namespace tillon
