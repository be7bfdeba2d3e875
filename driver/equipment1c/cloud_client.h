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
// connection with the client certificate; the service's certificate and name are verified.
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
  // Asks for a status at most RetryCount times, waiting RetryTimeout seconds after each 202.
  // Returns the 200 answer, or the last other answer, or nothing when no request was made.
  std::optional<TODAnswer> Poll(const std::function<TODAnswer()>& ask) const;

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
  void SendDocument(const QString& id, const QString& json, TODDocStatus2& status, bool correction) const;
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
  QByteArray Submit(const QString& path, const QString& id, const QString& json, bool log_json) const;
};

// A client set up from the device's cloud settings.
TODClient2 ODClient2(const TDeviceParams17& params);

}  // namespace tillon::driver::onec
