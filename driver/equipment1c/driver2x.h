// The adapters behind Fiskora1C17 (interface 2.x, revision 2001) and Fiskora1C22 (2.2, revision
// 2002). Each owns one driver object for all its devices, keeps the settings that 1C sets until
// Open copies them into a new device, and answers every operation true, or false with the last
// error.
#pragma once

#include <QString>
#include <memory>

#include "driver/equipment1c/devices_adapter.h"

namespace tillon::driver::onec {

// Holds no device state of its own: settings sit in the inherited FParams and devices in the
// inherited FDevices. The destructor is defined in the source file, as is the constructor that
// does the real set-up.
class TDriver1Cst17 : public DevicesAdapter {
 public:
  // Raises what creating the driver object raises.
  TDriver1Cst17() : TDriver1Cst17(21) {}
  ~TDriver1Cst17();

  QString GetVersion();
  int32_t GetLastError(QString& description);
  bool GetParameters(QString& parameters);
  // Call before Open; a value set later waits in the adapter until the next Open.
  bool SetParameter(const QString& name, const Variant& value);
  bool Open(QString& device_id);
  bool GetLineLength(const QString& device_id, int32_t& length);
  bool OpenCashDrawer(const QString& device_id, int32_t drawer);
  bool PrintXReport(const QString& device_id);
  bool PrintTextDocument(const QString& device_id, const QString& package);
  bool ProcessCheck(const QString& device_id, const QString& cashier, bool electronically,
                    const QString& package, int32_t& check_number, int32_t& session_number,
                    QString& fiscal_sign, QString& address_site_inspections);

  // Writes straight into the caller's variables, so use them only when the answer is true.
  bool GetCurrentStatus(const QString& device_id, int32_t& check_number, int32_t& session_number,
                        int32_t& session_state, QString& status);

  // Interface 2.x.
  bool GetDataKKT(const QString& device_id, QString& parameters);
  bool OperationFN(const QString& device_id, int32_t type, const QString& cashier, const QString& parameters);
  bool ProcessCorrectionCheck(const QString& device_id, const QString& cashier, const QString& package,
                              int32_t& check_number, int32_t& session_number, QString& fiscal_sign,
                              QString& address_site_inspections);
  // The opening and closing forms take the cashier's name directly and give back the session and
  // document numbers.
  bool OpenShiftFN(const QString& device_id, const QString& cashier, int32_t& session, int32_t& document);
  bool CloseShiftFN(const QString& device_id, const QString& cashier, int32_t& session, int32_t& document);
  bool CashInOutcome(const QString& device_id, double amount);
  bool ReportCurrentStatusOfSettlements(const QString& device_id);

 protected:
  // For this class and TDriver1Cst22. The number picks the class name used by the base and, when
  // it is 22, the 2.2 parameter rows.
  explicit TDriver1Cst17(int bpo_version);

  // The driver's log path as read at construction; GetParameters offers it as a default.
  QString FLogFile;
};

// Methods here that share a name with the base but take other parameters hide the base's form:
// CashInOutcome on this class needs the input argument, and the two-argument form is reached only
// through TDriver1Cst17.
class TDriver1Cst22 : public TDriver1Cst17 {
 public:
  TDriver1Cst22();

  bool OpenShift(const QString& device_id, const QString& input, QString& output, int32_t& session,
                 int32_t& document);
  // input and output are packages passed to and from the device as text; the numbers also come
  // back separately.
  bool CloseShift(const QString& device_id, const QString& input, QString& output, int32_t& session,
                  int32_t& document);
  bool CashInOutcome(const QString& device_id, const QString& input, double amount);
  bool ReportCurrentStatusOfSettlements(const QString& device_id, const QString& input, QString& output);
  bool GetDataKKT(const QString& device_id, QString& parameters);
  // Takes no cashier, unlike the base's form, which accepts one and ignores it.
  bool OperationFN(const QString& device_id, int32_t type, const QString& parameters);
  bool ProcessCorrectionCheck(const QString& device_id, const QString& package, int32_t& check_number,
                              int32_t& session_number, QString& fiscal_sign,
                              QString& address_site_inspections);
  // ExecuteCheckKM works with the same device, so pass the same ID to both.
  bool OpenSessionRegistrationKM(const QString& device_id, const QString& parameters);
  bool ExecuteCheckKM(const QString& device_id, const QString& marks, QString& results);
  // Does nothing: the session ends with the next receipt.
  bool CloseSessionRegistrationKM(const QString& device_id);
};

}  // namespace tillon::driver::onec
