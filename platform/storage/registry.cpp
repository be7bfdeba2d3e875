#include "platform/storage/registry.h"

#include <map>
#include <memory>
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
  if (!tree) throw Error(u"Файл повреждён: %1"_s.arg(file));
  return std::move(*tree);
}

// The tree of each file as this process last read or wrote it, so that a file that has not changed
// is not read again: a till asks for its settings many times a check, and writes some of them.
struct KeptTree {
  QByteArray bytes;  // the file's content
  RegistryKey tree;  // read from it
  // A tree read from the file: the file's version, taken while it was settled, so that an equal
  // version is the same content.
  FileVersion version;
  // A tree that this process wrote, until the file has settled: the file, held open, which tells
  // whether the path still names it with these bytes.
  std::unique_ptr<WrittenFile> written;
  uint64_t written_as = 0;  // the number of the write, to let the oldest go
};

// So many written files are held open at most: a process that moves between state folders, as the
// tests do, lets go of the oldest.
constexpr int kWrittenFilesHeld = 4;

struct KeptTrees {
  std::mutex mutex;
  std::map<QString, KeptTree> trees;
  uint64_t writes = 0;

  // The tree kept for `file` when the file still holds it, `version` being the file's now.
  const KeptTree* Current(const QString& file, const FileVersion& version) {
    const auto found = trees.find(file);
    if (found == trees.end()) return nullptr;
    KeptTree& kept = found->second;
    if (!kept.written) return kept.version == version ? &kept : nullptr;
    if (!kept.written->Holds(version, kept.bytes)) {
      trees.erase(found);
      return nullptr;
    }
    // From now on any change gives the file another version.
    if (version.settled) {
      kept.version = version;
      kept.written.reset();
    }
    return &kept;
  }

  void KeepWritten(const QString& file, QByteArray bytes, RegistryKey tree,
                   std::unique_ptr<WrittenFile> written) {
    trees.insert_or_assign(file, KeptTree{.bytes = std::move(bytes),
                                          .tree = std::move(tree),
                                          .written = std::move(written),
                                          .written_as = ++writes});
    int held = 0;
    auto oldest = trees.end();
    for (auto kept = trees.begin(); kept != trees.end(); ++kept) {
      if (!kept->second.written) continue;
      ++held;
      if (oldest == trees.end() || kept->second.written_as < oldest->second.written_as) oldest = kept;
    }
    if (held > kWrittenFilesHeld) trees.erase(oldest);
  }
};

KeptTrees& Kept() {
  static KeptTrees kept;
  return kept;
}

std::optional<RegistryKey> SubkeyOf(const RegistryKey& tree, QStringView path) {
  if (const RegistryKey* key = tree.Find(path)) return *key;
  return std::nullopt;
}

std::optional<RegistryKey> LoadKey(const QString& file, QStringView path) {
  const std::optional<FileVersion> version = VersionOfFile(file);
  if (!version) return std::nullopt;
  KeptTrees& kept = Kept();
  {
    std::lock_guard lock(kept.mutex);
    if (const KeptTree* current = kept.Current(file, *version)) return SubkeyOf(current->tree, path);
  }
  // Needs no lock, since the file is only ever replaced whole.
  std::optional<QByteArray> bytes = TryReadFile(file);
  RegistryKey tree = Parse(file, bytes);
  std::optional<RegistryKey> key = SubkeyOf(tree, path);
  // Kept only when the file was the same before the read as after it.
  if (bytes && version->settled && VersionOfFile(file) == version) {
    std::lock_guard lock(kept.mutex);
    kept.trees.insert_or_assign(
        file, KeptTree{.bytes = std::move(*bytes), .tree = std::move(tree), .version = *version});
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
  // What the file holds now: the tree kept of it while the file still holds that, else the file read.
  KeptTrees& kept = Kept();
  std::optional<QByteArray> bytes;
  std::optional<RegistryKey> tree;
  if (const std::optional<FileVersion> version = VersionOfFile(file)) {
    std::lock_guard guard(kept.mutex);
    if (const KeptTree* current = kept.Current(file, *version)) {
      bytes = current->bytes;
      tree = current->tree;
    }
  }
  if (!tree) {
    bytes = TryReadFile(file);
    tree = Parse(file, bytes);
  }
  change(*tree);
  QByteArray content = FormatRegistry(*tree);
  if (content == bytes) return;
  std::unique_ptr<WrittenFile> written = ReplaceFileKeptOpen(file, content, FileAccess::kOwnerOnly);
  std::lock_guard guard(kept.mutex);
  kept.KeepWritten(file, std::move(content), std::move(*tree), std::move(written));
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
