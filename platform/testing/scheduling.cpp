#include "platform/testing/scheduling.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/core/text.h"

namespace tillon {
namespace {

QByteArray ReadProc(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

ThreadScheduling SchedulingOf(int process, uint32_t thread) {
  const QByteArray stat = ReadProc(u"/proc/%1/task/%2/stat"_s.arg(process).arg(thread));
  // The name in parentheses may hold blanks; the fields after it, from the state on, do not.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  constexpr int kNice = 19 - 3, kPolicy = 41 - 3;
  EXPECT_GT(fields.size(), kPolicy) << "thread " << thread << " of " << process << " has gone";
  if (fields.size() <= kPolicy) return {thread};
  return {thread, fields[kPolicy].toInt(), fields[kNice].toInt()};
}

std::vector<ThreadScheduling> NamedThreads(int process, const QString& name) {
  std::vector<ThreadScheduling> threads;
  const QString tasks = u"/proc/%1/task"_s.arg(process);
  for (const QString& entry : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (ReadProc(tasks + u'/' + entry + u"/comm").trimmed() == name.toUtf8()) {
      threads.push_back(SchedulingOf(process, entry.toUInt()));
    }
  }
  return threads;
}

}  // namespace tillon
