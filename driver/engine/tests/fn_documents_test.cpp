/*
 * Runs the engine's receipt, registration, card and slip operations against a scripted device and
 * checks the bytes they send and the properties they fill. The fixture's constructor queues a
 * successful answer for the common commands, and a test replaces one by answering the same code
 * again. A test sets properties on the printer, calls an operation, then reads the newest frame of
 * a code back from the device's record. Properties, answers and recorded frames last through a
 * whole test, so later steps build on earlier ones and counts are compared with a value taken
 * before.
 */
#include <QFile>

#include "driver/engine/tests/engine_fixture.h"
#include "platform/testing/swaps.h"

namespace tillon::driver {
namespace {

class DriveDocuments : public EngineTest {
 protected:
  DriveDocuments() {
    device.Answer(0x11, LongStatusAnswer());                          // amounts in kopecks
    device.Answer(0x10, Hex("1000 1e 1000") + QByteArray(11, '\0'));  // kopecks, shift open
    // An answer of the 0xFF family repeats the sub-code and carries its error third, so 0x46 is
    // scripted under 0xFF46 as ff 46 00.
    for (uint8_t sub : {0x0D, 0x44, 0x46, 0x4B, 0x4E, 0x35}) {
      device.Answer(0xFF00 | sub, Hex("ff") + QByteArray(1, static_cast<char>(sub)) + Hex("00"));
    }
    // One-byte commands put the error second and operator 30 (1e) third; the six zero bytes give
    // operations that read a number something to cut.
    for (uint16_t code : {0x57, 0x8D, 0x70, 0x71, 0x74, 0x75, 0x76, 0x7A, 0x7D, 0x7E}) {
      device.Answer(code, QByteArray(1, static_cast<char>(code)) + Hex("00 1e 00000000 0000"));
    }
    // Goes out as four bytes, low byte first, hence the 1e000000 in the expected frames.
    printer.Set_Password(30);
  }
  // Searches from the end, so a repeated command yields its newest frame. Without a match the
  // result is empty, and indexing it would be out of range; callers first assert that the
  // operation succeeded.
  QByteArray Last(uint16_t code) const {
    for (auto it = device.received.rbegin(); it != device.received.rend(); ++it) {
      if (CommandCode(*it) == code) return *it;
    }
    return {};
  }
  // Runs `operation`; true when it failed with -9 naming `name` and sent nothing.
  bool Refused(int (TFiscalPrinter::*operation)(), const QString& name) {
    // Taken before the call. The && below runs left to right, so the second size is read after the
    // operation had its chance to send.
    const auto sent = device.received.size();
    return (printer.*operation)() == -9 && printer.ResultCodeDescription.contains(name) &&
           device.received.size() == sent;
  }
};

TEST_F(DriveDocuments, ALineCarriesTheTaxBitOfTax1) {
  printer.Quantity = 2;
  printer.Price = 10;
  printer.Summ1Enabled = true;
  printer.Summ1 = 20;
  printer.StringForPrinting = u"Milk"_s;
  // Taxes 1 to 6 become one bit, 1 << (Tax1 - 1): 3 gives 0x04 and 6 gives 0x20. Both 0 and 7 are
  // accepted and leave the byte zero.
  for (const auto& [tax, bits] :
       {std::pair{0, 0x00}, std::pair{1, 0x01}, std::pair{3, 0x04}, std::pair{6, 0x20}, std::pair{7, 0x00}}) {
    printer.Tax1 = tax;
    ASSERT_EQ(printer.FNOperation(), 0) << tax;
    // Byte 28 follows the code (2), password (4), type (1), quantity (6), price (5), sum (5) and
    // tax sum (5).
    EXPECT_EQ(static_cast<uint8_t>(Last(0xFF46)[2 + 4 + 1 + 6 + 5 + 5 + 5]), bits) << tax;
  }
  printer.Tax1 = 1;
  ASSERT_EQ(printer.FNOperation(), 0);
  // Quantity has six decimals, so 2 is 2000000 or 80841e; price 10 is 1000 kopecks or e803. The
  // tax sum, which was not set, goes as five ff bytes.
  EXPECT_EQ(Last(0xFF46), Hex("ff46 1e000000 00 80841e000000 e803000000 d007000000 ffffffffff 01 00 00 00") +
                              QByteArray("Milk"));
  printer.Summ1Enabled = false;
  // 256 does not fit the byte and is refused before a line is sent, which the unchanged count
  // shows.
  printer.Tax1 = 256;
  const int lines = device.Count(0xFF46);
  EXPECT_EQ(printer.FNOperation(), -9);
  EXPECT_EQ(device.Count(0xFF46), lines);
  printer.Tax1 = 0;
  ASSERT_EQ(printer.FNOperation(), 0);
  // With Summ1Enabled off the sum at byte 18 is all ff, even though Summ1 still holds 20.
  EXPECT_EQ(Last(0xFF46).mid(2 + 4 + 1 + 6 + 5, 5), Hex("ffffffffff"));
}

TEST_F(DriveDocuments, ALineSendsItsMeasureAndFractionAsLineTags) {
  // The tags of each 0xFF 0x4D frame, in order.
  const auto line_tags = [&] {
    std::vector<int> tags;
    for (const QByteArray& frame : device.received) {
      // The tag follows the code and password, low byte first: 0d 05 is 13 + 5 * 256 = 1293.
      if (CommandCode(frame) == 0xFF4D)
        tags.push_back(static_cast<uint8_t>(frame[6]) | static_cast<uint8_t>(frame[7]) << 8);
    }
    return tags;
  };
  device.Answer(0xFF4D, Hex("ff4d 00"));
  printer.Quantity = 0.5;
  printer.DivisionalQuantity = true;
  printer.Numerator = u"1"_s;
  printer.Denominator = u"2"_s;
  printer.MeasureUnit = 0;
  ASSERT_EQ(printer.FNOperation(), 0) << printer.ResultCodeDescription.toStdString();
  // 40420f is 1000000, one unit with six decimals, in place of the 0.5 in Quantity. MeasureUnit 0
  // adds no tag 2108.
  EXPECT_EQ(Last(0xFF46).mid(7, 6), Hex("40420f000000")) << "a fraction counts as one";
  EXPECT_EQ(line_tags(), (std::vector<int>{1293, 1294}));

  // The lambda walks the whole record, so the first line's tags would be counted again without
  // this.
  device.received.clear();
  printer.MeasureUnit = 11;
  // The measure is accepted and the numerator refused with 0x33, so 1294 is not sent and 0x33
  // becomes the result.
  device.AnswerInTurn(0xFF4D, {Hex("ff4d 00"), Hex("ff4d 33")});
  EXPECT_EQ(printer.FNOperation(), 0x33);
  EXPECT_EQ(line_tags(), (std::vector<int>{2108, 1293})) << "a refused numerator ends the line";
}

TEST_F(DriveDocuments, TheSessionOpensFirstAndARefusalThatItIsOpenCounts) {
  printer.AutoOpenSession = true;
  device.Answer(0x10, Hex("1000 1e 1000 04") + QByteArray(10, '\0'));  // closed
  // Error 0x37 on opening does not stop the operation: the line still goes out as the last
  // command.
  device.Answer(0xE0, Hex("e0 37"));
  printer.Quantity = 1;
  ASSERT_EQ(printer.FNOperation(), 0);
  EXPECT_EQ(device.Codes().back(), 0xFF46);
  EXPECT_EQ(device.Count(0xE0), 1);
  // Any doubt about the session ends here: 0x16 is returned as it came and the discount is never
  // sent.
  device.Answer(0xE0, Hex("e0 16"));
  EXPECT_EQ(printer.FNDiscountOperation(), 0x16);
  EXPECT_EQ(device.Count(0xFF0D), 0);
}

TEST_F(DriveDocuments, ClosingAndCorrection) {
  // Change is five bytes, e803 = 1000 kopecks = 10.00; then document 11 and the sign 0x12345678,
  // which is 305419896 in decimal.
  device.Answer(0xFF45, Hex("ff45 00 e803000000 0b000000 78563412"));
  printer.Summ1 = 100;
  ASSERT_EQ(printer.FNCloseCheckEx(), 0);
  EXPECT_EQ(printer.Change, Currency(10));
  EXPECT_EQ(printer.DocumentNumber, 11);
  EXPECT_EQ(printer.GetFiscalSignAsString(), u"305419896"_s);
  EXPECT_EQ(Last(0xFF45).size(), 2 + 4 + 16 * 5 + 1 + 6 * 5 + 1);

  device.Answer(0xFF36, Hex("ff36 00 0300 0c000000 01000000"));
  printer.Summ1 = 5;
  printer.CheckType = 1;
  ASSERT_EQ(printer.FNBuildCorrectionReceipt(), 0);
  EXPECT_EQ(printer.ReceiptNumber, 3);
  EXPECT_EQ(printer.DocumentNumber, 12);
  EXPECT_EQ(Last(0xFF36), Hex("ff36 1e000000 f401000000 01"));

  printer.CheckType = 2;
  ASSERT_EQ(printer.FNOpenCheckCorrection(), 0);
  // The correction opening adds 0x80 to CheckType, so 2 goes as 82.
  EXPECT_EQ(Last(0x8D), Hex("8d 1e000000 82"));
}

TEST_F(DriveDocuments, RegistrationCarriesTheTaxpayerAsGiven) {
  device.Answer(0xFF06, Hex("ff06 00 01000000 02000000"));
  printer.INN = u"7700000000"_s;
  printer.KKTRegistrationNumber = u"0000000001012345"_s;
  printer.TaxType = 1, printer.WorkMode = 2;
  ASSERT_EQ(printer.FNBuildRegistrationReport(), 0);
  // Both numbers are padded on the right with spaces, the INN to 12 bytes and the registration
  // number to 20, so the fields after them keep their places.
  EXPECT_EQ(Last(0xFF06), Hex("ff06 1e000000") + QByteArray("7700000000  ") +
                              QByteArray("0000000001012345    ") + Hex("01 02"));
  printer.INN = u"77x"_s;
  EXPECT_TRUE(Refused(&TFiscalPrinter::FNBuildRegistrationReport, u"INN"_s));
  printer.RNM = u"100000000000000"_s;
  // Replaces the INN refused above, which could otherwise be named instead of the 15-digit RNM.
  printer.INN = u"1"_s;
  EXPECT_TRUE(Refused(&TFiscalPrinter::FiscalizationWithLongRNM, u"RNM"_s));
}

TEST_F(DriveDocuments, NonClearableSumsByReceiptType) {
  printer.CheckType = 6;
  EXPECT_TRUE(Refused(&TFiscalPrinter::FNGetNonClearableSummEx, u"CheckType"_s));
  QByteArray sums;
  for (int i = 1; i <= 16; ++i) sums += Hex("6400000000000000");  // 1.00 each
  // Four sums of eight bytes: enough for CheckType 5, but too short for CheckType 0, which needs
  // all sixteen and gives -7 below.
  device.Answer(0xFE, Hex("fe 00") + sums.left(32));
  printer.CheckType = 5;
  ASSERT_EQ(printer.FNGetNonClearableSummEx(), 0);
  EXPECT_EQ(printer.Summ4, Currency(1));
  EXPECT_EQ(Last(0xFE), Hex("fef4 05 000000"));
  printer.CheckType = 0;
  EXPECT_EQ(printer.FNGetNonClearableSummEx(), -7);
  device.Answer(0xFE, Hex("fe 00") + sums);
  ASSERT_EQ(printer.FNGetNonClearableSummEx(), 0);
  EXPECT_EQ(printer.Summ16, Currency(1));
  device.Answer(0xFE, Hex("fe 00 39300000"));
  ASSERT_EQ(printer.ReadLoaderVersion(), 0);
  EXPECT_EQ(printer.LoaderVersion, u"12345"_s);
}

TEST_F(DriveDocuments, AFileGoesToTheCardInBlocks) {
  // A block holds 128 bytes: 0x7000 / 128 = 224 exactly. One byte more takes a block of its own
  // and an empty one after it, 226 in all.
  for (const auto& [size, blocks] : {std::pair{0x7000, 224}, std::pair{0x7001, 226}}) {
    printer.FileName = TestPath(u"card.bin"_s);
    QFile file(printer.FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(size, '\x98'));
    file.close();
    const int before = device.Count(0xFF4E);
    printer.FileType = 0;
    ASSERT_EQ(printer.LoadFileOnSDCard(), 0) << size;
    EXPECT_EQ(device.Count(0xFF4E) - before, blocks) << size;
    if (size == 0x7001) {
      const auto& sent = device.received;
      // After the file type comes the block number, low byte first and counted from 0, so e000 is
      // 224, the 225th block.
      EXPECT_EQ(sent[sent.size() - 2], Hex("ff4e 1e000000 00 e000 98")) << "the byte over, unchanged";
      EXPECT_EQ(sent.back(), Hex("ff4e 1e000000 00 e100")) << "then an empty block";
    }
  }
  // The file left by the last pass, 0x7001 bytes long, went through as type 0 but has the wrong
  // size for type 1.
  printer.FileType = 1;
  EXPECT_EQ(printer.LoadFileOnSDCard(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Invalid file size"_s);
}

// Run as root, a file for the card named in another account's folder goes to the card only when it
// is that folder's own: through a link to root's folder nothing is sent, and a pipe at its name is
// refused at once.
TEST_F(DriveDocuments, AFileForTheCardInAnotherAccountsFolderNeverSendsRootsFile) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"card"_s));
  folder.PutPipe(u"pipe.bin");
  printer.FileType = 2;
  printer.FileName = folder.PathOf(u"pipe.bin");
  int loaded = 0;
  // Opening a pipe for reading normally waits for a writer, so the load has to return within the
  // limit to show that it did not wait.
  EXPECT_TRUE(FinishesWithin(
      10, [&] { loaded = printer.LoadFileOnSDCard(); }, [&] { folder.Unjam(); }));
  EXPECT_EQ(loaded, -8);
  folder.ReplaceByLink();
  printer.FileName = folder.PathOf(u"secret");
  EXPECT_EQ(printer.LoadFileOnSDCard(), -8);
  EXPECT_EQ(device.Count(0xFF4E), 0) << "nothing went to the card";
  EXPECT_EQ(folder.Damage(), "");
}

TEST_F(DriveDocuments, TheBelarusClosingCarriesItsDiscountsOnlyWhenAsked) {
  for (const auto& [with, size] : {std::pair{false, 32}, std::pair{true, 52}}) {
    printer.UseTaxDiscountBel = with;
    ASSERT_EQ(printer.CloseCheckBel(), 0);
    // Five bytes are the code and password; the flag lengthens the rest by 20 bytes, from 32 to
    // 52.
    EXPECT_EQ(Last(0x57).size(), 5 + size) << with;
  }
}

TEST_F(DriveDocuments, SlipFramesFollowTheirLayoutBlocks) {
  printer.CheckType = 0;
  ASSERT_EQ(printer.OpenFiscalSlipDocument(), 0);
  EXPECT_EQ(Last(0x70).size(), 26);
  ASSERT_EQ(printer.OpenStandardFiscalSlipDocument(), 0);
  EXPECT_EQ(Last(0x71).size(), 13);

  ASSERT_EQ(printer.CloseCheckOnSlipDocument(), 0);
  EXPECT_EQ(Last(0x76).mid(5, 110), QByteArray(110, '\0'));
  printer.DiscountOnCheckSumOffset = 9;
  printer.StringQuantityInOperation = 3;
  ASSERT_EQ(printer.CloseCheckOnSlipDocument(), 0);
  // The first and the last byte of the 110-byte layout block are set, which pins both ends of its
  // order.
  EXPECT_EQ(Last(0x76)[5], 3);
  EXPECT_EQ(Last(0x76)[5 + 109], 9);

  printer.Summ1 = 1;
  ASSERT_EQ(printer.DiscountOnSlipDocument(), 0);
  // Kept as a copy, because the charge uses the same code and Last would then find the charge.
  const QByteArray discount = Last(0x74);
  ASSERT_EQ(printer.ChargeOnSlipDocument(), 0);
  const QByteArray charge = Last(0x74);
  ASSERT_EQ(discount.size(), charge.size());
  for (qsizetype i = 0; i < discount.size(); ++i) {
    // Equality is expected at each index but 17, where a difference is expected: one byte alone
    // tells a charge from a discount.
    EXPECT_EQ(discount[i] == charge[i], i != 5 + 12) << i;
  }
  EXPECT_EQ(charge[5 + 12], 1);

  printer.IsClearUnfiscalInfo = true;
  ASSERT_EQ(printer.PrintSlipDocument(), 0);
  // IsClearUnfiscalInfo is true, yet both bytes are 00, so true does not travel as 01.
  EXPECT_EQ(Last(0x7D), Hex("7d 1e000000 00 00"));

  printer.StringForPrinting = QString(300, u'x');
  ASSERT_EQ(printer.FillSlipDocumentWithUnfiscalInfo(), 0);
  // Text of 300 characters is cut to 247 without an error.
  EXPECT_EQ(Last(0x7A).size(), 5 + 1 + 247);

  printer.SlipEqualStringIntervals = 256;
  EXPECT_TRUE(Refused(&TFiscalPrinter::ConfigureGeneralSlipDocument, u"SlipEqualStringIntervals"_s));
  printer.SlipDocumentWidth = 70000;
  // 70000 exceeds two bytes. The message says SlipWidth, not the property's own name
  // SlipDocumentWidth.
  EXPECT_TRUE(Refused(&TFiscalPrinter::ConfigureSlipDocument, u"SlipWidth"_s));
}

}  // namespace
}  // namespace tillon::driver
