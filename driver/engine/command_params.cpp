// The command table as clients see it: one entry read or changed by CommandIndex, the time-outs of
// all entries at once, and the time-out file beside the driver that keeps them between runs.
#include <mutex>

#include "driver/common/command_table.h"
#include "driver/engine/fiscal_printer.h"

namespace tillon::driver {

TPrinterCommands& TFiscalPrinter::Commands() {
  if (!FCommands) FCommands = std::make_unique<TPrinterCommands>(CreateCommands());
  return *FCommands;
}

bool TFiscalPrinter::ValidCommandIndex() { return CommandIndex >= 0 && CommandIndex < Commands().GetCount(); }

int TFiscalPrinter::GetCommandParams() {
  const std::lock_guard lock(FLock);
  if (!ValidCommandIndex()) return InvalidParam(u"CommandIndex"_s);
  const TPrinterCommand& command = Commands().GetItem(CommandIndex);
  FCommandCode = static_cast<int32_t>(command.code);
  FCommandName = command.name;
  FCommandTimeout = static_cast<int32_t>(command.timeout);
  FCommandDefTimeout = static_cast<int32_t>(command.def_timeout);
  return ClearResult();
}

int TFiscalPrinter::SetCommandParams() {
  const std::lock_guard lock(FLock);
  if (!ValidCommandIndex()) return InvalidParam(u"CommandIndex"_s);
  Commands().GetItem(CommandIndex).timeout = static_cast<uint32_t>(FCommandTimeout);
  return ClearResult();
}

int TFiscalPrinter::SetAllCommandsParams() {
  const std::lock_guard lock(FLock);
  Commands().SetTimeout(static_cast<uint32_t>(FCommandTimeout));
  return ClearResult();
}

int TFiscalPrinter::SetDefCommandsParams() {
  const std::lock_guard lock(FLock);
  Commands().SetDefTimeout();
  return ClearResult();
}

int TFiscalPrinter::LoadCommandParams() {
  return Guarded([&] {
    const std::lock_guard lock(FLock);
    CommandsFileName = GetCommandsFileName();
    Commands().LoadFromFile(CommandsFileName);
    return ClearResult();
  });
}

int TFiscalPrinter::SaveCommandParams() {
  try {
    const std::lock_guard lock(FLock);
    Commands().SaveToFile(CommandsFileName);
  } catch (const std::exception& error) {
    if (TLogger::Enabled()) FLogger.Debug(u"SaveCommandParams "_s + ErrorText(error));
  }
  return ClearResult();
}

int32_t TFiscalPrinter::GetTimeoutsUsing() {
  const std::lock_guard lock(FLock);
  return Commands().TimeoutsUsing();
}

void TFiscalPrinter::SetTimeoutsUsing(int32_t Value) {
  const std::lock_guard lock(FLock);
  Commands().SetTimeoutsUsing(Value);
}

}  // namespace tillon::driver
