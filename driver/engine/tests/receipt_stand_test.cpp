// A receipt rung up by the engine on the register stand over the real link.
#include "driver/engine/tests/stand_fixture.h"

namespace tillon::driver {
namespace {

class ReceiptOnStand : public EngineOnStandTest<::testing::TestWithParam<stand::ModelFamily>> {
 protected:
  ReceiptOnStand() : EngineOnStandTest({.family = GetParam()}) { printer.Set_Password(1); }
};

TEST_P(ReceiptOnStand, ASaleWithADiscountAndChangeAgreesWithTheRegister) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.Quantity = 2;
  printer.Price = 15.50;
  printer.StringForPrinting = u"Сок яблочный"_s;
  ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(With([](auto& device) { return device.Mode(); }), 8) << "the shift was opened for it";
  printer.Summ1 = Currency(1);
  printer.StringForPrinting = u""_s;
  ASSERT_EQ(printer.Discount(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.CheckSubTotal(), 0);
  EXPECT_EQ(printer.Summ1, Currency(30));
  printer.Summ1 = Currency(50);
  ASSERT_EQ(printer.CloseCheck(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.Change, Currency(20));
  EXPECT_EQ(With([](auto& device) { return device.Cash(); }), 3000);

  printer.Summ1 = Currency(100);
  ASSERT_EQ(printer.CashIncome(), 0);
  printer.Summ1 = Currency(500);
  EXPECT_EQ(printer.CashOutcome(), 0x46) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.PrintReportWithoutCleaning(), 0);
  printer.StringForPrinting = u"Спасибо за покупку"_s;
  printer.WrapStrings = false;  // wrapping needs the font metrics
  ASSERT_EQ(printer.PrintString(), 0);
  EXPECT_EQ(printer.PrintReportWithCleaning(), 0x4F) << "a cashier may not close the shift";
  printer.Set_Password(30);
  ASSERT_EQ(printer.PrintReportWithCleaning(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(With([](auto& device) { return device.Mode(); }), 4);

  const std::vector<QString> tape = With([](auto& device) { return device.Tape(); });
  const QString text = QStringList(tape.begin(), tape.end()).join(u'\n');
  EXPECT_TRUE(text.contains(u"Сок яблочный\n  2.000 X 15.50")) << text;
  EXPECT_TRUE(text.contains(u"Спасибо за покупку")) << text;
}

TEST_P(ReceiptOnStand, TheAdministratorCancelsAReceiptOfAnotherOperatorWithThatOperatorsPassword) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.Set_Password(2);  // operator 2 opens the receipt
  printer.Quantity = 1;
  printer.Price = 10;
  printer.StringForPrinting = u"Хлеб"_s;
  ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;

  printer.Set_Password(30);
  EXPECT_EQ(printer.CancelCheck(), 0x59) << "a plain cancel does not try other passwords";
  ASSERT_EQ(printer.SysAdminCancelCheck(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(With([](auto& device) { return device.Mode(); }), 2) << "the receipt is cancelled";
  EXPECT_EQ(printer.FPassword, 30) << "the caller's password comes back";
  EXPECT_EQ(printer.TableNumber, 2);
  EXPECT_EQ(printer.RowNumber, 2) << "the row of the operator who opened it";
}

INSTANTIATE_TEST_SUITE_P(Families, ReceiptOnStand,
                         ::testing::Values(stand::ModelFamily::kClassic, stand::ModelFamily::kSecond),
                         [](const auto& info) {
                           return info.param == stand::ModelFamily::kClassic ? "Classic" : "Second";
                         });

}  // namespace
}  // namespace tillon::driver
