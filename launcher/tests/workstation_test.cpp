/*
 * Checks Workstation against real files, environment variables and processes. The folder test sets
 * variables and writes a user-dirs.dirs list, then asks one machine object for its folders after
 * each change. The ShellMode tests share a fixture with a small shell script as the launcher: they
 * enter or leave the mode through SetWinlogonShell, then read back the session file, and one also
 * runs it. What leaving must restore depends on what lay at the session file's name before the
 * mode was entered.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "launcher/settings.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

// The machine's own seam, for what a test may do for real.
TEST(RealWorkstation, SaysClearlyWhatThisSystemCannotDo) {
  Workstation machine;
  // The id belongs to a running process, so the false answer cannot be put down to a process that
  // has gone.
  EXPECT_FALSE(machine.RestoreWindow(CurrentProcessId()));
}

// The start mode's shortcuts lie where the user's desktop session reads them, whatever folder the
// till keeps its own state in.
TEST(RealWorkstation, ShortcutsGoToTheUsersAutostartAndDesktopFolders) {
  const QString home = TestPath(u"home"_s);
  qputenv("HOME", home.toUtf8());
  // With these set on the machine that runs the test, its own folders would be answered instead of
  // those under the test's HOME.
  qunsetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_DESKTOP_DIR");
  Workstation machine;
  EXPECT_EQ(machine.StartupFolder(), home + u"/.config/autostart");
  EXPECT_EQ(machine.DesktopFolder(), home + u"/Desktop");

  const QString config = TestPath(u"config"_s);
  qputenv("XDG_CONFIG_HOME", config.toUtf8());
  // The machine object was made before the variable changed, so the folder has to be worked out at
  // the call, not kept from construction.
  EXPECT_EQ(machine.StartupFolder(), config + u"/autostart");
  // In the second case the download line is passed over, the indent is allowed, and the closing
  // slash is dropped: "/srv/стол/" gives /srv/стол.
  const std::vector<std::pair<QByteArray, QString>> lists = {
      {"# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n", home + u"/Рабочий стол"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/x\"\n  XDG_DESKTOP_DIR=\"/srv/стол/\"  \n", u"/srv/стол"_s},
      {"XDG_DESKTOP_DIR=\"$HOME/\"\n", home + u"/Desktop"},  // the home folder itself is no desktop
      {"XDG_DESKTOP_DIR=\"relative\"\n", home + u"/Desktop"},
  };
  for (const auto& [list, folder] : lists) {
    WriteFile(config + u"/user-dirs.dirs", list);
    EXPECT_EQ(machine.DesktopFolder(), folder) << list.toStdString();
  }
  // The list on disk is still the last one, whose relative path gives no folder, so this answer
  // can only come from the variable.
  qputenv("XDG_DESKTOP_DIR", "/srv/desk");
  EXPECT_EQ(machine.DesktopFolder(), u"/srv/desk");
}

// The shell mode on the real session file, $TILLON_HOME/.xsession in a test.
class ShellMode : public ::testing::Test {
 protected:
  // The program folder's name would break out of a carelessly quoted shell word.
  ShellMode() : folder_(TestPath(u"it's $(touch hacked) `x` app"_s)), settings_(folder_) {
    WriteFile(JoinPath(folder_, u"Posgate"_s), "#!/bin/sh\necho started \"$@\" > \"$TILLON_HOME/started\"\n",
              true);
  }

  QString Session() { return machine_.SessionFile(); }
  // An empty result means success; any other text reports a failure.
  QString Apply(bool leave) { return SetWinlogonShell(machine_, settings_, leave); }

  const QString former_ = u"#!/bin/sh\nexec desktop-session\n"_s;
  // Must stay declared above settings_, which is built from it: members are initialized in the
  // order of declaration.
  const QString folder_;
  Workstation machine_;
  const CLauncherSettings settings_;
};

TEST_F(ShellMode, TheSessionStartsTheLauncherUntilTheModeIsLeftAndThenHasItsFormerFile) {
  EXPECT_EQ(Session(), TestPath(u".xsession"_s));
  WriteFile(Session(), former_.toUtf8(), true);
  const QFile::Permissions mode = QFile::permissions(Session());
  EXPECT_EQ(Apply(false), u"");
  // The session file is now the mode's own. Were it saved as the former one here, leaving would
  // put the launcher back instead of the desktop.
  EXPECT_EQ(Apply(false), u"") << "saved twice, as the dialog's Apply and OK do";

  const ProcessResult session = RunProcess(Session());
  EXPECT_EQ(session.exit_code, 0) << session.error_output.toStdString();
  // With no arguments "$@" expands to nothing, so the exact text also shows that the session
  // passes none to the launcher.
  EXPECT_EQ(ReadFile(TestPath(u"started"_s)), "started\n");
  EXPECT_FALSE(FileExists(TestPath(u"hacked"_s)));

  EXPECT_EQ(Apply(true), u"");
  EXPECT_EQ(QString::fromUtf8(ReadFile(Session())), former_);
  EXPECT_EQ(QFile::permissions(Session()), mode);
  EXPECT_EQ(Apply(true), u"");
  EXPECT_EQ(QString::fromUtf8(ReadFile(Session())), former_)
      << "the mode, once left, keeps nothing to put back";
}

TEST_F(ShellMode, LeavingTheModeTakesAwayOnlyWhatTheModePut) {
  EXPECT_EQ(Apply(false), u"");
  EXPECT_TRUE(QFile::permissions(Session()) & QFile::ExeOwner);
  EXPECT_EQ(Apply(true), u"");
  EXPECT_FALSE(FileExists(Session())) << "there was none before";

  // The round before ended with the session file removed; leaving again must not repeat that on a
  // file made since.
  WriteFile(Session(), former_.toUtf8(), true);
  EXPECT_EQ(Apply(true), u"");
  EXPECT_EQ(QString::fromUtf8(ReadFile(Session())), former_) << "the user's own file, the mode never entered";
}

TEST_F(ShellMode, AFileThatCannotBeWrittenIsReportedAndTheSessionKeepsItsFile) {
  const struct {
    const char* what;
    QString taken;  // a folder where the file must go
  } faults[] = {
      {"the launcher's batch file", JoinPath(TempFolder(), u"Posgate.sh"_s)},
      {"the copy of the former session file", JoinPath(StateFolder(), u"posgate/xsession.saved"_s)},
  };
  for (const auto& fault : faults) {
    WriteFile(Session(), former_.toUtf8(), true);
    // A folder standing at the file's name blocks the write even for root, whom permission bits
    // would not stop.
    MakeFolders(fault.taken);
    EXPECT_NE(Apply(false), u"") << fault.what;
    EXPECT_EQ(QString::fromUtf8(ReadFile(Session())), former_) << fault.what;
    // Cleared so that the next case meets its own obstacle alone.
    EXPECT_TRUE(QDir(fault.taken).removeRecursively());
  }
}

}  // namespace
}  // namespace tillon::posgate
