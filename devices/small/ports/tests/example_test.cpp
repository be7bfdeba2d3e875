/*
 * Runs the built till host on the small-devices example script as a separate process, then checks
 * its exit code and looks for a few expected values in what it printed.
 */
#include "platform/io/process.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(SmallDevicesExample, RunsWithoutHardware) {
  const ProcessResult run =
      RunProcess(BuildPath(u"bin/tillhost"_s), {SourcePath(u"examples/small_devices.jsonl"_s)});
  EXPECT_EQ(run.exit_code, 0);
  const std::string output = run.output.toStdString();
  EXPECT_THAT(output, testing::HasSubstr(R"("value":"00FF")"));
  EXPECT_THAT(output, testing::HasSubstr(R"("value":"Первая")"));
  EXPECT_THAT(output, testing::HasSubstr(R"("value":"Без Названия")"));
  EXPECT_THAT(output, testing::HasSubstr(R"("value":"Нет связи")"));  // the display is switched off
  // Catches a failed call whose value is not among those checked above.
  EXPECT_THAT(output, testing::Not(testing::HasSubstr(R"("ok":false)")));
}

}  // namespace
}  // namespace tillon
