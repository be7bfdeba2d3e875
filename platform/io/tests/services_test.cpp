// The system's services through its service manager on the tests' bus: states as the tills' system
// numbers them, starts and stops that wait for the unit, refusals raised, and no manager read as no
// service.
#include "platform/io/services.h"

#include <future>
#include <set>

#include "platform/testing/service_manager_stand.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using namespace std::chrono_literals;

// The states that `name` shows while `action` runs in another thread, and its result.
std::pair<std::set<ServiceState>, bool> StatesDuring(const QString& name, bool (*action)(const QString&)) {
  std::future<bool> done = std::async(std::launch::async, action, name);
  std::set<ServiceState> seen;
  while (done.wait_for(20ms) != std::future_status::ready) seen.insert(ServiceGetStatus(name));
  return {seen, done.get()};
}

TEST(Services, NoBusAndNoManagerReadAsNoService) {
  const auto expect_none = [](const char* where) {
    EXPECT_FALSE(ServiceInstalled(u"sleeper"_s)) << where;
    EXPECT_EQ(ServiceGetStatus(u"sleeper"_s), ServiceState::kStopped) << where;
    EXPECT_FALSE(ServiceStart(u"sleeper"_s)) << where;
    EXPECT_FALSE(ServiceStop(u"sleeper"_s)) << where;
    EXPECT_TRUE(GetServiceExecutablePath(u"sleeper"_s).isEmpty()) << where;
  };
  PrivateSystemBus();
  expect_none("a bus with no service manager");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  expect_none("no bus");
}

TEST(Services, AUnitIsStartedThroughItsStatesEnabledAndStopped) {
  ServiceManagerStand manager({{.name = u"sleeper.service"_s,
                                .exec_start = {u"/bin/sleep"_s, u"600"_s},
                                .start_time = 400ms,
                                .stop_time = 400ms}});
  EXPECT_EQ(ServiceManagerStand::UnitPath(u"sleeper.service"_s),
            u"/org/freedesktop/systemd1/unit/sleeper_2eservice");
  EXPECT_EQ(ServiceManagerStand::UnitPath(u"1a-b.service"_s),
            u"/org/freedesktop/systemd1/unit/_31a_2db_2eservice");

  // A unit that the manager has no file of is not installed, and nothing is asked of it.
  EXPECT_FALSE(ServiceInstalled(u"other"_s));
  EXPECT_FALSE(ServiceStart(u"other"_s));
  EXPECT_FALSE(ServiceStop(u"other"_s));
  EXPECT_TRUE(GetServiceExecutablePath(u"other"_s).isEmpty());
  for (const auto& request : manager.Requests())
    EXPECT_EQ(request.member, u"LoadUnit") << request.member.toStdString();

  EXPECT_TRUE(ServiceInstalled(u"sleeper"_s));
  EXPECT_EQ(GetServiceExecutablePath(u"sleeper"_s), u"/bin/sleep");
  EXPECT_EQ(ServiceGetStatus(u"sleeper"_s), ServiceState::kStopped);
  const auto [starting, started] = StatesDuring(u"sleeper"_s, ServiceStart);
  EXPECT_TRUE(started);
  EXPECT_TRUE(starting.contains(ServiceState::kStartPending));
  EXPECT_EQ(manager.ActiveState(u"sleeper.service"_s), u"active");
  EXPECT_TRUE(ServiceRunning(u"sleeper"_s));
  // Enabled after the wait, and the manager reloaded, as its own tool does.
  EXPECT_EQ(manager.UnitFileState(u"sleeper.service"_s), u"enabled");
  std::vector<QString> asked;
  for (const auto& request : manager.Requests()) {
    if (request.member != u"LoadUnit") asked.push_back(request.member);
  }
  EXPECT_EQ(asked, (std::vector<QString>{u"StartUnit"_s, u"EnableUnitFiles"_s, u"Reload"_s}));
  EXPECT_TRUE(ServiceStart(u"sleeper"_s)) << "running already";

  // Frozen itself, or with the slice it runs in.
  const std::pair<QString, ServiceState> frozen[] = {
      {u"freezing"_s, ServiceState::kPausePending},   {u"frozen"_s, ServiceState::kPaused},
      {u"thawing"_s, ServiceState::kContinuePending}, {u"freezing-by-parent"_s, ServiceState::kPausePending},
      {u"frozen-by-parent"_s, ServiceState::kPaused},
  };
  for (const auto& [freezer, state] : frozen) {
    manager.Freeze(u"sleeper.service"_s, freezer);
    EXPECT_EQ(ServiceGetStatus(u"sleeper"_s), state) << freezer.toStdString();
  }

  const auto [stopping, stopped] = StatesDuring(u"sleeper"_s, ServiceStop);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(stopping.contains(ServiceState::kStopPending));
  EXPECT_EQ(manager.ActiveState(u"sleeper.service"_s), u"inactive");
  EXPECT_TRUE(ServiceStop(u"sleeper"_s)) << "stopped already";
}

TEST(Services, AFailedStartIsFalseAndARefusedOneRaisesTheManagersError) {
  ServiceManagerStand manager({
      // Ready only some time after its program began, as a unit that tells the manager so.
      {.name = u"quitter.service"_s, .exec_start = {u"/bin/false"_s}, .start_time = 300ms},
      {.name = u"missing.service"_s, .exec_start = {u"/nonexistent/program"_s}},
      {.name = u"locked.service"_s, .exec_start = {u"/bin/sleep"_s, u"600"_s}, .refused = true},
      {.name = u"slow.service"_s, .exec_start = {u"/bin/sleep"_s, u"600"_s}, .start_time = 60s},
  });
  // A program that ends with a failure, or cannot be run, leaves a failed unit: stopped, at once.
  for (const QString& name : {u"quitter"_s, u"missing"_s}) {
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(ServiceStart(name)) << name.toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 2s) << name.toStdString();
    EXPECT_EQ(manager.ActiveState(name + u".service"_s), u"failed");
    EXPECT_EQ(ServiceGetStatus(name), ServiceState::kStopped);
  }

  try {
    ServiceStart(u"locked"_s);
    FAIL() << "a refused start was taken as done";
  } catch (const BusError& error) {
    EXPECT_EQ(error.Name(), u"org.freedesktop.DBus.Error.AccessDenied");
  }
  EXPECT_THROW(ServiceStop(u"locked"_s), BusError);
  EXPECT_EQ(manager.ActiveState(u"locked.service"_s), u"inactive");

  // A unit that takes longer than the wait is left starting.
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_FALSE(ServiceStart(u"slow"_s));
  const auto waited = std::chrono::steady_clock::now() - begun;
  EXPECT_GE(waited, std::chrono::seconds(kServiceWaitSeconds));
  EXPECT_LT(waited, std::chrono::seconds(kServiceWaitSeconds + 2));
  EXPECT_EQ(ServiceGetStatus(u"slow"_s), ServiceState::kStartPending);
}

// The manager gives ExecStart's program without the prefixes of the unit file, and a masked unit is
// one that it knows and will not start.
TEST(Services, PrefixedProgramsAndMaskedUnitsAreReadAsTheManagerHoldsThem) {
  ServiceManagerStand manager({
      {.name = u"ignoring.service"_s, .exec_start = {u"-/bin/sleep"_s, u"600"_s}},
      {.name = u"named.service"_s, .exec_start = {u"@/bin/sleep"_s, u"sleeper"_s, u"600"_s}},
      {.name = u"privileged.service"_s, .exec_start = {u"+/bin/sleep"_s, u"600"_s}},
      {.name = u"masked.service"_s, .exec_start = {u"/bin/sleep"_s, u"600"_s}, .masked = true},
  });
  for (const QString& name : {u"ignoring"_s, u"named"_s, u"privileged"_s}) {
    EXPECT_EQ(GetServiceExecutablePath(name), u"/bin/sleep") << name.toStdString();
    EXPECT_TRUE(ServiceStart(name)) << name.toStdString();
    EXPECT_TRUE(ServiceStop(name)) << name.toStdString();
  }

  EXPECT_TRUE(ServiceInstalled(u"masked"_s));
  EXPECT_EQ(ServiceGetStatus(u"masked"_s), ServiceState::kStopped);
  EXPECT_TRUE(GetServiceExecutablePath(u"masked"_s).isEmpty());
  try {
    ServiceStart(u"masked"_s);
    FAIL() << "a start of a masked unit was taken as done";
  } catch (const BusError& error) {
    EXPECT_EQ(error.Name(), u"org.freedesktop.systemd1.UnitMasked");
  }
  EXPECT_EQ(manager.ActiveState(u"masked.service"_s), u"inactive");
  EXPECT_TRUE(ServiceStop(u"masked"_s));
}

TEST(Services, QuotesComeOffOnlyInPairs) {
  EXPECT_EQ(UnQuotedStr(u"\"a b\""_s, u'"'), u"a b");
  EXPECT_EQ(UnQuotedStr(u"\""_s, u'"'), u"\"");
  EXPECT_EQ(UnQuotedStr(u"\"a"_s, u'"'), u"\"a");
  EXPECT_EQ(UnQuotedStr(u"\"\""_s, u'"'), u"");
}

}  // namespace
}  // namespace tillon
