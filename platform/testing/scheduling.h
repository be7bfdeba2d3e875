// How the system schedules a process's threads, as its /proc files tell it, so that a test sees
// what a priority did rather than what the code says it asked for.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace tillon {

// The system's numbers of its scheduling policies.
inline constexpr int kNormalPolicy = 0;
inline constexpr int kFirstInFirstOutPolicy = 1;
inline constexpr int kIdlePolicy = 5;

struct ThreadScheduling {
  uint32_t thread = 0;
  int policy = kNormalPolicy;
  int nice = 0;
};

// The threads of process `process` that are named `name` now.
std::vector<ThreadScheduling> NamedThreads(int process, const QString& name);
// The scheduling of thread `thread` of process `process`; a thread that has gone fails the test.
ThreadScheduling SchedulingOf(int process, uint32_t thread);

// The programs that this process starts from now on may not raise a thread's priority again, as a
// till's programs that do not run as root may not: a test run as root sees what they see.
void StartProgramsWithoutTheRightToRaisePriorities();

}  // namespace tillon
