// The client of the cloud fiscalisation service for interface 3.x: a receipt, a correction or a
// marking-code check becomes signed JSON, is posted over HTTPS with the client certificate, and
// its status is asked for until the service has processed it.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "driver/common/logger.h"
#include "driver/equipment1c/cloud_documents.h"
#include "driver/equipment1c/cloud_records.h"
#include "driver/equipment1c/device_params.h"
#include "driver/equipment1c/positions.h"

namespace tillon::driver::onec {

// The JSON texts that are posted. Strings are escaped by the JSON rules and the text is UTF-8.
// The receipt builder raises for an "excise" that is no decimal number.
QString GetJsonODCheck(const TPositions1C3& positions, const QString& inn, const QString& group,
                       const QString& key_name);
QString GetJsonODCorrection(const TCheckCorrectionParamsRec3& correction, const QString& inn,
                            const QString& group, const QString& key_name);
// "2024-03-05T14:07:09".
QString DateTimeToJson(DateTime value);

// A status body read into its record. Raises "Empty answer", "Json parse error: no field " and the
// name, or the reader's error for a body that is no JSON object.
TODDocStatus2 ParseDocStatus(const QByteArray& body);
TKMCheckDocStatus ParseKMCheckDocStatus(const QByteArray& body);

// One client a device; the device copies its settings in before each use. Each call blocks its
// caller through the post and the status requests, and raises when the service does not confirm
// the document: a failure is never reported as a document sent.
class TODClient2 {
 public:
  TODClient2() : FLogger(u"TODClient2"_s) {}

  QString CertFileName, KeyFileName, KeyName, SignKeyFileName, Group, Inn;
  int RetryTimeout = 0;  // seconds between two status requests
  int RetryCount = 0;    // status requests at most

  // Stored with a "/" at its end.
  void SetServer(const QString& value);
  const QString& Server() const { return FServer; }

  void SendDocument1C(const TPositions1C3& positions, TODDocStatus2& status) const;
  void SendCorrection1C(const TCheckCorrectionParamsRec3& correction, TODDocStatus2& status) const;
  // A correction of format 1.2 given as a receipt package, to the corrections path.
  void SendCorrection1C_ffd12(const TPositions1C3& positions, TODDocStatus2& status) const;
  void SendKMCheck(const TKMCheckQueryRec& query, TKMCheckDocStatus& status) const;

 private:
  // Posts `json` signed; raises "Ошибка отправки документа: " unless the service answers 201.
  void Send(const QString& url, const QString& json) const;
  // Asks for the status until it is 200 and returns its body.
  QByteArray CheckDocStatus(const QString& url) const;
  QByteArray Submit(const QString& path, const QString& id, const QString& json, bool log_json) const;

  QString FServer;
  TLogger FLogger;
};

// A client set up from the device's cloud settings.
TODClient2 ODClient2(const TDeviceParams17& params);

}  // namespace tillon::driver::onec
