#include "platform/storage/sqlite.h"

#include <sqlite3.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/held_vfs.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

void Require(sqlite3* database, int code) {
  if (code != SQLITE_OK) throw SqliteError(QString::fromUtf8(sqlite3_errmsg(database)), code);
}

int OpenFlags(Database::Mode mode) {
  if (mode == Database::Mode::kReadOnly) return SQLITE_OPEN_READONLY;
  return SQLITE_OPEN_READWRITE | (mode == Database::Mode::kCreate ? SQLITE_OPEN_CREATE : 0);
}

// The system's files as SQLite has them, but that a write the emulated small disk has no room for
// fails as SQLite's own does on a full disk. Every other call goes to the system's own file.
struct DiskFile {
  sqlite3_file base;
  sqlite3_file* real;  // right behind this one, in the space that SQLite gives
  char path[PATH_MAX];
  CheckedFile* checked;  // what `real` was opened through, held for as long as it is open
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<DiskFile*>(file)->real; }

const sqlite3_io_methods& DiskFileMethods() {
  static const sqlite3_io_methods methods = {
      .iVersion = 3,
      .xClose =
          [](sqlite3_file* file) {
            const int code = Real(file)->pMethods->xClose(Real(file));
            delete std::exchange(reinterpret_cast<DiskFile*>(file)->checked, nullptr);
            return code;
          },
      .xRead =
          [](sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
            return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
          },
      .xWrite =
          [](sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
            sqlite3_int64 size = 0;
            if (Real(file)->pMethods->xFileSize(Real(file), &size) == SQLITE_OK &&
                offset + amount - size >
                    RoomOnTheDisk(QString::fromUtf8(reinterpret_cast<DiskFile*>(file)->path)))
              return SQLITE_FULL;
            return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
          },
      .xTruncate = [](sqlite3_file* file,
                      sqlite3_int64 size) { return Real(file)->pMethods->xTruncate(Real(file), size); },
      .xSync = [](sqlite3_file* file, int flags) { return Real(file)->pMethods->xSync(Real(file), flags); },
      .xFileSize = [](sqlite3_file* file,
                      sqlite3_int64* size) { return Real(file)->pMethods->xFileSize(Real(file), size); },
      .xLock = [](sqlite3_file* file, int lock) { return Real(file)->pMethods->xLock(Real(file), lock); },
      .xUnlock = [](sqlite3_file* file, int lock) { return Real(file)->pMethods->xUnlock(Real(file), lock); },
      .xCheckReservedLock =
          [](sqlite3_file* file, int* out) {
            return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
          },
      .xFileControl = [](sqlite3_file* file, int op,
                         void* arg) { return Real(file)->pMethods->xFileControl(Real(file), op, arg); },
      .xSectorSize = [](sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); },
      .xDeviceCharacteristics =
          [](sqlite3_file* file) { return Real(file)->pMethods->xDeviceCharacteristics(Real(file)); },
      .xShmMap =
          [](sqlite3_file* file, int page, int size, int extend, void volatile** out) {
            return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
          },
      .xShmLock = [](sqlite3_file* file, int offset, int n,
                     int flags) { return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags); },
      .xShmBarrier = [](sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); },
      .xShmUnmap = [](sqlite3_file* file,
                      int remove) { return Real(file)->pMethods->xShmUnmap(Real(file), remove); },
      .xFetch = [](sqlite3_file* file, sqlite3_int64 offset, int amount,
                   void** out) { return Real(file)->pMethods->xFetch(Real(file), offset, amount, out); },
      .xUnfetch = [](sqlite3_file* file, sqlite3_int64 offset,
                     void* page) { return Real(file)->pMethods->xUnfetch(Real(file), offset, page); },
  };
  return methods;
}

constexpr std::string_view kHeldPrefix = "/proc/self/fd/";

// How the system's file of SQLite's own file system begins, which has stayed so for many years: a
// descriptor that is not the file looked at only refuses the file.
struct SystemFile {
  const void* methods;
  const void* vfs;
  const void* inode;
  int descriptor;
};

// Whether the file that the system's file system opened is the one looked at. Its descriptor is read
// from where SQLite's own unix files keep it, and only once the file is seen to be laid out so: of a
// file system of another kind, or of one whose file does not begin with its own methods and file
// system, the file is refused rather than taken on a descriptor read from elsewhere.
bool OpenedIsLooked(const sqlite3_vfs& system, const sqlite3_file& opened, const CheckedFile& looked) {
  if (!system.zName || std::strncmp(system.zName, "unix", 4) != 0) return false;
  if (system.szOsFile < static_cast<int>(sizeof(SystemFile))) return false;
  const auto* file = reinterpret_cast<const SystemFile*>(&opened);
  return file->methods == opened.pMethods && file->vfs == &system && looked.Is(file->descriptor);
}

// A database's file named beneath its held folder, "/proc/self/fd/<folder>/<name>": the folder's
// descriptor and the name, when `name` is one.
std::optional<std::pair<int, QString>> HeldName(const char* name) {
  if (!name || std::strncmp(name, kHeldPrefix.data(), kHeldPrefix.size()) != 0) return std::nullopt;
  const QString rest = QString::fromUtf8(name + kHeldPrefix.size());
  const qsizetype slash = rest.indexOf(u'/');
  if (slash <= 0 || rest.indexOf(u'/', slash + 1) >= 0) return std::nullopt;
  bool number = false;
  const int folder = rest.first(slash).toInt(&number);
  if (!number) return std::nullopt;
  return std::pair{folder, rest.sliced(slash + 1)};
}

const char* HeldVfs() {
  static sqlite3_vfs vfs = HeldVfsOver(sqlite3_vfs_find(nullptr), "tillon-held");
  static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  return registered ? vfs.zName : nullptr;
}

}  // namespace

// The system's files as SQLite has them, but that a database named beneath its held folder, and its
// journal, are opened as the regular files looked at there, never through a link nor as a pipe, and
// that a write the emulated small disk has no room for fails as SQLite's own does on a full disk.
sqlite3_vfs HeldVfsOver(sqlite3_vfs* system, const char* name) {
  sqlite3_vfs wrapped = *system;
  wrapped.zName = name;
  wrapped.pAppData = system;
  wrapped.szOsFile = static_cast<int>(sizeof(DiskFile)) + system->szOsFile;
  wrapped.xOpen = [](sqlite3_vfs* self, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto* system = static_cast<sqlite3_vfs*>(self->pAppData);
    auto* disk = reinterpret_cast<DiskFile*>(file);
    disk->real = reinterpret_cast<sqlite3_file*>(disk + 1);
    disk->checked = nullptr;
    disk->base.pMethods = nullptr;
    std::memset(disk->path, 0, sizeof disk->path);
    if (name) std::strncpy(disk->path, name, sizeof disk->path - 1);
    if (const auto held = HeldName(name)) {
      try {
        disk->checked = new CheckedFile(held->first, held->second, (flags & SQLITE_OPEN_CREATE) != 0);
      } catch (const std::exception&) {
        return SQLITE_CANTOPEN;
      }
      flags &= ~SQLITE_OPEN_EXCLUSIVE;
    }
    // The name is SQLite's own, which the file keeps for as long as it is open.
    int code = system->xOpen(system, name, disk->real, flags, out_flags);
    // SQLite opens the name itself (never through a link at it): what it opened must be the file
    // looked at, else something was put at the name meanwhile, a pipe perhaps, and is never read.
    if (code == SQLITE_OK && disk->real->pMethods && disk->checked &&
        !OpenedIsLooked(*system, *disk->real, *disk->checked)) {
      disk->real->pMethods->xClose(disk->real);
      disk->real->pMethods = nullptr;
      code = SQLITE_CANTOPEN;
    }
    if (code == SQLITE_OK && disk->real->pMethods) {
      disk->base.pMethods = &DiskFileMethods();
    } else {
      delete std::exchange(disk->checked, nullptr);
    }
    return code;
  };
  // A held name stays as it is: resolved, it would be the folder's path again.
  wrapped.xFullPathname = [](sqlite3_vfs* self, const char* name, int size, char* out) {
    if (HeldName(name)) {
      if (static_cast<int>(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
      std::strcpy(out, name);
      return SQLITE_OK;
    }
    auto* system = static_cast<sqlite3_vfs*>(self->pAppData);
    return system->xFullPathname(system, name, size, out);
  };
  return wrapped;
}

QByteArray HeldDatabaseName(const HeldFolder& folder, QStringView name) {
  return QByteArray(kHeldPrefix.data(), kHeldPrefix.size()) + QByteArray::number(folder.Descriptor()) + '/' +
         name.toUtf8();
}

SqliteError::SqliteError(QStringView message, int code) : Error(message), code_(code) {}
SqliteError::~SqliteError() = default;

Statement::Statement(sqlite3_stmt* handle) : handle_(handle, sqlite3_finalize) {}

void Statement::Check(int code) const { Require(sqlite3_db_handle(handle_.get()), code); }

void Statement::Bind(int index, std::nullptr_t) { Check(sqlite3_bind_null(handle_.get(), index)); }
void Statement::Bind(int index, int64_t value) { Check(sqlite3_bind_int64(handle_.get(), index, value)); }
void Statement::Bind(int index, double value) { Check(sqlite3_bind_double(handle_.get(), index, value)); }

void Statement::Bind(int index, QStringView value) {
  const QByteArray text = value.toUtf8();
  Check(sqlite3_bind_text64(handle_.get(), index, text.constData(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
}

void Statement::Bind(int index, const QByteArray& value) {
  Check(sqlite3_bind_blob64(handle_.get(), index, value.constData(), value.size(), SQLITE_TRANSIENT));
}

bool Statement::Step() {
  const int code = sqlite3_step(handle_.get());
  if (code != SQLITE_ROW && code != SQLITE_DONE) Check(code);
  return code == SQLITE_ROW;
}

// What sqlite3_reset returns is the last step's failure, which Step has raised already.
void Statement::Reset() {
  sqlite3_reset(handle_.get());
  sqlite3_clear_bindings(handle_.get());
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(handle_.get(), column) == SQLITE_NULL; }
int64_t Statement::Integer(int column) const { return sqlite3_column_int64(handle_.get(), column); }
double Statement::Double(int column) const { return sqlite3_column_double(handle_.get(), column); }

QString Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_.get(), column));
  return QString::fromUtf8(text, sqlite3_column_bytes(handle_.get(), column));
}

QByteArray Statement::Blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle_.get(), column));
  return QByteArray(bytes, sqlite3_column_bytes(handle_.get(), column));
}

Database::Database(QStringView path, Mode mode, Milliseconds busy_timeout)
    : handle_(nullptr, sqlite3_close_v2) {
  // SQLite would take the empty name for a temporary database and lose all that is written to it.
  if (path.isEmpty()) throw SqliteError(u"Ошибка открытия базы данных: файл не указан", SQLITE_CANTOPEN);
  QByteArray name = NativePath(path).toUtf8();
  if (path != u":memory:" && !path.startsWith(u"file:")) {
    QString file;
    folder_ = HoldFolderOfFile(path, file);
    name = HeldDatabaseName(*folder_, file);
  }
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(name.constData(), &handle, OpenFlags(mode), HeldVfs());
  handle_.reset(handle);
  Require(handle, code);
  sqlite3_busy_timeout(handle, static_cast<int>(busy_timeout.count()));
}

Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;

Statement Database::Compile(QStringView sql) {
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* handle = nullptr;
  const char* rest = nullptr;
  Require(handle_.get(), sqlite3_prepare_v2(handle_.get(), text.constData(), -1, &handle, &rest));
  Statement statement(handle);
  if (!handle || !QByteArray(rest).trimmed().isEmpty()) {
    throw SqliteError(u"Exactly one SQL statement is expected", SQLITE_MISUSE);
  }
  return statement;
}

void Database::ExecuteScript(QStringView sql) {
  Require(handle_.get(), sqlite3_exec(handle_.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr));
}

int Database::Changes() const { return sqlite3_changes(handle_.get()); }

Transaction::Transaction(Database& database) : database_(database) { database_.Execute(u"BEGIN IMMEDIATE"); }

// After some errors SQLite has rolled back by itself, so a failure here means nothing.
Transaction::~Transaction() {
  if (!committed_) sqlite3_exec(database_.handle_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  database_.Execute(u"COMMIT");
  committed_ = true;
}

}  // namespace tillon
