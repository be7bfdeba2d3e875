// The EDO Lite and true-api stand over TLS, with a signer's certificate in the 1C stand's store.
#pragma once

#include <QCryptographicHash>

#include "cashier/compiled/document_exchange/tests/exchange_fixture.h"
#include "platform/io/http.h"
#include "platform/storage/files.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/test_certificates.h"

namespace tillon::cashier {

// Starts a Python stand for a test and lets the attached shop reach it over TLS. Construction
// makes the certificates, starts the peer with them and sets TILLON_CA_FILE, but attaches no shop:
// a derived fixture does that through AttachToStand or Attach. Steer posts commands that prepare
// answers or return the stand's state, and Requests lists the calls found in that state.
class EdoStandTest : public ExchangeTest {
 protected:
  explicit EdoStandTest(const QStringList& more = {})
      : peer_(
            u"stands/edo/edo_server.py"_s,
            certificates_.ServerArguments() + QStringList{u"--signers-ca"_s, certificates_.ca_file} + more) {
    qputenv("TILLON_CA_FILE", certificates_.ca_file.toLocal8Bit());
  }
  // The variable belongs to the whole process, so it is removed before the next test can pick up
  // this test's CA path.
  ~EdoStandTest() override { qunsetenv("TILLON_CA_FILE"); }

  // The shop with both services at the stand and the signer's certificate for register 1.
  void AttachToStand(Json settings = Json::object(), Json exchange = Json::object()) {
    Json base_settings = {{"адрессервераэдо", Server().toStdString()},
                          {"адрессервераtrueapi", (Server() + u"/true-api"_s).toStdString()}};
    // update replaces whole top-level keys: an empty адрессервераэдо blanks that address and
    // leaves the true-api one alone.
    if (settings.is_object()) base_settings.update(settings);
    Json base_exchange = {
        {"store",
         {{{"certificate", certificates_.client_file.toStdString()},
           {"key", certificates_.client_key_file.toStdString()},
           {"chain", certificates_.ca_file.toStdString()}}}},
        {"certificates", {{"1", {{"Отпечаток", Thumbprint().toStdString()}, {"Пароль", ""}}}}}};
    // The same holds here: a caller's "certificates" would replace the entry of register 1, while
    // "platform_version" is simply added.
    if (exchange.is_object()) base_exchange.update(exchange);
    Attach(base_settings, base_exchange);
  }
  QString Server() const { return u"https://127.0.0.1:"_s + QString::number(peer_.Port()); }

  // The SHA-1 of the signer's certificate, in upper-case hexadecimal.
  QString Thumbprint() const {
    // The thumbprint is taken over the binary certificate, so the PEM frame is removed and the
    // Base64 decoded first; Qt's decoder skips the line breaks. This relies on the file holding
    // one certificate.
    QByteArray pem = ReadFile(certificates_.client_file);
    pem.replace("-----BEGIN CERTIFICATE-----", "").replace("-----END CERTIFICATE-----", "");
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromBase64(pem), QCryptographicHash::Sha1).toHex().toUpper());
  }
  // The certificate object of the configuration.
  Value Certificate(const QString& thumbprint, const QString& pin = {}) const {
    return NewObject(u"Структура", u"Отпечаток, Пароль"_s, thumbprint, pin);
  }

  Json Steer(const QString& command, const Json& value = Json::object()) {
    const HttpResponse response = SendHttp({.method = "POST",
                                            .url = peer_.Url(u"/stand/" + command),
                                            .headers = {{"Content-Type", "application/json"}},
                                            .body = QByteArray::fromStdString(value.dump()),
                                            .ca_file = certificates_.ca_file});
    // Throwing makes a mistyped or refused command fail the test at once, not leave it running on
    // an unprepared stand.
    if (response.status != 200) throw Error(u"The stand refused " + command);
    return Json::parse(response.body.toStdString());
  }
  // The requests that reached the stand, as "METHOD target".
  QStringList Requests() {
    QStringList seen;
    // Stand commands are not in this list; otherwise the tests that expect it to be empty would
    // see their own.
    const Json state = Steer(u"state"_s);
    for (const Json& request : state["requests"])
      seen << QString::fromStdString(request["method"].get<std::string>() + " " +
                                     request["target"].get<std::string>());
    return seen;
  }

  // Must stay declared before peer_: members are built in declaration order, and the peer's
  // arguments read these file paths.
  TestCertificates certificates_;
  PythonPeer peer_;
};

}  // namespace tillon::cashier
