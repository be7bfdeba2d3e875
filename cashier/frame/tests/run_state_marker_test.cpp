#include "cashier/frame/run_state_marker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

// The information base's folder may be one that other accounts write: a link that another planted
// under a marker's name does not have the start time written into the file of ours that it names.
TEST(RunStateMarker, AMarkerThatAnotherAccountLinkedIsNotWrittenThrough) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can plant a link of another account";
  const QString db = TestPath(u"db"_s);
  MakeFolders(db);
  ASSERT_EQ(chmod(db.toUtf8().constData(), 01777), 0);
  const QString victim = TestPath(u"victim"_s);
  ReplaceFile(victim, "the till's own", FileAccess::kOwnerOnly);
  const QString planted = db + u"/3.xfn";
  ASSERT_TRUE(QFile::link(victim, planted));
  ASSERT_EQ(lchown(planted.toUtf8().constData(), 4242, 4242), 0);
  {
    const RunStateMarker marker(db, 3);
    EXPECT_FALSE(marker.HoldsMarker());
  }
  EXPECT_EQ(ReadFile(victim), "the till's own");

  const RunStateMarker marker(db, 4);
  EXPECT_TRUE(marker.HoldsMarker());
  EXPECT_TRUE(ReadFile(db + u"/4.xfn").startsWith("Start at "));
}

}  // namespace
}  // namespace tillon::tallix
