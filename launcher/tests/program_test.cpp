// The program as the cashier starts it, on a machine without a display: the first argument decides
// between the settings dialog and a launch.
#include "launcher/stored_passwords.h"
#include "launcher/tests/launch_fixture.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/session_windows.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "stands/scanner/x_display.h"

namespace tillon::posgate {
namespace {

class PosgateProgram : public LaunchTest {
 protected:
  PosgateProgram() {
    // The program finds its libraries in lib/ beside its own folder, as in an installed tree.
    QFile::link(BuildPath(u"lib"_s), TestPath(u"lib"_s));
    ReplaceFile(App(u"Posgate"_s), ReadFile(BuildPath(u"bin/Posgate"_s)));
    QFile::setPermissions(App(u"Posgate"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Client("finish=EXIT\n");
  }
  // No display: the program's boxes write to the error output.
  ProcessResult Start(const QStringList& arguments) {
    return RunProcess(
        u"env"_s,
        QStringList{u"-u"_s, u"QT_QPA_PLATFORM"_s, u"-u"_s, u"DISPLAY"_s, App(u"Posgate"_s)} + arguments);
  }
};

TEST_F(PosgateProgram, OnlyTheExactFirstArgumentOpensTheSettings) {
  for (const QString& opening : {u"-с"_s, u"-c"_s, u"--config"_s}) {
    const ProcessResult result = Start({opening});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(QString::fromUtf8(result.error_output), HasText(u"нет доступа к дисплею"_s))
        << opening.toStdString();
  }
  EXPECT_TRUE(Runs().empty());
  for (const QStringList& launching : {QStringList{u"-C"_s}, {u"--Config"_s}, {u"-d"_s, u"--config"_s}}) {
    EXPECT_EQ(Start(launching).exit_code, 0);
  }
  EXPECT_EQ(Runs().size(), 3u);
  EXPECT_TRUE(FileExists(Db(u"posgate.log"_s)));
}

// The client under another account. The logon service's rules are a folder of the test's own
// (TILLON_PAM_DIR), whose service checks passwords with the PAM test module pam_matrix against a
// password file of its own; the accounts and their passwords are files of the test's own too, bound
// over the system's in a mount namespace that only the launcher, su and the client see. Nothing is
// preloaded, and nothing of the machine's own logon or accounts is read or changed. A launcher run
// by root starts the client through the service; one run by an ordinary account (nobody) through
// the system's su, which checks the password through its own service against the bound accounts.
// The launcher forks while its other threads run, so the suite runs under the thread checker as well.
enum class Road { kService, kSu };
constexpr Road kRoads[] = {Road::kService, Road::kSu};

std::string RoadName(Road road) { return road == Road::kSu ? "through su" : "through the service"; }

class PosgateAsAnotherAccountThreads : public PosgateProgram {
 protected:
  void SetUp() override {
    // Taking another account's identity needs root's right, which no user namespace of an ordinary
    // user gives to the system's su: a program that sets its user, it runs there without that right.
    // These tests therefore run as root, as ./test does in CI, and fail rather than pass unrun.
    ASSERT_TRUE(AsRoot()) << "the tests of the client under another account run as root: they bind "
                             "accounts of their own over the system's in a mount namespace and run "
                             "the system's su from an ordinary account";
    // The test module lies in the machine's own library folder, which its package names.
    const QString module = JoinPath(TestModules(), u"pam_matrix.so"_s);
    ASSERT_TRUE(FileExists(module)) << "the PAM test module pam_matrix.so is missing (pkg-config "
                                       "--variable=modules pam_wrapper gives its folder)";
    QByteArray service;
    for (const char* kind : {"auth", "account", "session"}) {
      service += kind + QByteArray(" required ") + module.toUtf8() +
                 " passdb=" + TestPath(u"pam/passwords"_s).toUtf8() + "\n";
    }
    WriteFile(TestPath(u"pam/posgate"_s), service);
  }

  static QString TestModules() {
    try {
      const ProcessResult found = RunProcess(u"pkg-config"_s, {u"--variable=modules"_s, u"pam_wrapper"_s});
      return found.exit_code == 0 ? QString::fromUtf8(found.output).trimmed() : QString();
    } catch (const std::exception&) {
      return {};
    }
  }

  // The system's own form of a password's hash, as /etc/shadow holds it.
  static QByteArray ShadowHash(const QString& password) {
    const ProcessResult hashed = RunProcess(u"openssl"_s, {u"passwd"_s, u"-6"_s, u"--"_s, password});
    EXPECT_EQ(hashed.exit_code, 0) << hashed.error_output.toStdString();
    return hashed.output.trimmed();
  }

  PosgateAsAnotherAccountThreads() {
    WriteFile(TestPath(u"pam/passwords"_s), "kassa:secret-1:posgate\n");
    // su wants to know who calls it: the launcher's own account is there too.
    WriteFile(TestPath(u"accounts/passwd"_s),
              "root:x:0:0:root:/root:/bin/sh\nkassa:x:4242:4343:Kassa:/home/kassa:/bin/sh\n"
              "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n");
    WriteFile(TestPath(u"accounts/group"_s),
              "root:x:0:\nkassa:x:4343:\ntill:x:4444:kassa\nnogroup:x:65534:\n");
    WriteFile(TestPath(u"accounts/shadow"_s),
              "root:*:19000:0:99999:7:::\nkassa:" + ShadowHash(u"secret-1"_s) +
                  ":19000:0:99999:7:::\nnobody:*:19000:0:99999:7:::\n");
    QFile::setPermissions(TestPath(u"accounts/shadow"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The client reports who it runs as, with what, what files it holds open, and where it may write.
    WriteFile(App(u"client"_s),
              "#!/bin/sh\n{ id -u; id -g; id -G; env; printf '%s\\n' \"$@\"; "
              "for open in /proc/$$/fd/*; do echo \"open: $(readlink \"$open\")\"; done; } > " +
                  Db(u"client.txt"_s).toUtf8() + "\n",
              true);
    for (const QString& file : {App(u"client"_s), App(u"Posgate"_s)})
      QFile::setPermissions(file, QFileDevice::Permissions(0x7777));
    // The launcher's data folder, made by this test's root, is the launcher's to write too. Sticky,
    // as a shared folder is: a folder that every account may change would refuse the settings.
    QStringList folders{TestPath(), App(), Db()};
    for (QString folder = FolderOf(Ini()); folder.startsWith(TestPath(u"modules"_s));
         folder = FolderOf(folder))
      folders << folder;
    EXPECT_EQ(RunProcess(u"chmod"_s, QStringList{u"1777"_s} + folders).exit_code, 0);
    Set(u"1c"_s, u"exefile1c"_s, App(u"client"_s));
    Set(u"1c"_s, u"runasuser"_s, u"1"_s);
    Set(u"1c"_s, u"runlogin"_s, u"kassa"_s);
  }

  static bool AsRoot() { return UserName() == u"root"; }

  // What runs `command` in a mount namespace of its own that has the test's accounts.
  QStringList WithAccounts(const QStringList& command) {
    const QString bind_accounts =
        u"mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/group && mount --bind \"$3\" /etc/shadow "
        u"&& shift 3 && exec \"$@\""_s;
    return QStringList{u"unshare"_s,
                       u"--mount"_s,
                       u"--propagation"_s,
                       u"private"_s,
                       u"--"_s,
                       u"sh"_s,
                       u"-c"_s,
                       bind_accounts,
                       u"accounts"_s,
                       TestPath(u"accounts/passwd"_s),
                       TestPath(u"accounts/group"_s),
                       TestPath(u"accounts/shadow"_s)} +
           command;
  }

  // What runs the launcher: as root for the service, as nobody for su.
  QStringList Launcher(Road road, const QStringList& environment = {}) {
    QStringList launcher = QStringList{u"env"_s, u"-u"_s, u"QT_QPA_PLATFORM"_s, u"-u"_s, u"DISPLAY"_s} +
                           environment +
                           QStringList{u"TILLON_PAM_DIR=" + TestPath(u"pam"_s), u"TILLON_LAUNCHER_ONLY=1"_s,
                                       App(u"Posgate"_s), u"-d"_s};
    if (road == Road::kSu) {
      // The installation's key, which opens the stored passwords, is the launcher's own.
      if (FileExists(TestPath(u"protection.key"_s))) {
        EXPECT_EQ(RunProcess(u"chown"_s, {u"65534:65534"_s, TestPath(u"protection.key"_s)}).exit_code, 0);
      }
      // Its settings too: one that every account may write would be refused.
      EXPECT_EQ(RunProcess(u"chown"_s, {u"65534:65534"_s, Ini()}).exit_code, 0);
      if (FileExists(Db(u"posgate.log"_s)))
        QFile::setPermissions(Db(u"posgate.log"_s), QFileDevice::Permissions(0x6666));
      launcher =
          QStringList{u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s} + launcher;
    }
    return WithAccounts(launcher);
  }

  ProcessResult StartWith(const QString& password, Road road = Road::kService) {
    Set(u"1c"_s, u"runpassword"_s, SealPassword(password));
    QStringList command = Launcher(road);
    return RunProcess(command.takeFirst(), command);
  }

  // No file that the run left holds the password.
  void ExpectPasswordNowhere(const QByteArray& password) {
    for (const QString& file : {Db(u"posgate.log"_s), Db(u"client.txt"_s), Ini()}) {
      EXPECT_FALSE(TryReadFile(file).value_or(QByteArray()).contains(password)) << file.toStdString();
    }
  }

  QStringList Report() { return QString::fromUtf8(ReadFile(Db(u"client.txt"_s))).split(u'\n'); }
};

TEST_F(PosgateAsAnotherAccountThreads, RefusedAccountsStartNoClientAndSaySo) {
  struct Case {
    QString login, password;
  };
  // "sklad" knows its password but may not log on through the launcher's service, and su finds its
  // password locked.
  WriteFile(TestPath(u"pam/passwords"_s), "kassa:secret-1:posgate\nsklad:secret-1:login\n");
  WriteFile(TestPath(u"accounts/passwd"_s),
            ReadFile(TestPath(u"accounts/passwd"_s)) + "sklad:x:4343:4343:Sklad:/home/sklad:/bin/sh\n");
  WriteFile(TestPath(u"accounts/shadow"_s),
            ReadFile(TestPath(u"accounts/shadow"_s)) + "sklad:!:19000:0:99999:7:::\n");
  for (const Road road : kRoads) {
    // A password that holds a line's end or a NUL is not cut short to the right one before it.
    for (const Case& refused :
         {Case{u"kassa"_s, u"secret-2"_s}, Case{u"kassa"_s, u""_s}, Case{u"nosuch"_s, u"secret-1"_s},
          Case{u"sklad"_s, u"secret-1"_s}, Case{u"kassa"_s, u"secret-1\nsecret-2"_s},
          Case{u"kassa"_s, QString::fromUtf16(u"secret-1\0secret-2", 17)}}) {
      SCOPED_TRACE(RoadName(road) + ": " + refused.login.toStdString() + " " +
                   refused.password.toStdString());
      RemoveFile(Db(u"client.txt"_s));
      Set(u"1c"_s, u"runlogin"_s, refused.login);
      const ProcessResult result = StartWith(refused.password, road);
      ExpectPasswordNowhere(refused.password.toUtf8().isEmpty() ? "secret-1" : refused.password.toUtf8());
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_THAT(QString::fromUtf8(result.error_output),
                  HasText(u"Неизвестное имя пользователя или неверный пароль."_s))
          << result.error_output.toStdString();
      EXPECT_FALSE(FileExists(Db(u"client.txt"_s)));
      EXPECT_TRUE(ReadFile(Db(u"posgate.log"_s))
                      .contains(ToAnsi(u"Неизвестное имя пользователя или неверный пароль.")));
    }
  }
}

TEST_F(PosgateAsAnotherAccountThreads, TheClientRunsUnderTheAccountInItsOwnSession) {
  const ProcessResult result = StartWith(u"secret-1"_s);
  ExpectPasswordNowhere("secret-1");
  ASSERT_EQ(result.exit_code, 0) << result.error_output.toStdString();
  ASSERT_TRUE(FileExists(Db(u"client.txt"_s))) << result.error_output.toStdString();
  const QStringList report = Report();
  ASSERT_GE(report.size(), 3);
  EXPECT_EQ(report[0], u"4242");
  EXPECT_EQ(report[1], u"4343");
  EXPECT_EQ(report[2], u"4343 4444");
  for (const QString& variable : {u"HOME=/home/kassa"_s, u"USER=kassa"_s, u"LOGNAME=kassa"_s,
                                  u"SHELL=/bin/sh"_s, u"HOMEDIR=/home/kassa"_s}) {
    EXPECT_TRUE(report.contains(variable)) << variable.toStdString();
  }
  // The launcher's own environment stays with the launcher.
  EXPECT_FALSE(report.contains(u"TILLON_LAUNCHER_ONLY=1"_s));
  EXPECT_FALSE(report.join(u'\n').contains(u"TILLON_PAM_DIR"));
  EXPECT_TRUE(report.contains(u"ENTERPRISE"_s));
  // The launcher holds its log open while the client runs; the client does not get it.
  EXPECT_TRUE(report.contains(u"open: " + Db(u"client.txt"_s)));
  EXPECT_FALSE(report.contains(u"open: " + Db(u"posgate.log"_s)));
}

// Run by an ordinary account, the launcher starts the client through su, and every text of the
// settings reaches the client as the one argument it is: nothing of it is run by the shell.
TEST_F(PosgateAsAnotherAccountThreads, ALauncherWithoutRootsRightStartsTheClientThroughSu) {
  const QString user = u"Кассир \"1\" $(touch " + Db(u"ran"_s) + u") `touch " + Db(u"ran"_s) + u"`";
  const QString password = u"a b; touch " + Db(u"ran"_s) + u" 'c' \\ $HOME *";
  Set(u"1c"_s, u"bduser"_s, user);
  Set(u"1c"_s, u"bdpass"_s, password);
  const ProcessResult result = StartWith(u"secret-1"_s, Road::kSu);
  ExpectPasswordNowhere("secret-1");
  ASSERT_EQ(result.exit_code, 0) << result.error_output.toStdString();
  ASSERT_TRUE(FileExists(Db(u"client.txt"_s))) << result.error_output.toStdString();
  const QStringList report = Report();
  ASSERT_GE(report.size(), 3);
  EXPECT_EQ(report[0], u"4242");
  EXPECT_EQ(report[1], u"4343");
  EXPECT_EQ(report[2], u"4343 4444");
  for (const QString& variable :
       {u"HOME=/home/kassa"_s, u"USER=kassa"_s, u"LOGNAME=kassa"_s, u"SHELL=/bin/sh"_s}) {
    EXPECT_TRUE(report.contains(variable)) << variable.toStdString();
  }
  const qsizetype first = report.indexOf(u"ENTERPRISE"_s);
  ASSERT_GE(first, 0) << report.join(u'\n').toStdString();
  const QStringList args = report.mid(first, 7);
  EXPECT_THAT(args, testing::ElementsAre(u"ENTERPRISE"_s, u"/F"_s, Db(), u"/N"_s, user, u"/P"_s, password));
  EXPECT_FALSE(FileExists(Db(u"ran"_s)));
  EXPECT_FALSE(report.join(u'\n').contains(u"TILLON_"));
  // Neither the launcher's log nor the terminal that su asked on reaches the client: it holds its
  // own report, the script that the shell reads, and the launcher's input and outputs alone.
  EXPECT_TRUE(report.contains(u"open: " + Db(u"client.txt"_s)));
  EXPECT_FALSE(report.contains(u"open: " + Db(u"posgate.log"_s)));
  EXPECT_FALSE(report.join(u'\n').contains(u"open: /dev/pts/")) << report.join(u'\n').toStdString();
  for (const QString& line : report) {
    if (!line.startsWith(u"open: ")) continue;
    const QString open = line.mid(6);
    EXPECT_TRUE(open == Db(u"client.txt"_s) || open == App(u"client"_s) || open.startsWith(u"pipe:") ||
                open == u"/dev/null")
        << line.toStdString();
  }
}

// Root's shell on a terminal of the test's own starts the launcher, and the client under another
// account (nobody, through the service; kassa, through su from nobody's launcher) tries to push a
// line into that terminal for the shell to run once the launcher has ended. The client is in a
// session of its own with no controlling terminal, holds none of the launcher's terminals, and every
// push fails: the shell reads nothing and runs nothing of it.
TEST_F(PosgateAsAnotherAccountThreads, TheClientHasASessionOfItsOwnAndNoneOfTheLaunchersTerminal) {
  WriteFile(TestPath(u"pam/passwords"_s), "kassa:secret-1:posgate\nnobody:secret-1:posgate\n");
  const QString pushed = Db(u"pushed-by-the-client"_s);
  WriteFile(App(u"client"_s),
            "#!/usr/bin/python3\n"
            "import fcntl, os, termios\n"
            "line = b'touch " +
                pushed.toUtf8() +
                "\\n'\n"
                "report = ['uid %d pid %d sid %d' % (os.getuid(), os.getpid(), os.getsid(0))]\n"
                "stat = open('/proc/self/stat').read()\n"
                "report.append('tty %s' % stat[stat.rindex(')') + 2:].split()[4])\n"
                "def push(name, fd):\n"
                "    try:\n"
                "        for byte in line: fcntl.ioctl(fd, termios.TIOCSTI, bytes([byte]))\n"
                "        report.append(name + ' pushed')\n"
                "    except OSError as e:\n"
                "        report.append(name + ' refused ' + os.strerror(e.errno))\n"
                "for fd in (0, 1, 2):\n"
                "    report.append('fd %d %s' % (fd, os.readlink('/proc/self/fd/%d' % fd)))\n"
                "    push('fd %d' % fd, fd)\n"
                "try:\n"
                "    push('/dev/tty', os.open('/dev/tty', os.O_RDWR))\n"
                "except OSError as e:\n"
                "    report.append('/dev/tty refused ' + os.strerror(e.errno))\n"
                "open('" +
                Db(u"client.txt"_s).toUtf8() + "', 'w').write('\\n'.join(report) + '\\n')\n",
            true);
  QFile::setPermissions(App(u"client"_s), QFileDevice::Permissions(0x7755));
  for (const Road road : kRoads) {
    SCOPED_TRACE(RoadName(road));
    RemoveFile(Db(u"client.txt"_s));
    RemoveFile(Db(u"shell-read.txt"_s));
    RemoveFile(pushed);
    Set(u"1c"_s, u"runlogin"_s, road == Road::kService ? u"nobody"_s : u"kassa"_s);
    Set(u"1c"_s, u"runpassword"_s, SealPassword(u"secret-1"_s));
    PseudoTerminal terminal(PseudoTerminal::Line::kTyped);
    // The shell, in a session of its own whose terminal is the test's, runs the launcher and then
    // the line that waits on its terminal, as an interactive shell of root's would.
    const QString shell = u"printf '%s' $$ > '"_s + Db(u"shell.pid"_s) +
                          u"'; \"$@\"; IFS= read -r -t 1 line; printf '%s' \"$line\" > '"_s +
                          Db(u"shell-read.txt"_s) + u"'; eval \"$line\""_s;
    ChildProcess root_shell(u"sh"_s,
                            QStringList{u"-c"_s, u"exec <>\"$0\" >&0 2>&0 setsid -c bash -c \"$@\""_s,
                                        terminal.DevicePath(), shell, u"shell"_s} +
                                Launcher(road),
                            ProcessOptions{.input = ChildStream::kDiscarded,
                                           .output = ChildStream::kDiscarded,
                                           .error_output = ChildStream::kDiscarded});
    QByteArray shown;
    const Deadline limit = Deadline::After(60s);
    while (!root_shell.Wait(Deadline::After(10ms)) && !limit.Passed()) {
      shown += terminal.ReadSome(4096, Deadline::After(10ms));
    }
    ASSERT_TRUE(root_shell.Wait(Deadline::After(0ms)).has_value())
        << "the shell did not end: " << shown.toStdString();
    ASSERT_TRUE(FileExists(Db(u"client.txt"_s))) << shown.toStdString();
    const QStringList report = Report();
    const QStringList ids = report.value(0).split(u' ');
    ASSERT_EQ(ids.size(), 6) << report.join(u'\n').toStdString();
    EXPECT_EQ(ids[1], road == Road::kService ? u"65534" : u"4242");
    // Its own session: it leads it, and that is not the shell's, which the terminal's session is.
    EXPECT_EQ(ids[5], ids[3]);
    EXPECT_NE(ids[5], QString::fromUtf8(ReadFile(Db(u"shell.pid"_s))));
    EXPECT_EQ(report.value(1), u"tty 0") << "a controlling terminal";
    for (const QString& line : report) {
      if (line.startsWith(u"fd ") && line.count(u' ') == 2) {
        EXPECT_FALSE(line.contains(u"/dev/pts/")) << line.toStdString();
      }
      EXPECT_FALSE(line.endsWith(u" pushed")) << line.toStdString();
    }
    EXPECT_TRUE(report.contains(u"/dev/tty refused No such device or address"_s))
        << report.join(u'\n').toStdString();
    EXPECT_EQ(ReadFile(Db(u"shell-read.txt"_s)), "") << "root's shell read a line that it did not type";
    EXPECT_FALSE(FileExists(pushed)) << "root's shell ran the client's line";
  }
}

// Every start of the client runs as the account that the settings name, in a session of its own:
// the re-index after a run that left its markers, a maintenance task's, and a script's "1c" line,
// as well as the cashier's own. Root never runs the client over the database folder, which is the
// account's, and whose configuration the account may change.
TEST_F(PosgateAsAnotherAccountThreads, EveryStartOfTheClientRunsAsTheAccountInItsOwnSession) {
  WriteFile(TestPath(u"pam/passwords"_s), "nobody:secret-1:posgate\n");
  const QString record = Db(u"starts.txt"_s);
  WriteFile(App(u"client"_s),
            "#!/usr/bin/python3\n"
            "import os, sys\n"
            "open('" +
                record.toUtf8() +
                "', 'a').write('%d %d %d %d %s\\n' % (os.getuid(), os.getgid(), os.getpid(), os.getsid(0), "
                "' '.join(sys.argv[1:])))\n",
            true);
  QFile::setPermissions(App(u"client"_s), QFileDevice::Permissions(0x7755));
  // A task's script of root's own, run before the start; a task that runs the client in enterprise
  // mode; and markers of a run that did not end normally, which ask for a re-index.
  WriteFile(App(u"tasks.run"_s), "1c enterprise FROM-SCRIPT\r\n");
  QFile::setPermissions(App(u"tasks.run"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const auto task = [&](int slot, int kind, const QString& command) {
    const QString index = QString::number(slot);
    Set(u"proc_shedule"_s, u"regtask_opertype_" + index, QString::number(kind));
    Set(u"proc_shedule"_s, u"regtask_runtype_" + index, u"0"_s);
    Set(u"proc_shedule"_s, u"regtask_shedule_" + index, u"0"_s);
    Set(u"proc_shedule"_s, u"regtask_cmdstr_" + index, command);
  };
  task(0, 8, App(u"tasks.run"_s));
  task(1, 3, u"FROM-TASK"_s);
  ReplaceFile(Db(u"1.xfn"_s), "Start at 16.05.2024 09:00:00");
  Set(u"1c"_s, u"runlogin"_s, u"nobody"_s);
  EXPECT_EQ(RunProcess(u"chown"_s, {u"-R"_s, u"65534:65534"_s, Db()}).exit_code, 0);
  const ProcessResult result = StartWith(u"secret-1"_s);
  ExpectPasswordNowhere("secret-1");
  ASSERT_EQ(result.exit_code, 0) << result.error_output.toStdString();

  const QStringList starts = QString::fromUtf8(ReadFile(record)).split(u'\n', Qt::SkipEmptyParts);
  const auto started = [&](const QString& mark) {
    return std::count_if(starts.begin(), starts.end(),
                         [&](const QString& line) { return line.contains(mark); });
  };
  EXPECT_EQ(starts.size(), 4) << starts.join(u'\n').toStdString();
  EXPECT_EQ(started(u" FROM-SCRIPT"_s), 1);
  EXPECT_EQ(started(u" FROM-TASK"_s), 1);
  EXPECT_EQ(started(u"CONFIG /F "_s), 1) << "the re-index";
  EXPECT_EQ(started(u"/IBCheckAndRepair -ReIndex"_s), 1);
  for (const QString& line : starts) {
    const QStringList ids = line.split(u' ');
    ASSERT_GE(ids.size(), 5) << line.toStdString();
    EXPECT_EQ(ids[0], u"65534") << line.toStdString();
    EXPECT_EQ(ids[1], u"65534") << line.toStdString();
    EXPECT_EQ(ids[3], ids[2]) << "not a session of its own: " << line.toStdString();
  }
}

// A client that the account may not run is a start that failed, on both roads, and says so: one
// that the account may not open, and one whose interpreter is missing, which only the start itself
// finds out.
TEST_F(PosgateAsAnotherAccountThreads, AClientTheAccountMayNotRunIsAFailedStart) {
  const QByteArray client = ReadFile(App(u"client"_s));
  for (const bool interpreter_missing : {false, true}) {
    if (interpreter_missing) {
      WriteFile(App(u"client"_s), "#!/nonexistent/sh\n" + client, true);
      QFile::setPermissions(App(u"client"_s), QFileDevice::Permissions(0x7755));
    } else {
      QFile::setPermissions(App(u"client"_s),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    for (const Road road : kRoads) {
      SCOPED_TRACE(RoadName(road) + (interpreter_missing ? ", no interpreter" : ", no right"));
      RemoveFile(Db(u"posgate.log"_s));
      const ProcessResult result = StartWith(u"secret-1"_s, road);
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_THAT(QString::fromUtf8(result.error_output), HasText(u"Ошибка запуска " + App(u"client"_s)))
          << result.error_output.toStdString();
      EXPECT_FALSE(FileExists(Db(u"client.txt"_s)));
      EXPECT_TRUE(FromAnsi(ReadFile(Db(u"posgate.log"_s))).contains(u"Ошибка запуска " + App(u"client"_s)));
      // Nothing of the client's wait: no finish file was looked for.
      EXPECT_FALSE(FromAnsi(ReadFile(Db(u"posgate.log"_s))).contains(u"FOUND FINISH FLAG"));
    }
  }
}

// A password reaches the account as it is on both roads, though a terminal would take some of its
// characters for keys: one that ends su, one that ends or wipes the line, a return, one that stops
// the output, and letters of any alphabet after a leading minus.
TEST_F(PosgateAsAnotherAccountThreads, APasswordReachesTheAccountByteForByte) {
  const QString password = u"-Пароль \x03\x04\x15\x7f\x16\x17\x12\x1a\x1c\r\x13 'q' \"$x\"\t€"_s;
  WriteFile(TestPath(u"pam/passwords"_s), "kassa:" + password.toUtf8() + ":posgate\n");
  WriteFile(TestPath(u"accounts/shadow"_s), "root:*:19000:0:99999:7:::\nkassa:" + ShadowHash(password) +
                                                ":19000:0:99999:7:::\nnobody:*:19000:0:99999:7:::\n");
  for (const Road road : kRoads) {
    SCOPED_TRACE(RoadName(road));
    RemoveFile(Db(u"client.txt"_s));
    const ProcessResult result = StartWith(password, road);
    ExpectPasswordNowhere(password.toUtf8());
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_TRUE(FileExists(Db(u"client.txt"_s))) << result.error_output.toStdString();
    EXPECT_EQ(Report().value(0), u"4242");
  }
}

// A client that su started and that stays after its finish word, deaf to being asked to end, is
// ended all the same, and the launcher goes on once it is gone.
TEST_F(PosgateAsAnotherAccountThreads, AClientStartedThroughSuIsEndedAfterItsFinishWord) {
  Set(u"cassier"_s, u"waittime"_s, u"1"_s);
  WriteFile(App(u"client"_s),
            "#!/bin/sh\necho $$ > " + Db(u"client.pid"_s).toUtf8() + "\nprintf '   EXIT' > " +
                Db(u"2.zfn"_s).toUtf8() + "\ntrap '' TERM HUP\nexec sleep 120\n",
            true);
  const Deadline late = Deadline::After(60s);
  const ProcessResult result = StartWith(u"secret-1"_s, Road::kSu);
  EXPECT_FALSE(late.Passed()) << "the launcher waited for the client to end by itself";
  EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
  ASSERT_TRUE(FileExists(Db(u"client.pid"_s))) << result.error_output.toStdString();
  const QString pid = QString::fromUtf8(ReadFile(Db(u"client.pid"_s))).trimmed();
  const auto state = TryReadFile(u"/proc/" + pid + u"/stat");
  EXPECT_TRUE(!state || state->contains(") Z ")) << "the client still runs: " << state->toStdString();
  EXPECT_TRUE(ReadFile(Db(u"posgate.log"_s)).contains("FOUND FINISH FLAG"));
}

// The client under another account opens its windows on the cashier's display, which admits only
// the holders of the session's cookie: the launcher has the display admit the account, and gives
// it no cookie file it cannot read.
TEST_F(PosgateAsAnotherAccountThreads, TheClientOpensTheCashiersDisplay) {
  // One cookie for every display of this machine, in the format of the cookie files.
  QByteArray cookie;
  const auto field = [&](const QByteArray& bytes) {
    cookie += char(bytes.size() >> 8);
    cookie += char(bytes.size() & 0xff);
    cookie += bytes;
  };
  cookie += "\xff\xff";  // any family
  field({});
  field({});
  field("MIT-MAGIC-COOKIE-1");
  field(QByteArray::fromHex("00112233445566778899aabbccddeeff"));
  WriteFile(TestPath(u"display/cookie"_s), cookie);
  QFile::setPermissions(TestPath(u"display"_s), QFileDevice::Permissions(0x7755));
  WriteFile(
      App(u"client"_s),
      "#!/bin/sh\n{ echo \"cookie: $XAUTHORITY\"; xdotool getdisplaygeometry 2>&1; echo \"code: $?\"; } > " +
          Db(u"client.txt"_s).toUtf8() + "\n",
      true);
  // Whether a program of the account opens the display with no cookie, as the client does.
  const auto account_opens = [&](const XDisplay& display) {
    QStringList command = WithAccounts(
        {u"setpriv"_s, u"--reuid=4242"_s, u"--regid=4343"_s, u"--clear-groups"_s, u"env"_s, u"-u"_s,
         u"XAUTHORITY"_s, u"DISPLAY="_s + display.Name(), u"xdotool"_s, u"getdisplaygeometry"_s});
    return RunProcess(command.takeFirst(), command).exit_code == 0;
  };
  struct Case {
    Road road;
    bool granted_before;  // the display admitted the account before the launcher came
  };
  for (const Case& c : {Case{Road::kService, false}, Case{Road::kSu, false}, Case{Road::kService, true}}) {
    const Road road = c.road;
    SCOPED_TRACE(RoadName(road) + (c.granted_before ? ", granted before" : ""));
    RemoveFile(Db(u"client.txt"_s));
    // A server of each road's own, which knows the account as the system of a till does.
    XDisplay display(TestPath(u"display/cookie"_s), WithAccounts({}));
    EXPECT_FALSE(account_opens(display));
    const QByteArray own_display = qgetenv("DISPLAY"), own_cookie = qgetenv("XAUTHORITY");
    if (c.granted_before) {
      qputenv("DISPLAY", display.Name().toUtf8());
      qputenv("XAUTHORITY", QFile::encodeName(TestPath(u"display/cookie"_s)));
      ASSERT_TRUE(GrantDisplay(u"kassa"_s));
      ASSERT_TRUE(account_opens(display));
    }
    // The cookie file is the launcher's alone.
    const QString copy = TestPath(u"display/cookie-"_s + QString::number(static_cast<int>(road)));
    WriteFile(copy, cookie);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (road == Road::kSu) {
      ASSERT_EQ(RunProcess(u"chown"_s, {u"65534:65534"_s, copy}).exit_code, 0);
    }
    Set(u"1c"_s, u"runpassword"_s, SealPassword(u"secret-1"_s));
    QStringList command = Launcher(road, {u"DISPLAY="_s + display.Name(), u"XAUTHORITY="_s + copy});
    ChildProcess launcher(command.takeFirst(), command,
                          ProcessOptions{.input = ChildStream::kDiscarded,
                                         .output = ChildStream::kDiscarded,
                                         .error_output = ChildStream::kPiped});
    const QByteArray errors = launcher.ReadAllErrors(Deadline::After(60s));
    if (!launcher.Wait(Deadline::After(5s))) {
      launcher.Kill();
      FAIL() << "the launcher did not end: " << errors.toStdString()
             << ReadFile(Db(u"posgate.log"_s)).toStdString();
    }
    ASSERT_TRUE(FileExists(Db(u"client.txt"_s))) << errors.toStdString();
    const QString report = QString::fromUtf8(ReadFile(Db(u"client.txt"_s)));
    EXPECT_THAT(report, HasText(u"cookie: \n"_s));
    EXPECT_THAT(report, HasText(u"640 480\ncode: 0"_s)) << report.toStdString();
    // The launcher's grant ended with the client; one that was there before it stays.
    EXPECT_EQ(account_opens(display), c.granted_before);
    if (c.granted_before) {
      EXPECT_TRUE(EndDisplayGrant(u"kassa"_s));
      EXPECT_FALSE(account_opens(display));
      qputenv("DISPLAY", own_display);
      qputenv("XAUTHORITY", own_cookie);
    }
  }
}

// The process that the launcher watches is the client's own on both roads: the client's window,
// which names its process, is the one that the launcher brings back to the front once another
// window took it.
TEST_F(PosgateAsAnotherAccountThreads, TheClientsWindowIsBroughtBackByItsProcess) {
  constexpr char16_t kMain[] = u"1С:Предприятие — Касса";
  Set(u"1c"_s, u"exefile1c"_s, BuildPath(u"bin/1cv8"_s));
  Set(u"advancedparams"_s, u"restorewindowtime"_s, u"1"_s);
  Set(u"1c"_s, u"runpassword"_s, SealPassword(u"secret-1"_s));
  for (const Road road : kRoads) {
    SCOPED_TRACE(RoadName(road));
    XDisplay display({}, WithAccounts({}));
    display.StartWindowManager();
    Client("finish=EXIT\nrun_ms=8000\nwindow=" + QString::fromUtf16(kMain).toUtf8() + "\n");
    // The stand under the account reads what to do.
    QFile::setPermissions(Db(u"1cv8-stand.ini"_s), QFileDevice::Permissions(0x6644));
    QStringList command = Launcher(road, {u"DISPLAY="_s + display.Name()});
    ChildProcess launcher(command.takeFirst(), command,
                          ProcessOptions{.input = ChildStream::kDiscarded,
                                         .output = ChildStream::kDiscarded,
                                         .error_output = ChildStream::kDiscarded});
    uint64_t main = 0;
    ASSERT_TRUE(Eventually([&] {
      return (main = TestWindow::Find(display.Name(), QString::fromUtf16(kMain))) != 0;
    })) << "the client shows no window: "
        << TryReadFile(Db(u"posgate.log"_s)).value_or("").toStdString();
    TestWindow other({.display = display.Name(), .caption = u"Почта"_s, .process_id = 1});
    other.Activate();
    EXPECT_TRUE(TestWindow::AwaitActive(display.Name(), main));
    EXPECT_TRUE(launcher.Wait(Deadline::After(30s)).has_value());
    ASSERT_FALSE(Runs().empty());
    EXPECT_THAT(FromAnsi(ReadFile(Db(u"posgate.log"_s))),
                HasText(u"Восстановление окон: Главное: " + QString::number(main)));
    RemoveFile(Db(u"posgate.log"_s));
  }
}

}  // namespace
}  // namespace tillon::posgate
