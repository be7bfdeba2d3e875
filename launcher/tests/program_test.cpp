// The program as the cashier starts it, on a machine without a display: the first argument decides
// between the settings dialog and a launch.
#include "launcher/tests/launch_fixture.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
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

}  // namespace
}  // namespace tillon::posgate
