/*
 * Runs 1C's operations on devices held in one TDevices1C, which is built around a single driver
 * object. An operation names its device by ID; OnDevice selects it, hands it to a lambda and turns
 * a raised error into false, with the details left for GetLastError. FDevice points at the
 * selected device without owning it, so code that removes a device must first make sure the
 * pointer no longer refers to it. Open adds a device and makes it current, while Close removes it.
 * TDriver1Cst11 opens with settings copied from the current device, so SetParameter has to come
 * before Open there.
 */
#include "driver/equipment1c/driver1x.h"

#include <pugixml.hpp>

#include "driver/common/driver_error.h"
#include "driver/equipment1c/xml_values.h"
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

// The first device is added here so that there is a current device before any Open. FDevices owns
// it; FDevice only borrows its address, and keeps it across later Add calls, so the container must
// not move its elements.
TDriver1Cst::TDriver1Cst(QString class_name) : AdapterCore(std::move(class_name)) {
  FDevices = std::make_unique<TDevices1C>(Fiskora_create());
  FDevices->FBPOVersion = 0;
  FDevice = &FDevices->Add();
  FResultDescription.clear();
  FUpperCaseCode = true;
}

TDriver1Cst::~TDriver1Cst() = default;

// Adds a device when FDevice is null, as it is after TDriver1Cst::Close or after an Open that
// failed once its device had become current. Callers can therefore use the reference without a
// null check.
TDevice1C3& TDriver1Cst::GetDevice() {
  if (!FDevice) FDevice = &FDevices->Add();
  return *FDevice;
}

// Finds the device by its ID and makes it the one that the shared driver object works with. An
// unknown ID raises kInvalidProperty before anything changes, so the current device stays as it
// was. Call this inside Guarded.
TDevice1C3& TDriver1Cst::SelectDevice(const QString& device_id) {
  TDevice1C3* device = FDevices->ItemByID(ParseDeviceID(device_id));
  if (!device) RaiseError(kInvalidProperty, u"Устройство с таким ИДУстройства не подключено"_s);
  // Skipped when the same device is selected again, so a run of operations on one device does not
  // disconnect between calls.
  if (FDevice && FDevice != device) FDevice->Disconnect();
  // Set before the parameters are applied: if ApplyDeviceParams raises, this device is already
  // current, and a caller that then removes it has to reset FDevice.
  FDevice = device;
  // Done on each selection, even of the device that is already current, because the devices share
  // one driver object.
  device->ApplyDeviceParams();
  return *device;
}

// The selection runs inside Guarded together with the work, so a wrong ID gives false in the same
// way as a failure of the device. With clear false, ClearError is not called before the work.
template <class Work>
bool TDriver1Cst::OnDevice(const QString& device_id, bool clear, Work&& work) {
  if (clear) ClearError();
  return Guarded([&] { work(SelectDevice(device_id)); });
}

// The device is removed whether the work succeeded or not, so nothing may keep a reference to it
// after the return. The error stays readable because it is held by the adapter, not by the device.
template <class Work>
bool TDriver1Cst::OnTemporaryDevice(Work&& work) {
  TDevice1C3& device = FDevices->Add();
  const bool done = Guarded([&] { work(device); });
  // Covers work that made the temporary device current; without this FDevice would point at a
  // removed device.
  if (FDevice == &device) FDevice = nullptr;
  FDevices->Remove(device);
  return done;
}

QString TDriver1Cst::GetVersion() {
  ClearError();
  return FDevices->FDriver.Get(F::DriverVersion);
}

QString TDriver1Cst::GetLogPath() const { return FDevices->FDriver.Get(F::ComLogFile); }

// Does not clear anything, so asking twice gives the same answer. GetVersion and the operations
// that call ClearError wipe it, so read the error before calling them.
int32_t TDriver1Cst::GetLastError(QString& description) {
  description = ErrorText();
  FLogger.Debug(u"GetLastError "_s + description);
  return FResultCode;
}

bool TDriver1Cst::Open(const Variant& values, QString& device_id) {
  ClearError();
  TDevice1C3& device = FDevices->Add();
  const bool opened = Guarded([&] {
    device.Open(values);
    device_id = QString::number(device.FID);
    // Disconnects the previously current device and applies the new one's parameters. It comes
    // last, so a failure in device.Open leaves the old device current and connected.
    SelectDevice(device_id);
  });
  if (!opened) {
    // The device that failed is freed and must not stay current.
    if (FDevice == &device) FDevice = nullptr;
    FDevices->Remove(device);
  }
  return opened;
}

// On success the description is what the device wrote; on failure the error text replaces it.
// demo_mode is left as the caller passed it.
bool TDriver1Cst::DeviceTest(const Variant& values, QString& description, QString& demo_mode) {
  (void)demo_mode;
  ClearError();
  const bool passed = OnTemporaryDevice([&](TDevice1C3& device) { device.DeviceTest(values, description); });
  if (!passed) description = ErrorText();
  return passed;
}

bool TDriver1Cst::Close(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) {
    device.Close();
    // Cleared before Remove, which ends the life of the device that both FDevice and the lambda's
    // reference point at.
    FDevice = nullptr;
    FDevices->Remove(device);
  });
}

bool TDriver1Cst::CashInOutcome(const QString& device_id, double amount) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.CashInOutcome2x(QString(), amount); });
}

// FDiscountOnCheck belongs to the adapter, not to a device or receipt: it is read here and not
// reset, so its value also applies to the next receipt until someone changes it.
bool TDriver1Cst::CloseCheck(const QString& device_id, double cash, double card, double credit,
                             double certificate) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) {
    device.CloseCheck1x(cash, card, credit, certificate, FDiscountOnCheck);
  });
}

bool TDriver1Cst::OpenCheck(const QString& device_id, bool fiscal, bool is_return, bool cancel_open,
                            int32_t& check_number, int32_t& session_number) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) {
    device.OpenCheck1x(fiscal, is_return, cancel_open, check_number, session_number);
  });
}

bool TDriver1Cst::PrintFiscalString(const QString& device_id, const QString& name, double quantity,
                                    double price, double amount, int32_t department, float tax) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) {
    device.PrintFiscalString(name, quantity, price, amount, department, tax);
  });
}

bool TDriver1Cst::PrintFiscalString2(const QString& device_id, const QString& name, double quantity,
                                     double price, double amount, int32_t department, int32_t tax1,
                                     int32_t tax2, int32_t tax3, int32_t tax4) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) {
    device.PrintFiscalString2(name, quantity, price, amount, department, tax1, tax2, tax3, tax4);
  });
}

bool TDriver1Cst::PrintNonFiscalString(const QString& device_id, const QString& text) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.PrintText(text, true); });
}

bool TDriver1Cst::PrintXReport(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.PrintXReport1x(); });
}

bool TDriver1Cst::OpenShift(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.OpenShift1x(); });
}

bool TDriver1Cst::PrintZReport(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.PrintZReport1x(); });
}

bool TDriver1Cst::CancelCheck(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.CancelCheck1x(); });
}

bool TDriver1Cst::CheckPrintingStatus(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.CheckPrintingStatus(); });
}

bool TDriver1Cst::ContinuePrinting(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.ContinuePrinting(); });
}

bool TDriver1Cst::OpenCashDrawer(const QString& device_id, int32_t drawer) {
  return OnDevice(device_id, false, [&](TDevice1C3& device) { device.OpenCashDrawer1x(drawer); });
}

bool TDriver1Cst::LoadLogo(const Variant& values, const QString& file_name, bool center, int32_t& size,
                           QString& description) {
  ClearError();
  const bool done = OnTemporaryDevice(
      [&](TDevice1C3& device) { device.LoadLogo(values, file_name, center, size, description); });
  if (!done) description = ErrorText();
  return done;
}

bool TDriver1Cst::OpenSession(const QString& device_id) {
  return OnDevice(device_id, false, [&](TDevice1C3& device) { device.OpenSession(); });
}

// rx is emptied first, so an error raised before the device fills it gives an empty answer, not
// the caller's old text.
bool TDriver1Cst::DeviceControl(const QString& device_id, const QString& tx, QString& rx) {
  rx.clear();
  return OnDevice(device_id, true, [&](TDevice1C3& device) { device.DeviceControl(tx, rx); });
}

// Turns hexadecimal text into bytes, sends them through DeviceControl as ANSI text and spells the
// answer as hexadecimal again. For example, "1B 40zz 05" sends only 1B 40: "zz" is not a number,
// so reading stops and 05 is never reached.
bool TDriver1Cst::DeviceControlHex(const QString& device_id, const QString& tx, QString& rx) {
  ClearError();
  rx.clear();
  QString answer;
  bool done = false;
  const bool converted = Guarded([&] {
    // Pairs of hexadecimal digits; the first pair that is none ends the data.
    QByteArray bytes;
    const QStringList pairs = tx.split(u' ', Qt::SkipEmptyParts);
    for (const QString& chunk : pairs) {
      bool stop = false;
      // Digits may also stand without spaces: "1B40" gives two bytes. In "1B4" the last piece has
      // one character, fails the size test below and ends the data after 1B.
      for (qsizetype at = 0; at + 1 < chunk.size() + 1; at += 2) {
        bool ok = false;
        const int value = chunk.mid(at, 2).toInt(&ok, 16);
        if (!ok || chunk.mid(at, 2).size() != 2) {
          stop = true;
          break;
        }
        bytes.append(static_cast<char>(value));
      }
      if (stop) break;
    }
    // Bytes travel as text here and come back through ToAnsi, so both conversions must agree on
    // the code page or values would change on the way.
    done = DeviceControl(device_id, FromAnsi(bytes), answer);
    if (done) {
      const QByteArray raw = ToAnsi(answer);
      QStringList hex;
      for (const char byte : raw) {
        // The cast keeps bytes from 80 up from being converted as negative numbers where char is
        // signed. Padding keeps two digits for each byte: 10 becomes "a", then "0A".
        hex << QString::number(static_cast<uint8_t>(byte), 16).rightJustified(2, u'0').toUpper();
      }
      rx = hex.join(u' ');
    }
  });
  // DeviceControl has its own guard and reports failure by returning false, not by raising, so
  // converted alone would be true after a failed exchange.
  return converted && done;
}

TDriver1Cst11::TDriver1Cst11() : TDriver1Cst(u"TDriver1Cst11"_s) {}

bool TDriver1Cst11::Open(QString& device_id) {
  FLogger.Debug(u"Open "_s + device_id);
  // Taken before Add, so this is the device that SetParameter wrote to, not the new one. If the
  // open fails before SelectDevice, it stays current and its settings serve the next attempt.
  TDevice1C3& settings = GetDevice();
  TDevice1C3& device = FDevices->Add();
  const bool opened = Guarded([&] {
    device.FParams = settings.FParams;
    device.Assign(settings);
    device.Open2();
    device_id = QString::number(device.FID);
    SelectDevice(device_id);
  });
  if (!opened) {
    if (FDevice == &device) FDevice = nullptr;
    FDevices->Remove(device);
  }
  return opened;
}

bool TDriver1Cst11::Close(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) {
    device.Close();
    // Made while the closed device still holds its ID, so that the next Open hands that ID out again.
    TDevice1C3& settings = FDevices->Add();
    // The settings must be taken over before Remove, while the closed device still exists, and
    // FDevice moves on before the old device goes.
    settings.TakeSettings(device);
    FDevice = &settings;
    FDevices->Remove(device);
  });
}

// Tests a copy of the current settings on a temporary device, so the settings device stays as it
// was for the Open that may follow.
bool TDriver1Cst11::DeviceTest(QString& description, QString& demo_mode) {
  (void)demo_mode;
  FLogger.Debug(u"DeviceTest");
  TDevice1C3& settings = GetDevice();
  const bool passed = OnTemporaryDevice([&](TDevice1C3& device) {
    device.FParams = settings.FParams;
    device.Assign(settings);
    description = device.DeviceTest2();
  });
  if (!passed) description = ErrorText();
  return passed;
}

bool TDriver1Cst11::PrintBarCode(const QString& device_id, const QString& type, const QString& barcode) {
  return OnDevice(device_id, false, [&](TDevice1C3& device) { device.PrintBarCode1x(type, barcode); });
}

// Writes to whichever device is current: the settings device before Open, the opened device after
// it. No ID is involved.
bool TDriver1Cst11::SetParameter(const QString& name, const Variant& value) {
  return Guarded([&] { GetDevice().SetParam(name, value); });
}

bool TDriver1Cst11::DoAdditionalAction(const QString& name) {
  (void)name;
  return true;
}

bool TDriver1Cst11::GetAdditionalActions(QString& actions) {
  pugi::xml_document document;
  document.append_child("Actions");
  actions = XmlText(document);
  return true;
}

bool TDriver1Cst11::GetLineLength(const QString& device_id, int32_t& length) {
  return OnDevice(device_id, false, [&](TDevice1C3& device) { length = device.GetLineLength1x(); });
}

// Built from the fixed rows and defaults, so values given to SetParameter do not appear in the
// list.
bool TDriver1Cst11::GetParameters(QString& parameters) {
  parameters = ParamListXmlWithoutAddress(ParamRows11(), TDeviceParams17::Defaults11());
  return true;
}

}  // namespace tillon::driver::onec
