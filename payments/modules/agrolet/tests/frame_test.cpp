// The PIN pad's frames, byte for byte, and the reading of its answers.
#include "payments/kit/module_text.h"
#include "payments/kit/terminal_base.h"
#include "payments/modules/agrolet/control.h"
#include "payments/modules/agrolet/link.h"
#include "platform/testing/testing.h"

namespace tillon::agrolet {
namespace {

// Builds expected frames from literal hex and padded fields, so that BuildFrame and ParseAnswer
// are held to bytes worked out apart from them. Header lays out the fixed fields, a test appends
// its data blocks, and WithCheckByte must come last because it sums all that precedes it. The
// remaining tests pin check numbers, folder paths and text conversion.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

QByteArray WithCheckByte(QByteArray frame) {
  char check = 0;
  // STX at index 0 stays out of the XOR.
  for (qsizetype i = 1; i < frame.size(); ++i) check ^= frame[i];
  return frame + check;
}

// The header of a request or answer, from the length field to the result code.
QByteArray Header(int length, const char* type_hex, char result) {
  // The length counts itself and all after it, check byte included, but not STX: 45 for a bare
  // header, 56 with the 11-byte amount block. Starting from a QByteArray makes each + append a
  // byte; two chars would be added as integers.
  QByteArray header = QByteArray(1, kStx) + char(length >> 8) + char(length & 0xFF) + Hex(type_hex);
  header += QByteArray("17").leftJustified(8, '\0') + QByteArray("3").leftJustified(8, '\0');
  header += QByteArray("00000001") + QByteArray(16, '0') + result;
  return header;
}

TEST(AgroletFrame, RequestsCarryTheirTypeNumbersAndTheLittleEndianAmount) {
  // 12345 is 0x3039, hence 39 30 00 00. A refund sends the same positive amount, and only its type
  // byte differs.
  const QByteArray amount = Hex("5F2A020643810439300000");
  const struct {
    Operation operation;
    int32_t amount;
    QByteArray frame;
  } cases[] = {
      {Operation::kPurchase, 12345, WithCheckByte(Header(56, "80", 0) + amount)},
      {Operation::kRefund, -12345, WithCheckByte(Header(56, "82", 0) + amount)},
      {Operation::kCancelLast, 0, WithCheckByte(Header(45, "E0", 0))},
      {Operation::kCloseDay, 0, WithCheckByte(Header(45, "A0", 0))},
  };
  for (const auto& c : cases) {
    const QByteArray frame = BuildFrame({.operation = c.operation,
                                         .check_number = 17,
                                         .kkm_number = 3,
                                         .terminal_id = "00000001",
                                         .amount = c.amount});
    EXPECT_EQ(frame.toHex(' '), c.frame.toHex(' ')) << static_cast<int>(c.operation);
  }
  // Offset 4 skips STX, length and type; three eight-byte fields follow. Overlong values keep
  // their first eight characters, and the unset till number is sent as "0".
  EXPECT_EQ(BuildFrame({.check_number = 123456789, .terminal_id = "ABCDEFGHIJ"}).mid(4, 24),
            QByteArray("123456780") + QByteArray(7, '\0') + "ABCDEFGH");
}

TEST(AgroletFrame, AnswersAreCheckedAndTheAuthorisationCodeIsFoundAfterTheAmount) {
  // An amount of 0x8989 kopecks holds the tag's byte twice.
  const QByteArray echoed = Hex("5F2A020643810489890000");
  // 64 is 56 plus two bytes of tag and length and six of code. A plain search for 0x89 would stop
  // inside the amount.
  const QByteArray with_code = WithCheckByte(Header(64, "80", 1) + echoed + Hex("8906") + "A1B2C3");
  std::optional<Answer> answer = ParseAnswer(with_code);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->result, 1);
  EXPECT_EQ(answer->auth_code, "A1B2C3");

  answer = ParseAnswer(WithCheckByte(Header(56, "80", 2) + echoed));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->result, 2);
  EXPECT_FALSE(answer->auth_code);

  // No amount block: the code follows the header; one too long is cut to nine characters.
  answer = ParseAnswer(WithCheckByte(Header(59, "E0", 1) + Hex("890C") + "123456789ABC"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->auth_code, "123456789");

  QByteArray bad_check = with_code;
  bad_check.back() = char(bad_check.back() ^ 1);
  QByteArray too_short = WithCheckByte(QByteArray(1, kStx) + char(0) + char(10) + QByteArray(8, '\1'));
  QByteArray too_long = WithCheckByte(Header(101, "80", 1) + QByteArray(56, '\0'));
  // The 40-byte piece ends inside the 45-byte header, the 2-byte one inside the length field.
  for (const QByteArray& frame : {bad_check, too_short, too_long, with_code.first(40), with_code.first(2)}) {
    EXPECT_FALSE(ParseAnswer(frame)) << frame.toHex(' ').constData();
  }
}

TEST(AgroletFrame, CheckNumbersComeFromTheClockAndTheTill) {
  const DateTime moment = DateTime::Make(2012, 2, 29, 19, 13, 8);
  // The till fills three digits after the clock's 22938; till 1000 does not fit, so the clock's
  // part stands alone.
  EXPECT_EQ(MakeCheckNumber(moment, 1), 22938001);
  EXPECT_EQ(MakeCheckNumber(moment, 999), 22938999);
  EXPECT_EQ(MakeCheckNumber(moment, 1000), 22938);
  EXPECT_EQ(MakeCheckNumber(DateTime::Make(2010, 10, 10, 1, 0, 0), 0), 0);
}

TEST(AgroletFrame, ModuleFolderAndTextConversions) {
  EXPECT_EQ(terminals::ModuleFolder(uR"(C:\Pos\Modules\Agrolet.dll)"), uR"(C:\Pos\Modules\)");
  EXPECT_EQ(terminals::ModuleFolder(uR"(C:\Pos\Modules\)"), uR"(C:\Pos\Modules\)");
  EXPECT_EQ(terminals::ModuleFolder(uR"(C:\Pos\Modules)"), uR"(C:\Pos\)");
  EXPECT_EQ(terminals::ModuleFolder(u"Agrolet.so"), u"");
  EXPECT_EQ(terminals::ModuleFolder(u"/opt/till/Agrolet.so"), u"/opt/till/");
  const QString text = u"Касса №1 Ёж ёлка"_s;
  // The literal is split after \xB9 because the digit 1 would otherwise extend the hex escape.
  EXPECT_EQ(payments::TextToModuleBytes(text), QByteArray("\xCA\xE0\xF1\xF1\xE0 \xB9"
                                                          "1 \xA8\xE6 \xB8\xEB\xEA\xE0"));
  EXPECT_EQ(payments::ModuleBytesToText(payments::TextToModuleBytes(text)), text);
}

}  // namespace
}  // namespace tillon::agrolet
