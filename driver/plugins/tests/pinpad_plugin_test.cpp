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
    register_port_ = register_.ServeTcp();
    SetUp(printer);
  }
  void SetUp(TFiscalPrinter& engine) {
    engine.SetModelsFolder(TestPath());
    engine.ConnectionParams().Timeout = 2000;
    engine.ConnectionType = 6;
    engine.ConnectionParams().UseIPAddress = true;
    engine.ConnectionParams().IPAddress = u"127.0.0.1"_s;
    engine.ConnectionParams().TCPPort = register_port_;
    engine.Set_Password(1);
    engine.PluginsEnabled = true;
    engine.WrapStrings = false;
  }
  ~PinpadOnStandThreads() override { InstallPluginMakers({}); }

  void Sell(double price) {
    printer.Quantity = 1;
    printer.Price = price;
    printer.StringForPrinting = u"Кофе"_s;
    ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
  }
  int Close(Currency cash, Currency card, TFiscalPrinter* engine = nullptr) {
    TFiscalPrinter& on = engine ? *engine : printer;
    on.Summ1 = cash;
    on.Summ2 = card;
    on.Summ3 = on.Summ4 = 0;
    on.StringForPrinting = QString();
    return on.CloseCheck();
  }
  // A line for the pin pad's control, answered once the pin pad has taken it.
  void Pad(const char* line) {
    pinpad_.Process().Write(QByteArray(line) + "\n");
    PinpadState();
  }
  int Receipts() {
    return register_.With(
        [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.ShiftReceipts(); });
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
  uint16_t register_port_ = 0;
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

// A declined operation, or one that ends with a finish code that the pin pad's table does not know,
// charges nothing and keeps the receipt open.
TEST_F(PinpadOnStandThreads, ADeclineLeavesTheReceiptOpen) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  struct Case {
    const char* decline;
    const char16_t* text;
  } const cases[] = {
      {"decline 4096", u"Pinpad error: 4096, Ошибка пинпада - отмена пользователем"},
      {"decline 8192", u"Pinpad error: 8192, Ошибка пинпада - Неизвестная ошибка, 2000"},
  };
  int64_t charged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decline);
    Sell(99.90);
    Pad(c.decline);
    EXPECT_EQ(Close(0, Currency::FromDouble(99.90)), -8);
    EXPECT_EQ(printer.ResultCodeDescription, QString::fromUtf16(c.text));
    EXPECT_TRUE(With([](auto& device) { return device.ReceiptOpen(); }));
    EXPECT_EQ(PinpadState()["charged"], charged);

    // The customer pays with another card.
    ASSERT_EQ(Close(0, Currency::FromDouble(99.90)), 0) << printer.ResultCodeDescription;
    EXPECT_FALSE(With([](auto& device) { return device.ReceiptOpen(); }));
    charged += 9990;
    EXPECT_EQ(PinpadState()["charged"], charged);
  }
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

// Charged 150.00, refunded 150.00, no receipt: a receipt cancelled after its card was charged
// gives the payment back first. The next receipt of the same sum is a customer of its own.
TEST_F(PinpadOnStandThreads, ACancelRefundsTheCard) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(150);
  With([](auto& device) {
    device.FailNext(0x85, 0x50);
    return 0;
  });
  EXPECT_NE(Close(0, 150), 0);
  ASSERT_EQ(printer.CancelCheck(), 0) << printer.ResultCodeDescription;
  nlohmann::json state = PinpadState();
  EXPECT_EQ(state["charged"], 15000);
  EXPECT_EQ(state["refunded"], 15000);
  EXPECT_EQ(state["operations"][1]["of"], state["operations"][0]["rrn"]);
  EXPECT_EQ(Receipts(), 0);

  Sell(150);
  ASSERT_EQ(Close(0, 150), 0) << printer.ResultCodeDescription;
  state = PinpadState();
  EXPECT_EQ(state["charged"], 30000);
  EXPECT_EQ(state["refunded"], 15000);
  EXPECT_EQ(Receipts(), 1);
}

// Charged 150.00, refunded nothing, one receipt: a refund that the bank declines keeps the cancel
// from being sent, and says which payment is still on the card; the receipt then closes with it.
TEST_F(PinpadOnStandThreads, ACancelWhoseRefundFailsIsRefused) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(150);
  With([](auto& device) {
    device.FailNext(0x85, 0x50);
    return 0;
  });
  EXPECT_NE(Close(0, 150), 0);
  Pad("decline 12292");
  EXPECT_NE(printer.CancelCheck(), 0);
  EXPECT_THAT(printer.ResultCodeDescription, HasText(u"150.00"_s));
  EXPECT_THAT(printer.ResultCodeDescription, HasText(u"RRN 100000000001"_s));
  EXPECT_THAT(printer.ResultCodeDescription, HasText(u"Ошибка хоста - ошибка от банка"_s));
  EXPECT_TRUE(With([](auto& device) { return device.ReceiptOpen(); }));
  ASSERT_EQ(Close(0, 150), 0) << printer.ResultCodeDescription;
  const nlohmann::json state = PinpadState();
  EXPECT_EQ(state["charged"], 15000);
  EXPECT_EQ(state["refunded"], 0);
  EXPECT_EQ(Receipts(), 1);
}

// The link to the pin pad drops while the payment runs: at the pin pad's fifth request of the
// payment, the one that starts it, the request is lost before the pin pad reads it, or the
// payment runs and the answer is lost. The next close, by this driver or by one started anew
// after the till stopped, reads how the payment ended: charged 150.00 once, one receipt.
TEST_F(PinpadOnStandThreads, ALinkThatDropsMidPaymentChargesOnce) {
  struct Case {
    const char* fault;
    bool restart;
  } const cases[] = {{"cut 5", false}, {"cutanswer 5", false}, {"cut 5", true}, {"cutanswer 5", true}};
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  int64_t charged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.restart ? ", restarted" : ""));
    Sell(150);
    Pad(c.fault);
    EXPECT_NE(Close(0, 150), 0);
    EXPECT_TRUE(With([](auto& device) { return device.ReceiptOpen(); }));
    std::optional<TFiscalPrinter> restarted;
    if (c.restart) {
      printer.Disconnect();  // the till stopped, and its link went with it
      restarted.emplace();
      SetUp(*restarted);
      ASSERT_EQ(restarted->Connect(), 0) << restarted->ResultCodeDescription;
    }
    TFiscalPrinter& engine = restarted ? *restarted : printer;
    ASSERT_EQ(Close(0, 150, &engine), 0) << engine.ResultCodeDescription;
    charged += 15000;
    const nlohmann::json state = PinpadState();
    EXPECT_EQ(state["charged"], charged);
    EXPECT_EQ(state["refunded"], 0);
    EXPECT_EQ(Receipts() * 15000, charged);
    if (restarted) {
      restarted->Disconnect();
      ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
    }
  }
  EXPECT_EQ(Tape().count(u"ОДОБРЕНО"), 4);
}

// Charged 150.00, receipt cancelled outside the driver, refunded 150.00 at the next close, one
// receipt. The drive's record holds no receipt of the charge, so the next close gives the payment
// back before anything else and charges its own customer, whatever the sum; a cash receipt closed
// out of sight in between is not the charge's either. A refund that the bank declines fails that
// close, naming the sum and the RRN, and the close after it refunds.
TEST_F(PinpadOnStandThreads, AReceiptCancelledOutsideTheDriverIsRefundedAtTheNextClose) {
  struct Case {
    const char* name;
    bool cash_receipt_between;
    bool refund_declined;
  } const cases[] = {{"cancelled", false, true}, {"cancelled, then 20.00 in cash", true, false}};
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  int receipts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json before = PinpadState();
    Sell(150);
    With([](auto& device) {
      device.FailNext(0x85, 0x50);
      return 0;
    });
    EXPECT_NE(Close(0, 150), 0);
    const QString rrn = QString::number(PinpadState()["operations"].back()["rrn"].get<int64_t>());
    printer.PluginsEnabled = false;
    ASSERT_EQ(printer.CancelCheck(), 0) << printer.ResultCodeDescription;
    if (c.cash_receipt_between) {
      Sell(20);
      ASSERT_EQ(Close(20, 0), 0) << printer.ResultCodeDescription;
      ++receipts;
    }
    printer.PluginsEnabled = true;
    Sell(150);
    if (c.refund_declined) {
      Pad("decline 12292");
      EXPECT_NE(Close(0, 150), 0);
      EXPECT_THAT(printer.ResultCodeDescription, HasText(u"150.00"_s));
      EXPECT_THAT(printer.ResultCodeDescription, HasText(u"RRN "_s + rrn));
      EXPECT_TRUE(With([](auto& device) { return device.ReceiptOpen(); }));
      EXPECT_EQ(PinpadState()["refunded"], before["refunded"]);
    }
    ASSERT_EQ(Close(0, 150), 0) << printer.ResultCodeDescription;
    ++receipts;
    const nlohmann::json state = PinpadState();
    EXPECT_EQ(state["charged"].get<int64_t>() - before["charged"].get<int64_t>(), 30000);
    EXPECT_EQ(state["refunded"].get<int64_t>() - before["refunded"].get<int64_t>(), 15000);
    EXPECT_EQ(state["operations"].back()["type"], 1) << "the refund comes first";
    EXPECT_EQ(Receipts(), receipts);
    EXPECT_EQ(Tape().count(u"RRN "_s + QString::number(state["operations"].back()["rrn"].get<int64_t>())), 1)
        << "the slip is the new payment's";
  }
}

// Charged 150.00, close answer lost, kept as paid, one receipt, no refund: the register closed the
// receipt with the card and restarted before its answer left. The drive's record shows the
// receipt, so the next command keeps the charge as that receipt's and lets it go: the next receipt
// is charged for itself, and nothing is given back.
TEST_F(PinpadOnStandThreads, AReceiptClosedWhoseAnswerWasLostKeepsItsCharge) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(150);
  With([](auto& device) {
    device.FailAfter(0x85, 0x50);
    return 0;
  });
  EXPECT_NE(Close(0, 150), 0);
  EXPECT_FALSE(With([](auto& device) { return device.ReceiptOpen(); }));
  EXPECT_NE(Close(0, 150), 0) << "no receipt is open";
  nlohmann::json state = PinpadState();
  EXPECT_EQ(state["charged"], 15000);
  EXPECT_EQ(state["refunded"], 0);
  EXPECT_EQ(Receipts(), 1);

  Sell(150);
  ASSERT_EQ(Close(0, 150), 0) << printer.ResultCodeDescription;
  state = PinpadState();
  EXPECT_EQ(state["charged"], 30000);
  EXPECT_EQ(state["refunded"], 0);
  EXPECT_EQ(state["operations"].size(), 2u);
  EXPECT_EQ(Receipts(), 2);
}

}  // namespace
}  // namespace tillon::driver
