/*
 * Runs the host program as a separate process over the example script and checks chosen reply
 * lines, then drives a host inside the test to pin down the rules for connecting a sink.
 */
#include "host/testing/till_host.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

TEST(HallMapThroughTheHost, TheExampleBuildsAHallAndRefusesABadPictureWhole) {
  const ProcessResult run =
      RunProcess(BuildPath(u"bin/tillhost"_s), {SourcePath(u"examples/hallmap.jsonl"_s)});
  EXPECT_EQ(run.exit_code, 0);
  const QStringList lines = QString::fromUtf8(run.output).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 21);
  EXPECT_EQ(lines[12], uR"({"ok":true,"value":null,"args":[110,40,60,30]})");
  EXPECT_EQ(lines[14], uR"({"ok":true,"value":3,"args":[1,110,40,60,30]})");  // the deleted slot stays empty
  EXPECT_THAT(lines[15].toStdString(), testing::HasSubstr(R"("ok":false)"));
  EXPECT_EQ(lines[20],
            uR"({"ok":true,"value":null,"args":[],"events":[{"from":"map","event":"OnDestroy","args":[]}]})");
}

TEST(HallMapThroughTheHost, TakesOneSinkAndNoMore) {
  TillHost host;
  host.New("Hallora.ActiveFormX", "map");
  EXPECT_EQ(host.Send({{"advise", "map"}})["value"], 1);
  EXPECT_EQ(host.Send({{"advise", "map"}})["hresult"], "0x80040201");
  // The interface is checked before the occupied sink, so an unknown one gets its own code even
  // now.
  EXPECT_EQ(host.Send({{"advise", "map"}, {"interface", "IScanerEvents"}})["hresult"], "0x80040200");
}

}  // namespace
}  // namespace tillon
