#include "platform/storage/folders.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

QString PathVariable(const char* name) { return NativePath(QString::fromUtf8(qgetenv(name))); }

// Tillon's folder under one XDG base folder. The XDG rules have a relative value ignored.
QString BaseFolder(const char* xdg_variable, QStringView default_in_home) {
  if (const QString home = PathVariable("TILLON_HOME"); !home.isEmpty()) return QDir(home).absolutePath();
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

[[noreturn]] void RefuseLink(const QString& path) {
  throw SystemError(u"Ошибка чтения файла \"" + path + u"\"", ELOOP);
}

// The permissions of `from`, and no more, for `to`; only the owner's for kOwnerOnly.
void CopyPermissions(const QString& from, const QString& to, FileAccess access) {
  constexpr auto kOwners = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  const QFile::Permissions permissions =
      access == FileAccess::kOwnerOnly
          ? QFile::Permissions(kOwners)
          : QFile::permissions(from) & (kOwners | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
  if (!QFile::setPermissions(to, permissions))
    throw SystemError(u"Ошибка записи свойств папки \"" + to + u"\"", EPERM);
}

void CopyFolder(const QString& from, const QString& to, FileAccess access) {
  MakeFolders(to);
  const QDir source(from);
  if (!source.isReadable()) throw SystemError(u"Ошибка чтения папки \"" + from + u"\"", EACCES);
  for (const QFileInfo& entry :
       source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const QString target = JoinPath(to, entry.fileName());
    if (entry.isSymLink()) RefuseLink(entry.filePath());
    if (entry.isDir()) {
      CopyFolder(entry.filePath(), target, access);
    } else {
      CopyFile(entry.filePath(), target, access);
    }
  }
  // Last, so that a folder that its owner may not write is still filled.
  CopyPermissions(from, to, access);
}

// Copies what `old` holds to `path`, which appears whole or not at all.
void TakeOver(const QString& old, const QString& path, FileAccess access) {
  const QFileInfo entry(old);
  if (entry.isSymLink()) RefuseLink(old);
  if (!entry.isDir()) return CopyFile(old, path, access);
  // What a takeover killed midway left; nobody else copies meanwhile.
  const QString copying = path + u".copying";
  QDir(copying).removeRecursively();
  try {
    CopyFolder(old, copying, access);
    RenameFile(copying, path);
  } catch (const SystemError&) {
    QDir(copying).removeRecursively();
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
  // Nor through a link in the folders on the way from the module's.
  for (qsizetype at = relative.indexOf(u'/'); at > 0; at = relative.indexOf(u'/', at + 1)) {
    if (const QString step = JoinPath(module, relative.left(at)); QFileInfo(step).isSymLink())
      RefuseLink(step);
  }
  TakeOver(old, path, access);
  AppendToFile(marker, (relative + u'\n').toUtf8(), Durability::kSynced);
  return path;
}

}  // namespace tillon
