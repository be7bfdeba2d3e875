// Free text around the receipt: lines in the chosen font, wrapped lines, titles and graphics, the
// document's frame and attributes, paper cutting and feeding, and the device's print and report
// buffers with the filters that make their lines readable.
#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/common/string_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {
namespace {

// The device's answers that say it is still busy printing or its receipt buffer is full.
bool IsBusy(int code) { return code == 0x50 || code == 0x4B; }

}  // namespace

int TFiscalPrinter::PrintString() { return WrapStrings ? PrintStringWithWrap() : DoPrintString(); }

// The frame is the command, the password, the tape byte, the font if asked for, and the text.
// HeadLength is the number of bytes before the text: 1 + 4 + 1 = 6, or 7 with the font, and must
// be kept in step with WithFont.
int TFiscalPrinter::SendTextLine(uint8_t Code, bool WithFont, int HeadLength) {
  return Guarded([&] {
    TFrame frame = Frame(Code).Password().Byte(GetTapeType());
    // The comma expression checks the range first and then yields FontType as the byte to send.
    if (WithFont) frame.Byte((CheckIntProp(u"FontType"_s, FontType, 0, 255), FontType));
    return Send(frame.Bytes(GetStringForPrinting(HeadLength)));
  });
}

// Length is what a frame of 255 bytes leaves for the text: 249 after a head of 6, and 248 after a
// head of 7 with the font.
int TFiscalPrinter::SendTillBaseText(uint8_t Code, bool WithFont, int Length) {
  return Guarded([&] {
    TFrame frame = Frame(Code).Password().Byte(GetTapeType());
    if (WithFont) frame.Byte((CheckIntProp(u"FontType"_s, FontType, 0, 255), FontType));
    return Send(frame.Bytes(GetPrintString().left(Length)));
  });
}

int TFiscalPrinter::DoPrintString() {
  if (Cap(CapTillBase)) return PrintString_TillBase();
  return SendTextLine(0x17, false, 6);
}
int TFiscalPrinter::PrintString_TillBase() { return SendTillBaseText(0x17, false, 249); }

// The text is sent as at least 20 bytes: "ABC" gets 17 zeros. A longer one is cut to 20 on model 1
// and to 247 on the others, so 30 characters pass whole there.
int TFiscalPrinter::PrintWideString() {
  if (Cap(CapTillBase)) return PrintWideString_TillBase();
  return Guarded([&] {
    QByteArray text = GetPrintString();
    if (text.size() > 20) text.truncate(GetModel() == 1 ? 20 : 247);
    if (text.size() < 20) text.append(QByteArray(20 - text.size(), '\0'));
    return Send(Frame(0x12).Password().Byte(GetTapeType()).Bytes(text));
  });
}
int TFiscalPrinter::PrintWideString_TillBase() { return SendTillBaseText(0x12, false, 249); }

int TFiscalPrinter::PrintStringWithFont() {
  if (Cap(CapTillBase)) return PrintStringWithFont_TillBase();
  return SendTextLine(0x2F, true, 7);
}
int TFiscalPrinter::PrintStringWithFont_TillBase() { return SendTillBaseText(0x2F, true, 248); }

// The width in characters is asked once and kept; 0 means not known yet. As a side effect FontType
// is left at the device's default font.
int TFiscalPrinter::GetPrintStringWidth() {
  if (FPrintStringWidth != 0) return FPrintStringWidth;
  FLogger.Debug(u"GetPrintStringWidth");
  FontType = ReadDefaultFont();
  {
    // The font metrics are read under the administrator's password. The guard sits in its own
    // block, so the caller's password is back before anything else is sent, and also when Check
    // throws.
    const int32_t password = FPassword;
    const ScopeGuard restore([&] { Set_Password(password); });
    Set_Password(SysAdminPassword);
    Check(GetFontMetrics());
  }
  // For example, 576 dots at 12 per character give 48. A character width of 0 cannot be divided
  // by, so 40 is taken.
  FPrintStringWidth = FCharWidth != 0 ? FPrintWidth / FCharWidth : 40;
  return FPrintStringWidth;
}

// Cuts the text into pieces of the line's width and prints each with the default font: 100
// characters at width 40 go out as 40, 40 and 20. The cut falls at the width, not between words.
// The guard stands outside Guarded, so StringForPrinting is restored on failure too, but lines
// already printed stay on the paper.
int TFiscalPrinter::PrintStringWithWrap() {
  const QString kept = StringForPrinting;
  const ScopeGuard restore([&] { StringForPrinting = kept; });
  return Guarded([&] {
    FLogger.Debug(u"PrintStringWithWrap");
    int width = GetPrintStringWidth();
    FLogger.Debug(u"Print width: "_s + QString::number(width));
    // A width of nothing would never use the text up: the device's usual line is taken instead.
    if (width <= 0) width = 40;
    QString rest = kept;
    // The test stands at the end, so an empty text still prints one empty line.
    do {
      StringForPrinting = rest.left(width);
      int rc = 0;
      // A busy device gets up to five tries with a pause of 50 ms after each busy answer. If the
      // fifth is busy too, that code is returned like any other error.
      for (int attempt = 1; attempt <= 5; ++attempt) {
        FontType = FDefaultFont;
        rc = PrintStringWithFont();
        if (!IsBusy(rc)) break;
        Sleep(Milliseconds(50));
      }
      if (rc != 0) return rc;
      rest.remove(0, width);
    } while (!rest.isEmpty());
    return 0;
  });
}

int TFiscalPrinter::PrintDocumentTitle() {
  return Guarded([&] {
    // The cut comes after the conversion to the device's bytes, so the count passed to append
    // cannot be negative. The number keeps its low 16 bits: 65537 is sent as 1.
    QByteArray name = StrToDevice(DocumentName).left(30);
    name.append(QByteArray(30 - name.size(), '\0'));
    return Send(Frame(0x18).Password().Bytes(name).Word(DocumentNumber & 0xFFFF));
  });
}

// Bytes are swapped before the line is cut or padded, so the padding stays at the end. Protocols
// later than 1.12 get a line of exactly the model's width: 30 bytes at width 40 are followed by
// ten zeros. Older ones get the data at its own length.
int TFiscalPrinter::PrintLine() {
  return Guarded([&] {
    QByteArray data = LineData;
    if (IsSwapBytes()) data = SwapBytes(data);
    int width = GetPrinterModel().GetIntParamValue(MaxLineWidth);
    // Model 19 takes a wider line when the data does not fit the model's width: 50 bytes at width
    // 48 are sent as 72, the last 22 of them zeros.
    if (ModelID == 19 && data.size() > width) width = 72;
    if (UMajorProtocolVersion > 1 || (UMajorProtocolVersion == 1 && UMinorProtocolVersion > 12)) {
      data = data.left(width);
      data.append(QByteArray(width - data.size(), '\0'));
    }
    TFrame frame = Frame(0xC5).Password().Word(GetLineNumber());
    if (Cap(CapPrintFlagsGraphics)) frame.Byte(GetTapeType());
    return Send(frame.Bytes(data));
  });
}

int TFiscalPrinter::SessionGetEcrStatus() {
  ClearResult();
  if (FGetECRStatus) return 0;
  return GetECRStatus();
}

int TFiscalPrinter::CutCheck() {
  return Guarded([&] {
    // Checked before the first command, so a count that does not fit one byte is refused before
    // the paper is cut.
    if (FeedAfterCut && FeedLineCount >= 256) InvalidProp(u"FeedLineCount");
    if (const int rc = SessionGetEcrStatus(); rc != 0) return rc;
    uint8_t cut = CutType ? 1 : 0;
    // On devices with this trait the cut byte means the opposite, so 1 is sent as 0 and 0 as 1.
    if (IsBug0001()) cut ^= 1;
    const int rc = Send(Frame(0x25).Password().Byte(cut));
    if (rc != 0 || !FeedAfterCut) return rc;
    return Send(Frame(0x29).Password().Byte(0x02).Byte(FeedLineCount));
  });
}

int TFiscalPrinter::FeedDocument() {
  return Guarded([&] {
    if (StringQuantity >= 256) InvalidProp(u"StringQuantity");
    return Send(Frame(0x29).Password().Byte(GetTapeType()).Byte(StringQuantity));
  });
}

// Sets UseReceiptRibbon and StringQuantity and leaves them set. It stops at the first answer that
// is not a busy one, an error included, and gives up after five tries. Nothing is returned, so a
// caller that needs the outcome calls FeedDocument itself.
void TFiscalPrinter::Feed(int ALineCount) {
  UseReceiptRibbon = true;
  StringQuantity = ALineCount;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!IsBusy(FeedDocument())) return;
    Sleep(Milliseconds(50));
  }
}

int TFiscalPrinter::FinishDocument() {
  return Guarded([&] {
    return Send(Frame(0x53).Password().Byte(
        (CheckIntProp(u"FinishDocumentMode"_s, FinishDocumentMode, 0, 255), FinishDocumentMode)));
  });
}

int TFiscalPrinter::PrintAttribute() {
  return Guarded([&] {
    CheckIntProp(u"AttributeNumber"_s, AttributeNumber, 0, 255);
    // The length is counted in characters, before the conversion to ANSI, and an empty value is
    // refused.
    if (AttributeValue.isEmpty() || AttributeValue.size() > 200) InvalidProp(u"AttributeValue");
    return Send(Frame(0xE4).Password().Byte(AttributeNumber).Bytes(ToAnsi(AttributeValue)));
  });
}

int TFiscalPrinter::OutputReceipt() {
  return Guarded([&] { return Send(Frame(0xF1).Password().Byte(ReceiptOutputType & 0xFF)); });
}
int TFiscalPrinter::ReadPrintBufferLine() {
  return Guarded([&] { return Send(Frame(0xC9).Password().Word(GetLineNumber())); });
}
int TFiscalPrinter::ReadReportBufferLine() {
  return Guarded([&] {
    // Both numbers take one byte in this command, unlike the two-byte document number in
    // PrintDocumentTitle.
    CheckIntProp(u"DocumentNumber"_s, DocumentNumber, 0, 255);
    CheckIntProp(u"LineNumber"_s, LineNumber, 0, 255);
    return Send(Frame(0xDB).Password().Byte(DocumentNumber).Byte(LineNumber));
  });
}

// Goes through the public properties that ReadTable and PrintString work on, so the caller's
// values are saved and put back on every way out. ValueOfFieldString is not among them and keeps
// the last row read. With WrapStrings on, a long header row is wrapped like any other text.
int TFiscalPrinter::PrintHeader() {
  const int32_t table = TableNumber, row = RowNumber, field = FieldNumber;
  const QString text = StringForPrinting;
  const ScopeGuard restore([&] {
    TableNumber = table, RowNumber = row, FieldNumber = field;
    StringForPrinting = text;
  });
  return Guarded([&] {
    // The header is rows 4 to 6 of table 4; all three are read before anything is printed.
    QStringList lines;
    TableNumber = 4;
    FieldNumber = 1;
    for (int number = 4; number <= 6; ++number) {
      RowNumber = number;
      if (const int rc = ReadTable(); rc != 0) return rc;
      lines << ValueOfFieldString;
    }
    int rc = 0;
    for (const QString& line : lines) {
      StringForPrinting = line;
      if (rc = PrintString(); rc != 0) return rc;
    }
    return rc;
  });
}

namespace {

// Trailing blanks and control characters off.
QString TrimRight(QString text) {
  while (!text.isEmpty() && text.back().unicode() <= 0x20) text.chop(1);
  return text;
}

}  // namespace

// Turns a line of the print buffer into readable text. The first run of 0D 0E 0F becomes "ФП", a
// few control bytes become a word or a rule character, and trailing blanks go: A, 0D 0E 0F, B
// reads "AФПB".
QString TFiscalPrinter::FilterStringText(const QByteArray& Data) {
  QByteArray data = Data;
  QString text;
  const qsizetype fiscal = data.indexOf(QByteArray("\x0D\x0E\x0F", 3));
  // Stays -1 when there is no such run, which no index equals.
  qsizetype skip_from = -1;
  if (fiscal >= 0) skip_from = fiscal;
  for (qsizetype i = 0; i < data.size(); ++i) {
    if (i == skip_from) {
      text += u"ФП";
      // Two bytes here and one by the loop's own step pass over all three.
      i += 2;
      continue;
    }
    const auto byte = static_cast<uint8_t>(data[i]);
    if (byte >= 0x20) {
      text += FromAnsi(data.mid(i, 1));
      continue;
    }
    switch (byte) {
      case 0x08: text += u"Графика"_s + u": "_s; break;
      case 0x09: text += u"Штрихкод"_s + u": "_s; break;
      case 0x0C: text += u'-'; break;
      case 0x10: text += u'='; break;
      // Other control bytes are dropped, and so is a second run of 0D 0E 0F.
      default: break;
    }
  }
  return TrimRight(text);
}

// Keeps control bytes visible as hex: 41 0A 42 gives "A#0A B". The blank after a marker at the end
// is cut along with the line's own trailing blanks.
QString TFiscalPrinter::FilterStringChar(const QByteArray& Data) {
  QString text;
  for (const char c : Data) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20) {
      text += Format(u"#%.2X ", byte);
    } else {
      text += FromAnsi(QByteArray(1, c));
    }
  }
  while (text.endsWith(u' ')) text.chop(1);
  return text;
}

QString TFiscalPrinter::FilterString(const QByteArray& Data, int Format) {
  switch (Format) {
    case 1: return FilterStringText(Data);
    case 2: return FilterStringChar(Data);
    default: return FromAnsi(Data);
  }
}

QString TFiscalPrinter::TrimReportString(const QByteArray& Data) {
  // The first six bytes are not part of the text. Data of six bytes or fewer gives an empty
  // string.
  QByteArray data = Data.mid(6);
  while (!data.isEmpty() && static_cast<uint8_t>(data.back()) <= 0x20) data.chop(1);
  // This must come before the conversion: in code page 866 these two bytes are not letters, but in
  // Windows-1251 the same values are "ю" and "э", which would turn into equals signs.
  data.replace('\xFE', '=').replace('\xFD', '=');
  return FromAnsi(Str866To1251(data));
}

// The numbers differ from those of FilterString: here 1 is a hex dump and 2 the readable text.
// Other values return the bytes as ANSI text in both.
QString TFiscalPrinter::FilterReportString(const QByteArray& Data, int Format) {
  switch (Format) {
    case 1: return StrToHex(Data);
    case 2: return TrimReportString(Data);
    default: return FromAnsi(Data);
  }
}

}  // namespace tillon::driver
