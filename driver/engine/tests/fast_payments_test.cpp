/*
 * Drives QR payments through the engine against a local payment server and a recorded customer
 * display, and then the register's own online payment commands against the in-memory device. The
 * server keeps a journal of requests, which the first tests compare with the engine's properties,
 * the lines shown on the display and the log. Login, password and taxpayer number are set by name
 * before a payment call, since the engine authorises with them. The last test needs neither server
 * nor display: it checks the bytes sent and how answers are parsed.
 */
#include <QFile>

#include "driver/common/log_file.h"
#include "driver/engine/tests/engine_fixture.h"
#include "driver/model/tests/fast_pay_stand.h"

namespace tillon::driver {
namespace {

// The customer display, as the engine drives it.
struct DisplayRecord {
  QStringList lines;
  bool fail = false;
};

// The engine owns the display object it gets from the factory, so the lines are kept in a record
// outside it, which the test can read whatever happens to the display.
class RecordingDisplay final : public IQrDisplay {
 public:
  explicit RecordingDisplay(DisplayRecord& record) : record_(record) {}
  void ShowQr(const QString& v) override { Add(u"QR "_s + v); }
  void SetText1(const QString& v) override { Add(u"T1 "_s + v); }
  void SetText2(const QString& v) override { Add(u"T2 "_s + v); }
  void ClearScreen() override {}
  void SwitchOff() override {}
  QString ReadSerialNumber() override { return {}; }
  QString ReadVersion() override { return {}; }

 private:
  void Add(const QString& line) {
    // The error is thrown before the line is stored, so a failing display leaves no text in the
    // record.
    if (record_.fail) throw Error(u"Нет ответа от дисплея QR-кода"_s);
    record_.lines << line;
  }
  DisplayRecord& record_;
};

class FastPayments : public EngineTest {
 protected:
  FastPayments() {
    GlobalLogger().SetFileName(TestPath(u"driver.log"_s));
    GlobalLogger().SetEnabled(true);
    Prepare(printer);
  }
  // The logger is global, so it is switched off again here; otherwise later tests would go on
  // writing to this test's file.
  ~FastPayments() override { GlobalLogger().SetEnabled(false); }

  // Kept apart from the constructor because ASSERT_EQ needs a function returning void, and because
  // a test may prepare a second engine against the same server and display.
  void Prepare(TFiscalPrinter& engine) {
    engine.TrovinServerURL = server.Url();
    engine.SetQrDisplayFactory([this](int32_t port, int32_t baud) {
      // Opening the port is recorded in the same list as the texts, so the order of opening and
      // showing can be checked too.
      display.lines << u"open COM%1 at %2"_s.arg(port).arg(baud);
      return std::make_unique<RecordingDisplay>(display);
    });
    for (const auto& [name, value] : {std::pair{u"sbp.Login"_s, u"cashier"_s},
                                      {u"sbp.Password"_s, u"secret"_s},
                                      {u"sbp.INN"_s, u"7701234567"_s}}) {
      engine.TrovinParamName = name;
      engine.TrovinParamValue = value;
      ASSERT_EQ(engine.TrovinSetParam(), 0);
    }
  }
  // An unreadable file gives an empty string, in which any check that a text is absent would pass;
  // a test should therefore also look for something that must be there.
  QString Log() const {
    QFile file(TestPath(u"driver.log"_s));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  FastPayServer server;
  DisplayRecord display;
};

TEST_F(FastPayments, APaymentIsCreatedShownPolledAndRefunded) {
  printer.TrovinUseQRDisplay = 1;
  printer.QRDisplayPortNumber = 4;
  printer.QRDisplayText = u"Оплата по QR"_s;
  // The amount is rounded to whole kopecks: 123.456 becomes 123.46 on the display and 12346 in the
  // request.
  printer.Summ1 = Currency::FromDouble(123.456);
  ASSERT_EQ(printer.TrovinCreatePayData(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.TrovinClientPaymentID.size(), 16);
  EXPECT_TRUE(printer.BarCode.startsWith(u"https://qr.example/"));
  EXPECT_EQ(display.lines, QStringList({u"open COM4 at 6"_s, u"QR "_s + printer.BarCode, u"T1 Оплата по QR"_s,
                                        u"T2 123.46 руб"_s}));

  int polls = 0;
  // The limit of five keeps a status that never becomes final from hanging the test; the stand is
  // expected to finish on the second poll.
  do {
    ASSERT_EQ(printer.TrovinGetPayStatus(), 0) << printer.ResultCodeDescription;
    ++polls;
  } while (!printer.TrovinIsStatusFinal && polls < 5);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(printer.TrovinPayStatus, 4);

  // A refund on an engine that has never authorised: the one the till restarted with.
  TFiscalPrinter restarted;
  Prepare(restarted);
  // The server's payment identifier is all that is carried over from the first engine, so it must
  // be enough for a refund.
  restarted.TrovinServerPaymentID = printer.TrovinServerPaymentID;
  restarted.Summ1 = 100;
  ASSERT_EQ(restarted.TrovinRefund(), 0) << restarted.ResultCodeDescription;
  EXPECT_EQ(restarted.TrovinPayStatus, 7);

  const Json journal = server.Journal();
  std::vector<std::string> paths;
  // The first eight characters of the path are a common prefix; cutting them leaves the method
  // name.
  for (const Json& request : journal) paths.push_back(request["path"].get<std::string>().substr(8));
  // Every operation is preceded by its own authorisation, including the second poll, so the
  // operations themselves stand at the odd indexes 1, 3, 5 and 7.
  EXPECT_EQ(paths,
            (std::vector<std::string>{"AuthorizeByLogin", "CreatePayData", "AuthorizeByLogin", "GetPayStatus",
                                      "AuthorizeByLogin", "GetPayStatus", "AuthorizeByLogin", "Refund"}));
  EXPECT_EQ(journal[1]["body"]["amount"], 12346);
  // The refund of 100 roubles is sent in kopecks as 10000.
  EXPECT_EQ(journal[7]["body"]["amountToRefund"], 10000);

  const QString log = Log();
  // Finding the payment data first proves that the log was written and read, which gives the
  // checks for absent tokens and password their meaning.
  EXPECT_THAT(log, HasText(u"PayData: "_s + printer.BarCode));
  for (const Json& request : journal) {
    if (request["body"].contains("token")) {
      EXPECT_FALSE(log.contains(QString::fromStdString(request["body"]["token"].get<std::string>())));
    }
  }
  EXPECT_FALSE(log.contains(u"secret"));
}

TEST_F(FastPayments, APaymentByTheCashRegisterCodeIsShownAndCancelled) {
  ASSERT_EQ(printer.TrovinCreateCashRegisterCode(), 0) << printer.ResultCodeDescription;
  EXPECT_TRUE(printer.TrovinCashRegisterCode.startsWith(u"https://qr.example/AS"));
  // A marker value: paying by an existing code must leave BarCode alone, while the display shows
  // the cash register code.
  printer.BarCode = u"untouched"_s;
  printer.TrovinUseQRDisplay = 1;
  printer.QRDisplayText = u"Касса 1"_s;
  printer.Summ1 = 5;
  ASSERT_EQ(printer.TrovinCreatePayDataByCode(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.BarCode, u"untouched");
  // The first line is the opening of the port, which this test leaves out of the comparison.
  EXPECT_EQ(display.lines.mid(1),
            QStringList({u"QR "_s + printer.TrovinCashRegisterCode, u"T1 Касса 1"_s, u"T2 5.00 руб"_s}));
  ASSERT_EQ(printer.TrovinCancel(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.TrovinPayStatus, 6);
  EXPECT_EQ(printer.TrovinErrorCode, 0);
  EXPECT_EQ(printer.TrovinCancel(), -8) << "a cancelled payment is not cancelled again";
  EXPECT_EQ(printer.ResultCodeDescription, u"Cancel error: 8, cannot cancel\r\n");
  // Index 3 is the payment request, after an authorisation, the creation of the code and a second
  // authorisation. Its identifier is the part of the code after the last slash.
  EXPECT_EQ(server.Journal()[3]["body"]["qrcId"],
            printer.TrovinCashRegisterCode.section(u'/', -1).toStdString());
}

TEST_F(FastPayments, FailuresAreReportedAfterWhatWasCopied) {
  printer.Summ1 = Currency::FromDouble(0.005);  // half a kopeck rounds to none, which the server refuses
  EXPECT_EQ(printer.TrovinCreatePayData(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"CreatePayData error: 6, amount");

  // The display fails after the payment was made and its data kept.
  printer.Summ1 = 10;
  printer.TrovinUseQRDisplay = 1;
  display.fail = true;
  EXPECT_EQ(printer.TrovinCreatePayData(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Нет ответа от дисплея QR-кода");
  // The call failed, yet the identifier is there: the payment exists on the server and the caller
  // can still poll or cancel it.
  EXPECT_FALSE(printer.TrovinServerPaymentID.isEmpty());

  printer.TrovinParamName = u"sbp.Password"_s;
  printer.TrovinParamValue = u"wrong"_s;
  ASSERT_EQ(printer.TrovinSetParam(), 0);
  // The changed password takes effect at the next call, which fails in its authorisation step
  // before any status is asked.
  EXPECT_EQ(printer.TrovinGetPayStatus(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Authorize error: 3, Неверный логин или пароль");

  printer.TrovinParamName = u"sbp.INN"_s;
  ASSERT_EQ(printer.TrovinReadParam(), 0);
  EXPECT_EQ(printer.TrovinParamValue, u"7701234567");
  // Parameter names are case-sensitive, so this spelling is unknown and gives -9.
  printer.TrovinParamName = u"sbp.inn"_s;
  EXPECT_EQ(printer.TrovinReadParam(), -9);
}

TEST_F(EngineTest, TheRegistersOnlinePayment) {
  printer.OPSystem = 1;
  printer.OPTransactionType = 2;
  printer.OPBarcodeInputType = 3;
  printer.Summ1 = Currency::FromDouble(1.5);
  printer.OPIdPayment = u"ID-1"_s;
  device.Answer(0x10, Hex("1000 1e 0000 00 00 00 00 00 00 00 00 00 00 00 00"));
  device.Answer(0x11, LongStatusAnswer());
  device.Answer(0xFF50, Hex("ff50 00"));
  ASSERT_EQ(printer.OnlinePay(), 0) << printer.ResultCodeDescription;
  // The three one-byte inputs are followed by the amount in five bytes, low byte first: 1.50 is
  // 150 kopecks, 0x96. The identifier ends with a zero byte.
  EXPECT_EQ(device.received.back(), Hex("ff50 01 02 03 9600000000") + "ID-1" + Hex("00"));

  // The amount 2c 01 00 00 00 is 0x012C, 300 kopecks or 3.00; the next byte is the status 5.
  // Blanks and the line end after the identifier are trimmed.
  device.Answer(0xFF51, Hex("ff51 00 01 02 2c01000000 05") + "PAY-7  \r\n");
  ASSERT_EQ(printer.OPGetLastStatus(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.Summ1, 3);
  EXPECT_EQ(printer.OPTransactionStatus, 5);
  EXPECT_EQ(printer.OPIdPayment, u"PAY-7");
  // This answer breaks off after two of the five amount bytes and must be refused with -7, not
  // read as a smaller amount.
  device.Answer(0xFF51, Hex("ff51 00 01 02 2c0100"));
  EXPECT_EQ(printer.OPGetLastStatus(), -7);

  printer.OPRequisiteNumber = 256;
  // 256 is the first value that does not fit in a byte. The count of commands is kept to show that
  // it is refused before anything is sent.
  const size_t sent = device.received.size();
  EXPECT_EQ(printer.OPGetLastRequisite(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства GetOPRequisiteNumber.");
  EXPECT_EQ(device.received.size(), sent);
  // The name in the error text is not always the property's own with a prefix: OPBarcodeInputType
  // is reported as GetOPBarcodeType, so the table pairs them by hand.
  struct Input {
    int32_t TFiscalPrinter::*property;
    const char16_t* name;
  } const inputs[] = {{&TFiscalPrinter::OPSystem, u"GetOPSystem"},
                      {&TFiscalPrinter::OPTransactionType, u"GetOPTransactionType"},
                      {&TFiscalPrinter::OPBarcodeInputType, u"GetOPBarcodeType"}};
  for (const Input& input : inputs) {
    const int32_t kept = printer.*input.property;
    printer.*input.property = 256;
    EXPECT_EQ(printer.OnlinePay(), -9);
    EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства "_s + input.name + u"."_s);
    // The good value is put back so that the next round has a single bad input and the error names
    // that one.
    printer.*input.property = kept;
  }
  EXPECT_EQ(device.received.size(), sent);
  printer.OPRequisiteNumber = 4;
  device.Answer(0xFF52, Hex("ff52 00") + "value  ");
  ASSERT_EQ(printer.OPGetLastRequisite(), 0);
  EXPECT_EQ(printer.OPRequisiteValue, u"value");

  device.Answer(0xFF53, Hex("ff53 00") + "0123456789");
  ASSERT_EQ(printer.GenerateMonoToken(), 0);
  EXPECT_EQ(printer.Token, u"0123456789");
}

}  // namespace
}  // namespace tillon::driver
