// The time-out file lives in the data folder of the driver's module, so these tests have a module
// folder of their own and run one after the other in a single test.
#include "driver/common/module_files.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

// The time-out of the entry of `code`, read as a client reads it.
int32_t TimeoutOf(TFiscalPrinter& printer, uint32_t code) {
  for (int32_t i = 0; i < printer.CommandCount(); ++i) {
    printer.CommandIndex = i;
    if (printer.GetCommandParams() == 0 && static_cast<uint32_t>(printer.FCommandCode) == code) {
      return printer.FCommandTimeout;
    }
  }
  return -1;
}

void SetTimeoutOf(TFiscalPrinter& printer, uint32_t code, int32_t timeout) {
  ASSERT_GE(TimeoutOf(printer, code), 0);
  printer.FCommandTimeout = timeout;
  ASSERT_EQ(printer.SetCommandParams(), 0);
}

TEST(TimeoutFile, WhatIsSavedIsInForceInTheNextEngine) {
  ASSERT_TRUE(GetModulePath().endsWith(u"/bin/tests/engine_files/")) << GetModulePath().toStdString();
  const QString file = ModuleDataPath(GetModulePath(), u"Timeouts.cfg");
  EXPECT_FALSE(FileExists(GetModulePath() + u"Timeouts.cfg")) << "nothing is written beside the module";
  RemoveFile(file);
  const ScopeGuard remove([&] { RemoveFile(file); });
  {
    TFiscalPrinter printer;
    EXPECT_EQ(printer.CommandsFileName, file);
    EXPECT_EQ(printer.GetTimeoutsUsing(), 0);
    SetTimeoutOf(printer, 0x11, 1234);
    SetTimeoutOf(printer, 0xFF61, 60000);
    printer.SetTimeoutsUsing(1);
    EXPECT_EQ(printer.SaveCommandParams(), 0);
    SetTimeoutOf(printer, 0x11, 9999);  // after the save: ends with the engine
  }
  ASSERT_TRUE(FileExists(file));
  {
    TFiscalPrinter printer;
    EXPECT_EQ(printer.ResultCode, 0);
    EXPECT_EQ(TimeoutOf(printer, 0x11), 1234);
    EXPECT_EQ(TimeoutOf(printer, 0xFF61), 60000);
    EXPECT_EQ(TimeoutOf(printer, 0xB6), 150000);
    EXPECT_EQ(printer.GetTimeoutsUsing(), 1);
    printer.FModel = static_cast<TDeviceModel>(16);
    EXPECT_EQ(printer.GetCmdTimeout(0x11), 1234) << "from the first command on";
    EXPECT_EQ(printer.SetDefCommandsParams(), 0);
    EXPECT_EQ(printer.SaveCommandParams(), 0);
  }
  {
    TFiscalPrinter printer;
    EXPECT_EQ(TimeoutOf(printer, 0x11), 5000);
    EXPECT_EQ(TimeoutOf(printer, 0xFF61), 40000);
    EXPECT_EQ(printer.GetTimeoutsUsing(), 1) << "the defaults leave TimeoutsUsing alone";
  }
  ASSERT_TRUE(RemoveFile(file));
  {
    TFiscalPrinter printer;
    EXPECT_EQ(printer.ResultCode, 0);
    EXPECT_EQ(printer.GetTimeoutsUsing(), 0);
    EXPECT_EQ(TimeoutOf(printer, 0x11), 5000);
  }
}

}  // namespace
}  // namespace tillon::driver
