// The one rule for what a process takes as instructions, run as root over files and folders that
// another account (65534) owns or may write, at the file or at a folder above it.
#include <gmock/gmock.h>

#include <functional>

#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/taken.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using ::testing::HasSubstr;

// Each case gets a new folder tree owned by root, in which one owner or mode is changed before the
// file is read. The read goes both ways, by full path and by a name beneath a held folder, and
// both must agree. An accepted file gives its exact bytes; a refused one must raise the error that
// names the file and the reason. Absent files come last and give no value rather than a refusal.
TEST(Taken, AFileIsTakenOnlyWhenNoOtherAccountMayChangeItOrAFolderAbove) {
  ASSERT_TRUE(RunsAsRoot());
  const auto run = [](const QStringList& arguments) {
    const QStringList rest = arguments.mid(1);
    // A failed command marks the test as failed but does not stop it, so the reads after it still
    // run.
    EXPECT_EQ(RunProcess(arguments.first(), rest).exit_code, 0) << arguments.join(u' ').toStdString();
  };
  struct Case {
    const char* name;
    std::function<void(const QString& top)> arrange;  // over top/inner/file.ini, root's and 0755/0644
    const char* said;                                 // empty: taken
  };
  const Case cases[] = {
      {"root's all the way", [](const QString&) {}, ""},
      {"a sticky folder every account writes",
       [&](const QString& top) {
         // The sticky bit lets any account add entries here, but not rename or remove root's
         // `inner`, so the path below stays root's.
         run({u"chmod"_s, u"1777"_s, top});
       },
       ""},
      {"the file another account's",
       [&](const QString& top) {
         run({u"chown"_s, u"65534"_s, top + u"/inner/file.ini"});
       },
       "файл \"%1/inner/file.ini\" принадлежит другой учётной записи (uid 65534); его может изменить "
       "учётная запись 65534"},
      {"the file every account writes",
       [&](const QString& top) {
         run({u"chmod"_s, u"666"_s, top + u"/inner/file.ini"});
       },
       "открыт для записи всем учётным записям; его может изменить любая учётная запись"},
      {"a folder above another account's, the file's own root's",
       [&](const QString& top) {
         // A folder's owner can rename `inner` away and put another in its place, whatever the
         // file's own mode.
         run({u"chown"_s, u"65534"_s, top});
       },
       "каталог \"%1\" принадлежит другой учётной записи (uid 65534); его может изменить учётная запись "
       "65534"},
      {"a folder above another group may write",
       [&](const QString& top) {
         // Both changes are needed: 0755 gives the group no right to write.
         run({u"chgrp"_s, u"65534"_s, top}), run({u"chmod"_s, u"775"_s, top});
       },
       "открыт для записи группе другой учётной записи (gid 65534); его может изменить группа 65534"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new number each time keeps one case's owner or mode from reaching the next.
    const QString top = TestPath(u"case%1"_s.arg(++number));
    MakeFolders(top + u"/inner");
    ReplaceFile(top + u"/inner/file.ini", "[1c]\r\n");
    // Set outright, so that the umask has no say in the starting modes.
    run({u"chmod"_s, u"755"_s, top, top + u"/inner"});
    run({u"chmod"_s, u"644"_s, top + u"/inner/file.ini"});
    c.arrange(top);
    const QString said = QString::fromUtf8(c.said).arg(top);
    for (const bool by_path : {true, false}) {
      const auto read = [&] {
        return by_path ? TryReadTakenFile(top + u"/inner/file.ini", 1 << 10)
                       : TryReadTakenFile(HeldFolder::Open(top), u"inner\\file.ini", 1 << 10);
      };
      if (said.isEmpty()) {
        EXPECT_EQ(read(), QByteArray("[1c]\r\n"));
        continue;
      }
      try {
        (void)read();
        ADD_FAILURE() << "taken";
      } catch (const UntrustedFileError& refusal) {
        EXPECT_THAT(refusal.Message().toStdString(), HasSubstr(said.toStdString()));
        // The file is named even when a folder above it is at fault.
        EXPECT_THAT(refusal.Message().toStdString(),
                    HasSubstr(("Файл \"" + top + u"/inner/file.ini\" не принят").toStdString()));
      }
    }
  }
  EXPECT_EQ(TryReadTakenFile(TestPath(u"missing/file.ini"_s), 1 << 10), std::nullopt);
  // Here the folders exist and pass, so only the file's absence decides.
  EXPECT_EQ(TryReadTakenFile(TestPath(u"case1/inner/missing.ini"_s), 1 << 10), std::nullopt);
}

}  // namespace
}  // namespace tillon
