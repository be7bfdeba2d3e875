/*
 * Passes 1C's 2.x calls on to device methods through the OnDevice of DevicesAdapter, with logging
 * around many of them. Settings gather in FParams through SetParameter, and Open then makes a
 * device from them, so the order is SetParameter, Open, operations by device ID. Results come back
 * through reference parameters, and the bool tells whether the call succeeded. TDriver1Cst22
 * builds on TDriver1Cst17 and replaces several operations with forms that call the device's 22
 * methods. FBPOVersion decides which parameter rows both of them accept and list.
 */
#include "driver/equipment1c/driver2x.h"

#include "driver/common/driver_error.h"
#include "driver/common/log_file.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

// Serves both classes: 22 selects the name TDriver1Cst22, while any other number, such as the 21
// of the public constructor, gives TDriver1Cst17. The log path is read from the driver object
// once, so FLogFile does not follow a later change there.
TDriver1Cst17::TDriver1Cst17(int bpo_version)
    : DevicesAdapter(bpo_version == 22 ? u"TDriver1Cst22"_s : u"TDriver1Cst17"_s, bpo_version) {
  FLogFile = FDevices->FDriver.Get(F::ComLogFile);
  // Nothing set yet: a device opened now works with an all-zero record.
  FParams = TDeviceParams17{};
  // The braces above still apply whatever default initialisers TDeviceParams17 declares, so the
  // fields that must start at zero or false are set one by one. A new field with a nonzero default
  // needs a line here too.
  FParams.Port = FParams.Baudrate = FParams.Timeout = FParams.TCPPort = FParams.QRCodeDotWidth = 0;
  FParams.EnablePaymentSignPrint = FParams.ODTaxOSN = false;
  FParams.ODRetryCount = FParams.ODRetryTimeout = FParams.CheckFontNumber = FParams.ODFFDVersion = 0;
  FParams.EnableNonFiscalHeader = FParams.EnableNonFiscalFooter = false;
  FResultDescription.clear();
  FUpperCaseCode = true;
  if (bpo_version == 22) FLogger.Debug(u"Create");
}

TDriver1Cst17::~TDriver1Cst17() = default;

TDriver1Cst22::TDriver1Cst22() : TDriver1Cst17(22) {}

// Clears the last error, so fetch that first if it is still wanted.
QString TDriver1Cst17::GetVersion() {
  ClearError();
  return FDevices->FDriver.Get(F::DriverVersion);
}

// Leaves the error in place, so a repeated call gives the same code and text.
int32_t TDriver1Cst17::GetLastError(QString& description) {
  description = ErrorText();
  FLogger.Debug(u"GetLastError "_s + description);
  return FResultCode;
}

// Lists the defaults for this interface version, not the values held in FParams. The only part
// that depends on the installation is the log path passed in from FLogFile.
bool TDriver1Cst17::GetParameters(QString& parameters) {
  FLogger.Debug(u"GetParameters");
  const bool v22 = FDevices->FBPOVersion == 22;
  parameters = ParamListXmlWithoutAddress(ParamRows2x(v22), TDeviceParams17::Defaults2x(FLogFile));
  return true;
}

// Changes only the adapter's FParams; no device is selected or touched, so an opened device does
// not see the value through this call. A name that matches no row stores nothing and still answers
// true. The comparison respects case.
bool TDriver1Cst17::SetParameter(const QString& name, const Variant& value) {
  GlobalLogger().Debug(u"SetParameter  "_s + name + u" "_s + TracedValue(name, value));
  if (name == u"LogFileName") FLogger.Debug(u"LogFName = "_s + TracedValue(name, value));
  return Guarded([&] {
    for (const ParamRow& row : ParamRows2x(FDevices->FBPOVersion == 22)) {
      // The loop does not stop at a match, so if two rows shared a name, both would store the
      // value.
      if (name == QLatin1StringView(row.name)) row.store(FParams, value);
    }
  });
}

// The incoming device_id is only logged before OpenDevice gets the reference. The second argument
// is false here and true in TDriver1Cst30::Open, so a change to OpenDevice must keep both modes
// working.
bool TDriver1Cst17::Open(QString& device_id) {
  FLogger.Debug(u"Open "_s + device_id);
  return OpenDevice(device_id, false);
}

// length is assigned only after the device has answered; if it raises, the caller's value stays.
bool TDriver1Cst17::GetLineLength(const QString& device_id, int32_t& length) {
  return OnDevice(device_id, false, [&](TDevice1C3& device) { length = device.GetLineLength(); });
}

bool TDriver1Cst17::OpenCashDrawer(const QString& device_id, int32_t drawer) {
  return OnDevice(device_id, false, [&](TDevice1C3& device) { device.OpenCashDrawer(drawer); });
}

bool TDriver1Cst17::PrintXReport(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.PrintXReport2x(); });
}

// Uses PrintTextDocument32, the same device method as TDriver1Cst30, so a change to that method
// affects both interfaces.
bool TDriver1Cst17::PrintTextDocument(const QString& device_id, const QString& package) {
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.PrintTextDocument32(package); },
      u"PrintTextDocument Error");
  FLogger.Debug(u"PrintTextDocument.end");
  return done;
}

// The two strings are emptied first, so after an error they are empty, while check_number and
// session_number still hold what the caller passed. Go by the returned bool before using the
// numbers.
bool TDriver1Cst17::ProcessCheck(const QString& device_id, const QString& cashier, bool electronically,
                                 const QString& package, int32_t& check_number, int32_t& session_number,
                                 QString& fiscal_sign, QString& address_site_inspections) {
  FLogger.Debug(u"ProcessCheck");
  fiscal_sign.clear();
  address_site_inspections.clear();
  const bool done = OnDevice(
      device_id, true,
      [&](TDevice1C3& device) {
        // A local record collects the result, and the caller's variables are written only once
        // ProcessCheck2x has returned, so an error never leaves them half filled.
        TCheckOutput2x output;
        device.ProcessCheck2x(cashier, electronically, package, output);
        check_number = output.CheckNumber;
        session_number = output.SessionNumber;
        fiscal_sign = output.FiscalSign;
        address_site_inspections = output.AddressSiteInspections;
      },
      u"ProcessCheck Error");
  FLogger.Debug(u"ProcessCheck.end");
  return done;
}

// Unlike ProcessCheck, this hands the caller's own variables to the device, so values written
// before an error can remain in them.
bool TDriver1Cst17::GetCurrentStatus(const QString& device_id, int32_t& check_number, int32_t& session_number,
                                     int32_t& session_state, QString& status) {
  FLogger.Debug(u"GetCurrentStatus");
  const bool done = OnDevice(
      device_id, true,
      [&](TDevice1C3& device) {
        device.GetCurrentStatus2x(check_number, session_number, session_state, status);
      },
      u"GetCurrentStatus Error");
  FLogger.Debug(u"GetCurrentStatus.end");
  return done;
}

bool TDriver1Cst17::GetDataKKT(const QString& device_id, QString& parameters) {
  FLogger.Debug(u"GetDataKKT");
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.GetDataKKT2x(parameters); }, u"GetDataKKT Error");
  FLogger.Debug(u"GetDataKKT.end");
  return done;
}

// The cashier stays in the signature because 1C passes it in this interface version; type and
// parameters reach the device unchanged.
bool TDriver1Cst17::OperationFN(const QString& device_id, int32_t type, const QString& cashier,
                                const QString& parameters) {
  (void)cashier;  // the 2.x registration takes no cashier
  FLogger.Debug(u"OperationFN");
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.OperationFN2x(type, parameters); },
      u"OperationFN Error");
  FLogger.Debug(u"OperationFN.end");
  return done;
}

// Nothing is emptied beforehand: if the device raises, all four outputs keep the caller's values.
// On success they are copied together from the local record.
bool TDriver1Cst17::ProcessCorrectionCheck(const QString& device_id, const QString& cashier,
                                           const QString& package, int32_t& check_number,
                                           int32_t& session_number, QString& fiscal_sign,
                                           QString& address_site_inspections) {
  FLogger.Debug(u"ProcessCorrectionCheck");
  const bool done = OnDevice(
      device_id, true,
      [&](TDevice1C3& device) {
        TCheckOutput2x output;
        device.ProcessCheckCorrection2x(cashier, package, output);
        check_number = output.CheckNumber;
        session_number = output.SessionNumber;
        fiscal_sign = output.FiscalSign;
        address_site_inspections = output.AddressSiteInspections;
      },
      u"ProcessCorrectionCheck Error");
  FLogger.Debug(u"ProcessCorrectionCheck.end");
  return done;
}

// The cashier comes as a plain name here, while TDriver1Cst22::OpenShift takes an input package
// and also returns an output one.
bool TDriver1Cst17::OpenShiftFN(const QString& device_id, const QString& cashier, int32_t& session,
                                int32_t& document) {
  FLogger.Debug(u"OpenShiftFN");
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.OpenShiftFN(cashier, session, document); },
      u"OpenShiftFN Error");
  FLogger.Debug(u"OpenShiftFN.end");
  return done;
}

bool TDriver1Cst17::CloseShiftFN(const QString& device_id, const QString& cashier, int32_t& session,
                                 int32_t& document) {
  FLogger.Debug(u"CloseShiftFN");
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.CloseShiftFN(cashier, session, document); },
      u"CloseShiftFN Error");
  FLogger.Debug(u"CloseShiftFN.end");
  return done;
}

// This form carries no cashier, so an empty name goes to CashInOutcome2x, the device method that
// the 2.2 form also ends in.
bool TDriver1Cst17::CashInOutcome(const QString& device_id, double amount) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.CashInOutcome2x(QString(), amount); });
}

bool TDriver1Cst17::ReportCurrentStatusOfSettlements(const QString& device_id) {
  FLogger.Debug(u"ReportCurrentStatusOfSettlements");
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.ReportCurrentStatusOfSettelements(); },
      u"ReportCurrentStatusOfSettlements Error");
  FLogger.Debug(u"ReportCurrentStatusOfSettlements.end");
  return done;
}

// The base's OpenShiftFN is still callable on this class but leads to a different device method,
// so the 2.2 interface has to be wired to this one.
bool TDriver1Cst22::OpenShift(const QString& device_id, const QString& input, QString& output,
                              int32_t& session, int32_t& document) {
  FLogger.Debug(u"OpenShift");
  return OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.OpenShiftFN22(input, output, session, document); },
      u"OpenShift Error");
}

bool TDriver1Cst22::CloseShift(const QString& device_id, const QString& input, QString& output,
                               int32_t& session, int32_t& document) {
  FLogger.Debug(u"CloseShift");
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.CloseShiftFN22(input, output, session, document); },
      u"CloseShift Error");
  FLogger.Debug(u"CloseShift.end");
  return done;
}

// The package is parsed for the cashier's name alone; the amount comes as its own argument.
bool TDriver1Cst22::CashInOutcome(const QString& device_id, const QString& input, double amount) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) {
    // Empty input skips the parser and gives an empty name, which makes the call equal to the
    // base's form. Parsing happens inside the work, so an error raised by it takes the same route
    // as one from the device.
    const QString cashier = input.isEmpty() ? QString() : TDevice1C::ParseInputParameters(input).CashierName;
    device.CashInOutcome2x(cashier, amount);
  });
}

bool TDriver1Cst22::ReportCurrentStatusOfSettlements(const QString& device_id, const QString& input,
                                                     QString& output) {
  FLogger.Debug(u"ReportCurrentStatusOfSettlements "_s + input);
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.ReportCurrentStatusOfSettelements22(input, output); },
      u"ReportCurrentStatusOfSettlements Error");
  FLogger.Debug(u"ReportCurrentStatusOfSettlements.end");
  return done;
}

// Has the same signature as the base's method; a call on a TDriver1Cst22 picks this one and so
// gets the GetDataKKT22 table, not the 2x one.
bool TDriver1Cst22::GetDataKKT(const QString& device_id, QString& parameters) {
  FLogger.Debug(u"GetDataKKT "_s + device_id);
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.GetDataKKT22(parameters); }, u"GetDataKKT Error");
  // Logged only on success, because after an error parameters may hold just what the caller passed
  // in.
  if (done) FLogger.Debug(u"TableParametersKKT  "_s + parameters);
  return done;
}

bool TDriver1Cst22::OperationFN(const QString& device_id, int32_t type, const QString& parameters) {
  FLogger.Debug(u"OperationFN");
  // The device's own answer, whether the register path ran, is not 1C's.
  const bool done = OnDevice(
      device_id, true, [&](TDevice1C3& device) { device.OperationFN22(type, parameters); },
      u"OperationFN Error");
  FLogger.Debug(u"OperationFN.end");
  return done;
}

// The cashier is no longer a separate argument, so the package is all that
// ProcessCheckCorrection22 gets. The outputs are copied out after it returns, as in the base's
// form.
bool TDriver1Cst22::ProcessCorrectionCheck(const QString& device_id, const QString& package,
                                           int32_t& check_number, int32_t& session_number,
                                           QString& fiscal_sign, QString& address_site_inspections) {
  FLogger.Debug(u"ProcessCorrectionCheck");
  FLogger.Debug(u"Package: "_s + package);
  const bool done = OnDevice(
      device_id, true,
      [&](TDevice1C3& device) {
        TCheckOutput2x output;
        device.ProcessCheckCorrection22(package, output);
        check_number = output.CheckNumber;
        session_number = output.SessionNumber;
        fiscal_sign = output.FiscalSign;
        address_site_inspections = output.AddressSiteInspections;
      },
      u"ProcessCorrectionCheck Error");
  FLogger.Debug(u"ProcessCorrectionCheck.end");
  return done;
}

bool TDriver1Cst22::OpenSessionRegistrationKM(const QString& device_id, const QString& parameters) {
  return OnDevice(device_id, true,
                  [&](TDevice1C3& device) { device.OpenSessionRegistrationKM22(parameters); });
}

// Emptied first, so an error raised before the device writes anything gives an empty result
// instead of that of an earlier check.
bool TDriver1Cst22::ExecuteCheckKM(const QString& device_id, const QString& marks, QString& results) {
  results.clear();
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.ExecuteCheckKM(marks, results); });
}

// The work is empty, but the call still goes through OnDevice, so the answer depends on what that
// does with device_id and is not a fixed true.
bool TDriver1Cst22::CloseSessionRegistrationKM(const QString& device_id) {
  return OnDevice(device_id, true, [](TDevice1C3&) {});
}

}  // namespace tillon::driver::onec
