/*
 * Runs the built tillhost program on the terminals example script and checks its exit code and the
 * values it prints, so the example keeps working with no terminal attached.
 */
#include "platform/io/process.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(TerminalsExample, RunsWithoutATerminal) {
  const ProcessResult run =
      RunProcess(BuildPath(u"bin/tillhost"_s), {SourcePath(u"examples/terminals.jsonl"_s)});
  EXPECT_EQ(run.exit_code, 0);
  const std::string output = run.output.toStdString();
  EXPECT_THAT(output, testing::HasSubstr(R"("value":"A3.0")"));
  EXPECT_THAT(output, testing::HasSubstr(R"("value":"Нет связи")"));  // the device is switched off
  EXPECT_THAT(output, testing::HasSubstr(R"("value":-28)"));
  // One failed step anywhere in the output fails the test.
  EXPECT_THAT(output, testing::Not(testing::HasSubstr(R"("ok":false)")));
}

}  // namespace
}  // namespace tillon
