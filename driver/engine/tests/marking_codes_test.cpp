/*
 * Runs the engine's marking-code calls against a register with scripted answers and compares the
 * exact bytes of the commands, the properties filled from the answers and the error codes. The
 * fixture's constructor supplies answers that let the common calls succeed; a test replaces those
 * it needs, sets the printer's properties, makes the call and looks up the command with Last().
 * Properties such as TLVData are both input and output, so a value left by one call can reach the
 * next unless the test sets it again.
 */
#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

class MarkingCodes : public EngineTest {
 protected:
  // Byte 00 after the command code means success. Password 30 is the 1e000000, low byte first,
  // that follows the code in expected commands such as ff61, and ItemStatus 1 is the byte after it
  // there.
  MarkingCodes() {
    device.Answer(0xFF61, Hex("ff61 00 01020300"));
    device.Answer(0xFF67, Hex("ff67 00 444d01"));
    device.Answer(0xFF4D, Hex("ff4d 00"));
    device.Answer(0xDD, Hex("dd 00 1e"));
    printer.Set_Password(30);
    printer.ItemStatus = 1;
  }
  // Searches from the newest command back, so a test can repeat a call and see only its latest
  // bytes. A code that was not sent gives an empty array, which fails the comparison with the
  // expected bytes.
  QByteArray Last(uint16_t code) const {
    for (auto it = device.received.rbegin(); it != device.received.rend(); ++it) {
      if (CommandCode(*it) == code) return *it;
    }
    return {};
  }
};

// The 12 digits become 13 (length 0d) in the check and in the send. Binding keeps the 12 as given:
// DD carries the digits, while FF67 carries only their length, 0c.
TEST_F(MarkingCodes, AShortEANGetsItsZeroWhenCheckedAndSentButNotWhenBound) {
  printer.BarCode = u"460123456789"_s;
  ASSERT_EQ(printer.FNCheckItemBarcode(), 0);
  EXPECT_EQ(Last(0xFF61), Hex("ff61 1e000000 01 00 0d 00") + QByteArray("0460123456789"));
  ASSERT_EQ(printer.FNSendItemBarcode(), 0);
  EXPECT_EQ(Last(0xFF67), Hex("ff67 1e000000 0d") + QByteArray("0460123456789"));
  ASSERT_EQ(printer.FNBindMarkingItem(), 0);
  EXPECT_EQ(Last(0xDD), Hex("dd 1e000000 01 00") + QByteArray("460123456789"));
  EXPECT_EQ(Last(0xFF67), Hex("ff67 1e000000 0c"));
}

TEST_F(MarkingCodes, InputIsCheckedBeforeAnythingIsSent) {
  struct Case {
    std::function<void(TFiscalPrinter&)> set;
    int (TFiscalPrinter::*operation)();
    const char16_t* name;
  };
  // A row spoils one property and names it exactly as the error text spells it, so "BarCode" and
  // "Barcode" are not interchangeable. The GTIN is 2 to the power 48, one more than its six bytes
  // in the product code can hold.
  const Case cases[] = {
      {[](TFiscalPrinter& p) { p.BarCode = QString(256, u'1'); }, &TFiscalPrinter::FNCheckItemBarcode,
       u"BarCode"},
      {[](TFiscalPrinter& p) { p.ItemStatus = 5; }, &TFiscalPrinter::FNCheckItemBarcode2, u"ItemStatus"},
      {[](TFiscalPrinter& p) { p.CheckItemMode = 1; }, &TFiscalPrinter::FNCheckItemBarcode, u"CheckItemMode"},
      // The extra data's length is one byte.
      {[](TFiscalPrinter& p) { p.TLVData = QString(256, u'a'); }, &TFiscalPrinter::FNCheckItemBarcode,
       u"TLVData"},
      {[](TFiscalPrinter& p) { p.BarCode = QString(249, u'1'); }, &TFiscalPrinter::FNSendItemBarcode,
       u"Barcode"},
      {[](TFiscalPrinter& p) { p.GTIN = u"281474976710656"_s; }, &TFiscalPrinter::FNSendItemCodeData,
       u"GTIN"},
      {[](TFiscalPrinter& p) { p.SerialNumber.clear(); }, &TFiscalPrinter::FNSendItemCodeData,
       u"SerialNumber"},
  };
  for (const Case& c : cases) {
    // Valid values are restored before each row, otherwise the property spoiled by the row before
    // could be the one reported.
    printer.BarCode = u"0104600439931256215Q4Nf!"_s;
    printer.ItemStatus = 1;
    printer.CheckItemMode = 0;
    printer.TLVData.clear();
    printer.MarkingType = 3;
    printer.GTIN = u"4600439931256"_s;
    printer.SerialNumber = u"ABC"_s;
    c.set(printer);
    SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
    EXPECT_EQ((printer.*c.operation)(), -9);
    EXPECT_EQ(printer.ResultCodeDescription,
              u"Неверное значение свойства "_s + QString::fromUtf16(c.name) + u'.');
  }
  // Checked after all rows, so it also rules out a preparatory command sent before the input was
  // refused.
  EXPECT_TRUE(device.received.empty());
}

TEST_F(MarkingCodes, TheSecondCheckBuildsTheQuantityTagsForSoldAndReturnedItems) {
  printer.BarCode = u"X"_s;
  ASSERT_EQ(printer.FNCheckItemBarcode2(), 0);
  EXPECT_EQ(Last(0xFF61), Hex("ff61 1e000000 01 00 01 00 58"));

  printer.ItemStatus = 2;
  printer.MeasureUnit = 0;
  printer.DivisionalQuantity = true;
  printer.Numerator = u"1"_s;
  printer.Denominator = u"3"_s;
  ASSERT_EQ(printer.FNCheckItemBarcode2(), 0);
  // A tag is two bytes of number and two of length, low byte first. The numerator and denominator
  // tags take 12 bytes each and lie inside 0b05, hence its length 0x18, or 24. The whole is 5 + 12
  // + 4 + 24 = 45 bytes, which the command gives in one byte before the barcode.
  const QByteArray tlv = Hex("3c08 0100 00") + Hex("ff03 0800 00 01000000000000") + Hex("0b05 1800") +
                         Hex("0d05 0800 0100000000000000") + Hex("0e05 0800 0300000000000000");
  EXPECT_EQ(Last(0xFF61), Hex("ff61 1e000000 02 00 01") + QByteArray(1, static_cast<char>(tlv.size())) +
                              QByteArray("X") + tlv);

  printer.Denominator = u"three"_s;
  EXPECT_EQ(printer.FNCheckItemBarcode2(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Incorrect Denominator value");
}

TEST_F(MarkingCodes, CheckAnswersFillTheServersPartAsFarAsItGoes) {
  printer.BarCode = u"X"_s;
  struct Case {
    const char* answer;
    int32_t error, status;
    QByteArray tlv;
  };
  // The fourth byte after the result is the length of the server's part: 03 covers error, status
  // and one byte of data, 01 the error alone. Data is kept only with error 0, so aa is dropped
  // after 20. The last row follows one that left status 5, so its -1 shows that the check resets
  // what the answer omits.
  const Case cases[] = {
      {"ff61 00 01020300", -1, -1, {}},
      {"ff61 00 01020303 20 05 aa", 0x20, 5, {}},
      {"ff61 00 01020303 00 05 aa", 0, 5, Hex("aa")},
      {"ff61 00 01020301 04", 4, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    printer.TLVData = u"old"_s;
    device.Answer(0xFF61, Hex(c.answer));
    printer.TLVData.clear();
    ASSERT_EQ(printer.FNCheckItemBarcode(), 0);
    EXPECT_EQ(printer.CheckItemLocalResult, 1);
    EXPECT_EQ(printer.CheckItemLocalError, 2);
    EXPECT_EQ(printer.MarkingType2, 3);
    EXPECT_EQ(printer.KMServerErrorCode, c.error);
    EXPECT_EQ(printer.KMServerCheckingStatus, c.status);
    EXPECT_EQ(ToAnsi(printer.TLVData), c.tlv);
  }
}

// Unlike the check, a send whose answer has no server part leaves the earlier server values alone;
// 7, 8 and "kept" are set first to show it.
TEST_F(MarkingCodes, AShortBindingAnswerLeavesTheServersPart) {
  printer.BarCode = u"X"_s;
  printer.KMServerErrorCode = 7;
  printer.KMServerCheckingStatus = 8;
  printer.TLVData = u"kept"_s;
  ASSERT_EQ(printer.FNSendItemBarcode(), 0);
  EXPECT_EQ(printer.MarkingType, 0x444D);
  EXPECT_EQ(printer.MarkingTypeEx, 1);
  EXPECT_EQ(printer.CheckItemLocalResult, -1);
  EXPECT_EQ(printer.KMServerErrorCode, 7);
  EXPECT_EQ(printer.KMServerCheckingStatus, 8);
  EXPECT_EQ(printer.TLVData, u"kept");

  // Length 03 promises three bytes and only one follows. The call fails with -7 and does not touch
  // TLVData.
  device.Answer(0xFF67, Hex("ff67 00 444d01 01020303 00"));  // the server part is cut short
  EXPECT_EQ(printer.FNSendItemBarcode(), -7);
  EXPECT_EQ(printer.TLVData, u"kept");
}

TEST_F(MarkingCodes, TheProductCodeTagFollowsTheMarkingType) {
  struct Case {
    int32_t type;
    const char* serial;
    const char* barcode;
    QByteArray value;
    const char16_t* kept_serial;
  };
  // Types 3 and 5 send 444d, the GTIN in six bytes, high byte first, and the serial number padded
  // to 13 or cut to 24 characters. Type 2 pads the serial number to 20 and sends no GTIN. The
  // others start with the type's own two bytes: 0 cuts the barcode to 30 characters, and 0x4508
  // sends it as a number, 258 becoming 0102.
  const Case cases[] = {
      {3, "ABC", "", Hex("444d 000000000001") + QByteArray("ABC          "), u"ABC          "},
      {5, "123456789012345678901234567", "",
       Hex("444d 000000000001") + QByteArray("123456789012345678901234"), u"123456789012345678901234"},
      {2, "RFID", "", QByteArray("RF") + QByteArray("RFID") + QByteArray(16, ' '), u"RFID                "},
      {0, "", "1234567890123456789012345678901234",
       Hex("0000") + QByteArray("123456789012345678901234567890"), u""},
      {0x4508, "", "258", Hex("4508 000000000102"), u""},
      {0x1111, "", "abc", Hex("1111") + QByteArray("abc"), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    printer.MarkingType = c.type;
    printer.GTIN = u"1"_s;
    printer.SerialNumber = QString::fromLatin1(c.serial);
    printer.BarCode = QString::fromLatin1(c.barcode);
    ASSERT_EQ(printer.FNSendItemCodeData(), 0) << printer.ResultCodeDescription.toStdString();
    EXPECT_EQ(Last(0xFF4D), Hex("ff4d 1e000000 8a04") + QByteArray(1, static_cast<char>(c.value.size())) +
                                Hex("00") + c.value);
    // An empty kept_serial means that the row expects nothing of the serial number, so the
    // property is compared with itself.
    EXPECT_EQ(printer.SerialNumber, QString::fromUtf16(c.kept_serial).isEmpty()
                                        ? printer.SerialNumber
                                        : QString::fromUtf16(c.kept_serial));
  }
}

TEST_F(MarkingCodes, StatusAnswersAreDecoded) {
  device.Answer(0xFF68, Hex("ff68 00 01 0500 0a000000 180315 0a14 2a"));
  ASSERT_EQ(printer.FNGetKMServerExchangeStatus(), 0);
  EXPECT_EQ(printer.MessageState, 1);
  EXPECT_EQ(printer.MessageCount, 5);
  EXPECT_EQ(printer.MessageNumber, 10);
  EXPECT_EQ(printer.FreeMemorySize, 42);
  device.Answer(0xFF70, Hex("ff70 00 01 02 03 04 05 06 0700"));
  ASSERT_EQ(printer.FNGetMarkingCodeWorkStatus(), 0);
  EXPECT_EQ(printer.MCStorageSize, 6);
  EXPECT_EQ(printer.MessageCount, 7);
  device.Answer(0xFF69, Hex("ff69 00 02"));
  ASSERT_EQ(printer.FNAcceptMakringCode(), 0);
  EXPECT_EQ(Last(0xFF69), Hex("ff69 1e000000 01"));
  EXPECT_EQ(printer.KMServerCheckingStatus, 2);
  // This answer carries no status, so the 2 left by the accepting call must survive the clearing.
  device.Answer(0xFF69, Hex("ff69 00"));
  ASSERT_EQ(printer.FNMarkingClearBuffer(), 0);
  EXPECT_EQ(Last(0xFF69), Hex("ff69 1e000000 02"));
  EXPECT_EQ(printer.KMServerCheckingStatus, 2);
}

TEST_F(MarkingCodes, AnAutomaticSendReportsAScannerThatIsNotThere) {
  // The 49 bytes become 98 hex digits in MCScannerStatusHex. They stay there although the
  // scanner's port cannot be opened, and the call returns the port's error even though the
  // register's check succeeded.
  device.Answer(0xFE, Hex("fe00") + QByteArray(49, '\x11'));
  printer.BarCode = u"X"_s;
  printer.MCScannerAutoSendMCStatus = true;
  printer.MCScannerComNumber = 77;
  EXPECT_EQ(printer.FNCheckItemBarcode(), -50);
  EXPECT_THAT(printer.ResultCodeDescription, HasText(u"OPEN_ERROR"_s));
  EXPECT_EQ(Last(0xFE), Hex("fe0b 00000000"));
  EXPECT_EQ(printer.MCScannerStatusHex, QString(98, u'1'));
}

TEST_F(MarkingCodes, AMarkedLineTakesItsAttributeAndCodeOnlyAfterTheLine) {
  device.Answer(0x10, Hex("1000 1e 1000") + QByteArray(11, '\0'));  // shift open
  device.Answer(0x11, LongStatusAnswer());
  device.Answer(0xFF46, Hex("ff46 00"));
  printer.Quantity = 1;
  printer.Price = 10;
  printer.StringForPrinting = u"Milk"_s;
  printer.UserAttributeValue = QString(70, u'u');
  printer.BarCode = u"X"_s;
  ASSERT_EQ(printer.FNOperationMdlp(), 0) << printer.ResultCodeDescription;
  const auto codes = device.Codes();
  const auto line = std::find(codes.begin(), codes.end(), 0xFF46);
  ASSERT_NE(line, codes.end());
  // Compared from the line onwards, so the status queries before it do not matter. The attribute
  // and the code must follow in this order with nothing between; the attribute's 70 characters are
  // cut to 64, length 4000.
  EXPECT_EQ(std::vector<uint16_t>(line, codes.end()), (std::vector<uint16_t>{0xFF46, 0xFF4D, 0xFF67}));
  EXPECT_EQ(Last(0xFF4D), Hex("ff4d 1e000000 a704 4000") + QByteArray(64, 'u'));

  device.Answer(0xFF46, Hex("ff46 33"));
  // The refused line must stop the call before the attribute, so FF4D stays at one. The growth in
  // received commands shows that the second call did reach the register.
  const size_t before = device.received.size();
  EXPECT_EQ(printer.FNOperationMdlp(), 0x33);
  EXPECT_EQ(device.Count(0xFF4D), 1);
  EXPECT_GT(device.received.size(), before);
}

}  // namespace
}  // namespace tillon::driver
