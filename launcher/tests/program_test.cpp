// The program as the cashier starts it, on a machine without a display: the first argument decides
// between the settings dialog and a launch.
#include "launcher/stored_passwords.h"
#include "launcher/tests/launch_fixture.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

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
// password file of its own; the accounts are files of the test's own too, bound over the system's
// in a mount namespace that only the launcher and its client see. Nothing is preloaded, and nothing
// of the machine's own logon or accounts is read or changed. The launcher forks the client while
// its other threads run, so the suite runs under the thread checker as well.
class PosgateAsAnotherAccountThreads : public PosgateProgram {
 protected:
  void SetUp() override {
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

  PosgateAsAnotherAccountThreads() {
    WriteFile(TestPath(u"pam/passwords"_s), "kassa:secret-1:posgate\n");
    WriteFile(TestPath(u"accounts/passwd"_s),
              "root:x:0:0:root:/root:/bin/sh\nkassa:x:4242:4343:Kassa:/home/kassa:/bin/sh\n");
    WriteFile(TestPath(u"accounts/group"_s), "root:x:0:\nkassa:x:4343:\ntill:x:4444:kassa\n");
    // The client reports who it runs as, with what, what files it holds open, and where it may write.
    WriteFile(App(u"client"_s),
              "#!/bin/sh\n{ id -u; id -g; id -G; env; printf '%s\\n' \"$@\"; "
              "for open in /proc/$$/fd/*; do echo \"open: $(readlink \"$open\")\"; done; } > " +
                  Db(u"client.txt"_s).toUtf8() + "\n",
              true);
    for (const QString& folder : {TestPath(), App(), Db(), App(u"client"_s), App(u"Posgate"_s)}) {
      QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    }
    Set(u"1c"_s, u"exefile1c"_s, App(u"client"_s));
    Set(u"1c"_s, u"runasuser"_s, u"1"_s);
    Set(u"1c"_s, u"runlogin"_s, u"kassa"_s);
  }

  static bool AsRoot() { return UserName() == u"root"; }

  // `as` runs the launcher under another identity (setpriv's options). Root binds the accounts in a
  // mount namespace; any other user does it as root of a user namespace of its own, and runs the
  // launcher under its own identity again in a second one inside, as an ordinary user.
  ProcessResult StartWith(const QString& password, const QStringList& as = {}) {
    Set(u"1c"_s, u"runpassword"_s, SealPassword(password));
    QStringList launcher{u"env"_s,
                         u"-u"_s,
                         u"QT_QPA_PLATFORM"_s,
                         u"-u"_s,
                         u"DISPLAY"_s,
                         u"TILLON_PAM_DIR=" + TestPath(u"pam"_s),
                         u"TILLON_LAUNCHER_ONLY=1"_s,
                         App(u"Posgate"_s),
                         u"-d"_s};
    if (!as.isEmpty()) launcher = QStringList{u"setpriv"_s} + as + launcher;
    QStringList namespaces{u"--mount"_s, u"--propagation"_s, u"private"_s};
    if (!AsRoot()) {
      const auto id = [](const QString& option) {
        return QString::fromUtf8(RunProcess(u"id"_s, {option}).output).trimmed();
      };
      launcher = QStringList{u"unshare"_s, u"--user"_s, u"--map-user=" + id(u"-u"_s),
                             u"--map-group=" + id(u"-g"_s), u"--"_s} +
                 launcher;
      namespaces.prepend(u"--map-root-user"_s);
      namespaces.prepend(u"--user"_s);
    }
    // Binds the accounts, then runs what follows them.
    const QString bind_accounts =
        u"mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/group && shift 2 && exec \"$@\""_s;
    return RunProcess(u"unshare"_s,
                      namespaces +
                          QStringList{u"--"_s, u"sh"_s, u"-c"_s, bind_accounts, u"accounts"_s,
                                      TestPath(u"accounts/passwd"_s), TestPath(u"accounts/group"_s)} +
                          launcher);
  }

  // A launcher without root's right says so, tries no password and starts no client.
  void ExpectOnlyRootMayStart(const ProcessResult& result, const QString& login) {
    EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
    EXPECT_THAT(QString::fromUtf8(result.error_output),
                HasText(u"Запуск программы от имени пользователя \"" + login +
                        u"\" возможен, только когда программа запуска работает от имени root"));
    EXPECT_FALSE(FileExists(Db(u"client.txt"_s)));
  }

  // No file that the run left holds the password.
  void ExpectPasswordNowhere(const QByteArray& password) {
    for (const QString& file : {Db(u"posgate.log"_s), Db(u"client.txt"_s), App(u"Posgate.ini"_s)}) {
      EXPECT_FALSE(TryReadFile(file).value_or(QByteArray()).contains(password)) << file.toStdString();
    }
  }
};

// Without root's right the launcher tries no password of an account it knows; one it does not know
// is left to the service, which refuses it.
TEST_F(PosgateAsAnotherAccountThreads, RefusedAccountsStartNoClientAndSaySo) {
  struct Case {
    QString login, password;
    bool known;
  };
  // "sklad" knows its password but may not log on through the launcher's service.
  WriteFile(TestPath(u"pam/passwords"_s), "kassa:secret-1:posgate\nsklad:secret-1:login\n");
  WriteFile(TestPath(u"accounts/passwd"_s),
            ReadFile(TestPath(u"accounts/passwd"_s)) + "sklad:x:4343:4343:Sklad:/home/sklad:/bin/sh\n");
  for (const Case& refused :
       {Case{u"kassa"_s, u"secret-2"_s, true}, Case{u"kassa"_s, u""_s, true},
        Case{u"nobody"_s, u"secret-1"_s, false}, Case{u"sklad"_s, u"secret-1"_s, true}}) {
    SCOPED_TRACE(refused.login.toStdString() + " " + refused.password.toStdString());
    Set(u"1c"_s, u"runlogin"_s, refused.login);
    const ProcessResult result = StartWith(refused.password);
    ExpectPasswordNowhere(refused.password.toUtf8().isEmpty() ? "secret-1" : refused.password.toUtf8());
    if (!AsRoot() && refused.known) {
      ExpectOnlyRootMayStart(result, refused.login);
      continue;
    }
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(QString::fromUtf8(result.error_output),
                HasText(u"Неизвестное имя пользователя или неверный пароль."_s))
        << result.error_output.toStdString();
    EXPECT_FALSE(FileExists(Db(u"client.txt"_s)));
    EXPECT_TRUE(ReadFile(Db(u"posgate.log"_s))
                    .contains(ToAnsi(u"Неизвестное имя пользователя или неверный пароль.")));
  }
}

// Run by another user than root, the launcher may not take the account's identity, and says so.
TEST_F(PosgateAsAnotherAccountThreads, TheClientRunsUnderTheAccountInItsOwnSession) {
  const ProcessResult result = StartWith(u"secret-1"_s);
  ExpectPasswordNowhere("secret-1");
  if (!AsRoot()) {
    ExpectOnlyRootMayStart(result, u"kassa"_s);
    return;
  }
  ASSERT_EQ(result.exit_code, 0) << result.error_output.toStdString();
  ASSERT_TRUE(FileExists(Db(u"client.txt"_s))) << result.error_output.toStdString();
  const QStringList report = QString::fromUtf8(ReadFile(Db(u"client.txt"_s))).split(u'\n');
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

TEST_F(PosgateAsAnotherAccountThreads, ALauncherWithoutRootsRightSaysSoAndStartsNoClient) {
  // Run by root, the test gives the launcher an ordinary account of its own.
  QStringList as;
  if (AsRoot()) {
    as = {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s};
    QFile::setPermissions(App(u"Posgate.ini"_s), QFileDevice::Permissions(0x6666));
  }
  ExpectOnlyRootMayStart(StartWith(u"secret-1"_s, as), u"kassa"_s);
  ExpectPasswordNowhere("secret-1");
}

}  // namespace
}  // namespace tillon::posgate
