/*
 * Checks the status queries and what the engine derives from them: device state, serial number,
 * sum factor, capabilities, and the loops that wait for printing or reset the register. Answers
 * are scripted per command code on an in-memory device, and the tests look at both the engine's
 * fields and the frames sent. The first command connects and sends 0xFC, so received[0] is that
 * query. A bad property gives -9 with its name in the text, and its command is not sent.
 */
#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"

namespace tillon::driver {
namespace {

using Status = EngineTest;

TEST_F(Status, TheStatusCommandFollowsTheSettingAndTheProtocol) {
  struct Case {
    uint32_t status_command;
    uint8_t minor;
    uint16_t sent;
  };
  // Setting 0 chooses by protocol: 1.1 gives the long status 0x11, 1.2 the short 0x10. Settings 1
  // and 2 force the short and the long one, shown here against the protocol's choice.
  for (const Case test : {Case{0, 1, 0x11}, Case{0, 2, 0x10}, Case{2, 2, 0x11}, Case{1, 1, 0x10}}) {
    MemoryDevice fresh;
    fresh.Answer(0xFC, MetricsAnswer(1, test.minor));
    fresh.Answer(0x10, Hex("1000") + QByteArray(14, '\0'));
    fresh.Answer(0x11, LongStatusAnswer());
    TFiscalPrinter engine;
    engine.SetModelsFolder(TestPath());
    engine.SetDriverFactory(
        [&](int32_t, TConnectionParams*) { return std::make_unique<MemoryDriver>(fresh); });
    engine.StatusCommand = test.status_command;
    EXPECT_EQ(engine.GetDeviceMetrics(), 0);
    EXPECT_EQ(engine.GetStatus(), 0);
    EXPECT_EQ(CommandCode(fresh.received.back()), test.sent)
        << test.status_command << " 1." << int(test.minor);
  }
}

TEST_F(Status, TheLongStatusFillsTheDeviceState) {
  device.Answer(0x11, LongStatusAnswer(123, 0x0013, 0x24));
  ASSERT_EQ(printer.GetECRStatus(), 0);
  EXPECT_EQ(printer.OperatorNumber, 30);
  EXPECT_EQ(printer.FECRSoftVersion, u"A.2");
  EXPECT_EQ(printer.DocumentNumber, 7);
  // The mode byte 0x24 splits in halves: the low 4 is the mode, the high 2 its status.
  EXPECT_EQ(printer.FECRMode, 4);
  EXPECT_EQ(printer.FECRModeStatus, 2);
  EXPECT_TRUE(printer.PointPosition);
  EXPECT_TRUE(printer.FReceiptRibbonIsPresent);
  EXPECT_EQ(DateTime::FromDays(printer.FECRDate), DateTime::Make(2024, 3, 5));
  EXPECT_EQ(DateTime::FromDays(printer.FECRTime), DateTime::MakeTime(10, 20, 30));
  EXPECT_EQ(printer.SessionNumber, 2);
  EXPECT_EQ(printer.SerialNumber, u"00000123");
  EXPECT_EQ(printer.INN, u"") << "all 0xFF";
  EXPECT_TRUE(printer.FGetECRStatus);
}

TEST_F(Status, TheSerialNumberFollowsTheModel) {
  // FFFFFFFF stands for no number and reads as an empty string. 123 reads as 00000123 by default
  // and as 000123 once the model has CapFN.
  device.Answer(0x11, LongStatusAnswer(0xFFFFFFFF));
  ASSERT_EQ(printer.GetECRStatus(), 0);
  EXPECT_EQ(printer.SerialNumber, u"");
  printer.GetPrinterModel().SetParamValue(CapFN, Variant(true));
  device.Answer(0x11, LongStatusAnswer(123));
  ASSERT_EQ(printer.GetECRStatus(), 0);
  EXPECT_EQ(printer.SerialNumber, u"000123");
}

TEST_F(Status, OptionalFieldsLengthenTheAnswersThatCarryThem) {
  struct Case {
    ModelParamId cap;
    uint16_t code;
    QByteArray answer;
    int rc;
  };
  const QByteArray short_status = Hex("1000") + QByteArray(14, '\0');
  // The plain short status has 16 bytes. CapSlip adds nothing to it, CapLastPrintResult one byte,
  // so 16 are then too few (-7) and 17 fit. CapTillBase likewise adds two bytes to the long
  // status.
  const Case cases[] = {
      {CapSlip, 0x10, short_status, 0},
      {CapLastPrintResult, 0x10, short_status, -7},
      {CapLastPrintResult, 0x10, short_status + Hex("05"), 0},
      {CapTillBase, 0x11, LongStatusAnswer(), -7},
      {CapTillBase, 0x11, LongStatusAnswer() + Hex("8203"), 0},
  };
  for (const Case& test : cases) {
    printer.GetPrinterModel().SetParamValue(test.cap, Variant(true));
    device.Answer(test.code, test.answer);
    EXPECT_EQ(test.code == 0x10 ? printer.GetShortECRStatus() : printer.GetECRStatus(), test.rc)
        << test.answer.size();
    // Switched off again, or the next case would expect this field's bytes as well.
    printer.GetPrinterModel().SetParamValue(test.cap, Variant(false));
  }
  EXPECT_EQ(printer.LastPrintResult, 5);
  EXPECT_EQ(printer.FFMFlagsEx, 0x82);
  EXPECT_EQ(printer.FFMMode, 3);
  EXPECT_EQ(printer.FLastFMRecordType, 1);
}

TEST_F(Status, DateAndTimeGoOutAsTheirBytes) {
  device.Answer(0x21, Hex("2100"));
  device.Answer(0x22, Hex("2200"));
  printer.FECRDate = DateTime::Make(2024, 3, 5).ToDays();
  printer.FECRTime = DateTime::MakeTime(9, 8, 7).ToDays();
  EXPECT_EQ(printer.SetDate(), 0);
  EXPECT_EQ(printer.SetTime(), 0);
  // received[0] is the 0xFC of the connection. The date goes as day, month and year less 2000, 24
  // being 0x18.
  EXPECT_EQ(device.received[1], Hex("22 1e000000 050318"));
  EXPECT_EQ(device.received[2], Hex("21 1e000000 090807"));
}

TEST_F(Status, ExchangeParametersCheckAndRoundTheTimeout) {
  device.Answer(0x14, Hex("1400"));
  printer.ConnectionParams().Timeout = 999;
  EXPECT_EQ(printer.SetExchangeParam(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства Timeout.");
  EXPECT_TRUE(device.received.empty());

  // 20000 has no code of its own: it goes out as f9, which is 15000, and the property then takes
  // the rounded value.
  printer.ConnectionParams().Timeout = 20000;
  printer.ConnectionParams().BaudRate = 6;
  EXPECT_EQ(printer.SetExchangeParam(), 0);
  EXPECT_EQ(device.received.back(), Hex("14 1e000000 00 06 f9"));
  EXPECT_EQ(printer.ConnectionParams().Timeout, 15000);

  printer.PortNumber = 128;
  printer.ConnectionParams().TCPPort = 7778;
  EXPECT_EQ(printer.SetExchangeParam(), 0);
  EXPECT_EQ(device.received.back(), Hex("14 1e000000 80 12 00"));
  EXPECT_FALSE(printer.OFDExchangeSuspended);
}

// The time-out byte holds at most 105000 ms and the port's code a port of 16 bits: a value beyond
// is refused before anything is sent. The TCP interface's answer is its port, never a speed, and a
// speed code with no speed is refused and stored nowhere.
TEST_F(Status, ExchangeParametersBeyondTheirBytesAreRefusedAndEachInterfaceIsReadAsItIs) {
  device.Answer(0x14, Hex("1400"));
  printer.ConnectionParams().BaudRate = 6;
  for (const int32_t timeout : {105001, 200000}) {
    printer.ConnectionParams().Timeout = timeout;
    EXPECT_EQ(printer.SetExchangeParam(), -9) << timeout;
    EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства Timeout.");
  }
  printer.ConnectionParams().Timeout = 3000;
  printer.PortNumber = 128;
  for (const int32_t port : {70000, 99999999, -5}) {
    printer.ConnectionParams().TCPPort = port;
    EXPECT_EQ(printer.SetExchangeParam(), -9) << port;
    EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства TCPPort.");
  }
  EXPECT_TRUE(device.received.empty());
  // TCPPort is still -5 from the loop. The call passes because that property matters for interface
  // 128 and not for 0. 105000 is the largest time-out and takes the last code, ff.
  printer.ConnectionParams().Timeout = 105000;
  printer.PortNumber = 0;
  EXPECT_EQ(printer.SetExchangeParam(), 0);
  EXPECT_EQ(device.received.back(), Hex("14 1e000000 00 06 ff"));

  // The same bytes 10 00 are read twice: for 128 they are a TCP port, for 0 they begin with speed
  // code 0x10, which is refused. The time-out byte beside it is then dropped too, so Timeout stays
  // 105000.
  device.Answer(0x15, Hex("1500 10 00"));
  printer.PortNumber = 128;
  EXPECT_EQ(printer.GetExchangeParam(), 0);
  EXPECT_EQ(printer.ConnectionParams().TCPPort, 4144);
  EXPECT_EQ(printer.ConnectionParams().BaudRate, 6);
  EXPECT_EQ(printer.ConnectionParams().Timeout, 105000);
  printer.PortNumber = 0;
  EXPECT_EQ(printer.GetExchangeParam(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства BaudRate.");
  EXPECT_EQ(printer.ConnectionParams().BaudRate, 6);
  EXPECT_EQ(printer.ConnectionParams().Timeout, 105000);
}

TEST_F(Status, ABadInputIsRefusedBeforeAnythingIsSent) {
  printer.SCPassword = 100000000;
  EXPECT_EQ(printer.SetSCPassword(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства SCPassword.");
  printer.RegisterNumber = 256;
  EXPECT_EQ(printer.GetCashReg(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства RegisterNumber.");
  printer.WareCode = 0;
  EXPECT_EQ(printer.GetWareBaseCashRegs(), -9);
  // A sign, then 2 to the power of 56, the first number that no longer fits in seven bytes, then a
  // letter among digits.
  for (const char16_t* serial : {u"-5", u"72057594037927936", u"12a"}) {
    printer.SerialNumber = QString::fromUtf16(serial);
    EXPECT_EQ(printer.SetLongSerialNumber(), -9) << printer.SerialNumber.toStdString();
    EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства SerialNumber.");
  }
  EXPECT_TRUE(device.received.empty());
}

// The sum factor comes from the long status, which the engine asks for itself; the caller's own
// inputs and outputs stay as they were.
TEST_F(Status, AHiddenStatusQueryLeavesTheCallersPropertiesAlone) {
  device.Answer(0x11, LongStatusAnswer(555, 0x0010));
  device.Answer(0x1A, Hex("1a00 1e 102700000000"));
  printer.SerialNumber = u"mine"_s;
  printer.DocumentNumber = 42;
  printer.FECRDate = 1000;
  printer.RegisterNumber = 5;
  ASSERT_EQ(printer.GetCashReg(), 0);
  // 102700000000 is 0x2710 = 10000, low byte first, and the factor from the status makes it 100.
  EXPECT_EQ(printer.ContentsOfCashRegister, Currency(100));
  EXPECT_EQ(printer.SerialNumber, u"mine");
  EXPECT_EQ(printer.DocumentNumber, 42);
  EXPECT_EQ(printer.FECRDate, 1000);
  // The status goes out after 0x1A: the factor is asked for when the sum is decoded, so the engine
  // has to keep the register's answer over the inner query.
  EXPECT_THAT(device.Codes(), ::testing::ElementsAre(0xFC, 0x1A, 0x11));
  EXPECT_EQ(printer.ECRInput, u"02 1A 2A 2A 2A 2A 05 "_s);  // the password hidden
  EXPECT_EQ(printer.FRxData, Hex("1a00 1e 102700000000")) << "the caller's answer, not the status";

  printer.RegisterNumber = 4230;
  ASSERT_EQ(printer.GetCashRegEx(), 0);
  EXPECT_EQ(printer.ContentsOfCashRegister, Currency(10000));
  EXPECT_EQ(device.Count(0x11), 1) << "the factor is kept";
}

// The register is read well, but without the factor its 10000 cannot be turned into a sum: the
// call returns the status's 0x33 and stores nothing.
TEST_F(Status, AFailedSumFactorQueryIsTheCommandsFailure) {
  device.Answer(0x1A, Hex("1a00 1e 102700000000"));
  device.Answer(0x11, Hex("1133"));
  EXPECT_EQ(printer.GetCashReg(), 0x33);
  EXPECT_EQ(printer.ContentsOfCashRegister, Currency());
}

TEST_F(Status, TheExtendedCapabilitiesFillTheModel) {
  printer.SetAutoOFDExchange(false);  // the model's exchange with the operator would start the poll
  QByteArray data(28, '\0');
  data[4] = 0x10;  // CapErrorDescription
  data[5] = 0x18;  // CapFN, CapEoD
  // The 28 bytes are indexed after code and result. Bytes 25 and 27 are numbers, 128 for the
  // longest command and 48 for the line width, where bytes 4 and 5 hold single flags.
  data[25] = static_cast<char>(0x80);
  data[27] = 48;
  device.Answer(0xFC, MetricsAnswer(1, 13));
  device.Answer(0xF7, Hex("f700") + data);
  device.Answer(0x11, LongStatusAnswer());
  printer.SerialNumber = u"mine"_s;
  ASSERT_EQ(printer.GetECRStatus(), 0);
  EXPECT_THAT(device.Codes(), ::testing::ElementsAre(0xFC, 0xF7, 0x11));
  TPrinterModel& model = printer.GetPrinterModel();
  EXPECT_TRUE(model.GetBoolParamValue(CapErrorDescription));
  EXPECT_TRUE(model.GetBoolParamValue(CapFN));
  EXPECT_FALSE(model.GetBoolParamValue(CapJrnSensor));
  EXPECT_EQ(model.GetIntParamValue(MaxCmdLength), 128);
  EXPECT_EQ(model.GetIntParamValue(MaxLineWidth), 48);
  EXPECT_EQ(model.GetIntParamValue(MaxLineWidth512), 0);
  EXPECT_EQ(model.GetIntParamValue(FSTableNumber), 18) << "a short answer leaves the table numbers";
  EXPECT_TRUE(printer.FEODEnabled);
  EXPECT_EQ(printer.SerialNumber, u"000123") << "the long status that the caller asked for";

  // The table number lies at byte 31, beyond the 28 of the first answer; with 36 bytes it is read
  // and replaces the 18.
  data.resize(36);
  data[31] = 14;
  // The capabilities are read while connecting, so the new answer takes effect after a disconnect.
  printer.Disconnect();
  device.Answer(0xF7, Hex("f700") + data);
  ASSERT_EQ(printer.GetECRStatus(), 0);
  EXPECT_EQ(printer.GetPrinterModel().GetIntParamValue(FSTableNumber), 14);
}

// The short-status answer with mode `mode` and advanced mode `advanced`.
QByteArray ShortStatus(uint8_t mode, uint8_t advanced = 0) {
  QByteArray status = Hex("1000") + QByteArray(14, '\0');
  // Counted from the command code: code, result, operator and two more bytes come before the mode.
  status[5] = static_cast<char>(mode);
  status[6] = static_cast<char>(advanced);
  return status;
}

TEST_F(Status, WaitingForPrintingFollowsTheModes) {
  // The engine's pauses move this clock and take no real time, so they can be measured.
  ManualClock clock;
  printer.WaitForPrintingDelay = 1000;
  device.AnswerInTurn(0x10, {ShortStatus(4, 5), ShortStatus(11), ShortStatus(4, 3), ShortStatus(4)});
  device.Answer(0xB0, Hex("b0001e"));
  const Milliseconds start = clock.Ticks();
  EXPECT_EQ(printer.WaitForPrinting(), 0);
  EXPECT_EQ(device.Count(0x10), 4);
  EXPECT_EQ(device.Count(0xB0), 1) << "a print stopped for paper goes on";
  // Three of the four statuses are not the end, yet there are two pauses of 1000 ms: one of the
  // rounds goes on at once.
  EXPECT_EQ(clock.Ticks() - start, 2000ms);

  // Mode 8 ends WaitForPrinting after one status. The 4 left in the script serves
  // WaitForCheckClose, so the count goes 4, 5, 6; the next pair makes that call ask twice, which
  // gives 8.
  device.AnswerInTurn(0x10, {ShortStatus(8), ShortStatus(4)});
  EXPECT_EQ(printer.WaitForPrinting(), 0);
  EXPECT_EQ(device.Count(0x10), 5) << "an open document is no printing";
  EXPECT_EQ(printer.WaitForCheckClose(), 0);
  EXPECT_EQ(device.Count(0x10), 6);
  device.AnswerInTurn(0x10, {ShortStatus(8), ShortStatus(4)});
  EXPECT_EQ(printer.WaitForCheckClose(), 0);
  EXPECT_EQ(device.Count(0x10), 8) << "but it is no closed check";

  device.Answer(0x10, ShortStatus(4, 2));
  EXPECT_EQ(printer.WaitForPrinting(), -34);
  EXPECT_EQ(printer.ResultCodeDescription, u"Активное отсутствие бумаги");
}

TEST_F(Status, ResetGivesUpAfterTenRoundsOrAtTheFirstFailure) {
  device.AnswerInTurn(0x10, {ShortStatus(6), ShortStatus(4)});
  device.Answer(0x23, Hex("2300"));
  printer.FECRDate = DateTime::Make(2024, 3, 5).ToDays();
  EXPECT_EQ(printer.ResetECR(), 0);
  EXPECT_EQ(device.Count(0x23), 1) << "a date waiting for its confirmation is confirmed";

  // The status never leaves mode 6 here, so without the stop at the failed 0x23 the loop would run
  // on to its limit.
  device.Answer(0x10, ShortStatus(6));
  device.Answer(0x23, Hex("237c"));
  EXPECT_EQ(printer.ResetECR(), 0x7C);

  // An open receipt is cancelled, a test run interrupted, and a drive document being read out is
  // read to its end; a receipt that never closes is given up after ten rounds.
  device.AnswerInTurn(0x10, {ShortStatus(8), ShortStatus(10), ShortStatus(1), ShortStatus(4)});
  // Mode 8 leads to 0x88, 10 to 0x2B and 1 to 0xFF3B; mode 4 ends the loop.
  device.Answer(0x88, Hex("8800 1e"));
  device.Answer(0x2B, Hex("2b00 1e"));
  device.Answer(0xFF3B, Hex("ff3b00"));
  EXPECT_EQ(printer.ResetECR(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(device.Count(0x88), 1);
  EXPECT_EQ(device.Count(0x2B), 1);
  EXPECT_EQ(device.Count(0xFF3B), 1);

  device.Answer(0x10, ShortStatus(8));
  device.Answer(0x88, Hex("8850"));
  EXPECT_EQ(printer.ResetECR(), 0x50) << "a cancel that fails ends it at once";
  device.Answer(0x88, Hex("8800 1e"));
  EXPECT_EQ(printer.ResetECR(), -35);
  // One cancel from the mixed run above, one that failed with 0x50, and one in each of ten rounds.
  EXPECT_EQ(device.Count(0x88), 1 + 1 + 10);
  EXPECT_EQ(printer.ResultCodeDescription, u"Не удалось сбросить ККМ");
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST_F(Status, TheDeviceTellsTheTextOfAnErrorItIsAskedAbout) {
  device.Answer(0x6B, Hex("6b00") + ToAnsi(u"Нет бумаги"));
  // The code asked about equals the command's own, so 6b6b is command and argument, with no
  // password between them.
  printer.ErrorCode = 0x6B;
  EXPECT_EQ(printer.ReadErrorDescription(), 0);
  EXPECT_EQ(device.received.back(), Hex("6b6b"));
  EXPECT_EQ(printer.ErrorDescription, u"Нет бумаги");
  EXPECT_FALSE(printer.FReadErrorDescription);
  printer.ErrorCode = 256;
  EXPECT_EQ(printer.ReadErrorDescription(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства ErrorCode.");
  EXPECT_EQ(device.Count(0x6B), 1);
}

TEST_F(Status, ModesAndRegistersHaveTheirNames) {
  printer.SetECRMode(4);
  EXPECT_FALSE(printer.ECRModeDescription().isEmpty());
  printer.RegisterNumber = 10;
  EXPECT_EQ(printer.Get_NameOperationReg(), printer.GetPrinterModel().GetOperRegName(10));
  // An unknown register is no error here: it gives an empty name.
  printer.RegisterNumber = 300;
  EXPECT_EQ(printer.Get_NameCashReg(), u"") << "no such register in the model";
  EXPECT_EQ(printer.CommandCount(), 200);
}

}  // namespace
}  // namespace tillon::driver
