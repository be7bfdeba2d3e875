// Running strings and a client's commands at once, with the driver in a process of its own (a
// child of the test, so that ThreadSanitizer sees the worker, and so that its device list loads
// from this test's registry whatever other tests of the program loaded before).
#include "platform/automation/class_registry.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"
#include "stands/display/virtual_display.h"

namespace tillon {
namespace {

// Plays a running string on line 1 while writing the total on line 2 forty times. The answer is
// the number of calls that did not give 0.
TILLON_TEST_CHILD(GlintelClient) {
  const Variant driver = CreateObject(u"Glintel.v1_2");
  int failures = 0;
  driver.Set(u"PortNumber", 4);
  driver.Set(u"XSize", 20);
  driver.Set(u"YSize", 2);
  driver.Set(u"Enable", 1);
  driver.Set(u"StopSmb", 1);
  failures += driver.Call(u"FRunStr", u"Скидка 10% на хлеб", 1, 1, -1, 0, 2) != 0;
  for (int k = 0; k < 40; ++k) failures += driver.Call(u"EnterStr", 20, u"Итого: " + QString::number(k)) != 0;
  Sleep(200ms);
  failures += driver.Call(u"FStopStr", 1) != 0;
  failures += driver.Call(u"ClearDispl") != 0;
  driver.Set(u"Enable", 0);
  return failures;
}

// Lets the driver go with an endless running string on line 1, then ends the process while the
// worker still steps.
TILLON_TEST_CHILD(GlintelLeftRunning) {
  Variant driver = CreateObject(u"Glintel.v1_2");
  driver.Set(u"PortNumber", 4);
  driver.Set(u"XSize", 20);
  driver.Set(u"YSize", 2);
  driver.Set(u"Enable", 1);
  driver.Set(u"StopSmb", 1);
  const int started = driver.Call(u"FRunStr", u"Скидка 10% на хлеб", 1, 1, -1, 0, 2).ToInt();
  Sleep(200ms);
  driver = {};
  Sleep(20ms);
  return started;
}

// Sets a speed the display has not while a running string steps, and answers the result code
// that the client then reads, plus 100.
TILLON_TEST_CHILD(GlintelRefusedWhileRunning) {
  const Variant driver = CreateObject(u"Glintel.v1_2");
  driver.Set(u"PortNumber", 4);
  driver.Set(u"XSize", 20);
  driver.Set(u"YSize", 2);
  driver.Set(u"Enable", 1);
  driver.Set(u"StopSmb", 1);
  if (driver.Call(u"FRunStr", u"Скидка 10% на хлеб", 1, 1, -1, 0, 2) != 0) return 1;
  driver.Set(u"BaudRate", 99);
  Sleep(300ms);
  const int code = driver.Get(u"ResultCode").ToInt();
  driver.Call(u"FStopStr", 1);
  driver.Set(u"Enable", 0);
  return 100 + code;
}

TEST(GlintelThreads, ARefusedCallIsNotReadBackAsDoneWhileAStringSteps) {
  VirtualDisplay display(4, VirtualDisplay::Model::kDatecs);
  ChildProcess client(ProgramPath(), ChildArguments("GlintelRefusedWhileRunning"));
  EXPECT_EQ(client.Wait(Deadline::After(60s)), 100 - 2)
      << "the speed's refusal, -2, is what the client reads";
  EXPECT_GT(display.Received().count(Hex("1b 48 00")), 1) << "the worker stepped meanwhile";
}

TEST(GlintelThreads, AStepAndAClientsCommandNeverInterleaveTheirBytes) {
  VirtualDisplay display(4, VirtualDisplay::Model::kDatecs);
  ChildProcess client(ProgramPath(), ChildArguments("GlintelClient"));
  EXPECT_EQ(client.Wait(Deadline::After(60s)), 0);
  ASSERT_TRUE(Eventually([&] { return display.Lines().value(0).trimmed().isEmpty(); }));
  EXPECT_EQ(display.Refused(), 0);
  EXPECT_GT(display.Received().count(Hex("1b 48 00")), 0) << "the worker stepped meanwhile";
  EXPECT_EQ(display.Received().count(Hex("1b 48 14")), 40);
}

// The running strings' worker is stopped and joined before the display it sends through goes, at
// the end of the process, with no client left.
TEST(GlintelThreads, TheProcessEndsCleanlyWhileAStringRuns) {
  VirtualDisplay display(4, VirtualDisplay::Model::kDatecs);
  const int rounds = Soaking() ? 100 : 5;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    ChildProcess client(ProgramPath(), ChildArguments("GlintelLeftRunning"));
    ASSERT_EQ(client.Wait(Deadline::After(60s)), 0);
  }
  EXPECT_GT(display.Received().count(Hex("1b 48 00")), 0) << "the worker stepped";
}

}  // namespace
}  // namespace tillon
