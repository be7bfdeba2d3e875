#include "driver/common/command_table.h"
#include "driver/engine/tests/engine_fixture.h"

namespace tillon::driver {
namespace {

using CommandParams = EngineTest;

// The index of the table's entry for `code`.
int32_t IndexOf(TFiscalPrinter& printer, uint16_t code) {
  for (printer.CommandIndex = 0; printer.CommandIndex < printer.CommandCount(); ++printer.CommandIndex) {
    if (printer.GetCommandParams() == 0 && printer.FCommandCode == code) return printer.CommandIndex;
  }
  return -1;
}

TEST_F(CommandParams, AnEntryIsReadAndSetByItsIndexAndAnIndexOutsideTheTableFails) {
  printer.CommandIndex = IndexOf(printer, 0x11);
  ASSERT_GE(printer.CommandIndex, 0);
  EXPECT_EQ(printer.FCommandTimeout, 5000);
  EXPECT_EQ(printer.FCommandDefTimeout, 5000);
  EXPECT_FALSE(printer.FCommandName.isEmpty());

  for (const int32_t index : {-1, printer.CommandCount()}) {
    printer.CommandIndex = index;
    EXPECT_EQ(printer.GetCommandParams(), -9);
    EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства CommandIndex.");
    EXPECT_EQ(printer.FCommandCode, 0x11);  // the last entry read stays
    EXPECT_EQ(printer.SetCommandParams(), -9);
  }
}

// A time-out set for one command is used while no model is known, and once one is, only where the
// table's time-outs are to apply.
TEST_F(CommandParams, AnEntrysTimeoutAppliesAsTimeoutsUsingSays) {
  printer.CommandIndex = IndexOf(printer, 0x11);
  printer.FCommandTimeout = 12345;
  ASSERT_EQ(printer.SetCommandParams(), 0);
  EXPECT_EQ(printer.GetCmdTimeout(0x11), 12345);
  printer.FModel = static_cast<TDeviceModel>(16);
  EXPECT_EQ(printer.GetCmdTimeout(0x11), 5000);
  printer.SetTimeoutsUsing(1);
  EXPECT_EQ(printer.GetCmdTimeout(0x11), 12345);
  EXPECT_EQ(printer.GetCmdTimeout(0x10), 5000);
}

TEST_F(CommandParams, DefaultsGiveEachEntryItsOwnBuiltInTimeoutBack) {
  printer.FCommandTimeout = 777;
  ASSERT_EQ(printer.SetAllCommandsParams(), 0);
  EXPECT_EQ(printer.GetCmdTimeout(0x16), 777);
  EXPECT_EQ(printer.GetCmdTimeout(0x11), 777);
  ASSERT_EQ(printer.SetDefCommandsParams(), 0);
  EXPECT_EQ(printer.GetCmdTimeout(0x16), 60000);
  EXPECT_EQ(printer.GetCmdTimeout(0x11), 5000);
}

TEST_F(CommandParams, SavingWritesTheTableAndAFailureToWriteIsTheCallsResult) {
  printer.CommandIndex = IndexOf(printer, 0x11);
  printer.FCommandTimeout = 4321;
  printer.SetCommandParams();
  printer.SetTimeoutsUsing(1);
  printer.CommandsFileName = TestPath(u"Timeouts.cfg"_s);
  ASSERT_EQ(printer.SaveCommandParams(), 0);
  TPrinterCommands saved = CreateCommands();
  saved.LoadFromFile(printer.CommandsFileName);
  EXPECT_EQ(saved.ItemByCode(0x11)->timeout, 4321u);
  EXPECT_EQ(saved.TimeoutsUsing(), 1);

  printer.CommandsFileName = TestPath(u"no-such-folder/Timeouts.cfg"_s);
  EXPECT_NE(printer.SaveCommandParams(), 0);
  EXPECT_NE(printer.ResultCode, 0);
}

}  // namespace
}  // namespace tillon::driver
