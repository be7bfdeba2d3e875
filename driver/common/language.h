// The language of the driver's own texts, and the table that turns texts the register reports into
// another language.
#pragma once

#include <QString>
#include <QStringList>
#include <mutex>

namespace tillon::driver {

// "locale.ini" in the driver's per-user folder.
QString GetLanguageParamsFileName();
// "RU" or "EN", read from [Locale] Lang on the first call and kept for the life of the process;
// "RU" when the file, the key or a known value is missing.
QString GetLanguage();
// Writes the language to the file; it applies from the next start.
void SetLanguage(const QString& language);

// Two lists of lines that correspond: line i of the translations is line i of the sources in the
// other language. They live in "Languages/DevMessages.rus" and ".eng" beside the driver's module.
// Any thread; the lists are guarded.
class TTranslation {
 public:
  // The table of the files beside the driver's module.
  TTranslation();
  // The table of the two files in "Languages" of `folder`.
  explicit TTranslation(QString folder);

  // Reads both files; a file that is missing or unreadable leaves what was read so far.
  void Load();
  // Writes both files; a failure is swallowed.
  void Save() const;

  // The translation of the trimmed text, found blind to case. A text not in the table is learnt:
  // added to both lists as its own translation, saved at once and given back trimmed. Source lines
  // that have no translation line translate to themselves, so the lists never slip out of step.
  QString Translate(QStringView text);

  QStringList SourceLines() const;
  QStringList TranslatedLines() const;

 private:
  QString SourcePath() const;
  QString TranslatedPath() const;
  void SaveLocked() const;

  QString folder_;
  mutable std::mutex lock_;
  QStringList src_lines_;  // guarded by lock_
  QStringList dst_lines_;  // guarded by lock_
};

}  // namespace tillon::driver
