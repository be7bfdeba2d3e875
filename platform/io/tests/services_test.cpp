#include "platform/io/services.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(Services, AnInstalledServiceIsStartedDetachedAndStopped) {
  EXPECT_FALSE(ServiceInstalled(u"sleeper"_s));
  EXPECT_EQ(ServiceGetStatus(u"sleeper"_s), ServiceState::kStopped);
  EXPECT_FALSE(ServiceStart(u"sleeper"_s));
  EXPECT_TRUE(GetServiceExecutablePath(u"sleeper"_s).isEmpty());

  InstallService(u"sleeper"_s, u"\"/bin/sleep\""_s, u"600"_s);
  EXPECT_TRUE(ServiceInstalled(u"sleeper"_s));
  EXPECT_EQ(GetServiceExecutablePath(u"sleeper"_s), u"/bin/sleep");
  EXPECT_FALSE(ServiceRunning(u"sleeper"_s));
  ASSERT_TRUE(ServiceStart(u"sleeper"_s));
  EXPECT_TRUE(ServiceRunning(u"sleeper"_s));
  EXPECT_TRUE(ServiceStart(u"sleeper"_s)) << "running already";
  ASSERT_TRUE(ServiceStop(u"sleeper"_s));
  EXPECT_EQ(ServiceGetStatus(u"sleeper"_s), ServiceState::kStopped);

  // A program that ends at once is not running, however it was started.
  InstallService(u"quitter"_s, u"/bin/true"_s);
  ServiceStart(u"quitter"_s);
  EXPECT_TRUE(Eventually([] { return !ServiceRunning(u"quitter"_s); }));
}

TEST(Services, QuotesComeOffOnlyInPairs) {
  EXPECT_EQ(UnQuotedStr(u"\"a b\""_s, u'"'), u"a b");
  EXPECT_EQ(UnQuotedStr(u"\""_s, u'"'), u"\"");
  EXPECT_EQ(UnQuotedStr(u"\"a"_s, u'"'), u"\"a");
  EXPECT_EQ(UnQuotedStr(u"\"\""_s, u'"'), u"");
}

}  // namespace
}  // namespace tillon
