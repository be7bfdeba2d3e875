#include "devices/terminals/task_form_file.h"

#include "devices/terminals/form_file.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

QByteArray Stripped(QByteArray text) {
  text.replace('\x17', "");
  while (text.endsWith(' ')) text.chop(1);
  return text;
}

int Small(char code, int otherwise) {
  const int value = static_cast<uint8_t>(code) - 40;
  return value >= 0 && value <= 9 ? value : otherwise;
}

}  // namespace

QByteArray NewTaskHeader() { return ToAnsi(u"ФОРМА "_s).leftJustified(kTaskLineWidth, ' '); }

QByteArray TaskHeaderLine(const TaskHeader& header) {
  QByteArray line = header.name.left(8).leftJustified(8, '\x17').leftJustified(15, ' ');
  line += header.user.left(13);
  line = line.leftJustified(28, '\x17').leftJustified(kTaskLineWidth, ' ');
  line[13] = header.from_menu ? 'Y' : 'N';
  line[14] = header.only_user ? 'Y' : 'N';
  line[29] = static_cast<char>(40 + header.form_number);
  line[30] = static_cast<char>(40 + header.viewing_form);
  return line;
}

TaskHeader ParseTaskHeader(const QByteArray& line) {
  const QByteArray padded = line.leftJustified(kTaskLineWidth, ' ');
  TaskHeader header;
  const QByteArray name = padded.left(8);
  header.name = name == QByteArray(8, ' ') ? QByteArray() : Stripped(name);
  header.from_menu = padded[13] != 'N';
  header.only_user = padded[14] == 'Y';
  header.user = Stripped(padded.mid(15, 12));
  header.form_number = Small(padded[29], 0);
  header.viewing_form = Small(padded[30], header.form_number);
  return header;
}

QByteArray NewTaskField() {
  QByteArray line = ToAnsi(u"Поле"_s).leftJustified(14, ' ') + "B0132" +
                    ToAnsi(u"Введите значение"_s).leftJustified(16, ' ') + QByteArray(32, ' ') +
                    QByteArray(32, '\x17');
  line = line.leftJustified(kTaskLineWidth, ' ');
  line[103] = '(';  // linked form 0
  line[104] = ')';  // linked field 1
  line[105] = ')';  // owner field 1
  line[107] = 'H';  // 32 characters in the terminal's memory
  line[130] = 'h';
  line[132] = ')';
  line[133] = ')';
  return line;
}

QByteArrayList ReadTaskFile(const QString& path) {
  return TaskLines(ReadTextFile(path, kTaskLineWidth, kMostTaskLines));
}

QByteArrayList TaskLines(QByteArrayView content) {
  const QByteArrayList lines = TextLines(content, kTaskLineWidth, kTaskLineWidth, kMostTaskLines, '\x17');
  if (lines.isEmpty()) throw FormFileError(u"Файл повреждён: строка 1: файл пуст"_s);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (!QByteArrayView(kTaskModes).contains(lines[i][14])) {
      throw FormFileError(u"Файл повреждён: строка "_s + QString::number(i + 1) +
                          u": неизвестный способ ввода «"_s + QChar::fromLatin1(lines[i][14]) + u"»"_s);
    }
  }
  return lines;
}

void WriteTaskFile(const QString& path, const QByteArrayList& lines) {
  QByteArray content;
  for (const QByteArray& line : lines) content += line + "\r\n";
  ReplaceFile(path, content);
}

}  // namespace tillon::terminals
