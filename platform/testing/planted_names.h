// What another account puts at the name of a file that a module run as root is told to open, in a
// folder of that account's own (an OthersFolder): for the tests that root opens nothing there but a
// file of the folder's, waits on nothing and holds no more of it than such a file may hold.
//
//   for (const Planted what : kPlanted) {
//     OthersFolder folder(TestPath(u"exchange"_s));
//     Plant(folder, u"goods.tsk", what);
//     ... the module told to load folder.PathOf(u"goods.tsk"), within FinishesWithin ...
//     EXPECT_EQ(folder.Damage(), "") << Name(what);
//   }
#pragma once

#include <QStringView>
#include <cstdint>

#include "platform/storage/files.h"
#include "platform/testing/swaps.h"

namespace tillon {

class OthersFolder;

enum class Planted {
  kLinkToRootsFile,  // a link to root's 0600 file beside the folder
  kPipe,             // a FIFO, which OthersFolder::Unjam opens
  kDevice,           // a character device of the test's own that reads zeros without end
  kHugeFile,         // a sparse file of 50 GiB
};
inline constexpr Planted kPlanted[] = {Planted::kLinkToRootsFile, Planted::kPipe, Planted::kDevice,
                                       Planted::kHugeFile};
const char* Name(Planted what);

// Puts `what` at `name` in the folder, the folder's owner's, through its Put calls; a link leads to
// `roots_file`, else to root's file beside the folder. Needs root.
void Plant(OthersFolder& folder, QStringView name, Planted what, const QString& roots_file = {});

// The most memory that the process has held at once (its VmHWM), in bytes; -1 when unknown.
int64_t PeakMemoryOf(int process_id);

}  // namespace tillon
