// Runs command objects over the engine's connection: encodes a command, sends the frame through the
// engine's raw send, checks the answer's error byte and decodes the payload into the command. This
// path runs no plug-in hooks and sets no result properties of the engine; only its connected flag.
#pragma once

#include <QByteArray>
#include <memory>

#include "driver/link/command_sender_host.h"
#include "driver/link/commands.h"
#include "driver/link/link_log.h"

namespace tillon::driver {

class TCommandSender final : public ICommandExecutor {
 public:
  // `printer` must outlive the sender.
  explicit TCommandSender(ICommandSenderHost* printer) : FPrinter(printer) {}

  // Failures become the command's result code and text: 0 and "Ошибок нет", a device error byte
  // with its text, or a negative driver code (which also clears the engine's connected flag).
  void Execute(TCommand& command) override;

  // Sends `data` and returns the raw answer; a repeatable command is tried up to
  // `CommandRetryCount` times, and at least once.
  QByteArray Send(const QByteArray& data, bool can_repeat);
  // The payload of `answer` to `request`; raises -7 for a short answer and the driver error of a
  // non-zero error byte.
  static QByteArray DecodeOutput(const QByteArray& request, const QByteArray& answer);
  // The code and text that an exception stands for, logged.
  void HandleException(const std::exception& error, int32_t& result_code, QString& text) const;

 private:
  QByteArray SendCommand(const QByteArray& data);

  ICommandSenderHost* FPrinter;
  LinkLogger FLogger{QStringLiteral("TCommandSender")};
};

}  // namespace tillon::driver
