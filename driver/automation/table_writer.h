// The interface through which the device-table manager reads and writes the device's tables. The
// driver object serves it with the members of its own interface of the same names, so every call
// logs and behaves exactly as that member; a failure raises AutomationError.
#pragma once

#include "driver/automation/fiskora49.h"

namespace tillon::driver {

class ITableWriter : public virtual Unknown {
 public:
  virtual int32_t GetTableNumber() = 0;
  virtual void SetTableNumber(int32_t value) = 0;
  virtual int32_t GetFieldNumber() = 0;
  virtual void SetFieldNumber(int32_t value) = 0;
  virtual int32_t GetRowNumber() = 0;
  virtual void SetRowNumber(int32_t value) = 0;
  virtual int32_t GetResultCode() = 0;
  virtual QString GetResultCodeDescription() = 0;
  virtual QString GetTableName() = 0;
  virtual QString GetFieldName() = 0;
  virtual int32_t GetFieldSize() = 0;
  virtual bool GetFieldType() = 0;
  virtual int32_t GetMAXValueOfField() = 0;
  virtual int32_t GetMINValueOfField() = 0;
  virtual int32_t GetValueOfFieldInteger() = 0;
  virtual void SetValueOfFieldInteger(int32_t value) = 0;
  virtual QString GetValueOfFieldString() = 0;
  virtual void SetValueOfFieldString(const QString& value) = 0;
  virtual QString GetSerialNumber() = 0;
  virtual void SetSerialNumber(const QString& value) = 0;
  virtual DateTime GetECRSoftDate() = 0;
  virtual QString GetECRSoftVersion() = 0;
  virtual int32_t GetECRBuild() = 0;
  virtual QString GetUDescription() = 0;
  virtual int32_t ReadTable() = 0;
  virtual int32_t WriteTable() = 0;
  virtual int32_t GetTableStruct() = 0;
  virtual int32_t InitTable() = 0;
  virtual int32_t GetECRStatus() = 0;
  virtual int32_t GetDeviceMetrics() = 0;
};

}  // namespace tillon::driver
