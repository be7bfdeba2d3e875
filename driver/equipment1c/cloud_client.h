// The client of the cloud fiscalisation service for interface 3.x: a receipt, a correction or a
// marking-code check becomes signed JSON, is posted over HTTPS with the client certificate, and
// its status is asked for until the service has processed it.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "driver/common/logger.h"
#include "driver/equipment1c/cloud_documents.h"
#include "driver/equipment1c/cloud_records.h"
#include "driver/equipment1c/device_params.h"
#include "driver/equipment1c/positions.h"
#include "driver/equipment1c/positions_2x.h"

namespace tillon::driver::onec {

// The JSON texts that are posted. Strings are escaped by the JSON rules and the text is UTF-8.
// The receipt builder raises for an "excise" that is no decimal number.
QString GetJsonODCheck(const TPositions1C3& positions, const QString& inn, const QString& group,
                       const QString& key_name);
QString GetJsonODCorrection(const TCheckCorrectionParamsRec3& correction, const QString& inn,
                            const QString& group, const QString& key_name);
// The first client's JSON: members written as "name": value, separated by "," alone; its texts
// are escaped by the JSON rules.
QString GetJsonDoc1C(const TPositions1C& positions, const QString& inn, const QString& group,
                     const QString& key_name);
QString GetJsonCorrection1C(const TCheckCorrectionParamsRec22& correction, const QString& inn,
                            const QString& group, const QString& key_name);
// "2024-03-05T14:07:09".
QString DateTimeToJson(DateTime value);

// A status body read into its record. Raises "Empty answer", "Json parse error: no field " and the
// name, or the reader's error for a body that is no JSON object.
// The first client's status has no "documentIndex" and "processedAt".
TODDocStatus2 ParseDocStatus(const QByteArray& body, bool first_client = false);
TKMCheckDocStatus ParseKMCheckDocStatus(const QByteArray& body);

// An answer of the service: its HTTP status, and a text and a body as the clients log them.
struct TODAnswer {
  int code = 0;
  QString text;  // the body on success, the status line on an HTTP error
  QString body;
};

// The settings and the transport that both clients share. Each request opens its own TLS
// connection with the client certificate; the service's certificate and name are verified, and
// the request may take TILLON_FISKORA_OD_TIMEOUT seconds at most.
//
// A document goes to the service once. Until the service confirms it, its id is kept on disk
// beside a digest of what was posted (the server, the path, the taxpayer and the JSON without its
// id), so that a send of the same document, in this process or after a restart, asks the status
// under that id first and takes the document the service holds. A send whose answer was lost (a
// time-out or a dropped connection after the request went out) is settled the same way and never
// reported as a plain failure.
class TODClientBase {
 public:
  QString CertFileName, KeyFileName, KeyName, SignKeyFileName, Group, Inn;
  int RetryTimeout = 0;  // seconds between two status requests
  int RetryCount = 0;    // status requests at most

  // Stored with a "/" at its end.
  void SetServer(const QString& value);
  const QString& Server() const { return FServer; }
  // The server, the files, the account and the retries from the device's cloud settings.
  void Configure(const TDeviceParams17& params);

 protected:
  explicit TODClientBase(QString logger_name) : FLogger(std::move(logger_name)) {}

  // Base URL and `path`; raises when no base URL is set.
  QString Url(const QString& path) const;
  // Posts the UTF-8 bytes of `json`, signed; also logs the signature when `log_signature`.
  TODAnswer Post(const QString& url, const QString& json, bool log_signature) const;
  TODAnswer Get(const QString& url) const;
  // Asks for a status at most RetryCount times (at least once when `at_least_once`), waiting
  // RetryTimeout seconds after each 202. Returns the 200 answer, or the last other answer, or
  // nothing when no request was made.
  std::optional<TODAnswer> Poll(const std::function<TODAnswer()>& ask, bool at_least_once = false) const;

  // The JSON of the document under a given id.
  using JsonFor = std::function<QString(const QString& id)>;
  // Posts the document to `path` under the id of an unconfirmed earlier send of the same document,
  // else under `fresh_id`, and hands the body of the service's 200 status answer to `take`; the
  // document stays unconfirmed until `take` returns. Raises, with the document kept as
  // unconfirmed, while the service's result is not known; `send_error` makes the text of a
  // refusal, after which nothing is kept.
  void Submit(const QString& path, const QString& fresh_id, const JsonFor& json_for, bool log_json,
              bool log_signature, const std::function<QString(const TODAnswer&)>& send_error,
              const std::function<void(const QByteArray&)>& take) const;

  QString FServer;
  TLogger FLogger;
};

// The client of interface 2.2. Each call blocks its caller through the post and the status
// requests, and raises when the service does not confirm the document.
class TODClient : public TODClientBase {
 public:
  TODClient() : TODClientBase(u"TODClient"_s) {}

  void SendDocument1C(const TPositions1C& positions, TODDocStatus2& status) const;
  void SendCorrection1C(const TCheckCorrectionParamsRec22& correction, TODDocStatus2& status) const;

 private:
  void SendDocument(const QString& path, const QString& id, const JsonFor& json_for,
                    TODDocStatus2& status) const;
};

// The client of interface 3.x, with the same contract.
class TODClient2 : public TODClientBase {
 public:
  TODClient2() : TODClientBase(u"TODClient2"_s) {}

  void SendDocument1C(const TPositions1C3& positions, TODDocStatus2& status) const;
  void SendCorrection1C(const TCheckCorrectionParamsRec3& correction, TODDocStatus2& status) const;
  // A correction of format 1.2 given as a receipt package, to the corrections path.
  void SendCorrection1C_ffd12(const TPositions1C3& positions, TODDocStatus2& status) const;
  void SendKMCheck(const TKMCheckQueryRec& query, TKMCheckDocStatus& status) const;

 private:
  void Send(const QString& path, const QString& id, const JsonFor& json_for, bool log_json,
            const std::function<void(const QByteArray&)>& take) const;
};

// A client set up from the device's cloud settings.
TODClient2 ODClient2(const TDeviceParams17& params);

}  // namespace tillon::driver::onec
