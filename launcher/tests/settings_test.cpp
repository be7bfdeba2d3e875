/*
 * Exercises CLauncherSettings against real files: loading and saving Posgate.ini, merging a
 * Posgate.sett update file, and keeping passwords unreadable on disk. A test usually makes a
 * program folder, writes raw ini bytes or fills fields and calls Save, then loads and compares the
 * fields, the file on disk and sometimes the log. Reading back goes through a second object or
 * IniFile, because the object that saved still holds its values in memory. The log path and the
 * pass phrase variable belong to the whole process, so the tests that set them also reset them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "launcher/launcher_log.h"
#include "launcher/settings.h"
#include "launcher/stored_passwords.h"
#include "platform/core/code_page.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

// Calling it again with the same name gives the same path, so a test can prepare files below the
// folder first and build the settings object over it later.
QString Folder(const QString& name) {
  MakeFolders(TestPath(name));
  return TestPath(name);
}

// The name reads as two claims: every key but shortcutname is written, and the file is for its
// owner only. No ini file is put in place, so the values after Load are the defaults.
TEST(LauncherSettings, FirstSaveWritesEveryKeyButTheShortcutOwnerOnly) {
  CLauncherSettings settings(Folder(u"app"_s));
  settings.Load();
  EXPECT_EQ(settings.pos, 1);
  EXPECT_EQ(settings.waittime, 60);
  EXPECT_EQ(settings.onecver, 1);
  EXPECT_EQ(settings.indxafterfail, 1);
  EXPECT_EQ(settings.archbckupupdate, 1);
  EXPECT_EQ(settings.tasks[2].runtype, 2);
  EXPECT_EQ(settings.tasks[2].weekday, 1);
  EXPECT_FALSE(settings.backupdir.isEmpty());
  settings.Save();

  const IniFile ini(settings.IniPath());
  // A sample of keys across the sections. The odd spellings are the names used in the file, so
  // correcting one here or in the settings would lose stored values.
  for (const auto& [section, key] : std::vector<std::pair<QString, QString>>{
           {u"cassier"_s, u"debug"_s},
           {u"cassier"_s, u"Nemixselfcheckout"_s},
           {u"1c"_s, u"1cver"_s},
           {u"1c"_s, u"runpassword"_s},
           {u"program"_s, u"progruntype"_s},
           {u"advancedparams"_s, u"upgrade_settings"_s},
           {u"backup"_s, u"backup_upgrade_type"_s},
           {u"proc_shedule"_s, u"regtask_LastRunDateTime_DayOfWeek_3"_s}}) {
    EXPECT_TRUE(ini.Has(section, key)) << section.toStdString() << " " << key.toStdString();
  }
  EXPECT_FALSE(ini.Has(u"program", u"shortcutname"));
  EXPECT_EQ(ini.Text(u"cassier", u"waittime"), u"60");
  // Qt keeps one hex digit per class, with group and other in the two lowest. Mode 0600 leaves 0
  // under this mask, while 0644 would leave 0x0044 and fail.
  EXPECT_EQ(QFile::permissions(settings.IniPath()) & 0x0077, QFileDevice::Permissions());
}

TEST(LauncherSettings, ReadsAsThePrivateProfileFunctionsDo) {
  const QString folder = Folder(u"app"_s);
  // The file goes straight into the program folder, and Load has to find it there. Its values are
  // malformed on purpose: a negative number reads as 0, "12s" as its leading digits 12, and a
  // debug of 7 as 1.
  ReplaceFile(folder + u"/Posgate.ini",
              "[cassier]\r\npos=-4\r\nwaittime=12s\r\ndebug=7\r\n[1c]\r\nbdfolder=C:\\Base\r\n"
              "[proc_shedule]\r\nregtask_cmdstr_0=" +
                  QByteArray(300, 'x') + "\r\n");
  CLauncherSettings settings(folder);
  settings.tasks[1].runtype = 9;  // a value that no file gave
  settings.tasks[1].opertype = 12;
  settings.Load();
  EXPECT_EQ(settings.pos, 0);
  EXPECT_EQ(settings.waittime, 12);
  EXPECT_EQ(settings.debug, 1);
  EXPECT_EQ(settings.bdfolder, u"C:\\Base");
  // The 300 characters written above come back as 255: a longer command loses its tail.
  EXPECT_EQ(settings.tasks[0].cmdstr.size(), 255);
  // Load does not keep what the object held before: with no keys for this task in the file, the 9
  // and 12 set above give way to 2 and 0.
  EXPECT_EQ(settings.tasks[1].runtype, 2);
  EXPECT_EQ(settings.tasks[1].opertype, 0);
  EXPECT_EQ(settings.exit, 0);
}

TEST(LauncherSettings, ValueThatNoIniFileHoldsKeepsItsOldValueAlone) {
  CLauncherSettings settings(Folder(u"app"_s));
  settings.cuser = u"anna"_s;
  settings.Save();
  // A line break would split the entry in an ini file, so Save leaves out this value alone. The
  // "anna" of the first Save stays on disk, and freeparam2, set next to it, is still written with
  // its outer spaces.
  settings.cuser = u"two\nlines"_s;
  settings.freeparam2 = u" SHOP=7 "_s;
  // A lone carriage return counts as a line break too. This field had no earlier text, so it reads
  // back empty.
  settings.tasks[0].cmdstr = u"a\rb"_s;
  settings.Save();
  CLauncherSettings read(settings.ProgramFolder());
  read.Load();
  EXPECT_EQ(read.cuser, u"anna");
  EXPECT_EQ(read.freeparam2, u" SHOP=7 ");
  EXPECT_TRUE(read.tasks[0].cmdstr.isEmpty());
}

// Three values of pos compete: 2 in the ini file, 9 in the update file beside the program and 7 in
// the one in the upgrade_settings folder. The 7 wins, and cuser survives because the update does
// not name it.
TEST(LauncherSettings, UpdateFileIsMergedSavedAndDeleted) {
  const QString folder = Folder(u"app"_s);
  const QString drop = Folder(u"drop"_s);
  // The update folder is itself a setting, so Load must read the ini file before it can look for
  // the update.
  ReplaceFile(
      folder + u"/Posgate.ini",
      "[cassier]\r\npos=2\r\ncuser=anna\r\n[advancedparams]\r\nupgrade_settings=" + drop.toUtf8() + "\r\n");
  ReplaceFile(folder + u"/Posgate.sett", "[cassier]\r\npos=9\r\n");
  ReplaceFile(drop + u"/Posgate.sett", "[cassier]\r\npos=7\r\n");
  CLauncherSettings settings(folder);
  settings.Load();
  EXPECT_EQ(settings.pos, 7);
  EXPECT_EQ(settings.cuser, u"anna");
  // The test never calls Save, so a 7 on disk shows that Load stored the merged values itself.
  EXPECT_EQ(IniFile(settings.IniPath()).Text(u"cassier", u"pos"), u"7");
  EXPECT_FALSE(FileExists(drop + u"/Posgate.sett"));
  EXPECT_TRUE(FileExists(folder + u"/Posgate.sett"));  // left for a later start
}

TEST(LauncherSettings, UpdateFileStaysWhenItsValuesCannotBeSaved) {
  const QString folder = ModuleDataFolder(Folder(u"app"_s));
  // A folder stands at the ini file's name, and the file put inside keeps it from being removed as
  // an empty one.
  MakeFolders(folder + u"/Posgate.ini");  // a name that no file can take
  ReplaceFile(folder + u"/Posgate.ini/kept", "x");
  ReplaceFile(folder + u"/Posgate.sett", "[cassier]\r\npos=7\r\n");
  CLauncherSettings settings(Folder(u"app"_s));
  EXPECT_FALSE(settings.Save());
  // Load reports failure, yet the merged 7 is in effect in memory. The update file may go only
  // after its values are saved; otherwise they would be lost with this process.
  EXPECT_FALSE(settings.Load());
  EXPECT_EQ(settings.pos, 7);
  EXPECT_EQ(ReadFile(folder + u"/Posgate.sett"), "[cassier]\r\npos=7\r\n");
  EXPECT_TRUE(FileExists(folder + u"/Posgate.ini/kept"));

  QDir(folder + u"/Posgate.ini").removeRecursively();
  // With the obstacle gone, the same update file is merged again, saved and only then deleted.
  EXPECT_TRUE(settings.Load());
  EXPECT_EQ(IniFile(settings.IniPath()).Text(u"cassier", u"pos"), u"7");
  EXPECT_FALSE(FileExists(folder + u"/Posgate.sett"));
}

// An update file that names the client's program, run as root, is taken only from a file and a
// folder that no account but root's own may change: the cashier's file, root's file in the cashier's
// folder, and a file or folder open to a group or to everyone are refused, logged with who may change
// them, and left in place; root's file in root's folder is merged.
TEST(LauncherSettings, AnUpdateFileThatAnotherAccountMayChangeIsRefusedAndKept) {
  // Giving files to other accounts with chown needs root.
  ASSERT_TRUE(RunsAsRoot());
  struct Case {
    const char* name;
    // The folder's group gets the same number as folder_owner. A folder's owner can replace the
    // files in it whoever owns them, which is why root's file in the cashier's folder counts as
    // changeable.
    uint32_t folder_owner, folder_mode, file_owner, file_group, file_mode;
    const char* who;  // in the log line; nullptr when the file is merged
  };
  const Case cases[] = {
      {"the cashier's file and folder", 65534, 0755, 65534, 65534, 0644, "учётная запись 65534"},
      {"root's file in the cashier's folder", 65534, 0755, 0, 0, 0644, "учётная запись 65534"},
      {"root's file open to a group", 0, 0755, 0, 65534, 0664, "группа 65534"},
      {"root's file open to everyone", 0, 0755, 0, 0, 0666, "любая учётная запись"},
      {"root's file in a folder open to everyone", 0, 0777, 0, 0, 0644, "любая учётная запись"},
      {"root's file and folder", 0, 0755, 0, 0, 0644, nullptr},
  };
  const QString log = TestPath(u"posgate.log"_s);
  SetLauncherLogPath(log);
  // The guard also runs when an ASSERT leaves the test early, so later tests do not log to this
  // path.
  const auto reset_log = ScopeGuard([] { SetLauncherLogPath({}); });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QDir(TestPath(u"app"_s)).removeRecursively();
    QDir(TestPath(u"drop"_s)).removeRecursively();
    const QString folder = Folder(u"app"_s), drop = Folder(u"drop"_s);
    CLauncherSettings settings(folder);
    settings.exefile1c = u"/opt/client/1cv8"_s;
    settings.upgrade_settings = drop;
    ASSERT_TRUE(settings.Save());
    const QByteArray update = "[1c]\r\n1cver=4\r\nexefile1c=" + drop.toUtf8() + "/run-as-root\r\n";
    ReplaceFile(drop + u"/Posgate.sett", update);
    const QByteArray file = (drop + u"/Posgate.sett").toUtf8(), at = drop.toUtf8();
    // Owner and mode are set after the file is written, and chmod ignores the umask, so 0666 and
    // 0777 apply exactly as listed.
    ASSERT_EQ(chown(file.constData(), test.file_owner, test.file_group), 0);
    ASSERT_EQ(chmod(file.constData(), test.file_mode), 0);
    ASSERT_EQ(chown(at.constData(), test.folder_owner, test.folder_owner), 0);
    ASSERT_EQ(chmod(at.constData(), test.folder_mode), 0);
    // The cases share one log. Only the bytes added after this size are searched, so a line from
    // an earlier case cannot satisfy a later one.
    const qsizetype logged_before = TryReadFile(log).value_or(QByteArray()).size();
    CLauncherSettings loaded(folder);
    const bool merged = loaded.Load();
    if (test.who) {
      EXPECT_FALSE(merged);
      EXPECT_EQ(loaded.exefile1c, u"/opt/client/1cv8");
      EXPECT_EQ(IniFile(loaded.IniPath()).Text(u"1c", u"exefile1c"), u"/opt/client/1cv8");
      EXPECT_EQ(ReadFile(drop + u"/Posgate.sett"), update) << "left in place";
      const QString logged = FromAnsi(TryReadFile(log).value_or(QByteArray()).mid(logged_before));
      EXPECT_TRUE(logged.contains(u"Файл \"" + drop + u"/Posgate.sett\" не принят")) << logged.toStdString();
      EXPECT_TRUE(logged.contains(QString::fromUtf8(test.who))) << logged.toStdString();
    } else {
      EXPECT_TRUE(merged);
      EXPECT_EQ(loaded.exefile1c, drop + u"/run-as-root");
      EXPECT_FALSE(FileExists(drop + u"/Posgate.sett"));
    }
  }
}

// Root's own update file, in root's own folder, grown far beyond what settings hold: read no further
// than its bound, refused with the reason in the log, and kept.
TEST(LauncherSettings, AnUpdateFileBeyondItsBoundIsRefusedAndKept) {
  const QString log = TestPath(u"posgate.log"_s);
  SetLauncherLogPath(log);
  const auto reset_log = ScopeGuard([] { SetLauncherLogPath({}); });
  const QString folder = Folder(u"app"_s), drop = Folder(u"drop"_s);
  CLauncherSettings settings(folder);
  settings.exefile1c = u"/opt/client/1cv8"_s;
  settings.upgrade_settings = drop;
  ASSERT_TRUE(settings.Save());
  const QString update = drop + u"/Posgate.sett";
  // Owner-only access makes the size the only ground for refusal.
  ReplaceFile(update, "[1c]\r\n1cver=4\r\nexefile1c=/elsewhere\r\n", FileAccess::kOwnerOnly);
  // Extends the file to 4294967296 bytes without writing them. The valid text stays at its start,
  // so merging just the part within the bound would show as /elsewhere below. The shift needs the
  // 64-bit type, as 32 is too far for an int.
  ASSERT_EQ(truncate(update.toUtf8().constData(), int64_t{1} << 32), 0);
  CLauncherSettings loaded(folder);
  EXPECT_FALSE(loaded.Load());
  EXPECT_EQ(loaded.exefile1c, u"/opt/client/1cv8");
  EXPECT_EQ(FileSize(update), int64_t{1} << 32) << "left in place";
  const QString logged = FromAnsi(TryReadFile(log).value_or(QByteArray()));
  EXPECT_TRUE(logged.contains(update + u" is kept") && logged.contains(u"Файл слишком велик"))
      << logged.toStdString();
}

// An update file that is there but cannot be read is not deleted as merged. The memory of a
// process reads back as an input-output error, for root too.
TEST(LauncherSettings, UpdateFileThatCannotBeReadStays) {
  const QString folder = Folder(u"app"_s);
  const QString data = ModuleDataFolder(folder);
  MakeFolders(data);
  ReplaceFile(data + u"/Posgate.ini", "[cassier]\r\npos=7\r\n");
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, data + u"/Posgate.sett"));
  CLauncherSettings settings(folder);
  EXPECT_FALSE(settings.Load());
  // Load's false result covers the update file as well; ReadFailure tells whether the settings
  // themselves could not be read.
  EXPECT_TRUE(settings.ReadFailure().isEmpty()) << "the settings themselves were read";
  EXPECT_EQ(settings.pos, 7);
  EXPECT_EQ(QFile::symLinkTarget(data + u"/Posgate.sett"), u"/proc/self/mem");
}

// What an earlier launcher left beside the program open to everyone, its passwords in clear, is
// taken over the owner's alone.
TEST(LauncherSettings, AnEarlierLaunchersSettingsAreTakenOverTheOwnersAlone) {
  const QString folder = Folder(u"app"_s);
  const QString old = folder + u"/Posgate.ini";
  ReplaceFile(old, "[cassier]\r\npos=7\r\nbdpass=clear\r\n");
  ASSERT_TRUE(
      QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  CLauncherSettings settings(folder);
  EXPECT_TRUE(settings.Load());
  EXPECT_EQ(settings.pos, 7);
  EXPECT_EQ(QFile::permissions(settings.IniPath()) &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
}

TEST(LauncherSettings, PasswordsNeverStandInClearInTheFile) {
  const QString folder = Folder(u"app"_s);
  CLauncherSettings settings(folder);
  settings.cpass = u"Кассир-1"_s;
  settings.bdpass = u"secret-db"_s;
  settings.SetRunPassword(u"a run-as password of more than twenty-four characters"_s);
  settings.Save();

  const QByteArray file = ReadFile(settings.IniPath());
  // Looks for a fragment of the long password, so a partly readable one is caught as well.
  for (const char* clear : {"secret-db", "twenty-four"}) EXPECT_FALSE(file.contains(clear)) << clear;
  EXPECT_FALSE(file.contains(QString(u"Кассир-1"_s).toUtf8()));
  CLauncherSettings read(folder);
  read.Load();
  EXPECT_EQ(read.cpass, u"Кассир-1");
  EXPECT_EQ(read.bdpass, u"secret-db");
  EXPECT_EQ(read.GetRunPassword(), u"a run-as password of more than twenty-four characters");
  // Without Load a new object has no run password, so the one read above came from the file.
  EXPECT_TRUE(CLauncherSettings(folder).GetRunPassword().isEmpty());
}

TEST(LauncherSettings, PasswordsOfEarlierVersionsAreReadAndSealedAtTheNextSave) {
  const QString folder = Folder(u"app"_s);
  const QString phrase = u"a pass phrase of thirty chars!"_s;
  // Must be set before Load, which needs the phrase to decipher bdpass; cpass stands in the file
  // as plain text.
  qputenv("TILLON_POSGATE_PASSPHRASE", phrase.toUtf8());
  ReplaceFile(folder + u"/Posgate.ini", "[cassier]\r\ncpass=plain1\r\n[1c]\r\nbdpass=" +
                                            LegacyEncipher(u"old-db"_s, phrase).toLatin1() + "\r\n");
  CLauncherSettings settings(folder);
  settings.Load();
  // Removed before Save and the second Load, so the newly sealed passwords must be readable
  // without the old phrase.
  qunsetenv("TILLON_POSGATE_PASSPHRASE");
  EXPECT_EQ(settings.cpass, u"plain1");
  EXPECT_EQ(settings.bdpass, u"old-db");
  settings.Save();
  EXPECT_FALSE(ReadFile(settings.IniPath()).contains("plain1"));
  CLauncherSettings again(folder);
  again.Load();
  EXPECT_EQ(again.cpass, u"plain1");
  EXPECT_EQ(again.bdpass, u"old-db");
}

TEST(LegacyPasswords, FormOfEarlierInstallations) {
  const QString phrase = u"a pass phrase of thirty chars!"_s;
  EXPECT_EQ(LegacyEncipher(u"1234"_s, phrase), LegacyEncipher(u"1234"_s, phrase));
  // Each character becomes four digits, so 4 characters give 16.
  EXPECT_EQ(LegacyEncipher(u"1234"_s, phrase).size(), 16);
  EXPECT_TRUE(LegacyEncipher({}, phrase).isEmpty());
  // A cipher unit of zero is kept as four zero digits and comes back: the plain text whose cipher
  // has one is found by deciphering.
  const QString stored = u"1a2b00005c6d"_s;
  const QString plain = LegacyDecipher(stored, phrase);
  // Twelve digits make three units: 1a2b, 0000 and 5c6d. Stopping at the zero unit as if it ended
  // the text would give a size of 1.
  ASSERT_EQ(plain.size(), 3);
  EXPECT_EQ(LegacyEncipher(plain, phrase), stored);
  // A remainder of one to three digits is no unit.
  EXPECT_EQ(LegacyDecipher(LegacyEncipher(u"ab"_s, phrase).left(7), phrase), u"a");
}

}  // namespace
}  // namespace tillon::posgate
