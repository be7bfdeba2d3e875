#include "platform/io/session_windows.h"

#include "platform/core/clock.h"
#include "platform/io/system.h"
#include "platform/io/tcp.h"

#include <QtEndian>
#include <thread>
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

// A server that greets the connection and then answers nothing more, as one stopped after it
// accepted: the question ends within the bound all the same.
TEST(SessionWindows, AServerThatStopsAnsweringAfterItsGreetingHoldsNobodyUp) {
  TcpListener server;
  ASSERT_GT(server.Port(), 6000);
  std::jthread serving([&server](std::stop_token stop) noexcept {
    try {
      const std::unique_ptr<TcpSocket> client = server.Accept(Deadline::After(Milliseconds(5000)), stop);
      if (!client) return;
      client->ReadSome(4096, Deadline::After(Milliseconds(1000)), stop);  // the client's greeting
      // The server's greeting: accepted, one screen of no depths, no vendor text and no pixel formats.
      QByteArray greeting(8 + 32 + 40, '\0');
      greeting[0] = 1;
      qToLittleEndian<uint16_t>(11, greeting.data() + 2);
      qToLittleEndian<uint16_t>((32 + 40) / 4, greeting.data() + 6);
      qToLittleEndian<uint32_t>(0x1fffff, greeting.data() + 16);  // resource id mask
      qToLittleEndian<uint16_t>(0xffff, greeting.data() + 26);    // longest request
      greeting[28] = 1;                                           // screens
      qToLittleEndian<uint32_t>(0x100, greeting.data() + 40);     // the root window
      client->Write(greeting);
      while (!stop.stop_requested()) client->ReadSome(4096, Deadline::After(Milliseconds(100)), stop);
    } catch (const std::exception&) {
      // the client gave the connection up
    }
  });
  const QByteArray saved = qEnvironmentVariableIsSet("DISPLAY") ? qgetenv("DISPLAY") : QByteArray();
  qputenv("DISPLAY", "127.0.0.1:" + QByteArray::number(server.Port() - 6000));
  const Milliseconds start = Ticks();
  EXPECT_EQ(ForegroundWindow(), 0u);
  EXPECT_GE(Ticks() - start, Milliseconds(1500)) << "the greeting was not taken";
  EXPECT_LT(Ticks() - start, Milliseconds(5000));
  const Milliseconds again = Ticks();
  EXPECT_TRUE(ProcessWindows(CurrentProcessId()).empty());
  EXPECT_LT(Ticks() - again, Milliseconds(500));
  if (saved.isNull()) {
    qunsetenv("DISPLAY");
  } else {
    qputenv("DISPLAY", saved);
  }
}

}  // namespace
}  // namespace tillon
