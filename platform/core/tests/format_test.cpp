/*
 * Checks the Pascal rules of formatting with a table of results, then with formats that the
 * arguments cannot satisfy.
 */
#include "platform/core/format.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(Format, FollowsPascal) {
  // Precision, not a leading zero in the width, pads with zeros: "%.2d" makes 05, but "%05d" pads
  // with blanks. The minus is not counted, so -5 with ".3" is -005.
  const std::pair<QString, QStringView> kCases[] = {
      {Format(u"%.2d|%05d|%-4d|%.3D|100%%", 5, 42, 7, -5), u"05|   42|7   |-005|100%"},
      {Format(u"%x %.4x %u %d", int8_t{-1}, 0xab, -1, INT64_MIN), u"FF 00AB 4294967295 -9223372036854775808"},
      {Format(u"%1:s %0:-3s|%s", u"a", u"b"), u"b a  |b"},
      {Format(u"%*.*f|%.2s", 6, 1, 2.25, u"чек"), u"   2,3|че"},
      {Format(u"%f %f %f %.0f %f", 1.005, -2.675, 999.995, 0.5, -0.001), u"1,01 -2,68 1000,00 1 0,00"},
      {Format(u"%n", -1234567.125_cur), u"-1\u00A0234\u00A0567,13"},
      {FormatInvariant(u"%n %g %.3g %.3e", 123456.0, 0.5, 1235.0, 0.01235),
       u"123,456.00 0.5 1.24E3 1.24E-002"},
  };
  for (const auto& [actual, expected] : kCases) EXPECT_EQ(actual, expected);
}

TEST(Format, RaisesWhenTheArgumentsDoNotFit) {
  // One integer is passed each time, so "%d%d" and "%1:d" ask for an argument that is not there.
  for (const QStringView format : {u"%s", u"%f", u"%q", u"%", u"%d%d", u"%1:d", u"%99999999999d"}) {
    EXPECT_THROW(Format(format, 1), ConvertError) << format.toString();
  }
}

}  // namespace
}  // namespace tillon
