#include "platform/storage/folders.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"
#include "platform/storage/paths.h"
#include "platform/storage/taken.h"

namespace tillon {
namespace {

QString PathVariable(const char* name) { return NativePath(QString::fromUtf8(qgetenv(name))); }

// Tillon's folder under one XDG base folder. The XDG rules have a relative value ignored.
QString BaseFolder(const char* xdg_variable, QStringView default_in_home) {
  if (const QString home = PathVariable("TILLON_HOME"); !home.isEmpty()) return AbsolutePath(home);
  const QString base = PathVariable(xdg_variable);
  return JoinPath(IsAbsolutePath(base) ? base : JoinPath(QDir::homePath(), default_in_home), u"tillon");
}

QString DataFolder(QStringView name) { return JoinPath(BaseFolder("XDG_DATA_HOME", u".local/share"), name); }

// The absolute path without links, "." or "..", and no final separator, of a folder that may not exist.
QString Canonical(QStringView folder) {
  const QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : NativePath(folder));
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The folder above the one that holds this library: bin/ and lib/ of the installation, or of the build.
const QString& InstallationFolder() {
  static const QString folder = [] {
    // Without links, so that every program that loads it, by whatever way, finds the same folder.
    const QString library =
        QFileInfo(ModulePathOf(reinterpret_cast<const void*>(&InstallationFolder))).canonicalFilePath();
    return library.isEmpty() ? QString() : Canonical(FolderOf(FolderOf(library)));
  }();
  return folder;
}

// Names taken over into a module's data folder, one a line.
constexpr char16_t kTakenOver[] = u".taken-over";

// Whether anything, a link that leads nowhere included, has the name.
bool Named(const QString& path) {
  const QFileInfo entry(path);
  return entry.exists() || entry.isSymLink();
}

void RemoveCopy(const QString& path) {
  if (const QFileInfo entry(path); entry.isDir() && !entry.isSymLink()) {
    QDir(path).removeRecursively();
  } else {
    QFile::remove(path);
  }
}

// What an earlier version left beside the module becomes the module's own, its settings among it:
// only where no account but this one and root may change it or a folder above it, as every
// instruction is taken (taken.h). Raises UntrustedFileError otherwise.
void RequireTakenOver(const QString& module, const QString& relative) {
  const QString above = FolderOf(relative);
  const HeldFolder root = HeldFolder::Open(module);
  const HeldFolder folder = above.isEmpty() ? root.Again() : root.Folder(above);
  const QString name = FileNameOf(relative);
  const QString shown = JoinPath(module, relative);
  const std::optional<HeldFolder::Entry> entry = folder.Look(name);
  if (entry && entry->kind == HeldFolder::Entry::kFile) {
    const HeldFile file = folder.OpenFile(name);
    RequireTaken(folder, &file, shown);
  } else if (entry && entry->kind == HeldFolder::Entry::kFolder) {
    RequireTaken(folder.Folder(name), nullptr, shown);
  } else {
    RequireTaken(folder, nullptr, shown);
  }
}

// Copies `relative` beneath the module's folder to `path`, which appears whole or not at all.
void TakeOver(const QString& module, const QString& relative, const QString& path, FileAccess access) {
  RequireTakenOver(module, relative);
  // What a takeover killed midway left; nobody else copies meanwhile.
  const QString copying = path + u".copying";
  RemoveCopy(copying);
  try {
    CopyBeneath(module, relative, copying, access);
    RenameFile(copying, path);
  } catch (const SystemError&) {
    RemoveCopy(copying);
    throw;
  }
}

}  // namespace

QString StateFolder() { return BaseFolder("XDG_STATE_HOME", u".local/state"); }

QString UserDataFolder() { return DataFolder(u"user-data"); }

QString MachineDataFolder() { return DataFolder(u"machine-data"); }

QString TempFolder() {
  const QString folder = JoinPath(BaseFolder("XDG_CACHE_HOME", u".cache"), u"temp");
  MakeFolders(folder);
  return folder;
}

QString ModuleDataFolder(QStringView module_folder) {
  const QString folder = Canonical(module_folder);
  const QString modules = JoinPath(StateFolder(), u"modules");
  const QString& installation = InstallationFolder();
  if (!installation.isEmpty() && (folder == installation || folder.startsWith(installation + u'/')))
    return QDir::cleanPath(JoinPath(JoinPath(modules, u"installed"), folder.mid(installation.size())));
  return JoinPath(JoinPath(modules, u"elsewhere"), folder);
}

QString ModuleDataPath(QStringView module_folder, QStringView name, FileAccess access) {
  const QString relative = QDir::cleanPath(NativePath(name));
  const QString folder = ModuleDataFolder(module_folder);
  const QString path = JoinPath(folder, relative);
  MakeFolders(FolderOf(path));
  const auto present = [&] { return FileExists(path) || FolderExists(path); };
  if (present()) return path;
  const QString module = Canonical(module_folder);
  const QString old = JoinPath(module, relative);
  if (!Named(old)) return path;
  // Two processes of the module that start together would each copy: one would wipe the other's
  // copy in progress, or a record that the other has appended since.
  const NamedLockGuard lock(u"take over " + folder);
  if (present()) return path;
  const QString marker = JoinPath(folder, kTakenOver);
  const QStringList taken = QString::fromUtf8(TryReadFile(marker).value_or(QByteArray())).split(u'\n');
  if (taken.contains(relative)) return path;
  TakeOver(module, relative, path, access);
  AppendToJournal(marker, (relative + u'\n').toUtf8());
  return path;
}

}  // namespace tillon
