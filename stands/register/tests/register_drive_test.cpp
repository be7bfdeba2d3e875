/*
 * Sends raw command bytes to a FiscalRegister and checks what its drive stores, reports and
 * refuses. Drive commands begin with ff and a sub-code, and their answers echo both before the
 * error byte, so their data starts at offset 3; the register's other commands have one code byte.
 * A fresh register already holds its registration as document 1, so opening the shift makes
 * document 2 and the receipt after it document 3. The tests compare the answers with
 * DriveDocuments(), which shows the same documents from the inside.
 */
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/testing/testing.h"
#include "stands/register/fiscal_register.h"

namespace tillon::stand {
namespace {

// Takes the low `size` bytes of the value, lowest first, and drops the rest: Le(2000, 5) is d0 07
// 00 00 00. The size must not exceed 8, as a shift by 64 bits or more is undefined.
QByteArray Le(uint64_t value, int size) {
  QByteArray bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}
QByteArray Pw(uint32_t password = 30) { return Le(password, 4); }
QByteArray Drive(uint8_t sub, const QByteArray& fields = {}) {
  return Hex("ff") + QByteArray(1, static_cast<char>(sub)) + Pw() + fields;
}
// An answer that starts with ff has its error byte at index 2, any other at index 1. The cast
// comes before the comparison because a signed char holding ff is -1 and would not equal 0xFF.
uint8_t Error(const QByteArray& answer) {
  return static_cast<uint8_t>(answer[static_cast<uint8_t>(answer[0]) == 0xFF ? 2 : 1]);
}
// The text field has a fixed width of 40 bytes, filled up with zeros. A longer text is not cut, so
// callers must keep within 40 bytes once encoded.
QByteArray Text40(const QString& text) {
  QByteArray bytes = ToAnsi(text);
  return bytes + QByteArray(40 - bytes.size(), '\0');
}
// After the cash come three more payments of five bytes, all zero, then a two byte discount of
// zero and four zero bytes.
QByteArray Sums(uint64_t cash) { return Le(cash, 5) + QByteArray(15, '\0') + Le(0, 2) + Hex("00000000"); }

// The document's tags as the drive hands them out, one item a block, up to "no more data".
QByteArray ReadBack(FiscalRegister& device, uint32_t number) {
  // 0x3A selects the document and 0x3B then hands out its blocks, so the order matters. A refused
  // selection gives an empty array.
  if (Error(device.Execute(Drive(0x3A, Le(number, 4)))) != kOk) return {};
  QByteArray tags;
  for (;;) {
    const QByteArray block = device.Execute(Drive(0x3B));
    if (Error(block) != kOk) {
      // Running out of blocks is reported as error 0x08, the normal way out of the loop. Another
      // error fails the test but still returns what was gathered; a fatal ASSERT cannot stand in a
      // function that returns a value.
      EXPECT_EQ(Error(block), 0x08);
      return tags;
    }
    tags += block.mid(3);
  }
}

TEST(RegisterDrive, EveryDocumentIsSignedKeptAndReadBackWhole) {
  ManualClock clock;
  FiscalRegister device;
  ASSERT_EQ(device.DriveDocuments().size(), 1u) << "registered when put to work";
  ASSERT_EQ(Error(device.Execute(Hex("e0") + Pw())), kOk);
  ASSERT_EQ(Error(device.Execute(Hex("80") + Pw(1) + Le(2000, 5) + Le(1550, 5) + Hex("01 00000000") +
                                 Text40(u"Сок"_s))),
            kOk);
  ASSERT_EQ(Error(device.Execute(Hex("85") + Pw(1) + Sums(5000) + Text40({}))), kOk);
  ASSERT_EQ(Error(device.Execute(Hex("41") + Pw())), kOk);

  const auto& documents = device.DriveDocuments();
  ASSERT_EQ(documents.size(), 4u);
  // The registration (1) is there from the start; e0 adds the shift opening (2), the 80 line and
  // its 85 close together make one receipt (3), and 41 adds the shift closing (5).
  const uint16_t types[] = {1, 2, 3, 5};
  for (uint32_t n = 1; n <= 4; ++n) {
    EXPECT_EQ(documents[n - 1].type, types[n - 1]);
    EXPECT_EQ(ReadBack(device, n), documents[n - 1].tlv) << n;
  }
  const auto& receipt = documents[2];
  // 2.000 pieces at 15.50 make 2000 * 1550 / 1000 = 3100; the 5000 handed over in cash does not
  // enter the sum.
  EXPECT_EQ(receipt.sum, 3100);
  EXPECT_EQ(receipt.operation, 1);
  EXPECT_TRUE(receipt.tlv.contains(ToOem(u"Сок"_s))) << "in the drive's code page";

  // The operator's ticket comes once the operator has acknowledged the document.
  EXPECT_EQ(device.Execute(Drive(0x0A, Le(3, 4))).left(5), Hex("ff0a00 03 00"));
  EXPECT_EQ(Error(device.Execute(Drive(0x3C, Le(3, 4)))), 0x08);
  device.AcknowledgeAll();
  EXPECT_EQ(Error(device.Execute(Drive(0x3C, Le(3, 4)))), kOk);
  const QByteArray found = device.Execute(Drive(0x0A, Le(3, 4)));
  EXPECT_EQ(found.left(5), Hex("ff0a00 03 01"));
  // The document number fills bytes 10 to 13 and the sign 14 to 17. The last check takes the rest
  // without a length, so it also fixes the whole answer at 24 bytes.
  EXPECT_EQ(found.mid(10, 4), Le(3, 4));
  EXPECT_EQ(found.mid(14, 4), Le(receipt.sign, 4));
  EXPECT_EQ(found.mid(18), Hex("01") + Le(3100, 5));

  const QByteArray status = device.Execute(Drive(0x01));
  EXPECT_EQ(status.mid(13, 16), QByteArray("9999078900001234"));
  // The 16 characters checked above fill bytes 13 to 28, so the last document's number starts at
  // 29.
  EXPECT_EQ(status.mid(29, 4), Le(4, 4));
}

TEST(RegisterDrive, TheOperatorGetsEveryDocumentUnderTheDrivesNumber) {
  ManualClock clock;
  FiscalRegister device;
  EXPECT_EQ(device.UnsentDocuments(), 0) << "the registration was sent when the register was put to work";
  ASSERT_EQ(Error(device.Execute(Hex("e0") + Pw())), kOk);
  // A cash income is a document of the register's own that the drive never sees.
  ASSERT_EQ(Error(device.Execute(Hex("50") + Pw(1) + Le(100000, 5))), kOk);
  ASSERT_EQ(Error(device.Execute(Hex("80") + Pw(1) + Le(1000, 5) + Le(1550, 5) + Hex("01 00000000") +
                                 Text40(u"Сок"_s))),
            kOk);
  ASSERT_EQ(Error(device.Execute(Hex("85") + Pw(1) + Sums(5000) + Text40({}))), kOk);

  const QByteArray status = device.Execute(Drive(0x39));
  ASSERT_EQ(Error(status), kOk);
  EXPECT_EQ(status.mid(3, 4), Hex("02 00") + Le(2, 2)) << "two messages wait";
  EXPECT_EQ(status.mid(7, 4), Le(2, 4)) << "the first is the drive's document 2";
  EXPECT_EQ(device.Execute(Drive(0x3F)).mid(3), Le(2, 2));

  // The messages in turn carry the drive's numbers and types, whatever the register counted.
  for (const auto& [number, type] : {std::pair{2u, 2}, std::pair{3u, 3}}) {
    // 0x30 tells the length of the first waiting message and 0x31 reads it from an offset. The
    // count sent with 0x31 is a single byte, so this one-call read works for messages of up to 255
    // bytes.
    const QByteArray length = device.Execute(Drive(0x30));
    ASSERT_EQ(Error(length), kOk);
    // Both bytes pass through uint8_t, since a signed char of 80 or more would be sign-extended
    // and spoil the length.
    const auto size =
        static_cast<int>(static_cast<uint8_t>(length[3]) | (static_cast<uint8_t>(length[4]) << 8));
    const QByteArray message =
        device.Execute(Drive(0x31, Le(0, 2) + Le(static_cast<uint64_t>(size), 1))).mid(3);
    EXPECT_EQ(message.mid(30, 5), Le(number, 4) + Le(static_cast<uint64_t>(type), 1));
    // The reply repeats the message's first 30 bytes and its document number and ends with 00, 35
    // bytes in all. 0x32 announces that length before 0x33 carries the bytes. An accepted reply
    // takes the message off the queue, so the next 0x30 meets document 3.
    const QByteArray answer = message.left(30) + message.mid(30, 4) + Hex("00");
    ASSERT_EQ(Error(device.Execute(Drive(0x32, Le(static_cast<uint64_t>(answer.size()), 2)))), kOk);
    ASSERT_EQ(
        Error(device.Execute(Drive(0x33, Le(0, 2) + Le(static_cast<uint64_t>(answer.size()), 1) + answer))),
        kOk);
  }
  EXPECT_EQ(device.UnsentDocuments(), 0);
  EXPECT_EQ(device.Execute(Drive(0x39)).mid(3, 8), Hex("00 00") + Le(0, 2) + Le(0, 4));
}

TEST(RegisterDrive, RefusesWhatTheDriveWould) {
  ManualClock clock;
  FiscalRegister device;
  EXPECT_EQ(Error(device.Execute(Drive(0x3B))), kWrongMode) << "no document requested";
  EXPECT_EQ(Error(device.Execute(Drive(0x0A, Le(9, 4)))), 0x08);
  // Documents count from 1, so 0 is refused just like the absent 9.
  EXPECT_EQ(Error(device.Execute(Drive(0x3A, Le(0, 4)))), 0x08);
  EXPECT_EQ(Error(device.Execute(Drive(0x36, Le(100, 5) + Hex("01")))), kWrongMode) << "not begun";
  EXPECT_EQ(Error(device.Execute(Drive(0x35))), kShiftClosed);
  ASSERT_EQ(Error(device.Execute(Hex("e0") + Pw())), kOk);
  EXPECT_EQ(Error(device.Execute(Drive(0x05, Hex("00")))), kWrongMode) << "registration with a shift open";
  ASSERT_EQ(Error(device.Execute(Drive(0x35))), kOk);
  // The refusal does not undo the 0x35 above: the next command finishes the same document without
  // beginning it again.
  EXPECT_EQ(Error(device.Execute(Drive(0x36, Le(100, 5) + Hex("02")))), kBadLength);
  ASSERT_EQ(Error(device.Execute(Drive(0x36, Le(100, 5) + Hex("01")))), kOk);
  EXPECT_EQ(device.DriveDocuments().back().type, 31);
  EXPECT_EQ(Error(device.Execute(Drive(0x0E, Hex("02 ffff")))), 0x08) << "one registration only";
  EXPECT_EQ(Error(device.Execute(Drive(0x0E, Hex("01 2604")))), kOk);
}

TEST(RegisterDrive, ASlipReceiptAndItsFreeTextGoOnTheTape) {
  ManualClock clock;
  FiscalRegister device;
  ASSERT_EQ(Error(device.Execute(Hex("e0") + Pw())), kOk);
  // 70 opens the slip receipt, 72 adds a line and 76 closes it. The line is 1.000 at 7.00, so the
  // document holds 700 although 1000 is paid.
  ASSERT_EQ(Error(device.Execute(Hex("70") + Pw(1) + Hex("00") + QByteArray(20, '\0'))), kOk);
  ASSERT_EQ(Error(device.Execute(Hex("72") + Pw(1) + QByteArray(21, '\0') + Hex("01") + Le(1000, 5) +
                                 Le(700, 5) + Hex("01 00000000") + Text40(u"Тетрадь"_s))),
            kOk);
  ASSERT_EQ(
      Error(device.Execute(Hex("76") + Pw(1) + QByteArray(110, '\0') + Hex("01") + Sums(1000) + Text40({}))),
      kOk);
  EXPECT_EQ(device.DriveDocuments().back().sum, 700);
  ASSERT_EQ(Error(device.Execute(Hex("7a") + Pw() + Hex("02") + ToAnsi(u"Доверенность"_s))), kOk);
  // 7a stores the text and 7d prints it. With these two bytes the print also empties the store,
  // which is why the same command is refused next.
  ASSERT_EQ(Error(device.Execute(Hex("7d") + Pw() + Hex("00 00"))), kOk);
  EXPECT_EQ(Error(device.Execute(Hex("7d") + Pw() + Hex("00 00"))), kWrongMode) << "the text was cleared";
  ASSERT_EQ(Error(device.Execute(Hex("e1") + Pw())), kOk);
  const std::vector<QString>& tape = device.Tape();
  // Joined with line breaks, the tape can be searched for lines that follow each other directly.
  const QString text = QStringList(tape.begin(), tape.end()).join(u'\n');
  EXPECT_TRUE(text.contains(u"ПРОДАЖА\nПОДКЛАДНОЙ ДОКУМЕНТ\nТетрадь")) << text;
  EXPECT_TRUE(text.contains(u"Тетрадь")) << text;
  EXPECT_EQ(text.count(u"Доверенность"_s), 2) << "printed, then reprinted";
}

}  // namespace
}  // namespace tillon::stand
