// What the process knows of itself and of the machine.
#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>

namespace tillon {

uint32_t CurrentProcessId();
// The system's number of the calling thread. Cheap enough for every log line.
uint32_t CurrentThreadId();
// From now on the calling thread's timed waits end at their time, without the slack that the
// system adds to each by default to gather wake-ups. Other threads keep theirs.
void WakeOnTime();

// The host name up to its first dot.
QString ComputerName();
// The login name of the process's user, or the user's number when it has none.
QString UserName();

// The absolute path of the running program.
QString ProgramPath();

// From now on whatever the process prints to standard output goes to standard error. Returns the
// original standard output, which the caller owns and no child process inherits.
std::FILE* DivertStandardOutput();

}  // namespace tillon
