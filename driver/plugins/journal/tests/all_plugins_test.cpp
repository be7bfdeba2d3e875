// Every plug-in on together (the cash control, the journal, the pin pad and the electronic slips):
// each output has the receipt's sums, and the command's properties and the client's SaveState
// slot are as with none on.
#include "driver/engine/fiscal_printer.h"
#include "driver/engine/plugin_makers.h"
#include "driver/plugins/cash_control/cash_control.h"
#include "driver/plugins/common/plugin_settings.h"
#include "driver/plugins/journal/receipt_journal.h"
#include "driver/plugins/pinpad_plugin.h"
#include "driver/plugins/slip_plugin.h"
#include "platform/core/code_page.h"
#include "platform/io/tcp.h"
#include "platform/io/udp.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

struct Outcome {
  TDriverState after, slot;
};

class AllPlugins : public ::testing::Test {
 protected:
  AllPlugins() {
    TPluginMakers makers;
    makers.ReceiptJournal = [this](TFiscalPrinter& e) {
      return journal = std::make_shared<TDBReceiptFilePlugin>(e);
    };
    makers.CashControl = [](TFiscalPrinter& e) { return std::make_shared<TCashControl>(e); };
    makers.Pinpad = [](TFiscalPrinter& e) { return std::make_shared<TPinpadLurvikPlugin>(e); };
    makers.ElectronicSlip = [](TFiscalPrinter& e) { return std::make_shared<TOFDYaSlipPlugin>(e); };
    InstallPluginMakers(std::move(makers));
  }
  ~AllPlugins() override { InstallPluginMakers({}); }

  // A receipt of 2 × 45.50 with 10 % off, paid 100 in cash, on a register of its own; the client
  // keeps its state in the SaveState slot before the closing.
  Outcome Receipt(bool on) {
    WritePluginSettings(u"DBPlugin", [&](RegistryKey& key) {
      key.SetBool(u"EnabledDB", on);
      key.SetText(u"FilePathDB", TestPath(u"db"_s));
      key.SetBool(u"EnabledTxt", on);
      key.SetText(u"FilePathTxt", TestPath(u"txt"_s));
      key.SetBool(u"AutoPrintWidth", true);
      key.SetInteger(u"CustomPrintWidth", 48);
    });
    // Both ask the register on their own around the closing: the pin pad for the status and the
    // subtotal (cash only: no card operation), the slips for the receipt's identifiers.
    WritePluginSettings(u"PinpadLurvikPlugin", [&](RegistryKey& key) {
      key.SetBool(u"Enabled", on);
      key.SetText(u"Host", u"127.0.0.1:"_s + QString::number(PortForALaterListener()));
    });
    WritePluginSettings(u"OFDYASLIPPlugin", [&](RegistryKey& key) {
      key.SetBool(u"Enabled", on);
      key.SetText(u"Host", u"127.0.0.1"_s);
      key.SetInteger(u"Port", PortForALaterListener());
    });
    stand::RegisterStand stand;
    TFiscalPrinter printer;
    printer.SetModelsFolder(TestPath());
    printer.ConnectionType = 6;
    printer.ConnectionParams().UseIPAddress = true;
    printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
    printer.ConnectionParams().TCPPort = stand.ServeTcp();
    printer.Set_Password(1);
    printer.SetCashControlEnabled(on);
    printer.SetCashControlUseTCP(false);
    printer.SetCashControlPort(QString::number(receiver.Port()));
    printer.SetccProtocol(2);
    EXPECT_EQ(printer.Connect(), 0);
    printer.Quantity = 2;
    printer.Price = 45.50;
    printer.Department = 1;
    printer.Tax1 = 1;
    printer.StringForPrinting = u"Кофе"_s;
    EXPECT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
    printer.DiscountOnCheck = 10;
    printer.Summ1 = Currency(100);
    printer.StringForPrinting = u"Спасибо"_s;
    printer.TableNumber = 7;
    printer.SaveState();
    EXPECT_EQ(printer.CloseCheck(), 0) << printer.ResultCodeDescription;
    Outcome outcome;
    outcome.after.Assign(printer);
    printer.RestoreState();
    outcome.slot.Assign(printer);
    return outcome;
  }

  UdpSocket receiver{0, Interface::kLoopback};
  std::shared_ptr<TDBReceiptFilePlugin> journal;
};

TEST_F(AllPlugins, EachOutputHasTheSumsAndTheClientSeesNoDifference) {
  const Outcome off = Receipt(false);
  EXPECT_FALSE(receiver.Receive(Deadline::After(200ms)));
  const Outcome on = Receipt(true);

  QStringList frames;
  while (auto datagram = receiver.Receive(Deadline::After(300ms))) frames.append(FromOem(datagram->bytes));
  const auto frame = [&](const QString& event) {
    for (const QString& f : frames) {
      if (f.split(u';').value(2) == event) return f.split(u';');
    }
    return QStringList();
  };
  EXPECT_EQ(frame(u"2022"_s).value(15), u"91.00");
  EXPECT_EQ(frame(u"2022"_s).value(16), u"9.10") << "the discount on the check";
  EXPECT_EQ(frame(u"2024"_s).value(24), u"100.00");

  TRecDB db;
  db.SetFileName(journal->GetFileNameDB());
  TReceiptDBRec row;
  db.StartSessionRequest(1);  // the sale opened the shift, which is journalled as well
  for (row = db.GetNextDocument(); row.IsFound && row.RecType != 1;) row = db.GetNextDocument();
  ASSERT_TRUE(row.IsFound);
  EXPECT_EQ(row.Summ, Currency(91));
  EXPECT_TRUE(row.RecText.contains(u"=81.90")) << row.RecText;
  EXPECT_TRUE(row.RecText.contains(u"=18.10")) << row.RecText;

  for (const auto& [a, b] : {std::pair{&off.after, &on.after}, std::pair{&off.slot, &on.slot}}) {
    EXPECT_EQ(a->Summ1, b->Summ1);
    EXPECT_EQ(a->Change, b->Change);
    EXPECT_EQ(a->StringForPrinting, b->StringForPrinting);
    EXPECT_EQ(a->TableNumber, b->TableNumber);
    EXPECT_EQ(a->RowNumber, b->RowNumber);
    EXPECT_EQ(a->FieldNumber, b->FieldNumber);
    EXPECT_EQ(a->RegisterNumber, b->RegisterNumber);
    EXPECT_EQ(a->FPassword, b->FPassword);
    EXPECT_EQ(a->ResultCode, b->ResultCode);
  }
  EXPECT_EQ(on.slot.TableNumber, 7);
}

}  // namespace
}  // namespace tillon::driver
