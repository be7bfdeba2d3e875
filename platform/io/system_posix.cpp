/*
 * Asks Linux about the process, its user, its program and the host, and sets or reads the priority
 * of threads. SetThreadPriority and ThreadPriorityOf are counterparts: both measure niceness from
 * ProcessNiceness, so a level is relative to the process and not a fixed number. Setting a
 * thread's name or timer slack does not report failure.
 */
#include <pwd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/core/error.h"
#include "platform/io/system.h"

namespace tillon {

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t CurrentThreadId() {
  // Kept per thread, so the system call runs once in a thread and later calls read a variable.
  thread_local const auto id = static_cast<uint32_t>(gettid());
  return id;
}

void WakeOnTime() {
  // One nanosecond is the least the system takes; a thread that cannot have it keeps its slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void NameCurrentThread(const QString& name) {
  // The system keeps 15 bytes and a zero; a longer name is refused whole, so it is cut here.
  QByteArray bytes = name.toUtf8().left(15);
  prctl(PR_SET_NAME, bytes.constData(), 0UL, 0UL, 0UL);
}

namespace {

// The niceness of the process's first thread, which the others start from.
int ProcessNiceness() {
  // -1 is a valid niceness as well as the error result, so errno, cleared beforehand, decides
  // which it is.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, getpid());
  return errno == 0 ? nice : 0;
}

constexpr int kLeastNice = 19;
constexpr int kMostNice = -20;

}  // namespace

// With the process at 0, lower gives 10 and highest gives -10; with it at 15, lower would be 25
// and is capped at 19.
void SetThreadPriority(uint32_t thread, ThreadPriority priority) {
  const int base = ProcessNiceness();
  int policy = SCHED_OTHER;
  int nice = base;
  switch (priority) {
    case ThreadPriority::kIdle:
      policy = SCHED_IDLE;
      nice = kLeastNice;
      break;
    case ThreadPriority::kLowest: nice = kLeastNice; break;
    case ThreadPriority::kLower: nice = std::min(base + 10, kLeastNice); break;
    case ThreadPriority::kNormal: break;
    case ThreadPriority::kHigher: nice = std::max(base - 5, kMostNice); break;
    case ThreadPriority::kHighest: nice = std::max(base - 10, kMostNice); break;
    case ThreadPriority::kTimeCritical: policy = SCHED_FIFO; break;
  }
  const auto id = static_cast<pid_t>(thread);
  // First-in first-out scheduling takes priorities from 1, its lowest; the other policies used
  // here accept 0 alone.
  const sched_param parameters{.sched_priority = policy == SCHED_FIFO ? 1 : 0};
  if (sched_setscheduler(id, policy, &parameters) != 0 || setpriority(PRIO_PROCESS, id, nice) != 0) {
    throw SystemError(u"Ошибка установки приоритета потока", errno);
  }
}

ThreadPriority ThreadPriorityOf(uint32_t thread) {
  const auto id = static_cast<pid_t>(thread);
  const int policy = sched_getscheduler(id);
  if (policy < 0) throw SystemError(u"Ошибка чтения приоритета потока", errno);
  // The policy is tested before the niceness, because SetThreadPriority gives an idle thread 19
  // too, which would read as lowest.
  if (policy == SCHED_IDLE) return ThreadPriority::kIdle;
  if (policy == SCHED_FIFO || policy == SCHED_RR) return ThreadPriority::kTimeCritical;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, id);
  if (errno != 0) throw SystemError(u"Ошибка чтения приоритета потока", errno);
  const int base = ProcessNiceness();
  // With a base of 0, 10 reads as lower, -5 as higher and -10 as highest; a value between the
  // steps, such as -7, reads as higher.
  if (nice == base) return ThreadPriority::kNormal;
  if (nice >= kLeastNice) return ThreadPriority::kLowest;
  if (nice > base) return ThreadPriority::kLower;
  return nice <= base - 10 ? ThreadPriority::kHighest : ThreadPriority::kHigher;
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
  // readlink writes no closing zero; the zeroed array and the byte held back supply it.
  if (readlink("/proc/self/exe", path.data(), path.size() - 1) < 0) {
    throw SystemError(u"Ошибка получения пути программы", errno);
  }
  return QFile::decodeName(path.data());
}

}  // namespace tillon
