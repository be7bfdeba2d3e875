// The system's services, known by name: the service N is the system service manager's unit
// "N.service", asked over the system's message bus. A till installs its units with the system; these
// functions only query, start and stop them.
//
// The unit's ActiveState (and its SubState and FreezerState where they tell more) gives the state:
//   inactive, failed, maintenance, and activating with SubState "auto-restart"  -> kStopped
//   activating                                                                   -> kStartPending
//   deactivating                                                                 -> kStopPending
//   active, reloading, refreshing                                                -> kRunning
//   active while being frozen, frozen, being thawed -> kPausePending, kPaused, kContinuePending
//     (frozen or being frozen with its slice, "frozen-by-parent", as well)
// A failed unit reads as stopped: its program has ended. A state the manager may add later reads as
// stopped too.
//
// When the bus or the manager cannot be reached, a service reads as not installed and stopped, and
// starting or stopping it answers false. A request that the manager refuses (no right to manage
// units, a unit that cannot be started) raises BusError with the manager's error name and message.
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
  kContinuePending = 5,
  kPausePending = 6,
  kPaused = 7,
};

// True when the manager knows the unit: it has a unit file (its LoadState is anything but
// "not-found"). A masked unit is installed and stopped, and a start of it is refused.
bool ServiceInstalled(const QString& name);
// kStopped also when the service is not installed or its state cannot be read.
ServiceState ServiceGetStatus(const QString& name);
inline bool ServiceRunning(const QString& name) { return ServiceGetStatus(name) == ServiceState::kRunning; }
// Asks the manager to start the unit (replacing a pending job of it), waits for it to run, and
// enables its unit file so that it starts with the system ("automatic" start), reloading the
// manager as its own tool does. True when it runs at the end. False when the unit is not installed
// or the manager cannot be reached. The wait ends when the unit runs, when no job of the manager's is
// pending for it and it settled in another state (it failed, or stopped again at once), or after
// kServiceWaitSeconds.
bool ServiceStart(const QString& name);
// Asks the manager to stop the unit and waits, as ServiceStart does, for it to be stopped. True when
// it is stopped at the end; false also when it is not installed or the manager cannot be reached.
bool ServiceStop(const QString& name);
// The program of the unit's first ExecStart (the manager gives it without the unit file's prefixes
// "-", "@", "+"...), with one pair of enclosing quotes removed; empty when the service is not
// installed, has no ExecStart (a masked unit has none), or the manager cannot be reached.
QString GetServiceExecutablePath(const QString& name);

// The longest wait of ServiceStart and ServiceStop for the unit to settle.
inline constexpr int kServiceWaitSeconds = 5;

// `text` without its first and last character when it is longer than one and both are `quote`.
QString UnQuotedStr(const QString& text, QChar quote);

}  // namespace tillon
