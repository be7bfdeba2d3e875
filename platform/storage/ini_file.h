#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tillon {

// An ini file in memory, by Windows' rules: names are blind to case, names and values are trimmed,
// a value loses one pair of matching quotes, the first section and the first key of a name win, and
// only a line that starts with ";" is a comment. Lines that are not changed are saved as they were.
// The text is in code page 1251 unless it starts with a UTF-8 or UTF-16LE byte order mark.
class IniFile {
 public:
  IniFile() = default;
  // A missing file reads as empty; an unreadable one raises SystemError.
  explicit IniFile(QStringView path);
  static IniFile FromBytes(QByteArrayView bytes);

  std::optional<QString> Find(QStringView section, QStringView key) const;
  QString Text(QStringView section, QStringView key, QStringView fallback = {}) const;
  // Windows' reading: the number that the value starts with ("12ab" is 12, "ab" is 0, "0x1F" is
  // 31). `fallback` stands for a missing or empty value.
  int32_t Integer(QStringView section, QStringView key, int32_t fallback = 0) const;
  // Pascal's reading: `fallback` unless the whole value is a number.
  int32_t StrictInteger(QStringView section, QStringView key, int32_t fallback = 0) const;
  // A whole number other than 0; `fallback` when the value is no number.
  bool Bool(QStringView section, QStringView key, bool fallback = false) const;

  bool Has(QStringView section, QStringView key) const { return Find(section, key).has_value(); }
  bool HasSection(QStringView section) const;
  QStringList SectionNames() const;
  QStringList KeyNames(QStringView section) const;
  // The section's trimmed lines, with or without "=", less comments and blank ones.
  QStringList SectionLines(QStringView section) const;

  // A new key goes to the end of its section, a new section to the end of the file. Raises Error
  // for a name or value that would read back as something else, such as one with a line break.
  void SetText(QStringView section, QStringView key, QStringView value);
  void SetInteger(QStringView section, QStringView key, int64_t value);
  void SetBool(QStringView section, QStringView key, bool value);
  void Remove(QStringView section, QStringView key);
  void RemoveSection(QStringView section);

  // In the encoding that was read, with CR LF line ends.
  QByteArray ToBytes() const;
  // Replaces the file atomically. Nothing reaches the disk before this.
  void Save() const { SaveAs(path_); }
  void SaveAs(QStringView path) const;
  const QString& Path() const { return path_; }

 private:
  enum class Encoding { kAnsi, kUtf8, kUtf16 };
  struct Section {
    QString name;
    QString heading;
    QStringList lines;
  };

  void Parse(QByteArrayView bytes);
  const Section* FindSection(QStringView name) const;
  Section* FindSection(QStringView name);

  QString path_;
  Encoding encoding_ = Encoding::kAnsi;
  QStringList preamble_;
  std::vector<Section> sections_;
};

}  // namespace tillon
