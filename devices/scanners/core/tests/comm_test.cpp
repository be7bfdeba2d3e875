#include "devices/scanners/core/comm.h"

#include <QRegularExpression>
#include <QStringList>
#include <cerrno>

#include "devices/scanners/core/core_log.h"
#include "devices/scanners/core/vocabulary.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"

namespace tillon::scanners {
namespace {

// What a port raised, in order, and what its event thread logged.
class Heard {
 public:
  explicit Heard(TComm& comm) {
    const auto note = [this](QString event) { return [this, event] { Add(event); }; };
    comm.OnBreak = note(u"Break"_s);
    comm.OnCts = note(u"Cts"_s);
    comm.OnDsr = note(u"Dsr"_s);
    comm.OnError = [this](int errors) { Add(u"Error %1"_s.arg(errors, 0, 16)); };
    comm.OnRing = note(u"Ring"_s);
    comm.OnRlsd = note(u"Rlsd"_s);
    comm.OnRxChar = [this](const QByteArray& bytes) { Add(u"RxChar "_s + QString::fromLatin1(bytes)); };
    comm.OnRxFlag = note(u"RxFlag"_s);
    comm.OnTxEmpty = note(u"TxEmpty"_s);
  }

  QStringList Events() const {
    const std::lock_guard guard(mutex_);
    return events_;
  }
  QStringList Take() {
    const std::lock_guard guard(mutex_);
    return std::exchange(events_, {});
  }
  // The thread's lines other than its start and end.
  QStringList Logged() const {
    const std::lock_guard guard(mutex_);
    return logged_.filter(QRegularExpression(u"^(?!CommEventThread.(Start|End))"_s));
  }

 private:
  void Add(const QString& event) {
    const std::lock_guard guard(mutex_);
    events_ << event;
  }

  mutable std::mutex mutex_;
  QStringList events_;
  QStringList logged_;
  TCoreLogScope log_{[this](const QString& text, TCoreLine) {
    const std::lock_guard guard(mutex_);
    logged_ << text;
  }};
};

// A scanner on a pseudo terminal, which keeps no counts of its line: what it sends is heard with
// the event character, what is written to it raises the output gone, and nothing false comes of
// the counts it does not keep.
TEST(ScannerCommThreads, AScannerOnAPseudoTerminalRaisesItsBytesTheEventCharacterAndTheOutputGone) {
  SerialScannerStand scanner(212);
  TComm comm;
  comm.PortNumber = 212;
  comm.EventChars.EvtChar = '\r';
  Heard heard(comm);
  comm.Open();
  scanner.SendRaw("46");
  ASSERT_TRUE(Eventually([&] { return heard.Events() == QStringList{u"RxChar 46"_s}; }))
      << heard.Events().join(u'|');
  heard.Take();
  scanner.SendRaw("01\r");
  ASSERT_TRUE(Eventually([&] { return heard.Events().size() >= 2; }));
  EXPECT_EQ(heard.Take(), (QStringList{u"RxChar 01\r"_s, u"RxFlag"_s}));
  comm.Write("ok");
  ASSERT_TRUE(scanner.AwaitReceived(2));
  ASSERT_TRUE(Eventually([&] { return !heard.Events().isEmpty(); }));
  EXPECT_EQ(heard.Take(), QStringList{u"TxEmpty"_s});
  comm.Close();
  EXPECT_EQ(heard.Events(), QStringList());
  EXPECT_EQ(heard.Logged(), QStringList());
}

// A line that counts its errors and modem changes, as a UART does; a pseudo terminal keeps none,
// and no UART is at hand, so the counts are the test's.
class CountingComm final : public TComm {
 public:
  ~CountingComm() override {
    Release();
    Close();
  }

  void Grow(const std::function<void(LineEventCounts&)>& change) {
    const std::lock_guard guard(mutex_);
    change(counts_);
  }
  // Returns after the event thread has looked at the counts `looks` more times.
  void AwaitLooks(int looks) {
    const int until = looks_ + looks;
    ASSERT_TRUE(Eventually([&] { return looks_ >= until; }));
  }
  int Looks() const { return looks_; }
  // The next look raises this instead of giving the counts.
  void FailNextLook(std::function<void()> raise) {
    const std::lock_guard guard(mutex_);
    fail_ = std::move(raise);
  }
  // The event thread stays in its next look until released.
  void HoldNextLook() {
    const std::lock_guard guard(mutex_);
    hold_ = true;
  }
  void AwaitHeld() {
    ASSERT_TRUE(Eventually([&] {
      const std::lock_guard guard(mutex_);
      return held_;
    }));
  }
  void Release() {
    const std::lock_guard guard(mutex_);
    hold_ = held_ = false;
    released_.notify_all();
  }

 protected:
  std::optional<LineEventCounts> LineCounts(SerialPort&) override {
    std::unique_lock guard(mutex_);
    ++looks_;
    if (hold_) {
      held_ = true;
      released_.wait(guard, [this] { return !hold_; });
    } else if (fail_) {
      const auto raise = std::exchange(fail_, {});
      guard.unlock();
      raise();
    }
    return counts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  LineEventCounts counts_{.errors = {.overrun = 0xFFFFFFFF}};
  std::atomic<int> looks_ = 0;
  std::function<void()> fail_;
  bool hold_ = false, held_ = false;
};

// Everything that one look finds is raised in one order, the line's errors and breaks with their
// bits; a count that wraps around has grown as well.
TEST(ScannerCommThreads, ALookRaisesTheCountedEventsInOrderWithTheErrorBitsOfWhatGrew) {
  PseudoTerminal device;
  device.LinkAsCom(214);
  CountingComm comm;
  comm.PortNumber = 214;
  Heard heard(comm);
  comm.Open();
  comm.AwaitLooks(1);
  struct Case {
    std::function<void(LineEventCounts&)> change;
    QStringList events;
    QStringList logged;
  } cases[] = {
      {[](LineEventCounts& c) {
         ++c.errors.brk, ++c.errors.frame, ++c.errors.parity, ++c.errors.buf_overrun, ++c.errors.overrun;
         ++c.cts, ++c.dsr, ++c.ring, ++c.rlsd;
       },
       {u"Break"_s, u"Cts"_s, u"Dsr"_s, u"Error 1f"_s, u"Ring"_s, u"Rlsd"_s},
       {u"DoOnSignal ErrorMask:  504 1F "_s}},
      {[](LineEventCounts& c) { ++c.errors.frame; }, {u"Error 8"_s}, {u"DoOnSignal ErrorMask:  128 8 "_s}},
      {[](LineEventCounts& c) { c.errors.parity += 2; },
       {u"Error 4"_s},
       {u"DoOnSignal ErrorMask:  128 4 "_s}},
      {[](LineEventCounts& c) { ++c.errors.brk; }, {u"Break"_s}, {u"DoOnSignal ErrorMask:  64 10 "_s}},
      {[](LineEventCounts& c) { ++c.errors.buf_overrun; },
       {u"Error 1"_s},
       {u"DoOnSignal ErrorMask:  128 1 "_s}},
      {[](LineEventCounts& c) { ++c.rlsd; }, {u"Rlsd"_s}, {}},
      {[](LineEventCounts&) {}, {}, {}},
  };
  QStringList logged;
  for (const Case& c : cases) {
    comm.Grow(c.change);
    comm.AwaitLooks(2);
    EXPECT_EQ(heard.Take(), c.events);
    logged += c.logged;
    EXPECT_EQ(heard.Logged(), logged);
  }
}

// Only the monitored events are raised. A serial device watches its input and the line's errors:
// no output gone, no event character; a break waits, as the system's error state does, for the
// next error or input, which then carries its bit.
TEST(ScannerCommThreads, OnlyMonitoredEventsAreRaisedAndTheErrorsOfOthersWaitForTheNext) {
  SerialScannerStand scanner(216);
  CountingComm comm;
  comm.PortNumber = 216;
  comm.MonitorEvents = {TCommEventType::evRxChar, TCommEventType::evError};
  Heard heard(comm);
  comm.Open();
  comm.AwaitLooks(1);
  comm.Write("ok");
  ASSERT_TRUE(scanner.AwaitReceived(2));
  comm.Grow([](LineEventCounts& c) { ++c.errors.brk, ++c.cts; });
  comm.AwaitLooks(2);
  EXPECT_EQ(heard.Events(), QStringList());
  EXPECT_EQ(heard.Logged(), QStringList());
  scanner.SendRaw(QByteArray("7\0", 2));  // the event character 0 among them
  ASSERT_TRUE(Eventually([&] { return !heard.Events().isEmpty(); }));
  comm.AwaitLooks(2);
  EXPECT_EQ(heard.Take(), QStringList{u"RxChar 7"_s + QChar(0)});
  EXPECT_EQ(heard.Logged(), QStringList{u"DoOnSignal ErrorMask:  1 10 "_s});
  comm.Grow([](LineEventCounts& c) { ++c.errors.overrun; });
  ASSERT_TRUE(Eventually([&] { return !heard.Events().isEmpty(); }));
  EXPECT_EQ(heard.Take(), QStringList{u"Error 2"_s});
}

// A port that watches its input alone still keeps the line's errors for it, as the system's error
// state does.
TEST(ScannerCommThreads, AnInputWatchedAloneCarriesTheLineErrorsThatCameBeforeIt) {
  SerialScannerStand scanner(217);
  CountingComm comm;
  comm.PortNumber = 217;
  comm.MonitorEvents = {TCommEventType::evRxChar};
  Heard heard(comm);
  comm.Open();
  ASSERT_TRUE(Eventually([&] { return comm.Looks() == 1; }));  // where the counts start from
  comm.Grow([](LineEventCounts& c) { ++c.errors.frame, ++c.errors.brk; });
  scanner.SendRaw("5");
  ASSERT_TRUE(Eventually([&] { return !heard.Events().isEmpty(); }));
  EXPECT_EQ(heard.Take(), QStringList{u"RxChar 5"_s});
  EXPECT_EQ(heard.Logged(), QStringList{u"DoOnSignal ErrorMask:  1 18 "_s});
}

// A look at the counts that the system refuses is logged once; the port goes on without the
// counts, and a scanner on it is still heard.
TEST(ScannerCommThreads, ALookThatTheSystemRefusesLeavesTheInputHeard) {
  SerialScannerStand scanner(218);
  CountingComm comm;
  comm.PortNumber = 218;
  Heard heard(comm);
  comm.Open();
  comm.AwaitLooks(1);
  const int looks = comm.Looks();
  comm.FailNextLook([] { throw SystemError(u"look", EPERM); });
  ASSERT_TRUE(Eventually([&] { return comm.Looks() > looks; }));
  comm.Grow([](LineEventCounts& c) { ++c.errors.frame; });
  scanner.SendRaw("46");
  ASSERT_TRUE(Eventually([&] { return !heard.Events().isEmpty(); }));
  EXPECT_EQ(heard.Take(), QStringList{u"RxChar 46"_s});
  EXPECT_EQ(heard.Logged(), QStringList{u"CommEventThread.Execute LastWaitResult 1 : (PortNum=218) "_s});
}

// The bytes read in the pass whose look finds the device gone are raised before the thread ends.
TEST(ScannerCommThreads, TheBytesReadBeforeTheDeviceWentAreRaised) {
  SerialScannerStand scanner(219);
  CountingComm comm;
  comm.PortNumber = 219;
  Heard heard(comm);
  comm.Open();
  comm.HoldNextLook();
  comm.AwaitHeld();
  scanner.SendRaw("93");
  ASSERT_TRUE(Eventually([&] { return comm.InQueCount() == 2; }));
  comm.FailNextLook([] { throw StreamClosedError(u"gone"_s); });
  comm.Release();
  ASSERT_TRUE(Eventually([&] { return heard.Logged().size() == 1; }));
  EXPECT_EQ(heard.Events(), QStringList{u"RxChar 93"_s});
  EXPECT_EQ(heard.Logged(), QStringList{u"CommEventThread.Execute Exception: (PortNum=219)   gone "_s});
}

// A purge from the caller's thread meets the event thread's read of the same port: what is sent
// after the purges is heard whole.
TEST(ScannerCommThreads, PurgesBesideTheEventThreadsReadLoseNothingSentAfterThem) {
  SerialScannerStand scanner(220);
  TComm comm;
  comm.PortNumber = 220;
  Heard heard(comm);
  comm.Open();
  std::jthread sender([&](std::stop_token stop) {
    while (!stop.stop_requested()) scanner.SendRaw(QByteArray(512, 'x'));
  });
  const Deadline until = Deadline::After(Milliseconds(300));
  for (int round = 0; !until.Passed(); ++round) {
    comm.PurgeIn();
    if (round % 20 == 0) comm.SetBREAKState(false);
  }
  sender.request_stop();
  sender.join();
  heard.Take();
  scanner.SendRaw("end");
  // What was still on its way from before the last purge may come first, but whole bytes only.
  QString heard_since;
  ASSERT_TRUE(Eventually([&] {
    for (const QString& event : heard.Take()) heard_since += event.sliced(u"RxChar "_s.size());
    return heard_since.endsWith(u"end"_s);
  })) << heard_since.toStdString();
  EXPECT_TRUE(QRegularExpression(u"^x*end$"_s).match(heard_since).hasMatch()) << heard_since.toStdString();
}

// The part of a write that went out before its time-out raises the output gone as well.
TEST(ScannerCommThreads, AWriteThatTimedOutStillRaisesTheOutputGone) {
  PseudoTerminal device;  // never read, so that the system's queue fills
  device.LinkAsCom(221);
  TComm comm;
  comm.PortNumber = 221;
  comm.WriteTimeout = 100;
  comm.MonitorEvents = {TCommEventType::evTxEmpty};
  Heard heard(comm);
  comm.Open();
  EXPECT_THROW(comm.Write(QByteArray(1 << 20, 'x')), EDriverError);
  EXPECT_EQ(heard.Events(), QStringList());  // still queued
  ASSERT_TRUE(Eventually([&] {
    device.ReadSome(1 << 20, Deadline::After(Milliseconds(10)));
    return !heard.Events().isEmpty();
  }));
  EXPECT_EQ(heard.Take(), QStringList{u"TxEmpty"_s});
}

TEST(ScannerCommThreads, TheQueuesAndLinesOfAClosedAndAnOpenPort) {
  TComm comm;
  comm.PortNumber = 211;
  EXPECT_EQ(comm.InQueCount(), -1);
  EXPECT_EQ(comm.OutQueCount(), -1);
  EXPECT_FALSE(comm.CTS());
  comm.PurgeIn();  // nothing on a closed port
  comm.SetBREAKState(true);

  PseudoTerminal device;
  device.LinkAsCom(211);
  QByteArray received;
  std::mutex mutex;
  comm.OnRxChar = [&](const QByteArray& bytes) {
    const std::lock_guard guard(mutex);
    received += bytes;
  };
  comm.Open();
  EXPECT_EQ(comm.OutQueCount(), 0);
  EXPECT_GE(comm.InQueCount(), 0);
  EXPECT_FALSE(comm.CTS() || comm.DSR() || comm.RING() || comm.RLSD());  // a virtual cable has none
  comm.SetXONState(false);
  comm.SetXONState(true);
  comm.SetBREAKState(true);
  comm.SetBREAKState(false);
  device.Write("46");
  EXPECT_TRUE(Eventually([&] {
    const std::lock_guard guard(mutex);
    return received == "46";
  }));
  comm.Close();
  EXPECT_EQ(comm.InQueCount(), -1);
}

}  // namespace
}  // namespace tillon::scanners
