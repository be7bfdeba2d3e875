// The engine's own search, over registers and silent lines on pseudo terminals.
#include "driver/engine/fiscal_printer.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

TEST(FindDevice, WithNoPortsNothingIsFound) {
  TFiscalPrinter printer;
  printer.ConnectionParams().Timeout = 777;
  EXPECT_EQ(printer.FindDeviceOn({}), -1);
  EXPECT_EQ(printer.ResultCode, -1);
  EXPECT_EQ(printer.ResultCodeDescription, u"Нет связи");
  EXPECT_EQ(printer.ConnectionParams().Timeout, 777);
}

TEST(FindDevice, TheFirstRegisterThatAnswersIsKeptWithItsPortAndSpeed) {
  PseudoTerminal silent;
  silent.LinkAsCom(2);
  stand::RegisterStand device({.line_speed = 19200});
  device.ServePty(4);
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionParams().Timeout = 777;
  printer.ConnectionParams().ComNumber = 9;
  printer.ConnectionParams().BaudRate = 6;
  ASSERT_EQ(printer.FindDeviceOn({{u"COM2"_s, 2}, {u"COM4"_s, 4}}), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.ConnectionParams().ComNumber, 4);
  EXPECT_EQ(printer.ConnectionParams().BaudRate, 3);
  EXPECT_EQ(printer.ConnectionParams().Timeout, 777);
  EXPECT_EQ(printer.GetECRStatus(), 0) << "the register found is in force";

  // Nothing answering: the settings come back and the last result is the answer.
  printer.ConnectionParams().ComNumber = 9;
  printer.ConnectionParams().BaudRate = 6;
  EXPECT_EQ(printer.FindDeviceOn({{u"COM2"_s, 2}}), -1);
  EXPECT_EQ(printer.ConnectionParams().ComNumber, 9);
  EXPECT_EQ(printer.ConnectionParams().BaudRate, 6);
}

}  // namespace
}  // namespace tillon::driver
