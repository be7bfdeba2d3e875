/*
 * Looks through a folder tree for planted secrets by their bytes. FindPlanted and CountFiles both
 * take their list from FilesUnder, so the count covers the same files as the search with the same
 * arguments. Each file is held whole in memory and searched for the encodings of each secret that
 * Forms makes.
 */
#include "platform/testing/planted.h"

#include <QDir>
#include <QDirIterator>
#include <utility>

#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"

namespace tillon {
namespace {

// The files under `folder`, relative to it, outside the skipped subfolders.
QStringList FilesUnder(const QString& folder, const QStringList& skip) {
  QStringList files;
  const QDir root(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString relative = root.relativeFilePath(it.next());
    bool skipped = false;
    // The slash keeps the match to whole folder names: skipping "logs" drops "logs/a.txt" but
    // keeps "logs2/a.txt".
    for (const QString& sub : skip) skipped = skipped || relative.startsWith(sub + u'/');
    if (!skipped) files << relative;
  }
  // Sorted, so that the findings do not depend on the order in which the file system lists its
  // entries.
  files.sort();
  return files;
}

std::vector<std::pair<QByteArray, const char*>> Forms(const QString& secret) {
  const QByteArray utf8 = secret.toUtf8();
  std::vector<std::pair<QByteArray, const char*>> forms = {
      {utf8, "as it stands"},
      {QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2), "UTF-16"},
      {utf8.toHex(), "hex"},
      {utf8.toHex().toUpper(), "HEX"},
      {utf8.toHex(' '), "hex bytes"},
      {utf8.toHex(' ').toUpper(), "HEX bytes"},
  };
  const QByteArray ansi = ToAnsi(secret);
  // An ASCII secret has the same bytes in both encodings, and would otherwise be reported a second
  // time.
  if (ansi != utf8) forms.emplace_back(ansi, "code page 1251");
  return forms;
}

}  // namespace

QStringList FindPlanted(const QString& folder, const std::vector<QString>& secrets, const QStringList& skip) {
  QStringList findings;
  for (const QString& file : FilesUnder(folder, skip)) {
    const QByteArray content = TryReadFile(folder + u'/' + file).value_or(QByteArray());
    for (const QString& secret : secrets) {
      for (const auto& [form, name] : Forms(secret)) {
        if (content.contains(form))
          findings << file + u": "_s + secret + u" ("_s + QString::fromLatin1(name) + u")"_s;
      }
    }
  }
  return findings;
}

int CountFiles(const QString& folder, const QStringList& skip) {
  return static_cast<int>(FilesUnder(folder, skip).size());
}

}  // namespace tillon
