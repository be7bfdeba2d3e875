// Giftora run as root with its data folder in another account's hands, which replaces it by a link
// to root's folder or puts a link to root's file, a pipe, a device or a huge sparse file at the
// journal's names: root's files stay as they were, nothing of root's is read, no call hangs, memory
// stays bounded, and an activation that cannot be journalled is never reported as done.
#include "payments/modules/giftora/tests/giftora_fixture.h"
#include "platform/storage/folders.h"
#include "platform/testing/swaps.h"

namespace tillon::giftora {
namespace {

using GiftoraOthersFolder = GiftoraTest;

TEST_F(GiftoraOthersFolder, TheJournalIsNeverReachedThroughWhatAnotherAccountPlants) {
  ASSERT_TRUE(RunsAsRoot());
  AddCards();
  struct Case {
    const char* name;
    std::function<void(OthersFolder&)> plant;
    bool journalled;  // the off-line activation may be kept: the file is the other account's own
  };
  const auto secret = [](OthersFolder& f) { return f.RootsFolder() + u"/secret"; };
  for (const Case& c : std::vector<Case>{
           {"the folder replaced by a link to root's folder", [](OthersFolder& f) { f.ReplaceByLink(); },
            false},
           {"a link at the journal's name",
            [&](OthersFolder& f) { f.PutLink(u"Transactions.dt", secret(f)); }, false},
           {"a link at the identities' name",
            [&](OthersFolder& f) { f.PutLink(u"Transactions.dt.ids", secret(f)); }, true},
           {"a pipe at the journal's name", [](OthersFolder& f) { f.PutPipe(u"Transactions.dt"); }, false},
           {"a device at the journal's name", [](OthersFolder& f) { f.PutDevice(u"Transactions.dt"); },
            false},
           {"a huge sparse file at the journal's name",
            [](OthersFolder& f) { f.PutHugeFile(u"Transactions.dt"); }, true},
       }) {
    SCOPED_TRACE(c.name);
    OthersFolder data(ModuleDataFolder(Folder()));
    Start();
    ASSERT_EQ(Nominal().result, 1);
    Start({.port = kNobodyListens});
    c.plant(data);
    const int64_t memory = PeakMemory();
    PayAnswer activation, day;
    EXPECT_TRUE(FinishesWithin(
        20,
        [&] {
          activation = Activate({.amount = 100000});
          day = CloseDay();
        },
        [&] { data.Unjam(); }));
    if (!c.journalled) {
      EXPECT_EQ(activation.result, 0) << "an activation that was not journalled passed for done";
    }
    EXPECT_LT(PeakMemory() - memory, MemoryBound(int64_t{256} << 20));
    EXPECT_EQ(data.Damage(), "");
  }
}

}  // namespace
}  // namespace tillon::giftora
