#include <signal.h>

#include <QDir>

#include "platform/core/text.h"
#include "platform/io/process_list.h"
#include "platform/storage/files.h"

namespace tillon {

namespace {

// The program's name from its first argument, which any user may read, else from the kernel's
// short name, which is cut at 15 bytes.
QString ProgramNameOf(const QString& folder) {
  if (const auto arguments = TryReadFile(folder + u"/cmdline"); arguments && !arguments->isEmpty()) {
    const QString program = QString::fromLocal8Bit(arguments->left(arguments->indexOf('\0')));
    const QString name = program.mid(program.lastIndexOf(u'/') + 1);
    if (!name.isEmpty()) return name;
  }
  if (const auto name = TryReadFile(folder + u"/comm")) return QString::fromLocal8Bit(name->trimmed());
  return {};
}

}  // namespace

std::vector<RunningProcess> RunningProcesses() {
  std::vector<RunningProcess> processes;
  const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool number = false;
    const uint32_t id = entry.toUInt(&number);
    if (!number || id == 0) continue;
    try {
      // An ended process that nobody has reaped yet runs no more.
      const auto stat = TryReadFile(u"/proc/" + entry + u"/stat");
      if (!stat) continue;
      const qsizetype end = stat->lastIndexOf(')');
      if (end >= 0 && stat->mid(end + 2, 1) == "Z") continue;
      QString name = ProgramNameOf(u"/proc/" + entry);
      if (!name.isEmpty()) processes.push_back({id, std::move(name)});
    } catch (const std::exception&) {
      // It ended while we looked.
    }
  }
  return processes;
}

bool IsProgramNamed(const RunningProcess& process, QStringView name) {
  if (SameText(process.name, name)) return true;
  return name.endsWith(u".exe", Qt::CaseInsensitive) && SameText(process.name, name.chopped(4));
}

bool EndProcess(uint32_t id) { return id != 0 && kill(static_cast<pid_t>(id), SIGKILL) == 0; }

}  // namespace tillon
