#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/paths.h"
#include "platform/storage/taken.h"

namespace tillon {
namespace {

constexpr char kVersionSection[] = ".tillon.version";

using FileHeader = ElfW(Ehdr);
using SectionHeader = ElfW(Shdr);

QString WithForwardSlashes(QString path) { return path.replace(u'\\', u'/'); }

QString NativeFileName(const QString& name) {
  if (name.endsWith(u".dll", Qt::CaseInsensitive)) return name.chopped(4) + u".so";
  return name.contains(u'.') ? name : name + u".so";
}

// The first of `candidates` that the folder holds, each by its exact name and then blind to case.
// Looked at beneath the folder held, so that no link that another account could have put on the
// way is followed to look into a folder of root's; a folder that cannot be held so is answered
// with the first candidate in it, for the opening to refuse and say why.
QString FindInFolder(const QString& folder, const QStringList& candidates) {
  const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
  const auto path_of = [&](const QString& name) {
    return absolute == u"/" ? u'/' + name : absolute + u'/' + name;
  };
  std::optional<std::vector<HeldFolder::Entry>> entries;
  try {
    const std::optional<HeldFolder> held = HeldFolder::TryOpen(absolute);
    if (!held) return {};
    const auto usable = [](const HeldFolder::Entry& entry) {
      return entry.kind == HeldFolder::Entry::kFile || entry.kind == HeldFolder::Entry::kLink;
    };
    for (const QString& name : candidates) {
      if (const auto entry = held->Look(name); entry && usable(*entry)) return path_of(name);
      if (!entries) entries = held->List();
      for (const HeldFolder::Entry& entry : *entries) {
        if (usable(entry) && entry.name.compare(name, Qt::CaseInsensitive) == 0) return path_of(entry.name);
      }
    }
  } catch (const SystemError&) {
    return path_of(candidates.front());
  }
  return {};
}

QStringList FoldersToSearch(const QString& path) {
  if (path.contains(u'/')) return {QFileInfo(path).path()};
  return {QFileInfo(ProgramPath()).path(), QFileInfo(ModulePathOf(kVersionSection)).path()};
}

std::mutex& LoadedMutex() {
  static std::mutex mutex;
  return mutex;
}

// The names of the libraries loaded through a descriptor, and the paths they were opened under.
std::map<QByteArray, QString>& LoadedByDescriptor() {
  static std::map<QByteArray, QString> loaded;
  return loaded;
}

QString PathOf(const link_map& module) {
  {
    const std::scoped_lock lock(LoadedMutex());
    const QByteArray name(module.l_name);
    const auto found = LoadedByDescriptor().find(name);
    if (found != LoadedByDescriptor().end()) return found->second;
    // A library that one loaded through its folder's descriptor found beside itself ($ORIGIN) is
    // named beneath that descriptor too: it lies in the folder the other was opened in.
    for (const auto& [loaded, path] : LoadedByDescriptor()) {
      const qsizetype slash = loaded.lastIndexOf('/');
      if (loaded.count('/') < 5 || !name.startsWith(loaded.first(slash + 1))) continue;
      return QDir::cleanPath(FolderOf(path) + u'/' + QFile::decodeName(name.mid(slash + 1)));
    }
  }
  const bool is_program = *module.l_name == '\0';
  return is_program ? ProgramPath() : QFileInfo(QFile::decodeName(module.l_name)).absoluteFilePath();
}

// Empty unless the whole range lies inside the file.
QByteArray ReadRange(QFile& file, uint64_t offset, uint64_t size) {
  const auto file_size = static_cast<uint64_t>(file.size());
  if (offset > file_size || size > file_size - offset || !file.seek(static_cast<qint64>(offset))) return {};
  return file.read(static_cast<qint64>(size));
}

template <class Record>
std::optional<Record> ReadRecord(QFile& file, uint64_t offset) {
  const QByteArray bytes = ReadRange(file, offset, sizeof(Record));
  if (bytes.size() != sizeof(Record)) return std::nullopt;
  Record record;
  std::memcpy(&record, bytes.constData(), sizeof record);
  return record;
}

QByteArray ReadSection(QFile& file, QByteArrayView name) {
  const auto header = ReadRecord<FileHeader>(file, 0);
  if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return {};
  const auto section_at = [&](size_t index) {
    return ReadRecord<SectionHeader>(file, header->e_shoff + index * sizeof(SectionHeader));
  };
  const auto name_table = section_at(header->e_shstrndx);
  if (!name_table) return {};
  const QByteArray names = ReadRange(file, name_table->sh_offset, name_table->sh_size);
  for (size_t index = 0; index < header->e_shnum; ++index) {
    const auto section = section_at(index);
    if (!section || section->sh_name >= names.size()) return {};
    if (QByteArrayView(names.constData() + section->sh_name) == name) {
      return ReadRange(file, section->sh_offset, section->sh_size);
    }
  }
  return {};
}

}  // namespace

LibraryError::~LibraryError() = default;

SharedLibrary::SharedLibrary(const QString& name) {
  // The system would take an empty name for the program itself.
  if (name.isEmpty()) throw LibraryError(u"Невозможно загрузить библиотеку без имени");
  QString file = FindLibraryFile(name);
  if (file.isEmpty()) file = WithForwardSlashes(name);
  handle_ = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_)
    throw LibraryError(u"Невозможно загрузить библиотеку " + name + u": " + QString::fromUtf8(dlerror()));
  link_map* module = nullptr;
  path_ = dlinfo(handle_, RTLD_DI_LINKMAP, &module) == 0 ? PathOf(*module) : file;
}

SharedLibrary::SharedLibrary(const HeldFile& file) {
  // Loaded through a descriptor of its own, kept open for good as the code stays, so that the name
  // the system keeps for the library goes on naming it; what asks for the library's path is given
  // the path it was opened under.
  const int kept = fcntl(file.Descriptor(), F_DUPFD_CLOEXEC, 0);
  if (kept < 0)
    throw LibraryError(ErrorText(SystemError(u"Невозможно загрузить библиотеку " + file.Path(), errno)));
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(kept);
  {
    const std::scoped_lock lock(LoadedMutex());
    LoadedByDescriptor()[self] = file.Path();
  }
  handle_ = dlopen(self.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const QString reason = QString::fromUtf8(dlerror());
    {
      const std::scoped_lock lock(LoadedMutex());
      LoadedByDescriptor().erase(self);
    }
    close(kept);
    throw LibraryError(u"Невозможно загрузить библиотеку " + file.Path() + u": " + reason);
  }
  path_ = file.Path();
}

SharedLibrary::SharedLibrary(const HeldFolder& folder, QStringView name, const HeldFile& file) {
  // The folder's descriptor stays open for good, as the code does: the system keeps the name it was
  // loaded under, and the libraries it needs beside itself are looked for beneath that name.
  const int kept = fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0);
  if (kept < 0)
    throw LibraryError(ErrorText(SystemError(u"Невозможно загрузить библиотеку " + file.Path(), errno)));
  const QByteArray self =
      "/proc/self/fd/" + QByteArray::number(kept) + '/' + QFile::encodeName(name.toString());
  {
    const std::scoped_lock lock(LoadedMutex());
    LoadedByDescriptor()[self] = file.Path();
  }
  const auto refuse = [&](const QString& reason) {
    {
      const std::scoped_lock lock(LoadedMutex());
      LoadedByDescriptor().erase(self);
    }
    throw LibraryError(u"Невозможно загрузить библиотеку " + file.Path() + u": " + reason);
  };
  handle_ = dlopen(self.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const QString reason = QString::fromUtf8(dlerror());
    close(kept);
    refuse(reason);
  }
  struct stat looked {};
  struct stat loaded {};
  if (fstat(file.Descriptor(), &looked) != 0 ||
      fstatat(kept, QFile::encodeName(name.toString()).constData(), &loaded, AT_SYMLINK_NOFOLLOW) != 0 ||
      looked.st_dev != loaded.st_dev || looked.st_ino != loaded.st_ino)
    refuse(u"загружен не тот файл, что был проверен"_s);
  path_ = file.Path();
}

void* SharedLibrary::Address(const char* name) const { return dlsym(handle_, name); }

void* SharedLibrary::RequiredAddress(const char* name) const {
  if (void* address = Address(name)) return address;
  throw LibraryError(path_ + u" does not export " + QString::fromUtf8(name));
}

QString FindLibraryFile(const QString& name) {
  const QString path = WithForwardSlashes(name);
  const QString given = QFileInfo(path).fileName();
  if (given.isEmpty()) return {};
  for (const QString& folder : FoldersToSearch(path)) {
    if (QString found = FindInFolder(folder, {NativeFileName(given), given}); !found.isEmpty()) return found;
  }
  return {};
}

QString ModulePathOf(const void* address) {
  Dl_info symbol{};
  void* module = nullptr;
  if (dladdr1(address, &symbol, &module, RTLD_DL_LINKMAP) == 0) return {};
  return PathOf(*static_cast<const link_map*>(module));
}

void ShareExportsOf(const void* address) {
  Dl_info symbol{};
  if (dladdr(address, &symbol) == 0 || !symbol.dli_fname)
    throw LibraryError(u"No loaded library holds the address"_s);
  if (!dlopen(symbol.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL | RTLD_NODELETE))
    throw LibraryError(u"Невозможно загрузить библиотеку " + QFile::decodeName(symbol.dli_fname) + u": " +
                       QString::fromUtf8(dlerror()));
}

QString ModuleFileVersion(const QString& path) {
  QFile file(FindLibraryFile(path));
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(ReadSection(file, kVersionSection).constData());
}

namespace {

[[noreturn]] void Refuse(const QString& file, const QString& what, const QString& why) {
  throw UntrustedFileError(
      u"Файл \"%1\" не принят: %2 %3. Библиотеки, сборки и программы берутся только из файлов и "
      u"каталогов, которые могут менять лишь эта учётная запись и root"_s.arg(file, what, why));
}

// Refuses the file unless neither it nor any folder above the held one, up to "/", may be changed
// by another account: code is taken as every instruction is (taken.h).
void RequireNoOtherMayChange(const HeldFolder& folder, const HeldFile& file) {
  if (const auto others = WhoElseMayChange(folder, &file)) {
    Refuse(file.Path(), others->folder ? u"каталог \"%1\""_s.arg(others->path) : u"файл"_s, others->why);
  }
}

}  // namespace

OwnCode OpenOwnCode(const QString& path) {
  QString found = WithForwardSlashes(path);
  if (found.isEmpty() || found.endsWith(u'/')) throw LibraryError(u"Файл \"%1\" не найден"_s.arg(path));
  const auto open_folder = [&](const QString& file) {
    const QString at = FolderOf(file).isEmpty() ? u"."_s : FolderOf(file);
    std::optional<HeldFolder> held = HeldFolder::TryOpen(at);
    if (!held) throw LibraryError(u"Файл \"%1\" не найден"_s.arg(file));
    return std::move(*held);
  };
  HeldFolder folder = open_folder(found);
  // A link of this account's or root's, in a folder that no other account may change, is theirs to
  // lead where they chose ("Name.so" to "Name.so.1"); any other link is refused when opened.
  for (int hops = 0; hops < 8; ++hops) {
    const std::optional<QString> target =
        folder.OnlyOurs() ? folder.TrustedLinkTarget(FileNameOf(found)) : std::nullopt;
    if (!target || target->isEmpty()) break;
    found = QDir::cleanPath(target->startsWith(u'/') ? *target : folder.Path() + u'/' + *target);
    folder = open_folder(found);
  }
  const QString name = FileNameOf(found);
  if (!folder.Look(name)) throw LibraryError(u"Файл \"%1\" не найден"_s.arg(found));
  HeldFile file = folder.OpenFile(name);
  RequireNoOtherMayChange(folder, file);
  return {std::move(folder), name, std::move(file)};
}

QByteArray ReadOwnCode(const QString& path, qsizetype most) { return OpenOwnCode(path).file.ReadAll(most); }

SharedLibrary LoadOwnLibrary(const QString& path, QString* version) {
  const QString found = FindLibraryFile(path);
  if (found.isEmpty())
    throw LibraryError(u"Невозможно загрузить библиотеку "_s + path + u": файл не найден"_s);
  const OwnCode code = OpenOwnCode(found);
  // Where no other account may change the folder, the library is loaded by its name there, so that
  // what it needs beside itself is found; in a sticky one by its descriptor alone.
  SharedLibrary library =
      code.folder.OnlyOurs() ? SharedLibrary(code.folder, code.name, code.file) : SharedLibrary(code.file);
  if (version) *version = ModuleFileVersion(code.file);
  return library;
}

QString ModuleFileVersion(const HeldFile& file) {
  // The descriptor's own name opens the very file afresh, at an offset of its own.
  QFile opened(u"/proc/self/fd/"_s + QString::number(file.Descriptor()));
  if (!opened.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(ReadSection(opened, kVersionSection).constData());
}

}  // namespace tillon
