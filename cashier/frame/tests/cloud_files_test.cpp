// The cloud exchange's files through the real tillhost on the example shop, with the component run
// as root and the configuration naming a file in another account's folder: that account puts a link
// to root's file, a pipe, a device or a huge sparse file at the name, replaces the folder by a link
// to root's folder, or swaps the two while the component works.
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/testing/planted.h"
#include "platform/testing/planted_names.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

QString ShopFile(const QString& base) {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["connection_string"] = "File=\"" + base.toStdString() + "\";";
  shop["launch_parameter"] = "/C PosNumber=\"3\"";
  const QString file = TestPath(u"shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  MakeFolders(base);
  return file;
}

class CloudFiles : public testing::Test {
 protected:
  CloudFiles() : host_({u"--shop"_s, ShopFile(base_)}) { host_.Attach("AddIn.Tallix", "till"); }

  Json Till(const std::string& method, const std::vector<Json>& args) {
    return host_.Call("till", method, args);
  }
  // What the database and the rest of the information base's folder hold of root's secret.
  QStringList RootsSecretStored() const {
    return FindPlanted(base_, {QString::fromUtf8(SwapAtEveryStep::Secret()).trimmed()});
  }

  const QString base_ = TestPath(u"base"_s);
  TillHost host_;
};

// The three calls that take a path. Saving an update clears its target first, whatever stands there:
// the entry itself, never what a link there leads to.
struct PathCall {
  const char* method;
  std::function<std::vector<Json>(const std::string& path)> args;
  bool clears_target = false;
};
const PathCall kPathCalls[] = {
    {"sendfiletlv", [](const std::string& path) { return std::vector<Json>{path}; }},
    {"saveupdatetofile", [](const std::string& path) { return std::vector<Json>{path}; }, true},
    {"getfilefromtlv",
     [](const std::string& path) {
       return std::vector<Json>{"f1", path};
     }},
};

TEST_F(CloudFiles, AFileOfItsOwnIsSentInPartsAndRemoved) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"exchange"_s));
  const QByteArray text = "the cashier's own report, 3f9a1c\n";
  ReplaceFile(folder.PathOf(u"report.txt"), text);
  EXPECT_EQ(Till("sendfiletlv", {folder.PathOf(u"report.txt").toStdString()}), true);
  EXPECT_FALSE(FileExists(folder.PathOf(u"report.txt")));
  EXPECT_FALSE(FindPlanted(base_, {QString::fromUtf8(text).trimmed()}).isEmpty()) << "queued as a ticket";
  EXPECT_EQ(OwnershipOf(base_ + u"/cloud1c.sqlite"), (Ownership{0, 0}));
  EXPECT_EQ(HeldFolder::Open(base_).Look(u"cloud1c.sqlite")->mode & 077, 0u)
      << "the database holds what was sent, and is root's alone";
}

// Whatever the other account puts at the name, or makes of the folder, each call answers false at
// once, root's folder and file stay as they were, nothing of root's lands in the database, and the
// host's memory stays within what a file to send may hold.
TEST_F(CloudFiles, AnotherAccountsNameOrFolderNeverReachesRoot) {
  ASSERT_TRUE(RunsAsRoot());
  for (const PathCall& call : kPathCalls) {
    for (const Planted what : kPlanted) {
      SCOPED_TRACE(std::string(call.method) + " on " + Name(what));
      OthersFolder folder(TestPath(u"exchange"_s));
      Plant(folder, u"secret", what);
      Json answer;
      EXPECT_TRUE(FinishesWithin(
          20, [&] { answer = Till(call.method, call.args(folder.PathOf(u"secret").toStdString())); },
          [&] { folder.Unjam(); }));
      EXPECT_EQ(answer, false);
      const HeldFolder held = HeldFolder::Open(folder.Path());
      EXPECT_EQ(held.Look(u"secret").has_value(), !call.clears_target) << "left where it was";
      held.Remove(u"secret");  // what Damage would read without end
      EXPECT_EQ(folder.Damage(), "");
    }
    {
      SCOPED_TRACE(std::string(call.method) + " through the folder linked");
      OthersFolder folder(TestPath(u"exchange"_s));
      folder.ReplaceByLink();
      EXPECT_EQ(Till(call.method, call.args(folder.PathOf(u"secret").toStdString())), false);
      EXPECT_EQ(folder.Damage(), "");
    }
  }
  EXPECT_EQ(RootsSecretStored(), QStringList());
  const int64_t peak = PeakMemoryOf(host_.Process().Id());
  RecordProperty("peak memory, MB", std::to_string(peak >> 20));
  EXPECT_LT(peak, MemoryBound(int64_t(400) << 20));
}

// The folder swapped with a link to root's folder while the configuration sends the file that it
// names, again and again: only the other account's own file is ever sent, and only it removed.
TEST_F(CloudFiles, AFolderSwappedWhileSendingNeverSendsRootsFile) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"exchange"_s));
  const HeldFolder held = HeldFolder::Open(folder.Path());
  const QByteArray own = "the cashier's own text, 77d0e2\n";
  folder.StartSwapping();
  int sent = 0, rounds = 0;
  for (; rounds < 300; ++rounds) {
    if (!held.Look(u"secret")) {
      HeldFile file = held.CreateFile(u"secret", 0644);
      file.Write(own);
      file.GiveTo({65534, 65534});
    }
    if (Till("sendfiletlv", {folder.PathOf(u"secret").toStdString()}) == true) ++sent;
  }
  const int swaps = folder.StopSwapping();
  RecordProperty("rounds, sent, swaps",
                 std::to_string(rounds) + ", " + std::to_string(sent) + ", " + std::to_string(swaps));
  EXPECT_GT(swaps, 100);
  EXPECT_GT(sent, 0);
  EXPECT_EQ(folder.Damage(), "");
  EXPECT_EQ(RootsSecretStored(), QStringList());
}

}  // namespace
}  // namespace tillon
