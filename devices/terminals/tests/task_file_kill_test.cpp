// A task form file written again and again while the writer is killed at a random moment: the file
// read afterwards is always whole, the last one acknowledged or the one after it.
#include <QFile>

#include "devices/terminals/task_form_file.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon::terminals {
namespace {

using namespace Qt::StringLiterals;

// Write n holds n % 16 + 1 fields under a header named "F" and n.
QByteArrayList TaskLines(int n) {
  TaskHeader header;
  header.name = "F" + QByteArray::number(n % 10000000);
  QByteArrayList lines{TaskHeaderLine(header)};
  for (int i = 0; i <= n % 16; ++i) lines << NewTaskField();
  return lines;
}

QString TaskPath() { return TestPath(u"task.otf"_s); }

TILLON_TEST_CHILD(TaskFileWriter) {
  Acknowledge("ready");
  for (int n = qEnvironmentVariableIntValue("TASK_NEXT");; ++n) {
    WriteTaskFile(TaskPath(), TaskLines(n));
    Acknowledge(QByteArray::number(n));
  }
}

TEST(TaskFileKill, AKilledWriterLeavesTheOldFileOrTheNew) {
  const uint32_t seed = KillSeed();
  SCOPED_TRACE(testing::Message() << "TILLON_TEST_SEED=" << seed);
  std::mt19937 random(seed);
  WriteTaskFile(TaskPath(), TaskLines(0));
  int acknowledged = 0;
  for (int kill = 0; kill < 30; ++kill) {
    const QByteArrayList written =
        RunUntilKilled("TaskFileWriter", random, std::chrono::milliseconds(40),
                       {.environment = {{u"TASK_NEXT"_s, QString::number(acknowledged + 1)}}});
    if (!written.isEmpty()) acknowledged = written.last().toInt();
    QByteArrayList lines;
    ASSERT_NO_THROW(lines = ReadTaskFile(TaskPath())) << "kill " << kill;
    const TaskHeader header = ParseTaskHeader(lines[0]);
    const int found = header.name.mid(1).toInt();
    ASSERT_GE(found, acknowledged) << "an acknowledged file is lost after kill " << kill;
    ASSERT_LE(found, acknowledged + 1) << "kill " << kill;
    ASSERT_EQ(lines, TaskLines(found)) << "kill " << kill;
    acknowledged = found;
  }
  EXPECT_GT(acknowledged, 0) << "no write was acknowledged before a kill";
}

}  // namespace
}  // namespace tillon::terminals
