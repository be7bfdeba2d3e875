// The fast-payment server's stand over HTTPS, trusted through the installation's extra CA file.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/io/http.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/testing.h"

namespace tillon::driver {

using Json = nlohmann::ordered_json;

class FastPayServer {
 public:
  // Certificates of another `folder` come from an authority of their own.
  explicit FastPayServer(const QString& folder = u"certificates"_s)
      : certificates_(folder), peer_(u"stands/sbp/sbp_server.py"_s, certificates_.ServerArguments()) {
    Trust();
  }
  // Makes HTTPS trust this server's authority, and only that one beside the system's.
  void Trust() const { qputenv("TILLON_CA_FILE", certificates_.ca_file.toUtf8()); }
  QString Url() const { return peer_.Url(u"/"); }
  // The next answer: "no-json", "bare-error" or "http-500".
  void Next(const char* kind) {
    HttpRequest request{.method = "POST", .url = peer_.Url(u"/control")};
    request.body = QByteArray::fromStdString(Json{{"next", kind}}.dump());
    SendHttp(request);
  }
  // The requests received, in order.
  Json Journal() {
    const HttpResponse response = SendHttp({.url = peer_.Url(u"/journal")});
    return Json::parse(response.body.toStdString());
  }

 private:
  TestCertificates certificates_;
  PythonPeer peer_;
};

}  // namespace tillon::driver
