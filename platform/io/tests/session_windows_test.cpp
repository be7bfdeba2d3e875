#include "platform/io/session_windows.h"

#include "platform/io/system.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A display that cannot be reached is no display: every question answers "none", and nothing is
// brought forward.
TEST(SessionWindows, WithoutADisplayEveryAnswerIsNone) {
  const QByteArray saved = qEnvironmentVariableIsSet("DISPLAY") ? qgetenv("DISPLAY") : QByteArray();
  for (const char* display : {static_cast<const char*>(nullptr), "", ":9999"}) {
    if (display) {
      qputenv("DISPLAY", display);
    } else {
      qunsetenv("DISPLAY");
    }
    EXPECT_EQ(ForegroundWindow(), 0u) << (display ? display : "unset");
    EXPECT_EQ(WindowProcess(0x200001), 0u);
    EXPECT_EQ(WindowCaption(0x200001), QString());
    EXPECT_EQ(WindowOwner(0x200001), 0u);
    EXPECT_TRUE(ProcessWindows(CurrentProcessId()).empty());
    EXPECT_FALSE(IsWindowKept(0x200001));
    EXPECT_FALSE(ActivateWindow(0x200001));
    EXPECT_FALSE(ShowWindowNormal(0x200001));
  }
  if (saved.isNull()) {
    qunsetenv("DISPLAY");
  } else {
    qputenv("DISPLAY", saved);
  }
}

}  // namespace
}  // namespace tillon
