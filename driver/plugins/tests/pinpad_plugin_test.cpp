// The card part of a receipt on the pin pad stand, closed on the register stand over the real link.
#include "driver/plugins/pinpad_plugin.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "driver/engine/fiscal_printer.h"
#include "driver/engine/plugin_makers.h"
#include "driver/plugins/common/plugin_settings.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

class PinpadOnStandThreads : public ::testing::Test {
 protected:
  PinpadOnStandThreads() {
    WritePluginSettings(u"PinpadLurvikPlugin", [&](RegistryKey& key) {
      key.SetBool(u"Enabled", true);
      key.SetText(u"Host", u"127.0.0.1:"_s + QString::number(pinpad_.Port()));
      key.SetInteger(u"TransactionTimeout", 30000);
      key.SetBool(u"PrintSlip", false);  // loading turns it on
    });
    TPluginMakers makers;
    makers.Pinpad = [this](TFiscalPrinter& engine) {
      auto made = std::make_shared<TPinpadLurvikPlugin>(engine);
      plugin_ = made.get();
      return made;
    };
    InstallPluginMakers(std::move(makers));
    printer.SetModelsFolder(TestPath());
    printer.ConnectionParams().Timeout = 2000;
    printer.ConnectionType = 6;
    printer.ConnectionParams().UseIPAddress = true;
    printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
    printer.ConnectionParams().TCPPort = register_.ServeTcp();
    printer.Set_Password(1);
    printer.PluginsEnabled = true;
    printer.WrapStrings = false;
  }
  ~PinpadOnStandThreads() override { InstallPluginMakers({}); }

  void Sell(double price) {
    printer.Quantity = 1;
    printer.Price = price;
    printer.StringForPrinting = u"Кофе"_s;
    ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
  }
  int Close(Currency cash, Currency card) {
    printer.Summ1 = cash;
    printer.Summ2 = card;
    printer.Summ3 = printer.Summ4 = 0;
    printer.StringForPrinting = QString();
    return printer.CloseCheck();
  }
  nlohmann::json PinpadState() {
    pinpad_.Process().Write("state\n");
    return nlohmann::json::parse(
        pinpad_.Process().ReadLine(Deadline::After(30s)).value_or("{}").toStdString());
  }
  template <class Action>
  auto With(Action&& action) {
    return register_.With(
        [&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  }
  QString Tape() {
    const std::vector<QString> tape = With([](auto& device) { return device.Tape(); });
    return QStringList(tape.begin(), tape.end()).join(u'\n');
  }

  // A test's own clock, made by the test; it outlives the stands, whose threads read it until they
  // are joined.
  std::optional<ManualClock> clock_;
  PythonPeer pinpad_{u"stands/pinpad/register_pinpad.py"_s};
  stand::RegisterStand register_;
  TFiscalPrinter printer;
  TPinpadLurvikPlugin* plugin_ = nullptr;
};

TEST_F(PinpadOnStandThreads, ACardReceiptPrintsItsSlip) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(150);
  ASSERT_EQ(Close(0, 150), 0) << printer.ResultCodeDescription;
  EXPECT_FALSE(With([](auto& device) { return device.ReceiptOpen(); }));
  EXPECT_EQ(PinpadState()["charged"], 15000);
  const QString tape = Tape();
  const qsizetype total = tape.indexOf(u"ИТОГ");
  const qsizetype slip = tape.indexOf(u"ОПЛАТА\n150.00 RUB\nRRN 100000000001\nОДОБРЕНО");
  EXPECT_GT(total, 0) << tape;
  EXPECT_GT(slip, total) << "the slip comes after the receipt\n" << tape;

  // Cash only: the pin pad is not asked, and nothing more is printed.
  Sell(20);
  ASSERT_EQ(Close(20, 0), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(PinpadState()["operations"].size(), 1u);
  EXPECT_EQ(Tape().count(u"ОДОБРЕНО"), 1);
}

TEST_F(PinpadOnStandThreads, ADeclineLeavesTheReceiptOpen) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(99.90);
  pinpad_.Process().Write("decline 4096\n");
  PinpadState();  // answered after the decline is taken, so the card request finds it
  EXPECT_EQ(Close(0, Currency::FromDouble(99.90)), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Pinpad error: 4096, Ошибка пинпада - отмена пользователем");
  EXPECT_TRUE(With([](auto& device) { return device.ReceiptOpen(); }));
  EXPECT_EQ(PinpadState()["charged"], 0);

  // The customer pays with another card.
  ASSERT_EQ(Close(0, Currency::FromDouble(99.90)), 0) << printer.ResultCodeDescription;
  EXPECT_FALSE(With([](auto& device) { return device.ReceiptOpen(); }));
  EXPECT_EQ(PinpadState()["charged"], 9990);
}

TEST_F(PinpadOnStandThreads, ARepeatedCloseChargesOnce) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(150);
  With([](auto& device) {
    device.FailNext(0x85, 0x50);  // still printing the last document
    device.FailNext(0x85, 0x50);
    return 0;
  });
  EXPECT_NE(Close(0, 150), 0);
  EXPECT_TRUE(With([](auto& device) { return device.ReceiptOpen(); }));
  EXPECT_EQ(Close(0, 100), -8) << "another sum than the one the card paid";
  EXPECT_THAT(printer.ResultCodeDescription, HasText(u"150.00"_s));
  ASSERT_EQ(Close(0, 150), 0) << printer.ResultCodeDescription;
  EXPECT_FALSE(With([](auto& device) { return device.ReceiptOpen(); }));
  const nlohmann::json state = PinpadState();
  EXPECT_EQ(state["operations"].size(), 1u);
  EXPECT_EQ(state["charged"], 15000);
  EXPECT_EQ(Tape().count(u"ОДОБРЕНО"), 1);

  // The next receipt is a card operation of its own.
  Sell(150);
  ASSERT_EQ(Close(0, 150), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(PinpadState()["charged"], 30000);
}

// The card is charged once its finish code says so: a slip that cannot be read after it must not
// keep the receipt open, or the next close would charge the card again.
TEST_F(PinpadOnStandThreads, AnApprovedPaymentClosesWithoutItsSlip) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(150);
  pinpad_.Process().Write("noslip\n");
  PinpadState();  // answered after the failure is taken
  ASSERT_EQ(Close(0, 150), 0) << printer.ResultCodeDescription;
  EXPECT_FALSE(With([](auto& device) { return device.ReceiptOpen(); }));
  const nlohmann::json state = PinpadState();
  EXPECT_EQ(state["operations"].size(), 1u);
  EXPECT_EQ(state["charged"], 15000);
  EXPECT_EQ(Tape().count(u"ОДОБРЕНО"), 0);
}

// A register that stays busy after the close holds the till for about ten seconds of retries
// of the slip, not for a minute; the receipt itself is closed and stays so.
TEST_F(PinpadOnStandThreads, ASlipOnARegisterThatStaysBusyIsGivenUp) {
  clock_.emplace(DateTime::Make(2024, 3, 15, 10), ManualClock::Sleepers::kAllMoveTime);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(150);
  With([](auto& device) {
    device.FailEvery(0x2F, 0x50);
    return 0;
  });
  const Milliseconds before = Ticks();
  ASSERT_EQ(Close(0, 150), 0) << printer.ResultCodeDescription;
  const Milliseconds held = Ticks() - before;
  With([](auto& device) {
    device.FailEvery(0x2F, 0);
    return 0;
  });
  EXPECT_GE(held, 5s);
  EXPECT_LE(held, 15s);
  EXPECT_FALSE(With([](auto& device) { return device.ReceiptOpen(); }));
  EXPECT_EQ(Tape().count(u"ОДОБРЕНО"), 0);
  EXPECT_EQ(PinpadState()["charged"], 15000);
}

// A purchase pays the customer back on the card; the returns and anything else are left to the
// cashier.
TEST_F(PinpadOnStandThreads, APurchaseIsARefundAndAReturnNoCardOperation) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(10);
  ASSERT_EQ(Close(10, 0), 0) << printer.ResultCodeDescription;
  struct Case {
    int (TFiscalPrinter::*line)();
    int operations;
  } const cases[] = {{&TFiscalPrinter::Buy, 1}, {&TFiscalPrinter::ReturnSale, 1}};
  for (const Case& c : cases) {
    printer.Quantity = 1;
    printer.Price = 5;
    printer.StringForPrinting = u"Тара"_s;
    ASSERT_EQ((printer.*c.line)(), 0) << printer.ResultCodeDescription;
    ASSERT_EQ(Close(0, 5), 0) << printer.ResultCodeDescription;
    EXPECT_EQ(PinpadState()["operations"].size(), static_cast<size_t>(c.operations));
  }
  const nlohmann::json state = PinpadState();
  EXPECT_EQ(state["operations"][0]["type"], 3);
  EXPECT_EQ(state["refunded"], 500);
  EXPECT_EQ(state["charged"], 0);
}

}  // namespace
}  // namespace tillon::driver
