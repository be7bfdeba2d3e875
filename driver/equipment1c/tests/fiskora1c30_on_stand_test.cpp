// Fiskora1C30 as 1C drives it, by its Russian names through tillhost, against the register stand
// on TCP: the real driver object below it, the stand's fiscal drive keeping the documents.
#include <gmock/gmock.h>

#include "host/testing/till_host.h"
#include "platform/io/process.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
using ::testing::HasSubstr;

constexpr char kMixedVatSale[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<CheckPackage>
  <Parameters CashierName="Иванова" CashierINN="770000000001" OperationType="1" TaxationSystem="0"
              CustomerEmail="buyer@example.com" SenderEmail="shop@example.com"/>
  <Positions>
    <FiscalString Name="Хлеб" Quantity="2" PriceWithDiscount="50" AmountWithDiscount="100"
                  DiscountAmount="" VATRate="10" VATAmount="9.09" PaymentMethod="4" CalculationSubject="1"
                  MarkingCode="MDEwNDYwMDAwMDAwMDAwMDIxQUJD"/>
    <TextString Text="Спасибо"/>
    <FiscalString Name="Кофе" Quantity="1" PriceWithDiscount="240" AmountWithDiscount="240"
                  DiscountAmount="0" VATRate="20" VATAmount="40" CalculationAgent="4">
      <AgentData AgentPhone="+79990000000"/>
      <VendorData VendorPhone="+78880000000" VendorName="Поставщик" VendorINN="7711111111"/>
    </FiscalString>
    <FiscalString Name="Книга" Quantity="1" PriceWithDiscount="60" AmountWithDiscount="60"
                  DiscountAmount="0" VATRate="none"/>
  </Positions>
  <Payments Cash="300" ElectronicPayment="100" PrePayment="0" PostPayment="0" Barter="0"/>
</CheckPackage>)";

constexpr char kCashier[] =
    R"(<InputParameters><Parameters CashierName="Иванова" CashierINN="770000000001"/></InputParameters>)";

void ExpectWellFormed(const std::string& xml) {
  ChildProcess lint(u"xmllint"_s, {u"--noout"_s, u"-"_s});
  lint.Write(QByteArray::fromStdString(xml));
  lint.CloseInput();
  const QByteArray errors = lint.ReadAllErrors();
  EXPECT_EQ(lint.Wait(), 0) << errors.toStdString() << xml;
}

class Fiskora1C30OnStand : public ::testing::Test {
 protected:
  Fiskora1C30OnStand() {
    host_.Attach("AddIn.Fiskora1C30", "kkt");
    Param("ConnectionType", 6);
    Param("IPAddress", "127.0.0.1");
    Param("TCPPort", stand_.ServeTcp());
    Param("Timeout", 2000);
    Param("AdminPassword", 30);
  }

  void Param(const std::string& name, const Json& value) {
    ASSERT_EQ(host_.Call("kkt", "УстановитьПараметр", {name, value}), true);
  }
  // The call's answer and its by-reference arguments as the member left them.
  std::pair<Json, Json> Call(const std::string& member, const std::vector<Json>& args) {
    const Json answer = host_.Send({{"call", member}, {"on", "kkt"}, {"args", args}});
    EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
    return {answer.value("value", Json()), answer.value("args", Json::array())};
  }
  std::string LastError() {
    const auto [code, args] = Call("ПолучитьОшибку", {""});
    return code.dump() + " " + args[0].get<std::string>();
  }
  std::string Open() {
    const auto [done, args] = Call("Подключить", {""});
    EXPECT_EQ(done, true) << LastError();
    return args[0].get<std::string>();
  }
  // The output document of a member whose output is its last argument; xmllint must take it.
  std::string Output(const std::string& member, std::vector<Json> args) {
    args.push_back("");
    const auto [done, out] = Call(member, args);
    EXPECT_EQ(done, true) << member << ": " << LastError();
    const std::string xml = out.back().get<std::string>();
    ExpectWellFormed(xml);
    return xml;
  }
  template <class Action>
  auto On(Action&& action) {
    return stand_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  }

  stand::RegisterStand stand_;
  TillHost host_;
};

TEST_F(Fiskora1C30OnStand, ShiftAndMixedVatReceipt) {
  const std::string device = Open();
  EXPECT_EQ(device, "1");
  Output("ОткрытьСмену", {device, kCashier});
  const std::string checked = Output(
      "ЗапросКМ",
      {device, R"(<RequestKM GUID="{7d1c}" MarkingCode="MDEwNDYwMDAwMDAwMDAwMDIxQUJD" PlannedStatus="1"/>)"});
  EXPECT_THAT(checked, HasSubstr(R"(Checking="true" CheckingResult="true")"));
  EXPECT_EQ(Call("ПодтвердитьКМ", {device, "{7d1c}", 0}).first, true) << LastError();
  const std::string answer = Output("СформироватьЧек", {device, false, kMixedVatSale});
  EXPECT_THAT(answer, HasSubstr("FiscalSign="));
  Output("ЗакрытьСмену", {device, kCashier});
}

}  // namespace
}  // namespace tillon
