#include <gtest/gtest.h>

#include "launcher/settings.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

QString MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.Message();
  }
  return {};
}

// The machine's own seam, for what a test may do for real.
TEST(RealWorkstation, SaysClearlyWhatThisSystemCannotDo) {
  Workstation machine;
  EXPECT_THAT(MessageOf([&] { machine.StartAsUser(u"kassa"_s, u"pw"_s, u"/bin/true"_s, {}); }),
              HasText(u"as the user \"kassa\" is not available on this system"_s));
  EXPECT_THAT(MessageOf([&] { machine.SetShell(u"/x/Posgate.sh"_s); }),
              HasText(u"is not available on this system"_s));
  EXPECT_NO_THROW(machine.RestoreShell());
  EXPECT_FALSE(machine.RestoreWindow(CurrentProcessId()));

  MakeFolders(TestPath(u"app"_s));
  const CLauncherSettings settings(TestPath(u"app"_s));
  EXPECT_NO_THROW(SetWinlogonShell(machine, settings, false));  // the failure is only logged
  const QString batch = settings.WriteLauncherBatch();
  EXPECT_THAT(QString::fromUtf8(ReadFile(batch)), HasText(u"exec \"" + TestPath(u"app/Posgate"_s) + u"\""));
  EXPECT_EQ(machine.StartupFolder(), TestPath(u"autostart"_s));
}

}  // namespace
}  // namespace tillon::posgate
