// The one road of every device command: Send, DoSend, SendCommand, SendCmd, and the answer's first
// look in DecodeOutput; and the one place where exceptions become result codes.
#include "driver/common/bin_utils.h"
#include "driver/common/command_names.h"
#include "driver/common/command_table.h"
#include "driver/common/device_errors.h"
#include "driver/common/driver_error.h"
#include "driver/common/frame_masking.h"
#include "driver/common/log_file.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/engine/plugin_makers.h"
#include "driver/model/state_snapshot.h"
#include "platform/automation/hresult.h"
#include "platform/core/bytes.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

// Commands that the device may be asked again after an error byte.
constexpr uint16_t kRepeatable[] = {0x10, 0x11, 0x1E, 0x1F, 0x26, 0x2E, 0xF7, 0xFC, 0xFF01, 0xFF04, 0xFF0A};

// Commands that run before the model is known, and whose exchange always shows.
bool IsModelFree(uint16_t code) { return code == 0xFC || code == 0x16 || code == 0xF7 || code == 0xD1; }

// The commands that take the tax inspector's password in place of the operator's.
bool TakesTaxPassword(uint16_t code) {
  return (code >= 0x64 && code <= 0x69) || code == 0xCD || code == 0xD2 || code == 0xD3;
}

// Each byte as two upper-case digits; " | " sets off start, length, code, (sub-code,) error byte,
// data and check byte.
QString AnswerToHex(const QByteArray& data) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const qsizetype head = data.size() > 2 && static_cast<uint8_t>(data[2]) == 0xFF ? 5 : 4;
  QString text;
  text.reserve(data.size() * 3 + 2 * head + 2);
  for (qsizetype i = 0; i < data.size(); ++i) {
    if (i > 0) text += (i <= head || i == data.size() - 1) ? u" | " : u" ";
    const auto byte = static_cast<uint8_t>(data[i]);
    text += QChar(kDigits[byte >> 4]);
    text += QChar(kDigits[byte & 0xF]);
  }
  return text;
}

}  // namespace

TFrame& TFrame::Password() {
  data_ += printer_.FPassw.size() == 4 ? printer_.FPassw
                                       : ToLittleEndian(static_cast<uint32_t>(printer_.FPassword), 4);
  return *this;
}

TFrame& TFrame::Int(int64_t value, int size) {
  data_ += ToLittleEndian(static_cast<uint64_t>(value), size);
  return *this;
}

TFrame TFiscalPrinter::Frame(uint8_t prefix, uint8_t code) {
  QByteArray bytes;
  bytes.append(static_cast<char>(prefix)).append(static_cast<char>(code));
  if (prefix == 0xFE) FECode = code;
  return TFrame(*this, bytes);
}

void TFiscalPrinter::Lock() {
  FLock.lock();
  ++FLockDepth;
  FLogger.Debug(u"Lock");
}

void TFiscalPrinter::Unlock() {
  FLogger.Debug(u"Unlock");
  const bool outermost = --FLockDepth == 0;
  const bool stop_poll = outermost && FStopPollPending;
  if (stop_poll) FStopPollPending = false;
  FLock.unlock();
  // The poll thread takes this lock for its own exchanges, so it is joined only once the lock is
  // free; a nested Send that lost the link only asks for it.
  if (stop_poll) {
    UpdateOFDWanted();
    OFDStopPoll();
  }
}

void TFiscalPrinter::StopPollAfterUnlock() {
  UpdateOFDWanted();
  {
    // Inside a command of this thread the poll thread may wait for the lock we hold: the command's
    // end stops it instead.
    const std::lock_guard lock(FLock);
    if (FLockDepth > 0) {
      FStopPollPending = true;
      return;
    }
  }
  OFDStopPoll();
}

namespace {

// A link frame as ECRInput and ECROutput show it: the command bytes `data` inside it masked as the
// log masks them. When a secret is hidden and the bytes are not whole in the frame (a stuffed
// one), only the masked command bytes show.
QByteArray ShownFrame(uint16_t code, const QByteArray& frame, const QByteArray& data,
                      FrameDirection direction, const QByteArray& request) {
  const QByteArray masked = MaskFrameForLog(code, data, direction, 0, 0, request);
  if (masked == data) return frame;
  const qsizetype at = data.isEmpty() ? -1 : frame.indexOf(data);
  if (at < 0) return masked;
  return MaskFrameForLog(code, frame, direction, at, frame.size() - at - data.size(), request);
}

}  // namespace

int TFiscalPrinter::Send(const QByteArray& Data) {
  // The command's lines are in the file before its result returns.
  const TLogScope log_scope;
  Lock();
  // A link that the poll lost is this command's to find again: its own result decides.
  TakeOFDLinkLoss();
  int rc = 0;
  try {
    rc = DoSend(Data);
  } catch (...) {
    Unlock();
    throw;
  }
  if (rc == -1) {
    FConnected = false;
    FStopPollPending = true;
  } else if (rc == 0) {
    FConnected = true;
  }
  UpdateOFDWanted();
  const bool outermost = FLockDepth == 1;
  Unlock();
  // The poll thread waits for the engine lock, so it is started and stopped only once it is free.
  if (outermost && rc == 0) OFDStartPoll();
  return rc;
}

int TFiscalPrinter::DoSend(const QByteArray& Data) {
  const std::lock_guard lock(FLock);
  ClearResult();
  // The register is the updater's until its run ends.
  if (FirmwareUpdateRunning()) {
    ResultCode = -48;
    ResultCodeDescription =
        u"Идет обновление прошивки ККТ. Не отключайте питание и не закрывайте приложение"_s;
    return ResultCode;
  }
  ApplyFinishedUpdate();
  const uint16_t code = CommandCode(Data);
  FLogger.Debug({u"CommandCode=", LogNumber::Hex(code, 4)});
  int rc = 0;
  if (IsRepeatableCommand(code)) {
    const int32_t count = FConnectionParams.RetryTries();
    for (int32_t i = 1; i <= count; ++i) {
      rc = SendCommand(Data);
      if (rc <= 0) break;
      if (TLogger::Enabled()) {
        FLogger.Debug(Format(u"Повтор команды %d/%d", i, FConnectionParams.CommandRetryCount));
      }
    }
  } else {
    rc = SendCommand(Data);
  }
  FECRInputOld = ECRInput;
  FECROutputOld = ECROutput;
  if (rc <= 0 || rc == 0x50 || rc == 0x75) return rc;
  if (code != 0x16 && code != 0xF7 && code != 0xFC && !FReadErrorDescription && Cap(CapErrorDescription) &&
      RequestErrorDescription) {
    const QString first_text = ResultCodeDescription;
    const int text_rc = SendCommand(QByteArray(1, static_cast<char>(0x6B)));
    if (text_rc < 0) {
      ResultCodeDescription = u"Ошибка запроса описания ошибки"_s;
    } else if (text_rc > 0 || ResultCodeDescription.isEmpty()) {
      // A refused or empty answer tells nothing better than the error byte did.
      ResultCodeDescription = first_text;
    }
    ResultCode = rc;
  }
  return rc;
}

int TFiscalPrinter::SendCommand(const QByteArray& Data) {
  TCommandRec record;
  record.Code = CommandCode(Data);
  const uint16_t code = record.Code;
  int rc = 0;
  try {
    if (!IsModelFree(code)) GetPrinterModel();
    record.Command = Data;
    record.Timeout = GetCmdTimeout(code);
    if (TLogger::Enabled()) {
      // The name serves the log alone.
      record.Name = Format(u"%s: %.2xh, %s", u"Команда", code, GetCommandName(code));
      FLogger.WriteSeparator();
      FLogger.Debug(record.Name);
      FLogger.WriteSeparator();
    }
    BeforeCommand(code);
    rc = SendCmd(record);
    if (rc == 0)
      rc = GetDriver().IsCommandBuffered() ? ClearResult() : DecodeOutput(record.Command, record.Answer);
  } catch (const std::exception& error) {
    rc = HandleException(error);
  }
  if (TakesTaxPassword(code)) {
    // Kept, whatever the device answered, for the client to read back as the password entered.
    TLogicDeviceData& device = GetDevices().LD;
    if (device.LDTaxPassword != FPassword || !device.LDIsEnteredTaxPassword) {
      SetEnteredTaxPassword(FPassword);
      device.LDIsEnteredTaxPassword = true;
    }
  }
  ECRInput.clear();
  ECROutput.clear();
  if (code == 0x6B && !FReadErrorDescription && Cap(CapErrorDescription)) {
    ECRInput = FECRInputOld;
    ECROutput = FECROutputOld;
  } else {
    QByteArray shown = ShownFrame(code, record.TxData, Data, FrameDirection::kSent, {});
    if (Data.size() >= 2 && static_cast<uint8_t>(Data[0]) == 0xFE && static_cast<uint8_t>(Data[1]) == 0xE9) {
      // The authorisation data after the sub-code is never shown.
      const qsizetype at = shown.indexOf(Data.left(2));
      if (at >= 0) shown.truncate(at + 2);
    }
    ECRInput = StrToHex(shown) + u' ';
    ECROutput = AnswerToHex(ShownFrame(code, record.RxData, record.Answer, FrameDirection::kReceived, Data));
  }
  // Any answer of the device, an error too, shows the link; a failure of the link itself makes
  // the next Connect look at the port again.
  FConnected = rc >= 0;
  WriteLogData(rc, record.TxData, record.RxData);
  try {
    AfterCommand(code);
  } catch (const std::exception& error) {
    HandleException(error);
  }
  return rc;
}

int TFiscalPrinter::SimpleSendCommand(const QByteArray& Data) {
  TCommandRec record;
  record.Code = CommandCode(Data);
  int rc = 0;
  try {
    record.Command = Data;
    record.Name = Format(u"%s: %.2xh, %s", u"Команда", record.Code, GetCommandName(record.Code));
    record.Timeout = GetCmdTimeout(record.Code);
    if (TLogger::Enabled()) {
      FLogger.WriteSeparator();
      FLogger.Debug(record.Name);
      FLogger.WriteSeparator();
    }
    rc = SendCmd(record);
    if (rc == 0)
      rc = GetDriver().IsCommandBuffered() ? ClearResult() : DecodeOutput(record.Command, record.Answer);
  } catch (const std::exception& error) {
    rc = HandleException(error);
  }
  ECRInput = StrToHex(ShownFrame(record.Code, record.TxData, Data, FrameDirection::kSent, {})) + u' ';
  ECROutput =
      AnswerToHex(ShownFrame(record.Code, record.RxData, record.Answer, FrameDirection::kReceived, Data));
  // Any answer of the device, an error too, shows the link; a failure of the link itself makes
  // the next Connect look at the port again.
  FConnected = rc >= 0;
  WriteLogData(rc, record.TxData, record.RxData);
  return rc;
}

int TFiscalPrinter::SendCmd(TCommandRec& Command) {
  try {
    SendCmd2(Command);
    return ClearResult();
  } catch (const std::exception& error) {
    return HandleException(error);
  }
}

void TFiscalPrinter::SendCmd2(TCommandRec& Command) {
  const std::lock_guard lock(FLock);
  try {
    OpenPort();
    GetDriver().Send(Command);
  } catch (const std::exception& error) {
    FLogger.Error(u"Exception:", error);
    if (ConnectionType == 6) {
      FLogger.Debug(u"Close socket due exception");
      try {
        ClosePort();
      } catch (const std::exception& close_error) {
        FLogger.Error(u"ClosePort", close_error);
      }
    }
    throw;
  }
}

void TFiscalPrinter::OpenPort() {
  FLogger.Debug(u"OpenPort");
  const std::lock_guard lock(FLock);
  GetDriver().OpenPort();
}

int TFiscalPrinter::DecodeOutput(const QByteArray& TxData, const QByteArray& Answer) {
  FRxData = Answer;
  if (TxData.size() >= 2 && static_cast<uint8_t>(TxData[0]) == 0xFE &&
      static_cast<uint8_t>(TxData[1]) == 0xFB) {
    return ClearResult();
  }
  CheckMinLength(FRxData.size(), 2);
  uint16_t code = 0;
  uint8_t error = 0;
  QByteArray data;
  if (static_cast<uint8_t>(FRxData[0]) == 0xFF && FRxData.size() != 2) {
    code = static_cast<uint16_t>(0xFF00 | static_cast<uint8_t>(FRxData[1]));
    error = FRxData.size() > 2 ? static_cast<uint8_t>(FRxData[2]) : 0;
    data = FRxData.mid(3);
  } else {
    code = static_cast<uint8_t>(FRxData[0]);
    error = static_cast<uint8_t>(FRxData[1]);
    data = FRxData.mid(2);
  }
  // An answer carries its command's code. One of another command is left over from an earlier
  // exchange whose answer was not taken: this command may or may not have run, so it is not
  // reported done, and the caller finds out before sending it again. A two-byte answer "FF error"
  // is a refusal of any command of the FF range.
  if (const uint16_t sent = CommandCode(TxData);
      !TxData.isEmpty() && code != sent && !(code == 0xFF && (sent >> 8) == 0xFF)) {
    FLogger.Error(
        Format(u"The answer is that of command %.2x, not of %.2x: it is an earlier one", code, sent));
    NoHardwareError();
  }
  if (error != 0) {
    FCommandError = true;
    ResultCode = error;
    ResultCodeDescription = TPrinterError::GetDescription(error, FGetPrinterModel && Cap(CapFN));
    return error;
  }
  DecodeAnswer(code, data);
  if (code == 0x6B && !FReadErrorDescription) return TxData.size() > 1 ? static_cast<uint8_t>(TxData[1]) : 0;
  return ClearResult();
}

int TFiscalPrinter::ClearResult() {
  ResultCode = 0;
  ResultCodeDescription = GetRes(kNoErrorText);
  return 0;
}

int TFiscalPrinter::HandleException(const std::exception& E) {
  if (TLogger::Enabled()) FLogger.Error(u"Handle Exception "_s + ErrorText(E));
  if (const auto* driver_error = dynamic_cast<const EDriverError*>(&E)) {
    ResultCode = driver_error->ErrorCode();
    ResultCodeDescription = driver_error->WideMessage();
    if (TLogger::Enabled()) FLogger.Error(Format(u"%d %s", ResultCode, ResultCodeDescription));
  } else if (const auto* connection_error = dynamic_cast<const AutomationError*>(&E)) {
    // The remote server is gone: the next command builds a new connection driver.
    FLogger.Error(u"EOleSysError"_s);
    {
      const std::lock_guard lock(FLock);
      FDriver.reset();
    }
    const auto code = static_cast<uint32_t>(connection_error->Code());
    ResultCode = kConnectionError;
    ResultCodeDescription = Format(u"%s %s (%x)", GetRes(u"Ошибка подключения"), ErrorText(E), code);
    FLogger.Error(Format(u"0x%8x %s", code, ErrorText(E)));
  } else {
    ResultCode = kOtherError;
    ResultCodeDescription = ErrorText(E);
    FLogger.Error(ResultCodeDescription);
  }
  return ResultCode;
}

int TFiscalPrinter::Guarded(const std::function<int()>& operation) {
  try {
    return operation();
  } catch (const std::exception& error) {
    return HandleException(error);
  }
}

void TFiscalPrinter::WriteLogData(int rc, const QByteArray&, const QByteArray&) {
  if (rc == 0 || !TLogger::Enabled()) return;
  FLogger.Error(Format(u"(%d%s) %s", rc, rc > 0 ? Format(u", %.2xh", rc) : QString(), ResultCodeDescription));
}

bool TFiscalPrinter::IsRepeatableCommand(uint16_t Code) const {
  return std::find(std::begin(kRepeatable), std::end(kRepeatable), Code) != std::end(kRepeatable);
}

int32_t TFiscalPrinter::GetCmdTimeout(uint16_t Code) {
  return static_cast<int32_t>(ChooseCommandTimeout(Commands(), Code, UseCommandTimeout,
                                                   static_cast<uint32_t>(FCommandTimeout), FModel));
}

// Each hook runs inside a state snapshot of its own: what the cash control or one plug-in changes
// in the properties, by its own queries, reaches neither the command nor the next plug-in, and a
// query's hooks nested inside keep snapshots of their own.
void TFiscalPrinter::BeforeCommand(int32_t Code) {
  if (!PluginsEnabled) return;
  if (ICashControl* cash_control = FCashParams.Enabled ? CashControlIfAny() : nullptr) {
    const TStateSnapshot snapshot(*this);
    cash_control->BeforeCommand(Code);
  }
  TDriverPlugins& plugins = GetPlugins();
  for (int i = 0; i < plugins.GetCount(); ++i) {
    IDriverPlugin& plugin = plugins.GetItem(i);
    if (!plugin.Active()) continue;
    const TStateSnapshot snapshot(*this);
    plugin.BeforeCommand(Code);
  }
}

void TFiscalPrinter::AfterCommand(int32_t Code) {
  if (!PluginsEnabled) return;
  if (ICashControl* cash_control = FCashParams.Enabled ? CashControlIfAny() : nullptr) {
    const TStateSnapshot snapshot(*this);
    cash_control->AfterCommand(Code);
  }
  TDriverPlugins& plugins = GetPlugins();
  for (int i = 0; i < plugins.GetCount(); ++i) {
    IDriverPlugin& plugin = plugins.GetItem(i);
    if (!plugin.Active()) continue;
    // A plug-in's failure is its own: it is logged, and the next plug-in still runs.
    try {
      const TStateSnapshot snapshot(*this);
      plugin.AfterCommand(Code);
    } catch (const std::exception& error) {
      GlobalLogger().Error(ErrorText(error));
    }
  }
}

TDriverPlugins& TFiscalPrinter::GetPlugins() {
  // Built on first use; empty in test mode. The plug-ins come from the makers the driver's module
  // installed, in the list's fixed order.
  if (!FPlugins) {
    FPlugins = std::make_unique<TDriverPlugins>();
    if (!TestMode) {
      const TPluginMakers& makers = PluginMakers();
      for (const TPluginMakers::PluginMaker* maker :
           {&makers.FirmwareUpdate, &makers.ReceiptJournal, &makers.Pinpad, &makers.ElectronicSlip}) {
        if (*maker) FPlugins->Add((*maker)(*this));
      }
    }
  }
  return *FPlugins;
}

int TFiscalPrinter::PluginsUpdateSettings() {
  return Guarded([&] {
    ClearResult();
    GetPlugins().LoadParams();
    return 0;
  });
}

int TFiscalPrinter::InvalidParam(const QString& Name) {
  ResultCode = kInvalidProperty;
  ResultCodeDescription = Format(u"%s %s.", GetRes(u"Неверное значение свойства"), Name);
  return ResultCode;
}

int TFiscalPrinter::NotSupported() {
  ResultCode = kNotSupported;
  ResultCodeDescription = GetRes(u"Не поддерживается в данной версии драйвера");
  return ResultCode;
}

void TFiscalPrinter::RaiseNotSupported() {
  RaiseError(kNotSupported, GetRes(u"Не поддерживается в данной версии драйвера"));
}

void TFiscalPrinter::Check(int Code) {
  if (Code != 0) RaiseError(Code, ResultCodeDescription);
}

int TFiscalPrinter::HiddenQuery(const std::function<int()>& query) {
  TDriverState caller;
  caller.Assign(*this);
  const QByteArray answer = FRxData;
  const bool command_error = FCommandError;
  const int rc = query();
  const int32_t code = ResultCode;
  const QString text = ResultCodeDescription;
  // What the engine learned of the device stays; every input and output goes back as it was.
  TDriverState learned = *this;
  Assign(caller);
  FECRFlagsValid = learned.FECRFlagsValid;
  FGetECRStatus = learned.FGetECRStatus;
  FGetExDeviceMetrics = learned.FGetExDeviceMetrics;
  FGetDeviceMetrics = learned.FGetDeviceMetrics;
  FGetPrinterModel = learned.FGetPrinterModel;
  FUModel = learned.FUModel;
  UDescription = learned.UDescription;
  UMajorType = learned.UMajorType;
  UMinorType = learned.UMinorType;
  UMajorProtocolVersion = learned.UMajorProtocolVersion;
  UMinorProtocolVersion = learned.UMinorProtocolVersion;
  UCodePage = learned.UCodePage;
  QuantityFactor = learned.QuantityFactor;
  PointPosition = learned.PointPosition;
  PresenterIn = learned.PresenterIn;
  PresenterOut = learned.PresenterOut;
  FRxData = answer;
  FCommandError = command_error;
  if (rc != 0) RaiseError(code, text);
  return rc;
}

}  // namespace tillon::driver
