#include "platform/automation/variant.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

template <class Action>
HResult RaisedCode(Action action) {
  try {
    action();
  } catch (const AutomationError& error) {
    return error.Code();
  }
  return hr::kOk;
}

TEST(Variant, ConvertsByAutomationRules) {
  EXPECT_EQ(Variant(true).ToInt(), -1);
  EXPECT_EQ(Variant(2.5).ToInt(), 2);
  EXPECT_EQ(Variant(3.5_cur).ToInt(), 4);
  EXPECT_EQ(Variant(u" 12 ").ToInt(), 12);
  EXPECT_EQ(Variant(u"19,99").ToCurrency(), 19.99_cur);
  EXPECT_EQ(Variant(u"19.99").ToCurrency(), 19.99_cur);
  EXPECT_EQ(Variant(19.99).ToCurrency(), 19.99_cur);
  EXPECT_TRUE(Variant(u"true").ToBool());
  EXPECT_FALSE(Variant().ToBool());
  EXPECT_EQ(Variant(10.5_cur).ToText(), u"10,5"_s);
  EXPECT_EQ(Variant(DateTime::Make(1, 1, 1)).ToText(), u"01.01.0001"_s);
  EXPECT_EQ(Variant(QString(3, QChar(0))).ToText().size(), 3);
}

TEST(Variant, RefusesWhatDoesNotConvert) {
  EXPECT_EQ(RaisedCode([] { Variant(kNull).ToText(); }), hr::kTypeMismatch);
  EXPECT_EQ(RaisedCode([] { Variant(u"").ToInt(); }), hr::kTypeMismatch);
  EXPECT_EQ(RaisedCode([] { Variant(u"12 руб").ToCurrency(); }), hr::kTypeMismatch);
  EXPECT_EQ(RaisedCode([] { Variant(int64_t{1} << 31).ToInt(); }), hr::kOverflow);
  EXPECT_EQ(RaisedCode([] { Variant(1e300).ToCurrency(); }), hr::kOverflow);
  EXPECT_EQ(RaisedCode([] { Variant(1) / 0; }), hr::kDivideByZero);
  EXPECT_EQ(RaisedCode([] { return Variant(u"a") < 1; }), hr::kTypeMismatch);
}

TEST(Variant, ArithmeticKeepsMoneyExactAndNeverWraps) {
  const DateTime noon = DateTime::Make(1190, 1, 1, 12);
  const std::pair<Variant, Variant> cases[] = {
      {Variant(2'000'000'000) + 2'000'000'000, int64_t{4'000'000'000}},
      {Variant(0.1_cur) + 0.2, 0.3_cur},
      {Variant(19.99_cur) * 3, 59.97_cur},
      {Variant(300_cur) * (1.0 / 3), 100_cur},
      {Variant(10_cur) / 3, 3.3333_cur},
      {Variant(1_cur) / 8_cur, 0.125},
      {Variant(7) / 2, 3.5},
      {Variant() + 5, 5},
      {Variant(kNull) * 5, kNull},
      {Variant(u"1") + u"2", u"12"},
      {Variant(noon) + 0.5, DateTime::Make(1190, 1, 2)},
      {Variant(noon) - noon.Date(), 0.5},
      {-Variant(2.5_cur), -2.5_cur},
  };
  for (const auto& [actual, expected] : cases) {
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actual.Type(), expected.Type()) << expected;
  }
}

TEST(Variant, ComparesAcrossKindsButKeepsTheAbsentValuesApart) {
  EXPECT_EQ(Variant(0.1 + 0.2), Variant(0.3_cur));
  EXPECT_EQ(Variant(u"5"), Variant(5));
  EXPECT_LT(Variant(2), Variant(2.5_cur));
  EXPECT_LT(Variant(u"10"), Variant(u"9"));
  const Variant distinct[] = {
      {}, kNull, kOmitted, 0, u"", std::make_shared<Unknown>(), std::make_shared<Unknown>()};
  for (const Variant& a : distinct) {
    for (const Variant& b : distinct) EXPECT_EQ(a == b, &a == &b) << a << " and " << b;
  }
}

// The kinds that the signed 64-bit value cannot hold keep every digit.
TEST(Variant, CarriesEveryIntegerKind) {
  constexpr uint64_t kLargest = UINT64_MAX;
  const std::pair<Variant, VarType> kinds[] = {
      {int8_t{-128}, VarType::kInt8},  {uint8_t{255}, VarType::kUInt8}, {int16_t{-1}, VarType::kInt16},
      {uint16_t{1}, VarType::kUInt16}, {int32_t{-1}, VarType::kInt32},  {uint32_t{1}, VarType::kUInt32},
      {int64_t{-1}, VarType::kInt64},  {kLargest, VarType::kUInt64},
  };
  for (const auto& [value, kind] : kinds) {
    EXPECT_EQ(value.Type(), kind) << value;
    EXPECT_TRUE(value.IsInteger()) << value;
  }
  const Variant largest(kLargest);
  EXPECT_EQ(largest.ToText(), u"18446744073709551615"_s);
  EXPECT_EQ(largest.To<uint64_t>(), kLargest);
  EXPECT_EQ(Variant(u"18446744073709551615").To<uint64_t>(), kLargest);
  EXPECT_EQ(Variant(7).To<uint64_t>(), 7u);
  EXPECT_EQ(largest.ToDouble(), 18446744073709551615.0);
  EXPECT_EQ(RaisedCode([&] { largest.ToInt64(); }), hr::kOverflow);
  EXPECT_EQ(RaisedCode([] { Variant(-1).To<uint64_t>(); }), hr::kOverflow);
  EXPECT_EQ(RaisedCode([] { Variant(128).To<int8_t>(); }), hr::kOverflow);

  EXPECT_EQ(largest, Variant(kLargest));
  EXPECT_LT(Variant(kLargest - 1), largest);
  EXPECT_LT(Variant(int64_t{-1}), largest);
  const std::pair<Variant, Variant> sums[] = {
      {largest - 1, kLargest - 1},
      {Variant(uint64_t{1} << 63) - 1, INT64_MAX},
      {Variant(int8_t{100}) + int8_t{100}, 200},
      {largest + 1, 18446744073709551616.0},
      {Variant(uint64_t{0}) - 1, -1},
  };
  for (const auto& [actual, expected] : sums) {
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actual.Type(), expected.Type()) << expected;
  }
}

TEST(Variant, TakesAnElementOfItsOwnArray) {
  Variant value(VariantArray{u"первый", 2});
  value = value.ToArray()[0];
  EXPECT_EQ(value, Variant(u"первый"));
}

}  // namespace
}  // namespace tillon
