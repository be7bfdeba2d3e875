// The platform's file calls, run as root over a folder of another account's replaced by a link to
// root's folder, when the walk to the file fails for want of a descriptor.
#include <sys/resource.h>
#include <unistd.h>

#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A look that cannot walk to the file never falls back on its path for root: the path would lead
// through the other's link to root's file and tell it as the file named.
TEST(OthersFolder, NoLookAtAFileTellsRootsFileWhenTheWalkHasNoDescriptorLeft) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"mod"_s));
  folder.ReplaceByLink();
  const QString file = folder.PathOf(u"secret");
  ASSERT_FALSE(FileExists(file));

  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit none_left = limit;
  none_left.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none_left), 0);
  bool exists = true;
  bool sized = true;
  {
    const auto restore = ScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &limit); });
    exists = FileExists(file);
    try {
      (void)FileSize(file);
    } catch (const std::exception&) {
      sized = false;
    }
  }
  EXPECT_FALSE(exists);
  EXPECT_FALSE(sized);
  EXPECT_EQ(folder.Damage(), "");
}

}  // namespace
}  // namespace tillon
