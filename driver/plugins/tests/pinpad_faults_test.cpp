// A fault at every step of a card receipt with the pin pad on: the receipt (one line of 150.00,
// 50.00 in cash and 100.00 by card) is closed while the link to the pin pad drops at its n-th
// request (the request lost, or carried out and its answer lost), or while the register's line
// drops, damages or cuts the n-th byte of the close, either way. The cashier then does what
// docs/faults.md says: asks the status until the register answers, and closes an open receipt
// again or cancels it, by turns; and rings up the next card receipt, with no fault.
//
// For every case, once that is done: the pin pad's net charge (charged less refunded) is the card
// part times the receipts that the register closed, no close is reported done that the register did
// not do, and no card operation is left kept. The register's link is protocol 2, whose CRC catches
// every damaged frame, on the manual clock; the pin pad is its stand, over TCP.
//
// CI runs every request of the pin pad and a sample of the register's bytes (platform/testing/sweeps.h):
// every 7th, from a start that the run's seed chooses and that moves with the kind and way;
// TILLON_SWEEP_SEED replays a run's sample, TILLON_SOAK=1 (`./test soak`) takes every byte.
#include <nlohmann/json.hpp>
#include <optional>

#include "driver/engine/fiscal_printer.h"
#include "driver/engine/plugin_makers.h"
#include "driver/engine/tests/line_driver.h"
#include "driver/link/tests/line_faults.h"
#include "driver/plugins/common/plugin_settings.h"
#include "driver/plugins/pinpad_operation.h"
#include "driver/plugins/pinpad_plugin.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

constexpr int64_t kCard = 10000;  // kopecks of each receipt paid by card

// The fault of one case: on the pin pad's link ("cut N" or "cutanswer N", its control line) or
// on the register's.
struct Fault {
  QByteArray pad;
  std::optional<LineFault> line;  // counted from the start of the close
  bool cancel = false;  // what the cashier does with a receipt left open: cancel it, else close again
};

std::string Describe(const Fault& fault) {
  std::string text = fault.pad.toStdString();
  if (fault.line) {
    text = std::string(kKindNames[static_cast<int>(fault.line->kind)]) + " byte " +
           std::to_string(fault.line->at) + " " + kWayNames[static_cast<int>(fault.line->way)];
  }
  return text + (fault.cancel ? ", then cancelled" : ", then closed again");
}

class PinpadFaultsThreads : public ::testing::Test {
 protected:
  PinpadFaultsThreads() {
    WritePluginSettings(u"PinpadLurvikPlugin", [&](RegistryKey& key) {
      key.SetBool(u"Enabled", true);
      key.SetText(u"Host", u"127.0.0.1:"_s + QString::number(pinpad_.Port()));
      key.SetInteger(u"TransactionTimeout", 30000);
    });
    TPluginMakers makers;
    makers.Pinpad = [](TFiscalPrinter& engine) { return std::make_shared<TPinpadLurvikPlugin>(engine); };
    InstallPluginMakers(std::move(makers));
  }
  ~PinpadFaultsThreads() override { InstallPluginMakers({}); }

  nlohmann::json PadState() {
    pinpad_.Process().Write("state\n");
    return nlohmann::json::parse(
        pinpad_.Process().ReadLine(Deadline::After(30s)).value_or("{}").toStdString());
  }
  int64_t NetCharge() {
    const nlohmann::json state = PadState();
    return state["charged"].get<int64_t>() - state["refunded"].get<int64_t>();
  }

  // One case on a register of its own; empty when every rule held. `sizes`, when given, takes the
  // bytes of the close each way and the pin pad's requests, of a case without a fault.
  QString Run(const Fault& fault, int64_t* sizes = nullptr) {
    auto port = std::make_shared<MemoryRegisterPort>(clock_, stand::LinkProtocol::kV2);
    Line line(*port);
    TFiscalPrinter printer;
    printer.SetModelsFolder(TestPath());
    printer.ConnectionType = 0;
    printer.ConnectionParams().ProtocolType = 1;
    printer.ConnectionParams().Timeout = 100;
    printer.SetDriverFactory([port](int32_t, TConnectionParams* params) -> PrinterDriverPtr {
      return std::make_unique<LineDriver>(port, params);
    });
    printer.Set_Password(1);
    printer.PluginsEnabled = true;
    printer.WrapStrings = false;
    if (printer.Connect() != 0) return u"no connection: "_s + printer.ResultCodeDescription;

    const int64_t net_before = NetCharge();
    const int64_t requests_before = PadState()["requests"].get<int64_t>();
    if (const int rc = Sell(printer); rc != 0) return u"the sale fails: "_s + printer.ResultCodeDescription;
    if (!fault.pad.isEmpty()) {
      pinpad_.Process().Write(fault.pad + "\n");
      PadState();  // answered once the pin pad has taken the fault
    }
    const int receipts_before = port->device.ShiftReceipts();
    line.Start(fault.line);
    const int rc = Close(printer);
    line.Stop();
    if (sizes) {
      sizes[0] = line.Sent(Way::kToRegister);
      sizes[1] = line.Sent(Way::kToHost);
      sizes[2] = PadState()["requests"].get<int64_t>() - requests_before;
    }
    if (rc == 0 && port->device.ShiftReceipts() != receipts_before + 1)
      return u"the close was reported done, and the register did not close the receipt"_s;

    // The cashier's look at the register, as long as a line that was cut needs.
    int status = printer.GetECRStatus();
    for (int tries = 0; status != 0 && tries < 20; ++tries) status = printer.GetECRStatus();
    if (status != 0) return u"the status after the close gives "_s + printer.ResultCodeDescription;
    if (printer.FECRMode == 8) {
      const int again = fault.cancel ? printer.CancelCheck() : Close(printer);
      if (again != 0) {
        // What a refund or a settlement that failed says: the cashier cancels, or closes, once more.
        if (printer.GetECRStatus() == 0 && printer.FECRMode == 8) {
          const int last = fault.cancel ? printer.CancelCheck() : Close(printer);
          if (last != 0)
            return u"the open receipt is left open: "_s + QString::number(last) + u" " +
                   printer.ResultCodeDescription;
        }
      }
    }
    // The next receipt, with no fault.
    if (Sell(printer) != 0 || Close(printer) != 0)
      return u"the next receipt fails: "_s + printer.ResultCodeDescription;

    const int closed = port->device.ShiftReceipts();
    const int64_t net = NetCharge() - net_before;
    if (net != kCard * closed) {
      return u"charged %1 net by card for %2 receipts closed"_s
          .arg(Currency::FromKopecks(net).ToFixed(2, u'.'))
          .arg(closed);
    }
    if (TPinpadOperation::Load()) return u"a card operation is still kept"_s;
    return {};
  }

 private:
  static int Sell(TFiscalPrinter& printer) {
    printer.Quantity = 1;
    printer.Price = 150;
    printer.Department = 1;
    printer.StringForPrinting = u"Кофе"_s;
    return printer.Sale();
  }
  static int Close(TFiscalPrinter& printer) {
    printer.Summ1 = Currency(50);
    printer.Summ2 = Currency::FromKopecks(kCard);
    printer.Summ3 = printer.Summ4 = 0;
    printer.DiscountOnCheck = 0;
    printer.StringForPrinting = QString();
    return printer.CloseCheck();
  }

  ManualClock clock_;
  PythonPeer pinpad_{u"stands/pinpad/register_pinpad.py"_s};
};

TEST_F(PinpadFaultsThreads, AFaultAnywhereInTheCloseLeavesTheCardChargedForTheReceiptsClosed) {
  int64_t sizes[3] = {0, 0, 0};
  ASSERT_EQ(Run({}, sizes), QString());
  ASSERT_GT(sizes[2], 10) << "the pin pad's requests of one payment";
  ASSERT_GT(sizes[0], 50);

  std::vector<Fault> faults;
  for (int64_t n = 1; n <= sizes[2]; ++n) {
    for (const char* how : {"cut ", "cutanswer "}) {
      for (const bool cancel : {false, true})
        faults.push_back({QByteArray(how) + QByteArray::number(n), std::nullopt, cancel});
    }
  }
  const SweepSample sample("pin pad faults");
  const int step = sample.Step();
  for (const Way way : {Way::kToRegister, Way::kToHost}) {
    constexpr Kind kKinds[] = {Kind::kDrop, Kind::kGarble, Kind::kCut};
    for (int k = 0; k < 3; ++k) {
      const int series = static_cast<int>(way) * 3 + k;
      for (int64_t at = sample.First(series); at < sizes[static_cast<int>(way)]; at += step)
        faults.push_back({{}, LineFault{way, kKinds[k], at}, (at / step) % 2 == 1});
    }
  }
  int failures = 0;
  for (const Fault& fault : faults) {
    if (const QString wrong = Run(fault); !wrong.isEmpty() && ++failures <= 20)
      ADD_FAILURE() << Describe(fault) << ": " << wrong.toStdString();
  }
  EXPECT_EQ(failures, 0);
  std::cout << "[ pin pad faults ] " << faults.size() << " cases: every one of " << sizes[2]
            << " requests to the pin pad, and " << sample.Describe() << " of " << sizes[0]
            << " bytes of the close to the register and " << sizes[1] << " to the host\n";
}

}  // namespace
}  // namespace tillon::driver
