// A service manager of our own: long-running programs known by name, started and stopped on
// request, the way the tills' system runs its services.
//
// A service is installed by its definition, "services/<name>.ini" in the state folder, section
// [service]: Program (the program's path), Arguments (a command line, split under Windows' rules)
// and Start ("auto" or "demand"). A started service runs detached from whoever started it, in a
// process group of its own whose number is kept in "services/<name>.pid".
#pragma once

#include <QString>
#include <cstdint>

namespace tillon {

// The states as the tills' system numbers them.
enum class ServiceState : uint32_t {
  kStopped = 1,
  kStartPending = 2,
  kStopPending = 3,
  kRunning = 4,
};

// Writes the definition of a service, replacing an earlier one; Start is "demand".
void InstallService(const QString& name, const QString& program, const QString& arguments = {});

bool ServiceInstalled(const QString& name);
// kStopped also when the service is not installed.
ServiceState ServiceGetStatus(const QString& name);
inline bool ServiceRunning(const QString& name) { return ServiceGetStatus(name) == ServiceState::kRunning; }
// Starts the service unless it runs already, and marks it to start by itself ("auto"). False when
// it is not installed or does not run afterwards; SystemError when its program cannot be started.
bool ServiceStart(const QString& name);
// Asks the service to end, then ends it, and waits for it to be gone. False when it is not
// installed or still runs.
bool ServiceStop(const QString& name);
// The Program of the definition with one pair of enclosing quotes removed; empty when the service
// is not installed.
QString GetServiceExecutablePath(const QString& name);

// `text` without its first and last character when it is longer than one and both are `quote`.
QString UnQuotedStr(const QString& text, QChar quote);

}  // namespace tillon
