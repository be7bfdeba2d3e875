/*
 * Collects the text the register prints and queues it for the slip service, tied to a fiscal
 * document. AfterCommand maps the code of a successful command to a step: printing adds a line to
 * FRecText, and a receipt close or session opening makes ReadIdentifiers note the drive's last
 * document. The next opening command, or one mapped to kSendDoc, queues the text with the
 * identifiers noted by then. Until they have been read, no text is queued.
 */
#include "driver/plugins/slip_plugin.h"

#include "driver/engine/fiscal_printer.h"
#include "driver/model/installation_settings.h"
#include "driver/plugins/common/plugin_settings.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {
namespace {

constexpr QStringView kSettingsKey = u"OFDYASLIPPlugin";

enum class Step { kNone, kPrintString, kSendDoc, kOpenDoc, kCloseCheck, kCancelCheck, kOpenSession };

Step StepOf(int32_t Code) {
  switch (Code) {
    case 0x12:
    case 0x17:
    case 0x2F: return Step::kPrintString;
    case 0x40:
    case 0x41:
    case 0x50:
    case 0x51: return Step::kSendDoc;
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x8D:
    case 0xFF0D:
    case 0xFF44:
    case 0xFF46: return Step::kOpenDoc;
    case 0x85:
    case 0x8E:
    case 0xFF45: return Step::kCloseCheck;
    case 0x88: return Step::kCancelCheck;
    case 0xE0: return Step::kOpenSession;
    default: return Step::kNone;
  }
}

}  // namespace

void TOFDYaSlipPluginParams::SetDefaults() {
  Enabled = false;
  Host = DefaultSlipServiceHost();
  Port = 7779;
  Timeout = 20000;
}

void TOFDYaSlipPluginParams::Load(const TLogger& Logger) {
  SetDefaults();
  try {
    const std::optional<RegistryKey> key = ReadPluginSettings(kSettingsKey);
    if (!key) return;
    Enabled = key->Bool(u"Enabled").value_or(Enabled);
    Host = key->Text(u"Host").value_or(Host);
    // The registry holds a signed 32-bit integer, so the port is cast here and again in Save.
    Port = static_cast<uint32_t>(key->Integer(u"Port").value_or(static_cast<int32_t>(Port)));
    Timeout = key->Integer(u"Timeout").value_or(Timeout);
  } catch (const std::exception& error) {
    Logger.Error(u"Ошибка чтения параметров: "_s + ErrorText(error));
  }
}

void TOFDYaSlipPluginParams::Save(const TLogger& Logger) const {
  try {
    WritePluginSettings(kSettingsKey, [&](RegistryKey& key) {
      key.SetBool(u"Enabled", Enabled);
      key.SetText(u"Host", Host);
      key.SetInteger(u"Port", static_cast<int32_t>(Port));
      key.SetInteger(u"Timeout", Timeout);
    });
  } catch (const std::exception& error) {
    Logger.Error(u"Ошибка записи параметров: "_s + ErrorText(error));
  }
}

TOFDYaSlipPlugin::TOFDYaSlipPlugin(TFiscalPrinter& ADriver) : FDriver(ADriver) {
  FParams.Load(FLogger);
  FSlipSender.Start();
}

TOFDYaSlipPlugin::~TOFDYaSlipPlugin() = default;

void TOFDYaSlipPlugin::SaveParams() { FParams.Load(FLogger); }

void TOFDYaSlipPlugin::Connect() {
  if (FParams.Enabled) FLogger.Debug(u"Connect");
}

void TOFDYaSlipPlugin::Disconnect() { FLogger.Debug(u"Disconnect"); }

int32_t TOFDYaSlipPlugin::GetModel() const { return FDriver.FUModel; }

void TOFDYaSlipPlugin::AfterCommand(int32_t Code) {
  if (!FParams.Enabled || FDriver.ResultCode != 0) return;
  const Step step = StepOf(Code);
  if (step == Step::kNone) return;
  FLogger.Debug(Format(u"AfterCommand.begin %.2x", Code));
  switch (step) {
    case Step::kPrintString: PrintString(); break;
    case Step::kSendDoc: SendDoc(); break;
    case Step::kOpenDoc: OpenDoc(); break;
    case Step::kCloseCheck: CloseCheck(); break;
    case Step::kCancelCheck: CancelCheck(); break;
    case Step::kOpenSession: OpenSession(); break;
    case Step::kNone: break;
  }
  FLogger.Debug(Format(u"AfterCommand.end %.2x", Code));
}

void TOFDYaSlipPlugin::PrintString() { FRecText += FDriver.StringForPrinting + u"\r\n"_s; }

void TOFDYaSlipPlugin::OpenDoc() {
  // Several codes lead here; once a receipt is marked open, later ones must not send or clear the
  // text being gathered for it.
  if (FCheckOpened) return;
  // This guard runs after SendDoc has returned and SendDoc's own guard has reset FCheckOpened, so
  // the flag ends up true. The text is dropped even when SendDoc queued nothing.
  const ScopeGuard opened([&] {
    FRecText.clear();
    FCheckOpened = true;
  });
  SendDoc();
}

void TOFDYaSlipPlugin::SendDoc() {
  FLogger.Debug(u"SendDoc FFDNumber");
  // The check stands before the guard, so when something is missing the text and the flag stay as
  // they were.
  if (FSessionNumber == 0 || FINN.isEmpty() || FRNM.isEmpty() || FRecText.isEmpty()) return;
  const ScopeGuard sent([&] {
    FRecText.clear();
    FCheckOpened = false;
  });
  // Set again for each item, so that reloaded settings apply from the next one on.
  FSlipSender.SetTarget(FParams.Host, FParams.Port, FParams.Timeout);
  TOFDSlipItem item;
  item.RNM = FRNM;
  item.SessionNumber = FSessionNumber;
  item.FNNumber = FFNSerialNumber;
  item.FDDateBefore = FDateTime;
  item.FDNumberBefore = FFDNumber;
  item.Text = FRecText;
  item.INN = FINN;
  item.FFD = FFFDVersion;
  FSlipSender.Add(std::move(item));
}

void TOFDYaSlipPlugin::CloseCheck() {
  // The text is kept: after receipt 57 closes, its lines and those printed next wait for the
  // following send and go out with FDNumberBefore 57.
  FCheckOpened = false;
  ReadIdentifiers();
}

void TOFDYaSlipPlugin::OpenSession() { ReadIdentifiers(); }

void TOFDYaSlipPlugin::CancelCheck() {
  FCheckOpened = false;
  FRecText.clear();
}

int32_t TOFDYaSlipPlugin::ReadTableInt(int32_t Table, int32_t Row, int32_t Field) {
  FDriver.TableNumber = Table;
  FDriver.RowNumber = Row;
  FDriver.FieldNumber = Field;
  FDriver.Check(FDriver.ReadTable());
  return static_cast<int32_t>(FDriver.GetValueOfFieldInteger64());
}

void TOFDYaSlipPlugin::ReadIdentifiers() {
  // Errors end in the log, because the command that led here has already succeeded on the
  // register.
  try {
    FDriver.Check(FDriver.GetECRStatus());
    // SendDoc takes 0 to mean that no session was read; with one added, a reported 0 becomes a
    // usable 1.
    FSessionNumber = FDriver.SessionNumber + 1;
    FDriver.Check(FDriver.GetDeviceMetrics());
    FFFDVersion =
        TFiscalPrinter::IsModelType2(FDriver.FUModel) ? ReadTableInt(10, 1, 4) : ReadTableInt(17, 1, 17);
    // Has to come before FNFindDocument, which takes its input from DocumentNumber, where this
    // call leaves the last document's number.
    FDriver.Check(FDriver.FNGetStatus());
    FDriver.Check(FDriver.FNFindDocument());
    FFDNumber = FDriver.DocumentNumber;
    FDateTime = DateTime::FromDays(FDriver.FECRDate + FDriver.FECRTime);
    FDriver.Check(FDriver.FNGetSerial());
    // Zeros on the left fill it to 16 characters: 12345 becomes 0000000000012345. A longer serial
    // is not cut.
    FFNSerialNumber = FDriver.SerialNumber.trimmed().rightJustified(16, u'0');
    FDriver.Check(FDriver.FNGetFiscalizationResult());
    FRNM = FDriver.KKTRegistrationNumber;
    FINN = FDriver.INN;
  } catch (const std::exception& error) {
    FLogger.Error(ErrorText(error));
  }
}

}  // namespace tillon::driver
