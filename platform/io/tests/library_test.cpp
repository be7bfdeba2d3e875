#include "platform/io/library.h"

#include <QFileInfo>
#include <functional>

#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

QString ProbePath() { return BuildPath(u"lib/LibraryProbe.so"_s); }

TEST(SharedLibrary, IsFoundAsSettingsNameIt) {
  const QString windows_style = BuildPath(u"lib/LIBRARYPROBE.DLL"_s).replace(u'/', u'\\');
  for (const QString& name : {ProbePath(), windows_style, u"libraryprobe.dll"_s, u"LibraryProbe"_s}) {
    const SharedLibrary library(name);
    EXPECT_EQ(library.Path(), ProbePath()) << name;
    EXPECT_EQ(library.Require<int(int)>("Twice")(21), 42);
  }
  EXPECT_NE(SharedLibrary(u"libm.so.6"_s).Find<double (*)(double)>("cos"), nullptr);
}

TEST(SharedLibrary, ReportsWhatIsMissing) {
  EXPECT_THAT(RaisedText([] { SharedLibrary(u"Absent.dll"_s); }), HasText(u"Absent.dll"));
  EXPECT_THROW(SharedLibrary{QString()}, LibraryError);
  const SharedLibrary library(ProbePath());
  EXPECT_EQ(library.Find<void()>("Thrice"), nullptr);
  EXPECT_THROW(library.Require<void()>("Thrice"), LibraryError);
}

TEST(Module, PathFollowsTheAddress) {
  const auto twice = SharedLibrary(ProbePath()).Require<int(int)>("Twice");
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(twice)), ProbePath());
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(&ProbePath)), ProgramPath());
  EXPECT_EQ(ModulePathOf(nullptr), QString());
}

TEST(Module, VersionComesFromAWholeFileOnly) {
  EXPECT_EQ(ModuleFileVersion(ProbePath()), u"1.2.30.4"_s);
  const QString cut = TestPath(u"Cut.so"_s);
  ASSERT_TRUE(QFile::copy(ProbePath(), cut) && QFile::resize(cut, 2000));
  for (const QString& path : {cut, ProgramPath(), SourcePath(u"packages.txt"_s), TestPath(u"Absent.so"_s)}) {
    EXPECT_EQ(ModuleFileVersion(path), QString()) << path;
  }
}

TEST(Module, AnOwnLibraryIsTheFileLookedAtAndNoOneElses) {
  ASSERT_TRUE(RunsAsRoot());
  constexpr Ownership kNobody{.account = 65534, .group = 65534};
  struct Case {
    const char* name;
    std::function<void(const QString& file)> make;
    bool loads;
  };
  const Case cases[] = {
      {"root's file", [](const QString&) {}, true},
      {"another account's file", [&](const QString& file) { GiveTo(file, kNobody); }, false},
      {"a file every account may write",
       [](const QString& file) { QFile::setPermissions(file, QFileDevice::Permissions(0x7777)); }, false},
      {"root's link in root's folder",
       [](const QString& file) {
         QFile::rename(file, file + u".1"_s);
         QFile::link(file + u".1"_s, file);
       },
       true},
      {"another account's link",
       [&](const QString& file) {
         QFile::rename(file, file + u".1"_s);
         QFile::link(file + u".1"_s, file);
         RunProcess(u"chown"_s, {u"-h"_s, u"65534:65534"_s, file});
       },
       false},
  };
  int index = 0;
  for (const Case& c : cases) {
    const QString folder = TestPath(u"case%1/"_s.arg(++index));
    MakeFolders(folder);
    const QString file = folder + u"Probe.so"_s;
    ASSERT_TRUE(QFile::copy(ProbePath(), file));
    c.make(file);
    QString version;
    try {
      const SharedLibrary library = LoadOwnLibrary(folder + u"PROBE.DLL"_s, &version);
      EXPECT_TRUE(c.loads) << c.name << " was loaded";
      EXPECT_EQ(library.Require<int(int)>("Twice")(21), 42) << c.name;
      EXPECT_EQ(version, u"1.2.30.4"_s) << c.name;
      // What asks where the code lies is told the path it was loaded under.
      EXPECT_EQ(
          QFileInfo(ModulePathOf(reinterpret_cast<const void*>(library.Require<int(int)>("Twice")))).path(),
          QFileInfo(library.Path()).path())
          << c.name;
    } catch (const Error& refused) {
      EXPECT_FALSE(c.loads) << c.name << ": " << refused.Message().toStdString();
    }
  }
  // A pipe at the name is no library, and is never waited on.
  const QString piped = TestPath(u"piped/Probe.so"_s);
  MakeFolders(FolderOf(piped));
  ASSERT_EQ(RunProcess(u"mkfifo"_s, {piped}).exit_code, 0);
  EXPECT_THROW(LoadOwnLibrary(piped), LibraryError);
}

}  // namespace
}  // namespace tillon
