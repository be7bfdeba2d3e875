/*
 * Calls the driver by Russian member names through late-bound dispatch and checks both ends: the
 * XML and error text handed back, and the properties, tags and receipts that arrive at an
 * in-process fake register. The fixture serves the fake before it creates the driver object, so a
 * test can arm faults and read state through one shared pointer. A sale needs an opened device,
 * whose identifier goes into later calls, and an open shift. Output parameters last only until the
 * next call. The cloud test talks to a local service stand instead, and a few plain tests call the
 * parsers directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/equipment1c/cloud_documents.h"
#include "driver/equipment1c/table_parameters.h"
#include "driver/equipment1c/tests/cloud_stand.h"
#include "driver/equipment1c/tests/fake_register.h"
#include "platform/core/clock.h"
#include "platform/io/process.h"
#include "platform/testing/testing.h"

namespace tillon::driver::onec::testing {
namespace {

namespace F = fiskora;
using ::testing::HasSubstr;

// A sale in three VAT rates, with agent data on a line and a marking code, as 1C sends it.
constexpr char16_t kMixedVatSale[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<CheckPackage>
  <Parameters CashierName="Иванова" CashierINN="770000000001" OperationType="1" TaxationSystem="0"
              CustomerEmail="buyer@example.com" SenderEmail="shop@example.com"/>
  <Positions>
    <FiscalString Name="Хлеб" Quantity="2" PriceWithDiscount="50" AmountWithDiscount="100"
                  DiscountAmount="" VATRate="10" VATAmount="9.09" PaymentMethod="4" CalculationSubject="1"
                  ExciseAmount="19.99" MeasureOfQuantity="0" MarkingCode="MDEwNDYwMDAwMDAwMDAwMDIxQUJD"/>
    <TextString Text="Спасибо"/>
    <FiscalString Name="Кофе" Quantity="1" PriceWithDiscount="240" AmountWithDiscount="240"
                  DiscountAmount="0" VATRate="20" VATAmount="40" CalculationAgent="4">
      <AgentData AgentPhone="+79990000000"/>
      <VendorData VendorPhone="+78880000000" VendorName="Поставщик" VendorINN="7711111111"/>
    </FiscalString>
    <FiscalString Name="Книга" Quantity="1" PriceWithDiscount="60" AmountWithDiscount="60"
                  DiscountAmount="0" VATRate="none"/>
  </Positions>
  <Payments Cash="300" ElectronicPayment="100" PrePayment="0" PostPayment="0" Barter="0"/>
</CheckPackage>)";

constexpr char16_t kCashier[] =
    uR"(<InputParameters><Parameters CashierName="Иванова" CashierINN="770000000001"/></InputParameters>)";

// Builds a new fake and a new driver object for each test, so device numbers start from 1 again
// and receipt counters from 0.
class Fiskora1C30Test : public ::testing::Test {
 protected:
  // The factory captures its own shared pointer and hands out the same fake on each creation. Two
  // devices opened in one test therefore write to one set of properties, which the password test
  // relies on.
  Fiskora1C30Test()
      : fake_(std::make_shared<FakeRegister>()),
        served_(F::kClassId, [fake = fake_] { return ObjectPtr(fake); }),
        object_(CreateObject(u"AddIn.Fiskora1C30")) {}

  // A member by its Russian name, as 1C's equipment subsystem calls it.
  Variant Call(QStringView name, std::vector<Variant> args = {}) {
    // The member is looked up by name on each call. An unknown name throws with that name in the
    // text, so a misspelt member is not mistaken for a driver call that returned false.
    auto dispatch = std::dynamic_pointer_cast<Dispatch>(object_);
    const std::optional<DispId> id = dispatch->FindMember(name);
    if (!id) throw Error(u"no member "_s + name.toString());
    CallResult result = dispatch->Invoke(*id, InvokeKind::kCall, args);
    // Invoke leaves output parameters in the argument vector. They are stored before the result is
    // unwrapped, so they are kept even if ValueOrRaise throws.
    out_ = std::move(args);
    return std::move(result).ValueOrRaise();
  }
  // The index is the parameter's zero-based position in the latest Call: the answer of a sale, its
  // fourth argument, is Out(3). The reference does not outlive the next Call, which replaces the
  // vector.
  const Variant& Out(size_t index) const { return out_.at(index); }

  // Sets the port before connecting and returns the identifier the driver wrote into its output
  // argument. LastError in the failure message is evaluated only when the expectation fails; on
  // success no further Call comes between the connection and Out(0).
  QString OpenDevice() {
    EXPECT_TRUE(Call(u"УстановитьПараметр", {u"Port"_s, 3}).ToBool());
    EXPECT_TRUE(Call(u"Подключить", {QString()}).ToBool()) << LastError();
    return Out(0).ToText();
  }
  // Joins the returned number and the text into one string, such as "0 00h, Ошибок нет". This is
  // itself a Call, so it overwrites the outputs of the call being examined; read those first.
  QString LastError() {
    const int code = Call(u"ПолучитьОшибку", {QString()}).ToInt();
    return QString::number(code) + u" "_s + Out(0).ToText();
  }
  // Copies the answer out at once, on failure too, because a caller's later LastError would
  // replace it. Without an output pointer only the success flag is returned.
  bool Sell(const QString& device, QStringView package, QString* output = nullptr) {
    const bool done = Call(u"СформироватьЧек", {device, false, package.toString(), QString()}).ToBool();
    if (output) *output = Out(3).ToText();
    return done;
  }

  // xmllint's verdict on a document that 1C is handed.
  static void ExpectWellFormed(const QString& xml) {
    // The lone dash makes xmllint read standard input, and --noout keeps it from printing the
    // document back. Only well-formedness is checked, not a schema.
    ChildProcess lint(u"xmllint"_s, {u"--noout"_s, u"-"_s});
    lint.Write(xml.toUtf8());
    // xmllint reads until end of input, so the pipe has to be closed before its errors are read,
    // or both sides would wait for each other. Errors are drained before Wait so that a long
    // report cannot block the child on a full pipe.
    lint.CloseInput();
    const QByteArray errors = lint.ReadAllErrors();
    EXPECT_EQ(lint.Wait(), 0) << errors.toStdString() << xml.toStdString();
  }

  // Declaration order matters: members are initialised from top to bottom, so the fake exists
  // before the class that serves it, and the class before the driver object. Destruction runs in
  // reverse and lets go of the driver first.
  std::shared_ptr<FakeRegister> fake_;
  LocalClass served_;
  ObjectPtr object_;
  std::vector<Variant> out_;
};

// Follows one sale from package to drive: the lines of 100, 240 and 60 add up to 400, which the
// payments of 300 in cash and 100 electronic cover exactly.
TEST_F(Fiskora1C30Test, ShiftAndMixedVatSaleReachTheRegisterAsOneReceipt) {
  const QString device = OpenDevice();
  EXPECT_EQ(device, u"1");
  // The Port parameter set before the connection has to arrive as the register's own COM number.
  EXPECT_EQ(fake_->Prop(F::ComNumber.id).ToInt(), 3);

  ASSERT_TRUE(Call(u"ОткрытьСмену", {device, QString::fromUtf16(kCashier), QString()}).ToBool())
      << LastError();
  // Taken right after the assertion, before another Call replaces the outputs.
  const QString shift = Out(2).ToText();
  ExpectWellFormed(shift);
  EXPECT_THAT(shift.toStdString(), HasSubstr("ShiftState=\"2\""));

  QString answer;
  ASSERT_TRUE(Sell(device, kMixedVatSale, &answer)) << LastError();
  ExpectWellFormed(answer);
  EXPECT_THAT(answer.toStdString(), HasSubstr("FiscalSign=\"FS12\""));
  EXPECT_THAT(answer.toStdString(), HasSubstr("DateTime=\"2026-12-28T19:05:07\""));

  EXPECT_EQ(fake_->fiscal_receipts, 1);
  ASSERT_EQ(fake_->lines.size(), 3u);
  // Looks up a property as it was recorded for one line. The map's at throws when the driver did
  // not set that property, so a missing value fails the test instead of reading as zero.
  const auto at = [&](size_t line, const auto& member) { return fake_->lines[line].at(member.id); };
  // The rate in the package becomes a tax group of the register: 10 gives 2, 20 gives 1 and "none"
  // gives 4. The TaxValue checks below use the same group numbers.
  EXPECT_EQ(at(0, F::Tax1).ToInt(), 2);
  EXPECT_EQ(at(1, F::Tax1).ToInt(), 1);
  EXPECT_EQ(at(2, F::Tax1).ToInt(), 4);
  EXPECT_EQ(at(0, F::CheckType).ToInt(), 1);  // 1C's sale goes to the drive unchanged
  // Raw currency counts ten-thousandths, so 240 is 2400000 and the tax of 9.09 is 90900.
  EXPECT_EQ(at(1, F::Summ1).ToCurrency(), Currency::FromRaw(2400000));
  // The 10 % and 20 % lines count their tax; the line without VAT its amount.
  EXPECT_EQ(fake_->at_close.at(F::TaxValue2.id).ToCurrency(), Currency::FromRaw(90900));
  EXPECT_EQ(fake_->at_close.at(F::TaxValue1.id).ToCurrency(), Currency::FromRaw(400000));
  EXPECT_EQ(fake_->at_close.at(F::TaxValue4.id).ToCurrency(), Currency::FromRaw(600000));
  // Cash goes to the first payment sum and the electronic payment to the second: 300 and 100.
  EXPECT_EQ(fake_->at_close.at(F::Summ1.id).ToCurrency(), Currency::FromRaw(3000000));
  EXPECT_EQ(fake_->at_close.at(F::Summ2.id).ToCurrency(), Currency::FromRaw(1000000));
  // TaxationSystem 0 in the package arrives as 1, not as 0.
  EXPECT_EQ(fake_->at_close.at(F::TaxType.id).ToInt(), 1);

  // Tags in the order the receipt takes them: contacts, then each line's own after its operation.
  const std::vector<QString> expected = {u"open"_s,
                                         u"tag 1008"_s,
                                         u"tag 1117"_s,
                                         u"tag 1203"_s,
                                         u"FNOperation Хлеб"_s,
                                         u"marking 303130343630303030303030303030303231414243"_s,
                                         u"tag 1229"_s,
                                         u"FNOperation Кофе"_s,
                                         u"tag 1223"_s,
                                         u"tag 1224"_s,
                                         u"tag 1226"_s,
                                         u"tag 1222"_s,
                                         u"FNOperation Книга"_s,
                                         u"close"_s};
  // Comparing the whole list also catches an extra, repeated or misplaced event. The text line
  // between the goods has no entry in it.
  EXPECT_EQ(fake_->events, expected);

  ASSERT_TRUE(Call(u"ЗакрытьСмену", {device, QString::fromUtf16(kCashier), QString()}).ToBool())
      << LastError();
  ExpectWellFormed(Out(2).ToText());
  // The fake's mode is 4 once the shift is closed; with a shift open and no receipt begun it is 2,
  // as the fault test checks.
  EXPECT_EQ(fake_->mode, 4);
}

// Guards against going through binary floating point: 19.99 times 100 comes to slightly under 1999
// there, and cutting it would give 1998. The second value shows that digits past the kopeck are
// dropped, not rounded: 0.999 gives 99 and not 100.
TEST_F(Fiskora1C30Test, ExciseIsCutFromItsExactDecimal) {
  const QString device = OpenDevice();
  Call(u"ОткрытьСмену", {device, QString::fromUtf16(kCashier), QString()});
  for (const auto& [excise, kopecks] : {std::pair{u"19.99"_s, u"1999"_s}, std::pair{u"0.999"_s, u"99"_s}}) {
    QString package = QString::fromUtf16(kMixedVatSale);
    package.replace(u"ExciseAmount=\"19.99\""_s, u"ExciseAmount=\""_s + excise + u"\""_s);
    ASSERT_TRUE(Sell(device, package)) << LastError();
    // Reads the property after the sale has ended, so it sees the last value written there, which
    // has to be the excise in kopecks.
    EXPECT_EQ(fake_->Prop(F::TagValueVLN.id).ToText(), kopecks) << excise.toStdString();
  }
}

// A fault at each tag, each line and the close: a device error leaves no receipt and 1C is told
// false; a restart of the register (0x2F) leaves exactly one and 1C is told true. Either way the
// next cash-in goes through.
TEST_F(Fiskora1C30Test, FaultsLeaveOneReceiptWhenToldTrueAndNoneWhenToldFalse) {
  // The member and code say which register call fails and how, and skip is the number of matching
  // calls let through first: with three lines, 2 hits the last one. With done_first the call takes
  // effect and then reports the failure. The told field is the result 1C should get.
  struct Case {
    const char* where;
    DispId member;
    int skip;
    int code;
    bool done_first;
    bool told;
  };
  // The same steps appear with both kinds of code where that matters, since the outcome depends on
  // the code and not on the place. In the last row the receipt is already registered when the
  // restart is reported, so repeating the close blindly would make two.
  const Case cases[] = {
      {"customer e-mail", F::FNSendCustomerEmail.id, 0, 0x7E, false, false},
      {"sender e-mail", F::FNSendTag.id, 0, 0x2F, false, true},
      {"first line", F::FNOperation.id, 0, 0x7E, false, false},
      {"first line", F::FNOperation.id, 0, 0x2F, false, true},
      {"last line", F::FNOperation.id, 2, 0x2F, false, true},
      {"line tag", F::FNSendTagOperation.id, 1, 0x7E, false, false},
      {"line tag", F::FNSendTagOperation.id, 1, 0x2F, false, true},
      {"agent data", F::FNSendSTLVTagOperation.id, 0, 0x2F, false, true},
      {"close", F::FNCloseCheckEx.id, 0, 0x45, false, false},
      {"close", F::FNCloseCheckEx.id, 0, 0x2F, false, true},
      {"close, registered", F::FNCloseCheckEx.id, 0, 0x2F, true, true},
  };
  const QString device = OpenDevice();
  // All rows share this one shift, so a row that left the register in a bad state would also
  // disturb the rows after it.
  ASSERT_TRUE(Call(u"ОткрытьСмену", {device, QString::fromUtf16(kCashier), QString()}).ToBool());
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.where) + " " + std::to_string(row.code));
    // Receipts of earlier rows add up in the counter, so only the difference says what this sale
    // did.
    const int before = fake_->fiscal_receipts;
    fake_->Fail(row.member, row.code, row.skip, row.done_first);
    QString answer;
    EXPECT_EQ(Sell(device, kMixedVatSale, &answer), row.told) << LastError();
    EXPECT_EQ(fake_->fiscal_receipts - before, row.told ? 1 : 0);
    EXPECT_EQ(fake_->mode, 2) << "a receipt is left open";
    if (row.told) {
      ExpectWellFormed(answer);
      // The sign must carry the number of the fake's latest document. This shows that the answer
      // describes the receipt just made and not one from an earlier row.
      EXPECT_THAT(answer.toStdString(), HasSubstr("FiscalSign=\"FS" + std::to_string(fake_->fn_document)));
    } else {
      EXPECT_TRUE(answer.isEmpty());
      // The error text holds the code in lower-case hex followed by h, so 0x7E is looked for as
      // "7eh".
      EXPECT_THAT(LastError().toStdString(), HasSubstr(QString::number(row.code, 16).toStdString() + "h"));
    }
    const Currency cash = fake_->cash;
    EXPECT_TRUE(Call(u"НапечататьЧекВнесенияВыемки", {device, QString::fromUtf16(kCashier), 10.5}).ToBool())
        << LastError();
    // The cash-in of 10.5 must change the drawer by exactly 105000 ten-thousandths. It is compared
    // with the amount read just before, because earlier rows have added to it too.
    EXPECT_EQ(fake_->cash - cash, Currency::FromRaw(105000));
  }
}

// The lines of a long receipt go one after another: no pause a line.
TEST_F(Fiskora1C30Test, AFiveHundredLinePackageAddsNoPause) {
  const QString device = OpenDevice();
  ASSERT_TRUE(Call(u"ОткрытьСмену", {device, QString::fromUtf16(kCashier), QString()}).ToBool());
  QString lines;
  for (int i = 0; i < 500; ++i) {
    lines +=
        uR"(<FiscalString Name="Товар" Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1"
                 DiscountAmount="0" VATRate="20" VATAmount="0.17"/>)"_s;
  }
  const QString package =
      uR"(<CheckPackage><Parameters CashierName="Иванова" OperationType="1" TaxationSystem="0"/>
      <Positions>)"_s +
      lines +
      uR"(</Positions><Payments Cash="500" ElectronicPayment="0" PrePayment="0"
      PostPayment="0" Barter="0"/></CheckPackage>)"_s;
  // Created before the first reading, so both readings come from the same clock. They are equal
  // only if nothing during the sale moved the time forward, however long the run really takes.
  ManualClock clock;
  const Milliseconds before = Ticks();
  ASSERT_TRUE(Sell(device, package)) << LastError();
  EXPECT_EQ(Ticks(), before);
  EXPECT_EQ(fake_->lines.size(), 500u);
  // 500 lines with a tax of 0.17 each make 85, or 850000 raw; a line lost or counted twice would
  // show here.
  EXPECT_EQ(fake_->at_close.at(F::TaxValue1.id).ToCurrency(), Currency::FromRaw(850000));
}

// Each package has one defect and must be refused before a receipt is opened. The wrong rate sits
// in the second fiscal line, so it is not enough to check lines while they are being sent.
TEST_F(Fiskora1C30Test, AMalformedPackageOpensNothing) {
  const QString device = OpenDevice();
  Call(u"ОткрытьСмену", {device, QString::fromUtf16(kCashier), QString()});
  struct Case {
    QString package;
    const char* error;
  };
  // Each variant changes one attribute of the valid sale, so the expected error can only come from
  // that change.
  QString mistyped = QString::fromUtf16(kMixedVatSale);
  mistyped.replace(u"Quantity=\"2\""_s, u"Quantity=\"12,5\""_s);
  QString bad_type = QString::fromUtf16(kMixedVatSale);
  bad_type.replace(u"OperationType=\"1\""_s, u"OperationType=\"7\""_s);
  QString bad_rate = QString::fromUtf16(kMixedVatSale);
  bad_rate.replace(u"VATRate=\"20\""_s, u"VATRate=\"21\""_s);
  const Case cases[] = {
      {u"<CheckPackage><Parameters"_s, "Error parsing XML"},
      {mistyped, "Wrong Double XML Value Quantity: 12,5"},
      {bad_type, "OperationType"},
      {bad_rate, "Invalid Tax Value: 21"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.error);
    // The starting text shows that Sell really overwrites the variable on failure; without it an
    // untouched string would pass as an empty answer.
    QString answer = u"stale"_s;
    EXPECT_FALSE(Sell(device, row.package, &answer));
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_THAT(LastError().toStdString(), HasSubstr(row.error));
    // The counter is not reset between rows, so zero here also covers the packages before this
    // one.
    EXPECT_EQ(fake_->opened, 0);
  }
}

// Follows the numbering of devices and the error kept between calls. A success clears the error
// back to code 0, and a failure replaces the one before it.
TEST_F(Fiskora1C30Test, DeviceIdentifiersAndTheLastError) {
  EXPECT_EQ(Call(u"ПолучитьРевизиюИнтерфейса").ToInt(), 3002);
  EXPECT_EQ(OpenDevice(), u"1");
  EXPECT_EQ(OpenDevice(), u"2");
  // An identifier that is not a number and a number that no device holds share code -9 and differ
  // only in the text. The hex part is the same code as 32-bit two's complement: -9 is fffffff7.
  EXPECT_FALSE(Call(u"Отключить", {u"x"_s}).ToBool());
  EXPECT_EQ(LastError(), u"-9 fffffff7h, Некорректное значение параметра \"DeviceID\"");
  EXPECT_FALSE(Call(u"Отключить", {u"7"_s}).ToBool());
  EXPECT_EQ(LastError(), u"-9 fffffff7h, Устройство с таким ИДУстройства не подключено");
  EXPECT_TRUE(Call(u"Отключить", {u"1"_s}).ToBool());
  EXPECT_EQ(LastError(), u"0 00h, Ошибок нет");
  // Identifier 1 was freed by the disconnection and is given out again although 2 is still in use,
  // so the lowest free number is taken rather than the next one.
  EXPECT_EQ(OpenDevice(), u"1");

  // A name in the wrong case stores nothing; a value that does not convert fails with -8.
  EXPECT_TRUE(Call(u"УстановитьПараметр", {u"port"_s, 5}).ToBool());
  EXPECT_FALSE(Call(u"УстановитьПараметр", {u"Port"_s, u"abc"_s}).ToBool());
  EXPECT_THAT(LastError().toStdString(), HasSubstr("-8 fffffff8h, "));
}

TEST_F(Fiskora1C30Test, AFailedOpenLeavesNoDeviceBehind) {
  // The fault is spent on the first connection, so the OpenDevice at the end of the test can
  // succeed.
  fake_->Fail(F::Connect.id, -1);
  EXPECT_FALSE(Call(u"Подключить", {QString()}).ToBool());
  EXPECT_TRUE(Out(0).ToText().isEmpty());
  EXPECT_THAT(LastError().toStdString(), HasSubstr("-1 ffffffffh"));
  // The identifier that failed is free again, and nothing answers to it.
  EXPECT_FALSE(Call(u"ОткрытьДенежныйЯщик", {u"1"_s}).ToBool());
  EXPECT_EQ(OpenDevice(), u"1");
}

// The password set before each connection stays with that device, although both write to the same
// fake register.
TEST_F(Fiskora1C30Test, SelectingADeviceBringsItsOwnPassword) {
  Call(u"УстановитьПараметр", {u"AdminPassword"_s, 29});
  const QString first = OpenDevice();
  Call(u"УстановитьПараметр", {u"AdminPassword"_s, 31});
  const QString second = OpenDevice();
  // Going back to the first device is the telling step: the register still holds 31 from the
  // second, so 29 can only appear if selecting the device sends its password again.
  for (const auto& [device, password] : {std::pair{first, 29}, std::pair{second, 31}, std::pair{first, 29}}) {
    ASSERT_TRUE(Call(u"ПолучитьШиринуСтроки", {device, 0}).ToBool()) << LastError();
    EXPECT_EQ(Out(1).ToInt(), 48);
    EXPECT_EQ(fake_->Prop(F::Password.id).ToInt(), password);
  }
}

// This driver speaks to no outside register service: a device set for one is refused at its
// connection and its test, so that 1C takes no answer for a receipt or a shift that nothing made.
TEST_F(Fiskora1C30Test, KgModeIsRefusedAndSendsNothing) {
  Call(u"УстановитьПараметр", {u"KgKKTEnabled"_s, true});
  Call(u"УстановитьПараметр", {u"Port"_s, 3});
  EXPECT_FALSE(Call(u"Подключить", {QString()}).ToBool());
  EXPECT_TRUE(Out(0).ToText().isEmpty());
  // A braced list is evaluated from left to right, so the first error belongs to the failed
  // connection. The comma expression then runs the device test and reads the error that this call
  // left.
  for (const QString& error : {LastError(), (Call(u"ТестУстройства", {QString(), QString()}), LastError())}) {
    EXPECT_THAT(error.toStdString(), HasSubstr("-12 "));
    EXPECT_THAT(error.toStdString(), HasSubstr("Не поддерживается в данной версии драйвера"));
  }
  EXPECT_FALSE(Call(u"ТестУстройства", {QString(), QString()}).ToBool());
  // No identifier was handed out, so calls that name device 1 have nothing to work on and must
  // fail too.
  EXPECT_FALSE(Sell(u"1"_s, kMixedVatSale));
  EXPECT_FALSE(Call(u"ОткрытьСмену", {u"1"_s, QString::fromUtf16(kCashier), QString()}).ToBool());
  EXPECT_TRUE(fake_->events.empty());
  EXPECT_EQ(fake_->opened, 0);
}

// With no answer from the marking system (a negative status) the code is not taken as valid.
TEST_F(Fiskora1C30Test, AMarkingCodeWithoutAnAnswerReadsFalse) {
  const QString device = OpenDevice();
  // Before any request the result is empty and not a success.
  ASSERT_TRUE(Call(u"ПолучитьРезультатыЗапросаКМ", {device, QString(), 7}).ToBool()) << LastError();
  EXPECT_THAT(Out(1).ToText().toStdString(),
              HasSubstr(R"(GUID="" Result="false" ResultCode="0" HandleCode="0")"));
  EXPECT_EQ(Out(2).ToInt(), 0);
  // Rows hold the server's status, the expected result text and the expected request status. The
  // local check is 3 in both, so only the server's answer decides: -1 gives false with status 2,
  // and 3 gives true with status 0.
  for (const auto& [server, result, status] : {std::tuple{-1, "Result=\"false\" ResultCode=\"-1\"", 2},
                                               std::tuple{3, "Result=\"true\" ResultCode=\"3\"", 0}}) {
    fake_->SetProp(F::KMServerCheckingStatus.id, int32_t(server));
    fake_->SetProp(F::CheckItemLocalResult.id, int32_t(3));
    ASSERT_TRUE(Call(u"ЗапросКМ",
                     {device, uR"(<RequestKM GUID="g1" MarkingCode="MDEw" PlannedStatus="1"/>)"_s, QString()})
                    .ToBool())
        << LastError();
    ASSERT_TRUE(Call(u"ПолучитьРезультатыЗапросаКМ", {device, QString(), 0}).ToBool()) << LastError();
    ExpectWellFormed(Out(1).ToText());
    EXPECT_THAT(Out(1).ToText().toStdString(), HasSubstr(result));
    EXPECT_EQ(Out(2).ToInt(), status);
  }
  // A well-formed document with another root element is an error, not an empty request.
  EXPECT_FALSE(Call(u"ЗапросКМ", {device, u"<Other/>"_s, QString()}).ToBool());
  EXPECT_THAT(LastError().toStdString(), HasSubstr("Wrong XML RequestKM Table"));
}

// A drive not yet registered answers its registration request with 1 or 2 and still has its data
// read; any other refusal fails the call.
TEST_F(Fiskora1C30Test, RegisterDataOfADriveNotYetRegistered) {
  const QString device = OpenDevice();
  // Codes 1 and 2 must give a full document; code 3 must give an empty one, with the code kept as
  // the last error.
  for (const auto& [code, done] : {std::pair{1, true}, std::pair{2, true}, std::pair{3, false}}) {
    fake_->Fail(F::FNGetFiscalizationResult.id, code);
    EXPECT_EQ(Call(u"ПолучитьПараметрыККТ", {device, QString()}).ToBool(), done) << code;
    if (done) {
      ExpectWellFormed(Out(1).ToText());
      EXPECT_THAT(Out(1).ToText().toStdString(), HasSubstr(R"(TaxationSystems="0")"));
    } else {
      EXPECT_TRUE(Out(1).ToText().isEmpty());
      EXPECT_THAT(LastError().toStdString(), HasSubstr("3 03h"));
    }
  }
}

// A model of code 16 keeps no agent field: its data has no agent types, and its registration sends
// them as a tag. The automat's number is written only for an automat.
TEST_F(Fiskora1C30Test, AgentTypesAndTheAutomatByModel) {
  const QString device = OpenDevice();
  const QString automat =
      uR"(<ParametersFiscal CashierName="Петров" INN="7700000099" AgentTypes="1"
      IsAutomatic="true" AutomaticNumber="A-17"/>)"_s;
  const QString plain = uR"(<ParametersFiscal CashierName="Петров" INN="7700000099" AgentTypes="1"/>)"_s;
  // The parameters field is a reference, so the two strings above have to outlive the rows. The
  // three flags say where the agent types and the automat's number are expected to turn up.
  struct Case {
    int model;
    const QString& parameters;
    bool agent_field, agent_tag, automat_table;
  };
  for (const Case& row : {Case{16, plain, false, true, false}, Case{0, automat, true, false, true},
                          Case{0, plain, true, false, false}}) {
    SCOPED_TRACE(row.model);
    fake_->SetProp(F::ModelParamValue.id, int32_t(row.model));  // also the table numbers
    // The fake's logs keep growing, so they are emptied for each row; otherwise the counts would
    // include earlier registrations.
    fake_->cells.clear();
    fake_->events.clear();
    ASSERT_TRUE(Call(u"ОперацияФН", {device, 1, row.parameters}).ToBool()) << LastError();
    // Cells are logged as table, row and field, so model 16 gives "16.1.16" and model 0 gives
    // "0.1.16". Counting to exactly one also catches a repeated write.
    const QString field16 = QString::number(row.model) + u".1.16"_s;
    EXPECT_EQ(std::ranges::count(fake_->cells, u"write "_s + field16), row.agent_field ? 1 : 0);
    EXPECT_EQ(std::ranges::count(fake_->events, u"tag 1057"_s), row.agent_tag ? 1 : 0);
    EXPECT_EQ(std::ranges::count(fake_->cells, u"write 24.1.1"_s), row.automat_table ? 1 : 0);
    // Emptied again so that only what the parameter request reads is counted, not what the
    // registration touched.
    fake_->cells.clear();
    ASSERT_TRUE(Call(u"ПолучитьПараметрыККТ", {device, QString()}).ToBool()) << LastError();
    EXPECT_EQ(std::ranges::count(fake_->cells, u"read "_s + field16), row.agent_field ? 1 : 0);
    if (!row.agent_field) {
      EXPECT_THAT(Out(1).ToText().toStdString(), HasSubstr(R"(AgentTypes="")"));
    }
  }
}

TEST(ReasonCodes, ParsedAndEncodedAsBitLists) {
  // Each code sets the bit of its number: 1, 3 and 5 give 2 + 8 + 32 = 42. Spaces are ignored,
  // text that is no number counts as code 0 and sets bit 0, an empty string sets nothing, and 40
  // does not fit the 32-bit mask and is dropped.
  const std::pair<const char16_t*, int32_t> parsed[] = {
      {u"1,3,5", 42}, {u"2, 4", 20}, {u"x", 1}, {u"", 0}, {u"40,2", 4}};
  for (const auto& [text, mask] : parsed) EXPECT_EQ(ParseReasonCodes(QString::fromUtf16(text)), mask) << mask;
  EXPECT_EQ(EncodeReasonCodes(42), u"1,3,5");
  EXPECT_EQ(EncodeReasonCodes(0), u"");

  const TTableParametersRec rec = XMLToTableParameters(
      uR"(<ParametersFiscal IsOnlineOnly="true" IsAutomaticPrinter="1" IsService="FALSE" RegistrationLabelCodes="1,3"
          TaxationSystems="0,5" AgentTypes="1,9"/>)"_s);
  EXPECT_EQ(rec.WorkMode, 0x20);
  EXPECT_EQ(rec.WorkModeEx, 0x08);
  // Lists in attributes become masks in the same way: "1,3" is 2 + 8 = 10, and "0,5" is 1 + 32 =
  // 0x21.
  EXPECT_EQ(rec.RegistrationReasonCodeEx, 10);
  EXPECT_EQ(rec.Tax, 0x21);
  EXPECT_EQ(rec.Agent, 0x02);  // the low byte only
  EXPECT_EQ(XMLToTableParameters(u"<ParametersFiscal/>"_s).WorkMode, 0);
  // A missing attribute reads as unset, but a wrong root element throws.
  EXPECT_THROW(XMLToTableParameters(u"<Parameters/>"_s), Error);
}

// In cloud mode nothing reaches the register: the shift answers fixed counters, and receipts,
// corrections and marking codes go to the service, whose answer 1C gets.
TEST_F(Fiskora1C30Test, CloudModeSendsToTheServiceAndNothingToTheRegister) {
  const CloudStand stand;
  // Set before any request is made, so that the client can accept the certificate the stand
  // presents.
  qputenv("TILLON_CA_FILE", stand.Certificates().ca_file.toUtf8());
  // The settings come both as text and as booleans, and both must convert. They are stored before
  // OpenDevice so that the device is opened in cloud mode.
  for (const auto& [name, value] : std::initializer_list<std::pair<QString, Variant>>{
           {u"ODEnabled"_s, u"True"_s},
           {u"ODTaxOSN"_s, false},
           {u"ODTaxUSND"_s, true},
           {u"ODTaxPSN"_s, true},
           {u"ODServerURL"_s, stand.ServerUrl()},
           {u"ODINN"_s, QString::fromUtf16(kCloudInn)},
           {u"ODGroup"_s, u"main"_s},
           {u"ODCertFileName"_s, stand.Certificates().client_file},
           {u"ODKeyFileName"_s, stand.Certificates().client_key_file},
           {u"ODSignKeyFileName"_s, stand.SignKey()},
       }) {
    ASSERT_TRUE(Call(u"УстановитьПараметр", {name, value}).ToBool()) << name;
  }
  const QString device = OpenDevice();
  ASSERT_TRUE(Call(u"ОткрытьСмену", {device, QString::fromUtf16(kCashier), QString()}).ToBool())
      << LastError();
  ExpectWellFormed(Out(2).ToText());
  EXPECT_THAT(Out(2).ToText().toStdString(),
              HasSubstr(R"(ShiftNumber="1" CheckNumber="1" ShiftClosingCheckNumber="1")"));
  EXPECT_THAT(Out(2).ToText().toStdString(), HasSubstr(R"(ShiftState="2")"));
  ASSERT_TRUE(Call(u"ПолучитьПараметрыККТ", {device, QString()}).ToBool()) << LastError();
  EXPECT_THAT(Out(1).ToText().toStdString(), HasSubstr(R"(FFDVersionFN="1.0.5")"));
  // Built from the switches above: the first system is off and the other two are on, which gives 1
  // and 5.
  EXPECT_THAT(Out(1).ToText().toStdString(), HasSubstr(R"(TaxationSystems="1,5")"));

  // PAYMENTS is a placeholder inside the XML. Removing it gives a package without the payments
  // node, and replacing it gives the valid one. The remaining variant names the 18 and 20 percent
  // sums together, which is refused.
  const QString correction =
      uR"(<CheckCorrectionPackage><Parameters CashierName="Иванова" CorrectionType="0" TaxVariant="0"
          PaymentType="1" Sum="100" SumTAX20="100"/>PAYMENTS</CheckCorrectionPackage>)"_s;
  QString without_payments = correction;
  without_payments.replace(u"PAYMENTS"_s, QString());
  QString both_rates = correction;
  both_rates.replace(u"SumTAX20"_s, u"SumTAX18=\"1\" SumTAX20"_s);
  QString good = correction;
  good.replace(
      u"PAYMENTS"_s,
      uR"(<Payments Cash="100" ElectronicPayment="0" AdvancePayment="0" Credit="0" CashProvision="0"/>)"_s);
  for (const auto& [package, error] : {std::pair{without_payments, "Error XML Payments node "},
                                       std::pair{both_rates, "Error in tax sums"}}) {
    EXPECT_FALSE(Call(u"СформироватьЧекКоррекции", {device, package, QString()}).ToBool());
    EXPECT_THAT(LastError().toStdString(), HasSubstr(error));
  }
  EXPECT_EQ(stand.Posts().size(), 0u);  // a malformed package sends nothing
  ASSERT_TRUE(Call(u"СформироватьЧекКоррекции", {device, good, QString()}).ToBool()) << LastError();
  ExpectWellFormed(Out(2).ToText());
  // Shift 7 comes from the service's answer, unlike the fixed shift 1 that opening the shift
  // returned.
  EXPECT_THAT(Out(2).ToText().toStdString(), HasSubstr(R"(ShiftNumber="7" CheckNumber="1")"));
  EXPECT_THAT(Out(2).ToText().toStdString(), HasSubstr(R"(FiscalSign="1000000001")"));

  QString output;
  ASSERT_TRUE(Sell(device, kMixedVatSale, &output)) << LastError();
  ExpectWellFormed(output);
  EXPECT_THAT(output.toStdString(), HasSubstr(R"(CheckNumber="2")"));
  EXPECT_THAT(output.toStdString(), HasSubstr(R"(AddressSiteInspections="www.nalog.gov.ru")"));
  EXPECT_THAT(output.toStdString(), HasSubstr(R"(FiscalSign="1000000002")"));

  const QString request =
      uR"(<RequestKM GUID="{km-1}" WaitForResult="true" MarkingCode="MDEwNDYwMDAwMDAwMDAwMDIxQUJD"
      PlannedStatus="1"/>)"_s;
  ASSERT_TRUE(Call(u"ЗапросКМ", {device, request, QString()}).ToBool()) << LastError();
  EXPECT_THAT(Out(2).ToText().toStdString(), HasSubstr(R"(Checking="true" CheckingResult="true")"));
  ASSERT_TRUE(Call(u"ПолучитьРезультатыЗапросаКМ", {device, QString(), 0}).ToBool()) << LastError();
  EXPECT_THAT(Out(1).ToText().toStdString(), HasSubstr(R"(GUID="{km-1}" Result="true" ResultCode="15")"));
  EXPECT_EQ(Out(2).ToInt(), 0);
  // A marking result can be fetched once. The second request fails as if no check had been made,
  // while confirming the code afterwards still succeeds.
  EXPECT_FALSE(Call(u"ПолучитьРезультатыЗапросаКМ", {device, QString(), 0}).ToBool());
  EXPECT_THAT(LastError().toStdString(), HasSubstr("Не была произведена проверка КМ"));
  EXPECT_TRUE(Call(u"ПодтвердитьКМ", {device, u"{km-1}"_s, 1}).ToBool());

  const std::vector<CloudPost> posts = stand.Posts();
  // Exactly the accepted documents were sent, in call order: the correction, the sale, the marking
  // request. The sale is therefore posts[1].
  ASSERT_EQ(posts.size(), 3u);
  for (const CloudPost& post : posts) EXPECT_TRUE(stand.SignatureVerifies(post));
  const nlohmann::ordered_json sale = posts[1].Json();
  EXPECT_TRUE(QString::fromStdString(sale["id"].get<std::string>()).startsWith(u'{'));
  // The package has four entries, but the text line is not a position. The excise has to arrive as
  // the number 19.99 and not as kopecks.
  EXPECT_EQ(sale["content"]["positions"].size(), 3u);
  EXPECT_EQ(sale["content"]["positions"][0]["text"], "Хлеб");
  EXPECT_EQ(sale["content"]["positions"][0]["excise"], 19.99);

  EXPECT_TRUE(Call(u"НапечататьЧекВнесенияВыемки", {device, QString::fromUtf16(kCashier), 5.0}).ToBool());
  EXPECT_TRUE(fake_->events.empty());
  EXPECT_EQ(fake_->opened, 0);
}

TEST(CloudDocuments, DatesStatusesAndTheCorrectionPackage) {
  // The offset and the fraction of a second are ignored, with no shift to local time. An
  // unreadable month falls back to 1, and an empty string gives the fixed date of 1900. A day that
  // the month does not have still raises.
  const std::pair<const char16_t*, DateTime> dates[] = {
      {u"2024-03-05T07:08:09+03:00", DateTime::Make(2024, 3, 5, 7, 8, 9)},
      {u"", DateTime::Make(1900, 1, 1, 1, 1, 1)},
      {u"2024-xx-05T07:08:09.123", DateTime::Make(2024, 1, 5, 7, 8, 9)},
  };
  for (const auto& [text, moment] : dates) EXPECT_EQ(JSToDateTime(QString::fromUtf16(text)), moment);
  EXPECT_THROW(JSToDateTime(u"2024-02-30T00:00:00"_s), Error);

  TODDocStatus2 status{
      u"12"_s, u"345"_s, u"6"_s, u"www.nalog.gov.ru"_s, u"3826134620"_s, u"2024-03-05T07:08:09"_s};
  const TDocumentOutputParametersRec rec = DocStatusToDocumentOutputParameters(status);
  EXPECT_EQ(rec.ShiftNumber, 12);
  EXPECT_EQ(rec.CheckNumber, 345);
  EXPECT_EQ(rec.ShiftClosingCheckNumber, 6);
  EXPECT_EQ(rec.FiscalSign, u"3826134620");
  // The service sends its numbers as text; an empty one raises instead of turning into document 0.
  status.documentNumber.clear();
  EXPECT_THROW(DocStatusToDocumentOutputParameters(status), Error);

  const TCheckCorrectionParamsRec3 correction = ParseCheckCorrection3(
      uR"(<CheckCorrectionPackage><Parameters CashierName="Иванова" CorrectionType="1" TaxVariant="2"
          PaymentType="1" Sum="100" SumTAX20="100.00" SumTAX110="9.09"/>
          <Payments Cash="60" ElectronicPayment="40" AdvancePayment="0" Credit="0" CashProvision="0"/>
          </CheckCorrectionPackage>)"_s);
  // SumTAX20 is stored in the field named for 18 percent, so 100.00 is found there as 1000000.
  EXPECT_EQ(correction.SumTAX18, Currency::FromRaw(1000000));
  EXPECT_EQ(correction.SumTAX110, Currency::FromRaw(90900));
  EXPECT_EQ(correction.ElectronicPayment, Currency::FromRaw(400000));
  EXPECT_TRUE(correction.Id.startsWith(u'{') && correction.Id.endsWith(u'}'));
  // The identifier is generated on each parse and not taken from the package, so two corrections
  // must not share one.
  EXPECT_NE(ParseCheckCorrection3(
                uR"(<CheckCorrectionPackage><Parameters CashierName="И" CorrectionType="1" TaxVariant="2"
                    PaymentType="1" Sum="1"/><Payments Cash="1" ElectronicPayment="0" AdvancePayment="0"
                    Credit="0" CashProvision="0"/></CheckCorrectionPackage>)"_s)
                .Id,
            correction.Id);
}

TEST_F(Fiskora1C30Test, DescriptionsAreXmlThatLintAccepts) {
  EXPECT_TRUE(Call(u"ПолучитьПараметры", {QString()}).ToBool());
  const QString parameters = Out(0).ToText();
  ExpectWellFormed(parameters);
  EXPECT_THAT(parameters.toStdString(), HasSubstr("Name=\"AdminPassword\""));
  EXPECT_THAT(parameters.toStdString(), HasSubstr("<Item Value=\"256\">COM256</Item>"));
  EXPECT_TRUE(Call(u"ПолучитьДополнительныеДействия", {QString()}).ToBool());
  ExpectWellFormed(Out(0).ToText());
  // Only checks that the member exists and returns something convertible to a number; the value
  // itself is not compared.
  Call(u"kt_FormatVersion").ToInt();
}

}  // namespace
}  // namespace tillon::driver::onec::testing
