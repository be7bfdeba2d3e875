#include "launcher/package_check.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "platform/core/crypto.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kBeginMarker[] = u"begin-au.sem";  // the launcher's own, written before a script

std::optional<QByteArray> FileDigest(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return std::nullopt;
  return hash.result().toHex();
}

}  // namespace

bool IsInsideFolder(const QString& path, const QString& folder) {
  const QString root = QFileInfo(NativePath(folder)).canonicalFilePath();
  const QString target = QFileInfo(NativePath(path)).canonicalFilePath();
  return !root.isEmpty() && !target.isEmpty() && target.startsWith(root + u'/');
}

std::optional<QString> PackageRefusal(const QString& folder_text, const QString& key_file) {
  if (key_file.isEmpty())
    return u"В настройке update_key не указан открытый ключ для проверки пакетов обновления."_s;
  const QString folder = NativePath(folder_text);
  QFile manifest_file(JoinPath(folder, kManifestName));
  QFile signature_file(JoinPath(folder, kManifestSignatureName));
  if (!manifest_file.open(QIODevice::ReadOnly) || !signature_file.open(QIODevice::ReadOnly)) {
    return u"В пакете нет подписанного списка файлов (manifest.sha256 и manifest.sha256.sig)."_s;
  }
  const QByteArray manifest = manifest_file.readAll();
  try {
    if (!VerifySha256(key_file, manifest, signature_file.readAll())) {
      return u"Подпись списка файлов неверна."_s;
    }
  } catch (const std::exception& error) {
    return ErrorText(error) + u": " + key_file;
  }
  std::map<QString, QByteArray> listed;
  for (QByteArray line : manifest.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    // "<64 hexadecimal digits> " followed by " " (text) or "*" (binary) and the path.
    if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) {
      return u"В списке файлов есть строка неизвестного формата."_s;
    }
    const QString name = QDir::cleanPath(QString::fromUtf8(line.mid(66)).replace(u'\\', u'/'));
    if (IsAbsolutePath(name) || name == u".." || name.startsWith(u"../") || name.contains(u':')) {
      return u"В списке файлов указан путь вне пакета: " + name;
    }
    listed[name] = line.left(64).toLower();
  }
  QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    const QFileInfo entry = walk.nextFileInfo();
    const QString name = QDir(folder).relativeFilePath(entry.filePath());
    if (entry.isSymLink()) return u"В пакете есть символическая ссылка: " + name;
    if (entry.isDir()) continue;
    if (name == kBeginMarker || name == kManifestName || name == kManifestSignatureName) continue;
    const auto found = listed.find(name);
    if (found == listed.end()) return u"Файла нет в подписанном списке: " + name;
    if (FileDigest(entry.filePath()) != found->second)
      return u"Файл не совпадает с подписанным списком: " + name;
  }
  return std::nullopt;
}

}  // namespace tillon::posgate
