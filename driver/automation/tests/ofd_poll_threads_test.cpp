// The driver object's exchange with the fiscal-data operator when the register falls silent: made
// by ProgID from the built module in this process, against the register stand on TCP and the
// operator's server stand, with the poll's periods on the test's clock.
#include <chrono>
#include <thread>

#include "driver/automation/fiskora49_members.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

constexpr Milliseconds kPeriod = 30s;

class OFDPollThreads : public ::testing::Test {
 protected:
  OFDPollThreads()
      : stand_({.family = stand::ModelFamily::kSecond}), operator_(u"stands/ofd/ofd_server.py"_s) {
    stand_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
      device.SetOFDServer(u"127.0.0.1"_s, static_cast<uint16_t>(operator_.Port()));
    });
    driver_.Set(fiskora::ConnectionType, 6);
    driver_.Set(fiskora::UseIPAddress, true);
    driver_.Set(fiskora::IPAddress, u"127.0.0.1"_s);
    driver_.Set(fiskora::TCPPort, static_cast<int32_t>(stand_.ServeTcp()));
    // A silent register costs each command a few of these.
    driver_.Set(fiskora::Timeout, 100);
    driver_.Set(fiskora::Password, 30);
    driver_.Set(fiskora::OFDPollPeriod, static_cast<int32_t>(kPeriod.count() / 1000));
    driver_.Set(fiskora::OFDEnabled, true);
    driver_.Set(fiskora::ComLogFile, log_);
    driver_.Set(fiskora::LogOn, true);
  }
  ~OFDPollThreads() override {
    driver_.Call(fiskora::Disconnect);
    driver_.Set(fiskora::LogOn, false);
  }

  template <class Action>
  auto With(Action&& action) {
    return stand_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  }
  int Unsent() {
    return With([](auto& device) { return device.UnsentDocuments(); });
  }
  int DriveReads() {
    return With([](auto& device) { return device.RunCount(0xFF30); });
  }
  // The poll's rounds that a failure ended, as its log tells them: each is logged once the round
  // has given up, and the register's silence then has cost it all that it will.
  int FailedRounds() {
    const std::optional<QByteArray> log = TryReadFile(log_);
    return log ? static_cast<int>(FromAnsi(*log).count(u"OFDExchange: "_s)) : 0;
  }
  // What the register heard while silent, once nothing more has come for a while: the failing
  // commands of the moment have given up.
  int HeardOnceQuiet() {
    for (int heard = stand_.HeardWhileSilent();;) {
      std::this_thread::sleep_for(500ms);
      const int now = stand_.HeardWhileSilent();
      if (now == heard) return heard;
      heard = now;
    }
  }
  // The periods pass; a poll that runs takes each to ask the drive, or to fail at it.
  void PeriodsPass(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.Advance(kPeriod);
      std::this_thread::sleep_for(200ms);
    }
  }
  // The period passes until `condition` holds: a poll that was still finishing its round when the
  // clock first moved starts its wait after that, and needs the clock to move again. Gives up after
  // a minute of real time (a deadline would read the test's clock, which this moves).
  template <class Condition>
  bool PeriodPassesUntil(Condition condition) {
    for (int tries = 0; !condition(); ++tries) {
      if (tries == 1200) return false;
      clock_.Advance(kPeriod);
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }
  int Call(fiskora::Function<int32_t> method) {
    const int rc = driver_.Call(method);
    if (rc != 0) why_ = driver_.Get(fiskora::ResultCodeDescription);
    return rc;
  }

  // Made first and gone last: the driver's threads read it until they are joined.
  ManualClock clock_;
  const QString log_ = TestPath(u"ofd_poll.log"_s);
  stand::RegisterStand stand_;
  PythonPeer operator_;
  IFiskora49 driver_ = Fiskora_create();
  QString why_;
};

// With the register silent the poll's round fails, and the poll ends with it: no round follows,
// period after period, neither while the register is silent nor once it answers again, until a
// command of the caller gets its answer; then the poll runs again and the waiting document goes.
TEST_F(OFDPollThreads, ASilentRegisterEndsThePollUntilACommandAnswers) {
  ASSERT_EQ(Call(fiskora::Connect), 0) << why_;
  ASSERT_TRUE(Eventually([&] { return DriveReads() == 1; })) << "the first round asks the drive";
  ASSERT_EQ(Call(fiskora::OpenSession), 0) << why_;
  ASSERT_EQ(Unsent(), 1);

  const int failed = FailedRounds();
  stand_.SetSilent(true);
  ASSERT_TRUE(PeriodPassesUntil([&] { return FailedRounds() == failed + 1; })) << "the next round fails";
  const int round = stand_.HeardWhileSilent();
  ASSERT_GT(round, 0);
  PeriodsPass(3);
  EXPECT_EQ(stand_.HeardWhileSilent(), round) << "rounds go on with the register silent";

  // The caller's command is the only one on the line, and fails in its own time.
  EXPECT_EQ(Call(fiskora::GetShortECRStatus), -1);
  EXPECT_EQ(why_, u"Нет связи");
  EXPECT_LE(HeardOnceQuiet() - round, round) << "the caller's command shared the line";

  stand_.SetSilent(false);
  const int reads = DriveReads();
  PeriodsPass(3);
  EXPECT_EQ(DriveReads(), reads) << "the poll resumed by itself";
  EXPECT_EQ(Unsent(), 1);

  ASSERT_EQ(Call(fiskora::GetShortECRStatus), 0) << why_;
  const QByteArray sent = operator_.Process().ReadLine(Deadline::After(60s)).value_or("");
  EXPECT_TRUE(sent.startsWith("document ")) << sent.toStdString();
  EXPECT_TRUE(Eventually([&] { return Unsent() == 0; }));

  ASSERT_EQ(Call(fiskora::Disconnect), 0);
  const int runs = With([](auto& device) { return device.TotalRuns(); });
  PeriodsPass(2);
  EXPECT_EQ(With([](auto& device) { return device.TotalRuns(); }), runs) << "the poll outlived Disconnect";
}

// Once the poll has found the link lost, the driver is no longer connected: the caller's Connect
// asks the register again rather than answer from what it knew before.
TEST_F(OFDPollThreads, ConnectAfterThePollLostTheLinkAsksTheRegister) {
  ASSERT_EQ(Call(fiskora::Connect), 0) << why_;
  ASSERT_TRUE(Eventually([&] { return DriveReads() == 1; }));
  const int failed = FailedRounds();
  stand_.SetSilent(true);
  ASSERT_TRUE(PeriodPassesUntil([&] { return FailedRounds() == failed + 1; }));
  stand_.SetSilent(false);

  const int status = With([](auto& device) { return device.RunCount(0x11); });
  ASSERT_EQ(Call(fiskora::Connect), 0) << why_;
  EXPECT_GT(With([](auto& device) { return device.RunCount(0x11); }), status)
      << "Connect answered from a link that the poll had found lost";
  EXPECT_TRUE(Eventually([&] { return DriveReads() == 2; })) << "the poll runs again";
}

// A client sets the link's settings again, as the cashier's component does before each call to a
// register it selects, while the poll's rounds run back to back and read them for each of their
// commands: the address replaced under a command that was copying it once corrupted the heap
// within a second or so. The register still takes the caller's commands, and the drive's
// document still goes.
TEST_F(OFDPollThreads, TheLinkSettingsCanBeSetWhileThePollRuns) {
  driver_.Set(fiskora::OFDPollPeriod, 0);
  ASSERT_EQ(Call(fiskora::Connect), 0) << why_;
  ASSERT_EQ(Call(fiskora::OpenSession), 0) << why_;
  const int32_t port = driver_.Get(fiskora::TCPPort);
  const int reads = DriveReads();
  // In real time: the test's clock stands still.
  const auto end = std::chrono::steady_clock::now() + 5s;
  for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
    driver_.Set(fiskora::IPAddress, QString(u"127.0.0.1"_s));
    if (i % 8 != 0) continue;
    driver_.Set(fiskora::ComputerName, i % 16 ? u"localhost"_s : u"127.0.0.1"_s);
    driver_.Set(fiskora::UseIPAddress, true);
    driver_.Set(fiskora::TCPPort, port);
    driver_.Set(fiskora::Timeout, 100 + i % 2);
  }
  EXPECT_GT(DriveReads(), reads) << "the poll did not run meanwhile";
  EXPECT_EQ(Call(fiskora::GetShortECRStatus), 0) << why_;
  EXPECT_TRUE(Eventually([&] { return Unsent() == 0; })) << "the shift's document never went";
}

}  // namespace
}  // namespace tillon::driver
