// The adapters behind Fiskora1C (interface 1.0) and Fiskora1C11 (interface 1.1, revision 1005).
// Each owns one driver object for all its devices and one device made at creation, which holds
// ID 1, so that the first Open hands out 2. Every operation answers true, or false with the last
// error.
#pragma once

#include <QString>
#include <memory>

#include "driver/equipment1c/adapter_core.h"
#include "driver/equipment1c/device1c.h"

namespace tillon::driver::onec {

class TDriver1Cst : public AdapterCore {
 public:
  // Raises what creating the driver object raises.
  TDriver1Cst() : TDriver1Cst(u"TDriver1Cst"_s) {}
  virtual ~TDriver1Cst();

  double FDiscountOnCheck = 0;

  QString GetVersion();
  QString GetLogPath() const;
  int32_t GetLastError(QString& description);
  // The settings from 1C's values array.
  bool Open(const Variant& values, QString& device_id);
  bool DeviceTest(const Variant& values, QString& description, QString& demo_mode);
  bool Close(const QString& device_id);
  bool CashInOutcome(const QString& device_id, double amount);
  bool CloseCheck(const QString& device_id, double cash, double card, double credit, double certificate);
  bool OpenCheck(const QString& device_id, bool fiscal, bool is_return, bool cancel_open,
                 int32_t& check_number, int32_t& session_number);
  bool PrintFiscalString(const QString& device_id, const QString& name, double quantity, double price,
                         double amount, int32_t department, float tax);
  bool PrintFiscalString2(const QString& device_id, const QString& name, double quantity, double price,
                          double amount, int32_t department, int32_t tax1, int32_t tax2, int32_t tax3,
                          int32_t tax4);
  bool PrintNonFiscalString(const QString& device_id, const QString& text);
  bool PrintXReport(const QString& device_id);
  bool OpenShift(const QString& device_id);
  bool PrintZReport(const QString& device_id);
  bool CancelCheck(const QString& device_id);
  bool CheckPrintingStatus(const QString& device_id);
  bool ContinuePrinting(const QString& device_id);
  bool OpenCashDrawer(const QString& device_id, int32_t drawer);
  bool LoadLogo(const Variant& values, const QString& file_name, bool center, int32_t& size,
                QString& description);
  bool OpenSession(const QString& device_id);
  bool DeviceControl(const QString& device_id, const QString& tx, QString& rx);
  bool DeviceControlHex(const QString& device_id, const QString& tx, QString& rx);

 protected:
  explicit TDriver1Cst(QString class_name);

  // The current device; a fresh one, neither connected nor selected, when there is none.
  TDevice1C3& GetDevice();
  TDevice1C3& SelectDevice(const QString& device_id);
  template <class Work>
  bool OnDevice(const QString& device_id, bool clear, Work&& work);
  // A device that lives only for `work`; the current device is not touched.
  template <class Work>
  bool OnTemporaryDevice(Work&& work);

  std::unique_ptr<TDevices1C> FDevices;
  TDevice1C3* FDevice = nullptr;
};

class TDriver1Cst11 : public TDriver1Cst {
 public:
  TDriver1Cst11();

  // The settings of the current device, which SetParameter wrote.
  bool Open(QString& device_id);
  // The settings stay with the adapter for the next Open: 1C may connect again without setting
  // them anew, and must then reach the same register, not the defaults' port.
  bool Close(const QString& device_id);
  bool DeviceTest(QString& description, QString& demo_mode);
  bool PrintBarCode(const QString& device_id, const QString& type, const QString& barcode);
  bool SetParameter(const QString& name, const Variant& value);
  // The table has no actions: any name answers true and does nothing.
  bool DoAdditionalAction(const QString& name);
  bool GetAdditionalActions(QString& actions);
  bool GetLineLength(const QString& device_id, int32_t& length);
  bool GetParameters(QString& parameters);
};

}  // namespace tillon::driver::onec
