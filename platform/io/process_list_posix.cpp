#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <QDir>
#include <QFile>

#include "platform/core/text.h"
#include "platform/io/process_list.h"
#include "platform/storage/files.h"

namespace tillon {

namespace {

// The program's name from the link to its executable, which the kernel keeps and only its owner (or
// root) may read, else from the kernel's short name, which is cut at 15 bytes. Either is the name of
// the file that was started; the first argument is whatever its starter put there.
QString ProgramNameOf(const QString& folder) {
  QString program = QFile::symLinkTarget(folder + u"/exe");
  if (program.endsWith(u" (deleted)")) program.chop(10);
  if (const QString name = program.mid(program.lastIndexOf(u'/') + 1); !name.isEmpty()) return name;
  if (const auto name = TryReadFile(folder + u"/comm")) return QString::fromLocal8Bit(name->trimmed());
  return {};
}

// The real user of the "Uid:" line of the process's status.
std::optional<uint32_t> AccountOf(const QString& folder) {
  const auto status = TryReadFile(folder + u"/status");
  if (!status) return std::nullopt;
  for (const QByteArray& line : status->split('\n')) {
    if (!line.startsWith("Uid:")) continue;
    bool number = false;
    const uint32_t account = line.mid(4).simplified().split(' ').value(0).toUInt(&number);
    if (number) return account;
  }
  return std::nullopt;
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
      const std::optional<uint32_t> account = AccountOf(u"/proc/" + entry);
      if (!name.isEmpty() && account) processes.push_back({id, std::move(name), *account});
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

uint32_t CurrentAccount() { return getuid(); }

std::optional<uint32_t> AccountNumber(const QString& login) {
  const QByteArray name = login.toLocal8Bit();
  if (name.isEmpty() || name.contains('\0')) return std::nullopt;
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  int code;
  while ((code = getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (code != 0 || found == nullptr) return std::nullopt;
  return found->pw_uid;
}

bool EndProcess(uint32_t id) { return id != 0 && kill(static_cast<pid_t>(id), SIGKILL) == 0; }

}  // namespace tillon
