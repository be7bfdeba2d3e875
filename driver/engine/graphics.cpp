// Graphics memory, line data and barcodes: lines of dots loaded into the register's graphics
// memory and printed by range, the register's own barcode commands and its 2D barcode buffer.
// Dot order in every line: byte k holds dots 8k to 8k+7, the leftmost dot in the lowest bit.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QtGlobal>
#include <chrono>

#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/link/barcode_render.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tillon::driver {
namespace {

constexpr int kLineBytes = 40;  // one line of the 320-dot format
// The most that a picture file to load may hold: a 320 by 1200 picture of 32-bit colour without
// compression, with room for what its format adds.
constexpr qsizetype kMostPictureFile = 8 * 1024 * 1024;

// Decoded as a file of that name would be: by its content, else as its extension says.
bool LoadPicture(QImage& image, const QByteArray& data, QStringView name) {
  // The content decides first, so a wrongly named picture still loads. The extension is only tried
  // when the content alone is not recognized.
  if (image.loadFromData(data)) return true;
  // mid(1) drops the leading dot, so ".bmp" becomes "bmp". A name without an extension gives an
  // empty format, and the load fails without a second try.
  const QByteArray format = ExtensionOf(name).mid(1).toLatin1();
  return !format.isEmpty() && image.loadFromData(data, format.constData());
}

// `data` cut or padded with zero bytes to `size`.
QByteArray Fit(const QByteArray& data, qsizetype size) {
  // left() has already cut anything longer, so the count to append is never negative. With size
  // 40, data of 45 bytes loses its last 5 and data of 10 bytes gains 30 zero bytes.
  QByteArray fitted = data.left(size);
  fitted.append(size - fitted.size(), '\0');
  return fitted;
}

// While the register answers one of these to the 2D barcode print, it is still taking the data in.
bool IsBusyWith2DBarcode(int rc) { return rc == 0x50 || rc == 0x4B; }
// The print is asked again after a pause, a bounded number of times.
constexpr int k2DBarcodeTries = 50;
constexpr auto k2DBarcodePause = 100ms;

}  // namespace

int TFiscalPrinter::LoadLineData() {
  return Guarded([&] {
    CheckIntProp(u"LineNumber"_s, LineNumber, 0, 65535);
    // The command holds one byte of the line number: the low byte goes, as the register expects.
    return Send(Frame(0xC0).Password().Byte(LineNumber & 0xFF).Bytes(Fit(LineData, kLineBytes)));
  });
}

// The loader that the block and picture methods end in. It takes its input from the LineNumber and
// LineData properties, so those methods overwrite both before each call.
int TFiscalPrinter::LoadLineDataEx() {
  return Guarded([&] {
    CheckIntProp(u"LineNumber"_s, LineNumber, 0, 65535);
    // Data goes out unpadded only if the model takes blocks and there is more than one line of it.
    // Otherwise the command carries one line of exactly 40 bytes, and on a model without blocks
    // anything beyond them is dropped.
    const bool block = Cap(CapLoadBlockGraphics) && LineData.size() > kLineBytes;
    return Send(Frame(0xC4).Password().Word(LineNumber).Bytes(block ? LineData : Fit(LineData, kLineBytes)));
  });
}

// Loads LineData of any length by cutting it into chunks and passing each through LoadLineDataEx.
// With chunks of 240 bytes, 500 bytes go as 240, 240 and 20 at lines first, first + 6 and first +
// 12, the last padded to 40.
int TFiscalPrinter::WideLoadLineData() {
  return Guarded([&] {
    int chunk = kLineBytes;
    if (Cap(CapLoadBlockGraphics)) {
      // Ten bytes of the model's command limit are kept back from the data, and the rest is
      // rounded down to whole lines. A limit of 250 gives 240 bytes, or six lines. A limit of 45
      // would give 0, so qMax keeps one line and the division by chunk below stays valid.
      chunk =
          qMax(kLineBytes, (GetPrinterModel().GetIntParamValue(MaxCmdLength) - 10) / kLineBytes * kLineBytes);
    }
    // Both values are copied because the loop uses the properties themselves to hand each chunk to
    // LoadLineDataEx.
    const QByteArray data = LineData;
    const int32_t first = LineNumber;
    // The properties come back whatever the loads did, an exception included.
    struct Restore {
      TFiscalPrinter& p;
      QByteArray data;
      int32_t line;
      ~Restore() { p.LineData = data, p.LineNumber = line; }
    } restore{*this, data, first};
    int rc = ClearResult();
    // One chunk more than whole chunks fit: an exact multiple ends with one all-zero line.
    const qsizetype chunks = data.size() / chunk + 1;
    // The first failing chunk ends the loop and its code is returned. Chunks sent before it are
    // not taken back.
    for (qsizetype i = 0; i < chunks && rc == 0; ++i) {
      LineData = data.mid(i * chunk, chunk);
      // The line number moves by the lines a chunk holds, not by one, or the chunks would overlap
      // in the register's memory.
      LineNumber = first + static_cast<int32_t>(i * (chunk / kLineBytes));
      rc = LoadLineDataEx();
    }
    return rc;
  });
}

// Both line numbers travel as single bytes, hence the limit of 255. DrawEx sends them as words and
// so reaches 65535.
int TFiscalPrinter::Draw() {
  return Guarded([&] {
    if (FirstLineNumber < 0 || FirstLineNumber > 255) return InvalidParam(u"FirstLineNumber"_s);
    if (LastLineNumber < 0 || LastLineNumber > 255) return InvalidParam(u"LastLineNumber"_s);
    return Send(Frame(0xC1).Password().Byte(FirstLineNumber).Byte(LastLineNumber));
  });
}

int TFiscalPrinter::DrawEx() {
  return Guarded([&] {
    if (FirstLineNumber < 0 || FirstLineNumber > 65535) return InvalidParam(u"FirstLineNumber"_s);
    if (LastLineNumber < 0 || LastLineNumber > 65535) return InvalidParam(u"LastLineNumber"_s);
    TFrame frame = Frame(0xC3).Password().Word(FirstLineNumber).Word(LastLineNumber);
    // The tape flags are an extra byte at the end of the frame, added only for models that declare
    // it. The command therefore has two lengths.
    if (Cap(CapPrintFlagsGraphics)) frame.Byte(GetTapeType());
    return Send(frame);
  });
}

// Prints the range enlarged by VertScale and HorizScale. For a QR code LoadQRCode has set both
// scales beforehand.
int TFiscalPrinter::DrawScale() {
  return Guarded([&] {
    if (FirstLineNumber < 0 || FirstLineNumber > 200) return InvalidParam(u"FirstLineNumber"_s);
    if (LastLineNumber < 0 || LastLineNumber > 200) return InvalidParam(u"LastLineNumber"_s);
    if (VertScale < 0 || VertScale > 255) return InvalidParam(u"VertScale"_s);
    if (HorizScale < 0 || HorizScale > 255) return InvalidParam(u"HorizScale"_s);
    return Send(
        Frame(0x4F).Password().Byte(FirstLineNumber).Byte(LastLineNumber).Byte(VertScale).Byte(HorizScale));
  });
}

// LineNumber is a count of lines here, not a position as in LoadLineData; the position is
// FirstLineNumber. LineData is cut or padded to count times LineLength, so 3 lines of 64 bytes
// send 192 bytes.
int TFiscalPrinter::LoadGraphics512() {
  return Guarded([&] {
    if (GraphBufferType != 0 && GraphBufferType != 1) return InvalidParam(u"GraphBufferType"_s);
    if (LineLength < 1 || LineLength > 64) return InvalidParam(u"LineLength"_s);
    const int32_t last = GraphBufferType == 1 ? 1200 : 600;
    if (FirstLineNumber < 1 || FirstLineNumber > last) return InvalidParam(u"FirstLineNumber"_s);
    // The line count is a two-byte field of the frame.
    if (LineNumber < 0 || LineNumber > 65535) return InvalidParam(u"LineNumber"_s);
    return Send(Frame(0x4E)
                    .Password()
                    .Byte(LineLength)
                    .Word(FirstLineNumber)
                    .Word(LineNumber)
                    .Byte(GraphBufferType)
                    .Bytes(Fit(LineData, static_cast<qsizetype>(LineNumber) * LineLength)));
  });
}

// The upper line limit comes from the model's parameters, not from the fixed 600 and 1200 that
// LoadGraphics512 checks the first line against.
int TFiscalPrinter::PrintGraphics512() {
  return Guarded([&] {
    const int32_t last = GetPrinterModel().GetIntParamValue(MaxLineCount512);
    if (FirstLineNumber < 1 || FirstLineNumber > last) return InvalidParam(u"FirstLineNumber"_s);
    if (LastLineNumber < 1 || LastLineNumber > last) return InvalidParam(u"LastLineNumber"_s);
    if (VertScale < 1 || VertScale > 255) return InvalidParam(u"VertScale"_s);
    if (HorizScale < 1 || HorizScale > 6) return InvalidParam(u"HorizScale"_s);
    return Send(Frame(0x4D)
                    .Password()
                    .Word(FirstLineNumber)
                    .Word(LastLineNumber)
                    .Byte(VertScale)
                    .Byte(HorizScale)
                    .Byte(GetTapeType()));
  });
}

// Sends the first 12 characters as a number; "1234567890128" goes as 123456789012, and the 13th
// character is neither sent nor checked. Twelve digits reach at most 999999999999, which is below
// 2^40 and so fits the five bytes.
int TFiscalPrinter::PrintBarCode() {
  return Guarded([&] {
    const QString digits = BarCode.left(12);
    bool ok = !digits.isEmpty();
    // Comparing with '0' and '9' rather than asking for any Unicode digit refuses the digits of
    // other scripts.
    for (const QChar c : digits) ok = ok && c >= u'0' && c <= u'9';
    if (!ok) return InvalidParam(u"Barcode"_s);
    return Send(Frame(0xC2).Password().Int(digits.toLongLong(), 5));
  });
}

// The register draws this barcode itself, from the text. Each numeric property fills one byte of
// the frame, so each is held to 0 to 255, and the text is cut to its first 48 characters.
int TFiscalPrinter::PrintBarcodeUsingPrinter() {
  return Guarded([&] {
    CheckIntProp(u"LineNumber"_s, LineNumber, 0, 255);
    CheckIntProp(u"BarWidth"_s, BarWidth, 0, 255);
    CheckIntProp(u"HRIPosition"_s, HRIPosition, 0, 255);
    CheckIntProp(u"FontType"_s, FontType, 0, 255);
    CheckIntProp(u"BarcodeType"_s, BarcodeType, 0, 255);
    if (BarCode.isEmpty()) InvalidProp(u"BarCode");
    return Send(Frame(0xCB)
                    .Password()
                    .Byte(LineNumber)
                    .Byte(BarWidth)
                    .Byte(HRIPosition)
                    .Byte(FontType)
                    .Byte(BarcodeType)
                    .Bytes(ToAnsi(BarCode.left(48))));
  });
}

// Translates BarcodeAlignment, where 0 is centre, 1 left and 2 right, into the numbering of the 2D
// barcode command, where 0 is left, 1 centre and 2 right. An unknown value falls back to centre.
int TFiscalPrinter::Get2DBarcodeAlignment() const {
  switch (BarcodeAlignment) {
    case 1: return 0;
    case 2: return 2;
    default: return 1;
  }
}

// The order of the lines is the numbering of BarcodeAlignment: centre is 0, left 1, right 2.
// Reordering them would no longer match the switches in this file.
QString TFiscalPrinter::GetBarcodeAlignments() const {
  return GetRes(u"По центру") + u"\r\n"_s + GetRes(u"Влево") + u"\r\n"_s + GetRes(u"Вправо");
}

QString TFiscalPrinter::GetBarcodeTypes() const { return TBarcodeRender::GetBarcodeTypes(); }

// Returns one line of dots and leaves the width of the bars in FBarcodeRenderWidth. The next call
// overwrites that field, so the callers copy it right after rendering.
QByteArray TFiscalPrinter::RenderBarcode(int APrintWidth) {
  TBarcodeRender render;
  render.Data = ToAnsi(BarCode);
  render.BarWidth = BarWidth;
  render.PrintWidth = APrintWidth;
  render.BarcodeAlignment = BarcodeAlignment;
  // A type outside one byte is no type of the renderer's either.
  if (BarcodeType < 0 || BarcodeType > 255) RaiseError(kInvalidProperty, GetRes(u"Неверный тип штрихкода"));
  // The range test has to come before this cast: a type of 259 would otherwise wrap to 3 and draw
  // a different kind of barcode.
  render.BarcodeType = static_cast<uint8_t>(BarcodeType);
  render.CreateBarcode();
  FBarcodeRenderWidth = render.FBarcodeWidth;
  return render.FBarcodeLine;
}

// Asks for the metrics of font 1 under the system administrator's password. The guard puts the
// caller's password back on every way out, while FontType stays at 1. Callers read FPrintWidth and
// FCharWidth afterwards.
int TFiscalPrinter::ReadBarcodeFont() {
  FontType = 1;
  const int32_t password = FPassword;
  const ScopeGuard restore([&] { Set_Password(password); });
  Set_Password(SysAdminPassword);
  return GetFontMetrics();
}

// Prints the barcode's text as an ordinary string, moved under or over the bars by leading spaces.
// APrintW is the paper width, APrintGW the graphics width and ABarW the bars' width, all in dots;
// dividing by ACharW turns them into characters.
int TFiscalPrinter::PrintBCText(int APrintW, int APrintGW, int ABarW, int ACharW) {
  // A zero character width would divide by zero below.
  if (ACharW == 0) ACharW = 12;
  const auto L = static_cast<int>(BarCode.size());
  int n = 0;
  switch (BarcodeAlignment) {
    // With paper of 576 dots, characters of 12 and a text of 12 characters, this gives (48 - 12) /
    // 2 = 18 spaces.
    case 0: n = (APrintW / ACharW - L) / 2; break;
    case 1: n = (APrintW - APrintGW) / (2 * ACharW) + (ABarW / ACharW - L) / 2; break;
    // The right edge of the centred graphics area, less the bars, then half of what the text
    // leaves free under them. Paper 576, graphics 320, bars 200, characters 12 and 12 characters
    // of text give 248 / 12 + (16 - 12) / 2 = 22 spaces.
    case 2: n = ((APrintW - APrintGW) / 2 + APrintGW - ABarW) / ACharW + (ABarW / ACharW - L) / 2; break;
    default: n = 0;
  }
  // A text wider than the space for it makes n negative; it then starts at the left edge.
  StringForPrinting = QString(qMax(n, 0), u' ') + BarCode;
  // The text goes to the receipt ribbon alone. These flags and StringForPrinting are properties
  // and keep the new values after the call.
  UseReceiptRibbon = true;
  UseJournalRibbon = false;
  UseSlipDocument = false;
  return PrintString();
}

// Prints a barcode as a single line of dots through PrintLine, with nothing loaded into graphics
// memory. PrintBarcodeText chooses the text: 1 below the bars, 2 above, 3 both, any other value
// none.
int TFiscalPrinter::PrintBarcodeLine() {
  return Guarded([&] {
    if (const int rc = ReadBarcodeFont(); rc != 0) return rc;
    const int width = FPrintWidth, char_width = FCharWidth;
    const QByteArray line = RenderBarcode(width);
    const int bar_width = FBarcodeRenderWidth;
    if (PrintBarcodeText == 2 || PrintBarcodeText == 3) {
      if (const int rc = PrintBCText(width, width, bar_width, char_width); rc != 0) return rc;
    }
    LineData = line;
    if (const int rc = PrintLine(); rc != 0) return rc;
    Sleep(700ms);
    if (PrintBarcodeText == 1 || PrintBarcodeText == 3)
      return PrintBCText(width, width, bar_width, char_width);
    return 0;
  });
}

// Type 3, a QR code, is built as a picture by LoadQRCode and printed by range. Any other type is
// rendered to one line of dots, which is loaded repeatedly to give the bars their height.
int TFiscalPrinter::PrintBarcodeGraph() {
  return Guarded([&] {
    FLogger.Debug(u"PrintBarcodeGraph"_s);
    GraphBufferType = 1;
    if (BarcodeType == 3) {
      // If the register can enlarge while printing, the picture is loaded with one row per module.
      // Otherwise LoadQRCode repeats the rows itself.
      if (const int rc = LoadQRCode(Cap(CapDrawScale) || Cap(CapGraphics512)); rc != 0) return rc;
      FLogger.Debug(u"QR Loaded"_s);
      // Loading and printing may number the same lines differently. If a model's FirstDrawLine is
      // 0, a picture loaded at 1 to 25 is printed as 0 to 24; if it is 1, nothing moves.
      const int32_t shift = GetPrinterModel().GetIntParamValue(FirstDrawLine) - 1;
      FirstLineNumber += shift;
      LastLineNumber += shift;
      // The 512-dot format is tested first here as it is in LoadQRCode, so the print command
      // matches the format in which the picture was loaded. The two orders must change together.
      if (Cap(CapGraphics512)) return PrintGraphics512();
      if (Cap(CapDrawScale)) return DrawScale();
      return DrawEx();
    }
    // LineNumber comes in as the height of the bars, but LoadLineData reads it as a position. The
    // height is kept here and put back by the guard once the loop is done.
    const int32_t height = LineNumber;
    const QByteArray line = RenderBarcode(320);
    const int bar_width = FBarcodeRenderWidth;
    LineData = line;
    {
      const ScopeGuard restore([&] { LineNumber = height; });
      for (int32_t at = FirstLineNumber; at <= FirstLineNumber + height; ++at) {
        LineNumber = at;
        if (const int rc = LoadLineData(); rc != 0) return rc;
      }
    }
    if (const int rc = ReadBarcodeFont(); rc != 0) return rc;
    const int width = FPrintWidth, char_width = FCharWidth;
    if (PrintBarcodeText == 2 || PrintBarcodeText == 3) {
      if (const int rc = PrintBCText(width, 320, bar_width, char_width); rc != 0) return rc;
    }
    if (const int rc = WaitForPrinting(); rc != 0) return rc;
    LastLineNumber = FirstLineNumber + height;
    if (const int rc = Draw(); rc != 0) return rc;
    if (PrintBarcodeText == 1 || PrintBarcodeText == 3) return PrintBCText(width, 320, bar_width, char_width);
    return 0;
  });
}

// Packs one row of the picture into 40 bytes, cutting what lies beyond 320 dots. Only pure black
// sets a dot, since alpha is masked off and any other colour, dark grey included, stays white. Dot
// 10 goes to byte 1 as bit 2, value 0x04.
QByteArray TFiscalPrinter::GetLineData(const QImage& Image, int Row) const {
  QByteArray line(kLineBytes, '\0');
  for (int x = 0; x < qMin(Image.width(), kLineBytes * 8); ++x) {
    if ((Image.pixel(x, Row) & 0xFFFFFF) == 0)
      line[x / 8] = static_cast<char>(static_cast<uint8_t>(line[x / 8]) | (1u << (x % 8)));
  }
  // Centring works in whole bytes, so it can be a few dots off: a picture 200 wide is moved by 120
  // / 16 = 7 bytes, or 56 dots instead of 60. The line is then cut back to 40 bytes.
  if (CenterImage) line = (QByteArray(qMax(0, (320 - Image.width()) / 16), '\0') + line).left(kLineBytes);
  return line;
}

// One command per row, for models without block loading. It moves LineNumber along, and both
// callers hold a guard that sets it again afterwards.
int TFiscalPrinter::LoadGraphics(const QImage& Image, int ALineNumber) {
  int rc = 0;
  for (int row = 0; row < Image.height() && rc == 0; ++row) {
    LineNumber = ALineNumber + row;
    LineData = GetLineData(Image, row);
    rc = LoadLineDataEx();
  }
  return rc;
}

// Packs as many whole rows into each command as the model's limit allows. With a limit of 250 that
// is 6 rows, so a picture of 20 rows goes as 6, 6, 6 and 2.
int TFiscalPrinter::LoadBlockGraphics(const QImage& Image, int ALineNumber) {
  // At least one row a command, however short the model's commands are.
  const int rows = qMax(1, (GetPrinterModel().GetIntParamValue(MaxCmdLength) - 10) / kLineBytes);
  int rc = 0;
  for (int row = 0; row < Image.height() && rc == 0; row += rows) {
    LineNumber = ALineNumber + row;
    LineData.clear();
    for (int r = row; r < qMin(row + rows, Image.height()); ++r) LineData += GetLineData(Image, r);
    rc = LoadLineDataEx();
  }
  return rc;
}

// Like GetLineData, but for lines of up to 64 bytes with buffer type 1 and 40 otherwise, and
// without centring. CutLine drops the bytes beyond the picture's width: 100 dots take 13 bytes.
QByteArray TFiscalPrinter::GetLineData512(const QImage& Image, int Row, bool CutLine, int BufType) const {
  qsizetype size = BufType == 1 ? 64 : kLineBytes;
  if (CutLine) size = qMin(size, static_cast<qsizetype>((Image.width() + 7) / 8));
  QByteArray line(size, '\0');
  for (int x = 0; x < qMin(Image.width(), static_cast<int>(size * 8)); ++x) {
    if ((Image.pixel(x, Row) & 0xFFFFFF) == 0)
      line[x / 8] = static_cast<char>(static_cast<uint8_t>(line[x / 8]) | (1u << (x % 8)));
  }
  return line;
}

// Loads the picture through LoadGraphics512, which takes its position from FirstLineNumber. The
// guard puts that property back because the caller goes on to compute the range to print from it.
int TFiscalPrinter::LoadBlockGraphics512(const QImage& Image) {
  const int32_t first = FirstLineNumber;
  const ScopeGuard restore([&] { FirstLineNumber = first; });
  // Must come before the length is measured, which reads row 0 of the picture.
  if (Image.height() == 0) return 0;
  // The width is the same for each row, so the length of row 0 serves for the whole picture. With
  // 40 bytes a line and a limit of 250, a block holds 238 / 40 = 5 lines.
  const auto length = static_cast<int>(GetLineData512(Image, 0, true, GraphBufferType).size());
  // At least one line a block, however short the model's commands are.
  const int per_block = qMax(1, (GetPrinterModel().GetIntParamValue(MaxCmdLength) - 12) / qMax(1, length));
  int rc = 0;
  // Every row from the top goes, the first one included.
  for (int row = 0; row < Image.height() && rc == 0; row += per_block) {
    FirstLineNumber = first + row;
    LineLength = length;
    LineData.clear();
    const int end = qMin(row + per_block, Image.height());
    for (int r = row; r < end; ++r) LineData += GetLineData512(Image, r, true, GraphBufferType);
    LineNumber = end - row;
    rc = LoadGraphics512();
  }
  return rc;
}

// The model gives its line width in bytes; the result is in dots.
int TFiscalPrinter::MaxImageWidth() {
  return 8 * GetPrinterModel().GetIntParamValue(Cap(CapGraphics512) ? MaxLineWidth512 : MaxLineWidth);
}

// Builds the QR code of BarCode as a black and white picture and loads it with the best command
// the model has. LineNumber comes in as the wanted width in dots, and FirstLineNumber and
// LastLineNumber leave as the loaded range. AScaled leaves the vertical enlargement to the print
// command.
int TFiscalPrinter::LoadQRCode(bool AScaled) {
  FLogger.Debug(u"LoadQRCode AScaled ="_s + (AScaled ? u"1"_s : u"0"_s));
  const int max_width = MaxImageWidth();
  FLogger.Debug(u"GraphicWidth = "_s + QString::number(max_width));
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  // With no margin and a requested size of 0, the matrix has one cell per module, so its width is
  // the module count.
  writer.setMargin(0);
  const ZXing::BitMatrix code = writer.encode(BarCode.toStdWString(), 0, 0);
  const int modules = code.width();
  // An empty matrix would make the division by modules below fail.
  if (modules == 0) return 0;
  // Whole dots a module, at least one: a wanted width below the module count would otherwise draw
  // nothing and report it printed.
  const int width = qMax(modules, LineNumber - LineNumber % modules);
  // For 25 modules, a wanted width of 110 is rounded down to 100, or 4 dots a module. A wanted
  // width of 10 rounds to 0 and is raised to 25, or 1 dot a module.
  const int dots = width / modules;
  int offset = 0;
  // The alignment becomes blank columns on the left of the picture. For a code 100 wide on 320
  // dots, centring gives 110 and right alignment 220; left stays at 0.
  if (BarcodeAlignment == 0) offset = (max_width - width) / 2;
  if (BarcodeAlignment == 2) offset = max_width - width;
  offset = qMax(offset, 0);
  const int picture_width = width + offset;
  const int picture_height = AScaled ? code.height() : code.height() * dots;
  // The columns are enlarged in the picture in both cases, so only the height is left to the
  // register and HorizScale must stay at 1.
  if (AScaled) {
    VertScale = dots;
    HorizScale = 1;
    FLogger.Debug(u"QR Width: "_s + QString::number(picture_width));
    FLogger.Debug(u"Image Width: "_s + QString::number(modules));
    FLogger.Debug(u"VertScale: "_s + QString::number(VertScale));
  }
  const int32_t first = FirstLineNumber == 0 ? 1 : FirstLineNumber;
  FirstLineNumber = first;
  const bool center = CenterImage;
  // LineNumber leaves as the first line, not as the width it came in with, also when one of the
  // errors below is raised.
  const ScopeGuard restore([&] {
    LineNumber = first;
    CenterImage = center;
  });
  // The offset is already part of the picture. With CenterImage on, GetLineData would move it a
  // second time.
  CenterImage = false;
  // The limits are tested before the picture is made: a picture too big to be made at all would
  // load nothing and read as printed.
  FLogger.Debug(Format(u"width=%d, maxwidth=%d", picture_width, max_width));
  if (picture_width > max_width)
    RaiseError(kInvalidProperty, GetRes(u"Ширина картинки превышает допустимую"));
  if (picture_height > 1200) RaiseError(kInvalidProperty, GetRes(u"Высота картинки превышает допустимую"));
  QImage picture(picture_width, picture_height, QImage::Format_Mono);
  if (picture.isNull()) throw Error(GetRes(u"Не удалось загрузить картинку"));
  // The palette has to hold pure black for index 1, since the line packers accept no other colour
  // as a dot.
  picture.setColor(0, qRgb(255, 255, 255));
  picture.setColor(1, qRgb(0, 0, 0));
  // A new QImage holds undefined pixels, and the loop below sets only the black ones.
  picture.fill(0);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < width; ++x) {
      // Dividing by dots leads from a picture column back to its module: at 4 dots a module,
      // columns 0 to 3 show module 0. Rows are divided only when the picture itself carries the
      // full height.
      if (code.get(x / dots, AScaled ? y : y / dots)) picture.setPixel(offset + x, y, 1);
    }
  }
  int rc = 0;
  if (Cap(CapGraphics512)) {
    rc = LoadBlockGraphics512(picture);
  } else if (Cap(CapLoadBlockGraphics)) {
    rc = LoadBlockGraphics(picture, first);
  } else {
    rc = LoadGraphics(picture, first);
  }
  LastLineNumber = picture.height() + first - 1;
  return rc;
}

int TFiscalPrinter::DoLoadImage(const QString& AFileName) {
  const int32_t first = LineNumber == 0 ? 1 : LineNumber;
  const ScopeGuard restore([&] { LineNumber = first; });
  FirstLineNumber = first;
  // Read as the platform reads a file that a caller names, no further than a picture the register
  // can print may take, and decoded from memory: what is decoded is what was read.
  QImage image;
  std::optional<QByteArray> data;
  try {
    data = TryReadFile(AFileName, kMostPictureFile);
  } catch (const SystemError&) {
    // A read that fails, a read that yields no data and a file that is no picture all end in the
    // same error below, which names the file.
    data.reset();
  }
  if (!data || !LoadPicture(image, *data, AFileName))
    throw Error(GetRes(u"Не удалось загрузить картинку") + u' ' + AFileName);
  if (image.width() > 320) RaiseError(kInvalidProperty, GetRes(u"Ширина картинки превышает допустимую"));
  if (image.height() > 1200) RaiseError(kInvalidProperty, GetRes(u"Высота картинки превышает допустимую"));
  const int rc = Cap(CapLoadBlockGraphics) ? LoadBlockGraphics(image, first) : LoadGraphics(image, first);
  LastLineNumber = image.height() + FirstLineNumber - 1;
  return rc;
}

int TFiscalPrinter::LoadImage() {
  return Guarded([&] { return DoLoadImage(FileName); });
}

// The limit of 64 applies to the decoded bytes, so up to 128 hex digits are accepted.
// QByteArray::fromHex skips characters that are not hex digits.
int TFiscalPrinter::LoadBlockData() {
  return Guarded([&] {
    const QByteArray data = QByteArray::fromHex(ToAnsi(BlockDataHex));
    CheckIntProp(u"BlockType"_s, BlockType, 0, 255);
    CheckIntProp(u"BlockNumber"_s, BlockNumber, 0, 255);
    CheckIntProp(u"BlockDataHex"_s, data.size(), 0, 64);
    return IntLoadBlockData(BlockType, BlockNumber, data);
  });
}

int TFiscalPrinter::IntPrint2DBarcode(int ABarcodeType, int ADataLength, int ABlockNumber,
                                      const std::array<int, 5>& AParams, int AAlignment) {
  // Delayed printing travels as bit 0x40 of the type byte, so type 3 is sent as 0x43.
  TFrame frame = Frame(0xDE).Password().Byte(ABarcodeType | (DelayedPrint ? 0x40 : 0)).Word(ADataLength);
  frame.Byte(ABlockNumber);
  for (const int param : AParams) frame.Byte(param);
  return Send(frame.Byte(AAlignment));
}

// Prints data loaded into the register's barcode buffer beforehand. LoadAndPrint2DBarcode does
// both steps.
int TFiscalPrinter::Print2DBarcode() {
  return Guarded([&] {
    CheckIntProp(u"BarcodeType"_s, BarcodeType, 0, 255);
    CheckIntProp(u"BarcodeDataLength"_s, BarcodeDataLength, 0, 65535);
    CheckIntProp(u"BarcodeStartBlockNumber"_s, BarcodeStartBlockNumber, 0, 255);
    const std::array<int, 5> params{BarcodeParameter1, BarcodeParameter2, BarcodeParameter3,
                                    BarcodeParameter4, BarcodeParameter5};
    for (size_t i = 0; i < params.size(); ++i) {
      // The index is counted from 1 so that the error names the property as the caller knows it,
      // BarcodeParameter1 to BarcodeParameter5.
      CheckIntProp(u"BarcodeParameter"_s + QString::number(i + 1), params[i], 0, 255);
    }
    return IntPrint2DBarcode(BarcodeType, BarcodeDataLength, BarcodeStartBlockNumber, params,
                             Get2DBarcodeAlignment());
  });
}

int TFiscalPrinter::LoadAndPrint2DBarcode() {
  return Guarded([&] {
    FLogger.Debug(u"LoadAndPrint2DBarcode"_s);
    // Without a 2D barcode command the code is drawn as graphics instead. This path knows only QR,
    // so BarcodeType is overwritten with 3 whatever was asked for.
    if (!Cap(Cap2DBarcode) && !Cap(CapFN)) {
      FLogger.Debug(u"2d barcode is not supported"_s);
      BarcodeType = 3;
      FirstLineNumber = BarcodeFirstLine == 0 ? 1 : BarcodeFirstLine;
      return PrintBarcodeGraph();
    }
    const QByteArray data = ToAnsi(BarCode);
    if (const int rc = LoadBarcodeData(0, data); rc != 0) return rc;
    const std::array<int, 5> params{BarcodeParameter1, BarcodeParameter2, BarcodeParameter3,
                                    BarcodeParameter4, BarcodeParameter5};
    int rc = 0;
    for (int attempt = 1;; ++attempt) {
      rc = IntPrint2DBarcode(BarcodeType, static_cast<int>(BarCode.size()), 0, params,
                             Get2DBarcodeAlignment());
      // The last try leaves before the pause, so 50 tries make at most 49 pauses, 4.9 seconds in
      // all besides the commands. The busy code is then returned as the result.
      if (!IsBusyWith2DBarcode(rc) || attempt == k2DBarcodeTries) break;
      Sleep(k2DBarcodePause);
    }
    return rc;
  });
}

}  // namespace tillon::driver
