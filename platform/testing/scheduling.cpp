#include "platform/testing/scheduling.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <optional>

#include "platform/core/text.h"

namespace tillon {
namespace {

QByteArray ReadProc(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The scheduling of a thread, or nothing once the thread has gone.
std::optional<ThreadScheduling> ReadScheduling(int process, uint32_t thread) {
  const QByteArray stat = ReadProc(u"/proc/%1/task/%2/stat"_s.arg(process).arg(thread));
  // The name in parentheses may hold blanks; the fields after it, from the state on, do not.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  constexpr int kNice = 19 - 3, kPolicy = 41 - 3;
  if (fields.size() <= kPolicy) return std::nullopt;
  return ThreadScheduling{thread, fields[kPolicy].toInt(), fields[kNice].toInt()};
}

}  // namespace

ThreadScheduling SchedulingOf(int process, uint32_t thread) {
  const std::optional<ThreadScheduling> scheduling = ReadScheduling(process, thread);
  EXPECT_TRUE(scheduling) << "thread " << thread << " of " << process << " has gone";
  return scheduling.value_or(ThreadScheduling{thread});
}

std::vector<ThreadScheduling> NamedThreads(int process, const QString& name) {
  std::vector<ThreadScheduling> threads;
  const QString tasks = u"/proc/%1/task"_s.arg(process);
  for (const QString& entry : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (ReadProc(tasks + u'/' + entry + u"/comm").trimmed() != name.toUtf8()) continue;
    // A thread that ends between the list and its files is no longer one of them.
    if (const auto scheduling = ReadScheduling(process, entry.toUInt())) threads.push_back(*scheduling);
  }
  return threads;
}

}  // namespace tillon
