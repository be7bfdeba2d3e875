// The frame codec, and a receipt in each protocol as the receiver gets it.
#include "driver/plugins/cash_control/cash_frame.h"
#include "driver/plugins/cash_control/tests/cash_control_fixture.h"

namespace tillon::driver {
namespace {

// Checks how one frame is encoded, then the frames or text lines that each of the three protocols
// sends for real commands. Each protocol test picks its protocol, connects to the stand, runs
// sales or cash operations and splits what the receiver got into fields. Fields are found by
// position, and the event type sits at index 1 in protocol 1.31 but at index 2 in 2.11, where the
// version comes before it. Received, Frames and Lines empty the receiver, so tests call them
// midway to drop traffic they don't examine.
TEST(CashControlFrame, FieldsAreJoinedClosedAndCheckedAsReceiversExpect) {
  TCashControlFrame frame;
  frame.Add(u"#CREP"_s);
  frame.AddInt(1001);
  frame.Add(u"X"_s);
  // The checksum is the XOR of what follows "#CREP;" up to and including "*". The four digits of
  // 1001 cancel out, which leaves 0x3B ^ 0x58 ^ 0x2A = 0x49.
  EXPECT_EQ(frame.Encode(), QByteArray("#CREP;1001;X*49\r\n"));

  frame.Clear();
  frame.Add(u"#CREP"_s);
  frame.AddStr(u"Я;"_s);  // a ";" in a text goes unescaped
  frame.AddSumm(-5);
  frame.AddQuantity(0.25);
  frame.AddDate(DateTime::Make(2024, 3, 5, 10, 20, 30));
  const QByteArray wire = frame.Encode();
  // The checksum counts the low byte of each UTF-16 unit: "Я" is 0x2F there, 0x9F on the wire.
  uint8_t units = 0, bytes = 0;
  const QString body = u"#CREP;\"Я;\";-5.00;0.250;05032024102030*"_s;
  // Index 6 is the first character after "#CREP;".
  for (qsizetype i = 6; i < body.size(); ++i) units ^= static_cast<uint8_t>(body[i].unicode());
  for (qsizetype i = 6; i < body.size(); ++i) bytes ^= static_cast<uint8_t>(ToOem(body)[i]);
  // If both sums were equal, the next check could not tell which of them the encoder uses.
  ASSERT_NE(units, bytes);
  EXPECT_EQ(wire, ToOem(body) + QByteArray::number(units, 16).toUpper().rightJustified(2, '0') + "\r\n");
  // Index 6 holds the opening quote, so the letter is at index 7.
  EXPECT_EQ(static_cast<uint8_t>(wire[7]), 0x9F) << "code page 866 on the wire";
}

class Protocol131 : public CashControlOnStand {};

TEST_F(Protocol131, ASaleAndItsClosingAsFrames) {
  UseProtocol(0);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Received();
  Sell(2, 45.50, u"Кофе"_s);
  Close(Currency(100));
  const std::vector<QString> frames = Frames();
  // This protocol sends the payment, 2024, before the total, 2022; protocol 2.11 has them the
  // other way round.
  EXPECT_EQ(Types(frames, 1), (std::vector<QString>{u"1001"_s, u"2000"_s, u"2002"_s, u"2018"_s, u"2024"_s,
                                                    u"2022"_s, u"2025"_s, u"2001"_s}));
  const QStringList sale = OfType(frames, u"2002"_s, 1).at(0);
  EXPECT_EQ(sale[2], u"\"КОРВЕЛ-Т\"");
  EXPECT_EQ(sale[7], u"1") << "operator 1";
  EXPECT_EQ(sale[9], u"1") << "operator type";
  EXPECT_EQ(sale[10], u"1") << "a sale brings money in";
  // Two at 45.50 make 91.00. The name is in quotes here, while protocol 2.11 sends it bare.
  EXPECT_EQ(sale.mid(15, 5), (QStringList{u"\"Кофе\""_s, u"45.50"_s, u"2.000"_s, u"91.00"_s, u"0.00"_s}));
  const QStringList payment = OfType(frames, u"2024"_s, 1).at(0);
  EXPECT_EQ(payment.mid(12, 6), (QStringList{u"91.00"_s, u"0.00"_s, u"1"_s, u""_s, u""_s, u"100.00"_s}));
  // 100.00 paid for 91.00 leaves 9.00.
  EXPECT_EQ(payment[18], u"9.00") << "the change";
  EXPECT_EQ(OfType(frames, u"2018"_s, 1).at(0)[12], u"0.00") << "the subtotal's own frame comes first";
}

TEST_F(Protocol131, AnOperatorChangeLeavesTheOldOneAndEntersTheNew) {
  UseProtocol(0);
  ASSERT_EQ(printer.Connect(), 0);
  Sell(1, 10, u"Хлеб"_s);
  Close(Currency(10));
  // Drops the first operator's login and receipt, so that the logout must be the first frame read
  // below.
  Received();
  printer.Set_Password(2);
  Sell(1, 10, u"Хлеб"_s);
  const std::vector<QString> frames = Frames();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(Types(frames, 1).at(0), u"1003");
  EXPECT_EQ(frames[0].split(u';')[7], u"1");
  EXPECT_EQ(Types(frames, 1).at(1), u"1001");
  EXPECT_EQ(frames[1].split(u';')[7], u"2");
}

TEST_F(Protocol131, ADiscountOnTheCheckComesBeforeThePaymentsAndCashInCarriesTheLastDocument) {
  UseProtocol(0);
  ASSERT_EQ(printer.Connect(), 0);
  Sell(1, 200, u"Сыр"_s);
  printer.DiscountOnCheck = 10;
  Close(Currency(200));
  // Set back to 0 so that the discount belongs to the closing alone.
  printer.DiscountOnCheck = 0;
  printer.Summ1 = Currency(50);
  ASSERT_EQ(printer.CashIncome(), 0) << printer.ResultCodeDescription;
  const std::vector<QString> frames = Frames();
  const std::vector<QString> types = Types(frames, 1);
  const auto discount = std::find(types.begin(), types.end(), u"2027"_s);
  ASSERT_NE(discount, types.end());
  // Compares the first 2027 with the first 2024, because the order of the frames is what matters
  // here.
  EXPECT_LT(discount - types.begin(), std::find(types.begin(), types.end(), u"2024"_s) - types.begin());
  // 10 % of 200.00.
  EXPECT_EQ(OfType(frames, u"2027"_s, 1).at(0)[15], u"20.00") << "10 % of the subtotal";
  const QStringList sale = OfType(frames, u"2002"_s, 1).at(0);
  const QStringList cash_in = OfType(frames, u"3002"_s, 1).at(0);
  EXPECT_EQ(cash_in.mid(10, 2), sale.mid(10, 2)) << "the document type and number of the last document begun";
  EXPECT_EQ(cash_in[13], u"50.00");
}

class Protocol211 : public CashControlOnStand {};

TEST_F(Protocol211, AnOperatorChangeLogsTheOldCashierOutAndTheNewOneIn) {
  UseProtocol(2);
  ASSERT_EQ(printer.Connect(), 0);
  Sell(1, 10, u"Хлеб"_s);
  Close(Currency(10));
  Received();
  printer.Set_Password(2);
  Sell(1, 10, u"Хлеб"_s);
  const std::vector<QString> frames = Frames();
  const std::vector<QString> types = Types(frames, 2);
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types[0], u"1003");
  EXPECT_EQ(frames[0].split(u';')[8], u"1");
  EXPECT_EQ(types[1], u"1001");
  EXPECT_EQ(frames[1].split(u';')[8], u"2");
  // Later frames of the same operator must not log in again, so there is one 1001 for the whole
  // sale.
  EXPECT_EQ(std::count(types.begin(), types.end(), u"1001"_s), 1);
  EXPECT_EQ(OfType(frames, u"2002"_s, 2).at(0)[8], u"2");
}

TEST_F(Protocol211, AReceiptWithTwoPaymentsInTheProtocolsOrder) {
  UseProtocol(2);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Received();
  Sell(2, 45.50, u"Кофе"_s);
  // The cash and card sums add up to the 91.00 of the sale, so there is no change.
  Close(Currency(50), Currency(41));
  const std::vector<QString> frames = Frames();
  EXPECT_EQ(Types(frames, 2), (std::vector<QString>{u"1001"_s, u"2000"_s, u"2002"_s, u"2018"_s, u"2022"_s,
                                                    u"2024"_s, u"2024"_s, u"2025"_s, u"2001"_s}));
  const QStringList sale = OfType(frames, u"2002"_s, 2).at(0);
  EXPECT_EQ(sale[1], u"211");
  EXPECT_EQ(sale[8], u"1") << "the cashier";
  // The eleven header fields and the three document fields fill 0 to 13, and -1 with two blanks
  // fills 14 to 16, which puts the goods name at 17. The last value, 0.00, is the receipt total,
  // not yet known during a sale.
  EXPECT_EQ(sale.mid(17, 6),
            (QStringList{u"Кофе"_s, u"45.50"_s, u"2.000"_s, u"91.00"_s, u"810"_s, u"0.00"_s}));
  const std::vector<QStringList> payments = OfType(frames, u"2024"_s, 2);
  EXPECT_EQ(payments[0].mid(14, 4), (QStringList{u"810"_s, u"91.00"_s, u"0.00"_s, u"1"_s}));
  EXPECT_EQ(payments[0][24], u"50.00");
  EXPECT_EQ(payments[1][17], u"2");
  EXPECT_EQ(payments[1][24], u"41.00");
  // The cash sum is 50.00, so 91.00 shows that the total came from the subtotal query and not from
  // the fallback in CloseCheck.
  EXPECT_EQ(OfType(frames, u"2022"_s, 2).at(0)[15], u"91.00") << "the subtotal asked before the closing";
  // The error code is the last field before the "*" of the checksum, and 0 means success.
  for (const QString& frame : frames) EXPECT_TRUE(frame.section(u'*', 0, 0).endsWith(u";0")) << frame;
}

TEST_F(Protocol211, ARefusedSaleIsReportedWithItsError) {
  UseProtocol(2);
  ASSERT_EQ(printer.Connect(), 0);
  Sell(1, 10, u"Хлеб"_s);
  // Drops the frames of the accepted sale; the counts below are for the refused one.
  Received();
  printer.Quantity = 1;
  printer.Price = 10;
  printer.Set_Password(2);  // another operator's receipt is open: the register refuses
  const int rc = printer.Sale();
  ASSERT_GT(rc, 0);
  const std::vector<QString> frames = Frames();
  const std::vector<QStringList> sales = OfType(frames, u"2002"_s, 2);
  ASSERT_EQ(sales.size(), 1u);
  // The register's own code must reach the frame even though building it may involve queries that
  // succeed.
  EXPECT_EQ(sales[0].last().section(u'*', 0, 0), QString::number(rc));
  // The command failed and the first operator's receipt is still open; either is enough for
  // OpenReceipt to send nothing.
  EXPECT_TRUE(OfType(frames, u"2000"_s, 2).empty());
}

class PosControl : public CashControlOnStand {};

TEST_F(PosControl, TheReceiptAsTheRegisterPrintsIt) {
  UseProtocol(1);
  printer.SetPosControlReceiptSeparator(u"----"_s);
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Received();
  Sell(2, 45.50, u"Кофе"_s);
  printer.DiscountOnCheck = 10;
  Close(Currency(100));
  const std::vector<QString> lines = Lines();
  // Expected lines are padded to the print width of the connected model, so no width is fixed in
  // the test.
  const int width = GetDefaultPrintWidth(printer.FUModel);
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], u"");
  EXPECT_EQ(lines[1], u"----");
  EXPECT_TRUE(lines[2].startsWith(u"ККМ ")) << lines[2];
  EXPECT_EQ(lines[4], FormatStr(u"ПРОДАЖА"_s, u"№0001"_s, width));
  EXPECT_EQ(lines[5], u"Кофе");
  EXPECT_EQ(lines[6], FormatStr({}, u"2.000 X 45.50"_s, width));
  EXPECT_EQ(lines[7], FormatStr(u"01"_s, u"=91.00_А"_s, width));
  EXPECT_EQ(lines[9], FormatStr(u"ВСЕГО"_s, u"=91.00"_s, width));
  // 10 % of 91.00 is 9.10, which leaves 81.90 for the total on the next line.
  EXPECT_EQ(lines[10], FormatStr(u"СКИДКА 10.00 %"_s, u"=9.10_А"_s, width));
  EXPECT_EQ(lines[11], FormatStr(u"ИТОГ"_s, u"=81.90"_s, width));
  EXPECT_EQ(lines[12], FormatStr(u"НАЛИЧНЫМИ"_s, u"=100.00"_s, width));
}

TEST_F(PosControl, ACashInGetsItsHeaderAndARefusedCommandGivesNoLines) {
  UseProtocol(1);
  ASSERT_EQ(printer.Connect(), 0);
  Received();
  printer.Summ1 = Currency(250);
  ASSERT_EQ(printer.CashIncome(), 0) << printer.ResultCodeDescription;
  const std::vector<QString> lines = Lines();
  const int width = GetDefaultPrintWidth(printer.FUModel);
  // With no separator set, the heading moves up to index 1, right after the blank line.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], u"") << "no separator set: no separator line";
  EXPECT_TRUE(lines[1].startsWith(u"ККМ 12345678 ИНН 007700000000  #")) << "the INN to the model's 12 digits";
  EXPECT_EQ(lines[3], FormatStr(u"ВНЕСЕНИЕ"_s, u"№0001"_s, width))
      << "the register's count could not be read";
  EXPECT_EQ(lines[4], FormatStr({}, u"=250.00"_s, width));

  // The till was given 250, so paying out 100000 is refused, and a refused command must add
  // nothing to the text.
  printer.Summ1 = Currency(100000);
  EXPECT_GT(printer.CashOutcome(), 0) << "more than the till holds";
  EXPECT_TRUE(Lines().empty());
}

}  // namespace
}  // namespace tillon::driver
