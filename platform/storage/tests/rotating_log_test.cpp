// The rotating log: its versions and their names, and a log in a folder of another account's that
// plants a link, a pipe or a device at the log's names or replaces the folder by a link.
#include "platform/storage/rotating_log.h"

#include "platform/storage/files.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(RotatingLog, StartsAgainBeyondItsSizeAndKeepsTheNewestVersions) {
  {
    // With a limit of 10 bytes, "first\n" is 6 and "second\n" would make 13, so each line starts a
    // new file. Two older versions are kept, and the fourth line pushes out the first.
    RotatingLogFile log(TestPath(u"logs/till.log"_s), 10, 2);
    for (const char* line : {"first\n", "second\n", "third\n", "fourth\n"}) log.Write(line);
    EXPECT_EQ(log.PathOf(2), TestPath(u"logs/till.2.log"_s));
  }
  EXPECT_EQ(ReadFile(TestPath(u"logs/till.log"_s)), "fourth\n");
  EXPECT_EQ(ReadFile(TestPath(u"logs/till.1.log"_s)), "third\n");
  EXPECT_EQ(ReadFile(TestPath(u"logs/till.2.log"_s)), "second\n");
  EXPECT_FALSE(FileExists(TestPath(u"logs/till.3.log"_s)));
  RotatingLogFile again(TestPath(u"logs/till.log"_s), 10, 2);
  // The file already holds 7 bytes, so these 5 make 12 and start a new one. Counting from zero
  // would have appended them.
  again.Write("more\n");
  EXPECT_EQ(ReadFile(TestPath(u"logs/till.log"_s)), "more\n") << "the size is the file's, taken at the open";
  EXPECT_EQ(ReadFile(TestPath(u"logs/till.1.log"_s)), "fourth\n");
}

TEST(RotatingLog, WritesNothingOfRootsThroughWhatAnotherAccountPlants) {
  ASSERT_TRUE(RunsAsRoot());
  struct Case {
    const char* name;
    std::function<void(OthersFolder&)> plant;
  };
  for (const Case& c : std::vector<Case>{
           {"the folder replaced by a link to root's folder", [](OthersFolder& f) { f.ReplaceByLink(); }},
           {"a link at the log's name",
            [](OthersFolder& f) { f.PutLink(u"t.log", f.RootsFolder() + u"/secret"); }},
           {"a link at an older version's name",
            [](OthersFolder& f) { f.PutLink(u"t.1.log", f.RootsFolder() + u"/secret"); }},
           {"a pipe at the log's name", [](OthersFolder& f) { f.PutPipe(u"t.log"); }},
           {"a device at the log's name", [](OthersFolder& f) { f.PutDevice(u"t.log"); }},
       }) {
    SCOPED_TRACE(c.name);
    OthersFolder folder(TestPath(u"till"_s));
    c.plant(folder);
    // Should a write hang on the pipe, the second function is there to free it, so the test fails
    // rather than stalls.
    EXPECT_TRUE(FinishesWithin(
        10,
        [&] {
          try {
            RotatingLogFile log(folder.PathOf(u"t.log"), 8, 2);
            // Each line is 7 bytes against a limit of 8, so a second line never fits and the
            // versions' names come into play too. A refusal is as good as a write, as only harm to
            // root's folder counts.
            for (int i = 0; i < 5; ++i) log.Write("a line\n");
          } catch (const SystemError&) {
          }
        },
        [&] { folder.Unjam(); }));
    EXPECT_EQ(folder.Damage(), "");
  }
}

}  // namespace
}  // namespace tillon
