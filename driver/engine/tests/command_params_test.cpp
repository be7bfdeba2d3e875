#include "driver/engine/tests/engine_fixture.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

using CommandParams = EngineTest;

// The table index of `code`, found through the client's own properties.
int32_t IndexOf(TFiscalPrinter& printer, uint32_t code) {
  for (int32_t i = 0; i < printer.CommandCount(); ++i) {
    printer.CommandIndex = i;
    if (printer.GetCommandParams() == 0 && static_cast<uint32_t>(printer.FCommandCode) == code) return i;
  }
  return -1;
}

TEST_F(CommandParams, AnEntryIsReadAndWrittenByItsIndex) {
  ASSERT_EQ(printer.CommandCount(), 200);
  printer.CommandIndex = 3;
  EXPECT_EQ(printer.GetCommandParams(), 0);
  EXPECT_EQ(printer.ResultCodeDescription, u"Ошибок нет");
  EXPECT_EQ(printer.FCommandCode, 0x0D);
  EXPECT_EQ(printer.FCommandTimeout, 30000);
  EXPECT_EQ(printer.FCommandDefTimeout, 30000);

  const int32_t status = IndexOf(printer, 0x11);
  ASSERT_GE(status, 0);
  printer.CommandIndex = status;
  printer.FCommandTimeout = 1234;
  EXPECT_EQ(printer.SetCommandParams(), 0);
  printer.FCommandTimeout = 0;
  EXPECT_EQ(printer.GetCommandParams(), 0);
  EXPECT_EQ(printer.FCommandTimeout, 1234);
  EXPECT_EQ(printer.FCommandDefTimeout, 5000);
  EXPECT_EQ(printer.FCommandName, u"Запрос состояния");
  printer.CommandIndex = status + 1;
  EXPECT_EQ(printer.GetCommandParams(), 0);
  EXPECT_EQ(printer.FCommandTimeout, printer.FCommandDefTimeout) << "only the entry addressed changes";
}

TEST_F(CommandParams, AnIndexOutsideTheTableIsRefusedAndChangesNothing) {
  printer.CommandIndex = 0;
  ASSERT_EQ(printer.GetCommandParams(), 0);
  for (const int32_t index : {-1, 200, INT32_MAX, INT32_MIN}) {
    printer.CommandIndex = index;
    printer.FCommandTimeout = 99;
    EXPECT_EQ(printer.GetCommandParams(), -9) << index;
    EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства CommandIndex.");
    EXPECT_EQ(printer.FCommandCode, 0x01);
    EXPECT_EQ(printer.FCommandTimeout, 99);
    printer.ClearResult();
    EXPECT_EQ(printer.SetCommandParams(), -9) << index;
    EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства CommandIndex.");
  }
  for (int32_t i = 0; i < printer.CommandCount(); ++i) {
    printer.CommandIndex = i;
    ASSERT_EQ(printer.GetCommandParams(), 0);
    EXPECT_EQ(printer.FCommandTimeout, printer.FCommandDefTimeout) << i;
  }
}

TEST_F(CommandParams, TheDefaultsRestoreEachEntrysOwnTimeOut) {
  printer.FCommandTimeout = 777;
  EXPECT_EQ(printer.SetAllCommandsParams(), 0);
  printer.CommandIndex = IndexOf(printer, 0xB6);
  EXPECT_EQ(printer.FCommandTimeout, 777);
  EXPECT_EQ(printer.SetDefCommandsParams(), 0);
  EXPECT_EQ(printer.ResultCodeDescription, u"Ошибок нет");
  for (const auto& [code, timeout] :
       {std::pair{0xB6u, 150000}, {0x11u, 5000}, {0xFF61u, 40000}, {0x01u, 30000}}) {
    printer.CommandIndex = IndexOf(printer, code);
    EXPECT_EQ(printer.FCommandTimeout, timeout) << code;
  }
}

// The send path waits the table's time-out while no model is known, or once one is only with
// TimeoutsUsing 1; CommandTimeout overrides both, also for a code that the table lacks.
TEST_F(CommandParams, TheSendPathWaitsTheChosenTimeOut) {
  device.Answer(0x11, LongStatusAnswer());
  device.Answer(0x44, Hex("4400"));
  printer.CommandIndex = IndexOf(printer, 0x11);
  printer.FCommandTimeout = 1234;
  ASSERT_EQ(printer.SetCommandParams(), 0);
  const auto sent_with = [&](uint8_t code) {
    device.timeouts.erase(code);
    printer.SimpleSendCommand(printer.Frame(code).Password().Data());
    return device.timeouts.contains(code) ? device.timeouts[code] : -1;
  };

  printer.FModel = dmUnknown;
  EXPECT_EQ(sent_with(0x11), 1234);
  printer.FModel = static_cast<TDeviceModel>(16);
  EXPECT_EQ(sent_with(0x11), 5000);
  printer.SetTimeoutsUsing(1);
  EXPECT_EQ(printer.GetTimeoutsUsing(), 1);
  EXPECT_EQ(sent_with(0x11), 1234);
  printer.UseCommandTimeout = true;
  printer.FCommandTimeout = 4321;
  EXPECT_EQ(sent_with(0x11), 4321);
  EXPECT_EQ(sent_with(0x44), 4321);
}

TEST_F(CommandParams, AFileThatCannotBeWrittenIsOnlyLogged) {
  const QString blocker = TestPath(u"blocker"_s);
  ReplaceFile(blocker, "a file, not a folder");
  printer.CommandsFileName = blocker + u"/Timeouts.cfg";
  printer.ResultCode = -1;
  EXPECT_EQ(printer.SaveCommandParams(), 0);
  EXPECT_EQ(printer.ResultCodeDescription, u"Ошибок нет");
  EXPECT_FALSE(FileExists(printer.CommandsFileName));
}

}  // namespace
}  // namespace tillon::driver
