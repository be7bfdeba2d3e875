#include "launcher/package_check.h"

#include <QCryptographicHash>
#include <QDir>
#include <map>
#include <set>
#include <vector>

#include "platform/core/crypto.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/taken.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kBeginMarker[] = u"begin-au.sem";  // the launcher's own, written before a script
constexpr qsizetype kBlock = 1 << 20;

// The flags of a package's top folder that the launcher itself removes once it has dealt with them
// (the new launcher's, each phase's), after which the rest of the package is checked again.
bool IsRemovedFlag(const QString& name) { return name == u"StrtUpBeg.sem" || name == u"StrtUpAfter.sem"; }

// The hidden draft that a launcher killed while it wrote its begin marker left (files.h, RemoveDrafts).
bool IsDraftName(const QString& name) {
  if (!name.startsWith(u".tillon-") || !name.endsWith(u".tmp") || name.size() <= 12) return false;
  bool hexadecimal = false;
  (void)QStringView(name).sliced(8, name.size() - 12).toULongLong(&hexadecimal, 16);
  return hexadecimal;
}

// At most `most` bytes of the file, or nothing when it holds more.
std::optional<QByteArray> ReadBounded(HeldFile& file, qsizetype most) {
  QByteArray bytes = file.Read(most + 1);
  if (bytes.size() > most) return std::nullopt;
  return bytes;
}

struct Listed {
  QString name;
  HeldFolder::Entry entry;
};

// Every entry beneath `folder`, its folders entered, into `files`; the first that may not be in a
// package refuses it.
std::optional<QString> Walk(const HeldFolder& folder, const QString& prefix, std::vector<Listed>& files) {
  for (const HeldFolder::Entry& entry : folder.List()) {
    const QString name = prefix + entry.name;
    switch (entry.kind) {
      case HeldFolder::Entry::kLink: return u"В пакете есть символическая ссылка: " + name;
      case HeldFolder::Entry::kOther:
        return u"В пакете есть файл, который не является обычным файлом: " + name;
      case HeldFolder::Entry::kFolder: {
        const HeldFolder inner = folder.Folder(entry.name);
        const HeldFolder::Entry self = inner.Self();
        if (self.device != entry.device || self.inode != entry.inode)
          return u"Папка пакета заменена во время проверки: " + name;
        if (auto refusal = Walk(inner, name + u'/', files)) return refusal;
        break;
      }
      case HeldFolder::Entry::kFile:
        if (prefix.isEmpty() && IsDraftName(entry.name)) {
          folder.Remove(entry.name);
          break;
        }
        files.push_back({name, entry});
        break;
    }
  }
  return std::nullopt;
}

// Hashes the file to its end; then, with `into`, copies from the same descriptor exactly the bytes
// that matched, hashing them again. Nothing is written for a file that does not match.
// A file whose list gives its size is read only when its descriptor has that size, and no further
// than one byte past it: one grown after signing is refused unread, whatever size it was given.
std::optional<QString> CheckAndCopy(const HeldFolder& package, const Listed& file, const QByteArray& digest,
                                    std::optional<int64_t> size,
                                    const std::function<const HeldFolder&()>& into_folder) {
  HeldFile source = package.OpenFile(file.name);
  const HeldFolder::Entry opened = source.Look();
  if (opened.device != file.entry.device || opened.inode != file.entry.inode)
    return u"Файл пакета заменён во время проверки: " + file.name;
  const QString mismatch = u"Файл не совпадает с подписанным списком: " + file.name;
  if (size && opened.size != *size) return mismatch;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  int64_t matched = 0;
  const auto next = [&] {
    const int64_t most = size ? std::min<int64_t>(kBlock, *size + 1 - matched) : kBlock;
    return most > 0 ? source.Read(static_cast<qsizetype>(most)) : QByteArray();
  };
  for (QByteArray block = next(); !block.isEmpty(); block = next()) {
    hash.addData(block);
    matched += block.size();
  }
  if (size && matched != *size) return mismatch;
  if (hash.result().toHex() != digest) return mismatch;
  if (!into_folder) return std::nullopt;
  source.Seek(0);
  const HeldFolder& into = into_folder();
  const QString folder = file.name.contains(u'/') ? FolderOf(file.name) : QString();
  const HeldFolder target = folder.isEmpty() ? into.Folder({}) : into.MakeFolders(folder);
  HeldFile copy = target.CreateFile(FileNameOf(file.name), (opened.mode & 0700) | 0600);
  hash.reset();
  for (int64_t copied = 0; copied < matched;) {
    const QByteArray block = source.Read(static_cast<qsizetype>(std::min<int64_t>(kBlock, matched - copied)));
    if (block.isEmpty()) return mismatch;
    hash.addData(block);
    copy.Write(block);
    copied += block.size();
  }
  if (hash.result().toHex() != digest) return mismatch;
  copy.Sync();
  return std::nullopt;
}

}  // namespace

std::optional<QString> CopyCheckedPackage(const HeldFolder& package, const QString& key_file,
                                          const std::function<HeldFolder()>& make_copy) {
  if (key_file.isEmpty())
    return u"В настройке update_key не указан открытый ключ для проверки пакетов обновления."_s;
  const auto manifest_entry = package.Look(kManifestName);
  const auto signature_entry = package.Look(kManifestSignatureName);
  if (!manifest_entry || !signature_entry || manifest_entry->kind != HeldFolder::Entry::kFile ||
      signature_entry->kind != HeldFolder::Entry::kFile) {
    return u"В пакете нет подписанного списка файлов (manifest.sha256 и manifest.sha256.sig)."_s;
  }
  HeldFile manifest_file = package.OpenFile(kManifestName);
  HeldFile signature_file = package.OpenFile(kManifestSignatureName);
  const std::optional<QByteArray> manifest = ReadBounded(manifest_file, kManifestMost);
  const std::optional<QByteArray> signature = ReadBounded(signature_file, kSignatureMost);
  if (!manifest || !signature) return u"Подписанный список файлов пакета слишком велик."_s;
  // The key decides what root runs: it is taken only where no account but this one and root may
  // change it or a folder above it, and no further than a key's bound.
  std::optional<QByteArray> key;
  try {
    key = TryReadTakenFile(key_file, kKeyMost);
  } catch (const UntrustedFileError& distrust) {
    return u"Ключ обновления (update_key) не принят: "_s + distrust.Message();
  } catch (const std::exception& error) {
    return u"Ключ обновления (update_key) не прочитан: "_s + ErrorText(error);
  }
  if (!key) return u"Файл ключа обновления (update_key) не найден: "_s + key_file;
  try {
    if (!VerifySha256(*key, *manifest, *signature)) return u"Подпись списка файлов неверна."_s;
  } catch (const std::exception& error) {
    return ErrorText(error) + u": " + key_file;
  }
  std::map<QString, QByteArray> listed;
  std::map<QString, int64_t> sizes;
  const auto listed_name = [](const QByteArray& bytes) {
    return QDir::cleanPath(QString::fromUtf8(bytes).replace(u'\\', u'/'));
  };
  for (QByteArray line : manifest->split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    // A comment, as sha256sum's check passes over; "#size <bytes> <path>" gives a file's size.
    if (line.startsWith('#')) {
      if (!line.startsWith("#size ")) continue;
      const qsizetype blank = line.indexOf(' ', 6);
      bool number = false;
      const int64_t bytes = blank > 6 ? line.mid(6, blank - 6).toLongLong(&number) : 0;
      if (!number || bytes < 0 || blank + 1 >= line.size())
        return u"В списке файлов есть строка неизвестного формата."_s;
      sizes[listed_name(line.mid(blank + 1))] = bytes;
      continue;
    }
    // "<64 hexadecimal digits> " followed by " " (text) or "*" (binary) and the path.
    if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) {
      return u"В списке файлов есть строка неизвестного формата."_s;
    }
    const QString name = listed_name(line.mid(66));
    if (IsAbsolutePath(name) || name == u".." || name.startsWith(u"../") || name.contains(u':')) {
      return u"В списке файлов указан путь вне пакета: " + name;
    }
    listed[name] = line.left(64).toLower();
  }
  std::vector<Listed> files;
  if (auto refusal = Walk(package, {}, files)) return refusal;
  std::set<QString> present;
  for (const Listed& file : files) {
    if (file.name == kBeginMarker || file.name == kManifestName || file.name == kManifestSignatureName)
      continue;
    if (!listed.contains(file.name)) return u"Файла нет в подписанном списке: " + file.name;
    present.insert(file.name);
  }
  // What the list names is the package: one with a file gone would run a part of what was signed.
  for (const auto& [name, digest] : listed) {
    if (!present.contains(name) && !IsRemovedFlag(name))
      return u"В пакете нет файла из подписанного списка: " + name;
  }
  std::optional<HeldFolder> into;
  std::function<const HeldFolder&()> into_folder;
  if (make_copy) {
    into_folder = [&]() -> const HeldFolder& {
      if (!into) into.emplace(make_copy());
      return *into;
    };
  }
  for (const Listed& file : files) {
    if (file.name == kBeginMarker || file.name == kManifestName || file.name == kManifestSignatureName)
      continue;
    const auto size = sizes.find(file.name);
    if (auto refusal =
            CheckAndCopy(package, file, listed.at(file.name),
                         size == sizes.end() ? std::nullopt : std::optional(size->second), into_folder))
      return refusal;
  }
  if (into_folder) {
    // The list and its signature go with the files, as they were checked.
    for (const auto& [name, bytes] :
         {std::pair{kManifestName, *manifest}, {kManifestSignatureName, *signature}}) {
      HeldFile copy = into_folder().CreateFile(name, 0600);
      copy.Write(bytes);
      copy.Sync();
    }
    into_folder().Sync();
  }
  return std::nullopt;
}

std::optional<QString> PackageRefusal(const QString& folder, const QString& key_file) {
  try {
    return CopyCheckedPackage(HeldFolder::Open(NativePath(folder)), key_file);
  } catch (const std::exception& error) {
    return ErrorText(error);
  }
}

}  // namespace tillon::posgate
