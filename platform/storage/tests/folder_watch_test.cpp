#include "platform/storage/folder_watch.h"

#include <QFile>
#include <thread>

#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// How many changes the system keeps for a reader.
int QueueLimit() {
  QFile limit(u"/proc/sys/fs/inotify/max_queued_events"_s);
  if (!limit.open(QIODevice::ReadOnly)) return 16384;
  return limit.readAll().trimmed().toInt();
}

// The next changes, or nothing when none came within a while: a watch that would wait for ever
// fails the test instead of hanging it.
std::optional<FolderChanges> NextWithin(FolderWatch& watch, std::chrono::seconds limit) {
  std::stop_source stop;
  std::jthread timer([&stop, limit](std::stop_token done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done.stop_requested() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(10ms);
    }
    stop.request_stop();
  });
  return watch.Next(stop.get_token());
}

// More changes than the system keeps come while nobody reads, and then, in one case, the folder
// goes, which the system can no longer tell: the watch says that changes were lost and still knows
// whether its folder is there.
TEST(FolderWatch, AfterLostChangesItKnowsWhetherItsFolderIsThere) {
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed);
    const QString folder = TestPath(removed ? u"removed/"_s : u"kept/"_s);
    MakeFolders(folder);
    const std::unique_ptr<FolderWatch> watch = FolderWatch::Open(folder);
    ASSERT_TRUE(watch);
    for (int file = 0, last = QueueLimit(); file <= last; ++file) {
      ASSERT_TRUE(QFile(folder + QString::number(file)).open(QIODevice::WriteOnly));
    }
    if (removed) {
      ASSERT_TRUE(QDir(folder).removeRecursively());
    }

    std::optional<FolderChanges> changes;
    do {
      changes = NextWithin(*watch, 20s);
      ASSERT_TRUE(changes);
    } while (!changes->overflowed);
    EXPECT_EQ(changes->folder_gone, removed);
    if (removed) continue;

    ASSERT_TRUE(QFile(folder + u"после"_s).open(QIODevice::WriteOnly));
    changes = NextWithin(*watch, 20s);
    ASSERT_TRUE(changes);
    EXPECT_THAT(changes->events, testing::Contains(FolderEvent{FolderChange::kAdded, u"после"_s}));
  }
}

TEST(FolderWatch, AFolderNameCutShortAtAZeroIsNoFolder) {
  MakeFolders(TestPath(u"a"_s));
  EXPECT_FALSE(FolderWatch::Open(TestPath(u"a"_s) + QChar(u'\0') + u"b"));
}

}  // namespace
}  // namespace tillon
