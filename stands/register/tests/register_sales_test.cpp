/*
 * Sells, returns, moves cash and closes shifts on a FiscalRegister by raw commands, and checks the
 * answers against the drawer, the shift totals, the mode and the tape. Small builders lay out the
 * fixed-width fields, with amounts in kopecks and the low byte first. A receipt opens with its
 * first line, belongs to the operator who began it and outlives a refused close. The steps of a
 * test share one register, so an expected figure depends on the commands before it. The last test
 * sells through the two-byte drive commands and looks into the stored document's tags.
 */
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/testing/testing.h"
#include "stands/register/fiscal_register.h"

namespace tillon::stand {
namespace {

QByteArray Le(uint64_t value, int size) {
  QByteArray bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}
QByteArray Text(const QString& text) {
  QByteArray bytes = ToAnsi(text);
  return bytes + QByteArray(40 - bytes.size(), '\0');
}
// A line of `code`: quantity in thousandths, price in kopecks.
QByteArray Line(uint8_t code, uint64_t quantity, uint64_t price, const QString& name, uint32_t password = 1) {
  // The command is 60 bytes: the code, 4 of password, 5 of quantity, 5 of price, the byte 01, four
  // zeros and 40 of name. The code sets the kind of receipt: 80 a sale, 81 a purchase, 82 a
  // return.
  return QByteArray(1, static_cast<char>(code)) + Le(password, 4) + Le(quantity, 5) + Le(price, 5) +
         Hex("01") + Hex("00000000") + Text(name);
}
// Four payments of five bytes follow the password, cash first and card second. The discount is in
// hundredths of a per cent, so 1000 means 10.00; a negative one would go out in two's complement,
// -1 as ff ff.
QByteArray Close(uint64_t cash, uint64_t card = 0, int16_t discount = 0, uint32_t password = 1) {
  return Hex("85") + Le(password, 4) + Le(cash, 5) + Le(card, 5) + Le(0, 5) + Le(0, 5) +
         Le(static_cast<uint16_t>(discount), 2) + Hex("00000000") + Text({});
}
QByteArray Plain(uint8_t code, uint32_t password = 30) {
  return QByteArray(1, static_cast<char>(code)) + Le(password, 4);
}
QByteArray WithSum(uint8_t code, uint64_t sum, uint32_t password = 30) {
  return Plain(code, password) + Le(sum, 5);
}
// Holds for commands with a one byte code. In a drive answer index 1 is the second code byte, so
// the last test brings its own reader.
uint8_t Error(const QByteArray& answer) { return static_cast<uint8_t>(answer[1]); }

TEST(RegisterSales, ASaleWithADiscountClosesWithChangeAndTheTotalsAgree) {
  ManualClock clock;
  FiscalRegister device;
  ASSERT_EQ(Error(device.Execute(Plain(0xE0))), kOk);
  // The modes met in these tests are 2 for an open shift, 8 for an open receipt, 3 for a shift
  // past 24 hours and 4 for a closed one.
  EXPECT_EQ(device.Mode(), 2);
  ASSERT_EQ(Error(device.Execute(Line(0x80, 1500, 1234, u"Хлеб"_s))), kOk);  // 18.51
  EXPECT_EQ(device.Mode(), 8);
  ASSERT_EQ(Error(device.Execute(Line(0x80, 2000, 5000, u"Молоко"_s))), kOk);  // 100.00
  // 18.51 and 100.00 make 118.51; this discount of 8.51 brings the receipt to a round 110.00, the
  // subtotal that 89 answers next.
  ASSERT_EQ(Error(device.Execute(Hex("86") + Le(1, 4) + Le(851, 5) + Hex("00000000") + Text({}))), kOk);
  EXPECT_EQ(device.Execute(Plain(0x89, 1)), Hex("8900 01") + Le(11000, 5));
  EXPECT_EQ(Error(device.Execute(Close(10000))), kPaidTooLittle);
  EXPECT_TRUE(device.ReceiptOpen()) << "a refused close leaves the receipt open";
  // The answer carries the operator's number and the change: 20000 - 11000 = 9000. The drawer
  // therefore gains 11000, not the 20000 handed over.
  EXPECT_EQ(device.Execute(Close(20000)), Hex("8500 01") + Le(9000, 5));
  EXPECT_EQ(device.Mode(), 2);
  EXPECT_EQ(device.Cash(), 11000);
  EXPECT_EQ(device.ShiftTotal(0), 11000);

  const std::vector<QString>& tape = device.Tape();
  const QString text = QStringList(tape.begin(), tape.end()).join(u'\n');
  EXPECT_TRUE(text.contains(u"Хлеб\n  1.500 X 12.34")) << text;
  EXPECT_TRUE(text.contains(u"ИТОГ")) << text;
  // The change, then the drive's document number and sign, then the rule.
  EXPECT_TRUE(tape[tape.size() - 4].startsWith(u"СДАЧА") && tape[tape.size() - 4].endsWith(u"=90.00"))
      << text;
  EXPECT_TRUE(tape[tape.size() - 3].startsWith(u"ФД") && tape[tape.size() - 2].startsWith(u"ФП")) << text;
}

TEST(RegisterSales, CashMovesThroughTheDrawerAndTheZReportClosesTheShift) {
  ManualClock clock;
  FiscalRegister device;
  EXPECT_EQ(device.Execute(WithSum(0x50, 50000)), Hex("5000 1e") + Le(2, 2));
  // The drawer holds 50000, so 60000 is refused and nothing is taken; the 20000 after it leaves
  // 30000.
  EXPECT_EQ(Error(device.Execute(WithSum(0x51, 60000))), kCashShort);
  ASSERT_EQ(Error(device.Execute(WithSum(0x51, 20000))), kOk);
  EXPECT_EQ(device.Cash(), 30000);
  // A return pays out of the drawer, and not more than is in it.
  ASSERT_EQ(Error(device.Execute(Line(0x82, 1000, 40000, u"Чайник"_s))), kOk);
  EXPECT_EQ(Error(device.Execute(Close(40000))), kCashShort);
  // The refused close left the 400.00 return open. Without this cancel the next line would join
  // it, and the close with 10000 would not cover both.
  ASSERT_EQ(Error(device.Execute(Plain(0x88, 1))), kOk);
  ASSERT_EQ(Error(device.Execute(Line(0x82, 1000, 10000, u"Чашка"_s))), kOk);
  ASSERT_EQ(Error(device.Execute(Close(10000))), kOk);
  // 30000 less the 10000 paid back. Shift total 2 counts returns, as total 0 counts sales.
  EXPECT_EQ(device.Cash(), 20000);
  EXPECT_EQ(device.ShiftTotal(2), 10000);

  EXPECT_EQ(Error(device.Execute(Plain(0x41, 1))), kWrongPassword) << "a cashier does not close the shift";
  // The report of 40 leaves the shift open, or the 41 after it would be refused as kShiftClosed.
  ASSERT_EQ(Error(device.Execute(Plain(0x40))), kOk);
  ASSERT_EQ(Error(device.Execute(Plain(0x41))), kOk);
  EXPECT_EQ(device.Mode(), 4);
  EXPECT_EQ(device.SessionNumber(), 1);
  EXPECT_EQ(device.ShiftTotal(2), 0);
  EXPECT_EQ(device.Cash(), 0) << "table 1 clears the cash with the shift";
  EXPECT_EQ(Error(device.Execute(Plain(0x41))), kShiftClosed);
}

TEST(RegisterSales, RefusesWhatARegisterRefuses) {
  ManualClock clock;
  {
    FiscalRegister second(ModelFamily::kSecond);
    EXPECT_EQ(Error(second.Execute(Line(0x80, 1000, 100, u"a"_s))), kShiftClosed) << "needs an open shift";
  }
  FiscalRegister device;
  ASSERT_EQ(Error(device.Execute(Line(0x80, 1000, 100, u"a"_s))), kOk) << "the classic one opens it";
  EXPECT_EQ(Error(device.Execute(Line(0x81, 1000, 100, u"b"_s))), kWrongMode) << "a purchase in a sale";
  // The last argument is the password: operator 2 can neither add to the receipt that operator 1
  // began nor cancel it.
  EXPECT_EQ(Error(device.Execute(Line(0x80, 1000, 100, u"b"_s, 2))), kOtherOperator);
  EXPECT_EQ(Error(device.Execute(Plain(0x88, 2))), kOtherOperator);
  EXPECT_EQ(Error(device.Execute(WithSum(0x50, 100))), kReceiptOpen);
  EXPECT_EQ(Error(device.Execute(Plain(0x40))), kReceiptOpen);
  // The card sum of 200 exceeds the receipt's 100. Cash may exceed the total, as change can be
  // given for it.
  EXPECT_EQ(Error(device.Execute(Close(0, 200))), kNonCashTooMuch);
  EXPECT_EQ(Error(device.Execute(Line(0x80, 1000, 100, u"c"_s, 31))), kWrongPassword);
  // Cash of 100 covers just the first line, so this success also shows that the refused lines
  // added nothing.
  ASSERT_EQ(Error(device.Execute(Close(100))), kOk);
  EXPECT_EQ(Error(device.Execute(Plain(0x89, 1))), kWrongMode) << "no receipt";

  // The clock is not handed to the register, yet moving it ages the open shift past its 24 hours.
  // Selling is then refused until 41 closes the shift and a new one is opened.
  clock.Advance(Milliseconds(25h));
  EXPECT_EQ(device.Mode(), 3);
  EXPECT_EQ(Error(device.Execute(Line(0x80, 1000, 100, u"d"_s))), kShiftOver24Hours);
  ASSERT_EQ(Error(device.Execute(Plain(0x41))), kOk) << "the shift can still be closed";
  ASSERT_EQ(Error(device.Execute(Plain(0xE0))), kOk);
  EXPECT_EQ(Error(device.Execute(Plain(0xE0))), kWrongMode) << "open already";
}

TEST(RegisterSales, ADiscountOnTheWholeReceiptLowersItsTotal) {
  ManualClock clock;
  FiscalRegister device;
  ASSERT_EQ(Error(device.Execute(Line(0x80, 1000, 10000, u"a"_s))), kOk);
  // Ten per cent of 10000 is 1000, which leaves 9000 to pay; the 1000 in the answer is the change
  // from 10000.
  EXPECT_EQ(device.Execute(Close(10000, 0, 1000)), Hex("8500 01") + Le(1000, 5)) << "10.00 per cent";
  EXPECT_EQ(device.ShiftTotal(0), 9000);
}

// A drive close keeps cash, electronic money and a prepayment set against the receipt apart in the
// receipt's tags, as the drive reports them to the operator.
TEST(RegisterSales, ADriveCloseKeepsCashCardAndPrepaymentApart) {
  FiscalRegister device;
  ASSERT_EQ(Error(device.Execute(Plain(0xE0))), kOk);
  // The drive's commands answer their two code bytes before the error byte.
  const auto drive_error = [](const QByteArray& answer) { return static_cast<uint8_t>(answer[2]); };
  // The quantity here has six decimals, not three: 1000000 is one piece, so the receipt comes to
  // the price of 6000.
  ASSERT_EQ(drive_error(device.Execute(Hex("ff46") + Le(1, 4) + Hex("01") + Le(1000000, 6) + Le(6000, 5) +
                                       Hex("ffffffffff ffffffffff 20 01 04 01") + ToAnsi(u"Хлеб"_s))),
            kOk);
  // The three payments add up to 6000, the exact total. The close has a place for all 16, so the
  // unused ones must be zero and are sent too.
  std::array<uint64_t, 16> sums{};
  sums[0] = 1000;   // cash
  sums[1] = 2000;   // electronic
  sums[13] = 3000;  // the prepayment
  QByteArray close = Hex("ff45") + Le(1, 4);
  for (const uint64_t sum : sums) close += Le(sum, 5);
  close += Hex("00") + QByteArray(30, '\0') + Hex("01");
  ASSERT_EQ(drive_error(device.Execute(close)), kOk);
  const QByteArray& tlv = device.DriveDocuments().back().tlv;
  // Walks the tags in order: two bytes of tag, two of length, then the value, all low byte first.
  // A missing tag gives -1, which no sum here can equal. The bytes fc 03 02 00 70 17 are tag 1020
  // with length 2 and value 0x1770, that is 6000.
  const auto value = [&](uint16_t wanted) {
    for (qsizetype at = 0; at + 4 <= tlv.size();) {
      const auto byte = [&](qsizetype i) { return static_cast<uint8_t>(tlv[i]); };
      const int length = byte(at + 2) | (byte(at + 3) << 8);
      if ((byte(at) | (byte(at + 1) << 8)) == wanted) {
        uint64_t number = 0;
        // Goes from the last byte down, as the highest comes last: 17 first, then 0x1700 | 0x70.
        for (int i = length - 1; i >= 0; --i) number = (number << 8) | byte(at + 4 + i);
        return static_cast<int64_t>(number);
      }
      at += 4 + length;
    }
    return int64_t{-1};
  };
  EXPECT_EQ(value(1020), 6000);
  EXPECT_EQ(value(1031), 1000);
  EXPECT_EQ(value(1081), 2000);
  EXPECT_EQ(value(1215), 3000);
  // Of the three payments just the cash reaches the drawer.
  EXPECT_EQ(device.Cash(), 1000);
}

}  // namespace
}  // namespace tillon::stand
