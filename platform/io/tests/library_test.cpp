#include "platform/io/library.h"

#include <QFileInfo>
#include <functional>

#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/swaps.h"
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

constexpr Ownership kNobody{.account = 65534, .group = 65534};

TEST(Module, AnOwnLibraryIsTheFileLookedAtAndNoOneElses) {
  ASSERT_TRUE(RunsAsRoot());
  struct Case {
    const char* name;
    // Given the file, its folder and the folder above.
    std::function<void(const QString& file, const QString& folder, const QString& above)> make;
    bool loads;
  };
  const auto mode = [](const QString& path, int bits) {
    ASSERT_EQ(RunProcess(u"chmod"_s, {QString::number(bits, 8), path}).exit_code, 0);
  };
  const Case cases[] = {
      {"root's file", [](auto&&...) {}, true},
      {"another account's file", [&](const QString& file, auto&&...) { GiveTo(file, kNobody); }, false},
      {"a file every account may write", [&](const QString& file, auto&&...) { mode(file, 0777); }, false},
      {"root's link in root's folder",
       [](const QString& file, auto&&...) {
         QFile::rename(file, file + u".1"_s);
         QFile::link(file + u".1"_s, file);
       },
       true},
      {"another account's link",
       [&](const QString& file, auto&&...) {
         QFile::rename(file, file + u".1"_s);
         QFile::link(file + u".1"_s, file);
         RunProcess(u"chown"_s, {u"-h"_s, u"65534:65534"_s, file});
       },
       false},
      {"root's file in another account's folder",
       [&](const QString&, const QString& folder, const QString&) { GiveTo(folder, kNobody); }, false},
      {"root's folder in another account's folder",
       [&](const QString&, const QString&, const QString& above) { GiveTo(above, kNobody); }, false},
      {"root's folder in a folder another group may write",
       [&](const QString&, const QString&, const QString& above) {
         GiveTo(above, {.account = 0, .group = 65534});
         mode(above, 0775);
       },
       false},
      {"root's folder in a sticky folder every account may write",
       [&](const QString&, const QString&, const QString& above) { mode(above, 01777); }, true},
      {"a folder every account may write",
       [&](const QString&, const QString& folder, auto&&) { mode(folder, 0777); }, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    const QString above = TestPath(u"case%1/"_s.arg(++index)), folder = above + u"lib/"_s;
    MakeFolders(folder);
    const QString file = folder + u"Probe.so"_s;
    ASSERT_TRUE(QFile::copy(ProbePath(), file));
    c.make(file, folder, above);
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
      // The refusal names the file and who may change what.
      EXPECT_THAT(refused.Message(), HasText(u"Probe.so")) << c.name;
    }
  }
  // A pipe at the name is no library, and is never waited on.
  const QString piped = TestPath(u"piped/Probe.so"_s);
  MakeFolders(FolderOf(piped));
  ASSERT_EQ(RunProcess(u"mkfifo"_s, {piped}).exit_code, 0);
  EXPECT_THROW(LoadOwnLibrary(piped), LibraryError);
  EXPECT_THROW(OpenOwnCode(piped), SystemError);
}

// A library loaded through its folder's descriptor brings what it needs beside itself from that
// folder, and the path of each is the one in the folder it was named in, not the descriptor's.
TEST(Module, WhatAnOwnLibraryNeedsBesideItIsNamedInItsFolder) {
  const QString folder = TestPath(u"modules/"_s);
  MakeFolders(folder);
  for (const QString& name : {u"LibraryProbeUser.so"_s, u"libtillon_probe_beside.so"_s})
    ReplaceFile(folder + name, ReadFile(BuildPath(u"lib/"_s + name)));
  const SharedLibrary user = LoadOwnLibrary(folder + u"LibraryProbeUser.dll"_s);
  EXPECT_EQ(user.Require<int(int)>("Thrice")(14), 42);
  const auto beside = user.Require<int(int)>("ProbeBeside");
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(beside)), folder + u"libtillon_probe_beside.so");
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(user.Require<int(int)>("Thrice"))),
            folder + u"LibraryProbeUser.so");
}

// Another account's code is never run: its library's constructor, which writes a mark, runs only
// when root's folder holds it.
TEST(Module, APlantedLibraryIsRefusedBeforeAnyOfItRuns) {
  ASSERT_TRUE(RunsAsRoot());
  const QString mark = TestPath(u"planted.mark"_s);
  qputenv("TILLON_PLANTED_MARK", QFile::encodeName(mark));
  const QString theirs = TestPath(u"theirs/"_s), ours = TestPath(u"ours/"_s);
  for (const QString& folder : {theirs, ours}) {
    MakeFolders(folder);
    ReplaceFile(folder + u"AuthLibIso.so"_s, ReadFile(BuildPath(u"lib/PlantedLibrary.so"_s)));
  }
  GiveTo(theirs + u"AuthLibIso.so"_s, kNobody);
  GiveTo(theirs, kNobody);
  EXPECT_THAT(RaisedText([&] { LoadOwnLibrary(theirs + u"AuthLibIso.dll"_s); }),
              HasText(theirs + u"AuthLibIso.so\" не принят"));
  EXPECT_FALSE(FileExists(mark)) << "another account's library ran";
  LoadOwnLibrary(ours + u"AuthLibIso.dll"_s);
  EXPECT_TRUE(FileExists(mark));
  qunsetenv("TILLON_PLANTED_MARK");
}

// Another account's folder replaced by a link to root's folder, or swapped for one in a tight loop,
// where root's own copy of a planted library lies: nothing is loaded through it, nor from the
// account's own folder, and what stops it says which file.
TEST(Module, NoLibraryIsTakenThroughAFolderAnotherAccountSwaps) {
  ASSERT_TRUE(RunsAsRoot());
  const QString mark = TestPath(u"planted.mark"_s);
  qputenv("TILLON_PLANTED_MARK", QFile::encodeName(mark));
  const QByteArray planted = ReadFile(BuildPath(u"lib/PlantedLibrary.so"_s));
  for (const bool swapping : {false, true}) {
    OthersFolder folder(TestPath(swapping ? u"swapped"_s : u"linked"_s));
    ReplaceFile(folder.PathOf(u"Probe.so"), planted);
    GiveTo(folder.PathOf(u"Probe.so"), kNobody);
    ReplaceFile(folder.RootsFolder() + u"/Probe.so"_s, planted);
    int refused = 0;
    if (swapping) {
      folder.StartSwapping();
    } else {
      folder.ReplaceByLink();
    }
    for (int attempt = 0; attempt < (swapping ? 2000 : 1); ++attempt) {
      try {
        LoadOwnLibrary(folder.PathOf(u"PROBE.DLL"));
      } catch (const Error& refusal) {
        if (refusal.Message().contains(folder.Path())) ++refused;
      }
    }
    const int swaps = swapping ? folder.StopSwapping() : 0;
    EXPECT_EQ(refused, swapping ? 2000 : 1) << "refusals that name the file, swapping " << swapping;
    if (swapping) {
      EXPECT_GT(swaps, 100);
    }
    EXPECT_FALSE(FileExists(mark)) << "a library was taken through the other account's folder";
  }
  qunsetenv("TILLON_PLANTED_MARK");
}

// A program is run from the file looked at: a script put at its name afterwards is not the one run,
// and the script's interpreter reads it through the descriptor it is given.
TEST(Module, AProgramRunsFromTheFileLookedAt) {
  ASSERT_TRUE(RunsAsRoot());
  const QString folder = TestPath(u"tools/"_s);
  MakeFolders(folder);
  ReplaceFile(folder + u"tool"_s, "#!/bin/sh\necho looked at \"$1\" in \"$(pwd)\"\n", FileAccess::kProgram);
  const OwnCode tool = OpenOwnProgram(folder + u"tool"_s);
  ReplaceFile(folder + u"tool"_s, "#!/bin/sh\necho put there later\n", FileAccess::kProgram);
  ChildProcess child(tool, {u"x"_s}, {.working_folder = u"/"_s}, /*in_its_folder=*/true);
  EXPECT_EQ(child.ReadAll(), "looked at x in " + QFile::encodeName(FolderOf(folder)) + "\n");
  EXPECT_EQ(child.Wait(), 0);

  // A bare name is looked for on the PATH, and never in a relative folder of it.
  EXPECT_EQ(ChildProcess(OpenOwnProgram(u"true"_s), {}).Wait(), 0);
  EXPECT_THROW(OpenOwnProgram(u"no-such-tool"_s), LibraryError);
  GiveTo(folder + u"tool"_s, kNobody);
  EXPECT_THAT(RaisedText([&] { OpenOwnProgram(folder + u"tool"_s); }),
              HasText(u"принадлежит другой учётной записи (uid 65534)"));
}

// A program runs by the path it was checked at: a script sees it as its $0, reached through a link
// of root's too, and finds its companion beside itself. In a folder that every account may add to
// (a sticky one) the file itself runs, and a folder above that another account may change still
// has it refused.
TEST(Module, AProgramSeesThePathItWasCheckedAtAsItsOwn) {
  ASSERT_TRUE(RunsAsRoot());
  const QString tools = TestPath(u"checked/tools"_s);
  const QByteArray wrapper = "#!/bin/sh\necho \"$0\"\nexec \"$(dirname \"$0\")/companion\" \"$@\"\n";
  const auto plant = [&](const QString& folder) {
    MakeFolders(folder);
    ReplaceFile(folder + u"/tool"_s, wrapper, FileAccess::kProgram);
    ReplaceFile(folder + u"/companion"_s, "#!/bin/sh\necho companion \"$1\"\n", FileAccess::kProgram);
  };
  plant(tools);
  const QString real = QFileInfo(tools).canonicalFilePath() + u"/tool"_s;
  ASSERT_TRUE(QFile::link(tools, TestPath(u"checked/linked"_s)));
  for (const QString& path : {tools + u"/tool"_s, TestPath(u"checked/linked/tool"_s)}) {
    ChildProcess child(OpenOwnProgram(path), {u"x y"_s});
    EXPECT_EQ(child.ReadAll(), QFile::encodeName(real) + "\ncompanion x y\n") << path.toStdString();
    EXPECT_EQ(child.Wait(), 0);
  }

  const QString sticky = TestPath(u"checked/sticky"_s);
  plant(sticky);
  ASSERT_TRUE(QFile::setPermissions(sticky, QFileDevice::Permissions(0x7777)));
  ASSERT_EQ(RunProcess(u"chmod"_s, {u"+t"_s, sticky}).exit_code, 0);
  ChildProcess from_file(OpenOwnProgram(sticky + u"/tool"_s), {});
  EXPECT_TRUE(from_file.ReadAll().startsWith("/proc/self/fd/3\n"));

  // The link lies in that folder now, which is no longer followed.
  GiveTo(TestPath(u"checked"_s), kNobody);
  EXPECT_THAT(RaisedText([&] { OpenOwnProgram(tools + u"/tool"_s); }),
              HasText(u"каталог \"" + TestPath(u"checked"_s) + u"\" принадлежит другой учётной записи"));
  EXPECT_THAT(RaisedText([&] { OpenOwnProgram(TestPath(u"checked/linked/tool"_s)); }),
              HasText(TestPath(u"checked/linked"_s)));
}

}  // namespace
}  // namespace tillon
