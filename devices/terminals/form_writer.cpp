// Form descriptions and menus written into the terminal.
#include "devices/terminals/form_file.h"
#include "devices/terminals/task_form_file.h"
#include "devices/terminals/terminal_link.h"
#include "platform/core/code_page.h"
#include "platform/io/prompts.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::terminals {
namespace {

QByteArray Digits(qsizetype value, int width) { return QByteArray::number(value).rightJustified(width, '0'); }
// The character at `position`, counted from 1, or nothing past the end.
QByteArray At(const QByteArray& line, int position) { return line.mid(position - 1, 1); }
// Both ends are included, so 12 to 13 is two characters; a line that ends earlier gives a shorter
// result.
QByteArray Span(const QByteArray& line, int from, int to) { return line.mid(from - 1, to - from + 1); }

}  // namespace

// Asks before a form that holds records is overwritten. The slot is used as an index unchecked, so
// callers test the range 0..9 first.
bool TProtocolTerminals::ClearedForWriting(int slot) {
  if (slots[slot].record_count <= 0) return true;
  bool agreed = false;
  try {
    agreed = ui::AskYesNo(u"Предупреждение", u"Форма содержит данные. Удалить их?");
  } catch (const ui::NoDisplayError&) {
    // With no display nobody can agree, so the answer counts as a refusal and the records stay.
    agreed = false;
  }
  if (!agreed) return false;
  if (SendCommand("CE" + QByteArray::number(slot)) != 0)
    ui::ShowError(u"Ошибка", u"Не удалось удалить данные!");
  return true;
}

// Sends the form as a CF command, a header block and one block a field. Returns -6 for a slot
// outside 0..9 and -5 when the user keeps the old data; later failures return what the send left
// in last_result.
int TProtocolTerminals::WriteForm(const QByteArrayList& lines, int slot) {
  last_result = 0;
  if (slot < 0 || slot > 9) return last_result = -6;
  const QByteArray name = slots[slot].name.leftJustified(9, ' ');
  if (!ClearedForWriting(slot)) return last_result = -5;
  if (SendCommand("CF" + QByteArray::number(slot)) != 0) return last_result;
  // One byte is read and its value dropped after the command and after each block, before the next
  // is sent.
  ReadByte();
  const bool opticon = TerminalFamily() == Family::kOpticon;
  const bool cyrillic = !opticon && terminal_type.contains("\xcf");
  // Name STOCK with five fields gives "STOCK    05 0": nine columns of name, two of count, a blank
  // and 0.
  QByteArray header = name + Digits(lines.size(), 2) + " " + "0";
  if (opticon) header = header.leftJustified(68, ' ');
  if (cyrillic) header = ToTerminalCyrillic(header);
  if (SendBlock(header) != 0) return last_result;
  ReadByte();
  for (QByteArray line : lines) {
    if (!opticon) {
      // Counted from 1, these are the columns where FieldLine puts the link flags, linked form,
      // index mark and linked field; they are blanked outside the opticon family.
      for (int position : {9, 11, 14, 17}) {
        if (line.size() >= position) line[position - 1] = ' ';
      }
    }
    line = BlankControls(line, 68);
    if (cyrillic) line = ToTerminalCyrillic(line);
    if (SendBlock(FillTemplateBlanks(line)) != 0) return last_result;
    ReadByte();
  }
  return last_result;
}

// Builds the 142-character layout from 68-character lines: a header holding the name, then one
// line a field. The source columns are copied in pieces, and each padding step fixes where the
// next piece starts.
QByteArrayList TProtocolTerminals::ConvertFormLines(const QByteArrayList& lines, const QByteArray& name) {
  QByteArrayList converted{name.leftJustified(142, ' ')};
  for (const QByteArray& line : lines) {
    QByteArray out = Span(line, 1, 8).leftJustified(14, ' ');
    out += At(line, 10) + Span(line, 12, 13) + Span(line, 15, 16) + Span(line, 18, 33) + Span(line, 35, 66);
    // A source line shorter than 66 characters gives a shorter mask; this fill still ends at
    // column 99, so what follows keeps its place.
    out = out.leftJustified(99, '\x17');
    if (At(line, 17) == "I") out += ')';
    out = out.leftJustified(103, ' ');
    out += At(line, 11) + At(line, 14) + " " + At(line, 68);
    out = out.leftJustified(142, ' ');
    const auto flags = static_cast<uint8_t>(line.size() >= 9 ? line[8] : 0);
    // A blank (20h) or 28h carries no flags and is skipped. For 2Eh, v is 6: bit 2 makes a = 40h
    // and bit 4 makes b = 1, so 68h and 29h are stored.
    if (flags > 0x28) {
      const int v = flags - 0x28;
      int a = (v & 1) ? 0x20 : (v & 2) ? 0x40 : 0;
      if (v & 8) a += 0x10;
      const int b = (v & 4) ? 1 : 0;
      out[101] = static_cast<char>(a + 0x28);
      out[102] = static_cast<char>(b + 0x28);
      out[134] = ')';
    }
    converted << out;
  }
  return converted;
}

int TProtocolTerminals::WriteFormEx(QByteArrayList lines, int slot) {
  last_result = 0;
  if (slot < 0 || slot > 9) return last_result = -6;
  const QByteArray name = slots[slot].name.leftJustified(9, ' ');
  if (!ClearedForWriting(slot)) return last_result = -5;
  // A first line under 130 characters means the short layout. An empty list is converted too,
  // which leaves a header alone, so lines[0] below exists.
  if (lines.isEmpty() || lines[0].size() < 130) lines = ConvertFormLines(lines, slots[slot].name);
  if (SendCommand("CF" + QByteArray::number(slot)) != 0) return last_result;
  ReadByte();
  // The first 13 columns of the header line are replaced by name (9), count (2), a blank and 1Eh.
  // The count leaves out the header itself: six lines give "05".
  const QByteArray header = name + Digits(lines.size() - 1, 2) + " " + '\x1e' + lines[0].mid(13);
  if (SendBlock(header) != 0) return last_result;
  ReadByte();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (SendBlock(lines[i]) != 0) return last_result;
    ReadByte();
  }
  return last_result;
}

// Returns -26 for a missing file, -27 for an unreadable or too large one, -31 for refused content
// and -12 for a task form the terminal cannot take.
int TProtocolTerminals::LoadFormFile(const QString& path) {
  last_result = 0;
  if (!FileExists(path)) return last_result = -26;
  // Read once, no further than a task form can fill, and checked as the editors check it before
  // the terminal is woken: a form command that went out with a broken file would leave the slot
  // defined by half of it. What is checked is what is sent.
  QByteArray content;
  try {
    // The task limits apply to both kinds, since the kind is known only once the first line has
    // been read.
    content = ReadTextFile(path, kTaskLineWidth, kMostTaskLines);
  } catch (const Error&) {
    return last_result = -27;
  }
  const qsizetype first_end = content.indexOf('\n');
  QByteArray first = content.left(first_end < 0 ? content.size() : first_end);
  while (first.endsWith('\r')) first.chop(1);
  const bool task = first.size() >= 130;
  QByteArrayList lines;
  try {
    lines = task ? TaskLines(content) : FormLines(content);
  } catch (const FormFileError&) {
    return last_result = -31;
  }
  if (WakeUp() != 0) return last_result;
  if (ReadSystemInfo() == 0) {
    const bool opticon = TerminalFamily() == Family::kOpticon;
    const bool wide = opticon && version_major > 2;
    // Set before the writers run, because they take the header's name from the slot;
    // "inventory.2.tsf" becomes "inventor".
    if (opticon) slots[form_number].name = ToAnsi(FileNameOf(path).section('.', 0, 0)).left(8);
    // A task of 142-character lines cut down to the 68 that an older terminal reads would define
    // the header as a field and every field by its first characters.
    if (task && !wide)
      last_result = -12;
    else if (wide)
      WriteFormEx(lines, form_number);
    else
      WriteForm(lines, form_number);
  }
  EndExchange();
  return last_result;
}

int TProtocolTerminals::WriteMenu(const QByteArray& name, const QByteArrayList& items) {
  last_result = 0;
  if (WakeUp() != 0 || ReadSystemInfo() != 0) {
    EndExchange();
    return last_result;
  }
  if (TerminalFamily() != Family::kOpticon) {
    EndExchange();
    // The code is set after EndExchange, so it is the one the caller gets.
    return last_result = -12;
  }
  if (SendCommand("GW0") == 0) {
    ReadByte();
    // The name is preceded by its length plus 32: MAIN with three items gives "$MAIN", blanks up
    // to 14 columns, then "00003". A name over 13 characters would push the count to the right.
    const QByteArray header =
        (static_cast<char>(name.size() + 32) + name).leftJustified(14, ' ') + Digits(items.size(), 5);
    if (SendBlock(header) == 0) {
      ReadByte();
      for (const QByteArray& item : items) {
        // A failed item ends the loop but still reaches EndExchange below.
        if (SendBlock(item.left(14).leftJustified(14, version_major < 3 ? ' ' : '\x17')) != 0) break;
        ReadByte();
      }
    }
  }
  EndExchange();
  return last_result;
}

}  // namespace tillon::terminals
