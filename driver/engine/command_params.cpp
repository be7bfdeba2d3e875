// The command table as clients edit it: one entry at a time through CommandIndex, all at once, and
// the time-out file that keeps it between runs.
#include "driver/common/command_table.h"
#include "driver/engine/fiscal_printer.h"

namespace tillon::driver {

TPrinterCommands& TFiscalPrinter::Commands() {
  if (!FCommands) FCommands = std::make_unique<TPrinterCommands>(CreateCommands());
  return *FCommands;
}

int32_t TFiscalPrinter::CommandCount() { return Commands().GetCount(); }

int TFiscalPrinter::GetCommandParams() {
  return Guarded([&] {
    if (CommandIndex < 0 || CommandIndex >= Commands().GetCount()) return InvalidParam(u"CommandIndex"_s);
    const TPrinterCommand& command = Commands().GetItem(CommandIndex);
    FCommandCode = static_cast<int32_t>(command.code);
    FCommandName = command.name;
    FCommandTimeout = static_cast<int32_t>(command.timeout);
    FCommandDefTimeout = static_cast<int32_t>(command.def_timeout);
    return ClearResult();
  });
}

int TFiscalPrinter::SetCommandParams() {
  return Guarded([&] {
    if (CommandIndex < 0 || CommandIndex >= Commands().GetCount()) return InvalidParam(u"CommandIndex"_s);
    Commands().GetItem(CommandIndex).timeout = static_cast<uint32_t>(FCommandTimeout);
    return ClearResult();
  });
}

int TFiscalPrinter::SetAllCommandsParams() {
  return Guarded([&] {
    Commands().SetTimeout(static_cast<uint32_t>(FCommandTimeout));
    return ClearResult();
  });
}

int TFiscalPrinter::SetDefCommandsParams() {
  return Guarded([&] {
    Commands().SetDefTimeout();
    return ClearResult();
  });
}

int TFiscalPrinter::LoadCommandParams() {
  return Guarded([&] {
    CommandsFileName = GetCommandsFileName();
    Commands().LoadFromFile(CommandsFileName);
    return ClearResult();
  });
}

// A table that could not be written is the call's failure, not a line in the log under success.
int TFiscalPrinter::SaveCommandParams() {
  return Guarded([&] {
    Commands().SaveToFile(CommandsFileName);
    return ClearResult();
  });
}

int32_t TFiscalPrinter::GetTimeoutsUsing() { return Commands().TimeoutsUsing(); }

void TFiscalPrinter::SetTimeoutsUsing(int32_t Value) { Commands().SetTimeoutsUsing(Value); }

}  // namespace tillon::driver
