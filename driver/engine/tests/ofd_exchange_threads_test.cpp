// The poll thread that relays the fiscal drive's messages to the fiscal-data operator, against the
// register stand and the operator's server stand, while the caller's thread rings up receipts.
#include <atomic>
#include <future>
#include <thread>

#include "driver/engine/fiscal_printer.h"
#include "driver/engine/tests/engine_fixture.h"
#include "driver/engine/tests/stand_fixture.h"
#include "platform/core/clock.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

// Only there to end a failing test. The waits of these tests are in real time, whether or not the
// test has a clock of its own: the operator's server and the register answer in real time, and a
// wait on the test's clock would move it on while they do.
constexpr Milliseconds kPatience = 60s;

class OFDExchangeThreads : public EngineOnStandTest<> {
 protected:
  explicit OFDExchangeThreads(const QStringList& server_options = {})
      : EngineOnStandTest({.family = stand::ModelFamily::kSecond}),
        ofd_(u"stands/ofd/ofd_server.py"_s, server_options) {
    With([&](stand::FiscalRegister& device) {
      device.SetOFDServer(u"127.0.0.1"_s, static_cast<uint16_t>(ofd_.Port()));
    });
    printer.Set_Password(30);
    printer.OFDPollPeriod = 0;
    printer.OFDReadTimeout = 5000;
  }
  // The poll ends before the operator's server that it talks to.
  ~OFDExchangeThreads() override { printer.Disconnect(); }

  int Unsent() {
    return With([](auto& device) { return device.UnsentDocuments(); });
  }
  int Commands() {
    return With([](auto& device) { return device.TotalRuns(); });
  }
  // On the test's clock: the poll thread has come to a wait for time that has not passed, which it
  // does only between its rounds.
  bool PollWaits() {
    return Eventually([&] { return clock_->Waiting() > 0; });
  }
  QString NextLine() {
    return QString::fromUtf8(ofd_.Process().ReadLine(Deadline::After(kPatience)).value_or(""));
  }
  void Sell(int kopecks) {
    printer.Quantity = 1;
    printer.Price = kopecks / 100.0;
    printer.StringForPrinting = u"Товар"_s;
    ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
    printer.Summ1 = Currency(1000);
    ASSERT_EQ(printer.CloseCheck(), 0) << printer.ResultCodeDescription;
  }

  PythonPeer ofd_;
};

TEST_F(OFDExchangeThreads, ThePollThreadDrainsTheDriveWhileReceiptsRun) {
  printer.SetOFDEnabled(true);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  EXPECT_TRUE(printer.OFDPollRunning());
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  for (int i = 1; i <= 5; ++i) Sell(100 * i);
  ASSERT_EQ(printer.PrintReportWithCleaning(), 0) << printer.ResultCodeDescription;

  // Every document reaches the operator once, in the drive's order and under its number, and
  // leaves the drive. The first is the registration, sent when the register was put to work.
  const auto documents = With([](auto& device) { return device.DriveDocuments(); });
  ASSERT_EQ(documents.size(), 8u);
  for (size_t i = 1; i < documents.size(); ++i) {
    EXPECT_EQ(NextLine(), QString(u"document %1 %2"_s).arg(documents[i].number).arg(documents[i].type));
  }
  EXPECT_TRUE(Eventually([&] { return Unsent() == 0; }));
  EXPECT_EQ(With([](auto& device) { return device.AcknowledgedDocuments(); }), 7);

  // Suspended, the thread ends on its own; the next command after the suspension starts another.
  printer.SetOFDExchangeSuspended(true);
  EXPECT_TRUE(Eventually([&] { return !printer.OFDPollRunning(); }));
  ASSERT_EQ(printer.GetShortECRStatus(), 0);
  EXPECT_FALSE(printer.OFDPollRunning());
  printer.SetOFDExchangeSuspended(false);
  ASSERT_EQ(printer.GetShortECRStatus(), 0);
  EXPECT_TRUE(printer.OFDPollRunning());
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(NextLine(), QString(u"document %1 2"_s).arg(documents.back().number + 1));

  ASSERT_EQ(printer.Disconnect(), 0);
  EXPECT_FALSE(printer.OFDPollRunning());
}

// One message a round, then the poll period, on the test's clock: between two rounds the drive
// hears no command, however many messages it holds.
TEST_F(OFDExchangeThreads, EachRoundSendsOneMessageAndThePeriodPassesBeforeTheNext) {
  clock_.emplace();
  printer.OFDPollPeriod = 30;
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  Sell(100);
  Sell(200);
  ASSERT_EQ(Unsent(), 3);
  const auto documents = With([](auto& device) { return device.DriveDocuments(); });
  printer.SetOFDEnabled(true);
  ASSERT_EQ(printer.GetShortECRStatus(), 0);
  int reads = 0;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const auto& sent = documents[documents.size() - 4 + static_cast<size_t>(round)];
    ASSERT_EQ(NextLine(), QString(u"document %1 %2"_s).arg(sent.number).arg(sent.type));
    ASSERT_TRUE(PollWaits()) << "the round ends";
    EXPECT_EQ(Unsent(), 3 - round) << "the operator's answer went into the drive";
    const int commands = Commands();
    reads = Runs(0xFF30);
    clock_->Advance(29s);
    ASSERT_TRUE(PollWaits());
    EXPECT_EQ(Commands(), commands) << "a round before the period passed";
    clock_->Advance(1s);
  }
  // The round after the last message finds the drive empty and sends nothing.
  ASSERT_TRUE(Eventually([&] { return Runs(0xFF30) > reads; }));
  EXPECT_EQ(Unsent(), 0);
  ASSERT_EQ(printer.Disconnect(), 0);
}

class RefusingOperatorThreads : public OFDExchangeThreads {
 protected:
  RefusingOperatorThreads() : OFDExchangeThreads({u"--refuse"_s, u"1"_s}) {}
};

// A message that the drive still holds after its answer went in is sent again only after the poll
// period, not at once; the period passes on the test's clock.
TEST_F(RefusingOperatorThreads, AMessageTheDriveStillHoldsWaitsThePeriod) {
  clock_.emplace();
  printer.OFDPollPeriod = 30;
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  const int number = With([](auto& device) { return device.DriveDocuments().back().number; });
  printer.SetOFDEnabled(true);
  ASSERT_EQ(printer.GetShortECRStatus(), 0);
  ASSERT_EQ(NextLine(), QString(u"refused %1"_s).arg(number));
  ASSERT_TRUE(PollWaits()) << "the round ends";
  EXPECT_GT(Runs(0xFF32), 0) << "the operator's refusal goes into the drive";
  const int commands = Commands();
  clock_->Advance(29s);
  ASSERT_TRUE(PollWaits());
  EXPECT_EQ(Commands(), commands) << "sent again within the period";
  EXPECT_EQ(Unsent(), 1);
  clock_->Advance(1s);
  ASSERT_EQ(NextLine(), QString(u"document %1 2"_s).arg(number));
  ASSERT_TRUE(PollWaits()) << "the round ends";
  EXPECT_EQ(Unsent(), 0);
  ASSERT_EQ(printer.Disconnect(), 0);
}

TEST_F(OFDExchangeThreads, NoThreadRunsUnlessTheExchangeIsWanted) {
  printer.SetAutoOFDExchange(true);  // the stand's model reports no exchange of its own
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  EXPECT_FALSE(printer.OFDPollRunning());
  EXPECT_EQ(Unsent(), 1);
}

TEST_F(OFDExchangeThreads, PullingTheLinkWhilePollingNeverHangs) {
  stand::RegisterStand stand({.family = stand::ModelFamily::kSecond});
  stand.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
    device.SetOFDServer(u"127.0.0.1"_s, static_cast<uint16_t>(ofd_.Port()));
    return 0;
  });
  stand.ServePty(9);
  printer.ConnectionType = 0;
  printer.ConnectionParams().ComNumber = 9;
  printer.ConnectionParams().Timeout = 300;
  printer.SetOFDEnabled(true);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  for (int i = 0; i < 3; ++i) Sell(100);

  stand.Unplug();
  const int lost = printer.GetShortECRStatus();
  ASSERT_TRUE(lost == -1 || lost == -2) << lost;
  if (lost == -1) {
    EXPECT_FALSE(printer.OFDPollRunning()) << "no link stops the poll";
  }
  stand.Replug();
  ASSERT_TRUE(Eventually([&] { return printer.GetShortECRStatus() == 0; }));
  EXPECT_TRUE(printer.OFDPollRunning());
  const auto unsent = [&] {
    return stand.With(
        [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.UnsentDocuments(); });
  };
  EXPECT_TRUE(Eventually([&] { return unsent() == 0; }));
  ASSERT_EQ(printer.Disconnect(), 0);
  EXPECT_FALSE(printer.OFDPollRunning());
}

class SilentOperatorThreads : public OFDExchangeThreads {
 protected:
  SilentOperatorThreads() : OFDExchangeThreads({u"--silent"_s}) {}
};

TEST_F(SilentOperatorThreads, DisconnectEndsAWaitForTheOperatorAtOnce) {
  printer.OFDReadTimeout = 600000;
  printer.SetOFDEnabled(true);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  ASSERT_TRUE(NextLine().startsWith(u"waiting "));
  const Milliseconds start = Ticks();
  ASSERT_EQ(printer.Disconnect(), 0);
  EXPECT_LT(Ticks() - start, kPatience) << "the wait lasts the read time-out of ten minutes";
  EXPECT_FALSE(printer.OFDPollRunning());
  EXPECT_EQ(Unsent(), 1);
}

// A model that reports its own exchange starts the poll with the default settings.
class ModelExchangeThreads : public EngineTest {};

TEST_F(ModelExchangeThreads, AModelWithTheExchangeStartsThePollAndDisconnectEndsIt) {
  QByteArray capabilities(28, '\0');
  capabilities[5] = 0x10;
  device.Answer(0xFC, MetricsAnswer(1, 13));  // a protocol that tells its capabilities
  device.Answer(0xF7, Hex("f700") + capabilities);
  device.Answer(0x11, LongStatusAnswer());
  // The poll's rounds find no operator's address and go on: a round that lost the link would end
  // the poll before it is looked at.
  device.Answer(0x2E, Hex("2e33"));
  printer.SetAutoOFDExchange(true);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  EXPECT_TRUE(printer.FEODEnabled);
  EXPECT_TRUE(printer.OFDPollRunning());
  ASSERT_EQ(printer.Disconnect(), 0);
  EXPECT_FALSE(printer.OFDPollRunning());

  printer.SetAutoOFDExchange(false);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  EXPECT_FALSE(printer.OFDPollRunning());
}

// A round of the poll that loses the link ends the poll thread; a command of the caller that the
// drive answers in the meantime wants the exchange again, and the poll goes on after it, whether the
// thread had still to see that or was already ending.
class PollRestartThreads : public EngineTest {};

TEST_F(PollRestartThreads, ACommandAnsweredWhileThePollEndsLeavesAPollRunning) {
  // The order in which the two threads' commands reach the device.
  std::atomic<int> sent{0}, answered{0}, round{0};
  device.on_send = [&](uint16_t code) {
    const int at = ++sent;
    if (code == 0x11) answered = at;
    if (code == 0x2E) round = at;  // the poll's first question of a round
  };
  device.Answer(0x11, LongStatusAnswer());
  device.Answer(0x2E, {});  // goes unanswered
  printer.OFDPollPeriod = 0;
  printer.SetOFDEnabled(true);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    // Each command comes as soon as the poll's question has gone unanswered, while its thread is
    // about to end.
    ASSERT_EQ(printer.GetECRStatus(), 0) << printer.ResultCodeDescription;
    const Milliseconds give_up = Ticks() + kPatience;
    while (round.load() < answered.load() && Ticks() < give_up) std::this_thread::yield();
    ASSERT_GT(round.load(), answered.load()) << "no round of the poll after an answered command";
  }
}

// The repair of a stuck queue asks the drive under the engine lock, for which the poll thread waits
// between its rounds. A question that loses the link stops the poll only once the lock is free.
class QueueRepairThreads : public EngineTest {};

TEST_F(QueueRepairThreads, ARepairThatLosesTheLinkStopsThePollAndNeverHangs) {
  device.Answer(0x11, LongStatusAnswer());
  // Document 7 waits for the operator; then the drive goes silent.
  const QByteArray status = Hex("ff3900 01 00 0100 07000000 180305 0a14");
  device.AnswerInTurn(0xFF39, {status, {}});
  // The poll's rounds find no operator's address in the table (its first question, for the field,
  // is refused) and go on, so that only the repair's question meets the silent drive; a round of
  // its own that lost the link would end the poll.
  device.Answer(0x2E, Hex("2e33"));
  printer.OFDPollPeriod = 0;  // the poll thread asks for the lock round after round
  printer.SetOFDEnabled(true);
  printer.FICSEnabled = true;
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_TRUE(printer.OFDPollRunning());
  ASSERT_EQ(printer.ICSReset(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.FLastOFDDocNumber, 7);
  EXPECT_TRUE(printer.OFDPollRunning()) << "an answered question keeps the poll";

  std::packaged_task<int()> repair([&] { return printer.ICSReset(); });
  std::future<int> result = repair.get_future();
  std::thread caller(std::move(repair));
  if (result.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "ICSReset waits for the poll thread, which waits for the lock that ICSReset holds";
    std::quick_exit(1);
  }
  caller.join();
  EXPECT_EQ(result.get(), -1);
  EXPECT_EQ(printer.ResultCodeDescription, u"Нет связи");
  EXPECT_FALSE(printer.FConnected);
  EXPECT_FALSE(printer.OFDPollRunning()) << "no link stops the poll";
}

}  // namespace
}  // namespace tillon::driver
