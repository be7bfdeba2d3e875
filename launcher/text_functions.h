// The launcher's path joining, text replacement and conversions between text and 8-bit bytes. The
// launcher's 8-bit text is code page 1251 ("ANSI"); a line of a text file is UTF-8 only when the
// file's first line begins with the byte order mark.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tillon::posgate {

// `first` without its trailing separators, one separator, and `second`; no separator of our own
// when `second` begins with one.
QString PathJoin(const QString& first, const QString& second);
QString StripTrailingSeparators(const QString& path);

// Each occurrence from left to right; the search goes on behind what was put in.
QString ReplaceAll(const QString& text, const QString& what, const QString& with);

QByteArray WideToNarrow(const QString& text);
// Trailing NUL characters are dropped.
QString NarrowToWide(const QByteArray& bytes);
// UTF-8 bytes as code page 1251; a character that the page lacks becomes "?".
QByteArray Utf8ToAnsi(const QByteArray& bytes);

// One line on its own: a leading byte order mark makes it UTF-8, every letter of it kept.
QString DecodeLine(QByteArray line);

// How the lines of one file are read: the first line decides for all. A UTF-8 line keeps every
// letter it holds, also those that code page 1251 lacks; a byte that UTF-8 does not allow where it
// stands reads as U+FFFD.
enum class LineEncoding { kUndecided, kUtf8, kAnsi };
QString ReadTextLine(QByteArray line, LineEncoding& encoding);
// As ReadTextLine, nothing when the line is no text in its encoding (a UTF-8 line with a byte that
// UTF-8 does not allow there), for a reader that must not take it for another name.
std::optional<QString> DecodeTextLine(QByteArray line, LineEncoding& encoding);

// The lines of a file as a text stream reads them: each ends at a LF, a CR before it is dropped,
// and a last line without one counts. They are what the launcher does (a script), so the file is
// taken only where no account but this one and root may change it or a folder above it. A file that
// cannot be read or taken, or holds more than `most` bytes, has none.
QList<QByteArray> ReadFileLines(const QString& path, qsizetype most);
// The same, or nothing when the file is missing or cannot be read whole or taken, with why in
// `failure` (for a refused one, the file and who may change it).
std::optional<QList<QByteArray>> TryReadFileLines(const QString& path, qsizetype most,
                                                  QString* failure = nullptr);

// Only the beginning of `path` and its file name, with "..." between them, when it is longer than
// `width` characters.
QString CompactPath(const QString& path, int width);

}  // namespace tillon::posgate
