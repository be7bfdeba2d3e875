#include "launcher/text_functions.h"

#include <QStringDecoder>

#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/paths.h"
#include "platform/storage/taken.h"

namespace tillon::posgate {

namespace {

bool IsSeparator(QChar c) { return c == u'\\' || c == u'/'; }

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

QString StripTrailingSeparators(const QString& path) {
  qsizetype end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  return path.left(end);
}

QString PathJoin(const QString& first, const QString& second) {
  const QString head = StripTrailingSeparators(first);
  if (second.isEmpty() || !IsSeparator(second.front())) return head + u'/' + second;
  return head + second;
}

QString ReplaceAll(const QString& text, const QString& what, const QString& with) {
  if (what.isEmpty()) return text;
  QString result;
  qsizetype from = 0;
  for (qsizetype at = text.indexOf(what); at >= 0; at = text.indexOf(what, from)) {
    result += QStringView(text).mid(from, at - from);
    result += with;
    from = at + what.size();
  }
  return result + QStringView(text).mid(from);
}

QByteArray WideToNarrow(const QString& text) { return ToAnsi(text); }

QString NarrowToWide(const QByteArray& bytes) {
  QString text = FromAnsi(bytes);
  while (text.endsWith(QChar(u'\0'))) text.chop(1);
  return text;
}

// A mark further on in a line is a character of the line, which the code page lacks.
QByteArray Utf8ToAnsi(const QByteArray& bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  const QString text = decoder.decode(bytes);
  return ToAnsi(text);
}

namespace {

// The text of UTF-8 bytes, trailing NUL characters dropped as NarrowToWide drops them; nothing with
// `strict` when a byte is not allowed where it stands.
std::optional<QString> FromUtf8(QByteArrayView bytes, bool strict) {
  // Stateless: a sequence cut short at the line's end is an error, not one waiting for more.
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (strict && decoder.hasError()) return std::nullopt;
  while (text.endsWith(QChar(u'\0'))) text.chop(1);
  return text;
}

std::optional<QString> Decode(QByteArray line, LineEncoding& encoding, bool strict) {
  if (encoding == LineEncoding::kUndecided) {
    encoding = line.startsWith(kByteOrderMark) ? LineEncoding::kUtf8 : LineEncoding::kAnsi;
    if (encoding == LineEncoding::kUtf8) line.remove(0, 3);
  }
  if (encoding == LineEncoding::kUtf8) return FromUtf8(line, strict);
  return NarrowToWide(line);
}

}  // namespace

// Not through the code page, whose letters are fewer than a name may hold: a name whose letter it
// lacks would come out as another name, with "?" in its place.
QString DecodeLine(QByteArray line) {
  if (line.startsWith(kByteOrderMark)) return *FromUtf8(QByteArrayView(line).sliced(3), false);
  return NarrowToWide(line);
}

QString ReadTextLine(QByteArray line, LineEncoding& encoding) {
  return *Decode(std::move(line), encoding, false);
}

std::optional<QString> DecodeTextLine(QByteArray line, LineEncoding& encoding) {
  return Decode(std::move(line), encoding, true);
}

QList<QByteArray> ReadFileLines(const QString& path, qsizetype most) {
  return TryReadFileLines(path, most).value_or(QList<QByteArray>());
}

// Read beneath the folder it lies in, which may be another account's (a script in the database
// folder): never through a link put at its name, never from a pipe or a device, and taken only as
// instructions are (taken.h), since what it says is run.
std::optional<QList<QByteArray>> TryReadFileLines(const QString& path, qsizetype most, QString* failure) {
  const QString native = QString(path).replace(u'\\', u'/');
  QByteArray bytes;
  try {
    const QString folder = FolderOf(native);
    bytes =
        OpenTakenFile(HeldFolder::Open(folder.isEmpty() ? u"."_s : folder), FileNameOf(native)).ReadAll(most);
  } catch (const std::exception& error) {
    if (failure) *failure = ErrorText(error);
    return std::nullopt;
  }
  if (bytes.isEmpty()) return QList<QByteArray>();
  QList<QByteArray> lines = bytes.split('\n');
  if (lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }
  return lines;
}

QString CompactPath(const QString& path, int width) {
  if (path.size() <= width) return path;
  qsizetype cut = path.size() - 1;
  while (cut >= 0 && !IsSeparator(path[cut])) --cut;
  const QString name = path.mid(cut + 1);
  if (name.size() + 3 >= width) return name.left(std::max(0, width - 3)) + u"...";
  const qsizetype head = width - 3 - (path.size() - cut);
  return path.left(std::max<qsizetype>(0, head)) + u"..." + path.mid(cut);
}

}  // namespace tillon::posgate
