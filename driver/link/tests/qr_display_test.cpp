/*
 * Drives TIkodDisplay against a DisplayPeer that records what arrives and answers from its own
 * thread. A command travels as one line, a name in brackets followed by its data, and the reply is
 * chosen by that name. The tests compare the recorded bytes and what the driver makes of good,
 * unbracketed and absent replies.
 */
#include "driver/link/qr_display.h"

#include <mutex>
#include <thread>

#include "driver/common/driver_error.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

constexpr int kCom = 9;

// The display at the far end of a virtual cable: it keeps every line it gets and answers each with
// `answer(command)`, or stays silent when that is empty.
class DisplayPeer {
 public:
  explicit DisplayPeer(std::function<QByteArray(const QByteArray&)> answer)
      : answer_(std::move(answer)), thread_([this](std::stop_token stop) { Serve(stop); }) {}
  ~DisplayPeer() {
    // The stop must be requested before the join, or Serve would loop for ever and the join would
    // not return.
    thread_.request_stop();
    thread_.join();
  }
  QByteArray Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Serve(const std::stop_token& stop) {
    QByteArray line;
    while (!stop.stop_requested()) {
      QByteArray bytes;
      try {
        bytes = terminal_.ReadSome(256, Deadline::After(20ms), stop);
      } catch (const std::exception&) {
        // An exception from the read just ends this pass, so the stop request is looked at again.
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        received_ += bytes;
      }
      line += bytes;
      // One read may bring part of a line or several lines; an unfinished rest stays in `line` for
      // the next pass. For "[QL]AB" the command is the two characters before the bracket, "QL".
      while (line.contains("\r\n")) {
        const qsizetype end = line.indexOf("\r\n");
        const QByteArray command = line.mid(1, line.indexOf(']') - 1);
        line.remove(0, end + 2);
        const QByteArray reply = answer_(command);
        if (!reply.isEmpty()) terminal_.Write(reply);
      }
    }
  }

  PseudoTerminal terminal_;
  // Members are initialised in declaration order, so the COM name is linked after the terminal
  // exists and before the thread starts.
  bool linked_ = (terminal_.LinkAsCom(kCom), true);
  std::function<QByteArray(const QByteArray&)> answer_;
  std::mutex mutex_;
  QByteArray received_;
  // Declared last because Serve uses all that stands above it.
  std::jthread thread_;
};

QByteArray Acknowledge(const QByteArray& command) {
  if (command == "V") return "[V]1.02\r\n";
  if (command == "ID") return "no bracket\r\n";
  return "[" + command + "]OK\r\n";
}

TEST(QrDisplayThreads, SpeaksOneLineACommand) {
  DisplayPeer peer(Acknowledge);
  TIkodDisplay display(kCom, 6);
  display.ShowQr(u"AB"_s);
  display.SetText2(u"Сумма"_s);
  EXPECT_EQ(display.ReadVersion(), u"1.02");
  EXPECT_EQ(display.ReadSerialNumber(), u"no bracket");
  display.ClearScreen();
  // The hex bytes are "[QL]AB" and a line end.
  EXPECT_EQ(peer.Received(),
            Hex("5B514C5D41420D0A") + "[T2]" + u"Сумма"_s.toUtf8() + "\r\n[V]\r\n[ID]\r\n[CQ]\r\n");

  // A line break inside the data would start a command of its own on the display.
  for (const QString& text : {u"AB\r\n[OFF]"_s, u"A\nB"_s}) {
    EXPECT_EQ(RaisedText([&] { display.ShowQr(text); }),
              u"Данные для дисплея QR-кода содержат перевод строки");
  }
  EXPECT_TRUE(peer.Received().endsWith("[CQ]\r\n"));
}

TEST(QrDisplayThreads, ASilentDisplayIsNoLink) {
  DisplayPeer peer([](const QByteArray&) { return QByteArray(); });
  TIkodDisplay display(kCom, 6);
  try {
    display.ShowQr(u"AB"_s);
    ADD_FAILURE() << "nothing raised";
  } catch (const EDriverError& error) {
    EXPECT_EQ(error.ErrorCode(), kNoHardware);
  }
}

}  // namespace
}  // namespace tillon::driver
