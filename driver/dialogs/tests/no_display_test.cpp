// A till with no display: the members that would show a window answer an error, and the driver goes
// on with its work.
#include "driver/automation/fiskora49_members.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

void ShowWithoutDisplay() {
  qunsetenv("QT_QPA_PLATFORM");
  qunsetenv("DISPLAY");
  const IFiskora49 driver = Fiskora_create();
  for (const bool suspended : {false, true}) {
    driver.Set(fk::OFDExchangeSuspended, suspended);
    EXPECT_EQ(driver.Call(fk::ShowProperties), -8);
    EXPECT_EQ(driver.Get(fk::OFDExchangeSuspended), suspended);
  }
  for (const fk::Function<int32_t> member : {fk::ShowAdditionalParams, fk::AboutBox}) {
    EXPECT_EQ(driver.Call(member), -8);
    EXPECT_NE(driver.Get(fk::ResultCodeDescription), u"");
  }
  driver.Set(fk::LockTimeout, 1234);
  EXPECT_EQ(driver.Call(fk::SaveParams), 0);
  std::exit(testing::Test::HasFailure());
}

TEST(NoDisplayDeathTest, TheWindowsSaySoAndTheDriverGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ShowWithoutDisplay(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tillon::driver
