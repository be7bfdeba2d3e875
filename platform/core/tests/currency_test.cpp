/*
 * Checks the money type, a 64-bit count of ten-thousandths, in its rounding, its products, its
 * limits and its text. The first test sends the same amounts through six routes and demands the
 * same whole number from each, so a change to the rounding of one route shows up against the
 * others. The rest stand mostly at the edges, where an intermediate result outgrows 64 bits or a
 * value has no exact double.
 */
#include "platform/core/currency.h"

#include <cmath>

#include "platform/testing/testing.h"

namespace tillon {
namespace {

using enum Rounding;

TEST(Currency, EveryPathRoundsAlike) {
  // Each row lists the results of half to even, half away from zero and truncation: 2.5 gives 2, 3
  // and 2, while 2.5001 is past the half and gives 3, 3 and 2.
  const struct {
    Currency value;
    int even, away, truncated;
  } kCases[] = {{0.5_cur, 0, 1, 0},    {1.5_cur, 2, 2, 1},       {2.5_cur, 2, 3, 2}, {2.5001_cur, 3, 3, 2},
                {2.4999_cur, 2, 2, 2}, {99.5_cur, 100, 100, 99}, {0.05_cur, 0, 0, 0}};
  for (const auto& row : kCases) {
    for (const auto& [rounding, whole] :
         {std::pair{kHalfEven, row.even}, {kHalfAway, row.away}, {kTruncate, row.truncated}}) {
      // Negative amounts must mirror positive ones: -2.5 gives -2, -3 and -2.
      for (const int sign : {1, -1}) {
        const Currency value = row.value * sign;
        SCOPED_TRACE(value);
        EXPECT_EQ(value.Round(0, rounding), Currency(whole * sign));
        EXPECT_EQ(value.ToScaled(0, rounding), whole * sign);
        EXPECT_EQ(row.value.DividedBy(sign, rounding, 0), Currency(whole * sign));
        EXPECT_EQ(RoundToInt(value.ToDouble(), rounding), whole * sign);
        // The exponent moves the amount down to the last stored digit: "2,5e-4" is 2.5
        // ten-thousandths, so here the raw count is what gets rounded.
        EXPECT_EQ(Currency::Parse(value.ToString() + u"e-4", u',', rounding).Raw(), whole * sign);
        EXPECT_EQ(Currency::FromDouble(value.ToDouble() / 10000, rounding).Raw(), whole * sign);
      }
    }
  }
}

TEST(Currency, ProductsAreWideAndRoundOnce) {
  // The exact product is 0.004995, which rounds to 0.00. Rounding first to four places would make
  // 0.0050 and then 0.01.
  EXPECT_EQ((0.0999_cur).Times(0.05_cur, kHalfAway, 2), 0_cur);
  // The raw count 9e18 times 2000000 is far beyond 64 bits, though the final quotient fits.
  EXPECT_EQ((900000000000000_cur).MulDiv(2000000, 3000000, kHalfEven), 600000000000000_cur);
  // In doubles 19.99 * 100 falls just short of 1999, so truncating that product would lose a
  // kopeck.
  EXPECT_EQ(Currency::FromDouble(19.99, kTruncate).ToKopecks(kTruncate), 1999);
}

TEST(Currency, WhatDoesNotFitRaises) {
  const Currency most = Currency::FromRaw(INT64_MAX), least = Currency::FromRaw(INT64_MIN);
  EXPECT_THROW(most + 0.0001_cur, Error);
  EXPECT_THROW(least - 0.0001_cur, Error);
  EXPECT_THROW(-least, Error);
  EXPECT_THROW(most * 2, Error);
  EXPECT_THROW(most.Times(most, kTruncate), Error);
  // The fraction .5807 rounds up to the next whole unit, whose raw count no longer fits.
  EXPECT_THROW(most.Round(0, kHalfAway), Error);
  EXPECT_THROW(most.ToScaled(5, kTruncate), Error);
  EXPECT_THROW(most.DividedBy(0, kTruncate), Error);
  EXPECT_THROW(Currency::FromKopecks(INT64_MAX), Error);
  EXPECT_THROW(Currency::FromDouble(1e15), ConvertError);
  EXPECT_THROW(Currency::FromDouble(NAN), ConvertError);
  EXPECT_THROW(RoundToInt(0x1p63, kTruncate), ConvertError);
  // One ten-thousandth too many; the same digits with a minus are the least value and are accepted
  // below.
  EXPECT_FALSE(Currency::TryParse(u"922337203685477,5808"));
  EXPECT_FALSE(Currency::TryParse(u"1e99999999999999999999"));
}

TEST(Currency, TextIsExact) {
  for (const QStringView text : {u"0", u"10,5", u"300", u"-0,0001", u"-922337203685477,5808"}) {
    EXPECT_EQ(Currency::Parse(text).ToString(), text);
  }
  EXPECT_EQ((9.995_cur).ToFixed(2), u"10,00");
  // What rounds to zero loses its minus sign.
  EXPECT_EQ((-0.004_cur).ToFixed(2), u"0,00");
  EXPECT_EQ((1.5_cur).ToFixed(6, u'.'), u"1.500000");
}

}  // namespace
}  // namespace tillon
