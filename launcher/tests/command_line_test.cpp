/*
 * Checks how switches are parsed into a finish code, a log name and a joined text, and how the
 * launcher writes the parameters of its own restart.
 */
#include <gtest/gtest.h>

#include "launcher/flow.h"
#include "platform/core/text.h"

namespace tillon::posgate {
namespace {

TEST(LaunchSwitches, FinishCodeOfLrs) {
  // The digits must follow -lrs directly and reading stops at the first other character, so -lrs1x
  // gives 1. Values such as 6, 42 or an overflowing one give 0, and the last -lrs wins.
  const std::vector<std::pair<QStringList, int>> cases = {
      {{}, kExit},
      {{u"-lrs3"_s}, 3},
      {{u"-lrs5"_s}, 5},
      {{u"-lrs6"_s}, 0},
      {{u"-lrs42"_s}, 0},
      {{u"-lrs"_s}, 0},
      {{u"-lrs"_s, u"3"_s}, 0},
      {{u"-lrs1x"_s}, 1},
      {{u"-lrs99999999999999999999"_s}, 0},
      {{u"-lrs2"_s, u"-d"_s, u"-lrs4"_s}, 4},
  };
  for (const auto& [arguments, code] : cases) {
    LaunchSwitches switches;
    ParseCommandLine(arguments, switches);
    EXPECT_EQ(switches.finish_code, code) << arguments.join(u' ').toStdString();
  }
}

TEST(LaunchSwitches, LogFileNameAndJoinedArguments) {
  // Precedence decides, not order: -rfu wins over an earlier -rau, and -rst over a later one. The
  // name does not depend on -d.
  const std::vector<std::pair<QStringList, QString>> cases = {
      {{u"-d"_s}, u"posgate.log"_s},
      {{u"-d"_s, u"-d"_s, u"--runafterupgrade"_s}, u"posgate_rau.log"_s},
      {{u"-rau"_s, u"-rfu"_s, u"-d"_s}, u"posgate_rfu.log"_s},
      {{u"-rst"_s, u"-rau"_s}, u"posgate_rst.log"_s},
      {{u"--restart"_s}, u"posgate_rst.log"_s},
      {{u"-RST"_s, u"--Debug"_s}, u"posgate.log"_s},  // switches are exact
  };
  for (const auto& [arguments, name] : cases) {
    LaunchSwitches switches;
    ParseCommandLine(arguments, switches);
    EXPECT_EQ(DebugLogName(switches), name) << arguments.join(u' ').toStdString();
  }
  LaunchSwitches switches;
  // The arguments are joined with nothing between them.
  EXPECT_EQ(ParseCommandLine({u"-d"_s, u"--config"_s, u"x"_s}, switches), u"-d--configx");
  EXPECT_TRUE(switches.debug);
  EXPECT_FALSE(switches.restart);
}

TEST(LaunchSwitches, TheLaunchersOwnRestart) {
  // A code of 0 leaves out -lrs, and -1 turns -rau into -rst.
  EXPECT_EQ(RestartParameters(true, true, 3), u"-rau -d -rfu -lrs3");
  EXPECT_EQ(RestartParameters(false, false, 0), u"-rau");
  EXPECT_EQ(RestartParameters(false, false, 5), u"-rau -lrs5");
  EXPECT_EQ(RestartParameters(false, true, -1), u"-rst -d");
}

}  // namespace
}  // namespace tillon::posgate
