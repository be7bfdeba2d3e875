/*
 * Carries a command object from request to result. Execute has the command encoded, Send passes
 * the bytes through SendCommand to the engine, DecodeOutput strips the code and error byte, and
 * the command decodes what remains. Failures travel as exceptions through these steps until
 * HandleException turns them into a code and a text.
 */
#include "driver/link/command_sender.h"

#include "driver/common/bin_utils.h"
#include "driver/common/command_names.h"
#include "driver/common/device_errors.h"
#include "driver/common/driver_error.h"
#include "platform/automation/hresult.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::driver {

void TCommandSender::Execute(TCommand& command) {
  try {
    TBinStream request;
    command.Encode(request);
    const bool can_repeat = command.GetCanRepeat();
    const QByteArray data = request.GetData();
    const QByteArray answer = Send(data, can_repeat);
    TBinStream payload;
    payload.SetData(DecodeOutput(data, answer));
    command.Decode(payload);
    // Set only after Decode, so a payload too short for the command counts as a failure although
    // the device replied.
    command.SetResultCode(0);
    command.SetResultCodeDesctiption(QString::fromUtf16(kNoErrorText));
    FPrinter->SetConnected(true);
  } catch (const std::exception& error) {
    int32_t code = 0;
    QString text;
    HandleException(error, code, text);
    command.SetResultCode(code);
    command.SetResultCodeDesctiption(text);
    // A device error byte is positive (0x37 gives 55) and shows that the device answered, so the
    // link still counts as connected.
    FPrinter->SetConnected(code >= 0);
  }
}

QByteArray TCommandSender::Send(const QByteArray& data, bool can_repeat) {
  FLogger.Debug(u"DoSend");
  FLogger.Debug({u"CommandCode=", LogNumber::Hex(CommandCode(data), 4)});
  QByteArray answer;
  if (!can_repeat) {
    answer = SendCommand(data);
  } else {
    // With a retry count of 3, two failures are logged as 1/3 and 2/3 and the third is thrown. A
    // device error byte causes no retry, because DecodeOutput looks at it only after Send has
    // returned.
    const int32_t tries = std::max(1, FPrinter->GetCommandRetryCount());
    for (int32_t attempt = 1;; ++attempt) {
      try {
        answer = SendCommand(data);
        break;
      } catch (const std::exception& error) {
        int32_t code = 0;
        QString text;
        // Called here for its log entry; the bare throw below keeps the exception's type, by which
        // Execute's handler picks the code.
        HandleException(error, code, text);
        if (attempt >= tries) throw;
        FLogger.Debug([&] { return Format(u"Повтор команды %d/%d", attempt, tries); });
      }
    }
  }
  FLogger.Debug([&] { return u"Data: "_s + StrToHex(MaskCommandForLog(data)); });
  FLogger.Debug([&] { return u"Answer: "_s + StrToHex(MaskAnswerForLog(answer, data)); });
  return answer;
}

QByteArray TCommandSender::SendCommand(const QByteArray& data) {
  TCommandRec record;
  record.Code = CommandCode(data);
  record.Command = data;
  record.Name = Format(u"%s: %.2xh, %s", u"Команда", record.Code, GetCommandName(record.Code));
  record.Timeout = FPrinter->GetCmdTimeout(record.Code);
  FLogger.WriteSeparator();
  FLogger.Info(record.Name);
  FLogger.WriteSeparator();
  FPrinter->SendCmd2(record);
  return record.Answer;
}

QByteArray TCommandSender::DecodeOutput(const QByteArray& request, const QByteArray& answer) {
  if (request.startsWith("\xFE\xFB")) return {};
  CheckMinLength(answer.size(), 2);
  // FF 30 00 05 has a two-byte code, its error byte at index 2 and the payload 05. An answer of
  // only FF and one more byte has its error byte at index 1.
  const bool long_code = static_cast<uint8_t>(answer[0]) == 0xFF && answer.size() != 2;
  if (long_code) CheckMinLength(answer.size(), 3);
  const auto error = static_cast<uint8_t>(answer[long_code ? 2 : 1]);
  static const LinkLogger logger(QStringLiteral("TCommandSender"));
  logger.Debug([&] { return u"Len: %1"_s.arg(answer.size()); });
  if (error != 0) RaiseError(error, TPrinterError::GetDescription(error, true));
  return answer.mid(long_code ? 3 : 2);
}

void TCommandSender::HandleException(const std::exception& error, int32_t& result_code, QString& text) const {
  // The fallback text; only a driver error replaces it, with its own wide message.
  text = ErrorText(error);
  if (const auto* driver_error = dynamic_cast<const EDriverError*>(&error)) {
    result_code = driver_error->ErrorCode();
    text = driver_error->WideMessage();
    FLogger.Error([&] { return Format(u"%d %s", result_code, text); });
    return;
  }
  if (const auto* ole_error = dynamic_cast<const AutomationError*>(&error)) {
    result_code = kConnectionError;
    FLogger.Error(
        [&] { return Format(u"EOleSysError 0x%8x %s", static_cast<uint32_t>(ole_error->Code()), text); });
    return;
  }
  result_code = kOtherError;
  FLogger.Error(text);
}

}  // namespace tillon::driver
