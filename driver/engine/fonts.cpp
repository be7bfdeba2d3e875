// Fonts: the metrics of the font in FontType (asked of the device, or taken from the table of its
// model on older protocols), the device's default font, loading a font file symbol by symbol, the
// font hash and the font reset.
#include <span>

#include "driver/common/device_errors.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/common/module_files.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {

struct FontEntry {
  uint16_t print_width;
  uint8_t char_width;
  uint8_t char_height;
};

namespace {

// The most that a font file may hold: 255 symbols, each far larger than a register prints.
constexpr qsizetype kMostFontFile = 4 * 1024 * 1024;

using FontTable = std::span<const FontEntry>;

// Position + 1 is the font number.
constexpr FontEntry kTableA[] = {{432, 12, 25}, {432, 24, 45}};
constexpr FontEntry kTableB0[] = {{432, 12, 25}, {432, 24, 45}, {432, 12, 12}, {432, 24, 25},
                                  {400, 10, 19}, {432, 12, 25}, {432, 12, 25}};
constexpr FontEntry kTableB1[] = {{432, 12, 12}, {432, 24, 22}, {432, 12, 12}, {432, 24, 25},
                                  {400, 10, 19}, {432, 12, 12}, {432, 12, 12}};
constexpr FontEntry kTableC0[] = {{384, 12, 25}, {384, 24, 45}, {384, 12, 12}, {384, 24, 25}, {380, 10, 19},
                                  {384, 12, 25}, {384, 12, 25}, {384, 12, 25}, {384, 24, 45}};
constexpr FontEntry kTableC1[] = {{384, 12, 12}, {384, 24, 22}, {384, 12, 12}, {384, 24, 25}, {380, 10, 19},
                                  {384, 12, 12}, {384, 12, 12}, {384, 12, 12}, {384, 24, 22}};
constexpr FontEntry kTableD[] = {{360, 9, 9},  {360, 18, 9}, {360, 9, 9}, {360, 18, 9},
                                 {360, 11, 9}, {360, 22, 9}, {360, 7, 9}};
constexpr FontEntry kTableE0[] = {{600, 12, 25}, {600, 24, 45}, {600, 12, 12}, {600, 24, 25},
                                  {600, 10, 19}, {600, 12, 25}, {600, 12, 25}};
constexpr FontEntry kTableE1[] = {{600, 12, 12}, {600, 24, 22}, {600, 12, 12}, {600, 24, 25},
                                  {600, 10, 19}, {600, 12, 12}, {600, 12, 12}};
constexpr FontEntry kTableF0[] = {{432, 12, 25}, {432, 24, 45}, {432, 12, 12}, {432, 24, 25},
                                  {432, 10, 19}, {432, 12, 25}, {432, 12, 25}};
constexpr FontEntry kTableF1[] = {{432, 12, 12}, {432, 24, 22}, {432, 12, 12}, {432, 24, 25},
                                  {432, 10, 19}, {432, 12, 12}, {432, 12, 12}};
constexpr FontEntry kTableG0[] = {{384, 12, 25}, {384, 24, 45}, {384, 12, 12}, {384, 24, 25},
                                  {384, 10, 19}, {384, 12, 25}, {384, 12, 25}};
constexpr FontEntry kTableG1[] = {{384, 12, 12}, {384, 24, 22}, {384, 12, 12}, {384, 24, 25},
                                  {384, 10, 19}, {384, 12, 12}, {384, 12, 12}};

constexpr int kModelWithoutFonts = 0x37;

// Half away from zero, as the device rounds.
uint8_t HalfOf(uint8_t value) { return static_cast<uint8_t>((value + 1) / 2); }

}  // namespace

int TFiscalPrinter::GetFontType() {
  if (FontType < 0 || FontType > 255) return InvalidParam(u"FontType"_s);
  return FontType;
}

int TFiscalPrinter::GetFontMetrics() {
  ECRInput.clear();
  ECROutput.clear();
  return Guarded([&] {
    if (!FGetDeviceMetrics && !FGetExDeviceMetrics && !TestMode) {
      if (const int rc = GetDeviceMetrics(); rc != 0) return rc;
    }
    if (UMajorProtocolVersion > 1 || (UMajorProtocolVersion == 1 && UMinorProtocolVersion > 4)) {
      const int font = GetFontType();
      if (font < 0) return font;
      return Send(Frame(0x26).Password().Byte(font));
    }
    return GetFontParams();
  });
}

int TFiscalPrinter::FontTableByte(int Table, int Row, int Field, int32_t& Value) {
  FieldSize = 1;
  FieldType = false;
  const int rc = Send(Frame(0x1F).Password().Byte(Table).Word(Row).Byte(Field));
  if (rc == 0) Value = static_cast<int32_t>(GetValueOfFieldInteger64());
  return rc;
}

int TFiscalPrinter::GetFonts(std::span<const FontEntry> Table) {
  ClearResult();
  FFontCount = static_cast<uint8_t>(Table.size());
  if (FontType < 1 || FontType > static_cast<int32_t>(Table.size())) return InvalidParam(u"FontType"_s);
  const FontEntry& font = Table[FontType - 1];
  FPrintWidth = font.print_width;
  FCharWidth = font.char_width;
  FCharHeight = font.char_height;
  return 0;
}

int TFiscalPrinter::GetFontParams() {
  int32_t setting = 0;
  const auto pick = [&](int field, FontTable zero, FontTable other) {
    if (const int rc = FontTableByte(1, 1, field, setting); rc != 0) return rc;
    return GetFonts(setting == 0 ? zero : other);
  };
  switch (GetModel() & 0x7F) {
    case 1: return GetFonts(kTableA);
    case 2:
    case 3:
    case 4:
    case 6:
    case 12:
    case 15: {
      // The tape whose settings hold the font.
      int field = 0;
      if (UseJournalRibbon)
        field = 31;
      else if (UseReceiptRibbon)
        field = 32;
      else
        return InvalidParam(u"TapeType"_s);
      return pick(field, kTableB0, kTableB1);
    }
    case 7:
    case 8: {
      if (const int rc = FontTableByte(1, 1, 36, setting); rc != 0) return rc;
      if (const int rc = GetFonts(kTableD); rc != 0) return rc;
      FCharHeight = static_cast<uint8_t>(FCharHeight + HalfOf(static_cast<uint8_t>(setting)));
      return 0;
    }
    case 9: return pick(25, kTableG0, kTableG1);
    case 10: return pick(25, kTableE0, kTableE1);
    case 11: return pick(25, kTableF0, kTableF1);
    case 13:
    case 14: {
      int32_t halved = 0;
      if (const int rc = FontTableByte(1, 1, 33, halved); rc != 0) return rc;
      if (const int rc = FontTableByte(1, 1, 31, setting); rc != 0) return rc;
      auto size = static_cast<uint8_t>(setting);
      if (halved != 0) size = HalfOf(size);
      if (const int rc = GetFonts(halved != 0 ? FontTable(kTableE1) : FontTable(kTableE0)); rc != 0)
        return rc;
      FCharHeight = static_cast<uint8_t>(FCharHeight - 5 + size);
      return 0;
    }
    case 16: return pick(9, kTableC0, kTableC1);
    default:
      ResultCode = kModelWithoutFonts;
      ResultCodeDescription = TPrinterError::GetDescription(kModelWithoutFonts, false);
      return kModelWithoutFonts;
  }
}

int TFiscalPrinter::ReadDefaultFont() {
  if (FDefaultFont != 0) return FDefaultFont;
  if (IsModelType2(ModelID)) {
    FDefaultFont = 1;
    return FDefaultFont;
  }
  const int32_t password = FPassword;
  const int32_t table = TableNumber, row = RowNumber, field = FieldNumber;
  const ScopeGuard restore([&] {
    Set_Password(password);
    TableNumber = table;
    RowNumber = row;
    FieldNumber = field;
  });
  Set_Password(SysAdminPassword);
  TableNumber = 8;
  RowNumber = 1;
  FieldNumber = 23;
  FDefaultFont = ReadTable() == 0 ? GetValueOfFieldInteger() : 1;
  return FDefaultFont;
}

int TFiscalPrinter::LoadFontSymbol() {
  return Guarded([&] {
    const int size = (SymbolWidth + 7) / 8 * SymbolHeight;
    QByteArray bitmap = ToAnsi(BlockData).left(std::max(size, 0));
    FECode = 3;
    return Send(Frame(0xFE, 0x03).Byte(SymbolCode).Word(SymbolWidth).Word(SymbolHeight).Bytes(bitmap));
  });
}

int TFiscalPrinter::LoadFont() {
  return Guarded([&] {
    const QByteArray data = ReadFileData(FileName, kMostFontFile);
    if (data.size() <= 8 || !data.startsWith("SPF")) RaiseError(kOtherError, u"Invalid SPF file format"_s);
    const auto at = [&](qsizetype i) { return i < data.size() ? static_cast<uint8_t>(data[i]) : 0; };
    const int count = at(4);
    if (count == 0) RaiseError(kOtherError, u"Invalid SPF file format (symbol count = 0)"_s);
    SymbolWidth = at(5) | at(6) << 8;
    SymbolHeight = at(7) | at(8) << 8;
    const qsizetype size = (SymbolWidth + 7) / 8 * SymbolHeight;
    qsizetype position = 9;
    for (int symbol = 0; symbol < count; ++symbol) {
      SymbolCode = at(position);
      BlockData = FromAnsi(data.mid(position + 1, size));
      if (const int rc = LoadFontSymbol(); rc != 0) return rc;
      position += size + 1;
    }
    return 0;
  });
}

int TFiscalPrinter::ReadFontHash() {
  return Guarded([&] {
    FECode = 9;
    return Send(Frame(0xFE, 0x09).Bytes(QByteArray(4, '\0')));
  });
}

int TFiscalPrinter::ResetFont() {
  return Guarded([&] {
    FECode = 10;
    return Send(Frame(0xFE, 0x0A).Bytes(QByteArray(4, '\0')));
  });
}

}  // namespace tillon::driver
