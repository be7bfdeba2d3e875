// What the process knows of itself and of the machine.
#pragma once

#include <QString>
#include <cstdint>

namespace tillon {

uint32_t CurrentProcessId();
// The system's number of the calling thread. Cheap enough for every log line.
uint32_t CurrentThreadId();
// From now on the calling thread's timed waits end at their time, without the slack that the
// system adds to each by default to gather wake-ups. Other threads keep theirs.
void WakeOnTime();
// Names the calling thread for the system's tools (ps, top, /proc); the first 15 bytes are kept.
void NameCurrentThread(const QString& name);

// A thread's priority among those of its process, numbered as the tills' configurations read it:
// 0 idle to 6 time critical.
enum class ThreadPriority { kIdle, kLowest, kLower, kNormal, kHigher, kHighest, kTimeCritical };

// Gives thread `thread` (its CurrentThreadId) of this process a priority. Idle is the system's idle
// scheduling, which runs the thread only when nothing else wants the processor; the others are
// niceness around the process's own: 19 for lowest, 10 above the process's for lower, the process's
// for normal, 5 and 10 below it for higher and highest; time critical is first-in first-out
// scheduling. Raises SystemError when the system refuses, as it refuses a program without the right
// to raise a thread's priority back.
void SetThreadPriority(uint32_t thread, ThreadPriority priority);
// The priority that the system gives thread `thread` of this process now.
ThreadPriority ThreadPriorityOf(uint32_t thread);

// The host name up to its first dot.
QString ComputerName();
// The login name of the process's user, or the user's number when it has none.
QString UserName();

// The absolute path of the running program.
QString ProgramPath();

}  // namespace tillon
