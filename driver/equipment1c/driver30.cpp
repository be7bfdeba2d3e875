/*
 * Passes 1C's 3.x calls on to device methods, mostly the 32 ones, with packages going in and
 * coming out as text. SetParameter fills FParams, Open adds the format version and makes a device
 * from the record, and later calls name that device by its ID. Each goes through the OnDevice of
 * DevicesAdapter, whose bool is the answer to 1C; the error itself is read with GetLastError.
 * GetDescription stands apart: it needs no opened device and asks a driver object of its own.
 */
#include "driver/equipment1c/driver30.h"

#include <cstdlib>
#include <pugixml.hpp>

#include "driver/common/driver_error.h"
#include "driver/common/log_file.h"
#include "driver/equipment1c/xml_values.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

namespace {

// Where the maker's driver can be downloaded; an installation's value.
QString DownloadURL() {
  // getenv gives null for an unset variable, and the result is then an empty string, which
  // GetDescription still writes as an attribute. fromUtf8 copies the text, so the environment's
  // buffer is not kept.
  const char* value = std::getenv("TILLON_FISKORA_DOWNLOAD_URL");
  return value != nullptr ? QString::fromUtf8(value) : QString();
}

}  // namespace

// Starts from Defaults, unlike TDriver1Cst17 with its zeroed record, so a setting that 1C never
// sends keeps its default when Open runs.
TDriver1Cst30::TDriver1Cst30() : DevicesAdapter(u"TDriver1Cst30"_s, 32) {
  FParams = TDeviceParams17::Defaults();
  FLogger.Debug(u"Create");
}

TDriver1Cst30::~TDriver1Cst30() = default;

bool TDriver1Cst30::GetDescription(QString& description) {
  // Only 34 is shown as 3.7; any other format version, including one added later, reads as 3.2
  // until a case is added here.
  const QString version = FFormatVersion == 34 ? u"3.7"_s : u"3.2"_s;
  const QString name = u"Корвел-Т: Драйвер ККТ с передачей данных в ОФД "_s + version + u" (Win32)"_s;
  // A separate driver object that lives until the return, so the version and log settings read
  // below come from it and not from the object behind FDevices.
  const IFiskora49 fresh = Fiskora_create();
  const QString driver_version = fresh.Get(F::DriverVersion);
  const QString log_file = fresh.Get(F::ComLogFile);
  // Takes whichever separator comes last, since a path may use either kind. lastIndexOf gives -1
  // for one that is absent, so the larger index is the real one: in "C:/logs/a.log" the results
  // are 7 and -1, and left(7) keeps "C:/logs".
  const qsizetype slash = std::max(log_file.lastIndexOf(u'/'), log_file.lastIndexOf(u'\\'));
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("DriverDescription");
  SetAttribute(node, "Name", name);
  SetAttribute(node, "Description", name);
  SetAttribute(node, "EquipmentType", u"ККТ"_s);
  SetAttribute(node, "IntegrationComponent", u"true"_s);
  SetAttribute(node, "MainDriverInstalled", u"true"_s);
  SetAttribute(node, "DriverVersion", driver_version);
  // The adapter has no version number of its own here, so the driver's version fills both
  // attributes.
  SetAttribute(node, "IntegrationComponentVersion", driver_version);
  SetAttribute(node, "DownloadURL", DownloadURL());
  // With no separator at all slash is -1, and the path is left empty: a bare file name has no
  // folder to report.
  SetAttribute(node, "LogPath", slash < 0 ? QString() : log_file.left(slash));
  SetAttribute(node, "LogIsEnabled", To1Cbool(fresh.Get(F::LogOn)));
  description = XmlText(document);
  return true;
}

// Reading does not reset the error, so 1C may ask more than once.
int32_t TDriver1Cst30::GetLastError(QString& description) {
  description = ErrorText();
  FLogger.Debug(u"GetLastError "_s + description);
  return FResultCode;
}

bool TDriver1Cst30::GetParameters(QString& parameters) {
  FLogger.Debug(u"GetParameters");
  parameters = ParamListXml();
  return true;
}

// Stores into the adapter's record only. A name without a matching row is ignored and the answer
// is still true, so a misspelt name shows up only in the log.
bool TDriver1Cst30::SetParameter(const QString& name, const Variant& value) {
  GlobalLogger().Debug(u"SetParameter  "_s + name + u" "_s + TracedValue(name, value));
  return Guarded([&] {
    for (const ParamRow& row : ParamRows()) {
      if (name == QLatin1StringView(row.name)) row.store(FParams, value);
    }
  });
}

bool TDriver1Cst30::Open(QString& device_id) {
  GlobalLogger().Debug(u"Open");
  FLogger.Debug(u"Open");
  // Copied at the last moment, so the device gets the format version in force at Open, even if it
  // was changed after the settings were sent.
  FParams.FormatVersion = FFormatVersion;
  return OpenDevice(device_id, true);
}

bool TDriver1Cst30::GetDataKKT(const QString& device_id, QString& parameters) {
  FLogger.Debug(u"GetDataKKT "_s + device_id);
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.GetDataKKT32(parameters); }, u"GetDataKKT Error");
  // Logged after a failure too, so this entry alone does not prove that the table was read; look
  // for the error entry as well.
  FLogger.Debug(u"TableParametersKKT  "_s + parameters);
  return done;
}

bool TDriver1Cst30::OperationFN(const QString& device_id, int32_t type, const QString& parameters) {
  FLogger.Debug(u"OperationFN");
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.OperationFN32(type, parameters); },
      u"OperationFN Error");
  FLogger.Debug(u"OperationFN.end");
  return done;
}

bool TDriver1Cst30::OpenShift(const QString& device_id, const QString& input, QString& output) {
  FLogger.Debug(u"OpenShift");
  return OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.OpenShift32(input, output); }, u"OpenShift Error");
}

// The log names this operation in two ways: it starts as CloseShift, while the end and error texts
// say CloseShiftFN. Search for both when tracing a shift.
bool TDriver1Cst30::CloseShift(const QString& device_id, const QString& input, QString& output) {
  FLogger.Debug(u"CloseShift");
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.CloseShiftFN32(input, output); },
      u"CloseShiftFN Error");
  FLogger.Debug(u"CloseShiftFN.end");
  return done;
}

// Shares ProcessCheck32 with ProcessCorrectionCheck. The third argument tells them apart, false
// for an ordinary receipt and true for a correction, so a change in that method affects both.
bool TDriver1Cst30::ProcessCheck(const QString& device_id, bool electronically, const QString& package,
                                 QString& output) {
  FLogger.Debug(u"ProcessCheck");
  const bool done = OnDevice(
      device_id, true,
      [&](TDevice1C3& device) { device.ProcessCheck32(electronically, package, false, output); },
      u"ProcessCheck Error");
  FLogger.Debug(u"ProcessCheck.end");
  return done;
}

// 1C gives no electronic flag for corrections in this call, so false is passed for it.
bool TDriver1Cst30::ProcessCorrectionCheck(const QString& device_id, const QString& package,
                                           QString& output) {
  FLogger.Debug(u"ProcessCorrectionCheck");
  FLogger.Debug(u"Package: "_s + package);
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.ProcessCheck32(false, package, true, output); },
      u"ProcessCorrectionCheck Error");
  FLogger.Debug(u"ProcessCorrectionCheck.end");
  return done;
}

// CashInOutcome32 takes the amount first and the package second, the reverse of CashInOutcome2x
// with its cashier and amount.
bool TDriver1Cst30::CashInOutcome(const QString& device_id, const QString& input, double amount) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.CashInOutcome32(amount, input); });
}

bool TDriver1Cst30::PrintXReport(const QString& device_id, const QString& input) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.PrintXReport32(input); });
}

bool TDriver1Cst30::GetCurrentStatus(const QString& device_id, const QString& input, QString& output) {
  FLogger.Debug(u"GetCurrentStatus");
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.GetCurrentStatus32(input, output); },
      u"GetCurrentStatus Error");
  FLogger.Debug(u"GetCurrentStatus.end");
  return done;
}

// The input package is written to the log before the device is selected, so it can be found there
// even when the call fails.
bool TDriver1Cst30::ReportCurrentStatusOfSettlements(const QString& device_id, const QString& input,
                                                     QString& output) {
  FLogger.Debug(u"ReportCurrentStatusOfSettlements "_s + input);
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.ReportCurrentStatusOfSettlements32(input, output); },
      u"ReportCurrentStatusOfSettlements Error");
  FLogger.Debug(u"ReportCurrentStatusOfSettlements.end");
  return done;
}

// This interface version passes no drawer number, so drawer 0 is always the one opened.
bool TDriver1Cst30::OpenCashDrawer(const QString& device_id) {
  return OnDevice(device_id, false, [&](TDevice1C3& device) { device.OpenCashDrawer(0); });
}

// length changes only if the device answers; after an error it keeps the caller's value.
bool TDriver1Cst30::GetLineLength(const QString& device_id, int32_t& length) {
  return OnDevice(device_id, false, [&](TDevice1C3& device) { length = device.GetLineLength(); });
}

bool TDriver1Cst30::PrintCheckCopy(const QString& device_id, const QString& number) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.PrintCheckCopy(number); });
}

bool TDriver1Cst30::PrintTextDocument(const QString& device_id, const QString& package) {
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.PrintTextDocument32(package); },
      u"PrintTextDocument Error");
  FLogger.Debug(u"PrintTextDocument.end");
  return done;
}

// The adapter keeps no record of an open session, so it does not check the order of the KM calls
// below; it passes each one to the device named by the ID.
bool TDriver1Cst30::OpenSessionRegistrationKM(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.OpenSessionRegistrationKM3(); });
}

// Does real work on the device, unlike the 2.2 adapter, where closing the session runs an empty
// step.
bool TDriver1Cst30::CloseSessionRegistrationKM(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.CloseSessionRegistrationKM3(); });
}

bool TDriver1Cst30::RequestKM(const QString& device_id, const QString& request, QString& result) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.RequestKM(request, result); });
}

// result and status are the caller's own variables, filled by the device, so they mean something
// only when the answer is true.
bool TDriver1Cst30::GetProcessingKMResult(const QString& device_id, QString& result, int32_t& status) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.GetProcessingKMResult(result, status); });
}

// guid and type go to the device unchecked, so a wrong value can be rejected only there.
bool TDriver1Cst30::ConfirmKM(const QString& device_id, const QString& guid, int32_t type) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.ConfirmKM(guid, type); });
}

}  // namespace tillon::driver::onec
