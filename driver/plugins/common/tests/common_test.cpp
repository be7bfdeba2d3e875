// The rules the plug-ins share, and the state each hook gets to itself.
#include "driver/engine/plugin_makers.h"
#include "driver/engine/tests/engine_fixture.h"
#include "driver/model/state_snapshot.h"
#include "driver/plugins/common/device_queries.h"
#include "driver/plugins/common/receipt_text.h"

namespace tillon::driver {
namespace {

TEST(ReceiptText, LinesAreLaidOutToTheWidth) {
  struct Case {
    QString left, right;
    int width;
    QString line;
  } const cases[] = {
      {u"ИТОГ"_s, u"=91.00"_s, 12, u"ИТОГ  =91.00"_s},  {u""_s, u"=91.00"_s, 8, u"  =91.00"_s},
      {u"ИТОГО"_s, u"=91.00"_s, 11, u"ИТОГО"_s},  // no blank would fit: the right text is lost
      {u"ОЧЕНЬ ДЛИННОЕ"_s, u"=1.00"_s, 6, u"ОЧЕНЬ "_s}, {u""_s, u"=1234567.00"_s, 5, u""_s},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatStr(c.left, c.right, c.width), c.line) << c.left << c.width;
  EXPECT_EQ(AmountToStr(-5), u"-5.00");
  EXPECT_EQ(QuantityToStr(0.25), u"0.250");
  EXPECT_EQ(Summ2Str(123.4), u"=123.40");
}

TEST(ReceiptText, TaxLettersStopAtTheFirstGroupThatIsNotSet) {
  struct Case {
    int32_t t1, t2, t3, t4;
    QString letters;
  } const cases[] = {
      {1, 2, 0, 4, u"_АБ"_s}, {0, 2, 3, 4, u""_s}, {4, 3, 2, 1, u"_ГВБА"_s},
      {5, 1, 0, 0, u"_А"_s},  {0, 0, 0, 0, u""_s},
  };
  for (const Case& c : cases) {
    TDriverState state;
    state.Tax1 = c.t1, state.Tax2 = c.t2, state.Tax3 = c.t3, state.Tax4 = c.t4;
    EXPECT_EQ(GetTaxData(state), c.letters) << c.t1 << c.t2 << c.t3 << c.t4;
  }
}

class DeviceQueries : public EngineTest {};

TEST_F(DeviceQueries, TheLineWidthComesFromTheFontOrTheModel) {
  EXPECT_EQ(GetDefaultPrintWidth(6), 32);
  EXPECT_EQ(GetDefaultPrintWidth(14), 50);
  EXPECT_EQ(GetDefaultPrintWidth(9), 48);
  EXPECT_EQ(GetDefaultPrintWidth(8), 36);
  EXPECT_EQ(GetDefaultPrintWidth(100), 40);

  device.Answer(0xFC, MetricsAnswer(1, 5, 6));
  device.Answer(0x26, Hex("2600 8001 0c 19 07"));  // 384 dots, characters 12 dots wide
  EXPECT_EQ(DetectPrintWidth(printer), 32);
  device.Answer(0x26, Hex("2600 8001 00 19 07"));  // a character width of 0
  EXPECT_EQ(DetectPrintWidth(printer), 32) << "the model's default, no division by zero";
  device.Answer(0xFC, MetricsAnswer(1, 5, 9));
  printer.Disconnect();
  device.Answer(0x26, Hex("2633"));
  EXPECT_EQ(DetectPrintWidth(printer), 48);
}

// A plug-in that asks the device for its status inside each hook and notes what it saw first.
struct NosyPlugin final : IDriverPlugin {
  TFiscalPrinter& engine;
  std::vector<int32_t> seen_operator;
  explicit NosyPlugin(TFiscalPrinter& e) : engine(e) {}
  void SaveParams() override {}
  void LoadParams() override {}
  void Connect() override {}
  void Disconnect() override {}
  void BeforeCommand(int32_t Code) override {
    if (Code != 0x13) return;
    seen_operator.push_back(engine.OperatorNumber);
    engine.Summ1 = Currency(777);
    engine.GetECRStatus();  // its hooks run inside this one
  }
  void AfterCommand(int32_t Code) override { BeforeCommand(Code); }
};

class Hooks : public EngineTest {
 protected:
  Hooks() {
    TPluginMakers makers;
    makers.Pinpad = [this](TFiscalPrinter& e) { return first = std::make_shared<NosyPlugin>(e); };
    makers.ElectronicSlip = [this](TFiscalPrinter& e) { return second = std::make_shared<NosyPlugin>(e); };
    InstallPluginMakers(std::move(makers));
    device.Answer(0x11, LongStatusAnswer());
    device.Answer(0x13, Hex("1300 07"));  // the status answers operator 30
  }
  ~Hooks() override { InstallPluginMakers({}); }
  std::shared_ptr<NosyPlugin> first, second;
};

TEST_F(Hooks, EachPluginSeesTheCommandsStateAndTheClientsSlotStaysItsOwn) {
  printer.OperatorNumber = 5;
  printer.Summ1 = Currency(10);
  printer.SaveState();  // the client's own slot
  printer.Summ1 = Currency(20);
  ASSERT_EQ(printer.Beep(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(first->seen_operator, (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(second->seen_operator, first->seen_operator) << "the first one's query did not leak";
  EXPECT_EQ(printer.Summ1, Currency(20));
  EXPECT_EQ(device.Count(0x11), 4);
  printer.RestoreState();
  EXPECT_EQ(printer.Summ1, Currency(10));
}

// Switched off: its hooks would stop every command, were they called.
struct IdlePlugin final : IDriverPlugin {
  void SaveParams() override {}
  void LoadParams() override {}
  void Connect() override {}
  void Disconnect() override {}
  void BeforeCommand(int32_t) override { throw Error(u"called while off"_s); }
  void AfterCommand(int32_t) override { throw Error(u"called while off"_s); }
  bool Active() const override { return false; }
};

TEST_F(Hooks, APluginThatIsOffIsNotCalled) {
  TPluginMakers makers;
  makers.FirmwareUpdate = [](TFiscalPrinter&) { return std::make_shared<IdlePlugin>(); };
  InstallPluginMakers(std::move(makers));
  TFiscalPrinter engine;
  engine.SetModelsFolder(TestPath());
  engine.SetDriverFactory([this](int32_t, TConnectionParams*) -> PrinterDriverPtr {
    return std::make_unique<MemoryDriver>(device);
  });
  EXPECT_EQ(engine.Beep(), 0) << engine.ResultCodeDescription;
}

TEST_F(Hooks, ASnapshotPutsThePropertiesBackWhateverEndsIt) {
  printer.StringForPrinting = u"до"_s;
  try {
    const TStateSnapshot snapshot(printer);
    printer.StringForPrinting = u"после"_s;
    throw Error(u"сбой"_s);
  } catch (const Error&) {
  }
  EXPECT_EQ(printer.StringForPrinting, u"до");
}

}  // namespace
}  // namespace tillon::driver
