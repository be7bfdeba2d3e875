/*
 * Compares the ANSI and OEM conversions with the iconv program's CP1251 and CP866 over all 256
 * byte values, and checks the way back and the replacement of characters that a page lacks.
 */
#include "platform/core/code_page.h"

#include <cstdio>
#include <numeric>

#include "platform/testing/testing.h"

namespace tillon {
namespace {

QByteArray AllBytes() {
  QByteArray bytes(256, '\0');
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

// What the iconv program makes of all 256 bytes, those it refuses left out.
QString DecodedByIconv(const std::string& page) {
  const std::string command =
      "python3 -c 'import os; os.write(1, bytes(range(256)))' | iconv -c -t UTF-8 -f " + page;
  FILE* output = popen(command.c_str(), "r");
  if (!output) return {};
  // Room enough: 256 characters of at most three UTF-8 bytes make 768.
  char text[1024];
  const size_t size = fread(text, 1, sizeof text, output);
  pclose(output);
  return QString::fromUtf8(text, size);
}

TEST(CodePage, EveryByteGoesThereAndBack) {
  EXPECT_EQ(ToAnsi(FromAnsi(AllBytes())), AllBytes());
  EXPECT_EQ(ToOem(FromOem(AllBytes())), AllBytes());
}

TEST(CodePage, AgreesWithIconv) {
  // CP1251 leaves 0x98 unassigned, so iconv drops it, while FromAnsi keeps it as U+0098 to let
  // every byte return.
  EXPECT_EQ(FromAnsi(AllBytes()).remove(QChar(0x98)), DecodedByIconv("CP1251"));
  EXPECT_EQ(FromOem(AllBytes()), DecodedByIconv("CP866"));
}

TEST(CodePage, AMissingCharacterIsOneQuestionMark) {
  // The emoji is two UTF-16 units but gives one question mark.
  EXPECT_EQ(ToAnsi(u"é─😀я"), Hex("3F 3F 3F FF"));
  EXPECT_EQ(ToOem(u"«─"), Hex("3F C4"));
}

}  // namespace
}  // namespace tillon
