// The log, with a copy of the module registered in the test's folder so that its ini file can
// stand beside it.
#include <QRegularExpression>

#include "host/testing/till_host.h"
#include "platform/automation/com_server.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// Makes one call with a result, one property read, one refused write and one call without a
// result, then compares the whole log with what these should leave. The registration and the ini
// file come before the host starts.
TEST(PortavoLog, EveryAccessAndCallIsLoggedWithItsValues) {
  const QString module = TestPath(u"Portavo.so"_s);
  const QString log = TestPath(u"обмен.log"_s);
  ASSERT_TRUE(QFile::copy(BuildPath(u"lib/Portavo.so"_s), module));
  ASSERT_EQ(SharedLibrary(module).Require<DllRegisterServerFunction>("DllRegisterServer")(), hr::kOk);
  ReplaceFile(TestPath(u"Portavo.ini"_s), ToAnsi(u"[log]\nenable=1\nname="_s + log + u"\n"));
  TillHost host;
  host.Attach("AddIn.Portavo", "p");
  EXPECT_EQ(host.Call("p", "HexConversion", {1, "255", 4}), "00FF");
  host.Get("p", "Version");
  // The refused write must leave no line: the expected log goes from the Version read straight to
  // SetComParam.
  EXPECT_EQ(host.Send({{"on", "p"}, {"set", "Version"}, {"value", "9"}})["ok"],
            false);  // refused before the add-in
  host.Call("p", "SetComParam", {3, 7, 0, 4, 0});
  // The host is finished before its log is read, so the file is complete by then.
  EXPECT_EQ(host.Finish(), 0);

  // "[LEVEL] date [thread] logger - message", here without the date and the thread.
  const QRegularExpression head(uR"(^\[(\w+) *\] \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] )"_s);
  // Keeps the level and drops its brackets and padding: "[INFO ] date time [12] AddIn - text"
  // becomes "INFO AddIn - text".
  const QStringList lines = SplitLines(QString::fromUtf8(ReadFile(log))).replaceInStrings(head, uR"(\1 )"_s);
  // One line for the start, 5 for HexConversion with its 3 parameters, 1 for the property and 7
  // for SetComParam with its 5. An assertion, because lines[0] is read next.
  ASSERT_EQ(lines.size(), 14) << lines.join(u'\n').toStdString();
  EXPECT_THAT(lines[0].toStdString(),
              testing::MatchesRegex("INFO AddIn - Module started. Version: [0-9.]+\\."));
  // HexConversion is called by its English name but logged under its Russian one.
  EXPECT_EQ(lines.mid(1).join(u'\n'),
            uR"(INFO Method ШестнадцатиричноеПреобразование() - Call meth, params:
INFO Method ШестнадцатиричноеПреобразование() - 		0: 1
INFO Method ШестнадцатиричноеПреобразование() - 		1: 255
INFO Method ШестнадцатиричноеПреобразование() - 		2: 4
INFO Method ШестнадцатиричноеПреобразование() - finished, result = 00FF
INFO Property["Version"] - Get: 1.2.0.5
INFO Method SetComParam() - Call proc, params:
INFO Method SetComParam() - 		0: 3
INFO Method SetComParam() - 		1: 7
INFO Method SetComParam() - 		2: 0
INFO Method SetComParam() - 		3: 4
INFO Method SetComParam() - 		4: 0
INFO Method SetComParam() - finished.)"_s);
}

}  // namespace
}  // namespace tillon
