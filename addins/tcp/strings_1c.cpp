/*
 * Converts between UTF-8 and UTF-16 and copies texts into blocks of the platform's memory manager.
 * The converters are strict: a malformed sequence raises, and no partial or patched text comes
 * out. allocateExportWStr converts before it allocates, so a bad text costs no block, while
 * allocateExportStr copies the bytes without looking at their encoding.
 */
#include "addins/tcp/strings_1c.h"

#include <cstring>
#include <stdexcept>

#include "addins/tcp/errors.h"

namespace tillon::tcplet {
namespace {

[[noreturn]] void BadConversion() { throw std::range_error("bad conversion"); }

// The code point that starts at `text[i]`, moving `i` past it.
char32_t NextUtf8(std::string_view text, size_t& i) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  char32_t point = 0;
  // The smallest code point that needs a sequence of this length, used below to refuse overlong
  // forms: C0 80 decodes to 0, which is under 0x80.
  char32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xe0) == 0xc0) {
    extra = 1, point = lead & 0x1f, least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    extra = 2, point = lead & 0x0f, least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    extra = 3, point = lead & 0x07, least = 0x10000;
  } else {
    BadConversion();
  }
  // i + extra is the index of the sequence's last byte. For a lead E2 at 0 in a text of 2 bytes, 0
  // + 2 >= 2 raises before anything is read past the end.
  if (i + extra >= text.size()) BadConversion();
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) BadConversion();
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    point = (point << 6) | (byte(i + k) & 0x3f);
  }
  // Surrogate values are refused too, since they stand for no character by themselves.
  if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) BadConversion();
  i += extra + 1;
  return point;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string units;
  // Enough for any text: a sequence of 1 to 3 bytes gives one unit and one of 4 bytes gives two.
  units.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t point = NextUtf8(text, i);
    if (point < 0x10000) {
      units.push_back(static_cast<char16_t>(point));
    } else {
      // For U+1F600 the remainder is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
      // ten, 0x200, give DE00.
      units.push_back(static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff)));
    }
  }
  return units;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t point = text[i];
    // A proper pair is consumed whole below, so a low half met here has no high half before it.
    if (point >= 0xdc00 && point <= 0xdfff) BadConversion();
    if (point >= 0xd800 && point <= 0xdbff) {
      // The end is tested first, so text[i + 1] is not read after a high half that closes the
      // text.
      if (i + 1 == text.size() || text[i + 1] < 0xdc00 || text[i + 1] > 0xdfff) BadConversion();
      // ++i steps over the low half: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
      point = 0x10000 + ((point - 0xd800) << 10) + (text[++i] - 0xdc00);
    }
    if (point < 0x80) {
      bytes.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      // U+00E9 becomes C3 A9: the upper bits 3 go into the lead byte, the lower six, 0x29, into
      // the second.
      bytes.push_back(static_cast<char>(0xc0 | (point >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (point & 0x3f)));
    } else if (point < 0x10000) {
      bytes.push_back(static_cast<char>(0xe0 | (point >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | (point & 0x3f)));
    } else {
      bytes.push_back(static_cast<char>(0xf0 | (point >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | (point & 0x3f)));
    }
  }
  return bytes;
}

namespace Strings1C {

native::WChar* allocateExportWStr(native::IMemoryManager& memory, std::string_view text, uint32_t* length) {
  const std::u16string units = Utf8ToUtf16(text);
  const size_t dstSizeInBytes = 2 * units.size() + 2;
  native::WChar* dst = nullptr;
  if (!memory.AllocMemory(reinterpret_cast<void**>(&dst), static_cast<unsigned long>(dstSizeInBytes))) {
    Throw<InvalidStateEx>(
        {}, "memory.AllocMemory(reinterpret_cast<void**>(&dst), static_cast<unsigned long>(dstSizeInBytes))");
  }
  // The copy below stops two bytes short of the end, so these zeros become the terminating unit:
  // "ab" copies 4 bytes into a block of 6.
  std::memset(dst, 0, dstSizeInBytes);
  std::memcpy(dst, units.data(), 2 * units.size());
  if (length) *length = static_cast<uint32_t>(units.size());
  return dst;
}

char* allocateExportStr(native::IMemoryManager& memory, std::string_view text) {
  const size_t dstSize = text.size() + 1;
  char* dst = nullptr;
  if (!memory.AllocMemory(reinterpret_cast<void**>(&dst), static_cast<unsigned long>(dstSize))) {
    Throw<InvalidStateEx>(
        {}, "memory.AllocMemory(reinterpret_cast<void**>(&dst), static_cast<unsigned long>(dstSize))");
  }
  std::memset(dst, 0, dstSize);
  std::memcpy(dst, text.data(), text.size());
  return dst;
}

}  // namespace Strings1C
}  // namespace tillon::tcplet
