// A fault at every message of the TCP scanner terminal's barcodes: three barcodes brought to the
// driver's server, each as a packet on a connection of its own, while the n-th packet or the n-th
// answer is lost, repeated, damaged in one byte or cut at one byte. The terminal does what one
// does: a barcode whose answer did not come back as its packet went is sent again, the same packet
// on a new connection. For every case: every barcode is queued once, in its order, and none that
// the terminal did not send; only a byte changed in a packet's number or data passes unseen, since
// the packets carry no check. Each connection is read to its end, so no case waits.
#include "devices/scanners/core/scaner.h"
#include "devices/scanners/core/tcp_scanner.h"
#include "platform/io/tcp.h"
#include "platform/testing/testing.h"
#include "stands/scanner/tcp_scanner_terminal.h"

namespace tillon::scanners {
namespace {

enum class Kind { kDrop, kRepeat, kFlip, kCut };
constexpr const char* kKindNames[] = {"drop", "repeat", "flip", "cut"};

struct MessageFault {
  bool answer;  // the driver's answer, else the terminal's packet
  int message;  // 0 to 2, the barcode's
  Kind kind;
  qsizetype at = 0;  // the byte flipped, or where the message is cut
};

QByteArray Damaged(QByteArray bytes, const MessageFault& fault) {
  if (fault.kind == Kind::kFlip) bytes[fault.at] = static_cast<char>(bytes[fault.at] ^ 0x10);
  if (fault.kind == Kind::kCut) bytes.truncate(fault.at);
  return bytes;
}

class Terminal {
 public:
  explicit Terminal(uint16_t server_port) : server_port_(server_port) {}

  // Sends `packet` until its answer comes back as it should, at most three times. Returns the tries.
  int Bring(const QByteArray& packet, const QByteArray& answer_due, int message,
            const std::optional<MessageFault>& fault) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const bool faulty = fault && fault->message == message && attempt == 0;
      QByteArray sent = packet;
      if (faulty && !fault->answer) {
        if (fault->kind == Kind::kDrop) continue;  // lost on the way: no connection comes
        sent = fault->kind == Kind::kRepeat ? packet + packet : Damaged(packet, *fault);
      }
      QByteArray answer = Exchange(sent);
      if (faulty && fault->answer) {
        if (fault->kind == Kind::kDrop) answer.clear();
        if (fault->kind == Kind::kRepeat) answer += answer;
        if (fault->kind == Kind::kFlip || fault->kind == Kind::kCut) answer = Damaged(answer, *fault);
      }
      // A repeated packet is answered twice; the terminal takes the first answer.
      if (answer.startsWith(answer_due)) return attempt + 1;
    }
    return 4;
  }

 private:
  // One connection: the bytes, the end of writing, and all that the driver answers until it hangs up.
  QByteArray Exchange(const QByteArray& bytes) {
    TcpSocket link(u"127.0.0.1"_s, server_port_, Deadline::After(5s));
    link.Write(bytes, Deadline::After(5s));
    link.FinishWriting();
    QByteArray answer;
    try {
      for (;;) answer += link.ReadSome(256, Deadline::After(5s));
    } catch (const StreamClosedError&) {
    }
    return answer;
  }

  uint16_t server_port_;
};

// A barcode's packet, or with `code` its answer: the same but for the return code in place of the command.
QByteArray Packet(uint16_t number, const QByteArray& data, uint16_t field = kKorvelBarcode) {
  TKorvelPacket packet;
  packet.MakePaket(number, field, static_cast<uint16_t>(data.size()), QString::fromLatin1(data));
  return packet.PacketStr;
}

class TcpScannerFaults : public testing::Test {
 protected:
  TcpScannerFaults() {
    qputenv("TILLON_SCANNER_TCP_SERVER_PORT", QByteArray::number(server_port_));
    qputenv("TILLON_SCANNER_TCP_TERMINAL_PORT", QByteArray::number(terminal_port_));
  }
  ~TcpScannerFaults() override {
    qunsetenv("TILLON_SCANNER_TCP_SERVER_PORT");
    qunsetenv("TILLON_SCANNER_TCP_TERMINAL_PORT");
  }

  const uint16_t server_port_ = PortForALaterListener();
  const uint16_t terminal_port_ = PortForALaterListener();
};

TEST_F(TcpScannerFaults, EveryBarcodeIsQueuedOnceWhateverBecomesOfOneMessage) {
  TcpScannerTerminal stand(terminal_port_, server_port_);
  TScaner core;
  core.SetModel(9);
  core.SetIPAddress(u"127.0.0.1"_s);
  core.SetDeviceEnabled(true);
  ASSERT_TRUE(core.DeviceEnabled());

  std::vector<MessageFault> faults;
  const qsizetype size = Packet(0, "4600000000017").size();
  for (const bool answer : {false, true}) {
    for (int message = 0; message < 3; ++message) {
      faults.push_back({answer, message, Kind::kDrop});
      faults.push_back({answer, message, Kind::kRepeat});
      for (qsizetype at = 0; at < size; ++at) {
        faults.push_back({answer, message, Kind::kFlip, at});
        faults.push_back({answer, message, Kind::kCut, at});
      }
    }
  }
  Terminal terminal(server_port_);
  uint16_t number = 0x00f0;  // soon past a byte
  int undetectable = 0;
  for (const MessageFault& fault : faults) {
    const std::string name = std::string(fault.answer ? "answer " : "packet ") +
                             std::to_string(fault.message) + " " + kKindNames[static_cast<int>(fault.kind)] +
                             " at " + std::to_string(fault.at);
    const size_t before = core.QueuedEvents().size();
    QStringList sent;
    for (int message = 0; message < 3; ++message) {
      const QByteArray data =
          "46" + QByteArray::number(number).rightJustified(10, '0') + QByteArray::number(message);
      sent << QString::fromLatin1(data);
      const int tries = terminal.Bring(Packet(number, data), Packet(number, data, 0), message, fault);
      ++number;
      const bool faulted = fault.message == message && fault.kind != Kind::kRepeat;
      EXPECT_EQ(tries, faulted ? 2 : 1) << name << ": barcode " << message;
    }
    QStringList queued;
    const std::vector<TScanerEvent> events = core.QueuedEvents();
    for (size_t i = before; i < events.size(); ++i) queued << events[i].Data.ScanData;
    // A byte changed in the packet's number or data: the driver answers the changed packet, the
    // terminal sees an answer that is not its packet's, and sends again.
    const bool unseen = !fault.answer && fault.kind == Kind::kFlip &&
                        (fault.at == 1 || fault.at == 2 || fault.at >= 10) && fault.at < size - 1;
    if (unseen && queued != sent) {
      ++undetectable;
      QStringList without_changed = queued;
      without_changed.removeAt(fault.message);
      EXPECT_EQ(without_changed, sent) << name << ": " << queued.join(u", ").toStdString();
      continue;
    }
    EXPECT_EQ(queued, sent) << name;
  }
  EXPECT_TRUE(core.DeviceEnabled());
  RecordProperty("cases", static_cast<int>(faults.size()));
  RecordProperty("undetectable", undetectable);
}

}  // namespace
}  // namespace tillon::scanners
