// The adapter behind Fiskora1C30: interface 3.x, revisions 3002 and 3007. It owns one driver
// object for all its devices and the device selected by the last call with a DeviceID. Every
// operation answers true, or false with the last error.
#pragma once

#include <QString>
#include <memory>

#include "driver/equipment1c/devices_adapter.h"

namespace tillon::driver::onec {

class TDriver1Cst30 : public DevicesAdapter {
 public:
  // Raises what creating the driver object raises.
  TDriver1Cst30();
  ~TDriver1Cst30();

  int32_t FFormatVersion = 30;

  int32_t GetInterfaceRevision() const { return FFormatVersion == 34 ? 3007 : 3002; }
  bool GetDescription(QString& description);
  int32_t GetLastError(QString& description);
  bool GetParameters(QString& parameters);
  bool SetParameter(const QString& name, const Variant& value);
  bool Open(QString& device_id);
  bool GetDataKKT(const QString& device_id, QString& parameters);
  bool OperationFN(const QString& device_id, int32_t type, const QString& parameters);
  bool OpenShift(const QString& device_id, const QString& input, QString& output);
  bool CloseShift(const QString& device_id, const QString& input, QString& output);
  bool ProcessCheck(const QString& device_id, bool electronically, const QString& package, QString& output);
  bool ProcessCorrectionCheck(const QString& device_id, const QString& package, QString& output);
  bool CashInOutcome(const QString& device_id, const QString& input, double amount);
  bool PrintXReport(const QString& device_id, const QString& input);
  bool GetCurrentStatus(const QString& device_id, const QString& input, QString& output);
  bool ReportCurrentStatusOfSettlements(const QString& device_id, const QString& input, QString& output);
  bool OpenCashDrawer(const QString& device_id);
  bool GetLineLength(const QString& device_id, int32_t& length);
  bool PrintCheckCopy(const QString& device_id, const QString& number);
  bool PrintTextDocument(const QString& device_id, const QString& package);
  bool OpenSessionRegistrationKM(const QString& device_id);
  bool CloseSessionRegistrationKM(const QString& device_id);
  bool RequestKM(const QString& device_id, const QString& request, QString& result);
  bool GetProcessingKMResult(const QString& device_id, QString& result, int32_t& status);
  bool ConfirmKM(const QString& device_id, const QString& guid, int32_t type);
};

}  // namespace tillon::driver::onec
