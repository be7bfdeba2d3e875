/*
 * Follows a command through the engine: connecting, plug-in hooks, sending, repeating and
 * decoding, then the result code, its text, the exchange strings and the log. The first command of
 * a new engine connects by itself, which starts with 0xFC, so that code turns up in the counts
 * unasked. A device error is the positive byte of the answer, while the engine reports failures of
 * its own as negative numbers such as -1, -7 and -8.
 */
#include "driver/common/device_errors.h"
#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

using SendPath = EngineTest;

TEST_F(SendPath, ConnectAsksTheDeviceTypeThenTheLongStatus) {
  device.Answer(0x11, LongStatusAnswer());
  EXPECT_EQ(printer.Connect(), 0);
  EXPECT_THAT(device.Codes(), ::testing::ElementsAre(0xFC, 0x11));
  EXPECT_TRUE(printer.FConnected);
  EXPECT_EQ(printer.ResultCodeDescription, u"Ошибок нет");
  EXPECT_EQ(printer.UDescription, u"TEST-01");
  EXPECT_EQ(printer.SerialNumber, u"00000123");

  EXPECT_EQ(printer.Connect(), 0);
  EXPECT_EQ(device.received.size(), 2u) << "connected already";
}

// No answer is scripted for 0x11, so the status ends without a link. The single 0xFC shows that
// the engine did not connect anew to try again.
TEST_F(SendPath, ANoLinkResultIsNotRepeatedAndMarksTheEngineDisconnected) {
  EXPECT_EQ(printer.GetECRStatus(), -1);
  EXPECT_EQ(printer.ResultCodeDescription, u"Нет связи");
  EXPECT_EQ(device.Count(0xFC), 1);
  EXPECT_FALSE(printer.FConnected);
}

// CommandRetryCount is the number of tries in all, not of repeats after the first: 4 gives 4
// frames. The code FF01 takes two bytes, so the error 02 is the third byte of the answer.
TEST_F(SendPath, ARepeatableCommandIsRepeatedOnDeviceErrorsOnly) {
  printer.ConnectionParams().CommandRetryCount = 4;
  device.Answer(0xFF01, Hex("ff0102"));
  EXPECT_EQ(printer.Send(Hex("ff01 1e000000")), 2);
  EXPECT_EQ(device.Count(0xFF01), 4);
  EXPECT_TRUE(printer.FCommandError);
}

TEST_F(SendPath, ARetryCountBelowOneStillMakesOneTry) {
  printer.ConnectionParams().CommandRetryCount = 0;
  device.Answer(0x11, LongStatusAnswer());
  EXPECT_EQ(printer.GetECRStatus(), 0);
  EXPECT_EQ(device.Count(0x11), 1);
}

TEST_F(SendPath, ADeviceErrorGivesTheByteAndItsText) {
  device.Answer(0x13, Hex("1373"));
  EXPECT_EQ(printer.Beep(), 0x73);
  EXPECT_EQ(printer.ResultCode, 0x73);
  EXPECT_FALSE(printer.ResultCodeDescription.isEmpty());
  EXPECT_EQ(device.Count(0x6B), 0) << "the model cannot tell its errors";
}

// A model that tells its errors is asked for the text; a refusal or an empty text keeps the text of
// the error byte, and an error byte of 0x50 or 0x75 is returned at once.
TEST_F(SendPath, TheErrorTextRequestKeepsTheFirstTextUnlessTheDeviceGivesOne) {
  struct Case {
    QByteArray error_answer, text_answer;
    int requests;
    bool device_text;
  };
  // In the second case 1e is the operator with no text after it, so the byte's own text stays.
  // 6b37 is a refused request, and 1350 asks nothing although a text is ready.
  const Case cases[] = {
      {Hex("1373"), Hex("6b00") + QByteArray("Paper"), 1, true},
      {Hex("1373"), Hex("6b00 1e"), 1, false},
      {Hex("1373"), Hex("6b37"), 1, false},
      {Hex("1350"), Hex("6b00") + QByteArray("Paper"), 0, false},
  };
  for (const Case& test : cases) {
    MemoryDevice fresh;
    fresh.Answer(0xFC, MetricsAnswer());
    fresh.Answer(0x13, test.error_answer);
    fresh.Answer(0x6B, test.text_answer);
    TFiscalPrinter engine;
    engine.SetModelsFolder(TestPath());
    engine.SetDriverFactory(
        [&](int32_t, TConnectionParams*) { return std::make_unique<MemoryDriver>(fresh); });
    engine.GetPrinterModel().SetParamValue(CapErrorDescription, Variant(true));
    const QString byte_text =
        TPrinterError::GetDescription(static_cast<uint8_t>(test.error_answer[1]), false);
    // The request for the text is a command of its own, and its success must not replace the error
    // that Beep returns and ResultCode holds.
    const int rc = engine.Beep();
    EXPECT_EQ(rc, static_cast<uint8_t>(test.error_answer[1]));
    EXPECT_EQ(engine.ResultCode, rc);
    EXPECT_EQ(fresh.Count(0x6B), test.requests);
    EXPECT_EQ(engine.ResultCodeDescription, test.device_text ? u"Paper"_s : byte_text);
  }
}

// Nothing answers 0x6B here. Unlike a refusal, a lost request changes the text, but the code stays
// 0x73.
TEST_F(SendPath, AFailedErrorTextRequestSaysSo) {
  printer.GetPrinterModel().SetParamValue(CapErrorDescription, Variant(true));
  device.Answer(0x13, Hex("1373"));
  EXPECT_EQ(printer.Beep(), 0x73);
  EXPECT_EQ(printer.ResultCodeDescription, u"Ошибка запроса описания ошибки");
}

// The result byte says success, but the answer ends after the operator and one more byte. The
// length is judged before the serial number is stored, so the caller's value stays.
TEST_F(SendPath, AShortAnswerGivesMinus7AndChangesNothing) {
  printer.SerialNumber = u"keep"_s;
  device.Answer(0x11, Hex("1100 1e41"));
  EXPECT_EQ(printer.GetECRStatus(), -7);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверная длина ответа");
  EXPECT_EQ(printer.SerialNumber, u"keep");
}

// The password shows as the log shows it, the answer's operator as it is.
TEST_F(SendPath, TheExchangeShowsTheFrameAndTheAnswerInGroups) {
  device.Answer(0x13, Hex("13001e"));
  EXPECT_EQ(printer.Beep(), 0);
  EXPECT_EQ(printer.ECRInput, u"02 13 2A 2A 2A 2A "_s);
  EXPECT_EQ(printer.ECROutput, u"02 | 13 | 00 | 1E"_s);
}

// FF normally opens a two-byte code, with the error in the third byte. An answer of two bytes has
// no third, so its second byte, 05, is the error.
TEST_F(SendPath, AnAnswerOfTwoBytesStartingWithFFIsTheOneByteCommandFF) {
  EXPECT_EQ(printer.DecodeOutput(Hex("ff"), Hex("ff05")), 5);
  EXPECT_EQ(printer.DecodeOutput(Hex("fefb"), QByteArray()), 0) << "a command that gets no answer";
}

// AfterCommand raises each time, BeforeCommand only when refuse is set, so one class covers a hook
// failing on either side of the send.
class RaisingPlugin final : public IDriverPlugin {
 public:
  void SaveParams() override {}
  void LoadParams() override {}
  void Connect() override {}
  void Disconnect() override {}
  void AfterCommand(int32_t) override { throw Error(u"after"_s); }
  void BeforeCommand(int32_t) override {
    if (refuse) throw Error(u"refused by plug-in"_s);
  }
  bool refuse = false;
};

class ChangingPlugin final : public IDriverPlugin {
 public:
  explicit ChangingPlugin(TFiscalPrinter& printer) : printer_(printer) {}
  void SaveParams() override {}
  void LoadParams() override {}
  void Connect() override {}
  void Disconnect() override {}
  void AfterCommand(int32_t) override {}
  void BeforeCommand(int32_t) override { printer_.Summ1 = 999; }

 private:
  TFiscalPrinter& printer_;
};

TEST_F(SendPath, APluginThatRaisesBeforeTheCommandKeepsItFromTheDevice) {
  auto plugin = std::make_shared<RaisingPlugin>();
  plugin->refuse = true;
  printer.GetPlugins().Add(plugin);
  device.Answer(0x13, Hex("13001e"));
  EXPECT_EQ(printer.Beep(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"refused by plug-in");
  EXPECT_EQ(device.Count(0x13), 0);
}

// Summ1 becomes 999 in the first plug-in's hook and is 5 again after the command. The second
// plug-in raises when the command has already succeeded, so the result stays 0.
TEST_F(SendPath, APluginsAfterCommandFailureLeavesTheResultAndAnInputChangeLeavesNoTrace) {
  printer.GetPlugins().Add(std::make_shared<ChangingPlugin>(printer));
  printer.GetPlugins().Add(std::make_shared<RaisingPlugin>());
  printer.Summ1 = 5;
  device.Answer(0x13, Hex("13001e"));
  EXPECT_EQ(printer.Beep(), 0);
  EXPECT_EQ(device.Count(0x13), 1);
  EXPECT_EQ(printer.Summ1, 5);
}

// Reads an integer field of the register after each beep, as a plug-in reads its settings.
class FieldReadingPlugin final : public IDriverPlugin {
 public:
  explicit FieldReadingPlugin(TFiscalPrinter& printer) : printer_(printer) {}
  void SaveParams() override {}
  void LoadParams() override {}
  void Connect() override {}
  void Disconnect() override {}
  void BeforeCommand(int32_t) override {}
  void AfterCommand(int32_t code) override {
    // ReadTable sends commands of its own; without this check they could set off the same read
    // again.
    if (code != 0x13) return;
    printer_.TableNumber = 17, printer_.RowNumber = 1, printer_.FieldNumber = 17;
    // An exception here does not change Beep's result, so a failed read shows as a value missing
    // from the list.
    if (printer_.ReadTable() != 0) throw Error(printer_.ResultCodeDescription);
    values.push_back(printer_.GetValueOfFieldInteger64());
  }
  std::vector<int64_t> values;

 private:
  TFiscalPrinter& printer_;
};

TEST_F(SendPath, AHookReadsATableFieldAgainAfterItsSnapshotIsPutBack) {
  auto plugin = std::make_shared<FieldReadingPlugin>(printer);
  printer.GetPlugins().Add(plugin);
  device.Answer(0x13, Hex("13001e"));
  device.Answer(0x2E, Hex("2e00") + QByteArray("FFD").leftJustified(40, '\0') + Hex("00 01 00 ff"));
  device.Answer(0x1F, Hex("1f00 04"));
  // The hook's table 17 gives way to 5 after a beep, so the next read starts from restored
  // properties and must still give 4.
  for (int beep = 0; beep < 3; ++beep) {
    printer.TableNumber = 5;
    ASSERT_EQ(printer.Beep(), 0) << printer.ResultCodeDescription;
    EXPECT_EQ(printer.TableNumber, 5) << "the hook's own inputs are put back";
  }
  EXPECT_EQ(plugin->values, (std::vector<int64_t>{4, 4, 4}));
}

TEST_F(SendPath, UnsupportedConnectionTypesAnswerWithTheirText) {
  TFiscalPrinter engine;
  engine.ConnectionType = 4;
  EXPECT_EQ(engine.GetECRStatus(), -8);
  EXPECT_EQ(engine.ResultCodeDescription, u"Не  поддерживается");
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST_F(SendPath, CommandObjectsTravelTheEnginesRoadToTheDevice) {
  // The one 0xFC does for both the model query and the connection that the query brings about.
  EXPECT_EQ(printer.PrinterDevice().ReadModel(), 16);
  EXPECT_EQ(device.Count(0xFC), 1);
  EXPECT_TRUE(printer.FConnected);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST_F(SendPath, TheLogTellsEachRepeatAndEachFailure) {
  const QString path = TestPath(u"Fiskora.log"_s);
  printer.SetComLogFile(path);
  printer.SetLogOn(true);
  printer.ConnectionParams().CommandRetryCount = 4;
  device.Answer(0xFF01, Hex("ff0102"));
  EXPECT_EQ(printer.Send(Hex("ff01 1e000000")), 2);
  printer.SetLogOn(false);
  const QString log = FromAnsi(ReadFile(path));
  // The counter takes in the first try: 4 frames give 1/4 to 4/4.
  for (int i = 1; i <= 4; ++i) EXPECT_THAT(log, HasText(Format(u"Повтор команды %d/4", i)));
  EXPECT_THAT(log, HasText(u"Команда: FF01h"_s));
  EXPECT_THAT(log, HasText(u"(2, 02h) "_s));
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST_F(SendPath, TheAuthorisationDataNeverShowsInTheExchange) {
  device.Answer(0xFE, Hex("fe00"));
  EXPECT_EQ(printer.Send(Hex("fee9 0011223344556677")), 0);
  // The shown string keeps the two code bytes and drops the data, whereas the device still gets
  // the whole frame.
  EXPECT_EQ(printer.ECRInput, u"02 FE E9 "_s);
  EXPECT_EQ(device.received.back(), Hex("fee9 0011223344556677"));
}

}  // namespace
}  // namespace tillon::driver
