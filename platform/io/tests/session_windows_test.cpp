#include "platform/io/session_windows.h"

#include "platform/core/clock.h"
#include "platform/io/system.h"
#include "platform/io/tcp.h"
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

// A server that takes the connection and never answers (one that hangs, or is stopped) holds a
// question up for a bounded time once, and then not at all until a pause has passed: a payment
// that asks which window is in front goes on.
TEST(SessionWindows, AServerThatNeverAnswersHoldsNobodyUp) {
  const TcpListener silent;  // connections wait in its queue, never taken nor answered
  ASSERT_GT(silent.Port(), 6000);
  const QByteArray saved = qEnvironmentVariableIsSet("DISPLAY") ? qgetenv("DISPLAY") : QByteArray();
  qputenv("DISPLAY", "127.0.0.1:" + QByteArray::number(silent.Port() - 6000));
  const Milliseconds start = Ticks();
  EXPECT_EQ(ForegroundWindow(), 0u);
  EXPECT_LT(Ticks() - start, Milliseconds(5000));
  const Milliseconds again = Ticks();
  EXPECT_FALSE(ActivateWindow(0x200001));
  EXPECT_EQ(WindowCaption(0x200001), QString());
  EXPECT_LT(Ticks() - again, Milliseconds(500));
  if (saved.isNull()) {
    qunsetenv("DISPLAY");
  } else {
    qputenv("DISPLAY", saved);
  }
}

}  // namespace
}  // namespace tillon
