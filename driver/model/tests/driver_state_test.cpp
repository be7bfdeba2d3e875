/*
 * Checks the driver's state record: two setters that also fill other fields from the value given,
 * and Assign, which copies some fields and leaves the rest of the target alone.
 */
#include "driver/model/driver_state.h"

#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(DriverState, PasswordGivesItsFourLittleEndianBytes) {
  TDriverState state;
  state.Set_Password(0x01020304);
  EXPECT_EQ(state.FPassword, 0x01020304);
  EXPECT_EQ(state.FPassw, Hex("04030201"));
  // As a 32-bit two's complement number -2 is FFFFFFFE, so its low byte FE comes first.
  state.Set_Password(-2);
  EXPECT_EQ(state.FPassw, Hex("feffffff"));
}

TEST(DriverState, SlipStringIntervalSetsEveryInterval) {
  TDriverState state;
  state.Set_SlipStringInterval(24);
  EXPECT_EQ(state.FSlipStringInterval, 24);
  for (size_t i = 1; i <= 199; ++i) EXPECT_EQ(state.Intervals[i], 24) << i;
}

// A snapshot put back around a hook restores inputs, outputs and the exchange, but not the status
// cache, the scale, the model or the fields listed to stay.
TEST(DriverState, AssignCopiesInputsAndKeepsTheTargetsCache) {
  TDriverState source;
  source.Summ1 = 11;
  source.Summ4 = 44;
  source.Summ5 = 55;
  source.SerialNumber = u"123"_s;
  source.ResultCode = 7;
  source.ECRInput = u"02 05"_s;
  source.FECRMode = 8;
  source.FSummFactor = 100;
  source.FModel = dmOrvix3;
  source.FConnected = true;
  source.Intervals[5] = 9;

  TDriverState target;
  // These three get values that differ from the source's, so a wrong copy would show. The model,
  // the connected flag and the interval stay at their defaults, which the source also differs
  // from.
  target.Summ5 = 5;
  target.FECRMode = 4;
  target.FSummFactor = 1;
  target.Assign(source);

  EXPECT_EQ(target.Summ1, 11);
  EXPECT_EQ(target.Summ4, 44);
  EXPECT_EQ(target.SerialNumber, u"123");
  EXPECT_EQ(target.ResultCode, 7);
  EXPECT_EQ(target.ECRInput, u"02 05");
  EXPECT_EQ(target.Summ5, 5);
  EXPECT_EQ(target.FECRMode, 4);
  EXPECT_EQ(target.FSummFactor, 1);
  EXPECT_EQ(target.FModel, dmUnknown);
  EXPECT_FALSE(target.FConnected);
  EXPECT_EQ(target.Intervals[5], 0);

  // A later change to the target must not show through in the source.
  target.SerialNumber = u"999"_s;
  EXPECT_EQ(source.SerialNumber, u"123");
}

}  // namespace
}  // namespace tillon::driver
