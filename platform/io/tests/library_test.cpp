#include "platform/io/library.h"

#include "platform/io/system.h"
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

}  // namespace
}  // namespace tillon
