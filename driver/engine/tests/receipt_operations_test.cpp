#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

class Receipts : public EngineTest {
 protected:
  Receipts() {
    device.Answer(0x11, LongStatusAnswer());  // amounts in kopecks, shift closed
    device.Answer(0x10, Hex("1000 1e") + QByteArray(13, '\0'));
    for (uint16_t code : {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x8F, 0xE0, 0x8D}) {
      device.Answer(code, QByteArray(1, static_cast<char>(code)) + Hex("00 1e"));
    }
    printer.Set_Password(1);
  }
  QByteArray Last(uint16_t code) const {
    for (auto it = device.received.rbegin(); it != device.received.rend(); ++it) {
      if (CommandCode(*it) == code) return *it;
    }
    return {};
  }
};

TEST_F(Receipts, ALineFrameCarriesItsFieldsInOrder) {
  printer.Quantity = 1.5;
  printer.Price = 12.34;
  printer.Department = 2;
  printer.Tax1 = 1, printer.Tax2 = 0, printer.Tax3 = 3, printer.Tax4 = 4;
  printer.StringForPrinting = u"Bread"_s;
  ASSERT_EQ(printer.Sale2(), 0);
  EXPECT_EQ(Last(0x80), Hex("80 01000000 dc05000000 d204000000 02 01000304") + QByteArray("Bread") +
                            QByteArray(35, '\0'));
}

TEST_F(Receipts, LongTextsAreCutByTheHeadLengthAndThePurchaseKeepsItsOwn) {
  printer.Quantity = 1;
  printer.StringForPrinting = QString(300, u'a');
  struct Case {
    int (TFiscalPrinter::*line)();
    uint16_t code;
    int text;
  };
  for (const Case test :
       {Case{&TFiscalPrinter::Sale2, 0x80, 233}, Case{&TFiscalPrinter::Buy, 0x81, 229},
        Case{&TFiscalPrinter::ReturnSale, 0x82, 233}, Case{&TFiscalPrinter::Storno, 0x84, 233}}) {
    ASSERT_EQ((printer.*test.line)(), 0) << test.code;
    EXPECT_EQ(Last(test.code).size(), 20 + test.text) << test.code;
  }
  printer.ItemNameLength = 10;
  ASSERT_EQ(printer.Sale2(), 0);
  EXPECT_EQ(printer.StringForPrinting, QString(10, u'a')) << "the cut value stays";
}

TEST_F(Receipts, BadInputSendsNothing) {
  struct Case {
    std::function<void(TFiscalPrinter&)> set;
    int (TFiscalPrinter::*operation)();
    QString name;
  };
  const Case cases[] = {
      {[](TFiscalPrinter& p) { p.Quantity = -1; }, &TFiscalPrinter::Sale2, u"Quantity"_s},
      {[](TFiscalPrinter& p) { p.Department = 256; }, &TFiscalPrinter::Sale2, u"Department"_s},
      {[](TFiscalPrinter& p) { p.Tax3 = 300; }, &TFiscalPrinter::Storno, u"Tax3"_s},
      {[](TFiscalPrinter& p) { p.Summ2 = Currency(-1); }, &TFiscalPrinter::CloseCheck, u"Summ2"_s},
      {[](TFiscalPrinter& p) { p.DiscountOnCheck = 101; }, &TFiscalPrinter::CloseCheck, u"DiscountOnCheck"_s},
      {[](TFiscalPrinter& p) { p.OperationType = 4; }, &TFiscalPrinter::ExcisableOperation,
       u"OperationType"_s},
      {[](TFiscalPrinter& p) { p.OperationType = 20; }, &TFiscalPrinter::ExcisableOperation,
       u"OperationType"_s},
      {[](TFiscalPrinter& p) { p.OperationType = 2; }, &TFiscalPrinter::JournalOperation, u"OperationType"_s},
      {[](TFiscalPrinter& p) { p.WareCode = 0; }, &TFiscalPrinter::UpdateWare, u"WareCode"_s},
  };
  for (const Case& test : cases) {
    TFiscalPrinter engine;
    engine.SetModelsFolder(TestPath());
    MemoryDevice quiet;
    quiet.Answer(0xFC, MetricsAnswer());
    quiet.Answer(0x11, LongStatusAnswer());
    engine.SetDriverFactory(
        [&](int32_t, TConnectionParams*) { return std::make_unique<MemoryDriver>(quiet); });
    engine.Quantity = 1;
    test.set(engine);
    EXPECT_EQ((engine.*test.operation)(), -9) << test.name;
    EXPECT_TRUE(engine.ResultCodeDescription.contains(test.name)) << engine.ResultCodeDescription;
    for (const QByteArray& sent : quiet.received) {
      EXPECT_TRUE(CommandCode(sent) == 0xFC || CommandCode(sent) == 0x11) << test.name;
    }
  }
}

TEST_F(Receipts, TheExciseOperationTakesItsTypesAndAppendsTheBarcode) {
  for (int type : {3, 16}) {
    printer.OperationType = type;
    printer.BarCode = u"46"_s;
    ASSERT_EQ(printer.ExcisableOperation(), 0) << type;
    EXPECT_TRUE(Last(0x8F).endsWith(QByteArray(40, '\0') + "46"));
    EXPECT_EQ(static_cast<uint8_t>(Last(0x8F)[5]), type);
  }
  printer.StringForPrinting = QString(213, u'x');
  printer.BarCode = QString(73, u'7');
  ASSERT_EQ(printer.ExcisableOperation(), 0);
  EXPECT_LE(Last(0x8F).size(), 255) << "fits one frame";
  EXPECT_TRUE(Last(0x8F).endsWith(QByteArray(73, '7')));
}

TEST_F(Receipts, TheExFormSendsOneLineOfTheProductAndRestoresTheInput) {
  printer.TestMode = true;
  printer.ModelID = 9;  // 32 characters a line
  printer.Quantity = 2.5;
  printer.Price = 10;
  printer.StringForPrinting = u"Long loaf of rye bread, sliced"_s;
  ASSERT_EQ(printer.BuyEx(), 0);
  const QByteArray sent = Last(0x81);
  EXPECT_EQ(sent.mid(5, 5), Hex("e803000000")) << "quantity 1";
  EXPECT_EQ(sent.mid(10, 5), Hex("c409000000")) << "price 25.00";
  const QByteArray text = sent.mid(20).replace('\0', "");
  EXPECT_EQ(text, QByteArray("Long loaf of ry 2.500000 X 10.00"));
  EXPECT_EQ(text.size(), 32) << "cut so that the line is the width";
  EXPECT_EQ(printer.Quantity, 2.5);
  EXPECT_EQ(printer.Price, 10);
  EXPECT_EQ(printer.StringForPrinting, u"Long loaf of rye bread, sliced");
}

TEST_F(Receipts, OutsideTestModeTheExFormTakesTheWidthOfTheLogicalDevice) {
  printer.GetDevices().LD.LDCharLineLength = 24;
  printer.Quantity = 2;
  printer.Price = 10;
  printer.StringForPrinting = u"Rye bread"_s;
  ASSERT_EQ(printer.SaleEx(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(Last(0x80).mid(20).replace('\0', ""), QByteArray("Rye bre 2.000000 X 10.00"));
}

TEST_F(Receipts, TheExFormConvertsTheNameToTheDeviceCodePageOnce) {
  printer.TestMode = true;
  printer.ModelID = 9;
  printer.CodePage = 2;
  printer.Quantity = 1;
  printer.Price = 1;
  const QString name = u"Հաց"_s;
  ASSERT_NE(printer.StrToDevice(FromAnsi(printer.StrToDevice(name))), printer.StrToDevice(name))
      << "a second conversion would show";
  printer.StringForPrinting = name;
  ASSERT_EQ(printer.SaleEx(), 0);
  EXPECT_TRUE(Last(0x80).mid(20).startsWith(printer.StrToDevice(name)));
}

TEST_F(Receipts, WithoutTheTestModeTheExFormNeedsTheLineWidthAndChangesNothing) {
  printer.Quantity = 3;
  printer.StringForPrinting = u"Milk"_s;
  device.Answer(0x26, Hex("2637"));  // the font query that measures the line is refused
  EXPECT_EQ(printer.SaleEx(), 0x37);
  EXPECT_EQ(printer.Quantity, 3);
  EXPECT_EQ(printer.StringForPrinting, u"Milk");
  EXPECT_EQ(device.Count(0x80), 0);
}

TEST_F(Receipts, WareCodesGoByTheWarePathOnlyOnModelsThatKeepWares) {
  printer.Quantity = 1;
  printer.UseWareCode = true;
  printer.WareCode = 42;
  printer.Department = 3;
  ASSERT_EQ(printer.Sale2(), 0);
  EXPECT_EQ(static_cast<uint8_t>(Last(0x80)[15]), 3) << "no ware path on this model";
  printer.GetPrinterModel().SetParamValue(CapTillBase, Variant(true));
  ASSERT_EQ(printer.Sale2(), 0);
  EXPECT_EQ(static_cast<uint8_t>(Last(0x80)[15]), 0xFF);
  EXPECT_EQ(Last(0x80).mid(20), QByteArray("0042") + QByteArray(36, '\0'));
}

TEST_F(Receipts, AClosedShiftIsOpenedBeforeAPurchaseButNotBeforeASale2) {
  device.Answer(0x10, Hex("1000 1e0000 04") + QByteArray(11, '\0'));  // mode 4: shift closed
  printer.Quantity = 1;
  ASSERT_EQ(printer.Sale2(), 0);
  EXPECT_EQ(device.Count(0xE0), 0);
  ASSERT_EQ(printer.Buy(), 0);
  EXPECT_EQ(device.Count(0xE0), 1);
  device.Answer(0xE0, Hex("e037"));
  ASSERT_EQ(printer.ReturnSale(), 0) << "0x37 counts as opened";
  device.Answer(0xE0, Hex("e016"));
  EXPECT_EQ(printer.Buy(), 0x16);
  EXPECT_EQ(device.Count(0x81), 1) << "no line after a failed shift";
  printer.AutoOpenSession = false;
  EXPECT_EQ(printer.Buy(), 0);
}

TEST_F(Receipts, MobilePaymentIsNotSentAsASale) {
  printer.MobilePayEnabled = true;
  printer.Department = 5;
  printer.PayDepartment = 5;
  printer.Quantity = 1;
  EXPECT_EQ(printer.Sale(), -12);
  EXPECT_EQ(device.Count(0x80), 0);
}

TEST_F(Receipts, ClosingGivesTheChange) {
  device.Answer(0x85, Hex("8500 1e 8813000000"));
  printer.Summ1 = Currency(100);
  ASSERT_EQ(printer.CloseCheck(), 0);
  EXPECT_EQ(printer.Change, Currency(50));
  EXPECT_EQ(Last(0x85).size(), 5 + 4 * 5 + 2 + 4 + 40);
}

TEST_F(Receipts, TheSysAdminCancelRetriesOnlyForAnotherOperatorsReceipt) {
  device.Answer(0x88, Hex("8800 1e"));
  EXPECT_EQ(printer.SysAdminCancelCheck(), 0);
  EXPECT_EQ(device.Count(0x88), 1);
  device.Answer(0x88, Hex("8859"));
  EXPECT_EQ(printer.CancelCheck(), 0x59);
  EXPECT_EQ(device.Count(0x88), 2) << "a plain cancel does not retry";

  // Another operator's receipt: the passwords of table 2 are tried in turn with the caller's
  // password for each read, until one cancels it.
  device.received.clear();
  device.Answer(
      0x2E, Hex("2e00") + QByteArray("PASSWORD").leftJustified(40, '\0') + Hex("00 04 00000000 ffffffff"));
  device.AnswerInTurn(0x1F, {Hex("1f00 01000000"), Hex("1f00 02000000"), Hex("1f00 03000000")});
  device.AnswerInTurn(0x88, {Hex("8859"), Hex("8859"), Hex("8859"), Hex("8800 1e")});
  EXPECT_EQ(printer.SysAdminCancelCheck(), 0);
  std::vector<QByteArray> passwords;
  for (const QByteArray& sent : device.received) {
    if (CommandCode(sent) == 0x88 || CommandCode(sent) == 0x1F) passwords.push_back(sent.mid(1, 4));
  }
  EXPECT_THAT(passwords,
              ::testing::ElementsAre(Hex("01000000"), Hex("01000000"), Hex("01000000"), Hex("01000000"),
                                     Hex("02000000"), Hex("01000000"), Hex("03000000")));
  EXPECT_EQ(printer.FPassword, 1) << "the caller's password is back";
  EXPECT_EQ(printer.TableNumber, 2);
  EXPECT_EQ(printer.RowNumber, 3);

  // It gives up after operator 29 even while the device still refuses.
  device.received.clear();
  device.Answer(0x1F, Hex("1f00 05000000"));
  device.Answer(0x88, Hex("8859"));
  EXPECT_EQ(printer.SysAdminCancelCheck(), 0x59);
  EXPECT_EQ(device.Count(0x88), 30);
  EXPECT_EQ(device.Count(0x1F), 29);
}

TEST_F(Receipts, TheShiftIsOpenedWithTheDriversMarkInTableTwentyFive) {
  device.Answer(0x2E, Hex("2e00") + QByteArray("MARK").leftJustified(40, '\0') + Hex("01 40"));
  device.Answer(0x1E, Hex("1e00"));
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(device.Count(0x1E), 1);
  EXPECT_THAT(device.Codes(), ::testing::Contains(0xE0));
  const QByteArray cell = Last(0x1E);
  EXPECT_EQ(cell.mid(5, 4), Hex("19 0100 01"));
  EXPECT_TRUE(cell.mid(9).startsWith("fiskora ")) << cell.mid(9).constData();

  // A register without the table still opens the shift.
  device.Answer(0x1E, Hex("1e02"));
  EXPECT_EQ(printer.OpenSession(), 0);
}

TEST_F(Receipts, CommandsOfTheOilAndCorrectionFamiliesSendNothing) {
  EXPECT_EQ(printer.CardPayProperties(), 0);
  for (auto operation : {&TFiscalPrinter::Correction, &TFiscalPrinter::OilSale, &TFiscalPrinter::LaunchRK,
                         &TFiscalPrinter::GetLiterSumCounter}) {
    EXPECT_EQ((printer.*operation)(), -12);
  }
  EXPECT_TRUE(device.received.empty());
}

}  // namespace
}  // namespace tillon::driver
