#include "driver/plugins/pinpad_lurvik.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/core/bytes.h"
#include "platform/io/tcp.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

// A pin pad on a thread of its own that answers each request with `answer(body)` (error word and
// data, after their length; or, when `raw`, the bytes as they stand) and keeps the requests, whole.
class ScriptedPad {
 public:
  using Answer = std::function<QByteArray(const QByteArray& body)>;
  explicit ScriptedPad(Answer answer, bool raw = false)
      : answer_(std::move(answer)), raw_(raw), thread_([this](std::stop_token stop) { Serve(stop); }) {}
  ~ScriptedPad() {
    thread_.request_stop();
    thread_.join();
  }
  QString Host() const { return u"127.0.0.1:"_s + QString::number(listener_.Port()); }
  std::vector<QByteArray> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Serve(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      auto socket = listener_.Accept(Deadline::After(50ms), stop);
      if (!socket) continue;
      try {
        while (!stop.stop_requested()) {
          const QByteArray head = socket->ReadExactly(2, Deadline::After(30s), stop);
          const QByteArray body = socket->ReadExactly(static_cast<qsizetype>(ReadLittleEndian(head, 0, 2)),
                                                      Deadline::After(30s), stop);
          {
            std::lock_guard lock(mutex_);
            requests_.push_back(head + body);
          }
          const QByteArray reply = answer_(body);
          socket->Write(raw_ ? reply : ToLittleEndian(static_cast<uint64_t>(reply.size()), 2) + reply);
        }
      } catch (const std::exception&) {
      }
    }
  }

  TcpListener listener_;
  Answer answer_;
  bool raw_ = false;
  std::mutex mutex_;
  std::vector<QByteArray> requests_;
  std::jthread thread_;
};

// Idle, and the operation's finish code `finish`.
ScriptedPad::Answer Finishing(QByteArray finish) {
  return [finish](const QByteArray& body) -> QByteArray {
    if (body == Hex("F00700")) return Hex("0000 00");
    if (body == Hex("F00800")) return Hex("0000") + finish;
    if (body == Hex("F00900")) return Hex("0000 000000123456");
    if (body == Hex("F00A00")) return Hex("0000") + "A\rB";
    return Hex("0000");
  };
}

TEST(PinpadLurvikThreads, APaymentWritesItsRegistersInTurn) {
  ScriptedPad pad(Finishing(Hex("0000")));
  TPinpadLurvik pinpad;
  pinpad.SetHost(pad.Host());
  QString rrn, slip;
  pinpad.Transaction(TPinpadLurvik::kPaymentOperation, rrn, slip, 150);
  EXPECT_EQ(rrn, u"123456");
  EXPECT_EQ(slip, u"A\r\nB");
  EXPECT_EQ(pad.Requests(), (std::vector<QByteArray>{Hex("0300 F00700"), Hex("0500 F10500 0643"),
                                                     Hex("0900 F10400 000000015000"), Hex("0400 F10300 01"),
                                                     Hex("0300 F00700"), Hex("0300 F00800"),
                                                     Hex("0300 F00900"), Hex("0300 F00A00")}));
}

TEST(PinpadLurvikThreads, ARefundNamesItsRRN) {
  ScriptedPad pad(Finishing(Hex("0000")));
  TPinpadLurvik pinpad;
  pinpad.SetHost(pad.Host());
  QString rrn = u"0"_s, slip;
  pinpad.Transaction(TPinpadLurvik::kRefundOperation, rrn, slip, Currency::FromDouble(0.005));
  const std::vector<QByteArray> requests = pad.Requests();
  EXPECT_EQ(requests[2], Hex("0900 F10400 000000000001"));  // half a kopeck rounds away from zero
  EXPECT_EQ(requests[3], Hex("0900 F10900 000000000000"));
  EXPECT_EQ(requests[4], Hex("0400 F10300 03"));
}

TEST(PinpadLurvikThreads, FailuresCarryThePinPadsText) {
  struct Case {
    ScriptedPad::Answer answer;
    QString text;
  } cases[] = {
      {Finishing(Hex("4096")), u"Pinpad error: 4096, Ошибка пинпада - отмена пользователем"_s},
      {Finishing(Hex("8192")), u"Pinpad error: 8192, Ошибка пинпада - Неизвестная ошибка, 2000"_s},
      {[](const QByteArray&) { return Hex("0630"); },
       u"Pinpad error: 12294, Ошибка хоста - неверная сумма"_s},
      // A status or finish code with no value is no idle pad and no approval.
      {[](const QByteArray& body) {
         return body == Hex("F00700") ? Hex("0000") : Finishing(Hex("00"))(body);
       },
       u"Pinpad: Регистр 7 не вернул значения"_s},
      {[](const QByteArray& body) {
         return body == Hex("F00800") ? Hex("0000") : Finishing(Hex("00"))(body);
       },
       u"Pinpad: Регистр 8 не вернул значения"_s},
  };
  for (const Case& c : cases) {
    ScriptedPad pad(c.answer);
    TPinpadLurvik pinpad;
    pinpad.SetHost(pad.Host());
    QString rrn, slip;
    EXPECT_EQ(RaisedText([&] { pinpad.Transaction(1, rrn, slip, 1); }), c.text);
  }

  ScriptedPad busy([](const QByteArray&) { return Hex("0000 01"); });
  TPinpadLurvik pinpad;
  pinpad.SetHost(busy.Host());
  pinpad.SetAnswerTimeout(100);
  QString rrn, slip;
  EXPECT_EQ(RaisedText([&] { pinpad.Transaction(1, rrn, slip, 1); }),
            u"Pinpad: Выполняется предыдущая операция");

  // A length that does not even cover the error word: the stream is out of step, and an idle
  // status read from it would be a guess.
  for (const char* answer : {"0000 0000", "0100 0000"}) {
    ScriptedPad short_length([answer](const QByteArray&) { return Hex(answer); }, true);
    TPinpadLurvik reader;
    reader.SetHost(short_length.Host());
    EXPECT_THAT(RaisedText([&] { reader.ReadOperationStatus(); }),
                HasText(u"Pinpad: Неверная длина ответа "_s))
        << answer;
  }

  TPinpadLurvik nobody;
  nobody.SetHost(u"127.0.0.1:"_s + QString::number(PortForALaterListener()));
  EXPECT_NE(RaisedText([&] { nobody.Transaction(1, rrn, slip, 1); }), u"(nothing raised)");
}

// The stand gives a payment back once, by its RRN, as the bank would: charged 99.90, refunded 99.90.
TEST(PinpadLurvikThreads, TheStandChargesAndRefundsOnce) {
  PythonPeer stand(u"stands/pinpad/register_pinpad.py"_s);
  TPinpadLurvik pinpad;
  pinpad.SetHost(u"127.0.0.1:"_s + QString::number(stand.Port()));
  EXPECT_EQ(pinpad.ReadModelName(), u"RPAD-1");
  EXPECT_EQ(pinpad.ReadProtocolVersion(), u"1.2");
  QString rrn, slip;
  pinpad.Transaction(1, rrn, slip, Currency::FromDouble(99.9));
  EXPECT_EQ(rrn, u"100000000001");
  EXPECT_EQ(slip, u"ОПЛАТА\r\n99.90 RUB\r\nRRN 100000000001\r\nОДОБРЕНО");
  QString refund = rrn;
  pinpad.Transaction(3, refund, slip, Currency::FromDouble(99.9));
  EXPECT_EQ(refund, u"100000000002");
  refund = rrn;
  EXPECT_EQ(RaisedText([&] { pinpad.Transaction(3, refund, slip, Currency::FromDouble(99.9)); }),
            u"Pinpad error: 12289, Ошибка хоста - Неверные данные");
  stand.Process().Write("state\n");
  const auto state = nlohmann::json::parse(
      stand.Process().ReadLine(Deadline::After(30s)).value_or(QByteArray()).toStdString());
  EXPECT_EQ(state["charged"], 9990);
  EXPECT_EQ(state["refunded"], 9990);
  EXPECT_EQ(state["operations"].size(), 2u);
}

}  // namespace
}  // namespace tillon::driver
