// An engine on the register stand over the real link, with the cash control on and writing to a
// receiver of the test's own on loopback.
#pragma once

#include "driver/common/string_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/engine/plugin_makers.h"
#include "driver/plugins/cash_control/cash_control.h"
#include "driver/plugins/common/device_queries.h"
#include "driver/plugins/common/receipt_text.h"
#include "platform/core/code_page.h"
#include "platform/io/udp.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {

class CashControlOnStand : public ::testing::Test {
 protected:
  CashControlOnStand() {
    TPluginMakers makers;
    makers.CashControl = [](TFiscalPrinter& e) { return std::make_shared<TCashControl>(e); };
    InstallPluginMakers(std::move(makers));
    printer.SetModelsFolder(TestPath());
    printer.ConnectionParams().Timeout = 2000;
    printer.ConnectionType = 6;
    printer.ConnectionParams().UseIPAddress = true;
    printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
    printer.ConnectionParams().TCPPort = stand.ServeTcp();
    printer.Set_Password(1);
  }
  ~CashControlOnStand() override { InstallPluginMakers({}); }

  // Cash control on, protocol `number`, over UDP to the test's receiver.
  void UseProtocol(int32_t number) {
    printer.SetCashControlEnabled(true);
    printer.SetCashControlUseTCP(false);
    printer.SetCashControlHost(u"127.0.0.1"_s);
    printer.SetCashControlPort(QString::number(receiver.Port()));
    printer.SetccProtocol(number);
  }

  // Every datagram that has come, each as the text it carries, line end and all.
  std::vector<QByteArray> Received() {
    std::vector<QByteArray> got;
    while (auto datagram = receiver.Receive(Deadline::After(300ms))) got.push_back(datagram->bytes);
    return got;
  }
  // The frames' texts as decoded from code page 866, without their line ends.
  std::vector<QString> Frames() {
    std::vector<QString> frames;
    for (const QByteArray& bytes : Received()) {
      QString text = FromOem(bytes);
      while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
      frames.push_back(text);
    }
    return frames;
  }
  std::vector<QString> Lines() {
    std::vector<QString> lines;
    for (const QByteArray& bytes : Received()) lines.push_back(FromAnsi(bytes.chopped(2)));
    return lines;
  }
  // The frames of type `event`, whatever the header.
  static std::vector<QStringList> OfType(const std::vector<QString>& frames, const QString& event, int at) {
    std::vector<QStringList> found;
    for (const QString& frame : frames) {
      const QStringList fields = frame.split(u';');
      if (fields.size() > at && fields[at] == event) found.push_back(fields);
    }
    return found;
  }
  static std::vector<QString> Types(const std::vector<QString>& frames, int at) {
    std::vector<QString> types;
    for (const QString& frame : frames) types.push_back(frame.split(u';').value(at));
    return types;
  }

  void Sell(double quantity, double price, const QString& name) {
    printer.Quantity = quantity;
    printer.Price = price;
    printer.StringForPrinting = name;
    printer.Department = 1;
    printer.Tax1 = 1;
    ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
  }
  void Close(Currency cash, Currency card = {}) {
    printer.Summ1 = cash;
    printer.Summ2 = card;
    printer.StringForPrinting.clear();
    ASSERT_EQ(printer.CloseCheck(), 0) << printer.ResultCodeDescription;
  }

  stand::RegisterStand stand;
  UdpSocket receiver{0, Interface::kLoopback};
  TFiscalPrinter printer;
};

}  // namespace tillon::driver
