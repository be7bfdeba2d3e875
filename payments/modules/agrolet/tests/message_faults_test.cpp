// A fault at every message of a card payment: the cashier pays through the payment manager in
// tillhost and the module, while a line between the module and the PIN-pad stand drops, damages or
// repeats one message of the exchange in one direction (the request, the acknowledgements, the
// answer), or is cut there; over TCP, and under TILLON_SOAK=1 on a serial line too. For every
// case: the terminal charges the card at most once, the bank's net charge equals the payments
// reported done (a charge whose answer was lost is reversed by the module before it reports the
// failure, and the report says so), a cancellation that the cashier then runs finds nothing of a
// failed payment, and the next payment goes through.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <mutex>
#include <thread>

#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/serial_port.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

enum class Way { kToTerminal, kToTill };
enum class Kind { kDrop, kDamage, kRepeat, kCut };

constexpr const char* kWayNames[] = {"to the terminal", "to the till"};
constexpr const char* kKindNames[] = {"drop", "damage", "repeat", "cut"};

struct MessageFault {
  Way way;
  Kind kind;
  int at;  // the message's place among those sent that way in the exchange
};

// The next whole message at the front of `pending`: a frame (STX, a length of two bytes, then as
// many bytes as the length counts from itself, the check byte last), or one byte of anything else.
std::optional<QByteArray> TakeMessage(QByteArray& pending) {
  if (pending.isEmpty()) return std::nullopt;
  qsizetype size = 1;
  if (pending[0] == '\x02') {
    if (pending.size() < 3) return std::nullopt;
    const int length = (static_cast<uint8_t>(pending[1]) << 8) | static_cast<uint8_t>(pending[2]);
    if (length >= 3 && length <= 200) size = length + 1;
    if (pending.size() < size) return std::nullopt;
  }
  QByteArray message = pending.first(size);
  pending.remove(0, size);
  return message;
}

// The line between the module and the stand. Over TCP it takes each connection that the module
// opens and opens one to the stand; on a serial line it joins the module's port, a pseudo-terminal
// linked as COM4, to the stand's COM5, a byte in the time that the line's speed gives it. It
// carries the messages both ways and does its one fault to the chosen one. A cut closes both
// connections there; on a serial line it is a cable out for 2 s, less than any wait of the module
// for the terminal, so that the line is back for the module's next exchange.
class FaultyLine {
 public:
  static constexpr int kTillPort = 4, kStandPort = 5;
  static constexpr int kSpeed = 19200;

  // Over TCP to the stand at `stand_port`; on a serial line when it is 0.
  explicit FaultyLine(int stand_port) : stand_port_(static_cast<uint16_t>(stand_port)) {
    if (stand_port_ != 0) {
      listener_.emplace();
      thread_ = std::jthread([this](std::stop_token stop) { ServeTcp(stop); });
    } else {
      till_port_.emplace();
      till_port_->LinkAsCom(kTillPort);
      thread_ = std::jthread([this](std::stop_token stop) { ServeSerial(stop); });
    }
  }
  ~FaultyLine() {
    thread_.request_stop();
    thread_.join();
    if (till_port_) till_port_->Close();
  }

  uint16_t Port() const { return listener_ ? listener_->Port() : 0; }

  // For the next exchange; nothing to carry it all unharmed. The last exchange's closing
  // acknowledgement may still be on its way when the module has answered its caller: the line
  // waits until it has carried nothing for a while, so that no late message of one exchange is
  // counted, or harmed, as a message of the next.
  void Arm(std::optional<MessageFault> fault) {
    WaitQuiet();
    const std::lock_guard lock(mutex_);
    fault_ = fault;
    done_ = false;
    cut_until_.reset();
    sent_[0] = sent_[1] = 0;
  }
  int Sent(Way way) {
    WaitQuiet();
    const std::lock_guard lock(mutex_);
    return sent_[static_cast<int>(way)];
  }

 private:
  void ServeTcp(std::stop_token stop) {
    while (!stop.stop_requested()) {
      std::unique_ptr<TcpSocket> till = listener_->Accept(Deadline::After(200ms), stop);
      if (!till) continue;
      std::unique_ptr<TcpSocket> terminal;
      try {
        terminal = std::make_unique<TcpSocket>(u"127.0.0.1"_s, stand_port_, Deadline::After(5s), stop);
      } catch (const Error&) {
        continue;
      }
      CarryBothWays(*till, *terminal, stop);
      till->Close();
      terminal->Close();
    }
  }

  void ServeSerial(std::stop_token stop) {
    // The stand makes its end once it has started; until then the port is absent.
    std::unique_ptr<SerialPort> terminal;
    while (!terminal && !stop.stop_requested()) {
      try {
        terminal = std::make_unique<SerialPort>(kStandPort, SerialSettings{.speed = kSpeed});
      } catch (const Error&) {
        Sleep(50ms, stop);
      }
    }
    if (!terminal) return;
    CarryBothWays(*till_port_, *terminal, stop);
    terminal->Close();
  }

  void CarryBothWays(Stream& till, Stream& terminal, std::stop_token stop) {
    std::stop_source ended;
    std::stop_callback forward(stop, [&] { ended.request_stop(); });
    std::jthread up([&] { Carry(till, terminal, Way::kToTerminal, ended); });
    Carry(terminal, till, Way::kToTill, ended);
  }

  void Carry(Stream& from, Stream& to, Way way, std::stop_source& ended) {
    const std::stop_token stop = ended.get_token();
    QByteArray pending;
    try {
      while (!stop.stop_requested()) {
        const QByteArray bytes = from.ReadSome(4096, Deadline::After(100ms), stop);
        if (!bytes.isEmpty()) Touch();
        pending += bytes;
        while (const std::optional<QByteArray> message = TakeMessage(pending)) {
          const std::optional<Kind> fault = FaultFor(way);
          if (!fault) {
            Deliver(to, *message);
            continue;
          }
          switch (*fault) {
            case Kind::kDrop: break;
            case Kind::kDamage: Deliver(to, Damaged(*message)); break;
            case Kind::kRepeat: Deliver(to, *message + *message); break;
            case Kind::kCut:
              if (stand_port_ == 0) break;  // the cable stays out: FaultFor drops what follows
              ended.request_stop();
              return;
          }
        }
      }
    } catch (const Error&) {
      // One side ended its connection: so does the line, on the other side too.
    }
    ended.request_stop();
  }

  // A serial line carries a byte in the time of its ten bits; a pseudo-terminal would carry a whole
  // frame at once, and the module could not see a frame of the terminal's still on its way.
  void Deliver(Stream& to, const QByteArray& bytes) {
    if (stand_port_ != 0) {
      to.Write(bytes);
      return;
    }
    constexpr auto kByteTime = std::chrono::microseconds(10'000'000 / kSpeed);
    auto next = std::chrono::steady_clock::now();
    for (const char byte : bytes) {
      std::this_thread::sleep_until(next);
      to.Write(QByteArrayView(&byte, 1));
      next += kByteTime;
    }
  }

  void Touch() {
    const std::lock_guard lock(mutex_);
    last_carried_ = std::chrono::steady_clock::now();
  }

  // Real time, not the test clock: it is the relay threads that must have had their turn.
  void WaitQuiet() {
    constexpr auto kQuiet = 250ms;
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    for (;;) {
      std::chrono::steady_clock::time_point last;
      {
        const std::lock_guard lock(mutex_);
        last = last_carried_;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now - last >= kQuiet || now >= give_up) return;
      std::this_thread::sleep_for(kQuiet - (now - last));
    }
  }

  // The fault for the next message `way`, if it is the chosen one; a message on a cut serial line
  // is dropped.
  std::optional<Kind> FaultFor(Way way) {
    const std::lock_guard lock(mutex_);
    const int at = sent_[static_cast<int>(way)]++;
    if (cut_until_ && std::chrono::steady_clock::now() < *cut_until_) return Kind::kDrop;
    if (done_ || !fault_ || fault_->way != way || fault_->at != at) return std::nullopt;
    done_ = true;
    if (fault_->kind == Kind::kCut && stand_port_ == 0) cut_until_ = std::chrono::steady_clock::now() + 2s;
    return fault_->kind;
  }

  // A single byte becomes its partner (ACK and NAK trade places); a frame gets one bit wrong in
  // the middle.
  static QByteArray Damaged(QByteArray message) {
    if (message.size() == 1) {
      message[0] = static_cast<char>(message[0] ^ 0x13);
    } else {
      message[message.size() / 2] = static_cast<char>(message[message.size() / 2] ^ 0x01);
    }
    return message;
  }

  const uint16_t stand_port_;
  std::optional<TcpListener> listener_;
  std::optional<PseudoTerminal> till_port_;
  std::mutex mutex_;
  std::optional<MessageFault> fault_;
  bool done_ = false;
  std::optional<std::chrono::steady_clock::time_point> cut_until_;
  int sent_[2] = {0, 0};
  std::chrono::steady_clock::time_point last_carried_{};
  std::jthread thread_;
};

// The parameter: the PIN pad on a serial line, else on TCP.
class MessageFaults : public ::testing::TestWithParam<bool> {
 protected:
  static PythonPeer StartStand() {
    if (!GetParam()) return PythonPeer(u"stands/agrolet/pin_pad.py"_s);
    return PythonPeer(u"stands/agrolet/pin_pad.py"_s,
                      {u"--link"_s, SerialPortLinkPath(FaultyLine::kStandPort)});
  }
  static QByteArray Settings(uint16_t port) {
    if (GetParam())
      return "UseComPort=1\r\nnCom=" + QByteArray::number(FaultyLine::kTillPort) +
             "\r\nBaudRate=" + QByteArray::number(FaultyLine::kSpeed) + "\r\nCC_Timeout=1\r\n";
    return "CC_IPAddress=127.0.0.1\r\nCC_IPPort=" + QByteArray::number(port) + "\r\nCC_Timeout=1\r\n";
  }

  MessageFaults() {
    const QString folder = TestPath(u"till"_s);
    MakeFolders(folder);
    ReplaceFile(folder + u"/Agrolet.so"_s, ReadFile(BuildPath(u"lib/Agrolet.so"_s)));
    ReplaceFile(folder + u"/Tendora.ini"_s,
                ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + folder + u"/Agrolet.so\r\n"));
    ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
    ReplaceFile(ModuleDataPath(folder, u"AgroletProperty.ini"), Settings(line_.Port()));
    host_.New("Tendora.Trovin", "pos");
    EXPECT_EQ(host_.Call("pos", "Init", {folder.toStdString()}), 1);
    host_.Set("pos", "PayType", 1);
    host_.Set("pos", "KKMNumber", 2);
  }
  ~MessageFaults() override {
    try {
      host_.Call("pos", "Done");
    } catch (const Error& error) {
      ADD_FAILURE() << ErrorText(error);
    }
  }

  int Pay(int check, int amount) {
    host_.Set("pos", "CheckNumber", check);
    host_.Set("pos", "Amount", amount);
    host_.Set("pos", "CardNumber", "");
    host_.Set("pos", "AuthCode", "");
    host_.Set("pos", "RRN", "");
    return host_.Call("pos", "Pay").get<int>();
  }
  int CancelLast(int check) {
    host_.Set("pos", "CheckNumber", check);
    return host_.Call("pos", "CancelLastTransaction").get<int>();
  }

  // The purchases of the check in the terminal's open batch, or those that a cancel reversed.
  QJsonArray Purchases(int check, const char* list = "batch") {
    stand_.Process().Write("state\n");
    const QByteArray line = stand_.Process().ReadLine(Deadline::After(10s)).value_or("{}");
    QJsonArray charges;
    for (const QJsonValue operation :
         QJsonDocument::fromJson(line).object()[QLatin1StringView(list)].toArray()) {
      if (operation[u"check"].toString() == QString::number(check) &&
          operation[u"kind"].toString() == u"purchase")
        charges.append(operation);
    }
    return charges;
  }

  // The payment of `check` under `fault`, the cashier's cancellation when it failed, and the next
  // payment; what broke a rule, or nothing. `reversed` is set when the terminal charged the card
  // and the module reversed it.
  QString Case(int check, std::optional<MessageFault> fault, bool& reversed) {
    line_.Arm(fault);
    const int paid = Pay(check, 1000 + check);
    const QString reported = QString::fromStdString(host_.Get("pos", "LastErrorMsg").get<std::string>());
    line_.Arm(std::nullopt);
    const QJsonArray charges = Purchases(check);
    const QJsonArray reversals = Purchases(check, "cancelled");
    reversed = !reversals.isEmpty();
    if (charges.size() + reversals.size() > 1)
      return u"the terminal charged the card %1 times"_s.arg(charges.size() + reversals.size());
    if (charges.size() != (paid == 1 ? 1 : 0))
      return u"the bank holds %1 charge(s) of a payment reported %2"_s.arg(charges.size())
          .arg(paid == 1 ? u"done" : u"failed");
    // The module's own cancel is the only one in a case: a charge reversed is one it knows of.
    if (reversed && !reported.endsWith(u"Оплата отменена на терминале."))
      return u"the module reversed the charge and reported: %1"_s.arg(reported);
    if (paid == 1) {
      if (host_.Get("pos", "AuthCode").get<std::string>() !=
          charges[0][u"auth_code"].toString().toStdString())
        return u"the payment was reported with another authorisation code"_s;
    } else {
      // The cashier cancels to be sure, as docs/faults.md says: nothing of this payment is left.
      const int cancelled = CancelLast(check);
      const std::string text = host_.Get("pos", "LastErrorMsg").get<std::string>();
      if (cancelled != 0 || text != "Попытка отменить не последнюю операцию")
        return u"the cashier's cancellation found something of the failed payment: %1 %2"_s.arg(cancelled)
            .arg(QString::fromStdString(text));
    }
    if (Pay(check + 1, 500) != 1 || Purchases(check + 1).size() != 1) return u"the next payment failed"_s;
    return {};
  }

  PythonPeer stand_ = StartStand();
  FaultyLine line_{GetParam() ? 0 : stand_.Port()};
  TillHost host_;
};

// On the serial line, whose time-outs are longer (20 s for an acknowledgement), CI runs the cases
// that once found the stand at fault (an acknowledgement lost, so that the answer came first, or
// turned into NAK, and the request repeated) and one more that the run's seed chooses
// (TILLON_SWEEP_SEED replays it). `./test soak` runs them all.
bool InSample(const MessageFault& fault) {
  return (fault.way == Way::kToTill && fault.at == 0 &&
          (fault.kind == Kind::kDrop || fault.kind == Kind::kDamage)) ||
         (fault.way == Way::kToTerminal && fault.at == 0 && fault.kind == Kind::kRepeat);
}

TEST_P(MessageFaults, AFaultAtAnyMessageLeavesTheBankChargedWithThePaymentsReportedDone) {
  const SweepSample sample(GetParam() ? "message faults on the serial line" : "message faults over TCP",
                           GetParam() ? 16 : 1);
  // The messages of an exchange without faults: the request and the acknowledgement of the answer
  // one way, the acknowledgement of the request and the answer the other.
  line_.Arm(std::nullopt);
  ASSERT_EQ(Pay(1, 700), 1);
  // The till's last acknowledgement may still be on its way through the line when Pay returns.
  Eventually([&] { return line_.Sent(Way::kToTerminal) >= 2 && line_.Sent(Way::kToTill) >= 2; });
  const int sizes[2] = {line_.Sent(Way::kToTerminal), line_.Sent(Way::kToTill)};
  EXPECT_EQ(sizes[0], 2);
  EXPECT_EQ(sizes[1], 2);
  int check = 10, cases = 0, reversals = 0, index = -1;
  for (const Way way : {Way::kToTerminal, Way::kToTill}) {
    for (const Kind kind : {Kind::kDrop, Kind::kDamage, Kind::kRepeat, Kind::kCut}) {
      for (int at = 0; at < sizes[static_cast<int>(way)]; ++at) {
        const MessageFault fault{way, kind, at};
        ++index;
        if (!sample.Takes(index) && !InSample(fault)) continue;
        bool reversed = false;
        check += 2;
        const QString wrong = Case(check, fault, reversed);
        ++cases;
        if (reversed) {
          ++reversals;
          const QString money = QString::number((1000 + check) / 100.0, 'f', 2);
          std::cout << "[ message faults ] " << kKindNames[static_cast<int>(kind)] << " message " << at << " "
                    << kWayNames[static_cast<int>(way)] << ": charged " << money.toStdString()
                    << ", reversed " << money.toStdString() << ", reported failed\n";
        }
        EXPECT_EQ(wrong, u""_s) << kKindNames[static_cast<int>(kind)] << " message " << at << " "
                                << kWayNames[static_cast<int>(way)];
      }
    }
  }
  std::cout << "[ message faults ] " << cases << " cases: in " << reversals
            << " the terminal charged the card, lost the answer, and the module reversed the charge\n";
}

INSTANTIATE_TEST_SUITE_P(Lines, MessageFaults, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

}  // namespace
}  // namespace tillon
