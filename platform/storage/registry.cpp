#include "platform/storage/registry.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry_format.h"

namespace tillon {
namespace {

QString RegistryFile(QStringView name) { return JoinPath(StateFolder(), u"registry/"_s + name); }

// Where a key lies: the file of its tree and its path in that tree.
struct Place {
  QString file;
  QString path;
};

constexpr QStringView kDefaultUser = u".DEFAULT";

// The user's tree that a path of kUsers starts with, and the rest of the path. The tree's name is
// empty for the root itself.
std::pair<QStringView, QStringView> SplitUser(QStringView path) {
  while (path.startsWith(u'\\')) path = path.mid(1);
  const qsizetype slash = path.indexOf(u'\\');
  if (slash < 0) return {path, {}};
  return {path.left(slash), path.mid(slash + 1)};
}

// Nothing for a user's tree that is not stored, and for the root of kUsers itself.
std::optional<Place> PlaceOf(RegistryRoot root, QStringView path) {
  switch (root) {
    case RegistryRoot::kCurrentUser: return Place{RegistryFile(u"user.txt"), path.toString()};
    case RegistryRoot::kLocalMachine: return Place{RegistryFile(u"machine.txt"), path.toString()};
    case RegistryRoot::kClasses: return Place{RegistryFile(u"machine.txt"), u"Software\\Classes\\"_s + path};
    case RegistryRoot::kUsers: {
      const auto [user, rest] = SplitUser(path);
      if (user.compare(kDefaultUser, Qt::CaseInsensitive) == 0) {
        return Place{RegistryFile(u"default.txt"), rest.toString()};
      }
      if (!user.isEmpty() && user.compare(UserName(), Qt::CaseInsensitive) == 0) {
        return Place{RegistryFile(u"user.txt"), rest.toString()};
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A path of kUsers that names a user's tree itself, or the root above them.
bool IsUsersTop(RegistryRoot root, QStringView path) {
  return root == RegistryRoot::kUsers && SplitUser(path).second.toString().remove(u'\\').isEmpty();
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
  if (root == RegistryRoot::kUsers && SplitUser(path).first.isEmpty()) {
    RegistryKey users;
    for (const QString& user : {kDefaultUser.toString(), UserName()}) {
      users.Create(user).Merge(ReadRegistry(root, user).value());
    }
    return users;
  }
  const std::optional<Place> place = PlaceOf(root, path);
  if (!place) return std::nullopt;
  auto key = LoadKey(place->file, place->path);
  // A stored user's tree is there before anything is written to it.
  if (!key && IsUsersTop(root, path)) return RegistryKey();
  if (root != RegistryRoot::kClasses) return key;

  auto users = LoadKey(RegistryFile(u"user.txt"), place->path);
  if (!key) return users;
  if (users) key->Merge(*users);
  return key;
}

namespace {

Place WritablePlace(RegistryRoot root, QStringView path) {
  if (root == RegistryRoot::kUsers && SplitUser(path).first.isEmpty()) {
    throw Error(u"The users' registry holds no values of its own"_s);
  }
  std::optional<Place> place = PlaceOf(root, path);
  if (!place) throw Error(u"No stored user's registry is named \"%1\""_s.arg(SplitUser(path).first));
  return std::move(*place);
}

}  // namespace

void UpdateRegistry(RegistryRoot root, QStringView path, const std::function<void(RegistryKey&)>& change) {
  const Place place = WritablePlace(root, path);
  Transact(place.file, [&](RegistryKey& tree) { change(tree.Create(place.path)); });
}

bool DeleteRegistryKey(RegistryRoot root, QStringView path) {
  // The key's tree, the path of the root's top in it and the key's path below that top.
  const std::optional<Place> place = PlaceOf(root, root == RegistryRoot::kUsers ? path : QStringView());
  if (!place) return false;
  if (IsUsersTop(root, path)) throw Error(u"A user's registry is not removed"_s);
  const QString top_path = root == RegistryRoot::kUsers ? QString() : place->path;
  const QString key_path = root == RegistryRoot::kUsers ? place->path : path.toString();
  bool removed = false;
  Transact(place->file, [&](RegistryKey& tree) {
    RegistryKey* top = tree.Find(top_path);
    removed = top && top->RemoveKey(key_path);
  });
  return removed;
}

}  // namespace tillon
