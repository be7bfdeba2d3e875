// Form description files (tsf): one line of 68 characters a field, at most 16 fields, in
// Windows-1251. The form editor builds and reads the lines; the driver loads such a file into the
// terminal (LoadFormFile).
#pragma once

#include <QByteArrayList>
#include <QString>

#include "platform/core/error.h"

namespace tillon::terminals {

// A file that is not a form description. The text names the line, counted from 1.
class FormFileError : public Error {
 public:
  using Error::Error;
  ~FormFileError() override;
};

// What the field dialog edits of one line.
struct FormField {
  QByteArray name;  // at most 8 characters
  char mode = 'B';  // S K B F A D T
  int min_length = 1, max_length = 32;
  QByteArray prompt;   // at most 17 characters
  QByteArray mask;     // at most 32
  char storage = ' ';  // 'Y' keep the mask characters, 'N' do not, blank: not used
  bool indexed = false;
  bool linked = false;
  int linked_form = 0, linked_field = 1;
  int presence = 2;  // 0 present, 1 absent, 2 either way
  bool confirm = false, show_found = false;
};

inline constexpr int kMostFields = 16;
inline constexpr char kInputModes[] = "SKBFADT";

// "New      B 01 32 Enter:                                           6 ".
QByteArray NewFieldLine();
QByteArray FieldLine(const FormField& field);
// Raises FormFileError for a line whose lengths are not numbers.
FormField ParseFieldLine(const QByteArray& line);

// Each raises FormFileError for a file that is not a form description (a line shorter than 60 or
// longer than 68 characters, more than 16 lines, an unknown input mode, a length that is not a
// number, a control byte or one that Windows-1251 does not have) and Error when the file cannot
// be read or written. Writing replaces the file whole or leaves it as it was.
QByteArrayList ReadFormFile(const QString& path);
// The same checks for the content of a form file already read.
QByteArrayList FormLines(QByteArrayView content);
void WriteFormFile(const QString& path, const QByteArrayList& lines);

// The same checks for the lines of any text file of the editors: each within `shortest` and
// `longest` characters and in the code page, `pad` the one control byte allowed. Raises
// FormFileError. The file is read as the platform reads a file that a caller names (only a regular
// file, through no link that another account could have put there, never waited on as a pipe), and
// no further than such lines can fill: a larger file raises the platform's error of a file too large.
QByteArrayList ReadTextLines(const QString& path, int shortest, int longest, int most_lines, char pad = 0);
// The content of such a file, read as ReadTextLines reads it, unchecked. Raises Error.
QByteArray ReadTextFile(const QString& path, int longest, int most_lines);
// The same for a file's content already read.
QByteArrayList TextLines(QByteArrayView content, int shortest, int longest, int most_lines, char pad = 0);
// The most bytes that a file of `most_lines` lines of `longest` characters can hold, each line ended
// by CR LF, with one line more, so that a file one line too long is told as such.
constexpr qsizetype MostTextFileBytes(int longest, int most_lines) {
  return (qsizetype(most_lines) + 1) * (longest + 2);
}

}  // namespace tillon::terminals
