#include "driver/common/text_encoding.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

QChar AnsiChar(uint8_t byte) { return FromAnsi(QByteArray(1, static_cast<char>(byte))).at(0); }

uint8_t LowByte(QChar c) { return static_cast<uint8_t>(c.unicode() & 0xFF); }

// The 1251 byte of a character, or nothing when the page lacks it.
std::optional<uint8_t> AnsiByte(char32_t c) {
  if (c == u'?') return '?';
  const QByteArray bytes = ToAnsi(QString::fromUcs4(&c, 1));
  if (bytes.size() != 1 || bytes[0] == '?') return std::nullopt;
  return static_cast<uint8_t>(bytes[0]);
}

[[noreturn]] void Unsupported(uint32_t code_page) {
  throw Error(Format(u"Code page %d is not supported", code_page));
}

QByteArray EncodeCharacter(QStringView character, uint32_t code_page) {
  switch (code_page) {
    case 1251: return ToAnsi(character);
    case 866: return ToOem(character);
    case 28591: {
      const char32_t c = character.toUcs4().value(0);
      return QByteArray(1, c <= 0xFF ? static_cast<char>(c) : '?');
    }
    default: Unsupported(code_page);
  }
}

struct Pair {
  char16_t from;
  char16_t to;
};

// Device byte to letter, for the Kazakh page where it differs from 1251; U+003F where the device
// has no character.
constexpr Pair kKazakhBytes[] = {
    {0x8D, 0x049A}, {0x8E, 0x04BA}, {0x9C, 0x0492}, {0x9D, 0x049B}, {0x9E, 0x04BB}, {0xA0, 0x0496},
    {0xA1, 0x04B0}, {0xA2, 0x04B1}, {0xA3, 0x04D8}, {0xA5, 0x04E8}, {0xAA, 0x0492}, {0xAC, 0x04E9},
    {0xAF, 0x04AE}, {0xBA, 0x0493}, {0xBC, 0x04D9}, {0xBD, 0x04A2}, {0xBE, 0x04A3}, {0xBF, 0x04AF},
    {0x82, u'?'},   {0x84, u'?'},   {0x85, u'?'},   {0x86, u'?'},   {0x87, u'?'},   {0x88, u'?'},
    {0x89, u'?'},   {0x8B, u'?'},   {0x8F, u'?'},   {0x90, u'?'},   {0x91, u'?'},   {0x92, u'?'},
    {0x93, u'?'},   {0x94, u'?'},   {0x95, u'?'},   {0x96, u'?'},   {0x97, u'?'},   {0x98, u'?'},
    {0x99, u'?'},   {0x9B, u'?'},   {0x9F, u'?'},   {0xA4, u'?'},   {0xA6, u'?'},   {0xA7, u'?'},
    {0xA9, u'?'},   {0xAB, u'?'},   {0xAD, u'?'},   {0xAE, u'?'},   {0xB0, u'?'},   {0xB1, u'?'},
    {0xB2, u'?'},   {0xB3, u'?'},   {0xB4, u'?'},   {0xB5, u'?'},   {0xB6, u'?'},   {0xB7, u'?'},
    {0xBB, u'?'},
};

// Letter to device byte, for the Kazakh page where it differs from 1251.
constexpr Pair kKazakhLetters[] = {
    {0x0492, 0xAA}, {0x0493, 0xBA}, {0x0496, 0xA0}, {0x049A, 0x8D}, {0x049B, 0x9D}, {0x04A2, 0xBD},
    {0x04A3, 0xBE}, {0x04AE, 0xAF}, {0x04AF, 0xBF}, {0x04B0, 0xA1}, {0x04B1, 0xA2}, {0x04BA, 0x8E},
    {0x04BB, 0x9E}, {0x04D8, 0xA3}, {0x04D9, 0xBC}, {0x04E8, 0xA5}, {0x04E9, 0xAC}, {0x0405, u'S'},
    {0x0406, u'I'}, {0x0408, u'P'}, {0x0455, u's'}, {0x0456, u'i'}, {0x0458, u'j'}, {0x0404, u'?'},
    {0x0407, u'?'}, {0x040B, u'?'}, {0x040C, u'?'}, {0x040E, u'?'}, {0x040F, u'?'}, {0x0452, u'?'},
    {0x0454, u'?'}, {0x0457, u'?'}, {0x045A, u'?'}, {0x045B, u'?'}, {0x045C, u'?'}, {0x045E, u'?'},
    {0x045F, u'?'}, {0x0490, u'?'}, {0x0491, u'?'}, {0x2116, 0xB9},
};

// Device byte and Turkmen letter.
constexpr Pair kTurkmen[] = {
    {0x80, u'Ç'}, {0x81, u'ç'}, {0x84, u'Ğ'}, {0x85, u'ğ'}, {0x86, u'Ä'}, {0x87, u'ä'},
    {0x8C, u'Ž'}, {0x8D, u'ž'}, {0x8E, u'Ň'}, {0x8F, u'ň'}, {0x9C, u'Ö'}, {0x9D, u'ö'},
    {0x9E, u'Ü'}, {0x9F, u'ü'}, {0xA1, u'Ý'}, {0xA2, u'ý'}, {0xBD, u'Ş'}, {0xBE, u'ş'},
};

template <size_t N>
std::optional<char16_t> Lookup(const Pair (&table)[N], char16_t from) {
  const auto found = std::ranges::find(table, from, &Pair::from);
  if (found == std::end(table)) return std::nullopt;
  return found->to;
}

char16_t ArmenianCharacter(uint8_t b) {
  if (b <= 0x9F || b == 0xB0) return b;
  if (b >= 0xA0 && b <= 0xAF) return b == 0xA5 ? 0x0535 : static_cast<char16_t>(0x0531 + (b - 0xA0));
  if (b == 0xB1) return 0x055E;
  if (b == 0xFE) return 0x0557;
  if (b == 0xFF) return 0x0587;
  const int k = (b - 0xB2) / 2;
  return static_cast<char16_t>((b - 0xB2) % 2 == 0 ? 0x0531 + k : 0x0561 + k);
}

uint8_t ArmenianByte(char16_t c) {
  if (c < 0x0530 || c > 0x058F) return static_cast<uint8_t>(c & 0xFF);
  if (c >= 0x0531 && c <= 0x0556) return static_cast<uint8_t>(0xB2 + 2 * (c - 0x0531));
  if (c >= 0x0561 && c <= 0x0586) return static_cast<uint8_t>(0xB3 + 2 * (c - 0x0561));
  switch (c) {
    case 0x0587: return 0xA8;
    case 0x055A: return 0x60;
    case 0x055C: return 0xAF;
    case 0x055D: return 0xAA;
    case 0x055E: return 0xB1;
    case 0x0589: return 0x3A;
    case 0x0559:
    case 0x055B:
    case 0x055F:
    case 0x058A: return 0x00;
    default: return '?';
  }
}

uint8_t KazakhByte(char16_t c) {
  if (const std::optional<char16_t> byte = Lookup(kKazakhLetters, c)) return static_cast<uint8_t>(*byte);
  if (c >= 0x0400 && c <= 0x04EF) return AnsiByte(c).value_or('?');
  return static_cast<uint8_t>(c & 0xFF);
}

}  // namespace

QString AnsiToUnicode(QByteArrayView data, uint16_t code_page) {
  const qsizetype end = data.indexOf('\0');
  const QByteArrayView bytes = end < 0 ? data : data.first(end);
  switch (code_page) {
    case 1251: return FromAnsi(bytes);
    case 866: return FromOem(bytes);
    case 65001: return QString::fromUtf8(bytes).normalized(QString::NormalizationForm_C);
    case 28591: return QString::fromLatin1(bytes);
    default: Unsupported(code_page);
  }
}

QByteArray UnicodeToAnsi(QStringView text, uint32_t code_page) {
  const qsizetype end = text.indexOf(QChar(0));
  const QString joined =
      (end < 0 ? text : text.first(end)).toString().normalized(QString::NormalizationForm_C);
  if (code_page == 65001) return joined.toUtf8();
  QByteArray result;
  for (const char32_t c : joined.toUcs4()) {
    const QString character = QString::fromUcs4(&c, 1);
    QByteArray bytes = EncodeCharacter(character, code_page);
    if (bytes == "?" && c != u'?') {
      // A letter the page has only without its accents.
      QString bare;
      for (const QChar part : character.normalized(QString::NormalizationForm_D)) {
        if (part.category() != QChar::Mark_NonSpacing) bare += part;
      }
      if (!bare.isEmpty() && bare != character) bytes = EncodeCharacter(bare, code_page);
    }
    result += bytes;
  }
  return result;
}

QString UnicodeToArmenian(QStringView text) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) result += AnsiChar(ArmenianByte(c.unicode()));
  return result;
}

QString ArmenianToUnicode(QStringView text) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) result += QChar(ArmenianCharacter(LowByte(c)));
  return result;
}

QString AsciiToArmenian(QStringView text) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) result += AnsiChar(LowByte(c));
  return result;
}

QString ArmenianToAscii(QStringView text) { return AsciiToArmenian(text); }

QString UnicodeToKazakh(QStringView text) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) result += AnsiChar(KazakhByte(c.unicode()));
  return result;
}

QString KazakhToUnicode(QStringView text) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) {
    const uint8_t byte = LowByte(c);
    if (byte < 0x80) {
      result += QChar(byte);
    } else if (const std::optional<char16_t> letter = Lookup(kKazakhBytes, byte)) {
      result += QChar(*letter);
    } else {
      result += AnsiChar(byte);
    }
  }
  return result;
}

QString UnicodeToTurkmen(QStringView text) {
  QString result = text.toString();
  for (QChar& c : result) {
    const auto found = std::ranges::find(kTurkmen, c.unicode(), &Pair::to);
    if (found != std::end(kTurkmen)) c = AnsiChar(static_cast<uint8_t>(found->from));
  }
  return result;
}

QString TurkmenToUnicode(QStringView text) {
  QString result = text.toString();
  for (QChar& c : result) {
    if (const std::optional<char16_t> letter = Lookup(kTurkmen, c.unicode())) c = QChar(*letter);
  }
  return result;
}

}  // namespace tillon::driver
