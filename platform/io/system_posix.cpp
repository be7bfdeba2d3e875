#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/core/error.h"
#include "platform/io/system.h"

namespace tillon {

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t CurrentThreadId() {
  thread_local const auto id = static_cast<uint32_t>(gettid());
  return id;
}

void WakeOnTime() {
  // One nanosecond is the least the system takes; a thread that cannot have it keeps its slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

QString ComputerName() {
  std::array<char, HOST_NAME_MAX + 1> name{};
  if (gethostname(name.data(), name.size()) != 0)
    throw SystemError(u"Ошибка получения имени компьютера", errno);
  return QString::fromUtf8(name.data()).section(u'.', 0, 0);
}

QString UserName() {
  const uid_t user = geteuid();
  std::array<char, 4096> texts{};
  passwd entry{};
  passwd* found = nullptr;
  getpwuid_r(user, &entry, texts.data(), texts.size(), &found);
  return found ? QString::fromUtf8(found->pw_name) : QString::number(user);
}

QString ProgramPath() {
  std::array<char, PATH_MAX> path{};
  if (readlink("/proc/self/exe", path.data(), path.size() - 1) < 0) {
    throw SystemError(u"Ошибка получения пути программы", errno);
  }
  return QFile::decodeName(path.data());
}

std::FILE* DivertStandardOutput() {
  std::fflush(stdout);
  const int original = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  std::FILE* file = original < 0 ? nullptr : fdopen(original, "w");
  if (!file || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    throw SystemError(u"Cannot divert standard output", errno);
  }
  return file;
}

}  // namespace tillon
