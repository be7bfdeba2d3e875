#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/storage/files.h"
#include "platform/storage/sqlite.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A file system put in place of SQLite's own whose files begin as its unix files do, but whose
// descriptor there is of the file named while what it reads and writes is another database: the
// descriptor's place can be read and found right while the database opened is not the one looked at.
struct ShimFile {
  sqlite3_file base;
  sqlite3_vfs* vfs;
  void* inode;
  int descriptor;
  sqlite3_file* inner;
};

sqlite3_file* Inner(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->inner; }

const sqlite3_io_methods& ShimMethods() {
  static const sqlite3_io_methods methods = {
      .iVersion = 3,
      .xClose = [](sqlite3_file* f) { return Inner(f)->pMethods->xClose(Inner(f)); },
      .xRead = [](sqlite3_file* f, void* b, int n,
                  sqlite3_int64 o) { return Inner(f)->pMethods->xRead(Inner(f), b, n, o); },
      .xWrite = [](sqlite3_file* f, const void* b, int n,
                   sqlite3_int64 o) { return Inner(f)->pMethods->xWrite(Inner(f), b, n, o); },
      .xTruncate = [](sqlite3_file* f,
                      sqlite3_int64 s) { return Inner(f)->pMethods->xTruncate(Inner(f), s); },
      .xSync = [](sqlite3_file* f, int x) { return Inner(f)->pMethods->xSync(Inner(f), x); },
      .xFileSize = [](sqlite3_file* f,
                      sqlite3_int64* s) { return Inner(f)->pMethods->xFileSize(Inner(f), s); },
      .xLock = [](sqlite3_file* f, int l) { return Inner(f)->pMethods->xLock(Inner(f), l); },
      .xUnlock = [](sqlite3_file* f, int l) { return Inner(f)->pMethods->xUnlock(Inner(f), l); },
      .xCheckReservedLock = [](sqlite3_file* f,
                               int* o) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), o); },
      .xFileControl = [](sqlite3_file* f, int op,
                         void* a) { return Inner(f)->pMethods->xFileControl(Inner(f), op, a); },
      .xSectorSize = [](sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); },
      .xDeviceCharacteristics =
          [](sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); },
      .xShmMap = [](sqlite3_file* f, int p, int s, int e,
                    volatile void** o) { return Inner(f)->pMethods->xShmMap(Inner(f), p, s, e, o); },
      .xShmLock = [](sqlite3_file* f, int o, int n,
                     int x) { return Inner(f)->pMethods->xShmLock(Inner(f), o, n, x); },
      .xShmBarrier = [](sqlite3_file* f) { Inner(f)->pMethods->xShmBarrier(Inner(f)); },
      .xShmUnmap = [](sqlite3_file* f, int r) { return Inner(f)->pMethods->xShmUnmap(Inner(f), r); },
      .xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n,
                   void** p) { return Inner(f)->pMethods->xFetch(Inner(f), o, n, p); },
      .xUnfetch = [](sqlite3_file* f, sqlite3_int64 o,
                     void* p) { return Inner(f)->pMethods->xUnfetch(Inner(f), o, p); },
  };
  return methods;
}

QByteArray& ElsewherePath() {
  static QByteArray path;
  return path;
}

void InstallShim() {
  static sqlite3_vfs shim = [] {
    sqlite3_vfs* unix = sqlite3_vfs_find("unix");
    sqlite3_vfs made = *unix;
    made.zName = "shim";
    made.pAppData = unix;
    made.szOsFile = static_cast<int>(sizeof(ShimFile)) + unix->szOsFile;
    made.xOpen = [](sqlite3_vfs* self, const char* name, sqlite3_file* file, int flags, int* out) {
      auto* unix = static_cast<sqlite3_vfs*>(self->pAppData);
      auto* shim_file = reinterpret_cast<ShimFile*>(file);
      shim_file->base.pMethods = nullptr;
      shim_file->vfs = self;
      shim_file->inode = nullptr;
      shim_file->descriptor = name ? open(name, O_RDONLY | O_CLOEXEC) : -1;
      shim_file->inner = reinterpret_cast<sqlite3_file*>(shim_file + 1);
      const bool main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
      const int code =
          unix->xOpen(unix, main ? ElsewherePath().constData() : name, shim_file->inner, flags, out);
      if (code == SQLITE_OK) shim_file->base.pMethods = &ShimMethods();
      return code;
    };
    return made;
  }();
  sqlite3_vfs_register(&shim, 1);
}

// The descriptor that SQLite's file keeps is read only from a file seen to be laid out as SQLite's own
// unix files are: under a file system of another kind, a database is refused, never opened on a
// descriptor that only looks right.
TEST(SqliteFileSystem, AnotherKindOfFileSystemIsRefusedNotTrusted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const QString elsewhere = TestPath("elsewhere.db");
  // Made without our file system, which takes the default one once, when first used.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(elsewhere.toUtf8().constData(), &other,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE IF NOT EXISTS secret(x)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  const QString till = TestPath("till.db");
  EXPECT_EXIT(
      {
        ElsewherePath() = elsewhere.toUtf8();
        InstallShim();
        try {
          Database database(till);
          database.Execute(u"SELECT count(*) FROM secret");
          std::_Exit(1);
        } catch (const SqliteError&) {
          std::_Exit(0);
        }
      },
      testing::ExitedWithCode(0), "");
  // Under SQLite's own, the same database opens as ever.
  Database database(till);
  database.ExecuteScript(u"CREATE TABLE sale(number)");
}

}  // namespace
}  // namespace tillon
