/*
 * Holds an ini file as lines of text grouped under their section headings, and reads a name or
 * value out of a line only when asked. Parse fills the preamble and the sections, the getters go
 * through Find, and the typed setters end in SetText, which edits single lines. ToBytes joins
 * everything again in the encoding that Parse noted, so comments, odd spacing and repeated
 * sections survive a save.
 */
#include "platform/storage/ini_file.h"

#include <QStringConverter>
#include <algorithm>

#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

constexpr QByteArrayView kUtf8Mark = "\xEF\xBB\xBF";
constexpr QByteArrayView kUtf16Mark = "\xFF\xFE";

std::optional<QString> SectionNameOf(QStringView line) {
  const QString text = Trim(line);
  // The last bracket ends the name: "[a]b]" names "a]b", and text after that bracket is ignored.
  const qsizetype end = text.lastIndexOf(u']');
  if (!text.startsWith(u'[') || end < 0) return std::nullopt;
  return Trim(text.sliced(1, end - 1));
}

bool IsCommentOrBlank(QStringView line) {
  const QString text = TrimLeft(line);
  return text.isEmpty() || text.startsWith(u';');
}

std::optional<QString> KeyOf(QStringView line) {
  // The first "=" divides the line, so "a=b=c" has the key "a" and the value "b=c". A line without
  // one has no key.
  const qsizetype equals = line.indexOf(u'=');
  if (equals < 0 || IsCommentOrBlank(line)) return std::nullopt;
  return Trim(line.first(equals));
}

// The value that `text`, standing after "=", reads as.
QString Unquote(QStringView text) {
  const QString value = Trim(text);
  const bool quoted =
      value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\'');
  // Blanks inside the quotes stay, since trimming came first. One pair goes at most: "'a'" in
  // double quotes reads as 'a' with its single quotes.
  return quoted ? value.sliced(1).chopped(1) : value;
}

QString QuoteIfNeeded(QStringView value) {
  // Quotes are added only where plain text would read back changed, as with a leading blank or a
  // value that is itself in quotes; the latter gets a second pair, of which reading takes off one.
  return Unquote(value) == value ? value.toString() : u"\""_s + value + u"\"";
}

auto DefinesKey(QStringView key) {
  // The predicate keeps its own trimmed copy of the key, so it does not depend on the caller's
  // view.
  return [wanted = Trim(key)](const QString& line) {
    const auto name = KeyOf(line);
    return name && SameText(*name, wanted);
  };
}

bool HasLineBreak(QStringView text) { return text.contains(u'\r') || text.contains(u'\n'); }

// Gives -1 for anything but a hexadecimal digit; "F" and "f" both give 15.
int DigitValue(QChar c) { return static_cast<int>(QStringView(u"0123456789abcdef").indexOf(c.toLower())); }

// Wraps round at 32 bits, as Windows does.
int32_t LeadingInteger(QStringView text) {
  const bool negative = text.startsWith(u'-');
  if (negative || text.startsWith(u'+')) text = text.sliced(1);
  const int base = text.startsWith(u"0x") ? 16 : 10;
  if (base == 16) text = text.sliced(2);
  // Unsigned arithmetic makes the wrap well defined, where signed overflow would not be:
  // "4294967297" gives 1 and "3000000000" gives -1294967296.
  uint32_t number = 0;
  for (const QChar c : text) {
    const int digit = DigitValue(c);
    // The test against `base` ends a decimal number at a letter: "12ab" stops at "a", whose value
    // is 10.
    if (digit < 0 || digit >= base) break;
    number = number * base + digit;
  }
  return static_cast<int32_t>(negative ? 0 - number : number);
}

}  // namespace

IniFile::IniFile(QStringView path) : path_(NativePath(path)) {
  if (const auto bytes = TryReadFile(path)) Parse(*bytes);
}

IniFile IniFile::FromBytes(QByteArrayView bytes) {
  IniFile file;
  file.Parse(bytes);
  return file;
}

void IniFile::Parse(QByteArrayView bytes) {
  QString text;
  if (bytes.startsWith(kUtf8Mark)) {
    encoding_ = Encoding::kUtf8;
    text = QString::fromUtf8(bytes.sliced(kUtf8Mark.size()));
  } else if (bytes.startsWith(kUtf16Mark)) {
    encoding_ = Encoding::kUtf16;
    text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.sliced(kUtf16Mark.size()));
  } else {
    // encoding_ keeps its initial kAnsi here, so a file without a mark is saved without one.
    text = FromAnsi(bytes);
  }
  for (const QString& line : SplitLines(text)) {
    if (const auto name = SectionNameOf(line)) {
      sections_.push_back({*name, line, {}});
    } else {
      (sections_.empty() ? preamble_ : sections_.back().lines).append(line);
    }
  }
}

const IniFile::Section* IniFile::FindSection(QStringView name) const {
  const QString wanted = Trim(name);
  const auto found =
      std::ranges::find_if(sections_, [&](const Section& s) { return SameText(s.name, wanted); });
  // The pointer leads into sections_, so adding or erasing a section may leave it dangling.
  return found == sections_.end() ? nullptr : &*found;
}

IniFile::Section* IniFile::FindSection(QStringView name) {
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<QString> IniFile::Find(QStringView section, QStringView key) const {
  const Section* found = FindSection(section);
  if (!found) return std::nullopt;
  const auto line = std::ranges::find_if(found->lines, DefinesKey(key));
  if (line == found->lines.end()) return std::nullopt;
  // DefinesKey matches only lines that have "=", so indexOf cannot give -1 here.
  return Unquote(line->sliced(line->indexOf(u'=') + 1));
}

QString IniFile::Text(QStringView section, QStringView key, QStringView fallback) const {
  return Find(section, key).value_or(fallback.toString());
}

int32_t IniFile::Integer(QStringView section, QStringView key, int32_t fallback) const {
  const QString text = Text(section, key);
  // Unquote keeps blanks inside quotes and LeadingInteger skips none, so they are removed here: a
  // quoted " 12" still reads as 12.
  return text.isEmpty() ? fallback : LeadingInteger(TrimLeft(text));
}

int32_t IniFile::StrictInteger(QStringView section, QStringView key, int32_t fallback) const {
  return TryStrToInt(Text(section, key)).value_or(fallback);
}

bool IniFile::Bool(QStringView section, QStringView key, bool fallback) const {
  // "2" is true and "0" is false, while "yes" is no number and gives the fallback.
  return StrictInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::HasSection(QStringView section) const { return FindSection(section) != nullptr; }

QStringList IniFile::SectionNames() const {
  QStringList names;
  for (const Section& section : sections_) names.append(section.name);
  return names;
}

QStringList IniFile::KeyNames(QStringView section) const {
  QStringList names;
  for (const QString& line : SectionLines(section)) {
    // A key that stands twice in the section is listed twice, although Find reads only the first.
    if (const auto name = KeyOf(line)) names.append(*name);
  }
  return names;
}

QStringList IniFile::SectionLines(QStringView section) const {
  const Section* found = FindSection(section);
  if (!found) return {};
  QStringList lines;
  for (const QString& line : found->lines) {
    if (!IsCommentOrBlank(line)) lines.append(Trim(line));
  }
  return lines;
}

void IniFile::SetText(QStringView section, QStringView key, QStringView value) {
  const QString name = Trim(key);
  const QString stored = QuoteIfNeeded(value);
  const QString new_line = name + u"=" + stored;
  // The new line is read back before anything is changed, so a refused call leaves the file as it
  // was. The key "a=b" would read back as "a", ";a" as a comment, and a name starting with "["
  // could turn the line into a heading.
  if (HasLineBreak(section) || HasLineBreak(new_line) || name.startsWith(u'[') || KeyOf(new_line) != name) {
    throw Error(
        u"Ошибка записи параметров: параметр \"%1\" раздела \"%2\" нельзя сохранить в ini-файле"_s.arg(
            key, section));
  }

  // The section has to be added before FindSection is called, since push_back may move the
  // sections that its pointer leads into.
  if (!HasSection(section)) sections_.push_back({Trim(section), u"[" + Trim(section) + u"]", {}});
  QStringList& lines = FindSection(section)->lines;
  // An existing line keeps its text up to "=": setting 2 on "Key = 1" gives "Key =2". A new line
  // goes after the last line that is neither blank nor a comment, so with "a=1", a blank line and
  // "; next" it lands right after "a=1". In a section of comments alone it goes first.
  if (const auto line = std::ranges::find_if(lines, DefinesKey(key)); line != lines.end()) {
    *line = line->first(line->indexOf(u'=') + 1) + stored;
  } else {
    // Comments at a section's end usually introduce the next one.
    lines.insert(std::find_if_not(lines.crbegin(), lines.crend(), IsCommentOrBlank).base(), new_line);
  }
}

void IniFile::SetInteger(QStringView section, QStringView key, int64_t value) {
  SetText(section, key, QString::number(value));
}

void IniFile::SetBool(QStringView section, QStringView key, bool value) {
  SetInteger(section, key, value ? 1 : 0);
}

void IniFile::Remove(QStringView section, QStringView key) {
  // Every line with this key goes, not just the first, or a later duplicate would become the value
  // that Find returns. Only the first section of the name is searched.
  if (Section* found = FindSection(section)) found->lines.removeIf(DefinesKey(key));
}

void IniFile::RemoveSection(QStringView section) {
  // All sections of the name go, so a repeated one does not come to light in place of the first.
  std::erase_if(sections_, [name = Trim(section)](const Section& s) { return SameText(s.name, name); });
}

QByteArray IniFile::ToBytes() const {
  QStringList lines = preamble_;
  // Headings are written as they were read, not rebuilt from the trimmed names.
  for (const Section& section : sections_) lines << section.heading << section.lines;
  const QString text = JoinLines(lines);
  if (encoding_ == Encoding::kAnsi) return ToAnsi(text);
  if (encoding_ == Encoding::kUtf8) return kUtf8Mark.toByteArray() + text.toUtf8();
  return kUtf16Mark.toByteArray() + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text));
}

// The new content is complete in memory before ReplaceFile is called. path_ stays as it is, so a
// later Save still goes to the original path.
void IniFile::SaveAs(QStringView path) const { ReplaceFile(path, ToBytes()); }

}  // namespace tillon
