#include "driver/common/language.h"

#include "driver/common/driver_types.h"
#include "driver/common/module_files.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// One text a line. A file with a UTF-8 mark is UTF-8, any other is 1251.
QStringList ReadLines(const QString& path) {
  const QByteArray bytes = ReadFile(path);
  if (bytes.startsWith(kUtf8Mark)) return SplitLines(QString::fromUtf8(bytes.sliced(3)));
  return SplitLines(FromAnsi(bytes));
}

// In UTF-8 with its mark, since the register's texts need not fit in 1251.
void WriteLines(const QString& path, const QStringList& lines) {
  MakeFolders(FolderOf(path));
  ReplaceFile(path, QByteArray(kUtf8Mark) + JoinLines(lines).toUtf8());
}

}  // namespace

QString GetLanguageParamsFileName() { return JoinPath(GetUserKorvelPath(), u"locale.ini"); }

QString GetLanguage() {
  static const QString language = [] {
    try {
      const QString value = IniFile(GetLanguageParamsFileName()).Text(u"Locale", u"Lang");
      if (value == u"EN") return u"EN"_s;
    } catch (const std::exception&) {
      // An unreadable file is as good as none.
    }
    return u"RU"_s;
  }();
  return language;
}

void SetLanguage(const QString& language) {
  IniFile file(GetLanguageParamsFileName());
  file.SetText(u"Locale", u"Lang", language);
  file.Save();
}

TTranslation::TTranslation() : TTranslation(GetModulePath()) {}

TTranslation::TTranslation(QString folder) : folder_(std::move(folder)) {}

QString TTranslation::SourcePath() const { return ModuleDataPath(folder_, u"Languages/DevMessages.rus"); }
QString TTranslation::TranslatedPath() const { return ModuleDataPath(folder_, u"Languages/DevMessages.eng"); }

void TTranslation::Load() {
  std::lock_guard guard(lock_);
  try {
    src_lines_ = ReadLines(SourcePath());
    dst_lines_ = ReadLines(TranslatedPath());
  } catch (const std::exception&) {
    // What was read so far stays.
  }
}

void TTranslation::Save() const {
  std::lock_guard guard(lock_);
  SaveLocked();
}

void TTranslation::SaveLocked() const {
  try {
    WriteLines(SourcePath(), src_lines_);
    WriteLines(TranslatedPath(), dst_lines_);
  } catch (const std::exception&) {
    // The table is learnt again next time.
  }
}

QString TTranslation::Translate(QStringView text) {
  const QString trimmed = text.trimmed().toString();
  std::lock_guard guard(lock_);
  for (qsizetype i = 0; i < src_lines_.size(); ++i) {
    if (!SameText(src_lines_[i], trimmed)) continue;
    if (i < dst_lines_.size()) return dst_lines_[i];
    // A translation file shorter than its sources: the missing lines translate to themselves, so
    // that the two stay line for line.
    while (dst_lines_.size() < src_lines_.size()) dst_lines_.append(src_lines_[dst_lines_.size()]);
    SaveLocked();
    return dst_lines_[i];
  }
  while (dst_lines_.size() < src_lines_.size()) dst_lines_.append(src_lines_[dst_lines_.size()]);
  src_lines_.append(trimmed);
  dst_lines_.append(trimmed);
  SaveLocked();
  return trimmed;
}

QStringList TTranslation::SourceLines() const {
  std::lock_guard guard(lock_);
  return src_lines_;
}

QStringList TTranslation::TranslatedLines() const {
  std::lock_guard guard(lock_);
  return dst_lines_;
}

}  // namespace tillon::driver
