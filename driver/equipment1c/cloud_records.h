// The marking-code check records of the cloud fiscalisation service.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tillon::driver::onec {

struct TFractionalQuantityRec {
  int Numerator = 0, Denominator = 0;
};

// A marking code for the service to check.
struct TKMCheckQueryRec {
  QString id;    // the request's id at the service: a new GUID in braces
  QString GUID;  // 1C's, handed back in the answer
  int plannedStatus = 0;
  QByteArray ItemCode;
  std::optional<int> quantityMeasurementUnit;
  std::optional<double> quantity;
  std::optional<TFractionalQuantityRec> fractionalQuantity;

  QString ToJSON(const QString& inn, const QString& group, const QString& key_name) const;
};

struct TOIsmResponse {
  std::optional<int> resultCode, itemCodeType, oismStatus, processingResults;
  std::optional<QString> itemId;
};

struct TKMCheckDocStatus {
  QString id, GUID;
  int fsCheckStatus = 0, fsCheckStatusCause = 0, fsItemCodeType = 0, checkResult = 0, oismCheckResultCode = 0;
  std::optional<TOIsmResponse> oismResponse;
};

}  // namespace tillon::driver::onec
