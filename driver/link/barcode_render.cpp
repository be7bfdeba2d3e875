/*
 * Builds a barcode line in a chain of steps that CreateBarcode runs. Encode turns `Data` into
 * symbol values, joins their width patterns with the check and stop symbols, and has BarsToDots
 * spread them to one byte a dot; MakeBarWidth then repeats each dot, MakeAlignment puts blank dots
 * in front, and DotsToBin packs the line into bits. The caller sets the public fields first; with
 * PrintWidth left at 0, a barcode of positive bar width is refused. Results are stored after the
 * last check, so a refused barcode leaves the earlier ones in place.
 */
#include "driver/link/barcode_render.h"

#include <array>

#include "driver/common/driver_error.h"
#include "driver/common/resources.h"
#include "platform/core/format.h"

using namespace Qt::StringLiterals;

namespace tillon::driver {
namespace {

// Bar and space widths of the symbol values 0 to 105 (the last three are the starts), bar first.
constexpr std::array<const char*, 106> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
// Seven widths instead of six, the last being the closing bar: 2+3+3+1+1+1+2 = 13 dots, against 11
// for each other symbol.
constexpr char kStop[] = "2331112";

// Being [[noreturn]], it lets the Find functions end with this call and no return value.
[[noreturn]] void RaiseInvalidCharError(int Type, const QString& C) {
  throw Error(Format(u"'%s' - %s %s", C, GetRes(u"неверный символ для штрихкода"), GetBarcodeName(Type)));
}

}  // namespace

QString GetBarcodeName(int Type) {
  switch (Type) {
    case 0: return u"Code128A"_s;
    case 1: return u"Code128B"_s;
    case 2: return u"Code128C"_s;
    default: return GetRes(u"Неизвестный штрихкод");
  }
}

QString TBarcodeRender::GetBarcodeTypes() {
  return GetBarcodeName(0) + u"\r\n"_s + GetBarcodeName(1) + u"\r\n"_s + GetBarcodeName(2);
}

int TBarcodeRender::FindCode128A(char C) {
  // Without the cast, a byte such as 0xC0 would be -64 where char is signed, pass the `< 0x20`
  // test below and be encoded as value 0 instead of being refused.
  const auto c = static_cast<uint8_t>(C);
  if (c >= 0x20 && c <= 0x5F) return c - 0x20;
  // Control characters follow the 64 printable ones: CR (13) gives 77, while "A" (0x41) gives 33
  // by the line above. Lower-case letters are not in this set and raise.
  if (c < 0x20) return c + 64;
  RaiseInvalidCharError(0, QString(QChar::fromLatin1(C)));
}

int TBarcodeRender::FindCode128B(char C) {
  const auto c = static_cast<uint8_t>(C);
  // "a" (0x61) gives 65 and "~" gives 94, the highest value here; control characters, 0x7F and
  // bytes from 0x80 raise.
  if (c >= 0x20 && c <= 0x7E) return c - 0x20;
  RaiseInvalidCharError(1, QString(QChar::fromLatin1(C)));
}

int TBarcodeRender::FindCode128C(const QByteArray& Pair) {
  if (Pair.size() == 2 && Pair[0] >= '0' && Pair[0] <= '9' && Pair[1] >= '0' && Pair[1] <= '9') {
    return (Pair[0] - '0') * 10 + (Pair[1] - '0');
  }
  RaiseInvalidCharError(2, QString::fromLatin1(Pair));
}

QByteArray TBarcodeRender::BarsToDots(const QByteArray& Widths) {
  QByteArray dots;
  // A symbol starts with a bar. The six widths of a pattern are an even number, so the alternation
  // is back at a bar when the next symbol begins. "212" becomes 1,1,0,1,1.
  char kind = 1;
  for (const char digit : Widths) {
    dots.append(digit - '0', kind);
    kind = kind == 1 ? 0 : 1;
  }
  return dots;
}

QByteArray TBarcodeRender::DotsToBin(const QByteArray& Dots) {
  // Rounds up, so 10 dots take 2 bytes, and the unused high bits of the last byte stay 0. The dots
  // 1,1,0,1 give 0x0B.
  QByteArray bin((Dots.size() + 7) / 8, '\0');
  for (qsizetype i = 0; i < Dots.size(); ++i) {
    if (Dots[i] == 1) bin[i / 8] = static_cast<char>(static_cast<uint8_t>(bin[i / 8]) | (1u << (i % 8)));
  }
  return bin;
}

// The start symbol opens the check sum with weight 1, each symbol after it adds its value times its
// position; the check symbol is the sum modulo 103.
QByteArray TBarcodeRender::Encode() const {
  QByteArray pattern;
  int sum = 0;
  const auto add = [&](int value, int position) {
    pattern += kPatterns[static_cast<size_t>(value)];
    sum += position * value;
  };
  switch (BarcodeType) {
    case 0:
    case 1: {
      // Start A is 103 and start B is 104. For "A" in set B the sum is 104*1 + 33*1 = 137, and 137
      // % 103 = 34 picks the check symbol.
      add(103 + BarcodeType, 1);
      for (qsizetype p = 0; p < Data.size(); ++p) {
        add(BarcodeType == 0 ? FindCode128A(Data[p]) : FindCode128B(Data[p]), static_cast<int>(p + 1));
      }
      break;
    }
    case 2: {
      add(105, 1);
      // Set C encodes pairs, so an odd count gets a zero in front, which keeps the numeric value:
      // "123" is encoded as 01 and 23.
      const QByteArray digits = Data.size() % 2 == 1 ? "0" + Data : Data;
      for (qsizetype p = 0; p < digits.size() / 2; ++p)
        add(FindCode128C(digits.mid(p * 2, 2)), static_cast<int>(p + 1));
      break;
    }
    default: RaiseError(kInvalidProperty, GetRes(u"Неверный тип штрихкода"));
  }
  pattern += kPatterns[static_cast<size_t>(sum % 103)];
  return BarsToDots(pattern + kStop);
}

QByteArray TBarcodeRender::MakeBarWidth(const QByteArray& Dots) const {
  if (BarWidth < 0) throw Error(GetRes(u"Недопустимое значение ширины штрихкода"));
  QByteArray wide;
  wide.reserve(Dots.size() * BarWidth);
  for (const char dot : Dots) wide.append(BarWidth, dot);
  return wide;
}

// Pads on the left only, so the line ends at the last dot of the barcode. `Width` must not exceed
// PrintWidth, which CreateBarcode has checked. Centring rounds down: 92 dots on a PrintWidth of
// 384 get (384 - 92) / 2 = 146 blank dots.
QByteArray TBarcodeRender::MakeAlignment(const QByteArray& Dots, int32_t Width) const {
  switch (BarcodeAlignment) {
    case 0: return QByteArray((PrintWidth - Width) / 2, '\0') + Dots;
    case 1: return Dots;
    case 2: return QByteArray(PrintWidth - Width, '\0') + Dots;
    default: throw Error(GetRes(u"Неизвестный тип выравнивания"));
  }
}

void TBarcodeRender::CreateBarcode() {
  const QByteArray narrow = Encode();
  // Has to precede the width comparison, where a negative bar width would give a negative product
  // and seem to fit. A width of 0 is let through and yields a line without bars.
  if (BarWidth < 0) throw Error(GetRes(u"Недопустимое значение ширины штрихкода"));
  // The width is known before the dots are spread out, so that a bar width far beyond the paper is
  // refused without making its line.
  if (narrow.size() * int64_t{BarWidth} > PrintWidth)
    RaiseError(kInvalidProperty, GetRes(u"Ширина штрихкода превышает ширину печати"));
  const QByteArray dots = MakeBarWidth(narrow);
  const auto width = static_cast<int32_t>(dots.size());
  const QByteArray line = MakeAlignment(dots, width);
  FLineData = line;
  FBarcodeWidth = width;
  FBarcodeLine = DotsToBin(line);
}

}  // namespace tillon::driver
