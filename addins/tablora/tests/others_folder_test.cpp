// Tablora run as root on a database in a folder of another account's, which that account replaces
// by a link to root's folder, swaps for one while Tablora works, or fills with a link to root's
// database, a pipe, a device or a huge sparse file at the database's name: root's files stay as
// they were, nothing of root's is read, no call hangs and memory stays bounded.
#include "platform/automation/class_registry.h"
#include "platform/storage/files.h"
#include "platform/storage/sqlite.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

constexpr int kCantOpen = -14;

// Root's own database, in a folder of root's that only root may enter.
QString RootsDatabase() {
  const QString path = TestPath(u"roots-only/root.db"_s);
  MakeFolders(TestPath(u"roots-only"_s));
  Database database(path);
  database.Execute(u"CREATE TABLE IF NOT EXISTS secrets (text)");
  database.Execute(u"INSERT INTO secrets VALUES ('root''s own')");
  return path;
}

TEST(TabloraOthersFolder, OpensNothingOfRootsThroughWhatAnotherAccountPutsOnTheWay) {
  ASSERT_TRUE(RunsAsRoot());
  const QString roots_database = RootsDatabase();
  const QByteArray roots_bytes = ReadFile(roots_database);
  struct Case {
    const char* name;
    std::function<void(OthersFolder&)> plant;
    bool opens;  // the database is the other account's own, and works
  };
  for (const Case& c : std::vector<Case>{
           {"nothing planted", [](OthersFolder&) {}, true},
           {"the folder replaced by a link to root's folder", [](OthersFolder& f) { f.ReplaceByLink(); },
            false},
           {"a link at the name to root's database",
            [&](OthersFolder& f) { f.PutLink(u"shop.db", roots_database); }, false},
           {"a link at the name to root's file",
            [](OthersFolder& f) { f.PutLink(u"shop.db", f.RootsFolder() + u"/secret"); }, false},
           {"a pipe at the name", [](OthersFolder& f) { f.PutPipe(u"shop.db"); }, false},
           {"a device at the name", [](OthersFolder& f) { f.PutDevice(u"shop.db"); }, false},
           {"a pipe at the journal's name", [](OthersFolder& f) { f.PutPipe(u"shop.db-journal"); }, true},
           {"a link at the journal's name to root's file",
            [](OthersFolder& f) { f.PutLink(u"shop.db-journal", f.RootsFolder() + u"/secret"); }, true},
       }) {
    SCOPED_TRACE(c.name);
    OthersFolder folder(TestPath(u"till"_s));
    c.plant(folder);
    const Variant db = CreateObject(u"Tablora.SQLite3");
    int handle = 0, created = -1, inserted = -1;
    EXPECT_TRUE(FinishesWithin(
        10,
        [&] {
          handle = db.Call(u"Open", folder.PathOf(u"shop.db")).ToInt();
          if (handle <= 0) return;
          created = db.Call(u"Exec", handle, u"CREATE TABLE IF NOT EXISTS sales (total)").ToInt();
          inserted = db.Call(u"Exec", handle, u"INSERT INTO sales VALUES (100)").ToInt();
        },
        [&] { folder.Unjam(); }));
    if (c.opens) {
      ASSERT_GT(handle, 0);
      EXPECT_EQ(created, 0);
      // A journal that cannot be opened as the file looked at fails the write, and writes nowhere else.
      if (!QByteArray(c.name).contains("journal")) {
        EXPECT_EQ(inserted, 0);
      }
    } else {
      EXPECT_EQ(handle, kCantOpen);
    }
    if (handle > 0) {
      EXPECT_EQ(db.Call(u"Close", handle), 0);
    }
    EXPECT_EQ(folder.Damage(), "");
    EXPECT_TRUE(ReadFile(roots_database) == roots_bytes) << "root's database changed";
  }
}

// A huge sparse file at the name is no database: it is refused at the first statement, reading no
// more of it than SQLite's header.
TEST(TabloraOthersFolder, AHugeSparseFileAtTheNameIsRefusedWithinBoundedMemory) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"till"_s));
  folder.PutHugeFile(u"shop.db");
  const int64_t before = PeakMemory();
  const Variant db = CreateObject(u"Tablora.SQLite3");
  int result = 0;
  EXPECT_TRUE(FinishesWithin(
      10,
      [&] {
        const int handle = db.Call(u"Open", folder.PathOf(u"shop.db")).ToInt();
        result = handle > 0 ? db.Call(u"Exec", handle, u"SELECT * FROM sqlite_master").ToInt() : handle;
        if (handle > 0) db.Call(u"Close", handle);
      },
      [] {}));
  EXPECT_NE(result, 0);
  EXPECT_LT(PeakMemory() - before, MemoryBound(int64_t{64} << 20));
  EXPECT_EQ(folder.Damage(), "");
}

// Each round opens, writes and closes the database while the owner swaps its folder for a link to
// root's folder and back as fast as it can.
TEST(TabloraOthersFolder, AFolderSwappedWhileTabloraWorksLeavesRootsFilesAsTheyWere) {
  ASSERT_TRUE(RunsAsRoot());
  const QString roots_database = RootsDatabase();
  const QByteArray roots_bytes = ReadFile(roots_database);
  OthersFolder folder(TestPath(u"till"_s));
  const Variant db = CreateObject(u"Tablora.SQLite3");
  folder.StartSwapping();
  int opened = 0;
  for (int round = 0; round < 300; ++round) {
    const int handle = db.Call(u"Open", folder.PathOf(u"shop.db")).ToInt();
    if (handle <= 0) continue;
    ++opened;
    db.Call(u"Exec", handle, u"CREATE TABLE IF NOT EXISTS sales (total)");
    db.Call(u"Exec", handle, u"INSERT INTO sales VALUES (100)");
    EXPECT_EQ(db.Call(u"Close", handle), 0);
  }
  EXPECT_GT(folder.StopSwapping(), 100);
  EXPECT_GT(opened, 0);
  EXPECT_EQ(folder.Damage(), "");
  EXPECT_TRUE(ReadFile(roots_database) == roots_bytes) << "root's database changed";
}

}  // namespace
}  // namespace tillon
