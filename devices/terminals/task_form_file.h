// Task forms of application 3.0 terminals (otf): a header line and one line a field, each of 142
// characters in Windows-1251, at most 16 fields. Numbers kept in one character are 40 + the value;
// a blank is "not set"; 17h pads texts where the layout says so.
#pragma once

#include <QByteArrayList>
#include <QString>

namespace tillon::terminals {

inline constexpr int kTaskLineWidth = 142;
inline constexpr char kTaskModes[] = "SKBFADTN";

struct TaskHeader {
  QByteArray name;  // at most 8 characters
  bool from_menu = true;
  bool only_user = false;
  QByteArray user;  // at most 13 characters; 12 are read back
  int form_number = 0, viewing_form = 0;
};

// "ФОРМА " padded with blanks.
QByteArray NewTaskHeader();
QByteArray TaskHeaderLine(const TaskHeader& header);
TaskHeader ParseTaskHeader(const QByteArray& line);

// "Поле", mode B, lengths 01 and 32, "Введите значение", the default of 32 characters 17h, linked
// form 0, linked and owner field 1, memory length 32, "h" at 131, fields 133 and 134 set to 1.
QByteArray NewTaskField();

// Raises FormFileError (form_file.h) for a file that is not a task form: a line of another width,
// more than 16 fields, an unknown input mode, a byte outside Windows-1251. Error when it cannot be
// read or written; writing replaces the file whole or leaves it.
QByteArrayList ReadTaskFile(const QString& path);
// The same checks for the content of a task form already read.
QByteArrayList TaskLines(QByteArrayView content);
// The most lines of a task form: the header and the fields.
inline constexpr int kMostTaskLines = 17;
void WriteTaskFile(const QString& path, const QByteArrayList& lines);

}  // namespace tillon::terminals
