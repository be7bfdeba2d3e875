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
  for (int n = FirstVersion();; ++n) {
    WriteTaskFile(TaskPath(), TaskLines(n));
    Acknowledge(QByteArray::number(n));
  }
}

TEST(TaskFileKill, AKilledWriterLeavesTheOldFileOrTheNew) {
  WriteTaskFile(TaskPath(), TaskLines(0));
  KillVersionWriter("TaskFileWriter", std::chrono::milliseconds(40), [] {
    const QByteArrayList lines = ReadTaskFile(TaskPath());
    const int found = ParseTaskHeader(lines[0]).name.mid(1).toInt();
    EXPECT_EQ(lines, TaskLines(found));
    return found;
  });
}

}  // namespace
}  // namespace tillon::terminals
