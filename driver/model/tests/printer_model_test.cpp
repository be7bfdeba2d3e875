#include "driver/model/printer_model.h"

#include "driver/common/driver_error.h"
#include "driver/common/register_names.h"
#include "driver/model/installation_settings.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(PrinterModel, ANewModelHoldsEveryBuiltInValue) {
  const TPrinterModel model;
  EXPECT_EQ(model.Params().Count(), 81 + 256 + 256 + 331);
  EXPECT_EQ(model.GetParamValue(53).ToText(), u"255");
  EXPECT_EQ(model.GetParamValue(72).ToText(), u"18");
  EXPECT_EQ(model.GetParamValue(31).ToInt(), 0);
  EXPECT_EQ(model.GetParamValue(32).ToInt(), 0);
  EXPECT_EQ(model.GetIntParamValue(DefaultSysPassword), FactorySysAdminPassword());
  EXPECT_TRUE(model.GetBoolParamValue(CapPresenter));
  EXPECT_FALSE(model.GetBoolParamValue(CapFN));
  EXPECT_EQ(model.Params().Items(80).ID, 84) << "built-in parameters first, by number";
  EXPECT_EQ(model.Params().Items(81).ID, 1000);
  EXPECT_EQ(model.GetCashRegNameEx(4200), model.GetStrParamValue(7200));
}

TEST(PrinterModel, AnUnknownNumberIsAnInvalidProperty) {
  TPrinterModel model;
  for (const int32_t id : {85, 999}) {
    try {
      model.GetParamValue(id);
      ADD_FAILURE() << id;
    } catch (const EDriverError& error) {
      EXPECT_EQ(error.ErrorCode(), -9);
      EXPECT_EQ(error.WideMessage(), u"Invalid parameter ID, "_s + QString::number(id));
    }
  }
  EXPECT_EQ(model.GetCashRegNameEx(5000), u"") << "logged, not raised";
}

TEST(PrinterModel, ValuesAreTextAndThePseudoParametersNameTheModel) {
  TPrinterModel model;
  model.SetParamValue(33, Variant(u"X"_s));
  model.SetParamValue(32, Variant(16));
  model.SetParamValue(31, Variant(5));
  EXPECT_EQ(model.Name(), u"X");
  EXPECT_EQ(model.ModelID(), 16);
  EXPECT_EQ(model.GetParamValue(31).ToInt(), 0);
  model.SetParamValue(CapSlip, Variant(true));
  EXPECT_EQ(model.GetParamValue(CapSlip).ToText(), u"1");
  model.SetParamValue(CapSlip, Variant(u"2"_s));
  EXPECT_TRUE(model.GetBoolParamValue(CapSlip));
}

TEST(PrinterModel, TheFiscalDriveFlagRenamesTheRegisters) {
  TPrinterModel model;
  const int count = model.Params().Count();
  model.SetParamValue(CapFN, Variant(false));
  for (const int n : {0, 100, 255}) {
    EXPECT_EQ(model.GetOperRegName(n), GetOperRegisterName(n, false));
    EXPECT_EQ(model.GetCashRegName(n), GetCashRegisterName(n, false));
  }
  EXPECT_EQ(model.GetCashRegNameEx(4200), GetCashRegisterName(4200, true));
  model.SetParamValue(CapFN, Variant(true));
  EXPECT_EQ(model.GetCashRegName(100), GetCashRegisterName(100, true));
  EXPECT_EQ(model.Params().Count(), count);
}

TEST(PrinterModels, TheFirstOfTwoEqualNumbersIsFound) {
  TPrinterModels models;
  models.Add().SetName(u"first"_s);
  models.Items(0).SetModelID(7);
  models.Add().SetName(u"second"_s);
  models.Items(1).SetModelID(7);
  EXPECT_EQ(models.ItemByModelID(7)->Name(), u"first");
  EXPECT_EQ(models.ItemByModelID(8), nullptr);
  EXPECT_EQ(models.GetNames(), u"first\r\nsecond\r\n");
  EXPECT_FALSE(models.ValidIndex(2));
}

}  // namespace
}  // namespace tillon::driver
