#include "devices/scanners/core/comm.h"

#include <QRegularExpression>
#include <QStringList>

#include "devices/scanners/core/core_log.h"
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
TEST(ScannerComm, AScannerOnAPseudoTerminalRaisesItsBytesTheEventCharacterAndTheOutputGone) {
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
  ~CountingComm() override { Close(); }

  void Grow(const std::function<void(LineEventCounts&)>& change) {
    const std::lock_guard guard(mutex_);
    change(counts_);
  }
  // Returns after the event thread has looked at the counts `looks` more times.
  void AwaitLooks(int looks) {
    const int until = looks_ + looks;
    ASSERT_TRUE(Eventually([&] { return looks_ >= until; }));
  }

 protected:
  std::optional<LineEventCounts> LineCounts(SerialPort&) override {
    const std::lock_guard guard(mutex_);
    ++looks_;
    return counts_;
  }

 private:
  std::mutex mutex_;
  LineEventCounts counts_{.errors = {.overrun = 0xFFFFFFFF}};
  std::atomic<int> looks_ = 0;
};

// Everything that one look finds is raised in one order, the line's errors and breaks with their
// bits; a count that wraps around has grown as well.
TEST(ScannerComm, ALookRaisesTheCountedEventsInOrderWithTheErrorBitsOfWhatGrew) {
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
TEST(ScannerComm, OnlyMonitoredEventsAreRaisedAndTheErrorsOfOthersWaitForTheNext) {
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

TEST(ScannerComm, TheQueuesAndLinesOfAClosedAndAnOpenPort) {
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
