#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"

namespace tillon::driver {
namespace {

using AnswerDecoding = EngineTest;

// A fiscal-drive answer head: 05.03.2024 10:20, then document number 7 and fiscal sign 9.
QByteArray DocumentHead() { return Hex("180305 0a14 07000000 09000000"); }

TEST_F(AnswerDecoding, RegistrationResultsTakeTheirFormByLength) {
  printer.FSummFactor = 1;
  struct Case {
    uint16_t code;
    int size;
    int rc;
    int document_number;
  };
  for (const Case test : {Case{0xFF09, 64, 0, 0x3B3A3938}, Case{0xFF09, 48, 0, 0x2B2A2928},
                          Case{0xFF09, 47, -7, 0}, Case{0xFF4C, 47, 0, 0x2A292827}}) {
    QByteArray data(test.size, '\0');
    for (int i = 0; i < test.size; ++i) data[i] = static_cast<char>(i);
    data[0] = 24, data[1] = 3, data[2] = 5, data[3] = 10, data[4] = 20;
    printer.DocumentNumber = 0;
    const QByteArray command = ToLittleEndian(0xFF, 1) + ToLittleEndian(test.code & 0xFF, 1);
    const QByteArray answer = command + Hex("00") + data;
    EXPECT_EQ(printer.Guarded([&] { return printer.DecodeOutput(command, answer); }), test.rc) << test.size;
    EXPECT_EQ(printer.DocumentNumber, test.document_number) << test.size;
  }
  EXPECT_EQ(DateTime::FromDays(printer.FECRDate), DateTime::Make(2024, 3, 5));
}

TEST_F(AnswerDecoding, ArchiveDocumentsAreDecodedByTheirType) {
  printer.FSummFactor = 100;
  const QByteArray receipt = DocumentHead() + Hex("01 e803000000");
  ASSERT_EQ(printer.DecodeOutput(Hex("ff0a"), Hex("ff0a00 03 01") + receipt), 0);
  EXPECT_EQ(printer.DocumentType, 3);
  EXPECT_TRUE(printer.OFDTicketReceived);
  EXPECT_EQ(printer.DocumentNumber, 7);
  EXPECT_EQ(printer.FiscalSign, 9);
  EXPECT_EQ(printer.OperationType, 1);
  EXPECT_EQ(printer.Summ1, Currency(10));
  EXPECT_EQ(ToAnsi(printer.DocumentData), receipt) << "a byte string goes back the way it came";

  const QByteArray settlement = DocumentHead() + Hex("05000000 1802 1e");
  ASSERT_EQ(printer.DecodeOutput(Hex("ff0a"), Hex("ff0a00 15 00") + settlement), 0);
  EXPECT_EQ(printer.DocumentCount, 5);
  EXPECT_EQ(DateTime::FromDays(printer.Date2), DateTime::Make(1970, 1, 1)) << "30 February";
  EXPECT_EQ(DateTime::FromDays(printer.FECRDate), DateTime::Make(2024, 3, 5));
}

TEST_F(AnswerDecoding, AShortLongFormOfTheRegistrationReportChangesNothing) {
  printer.INN = u"keep"_s;
  printer.DocumentNumber = 3;
  const QByteArray report =
      DocumentHead() + QByteArray("770000000001") + QByteArray(20, '1') + Hex("01 02 03");
  EXPECT_EQ(printer.Guarded([&] { return printer.DecodeOutput(Hex("ff0a"), Hex("ff0a00 01 00") + report); }),
            -7);
  EXPECT_EQ(printer.INN, u"keep");
  EXPECT_EQ(printer.DocumentNumber, 3);
  ASSERT_EQ(printer.DecodeOutput(Hex("ff0a"), Hex("ff0a00 01 00") + report + QByteArray("7711111111  ")), 0);
  EXPECT_EQ(printer.INN, u"770000000001");
  EXPECT_EQ(printer.WorkModeEx, 3);
}

TEST_F(AnswerDecoding, AnAmountBeyondTheCurrencyRangeReadsZero) {
  printer.FSummFactor = 1;
  const QByteArray answer =
      Hex("6200 1e") + Hex("feffffffffffff7f") + Hex("010000000000") + QByteArray(12, '\0');
  ASSERT_EQ(printer.DecodeOutput(Hex("62"), answer), 0);
  EXPECT_EQ(printer.Summ1, Currency());
  EXPECT_EQ(printer.Summ2, Currency(1));
}

TEST_F(AnswerDecoding, TheFiscalizationDataOfAControlledModelKeepsItsTextBytes) {
  printer.GetPrinterModel().SetParamValue(CapSKNO, Variant(true));
  const QByteArray head = Hex("0a000000 ffffffffff ffffffffffff 0500 050318");
  const QByteArray ksa = ToAnsi(u" СКНО-01 "_s);
  ASSERT_EQ(printer.DecodeOutput(Hex("69"), Hex("6900") + head + ksa + QByteArray(20 - ksa.size(), ' ')), 0);
  EXPECT_EQ(printer.NewPasswordTI, 10u);
  EXPECT_TRUE(printer.RNM.isEmpty());
  EXPECT_TRUE(printer.INN.isEmpty());
  EXPECT_EQ(printer.KSAInfo, ToAnsi(u"СКНО-01"_s));
}

TEST_F(AnswerDecoding, TheGenericDecoderNeedsNoData) {
  printer.OperatorNumber = 5;
  EXPECT_EQ(printer.DecodeOutput(Hex("12"), Hex("1200")), 0);
  EXPECT_EQ(printer.OperatorNumber, 5);
  EXPECT_EQ(printer.DecodeOutput(Hex("12"), Hex("1200 1d")), 0);
  EXPECT_EQ(printer.OperatorNumber, 29);
}

// An answer of the operator's number alone: the commands that may leave the number out take the
// bare error byte and keep the number they had, the others refuse it as too short; both read the
// number when it comes.
TEST_F(AnswerDecoding, OnlyTheCommandsThatMayLeaveTheOperatorOutTakeAnEmptyAnswer) {
  struct Case {
    const char* code;
    int empty_rc;
  };
  for (const Case& c :
       {Case{"12", 0}, Case{"40", 0}, Case{"80", 0}, Case{"e7", 0}, Case{"05", -7}, Case{"28", -7},
        Case{"4f", -7}, Case{"d5", -7}, Case{"d8", -7}, Case{"d9", -7}, Case{"f0", -7}, Case{"f1", -7}}) {
    SCOPED_TRACE(c.code);
    printer.OperatorNumber = 5;
    EXPECT_EQ(printer.Guarded([&] { return printer.DecodeOutput(Hex(c.code), Hex(c.code) + Hex("00")); }),
              c.empty_rc);
    EXPECT_EQ(printer.OperatorNumber, 5);
    EXPECT_EQ(printer.DecodeOutput(Hex(c.code), Hex(c.code) + Hex("00 1d")), 0);
    EXPECT_EQ(printer.OperatorNumber, 29);
  }
}

TEST_F(AnswerDecoding, TheFieldStructureKeepsTheLimitsOfAStringField) {
  printer.MinValueOfField = 3;
  printer.MaxValueOfField = 4;
  QByteArray data = QByteArray("Name") + QByteArray(36, ' ') + Hex("01 10");
  ASSERT_EQ(printer.DecodeOutput(Hex("2e"), Hex("2e00") + data), 0);
  EXPECT_EQ(printer.FieldName, u"Name");
  EXPECT_TRUE(printer.FieldType);
  EXPECT_EQ(printer.MinValueOfField, 3);
  EXPECT_EQ(printer.MaxValueOfField, 4);
  data = QByteArray(40, ' ') + Hex("00 02 0100 0a00");
  ASSERT_EQ(printer.DecodeOutput(Hex("2e"), Hex("2e00") + data), 0);
  EXPECT_EQ(printer.MinValueOfField, 1);
  EXPECT_EQ(printer.MaxValueOfField, 10);
  EXPECT_TRUE(printer.FIsStructKnown);
}

TEST_F(AnswerDecoding, FlagWordsSpreadOverTheirProperties) {
  printer.AutoSensorValues = true;
  printer.GetPrinterModel().SetParamValue(CapCoverSensor, Variant(false));
  printer.SetECRFlags(0x0400 | 0x1000);
  EXPECT_FALSE(printer.FLidPositionSensor) << "a sensor the model lacks";
  EXPECT_TRUE(printer.PresenterIn);
  EXPECT_TRUE(printer.FIsPrinterRightSensorFailure);
  printer.SetFMFlags(0x50);
  EXPECT_TRUE(printer.FIsBatteryLow);
  EXPECT_TRUE(printer.FBatteryCondition);
  EXPECT_TRUE(printer.FIsFMSessionOpen);
  printer.SetECRMode(0x38);
  EXPECT_EQ(printer.FECRMode, 8);
  EXPECT_EQ(printer.FECRModeStatus, 3);
  EXPECT_EQ(printer.FullECRMode, 0x38);
}

}  // namespace
}  // namespace tillon::driver
