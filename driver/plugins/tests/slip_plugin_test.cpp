// The electronic slips of receipts rung up on the register stand, delivered to the slip service.
#include "driver/plugins/slip_plugin.h"

#include "driver/engine/fiscal_printer.h"
#include "driver/engine/plugin_makers.h"
#include "driver/plugins/common/plugin_settings.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

class SlipOnStandThreads : public ::testing::Test {
 protected:
  SlipOnStandThreads() {
    WritePluginSettings(u"OFDYASLIPPlugin", [&](RegistryKey& key) {
      key.SetBool(u"Enabled", true);
      key.SetText(u"Host", u"127.0.0.1"_s);
      key.SetInteger(u"Port", service_.Port());
      key.SetInteger(u"Timeout", 10000);
    });
    TPluginMakers makers;
    makers.ElectronicSlip = [](TFiscalPrinter& engine) { return std::make_shared<TOFDYaSlipPlugin>(engine); };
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
  ~SlipOnStandThreads() override { InstallPluginMakers({}); }

  void Receipt(const QString& line, bool cancel = false) {
    printer.Quantity = 1;
    printer.Price = 10;
    printer.StringForPrinting = u"Хлеб"_s;
    ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
    printer.StringForPrinting = line;
    ASSERT_EQ(printer.PrintString(), 0) << printer.ResultCodeDescription;
    if (cancel) {
      ASSERT_EQ(printer.CancelCheck(), 0) << printer.ResultCodeDescription;
      return;
    }
    printer.Summ1 = 10;
    printer.StringForPrinting = QString();
    ASSERT_EQ(printer.CloseCheck(), 0) << printer.ResultCodeDescription;
  }
  uint32_t LastReceiptNumber() {
    return register_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
      return device.DriveDocuments().back().number;
    });
  }
  QByteArray NextSlip() {
    return service_.Process().ReadLine(Deadline::After(30s)).value_or(QByteArray()).trimmed();
  }

  PythonPeer service_{u"stands/slip/slip_service.py"_s};
  stand::RegisterStand register_;
  TFiscalPrinter printer;
};

TEST_F(SlipOnStandThreads, EachReceiptsTextGoesOutWhenTheNextDocumentBegins) {
  register_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.SetDocumentFormat(4); });
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Receipt(u"первый"_s);
  const uint32_t first = LastReceiptNumber();
  Receipt(u"отменённый"_s, true);
  Receipt(u"второй"_s);
  const uint32_t second = LastReceiptNumber();
  ASSERT_EQ(printer.PrintReportWithoutCleaning(), 0) << printer.ResultCodeDescription;

  const QString drive =
      register_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.DriveNumber(); })
          .rightJustified(16, u'0');
  // The text is the lines printed as strings: the sale's own line is not among them.
  EXPECT_EQ(NextSlip(), QByteArray("slip ") + QByteArray::number(first) + " " + drive.toLatin1() + " 8 4");
  EXPECT_EQ(NextSlip(), QByteArray("slip ") + QByteArray::number(second) + " " + drive.toLatin1() + " 8 4");
}

}  // namespace
}  // namespace tillon::driver
