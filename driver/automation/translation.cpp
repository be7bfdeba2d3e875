/*
 * Reads a message catalogue into a map and installs a lookup in that map as the translation of the
 * module's texts. The language and folder give the file's path, the parser gathers msgid and
 * msgstr pairs line by line, and the finished map travels inside the installed callable. Each call
 * replaces the translation set before it, and an empty map removes it.
 */
#include "driver/automation/translation.h"

#include <memory>

#include "driver/common/language.h"
#include "driver/common/module_files.h"
#include "driver/common/resources.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"

namespace tillon::driver {

namespace {

// The text of one quoted catalogue string, its escapes resolved.
QString Unquote(QStringView line) {
  const qsizetype first = line.indexOf(u'"');
  const qsizetype last = line.lastIndexOf(u'"');
  QString text;
  if (first < 0 || last <= first) return text;
  for (qsizetype i = first + 1; i < last; ++i) {
    QChar c = line[i];
    // A backslash makes the next character literal unless it is n or t.
    if (c == u'\\' && i + 1 < last) {
      c = line[++i];
      if (c == u'n') c = u'\n';
      if (c == u't') c = u'\t';
    }
    text += c;
  }
  return text;
}

}  // namespace

std::map<QString, QString> ReadCatalogue(const QString& file_name) {
  std::map<QString, QString> catalogue;
  std::optional<QByteArray> data;
  try {
    data = TryReadFile(file_name);
  } catch (const std::exception&) {
  }
  if (!data) return catalogue;
  QString id, translation;
  QString* current = nullptr;
  // Drops the header, whose msgid is empty, and untranslated texts. A repeated msgid keeps its
  // last translation.
  const auto keep = [&] {
    if (!id.isEmpty() && !translation.isEmpty()) catalogue[id] = translation;
    id.clear(), translation.clear(), current = nullptr;
  };
  for (const QString& raw : QString::fromUtf8(*data).split(u'\n')) {
    const QStringView line = QStringView(raw).trimmed();
    if (line.startsWith(u"msgid ")) {
      keep();
      current = &id;
      id = Unquote(line);
    } else if (line.startsWith(u"msgstr ")) {
      current = &translation;
      translation = Unquote(line);
    } else if (line.startsWith(u'"') && current) {
      *current += Unquote(line);
    } else if (line.isEmpty() || line.startsWith(u'#')) {
      if (current == &translation) keep();
    }
  }
  // The last entry may have no line after it to close it.
  keep();
  return catalogue;
}

void SetTranslationLanguage() { SetCustomTranslationLanguage(GetLanguage()); }

void SetCustomTranslationLanguage(const QString& language, const QString& locale_folder) {
  const QString folder = locale_folder.isEmpty() ? GetModulePath() + u"locale/"_s : locale_folder + u'/';
  // Shared, because the callable outlives this function and may be copied.
  auto catalogue = std::make_shared<const std::map<QString, QString>>(
      ReadCatalogue(folder + language + u"/LC_MESSAGES/Fiskora.po"_s));
  if (catalogue->empty()) {
    SetResourceTranslation({});
    return;
  }
  SetResourceTranslation([catalogue](QStringView text) -> QString {
    const auto found = catalogue->find(text.toString());
    // An empty result stands for no translation.
    return found == catalogue->end() ? QString() : found->second;
  });
}

}  // namespace tillon::driver
