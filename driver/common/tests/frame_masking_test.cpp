#include "driver/common/frame_masking.h"

#include "driver/common/logger.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

struct MaskCase {
  const char* what;
  FrameDirection direction;
  qsizetype data_offset;
  const char* frame;
  const char* logged;
  qsizetype check_bytes = 0;
  const char* request = "";  // the command an answer replies to
};

TEST(FrameMasking, PasswordsAndKeysNeverReachTheLog) {
  constexpr auto kSent = FrameDirection::kSent;
  constexpr auto kReceived = FrameDirection::kReceived;
  const MaskCase cases[] = {
      {"operator password", kSent, 0, "11 1e 00 00 00", "11 2a 2a 2a 2a"},
      {"framed by protocol 1", kSent, 2, "02 05 11 1e 00 00 00 0a", "02 05 11 2a 2a 2a 2a 0a"},
      {"fiscal-drive command", kSent, 0, "ff 01 1e 00 00 00", "ff 01 2a 2a 2a 2a"},
      {"tax inspector's new password", kSent, 0, "65 1e 00 00 00 78 56 34 12 01 02",
       "65 2a 2a 2a 2a 2a 2a 2a 2a 01 02"},
      {"service centre passwords", kSent, 0, "f3 01 02 03 04 05 06 07 08", "f3 2a 2a 2a 2a 2a 2a 2a 2a"},
      {"authorisation key", kSent, 2, "02 22 fe e9 00 11 22 33 44 55 66 77 c4", "02 22 fe e9"},
      {"key in plain mode", kSent, 0, "fe e9 00 11 22 33", "fe e9"},
      {"scanner key agreement", kSent, 0, "fe 0c a1 b2 c3", "fe 0c"},
      {"reset code of the key", kSent, 0, "fe e8 01 02 03 04", "fe e8 2a 2a 2a 2a"},
      {"fiscalization data answered", kReceived, 0, "69 00 78 56 34 12 ff ff", "69 00 2a 2a 2a 2a ff ff"},
      {"a frame cut short", kSent, 0, "11 1e 00", "11 2a 2a"},
      {"password written into the table", kSent, 2, "02 0d 1e 1e 00 00 00 02 1e 00 01 78 56 34 12 5b",
       "02 0d 1e 2a 2a 2a 2a 02 1e 00 01 2a 2a 2a 2a 2a", 1},
      {"another field of that table", kSent, 0, "1e 1e 00 00 00 02 01 00 02 41 42",
       "1e 2a 2a 2a 2a 02 01 00 02 41 42"},
      {"that field of another table", kSent, 0, "1e 1e 00 00 00 03 01 00 01 41 42",
       "1e 2a 2a 2a 2a 03 01 00 01 41 42"},
      {"device metrics: no password", kSent, 0, "fc", "fc"},
      {"error text: no password", kSent, 0, "6b 4f", "6b 4f"},
      {"serial number: no password", kSent, 0, "fe f5 30 30 31", "fe f5 30 30 31"},
      {"an answer shows its fields", kReceived, 0, "11 00 1e 00 00 00", "11 00 1e 00 00 00"},
      // The check is computed over the secret: XOR of "05 10" and the frame's check gives the
      // XOR of the password's bytes.
      {"check byte of a masked frame", kSent, 2, "02 05 10 39 30 00 00 1c", "02 05 10 2a 2a 2a 2a 2a", 1},
      {"CRC of a masked frame", kSent, 4, "07 00 01 00 10 39 30 00 00 d4 8e",
       "07 00 01 00 10 2a 2a 2a 2a 2a 2a", 2},
      {"CRC of a masked answer", kReceived, 0, "69 00 78 56 34 12 5e c1", "69 00 2a 2a 2a 2a 2a 2a", 2},
      {"a cut frame loses its check", kSent, 2, "02 04 fe e9 00 11 c4", "02 04 fe e9", 1},
      {"nothing secret keeps its check", kSent, 2, "02 01 fc fd", "02 01 fc fd", 1},
      {"an answer keeps its check", kReceived, 0, "10 00 1e 3a", "10 00 1e 3a", 1},
      {"a cut-short frame has no check to lose", kSent, 2, "02 05 10 39", "02 05 10 2a", 1},
      {"password read from the table", kReceived, 0, "1f 00 78 56 34 12 5b", "1f 00 2a 2a 2a 2a 2a", 1,
       "1f 1e 00 00 00 02 01 00 01"},
      {"another field read from that table", kReceived, 0, "1f 00 41 42 5b", "1f 00 41 42 5b", 1,
       "1f 1e 00 00 00 02 01 00 02"},
      {"a table read answering no known read", kReceived, 0, "1f 00 78 56 34 12", "1f 00 2a 2a 2a 2a", 0,
       "11 1e 00 00 00"},
      {"a table read refused", kReceived, 0, "1f 33", "1f 33", 0, ""},
  };
  for (const MaskCase& c : cases) {
    const QByteArray frame = Hex(c.frame);
    const uint16_t code = CommandCodeOf(frame.mid(c.data_offset));
    EXPECT_EQ(MaskFrameForLog(code, frame, c.direction, c.data_offset, c.check_bytes, Hex(c.request)),
              Hex(c.logged))
        << c.what;
  }
}

TEST(FrameMasking, TheLoggerMasksTheFramesItIsGiven) {
  const QString path = TestPath(u"Fiskora.log"_s);
  GlobalLogger().SetFileName(path);
  GlobalLogger().SetEnabled(true);
  const TLogger logger(u"TPrinterProtocol"_s);
  logger.WriteTxFrame(0xFF01, Hex("02 06 ff 01 39 30 00 00 c7"), 2, 1);
  logger.WriteRxFrame(0x69, Hex("02 04 69 00 39 30 00 00 c7"), 2, 1);
  FreeLogFile();
  const QString text = QString::fromLatin1(ReadFile(path));
  EXPECT_THAT(text, HasText(u"-> 02 06 FF 01 2A 2A 2A 2A 2A\r\n"_s));
  EXPECT_THAT(text, HasText(u"<- 02 04 69 00 2A 2A 2A 2A 2A\r\n"_s));
  EXPECT_THAT(text, testing::Not(HasText(u"C7"_s)));
  EXPECT_THAT(text, testing::Not(HasText(u"39 30"_s)));
}

}  // namespace
}  // namespace tillon::driver
