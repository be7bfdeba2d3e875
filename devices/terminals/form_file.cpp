/*
 * Converts form fields to fixed-column text lines and back, and reads, checks and writes the files
 * that hold such lines. ReadFormFile passes the bytes of a size-limited read to FormLines; there
 * TextLines splits them and checks line count, lengths and bytes, then each line's mode and length
 * columns are tested. FieldLine and ParseFieldLine share one column layout, so a change to a
 * position in one needs the same change in the other. Nothing is kept between calls.
 */
#include "devices/terminals/form_file.h"

#include <cerrno>

#include "platform/storage/files.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

FormFileError::~FormFileError() = default;

namespace {

QByteArray Digits(int value) { return QByteArray::number(value).rightJustified(2, '0'); }

// Only the end is cut, so leading blanks stay. The comparison is unsigned because Cyrillic letters
// in Windows-1251 lie above 7Fh and would count as negative in a signed char.
QByteArray Trimmed(QByteArray text) {
  while (!text.isEmpty() && static_cast<uint8_t>(text.back()) <= ' ') text.chop(1);
  return text;
}

[[noreturn]] void Broken(qsizetype line, const QString& why) {
  throw FormFileError(u"Файл повреждён: строка "_s + QString::number(line) + u": "_s + why);
}

// Blanks around the digits are accepted (" 5" gives 5); an empty column or a sign clears `ok`.
int Number(const QByteArray& digits, bool& ok) {
  const QByteArray trimmed = digits.trimmed();
  ok = !trimmed.isEmpty() &&
       std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; });
  return ok ? trimmed.toInt() : 0;
}

}  // namespace

QByteArray NewFieldLine() { return QByteArray("New      B 01 32 Enter:").leftJustified(66, ' ') + "6 "; }

QByteArray FieldLine(const FormField& field) {
  // Counted from 0: name 0-7, mode 9, lengths 11-12 and 14-15, prompt 17-33, mask 34-65, a fixed 6
  // at 66, storage at 67. Texts are cut before they are padded, so a long one cannot shift the
  // columns after it.
  QByteArray line = field.name.left(8).leftJustified(9, ' ');
  line += field.mode;
  line += ' ';
  line += Digits(std::min(field.min_length, field.max_length)) + ' ';
  line += Digits(std::max(field.min_length, field.max_length)) + ' ';
  line += field.prompt.left(17).leftJustified(17, ' ');
  line += field.mask.left(32).leftJustified(32, ' ');
  line += '6';
  line += field.storage;
  if (field.indexed) line[16] = 'I';
  // A link is stored in the separator columns 8, 10 and 13. The offset of 40 keeps form 0 apart
  // from the blank that means no link.
  if (field.linked) {
    line[10] = static_cast<char>(40 + field.linked_form);
    line[13] = static_cast<char>(40 + field.linked_field);
    const int presence = field.presence == 0 ? 1 : field.presence == 1 ? 2 : 0;
    // Absent (1) with confirm gives 40 + 2 + 4 = 46; ParseFieldLine takes 40 off and reads the
    // bits of 6 back as the same two settings.
    line[8] = static_cast<char>(40 + presence + (field.confirm ? 4 : 0) + (field.show_found ? 8 : 0));
  }
  return line;
}

FormField ParseFieldLine(const QByteArray& line) {
  // Lines may be as short as 60 characters; the padding makes the fixed indexes up to 67 valid.
  const QByteArray padded = line.leftJustified(68, ' ');
  FormField field;
  field.name = Trimmed(padded.mid(0, 8));
  field.prompt = Trimmed(padded.mid(17, 16));
  field.mask = Trimmed(padded.mid(34, 32));
  field.mode = 'S';
  for (char mode : QByteArrayView("SBKFADT")) {
    if (padded.mid(9, 2).contains(mode)) {
      field.mode = mode;
      break;
    }
  }
  bool min_ok = false, max_ok = false;
  field.min_length = Number(padded.mid(11, 2), min_ok);
  field.max_length = Number(padded.mid(14, 2), max_ok);
  if (!min_ok || !max_ok) throw FormFileError(u"Длина поля не является числом"_s);
  field.storage = padded[67] == 'Y' || padded[67] == 'N' ? padded[67] : ' ';
  field.indexed = padded[16] == 'I';
  field.linked = padded[10] != ' ';
  if (field.linked) {
    field.linked_form = static_cast<uint8_t>(padded[10]) - 40;
    field.linked_field = static_cast<uint8_t>(padded[13]) - 40;
    const int flags = padded[8] == ' ' ? 0 : static_cast<uint8_t>(padded[8]) - 40;
    field.presence = (flags & 1) ? 0 : (flags & 2) ? 1 : 2;
    field.confirm = flags & 4;
    field.show_found = flags & 8;
  }
  return field;
}

QByteArray ReadTextFile(const QString& path, int longest, int most_lines) {
  try {
    return ReadFile(path, MostTextFileBytes(longest, most_lines));
  } catch (const SystemError& error) {
    // The too-large error passes unchanged so that callers can tell it from a file that cannot be
    // opened.
    if (error.Code() == EFBIG) throw;
    throw Error(u"Нет доступа к файлу "_s + path);
  }
}

QByteArrayList ReadTextLines(const QString& path, int shortest, int longest, int most_lines, char pad) {
  return TextLines(ReadTextFile(path, longest, most_lines), shortest, longest, most_lines, pad);
}

QByteArrayList TextLines(QByteArrayView content, int shortest, int longest, int most_lines, char pad) {
  QByteArrayList lines;
  // A final line break adds no empty line, and empty content gives an empty list.
  for (qsizetype start = 0; start < content.size();) {
    qsizetype end = content.indexOf('\n', start);
    if (end < 0) end = content.size();
    QByteArray line = content.sliced(start, end - start).toByteArray();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    lines << line;
    start = end + 1;
  }
  if (lines.size() > most_lines)
    Broken(most_lines + 1, u"строк больше, чем "_s + QString::number(most_lines));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    if (line.size() < shortest || line.size() > longest) {
      Broken(i + 1,
             QString::number(line.size()) + u" символов вместо "_s +
                 (shortest == longest ? QString::number(shortest)
                                      : QString::number(shortest) + u"–"_s + QString::number(longest)));
    }
    // With `pad` 0 no control byte passes; without that test a NUL byte would equal `pad` and be
    // accepted.
    for (char byte : line) {
      const auto code = static_cast<uint8_t>(byte);
      // 0x98 is the one byte that Windows-1251 leaves without a letter.
      if ((code < 0x20 && (pad == 0 || byte != pad)) || code == 0x98)
        Broken(i + 1, u"символ с кодом "_s + QString::number(code) + u" вне кодовой страницы"_s);
    }
  }
  return lines;
}

QByteArrayList ReadFormFile(const QString& path) { return FormLines(ReadTextFile(path, 68, kMostFields)); }

QByteArrayList FormLines(QByteArrayView content) {
  // The minimum of 60 also guarantees that column 9, read below, exists.
  const QByteArrayList lines = TextLines(content, 60, 68, kMostFields);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!QByteArrayView(kInputModes).contains(lines[i][9]))
      Broken(i + 1, u"неизвестный способ ввода «"_s + QChar::fromLatin1(lines[i][9]) + u"»"_s);
    // Parsed only for its checks; the line number, which ParseFieldLine does not know, is added
    // here.
    try {
      ParseFieldLine(lines[i]);
    } catch (const FormFileError& error) {
      Broken(i + 1, error.Message());
    }
  }
  return lines;
}

void WriteFormFile(const QString& path, const QByteArrayList& lines) {
  QByteArray content;
  for (const QByteArray& line : lines) content += line + "\r\n";
  ReplaceFile(path, content);
}

}  // namespace tillon::terminals
