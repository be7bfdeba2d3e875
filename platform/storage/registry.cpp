#include "platform/storage/registry.h"

#include <map>
#include <mutex>

#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry_format.h"

namespace tillon {
namespace {

QString FileOf(RegistryRoot root) {
  return JoinPath(StateFolder(),
                  root == RegistryRoot::kCurrentUser ? u"registry/user.txt" : u"registry/machine.txt");
}

QString PathInFile(RegistryRoot root, QStringView path) {
  return root == RegistryRoot::kClasses ? u"Software\\Classes\\"_s + path : path.toString();
}

RegistryKey Parse(const QString& file, const std::optional<QByteArray>& bytes) {
  if (!bytes) return {};
  auto tree = ParseRegistry(*bytes);
  if (!tree) throw Error(u"The registry file \"%1\" is damaged"_s.arg(file));
  return std::move(*tree);
}

// Needs no lock, since the file is only ever replaced whole.
RegistryKey Load(const QString& file) { return Parse(file, TryReadFile(file)); }

// The trees last read, by file, each with the version of the file it was read from. A file that
// has not changed since is not read again: a till asks for its settings many times a check.
struct ReadTrees {
  std::mutex mutex;
  std::map<QString, std::pair<FileVersion, RegistryKey>> trees;
};

ReadTrees& Read() {
  static ReadTrees read;
  return read;
}

std::optional<RegistryKey> LoadKey(const QString& file, QStringView path) {
  const std::optional<FileVersion> version = VersionOfFile(file);
  if (!version) return std::nullopt;
  ReadTrees& read = Read();
  {
    std::lock_guard lock(read.mutex);
    if (const auto found = read.trees.find(file);
        found != read.trees.end() && found->second.first == *version) {
      if (const RegistryKey* key = found->second.second.Find(path)) return *key;
      return std::nullopt;
    }
  }
  RegistryKey tree = Load(file);
  std::optional<RegistryKey> key;
  if (const RegistryKey* found = tree.Find(path)) key = *found;
  // Kept only when the file was the same before the read as after it.
  if (version->settled && VersionOfFile(file) == version) {
    std::lock_guard lock(read.mutex);
    read.trees.insert_or_assign(file, std::pair(*version, std::move(tree)));
  }
  return key;
}

void Transact(const QString& file, const std::function<void(RegistryKey&)>& change) {
  // A nested write would wait for its own thread's lock for ever.
  thread_local bool in_transaction = false;
  if (in_transaction) throw Error(u"The registry cannot be written from inside a registry update");
  const auto entered = ScopedValue(in_transaction, true);

  MakeFolders(FolderOf(file));
  FileLock lock(ChangeExtension(file, u".lock"));
  lock.Lock();
  const std::optional<QByteArray> bytes = TryReadFile(file);
  RegistryKey tree = Parse(file, bytes);
  change(tree);
  const QByteArray content = FormatRegistry(tree);
  if (content != bytes) ReplaceFile(file, content, FileAccess::kOwnerOnly);
}

}  // namespace

std::optional<RegistryKey> ReadRegistry(RegistryRoot root, QStringView path) {
  const QString full_path = PathInFile(root, path);
  auto key = LoadKey(FileOf(root), full_path);
  if (root != RegistryRoot::kClasses) return key;

  auto users = LoadKey(FileOf(RegistryRoot::kCurrentUser), full_path);
  if (!key) return users;
  if (users) key->Merge(*users);
  return key;
}

void UpdateRegistry(RegistryRoot root, QStringView path, const std::function<void(RegistryKey&)>& change) {
  Transact(FileOf(root), [&](RegistryKey& tree) { change(tree.Create(PathInFile(root, path))); });
}

bool DeleteRegistryKey(RegistryRoot root, QStringView path) {
  bool removed = false;
  Transact(FileOf(root), [&](RegistryKey& tree) {
    RegistryKey* top = tree.Find(PathInFile(root, {}));
    removed = top && top->RemoveKey(path);
  });
  return removed;
}

}  // namespace tillon
