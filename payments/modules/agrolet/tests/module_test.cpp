// The built module through its exports, as the manager calls it, against the PIN-pad stand on TCP
// and on a pseudo-terminal.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "payments/interface/payment_module.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/io/serial_port.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using PayFunction = int32_t(TPayStructure0*);

struct Answer {
  int32_t result = -1;
  int32_t error = 0;
  std::optional<QString> error_message;
  QByteArray auth_code, rrn;
  int32_t check_number = 0, kkm_number = 0;
  bool card_number_cleared = false;
};

std::optional<QByteArray> Copy(const char* text) {
  return text ? std::optional<QByteArray>(text) : std::nullopt;
}

class AgroletTest : public testing::Test {
 protected:
  ~AgroletTest() override { done_(); }

  QString Folder() const { return TestPath(u"pos"_s) + u"/"_s; }

  void Start(const QByteArray& settings) {
    MakeFolders(Folder());
    ReplaceFile(ModuleDataPath(Folder(), u"AgroletProperty.ini"), settings);
    ASSERT_EQ(init_((Folder() + u"Agrolet.so"_s).toUtf8().constData(), nullptr), 1);
  }
  void StartOnTcp(int timeout = 5) {
    stand_.emplace(u"stands/agrolet/pin_pad.py"_s);
    Start("CC_IPAddress=127.0.0.1\r\nCC_IPPort=" + QByteArray::number(stand_->Port()) +
          "\r\nCC_Timeout=" + QByteArray::number(timeout) + "\r\n");
  }
  void StartOnSerial(int timeout = 1) {
    stand_.emplace(u"stands/agrolet/pin_pad.py"_s, QStringList{u"--link"_s, SerialPortLinkPath(4)});
    Start("UseComPort=1\r\nnCom=4\r\nBaudRate=19200\r\nCC_Timeout=" + QByteArray::number(timeout) + "\r\n");
  }

  QJsonObject Stand(const QByteArray& command) {
    stand_->Process().Write(command + "\n");
    const QByteArray line = stand_->Process().ReadLine(Deadline::After(10s)).value_or("{}");
    return QJsonDocument::fromJson(line).object();
  }
  void Faults(const QByteArray& kinds) { Stand("fault " + kinds); }
  QJsonArray Requests() { return Stand("state")[u"requests"].toArray(); }

  Answer Call(PayFunction* function, int32_t amount, int32_t check_number, const char* auth_code = nullptr,
              const char* rrn = nullptr) {
    TPayStructure0 record{};
    record.Amount = amount;
    record.CardNumber = "4276000011112222";
    record.KKMNumber = 3;
    record.CheckNumber = check_number;
    record.AuthCode = auth_code;
    record.RRN = rrn;
    Answer answer;
    answer.result = function(&record);
    answer.error = record.Error;
    if (record.ErrorMsg) answer.error_message = FromAnsi(record.ErrorMsg);
    answer.auth_code = Copy(record.AuthCode).value_or("<null>");
    answer.rrn = Copy(record.RRN).value_or("<null>");
    answer.check_number = record.CheckNumber;
    answer.kkm_number = record.KKMNumber;
    answer.card_number_cleared = record.CardNumber == nullptr;
    return answer;
  }
  Answer Pay(int32_t amount, int32_t check = 17) { return Call(pay_, amount, check); }

  SharedLibrary library_{u"Agrolet"_s};
  TGetInfoFn get_info_ = library_.Require<TGetInfoFn>("GetInfo");
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  TShowPropertiesFn show_properties_ = library_.Require<TShowPropertiesFn>("ShowProperties");
  PayFunction* pay_ = library_.Require<PayFunction>("Pay");
  PayFunction* cancel_ = library_.Require<PayFunction>("CancelLastTransaction");
  PayFunction* close_day_ = library_.Require<PayFunction>("CloseDay");
  std::optional<PythonPeer> stand_;
};

TEST_F(AgroletTest, BeforeInitOnlyTheVersionAnswers) {
  TInfo info{};
  info.Version = 77;
  info.Name = "caller's";
  EXPECT_EQ(get_info_(&info), 1);
  EXPECT_EQ(info.Version, 0);
  EXPECT_STREQ(info.Name, "caller's");
  for (PayFunction* function : {pay_, cancel_, close_day_}) {
    TPayStructure0 record{};
    EXPECT_EQ(function(&record), 0);
    EXPECT_EQ(record.Error, 14);
  }
  EXPECT_EQ(show_properties_(), 0);
  EXPECT_EQ(done_(), 1);
  EXPECT_FALSE(library_.Find<void()>("SetLog"));
}

TEST_F(AgroletTest, FirstInitWritesTheDefaultsAndGetInfoAnswersWithThem) {
  MakeFolders(Folder());
  ASSERT_EQ(init_((Folder() + u"Agrolet.so"_s).toUtf8().constData(), nullptr), 1);
  EXPECT_EQ(ReadFile(ModuleDataPath(Folder(), u"AgroletProperty.ini")),
            "\r\nCC_IPAddress=10.0.0.10\r\nCC_IPPort=8888\r\nCC_Timeout=120\r\nnCom=1\r\nBaudRate=9600\r\n"
            "ByteSize=8\r\nParity=0\r\nStopBits=0\r\nTerminalID=00000001\r\nUseComPort=0\r\n");
  TInfo info{};
  EXPECT_EQ(get_info_(&info), 1);
  EXPECT_EQ(info.Version, 1);
  EXPECT_STREQ(info.Name, "Agrolet");
  EXPECT_STREQ(info.TerminalID, "00000001");
  EXPECT_STREQ(info.NumberOfPoint, "");
  ASSERT_TRUE(info.AddInfo);
  done_();
  // The manager may still read the block after Done.
  EXPECT_EQ(static_cast<const TAddInfo0*>(info.AddInfo)->ReadCardOnCash, 0);
  EXPECT_STREQ(info.Name, "Agrolet");
}

TEST_F(AgroletTest, AFileWithKeysMissingKeepsTheirDefaultsAndAnEmptyOneIsNotRewritten) {
  Start("TerminalID=T7\r\nCC_IPPort=1234\r\n");
  TInfo info{};
  get_info_(&info);
  EXPECT_STREQ(info.TerminalID, "T7");
  done_();
  Start("");
  EXPECT_EQ(ReadFile(ModuleDataPath(Folder(), u"AgroletProperty.ini")), "");
  get_info_(&info);
  EXPECT_STREQ(info.TerminalID, "00000001");
}

TEST_F(AgroletTest, ADayOfPurchasesRefundsACancellationAndAClose) {
  StartOnTcp();
  Answer answer = Pay(12345);
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(answer.error, 1);  // success is Error 1
  EXPECT_FALSE(answer.error_message);
  EXPECT_EQ(answer.auth_code, "000001");
  EXPECT_EQ(answer.rrn, "0");
  EXPECT_TRUE(answer.card_number_cleared);

  // 35209 kopecks are 89 89 00 00 on the wire: the code is still found after them.
  answer = Pay(35209, 18);
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(answer.auth_code, "000002");

  answer = Call(pay_, -5000, 19, "000001", "RRN42");
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(answer.auth_code, "000003");
  EXPECT_EQ(answer.rrn, "RRN42");  // kept as it came

  // Only the last operation can be cancelled.
  answer = Call(cancel_, 0, 18);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.error, 5);
  EXPECT_EQ(answer.error_message, u"Попытка отменить не последнюю операцию");
  answer = Call(cancel_, 0, 19, "000003");
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(answer.auth_code, "000003");  // no code in the answer: the one that came

  answer = Call(close_day_, 0, 55);
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(answer.check_number, 1);
  EXPECT_EQ(answer.kkm_number, 1);

  const QJsonObject state = Stand("state");
  EXPECT_TRUE(state[u"batch"].toArray().isEmpty());
  const QJsonArray closed = state[u"closed_days"].toArray().at(0).toArray();
  ASSERT_EQ(closed.size(), 2);
  EXPECT_EQ(closed[0][u"amount"].toInt(), 12345);
  EXPECT_EQ(closed[1][u"amount"].toInt(), 35209);
  const QJsonArray requests = state[u"requests"].toArray();
  ASSERT_EQ(requests.size(), 6);
  EXPECT_EQ(requests[2][u"type"].toInt(), 0x82);
  EXPECT_EQ(requests[2][u"amount"].toInt(), 5000);
  EXPECT_EQ(requests[5][u"type"].toInt(), 0xA0);
  EXPECT_EQ(requests[5][u"check"].toString(), u"1");
  EXPECT_EQ(requests[5][u"till"].toString(), u"1");
}

TEST_F(AgroletTest, DeclinesAndAGeneratedCheckNumberReachTheRecord) {
  StartOnTcp();
  Faults("decline");
  const Answer answer = Pay(100, 0);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.error, 2);
  EXPECT_EQ(answer.error_message, u"Транзакция отклонена");
  EXPECT_EQ(answer.auth_code, "0");
  EXPECT_NE(answer.check_number, 0);
  EXPECT_EQ(answer.check_number % 1000, 3);  // the till's three digits end it
  EXPECT_EQ(Requests()[0][u"check"].toString().toInt(), answer.check_number);
}

TEST_F(AgroletTest, NaksBadCheckBytesAndASplitAnswerOnTcp) {
  StartOnTcp();
  Faults("nak nak split");
  EXPECT_EQ(Pay(700).result, 1);
  Faults("badcheck badcheck");
  EXPECT_EQ(Pay(800, 20).result, 1);
  QJsonObject state = Stand("state");
  EXPECT_EQ(state[u"naks_received"].toInt(), 2);
  EXPECT_EQ(state[u"batch"].toArray().size(), 2);

  // A third NAK ends the operation without sending the request once more.
  Faults("nak nak nak");
  Answer answer = Pay(900, 21);
  EXPECT_EQ(answer.error, 303);
  EXPECT_EQ(answer.error_message, u"Неправильный ответ от терминала");
  // Charged 10.00 and its answer lost: the module reverses the 10.00 and reports the failure.
  Faults("badcheck badcheck badcheck");
  answer = Pay(1000, 22);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.error, 303);
  EXPECT_EQ(answer.error_message, u"Неправильный ответ от терминала. Оплата отменена на терминале.");
  state = Stand("state");
  EXPECT_EQ(state[u"batch"].toArray().size(), 2);
  EXPECT_EQ(state[u"cancelled"].toArray().at(0)[u"amount"].toInt(), 1000);
  // The stand serves one connection after the other: once this one is through, it has read the NAK
  // that ended the last.
  EXPECT_EQ(Pay(1100, 23).result, 1);
  state = Stand("state");
  EXPECT_EQ(state[u"naks_received"].toInt(), 5);
  EXPECT_TRUE(state[u"faults_left"].toArray().isEmpty());
}

TEST_F(AgroletTest, SilenceAndNoTerminalOnTcp) {
  StartOnTcp(1);
  Faults("silence");
  Answer answer = Pay(700);
  EXPECT_EQ(answer.error, 302);
  EXPECT_EQ(answer.error_message,
            u"На терминале не были произведены действия в установленный периуд времени");
  EXPECT_EQ(Pay(700, 18).result, 1);  // the next operation goes through
  done_();
  // Cut to 16 bits, the port would be the stand's; nothing listens on port 1.
  const int stand_port = stand_->Port();
  for (const int port : {stand_port + 65536, 1}) {
    Start("CC_IPAddress=127.0.0.1\r\nCC_IPPort=" + QByteArray::number(port) + "\r\n");
    answer = Pay(700);
    EXPECT_EQ(answer.error, 300) << port;
    EXPECT_EQ(answer.error_message, u"Нет связи по сети с терминалом");
    done_();
  }
  // A silent request is not taken: the module's cancel of it finds the terminal's last operation
  // is another, and the purchase stands as not made.
  const QJsonArray requests = Requests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0][u"type"].toInt(), 0xE0);
  EXPECT_EQ(requests[0][u"check"].toString(), u"17");
  EXPECT_EQ(requests[1][u"check"].toString(), u"18");
}

// A cancel of the last operation names only the check and the till: after an approved purchase of
// the same check, it could reverse that one, so a lost purchase is left to the cashier instead.
TEST_F(AgroletTest, ALostPurchaseOfACheckAlreadyPaidIsReportedUnknownAndNotCancelled) {
  StartOnTcp();
  ASSERT_EQ(Pay(700, 30).result, 1);
  Faults("badcheck badcheck badcheck");
  const Answer answer = Pay(800, 30);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.error, 304);
  EXPECT_EQ(answer.error_message,
            u"Результат операции неизвестен: проверьте терминал и отмените последнюю "
            u"операцию (чек 30, ККМ 3)");
  const QJsonObject state = Stand("state");
  EXPECT_EQ(state[u"batch"].toArray().size(), 2);  // charged 7.00 and 8.00, neither reversed
  EXPECT_TRUE(state[u"cancelled"].toArray().isEmpty());
}

// A terminal that answers 11 has this till's purchase in hand and may still finish it, so that a
// cancel finding another last operation proves nothing: the purchase is unknown, not declined.
TEST_F(AgroletTest, APurchaseTheTerminalHasInHandIsUnknownWhateverTheCancelFinds) {
  StartOnTcp();
  Faults("busy");
  const Answer answer = Pay(900, 31);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.error, 304);
  EXPECT_EQ(answer.error_message,
            u"Результат операции неизвестен: проверьте терминал и отмените последнюю "
            u"операцию (чек 31, ККМ 3)");
  // The stand lists only the requests it ran: the module's cancel, which found nothing to reverse.
  const QJsonArray requests = Requests();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0][u"type"].toInt(), 0xE0);
  EXPECT_TRUE(Stand("state")[u"cancelled"].toArray().isEmpty());
}

// The purchase's acknowledgement comes garbled and its answer after it: the module gives the
// exchange up, and the late answer is not read as that of the cancel that follows.
TEST_F(AgroletTest, ALateAnswerOfAnExchangeGivenUpIsNotTakenForTheNext) {
  StartOnSerial();
  Faults("noise");
  const Answer answer = Pay(800, 21);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.error, 303);
  EXPECT_EQ(answer.error_message, u"Неправильный ответ от терминала. Оплата отменена на терминале.");
  EXPECT_EQ(Stand("state")[u"cancelled"].toArray().size(), 1);
  // The cashier's cancel to be sure finds nothing of it left.
  EXPECT_EQ(Call(cancel_, 0, 21).error, 5);
}

TEST_F(AgroletTest, TheSameDayOnTheSerialLine) {
  StartOnSerial();
  EXPECT_EQ(Pay(12345).result, 1);
  Faults("nak split");
  EXPECT_EQ(Call(pay_, -345, 18).result, 1);
  Faults("badcheck");
  EXPECT_EQ(Call(cancel_, 0, 18).result, 1);
  // The second NAK ends the operation on this line.
  Faults("nak nak");
  EXPECT_EQ(Pay(500, 19).error, 303);
  Faults("silence");
  Answer answer = Pay(600, 20);
  EXPECT_EQ(answer.error, 302);
  EXPECT_EQ(Call(close_day_, 0, 0).result, 1);
  const QJsonObject state = Stand("state");
  // The refund was cancelled; the silent terminal did not take the 600.
  EXPECT_EQ(state[u"closed_days"].toArray().at(0).toArray().size(), 1);
  // Each lost purchase was followed by the module's cancel, which found it not made.
  EXPECT_EQ(state[u"requests"].toArray().size(), 6);
  EXPECT_EQ(state[u"cancelled"].toArray().at(0)[u"kind"].toString(), u"refund");
  EXPECT_EQ(state[u"naks_sent"].toInt(), 3);  // the request refused twice went out twice
  done_();
  stand_.reset();
  Start("UseComPort=2\r\nnCom=9\r\n");
  answer = Pay(700);
  EXPECT_EQ(answer.error, 301);
  EXPECT_EQ(answer.error_message, u"Нет связи по RS232 с терминалом");
}

}  // namespace
}  // namespace tillon
